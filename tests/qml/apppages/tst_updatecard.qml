import QtQuick
import QtTest

Item {
    id: root
    width: 900
    height: 700

    TestCase {
        id: testCase
        name: "UpdateCard"
        width: 900
        height: 700
        when: windowShown

        // The pages read the services that tst_apppages publishes; other runners of this folder skip them.
        function initTestCase() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
        }

        Component {
            id: cardComponent
            Loader {
                property bool compact: false
                width: compact ? 619 : 620
                source: "qrc:/qml/UpdateCard.qml"
                onLoaded: item.compactLayout = Qt.binding(function() { return width < 620 })
            }
        }

        function createCard(compact) {
            const loader = createTemporaryObject(cardComponent, root, { compact: !!compact })
            tryVerify(function() { return loader.status === Loader.Ready }, 5000)
            loader.item.width = loader.width
            return loader.item
        }

        function child(card, name) {
            const found = findChild(card, name)
            verify(found, name)
            return found
        }

        function init() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
            updateService.reset()

        }

        function test_downloadingShowsProgressAndDisablesEveryButton() {
            const card = createCard()
            updateService.state = "downloading"
            updateService.statusMessage = "Se descarcă actualizarea…"
            updateService.updateAvailable = true
            updateService.downloadProgress = 0.4
            updateService.busy = true
            updateService.notify()
            verify(child(card, "progressTrack").visible)
            verify(child(card, "statusStrip").visible)
            for (const name of ["checkButton", "downloadButton", "localPackageButton"]) {
                verify(child(card, name).visible, name)
                verify(!child(card, name).enabled, name)
            }
            mouseClick(child(card, "downloadButton"))
            compare(updateService.downloadCalls, 0)

            updateService.busy = false
            updateService.state = "available"
            updateService.notify()
            verify(!child(card, "progressTrack").visible)
            verify(child(card, "downloadButton").enabled)
            mouseClick(child(card, "downloadButton"))
            compare(updateService.downloadCalls, 1)
        }

        function test_progressIsClamped_data() {
            return [{ tag: "negative", value: -0.5, expected: 0 }, { tag: "half", value: 0.5, expected: 0.5 },
                    { tag: "beyond", value: 3, expected: 1 }]
        }

        function test_progressIsClamped(data) {
            const card = createCard()
            updateService.state = "downloading"
            updateService.downloadProgress = data.value
            updateService.notify()
            const track = child(card, "progressTrack")
            const bar = child(card, "progressBar")
            tryCompare(bar, "width", track.width * data.expected, 2000)
        }

        function test_preparedPackageShowsInstallInsteadOfDownload() {
            const card = createCard()
            updateService.updateAvailable = true
            updateService.readyToInstall = true
            updateService.state = "ready"
            updateService.notify()
            verify(!child(card, "downloadButton").visible)
            verify(child(card, "installButton").visible)
            compare(child(card, "installButton").text, "Instalează și repornește")
            mouseClick(child(card, "installButton"))
            compare(updateService.installCalls, 1)
        }

        function test_compactLayoutAt619_data() {
            return [{ tag: "619", compact: true, text: "Verifică" }, { tag: "620", compact: false, text: "Verifică acum" }]
        }

        function test_compactLayoutAt619(data) {
            const card = createCard(data.compact)
            compare(card.compactLayout, data.compact)
            compare(child(card, "checkButton").text, data.text)
        }

        function test_switchesFollowTheServiceRules() {
            const card = createCard()
            const check = child(card, "automaticCheckSwitch")
            const download = child(card, "automaticDownloadSwitch")
            const install = child(card, "automaticInstallSwitch")
            verify(check.checked && !download.checked && !install.checked)
            install.toggle()
            verify(updateService.automaticInstallEnabled)
            verify(download.checked)
            verify(updateService.automaticDownloadEnabled)
            // Turning the download off turns the install off through settingsChanged.
            download.toggle()
            verify(!updateService.automaticInstallEnabled)
            verify(!install.checked)

            install.toggle()
            check.toggle()
            verify(!updateService.automaticCheckEnabled)
            verify(!download.enabled)
            verify(!install.enabled)
            verify(download.checked && install.checked)
        }

        function test_managedInstallationShowsOnlyTheStatus() {
            updateService.packageManagerManaged = true
            updateService.statusMessage = "Actualizările sunt gestionate de managerul de pachete."
            updateService.notify()
            const card = createCard()
            verify(!child(card, "checkButton").visible)
            verify(!child(card, "localPackageButton").visible)
            verify(!child(card, "automaticCheckSwitch").visible)
            verify(!child(card, "lastCheckLine").visible)
            verify(child(card, "statusStrip").visible)
            compare(child(card, "installedVersion").text, "Versiune instalată: 3.5.0")
        }

        // A build without an update server has nobody to ask: the check would do nothing visible.
        function test_checkIsDisabledWithoutAnUpdateServer() {
            const card = createCard()
            updateService.updatesConfigured = false
            updateService.statusMessage = "Actualizările automate nu sunt configurate."
            updateService.notify()
            const check = child(card, "checkButton")
            verify(check.visible)
            compare(check.enabled, false)
            mouseClick(check)
            compare(updateService.checkCalls, 0)
        }

        function test_errorStateTurnsTheBorderRed() {
            const card = createCard()
            const normal = String(card.borderColor)
            updateService.state = "error"
            updateService.statusMessage = "Manifestul nu a putut fi citit."
            updateService.notify()
            verify(String(card.borderColor) !== normal)
            mouseClick(child(card, "checkButton"))
            compare(updateService.checkCalls, 1)
        }
    }
}

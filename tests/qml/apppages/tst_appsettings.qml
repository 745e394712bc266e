import QtQuick
import QtTest

Item {
    id: root
    width: 900
    height: 900

    TestCase {
        id: testCase
        name: "AppSettings"
        width: 900
        height: 900
        when: windowShown

        // The pages read the services that tst_apppages publishes; other runners of this folder skip them.
        function initTestCase() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
        }

        property string storedTheme: ""

        Component {
            id: pageComponent
            Loader { width: 900; height: 900; source: "qrc:/qml/AppSettings.qml" }
        }

        SignalSpy { id: typeSpy; target: globalSettings; signalName: "communicationTypeChanged" }
        SignalSpy { id: portSpy; target: globalSettings; signalName: "httpPortChanged" }

        function createPage() {
            const loader = createTemporaryObject(pageComponent, root)
            tryVerify(function() { return loader.status === Loader.Ready }, 5000)
            return loader.item
        }

        function child(page, name) {
            const found = findChild(page, name)
            verify(found, name)
            return found
        }

        function init() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
            globalSettings.setCommunicationType("server", true)
            globalSettings.setHttpLanEnabled(false)
            globalSettings.setHttpAuthToken("")
            globalSettings.setThemeName("light")
            globalSettings.setShowAndRaiseAppOnErrorAtInitialization(true)
            globalSettings.setShowAndRaiseAppOnError(false)
            themeManager.loadTheme("light")
            validation.reset()
            validation.setShouldBufferErrors(false)
            typeSpy.clear()
            portSpy.clear()
        }

        function test_workingCopyStoresNothingBeforeSave() {
            const page = createPage()
            verify(!page.hasUnsavedChanges())
            const port = globalSettings.httpPort
            const portField = child(page, "portField")
            portField.txtText = String(port === 65000 ? 65001 : 65000)
            child(page, "keyboardSwitch").toggle()
            verify(page.hasUnsavedChanges())
            compare(globalSettings.httpPort, port)
            compare(portSpy.count, 0)
            portField.txtText = String(port)
            child(page, "keyboardSwitch").toggle()
            verify(!page.hasUnsavedChanges())
        }

        function test_portChecks_data() {
            return [
                { tag: "empty", text: "", invalid: true },
                { tag: "zero", text: "0", invalid: true },
                { tag: "above 65535", text: "65536", invalid: true },
                { tag: "lowest", text: "1", invalid: false },
                { tag: "highest", text: "65535", invalid: false }
            ]
        }

        function test_portChecks(data) {
            const page = createPage()
            const stored = globalSettings.httpPort
            const portField = child(page, "portField")
            portField.txtText = data.text
            compare(portField.invalid, data.invalid)
            compare(page.isDataInvalid(), data.invalid)
            if (data.invalid) {
                verify(validation.hasError)
                compare(validation.errors[validation.errors.length - 1], ": Portul nu poate fi gol")
            }
            compare(globalSettings.httpPort, stored)
        }

        function test_emptyPortInFileModeKeepsTheStoredPort() {
            const page = createPage()
            const stored = globalSettings.httpPort
            child(page, "portField").txtText = ""
            page.selectedType = "file"
            verify(!page.isDataInvalid())
            verify(page.needsFileModeMigration())
            page.saveSettings()
            compare(globalSettings.communicationType, "file")
            compare(globalSettings.httpPort, stored)
            compare(portSpy.count, 0)
            verify(!validation.hasError)
        }

        function test_lanTokenRules() {
            const page = createPage()
            const lan = child(page, "lanSwitch")
            const token = child(page, "lanTokenField")
            compare(token.txtText, "")
            lan.toggle()
            verify(/^[0-9a-f]{32}$/.test(token.txtText), token.txtText)
            const generated = token.txtText

            token.txtText = "  " + "a".repeat(15) + "  "
            verify(page.isDataInvalid())
            compare(validation.errors[validation.errors.length - 1],
                    ": Tokenul pentru accesul HTTP din rețea trebuie să aibă cel puțin 16 caractere.")
            validation.reset()
            token.txtText = "b".repeat(16)
            verify(!page.isDataInvalid())

            token.txtText = generated
            page.saveSettings()
            compare(globalSettings.httpAuthToken, generated)
            compare(globalSettings.httpLanEnabled, true)
            lan.toggle()
            verify(child(page, "apiTokenField").visible)
            compare(child(page, "apiTokenField").txtText, generated)
            verify(!child(page, "regenerateButton").enabled)

            // The token is shown for copying but never written into the audit log.
            auditService.refresh(generated, "", "", "", 120)
            tryVerify(function() { return !auditService.loading && auditService.totalCount >= 0 }, 5000)
            compare(auditService.totalCount, 0)
        }

        // The switch turned on and off again before saving leaves the token the billing program was set up with.
        function test_lanSwitchOnAndOffKeepsTheTokenInForce_data() {
            return [
                { tag: "generated token", stored: "", edit: "" },
                { tag: "token typed while on", stored: "", edit: "c".repeat(20) },
                { tag: "explicit token stored", stored: "d".repeat(24), edit: "e".repeat(20) }
            ]
        }

        function test_lanSwitchOnAndOffKeepsTheTokenInForce(data) {
            globalSettings.setHttpAuthToken(data.stored)
            const inForce = data.stored !== "" ? data.stored : globalSettings.httpApiToken
            verify(inForce.length >= 16, inForce)
            const page = createPage()
            const lan = child(page, "lanSwitch")
            const shown = child(page, "apiTokenField")
            compare(shown.txtText, inForce)
            lan.toggle()
            verify(lan.checked)
            if (data.edit !== "")
                child(page, "lanTokenField").txtText = data.edit
            else
                verify(/^[0-9a-f]{32}$/.test(child(page, "lanTokenField").txtText))
            lan.toggle()
            verify(!lan.checked)
            compare(shown.txtText, inForce)
            // Any other change is what gets saved.
            child(page, "keyboardSwitch").toggle()
            verify(page.hasUnsavedChanges())
            verify(!page.isDataInvalid())
            page.saveSettings()
            compare(globalSettings.httpAuthToken, data.stored)
            compare(globalSettings.httpLanEnabled, false)
            compare(shown.txtText, inForce)
            verify(!page.hasUnsavedChanges())
            child(page, "keyboardSwitch").toggle()
            page.saveSettings()
        }

        function test_saveRebuildsTheHttpApiOnceWithTheNewPort() {
            const page = createPage()
            const original = globalSettings.httpPort
            const next = original === 65000 ? 65001 : 65000
            child(page, "portField").txtText = String(next)
            let portWhenRebuilt = -1
            const probe = function() { portWhenRebuilt = globalSettings.httpPort }
            globalSettings.communicationTypeChanged.connect(probe)
            page.saveSettings()
            globalSettings.communicationTypeChanged.disconnect(probe)
            compare(typeSpy.count, 1)
            compare(portWhenRebuilt, next)
            compare(globalSettings.httpPort, next)
            verify(!page.hasUnsavedChanges())
            // The server of the other tests keeps its port.
            globalSettings.setHttpPort(original)
            globalSettings.setCommunicationType("server", true)
        }

        function test_themePreviewIsUndoneWithoutSave() {
            const page = createPage()
            child(page, "themeSelector").choose("dark")
            compare(themeManager.currentTheme, "dark")
            verify(page.hasUnsavedChanges())
            compare(globalSettings.themeName, "light")
            verify(page.checkBeforePop())
            compare(themeManager.currentTheme, "light")
        }

        function test_hiddenRaiseSwitchIsStillSaved() {
            const page = createPage()
            const atInit = child(page, "raiseAtInitSwitch")
            const raise = child(page, "raiseSwitch")
            raise.toggle()
            verify(raise.checked)
            atInit.toggle()
            verify(!raise.visible)
            page.saveSettings()
            compare(globalSettings.showAndRaiseAppOnErrorAtInitialization, false)
            compare(globalSettings.showAndRaiseAppOnError, true)
        }

        function test_versionHistoryButtonAsksTheWindow() {
            const page = createPage()
            let asked = 0
            page.showVersionHistoryRequested.connect(function() { ++asked })
            child(page, "versionHistoryButton").clicked()
            compare(asked, 1)
        }
    }
}

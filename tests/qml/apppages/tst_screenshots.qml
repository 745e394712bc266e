import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qml/Controls" as AppControls

// Renders every page in the light and dark themes; under Xvfb the images go to the build folder.
Item {
    id: root
    width: 1100
    height: 860

    Rectangle {
        id: frame
        width: 1100
        height: 860
        color: AppControls.OrvaneTheme.orvanePage.backgroundColor
        Loader { id: loader; anchors.fill: parent }
    }

    TestCase {
        id: testCase
        name: "Screenshots"
        width: 1100
        height: 860
        when: windowShown

        // The pages read the services that tst_apppages publishes; other runners of this folder skip them.
        function initTestCase() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
        }

        function init() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
        }

        function cleanup() {
            loader.source = ""
            themeManager.loadTheme("light")
            AppControls.OrvaneTheme.currentTheme = themeManager.currentTheme
        }

        function test_page_data() {
            const pages = ["AppSettings.qml", "AuditView.qml", "TallomerApiDocs.qml", "AppCommunicationSettings.qml",
                           "AppAppearanceSettings.qml", "AppLanguageSettings.qml", "AndroidChannelSettings.qml",
                           "AndroidDriverHelp.qml", "IosDriverHelp.qml", "ChangelogPopup.qml"]
            const rows = []
            for (const theme of ["light", "dark"])
                for (const page of pages)
                    rows.push({ tag: page.replace(".qml", "") + "-" + theme, page: page, theme: theme })
            return rows
        }

        function test_page(data) {
            themeManager.loadTheme(data.theme)
            AppControls.OrvaneTheme.currentTheme = themeManager.currentTheme
            compare(themeManager.currentTheme, data.theme)
            globalSettings.setCommunicationType("server", true)
            if (data.page === "ChangelogPopup.qml") {
                loader.source = "qrc:/qml/AppSettings.qml"
                tryCompare(loader, "status", Loader.Ready, 5000)
                const component = Qt.createComponent("qrc:/qml/ChangelogPopup.qml")
                const popup = createTemporaryObject(component, loader.item)
                popup.open()
                tryVerify(function() { return popup.opened }, 2000)
            } else {
                loader.source = "qrc:/qml/" + data.page
                tryCompare(loader, "status", Loader.Ready, 5000)
                if (data.page === "AuditView.qml")
                    tryVerify(function() { return loader.item.content && !loader.item.showPageLoader }, 5000)
            }
            wait(150)
            waitForRendering(frame)
            const image = grabImage(frame)
            compare(image.width, frame.width)
            // A rendered page differs from its bare background somewhere.
            const background = image.pixel(1, 1)
            let differing = 0
            for (let y = 20; y < image.height; y += 40)
                for (let x = 20; x < image.width; x += 40)
                    if (!Qt.colorEqual(image.pixel(x, y), background))
                        ++differing
            verify(differing > 10, "only " + differing + " samples differ from the background")
            if (pageSupport.screenshotDir !== "")
                image.save(pageSupport.screenshotDir + "/" + data.tag + ".png")
        }
    }
}

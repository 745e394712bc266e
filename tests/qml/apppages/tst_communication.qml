import QtQuick
import QtTest

Item {
    id: root
    width: 800
    height: 800

    TestCase {
        id: testCase
        name: "AppCommunicationSettings"
        width: 800
        height: 800
        when: windowShown

        // The pages read the services that tst_apppages publishes; other runners of this folder skip them.
        function initTestCase() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
        }

        Component {
            id: pageComponent
            Loader { width: 800; height: 800; source: "qrc:/qml/AppCommunicationSettings.qml" }
        }

        function createPage() {
            const loader = createTemporaryObject(pageComponent, root)
            tryVerify(function() { return loader.status === Loader.Ready }, 5000)
            return loader.item
        }

        function init() {
            if (typeof pageSupport === "undefined")
                skip("needs the services of tst_apppages")
            globalSettings.setHttpAuthToken("")

        }

        function test_freshTokenIsNotStoredUntilSaved() {
            const page = createPage()
            const field = findChild(page, "tokenField")
            verify(/^[0-9a-f]{32}$/.test(field.txtText), field.txtText)
            compare(globalSettings.httpAuthToken, "")
        }

        function test_shortTokenIsRefusedUntilAValidSave() {
            const page = createPage()
            const field = findChild(page, "tokenField")
            const error = findChild(page, "tokenError")
            field.txtText = "  " + "x".repeat(15) + "  "
            verify(!error.visible)
            verify(!page.saveToken())
            verify(error.visible)
            verify(field.invalid)
            compare(globalSettings.httpAuthToken, "")
            field.txtText = "  " + "y".repeat(20) + "  "
            verify(page.saveToken())
            verify(!error.visible)
            compare(globalSettings.httpAuthToken, "y".repeat(20))
        }

        function test_generateReplacesTheText() {
            const page = createPage()
            const field = findChild(page, "tokenField")
            const before = field.txtText
            findChild(page, "generateButton").clicked()
            verify(field.txtText !== before)
            verify(/^[0-9a-f]{32}$/.test(field.txtText))
        }

        function test_channelCardsShowTheirState() {
            globalSettings.setAndroidAidlEnabled(false)
            globalSettings.setAndroidHttpEnabled(true)
            const page = createPage()
            compare(findChild(page, "channel_aidl").description, "Dezactivat · Configurare pentru integrarea prin SDK-ul AAR")
            compare(findChild(page, "channel_http").description, "Activ · Port, acces local și acces prin Wi-Fi")
        }
    }
}

import QtQuick
import QtTest

// Every page of this group loads from the resources, the mobile ones too.
Item {
    id: root
    width: 900
    height: 700

    TestCase {
        id: testCase
        name: "PageLoads"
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

        function test_load_data() {
            return [
                { tag: "AppSettings.qml" }, { tag: "AppCommunicationSettings.qml" }, { tag: "AuditView.qml" },
                { tag: "AuditViewContent.qml" }, { tag: "TallomerApiDocs.qml" }, { tag: "UpdateCard.qml" },
                { tag: "ChangelogPopup.qml" }, { tag: "AppAppearanceSettings.qml" }, { tag: "AppLanguageSettings.qml" },
                { tag: "AndroidChannelSettings.qml" }, { tag: "AndroidDriverHelp.qml" }, { tag: "IosDriverHelp.qml" }
            ]
        }

        function test_load(data) {
            const component = Qt.createComponent("qrc:/qml/" + data.tag)
            compare(component.status, Component.Ready, component.errorString())
            const item = createTemporaryObject(component, root)
            verify(item)
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtTest

TestCase {
    id: testCase
    name: "ChangelogPopup"
    width: 900
    height: 800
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

    ApplicationWindow {
        id: host
        width: 900
        height: 800
        visible: true
    }

    function test_versionsFromTheResourceFile() {
        const component = Qt.createComponent("qrc:/qml/ChangelogPopup.qml")
        compare(component.status, Component.Ready, component.errorString())
        const popup = createTemporaryObject(component, host.contentItem)
        compare(popup.changelogTitle, "Ce este nou?")
        compare(popup.versionLabel, "v3.5")
        const titles = popup.versions.map(function(v) { return v.title })
        compare(titles, ["Versiunea 3.5", "Versiunea 3.4", "Versiunea 3.3", "Versiunea 3.2", "Versiunea 3.1"])
        compare(popup.versions.map(function(v) { return v.items.length }), [1, 10, 17, 4, 3])
        popup.open()
        tryVerify(function() { return popup.opened }, 2000)
        compare(popup.width, 720)
        verify(popup.height <= 620)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !popup.visible }, 2000)
    }
}

import QtQuick
import QtTest

Item {
    id: root

    SignalSpy { id: spy }

    function findIn(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = findIn(kids[i], name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "TrayMenu"
        when: windowShown

        property var menu: null

        function init() {
            const component = Qt.createComponent("qrc:/qml/TrayMenu.qml")
            compare(component.status, Component.Ready, component.errorString())
            menu = component.createObject(null)
            verify(menu)
        }

        function cleanup() {
            menu.destroy()
            menu = null
        }

        function openAndClick(name, signalName) {
            menu.openAt({ x: 40, y: 30 })
            tryCompare(menu, "visible", true)
            compare(menu.x, 40)
            compare(menu.y, 30)
            compare(menu.width, 284)
            compare(menu.height, 194)
            spy.target = null
            spy.signalName = signalName
            spy.target = menu
            spy.clear()
            const row = findIn(menu.contentItem, name)
            verify(row && row.visible, name)
            waitForRendering(menu.contentItem)
            mouseClick(row)
            compare(spy.count, 1)
            verify(!menu.visible, "the menu stays open after a choice")
        }

        function test_rowsHideTheMenuAndAsk_data() {
            return [
                { tag: "show", row: "showRow", signal: "showRequested" },
                { tag: "quit", row: "quitRow", signal: "quitRequested" }
            ]
        }

        function test_rowsHideTheMenuAndAsk(data) {
            openAndClick(data.row, data.signal)
        }

        function test_updateBadgeOnlyWhenAnUpdateIsOffered() {
            menu.openAt({ x: 0, y: 0 })
            tryCompare(menu, "visible", true)
            const badge = findIn(menu.contentItem, "updateBadge")
            verify(!badge.visible)
            menu.hide()
            menu.updateAvailable = true
            menu.availableVersion = "3.6"
            openAndClick("updateBadge", "updatesRequested")
            compare(badge.children[0].text, "Update 3.6")
        }
    }
}

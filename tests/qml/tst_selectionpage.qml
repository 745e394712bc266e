import QtQuick
import QtQuick.Controls
import QtTest

Item {
    id: root
    width: 600
    height: 700

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item { objectName: "first" }
    }

    QtObject {
        id: target
        property int chosen: -1
        function selectFromPage(index) { chosen = index }
    }

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findChild(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "SelectionPage"
        when: windowShown

        function openPage(search) {
            return stack.push("qrc:/qml/SelectionPage.qml", {
                selectionTitle: "Tip imprimantă",
                options: [{ text: "Datecs", value: "1" }, { text: "Partner", value: "2" }, { text: "Tremol", value: "3" }],
                textRole: "text",
                valueRole: "value",
                showSearch: search,
                selectedIndex: 2,
                selectionTarget: target
            }, StackView.Immediate)
        }

        function test_searchMatchesIgnoringCase() {
            const page = openPage(true)
            verify(page)
            compare(page.objectName, "SelectionPage.qml")
            compare(page.shownIndexes.length, 3)
            const search = findChild(page, "selectionSearch")
            verify(search && search.visible)
            search.txtText = "  dat "
            compare(page.shownIndexes, [0])
            search.txtText = "3"
            compare(page.shownIndexes, [2])
            search.txtText = "nimic"
            compare(page.shownIndexes.length, 0)
            stack.pop(null, StackView.Immediate)
        }

        function test_choosingTellsTheTargetAndCloses() {
            const page = openPage(false)
            compare(page.title, "Tip imprimantă")
            page.choose(1)
            compare(target.chosen, 1)
            tryCompare(stack, "depth", 1)
        }
    }
}

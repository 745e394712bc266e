import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qml/Controls" as AppControls

Item {
    id: root
    width: 800
    height: 600

    Component { id: fieldComponent; AppControls.OrvTextField { label: "Port"; width: 300 } }
    Component { id: comboComponent; AppControls.OrvComboBox { width: 250; label: "Metodă plată:" } }
    Component { id: menuComponent; AppControls.OrvTextContextMenu {} }
    Component {
        id: cardWithField
        AppControls.Card {
            floatingLabelSurfaceColor: "#123456"
            property alias field: inner
            AppControls.OrvTextField { id: inner; label: "Nume" }
        }
    }
    Component { id: editComponent; TextEdit { text: "Bon fiscal 42"; width: 200; height: 40 } }

    readonly property var payments: [
        { name: "Numerar", value: "Cash" },
        { name: "Card", value: "Card" },
        { name: "Tichete de masă", value: "Tichete" }
    ]

    SignalSpy { id: spy }

    function watch(target, signalName) {
        spy.target = null
        spy.signalName = signalName
        spy.target = target
        spy.clear()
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
        name: "Inputs"
        when: windowShown

        function test_clearButtonEmptiesTextAndFinishes() {
            const field = createTemporaryObject(fieldComponent, root, { txtText: "8080" })
            const clear = findChild(field, "clearButton")
            verify(clear.visible)
            watch(field, "orvaneEditingFinished")
            mouseClick(clear)
            compare(field.txtText, "")
            compare(field.innerTextBox.text, "")
            compare(spy.count, 1)
            verify(!clear.visible)
        }

        function test_clearButtonPresence_data() {
            return [
                { tag: "editable", readOnly: false, echo: TextInput.Normal, visible: true },
                { tag: "read-only", readOnly: true, echo: TextInput.Normal, visible: false },
                { tag: "password", readOnly: false, echo: TextInput.Password, visible: true }
            ]
        }

        function test_clearButtonPresence(data) {
            const field = createTemporaryObject(fieldComponent, root,
                                                { txtText: "secret", readOnly: data.readOnly, txtEchoMode: data.echo })
            compare(findChild(field, "clearButton").visible, data.visible)
            compare(field.innerTextBox.echoMode, data.echo)
        }

        function test_textKeptEqualBothWays() {
            const field = createTemporaryObject(fieldComponent, root)
            field.txtText = "abc"
            compare(field.innerTextBox.text, "abc")
            field.innerTextBox.text = "xyz"
            compare(field.txtText, "xyz")
            verify(field.floating)
        }

        function test_validatorRejectsWhatItDoesNotAccept() {
            const field = createTemporaryObject(fieldComponent, root)
            field.txtValidator = Qt.createQmlObject('import QtQuick; IntValidator { bottom: 1; top: 65535 }', field)
            field.innerTextBox.forceActiveFocus()
            keyClick("8")
            keyClick("a")
            keyClick("0")
            compare(field.txtText, "80")
            verify(field.innerTextBox.acceptableInput)
            field.txtText = ""
            keyClick("0")
            verify(!field.innerTextBox.acceptableInput)
        }

        function test_returnFinishesEditing() {
            const field = createTemporaryObject(fieldComponent, root)
            field.innerTextBox.forceActiveFocus()
            watch(field, "orvaneEditingFinished")
            keyClick("7")
            keyClick(Qt.Key_Return)
            verify(spy.count >= 1)
        }

        function test_floatingLabelSurface() {
            const card = createTemporaryObject(cardWithField, root)
            compare(card.field.floatingLabelBackgroundColor, Qt.color("#123456"))
            const loose = createTemporaryObject(fieldComponent, root)
            compare(loose.floatingLabelBackgroundColor, AppControls.OrvaneTheme.orvaneSurface.raisedColor)
            card.field.txtText = "Casa 1"
            verify(findChild(card.field, "floatingLabel").visible)
        }

        function test_invalidFieldUsesTheErrorColour() {
            const field = createTemporaryObject(fieldComponent, root, { invalid: true })
            field.innerTextBox.forceActiveFocus()
            const outline = findChild(field, "outline")
            compare(outline.border.color, AppControls.OrvaneTheme.orvaneLabel.textColorError)
            compare(outline.border.width, 2)
        }

        function test_comboSelectsAndLooksUpValues() {
            const combo = createTemporaryObject(comboComponent, root,
                                                { comboModel: root.payments, textRole: "name", valueRole: "value" })
            watch(combo, "optionSelected")
            combo.selectIndex(1)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 1)
            compare(spy.signalArguments[0][1], "Card")
            compare(spy.signalArguments[0][2], "Card")
            compare(combo.currentIndex, 1)
            combo.selectIndex(7)
            combo.selectIndex(-1)
            compare(spy.count, 1)
            compare(combo.indexOfValue("cash"), 0)
            compare(combo.valueAt(2), "Tichete")
            compare(combo.valueAt(3), "")
            combo.setValue("TICHETE")
            compare(combo.currentIndex, 2)
            compare(combo.displayText, "Tichete de masă")
            combo.setValue("Voucher")
            compare(combo.currentIndex, -1)
            compare(combo.displayText, "Voucher")
            compare(combo.currentValue, "Voucher")
            compare(spy.count, 1)
            combo.clearSelection()
            compare(combo.displayText, "")
            compare(combo.currentIndex, -1)
        }

        function test_comboOfPlainValues() {
            const combo = createTemporaryObject(comboComponent, root, { comboModel: ["9600", "19200", "115200"] })
            combo.selectIndex(2)
            compare(combo.currentValue, "115200")
            compare(combo.displayText, "115200")
        }

        function test_searchFiltersWithoutChangingTheDropDownHeight() {
            const combo = createTemporaryObject(comboComponent, root,
                                                { comboModel: root.payments, textRole: "name", valueRole: "value", x: 20, y: 20 })
            combo.openSelector()
            tryCompare(combo, "opened", true)
            const heightBefore = combo.filteredIndexes.length
            compare(heightBefore, 3)
            const popup = findPopup(combo)
            const before = popup.height
            findChild(popup.contentItem, "searchInput").forceActiveFocus()
            keyClick("N")
            keyClick("U")
            keyClick("M")
            compare(combo.searchText.toLowerCase(), "num")
            compare(combo.filteredIndexes, [0])
            compare(popup.height, before)
            combo.openSelector()
            tryCompare(combo, "opened", false)
        }

        function findPopup(combo) {
            for (let i = 0; i < combo.data.length; ++i) {
                if (combo.data[i].objectName === "dropDown")
                    return combo.data[i]
            }
            return null
        }

        function test_dropDownOpensUpwardsNearTheBottom() {
            const low = createTemporaryObject(comboComponent, root,
                                              { comboModel: root.payments, textRole: "name", y: root.height - 60 })
            low.openSelector()
            const popup = findPopup(low)
            tryCompare(popup, "opened", true)
            verify(popup.opensUp)
            verify(popup.y < 0)
            popup.close()
            const high = createTemporaryObject(comboComponent, root, { comboModel: root.payments, textRole: "name", y: 10 })
            high.openSelector()
            const highPopup = findPopup(high)
            tryCompare(highPopup, "opened", true)
            verify(!highPopup.opensUp)
            compare(highPopup.y, high.height + 2)
            highPopup.close()
        }

        function test_clickingAnOptionSelectsAndCloses() {
            const combo = createTemporaryObject(comboComponent, root,
                                                { comboModel: root.payments, textRole: "name", valueRole: "value", x: 20, y: 20 })
            mouseClick(combo)
            const popup = findPopup(combo)
            tryCompare(popup, "opened", true)
            const list = findChild(popup.contentItem, "optionList")
            verify(list)
            tryVerify(function() { return list.count === 3 })
            const third = list.itemAtIndex(2)
            mouseClick(third)
            compare(combo.currentValue, "Tichete")
            tryCompare(popup, "opened", false)
        }

        function test_contextMenuStaysInsideTheWindow() {
            const edit = createTemporaryObject(editComponent, root, { x: root.width - 40, y: 10 })
            const menu = createTemporaryObject(menuComponent, root)
            menu.openFor(edit, 30, 5)
            tryCompare(menu, "opened", true)
            compare(menu.x, menu.parent.width - menu.width - 8)
            compare(menu.y, 15)
            menu.close()
            menu.openFor(edit, 0, root.height)
            compare(menu.y, menu.parent.height - menu.height - 8)
            menu.close()
        }

        function test_contextMenuSelectsAndCopies() {
            const edit = createTemporaryObject(editComponent, root, { x: 20, y: 20 })
            const menu = createTemporaryObject(menuComponent, root)
            menu.openFor(edit, 5, 5)
            tryCompare(menu, "opened", true)
            mouseClick(findChild(menu.contentItem, "selectAllRow"))
            compare(edit.selectedText, "Bon fiscal 42")
            tryCompare(menu, "visible", false)
            edit.select(0, 0)
            menu.openFor(edit, 5, 5)
            tryCompare(menu, "opened", true)
            mouseClick(findChild(menu.contentItem, "copyRow"))
            // Nothing was selected: everything is selected first, then copied.
            compare(edit.selectedText, "Bon fiscal 42")
            tryCompare(menu, "visible", false)
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qml/Controls" as AppControls

Item {
    id: root
    width: 1000
    height: 700

    Component { id: dialogComponent; AppControls.OrvDialog { message: "Salvați modificările?" } }
    Component { id: pickerComponent; AppControls.OrvaneDateTimePickerGrid { width: 220 } }
    Component { id: busyComponent; AppControls.OrvaneBusyIndicator {} }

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
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = findChild(kids[i], name)
            if (found)
                return found
        }
        return null
    }

    function findPicker(picker) {
        for (let i = 0; i < picker.data.length; ++i) {
            if (picker.data[i].objectName === "pickerPopup")
                return picker.data[i]
        }
        return null
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function test_yesNoOverridesTheButtonMode() {
            const dialog = createTemporaryObject(dialogComponent, root, { showYesNo: true, buttonMode: 0 })
            dialog.open()
            tryCompare(dialog, "opened", true)
            verify(!findChild(dialog.contentItem, "okButton").visible)
            const no = findChild(dialog.contentItem, "noButton")
            const yes = findChild(dialog.contentItem, "yesButton")
            verify(no.visible && yes.visible)
            compare(no.text, "Nu")
            compare(yes.text, "Da")
            verify(no.x < yes.x)
        }

        function test_everyButtonClosesThenSignals_data() {
            return [
                { tag: "ok", mode: 0, button: "okButton", signal: "okClicked" },
                { tag: "yes", mode: 1, button: "yesButton", signal: "yesClicked" },
                { tag: "no", mode: 1, button: "noButton", signal: "noClicked" },
                { tag: "save", mode: 2, button: "saveButton", signal: "saveClicked" },
                { tag: "discard", mode: 2, button: "discardButton", signal: "discardClicked" },
                { tag: "cancel", mode: 2, button: "cancelButton", signal: "cancelClicked" },
                { tag: "confirm", mode: 3, button: "confirmButton", signal: "confirmClicked" },
                { tag: "refuse", mode: 3, button: "cancelConfirmButton", signal: "cancelClicked" }
            ]
        }

        function test_everyButtonClosesThenSignals(data) {
            const dialog = createTemporaryObject(dialogComponent, root, { buttonMode: data.mode })
            let closedFirst = null
            dialog[data.signal].connect(function() { closedFirst = !dialog.opened })
            watch(dialog, data.signal)
            dialog.open()
            tryCompare(dialog, "opened", true)
            const button = findChild(dialog.contentItem, data.button)
            verify(button && button.visible)
            mouseClick(button)
            compare(spy.count, 1)
            tryCompare(dialog, "visible", false)
            verify(closedFirst)
        }

        function test_narrowThreeButtonDialogStacks() {
            const dialog = createTemporaryObject(dialogComponent, root, { buttonMode: 2 })
            dialog.width = 600
            dialog.open()
            tryCompare(dialog, "opened", true)
            verify(dialog.compactButtons)
            compare(dialog.footerHeight, 158)
            const cancel = findChild(dialog.contentItem, "cancelButton")
            const save = findChild(dialog.contentItem, "saveButton")
            compare(cancel.x, save.x)
            verify(save.y > cancel.y)
            dialog.close()
        }

        function test_defaultsOfTitleAndWidth() {
            const dialog = createTemporaryObject(dialogComponent, root)
            compare(findChild(dialog.contentItem, "dialogTitle").text, "Tallomer")
            compare(dialog.width, 480)
            const three = createTemporaryObject(dialogComponent, root, { buttonMode: 2 })
            compare(three.width, 720)
            const none = createTemporaryObject(dialogComponent, root, { buttonMode: 4 })
            compare(none.footerHeight, 0)
            compare(dialog.closePolicy, Popup.NoAutoClose)
        }

        function test_busyIndicatorAnimatesOnlyWhileShown() {
            const busy = createTemporaryObject(busyComponent, root)
            compare(busy.implicitHeight, 176)
            busy.showLabel = false
            compare(busy.implicitHeight, 144)
            const before = busy.phase
            wait(100)
            compare(busy.phase, before)
            busy.open()
            tryVerify(function() { return busy.phase > before + 0.2 })
            busy.close()
        }

        function test_monthStartingOnSundayLeavesSixEmptyCells() {
            const picker = createTemporaryObject(pickerComponent, root)
            picker.reset(new Date(2025, 5, 15))
            picker.openPicker()
            const popup = findPicker(picker)
            tryCompare(popup, "opened", true)
            for (let i = 0; i < 6; ++i)
                verify(!findChild(popup.contentItem, "dayCell" + i).exists, "cell " + i)
            const first = findChild(popup.contentItem, "dayCell6")
            verify(first.exists)
            compare(first.day, 1)
            picker.closePicker()
        }

        function test_dayOfTheMinimumStaysEnabled() {
            const picker = createTemporaryObject(pickerComponent, root,
                                                 { minDate: new Date(2025, 2, 5, 12, 0, 0) })
            const march = new Date(2025, 2, 1)
            verify(picker.dayEnabled(march, 5))
            verify(!picker.dayEnabled(march, 4))
            verify(!picker.dayEnabled(march, 32))
            const clamped = picker.clampedDate(new Date(2025, 2, 1))
            compare(clamped.getTime(), new Date(2025, 2, 5, 12, 0, 0).getTime())
            verify(picker.clampedDate(new Date(NaN)).getTime() >= picker.minDate.getTime())
        }

        function test_todayThenCancelKeepsTheDate() {
            const picker = createTemporaryObject(pickerComponent, root)
            const chosen = new Date(2024, 0, 20, 8, 30, 0)
            picker.reset(chosen)
            picker.openPicker()
            const popup = findPicker(picker)
            tryCompare(popup, "opened", true)
            mouseClick(findChild(popup.contentItem, "todayButton"))
            compare(picker.dialogDate.getDate(), new Date().getDate())
            mouseClick(findChild(popup.contentItem, "cancelButton"))
            tryCompare(popup, "opened", false)
            compare(picker.selectedDate.getTime(), chosen.getTime())
            compare(picker.selectedDateText, "20.01.2024")
        }

        function test_pickingADayAndTime() {
            const picker = createTemporaryObject(pickerComponent, root, { hasTimeSelection: true })
            picker.reset(new Date(2025, 2, 1, 14, 7, 9))
            compare(picker.selectedDateText, "01.03.2025 14:07:09")
            picker.openPicker()
            const popup = findPicker(picker)
            tryCompare(popup, "opened", true)
            // March 2025 begins on a Saturday: its 5th is the tenth cell.
            mouseClick(findChild(popup.contentItem, "dayCell9"))
            compare(picker.dialogDate.getDate(), 5)
            mouseClick(findChild(popup.contentItem, "selectButton"))
            tryCompare(popup, "opened", false)
            compare(picker.selectedDateText, "05.03.2025 14:07:09")
            picker.hasTimeSelection = false
            compare(picker.formatDate(picker.selectedDate), "05.03.2025")
            compare(picker.formatDate(new Date(NaN)), "")
        }

        function test_monthNavigation() {
            const picker = createTemporaryObject(pickerComponent, root)
            picker.reset(new Date(2025, 11, 10))
            picker.openPicker()
            const popup = findPicker(picker)
            tryCompare(popup, "opened", true)
            mouseClick(findChild(popup.contentItem, "nextMonth"))
            compare(popup.displayMonth.getFullYear(), 2026)
            compare(popup.displayMonth.getMonth(), 0)
            mouseClick(findChild(popup.contentItem, "previousMonth"))
            mouseClick(findChild(popup.contentItem, "previousMonth"))
            compare(popup.displayMonth.getMonth(), 10)
            picker.closePicker()
        }
    }
}

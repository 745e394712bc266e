import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

Item {
    id: picker

    // Month names follow the language of the interface.
    property string locale: Qt.uiLanguage !== "" ? Qt.uiLanguage : "ro_RO"
    property Item mainWindow: null
    property string placeholderText: qsTr("Selectează data")
    property string label: ""
    property date selectedDate: new Date()
    property string selectedDateText: ""
    property bool hasTimeSelection: false
    property alias showTime: picker.hasTimeSelection
    property bool centerInScreen: true
    property bool modal: true
    property int closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    property date minDate: new Date(1970, 0, 1, 0, 0, 0, 0)
    property date maxDate: new Date(9999, 11, 31, 23, 59, 59, 999)
    readonly property bool opened: popup.opened
    readonly property date dialogDate: popup.tempDate
    property color floatingLabelBackgroundColor: OrvaneTheme.floatingLabelSurface(picker)

    readonly property bool hovered: hover.hovered

    implicitWidth: 200
    implicitHeight: 48
    opacity: enabled ? 1.0 : 0.55

    function isValidDate(d) {
        return d instanceof Date && !isNaN(d.getTime())
    }

    function clampedDate(value) {
        let d = isValidDate(value) ? new Date(value.getTime()) : new Date()
        if (d.getTime() < minDate.getTime())
            d = new Date(minDate.getTime())
        if (d.getTime() > maxDate.getTime())
            d = new Date(maxDate.getTime())
        return d
    }

    function pad2(v) { return v < 10 ? "0" + v : String(v) }

    function formatDate(d) {
        if (!isValidDate(d))
            return ""
        let text = pad2(d.getDate()) + "." + pad2(d.getMonth() + 1) + "." + d.getFullYear()
        if (hasTimeSelection)
            text += " " + pad2(d.getHours()) + ":" + pad2(d.getMinutes()) + ":" + pad2(d.getSeconds())
        return text
    }

    function prepare(value) {
        const d = clampedDate(value)
        popup.tempDate = d
        popup.displayMonth = new Date(d.getFullYear(), d.getMonth(), 1)
    }

    function reset(initialValue) {
        selectedDate = clampedDate(initialValue)
        selectedDateText = formatDate(selectedDate)
        prepare(selectedDate)
    }

    function closePicker() {
        popup.close()
        prepare(selectedDate)
    }

    function openPicker() {
        prepare(isValidDate(selectedDate) ? selectedDate : new Date())
        popup.open()
    }

    function choose() {
        selectedDate = clampedDate(popup.tempDate)
        selectedDateText = formatDate(selectedDate)
        popup.close()
    }

    // Monday-first offset of the first day of the shown month.
    function monthOffset(month) {
        return (month.getDay() + 6) % 7
    }

    function daysInMonth(month) {
        return new Date(month.getFullYear(), month.getMonth() + 1, 0).getDate()
    }

    function dayEnabled(month, day) {
        if (day < 1 || day > daysInMonth(month))
            return false
        const start = new Date(month.getFullYear(), month.getMonth(), day, 0, 0, 0, 0)
        const end = new Date(month.getFullYear(), month.getMonth(), day, 23, 59, 59, 999)
        return end.getTime() >= minDate.getTime() && start.getTime() <= maxDate.getTime()
    }

    function pickDay(day) {
        const t = popup.tempDate
        popup.tempDate = clampedDate(new Date(popup.displayMonth.getFullYear(), popup.displayMonth.getMonth(), day,
                                              t.getHours(), t.getMinutes(), t.getSeconds(), t.getMilliseconds()))
    }

    function shiftMonth(delta) {
        const m = popup.displayMonth
        popup.displayMonth = new Date(m.getFullYear(), m.getMonth() + delta, 1)
    }

    function setTimePart(part, value) {
        const t = new Date(popup.tempDate.getTime())
        if (part === 0) t.setHours(value)
        else if (part === 1) t.setMinutes(value)
        else t.setSeconds(value)
        popup.tempDate = clampedDate(t)
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    Rectangle {
        id: outline
        x: 1
        y: 6
        width: picker.width - 2
        height: picker.height - 8
        radius: 10
        color: OrvaneTheme.orvaneDateTimePicker.backgroundColor
        border.width: popup.opened ? 2 : 1
        border.color: popup.opened ? OrvaneTheme.orvaneDateTimePicker.accentColor
                                   : (picker.hovered ? OrvaneTheme.orvaneTextBox.hoverBorderColor
                                                     : OrvaneTheme.orvaneDateTimePicker.borderColor)

        Text {
            objectName: "pickerText"
            anchors.fill: parent
            leftPadding: 12
            rightPadding: 36
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            font.family: OrvaneTheme.fontFamily
            font.pointSize: 12
            color: (picker.selectedDateText !== "" || picker.isValidDate(picker.selectedDate))
                   ? OrvaneTheme.orvaneDateTimePicker.textColor : OrvaneTheme.orvaneDateTimePicker.disabledTextColor
            text: picker.selectedDateText !== "" ? picker.selectedDateText
                  : (picker.isValidDate(picker.selectedDate) ? picker.formatDate(picker.selectedDate) : picker.placeholderText)
        }
        ThemedIcon {
            readonly property real side: Math.min(22, outline.height * 0.55)
            width: side
            height: side
            anchors.right: parent.right
            anchors.rightMargin: 9
            anchors.verticalCenter: parent.verticalCenter
            source: OrvaneIcons.calendar
            color: OrvaneTheme.orvaneDateTimePicker.accentColor
        }
    }
    Rectangle {
        visible: picker.label !== ""
        x: 11
        height: 16
        y: outline.y - height / 2
        width: Math.min(pickerLabel.implicitWidth + 12, picker.width - 24)
        color: picker.floatingLabelBackgroundColor
        Text {
            id: pickerLabel
            anchors.centerIn: parent
            width: parent.width - 12
            text: picker.label
            elide: Text.ElideRight
            font.family: OrvaneTheme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
            color: popup.opened ? OrvaneTheme.orvaneDateTimePicker.accentColor : OrvaneTheme.orvaneSurface.subtleTextColor
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: picker.openPicker()
    }

    Popup {
        id: popup
        objectName: "pickerPopup"
        property date tempDate: new Date()
        property date displayMonth: new Date(tempDate.getFullYear(), tempDate.getMonth(), 1)
        readonly property Item host: picker.mainWindow ? picker.mainWindow : Overlay.overlay

        parent: host
        width: Math.min(380, (host ? host.width : 404) - 24)
        padding: 12
        modal: picker.modal
        closePolicy: picker.closePolicy
        x: {
            if (!host)
                return 0
            if (picker.centerInScreen)
                return (host.width - width) / 2
            const p = picker.mapToItem(host, 0, picker.height)
            return Math.max(0, Math.min(p.x, host.width - width))
        }
        y: {
            if (!host)
                return 0
            if (picker.centerInScreen)
                return (host.height - height) / 2
            const p = picker.mapToItem(host, 0, picker.height)
            return Math.max(0, Math.min(p.y, host.height - height))
        }

        background: Item {
            DropShadow {
                anchors.fill: body
                source: body
                color: "#26000000"
                radius: 0.28 * 32
                samples: 19
                verticalOffset: 4
                transparentBorder: true
            }
            Rectangle {
                id: body
                anchors.fill: parent
                radius: 10
                color: OrvaneTheme.orvaneDateTimePicker.backgroundColor
                border.width: 1
                border.color: OrvaneTheme.orvaneDateTimePicker.borderColor
            }
        }

        contentItem: Column {
            spacing: 8

            Item {
                width: parent.width
                height: 34
                OrvButton {
                    objectName: "previousMonth"
                    variant: "ghost"
                    text: "‹"
                    width: 34
                    font.pointSize: 18
                    tooltip: qsTr("Luna anterioară")
                    anchors.left: parent.left
                    onClicked: picker.shiftMonth(-1)
                }
                Text {
                    objectName: "monthTitle"
                    anchors.centerIn: parent
                    text: Qt.locale(picker.locale).standaloneMonthName(popup.displayMonth.getMonth(), Locale.LongFormat)
                          + " " + popup.displayMonth.getFullYear()
                    font.family: OrvaneTheme.fontFamily
                    font.bold: true
                    font.pointSize: 12
                    color: OrvaneTheme.orvaneDateTimePicker.textColor
                }
                OrvButton {
                    objectName: "nextMonth"
                    variant: "ghost"
                    text: "›"
                    width: 34
                    font.pointSize: 18
                    tooltip: qsTr("Luna următoare")
                    anchors.right: parent.right
                    onClicked: picker.shiftMonth(1)
                }
            }

            Grid {
                id: days
                width: parent.width
                columns: 7
                columnSpacing: 2
                rowSpacing: 2
                readonly property real cellWidth: (width - 12) / 7

                Repeater {
                    model: [qsTr("L"), qsTr("Ma"), qsTr("Mi"), qsTr("J"), qsTr("V"), qsTr("S"), qsTr("D")]
                    Text {
                        required property string modelData
                        width: days.cellWidth
                        height: 26
                        text: modelData
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.family: OrvaneTheme.fontFamily
                        font.bold: true
                        color: OrvaneTheme.orvaneDateTimePicker.accentColor
                    }
                }

                Repeater {
                    objectName: "dayCells"
                    model: 42
                    Item {
                        id: cell
                        required property int index
                        readonly property int day: index - picker.monthOffset(popup.displayMonth) + 1
                        readonly property bool exists: day >= 1 && day <= picker.daysInMonth(popup.displayMonth)
                        readonly property bool cellEnabled: picker.dayEnabled(popup.displayMonth, day)
                        readonly property bool isTemp: exists && popup.tempDate.getFullYear() === popup.displayMonth.getFullYear()
                                                       && popup.tempDate.getMonth() === popup.displayMonth.getMonth()
                                                       && popup.tempDate.getDate() === day
                        objectName: "dayCell" + index
                        width: days.cellWidth
                        height: 34

                        Rectangle {
                            anchors.centerIn: parent
                            width: Math.min(parent.width, parent.height)
                            height: width
                            radius: width / 2
                            color: cell.isTemp ? OrvaneTheme.orvaneDateTimePicker.accentColor
                                               : (cellMouse.containsMouse && cell.cellEnabled ? OrvaneTheme.orvaneDateTimePicker.hoverColor
                                                                                              : "transparent")
                        }
                        Text {
                            anchors.centerIn: parent
                            text: cell.exists ? cell.day : ""
                            font.family: OrvaneTheme.fontFamily
                            font.bold: cell.isTemp
                            color: cell.isTemp ? OrvaneTheme.orvaneDateTimePicker.selectedTextColor
                                               : (cell.cellEnabled ? OrvaneTheme.orvaneDateTimePicker.textColor
                                                                   : OrvaneTheme.orvaneDateTimePicker.disabledTextColor)
                        }
                        MouseArea {
                            id: cellMouse
                            anchors.fill: parent
                            enabled: cell.cellEnabled
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: picker.pickDay(cell.day)
                        }
                    }
                }
            }

            Row {
                id: timeRow
                visible: picker.hasTimeSelection
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                readonly property real boxWidth: (parent.width - 4 * spacing - 2 * 8) / 3
                SpinBox {
                    objectName: "hoursBox"
                    width: timeRow.boxWidth
                    from: 0; to: 23; editable: true
                    value: popup.tempDate.getHours()
                    onValueModified: picker.setTimePart(0, value)
                }
                Text { text: ":"; width: 8; horizontalAlignment: Text.AlignHCenter; anchors.verticalCenter: parent.verticalCenter; color: OrvaneTheme.orvaneDateTimePicker.textColor }
                SpinBox {
                    objectName: "minutesBox"
                    width: timeRow.boxWidth
                    from: 0; to: 59; editable: true
                    value: popup.tempDate.getMinutes()
                    onValueModified: picker.setTimePart(1, value)
                }
                Text { text: ":"; width: 8; horizontalAlignment: Text.AlignHCenter; anchors.verticalCenter: parent.verticalCenter; color: OrvaneTheme.orvaneDateTimePicker.textColor }
                SpinBox {
                    objectName: "secondsBox"
                    width: timeRow.boxWidth
                    from: 0; to: 59; editable: true
                    value: popup.tempDate.getSeconds()
                    onValueModified: picker.setTimePart(2, value)
                }
            }

            Row {
                id: buttons
                width: parent.width
                spacing: 8
                readonly property real buttonWidth: (width - 16) / 3
                OrvButton {
                    objectName: "cancelButton"
                    width: buttons.buttonWidth
                    variant: "outlined"
                    text: qsTr("Renunță")
                    onClicked: picker.closePicker()
                }
                OrvButton {
                    objectName: "todayButton"
                    width: buttons.buttonWidth
                    variant: "outlined"
                    text: qsTr("Astăzi")
                    onClicked: picker.prepare(new Date())
                }
                OrvButton {
                    objectName: "selectButton"
                    width: buttons.buttonWidth
                    variant: "primary"
                    text: qsTr("Selectează")
                    onClicked: picker.choose()
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls

Item {
    id: control

    property alias txtText: field.text
    property bool readOnly: false
    property var txtValidator: null
    property int txtEchoMode: TextInput.Normal
    property int inputMethodHints: Qt.ImhNone
    property real txtFontPointSize: 11
    property alias innerTextBox: field
    property string label: ""
    property string leadingIcon: ""
    property string toolTipText: ""
    property bool invalid: false
    property color floatingLabelBackgroundColor: OrvaneTheme.floatingLabelSurface(control)
    readonly property bool floating: field.activeFocus || field.text.length > 0
    readonly property bool hovered: hover.hovered
    readonly property bool clearVisible: field.text.length > 0 && !control.readOnly

    signal orvaneEditingFinished()

    function clear() {
        field.text = ""
        control.orvaneEditingFinished()
    }

    implicitWidth: 300
    implicitHeight: 48
    opacity: enabled ? 1.0 : 0.55

    HoverHandler {
        id: hover
    }

    Rectangle {
        id: outline
        objectName: "outline"
        x: 1
        y: 6
        width: control.width - 2
        height: control.height - 8
        radius: 10
        color: OrvaneTheme.orvaneTextBox.backgroundColor
        border.width: (control.invalid || field.activeFocus) ? 2 : 1
        border.color: control.invalid ? OrvaneTheme.orvaneLabel.textColorError
                                      : (field.activeFocus ? OrvaneTheme.orvaneTextBox.focusBorderColor
                                                           : (control.hovered ? OrvaneTheme.orvaneTextBox.hoverBorderColor
                                                                              : OrvaneTheme.orvaneTextBox.borderColor))
        Behavior on border.color { ColorAnimation { duration: 150 } }

        TextField {
            id: field
            objectName: "innerTextBox"
            anchors.fill: parent
            background: null
            verticalAlignment: TextInput.AlignVCenter
            leftPadding: control.leadingIcon !== "" ? 40 : 12
            rightPadding: control.clearVisible ? 44 : 12
            readOnly: control.readOnly
            validator: control.txtValidator
            echoMode: control.txtEchoMode
            inputMethodHints: control.inputMethodHints
            font.family: OrvaneTheme.fontFamily
            font.pointSize: control.txtFontPointSize
            placeholderText: control.floating ? "" : control.label
            color: OrvaneTheme.orvaneTextBox.textColor
            selectionColor: OrvaneTheme.orvaneTextBox.textSelectionColor
            selectedTextColor: OrvaneTheme.orvaneTextBox.textColor
            placeholderTextColor: OrvaneTheme.orvaneTextBox.placeholderColor
            selectByMouse: true

            onEditingFinished: control.orvaneEditingFinished()
            Keys.onReturnPressed: function(event) {
                Qt.inputMethod.hide()
                control.orvaneEditingFinished()
                event.accepted = true
            }
            Keys.onEnterPressed: function(event) {
                Qt.inputMethod.hide()
                control.orvaneEditingFinished()
                event.accepted = true
            }
            onActiveFocusChanged: if (activeFocus) keyboardTimer.restart()
        }

        ThemedIcon {
            visible: control.leadingIcon !== ""
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: control.leadingIcon
            color: OrvaneTheme.orvaneTextBox.placeholderColor
        }

        Item {
            id: clearButton
            objectName: "clearButton"
            visible: control.clearVisible
            width: 40
            height: parent.height
            anchors.right: parent.right
            anchors.rightMargin: 3
            readonly property bool hovered: clearMouse.containsMouse

            ThemedIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                source: OrvaneIcons.close
                color: clearButton.hovered ? OrvaneTheme.orvaneTextBox.focusBorderColor
                                           : OrvaneTheme.orvaneTextBox.placeholderColor
            }
            MouseArea {
                id: clearMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: control.clear()
            }
            OrvToolTip {
                visible: clearButton.hovered
                text: qsTr("Șterge conținutul")
            }
        }
    }

    Rectangle {
        id: floatingLabel
        objectName: "floatingLabel"
        visible: control.floating && control.label !== ""
        x: 11
        height: 16
        y: outline.y - height / 2
        width: Math.min(labelText.implicitWidth + 12, control.width - 24)
        color: control.floatingLabelBackgroundColor
        Text {
            id: labelText
            anchors.centerIn: parent
            width: parent.width - 12
            text: control.label
            font.family: OrvaneTheme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
            elide: Text.ElideRight
            color: control.invalid ? OrvaneTheme.orvaneLabel.textColorError
                                   : (field.activeFocus ? OrvaneTheme.orvaneTextBox.focusBorderColor
                                                        : OrvaneTheme.orvaneTextBox.placeholderColor)
        }
    }

    OrvToolTip {
        visible: control.toolTipText !== "" && control.hovered && !clearButton.hovered
        delay: 600
        text: control.toolTipText
    }

    // Keeps the focused field above the on-screen keyboard inside the nearest scrolling ancestor.
    function ensureVisibleAboveKeyboard() {
        if (!field.activeFocus || !Qt.inputMethod.visible)
            return
        let flick = control.parent
        while (flick && (flick.contentY === undefined || flick.contentHeight === undefined || flick.height === undefined))
            flick = flick.parent
        if (!flick)
            return
        const margin = 18
        const top = control.mapToItem(flick, 0, 0).y
        const bottom = top + control.height
        let visibleBottom = flick.height - margin
        const kb = Qt.inputMethod.keyboardRectangle
        if (kb.height > 0) {
            const kbTop = flick.mapFromItem(null, kb.x, kb.y).y
            visibleBottom = Math.min(visibleBottom, kbTop - margin)
        }
        if (bottom > visibleBottom)
            flick.contentY = Math.min(flick.contentY + bottom - visibleBottom, Math.max(0, flick.contentHeight - flick.height))
        else if (top < margin)
            flick.contentY = Math.max(0, flick.contentY - (margin - top))
    }

    Timer {
        id: keyboardTimer
        interval: 300
        onTriggered: control.ensureVisibleAboveKeyboard()
    }

    Connections {
        target: Qt.inputMethod
        function onVisibleChanged() { if (field.activeFocus) keyboardTimer.restart() }
        function onKeyboardRectangleChanged() { if (field.activeFocus) keyboardTimer.restart() }
    }
}

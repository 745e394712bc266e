import QtQuick

Item {
    id: control

    property string buttonText: ""
    property string icon: ""
    property bool busy: false
    property color textColor: OrvaneTheme.orvaneButton.textColor
    property int iconFontSize: 18

    readonly property bool hovered: mouse.containsMouse
    readonly property bool pressed: mouse.pressed

    signal clicked()

    implicitWidth: 150
    implicitHeight: 38
    opacity: enabled ? 1.0 : 0.55
    activeFocusOnTab: true
    Keys.onSpacePressed: control.clicked()
    Keys.onReturnPressed: control.clicked()

    Rectangle {
        anchors.fill: parent
        radius: 8
        border.width: 1
        border.color: OrvaneTheme.orvaneButton.borderColor
        color: control.pressed ? OrvaneTheme.orvaneButton.clickedColor
                               : (control.hovered ? OrvaneTheme.orvaneButton.hoverColor
                                                  : OrvaneTheme.orvaneButton.backgroundColor)
        Behavior on color { ColorAnimation { duration: 100 } }
    }

    Row {
        anchors.centerIn: parent
        spacing: 8
        PrinterActivity {
            width: 20
            height: 20
            running: control.busy
            visible: control.busy
            dotColor: OrvaneTheme.orvaneButton.iconOnButtonColor
            anchors.verticalCenter: parent.verticalCenter
        }
        ThemedIcon {
            visible: !control.busy && control.icon !== ""
            width: control.iconFontSize
            height: control.iconFontSize
            source: control.icon
            color: OrvaneTheme.orvaneButton.iconOnButtonColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.buttonText
            color: control.textColor
            font.family: OrvaneTheme.fontFamily
            font.pointSize: 10.5
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        // A busy button stays clickable.
        onClicked: control.clicked()
    }
}

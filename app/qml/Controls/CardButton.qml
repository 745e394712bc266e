import QtQuick

Card {
    id: control

    property string buttonText: ""
    property string icon: ""
    property string iconText: ""
    property string description: ""

    readonly property bool hovered: mouse.containsMouse
    readonly property bool pressed: mouse.pressed

    signal clicked()

    implicitWidth: 300
    implicitHeight: 96
    interactive: true
    radius: 12
    opacity: enabled ? 1.0 : 0.55
    borderColor: hovered ? OrvaneTheme.brandBlue : OrvaneTheme.orvaneSurface.borderColor
    backgroundColor: pressed ? OrvaneTheme.orvaneSurface.hoverColor
                             : (hovered ? OrvaneTheme.orvaneSurface.alternateColor : OrvaneTheme.orvaneSurface.raisedColor)
    elevationLevel: pressed ? 0 : (hovered ? 2 : 1)
    activeFocusOnTab: true
    Keys.onSpacePressed: control.clicked()
    Keys.onReturnPressed: control.clicked()

    Row {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        Rectangle {
            width: 42
            height: 42
            radius: 12
            color: OrvaneTheme.orvaneSurface.alternateColor
            border.width: 1
            border.color: OrvaneTheme.orvaneSurface.borderColor
            anchors.verticalCenter: parent.verticalCenter

            Text {
                anchors.centerIn: parent
                visible: control.iconText !== ""
                text: control.iconText
                font.family: OrvaneTheme.fontFamily
                font.pixelSize: 16
                font.bold: true
                color: OrvaneTheme.brandOrange
            }
            ThemedIcon {
                anchors.centerIn: parent
                visible: control.iconText === ""
                width: 21
                height: 21
                source: control.icon
                color: OrvaneTheme.brandOrange
            }
        }

        Column {
            width: control.width - 56 - 32 - 14
            spacing: 4
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                text: control.buttonText
                font.family: OrvaneTheme.fontFamily
                font.pointSize: 11.25
                font.bold: true
                wrapMode: Text.Wrap
                color: OrvaneTheme.orvaneSurface.textColor
            }
            Text {
                width: parent.width
                visible: control.description !== ""
                text: control.description
                font.family: OrvaneTheme.fontFamily
                font.pointSize: 9.25
                wrapMode: Text.Wrap
                color: OrvaneTheme.orvaneSurface.subtleTextColor
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: control.clicked()
    }
}

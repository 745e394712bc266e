import QtQuick

Item {
    id: control

    property string icon: ""
    property string buttonText: ""
    property string tooltip: ""

    readonly property bool hovered: mouse.containsMouse
    readonly property bool pressed: mouse.pressed

    signal clicked()

    implicitWidth: 72
    implicitHeight: 64
    opacity: enabled ? 1.0 : 0.55
    activeFocusOnTab: true
    Keys.onSpacePressed: control.clicked()
    Keys.onReturnPressed: control.clicked()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: control.pressed ? OrvaneTheme.orvaneButton.outlinedPressedColor
                               : (control.hovered ? OrvaneTheme.orvaneButton.outlinedHoverColor
                                                  : OrvaneTheme.orvaneSurface.alternateColor)
        border.width: 1
        border.color: control.hovered ? OrvaneTheme.brandBlue : OrvaneTheme.orvaneSurface.borderColor
        Behavior on color { ColorAnimation { duration: 100 } }
    }

    Column {
        anchors.centerIn: parent
        spacing: 3
        ThemedIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 19
            height: 19
            source: control.icon
            color: OrvaneTheme.brandOrange
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(48, control.width - 8)
            text: control.buttonText
            color: OrvaneTheme.brandBlue
            font.family: OrvaneTheme.fontFamily
            font.pointSize: 7.5
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: control.clicked()
    }

    OrvToolTip {
        visible: control.tooltip !== "" && control.hovered
        text: control.tooltip
    }
}

import QtQuick
import QtQuick.Controls

Item {
    id: control

    property string icon: ""
    property color iconColor: OrvaneTheme.orvaneButton.iconColor
    property int fontSize: 20
    property string tooltip: ""
    property bool borderVisible: false
    property real borderRadius: 6
    property color hoverBackgroundColor: OrvaneTheme.orvaneSurface.hoverColor
    property color pressedBackgroundColor: OrvaneTheme.orvaneSurface.alternateColor
    property color hoverIconColor: iconColor
    property bool animateHover: true

    readonly property bool hovered: mouse.containsMouse
    readonly property bool pressed: mouse.pressed

    signal clicked()

    implicitWidth: 36
    implicitHeight: 36
    opacity: enabled ? 1.0 : 0.55
    activeFocusOnTab: true

    Keys.onSpacePressed: control.clicked()
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    Rectangle {
        anchors.fill: parent
        radius: control.borderRadius
        color: control.pressed ? control.pressedBackgroundColor
                               : (control.hovered ? control.hoverBackgroundColor
                                                  : OrvaneTheme.transparentOf(control.hoverBackgroundColor))
        border.width: control.borderVisible ? 1 : 0
        border.color: control.hovered ? OrvaneTheme.brandBlue : OrvaneTheme.orvaneRectangle.borderColor
        Behavior on color { enabled: control.animateHover; ColorAnimation { duration: 100 } }
    }

    ThemedIcon {
        anchors.centerIn: parent
        width: control.fontSize
        height: control.fontSize
        source: control.icon
        color: !control.enabled ? OrvaneTheme.orvaneButton.disabledColor
                                : (control.hovered ? control.hoverIconColor : control.iconColor)
        opacity: control.pressed ? 0.65 : 1.0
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

import QtQuick

Item {
    id: control

    property bool checked: false
    property string text: ""
    property string description: ""
    property font font: Qt.font({ family: OrvaneTheme.fontFamily, pointSize: 9.5, weight: Font.DemiBold })

    readonly property bool hovered: mouse.containsMouse
    readonly property bool narrow: width > 0 && width < 520
    readonly property int trackWidth: 44

    signal toggled()

    function toggle() {
        checked = !checked
        toggled()
    }

    implicitHeight: Math.max(texts.implicitHeight, 32)
    implicitWidth: texts.implicitWidth + 8 + trackWidth
    opacity: enabled ? 1.0 : 0.55
    activeFocusOnTab: true
    Keys.onSpacePressed: control.toggle()

    Column {
        id: texts
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, control.width - 8 - control.trackWidth)
        spacing: 2

        Text {
            id: title
            objectName: "switchTitle"
            width: parent.width
            text: control.text
            font: control.font
            color: OrvaneTheme.orvaneSwitch.textColor
            wrapMode: control.narrow ? Text.Wrap : Text.NoWrap
            maximumLineCount: control.narrow ? 2 : 1
            elide: Text.ElideRight
        }
        Text {
            objectName: "switchDescription"
            width: parent.width
            visible: control.description !== ""
            text: control.description
            font.family: OrvaneTheme.fontFamily
            font.pixelSize: 11
            color: OrvaneTheme.orvaneSurface.subtleTextColor
            wrapMode: control.narrow ? Text.Wrap : Text.NoWrap
            maximumLineCount: control.narrow ? 2 : 1
            elide: Text.ElideRight
        }
    }

    Rectangle {
        id: track
        width: control.trackWidth
        height: 24
        radius: 12
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        gradient: control.checked ? checkedGradient : null
        color: OrvaneTheme.orvaneSwitch.backgroundColor
        border.width: 1
        border.color: control.checked ? OrvaneTheme.orvaneSwitch.checkedBorderColor
                                      : (control.hovered ? OrvaneTheme.orvaneTextBox.hoverBorderColor
                                                         : OrvaneTheme.orvaneSwitch.borderColor)

        Gradient {
            id: checkedGradient
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: OrvaneTheme.orvaneHeader.gradientStart }
            GradientStop { position: 1; color: OrvaneTheme.orvaneHeader.gradientEnd }
        }

        Rectangle {
            id: thumb
            width: track.height - 6
            height: width
            radius: width / 2
            y: 3
            x: control.checked ? track.width - width - 3 : 3
            color: control.checked ? OrvaneTheme.orvaneSwitch.indicatorColor
                                   : OrvaneTheme.orvaneSwitch.uncheckedIndicatorColor
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: control.toggle()
    }
}

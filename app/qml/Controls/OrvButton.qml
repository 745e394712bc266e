import QtQuick
import QtQuick.Controls

Button {
    id: control

    property string variant: "primary"
    readonly property bool isPrimary: variant !== "outlined" && variant !== "danger" && variant !== "ghost"
    readonly property color transparentHover: OrvaneTheme.transparentOf(hoverBackgroundColor)

    property color backgroundColor: isPrimary ? OrvaneTheme.orvaneButton.backgroundColor : transparentHover
    property color hoverBackgroundColor: {
        switch (variant) {
        case "outlined": return OrvaneTheme.orvaneButton.outlinedHoverColor
        case "danger": return OrvaneTheme.orvaneButton.dangerHoverColor
        case "ghost": return OrvaneTheme.orvaneButton.outlinedHoverColor
        default: return OrvaneTheme.orvaneButton.hoverColor
        }
    }
    property color pressedBackgroundColor: {
        switch (variant) {
        case "outlined": return OrvaneTheme.orvaneButton.outlinedPressedColor
        case "danger": return OrvaneTheme.orvaneButton.dangerColor
        case "ghost": return OrvaneTheme.orvaneButton.outlinedPressedColor
        default: return OrvaneTheme.orvaneButton.clickedColor
        }
    }
    property color borderColor: {
        switch (variant) {
        case "outlined": return OrvaneTheme.orvaneSurface.fieldBorderColor
        case "danger": return OrvaneTheme.orvaneButton.dangerColor
        case "ghost": return OrvaneTheme.transparentOf(OrvaneTheme.brandOrange)
        default: return OrvaneTheme.orvaneButton.borderColor
        }
    }
    property int borderWidth: 1
    property real radius: 8
    property string iconSource: ""
    property color iconColor: {
        switch (variant) {
        case "outlined":
        case "ghost": return OrvaneTheme.orvaneButton.outlinedTextColor
        case "danger": return OrvaneTheme.orvaneButton.dangerColor
        default: return OrvaneTheme.orvaneButton.iconOnButtonColor
        }
    }
    property int iconSize: 20
    property string tooltip: ""
    property color textColor: {
        switch (variant) {
        case "outlined":
        case "ghost": return OrvaneTheme.orvaneButton.outlinedTextColor
        case "danger": return OrvaneTheme.orvaneButton.dangerColor
        default: return OrvaneTheme.orvaneButton.textColor
        }
    }

    readonly property bool hoveredEnabled: enabled && hovered
    readonly property color currentBackground: down ? pressedBackgroundColor
                                                    : (hoveredEnabled ? hoverBackgroundColor : backgroundColor)
    readonly property color currentForeground: (variant === "danger" && down) ? "#FFFFFF" : textColor
    readonly property color currentIconColor: (variant === "danger" && down) ? "#FFFFFF" : iconColor
    readonly property bool focusRing: activeFocus && !isPrimary

    implicitHeight: 38
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    leftPadding: 14
    rightPadding: 14
    opacity: enabled ? 1.0 : 0.55
    font.family: OrvaneTheme.fontFamily
    font.pointSize: 10.5
    font.weight: Font.DemiBold
    hoverEnabled: true

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: control.iconSource !== "" ? 8 : 0
            ThemedIcon {
                visible: control.iconSource !== ""
                width: visible ? control.iconSize : 0
                height: control.iconSize
                anchors.verticalCenter: parent.verticalCenter
                source: control.iconSource
                color: control.currentIconColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.currentForeground
                elide: Text.ElideRight
                visible: text !== ""
            }
        }
    }

    background: Rectangle {
        implicitHeight: 38
        radius: control.radius
        color: control.currentBackground
        border.width: control.focusRing ? 2 : control.borderWidth
        border.color: control.focusRing ? OrvaneTheme.brandOrange : control.borderColor
        Behavior on color { ColorAnimation { duration: 100 } }
    }

    HoverHandler {
        // Only the cursor: the button still receives hover itself.
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        blocking: false
    }

    OrvToolTip {
        visible: control.tooltip !== "" && control.hovered
        text: control.tooltip
    }
}

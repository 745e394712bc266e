import QtQuick
import QtQuick.Controls

ToolTip {
    id: tip

    delay: 550
    timeout: 4500
    topPadding: 7
    bottomPadding: 7
    leftPadding: 10
    rightPadding: 10
    font.family: OrvaneTheme.fontFamily
    font.pointSize: 9.5

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: OrvaneTheme.orvaneSurface.textColor
        wrapMode: Text.Wrap
    }

    // Wraps at 420 pixels or at the text's own width, whichever is smaller.
    width: Math.min(420, Math.ceil(metrics.advanceWidth) + 1) + leftPadding + rightPadding
    TextMetrics {
        id: metrics
        font: tip.font
        text: tip.text
    }

    background: Rectangle {
        radius: 7
        color: OrvaneTheme.orvaneSurface.raisedColor
        border.width: 1
        border.color: OrvaneTheme.isDark ? OrvaneTheme.brandBlue : OrvaneTheme.orvaneSurface.fieldBorderColor
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 80 }
    }
}

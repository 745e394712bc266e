import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: card

    default property alias content: body.data
    property bool interactive: false
    property int elevationLevel: 0
    property color backgroundColor: OrvaneTheme.orvaneSurface.backgroundColor
    property color floatingLabelSurfaceColor: backgroundColor
    property color borderColor: OrvaneTheme.orvaneSurface.borderColor
    property color shadowColor: OrvaneTheme.orvaneSurface.shadowColor
    property int borderWidth: 1
    property real radius: 10

    // Alpha, blur and vertical offset of the shadow by elevation level.
    readonly property var shadowSteps: [[0, 0, 0], [0.10, 0.14, 1], [0.13, 0.22, 2], [0.16, 0.30, 4],
                                        [0.18, 0.38, 6], [0.20, 0.44, 8]]
    readonly property var shadowStep: shadowSteps[Math.max(0, Math.min(5, elevationLevel))]
    readonly property color effectiveShadowColor: Qt.rgba(shadowColor.r, shadowColor.g, shadowColor.b, shadowStep[0])

    implicitWidth: 300
    implicitHeight: 160

    DropShadow {
        anchors.fill: surface
        source: surface
        visible: card.elevationLevel > 0
        horizontalOffset: 0
        verticalOffset: card.shadowStep[2]
        radius: card.shadowStep[1] * 32
        samples: Math.round(radius) * 2 + 1
        color: card.effectiveShadowColor
        transparentBorder: true
        cached: true
    }

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: card.radius
        color: card.backgroundColor
        border.width: card.borderWidth
        border.color: card.borderColor
    }

    Item {
        id: body
        anchors.fill: parent
    }

    HoverHandler {
        enabled: card.interactive
        cursorShape: Qt.PointingHandCursor
    }
}

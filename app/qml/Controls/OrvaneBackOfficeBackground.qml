import QtQuick

Item {
    id: root

    property string themeName: OrvaneTheme.currentTheme
    readonly property bool classic: themeName === "light"
    readonly property bool dark: themeName === "dark"

    function themed(classicValue, blueValue, darkValue) {
        return classic ? classicValue : (dark ? darkValue : blueValue)
    }

    clip: true

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.themed("#F8FAFC", "#F7FBFF", "#0B1726") }
            GradientStop { position: root.themed(0.48, 0.46, 0.52); color: root.themed("#EEF2F7", "#EEF7FF", "#0E2033") }
            GradientStop { position: 1; color: root.dark ? "#081829" : "#FFFFFF" }
        }
    }

    Image {
        anchors.fill: parent
        visible: root.classic
        source: root.classic ? "qrc:/qml/img/light/bg_clasic.png" : ""
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
        smooth: true
        asynchronous: true
    }

    Rectangle {
        anchors.fill: parent
        visible: !root.classic
        color: root.dark ? "#0B1726" : "#F4F9FF"
    }

    Image {
        objectName: "circuitMotif"
        anchors.centerIn: parent
        visible: !root.classic
        // Scaled by the larger ratio and centred, so the motif covers the area without distortion.
        readonly property real scaleFactor: Math.max(root.width / 1920, root.height / 1080)
        width: 1920 * scaleFactor
        height: 1080 * scaleFactor
        source: root.classic ? "" : (root.dark ? "qrc:/qml/img/circuit_dark.svg" : "qrc:/qml/img/circuit_blue.svg")
        sourceSize.width: Math.max(1, Math.ceil(width))
        sourceSize.height: Math.max(1, Math.ceil(height))
        asynchronous: true
        smooth: true
    }

    // A soft elliptical glow: a radial gradient from the centre colour to transparent at the ellipse's edge.
    component Glow: Canvas {
        id: glow
        property color centreColor
        property color middleColor
        property real middlePosition: 0.5
        renderStrategy: Canvas.Cooperative
        onCentreColorChanged: requestPaint()
        onMiddleColorChanged: requestPaint()
        onMiddlePositionChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (width <= 0 || height <= 0)
                return
            ctx.save()
            ctx.translate(width / 2, height / 2)
            ctx.scale(width / 2, height / 2)
            const g = ctx.createRadialGradient(0, 0, 0, 0, 0, 1)
            g.addColorStop(0, glow.centreColor)
            g.addColorStop(glow.middlePosition, glow.middleColor)
            g.addColorStop(1, Qt.rgba(glow.middleColor.r, glow.middleColor.g, glow.middleColor.b, 0))
            ctx.fillStyle = g
            ctx.beginPath()
            ctx.arc(0, 0, 1, 0, 2 * Math.PI)
            ctx.fill()
            ctx.restore()
        }
    }

    Glow {
        x: -120; y: -140; width: 620; height: 360
        opacity: 0.50
        centreColor: root.themed("#142563EB", "#180D5B9D", "#3345B8FF")
        middleColor: root.themed("#062563EB", "#080D5B9D", "#1445B8FF")
        middlePosition: root.themed(0.52, 0.50, 0.48)
    }
    Glow {
        x: root.width - 570; y: -100; width: 460; height: 320
        opacity: 0.35
        centreColor: root.themed("#16FF9F1A", "#18FF9F1A", "#28FFB020")
        middleColor: root.themed("#06FF9F1A", "#08FF9F1A", "#0EFFB020")
        middlePosition: root.dark ? 0.52 : 0.55
    }
    Glow {
        x: root.width - 780; y: root.height - 200; width: 560; height: 360
        opacity: 0.40
        centreColor: root.themed("#142563EB", "#180D5B9D", "#3345B8FF")
        middleColor: root.themed("#062563EB", "#080D5B9D", "#1445B8FF")
        middlePosition: root.themed(0.52, 0.50, 0.48)
    }

    Rectangle {
        anchors.fill: parent
        visible: root.classic
        color: "#FFFFFF"
        opacity: 0.10
    }
}

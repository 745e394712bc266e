import QtQuick
import QtQuick.Controls

Popup {
    id: busy

    property bool showLabel: true
    property bool showBg: true
    property string waitText: qsTr("Se încarcă...")
    property color labelColor: OrvaneTheme.orvaneBusyIndicator.labelColor
    property color backgroundColor: OrvaneTheme.orvaneBusyIndicator.backgroundColor
    property real phase: 0

    parent: Overlay.overlay
    implicitWidth: 220
    implicitHeight: showLabel ? 176 : 144
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 14
    modal: true
    closePolicy: Popup.NoAutoClose

    Overlay.modal: Rectangle { color: OrvaneTheme.orvaneBusyIndicator.overlayColor }

    background: Card {
        radius: 20
        elevationLevel: busy.showBg ? 4 : 0
        backgroundColor: busy.showBg ? busy.backgroundColor : "transparent"
        borderWidth: busy.showBg ? 1 : 0
        borderColor: busy.showBg ? OrvaneTheme.orvaneSurface.borderColor : "transparent"
    }

    Timer {
        interval: 33
        repeat: true
        running: busy.visible
        onTriggered: {
            busy.phase += 0.11
            sphere.requestPaint()
        }
    }

    contentItem: Column {
        spacing: 6
        Canvas {
            id: sphere
            objectName: "sphere"
            width: 116
            height: 116
            anchors.horizontalCenter: parent.horizontalCenter
            renderStrategy: Canvas.Cooperative

            function fract(v) { return v - Math.floor(v) }
            function hash(a, b) { return fract(Math.sin(12.9898 * a + 78.233 * b) * 43758.5453) }
            function ink(g, alpha) {
                const v = OrvaneTheme.isDark ? 1 - g : g
                return Qt.rgba(v, v, v, alpha)
            }

            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const phase = busy.phase
                const n = 41
                const centre = width / 2
                const scale = 0.40 * Math.min(width, height)
                const yaw = phase * 0.12
                const tilt = 0.32
                const nodes = []
                for (let i = 0; i < n; ++i) {
                    const y = 1 - 2 * i / (n - 1)
                    const r = Math.sqrt(Math.max(0, 1 - y * y))
                    const a = i * Math.PI * (3 - Math.sqrt(5))
                    let px = r * Math.cos(a) + 0.18 * Math.sin(phase * 0.24 + 1.91 * i)
                    let py = y + 0.18 * Math.cos(phase * 0.21 + 2.37 * i)
                    let pz = r * Math.sin(a) + 0.18 * Math.sin(phase * 0.27 + 2.83 * i)
                    const len = Math.max(0.0001, Math.sqrt(px * px + py * py + pz * pz))
                    nodes.push([px / len, py / len, pz / len])
                }
                function project(p) {
                    const x1 = p[0] * Math.cos(yaw) + p[2] * Math.sin(yaw)
                    const z1 = -p[0] * Math.sin(yaw) + p[2] * Math.cos(yaw)
                    const y1 = p[1] * Math.cos(tilt) - z1 * Math.sin(tilt)
                    const depth = p[1] * Math.sin(tilt) + z1 * Math.cos(tilt)
                    return { x: centre + x1 * scale, y: centre - y1 * scale, depth: depth * scale }
                }
                const projected = nodes.map(project)
                ctx.lineCap = "round"
                ctx.lineWidth = 0.8
                for (let i = 0; i < n; ++i) {
                    for (let j = i + 1; j < n; ++j) {
                        const dx = nodes[i][0] - nodes[j][0], dy = nodes[i][1] - nodes[j][1], dz = nodes[i][2] - nodes[j][2]
                        const dist = Math.sqrt(dx * dx + dy * dy + dz * dz)
                        if (dist >= 0.72)
                            continue
                        const d = ((projected[i].depth + projected[j].depth) / (2 * scale) + 1) / 2
                        ctx.strokeStyle = ink(0.42, (1 - dist / 0.72) * (0.30 + 0.55 * d))
                        ctx.beginPath()
                        ctx.moveTo(projected[i].x, projected[i].y)
                        ctx.lineTo(projected[j].x, projected[j].y)
                        ctx.stroke()
                    }
                }
                const dots = []
                for (let i = 0; i < n; ++i) {
                    const d = (projected[i].depth / scale + 1) / 2
                    dots.push({ x: projected[i].x, y: projected[i].y, depth: projected[i].depth,
                                r: (1.33 + 1.71 * d) * (1 + 0.25 * Math.sin(phase * 1.4 + 2.7 * i)),
                                colour: ink(0.55 - 0.45 * d, 1) })
                }
                for (let s = 0; s < 7; ++s) {
                    const t = phase * 0.55 + 7.31 * s
                    const segment = Math.floor(t)
                    const from = Math.floor(hash(segment, 3.1 * s + 1.7) * n)
                    const to = Math.floor(hash(segment, 5.7 * s + 4.2) * n)
                    if (from === to)
                        continue
                    const f = fract(t)
                    let p = [nodes[from][0] + (nodes[to][0] - nodes[from][0]) * f,
                             nodes[from][1] + (nodes[to][1] - nodes[from][1]) * f,
                             nodes[from][2] + (nodes[to][2] - nodes[from][2]) * f]
                    const len = Math.max(0.0001, Math.sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]))
                    p = [p[0] / len, p[1] / len, p[2] / len]
                    const q = project(p)
                    const d = (q.depth / scale + 1) / 2
                    dots.push({ x: q.x, y: q.y, depth: q.depth, r: 2.0 + 1.7 * d, colour: ink(0.05, 0.5 + 0.5 * d) })
                }
                dots.sort(function(a, b) { return a.depth - b.depth })
                for (const dot of dots) {
                    ctx.fillStyle = dot.colour
                    ctx.beginPath()
                    ctx.arc(dot.x, dot.y, Math.max(0.3, dot.r), 0, 2 * Math.PI)
                    ctx.fill()
                }
            }
        }
        Text {
            visible: busy.showLabel
            width: parent.width
            text: busy.waitText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: OrvaneTheme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: busy.labelColor
        }
    }
}

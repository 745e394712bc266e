import QtQuick
import QtQuick.Window

Item {
    id: root

    property string source: ""
    property color color: "black"

    implicitWidth: 24
    implicitHeight: 24

    function svgDocument() {
        const c = root.color
        const opaque = Qt.rgba(c.r, c.g, c.b, 1).toString()
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"" + opaque
               + "\" fill-opacity=\"" + c.a + "\" d=\"" + root.source + "\"/></svg>"
    }

    Image {
        anchors.fill: parent
        visible: root.source !== ""
        source: root.source === "" ? "" : "data:image/svg+xml;utf8," + encodeURIComponent(root.svgDocument())
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        asynchronous: false
        cache: false
        // Rasterised at the physical size so that the glyph stays sharp at 125 % or 150 %.
        sourceSize.width: Math.max(1, Math.ceil(root.width * Screen.devicePixelRatio))
        sourceSize.height: Math.max(1, Math.ceil(root.height * Screen.devicePixelRatio))
    }
}

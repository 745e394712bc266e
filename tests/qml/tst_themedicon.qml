import QtQuick
import QtQuick.Window
import QtTest
import "qrc:/qml/Controls" as AppControls

Item {
    id: root
    width: 200
    height: 200

    Component { id: iconComponent; AppControls.ThemedIcon { width: 20; height: 20; source: AppControls.OrvaneIcons.printer } }

    TestCase {
        name: "ThemedIcon"
        when: windowShown

        function test_rasterisedAtThePhysicalSize() {
            const icon = createTemporaryObject(iconComponent, root, { color: "#0F6FB9" })
            const image = icon.children[0]
            const expected = Math.ceil(20 * Screen.devicePixelRatio)
            compare(image.sourceSize.width, expected)
            compare(image.sourceSize.height, expected)
            // The scaled run of this test sets a device pixel ratio of 1.5.
            if (Screen.devicePixelRatio === 1.5)
                compare(image.sourceSize.width, 30)
            tryCompare(image, "status", Image.Ready)
            verify(image.source.toString().startsWith("data:image/svg+xml;utf8,"))
        }

        function test_emptySourceShowsNothing() {
            const icon = createTemporaryObject(iconComponent, root, { source: "" })
            verify(!icon.children[0].visible)
            compare(icon.children[0].source.toString(), "")
        }

        function test_colourWithAlphaBecomesFillOpacity() {
            const icon = createTemporaryObject(iconComponent, root, { color: "#800F6FB9" })
            const svg = icon.svgDocument()
            verify(svg.indexOf("fill=\"#0f6fb9\"") >= 0, svg)
            verify(svg.indexOf("fill-opacity=\"0.50") >= 0, svg)
            verify(svg.indexOf("viewBox=\"0 0 24 24\"") >= 0, svg)
        }
    }
}

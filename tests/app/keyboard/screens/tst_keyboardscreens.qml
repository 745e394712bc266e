import QtQuick
import QtQuick.Window
import QtTest
import QtQuick.VirtualKeyboard
import QtQuick.VirtualKeyboard.Settings
import "qrc:/qml/Controls" as AppControls

Rectangle {
    id: root
    width: 1024
    height: 768
    color: AppControls.OrvaneTheme.orvanePage.backgroundColor

    AppControls.OrvTextField {
        id: field
        x: 40
        y: 60
        width: 420
        label: "Nume imprimantă"
        txtText: "Casa 1"
    }

    InputPanel {
        id: panel
        width: Math.min(980, root.width - 24)
        x: (root.width - width) / 2
        y: root.height - height
    }

    TestCase {
        name: "KeyboardScreens"
        when: windowShown

        function initTestCase() {
            VirtualKeyboardSettings.styleName = "Desktop"
            VirtualKeyboardSettings.activeLocales = ["ro_RO", "en_US"]
            VirtualKeyboardSettings.locale = "ro_RO"
        }

        function test_keyboardOverATextField_data() {
            return [ { tag: "light", theme: "light" }, { tag: "dark", theme: "dark" } ]
        }

        function test_keyboardOverATextField(data) {
            AppControls.OrvaneTheme.currentTheme = data.theme
            field.innerTextBox.forceActiveFocus()
            Qt.inputMethod.show()
            tryVerify(function() { return panel.active && panel.keyboard.style !== null })
            tryVerify(function() { return panel.keyboard.keyboardLayoutLoader.item !== null })
            wait(300)
            const shot = grabImage(root)
            shot.save(screenshotDir + "/keyboard-" + data.theme + ".png")
            // Across the letter rows the keyboard, not the page, is drawn.
            const pageColour = root.color
            let keyboardPixels = 0, samples = 0
            for (let x = panel.x + 20; x < panel.x + panel.width - 20; x += 7) {
                const c = shot.pixel(x, panel.y + panel.height * 0.45)
                ++samples
                if (Math.abs(c.r - pageColour.r) > 0.02 || Math.abs(c.g - pageColour.g) > 0.02 || Math.abs(c.b - pageColour.b) > 0.02)
                    ++keyboardPixels
            }
            verify(keyboardPixels > samples * 0.8, "keyboard pixels: " + keyboardPixels + " of " + samples)
            const corner = shot.pixel(5, 5)
            verify(Math.abs(corner.r - pageColour.r) < 0.04, "page colour at the corner")
            Qt.inputMethod.hide()
        }
    }
}

import QtQuick
import QtQuick.Window
import QtTest
import QtQuick.VirtualKeyboard
import QtQuick.VirtualKeyboard.Settings
import "qrc:/qml/Controls" as AppControls

Item {
    id: root
    width: 1024
    height: 768

    TextInput {
        id: field
        width: 400
        height: 40
    }

    InputPanel {
        id: panel
        width: Math.min(980, root.width - 24)
        y: root.height - height
    }

    readonly property string layoutRoot: "qrc:/KeyboardStyle/QtQuick/VirtualKeyboard/Layouts/"

    TestCase {
        id: test
        name: "KeyboardStyle"
        when: windowShown

        function initTestCase() {
            VirtualKeyboardSettings.styleName = "Desktop"
            VirtualKeyboardSettings.activeLocales = ["ro_RO", "en_US"]
        }

        function init() {
            AppControls.OrvaneTheme.currentTheme = "blue"
            field.inputMethodHints = Qt.ImhNone
            VirtualKeyboardSettings.locale = "en_US"
            field.forceActiveFocus()
            Qt.inputMethod.show()
            tryVerify(function() { return panel.active })
        }

        function cleanup() {
            Qt.inputMethod.hide()
            field.text = ""
        }

        function findKey(item, text) {
            if (!item)
                return null
            if (item.hasOwnProperty("displayText") && item.hasOwnProperty("alternativeKeys") && item.text === text)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findKey(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function findObject(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findObject(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function findText(item, text) {
            if (!item)
                return null
            if (item.visible && item.text === text && item.hasOwnProperty("font") && !item.hasOwnProperty("alternativeKeys"))
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findText(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function currentLayout() {
            return panel.keyboard.keyboardLayoutLoader.item
        }

        function test_projectStylesLoad_data() {
            return [
                { tag: "Desktop", style: "Desktop", radius: 10, header: true },
                { tag: "Android", style: "Android", radius: -1, header: false }
            ]
        }

        function test_projectStylesLoad(data) {
            VirtualKeyboardSettings.styleName = data.style
            tryVerify(function() { return String(VirtualKeyboardSettings.style).indexOf(
                "KeyboardStyle/QtQuick/VirtualKeyboard/Styles/" + data.style + "/style.qml") >= 0 },
                5000, String(VirtualKeyboardSettings.style))
            tryVerify(function() { return panel.keyboard.style !== null && panel.keyboard.style.keyRadius !== undefined })
            const style = panel.keyboard.style
            compare(style.keyRadius, data.radius >= 0 ? data.radius : Math.round(8 * style.scaleHint))
            verify(Qt.colorEqual(style.normalKeyBackgroundColor, AppControls.OrvaneTheme.orvaneKeyboard.keyBackgroundColor))
            verify(Qt.colorEqual(style.keyTextColor, AppControls.OrvaneTheme.orvaneKeyboard.textColor))
            compare(findObject(panel, "keyboardCloseButton") !== null, data.header)
            VirtualKeyboardSettings.styleName = "Desktop"
            tryVerify(function() { return String(VirtualKeyboardSettings.style).indexOf("/Styles/Desktop/") >= 0 })
        }

        function test_layoutsLoad_data() {
            return [
                { tag: "fallback/main", file: "fallback/main.qml" },
                { tag: "fallback/symbols", file: "fallback/symbols.qml" },
                { tag: "fallback/numbers", file: "fallback/numbers.qml" },
                { tag: "fallback/digits", file: "fallback/digits.qml" },
                { tag: "fallback/dialpad", file: "fallback/dialpad.qml" },
                { tag: "fallback/handwriting", file: "fallback/handwriting.qml" },
                { tag: "ro_RO/main", file: "ro_RO/main.qml" }
            ]
        }

        function test_layoutsLoad(data) {
            const component = Qt.createComponent(root.layoutRoot + data.file)
            compare(component.status, Component.Ready, component.errorString())
        }

        function test_englishStartsWithLettersAndSwitchesToRomanian() {
            tryCompare(panel.keyboard, "locale", "en_US")
            verify(panel.keyboard.layout.indexOf("/fallback/main.qml") >= 0, panel.keyboard.layout)
            tryVerify(function() { return findText(panel, "EN") !== null })
            verify(findKey(currentLayout(), "s").alternativeKeys.indexOf("ș") < 0)
            panel.keyboard.changeInputLanguage(false)
            tryCompare(panel.keyboard, "locale", "ro_RO")
            tryVerify(function() { return findText(panel, "RO") !== null })
            tryVerify(function() { return panel.keyboard.layout.indexOf("/ro_RO/main.qml") >= 0 })
            tryVerify(function() { return findKey(currentLayout(), "s") !== null })
            compare(findKey(currentLayout(), "s").alternativeKeys, "sș")
            compare(findKey(currentLayout(), "t").alternativeKeys, "tț")
            compare(findKey(currentLayout(), "a").alternativeKeys, "aâă")
            compare(findKey(currentLayout(), "i").alternativeKeys, "iî")
        }

        function test_numericFieldsShowThePads_data() {
            return [
                { tag: "digits", hints: Qt.ImhDigitsOnly, file: "/fallback/digits.qml", decimal: false },
                { tag: "numbers", hints: Qt.ImhFormattedNumbersOnly, file: "/fallback/numbers.qml", decimal: true },
                { tag: "digits in Romanian", hints: Qt.ImhDigitsOnly, file: "/fallback/digits.qml", decimal: false, locale: "ro_RO" }
            ]
        }

        function test_numericFieldsShowThePads(data) {
            if (data.locale) {
                VirtualKeyboardSettings.locale = data.locale
                tryCompare(panel.keyboard, "locale", data.locale)
            }
            field.inputMethodHints = data.hints
            tryVerify(function() { return panel.keyboard.layout.indexOf(data.file) >= 0 }, 5000, panel.keyboard.layout)
            tryVerify(function() { return findKey(currentLayout(), "00") !== null })
            compare(findKey(currentLayout(), ".") !== null, data.decimal)
            compare(findKey(currentLayout(), "5") !== null, true)
        }

        function test_darkThemeRecoloursAnOpenKeyboard() {
            const style = panel.keyboard.style
            const light = String(style.keyboardBackgroundColor)
            verify(String(style.imageFolder).indexOf("images/Light/") >= 0)
            AppControls.OrvaneTheme.currentTheme = "dark"
            verify(!Qt.colorEqual(style.keyboardBackgroundColor, light))
            verify(Qt.colorEqual(style.keyboardBackgroundColor, AppControls.OrvaneTheme.orvaneKeyboard.backgroundColor))
            verify(String(style.imageFolder).indexOf("images/Dark/") >= 0)
        }

        function test_closeButtonHidesWithoutTurningTheKeyboardOff() {
            const close = findObject(panel, "keyboardCloseButton")
            verify(close !== null)
            verify(close.visible)
            mouseClick(close)
            tryCompare(Qt.inputMethod, "visible", false)
        }
    }
}

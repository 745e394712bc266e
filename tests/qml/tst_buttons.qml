import QtQuick
import QtTest
import "qrc:/qml/Controls" as AppControls

Item {
    id: root
    width: 800
    height: 600

    Component { id: buttonComponent; AppControls.OrvButton { text: "Salvează" } }
    Component { id: labelComponent; AppControls.OrvaneLabel { text: "Stare" } }
    Component { id: switchComponent; AppControls.AppSwitch {} }
    Component { id: cardButtonComponent; AppControls.CardButton {} }
    Component { id: iconButtonComponent; AppControls.IconButton { icon: AppControls.OrvaneIcons.add } }
    Component { id: selectorComponent; AppControls.ThemeSelector {} }
    Component { id: pageComponent; AppControls.OrvanePage {} }

    SignalSpy { id: spy }

    function watch(target, signalName) {
        spy.target = null
        spy.signalName = signalName
        spy.target = target
        spy.clear()
    }

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const children = item.children || []
        for (let i = 0; i < children.length; ++i) {
            const found = findChild(children[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item && children.indexOf(item.contentItem) < 0) {
            const inContent = findChild(item.contentItem, name)
            if (inContent)
                return inContent
        }
        return null
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        function cleanup() {
            AppControls.OrvaneTheme.currentTheme = "blue"
        }

        function test_disabledButtonIsFadedAndIgnoresHover() {
            const button = createTemporaryObject(buttonComponent, root, { enabled: false })
            compare(button.opacity, 0.55)
            mouseMove(button, button.width / 2, button.height / 2)
            compare(button.currentBackground, button.backgroundColor)
        }

        function test_focusRingOnlyOnNonPrimaryButtons_data() {
            return [
                { tag: "primary", variant: "primary", ring: false },
                { tag: "outlined", variant: "outlined", ring: true },
                { tag: "danger", variant: "danger", ring: true },
                { tag: "ghost", variant: "ghost", ring: true }
            ]
        }

        function test_focusRingOnlyOnNonPrimaryButtons(data) {
            const button = createTemporaryObject(buttonComponent, root, { variant: data.variant })
            button.forceActiveFocus(Qt.TabFocusReason)
            verify(button.activeFocus)
            compare(button.focusRing, data.ring)
            compare(button.background.border.width, data.ring ? 2 : button.borderWidth)
            if (data.ring)
                compare(button.background.border.color, AppControls.OrvaneTheme.brandOrange)
        }

        function test_transparentDefaultsKeepTheHoverHue() {
            const button = createTemporaryObject(buttonComponent, root, { variant: "outlined" })
            compare(button.backgroundColor.a, 0)
            compare(button.backgroundColor.r, button.hoverBackgroundColor.r)
            compare(button.backgroundColor.b, button.hoverBackgroundColor.b)
        }

        function test_dangerButtonTurnsWhiteWhilePressed() {
            const button = createTemporaryObject(buttonComponent, root, { variant: "danger" })
            compare(button.currentForeground, AppControls.OrvaneTheme.orvaneButton.dangerColor)
            mousePress(button)
            compare(button.currentForeground, Qt.color("#FFFFFF"))
            compare(button.currentIconColor, Qt.color("#FFFFFF"))
            mouseRelease(button)
            compare(button.currentForeground, AppControls.OrvaneTheme.orvaneButton.dangerColor)
        }

        function test_themeSwitchRecoloursBoundControls() {
            const button = createTemporaryObject(buttonComponent, root)
            compare(button.backgroundColor, Qt.color("#FF9F1A"))
            AppControls.OrvaneTheme.currentTheme = "dark"
            compare(button.backgroundColor, Qt.color("#FFB020"))
            compare(AppControls.OrvaneTheme.orvaneSurface.raisedColor, Qt.color("#D9142A43"))
            AppControls.OrvaneTheme.currentTheme = "light"
            compare(AppControls.OrvaneTheme.brandBlue, Qt.color("#2563EB"))
            compare(AppControls.OrvaneTheme.orvanePage.backgroundImage, "qrc:/qml/img/light/bg_clasic.png")
        }

        function test_labelColourByTypeIsClamped_data() {
            const t = AppControls.OrvaneTheme.orvaneLabel
            return [
                { tag: "normal", type: 0, colour: t.textColor },
                { tag: "error", type: 1, colour: t.textColorError },
                { tag: "info", type: 2, colour: t.textColorInfo },
                { tag: "warning", type: 3, colour: t.textColorWarn },
                { tag: "success", type: 4, colour: t.textColorOk },
                { tag: "above the range", type: 9, colour: t.textColorOk },
                { tag: "below the range", type: -2, colour: t.textColor }
            ]
        }

        function test_labelColourByTypeIsClamped(data) {
            const label = createTemporaryObject(labelComponent, root, { labelType: data.type })
            compare(label.color, data.colour)
        }

        function test_switchFlipsBeforeItSignals() {
            const control = createTemporaryObject(switchComponent, root, { text: "Pornire automată", width: 600 })
            let checkedWhenSignalled = null
            control.toggled.connect(function() { checkedWhenSignalled = control.checked })
            watch(control, "toggled")
            mouseClick(control)
            compare(spy.count, 1)
            compare(checkedWhenSignalled, true)
            mouseClick(control)
            compare(spy.count, 2)
            compare(control.checked, false)
        }

        function test_switchWrapsWhenNarrowAndElidesWhenWide() {
            const longText = "Afișează și aduce în față fereastra aplicației la fiecare eroare raportată de imprimantă"
            const narrow = createTemporaryObject(switchComponent, root, { text: longText, width: 400 })
            const title = findChild(narrow, "switchTitle")
            verify(title)
            tryCompare(title, "lineCount", 2)
            const wide = createTemporaryObject(switchComponent, root, { text: longText + longText, width: 600 })
            const wideTitle = findChild(wide, "switchTitle")
            compare(wideTitle.lineCount, 1)
            verify(wideTitle.truncated)
        }

        function test_cardButtonPrefersIconText() {
            const card = createTemporaryObject(cardButtonComponent, root,
                                               { buttonText: "Raport X", icon: AppControls.OrvaneIcons.reportX, iconText: "X" })
            let shownText = null
            let shownIcon = null
            function walk(item) {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.text === "X")
                        shownText = child
                    if (child.source === AppControls.OrvaneIcons.reportX)
                        shownIcon = child
                    walk(child)
                }
            }
            walk(card)
            verify(shownText && shownText.visible)
            verify(shownIcon && !shownIcon.visible)
        }

        function test_iconButtonSignalsClick() {
            const button = createTemporaryObject(iconButtonComponent, root)
            watch(button, "clicked")
            mouseClick(button)
            compare(spy.count, 1)
            button.enabled = false
            compare(button.opacity, 0.55)
        }

        function test_themeSelectorChoosesOnlyOtherThemes() {
            const selector = createTemporaryObject(selectorComponent, root, { width: 720 })
            watch(selector, "selected")
            const blue = findChild(selector, "themeCard_blue")
            const dark = findChild(selector, "themeCard_dark")
            mouseClick(blue)
            compare(spy.count, 0)
            mouseClick(dark)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "dark")
            compare(selector.currentValue, "dark")
            dark.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(spy.count, 1)
            findChild(selector, "themeCard_light").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(spy.count, 2)
            compare(selector.currentValue, "light")
        }

        function test_themeSelectorStacksWhenNarrow() {
            const selector = createTemporaryObject(selectorComponent, root, { width: 600 })
            verify(selector.compact)
            const light = findChild(selector, "themeCard_light")
            const dark = findChild(selector, "themeCard_dark")
            compare(light.x, dark.x)
            verify(dark.y > light.y)
            const wide = createTemporaryObject(selectorComponent, root, { width: 720 })
            verify(!wide.compact)
            compare(findChild(wide, "themeCard_light").y, findChild(wide, "themeCard_dark").y)
        }

        function test_pageWithoutWorkHasNoHeaderSpace() {
            const page = createTemporaryObject(pageComponent, root, { width: 400, height: 300 })
            compare(page.header.height, 0)
            verify(!page.header.visible)
            page.printerWorking = true
            compare(page.header.height, 36)
            verify(page.header.visible)
        }
    }
}

pragma Singleton
import QtQuick

QtObject {
    id: theme

    property string currentTheme: "blue"
    readonly property bool isClassic: currentTheme === "light"
    readonly property bool isBlue: currentTheme === "blue"
    readonly property bool isDark: currentTheme === "dark"

    // Where Segoe UI is not installed the application's own font (the system sans font) stands in.
    readonly property string fontFamily: Qt.fontFamilies().indexOf("Segoe UI") >= 0 ? "Segoe UI"
                                                                                   : Qt.application.font.family

    function pick(light, blue, dark) {
        return isDark ? dark : (isClassic ? light : blue)
    }

    function transparentOf(c) {
        return Qt.rgba(c.r, c.g, c.b, 0)
    }

    // The surface under a field's floating label: the nearest ancestor that declares one, else popups' surface.
    function floatingLabelSurface(item) {
        let p = item ? item.parent : null
        while (p) {
            if (p.floatingLabelSurfaceColor !== undefined)
                return p.floatingLabelSurfaceColor
            p = p.parent
        }
        return orvaneSurface.raisedColor
    }

    readonly property color brandBlue: pick("#2563EB", "#0F6FB9", "#45B8FF")
    readonly property color brandBlueDark: pick("#334155", "#0B3F75", "#0B1726")
    readonly property color brandBlueSelected: pick("#E8F0FE", "#E8F4FF", "#3345B8FF")
    readonly property color brandOrange: pick("#FF9F1A", "#FF9F1A", "#FFB020")
    readonly property color brandOrangeHover: pick("#F28C00", "#F28C00", "#F59A00")
    readonly property color brandOrangePressed: pick("#D97706", "#D97706", "#D98200")

    readonly property QtObject orvanePage: QtObject {
        readonly property color backgroundColor: theme.pick("#EEF2F7", "#EEF7FF", "#0E2033")
        readonly property color gradientStart: theme.pick("#F8FAFC", "#F7FBFF", "#0B1726")
        readonly property color gradientMiddle: theme.pick("#EEF2F7", "#EEF7FF", "#0E2033")
        readonly property color gradientEnd: theme.pick("#FFFFFF", "#FFFFFF", "#081829")
        readonly property string backgroundImage: theme.isClassic ? "qrc:/qml/img/light/bg_clasic.png" : ""
    }

    readonly property QtObject orvaneHeader: QtObject {
        readonly property color backgroundColor: theme.pick("#475569", "#0D5B9D", "#0B3F67")
        readonly property color gradientStart: theme.pick("#334155", "#0B3F75", "#0D4F80")
        readonly property color gradientMiddle: theme.pick("#475569", "#0D5B9D", "#0B3F67")
        readonly property color gradientEnd: theme.pick("#64748B", "#0F6FB9", "#08192A")
        readonly property color textColor: "#FFFFFF"
    }

    readonly property QtObject orvaneSurface: QtObject {
        readonly property color backgroundColor: theme.pick("#F8FAFC", "#F4F9FF", "#0B1726")
        readonly property color raisedColor: theme.pick("#FFFFFF", "#FFFFFF", "#D9142A43")
        readonly property color alternateColor: theme.pick("#F1F5F9", "#F4F9FF", "#2C45B8FF")
        readonly property color toolbarColor: theme.pick("#E8EEF5", "#E8F4FF", "#E0173658")
        readonly property color hoverColor: theme.pick("#E8F0FE", "#E8F4FF", "#3345B8FF")
        readonly property color textColor: theme.pick("#111827", "#152238", "#F4FAFF")
        readonly property color subtleTextColor: theme.pick("#64748B", "#6B7C93", "#B2C5D7")
        readonly property color borderColor: theme.pick("#E2E8F0", "#D8E8F7", "#2A9DB8D4")
        readonly property color fieldBorderColor: theme.pick("#CBD5E1", "#B8D5EE", "#4A9DB8D4")
        readonly property color shadowColor: "#000000"
    }

    readonly property QtObject orvaneButton: QtObject {
        readonly property color backgroundColor: theme.brandOrange
        readonly property color hoverColor: theme.brandOrangeHover
        readonly property color clickedColor: theme.brandOrangePressed
        readonly property color textColor: "#FFFFFF"
        readonly property color borderColor: theme.pick("#E07E00", "#E07E00", "#D88C00")
        readonly property color disabledColor: theme.pick("#CBD5E1", "#CBD5E1", "#516477")
        readonly property color iconBackgroundColor: theme.brandBlueDark
        readonly property color iconColor: theme.brandBlue
        readonly property color iconOnButtonColor: "#FFFFFF"
        readonly property color altIconColor3: theme.brandOrange
        readonly property color outlinedBackgroundColor: "transparent"
        readonly property color outlinedHoverColor: theme.pick("#F1F5F9", "#F4F9FF", "#1F45B8FF")
        readonly property color outlinedPressedColor: theme.brandBlueSelected
        readonly property color outlinedTextColor: theme.brandBlue
        readonly property color dangerColor: theme.pick("#A93226", "#B42318", "#FF9A9A")
        readonly property color dangerHoverColor: theme.pick("#FDECEA", "#FFF7F7", "#2AD75151")
    }

    readonly property QtObject orvaneTextBox: QtObject {
        readonly property color backgroundColor: theme.orvaneSurface.raisedColor
        readonly property color borderColor: theme.orvaneSurface.fieldBorderColor
        readonly property color hoverBorderColor: theme.brandBlue
        readonly property color focusBorderColor: theme.brandOrange
        readonly property color textColor: theme.orvaneSurface.textColor
        readonly property color placeholderColor: theme.orvaneSurface.subtleTextColor
        readonly property color textSelectionColor: theme.pick("#36FF9F1A", "#36FF9F1A", "#3DFFB020")
    }

    readonly property QtObject orvaneComboBox: QtObject {
        readonly property color backgroundColor: theme.orvaneSurface.raisedColor
        readonly property color borderColor: theme.orvaneSurface.fieldBorderColor
        readonly property color disabledColor: theme.orvaneButton.disabledColor
        readonly property color hoverColor: theme.orvaneSurface.hoverColor
        readonly property color textColor: theme.orvaneSurface.textColor
    }

    readonly property QtObject orvaneSwitch: QtObject {
        readonly property color backgroundColor: theme.orvaneSurface.alternateColor
        readonly property color borderColor: theme.orvaneSurface.borderColor
        readonly property color checkedBackgroundColor: theme.orvaneHeader.backgroundColor
        readonly property color checkedBorderColor: theme.brandBlue
        readonly property color indicatorColor: "#FFFFFF"
        readonly property color uncheckedIndicatorColor: theme.orvaneSurface.subtleTextColor
        readonly property color textColor: theme.orvaneSurface.textColor
    }

    readonly property QtObject orvaneLabel: QtObject {
        readonly property color textColor: theme.orvaneSurface.textColor
        readonly property color surfaceTextColor: theme.orvaneSurface.textColor
        readonly property color subtleTextColor: theme.orvaneSurface.subtleTextColor
        readonly property color textColorError: theme.pick("#721C24", "#721C24", "#FFB4B4")
        readonly property color textColorInfo: theme.pick("#085A99", "#085A99", "#BFE6FF")
        readonly property color textColorOk: theme.pick("#155724", "#155724", "#86F7B6")
        readonly property color textColorWarn: theme.pick("#856404", "#856404", "#FFD08A")
    }

    readonly property QtObject orvaneRectangle: QtObject {
        readonly property color borderColor: theme.orvaneSurface.borderColor
    }

    readonly property QtObject orvaneBusyIndicator: QtObject {
        readonly property color backgroundColor: theme.orvaneSurface.raisedColor
        readonly property color labelColor: theme.orvaneSurface.textColor
        readonly property color overlayColor: theme.pick("#B3F8FAFC", "#B3F4F9FF", "#B30B1726")
    }

    readonly property QtObject orvaneDateTimePicker: QtObject {
        readonly property color accentColor: theme.brandOrange
        readonly property color backgroundColor: theme.orvaneSurface.raisedColor
        readonly property color borderColor: theme.orvaneSurface.fieldBorderColor
        readonly property color disabledTextColor: theme.orvaneSurface.subtleTextColor
        readonly property color hoverColor: theme.orvaneSurface.hoverColor
        readonly property color selectedTextColor: "#FFFFFF"
        readonly property color textColor: theme.orvaneSurface.textColor
    }

    readonly property QtObject orvaneDialog: QtObject {
        readonly property color backgroundColor: theme.orvaneSurface.raisedColor
        readonly property color footerColor: theme.orvaneSurface.toolbarColor
        readonly property color textColor: theme.orvaneSurface.textColor
        readonly property color borderColor: theme.orvaneSurface.borderColor
    }

    readonly property QtObject orvaneKeyboard: QtObject {
        readonly property color backgroundColor: theme.orvaneSurface.raisedColor
        readonly property color keyBackgroundColor: theme.orvaneSurface.raisedColor
        readonly property color popupBackgroundColor: theme.orvaneSurface.raisedColor
        readonly property color specialKeyBackgroundColor: theme.orvaneSurface.alternateColor
        readonly property color hoverColor: theme.orvaneSurface.hoverColor
        readonly property color pressedColor: theme.brandBlueSelected
        readonly property color selectionColor: theme.brandBlueSelected
        readonly property color accentColor: theme.brandBlue
        readonly property color accentPressedColor: theme.isDark ? "#218CCB" : theme.brandBlueDark
        readonly property color accentTextColor: "#FFFFFF"
        readonly property color borderColor: theme.orvaneSurface.fieldBorderColor
        readonly property color textColor: theme.orvaneSurface.textColor
        readonly property color subtleTextColor: theme.orvaneSurface.subtleTextColor
        readonly property color focusColor: theme.brandOrange
    }
}

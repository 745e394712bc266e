import QtQuick
import QtQuick.Controls

Label {
    id: label

    enum LabelType {
        Normal,
        Error,
        Info,
        Warning,
        Succes
    }

    property string tag: ""
    property int labelType: OrvaneLabel.LabelType.Normal

    readonly property int effectiveType: Math.max(0, Math.min(4, labelType))

    font.family: OrvaneTheme.fontFamily
    color: {
        switch (effectiveType) {
        case 1: return OrvaneTheme.orvaneLabel.textColorError
        case 2: return OrvaneTheme.orvaneLabel.textColorInfo
        case 3: return OrvaneTheme.orvaneLabel.textColorWarn
        case 4: return OrvaneTheme.orvaneLabel.textColorOk
        default: return OrvaneTheme.orvaneLabel.textColor
        }
    }
}

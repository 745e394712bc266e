/*
 * Fills the colour members from one of three built-in palettes. The constructor and loadTheme both
 * go through applyLocalPalette, so the colours have a single source. The constructor starts with
 * blue and emits nothing, as no receiver can be connected yet.
 */
#include "thememanager.h"

ThemeManager::ThemeManager(QObject *parent)
    : QObject(parent)
{
    m_currentTheme = QStringLiteral("blue");
    applyLocalPalette(m_currentTheme);
}

void ThemeManager::loadTheme(const QString &name)
{
    // The match is exact and case-sensitive: "light" stays, while "Dark" becomes "blue". This way
    // currentTheme always names a palette that exists.
    const QString normalized = (name == QLatin1String("dark") || name == QLatin1String("light")) ? name
                                                                                                  : QStringLiteral("blue");
    applyLocalPalette(normalized);
    m_currentTheme = normalized;
    // Emitted last, since directly connected receivers read the getters at once and would
    // otherwise see the old name or a mix of colours. Loading the current theme again emits too.
    emit themeChanged();
}

void ThemeManager::applyLocalPalette(const QString &name)
{
    if (name == QLatin1String("dark")) {
        m_materialAccent = QStringLiteral("#FFB020");
        m_materialBackground = QStringLiteral("#0E2033");
        m_materialForeground = QStringLiteral("#F4FAFF");
        m_materialPrimary = QStringLiteral("#0B3F67");
        m_pageBackgroundColor = QStringLiteral("#0E2033");
        // Only the light palette has a page image, so the others must clear it, or it would remain
        // after a switch from light.
        m_pageBackgroundImage.clear();
        m_labelTextColor = QStringLiteral("#F4FAFF");
        m_labelErrorColor = QStringLiteral("#FFB4B4");
        m_labelInfoColor = QStringLiteral("#BFE6FF");
        m_labelSuccessColor = QStringLiteral("#86F7B6");
        m_labelWarningColor = QStringLiteral("#FFD08A");
    } else if (name == QLatin1String("light")) {
        m_materialAccent = QStringLiteral("#FF9F1A");
        m_materialBackground = QStringLiteral("#EEF2F7");
        m_materialForeground = QStringLiteral("#111827");
        m_materialPrimary = QStringLiteral("#475569");
        m_pageBackgroundColor = QStringLiteral("#EEF2F7");
        m_pageBackgroundImage = QStringLiteral("qrc:/qml/img/light/bg_clasic.png");
        m_labelTextColor = QStringLiteral("#111827");
        m_labelErrorColor = QStringLiteral("#721C24");
        m_labelInfoColor = QStringLiteral("#085A99");
        m_labelSuccessColor = QStringLiteral("#155724");
        m_labelWarningColor = QStringLiteral("#856404");
    } else {
        m_materialAccent = QStringLiteral("#FF9F1A");
        m_materialBackground = QStringLiteral("#EEF7FF");
        m_materialForeground = QStringLiteral("#152238");
        m_materialPrimary = QStringLiteral("#0D5B9D");
        m_pageBackgroundColor = QStringLiteral("#EEF7FF");
        m_pageBackgroundImage.clear();
        m_labelTextColor = QStringLiteral("#152238");
        m_labelErrorColor = QStringLiteral("#721C24");
        m_labelInfoColor = QStringLiteral("#085A99");
        m_labelSuccessColor = QStringLiteral("#155724");
        m_labelWarningColor = QStringLiteral("#856404");
    }
}

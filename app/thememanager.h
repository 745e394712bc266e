/*
 * Offers the active palette as read-only properties that change together. A caller picks a palette
 * with loadTheme, which replaces the members and then emits one signal for all of them. The values
 * are strings, so QML can use them directly as colours or as an image source.
 */
#pragma once

#include <QObject>
#include <QString>

// The colour palette of the current theme: "blue", "light" or "dark".
class ThemeManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString materialAccent READ materialAccent NOTIFY themeChanged FINAL)
    Q_PROPERTY(QString materialBackground READ materialBackground NOTIFY themeChanged FINAL)
    Q_PROPERTY(QString materialForeground READ materialForeground NOTIFY themeChanged FINAL)
    Q_PROPERTY(QString materialPrimary READ materialPrimary NOTIFY themeChanged FINAL)
    Q_PROPERTY(QString currentTheme READ currentTheme NOTIFY themeChanged FINAL)
    Q_PROPERTY(QString pageBackgroundColor READ pageBackgroundColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(QString pageBackgroundImage READ pageBackgroundImage NOTIFY themeChanged FINAL)
    Q_PROPERTY(QString labelTextColor READ labelTextColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(QString labelErrorColor READ labelErrorColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(QString labelInfoColor READ labelInfoColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(QString labelSuccessColor READ labelSuccessColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(QString labelWarningColor READ labelWarningColor NOTIFY themeChanged FINAL)

public:
    explicit ThemeManager(QObject *parent = nullptr);

    // The only public way to change the palette, as no property has a WRITE method; unknown names
    // end up as "blue".
    Q_INVOKABLE void loadTheme(const QString &name);

    QString materialAccent() const { return m_materialAccent; }
    QString materialBackground() const { return m_materialBackground; }
    QString materialForeground() const { return m_materialForeground; }
    QString materialPrimary() const { return m_materialPrimary; }
    QString currentTheme() const { return m_currentTheme; }
    QString pageBackgroundColor() const { return m_pageBackgroundColor; }
    QString pageBackgroundImage() const { return m_pageBackgroundImage; }
    QString labelTextColor() const { return m_labelTextColor; }
    QString labelErrorColor() const { return m_labelErrorColor; }
    QString labelInfoColor() const { return m_labelInfoColor; }
    QString labelSuccessColor() const { return m_labelSuccessColor; }
    QString labelWarningColor() const { return m_labelWarningColor; }

signals:
    // Shared by every property, so one emission refreshes all bindings; a new property should name
    // it as well.
    void themeChanged();

private:
    // Sets the colours only: the caller has to update m_currentTheme and emit themeChanged. Each
    // branch must assign every colour, or a value from the previous theme stays.
    void applyLocalPalette(const QString &name);

    QString m_materialAccent;
    QString m_materialBackground;
    QString m_materialForeground;
    QString m_materialPrimary;
    QString m_currentTheme;
    QString m_pageBackgroundColor;
    // A qrc URL or empty; empty means the page shows m_pageBackgroundColor without an image.
    QString m_pageBackgroundImage;
    QString m_labelTextColor;
    QString m_labelErrorColor;
    QString m_labelInfoColor;
    QString m_labelSuccessColor;
    QString m_labelWarningColor;
};

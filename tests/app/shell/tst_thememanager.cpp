/*
 * Checks which colours a theme name yields and when the manager announces a change. The table
 * gives a requested name, the theme that must result and its colours; one test loads each name and
 * compares everything the getters return. A second test covers the state before any load and the
 * signal count.
 */
#include "thememanager.h"

#include <QSignalSpy>
#include <QTest>

class TestThemeManager : public QObject
{
    Q_OBJECT

private slots:
    void palettes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QStringList>("colours");
        // The order must match the list of getters in palettes(), because values are compared by
        // position. The empty sixth entry means blue has no page image.
        const QStringList blue = {"#FF9F1A", "#EEF7FF", "#152238", "#0D5B9D", "#EEF7FF", "", "#152238",
                                  "#721C24", "#085A99", "#155724", "#856404"};
        QTest::newRow("blue") << "blue" << "blue" << blue;
        QTest::newRow("light") << "light" << "light"
                               << QStringList{"#FF9F1A", "#EEF2F7", "#111827", "#475569", "#EEF2F7",
                                              "qrc:/qml/img/light/bg_clasic.png", "#111827", "#721C24",
                                              "#085A99", "#155724", "#856404"};
        QTest::newRow("dark") << "dark" << "dark"
                              << QStringList{"#FFB020", "#0E2033", "#F4FAFF", "#0B3F67", "#0E2033", "", "#F4FAFF",
                                             "#FFB4B4", "#BFE6FF", "#86F7B6", "#FFD08A"};
        // Names are matched exactly, so "Dark" is as unknown as "green" and falls back to blue, as
        // does an empty name.
        QTest::newRow("Dark in another case") << "Dark" << "blue" << blue;
        QTest::newRow("empty") << "" << "blue" << blue;
        QTest::newRow("unknown") << "green" << "blue" << blue;
    }

    void palettes()
    {
        QFETCH(QString, name);
        QFETCH(QString, theme);
        QFETCH(QStringList, colours);
        ThemeManager manager;
        manager.loadTheme("light"); // the page image must be cleared again for blue and dark
        manager.loadTheme(name);
        QCOMPARE(manager.currentTheme(), theme);
        // Collecting the getters in one list lets a single comparison cover the palette and report
        // the index of the first difference.
        const QStringList actual = {manager.materialAccent(), manager.materialBackground(), manager.materialForeground(),
                                    manager.materialPrimary(), manager.pageBackgroundColor(), manager.pageBackgroundImage(),
                                    manager.labelTextColor(), manager.labelErrorColor(), manager.labelInfoColor(),
                                    manager.labelSuccessColor(), manager.labelWarningColor()};
        QCOMPARE(actual, colours);
    }

    void startsBlueAndAlwaysAnnounces()
    {
        ThemeManager manager;
        QCOMPARE(manager.currentTheme(), QStringLiteral("blue"));
        // The colours must be in place right after construction, not just the theme name.
        QCOMPARE(manager.materialPrimary(), QStringLiteral("#0D5B9D"));
        QSignalSpy changed(&manager, &ThemeManager::themeChanged);
        manager.loadTheme("light");
        manager.loadTheme("light");
        // Loading the theme that is already active still emits, so two equal calls give two
        // signals.
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestThemeManager)
#include "tst_thememanager.moc"

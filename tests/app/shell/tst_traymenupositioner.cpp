/*
 * Checks where the tray menu is placed for a given cursor, screen area and menu size. The table
 * drives the static calculation, which needs no real screen, and a last test reaches the same
 * class by method name, as QML would. Expected points are written as sums that show the rule
 * behind them.
 */
#include "traymenupositioner.h"

#include <QTest>

class TestTrayMenuPositioner : public QObject
{
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QRect>("area"); // a null rectangle stands for no screen at all
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1920, 1040); // a task bar of 40 pixels below
        // QRect's right edge is inclusive, 1919 here. The wanted x is 1900 - 280 + 18 = 1638,
        // beyond the limit 1919 - 280 - 7 = 1632. Below the cursor the menu would end at 1343, so
        // it goes above, at 727.
        QTest::newRow("tray at the bottom right: above and to the left")
            << QPoint(1900, 1035) << screen << 280.0 << 300.0 << QPoint(1920 - 1 - 280 - 7, 1035 - 300 - 8);
        QTest::newRow("tray at the top: below the cursor")
            << QPoint(1800, 5) << screen << 280.0 << 300.0 << QPoint(1800 - 280 + 18, 13);
        // 20 - 280 + 18 is -242, so x is raised to 8.
        QTest::newRow("near the left edge the left bound wins")
            << QPoint(20, 500) << screen << 280.0 << 300.0 << QPoint(8, 508);
        // Above the cursor y would be 500 - 900 - 8 = -408; the top margin of 8 takes over.
        QTest::newRow("taller than the area: top bound wins")
            << QPoint(500, 500) << QRect(0, 0, 800, 600) << 200.0 << 900.0 << QPoint(318, 8);
        // Margins count from the area's own corner: 2000 - 100 + 18 = 1918 becomes 1920 + 8.
        QTest::newRow("area not at the origin")
            << QPoint(2000, 100) << QRect(1920, 0, 1280, 1024) << 100.0 << 100.0 << QPoint(1928, 108);
        QTest::newRow("zero and negative sizes count as one")
            << QPoint(500, 500) << screen << 0.0 << -4.0 << QPoint(517, 508);
        QTest::newRow("half pixels round away from zero")
            << QPoint(1000, 500) << screen << 284.5 << 10.4 << QPoint(1000 - 285 + 18, 508);
        QTest::newRow("without a screen the 1024 x 768 area applies")
            << QPoint(5000, 5000) << QRect() << 100.0 << 100.0 << QPoint(1023 - 100 - 7, 767 - 100 - 7);
    }

    void placement()
    {
        QFETCH(QPoint, cursor);
        QFETCH(QRect, area);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QPoint, expected);
        const std::optional<QRect> screen = area.isNull() ? std::nullopt : std::optional<QRect>(area);
        const QVariantMap pos = TrayMenuPositioner::place(cursor, screen, width, height);
        QCOMPARE(pos.size(), 2);
        // toInt() would also convert a double or a string, so the stored type is checked
        // separately.
        QCOMPARE(pos.value("x").typeId(), int(QMetaType::Int));
        QCOMPARE(QPoint(pos.value("x").toInt(), pos.value("y").toInt()), expected);
    }

    void invokableFromTheInterface()
    {
        TrayMenuPositioner positioner;
        QVariantMap result;
        QVERIFY(QMetaObject::invokeMethod(&positioner, "positionForMenu", Q_RETURN_ARG(QVariantMap, result),
                                          Q_ARG(qreal, 200.0), Q_ARG(qreal, 150.0)));
        // Only sizes are passed in, so the position depends on the machine and just the keys can
        // be checked.
        QVERIFY(result.contains("x") && result.contains("y"));
    }
};

QTEST_MAIN(TestTrayMenuPositioner)
#include "tst_traymenupositioner.moc"

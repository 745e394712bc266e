/*
 * Checks a Bluetooth device list model through its public interface, using made-up devices instead
 * of a real scan. The tests cover adding devices and reading them by role, moving the current
 * index, and counting the devices that match a search text. Each test builds its own model, so no
 * state passes between them and they can run in any order.
 */
#include "bluetoothmodel.h"

#include <QBluetoothAddress>
#include <QSignalSpy>
#include <QTest>

namespace {

QBluetoothDeviceInfo device(const QString &address, const QString &name)
{
    return QBluetoothDeviceInfo(QBluetoothAddress(address), name, 0x1f00);
}

} // namespace

class TestBluetoothModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndRoles()
    {
        BluetoothModel model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.addBluetoothDevice(device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("DATECS DP-25")));
        model.addBluetoothDevice(device(QStringLiteral("66:77:88:99:AA:BB"), QStringLiteral("Phone")));
        // Repeats the address of row 0 under another name. The row count and the insert signal
        // count must both stay at 2, and row 0 must keep its first name.
        model.addBluetoothDevice(device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("renamed")));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(model.columnCount(), 1);
        // Role numbers are spelled out so that renumbering fails here; they start one above
        // Qt::UserRole, which is 256.
        QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{257, "identifier"}, {258, "appleIdentifier"}, {259, "bluetoothName"}}));
        QCOMPARE(model.data(model.index(0), 257).toString(), QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(model.data(model.index(0), 259).toString(), QStringLiteral("DATECS DP-25"));
        QCOMPARE(model.data(model.index(0), 258).toString(), QUuid().toString());
        // Rows 0 and 1 exist, so row 2 is the first one past the end. Roles 256 and 260 below sit
        // just outside the valid 257 to 259.
        QVERIFY(!model.data(model.index(2), 257).isValid());
        QVERIFY(!model.data(model.index(0), 256).isValid());
        QVERIFY(!model.data(model.index(0), 260).isValid());
        QVERIFY(!model.data(QModelIndex(), 257).isValid());

        BluetoothModel fromList({device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("a")),
                                 device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("b"))});
        QCOMPARE(fromList.rowCount(), 1);
    }

    void currentIndex()
    {
        BluetoothModel model;
        model.addBluetoothDevice(device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("DATECS")));
        QSignalSpy changed(&model, &BluetoothModel::currentBluetoothIndexChanged);
        QCOMPARE(model.currentBluetoothIndex(), -1);
        // With one row, -2 and 1 are out of range and -1 is already current, so none of the three
        // may emit the signal.
        model.setCurrentBluetoothIndex(-2);
        model.setCurrentBluetoothIndex(1);
        model.setCurrentBluetoothIndex(-1);
        QCOMPARE(changed.count(), 0);
        model.setCurrentBluetoothIndex(0);
        QCOMPARE(model.currentBluetoothIndex(), 0);
        model.setCurrentBluetoothIndex(0);
        QCOMPARE(changed.count(), 1);
        // Going back to -1 clears the selection and counts as a change.
        model.setCurrentBluetoothIndex(-1);
        QCOMPARE(changed.count(), 2);
    }

    void matchingDeviceCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // Blank text filters nothing out, so all three devices count.
        QTest::newRow("spaces only") << "   " << 3;
        QTest::newRow("name ignoring case") << "datecs" << 2;
        QTest::newRow("first two pairs in lower case") << "aa:bb" << 1;
        QTest::newRow("padded") << "  phone " << 1;
        QTest::newRow("nothing") << "tremol" << 0;
    }
    void matchingDeviceCount()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        BluetoothModel model;
        model.addBluetoothDevice(device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("DATECS DP-25")));
        model.addBluetoothDevice(device(QStringLiteral("AA:BB:22:33:44:66"), QStringLiteral("Phone")));
        model.addBluetoothDevice(device(QStringLiteral("10:11:22:33:44:77"), QStringLiteral("Datecs FP-700")));
        QCOMPARE(model.matchingDeviceCount(text), count);
    }
};

QTEST_GUILESS_MAIN(TestBluetoothModel)
#include "tst_bluetoothmodel.moc"

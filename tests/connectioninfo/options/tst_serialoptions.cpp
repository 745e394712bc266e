/*
 * Checks the choices offered for a serial connection: the lists from ConnectionInfo and the two
 * list models for parity and stop bits. The models expose a numeric key under role 257 and a name
 * under role 258, and their rows are backed by child objects whose properties can change. The
 * tests cover row order, roles, refused requests, change signals and the lifetime of those child
 * objects.
 */
#include "connectioninfo.h"
#include "connectioninfoparities.h"
#include "connectioninfostopbits.h"

#include <QAbstractItemModelTester>
#include <QMetaEnum>
#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

using namespace QOrvaneConnectionInfo;

namespace {

// An index with any row, for asking a model about rows it does not have.
QModelIndex rowIndex(int row)
{
    // The model's own index() returns an invalid index for a row past its end, which would hide
    // the range check in data(). A foreign model with 64 rows yields a valid index with that row
    // number. It is static so that the returned indexes stay usable after the call.
    static QStringListModel rows(QStringList(64, QString()));
    return row < 0 ? QModelIndex() : rows.index(row, 0);
}

} // namespace

class TestSerialOptions : public QObject
{
    Q_OBJECT

private slots:
    void listsComeThroughTheMetaObject()
    {
        // A user interface calls these as slots.
        ConnectionInfo info;
        QList<int> baudRates;
        // Invocation by name fails at run time, not at compile time, if the slot is renamed or its
        // return type changes.
        QVERIFY(QMetaObject::invokeMethod(&info, "GetBaudRates", Q_RETURN_ARG(QList<int>, baudRates)));
        QCOMPARE(baudRates, QList<int>({1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}));
        QList<int> dataBits;
        QVERIFY(QMetaObject::invokeMethod(&info, "GetDataBits", Q_RETURN_ARG(QList<int>, dataBits)));
        QCOMPARE(dataBits, QList<int>({5, 6, 7, 8}));

        QStringList ports;
        QVERIFY(QMetaObject::invokeMethod(&info, "GetSerialPorts", Q_RETURN_ARG(QStringList, ports)));
        QStringList expected;
        // Compares with the ports of the machine at this moment, so the test also holds where
        // there are none.
        for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
            expected.append(port.portName());
        QCOMPARE(ports, expected);
    }

    void parityRows()
    {
        ConnectionInfoParities model;
        // The tester checks the general rules of item models, such as consistent indexes and
        // parents, as soon as it is constructed.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The keys are the values of QSerialPort::Parity, which has no 1. Row and key therefore
        // differ from row 1 on, and a row number must not be used as a key.
        const QList<std::pair<int, QString>> expected = {{0, QStringLiteral("NoParity")},
                                                         {2, QStringLiteral("EvenParity")},
                                                         {3, QStringLiteral("OddParity")},
                                                         {4, QStringLiteral("SpaceParity")},
                                                         {5, QStringLiteral("MarkParity")}};
        QCOMPARE(model.rowCount(), int(expected.size()));
        for (int row = 0; row < expected.size(); ++row) {
            QCOMPARE(model.data(model.index(row), 257).toInt(), expected.at(row).first);
            // toInt() would convert a string as well, so the stored type is checked separately.
            QCOMPARE(model.data(model.index(row), 257).typeId(), QMetaType::Int);
            QCOMPARE(model.data(model.index(row), 258).toString(), expected.at(row).second);
        }
        // Views find the values through these role names, so they matter as much as the numbers.
        QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{257, "key"}, {258, "display"}}));
    }

    void stopBitRowsFollowDeclarationOrder()
    {
        ConnectionInfoStopBits model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.data(model.index(0), 257).toInt(), 1);
        // QSerialPort declares OneAndHalfStop (3) before TwoStop (2), so the keys run 1, 3, 2 and
        // are not sorted.
        QCOMPARE(model.data(model.index(1), 257).toInt(), 3);
        QCOMPARE(model.data(model.index(1), 258).toString(),
                 QString::fromLatin1(QMetaEnum::fromType<QSerialPort::StopBits>().valueToKey(3)));
        QCOMPARE(model.data(model.index(1), 258).toString(), QStringLiteral("OneAndHalfStop"));
        QCOMPARE(model.data(model.index(2), 257).toInt(), 2);
        QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{257, "key"}, {258, "display"}}));
    }

    void invalidRequests_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        QTest::newRow("row -1") << -1 << 257;
        // Row 3 is the first one past the three stop bit rows; the test body turns it into the
        // matching row for parities.
        QTest::newRow("row past the end") << 3 << 258;
        // The number just after the two known roles.
        QTest::newRow("role 259") << 0 << 259;
        // The standard display role is refused too: the text is available only under role 258.
        QTest::newRow("display role") << 0 << int(Qt::DisplayRole);
    }

    void invalidRequests()
    {
        QFETCH(int, row);
        QFETCH(int, role);
        ConnectionInfoStopBits stopBits;
        ConnectionInfoParities parities;
        QVERIFY(!stopBits.data(rowIndex(row), role).isValid());
        // Parity has five rows, so 3 would be a valid row there and is replaced by rowCount(),
        // which is 5.
        const int parityRow = row == 3 ? parities.rowCount() : row;
        QVERIFY(!parities.data(rowIndex(parityRow), role).isValid());
    }

    void roleEnumerations()
    {
        const QMetaEnum parity = QMetaEnum::fromType<ConnectionInfoParity::ConnectionInfoParitiesRoles>();
        // keyToValue gives -1 for an unknown name, so a renamed enumerator fails here as well.
        QCOMPARE(parity.keyToValue("ConnectionInfoParityKey"), 257);
        QCOMPARE(parity.keyToValue("ConnectionInfoParityDisplay"), 258);
        const QMetaEnum stopBit = QMetaEnum::fromType<ConnectionInfoStopBit::ConnectionInfoStopBitsRoles>();
        QCOMPARE(stopBit.keyToValue("ConnectionInfoStopBitKey"), 257);
        QCOMPARE(stopBit.keyToValue("ConnectionInfoStopBitDisplay"), 258);
    }

    void itemSettersEmitOnlyOnChange()
    {
        ConnectionInfoStopBits stopBits;
        ConnectionInfoParities parities;
        // The row objects are children of the model, found in the order they were added. value(0)
        // gives a null pointer instead of failing if there are none.
        ConnectionInfoStopBit *stopBit = stopBits.findChildren<ConnectionInfoStopBit *>().value(0);
        ConnectionInfoParity *parity = parities.findChildren<ConnectionInfoParity *>().value(0);
        QVERIFY(stopBit && parity);
        QCOMPARE(stopBit->key(), 1);

        QSignalSpy stopKey(stopBit, &ConnectionInfoStopBit::keyChanged);
        QSignalSpy stopDisplay(stopBit, &ConnectionInfoStopBit::displayChanged);
        QSignalSpy parityKey(parity, &ConnectionInfoParity::keyChanged);
        // These are the values the first rows already hold, so none of the setters may emit.
        stopBit->setkey(1);
        stopBit->setDisplay(QStringLiteral("OneStop"));
        parity->setKey(0);
        QCOMPARE(stopKey.count() + stopDisplay.count() + parityKey.count(), 0);

        // Writing the property goes through the lower-case setter.
        QVERIFY(stopBit->setProperty("key", 7));
        QCOMPARE(stopBit->key(), 7);
        QCOMPARE(stopKey.count(), 1);
        // Writing 7 again succeeds as a property write but must not emit a second time.
        QVERIFY(stopBit->setProperty("key", 7));
        QCOMPARE(stopKey.count(), 1);
        QVERIFY(parity->setProperty("key", 9));
        QCOMPARE(parityKey.count(), 1);
        stopBit->setDisplay(QStringLiteral("Seven"));
        QCOMPARE(stopDisplay.count(), 1);
        // The model reads the key from the row object at the time of the request, so a change to
        // the object is visible without resetting the model.
        QCOMPARE(stopBits.data(stopBits.index(0), 257).toInt(), 7);
    }

    void itemsDieWithTheModel()
    {
        auto *stopBits = new ConnectionInfoStopBits;
        auto *parities = new ConnectionInfoParities;
        // A QPointer turns null when its object is destroyed, so the check after the deletes never
        // touches freed memory.
        QList<QPointer<QObject>> items;
        for (QObject *item : stopBits->findChildren<ConnectionInfoStopBit *>())
            items.append(item);
        for (QObject *item : parities->findChildren<ConnectionInfoParity *>())
            items.append(item);
        // Three stop bit rows and five parity rows. Without this count, an empty list would let
        // the final loop pass without checking anything.
        QCOMPARE(items.size(), 8);
        delete stopBits;
        delete parities;
        for (const QPointer<QObject> &item : items)
            QVERIFY(item.isNull());
    }
};

// The models and the serial port list need no GUI, so a core application is sufficient.
QTEST_GUILESS_MAIN(TestSerialOptions)
#include "tst_serialoptions.moc"

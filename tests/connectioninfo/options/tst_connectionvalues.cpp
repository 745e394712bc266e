/*
 * Pins down the layout and defaults of the connection value types for serial, LAN, USB and
 * Bluetooth. Compile-time checks keep them aggregates, and the tests then fill them by position,
 * copy them and default-construct them. A change in field order, field size or initial values
 * fails here before it can shift values in code that uses braces.
 */
#include "qorvaneconnectioninfo.h"

#include <QTest>

#include <type_traits>

using namespace QOrvaneConnectionInfo;

// An added constructor, private field or virtual method would end aggregate status, and with it
// the filling of fields by position.
static_assert(std::is_aggregate_v<SerialConnectionInfo> && std::is_aggregate_v<LanConnectionInfo>
              && std::is_aggregate_v<UsbConnectionInfo> && std::is_aggregate_v<BluetoothConnectionInfo>);
// The size is fixed at 16 bytes because the field sits in the middle of the struct, between uuid
// and port.
static_assert(sizeof(BluetoothConnectionInfo::reserved) == 16);

class TestConnectionValues : public QObject
{
    Q_OBJECT

private slots:
    // The program fills every value by braces in field order; a field moved in a header would shift them.
    void braceInitialisationFollowsFieldOrder()
    {
        // Neighbouring fields get different numbers (8, 2, 3), so swapping two of them would be
        // noticed.
        const SerialConnectionInfo serial{QStringLiteral("ttyUSB0"), 115200, 8, 2, 3, true, true};
        QCOMPARE(serial.portName, QStringLiteral("ttyUSB0"));
        QCOMPARE(serial.baudRate, 115200);
        QCOMPARE(serial.dataBits, 8);
        QCOMPARE(serial.parity, 2);
        QCOMPARE(serial.stopBits, 3);
        QVERIFY(serial.dataTerminalReady && serial.requestToSend);

        const LanConnectionInfo lan{QStringLiteral("192.168.1.20"), 4999, QStringLiteral("parola")};
        QCOMPARE(lan.host, QStringLiteral("192.168.1.20"));
        QCOMPARE(lan.port, 4999);
        QCOMPARE(lan.password, QStringLiteral("parola"));

        // The product id comes before the vendor id. Both are quint16, so the compiler would not
        // notice a swap; the values 0 and 0x0483 (1155 in decimal) do.
        const UsbConnectionInfo usb{QStringLiteral("/dev/hidraw3"), 0, 0x0483};
        QCOMPARE(usb.path, QStringLiteral("/dev/hidraw3"));
        QCOMPARE(usb.productId, quint16(0));
        QCOMPARE(usb.vendorId, quint16(1155));

        // The empty braces fill the reserved bytes with zeros and keep the place, so that 1
        // reaches port.
        const BluetoothConnectionInfo bluetooth{QStringLiteral("00:11:22:33:44:55"),
                                                QStringLiteral("00001101-0000-1000-8000-00805f9b34fb"),
                                                {},
                                                1,
                                                QStringLiteral("rfcomm0")};
        QCOMPARE(bluetooth.address, QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(bluetooth.uuid, QStringLiteral("00001101-0000-1000-8000-00805f9b34fb"));
        for (quint8 byte : bluetooth.reserved)
            QCOMPARE(byte, quint8(0));
        QCOMPARE(bluetooth.port, quint16(1));
        QCOMPARE(bluetooth.serialPort, QStringLiteral("rfcomm0"));
    }

    void copiesAreIndependent()
    {
        // The uuid is plain text and takes anything, even a value that is no valid uuid.
        BluetoothConnectionInfo stored{QStringLiteral("00:11:22:33:44:55"), QStringLiteral("not-a-uuid"), {}, 0, {}};
        BluetoothConnectionInfo driverCopy = stored;
        // Changing the copy must leave the stored value as it was, so a corrected uuid stays local
        // to the copy.
        driverCopy.uuid = QStringLiteral("00001101-0000-1000-8000-00805f9b34fb");
        QCOMPARE(stored.uuid, QStringLiteral("not-a-uuid"));
        QCOMPARE(driverCopy.address, stored.address);
    }

    void defaultsAreZero()
    {
        // Declared without braces on purpose: the zeros must come from the member initialisers, as
        // an aggregate has no constructor of its own to set them.
        const SerialConnectionInfo serial;
        QCOMPARE(serial.baudRate, 0);
        QVERIFY(!serial.dataTerminalReady && !serial.requestToSend);
        const BluetoothConnectionInfo bluetooth;
        QCOMPARE(bluetooth.port, quint16(0));
        // Without an initialiser in the struct, an array declared this way would hold
        // indeterminate bytes.
        for (quint8 byte : bluetooth.reserved)
            QCOMPARE(byte, quint8(0));
        QCOMPARE(UsbConnectionInfo().vendorId, quint16(0));
        QCOMPARE(LanConnectionInfo().port, 0);
    }
};

QTEST_GUILESS_MAIN(TestConnectionValues)
#include "tst_connectionvalues.moc"

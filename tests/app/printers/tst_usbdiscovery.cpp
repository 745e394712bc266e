#include "fakehiddevicesource.h"
#include "usbdevicediscovery.h"
#include "usbmodel.h"

#include <QSignalSpy>
#include <QTest>

class UsbDiscoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { UsbDeviceDiscovery::setSource(nullptr); }
    void onlyTheVendorIsListed();
    void missingProductStringGetsTheFallbackName();
    void noVendorMeansNoDevice();
    void modelRowsAndRoles();
    void currentRowByPath();
};

void UsbDiscoveryTest::onlyTheVendorIsListed()
{
    auto source = std::make_shared<FakeHidDeviceSource>(QList<HidDeviceEntry>{
        {"/dev/hidraw0", 1155, 0x5750, QStringLiteral("Partner FP")},
        {"/dev/hidraw1", 0x046d, 0xc52b, QStringLiteral("Mouse")},
        {"/dev/hidraw2", 1155, 0x1234, QStringLiteral("")},
    });
    UsbDeviceDiscovery::setSource(source);
    const QList<UsbDeviceDescriptor> devices = UsbDeviceDiscovery::devicesOfVendor(QStringLiteral("1155"));
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices.at(0).name, QStringLiteral("Partner FP"));
    QCOMPARE(devices.at(0).path, QStringLiteral("/dev/hidraw0"));
    QCOMPARE(devices.at(0).vendorId, quint16(1155));
    QCOMPARE(devices.at(0).productId, quint16(0x5750));
    // An empty product string stays empty; only a missing one gets the fallback.
    QCOMPARE(devices.at(1).name, QString(""));
    QCOMPARE(source->calls(), 1);
}

void UsbDiscoveryTest::missingProductStringGetsTheFallbackName()
{
    UsbDeviceDiscovery::setSource(std::make_shared<FakeHidDeviceSource>(
        QList<HidDeviceEntry>{{QByteArray("/dev/hidraw-\xc8\x99", 14), 1155, 1, std::nullopt}}));
    const QList<UsbDeviceDescriptor> devices = UsbDeviceDiscovery::devicesOfVendor(QStringLiteral("1155"));
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices.at(0).name, QStringLiteral("Dispozitiv USB HID"));
    QCOMPARE(devices.at(0).path, QStringLiteral("/dev/hidraw-ș"));
}

void UsbDiscoveryTest::noVendorMeansNoDevice()
{
    UsbDeviceDiscovery::setSource(std::make_shared<FakeHidDeviceSource>(
        QList<HidDeviceEntry>{{"/dev/hidraw0", 0, 0, QStringLiteral("x")}}));
    QVERIFY(UsbDeviceDiscovery::devicesOfVendor(QString()).isEmpty());
    QVERIFY(UsbDeviceDiscovery::devicesOfVendor(QStringLiteral("0x0483")).isEmpty());
}

void UsbDiscoveryTest::modelRowsAndRoles()
{
    UsbModel model({{"A", "/p/a", 1, 2}, {"B", "/p/b", 1, 3}});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 1);
    QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{257, "usbName"}}));
    QCOMPARE(model.data(model.index(1, 0), 257).toString(), QStringLiteral("B"));
    QVERIFY(!model.data(model.index(1, 0), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(2, 0), 257).isValid());
    QVERIFY(!model.getUsb(-1));
    QVERIFY(!model.getUsb(2));
    QCOMPARE(model.getUsb(0)->path, QStringLiteral("/p/a"));
    QCOMPARE(model.currentUsbIndex(), -1);
}

void UsbDiscoveryTest::currentRowByPath()
{
    UsbModel model({{"A", "/p/a", 1, 2}, {"B", "/p/b", 1, 3}});
    QSignalSpy spy(&model, &UsbModel::currentUsbIndexChanged);
    model.setCurrentUsbIndexByPath(QStringLiteral("/P/B"));
    QCOMPARE(model.currentUsbIndex(), -1);
    model.setCurrentUsbIndexByPath(QStringLiteral("/p/b"));
    QCOMPARE(model.currentUsbIndex(), 1);
    model.setCurrentUsbIndex(1);
    QCOMPARE(spy.count(), 1);
    model.setCurrentUsbIndex(7);
    QCOMPARE(model.currentUsbIndex(), 7);
    UsbModel empty;
    empty.setCurrentUsbIndexByPath(QStringLiteral("/p/a"));
    QCOMPARE(empty.currentUsbIndex(), -1);
}

QTEST_GUILESS_MAIN(UsbDiscoveryTest)
#include "tst_usbdiscovery.moc"

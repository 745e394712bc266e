#include "fakehiddevicesource.h"
#include "printersfixture.h"
#include "usbdevicediscovery.h"
#include "usbmodel.h"

#include <QSignalSpy>
#include <QTest>

class UsbDiscoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<UsbModel *>(); }
    void cleanup() { UsbDeviceDiscovery::setSource(nullptr); }
    void onlyTheVendorIsListed();
    void missingProductStringGetsTheFallbackName();
    void noVendorMeansNoDevice();
    void modelRowsAndRoles();
    void currentRowByPath();
    void otherFamiliesListNothing();
    void devicesOfOtherPrintersAreNotOffered();
    void newPrinterSeesNoCurrentRow();
    void assignStoresThePath();
    void busyCounterReturnsAfterTwoEnumerations();
};

namespace {

QJsonObject usbPrinter(int index, const QString &name, const QString &path)
{
    return {{"index", index}, {"name", name}, {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"fiscalPrinterType", 2}, {"connectionType", 4}, {"usbPath", path}};
}

std::shared_ptr<FakeHidDeviceSource> threePartners()
{
    return std::make_shared<FakeHidDeviceSource>(QList<HidDeviceEntry>{
        {"/dev/hidraw1", 1155, 1, QStringLiteral("P1")},
        {"/dev/hidraw2", 1155, 2, QStringLiteral("P2")},
        {"/dev/hidraw3", 1155, 3, QStringLiteral("P3")},
        {"/dev/hidraw9", 0x1234, 3, QStringLiteral("Tastatura")},
    });
}

UsbModel *enumerate(Printers *printers)
{
    QSignalSpy ready(printers, &Printers::usbModelReady);
    printers->getUSBs();
    if (!ready.wait(10000))
        return nullptr;
    return ready.first().first().value<UsbModel *>();
}

QStringList names(UsbModel *model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->data(model->index(row, 0), UsbModel::UsbNameRole).toString();
    return out;
}

} // namespace

void UsbDiscoveryTest::otherFamiliesListNothing()
{
    UsbDeviceDiscovery::setSource(threePartners());
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    printers->newPrinter()->setFiscalPrinterType(1);
    UsbModel *model = enumerate(printers);
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->parent(), printers);
}

void UsbDiscoveryTest::devicesOfOtherPrintersAreNotOffered()
{
    UsbDeviceDiscovery::setSource(threePartners());
    PrintersFixture fixture;
    fixture.presetPrinters({usbPrinter(1, "A", "/dev/hidraw1"), usbPrinter(2, "B", "/dev/hidraw2")});
    Printers *printers = fixture.load(false);
    printers->setCurrentPrinter(2);
    printers->copyCurrentPrinter();
    printers->currentPrinterCopy()->setFiscalPrinterType(2);
    printers->currentPrinterCopy()->setUsbPath("/dev/hidraw2");
    UsbModel *model = enumerate(printers);
    QVERIFY(model);
    QCOMPARE(names(model), (QStringList{"P2", "P3"}));
    QCOMPARE(model->currentUsbIndex(), 0);

    // After another device was chosen, the saved printer B still holds P2.
    printers->currentPrinterCopy()->setUsbPath("/dev/hidraw3");
    QPointer<UsbModel> old = model;
    model = enumerate(printers);
    QCOMPARE(names(model), (QStringList{"P3"}));
    QCOMPARE(model->currentUsbIndex(), 0);
    QTRY_VERIFY(!old);
}

void UsbDiscoveryTest::newPrinterSeesNoCurrentRow()
{
    UsbDeviceDiscovery::setSource(threePartners());
    PrintersFixture fixture;
    fixture.presetPrinters({usbPrinter(1, "A", "/dev/hidraw1")});
    Printers *printers = fixture.load(false);
    printers->newPrinter()->setFiscalPrinterType(2);
    UsbModel *model = enumerate(printers);
    QCOMPARE(names(model), (QStringList{"P2", "P3"}));
    QCOMPARE(model->currentUsbIndex(), -1);
}

void UsbDiscoveryTest::assignStoresThePath()
{
    UsbDeviceDiscovery::setSource(threePartners());
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    Printer *wizard = printers->newPrinter();
    wizard->setFiscalPrinterType(2);
    printers->assignUsbDevice(0);
    QVERIFY(wizard->usbPath().isEmpty());
    UsbModel *model = enumerate(printers);
    QVERIFY(model);
    printers->assignUsbDevice(-1);
    printers->assignUsbDevice(3);
    QVERIFY(wizard->usbPath().isEmpty());
    printers->assignUsbDevice(1);
    QCOMPARE(wizard->usbPath(), QStringLiteral("/dev/hidraw2"));
    QCOMPARE(model->currentUsbIndex(), -1);
}

void UsbDiscoveryTest::busyCounterReturnsAfterTwoEnumerations()
{
    auto source = threePartners();
    UsbDeviceDiscovery::setSource(source);
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    printers->newPrinter()->setFiscalPrinterType(2);
    QSignalSpy ready(printers, &Printers::usbModelReady);
    printers->getUSBs();
    printers->getUSBs();
    QCOMPARE(printers->printersBusyCount(), 2);
    QVERIFY(fixture.settings()->appBusy());
    QTRY_COMPARE(ready.count(), 2);
    QCOMPARE(printers->printersBusyCount(), 0);
    QVERIFY(!fixture.settings()->appBusy());
    QCOMPARE(source->calls(), 2);
    QCOMPARE(printers->usbModel(), ready.last().first().value<UsbModel *>());
}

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

QTEST_MAIN(UsbDiscoveryTest)
#include "tst_usbdiscovery.moc"

/*
 * Drives a BluetoothScanner through a FakeBluetoothBackend, so adapter state, discovery, pairing
 * and service lookups are scripted without a radio. A test sets the fake's fields first, hands the
 * fake to the scanner, calls the scanner's slots, and then reads back both the scanner's state and
 * the requests the fake recorded. Results that arrive later are awaited with the QTRY macros,
 * which run the event loop; plain checks right after a call prove what happens inside that call.
 * Each test builds its own pair of objects, so no state carries over.
 */
#include "bluetoothscanner.h"
#include "fakebluetoothbackend.h"

#include <QSignalSpy>
#include <QTest>

using QOrvaneBluetooth::BluetoothScanner;

namespace {

// Used both as the key into the fake's tables and, through toString(), as the text given to
// pairDevice and expected back in the paired signal.
const QBluetoothAddress kPrinter(QStringLiteral("00:11:22:33:44:55"));

// Flattens each listed device to "address/name" in list order, so one comparison covers identity,
// name, order and length.
QStringList addresses(const BluetoothScanner &scanner)
{
    QStringList out;
    for (const auto *device : scanner.bluetoothDevices())
        out << device->getAddress() + QLatin1Char('/') + device->getName();
    return out;
}

} // namespace

class TestBluetoothScanner : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTheAdapterState()
    {
        auto *backend = new FakeBluetoothBackend;
        // Set before the scanner is built, because the checks below expect the powered-off state
        // without any signal having been sent.
        backend->mode = QBluetoothLocalDevice::HostPoweredOff;
        BluetoothScanner scanner(backend);
        QVERIFY(scanner.bluetoothAvaible());
        QVERIFY(!scanner.bluetoothEnabled());
        QVERIFY(!scanner.bluetoothScanState());
        QSignalSpy enabled(&scanner, &BluetoothScanner::bluetoothEnabledChanged);
        // Only the signal is sent and the fake's mode field is not touched here, so the scanner
        // has to take the new state from the signal's argument. Discoverable counts as enabled,
        // not just connectable.
        emit backend->hostModeChanged(QBluetoothLocalDevice::HostDiscoverable);
        QVERIFY(scanner.bluetoothEnabled());
        QCOMPARE(enabled.count(), 1);
    }

    void withoutAdapterNothingRuns()
    {
        auto *backend = new FakeBluetoothBackend;
        backend->adapter = false;
        BluetoothScanner scanner(backend);
        QVERIFY(!scanner.bluetoothAvaible());
        // Both calls must stop before reaching the backend: no discovery start, no pairing
        // request, and no attempt to power on an adapter that isn't there.
        scanner.startDeviceDiscovery();
        scanner.pairDevice(QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(backend->discoveryStarts, 0);
        QVERIFY(backend->pairingRequests.isEmpty());
        QCOMPARE(backend->powerOnCalls, 0);
        // The adapter turns up after construction, and powerON must notice it without the scanner
        // being rebuilt.
        backend->adapter = true;
        scanner.powerON();
        QVERIFY(scanner.bluetoothAvaible());
        QCOMPARE(backend->powerOnCalls, 1);
    }

    void listsEachDeviceOnceAsTheNewerObject()
    {
        auto *backend = new FakeBluetoothBackend;
        // Built with device class 0. It is reported like the others but is missing from the list
        // expected below.
        QBluetoothDeviceInfo unknown(QBluetoothAddress(QStringLiteral("AA:AA:AA:AA:AA:AA")), QStringLiteral("no config"), 0);
        backend->devices = {FakeBluetoothBackend::device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("DATECS")),
                            unknown,
                            FakeBluetoothBackend::device(QStringLiteral("66:77:88:99:AA:BB"), QStringLiteral("Phone")),
                            FakeBluetoothBackend::device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("DATECS DP-25"))};
        BluetoothScanner scanner(backend);
        QSignalSpy scanState(&scanner, &BluetoothScanner::bluetoothScanStateChanged);
        QSignalSpy devices(&scanner, &BluetoothScanner::bluetoothDevicesChanged);
        scanner.startDeviceDiscovery();
        // Holds before the event loop has run, so the scan state rises within startDeviceDiscovery
        // itself.
        QVERIFY(scanner.bluetoothScanState());
        QTRY_VERIFY(!scanner.bluetoothScanState());
        // The address reported twice appears once, with the later name "DATECS DP-25", and still
        // stands ahead of the phone although that report came last.
        QCOMPARE(addresses(scanner), (QStringList{QStringLiteral("00:11:22:33:44:55/DATECS DP-25"),
                                                  QStringLiteral("66:77:88:99:AA:BB/Phone")}));
        // Four change signals for a final list of two entries: the signal count does not follow
        // the list's size.
        QCOMPARE(devices.count(), 4);
        // One change when the scan begins and one when it ends.
        QCOMPARE(scanState.count(), 2);
    }

    void restartWhileScanningKeepsTheAgent()
    {
        auto *backend = new FakeBluetoothBackend;
        // Keeps the fake's discovery open, so the second start meets a scan that is still running.
        backend->discoveryEnds = false;
        BluetoothScanner scanner(backend);
        scanner.startDeviceDiscovery();
        backend->emitDevice(FakeBluetoothBackend::device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("DATECS")));
        QCOMPARE(scanner.bluetoothDevices().size(), 1);
        scanner.startDeviceDiscovery();
        // The second start empties the list but sends no new start to the backend; the running
        // discovery carries on and the scan state stays true.
        QCOMPARE(backend->discoveryStarts, 1);
        QVERIFY(scanner.bluetoothDevices().isEmpty());
        QVERIFY(scanner.bluetoothScanState());
        // An error ends the scan as a normal finish would, even with an empty error text.
        backend->failDiscovery(QBluetoothDeviceDiscoveryAgent::InputOutputError, QString());
        QVERIFY(!scanner.bluetoothScanState());
    }

    void pairingAPairedDeviceCollectsItsServices()
    {
        auto *backend = new FakeBluetoothBackend;
        backend->pairing.insert(kPrinter, QBluetoothLocalDevice::Paired);
        QBluetoothServiceInfo spp = FakeBluetoothBackend::serialService(1);
        spp.setServiceUuid(QBluetoothUuid(QStringLiteral("00001101-0000-1000-8000-00805F9B34FB")));
        // The first record carries a service id and the second has none set, so the expected list
        // below holds a single id: records without one add nothing.
        backend->services.insert(kPrinter, {spp, FakeBluetoothBackend::serialService(2)});
        BluetoothScanner scanner(backend);
        QSignalSpy paired(&scanner, &BluetoothScanner::paired);
        scanner.pairDevice(kPrinter.toString());
        QVERIFY(backend->pairingRequests.isEmpty());
        // Checked before the event loop runs, so for a paired device the lookup is requested
        // directly within pairDevice.
        QCOMPARE(backend->lookups.size(), 1);
        QCOMPARE(backend->lookups.at(0).mode, QBluetoothServiceDiscoveryAgent::MinimalDiscovery);
        // A null filter asks for all services; the scanner collects ids rather than looking for a
        // particular one.
        QVERIFY(backend->lookups.at(0).filter.isNull());
        QTRY_COMPARE(paired.count(), 1);
        QCOMPARE(paired.at(0).at(0).toString(), kPrinter.toString());
        QCOMPARE(paired.at(0).at(1).value<QList<QBluetoothUuid>>(),
                 QList<QBluetoothUuid>{QBluetoothUuid(QStringLiteral("00001101-0000-1000-8000-00805F9B34FB"))});
    }

    void unpairedDeviceIsPairedFirst()
    {
        auto *backend = new FakeBluetoothBackend;
        // A prepared answer lets the fake reply to the pairing request by itself, so the test
        // never answers it by hand.
        backend->pairingAnswers.insert(kPrinter, QBluetoothLocalDevice::Paired);
        QBluetoothServiceInfo spp = FakeBluetoothBackend::serialService(1);
        spp.setServiceUuid(QBluetoothUuid(QStringLiteral("00001101-0000-1000-8000-00805F9B34FB")));
        backend->services.insert(kPrinter, {spp});
        BluetoothScanner scanner(backend);
        QSignalSpy paired(&scanner, &BluetoothScanner::paired);
        scanner.pairDevice(kPrinter.toString());
        QCOMPARE(backend->pairingRequests.size(), 1);
        QTRY_COMPARE(paired.count(), 1);
        QCOMPARE(paired.at(0).at(0).toString(), kPrinter.toString());
    }

    void deviceWithoutServiceIdsEndsAfterFourAttempts()
    {
        auto *backend = new FakeBluetoothBackend;
        backend->pairing.insert(kPrinter, QBluetoothLocalDevice::Paired);
        // This record has no service id set, so each lookup completes without anything to collect.
        backend->services.insert(kPrinter, {FakeBluetoothBackend::serialService(1)});
        BluetoothScanner scanner(backend);
        QSignalSpy paired(&scanner, &BluetoothScanner::paired);
        scanner.pairDevice(kPrinter.toString());
        QTRY_COMPARE(paired.count(), 1);
        // One first lookup plus three repeats. After the fourth the scanner still emits paired,
        // with an empty address and an empty list, so a caller is not left waiting.
        QCOMPARE(backend->lookups.size(), 4);
        QCOMPARE(paired.at(0).at(0).toString(), QString());
        QVERIFY(paired.at(0).at(1).value<QList<QBluetoothUuid>>().isEmpty());
    }
};

// A main without a GUI is enough, since the tests need only an event loop. The .moc include below
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestBluetoothScanner)
#include "tst_bluetoothscanner.moc"

/*
 * Checks the pairing, channel lookup, unpairing and discovery of ClassicSerialManager against a
 * scripted FakeBluetoothBackend. A setup runs from pairDevice through an optional pairing request
 * to a service lookup, and ends in one setupFinished carrying either an RFCOMM channel or an error
 * text. The tests place answers, errors and stalls at each stage and count signals, because the
 * main rule is that a request is answered once, or not at all when it was cancelled or replaced.
 * The Rig struct holds the fake, the manager and a spy for each signal under test, and is built
 * anew for each test.
 */
#include "classicserialmanager.h"
#include "fakebluetoothbackend.h"

#include <QSignalSpy>
#include <QTest>

using QOrvaneBluetooth::ClassicSerialManager;

namespace {

const QBluetoothAddress kPrinter(QStringLiteral("00:11:22:33:44:55"));
// A second device, used to send answers that don't belong to the pending request and to replace
// one setup with another.
const QBluetoothAddress kOther(QStringLiteral("66:77:88:99:AA:BB"));
// The service the manager is expected to filter lookups by, and the id put on the L2CAP record
// that must be refused.
const QBluetoothUuid kSpp(QStringLiteral("00001101-0000-1000-8000-00805F9B34FB"));
// The error expected whenever a lookup ends without a usable serial record, and also when it fails
// without giving a reason.
const QString kNoSpp = QStringLiteral("Dispozitivul nu publică serviciul serial Bluetooth (SPP).");

// The spies are declared after the manager, so they are destroyed before it, while the object they
// watch still exists. The fake is kept as a plain pointer that the Rig never deletes.
struct Rig
{
    // The default of 40000 ms is far beyond the 5 seconds a QTRY macro waits by default, so the
    // lookup timeout plays no part unless a test passes a short value such as 50.
    explicit Rig(int lookupMs = 40000)
    {
        backend = new FakeBluetoothBackend;
        ClassicSerialManager::Timing timing;
        timing.serviceLookupMs = lookupMs;
        // Only the lookup time is overridden; the other settings in Timing, if present, keep their
        // defaults.
        manager = std::make_unique<ClassicSerialManager>(backend, timing);
        // The spies are attached before any request is made, so signals emitted inside the first
        // call are counted too.
        setup = std::make_unique<QSignalSpy>(manager.get(), &ClassicSerialManager::setupFinished);
        forget = std::make_unique<QSignalSpy>(manager.get(), &ClassicSerialManager::forgetFinished);
        started = std::make_unique<QSignalSpy>(manager.get(), &ClassicSerialManager::discoveryStarted);
        finished = std::make_unique<QSignalSpy>(manager.get(), &ClassicSerialManager::discoveryFinished);
        found = std::make_unique<QSignalSpy>(manager.get(), &ClassicSerialManager::deviceFound);
    }
    FakeBluetoothBackend *backend;
    std::unique_ptr<ClassicSerialManager> manager;
    std::unique_ptr<QSignalSpy> setup, forget, started, finished, found;
};

// Builds the complete argument list of setupFinished, in signal order. The third argument is
// expected to be empty and the fifth false in every case here, so comparing whole lists also
// catches a change in those two.
QVariantList setupResult(bool success, int channel, const QString &error)
{
    return {success, channel, QString(), error, false};
}

} // namespace

class TestClassicSerialManager : public QObject
{
    Q_OBJECT

private slots:
    void pairedDeviceGoesStraightToTheLookup()
    {
        Rig rig;
        rig.backend->pairing.insert(kPrinter, QBluetoothLocalDevice::Paired);
        // Two serial records, on channels 3 and 5. The first one decides the result, so channel 3
        // is expected.
        rig.backend->services.insert(kPrinter, {FakeBluetoothBackend::serialService(3), FakeBluetoothBackend::serialService(5)});
        rig.manager->pairDevice(kPrinter);
        // A device that is already paired must not be asked to pair again.
        QVERIFY(rig.backend->pairingRequests.isEmpty());
        QCOMPARE(rig.backend->lookups.size(), 1);
        QCOMPARE(rig.backend->lookups.at(0).address, kPrinter);
        QCOMPARE(rig.backend->lookups.at(0).filter, kSpp);
        QCOMPARE(rig.backend->lookups.at(0).mode, QBluetoothServiceDiscoveryAgent::FullDiscovery);
        QTRY_COMPARE(rig.setup->count(), 1);
        QCOMPARE(rig.setup->at(0), setupResult(true, 3, QString()));
        // The lookup is stopped once a channel is known, without waiting for the remaining
        // records.
        QVERIFY(!rig.backend->lookupActive());
        // Gives the second record, or the end of the lookup, time to arrive; neither may cause a
        // second answer.
        QTest::qWait(20);
        QCOMPARE(rig.setup->count(), 1);
    }

    void pairingAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QVariantList>("result");
        // Both paired states lead on to the lookup, and channel 1 comes from the record that the
        // test body registers.
        QTest::newRow("paired") << int(QBluetoothLocalDevice::Paired) << false << setupResult(true, 1, QString());
        QTest::newRow("authorized") << int(QBluetoothLocalDevice::AuthorizedPaired) << false << setupResult(true, 1, QString());
        QTest::newRow("unpaired") << int(QBluetoothLocalDevice::Unpaired) << false
                                  << setupResult(false, 0, QStringLiteral("Dispozitivul Bluetooth nu a fost asociat."));
        // The answer column is not read in this row, so its 0 carries no meaning.
        QTest::newRow("error") << 0 << true << setupResult(false, 0, QStringLiteral("Asocierea Bluetooth a eșuat."));
    }
    void pairingAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, error);
        QFETCH(QVariantList, result);
        Rig rig;
        rig.backend->services.insert(kPrinter, {FakeBluetoothBackend::serialService(1)});
        rig.manager->pairDevice(kPrinter);
        // The fake knows no pairing for this device, so the manager has to request one and wait
        // for the reply.
        QCOMPARE(rig.backend->pairingRequests.size(), 1);
        QCOMPARE(rig.backend->pairingRequests.at(0).first, kPrinter);
        QCOMPARE(rig.backend->pairingRequests.at(0).second, QBluetoothLocalDevice::Paired);
        // Answers for another device and a no-error report change nothing.
        rig.backend->answerPairing(kOther, QBluetoothLocalDevice::Paired);
        rig.backend->failPairing(QBluetoothLocalDevice::NoError);
        // Still no lookup: the setup is waiting for an answer that names its own device.
        QVERIFY(rig.backend->lookups.isEmpty());
        if (error)
            rig.backend->failPairing(QBluetoothLocalDevice::PairingError);
        else
            rig.backend->answerPairing(kPrinter, QBluetoothLocalDevice::Pairing(answer));
        QTRY_COMPARE(rig.setup->count(), 1);
        QCOMPARE(rig.setup->at(0), result);
    }

    void lookupOutcomes_data()
    {
        QTest::addColumn<QList<QBluetoothServiceInfo>>("records");
        QTest::addColumn<QString>("lookupError");
        QTest::addColumn<QVariantList>("result");
        using Fake = FakeBluetoothBackend;
        QTest::newRow("no records") << QList<QBluetoothServiceInfo>() << QString() << setupResult(false, 0, kNoSpp);
        // The right service id over the wrong protocol. It offers no RFCOMM channel, so it counts
        // as no serial service.
        QTest::newRow("SPP over L2CAP only") << QList<QBluetoothServiceInfo>{Fake::service(QBluetoothServiceInfo::L2capProtocol, kSpp, 0)}
                                             << QString() << setupResult(false, 0, kNoSpp);
        // The right protocol with another service id: channel 4 must not be taken just because it
        // is an RFCOMM channel.
        QTest::newRow("RFCOMM without SPP")
            << QList<QBluetoothServiceInfo>{Fake::service(QBluetoothServiceInfo::RfcommProtocol,
                                                          QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::ObexObjectPush), 4)}
            << QString() << setupResult(false, 0, kNoSpp);
        // An unsuitable first record is passed over rather than ending the search, so the result
        // is channel 2 and not 4.
        QTest::newRow("other service then SPP")
            << QList<QBluetoothServiceInfo>{Fake::service(QBluetoothServiceInfo::RfcommProtocol,
                                                          QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::ObexObjectPush), 4),
                                            Fake::serialService(2)}
            << QString() << setupResult(true, 2, QString());
        QTest::newRow("lookup error with text") << QList<QBluetoothServiceInfo>() << QStringLiteral("Input/output error")
                                                << setupResult(false, 0, QStringLiteral("Input/output error"));
        // The single space separates "fail without text" from "don't fail". Being non-empty it
        // makes the test stall and fail the lookup, and trimmed() then turns it into "", so the
        // manager receives no text and has to use its own.
        QTest::newRow("lookup error without text") << QList<QBluetoothServiceInfo>() << QStringLiteral(" ") << setupResult(false, 0, kNoSpp);
    }
    void lookupOutcomes()
    {
        QFETCH(QList<QBluetoothServiceInfo>, records);
        QFETCH(QString, lookupError);
        QFETCH(QVariantList, result);
        Rig rig;
        rig.backend->pairing.insert(kPrinter, QBluetoothLocalDevice::Paired);
        rig.backend->services.insert(kPrinter, records);
        // A stalled lookup stays open; otherwise the fake could complete it before the test
        // injects the error.
        if (!lookupError.isEmpty())
            rig.backend->stalledLookups.append(kPrinter);
        rig.manager->pairDevice(kPrinter);
        if (!lookupError.isEmpty()) {
            // Lets the event loop run first, so the error reaches a lookup that is already under
            // way.
            QTest::qWait(10);
            rig.backend->failLookup(lookupError.trimmed());
        }
        QTRY_COMPARE(rig.setup->count(), 1);
        QCOMPARE(rig.setup->at(0), result);
    }

    void lookupTimesOut()
    {
        // A 50 ms limit with a lookup that never completes leaves the timeout as the only way to
        // an answer.
        Rig rig(50);
        rig.backend->pairing.insert(kPrinter, QBluetoothLocalDevice::Paired);
        rig.backend->stalledLookups.append(kPrinter);
        rig.manager->pairDevice(kPrinter);
        QTRY_COMPARE(rig.setup->count(), 1);
        QCOMPARE(rig.setup->at(0),
                 setupResult(false, 0, QStringLiteral("Nu s-a găsit serviciul serial Bluetooth (SPP) în intervalul permis.")));
        // The timeout must also stop the backend's lookup, not just report the failure.
        QVERIFY(!rig.backend->lookupActive());
    }

    void nullAddressAnswersAtOnceAndKeepsThePendingSetup()
    {
        Rig rig;
        rig.manager->pairDevice(kPrinter);
        // The null address is refused within the call, before the setup already waiting for
        // kPrinter is touched.
        rig.manager->pairDevice(QBluetoothAddress());
        QCOMPARE(rig.setup->count(), 1);
        QCOMPARE(rig.setup->at(0), setupResult(false, 0, QStringLiteral("Adresa Bluetooth este invalidă.")));
        rig.backend->services.insert(kPrinter, {FakeBluetoothBackend::serialService(6)});
        // The earlier setup is still alive: the reply moves it on to the lookup, and its channel 6
        // arrives as the second answer.
        rig.backend->answerPairing(kPrinter, QBluetoothLocalDevice::Paired);
        QTRY_COMPARE(rig.setup->count(), 2);
        QCOMPARE(rig.setup->at(1), setupResult(true, 6, QString()));
    }

    void secondPairingAbandonsTheFirst()
    {
        Rig rig;
        rig.backend->pairing.insert(kPrinter, QBluetoothLocalDevice::Paired);
        rig.backend->pairing.insert(kOther, QBluetoothLocalDevice::Paired);
        rig.backend->services.insert(kPrinter, {FakeBluetoothBackend::serialService(1)});
        rig.backend->services.insert(kOther, {FakeBluetoothBackend::serialService(2)});
        rig.manager->pairDevice(kPrinter);
        // Both devices are paired and have a record, so either setup could succeed. Starting the
        // second drops the first without a signal.
        rig.manager->pairDevice(kOther);
        QTRY_COMPARE(rig.setup->count(), 1);
        // Waits for a late result from the abandoned setup; the only answer must be channel 2,
        // from kOther.
        QTest::qWait(20);
        QCOMPARE(rig.setup->count(), 1);
        QCOMPARE(rig.setup->at(0), setupResult(true, 2, QString()));
    }

    void cancelDuringTheLookupAnswersNothing()
    {
        Rig rig(100);
        // The stalled lookup keeps the setup in its second stage until cancelSetup is called.
        rig.backend->stalledLookups.append(kPrinter);
        rig.manager->pairDevice(kPrinter);
        rig.backend->answerPairing(kPrinter, QBluetoothLocalDevice::Paired);
        // True without running the event loop, so the pairing answer starts the lookup directly.
        QVERIFY(rig.backend->lookupActive());
        rig.manager->cancelSetup();
        QVERIFY(!rig.backend->lookupActive());
        // Late replies after a cancel must neither start another lookup nor produce an error.
        rig.backend->answerPairing(kPrinter, QBluetoothLocalDevice::Paired);
        rig.backend->failPairing(QBluetoothLocalDevice::PairingError);
        // 200 ms is twice the lookup limit of 100 ms, so a timer left running by cancelSetup would
        // show up as an answer.
        QTest::qWait(200);
        QCOMPARE(rig.setup->count(), 0);
    }

    void pairingStopsADiscoverySilently()
    {
        Rig rig;
        rig.backend->discoveryEnds = false;
        rig.manager->startDiscovery();
        QCOMPARE(rig.started->count(), 1);
        rig.manager->pairDevice(kPrinter);
        QCOMPARE(rig.backend->discoveryStops, 1);
        // Imitates a finish that arrives after the stop. The manager must ignore it, as pairing
        // ends the discovery without emitting discoveryFinished.
        rig.backend->finishDiscovery();
        QTest::qWait(10);
        QCOMPARE(rig.finished->count(), 0);
    }

    void forgetting_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("system unpairs") << int(QBluetoothLocalDevice::Paired) << int(QBluetoothLocalDevice::Unpaired) << false << true << "";
        // The answer names the right device but still reports it as paired, so the request was
        // carried out without the wanted effect and counts as a failure.
        QTest::newRow("system keeps it") << int(QBluetoothLocalDevice::AuthorizedPaired) << int(QBluetoothLocalDevice::Paired) << false
                                         << false << "Sistemul a păstrat asocierea dispozitivului.";
        // The answer column is unused here; the failure comes through the error signal instead.
        QTest::newRow("error") << int(QBluetoothLocalDevice::Paired) << 0 << true << false
                               << "Dispozitivul nu a putut fi eliminat din asocieri.";
    }
    void forgetting()
    {
        QFETCH(int, status);
        QFETCH(int, answer);
        QFETCH(bool, error);
        QFETCH(bool, success);
        QFETCH(QString, message);
        Rig rig;
        rig.backend->pairing.insert(kPrinter, QBluetoothLocalDevice::Pairing(status));
        rig.manager->forgetDevice(kPrinter);
        // Nothing is emitted until the system has replied to the unpair request.
        QCOMPARE(rig.forget->count(), 0);
        QCOMPARE(rig.backend->pairingRequests.size(), 1);
        QCOMPARE(rig.backend->pairingRequests.at(0).second, QBluetoothLocalDevice::Unpaired);
        // An unpairing of another device must not complete this request.
        rig.backend->answerPairing(kOther, QBluetoothLocalDevice::Unpaired);
        QCOMPARE(rig.forget->count(), 0);
        if (error)
            rig.backend->failPairing(QBluetoothLocalDevice::UnknownError);
        else
            rig.backend->answerPairing(kPrinter, QBluetoothLocalDevice::Pairing(answer));
        QCOMPARE(rig.forget->count(), 1);
        QCOMPARE(rig.forget->at(0), (QVariantList{success, message}));
        // Later answers find nothing pending.
        rig.backend->failPairing(QBluetoothLocalDevice::UnknownError);
        QCOMPARE(rig.forget->count(), 1);
    }

    void forgettingAnUnpairedDeviceAnswersAtOnce()
    {
        Rig rig;
        rig.backend->discoveryEnds = false;
        rig.manager->startDiscovery();
        // The fake has no pairing for this device, so the wanted state already holds: success at
        // once, with no request to the system.
        rig.manager->forgetDevice(kPrinter);
        QCOMPARE(rig.forget->count(), 1);
        QCOMPARE(rig.forget->at(0), (QVariantList{true, QString()}));
        QVERIFY(rig.backend->pairingRequests.isEmpty());
        // A running discovery is left running.
        QCOMPARE(rig.backend->discoveryStops, 0);
        // A null address is an error, not the "already unpaired" success, and it too is answered
        // within the call.
        rig.manager->forgetDevice(QBluetoothAddress());
        QCOMPARE(rig.forget->at(1), (QVariantList{false, QStringLiteral("Adresa Bluetooth este invalidă.")}));
    }

    void discoveryRelaysDevicesAndEndsOnce()
    {
        Rig rig;
        rig.backend->devices = {FakeBluetoothBackend::device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("DATECS DP-25")),
                                FakeBluetoothBackend::device(QStringLiteral("66:77:88:99:AA:BB"), QStringLiteral("Phone"))};
        rig.manager->startDiscovery();
        QCOMPARE(rig.started->count(), 1);
        // Discovery ends only through the event loop, so a caller sees discoveryStarted before
        // discoveryFinished.
        QCOMPARE(rig.finished->count(), 0);
        QTRY_COMPARE(rig.finished->count(), 1);
        QCOMPARE(rig.found->count(), 2);
        QCOMPARE(rig.found->at(0).at(0).value<QBluetoothDeviceInfo>().name(), QStringLiteral("DATECS DP-25"));
        // An empty text in discoveryFinished stands for an end without error.
        QCOMPARE(rig.finished->at(0).at(0).toString(), QString());
        // An error after the end finds no running discovery and must not produce a second finish.
        rig.backend->failDiscovery(QBluetoothDeviceDiscoveryAgent::InputOutputError, QStringLiteral("late"));
        QCOMPARE(rig.finished->count(), 1);
    }

    void discoveryErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reported");
        QTest::newRow("with text") << "Adapter gone" << "Adapter gone";
        // An empty backend text is replaced, because an empty text in discoveryFinished would read
        // as success.
        QTest::newRow("without text") << "" << "Căutarea dispozitivelor Bluetooth a eșuat.";
    }
    void discoveryErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, reported);
        Rig rig;
        rig.backend->discoveryEnds = false;
        rig.manager->startDiscovery();
        // An error report with code NoError must not end the discovery, whatever its text says.
        rig.backend->failDiscovery(QBluetoothDeviceDiscoveryAgent::NoError, QStringLiteral("ignored"));
        QCOMPARE(rig.finished->count(), 0);
        rig.backend->failDiscovery(QBluetoothDeviceDiscoveryAgent::PoweredOffError, text);
        // A finish following the error must not be reported again; the first one decides the text.
        rig.backend->finishDiscovery();
        QCOMPARE(rig.finished->count(), 1);
        QCOMPARE(rig.finished->at(0).at(0).toString(), reported);
    }

    void stopDiscoveryIsSilent()
    {
        Rig rig;
        rig.backend->discoveryEnds = false;
        rig.manager->startDiscovery();
        rig.manager->stopDiscovery();
        // Devices and the finish arriving after stopDiscovery belong to nothing and are dropped.
        rig.backend->emitDevice(FakeBluetoothBackend::device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("late")));
        rig.backend->finishDiscovery();
        QCOMPARE(rig.finished->count(), 0);
        QCOMPARE(rig.found->count(), 0);
        // A new discovery replaces an old one without a finish for the old.
        rig.manager->startDiscovery();
        rig.manager->startDiscovery();
        // One start before the stop and two after it make three started signals, with no finish
        // for any of them.
        QCOMPARE(rig.started->count(), 3);
        QCOMPARE(rig.finished->count(), 0);
    }

    void poweredOffAdapterIsPoweredOnOnce()
    {
        Rig rig;
        rig.backend->mode = QBluetoothLocalDevice::HostPoweredOff;
        // Powers the adapter on even though an unpaired device needs no request to the system.
        rig.manager->forgetDevice(kPrinter);
        QCOMPARE(rig.backend->powerOnCalls, 1);
        // Switched off a second time, but the same manager makes no further attempt, so a user who
        // turns Bluetooth off is not overruled.
        rig.backend->mode = QBluetoothLocalDevice::HostPoweredOff;
        rig.manager->pairDevice(kPrinter);
        QCOMPARE(rig.backend->powerOnCalls, 1);
    }

    void destructionAnswersNothing()
    {
        auto *backend = new FakeBluetoothBackend;
        auto manager = std::make_unique<ClassicSerialManager>(backend, ClassicSerialManager::Timing());
        QSignalSpy setup(manager.get(), &ClassicSerialManager::setupFinished);
        // With the pairing and the record in place the setup would succeed, so silence afterwards
        // can only come from the destruction.
        backend->pairing.insert(kPrinter, QBluetoothLocalDevice::Paired);
        backend->services.insert(kPrinter, {FakeBluetoothBackend::serialService(1)});
        manager->pairDevice(kPrinter);
        manager.reset();
        // Runs the event loop after the manager is gone, so calls still queued would surface here.
        // The backend pointer isn't used past the reset.
        QTest::qWait(10);
        QCOMPARE(setup.count(), 0);
    }
};

// The waits and timers above need the event loop of a core application, but no GUI.
QTEST_GUILESS_MAIN(TestClassicSerialManager)
#include "tst_classicserialmanager.moc"

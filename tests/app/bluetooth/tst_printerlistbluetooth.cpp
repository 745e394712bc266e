/*
 * Runs Bluetooth search, pairing and forgetting through the printer list against a fake adapter. A
 * test builds a Rig, which slips the fake in through the backend factory and attaches signal
 * spies, then scripts the fake, calls the list and compares signals, the printer's Bluetooth
 * fields and the Validation singleton. Rows passed to assign or forget index the model of the last
 * search, so a search has to finish first. Some answers arrive inside the call and are compared at
 * once; others come through the event loop and are waited for. One test leaves the Rig out and
 * uses the program's own backend.
 */
#include "bluetoothmodel.h"
#include "fakebluetoothbackend.h"
#include "printer.h"
#include "printerworker.h"
#include "settings.h"
#include "usbmodel.h"
#include "printerlist.h"
#include "validation.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

const QString kPrinterAddress = QStringLiteral("00:11:22:33:44:55");
const QString kOtherAddress = QStringLiteral("66:77:88:99:AA:BB");
const QString kSpp = QStringLiteral("00001101-0000-1000-8000-00805f9b34fb");
const QString kGone = QStringLiteral("Dispozitivul Bluetooth selectat nu mai este disponibil.");

// A printer list whose Bluetooth manager talks to a scripted adapter.
struct Rig
{
    // The order of the steps counts: factory, list, factory cleared, Validation reset, spies.
    // Spies come last because they need the finished list, so signals from its construction are
    // not counted.
    Rig()
    {
        // The factory has to be in place before Printers is constructed, because that is when the
        // backend is requested and the backend pointer gets filled.
        QOrvaneBluetooth::BluetoothBackend::setFactory([this](QObject *parent) {
            backend = new FakeBluetoothBackend(parent);
            return backend;
        });
        printers = std::make_unique<Printers>(nullptr, false);
        // Clearing the factory keeps the captured this from outliving the Rig and lets a list
        // built later, as in realBackendWithoutAdapter, get the real backend.
        QOrvaneBluetooth::BluetoothBackend::setFactory({});
        // Validation is shared by the whole process, so an error left by an earlier test or data
        // row would spoil the hasError checks.
        Validation::GetInstance()->reset();
        models = std::make_unique<QSignalSpy>(printers.get(), &Printers::bluetoothModelReady);
        started = std::make_unique<QSignalSpy>(printers.get(), &Printers::bluetoothDiscoveryStarted);
        finished = std::make_unique<QSignalSpy>(printers.get(), &Printers::bluetoothDiscoveryFinished);
        setup = std::make_unique<QSignalSpy>(printers.get(), &Printers::bluetoothSetupFinished);
        forget = std::make_unique<QSignalSpy>(printers.get(), &Printers::bluetoothForgetFinished);
        current = std::make_unique<QSignalSpy>(printers.get(), &Printers::currentBluetoothDeviceDiscovered);
    }

    // Type 1 is the family the search accepts; searchIsForDatecsOnly shows 2 and 3 being refused.
    // The printer made here is also what editedPrinter returns afterwards.
    Printer *newDatecs(int family = 1)
    {
        Printer *printer = printers->newPrinter();
        printer->setFiscalPrinterType(family);
        return printer;
    }

    // Appends straight to the list instead of going through newPrinter, so the result counts as an
    // already set up printer whose address is taken, not as the one being edited. The list is its
    // QObject parent and frees it.
    Printer *configured(int index, const QString &name, const QString &address)
    {
        auto *printer = new Printer(printers.get());
        printer->setIndex(index);
        printer->setName(name);
        printer->setFiscalPrinterType(1);
        printer->setBluetoothAddress(address);
        printers->printers.append(printer);
        return printer;
    }

    // Gives the model of the latest search, or null before the first one. The spy holds a bare
    // pointer that dangles once the list drops the model, so tests that outlive a model keep a
    // QPointer.
    BluetoothModel *model() const
    {
        return models->isEmpty() ? nullptr : models->last().at(0).value<BluetoothModel *>();
    }

    // Runs one search that finds the given devices.
    void search(const QList<QBluetoothDeviceInfo> &devices)
    {
        // The devices must be set before the start call, which may already report them. The wait
        // is for exactly one finished signal, so this helper works once per Rig; a second search
        // calls startBluetoothDiscoveryAgent directly.
        backend->devices = devices;
        printers->startBluetoothDiscoveryAgent();
        QTRY_COMPARE(finished->count(), 1);
    }

    // Not owned here: the fake is created with the parent handed to the factory, and Qt's parent
    // and child rules decide when it is deleted.
    FakeBluetoothBackend *backend = nullptr;
    std::unique_ptr<Printers> printers;
    // Declared after printers so that they are destroyed before the object they watch.
    std::unique_ptr<QSignalSpy> models, started, finished, setup, forget, current;
};

QList<QBluetoothDeviceInfo> twoDevices()
{
    // The order fixes the row numbers used throughout: kPrinterAddress is row 0 and kOtherAddress
    // is row 1.
    return {FakeBluetoothBackend::device(kPrinterAddress, QStringLiteral("DATECS DP-25")),
            FakeBluetoothBackend::device(kOtherAddress, QStringLiteral("DATECS FP-700"))};
}

} // namespace

class TestPrinterListBluetooth : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must precede the first use of Settings, so that standard paths resolved from then on are
        // test locations and not the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // The spy stores signal arguments as QVariant, which needs the pointer type registered
        // before model() can read it back.
        qRegisterMetaType<BluetoothModel *>();
        Settings::GetInstance();
    }

    void searchIsForDatecsOnly_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("tremol") << 3;
        QTest::newRow("partner") << 2;
    }
    void searchIsForDatecsOnly()
    {
        QFETCH(int, family);
        Rig rig;
        rig.newDatecs();
        rig.search(twoDevices());
        QCOMPARE(rig.models->count(), 1);
        // A QPointer turns null when the model is deleted, which a plain pointer could not show.
        // The deletion is waited for below because it need not happen inside the call.
        QPointer<BluetoothModel> earlier = rig.model();
        rig.printers->editedPrinter()->setFiscalPrinterType(family);
        rig.printers->startBluetoothDiscoveryAgent();
        // No waiting here: the refusal is emitted before the start call returns. The model count
        // and discoveryStarts staying at 1 show that the adapter was not touched for the refused
        // family.
        QCOMPARE(rig.finished->count(), 2);
        QCOMPARE(rig.finished->last().at(0).toString(), QStringLiteral("Căutarea Bluetooth este disponibilă doar pentru imprimantele Datecs."));
        QCOMPARE(rig.models->count(), 1);
        QCOMPARE(rig.backend->discoveryStarts, 1);
        // The earlier list is dropped.
        QTRY_VERIFY(!earlier);
    }

    void searchWithoutAdapter()
    {
        Rig rig;
        rig.newDatecs();
        rig.backend->adapter = false;
        rig.printers->startBluetoothDiscoveryAgent();
        QCOMPARE(rig.finished->count(), 1);
        QCOMPARE(rig.finished->at(0).at(0).toString(),
                 QStringLiteral("Nu este disponibil niciun adaptor Bluetooth. Conectați unul la sistemul Linux sau transmiteți-l "
                                "către mașina virtuală, apoi reluați căutarea."));
        // A missing adapter ends the search before it begins, so neither a started signal nor a
        // model may appear, only the finished signal with its message.
        QCOMPARE(rig.started->count(), 0);
        QCOMPARE(rig.models->count(), 0);
        QCOMPARE(rig.backend->discoveryStarts, 0);
    }

    void newPrinterIsNotOfferedDevicesInUse()
    {
        Rig rig;
        rig.configured(1, QStringLiteral("Casa"), kPrinterAddress);
        rig.newDatecs();
        // Three finds shrink to one row: kPrinterAddress belongs to Casa and is left out, and the
        // second find of kOtherAddress is merged with the first.
        rig.search(twoDevices() << FakeBluetoothBackend::device(kOtherAddress, QStringLiteral("again")));
        QCOMPARE(rig.started->count(), 1);
        QCOMPARE(rig.finished->at(0).at(0).toString(), QString());
        BluetoothModel *model = rig.model();
        QVERIFY(model);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->data(model->index(0), BluetoothModel::IdentifierRole).toString(), kOtherAddress);
        // A new printer has no address yet, so no row can be announced as its current device.
        QCOMPARE(rig.current->count(), 0);
    }

    void editedPrinterFindsItsOwnDevice()
    {
        Rig rig;
        Printer *casa = rig.configured(1, QStringLiteral("Casa"), kOtherAddress);
        rig.configured(2, QStringLiteral("Depozit"), kPrinterAddress);
        rig.printers->setCurrentPrinter(casa);
        // Editing works on a copy of the current printer, and the search compares finds with the
        // address of that copy.
        rig.printers->copyCurrentPrinter();
        QVERIFY(rig.printers->editedPrinter());
        QCOMPARE(rig.printers->editedPrinter()->bluetoothAddress(), kOtherAddress);
        rig.search(twoDevices());
        BluetoothModel *model = rig.model();
        // For a printer with its own address both finds are listed, even the one Depozit uses.
        // Casa's kOtherAddress is the second find, so the signal and the model both give row 1.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(rig.current->count(), 1);
        QCOMPARE(rig.current->at(0).at(0).toInt(), 1);
        QCOMPARE(model->currentBluetoothIndex(), 1);
    }

    void successfulPairingStoresPortAndService()
    {
        Rig rig;
        Printer *printer = rig.newDatecs();
        rig.search(twoDevices());
        // pairingAnswers makes the fake reply by itself, so this test needs no answerPairing call.
        // The service list supplies the port that setup later stores.
        rig.backend->pairingAnswers.insert(QBluetoothAddress(kPrinterAddress), QBluetoothLocalDevice::Paired);
        rig.backend->services.insert(QBluetoothAddress(kPrinterAddress), {FakeBluetoothBackend::serialService(1)});
        // Stale values are planted so the reset is visible: port 9 has to fall to 0 and the
        // validated flag to false as soon as a device is assigned.
        printer->setBluetoothPort(9);
        printer->setBluetoothConnectionValidated(true);
        rig.printers->assignBluetoothDevice(0);
        QCOMPARE(printer->bluetoothAddress(), kPrinterAddress);
        QCOMPARE(printer->bluetoothUuid(), kSpp);
        QCOMPARE(printer->bluetoothPort(), 0);
        QVERIFY(!printer->bluetoothConnectionValidated());
        QCOMPARE(rig.printers->bluetoothTargetPrinter(), printer);
        QCOMPARE(rig.model()->currentBluetoothIndex(), 0);

        // Until here only the address and the service id were stored. The port goes from 0 to 1
        // once pairing and the service lookup are through.
        QTRY_COMPARE(rig.setup->count(), 1);
        QCOMPARE(rig.setup->at(0), (QVariantList{true, QStringLiteral("Imprimanta Bluetooth este asociată și pregătită pentru verificare.")}));
        QCOMPARE(printer->bluetoothPort(), 1);
        QCOMPARE(printer->bluetoothUuid(), kSpp);
        QCOMPARE(printer->bluetoothSerialPort(), QString());
        QVERIFY(printer->bluetoothPairValidated());
        QVERIFY(!printer->printerBusy());
        QVERIFY(!Validation::GetInstance()->hasError());
    }

    void duplicatePairingOnlyLogs()
    {
        Rig rig;
        rig.newDatecs();
        rig.search(twoDevices());
        // With no scripted reply the pairing stays open until answerPairing below, which is what
        // makes the next call a duplicate.
        rig.printers->assignBluetoothDevice(0);
        QCOMPARE(rig.backend->pairingRequests.size(), 1);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("Ignoring duplicate Bluetooth pairing request")));
        rig.printers->assignBluetoothDevice(0);
        QCOMPARE(rig.backend->pairingRequests.size(), 1);
        QCOMPARE(rig.setup->count(), 0);
        rig.backend->services.insert(QBluetoothAddress(kPrinterAddress), {FakeBluetoothBackend::serialService(2)});
        rig.backend->answerPairing(QBluetoothAddress(kPrinterAddress), QBluetoothLocalDevice::Paired);
        QTRY_COMPARE(rig.setup->count(), 1);
        // Gives a wrongly queued second answer time to arrive before the count is compared again.
        QTest::qWait(20);
        QCOMPARE(rig.setup->count(), 1);
        QCOMPARE(rig.printers->editedPrinter()->bluetoothPort(), 2);
    }

    void resetDuringPairingAnswersNothing()
    {
        Rig rig;
        Printer *printer = rig.newDatecs();
        rig.search(twoDevices());
        rig.printers->assignBluetoothDevice(1);
        // The reset comes while the request is open, so the Paired reply that follows has nobody
        // to report to. The chosen address and service id survive; the port stays 0 and the
        // pairing unvalidated.
        rig.printers->resetBluetoothConnection();
        rig.backend->services.insert(QBluetoothAddress(kOtherAddress), {FakeBluetoothBackend::serialService(4)});
        rig.backend->answerPairing(QBluetoothAddress(kOtherAddress), QBluetoothLocalDevice::Paired);
        QTest::qWait(30);
        QCOMPARE(rig.setup->count(), 0);
        QCOMPARE(printer->bluetoothAddress(), kOtherAddress);
        QCOMPARE(printer->bluetoothUuid(), kSpp);
        QCOMPARE(printer->bluetoothPort(), 0);
        QVERIFY(!printer->bluetoothPairValidated());
        // A new request for the same device is not a duplicate any more.
        rig.printers->assignBluetoothDevice(1);
        // No second answerPairing is needed: setup completes by itself and takes port 4 from the
        // service entered earlier.
        QTRY_COMPARE(rig.setup->count(), 1);
        QCOMPARE(printer->bluetoothPort(), 4);
    }

    void pairingFailures_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("noService");
        QTest::addColumn<QString>("message");
        // Two devices give rows 0 and 1, so 2 is the first row past the end and -1 the first
        // before the start.
        QTest::newRow("row equal to the count") << 2 << false << kGone;
        QTest::newRow("negative row") << -1 << false << kGone;
        QTest::newRow("no serial service") << 0 << true << QStringLiteral("Dispozitivul nu publică serviciul serial Bluetooth (SPP).");
    }
    void pairingFailures()
    {
        QFETCH(int, row);
        QFETCH(bool, noService);
        QFETCH(QString, message);
        Rig rig;
        Printer *printer = rig.newDatecs();
        rig.search(twoDevices());
        // The device counts as paired from the outset and no service is registered for it, so row
        // 0 fails at the service lookup and not at pairing.
        rig.backend->pairing.insert(QBluetoothAddress(kPrinterAddress), QBluetoothLocalDevice::Paired);
        rig.printers->assignBluetoothDevice(row);
        QTRY_COMPARE(rig.setup->count(), 1);
        QCOMPARE(rig.setup->at(0), (QVariantList{false, message}));
        QVERIFY(Validation::GetInstance()->hasError());
        QVERIFY(Validation::GetInstance()->errors().join(QLatin1Char('\n')).contains(message));
        QVERIFY(!printer->bluetoothPairValidated());
        QVERIFY(!printer->printerBusy());
        // A failed lookup keeps the chosen device on the printer; only the validated flag is
        // withheld.
        if (noService) {
            QCOMPARE(printer->bluetoothAddress(), kPrinterAddress);
            QCOMPARE(printer->bluetoothUuid(), kSpp);
        }
        Q_UNUSED(noService);
    }

    void forgetting()
    {
        Rig rig;
        Printer *printer = rig.newDatecs();
        rig.search(twoDevices());
        rig.backend->services.insert(QBluetoothAddress(kPrinterAddress), {FakeBluetoothBackend::serialService(1)});
        rig.backend->pairingAnswers.insert(QBluetoothAddress(kPrinterAddress), QBluetoothLocalDevice::Paired);
        rig.printers->assignBluetoothDevice(0);
        QTRY_COMPARE(rig.setup->count(), 1);

        // Row 5 is out of range. Unlike assigning a bad row, this reports through the signal alone
        // and leaves Validation without an error.
        rig.printers->forgetBluetoothDevice(5);
        QCOMPARE(rig.forget->count(), 1);
        QCOMPARE(rig.forget->at(0), (QVariantList{false, kGone}));
        QVERIFY(!Validation::GetInstance()->hasError());

        rig.printers->forgetBluetoothDevice(0);
        // Row 0 is paired, so forgetting waits for the adapter's Unpaired reply, and the printer
        // stays busy until then.
        QVERIFY(printer->printerBusy());
        rig.backend->answerPairing(QBluetoothAddress(kPrinterAddress), QBluetoothLocalDevice::Unpaired);
        QCOMPARE(rig.forget->count(), 2);
        QCOMPARE(rig.forget->at(1), (QVariantList{true, QStringLiteral("Asocierea Bluetooth a fost eliminată.")}));
        QVERIFY(!printer->printerBusy());
        QCOMPARE(printer->bluetoothAddress(), QString());
        QCOMPARE(printer->bluetoothUuid(), QString());
        QCOMPARE(printer->bluetoothPort(), 0);
        QVERIFY(!printer->bluetoothPairValidated());
        QCOMPARE(rig.model()->currentBluetoothIndex(), -1);

        // An unpaired device is forgotten before the call returns.
        rig.printers->forgetBluetoothDevice(1);
        QCOMPARE(rig.forget->count(), 3);
        QCOMPARE(rig.forget->at(2).at(0).toBool(), true);
    }

    // The program's own backend on this machine: without an adapter the search says so.
    void realBackendWithoutAdapter()
    {
        // The expected message only comes on a machine without an adapter, so others skip the
        // test.
        if (!QBluetoothLocalDevice::allDevices().isEmpty())
            QSKIP("this machine has a Bluetooth adapter");
        Printers printers(nullptr, false);
        QSignalSpy started(&printers, &Printers::bluetoothDiscoveryStarted);
        QSignalSpy finished(&printers, &Printers::bluetoothDiscoveryFinished);
        printers.newPrinter()->setFiscalPrinterType(1);
        printers.startBluetoothDiscoveryAgent();
        QCOMPARE(finished.count(), 1);
        QVERIFY(finished.at(0).at(0).toString().startsWith(QStringLiteral("Nu este disponibil niciun adaptor Bluetooth.")));
        QCOMPARE(started.count(), 0);
    }

    void stopDropsTheList()
    {
        Rig rig;
        rig.newDatecs();
        // Keeps the fake's search running so that there is something to stop. The model is
        // delivered at the start, before any device is found.
        rig.backend->discoveryEnds = false;
        rig.printers->startBluetoothDiscoveryAgent();
        QPointer<BluetoothModel> model = rig.model();
        QVERIFY(model);
        rig.printers->stopBluetoothDiscoveryAgent();
        QCOMPARE(rig.backend->discoveryStops, 1);
        // Stopping is not reported as a finished search; the model is simply dropped.
        QCOMPARE(rig.finished->count(), 0);
        QTRY_VERIFY(!model);
        // A device can still be reported after the stop, when no model is left to take it. The
        // call returning without a crash is the check.
        rig.printers->addBluetoothDevice(FakeBluetoothBackend::device(kPrinterAddress, QStringLiteral("late")));
    }
};

QTEST_MAIN(TestPrinterListBluetooth)
#include "tst_printerlistbluetooth.moc"

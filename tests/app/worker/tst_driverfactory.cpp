/*
 * Checks which printer families PrinterWorker::GetFiscalPrinter gives a driver on which kind of
 * connection, and what a refused worker answers. The tests pass family, link and Bluetooth
 * settings to the factory, then look at the driver on the worker thread or collect printDone
 * answers with a QSignalSpy. Requests are asynchronous, so an answer has to be awaited on the
 * event loop before it is read. Argument 0 of printDone is the status, 1 the printer name and 2
 * the request id.
 */
#include "printerworker.h"
#include "workertesting.h"

#include <QSignalSpy>
#include <QTest>

using namespace QOrvaneFiscalPrinter;
using namespace QOrvaneConnectionInfo;

Q_DECLARE_METATYPE(FiscalPrinterType::FpType)

namespace {

const QString NoDriver = QStringLiteral("Conexiunea imprimantei nu a putut fi creată.");
const QString BadAddress =
    QStringLiteral("Adresa dispozitivului este invalidă; portul serial Bluetooth nu poate fi deschis.");
const QString NoService = QStringLiteral("Serviciul pentru portul serial Bluetooth nu a fost identificat.");

BluetoothConnectionInfo bluetooth(const QString& address, const QString& uuid, quint16 port = 0)
{
    BluetoothConnectionInfo info;
    info.address = address;
    info.uuid = uuid;
    info.port = port;
    return info;
}

const QString SppUuid = QStringLiteral("00001101-0000-1000-8000-00805F9B34FB");

// The type of the info struct tells the factory which connection is wanted, so each link needs its
// own call. A link other than serial, lan or usb is treated as Bluetooth, even a misspelt one.
// With a null parent the caller owns the worker.
PrinterWorker* makeWorker(const QString& link, const QString& name, FiscalPrinterType::FpType type, QObject* parent)
{
    if (link == QLatin1String("serial")) {
        SerialConnectionInfo info;
        info.portName = QStringLiteral("/dev/tallomer-no-such-port");
        info.baudRate = 115200;
        return PrinterWorker::GetFiscalPrinter(name, type, info, 48, parent);
    }
    if (link == QLatin1String("lan")) {
        LanConnectionInfo info;
        info.host = QStringLiteral("127.0.0.1");
        info.port = 9;
        return PrinterWorker::GetFiscalPrinter(name, type, info, 48, parent);
    }
    if (link == QLatin1String("usb")) {
        UsbConnectionInfo info;
        info.vendorId = 0x1234;
        info.productId = 0x5678;
        return PrinterWorker::GetFiscalPrinter(name, type, info, 48, parent);
    }
    return PrinterWorker::GetFiscalPrinter(name, type, bluetooth(QStringLiteral("00:11:22:33:44:55"), SppUuid), 48,
                                           parent);
}

} // namespace

class DriverFactoryTest : public QObject
{
    Q_OBJECT

private slots:
    void familyAndLinkTable_data();
    void familyAndLinkTable();
    void bluetoothChecks_data();
    void bluetoothChecks();
    void threadNameKeepsThePrinterName();
    void requestRightAfterTheFactoryReachesTheDriver();
};

// Makes 5 families times 4 links, 20 rows. An empty driver means the factory must refuse. On usb,
// Datecs and Tremol are refused with a warning while Partner gets its driver; on bluetooth Datecs
// and Tremol get theirs and Partner is refused, with no warning listed.
void DriverFactoryTest::familyAndLinkTable_data()
{
    QTest::addColumn<FiscalPrinterType::FpType>("family");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("warning");

    // The text ends with the printer name Casa that familyAndLinkTable passes to makeWorker, so
    // the two have to change together.
    const QString usbWarning =
        QStringLiteral("Direct USB connection is not supported for this printer; use its virtual serial port Casa");
    const QStringList links{"serial", "lan", "usb", "bluetooth"};
    for (const QString& link : links) {
        QTest::addRow("none %s", qPrintable(link)) << FiscalPrinterType::NONE << link << QString() << QString();
        QTest::addRow("sapel %s", qPrintable(link))
            << FiscalPrinterType::SAPEL << link << QString() << QStringLiteral("Unsupported fiscal printer type SAPEL");
        const bool usb = link == QLatin1String("usb");
        QTest::addRow("datecs %s", qPrintable(link)) << FiscalPrinterType::DATECS << link
                                                     << (usb ? QString() : QStringLiteral("Datecs"))
                                                     << (usb ? usbWarning : QString());
        QTest::addRow("tremol %s", qPrintable(link)) << FiscalPrinterType::TREMOL << link
                                                     << (usb ? QString() : QStringLiteral("Tremol"))
                                                     << (usb ? usbWarning : QString());
        const bool bt = link == QLatin1String("bluetooth");
        QTest::addRow("partner %s", qPrintable(link))
            << FiscalPrinterType::PARTNER << link << (bt ? QString() : QStringLiteral("Partner")) << QString();
    }
}

void DriverFactoryTest::familyAndLinkTable()
{
    QFETCH(FiscalPrinterType::FpType, family);
    QFETCH(QString, link);
    QFETCH(QString, driver);
    QFETCH(QString, warning);

    // Has to be announced before makeWorker, since the warning can come while the factory runs.
    // QTest also fails the row if an announced message never appears.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    std::unique_ptr<PrinterWorker> worker(makeWorker(link, QStringLiteral("Casa"), family, nullptr));
    // A refusal is not a null pointer: the factory still returns a worker, one without a front
    // object, for which driverClassOf gives an empty string.
    QVERIFY(worker);
    QCOMPARE(driverClassOf(worker.get()), driver);
    if (!driver.isEmpty()) {
        onWorkerThread(worker.get(), [&] {
            QCOMPARE(worker->state->printer->parent(), worker->executor);
            QCOMPARE(worker->state->printer->m_type, family);
            QCOMPARE(worker->state->printer->activePrinterName(), QStringLiteral("Casa"));
        });
        return;
    }
    // Refused: every request gets the generic no-driver answer, exactly once.
    QSignalSpy done(worker.get(), &PrinterWorker::printDone);
    worker->post(&FiscalPrinter::PrintFiscalReport, Enums::X, 41);
    QTRY_COMPARE(done.count(), 1);
    const auto status = done.first().at(0).value<FPCommunicationStatus>();
    QVERIFY(status.hasErrors);
    QCOMPARE(status.errors, QStringList{NoDriver});
    QCOMPARE(status.error, FPCommunicationError::NoError);
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Casa"));
    QCOMPARE(done.first().at(2).toInt(), 41);
    // One more turn of the event loop lets a second answer that is already queued arrive, so the
    // count below can catch it.
    QTest::qWait(0);
    QCOMPARE(done.count(), 1);
}

void DriverFactoryTest::bluetoothChecks_data()
{
    QTest::addColumn<FiscalPrinterType::FpType>("family");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("error");

    QTest::newRow("blanks around the address") << FiscalPrinterType::DATECS << QStringLiteral("  00:11:22:33:44:55 ")
                                               << SppUuid << 0 << QString();
    QTest::newRow("all-zero address") << FiscalPrinterType::DATECS << QStringLiteral("00:00:00:00:00:00") << SppUuid
                                      << 0 << BadAddress;
    QTest::newRow("unparsable address") << FiscalPrinterType::TREMOL << QStringLiteral("printer") << SppUuid << 0
                                        << BadAddress;
    QTest::newRow("empty address") << FiscalPrinterType::TREMOL << QString() << SppUuid << 0 << BadAddress;
    // Channel 3 is given, yet the blank uuid still leads to NoService: a channel does not stand in
    // for the service.
    QTest::newRow("blank uuid with a channel") << FiscalPrinterType::DATECS << QStringLiteral("00:11:22:33:44:55")
                                               << QStringLiteral("   ") << 3 << NoService;
    // With a valid address, Partner over Bluetooth is refused with the general NoDriver text.
    // Getting BadAddress here shows that the address is looked at before the family.
    QTest::newRow("checks come before the family") << FiscalPrinterType::PARTNER << QStringLiteral("bad")
                                                   << SppUuid << 0 << BadAddress;
}

void DriverFactoryTest::bluetoothChecks()
{
    QFETCH(FiscalPrinterType::FpType, family);
    QFETCH(QString, address);
    QFETCH(QString, uuid);
    QFETCH(int, port);
    QFETCH(QString, error);

    std::unique_ptr<PrinterWorker> worker(PrinterWorker::GetFiscalPrinter(
        QStringLiteral("BT"), family, bluetooth(address, uuid, quint16(port)), 48, nullptr));
    QCOMPARE(worker->state->error, error);
    if (error.isEmpty()) {
        QVERIFY(!driverClassOf(worker.get()).isEmpty());
        return;
    }
    QCOMPARE(driverClassOf(worker.get()), QString());
    QSignalSpy done(worker.get(), &PrinterWorker::printDone);
    worker->status(false, 5);
    // The file error passed here must not show up: a refused worker reports its connection error
    // instead. Ids 5 and 6 match 5 + i in the loop, so the answers must also keep the order of the
    // requests.
    worker->InvalidFile({QStringLiteral("linia 1")}, QStringLiteral("BT"), 6);
    QTRY_COMPARE(done.count(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto status = done.at(i).at(0).value<FPCommunicationStatus>();
        QCOMPARE(status.errors, QStringList{error});
        QCOMPARE(done.at(i).at(2).toInt(), 5 + i);
    }
}

void DriverFactoryTest::threadNameKeepsThePrinterName()
{
    // The blanks at both ends must survive. The thread name is the prefix FiscalPrinter- plus the
    // unchanged name, so trimming it anywhere would fail the comparison.
    const QString name = QStringLiteral(" Casa de marcat 2 ");
    std::unique_ptr<PrinterWorker> worker(makeWorker("lan", name, FiscalPrinterType::DATECS, nullptr));
    QCOMPARE(worker->thread->objectName(), QStringLiteral("FiscalPrinter- Casa de marcat 2 "));
    QVERIFY(worker->thread->isRunning());
    QThread* seen = nullptr;
    onWorkerThread(worker.get(), [&] { seen = QThread::currentThread(); });
    QCOMPARE(seen, worker->thread);
    QVERIFY(seen != QThread::currentThread());
}

void DriverFactoryTest::requestRightAfterTheFactoryReachesTheDriver()
{
    // The worker is a child of owner and is deleted with it, hence the plain pointer. The spies
    // are declared later and so are destroyed first, while the worker still exists.
    QObject owner;
    PrinterWorker* worker = makeWorker("serial", QStringLiteral("Casa"), FiscalPrinterType::PARTNER, &owner);
    QCOMPARE(worker->parent(), &owner);
    QSignalSpy started(worker, &PrinterWorker::operationStarted);
    QSignalSpy done(worker, &PrinterWorker::printDone);
    // Sent straight after the factory call, with no wait for the worker thread, so the request
    // must not get lost during start-up. InvalidFile needs no device: its texts come back
    // unchanged with the Validation error.
    worker->InvalidFile({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("Casa"), 3);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().at(2).toString(), QStringLiteral("InvalidFile"));
    const auto status = done.first().at(0).value<FPCommunicationStatus>();
    QCOMPARE(status.errors, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(status.error, FPCommunicationError::Validation);
    QCOMPARE(done.first().at(2).toInt(), 3);
}

QTEST_MAIN(DriverFactoryTest)
#include "tst_driverfactory.moc"

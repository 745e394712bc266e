/*
 * Runs the Partner driver against one emulated printer over serial, USB HID and HTTP, with the
 * same expectations for the three links. Each test takes its link from the data table and builds a
 * Rig, whose run() starts one driver operation and waits for its result. Expectations are then
 * compared on both sides: the status the driver reports, and the state and frame log of the
 * emulator engine. Faults added to the engine make it refuse, stay silent or answer incompletely.
 * In the log, T is the status request, A cash in or out, R a report, P a payment and V a void.
 */
#include "emulatorthread.h"
#include "partner.h"
#include "partneremulatorengine.h"
#include "partneremulatorhid.h"
#include "partneremulatorhttp.h"
#include "partneremulatorserial.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace QOrvaneFiscalPrinter;
using Decimal = dec::decimal<10, dec::half_up_round_policy>;

namespace {

enum class Link { Serial, Hid, Http };

// Shown when a command was sent but no answer came; the text must match the driver's word for
// word.
const QString uncertainInfo =
    QStringLiteral("Nu se poate stabili sigur daca ultima comanda a fost executata. Verificati bonul si starea "
                   "imprimantei inainte de Continua, pentru a evita dublarea comenzii.");

// One emulated printer behind the chosen link and a driver connected to it.
struct Rig
{
    EmulatorThread thread;
    std::shared_ptr<PartnerEmulatorEngine> engine = std::make_shared<PartnerEmulatorEngine>();
    PartnerEmulatorSerial* serial = nullptr;
    PartnerEmulatorHttp* http = nullptr;
    std::shared_ptr<PartnerEmulatorHid> hid;
    std::unique_ptr<Partner> driver;
    QString error;

    // Only the member for the chosen link is set, and tests use it to tell which link they run on.
    // The defaults give the emulator ample time to answer but make resends nearly immediate.
    explicit Rig(Link link, int responseTimeoutMs = 3000, int retryStepMs = 5)
    {
        thread.start();
        switch (link) {
        case Link::Serial: {
            serial = PartnerEmulatorSerial::createOnPty(thread, engine, &error);
            QOrvaneConnectionInfo::SerialConnectionInfo info;
            info.portName = serial ? serial->slavePath() : QString();
            info.baudRate = 115200;
            info.dataBits = QSerialPort::Data8;
            info.parity = QSerialPort::NoParity;
            info.stopBits = QSerialPort::OneStop;
            driver = std::make_unique<Partner>(QStringLiteral("Partner serial"), info, 48, nullptr);
            break;
        }
        case Link::Hid: {
            hid = std::make_shared<PartnerEmulatorHid>(engine);
            QOrvaneConnectionInfo::UsbConnectionInfo info;
            info.path = QStringLiteral("/dev/hidraw-partner");
            info.vendorId = 0x0483;
            driver = std::make_unique<Partner>(QStringLiteral("Partner USB"), info, 48, nullptr);
            // Routes the driver's HID calls to the emulator, so no real device is needed behind
            // the path above.
            driver->setHidApi(hid);
            break;
        }
        case Link::Http: {
            http = PartnerEmulatorHttp::createOnTcp(thread, engine);
            QOrvaneConnectionInfo::LanConnectionInfo info;
            info.host = QStringLiteral("127.0.0.1");
            info.port = http ? http->port() : 0;
            driver = std::make_unique<Partner>(QStringLiteral("Partner LAN"), info, 48, nullptr);
            break;
        }
        }
        Partner::Timing timing;
        timing.responseTimeoutMs = responseTimeoutMs;
        timing.retryStepMs = retryStepMs;
        driver->setTiming(timing);
    }

    ~Rig()
    {
        // The driver goes first, while the emulator thread can still serve its closing link.
        driver.reset();
        thread.stop();
    }

    bool ready() const { return !error.isEmpty() ? false : (serial || http || hid); }

    // Runs one operation and checks that it ends in exactly one result.
    FPCommunicationStatus run(const std::function<void(Partner*)>& operation)
    {
        // Set up before the operation starts, so that a result emitted during the call is recorded
        // too.
        QSignalSpy done(driver.get(), &Partner::printCompleted);
        operation(driver.get());
        if (!done.wait(15000)) {
            qWarning("no result");
            return {};
        }
        // Leaves time for a wrong second result to arrive; anything but exactly one gives a
        // warning and an empty status.
        QTest::qWait(20);
        if (done.size() != 1)
            qWarning("%d results for one run", int(done.size()));
        return done.size() == 1 ? done.first().at(0).value<FPCommunicationStatus>() : FPCommunicationStatus();
    }

    QStringList received() const
    {
        QStringList commands;
        for (const FrameLogEntry& entry : engine->log().entries())
            if (entry.direction == QLatin1String("rx"))
                commands.append(entry.command);
        return commands;
    }

    // Entries in order of arrival, so the gaps between resends and the payload of the last command
    // can be checked.
    QList<FrameLogEntry> receivedEntries(const QString& command) const
    {
        QList<FrameLogEntry> out;
        for (const FrameLogEntry& entry : engine->log().entries())
            if (entry.direction == QLatin1String("rx") && entry.command == command)
                out.append(entry);
        return out;
    }
};

QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// The link travels as int because a test data column needs a type known to the meta-type system.
void addLinks()
{
    QTest::addColumn<int>("link");
    QTest::newRow("serial") << int(Link::Serial);
    QTest::newRow("usb hid") << int(Link::Hid);
    QTest::newRow("http") << int(Link::Http);
}

// A small receipt queued the way the receipt templates do it.
void queueReceipt(Partner* d, bool withFinalPayment)
{
    // Clears what an earlier operation left behind, so that an old status, kept command or retry
    // count cannot leak into this receipt.
    d->m_status.reset();
    d->m_pending.clear();
    d->m_kept.clear();
    d->m_retryCount = 0;
    // Each command carries its own recovery policy: a status may be sent again freely, while a
    // bill line or payment is handled separately because repeating it could book it twice.
    d->enqueueCommand(Partner::Command::STATUS, {}, Partner::RecoveryPolicy::RetryAutomatically, QString());
    d->enqueueCommand(Partner::Command::SELL,
                      json(R"({"transaction type":"sell","item type":"DEP","index":1,"name":"Paine","qty":"2","price":"3.50"})"),
                      Partner::RecoveryPolicy::KeepBillLine, QStringLiteral("7"));
    if (withFinalPayment)
        d->enqueueCommand(Partner::Command::PAYMENT, json(R"({"mode":0,"amount":"7"})"),
                          Partner::RecoveryPolicy::KeepPayment, QStringLiteral("0"));
    d->print();
}

} // namespace

class TestPartnerEmulator : public QObject
{
    Q_OBJECT

private slots:
    // The signal spy stores the status in a QVariant, which needs the type to be registered.
    void initTestCase() { qRegisterMetaType<FPCommunicationStatus>(); }
    void statusAndReports_data() { addLinks(); }
    void statusAndReports();
    void cashInAndOut_data() { addLinks(); }
    void cashInAndOut();
    void receiptCancelAndClose_data() { addLinks(); }
    void receiptCancelAndClose();
    void deviceErrorsAndPaperOut_data() { addLinks(); }
    void deviceErrorsAndPaperOut();
    void finalPaymentCheck_data() { addLinks(); }
    void finalPaymentCheck();
    void statusResendsAndPaymentDoesNot_data() { addLinks(); }
    void statusResendsAndPaymentDoesNot();
};

void TestPartnerEmulator::statusAndReports()
{
    QFETCH(int, link);
    Rig rig(static_cast<Link>(link));
    QVERIFY2(rig.ready(), qPrintable(rig.error));

    FPCommunicationStatus status = rig.run([](Partner* d) { d->GetPrinterStatus(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(status.fiscalMemoryNumber, QStringLiteral("4000123456"));
    QCOMPARE(status.serialNumber, QStringLiteral("PT0600012345"));
    QVERIFY(status.warnings.isEmpty());

    status = rig.run([](Partner* d) { d->PrintFiscalReport(Enums::X); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(rig.engine->state().xCount, 1);

    status = rig.run([](Partner* d) { d->PrintFiscalReport(Enums::Z); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(rig.engine->state().zCount, 1);
    // The Z number in the result must be the one the printer has just counted.
    QCOMPARE(status.zNumber, QString::number(rig.engine->state().zCount));
    // The Z report goes without a status read in front of it.
    QCOMPARE(rig.received(), (QStringList{"T", "T", "R", "R"}));
    QCOMPARE(rig.receivedEntries("R").last().payload, QByteArray(R"({"z mode":"Daily"})"));

    // A printer that is not fiscalised says so on every status.
    rig.engine->setIdentity(QJsonValue(QString()), QJsonValue(QString()), QJsonValue(0));
    status = rig.run([](Partner* d) { d->GetPrinterStatus(); });
    QVERIFY(!status.hasErrors);
    QCOMPARE(status.warnings.size(), 1);
    QVERIFY(status.warnings.first().startsWith(QStringLiteral("Casa Partner raporteaza fisMode=0")));

    // The HID and HTTP emulators also collect complaints about the form of what they received,
    // which a successful result alone would not show.
    if (rig.hid)
        QVERIFY2(rig.hid->layoutErrors().isEmpty(), qPrintable(rig.hid->layoutErrors().join('|')));
    if (rig.http)
        QVERIFY2(rig.http->requestErrors().isEmpty(), qPrintable(rig.http->requestErrors().join('|')));
}

// Amounts are checked on both sides: as text in the command sent and as cents in the emulated
// drawer. A positive amount goes out as RA, a negative one as PO without its sign.
void TestPartnerEmulator::cashInAndOut()
{
    QFETCH(int, link);
    Rig rig(static_cast<Link>(link));
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    rig.engine->setCashCents(10000);

    FPCommunicationStatus status =
        rig.run([](Partner* d) { d->Monetar(Decimal::fromRaw(125000000000), QStringLiteral("fond")); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(rig.engine->state().cashCents, qint64(11250));

    status = rig.run([](Partner* d) { d->Monetar(Decimal::fromRaw(-20000000000), QString()); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(rig.engine->state().cashCents, qint64(11050));
    QCOMPARE(rig.received(), (QStringList{"T", "A", "T", "A"}));
    QCOMPARE(rig.receivedEntries("A").first().payload, QByteArray(R"({"RA":"12.50"})"));
    QCOMPARE(rig.receivedEntries("A").last().payload, QByteArray(R"({"PO":"2"})"));

    // Refusals never reach the printer.
    status = rig.run([](Partner* d) { d->Monetar(Decimal(6000), QString()); });
    // Validation error 8, with the count of received commands still at the four sent before.
    QCOMPARE(int(status.error), 8);
    QCOMPARE(rig.received().size(), 4);
}

// Opens a receipt twice without paying, then ends it once by cancelling and once by forcing it
// closed.
void TestPartnerEmulator::receiptCancelAndClose()
{
    QFETCH(int, link);
    Rig rig(static_cast<Link>(link));
    QVERIFY2(rig.ready(), qPrintable(rig.error));

    FPCommunicationStatus status = rig.run([](Partner* d) { queueReceipt(d, false); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QVERIFY(rig.engine->state().receiptOpen);
    status = rig.run([](Partner* d) { d->CancelFiscalBill(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QVERIFY(!rig.engine->state().receiptOpen);
    QCOMPARE(rig.engine->state().voidCount, 1);

    status = rig.run([](Partner* d) { queueReceipt(d, false); });
    QVERIFY(!status.hasErrors);
    status = rig.run([](Partner* d) { d->ForceClose(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QVERIFY(!rig.engine->state().receiptOpen);
    // The receipt number counts fiscal receipts and the document number counts all receipts, so
    // the two are compared with separate counters.
    QCOMPARE(status.receiptNumber, QString::number(rig.engine->state().fiscalReceiptNo));
    QCOMPARE(status.docNumber, QString::number(rig.engine->state().allReceiptNo));
    QCOMPARE(rig.receivedEntries("P").last().payload, QByteArray(R"({"mode":3})"));
}

// Device error codes become readable messages with error 1, while lack of paper has its own code
// 11 and flag.
void TestPartnerEmulator::deviceErrorsAndPaperOut()
{
    QFETCH(int, link);
    Rig rig(static_cast<Link>(link));
    QVERIFY2(rig.ready(), qPrintable(rig.error));

    // The number after the command limits how often the fault strikes: 1 means once.
    rig.engine->faults().add(QStringLiteral("A"), 1, {QStringLiteral("deviceError"), {{"code", 17}}});
    FPCommunicationStatus status = rig.run([](Partner* d) { d->Monetar(Decimal(10), QString()); });
    QCOMPARE(int(status.error), 1);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Depasire suma R/A")});
    QCOMPARE(rig.receivedEntries("A").size(), 1);

    rig.engine->faults().add(QStringLiteral("V"), 1,
                             {QStringLiteral("deviceError"), {{"code", 239}, {"asText", true}}});
    status = rig.run([](Partner* d) { d->CancelFiscalBill(); });
    QCOMPARE(int(status.error), 1);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Capac deschis")});

    rig.engine->faults().add(QStringLiteral("T"), 1, {QStringLiteral("deviceError"), {{"code", 150}}});
    status = rig.run([](Partner* d) { d->GetPrinterStatus(); });
    // A code without a text of its own is reported by its number.
    QCOMPARE(status.errors, QStringList{QStringLiteral("Eroare Partner necunoscuta (cod 150).")});
    // A device error is never resent, even for a status.
    QCOMPARE(rig.receivedEntries("T").size(), 1);

    rig.engine->setPaperOut(true);
    status = rig.run([](Partner* d) { d->PrintFiscalReport(Enums::X); });
    QCOMPARE(int(status.error), 11);
    QVERIFY(status.paperOut);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Lipsa hartie")});
    QCOMPARE(status.info.size(), 1);
    // The interrupted report is kept for the moment, so that Continue has something to decide on.
    QCOMPARE(rig.driver->m_kept.size(), 1);

    rig.engine->setPaperOut(false);
    const int before = rig.received().size();
    status = rig.run([](Partner* d) { d->Continue(); });
    // With paper back, Continue still refuses to repeat the report: it ends with a validation
    // error, drops the kept command and sends nothing to the printer.
    QCOMPARE(int(status.error), 8);
    QVERIFY(rig.driver->m_kept.isEmpty());
    QCOMPARE(rig.received().size(), before);
}

// A final payment counts as confirmed only if the answer carries the receipt numbers; err 0 alone
// is not enough.
void TestPartnerEmulator::finalPaymentCheck()
{
    QFETCH(int, link);
    Rig rig(static_cast<Link>(link));
    QVERIFY2(rig.ready(), qPrintable(rig.error));

    FPCommunicationStatus status = rig.run([](Partner* d) { queueReceipt(d, true); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QVERIFY(!status.receiptNumber.isEmpty());
    QCOMPARE(status.receiptNumber, QString::number(rig.engine->state().fiscalReceiptNo));

    // The device prints the receipt but its answer lacks the numbers.
    rig.engine->faults().add(QStringLiteral("P"), 0,
                             {QStringLiteral("reply"), {{"body", QByteArray(R"({"err":0})")}, {"execute", true}}});
    status = rig.run([](Partner* d) { queueReceipt(d, true); });
    QCOMPARE(int(status.error), 8);
    QCOMPARE(status.errors.size(), 1);
    QVERIFY(status.errors.first().startsWith(QStringLiteral("Partner nu a confirmat inchiderea bonului")));
    // Nothing may be kept here. The printer has executed the payment, so a Continue that sent it
    // again could pay twice; the call below must find nothing to resend.
    QVERIFY(rig.driver->m_kept.isEmpty());
    status = rig.run([](Partner* d) { d->Continue(); });
    QCOMPARE(status.errors, QStringList{QStringLiteral("Nu exista nicio comanda Partner care poate fi continuata.")});
}

// With a silent printer, a status is sent four times in all, since repeating it changes nothing. A
// payment is sent once, because the printer may have carried it out before falling silent.
void TestPartnerEmulator::statusResendsAndPaymentDoesNot()
{
    QFETCH(int, link);
    const int timeout = 150;
    // The resend delays keep their real values.
    Rig rig(static_cast<Link>(link), timeout, Partner::Timing().retryStepMs);
    QVERIFY2(rig.ready(), qPrintable(rig.error));

    const EmulatorFault silence{QStringLiteral("silence"), {}};
    // A count of 0 keeps the fault in force until clear(), so the resends meet silence as well.
    rig.engine->faults().add(QStringLiteral("T"), 0, silence);
    FPCommunicationStatus status = rig.run([](Partner* d) { d->GetPrinterStatus(); });
    QCOMPARE(int(status.error), 4);
    QCOMPARE(status.errors.size(), 1);
    QVERIFY(status.info.isEmpty());
    const QList<FrameLogEntry> sent = rig.receivedEntries("T");
    QCOMPARE(sent.size(), 4);
    for (int resend = 1; resend < sent.size(); ++resend) {
        const qint64 gap = sent.at(resend).elapsedMs - sent.at(resend - 1).elapsedMs;
        // USB HID reads return at once in the adapter, so only the resend delay is certain there.
        const qint64 least = resend * 200 + (rig.hid ? 0 : timeout) - 20;
        QVERIFY2(gap >= least, qPrintable(QStringLiteral("resend %1 after %2 ms").arg(resend).arg(gap)));
    }
    // Every resend takes a fresh sequence number, which wraps after 255: a first frame with 254
    // would be followed by 255, 0 and 1.
    if (rig.serial)
        QCOMPARE(sent.at(3).sequence, (sent.at(0).sequence + 3) % 256);

    rig.engine->faults().clear();
    rig.engine->faults().add(QStringLiteral("P"), 0, silence);
    status = rig.run([](Partner* d) { d->ForceClose(); });
    // Longer than the first resend delay of 200 ms, so a payment wrongly sent again would show up
    // in the count.
    QTest::qWait(300);
    QCOMPARE(rig.receivedEntries("P").size(), 1);
    QCOMPARE(int(status.error), 4);
    QCOMPARE(status.info, QStringList{uncertainInfo});
    // The driver remembers the doubt beyond this result, along with the advice to check the
    // receipt before continuing.
    QVERIFY(rig.driver->m_resultUncertain);
}

QTEST_GUILESS_MAIN(TestPartnerEmulator)
#include "tst_partneremulator.moc"

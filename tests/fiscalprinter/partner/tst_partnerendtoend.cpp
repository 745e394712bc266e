#include "emulatorthread.h"
#include "partner.h"
#include "partneremulatorengine.h"
#include "partneremulatorframe.h"
#include "partneremulatorhid.h"
#include "partneremulatorhttp.h"
#include "partneremulatorserial.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace QOrvaneFiscalPrinter;
using Decimal = dec::decimal<10, dec::half_up_round_policy>;

namespace {

// Test tables carry these values as plain int, so the enum needs no metatype; the tests cast the
// fetched int back before building a Rig.
enum class Link { Serial, Hid, Http };

// Compared as a whole string, so any change of wording in the driver has to be repeated here.
const QString uncertainInfo =
    QStringLiteral("Nu se poate stabili sigur daca ultima comanda a fost executata. Verificati bonul si starea "
                   "imprimantei inainte de Continua, pentru a evita dublarea comenzii.");

// One emulated printer behind the chosen link and a driver connected to it.
struct Rig
{
    // Declared first, so it is destroyed last, after the engine, the HID object and the driver
    // that work with it.
    EmulatorThread thread;
    std::shared_ptr<PartnerEmulatorEngine> engine = std::make_shared<PartnerEmulatorEngine>();
    // Rig never deletes the serial and http pointers. At most one of serial, http and hid is set,
    // depending on the link, and tests use that to tell which link they are on.
    PartnerEmulatorSerial* serial = nullptr;
    PartnerEmulatorHttp* http = nullptr;
    std::shared_ptr<PartnerEmulatorHid> hid;
    std::unique_ptr<Partner> driver;
    // Filled only by the serial factory; a failed HTTP endpoint shows as a null pointer with this
    // text still empty.
    QString error;

    // The 5 ms retry step keeps resends quick in tests that don't measure them. The fault tests
    // pass a shorter response time-out, because they sit through it.
    explicit Rig(Link link, int responseTimeoutMs = 3000, int retryStepMs = 5)
    {
        thread.start();
        switch (link) {
        case Link::Serial: {
            serial = PartnerEmulatorSerial::createOnPty(thread, engine, &error);
            QOrvaneConnectionInfo::SerialConnectionInfo info;
            // If the pseudo-terminal could not be made, the driver is still built with an empty
            // port name; ready() is what stops the test, so call it before any run.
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
            // No such device has to exist, because the HID calls go to the object given to
            // setHidApi below. The stale-report test relies on a path being set: it expects one
            // openPath call and no open or countDevices.
            info.path = QStringLiteral("/dev/hidraw-partner");
            info.vendorId = 0x0483;
            driver = std::make_unique<Partner>(QStringLiteral("Partner USB"), info, 48, nullptr);
            driver->setHidApi(hid);
            break;
        }
        case Link::Http: {
            http = PartnerEmulatorHttp::createOnTcp(thread, engine);
            QOrvaneConnectionInfo::LanConnectionInfo info;
            info.host = QStringLiteral("127.0.0.1");
            // The port is known only once the emulator listens, so it is read back from there; 0
            // stands for a failed start.
            info.port = http ? http->port() : 0;
            driver = std::make_unique<Partner>(QStringLiteral("Partner LAN"), info, 48, nullptr);
            break;
        }
        }
        // Starts from the driver's own defaults and replaces just the two values the tests
        // control.
        Partner::Timing timing;
        timing.responseTimeoutMs = responseTimeoutMs;
        timing.retryStepMs = retryStepMs;
        driver->setTiming(timing);
    }

    // The driver has to go while the emulator thread still runs. Left to member destruction, it
    // would outlive thread.stop(), since members are destroyed only after this body.
    ~Rig()
    {
        driver.reset();
        thread.stop();
    }

    // A non-empty error wins even if an endpoint exists; otherwise one of the three endpoints must
    // be there.
    bool ready() const { return !error.isEmpty() ? false : (serial || http || hid); }

    // Runs one operation and checks that it ends in exactly one result.
    FPCommunicationStatus run(const std::function<void(Partner*)>& operation)
    {
        // The spy is connected before the operation starts. Its wait() counts only signals that
        // arrive after waiting begins, so an operation that emitted printCompleted before
        // returning would use up the 15 s and be reported as having no result.
        QSignalSpy done(driver.get(), &Partner::printCompleted);
        operation(driver.get());
        if (!done.wait(15000)) {
            qWarning("no result");
            return {};
        }
        // Keeps the event loop going a little longer, so that a second printCompleted for the same
        // run is caught by the size check below.
        QTest::qWait(20);
        if (done.size() != 1)
            qWarning("%d results for one run", int(done.size()));
        return done.size() == 1 ? done.first().at(0).value<FPCommunicationStatus>() : FPCommunicationStatus();
    }

    // Commands in order of arrival at the printer ("rx" is the emulator's point of view), resends
    // included. The log is not cleared between runs, so the list covers the whole life of the Rig.
    QStringList received() const
    {
        QStringList commands;
        for (const FrameLogEntry& entry : engine->log().entries())
            if (entry.direction == QLatin1String("rx"))
                commands.append(entry.command);
        return commands;
    }

    // Same filter narrowed to one command, but with whole entries, for checks on payload, sequence
    // number and arrival time.
    QList<FrameLogEntry> receivedEntries(const QString& command) const
    {
        QList<FrameLogEntry> out;
        for (const FrameLogEntry& entry : engine->log().entries())
            if (entry.direction == QLatin1String("rx") && entry.command == command)
                out.append(entry);
        return out;
    }
};

// Text that is not valid JSON gives an empty object rather than an error, so a typo in a literal
// shows up only in what the printer receives.
QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// Each row gets a fresh Rig, so engine counters and logs start anew and tests can expect exact
// numbers such as one X report.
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
    // Puts the driver's queue state back to empty by hand, because commands are queued here
    // directly and the same driver may have run another receipt before. Kept commands or a retry
    // count from that run would otherwise carry over.
    d->m_status.reset();
    d->m_pending.clear();
    d->m_kept.clear();
    d->m_retryCount = 0;
    d->enqueueCommand(Partner::Command::STATUS, {}, Partner::RecoveryPolicy::RetryAutomatically, QString());
    // The line is worth 2 x 3.50 = 7, which is the amount the optional payment below covers in
    // full.
    d->enqueueCommand(Partner::Command::SELL,
                      json(R"({"transaction type":"sell","item type":"DEP","index":1,"name":"Paine","qty":"2","price":"3.50"})"),
                      Partner::RecoveryPolicy::KeepBillLine, QStringLiteral("7"));
    // Without the payment the receipt stays open on the printer, which the cancel and force-close
    // tests need.
    if (withFinalPayment)
        d->enqueueCommand(Partner::Command::PAYMENT, json(R"({"mode":0,"amount":"7"})"),
                          Partner::RecoveryPolicy::KeepPayment, QStringLiteral("0"));
    d->print();
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls the matching _data slot first
// to get the rows. Most tables are just the three links; transportFaults brings its own, and the
// stale-report test runs once, on HID only.
class TestPartnerEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy stores signal arguments as QVariant, so the status type must be registered before
    // the first run() creates a spy.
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
    void hidDrainsStaleReportsAndOpensOnce();
    void transportFaults_data();
    void transportFaults();
    void statusResendsAndPaymentDoesNot_data() { addLinks(); }
    void statusResendsAndPaymentDoesNot();
};

void TestPartnerEndToEnd::statusAndReports()
{
    QFETCH(int, link);
    Rig rig(static_cast<Link>(link));
    QVERIFY2(rig.ready(), qPrintable(rig.error));

    FPCommunicationStatus status = rig.run([](Partner* d) { d->GetPrinterStatus(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    // Both numbers come from the identity the engine starts with, which setIdentity replaces
    // further down.
    QCOMPARE(status.fiscalMemoryNumber, QStringLiteral("4000123456"));
    QCOMPARE(status.serialNumber, QStringLiteral("PT0600012345"));
    QVERIFY(status.warnings.isEmpty());

    status = rig.run([](Partner* d) { d->PrintFiscalReport(Enums::X); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(rig.engine->state().xCount, 1);

    // After this run the log reads T for the plain status, T and R for the X report, and a single
    // R for the Z report.
    status = rig.run([](Partner* d) { d->PrintFiscalReport(Enums::Z); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(rig.engine->state().zCount, 1);
    QCOMPARE(status.zNumber, QString::number(rig.engine->state().zCount));
    // The Z report goes without a status read in front of it.
    QCOMPARE(rig.received(), (QStringList{"T", "T", "R", "R"}));
    // The X report's frame is the first R and the Z report's the last. Payloads are compared byte
    // for byte, so key names and spacing count too.
    QCOMPARE(rig.receivedEntries("R").last().payload, QByteArray(R"({"z mode":"Daily"})"));

    // A printer that is not fiscalised says so on every status.
    rig.engine->setIdentity(QJsonValue(QString()), QJsonValue(QString()), QJsonValue(0));
    status = rig.run([](Partner* d) { d->GetPrinterStatus(); });
    QVERIFY(!status.hasErrors);
    QCOMPARE(status.warnings.size(), 1);
    QVERIFY(status.warnings.first().startsWith(QStringLiteral("Casa Partner raporteaza fisMode=0")));

    // The emulators note badly formed HID reports and HTTP requests on the side. A run can succeed
    // in spite of them, so the lists are checked once all the traffic is done.
    if (rig.hid)
        QVERIFY2(rig.hid->layoutErrors().isEmpty(), qPrintable(rig.hid->layoutErrors().join('|')));
    if (rig.http)
        QVERIFY2(rig.http->requestErrors().isEmpty(), qPrintable(rig.http->requestErrors().join('|')));
}

void TestPartnerEndToEnd::cashInAndOut()
{
    QFETCH(int, link);
    Rig rig(static_cast<Link>(link));
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    rig.engine->setCashCents(10000);

    // Decimal keeps ten decimal places, so raw 125000000000 is 12.5. The engine counts in cents:
    // 10000 + 1250 = 11250.
    FPCommunicationStatus status =
        rig.run([](Partner* d) { d->Monetar(Decimal::fromRaw(125000000000), QStringLiteral("fond")); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(rig.engine->state().cashCents, qint64(11250));

    // Raw -20000000000 is -2, so the drawer goes from 11250 to 11050. The sign chooses the key, RA
    // for cash in and PO for cash out, and the amount itself is sent without a sign: "12.50" and
    // "2".
    status = rig.run([](Partner* d) { d->Monetar(Decimal::fromRaw(-20000000000), QString()); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(rig.engine->state().cashCents, qint64(11050));
    QCOMPARE(rig.received(), (QStringList{"T", "A", "T", "A"}));
    QCOMPARE(rig.receivedEntries("A").first().payload, QByteArray(R"({"RA":"12.50"})"));
    QCOMPARE(rig.receivedEntries("A").last().payload, QByteArray(R"({"PO":"2"})"));

    // Refusals never reach the printer.
    status = rig.run([](Partner* d) { d->Monetar(Decimal(6000), QString()); });
    // The count stays at the four frames of the two accepted runs, so not even the status read
    // went out for the refused amount.
    QCOMPARE(int(status.error), 8);
    QCOMPARE(rig.received().size(), 4);
}

void TestPartnerEndToEnd::receiptCancelAndClose()
{
    QFETCH(int, link);
    Rig rig(static_cast<Link>(link));
    QVERIFY2(rig.ready(), qPrintable(rig.error));

    FPCommunicationStatus status = rig.run([](Partner* d) { queueReceipt(d, false); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QVERIFY(rig.engine->state().receiptOpen);
    // The queued receipt has no payment and is still open here, so the void has something to
    // cancel.
    status = rig.run([](Partner* d) { d->CancelFiscalBill(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QVERIFY(!rig.engine->state().receiptOpen);
    QCOMPARE(rig.engine->state().voidCount, 1);

    status = rig.run([](Partner* d) { queueReceipt(d, false); });
    QVERIFY(!status.hasErrors);
    status = rig.run([](Partner* d) { d->ForceClose(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QVERIFY(!rig.engine->state().receiptOpen);
    // Two separate engine counters feed these fields: the fiscal receipts give receiptNumber, the
    // count of all receipts gives docNumber.
    QCOMPARE(status.receiptNumber, QString::number(rig.engine->state().fiscalReceiptNo));
    QCOMPARE(status.docNumber, QString::number(rig.engine->state().allReceiptNo));
    // A forced close is a payment command with mode 3 and no amount.
    QCOMPARE(rig.receivedEntries("P").last().payload, QByteArray(R"({"mode":3})"));
}

void TestPartnerEndToEnd::deviceErrorsAndPaperOut()
{
    QFETCH(int, link);
    Rig rig(static_cast<Link>(link));
    QVERIFY2(rig.ready(), qPrintable(rig.error));

    // The number says which arrival of the command gets the fault: 1 is the first A this engine
    // sees, while 0, used in other tests, hits each arrival. The driver reports any of these
    // device codes as error 1 and puts the device's meaning in the text.
    rig.engine->faults().add(QStringLiteral("A"), 1, {QStringLiteral("deviceError"), {{"code", 17}}});
    FPCommunicationStatus status = rig.run([](Partner* d) { d->Monetar(Decimal(10), QString()); });
    QCOMPARE(int(status.error), 1);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Depasire suma R/A")});
    QCOMPARE(rig.receivedEntries("A").size(), 1);

    // With asText set on the fault the outcome must be of the same kind: error 1 and the text that
    // belongs to the code.
    rig.engine->faults().add(QStringLiteral("V"), 1,
                             {QStringLiteral("deviceError"), {{"code", 239}, {"asText", true}}});
    status = rig.run([](Partner* d) { d->CancelFiscalBill(); });
    QCOMPARE(int(status.error), 1);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Capac deschis")});

    // Attempts count per command over the device's life: the cash run sent one status already.
    const int statusesBefore = rig.engine->arrivals('T');
    rig.engine->faults().add(QStringLiteral("T"), statusesBefore + 1, {QStringLiteral("deviceError"), {{"code", 150}}});
    status = rig.run([](Partner* d) { d->GetPrinterStatus(); });
    // Codes 17 and 239 came back as texts of their own; 150 has none, so the message carries the
    // number itself.
    QCOMPARE(status.errors, QStringList{QStringLiteral("Eroare Partner necunoscuta (cod 150).")});
    // A device error is never resent, even for a status.
    QCOMPARE(rig.engine->arrivals('T'), statusesBefore + 1);

    // Lack of paper has its own result, error 11 with the paperOut flag, and the command that met
    // it is kept in the driver.
    rig.engine->setPaperOut(true);
    status = rig.run([](Partner* d) { d->PrintFiscalReport(Enums::X); });
    QCOMPARE(int(status.error), 11);
    QVERIFY(status.paperOut);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Lipsa hartie")});
    QCOMPARE(status.info.size(), 1);
    QCOMPARE(rig.driver->m_kept.size(), 1);

    rig.engine->setPaperOut(false);
    // Having paper again does not make the kept command repeatable: Continue() refuses with error
    // 8, empties the kept list and sends nothing, which the unchanged frame count proves.
    const int before = rig.received().size();
    status = rig.run([](Partner* d) { d->Continue(); });
    QCOMPARE(int(status.error), 8);
    QVERIFY(rig.driver->m_kept.isEmpty());
    QCOMPARE(rig.received().size(), before);
}

void TestPartnerEndToEnd::finalPaymentCheck()
{
    QFETCH(int, link);
    Rig rig(static_cast<Link>(link));
    QVERIFY2(rig.ready(), qPrintable(rig.error));

    // The payment of 7 covers the whole receipt, so the printer closes it and the answer brings
    // the receipt number.
    FPCommunicationStatus status = rig.run([](Partner* d) { queueReceipt(d, true); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QVERIFY(!status.receiptNumber.isEmpty());
    QCOMPARE(status.receiptNumber, QString::number(rig.engine->state().fiscalReceiptNo));

    // The device prints the receipt but its answer lacks the numbers.
    rig.engine->faults().add(QStringLiteral("P"), 0,
                             {QStringLiteral("reply"), {{"body", QByteArray(R"({"err":0})")}, {"execute", true}}});
    // The first receipt already used up one P arrival, but the fault was added with 0 and so hits
    // this one as well. With execute set, the engine carries out the payment and only the answer
    // is replaced.
    status = rig.run([](Partner* d) { queueReceipt(d, true); });
    // An answer with err 0 is not enough for the final payment: without a receipt number the run
    // ends in error 8. Nothing is kept, so Continue() cannot send a payment that the printer has
    // already taken.
    QCOMPARE(int(status.error), 8);
    QCOMPARE(status.errors.size(), 1);
    QVERIFY(status.errors.first().startsWith(QStringLiteral("Partner nu a confirmat inchiderea bonului")));
    QVERIFY(rig.driver->m_kept.isEmpty());
    status = rig.run([](Partner* d) { d->Continue(); });
    QCOMPARE(status.errors, QStringList{QStringLiteral("Nu exista nicio comanda Partner care poate fi continuata.")});
}

void TestPartnerEndToEnd::hidDrainsStaleReportsAndOpensOnce()
{
    Rig rig(Link::Hid);
    QVERIFY(rig.ready());
    // The first run opens the device, so the reports queued next lie in a handle that is already
    // in use.
    QVERIFY(!rig.run([](Partner* d) { d->GetPrinterStatus(); }).hasErrors);
    // A late reply of an earlier command, still waiting in the device.
    for (const QByteArray& report :
         PartnerEmulatorHid::inputReports(PartnerEmulatorFrame::build(0, 'T', R"({"err":0,"fisNum":"stale"})")))
        rig.hid->queueInputReport(report);
    // The queued reply is a well-formed T answer with err 0, so it could pass for a good status.
    // The driver has to empty the input before it writes: staleAtWrite() must be 0 and the number
    // must be the engine's, not "stale".
    const FPCommunicationStatus status = rig.run([](Partner* d) { d->GetPrinterStatus(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(status.fiscalMemoryNumber, QStringLiteral("4000123456"));
    QCOMPARE(rig.hid->staleAtWrite(), 0);
    // The device stays open between runs.
    QCOMPARE(rig.hid->callCount(QStringLiteral("openPath")), 1);
    QCOMPARE(rig.hid->callCount(QStringLiteral("open")), 0);
    QCOMPARE(rig.hid->callCount(QStringLiteral("countDevices")), 0);
}

void TestPartnerEndToEnd::transportFaults_data()
{
    QTest::addColumn<int>("link");
    // Either the command letter whose answer the engine spoils, or the name of a HID call (read,
    // write, init, openPath) that the HID object makes fail.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariantMap>("args");
    // Expected error number, with 0 for success. In the rows below, 2 is a bad check value or
    // escape, 3 a wrong sequence or command, 4 a time-out, 5 a failed write, 6 a connection
    // failure and 7 a malformed answer.
    QTest::addColumn<int>("code");
    // An empty text on a failing row means that the wording is not checked.
    QTest::addColumn<QString>("error");

    const int serial = int(Link::Serial);
    const int hid = int(Link::Hid);
    const int http = int(Link::Http);
    const QString tooShort = QStringLiteral("Raspunsul protocolului este prea scurt.");
    const QString V = QStringLiteral("V");
    // The serial scan stops at the first end byte, so every unusable frame there reads as too short.
    QTest::newRow("serial noise") << serial << V << "noise" << QVariantMap() << 0 << QString();
    QTest::newRow("serial split") << serial << V << "split" << QVariantMap() << 0 << QString();
    // The second answer, with err 13, follows the good one directly. The run must still succeed,
    // so it must not be taken as the result of this command.
    QTest::newRow("serial joined") << serial << V << "joined" << QVariantMap{{"second", R"({"err":13})"}} << 0
                                   << QString();
    // 100 ms is well inside the 400 ms that transportFaults allows, so a late answer is still a
    // good one.
    QTest::newRow("serial delay") << serial << V << "delay" << QVariantMap{{"delayMs", 100}} << 0 << QString();
    QTest::newRow("serial wrong sequence") << serial << V << "wrongSequence" << QVariantMap() << 3
                                           << QStringLiteral("Numarul de secventa din raspuns este diferit.");
    QTest::newRow("serial wrong command") << serial << V << "wrongCommand" << QVariantMap() << 3
                                          << QStringLiteral("Comanda din raspuns este diferita.");
    QTest::newRow("serial bad check bytes") << serial << V << "badChecksum" << QVariantMap() << 2
                                            << QStringLiteral("Suma de control a raspunsului este invalida.");
    QTest::newRow("serial bad escape") << serial << V << "badEscape" << QVariantMap() << 2
                                       << QStringLiteral("Secventa de escapare SLIP este invalida.");
    QTest::newRow("serial leading end byte") << serial << V << "leadingEnd" << QVariantMap() << 7 << tooShort;
    // The 400 in this text is the time-out transportFaults gives the Rig; change both together.
    QTest::newRow("serial silence") << serial << V << "silence" << QVariantMap() << 4
                                    << QStringLiteral("Imprimanta Partner nu a raspuns in 400 ms.");
    // Qt reports the hang-up as a resource error (code 6) or as read errors, which are not taken for a
    // closed port, so the run then ends by time-out; -1 accepts either.
    QTest::newRow("serial closed master") << serial << V << "closeMaster" << QVariantMap() << -1 << QString();

    // Rows keyed V spoil the engine's frame, which then reaches the driver in intact HID reports.
    // The rows keyed by a call name break the HID layer itself.
    QTest::newRow("hid wrong sequence") << hid << V << "wrongSequence" << QVariantMap() << 3
                                        << QStringLiteral("Numarul de secventa din raspuns este diferit.");
    QTest::newRow("hid wrong command") << hid << V << "wrongCommand" << QVariantMap() << 3
                                       << QStringLiteral("Comanda din raspuns este diferita.");
    QTest::newRow("hid bad check bytes") << hid << V << "badChecksum" << QVariantMap() << 2
                                         << QStringLiteral("Suma de control a raspunsului este invalida.");
    QTest::newRow("hid bad escape") << hid << V << "badEscape" << QVariantMap() << 2
                                    << QStringLiteral("Secventa de escapare SLIP este invalida.");
    QTest::newRow("hid silence") << hid << V << "silence" << QVariantMap() << 4
                                 << QStringLiteral("Imprimanta Partner nu a raspuns prin USB HID in 400 ms.");
    QTest::newRow("hid read time-out") << hid << "read" << "timeout" << QVariantMap() << 4
                                       << QStringLiteral("Imprimanta Partner nu a raspuns prin USB HID in 400 ms.");
    QTest::newRow("hid report too short") << hid << "read" << "tooShort" << QVariantMap() << 7
                                          << QStringLiteral("Pachetul USB HID Partner este prea scurt.");
    QTest::newRow("hid length 62") << hid << "read" << "badLength" << QVariantMap() << 7
                                   << QStringLiteral("Lungimea pachetului USB HID Partner este invalida.");
    // A stated length can also be wrong for the size of the report: 10 in a report of 12 bytes is
    // refused with the same text.
    QTest::newRow("hid length 10 in 12 bytes") << hid << "read" << "badLength"
                                               << QVariantMap{{"length", 10}, {"bytes", 12}} << 7
                                               << QStringLiteral("Lungimea pachetului USB HID Partner este invalida.");
    QTest::newRow("hid read error") << hid << "read" << "fail" << QVariantMap() << 6 << QString();
    QTest::newRow("hid short write") << hid << "write" << "short" << QVariantMap() << 5 << QString();
    QTest::newRow("hid write error") << hid << "write" << "fail" << QVariantMap() << 5 << QString();
    // Init and open failures end before any report is written, yet they share code 6 with a failed
    // read, so transportFaults expects the uncertainty notice for them too.
    QTest::newRow("hid init fails") << hid << "init" << "fail" << QVariantMap() << 6
                                    << QStringLiteral("Nu s-a putut initializa libraria USB HID.");
    QTest::newRow("hid open fails") << hid << "openPath" << "fail" << QVariantMap() << 6
                                    << QStringLiteral("Nu s-a putut deschide imprimanta Partner prin USB HID. "
                                                      "Verificati conexiunea sau selectati din nou dispozitivul USB.");

    QTest::newRow("http silence") << http << V << "silence" << QVariantMap() << 4
                                  << QStringLiteral("Imprimanta Partner nu a raspuns in 400 ms.");
    QTest::newRow("http 500") << http << V << "status" << QVariantMap{{"code", 500}, {"body", QByteArray("oops")}}
                              << 6 << QStringLiteral("Eroare HTTP Partner (status 500). Raspuns: oops");
    // Pieces of 3 and 4 bytes cut through the JSON, so the chunks have to be joined before
    // parsing.
    QTest::newRow("http chunked") << http << V << "chunked" << QVariantMap{{"sizes", QVariantList{3, 4}}} << 0
                                  << QString();
    // HTTP header names are case-insensitive, so the chunked body must be recognised in capitals
    // too.
    QTest::newRow("http chunked upper case") << http << V << "chunked"
                                             << QVariantMap{{"header", "TRANSFER-ENCODING: CHUNKED"}} << 0 << QString();
    // A chunked body ends only with its zero-length chunk; without it the answer counts as
    // incomplete.
    QTest::newRow("http chunked without the last chunk")
        << http << V << "chunked" << QVariantMap{{"final", false}} << 7
        << QStringLiteral("Corpul chunked al raspunsului HTTP Partner este incomplet.");
    // Here the closing of the connection marks the end of the body and is no error, unlike in the
    // truncated row that follows.
    QTest::newRow("http close-delimited") << http << V << "closeDelimited" << QVariantMap() << 0 << QString();
    QTest::newRow("http truncated") << http << V << "truncate" << QVariantMap() << 7
                                    << QStringLiteral("Corpul raspunsului HTTP Partner este incomplet.");
    QTest::newRow("http split") << http << V << "split" << QVariantMap() << 0 << QString();
    QTest::newRow("http extra bytes") << http << V << "extraBytes" << QVariantMap{{"bytes", QByteArray("junk")}} << 0
                                      << QString();
    QTest::newRow("http no status") << http << V << "noStatus" << QVariantMap() << 7
                                    << QStringLiteral("Raspunsul HTTP Partner nu contine un cod de stare valid.");
    QTest::newRow("http close before head") << http << V << "closeBeforeHead" << QVariantMap{{"partial", 5}} << 6
                                            << QString();
    // The answer has to be taken as complete by its own content, since the connection does not
    // close to mark the end.
    QTest::newRow("http kept open") << http << V << "keepOpen" << QVariantMap() << 0 << QString();
}

void TestPartnerEndToEnd::transportFaults()
{
    QFETCH(int, link);
    QFETCH(QString, key);
    QFETCH(QString, kind);
    QFETCH(QVariantMap, args);
    QFETCH(int, code);
    QFETCH(QString, error);

    // The table's time-out texts name 400 ms. The closeMaster row checks no text, so it can have
    // 1500 ms, which leaves the hang-up more time to be reported before the time-out ends the run.
    Rig rig(static_cast<Link>(link), kind == QLatin1String("closeMaster") ? 1500 : 400);
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    const EmulatorFault fault{kind, args};
    // Only HID rows with a call name go to the HID object; a V fault belongs to the engine on all
    // three links. The 0 makes the fault hit each arrival or call.
    if (rig.hid && key != QLatin1String("V"))
        rig.hid->faults().add(key, 0, fault);
    else
        rig.engine->faults().add(key, 0, fault);

    // A void is never resent: each fault is met exactly once.
    const FPCommunicationStatus status = rig.run([](Partner* d) { d->CancelFiscalBill(); });
    // Takes over the code that came back, 4 or 6, so the checks below work unchanged; both lie in
    // the range that calls for the uncertainty notice.
    if (code < 0) {
        QVERIFY2(status.error == FPCommunicationError::ConnectionFailed
                     || status.error == FPCommunicationError::ResponseTimeout,
                 qPrintable(status.errors.join('|')));
        code = int(status.error);
    }
    QCOMPARE(int(status.error), code);
    // With a V fault or a success the void must have arrived exactly once. For faults in HID calls
    // the value is compared with itself and so demands nothing, because a failed open or write
    // stops the void while a failed read comes after it.
    QCOMPARE(rig.engine->arrivals('V'), key == QLatin1String("V") || code == 0 ? 1 : rig.engine->arrivals('V'));
    if (code == 0) {
        QVERIFY2(status.errors.isEmpty(), qPrintable(status.errors.join('|')));
        return;
    }
    QCOMPARE(status.errors.size(), 1);
    if (!error.isEmpty())
        QCOMPARE(status.errors.first(), error);
    // The failed void stays with the driver as the one kept command.
    QCOMPARE(rig.driver->m_kept.size(), 1);
    // Any failure after the command went out may hide a command the device carried out.
    QCOMPARE(status.info.contains(uncertainInfo), code >= 2 && code <= 7);
}

void TestPartnerEndToEnd::statusResendsAndPaymentDoesNot()
{
    QFETCH(int, link);
    // Short, because four attempts run in full: about 4 x 150 ms of waiting plus delays of 200,
    // 400 and 600 ms make 1800 ms, far below the 15 s limit in run().
    const int timeout = 150;
    // The resend delays keep their real values.
    Rig rig(static_cast<Link>(link), timeout, Partner::Timing().retryStepMs);
    QVERIFY2(rig.ready(), qPrintable(rig.error));

    const EmulatorFault silence{QStringLiteral("silence"), {}};
    rig.engine->faults().add(QStringLiteral("T"), 0, silence);
    FPCommunicationStatus status = rig.run([](Partner* d) { d->GetPrinterStatus(); });
    QCOMPARE(int(status.error), 4);
    QCOMPARE(status.errors.size(), 1);
    // A status read changes nothing on the printer, so its failure brings no warning about a
    // command that may have been carried out.
    QVERIFY(status.info.isEmpty());
    const QList<FrameLogEntry> sent = rig.receivedEntries("T");
    // One first attempt and three resends, each logged by the emulator although it stays silent.
    QCOMPARE(sent.size(), 4);
    for (int resend = 1; resend < sent.size(); ++resend) {
        // The delay grows by 200 ms per resend and comes on top of the time-out, less 20 ms for
        // timer inaccuracy. Resend 1 must come at least 200 + 150 - 20 = 330 ms after the first
        // attempt and resend 3 at least 730 ms after resend 2; on HID the limits are 180 and 580
        // ms.
        const qint64 gap = sent.at(resend).elapsedMs - sent.at(resend - 1).elapsedMs;
        // USB HID reads return at once in the adapter, so only the resend delay is certain there.
        const qint64 least = resend * 200 + (rig.hid ? 0 : timeout) - 20;
        QVERIFY2(gap >= least, qPrintable(QStringLiteral("resend %1 after %2 ms").arg(resend).arg(gap)));
    }
    // A resend is a new frame with the next sequence number, not a copy of the old one. The number
    // is one byte and wraps: a first frame with 254 gives (254 + 3) % 256 = 1 for the fourth.
    if (rig.serial)
        QCOMPARE(sent.at(3).sequence, (sent.at(0).sequence + 3) % 256);

    // Lifts the silence from T, so that only the payment goes unanswered in the next run.
    rig.engine->faults().clear();
    rig.engine->faults().add(QStringLiteral("P"), 0, silence);
    status = rig.run([](Partner* d) { d->ForceClose(); });
    // A first resend would come 200 ms after the time-out, so 300 ms is long enough for a wrongly
    // repeated payment to show up in the log.
    QTest::qWait(300);
    QCOMPARE(rig.receivedEntries("P").size(), 1);
    QCOMPARE(int(status.error), 4);
    QCOMPARE(status.info, QStringList{uncertainInfo});
    // The printer may have closed the receipt without its answer getting through, so the driver
    // must also remember the doubt after the run has ended.
    QVERIFY(rig.driver->m_resultUncertain);
}

// The tests need an event loop but no windows, so a QCoreApplication is enough. The moc include
// after it is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPartnerEndToEnd)
#include "tst_partnerendtoend.moc"

/*
 * Drives the Partner driver against a scripted local HTTP server and compares what it queues,
 * sends, reports and keeps. Operations fill m_pending and return, and the run starts when the
 * event loop turns; it ends with one printCompleted that carries the status, the driver name and
 * the request id. After a failure, commands may stay in m_kept, where Continue picks them up and
 * the next ordinary operation clears them. The tests read and set these members directly, so
 * renaming them or changing when they are cleared breaks tests here. Most cases go through
 * makeDriver for a LAN driver with short delays and runOnce to perform one operation and wait for
 * its end.
 */
#include "partner.h"
#include "scriptedhttpserver.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace QOrvaneFiscalPrinter;
using Reply = ScriptedHttpServer::Reply;
using Command = Partner::Command;
using Policy = Partner::RecoveryPolicy;
using Decimal = dec::decimal<10, dec::half_up_round_policy>;

namespace {

// Expected in status.info when a cash movement or payment got no answer. It is compared as a whole
// string, so any change to the driver's wording must be repeated here; the same holds for the
// other texts below.
const QString uncertainInfo =
    QStringLiteral("Nu se poate stabili sigur daca ultima comanda a fost executata. Verificati bonul si starea "
                   "imprimantei inainte de Continua, pentru a evita dublarea comenzii.");
// Expected in status.info only together with error 11, the paper-out result.
const QString paperOutInfo =
    QStringLiteral("Schimbati rola de hartie si verificati bonul: Partner poate continua singur tiparirea. Tallomer "
                   "nu va retransmite automat comanda cu rezultat incert, pentru a evita dublarea.");
// Expected as a warning, not an error: a reply with fisMode 0, as number or text, still completes
// with code 0.
const QString fisModeWarning =
    QStringLiteral("Casa Partner raporteaza fisMode=0 si nu are identificatori fiscali programati. Comenzile pot "
                   "functiona in regim de test, dar documentele tiparite nu trebuie considerate fiscale pana la "
                   "confirmarea fiscalizarii.");
// Expected as an error with code 8 when the final payment is answered without an error but also
// without a receipt number. Such a reply is not taken as proof that the receipt was closed.
const QString unconfirmedPayment =
    QStringLiteral("Partner nu a confirmat inchiderea bonului: plata finala a fost trimisa, dar raspunsul nu contine "
                   "numarul bonului. Verificati pe aparat suma ramasa si documentul tiparit. Nu trimiteti un bon nou "
                   "si nu retransmiteti plata fara verificare.");

// Builds a LAN driver for this machine. The resend step defaults to 10 ms so that failing runs
// finish quickly; tests that measure or interrupt the resend delay pass their own. Tests that
// expect no traffic at all pass port 1 and start no server.
std::unique_ptr<Partner> makeDriver(quint16 port, int responseTimeoutMs = 3000, int retryStepMs = 10)
{
    QOrvaneConnectionInfo::LanConnectionInfo info;
    info.host = QStringLiteral("127.0.0.1");
    info.port = port;
    auto driver = std::make_unique<Partner>(QStringLiteral("Casa"), info, 48, nullptr);
    Partner::Timing timing;
    timing.responseTimeoutMs = responseTimeoutMs;
    timing.retryStepMs = retryStepMs;
    driver->setTiming(timing);
    return driver;
}

// Runs one operation and returns the status of its first printCompleted. The spy's wait only
// counts signals that arrive after it starts, so the operation must finish through the event loop;
// a completion emitted inside operation() would run into the 15 second limit. On timeout it
// returns a default status and leaves completions untouched, so callers that pass it should
// initialise it.
FPCommunicationStatus runOnce(Partner* driver, const std::function<void()>& operation, int* completions = nullptr)
{
    QSignalSpy done(driver, &Partner::printCompleted);
    operation();
    if (!done.wait(15000))
        return {};
    // Keeps the loop turning a little longer so that a wrongly repeated completion would be
    // counted too.
    QTest::qWait(30);
    if (completions)
        *completions = int(done.size());
    return done.first().at(0).value<FPCommunicationStatus>();
}

// Turns literal text into a payload object. Malformed text gives an empty object without any
// error, so a typo in a literal shows up only as a wrong request.
QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// One queue entry as the driver should have built it. The payload is the exact serialised text, so
// key spelling, number formatting and spacing count.
struct Expected
{
    Command command;
    QByteArray payload;
    Policy policy;
    QString label;
};

} // namespace

// Stands outside the anonymous namespace because the macro specialises a Qt template and must be
// used at global scope. It lets QList<Expected> travel through the test data table.
Q_DECLARE_METATYPE(Expected)

class TestPartnerEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void operationsQueue_data();
    void operationsQueue();
    void refusalEndsAtOnceWithoutPrintBegin();
    void sequenceWrapsAfter256Frames();
    void replyDecoding_data();
    void replyDecoding();
    void statusTimingOutIsSentFourTimes();
    void statusRecoversOnResend();
    void paymentTimingOutIsNotResentAndUncertain();
    void continueLeavesOutTheCommandOfUnknownOutcome();
    void continueAfterPaperOutRefusesAndEmptiesKept();
    void continueWithNothingKeptRefuses();
    void continueDoesNotResetResendCounter();
    void deviceErrorMidRunKeepsFailedAndUnsent();
    void unconfirmedFinalPaymentKeepsNothing();
    void nextOperationForgetsKeptCommands();
    void warningsAndRequestId();
    void closeConnectionCancelsPendingResend();
    void closeConnectionDuringRunEmitsNothing();
    void bluetoothRunFails();
    void runsOnAWorkerThread();
};

// Runs once before the other slots. The spies store the status as a QVariant, which needs the type
// to be known to the meta-type system.
void TestPartnerEngine::initTestCase()
{
    qRegisterMetaType<FPCommunicationStatus>();
}

// Each row gives an operation, the queue it should leave behind and the refusal text. A refused
// operation has an empty queue and a text; an accepted one has a queue and an empty text.
void TestPartnerEngine::operationsQueue_data()
{
    QTest::addColumn<std::function<void(Partner*)>>("operation");
    QTest::addColumn<QList<Expected>>("expected");
    QTest::addColumn<QString>("refusal");

    // The status read that goes ahead of cash movements and the X, D and G reports. It is the only
    // entry here with RetryAutomatically, since repeating a read cannot print or pay twice.
    const Expected status{Command::STATUS, "{}", Policy::RetryAutomatically, QString()};
    // Takes the raw fixed-point value, not the amount, so that rows can hit amounts a double could
    // not hold exactly. The second argument of Monetar is expected to leave no trace in the
    // payload.
    const auto monetar = [](qint64 raw) {
        return std::function<void(Partner*)>(
            [raw](Partner* d) { d->Monetar(Decimal::fromRaw(raw), QStringLiteral("ignored")); });
    };
    // Expected queue for an accepted cash movement: the status read, then one CASH_IN_OUT. The
    // object holds RA for a positive amount or PO for a negative one, with the absolute value as
    // text.
    const auto cash = [&](const QByteArray& object) {
        return QList<Expected>{status, {Command::CASH_IN_OUT, object, Policy::KeepDefault, QString()}};
    };
    // Raw value of 1. With ten decimal places it is 10000000000, so 5000 units make
    // 50000000000000, which fits easily in qint64.
    const qint64 unit = Decimal::scale;

    QTest::newRow("status") << std::function<void(Partner*)>([](Partner* d) { d->GetPrinterStatus(); })
                            << QList<Expected>{status} << QString();
    QTest::newRow("cash 0") << monetar(0) << QList<Expected>{}
                            << QStringLiteral("Valoarea adaugarii sau retragerii trebuie sa fie diferita de zero.");
    QTest::newRow("cash 5000") << monetar(5000 * unit) << cash(R"({"RA":"5000"})") << QString();
    QTest::newRow("cash -5000") << monetar(-5000 * unit) << cash(R"({"PO":"5000"})") << QString();
    // One raw step above the limit. It would round to 5000 at two decimals, yet it must be
    // refused, so the limit is checked on the exact amount and before rounding.
    QTest::newRow("cash 5000.0000000001") << monetar(5000 * unit + 1) << QList<Expected>{}
                                          << QStringLiteral("Valoarea absoluta trebuie sa fie mai mica sau egala cu 5000.");
    QTest::newRow("cash -5000.0000000001") << monetar(-5000 * unit - 1) << QList<Expected>{}
                                           << QStringLiteral("Valoarea absoluta trebuie sa fie mai mica sau egala cu 5000.");
    // Rounding works on the size of the amount: -12.345 becomes 12.35 under PO, away from zero.
    QTest::newRow("cash -12.345") << monetar(-123450000000) << cash(R"({"PO":"12.35"})") << QString();
    QTest::newRow("cash 7") << monetar(7 * unit) << cash(R"({"RA":"7"})") << QString();
    // Whole amounts are written without decimals and others with two, so 7 gives "7" while 7.5
    // gives "7.50".
    QTest::newRow("cash 7.5") << monetar(75000000000) << cash(R"({"RA":"7.50"})") << QString();
    QTest::newRow("cash 0.05") << monetar(500000000) << cash(R"({"RA":"0.05"})") << QString();
    QTest::newRow("cash 12.05") << monetar(120500000000) << cash(R"({"RA":"12.05"})") << QString();
    // Raw 40000000 is 0.004. The zero check sees a non-zero amount and accepts it, and only the
    // formatting rounds it to "0".
    QTest::newRow("cash 0.004 rounds to 0") << monetar(40000000) << cash(R"({"RA":"0"})") << QString();
    // Rounding comes before the choice between whole and two-decimal form: 2.995 becomes 3.00 and
    // is then written as "3", not "3.00".
    QTest::newRow("cash 2.995 rounds up") << monetar(29950000000) << cash(R"({"RA":"3"})") << QString();

    const auto report = [](Enums::FiscalReportType type) {
        return std::function<void(Partner*)>([type](Partner* d) { d->PrintFiscalReport(type); });
    };
    QTest::newRow("X") << report(Enums::X)
                       << QList<Expected>{status, {Command::PRINT_REPORT, R"({"x mode":"Daily"})", Policy::KeepDefault, {}}}
                       << QString();
    // Unlike the other reports, Z is queued alone, so the first request of that run is the report
    // itself. The reply decoding test relies on this to feed it a single reply.
    QTest::newRow("Z without status")
        << report(Enums::Z) << QList<Expected>{{Command::PRINT_REPORT, R"({"z mode":"Daily"})", Policy::KeepDefault, {}}}
        << QString();
    QTest::newRow("D") << report(Enums::D)
                       << QList<Expected>{status, {Command::PRINT_REPORT, R"({"x mode":"Depart"})", Policy::KeepDefault, {}}}
                       << QString();
    QTest::newRow("G") << report(Enums::G)
                       << QList<Expected>{status, {Command::PRINT_REPORT, R"({"x mode":"Group"})", Policy::KeepDefault, {}}}
                       << QString();
    QTest::newRow("E refused") << report(Enums::E) << QList<Expected>{}
                               << QStringLiteral("Raportul solicitat nu este suportat de Partner 200/600.");
    // A value cast from outside the handled report types must end in the same refusal as E rather
    // than fall through to some default report.
    QTest::newRow("unknown type refused") << report(Enums::FiscalReportType(0)) << QList<Expected>{}
                                          << QStringLiteral("Raportul solicitat nu este suportat de Partner 200/600.");
    QTest::newRow("interval refused")
        << std::function<void(Partner*)>([](Partner* d) {
               d->PrintFiscalReportInterval(Enums::DETALIAT, QDate(2026, 1, 1), QDate(2026, 2, 1));
           })
        << QList<Expected>{}
        << QStringLiteral("Raportul fiscal periodic pe interval de date nu este definit de protocolul Partner 200/600 "
                          "FP V1.0.0.2.");
    QTest::newRow("cancel") << std::function<void(Partner*)>([](Partner* d) { d->CancelFiscalBill(); })
                            << QList<Expected>{{Command::ALL_VOID, "{}", Policy::KeepDefault, {}}} << QString();
    // ForceClose and ForcePay must queue the very same payment: mode 3 without an amount, under
    // the label "0". There is no status read ahead of it.
    const QList<Expected> close{{Command::PAYMENT, R"({"mode":3})", Policy::KeepPayment, QStringLiteral("0")}};
    QTest::newRow("force close") << std::function<void(Partner*)>([](Partner* d) { d->ForceClose(); }) << close
                                 << QString();
    QTest::newRow("force pay") << std::function<void(Partner*)>([](Partner* d) { d->ForcePay(); }) << close
                               << QString();
}

// Checks the queue between the call and the first turn of the event loop. Port 1 is never
// contacted, because the driver is closed before the loop runs.
void TestPartnerEngine::operationsQueue()
{
    QFETCH(std::function<void(Partner*)>, operation);
    QFETCH(QList<Expected>, expected);
    QFETCH(QString, refusal);

    auto driver = makeDriver(1);
    QSignalSpy done(driver.get(), &Partner::printCompleted);
    // Leftovers of an earlier failed run must not survive a new operation.
    driver->m_kept.append(Partner::PendingCommand());
    driver->m_validationWarnings.append(QStringLiteral("old"));
    operation(driver.get());

    // Nothing has been sent yet: the queue is only filled until the event loop turns.
    QCOMPARE(driver->m_pending.size(), expected.size());
    // The size comparison above returns from the test on a mismatch, so indexing both lists by i
    // stays in range. Order matters: a status read placed after its command would fail here.
    for (int i = 0; i < expected.size(); ++i) {
        const Partner::PendingCommand& entry = driver->m_pending.at(i);
        QCOMPARE(entry.command, expected.at(i).command);
        QCOMPARE(entry.payload, expected.at(i).payload);
        QCOMPARE(entry.policy, expected.at(i).policy);
        QCOMPARE(entry.label, expected.at(i).label);
    }
    QVERIFY(driver->m_kept.isEmpty());
    QVERIFY(driver->m_validationWarnings.isEmpty());
    // A refusal is already recorded in m_status at this point, although its printCompleted is
    // still to come.
    QCOMPARE(driver->m_status.hasErrors, !refusal.isEmpty());
    if (!refusal.isEmpty()) {
        QCOMPARE(driver->m_status.errors, QStringList{refusal});
        QCOMPARE(int(driver->m_status.error), 8);
    }
    // Even a refusal must not complete inside the call; a caller that connects or waits after
    // calling would otherwise miss the signal.
    QCOMPARE(done.size(), 0);
    driver->CloseConnection();
}

// A refused operation still owes its caller a completion with the right request id, but printBegin
// belongs to actual sending and must stay silent. The default Decimal is zero, which Monetar
// refuses.
void TestPartnerEngine::refusalEndsAtOnceWithoutPrintBegin()
{
    auto driver = makeDriver(1);
    driver->m_requestId = 17;
    QSignalSpy begins(driver.get(), &Partner::printBegin);
    QSignalSpy done(driver.get(), &Partner::printCompleted);
    driver->Monetar(Decimal(), QString());
    QVERIFY(done.wait(2000));
    QTest::qWait(20);
    QCOMPARE(done.size(), 1);
    QCOMPARE(begins.size(), 0);
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Casa"));
    QCOMPARE(done.first().at(2).toInt(), 17);
    // The id belongs to one run only. Going back to -1 keeps it from being reported again by a
    // later operation.
    QCOMPARE(driver->m_requestId, -1);
}

// The counter starts at 0 and uses the full quint8 range: calls 1 to 256 give 0 to 255, and call
// 257 gives 0 again.
void TestPartnerEngine::sequenceWrapsAfter256Frames()
{
    auto driver = makeDriver(1);
    const quint8 first = driver->getNextSequence();
    QCOMPARE(first, quint8(0));
    for (int i = 1; i < 256; ++i)
        QCOMPARE(driver->getNextSequence(), quint8(i));
    QCOMPARE(driver->getNextSequence(), first);
}

// Each row sends one reply to one operation. The field column holds the value to be found in the
// memory number, receipt number or Z number, depending on the operation.
void TestPartnerEngine::replyDecoding_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QString>("field");

    // The order of these names matters: they are stored as 0, 1 and 2, and replyDecoding compares
    // against those plain numbers.
    enum { Status, Close, Z };
    const QStringList none;
    QTest::newRow("err 0") << int(Status) << QByteArray(R"({"err":0})") << 0 << none << none << QString();
    // A missing err counts as success. This differs from an err that is present but null, which a
    // row further down expects to be an error.
    QTest::newRow("no err") << int(Status) << QByteArray(R"({"fisMode":1})") << 0 << none << none << QString();
    QTest::newRow("err text 0") << int(Status) << QByteArray(R"({"err":"0"})") << 0 << none << none << QString();
    QTest::newRow("paper out number") << int(Status) << QByteArray(R"({"err":224})") << 11
                                      << QStringList{QStringLiteral("Lipsa hartie")} << none << QString();
    QTest::newRow("paper out text") << int(Status) << QByteArray(R"({"err":"224"})") << 11
                                    << QStringList{QStringLiteral("Lipsa hartie")} << none << QString();
    QTest::newRow("known code") << int(Status) << QByteArray(R"({"err":40})") << 1
                                << QStringList{QStringLiteral(
                                       "Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z.")}
                                << none << QString();
    QTest::newRow("unknown code") << int(Status) << QByteArray(R"({"err":999})") << 1
                                  << QStringList{QStringLiteral("Eroare Partner necunoscuta (cod 999).")} << none
                                  << QString();
    // A value that cannot be read as a whole number must never pass as 0. It is reported as an
    // unknown error with its text shown, and so are 1.5, null and false.
    QTest::newRow("err not a number") << int(Status) << QByteArray(R"({"err":"abc","fisNum":"1"})") << 1
                                      << QStringList{QStringLiteral("Eroare Partner necunoscuta (cod abc).")} << none
                                      << QString();
    QTest::newRow("err with a fraction") << int(Status) << QByteArray(R"({"err":1.5})") << 1
                                         << QStringList{QStringLiteral("Eroare Partner necunoscuta (cod 1.5).")}
                                         << none << QString();
    QTest::newRow("err null") << int(Status) << QByteArray(R"({"err":null})") << 1
                              << QStringList{QStringLiteral("Eroare Partner necunoscuta (cod null).")} << none
                              << QString();
    QTest::newRow("err false") << int(Status) << QByteArray(R"({"err":false})") << 1
                               << QStringList{QStringLiteral("Eroare Partner necunoscuta (cod false).")} << none
                               << QString();
    // The raw literal leaves the escapes to the JSON parser, so the driver receives a real line
    // break inside the text. It must be stripped before the text goes into the message, giving
    // "xy".
    QTest::newRow("err text with a line break") << int(Status) << QByteArray(R"({"err":"x\r\ny"})") << 1
                                                << QStringList{QStringLiteral("Eroare Partner necunoscuta (cod xy).")}
                                                << none << QString();
    QTest::newRow("fisMode 0") << int(Status) << QByteArray(R"({"fisMode":0,"fisNum":12345})") << 0 << none
                               << QStringList{fisModeWarning} << QStringLiteral("12345");
    QTest::newRow("fisMode text 0") << int(Status) << QByteArray(R"({"fisMode":"0","fisNum":"X1"})") << 0 << none
                                    << QStringList{fisModeWarning} << QStringLiteral("X1");
    QTest::newRow("final payment with receipt number")
        << int(Close) << QByteArray(R"({"Fiscal Receipt No":"17"})") << 0 << none << none << QStringLiteral("17");
    // The same reply that is a success for a status read is error 8 for a closing payment, because
    // only the receipt number confirms the closing.
    QTest::newRow("final payment unconfirmed") << int(Close) << QByteArray(R"({"err":0})") << 8
                                               << QStringList{unconfirmedPayment} << none << QString();
    QTest::newRow("Z number") << int(Z) << QByteArray(R"({"Z1Count":42})") << 0 << none << none
                              << QStringLiteral("42");
}

// Uses operations that send exactly one command, so the scripted reply can only belong to that
// command.
void TestPartnerEngine::replyDecoding()
{
    QFETCH(int, operation);
    QFETCH(QByteArray, reply);
    QFETCH(int, code);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, warnings);
    QFETCH(QString, field);

    ScriptedHttpServer server([&](const QByteArray&, int) { return ScriptedHttpServer::ok(reply); });
    auto driver = makeDriver(server.port());
    const FPCommunicationStatus status = runOnce(driver.get(), [&]() {
        if (operation == 0)
            driver->GetPrinterStatus();
        else if (operation == 1)
            driver->ForceClose();
        else
            driver->PrintFiscalReport(Enums::Z);
    });
    // A device error is never resent, whatever the policy.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(int(status.error), code);
    QCOMPARE(status.hasErrors, code != 0);
    QCOMPARE(status.errors, errors);
    QCOMPARE(status.warnings, warnings);
    QCOMPARE(status.paperOut, code == 11);
    QCOMPARE(status.info, code == 11 ? QStringList{paperOutInfo} : QStringList());
    // The memory number is checked only for successful status reads; the error rows leave the
    // field empty even where the reply carries fisNum.
    if (operation == 0 && code == 0)
        QCOMPARE(status.fiscalMemoryNumber, field);
    if (operation == 1)
        QCOMPARE(status.receiptNumber, field);
    if (operation == 2)
        QCOMPARE(status.zNumber, field);
    // Errors reported by the device, codes 1 and 11, keep the failed command. An unconfirmed
    // closing, code 8, keeps nothing, so Continue cannot send the payment a second time.
    QCOMPARE(driver->m_kept.size(), code == 1 || code == 11 ? 1 : 0);
}

// A silent device costs one first send and three resends. printBegin is emitted for each send, not
// once per run, hence four signals.
void TestPartnerEngine::statusTimingOutIsSentFourTimes()
{
    ScriptedHttpServer server([](const QByteArray&, int) {
        Reply reply;
        reply.silent = true;
        return reply;
    });
    const int timeout = 100;
    // The resend delays keep their real values here.
    auto driver = makeDriver(server.port(), timeout, Partner::Timing().retryStepMs);
    QSignalSpy begins(driver.get(), &Partner::printBegin);
    const FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->GetPrinterStatus(); });
    QCOMPARE(server.requests().size(), 4);
    QCOMPARE(begins.size(), 4);
    const QList<qint64>& at = server.arrivals();
    for (int resend = 1; resend <= 3; ++resend) {
        const qint64 gap = at.at(resend) - at.at(resend - 1);
        // Each gap holds the full response timeout plus a delay that grows by 200 ms per resend:
        // at least 300, 500 and 700 ms here. The 20 ms taken off allow for timer inaccuracy; there
        // is no upper bound, so a slow machine does not fail the test.
        QVERIFY2(gap >= timeout + resend * 200 - 20, qPrintable(QStringLiteral("resend %1 after %2 ms").arg(resend).arg(gap)));
    }
    QCOMPARE(int(status.error), 4);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Imprimanta Partner nu a raspuns in 100 ms.")});
    // The outcome is flagged as uncertain below, but the user is not told to check the receipt,
    // since an unanswered status read cannot have printed anything.
    QVERIFY(status.info.isEmpty());
    QCOMPARE(driver->m_kept.size(), 1);
    QCOMPARE(driver->m_kept.first().command, Command::STATUS);
    QVERIFY(driver->m_resultUncertain);
}

// A dropped connection on the first send is cured by the resend, and the run ends without a trace
// of it in the status.
void TestPartnerEngine::statusRecoversOnResend()
{
    ScriptedHttpServer server([](const QByteArray&, int index) {
        if (index == 0) {
            Reply reply;
            reply.closeAtOnce = true;
            return reply;
        }
        return ScriptedHttpServer::ok(R"({"err":0,"fisCode":"SN1"})");
    });
    auto driver = makeDriver(server.port());
    const FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->GetPrinterStatus(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(status.serialNumber, QStringLiteral("SN1"));
    QCOMPARE(server.requests().size(), 2);
    // A good reply must reset the counter, otherwise later commands would start with fewer resends
    // left.
    QCOMPARE(driver->m_retryCount, 0);
    QVERIFY(driver->m_kept.isEmpty());
}

// A payment without an answer may have gone through, so it is sent once and kept with the
// uncertain flag, which Continue later depends on.
void TestPartnerEngine::paymentTimingOutIsNotResentAndUncertain()
{
    ScriptedHttpServer server([](const QByteArray&, int) {
        Reply reply;
        reply.silent = true;
        return reply;
    });
    auto driver = makeDriver(server.port(), 100);
    const FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->ForceClose(); });
    // With a 10 ms resend step, any resend would reach the server well within this wait.
    QTest::qWait(200);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(int(status.error), 4);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Imprimanta Partner nu a raspuns in 100 ms.")});
    QCOMPARE(status.info, QStringList{uncertainInfo});
    QVERIFY(driver->m_resultUncertain);
    QCOMPARE(driver->m_kept.size(), 1);
    QCOMPARE(driver->m_kept.first().command, Command::PAYMENT);
}

// The cash movement may have been carried out: Continue asks the device first, leaves the movement out,
// says so, and does not call the run a success.
void TestPartnerEngine::continueLeavesOutTheCommandOfUnknownOutcome()
{
    // Captured by reference, so changing it between the runs changes the server's behaviour. In
    // the second run the cash route would answer normally; the test then shows that it is not even
    // asked.
    bool answerCash = false;
    ScriptedHttpServer server([&](const QByteArray& request, int) {
        if (ScriptedHttpServer::route(request) == "/cgi/proc/rapo" && !answerCash) {
            Reply reply;
            reply.silent = true;
            return reply;
        }
        return ScriptedHttpServer::ok(R"({"err":0})");
    });
    auto driver = makeDriver(server.port(), 100);
    FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->Monetar(Decimal(10), QString()); });
    QCOMPARE(int(status.error), 4);
    QCOMPARE(status.info, QStringList{uncertainInfo});
    // The status read and the unanswered cash movement, each sent once.
    QCOMPARE(server.requests().size(), 2);

    answerCash = true;
    status = runOnce(driver.get(), [&]() { driver->Continue(); });
    QCOMPARE(int(status.error), 8);
    QCOMPARE(status.errors.size(), 1);
    // Outside a receipt the text speaks of the command, not of a receipt.
    QCOMPARE(status.errors.first(),
             QStringLiteral("Continuarea a lasat deoparte o comanda al carei rezultat nu se cunoaste. Verificati pe "
                            "imprimanta daca a fost executata inainte de a o trimite din nou."));
    QVERIFY(status.warnings.first().startsWith(QStringLiteral("Comanda intrerupta nu a fost retrimisa")));
    // Only one request is added, the status read. A resent cash movement would make it four.
    QCOMPARE(server.requests().size(), 3);
    QCOMPARE(ScriptedHttpServer::route(server.requests().last()), QByteArray("/cgi/status"));
    QVERIFY(driver->m_kept.isEmpty());
    QVERIFY(!driver->m_resultUncertain);
}

// After paper out the printer may finish the job by itself, so Continue refuses without contacting
// it, and the request count stays at 2. The refusal is a fresh result: paperOut is false again and
// the kept report is dropped.
void TestPartnerEngine::continueAfterPaperOutRefusesAndEmptiesKept()
{
    ScriptedHttpServer server([](const QByteArray& request, int) {
        if (ScriptedHttpServer::route(request) == "/cgi/proc/printreport")
            return ScriptedHttpServer::ok(R"({"err":224})");
        return ScriptedHttpServer::ok(R"({"err":0})");
    });
    auto driver = makeDriver(server.port());
    FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->PrintFiscalReport(Enums::X); });
    QCOMPARE(int(status.error), 11);
    QVERIFY(status.paperOut);
    QCOMPARE(driver->m_kept.size(), 1);
    QCOMPARE(server.requests().size(), 2);

    status = runOnce(driver.get(), [&]() { driver->Continue(); });
    QCOMPARE(int(status.error), 8);
    QCOMPARE(status.errors,
             QStringList{QStringLiteral(
                 "Continuarea automata nu este sigura dupa lipsa hartiei la Partner: aparatul poate relua singur "
                 "tiparirea. Verificati bonul si starea imprimantei, apoi reemitenti numai operatiile confirmate ca "
                 "neexecutate.")});
    QVERIFY(!status.paperOut);
    QVERIFY(driver->m_kept.isEmpty());
    QCOMPARE(server.requests().size(), 2);
}

void TestPartnerEngine::continueWithNothingKeptRefuses()
{
    auto driver = makeDriver(1);
    const FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->Continue(); });
    QCOMPARE(int(status.error), 8);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Nu exista nicio comanda Partner care poate fi continuata.")});
}

// The first run uses up its four sends. Continue then gets a single attempt, bringing the total to
// 5 and not 8, because the counter stays at its limit until a reply succeeds.
void TestPartnerEngine::continueDoesNotResetResendCounter()
{
    ScriptedHttpServer server([](const QByteArray&, int) {
        Reply reply;
        reply.closeAtOnce = true;
        return reply;
    });
    auto driver = makeDriver(server.port());
    FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->GetPrinterStatus(); });
    // A connection closed without a reply gives code 6, while a silent one gives code 4 after the
    // timeout.
    QCOMPARE(int(status.error), 6);
    QCOMPARE(server.requests().size(), 4);
    status = runOnce(driver.get(), [&]() { driver->Continue(); });
    QCOMPARE(int(status.error), 6);
    QCOMPARE(server.requests().size(), 5);
    QCOMPARE(driver->m_kept.size(), 1);
}

// A device error stops the run: the failed sale and the payment behind it are kept in their order,
// and the payment is not sent on an incomplete receipt.
void TestPartnerEngine::deviceErrorMidRunKeepsFailedAndUnsent()
{
    bool sellFails = true;
    ScriptedHttpServer server([&](const QByteArray& request, int) {
        const QByteArray route = ScriptedHttpServer::route(request);
        if (route == "/cgi/proc/sell" && sellFails)
            return ScriptedHttpServer::ok(R"({"err":3})");
        if (route == "/cgi/proc/payment")
            return ScriptedHttpServer::ok(R"({"All Receipt No":123,"Fiscal Receipt No":"45"})");
        return ScriptedHttpServer::ok(R"({"err":0})");
    });
    auto driver = makeDriver(server.port());
    // Queues a small receipt by hand. It bypasses the public operations, so it has to do their
    // clearing of the status and both lists itself before filling the queue and calling print().
    const auto produce = [&]() {
        driver->m_status.reset();
        driver->m_pending.clear();
        driver->m_kept.clear();
        driver->enqueueCommand(Command::STATUS, {}, Policy::RetryAutomatically, QString());
        driver->enqueueCommand(Command::SELL, json(R"({"name":"Paine","price":"5"})"), Policy::KeepBillLine,
                               QStringLiteral("5"));
        driver->enqueueCommand(Command::PAYMENT, json(R"({"mode":0})"), Policy::KeepPayment, QStringLiteral("0"));
        driver->print();
    };
    FPCommunicationStatus status = runOnce(driver.get(), produce);
    QCOMPARE(int(status.error), 1);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Cantitate eronata")});
    QVERIFY(status.info.isEmpty());
    QCOMPARE(driver->m_kept.size(), 2);
    QCOMPARE(driver->m_kept.at(0).command, Command::SELL);
    QCOMPARE(driver->m_kept.at(1).command, Command::PAYMENT);
    QCOMPARE(server.requests().size(), 2);

    // A refusal is a known outcome: after a status read the refused sale goes again, then the payment.
    sellFails = false;
    status = runOnce(driver.get(), [&]() { driver->Continue(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    // The reply gives one number as a JSON number and the other as text; both must arrive as plain
    // strings.
    QCOMPARE(status.docNumber, QStringLiteral("123"));
    QCOMPARE(status.receiptNumber, QStringLiteral("45"));
    // Two requests from the failed run plus three from Continue: status, sale and payment.
    QCOMPARE(server.requests().size(), 5);
    QCOMPARE(ScriptedHttpServer::route(server.requests().at(2)), QByteArray("/cgi/status"));
    QCOMPARE(ScriptedHttpServer::route(server.requests().at(3)), QByteArray("/cgi/proc/sell"));
    QVERIFY(driver->m_kept.isEmpty());
}

// An unconfirmed closing ends the run for good. The line queued behind the payment is neither sent
// nor kept, since nobody knows whether the receipt is still open.
void TestPartnerEngine::unconfirmedFinalPaymentKeepsNothing()
{
    ScriptedHttpServer server([](const QByteArray&, int) { return ScriptedHttpServer::ok(R"({"err":0})"); });
    auto driver = makeDriver(server.port());
    const FPCommunicationStatus status = runOnce(driver.get(), [&]() {
        driver->m_status.reset();
        driver->enqueueCommand(Command::PAYMENT, json(R"({"mode":0,"amount":"5"})"), Policy::KeepPayment,
                               QStringLiteral("0"));
        driver->enqueueCommand(Command::FREE_LINE, json(R"({"msg":"after"})"), Policy::KeepDefault, QString());
        driver->print();
    });
    QCOMPARE(status.errors, QStringList{unconfirmedPayment});
    QVERIFY(driver->m_kept.isEmpty());
    QVERIFY(driver->m_pending.isEmpty());
    QCOMPARE(server.requests().size(), 1);

    // A payment that is not the last one needs no receipt number.
    const FPCommunicationStatus partial = runOnce(driver.get(), [&]() {
        driver->m_status.reset();
        // This payment carries the label "3", whereas the payments that must return a receipt
        // number carry "0". The server answers exactly as before, so the different result comes
        // from the queued command alone.
        driver->enqueueCommand(Command::PAYMENT, json(R"({"mode":1,"amount":"2"})"), Policy::KeepPayment,
                               QStringLiteral("3"));
        driver->print();
    });
    QVERIFY(!partial.hasErrors);
}

// Kept commands belong to the last failed operation only. Once another operation has run, Continue
// must refuse instead of sending an old cancellation into a new situation, so the total stays at 2
// requests.
void TestPartnerEngine::nextOperationForgetsKeptCommands()
{
    ScriptedHttpServer server([](const QByteArray& request, int) {
        if (ScriptedHttpServer::route(request) == "/cgi/proc/allvoid")
            return ScriptedHttpServer::ok(R"({"err":51})");
        return ScriptedHttpServer::ok(R"({"err":0})");
    });
    auto driver = makeDriver(server.port());
    FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->CancelFiscalBill(); });
    QCOMPARE(status.errors, QStringList{QStringLiteral("Imprimanta blocata")});
    QCOMPARE(driver->m_kept.size(), 1);
    status = runOnce(driver.get(), [&]() { driver->GetPrinterStatus(); });
    QVERIFY(!status.hasErrors);
    QVERIFY(driver->m_kept.isEmpty());
    status = runOnce(driver.get(), [&]() { driver->Continue(); });
    QCOMPARE(status.errors, QStringList{QStringLiteral("Nu exista nicio comanda Partner care poate fi continuata.")});
    QCOMPARE(server.requests().size(), 2);
}

void TestPartnerEngine::warningsAndRequestId()
{
    ScriptedHttpServer server([](const QByteArray&, int) { return ScriptedHttpServer::ok(R"({"fisMode":0})"); });
    auto driver = makeDriver(server.port());
    driver->m_requestId = 42;
    QSignalSpy done(driver.get(), &Partner::printCompleted);
    driver->m_status.reset();
    // Set after the status reset and before print(), in place of warnings an operation would
    // collect while checking its input.
    driver->m_validationWarnings = {QStringLiteral("primul"), QStringLiteral("al doilea")};
    driver->enqueueCommand(Command::STATUS, {}, Policy::RetryAutomatically, QString());
    driver->enqueueCommand(Command::STATUS, {}, Policy::RetryAutomatically, QString());
    driver->print();
    QVERIFY(done.wait(5000));
    const FPCommunicationStatus status = done.first().at(0).value<FPCommunicationStatus>();
    QCOMPARE(done.first().at(2).toInt(), 42);
    QCOMPARE(driver->m_requestId, -1);
    // Device warnings come first, one per reply and without removing repeats, followed by the
    // validation warnings in their own order.
    QCOMPARE(status.warnings,
             (QStringList{fisModeWarning, fisModeWarning, QStringLiteral("primul"), QStringLiteral("al doilea")}));
    QVERIFY(!driver->printStarted());
}

// Closing must also stop a resend that is only waiting on its timer, when no request is open that
// could be aborted.
void TestPartnerEngine::closeConnectionCancelsPendingResend()
{
    ScriptedHttpServer server([](const QByteArray&, int) {
        Reply reply;
        reply.closeAtOnce = true;
        return reply;
    });
    // The 150 ms step leaves time to notice the failed first attempt and close before the resend
    // is due. The 600 ms wait below is then long enough for that resend to show up if it was not
    // cancelled.
    auto driver = makeDriver(server.port(), 3000, 150);
    QSignalSpy done(driver.get(), &Partner::printCompleted);
    driver->GetPrinterStatus();
    // The first attempt fails at once; its resend is then waiting on a timer.
    QTRY_COMPARE_WITH_TIMEOUT(driver->m_retryCount, 1, 5000);
    driver->CloseConnection();
    QTest::qWait(600);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(done.size(), 0);

    // The driver still works for the next operation.
    driver->CancelFiscalBill();
    QVERIFY(done.wait(5000));
    QCOMPARE(server.requests().size(), 2);
}

// Closes while the status read ahead of the cash movement is waiting for its answer. Neither a
// completion nor the cash movement may follow.
void TestPartnerEngine::closeConnectionDuringRunEmitsNothing()
{
    ScriptedHttpServer server([](const QByteArray&, int) {
        Reply reply;
        reply.silent = true;
        return reply;
    });
    auto driver = makeDriver(server.port(), 200);
    QSignalSpy done(driver.get(), &Partner::printCompleted);
    driver->Monetar(Decimal(5), QString());
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 5000);
    driver->CloseConnection();
    // Longer than the 200 ms response timeout, so a timeout still armed after closing would fire
    // in this window and be seen as a completion or a resend.
    QTest::qWait(500);
    QCOMPARE(done.size(), 0);
    QCOMPARE(server.requests().size(), 1);
}

// A Bluetooth driver accepts and queues commands like any other; the failure comes when the
// command is to be sent. It must complete exactly once, with code 6 and a text naming the
// connection type.
void TestPartnerEngine::bluetoothRunFails()
{
    Partner driver(QStringLiteral("BT"), QOrvaneConnectionInfo::BluetoothConnectionInfo(), 48, nullptr);
    Partner::Timing timing;
    timing.retryStepMs = 1;
    driver.setTiming(timing);
    int completions = 0;
    const FPCommunicationStatus status = runOnce(&driver, [&]() { driver.CancelFiscalBill(); }, &completions);
    QCOMPARE(completions, 1);
    QCOMPARE(int(status.error), 6);
    QCOMPARE(status.errors,
             QStringList{QStringLiteral("Conexiunea Bluetooth nu este implementata pentru Partner 200/600.")});
}

// Starts the driver from a thread other than the one that created it. Its timers and network
// objects must work on the thread the driver was moved to.
void TestPartnerEngine::runsOnAWorkerThread()
{
    ScriptedHttpServer server([](const QByteArray&, int) { return ScriptedHttpServer::ok(R"({"Z1Count":"3"})"); });
    QThread worker;
    worker.start();
    // Ownership is released because the smart pointer would delete the driver on the test thread.
    // The driver has no parent, which moveToThread requires.
    Partner* driver = makeDriver(server.port()).release();
    driver->moveToThread(&worker);
    QSignalSpy done(driver, &Partner::printCompleted);
    QThread* ranOn = nullptr;
    // The driver lives on the worker, so this call is queued there and returns at once. ranOn is
    // captured by reference and may be read only after the completion has been seen.
    QMetaObject::invokeMethod(driver, [driver, &ranOn]() {
        ranOn = QThread::currentThread();
        driver->m_requestId = 5;
        driver->PrintFiscalReport(Enums::Z);
    });
    QVERIFY(done.wait(5000));
    QCOMPARE(ranOn, &worker);
    QCOMPARE(done.first().at(0).value<FPCommunicationStatus>().zNumber, QStringLiteral("3"));
    QCOMPARE(done.first().at(2).toInt(), 5);
    // The driver is deleted on its own thread, as the front object deletes it.
    QMetaObject::invokeMethod(driver, [driver]() { delete driver; }, Qt::BlockingQueuedConnection);
    worker.quit();
    // The thread must have ended before the QThread object leaves scope, since destroying a
    // running QThread aborts the program.
    QVERIFY(worker.wait(5000));
}

// Provides an event loop through a core application without any GUI, so the tests can run without
// a display.
QTEST_GUILESS_MAIN(TestPartnerEngine)
#include "tst_partnerengine.moc"

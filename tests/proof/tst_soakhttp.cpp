/*
 * Sends receipts one at a time over HTTP to a running program whose printer is an emulator on its
 * own thread, and checks that the answers, the emulator's receipts and the audit rows agree.
 * initTestCase has a fixed order: the emulator gives its port, the settings are written with it,
 * and then the program starts. Per receipt the test resets the emulator, sets at most one fault,
 * posts the order and closes off a receipt left open. The emulator's receipts are then counted by
 * product name, and the audit log is polled before the program is stopped.
 */
#include "datecsemulator.h"
#include "emulatorthread.h"
#include "programrunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const QString kPrinter = QStringLiteral("Casa soak");
const QByteArray kToken = QByteArrayLiteral("soak-token-5f0c2a9e71d34b68");
const QByteArray kListening = "[STARTUP] activation endpoint listening";

// Unset, non-numeric, zero and negative values all give the fallback, so a count of "0" still runs
// the default number of receipts.
int envNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Unique per receipt, as "Soak 00012" for 12, so that a line on the printer can be traced back to
// its request.
QString productName(int n) { return QStringLiteral("Soak %1").arg(n, 5, 10, QLatin1Char('0')); }

// Port 0 lets the system choose. The probe closes when the function returns, which frees the port
// for the program to listen on.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One POST over a fresh connection; an empty object when no whole answer came.
QJsonObject post(quint16 port, const QByteArray &path, const QJsonObject &body, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The length is taken from the encoded bytes, not from characters, and the request asks the
    // server to close the connection after its answer.
    socket.write("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken
                 + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                 + QByteArray::number(json.size()) + "\r\n\r\n" + json);
    QByteArray answer;
    QDeadlineTimer deadline(timeoutMs);
    // Waits in slices of 100 ms so that the deadline and the connection state are looked at even
    // while nothing arrives. It stops at the deadline, on a disconnect or once the answer is
    // whole.
    while (!deadline.hasExpired()) {
        if (socket.waitForReadyRead(100))
            answer += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        const qsizetype end = answer.indexOf("\r\n\r\n");
        // The answer counts as whole when everything after the blank line parses as a JSON object;
        // a body cut in the middle does not parse, so reading goes on.
        if (end >= 0 && QJsonDocument::fromJson(answer.mid(end + 4)).isObject())
            break;
    }
    // A server that closes right after answering can leave bytes in the buffer when the loop
    // breaks on the state, so they are collected here.
    answer += socket.readAll();
    const qsizetype end = answer.indexOf("\r\n\r\n");
    // The HTTP status is not looked at: an error reply with a JSON object in its body is returned
    // like any other, and a body that does not parse gives an empty object.
    return end < 0 ? QJsonObject() : QJsonDocument::fromJson(answer.mid(end + 4)).object();
}

// An empty kind means that no fault was drawn; the caller tests that field before it sets anything
// on the emulator.
struct Fault
{
    QString command;
    QString kind;
    QVariantMap args;
};

// The seeded fault script: about half of the receipts meet one fault on one of their commands.
Fault pickFault(QRandomGenerator &random)
{
    static const QStringList commands{QStringLiteral("OPEN_FISCAL_RECEIPT"), QStringLiteral("REGISTER_SALE"),
                                      QStringLiteral("PAYMENT_TOTAL"), QStringLiteral("CLOSE_FISCAL_RECEIPT")};
    static const QStringList kinds{QStringLiteral("nak"),     QStringLiteral("split"),   QStringLiteral("silence"),
                                   QStringLiteral("drop"),    QStringLiteral("bad-bcc"), QStringLiteral("short"),
                                   QStringLiteral("syn"),     QStringLiteral("stray"),   QStringLiteral("late-duplicate"),
                                   QStringLiteral("paper-out")};
    if (random.bounded(2) == 0)
        return {};
    // Braced initialisers are evaluated from left to right, so the command is drawn before the
    // kind and a given seed yields the same script each time.
    Fault fault{commands.at(random.bounded(int(commands.size()))), kinds.at(random.bounded(int(kinds.size()))), {}};
    if (fault.kind == QLatin1String("silence") || fault.kind == QLatin1String("drop"))
        fault.args.insert(QStringLiteral("execute"), random.bounded(2) == 1);
    // Gives a gap from 50 to 349 ms, as bounded leaves out its upper limit; the duration below
    // runs from 200 to 999 ms in the same way.
    if (fault.kind == QLatin1String("split"))
        fault.args.insert(QStringLiteral("gapMs"), 50 + random.bounded(300));
    if (fault.kind == QLatin1String("syn"))
        fault.args.insert(QStringLiteral("durationMs"), 200 + random.bounded(800));
    return fault;
}

} // namespace

// Receipts through the real program over HTTP to an emulated Datecs printer that meets seeded random
// faults; then what the printer executed, what the program answered and the audit log must agree.
class SoakHttpTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void receiptsUnderFaultsArePrintedAtMostOnceAndAnsweredTruly();

private:
    QTemporaryDir m_dir;
    EmulatorThread m_thread;
    // Created on m_thread, so it can serve the program while the test's own thread is blocked
    // inside post.
    DatecsEmulator *m_emulator = nullptr;
    quint16 m_printerPort = 0;
    quint16 m_port = 0;
    std::unique_ptr<ProgramRunner> m_runner;
    QProcess m_program;
};

void SoakHttpTest::initTestCase()
{
    // The thread has to run before the emulator is started on it, and the port it reports goes
    // into the printer record below.
    m_thread.start();
    QString error;
    m_emulator = DatecsEmulator::startOnTcp(m_thread, &m_printerPort, 0, &error);
    QVERIFY2(m_emulator, qPrintable(error));
    m_runner = std::make_unique<ProgramRunner>(m_dir.filePath(QStringLiteral("home")), newInstanceId());
    m_port = freePort();
    // The tax value "19" and the payment value "cash" are the ones the receipts send, so a change
    // here needs the same change in the orders.
    const QJsonObject printer{
        {QStringLiteral("index"), 1},
        {QStringLiteral("uuid"), QStringLiteral("2f6c1c1e-1111-4a7e-9a55-8b2f8a8a00d1")},
        {QStringLiteral("name"), kPrinter},
        {QStringLiteral("fiscalPrinterType"), 1},
        {QStringLiteral("connectionType"), 2},
        {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), int(m_printerPort)},
        {QStringLiteral("fpOperator"), 1},
        {QStringLiteral("fpPassword"), QStringLiteral("1")},
        {QStringLiteral("useImplicitPaymentMethod"), true},
        {QStringLiteral("vats"), QJsonDocument::fromJson(R"([{"name":"A","index":"1","value":"19","disabled":false}])").array()},
        {QStringLiteral("payMethods"), QJsonDocument::fromJson(R"([{"name":"Numerar","index":0,"value":"cash","interzis":false,"implicitPaymentMethod":true}])").array()}};
    QDir().mkpath(QFileInfo(m_runner->configFile()).absolutePath());
    {
        // Leaving this scope destroys the QSettings object and writes the file, which must be
        // complete before the program is launched.
        QSettings ini(m_runner->configFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("App/CommunicationType"), QStringLiteral("server"));
        ini.setValue(QStringLiteral("App/HttpPort"), m_port);
        ini.setValue(QStringLiteral("App/Printers"),
                     QString::fromUtf8(QJsonDocument(QJsonArray{printer}).toJson(QJsonDocument::Compact)));
    }
    QProcessEnvironment env = m_runner->environment();
    env.insert(QStringLiteral("TALLOMER_HTTP_TOKEN"), QString::fromLatin1(kToken));
    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.start(QStringLiteral(TALLOMER_BINARY), {});
    QByteArray seen;
    // On failure the output collected so far becomes the message, which shows how far the program
    // came.
    QVERIFY2(waitForOutput(m_program, seen, kListening, 1, 60000), seen.constData());
    // The listening line comes before proof that requests are served, so the status request is
    // repeated until some JSON object comes back.
    QTRY_VERIFY_WITH_TIMEOUT(!post(m_port, "/status", {{QStringLiteral("printerName"), kPrinter}}, 20000).isEmpty(), 30000);
}

void SoakHttpTest::cleanupTestCase()
{
    // After a full test run the program has already ended; this covers a test that stopped early
    // on a failed check.
    if (m_program.state() != QProcess::NotRunning) {
        m_program.terminate();
        m_program.waitForFinished(30000);
    }
    QFile log(QStringLiteral("tst_soakhttp-program.log"));
    // Saves the output still unread in the process, which stays available after the program has
    // exited.
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.write(m_program.readAll());
    m_thread.stop();
}

void SoakHttpTest::receiptsUnderFaultsArePrintedAtMostOnceAndAnsweredTruly()
{
    const int count = envNumber("TALLOMER_SOAK_RECEIPTS", 6);
    QRandomGenerator random(quint32(envNumber("TALLOMER_SOAK_SEED", 23)));
    // Holds just the receipts answered as printed; a name that is absent reads as false in the
    // check below.
    QHash<QString, bool> answeredPrinted;
    int sent = 0, printed = 0, failed = 0, uncertain = 0, unanswered = 0, operatorCancels = 0, faulted = 0;
    for (int n = 1; n <= count; ++n) {
        // A fault set for the previous receipt may not have been met, and a "paper-out" one may
        // have emptied the printer. Both are undone first, so that each receipt meets its own
        // fault and nothing older.
        m_emulator->clearFaults();
        m_emulator->loadPaper();
        const Fault fault = pickFault(random);
        if (!fault.kind.isEmpty()) {
            m_emulator->setFault(fault.command, 1, fault.kind, fault.args);
            ++faulted;
        }
        // Prices go from 1 to 9, and the cash payment repeats the price so that the receipt is
        // paid in full.
        const double price = 1 + n % 9;
        const QJsonObject data{
            {QStringLiteral("type"), QStringLiteral("BF")},
            {QStringLiteral("commands"),
             QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("P")},
                                    {QStringLiteral("productName"), productName(n)},
                                    {QStringLiteral("price"), price},
                                    {QStringLiteral("quantity"), 1},
                                    {QStringLiteral("vatId"), QStringLiteral("19")}},
                        QJsonObject{{QStringLiteral("type"), QStringLiteral("MP")},
                                    {QStringLiteral("paymentType"), QStringLiteral("cash")},
                                    {QStringLiteral("paymentValue"), price}}}}};
        ++sent;
        // One request at a time: the next receipt is not sent until this one is answered or 150
        // seconds have passed.
        const QJsonObject reply = post(m_port, "/print", {{QStringLiteral("printerName"), kPrinter}, {QStringLiteral("data"), data}}, 150000);
        if (reply.isEmpty()) {
            ++unanswered;
        } else if (!reply.value(QStringLiteral("hasErrors")).toBool() && reply.value(QStringLiteral("code")).toString() == QLatin1String("ok")) {
            ++printed;
            answeredPrinted.insert(productName(n), true);
        } else {
            // Reached just for answers that are not a success. The split between uncertain and
            // failed serves the summary line, since the audit comparison adds the two together.
            const QString text = QJsonDocument(reply).toJson(QJsonDocument::Compact);
            text.contains(QStringLiteral("incert")) ? ++uncertain : ++failed;
        }
        // The operator's part after a failure: a receipt left open on the printer is cancelled.
        DatecsEmulatorState state = m_emulator->state();
        // The state is a local copy, so the cleared flag and the emptied receipt reach the
        // emulator through setState. Without this a receipt left open would be in the way of the
        // next one.
        if (state.fiscalReceiptOpen) {
            state.fiscalReceiptOpen = false;
            state.openReceipt = DatecsEmulatorReceipt();
            m_emulator->setState(state);
            ++operatorCancels;
        }
    }
    m_emulator->clearFaults();

    QHash<QString, int> executed;
    for (const DatecsEmulatorReceipt &receipt : m_emulator->receipts()) {
        // Cancelled receipts are not sales, so a receipt that was cancelled and then printed again
        // counts once.
        if (receipt.cancelled)
            continue;
        // Looks through every field of every line for the name prefix and trims the match, because
        // padding around the name would make a different key from the one productName builds.
        for (const DatecsEmulatorReceiptLine &line : receipt.lines)
            for (const QString &field : line.fields)
                if (field.startsWith(QStringLiteral("Soak ")))
                    executed[field.trimmed()] += 1;
    }
    int twice = 0, printedNotClosed = 0;
    QStringList faults;
    for (int n = 1; n <= count; ++n) {
        // A name the printer did not record gives 0, one print gives 1, and anything above that is
        // a duplicate.
        const int runs = executed.value(productName(n));
        if (runs > 1) {
            ++twice;
            faults << productName(n) + QStringLiteral(" executed %1 times").arg(runs);
        }
        if (answeredPrinted.value(productName(n)) && runs == 0) {
            ++printedNotClosed;
            faults << productName(n) + QStringLiteral(" answered printed but never closed");
        }
    }
    // All unanswered receipts make one entry here, with their number, rather than one each.
    if (unanswered)
        faults << QStringLiteral("%1 receipts got no answer").arg(unanswered);

    // The audit log tells the same: one completed HTTP print per answer, with the same outcome. Rows
    // are written behind the answers, so the program is left running until they are all there.
    int auditedPrinted = 0, auditedOther = 0;
    const QString auditPath = QDir(m_runner->dataRoot()).filePath(QStringLiteral("audit/TallomerAudit.sqlite"));
    // Starts its totals from zero on each call because it is polled, and returns true once there
    // are as many rows as answers.
    const auto readAudit = [&] {
        auditedPrinted = auditedOther = 0;
        {
            // The handle and the query live in this inner block so that both are gone when
            // removeDatabase drops the connection, as Qt requires.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("soak"));
            db.setDatabaseName(auditPath);
            // Opening read-only keeps the test from creating the file before the program does; a
            // failed open leaves both totals at zero and the poll goes on.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT response_json FROM audit_events WHERE action = "
                                              "'http.request.completed' AND endpoint LIKE '%print%'"))) {
                    while (query.next()) {
                        const QJsonObject response =
                            QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
                        // Rows with errors are counted in one total, so failed and uncertain
                        // answers cannot be told apart on the audit side.
                        response.value(QStringLiteral("hasErrors")).toBool() ? ++auditedOther : ++auditedPrinted;
                    }
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("soak"));
        // Unanswered receipts are left out of the expected number. More rows than answers also end
        // the wait, and the exact comparison at the end reports them.
        return auditedPrinted + auditedOther >= printed + failed + uncertain;
    };
    QDeadlineTimer auditDeadline(20000);
    // After 20 seconds the loop gives up and the last totals are compared as they stand.
    while (!readAudit() && !auditDeadline.hasExpired())
        QThread::msleep(200);
    // Stopped only after the polling, because rows are written behind the answers; a program that
    // does not end within 30 seconds fails the test here, before the summary.
    m_program.terminate();
    QVERIFY(m_program.waitForFinished(30000));
    qInfo("soak datecs/http: sent=%d faulted=%d executed=%d answered-printed=%d answered-failed=%d "
          "answered-uncertain=%d executed-twice=%d printed-not-closed=%d lost-without-answer=%d "
          "operator-cancels=%d audit-printed=%d audit-failed=%d",
          sent, faulted, int(executed.size()), printed, failed, uncertain, twice, printedNotClosed, unanswered,
          operatorCancels, auditedPrinted, auditedOther);
    // With 3 printed, 2 failed and 1 uncertain, the audit log has to show exactly 3 and 3; a
    // missing row and a surplus row are both faults.
    if (auditedPrinted != printed || auditedOther != failed + uncertain)
        faults << QStringLiteral("the audit log has %1 printed and %2 failed, the answers %3 and %4")
                      .arg(auditedPrinted).arg(auditedOther).arg(printed).arg(failed + uncertain);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

QTEST_GUILESS_MAIN(SoakHttpTest)
#include "tst_soakhttp.moc"

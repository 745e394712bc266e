/*
 * Drives numbered receipts through a running program into an emulated printer and cross-checks
 * three records of every one: the answer, the sales the printer closed and the audit rows. For
 * each data row startProgram writes settings in a home of its own and launches the binary, then
 * the loop picks a fault, sends one receipt, sorts the answer with outcomeOf and cancels what
 * stayed open. The numbered product name is the key that joins answers, faults and closed sales.
 * startProgram sets m_main and m_port, so it has to run before folder, sendAsFile or any post.
 * Disagreements are collected and asserted at the end, so one bad receipt does not cut the run
 * short.
 */
#include "emulatorthread.h"
#include "programrunner.h"
#include "soakprinter.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// One name serves three places that must match: the printer record in the settings, printerName in
// the requests and the directory that folder() builds.
const QString kPrinter = QStringLiteral("Casa soak");
const QByteArray kToken = QByteArrayLiteral("soak-token-5f0c2a9e71d34b68");
// startProgram searches the program's log for this text to learn that it is up, so a change of
// wording in the program would make each start run into its time limit.
const QByteArray kListening = "[STARTUP] activation endpoint listening";
// Longer than any fault keeps a receipt from its answer.
constexpr int kReceiptTimeoutMs = 180000;
// How long an order file may wait in its folder before the operator looks at the printer.
constexpr int kOperatorLooksAfterMs = 15000;

// Padded to five digits, so 7 gives "Soak 00007". The name is unique per receipt and finds it
// again in the printer's sales; the "Soak " prefix is also the filter given to closedSales.
QString productName(int n) { return QStringLiteral("Soak %1").arg(n, 5, 10, QLatin1Char('0')); }
// The audit check looks rows up by this file name, so the name on disk and the lookup must both
// come from here.
QString orderName(int n) { return QStringLiteral("soak-%1.json").arg(n, 5, 10, QLatin1Char('0')); }

// One sale line and one cash payment of the same amount, so the payment covers the receipt
// exactly.
QJsonObject receipt(int n)
{
    // Whole prices from 1 to 9: receipt 1 costs 2, receipt 8 costs 9 and receipt 9 costs 1.
    const double price = 1 + n % 9;
    return {{QStringLiteral("type"), QStringLiteral("BF")},
            {QStringLiteral("commands"),
             QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("P")},
                                    {QStringLiteral("productName"), productName(n)},
                                    {QStringLiteral("price"), price},
                                    {QStringLiteral("quantity"), 1},
                                    {QStringLiteral("vatId"), QStringLiteral("19")}},
                        QJsonObject{{QStringLiteral("type"), QStringLiteral("MP")},
                                    {QStringLiteral("paymentType"), QStringLiteral("cash")},
                                    {QStringLiteral("paymentValue"), price}}}}};
}

// Uncertain is kept apart from Failed because a doubtful answer agrees with either result on the
// printer, while a plain failure claims that nothing was closed.
enum class Outcome { Printed, Failed, Uncertain, None };

// What an answer says: printed only with no error and no doubt in it.
Outcome outcomeOf(const QJsonObject &answer)
{
    // An empty object stands for a missing answer as well as for text that did not parse as a JSON
    // object.
    if (answer.isEmpty())
        return Outcome::None;
    // Built once and reused, as this runs for each answer and again for each audit row on every
    // poll.
    static const QRegularExpression doubt(QStringLiteral("incert|nu poate fi confirmat|nu a confirmat"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The whole answer is searched as text, so the wording of doubt counts in whichever field it
    // appears.
    const QString text = QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    // Doubt is tested before success and failure: an answer with code "ok" that also carries such
    // wording is Uncertain, not Printed.
    if (text.contains(doubt))
        return Outcome::Uncertain;
    // Both conditions are needed, since a missing hasErrors reads as false and would pass for
    // success by itself.
    if (!answer.value(QStringLiteral("hasErrors")).toBool() && answer.value(QStringLiteral("code")).toString() == QLatin1String("ok"))
        return Outcome::Printed;
    return Outcome::Failed;
}

QString outcomeWord(Outcome outcome)
{
    // There is no default label, so a compiler that checks enum switches can point here when an
    // outcome is added.
    switch (outcome) {
    case Outcome::Printed:
        return QStringLiteral("printed");
    case Outcome::Failed:
        return QStringLiteral("failed");
    case Outcome::Uncertain:
        return QStringLiteral("uncertain");
    case Outcome::None:
        break;
    }
    return QStringLiteral("nothing");
}

} // namespace

// Receipts through the real program, over HTTP and as order files, to each family's emulated printer
// while the printer meets seeded random faults; then what the printer closed, what the program
// answered and the audit log must agree.
class SoakTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // A row that failed half-way leaves its program running: the next row starts clean.
    void cleanup() { stopProgram(); }
    void receiptsUnderFaultsArePrintedAtMostOnceAndAnsweredTruly_data();
    void receiptsUnderFaultsArePrintedAtMostOnceAndAnsweredTruly();

private:
    bool startProgram(const SoakPrinter &printer, bool fileMode, const QString &home);
    void stopProgram();
    // Depends on m_main from the last startProgram; the result is the main directory, then the
    // printer's name, then the given entry.
    QString folder(const QString &name) const { return QDir(m_main).filePath(kPrinter + QLatin1Char('/') + name); }
    Outcome sendAsFile(int n, SoakPrinter &printer, int *operatorCancels, QJsonObject *answer);

    // Holds the home of every row. It is declared first and so destroyed last, after the program
    // that works inside it.
    QTemporaryDir m_dir;
    EmulatorThread m_thread;
    std::unique_ptr<ProgramRunner> m_runner;
    QProcess m_program;
    QString m_main;
    quint16 m_port = 0;
};

void SoakTest::initTestCase()
{
    // A failure here makes Qt Test skip the data rows, instead of letting each one wait for a
    // program that cannot start.
    QVERIFY(QFileInfo::exists(QStringLiteral(TALLOMER_BINARY)));
    m_thread.start();
}

void SoakTest::cleanupTestCase()
{
    // The program goes first, so that it does not lose its printer while it is still running.
    stopProgram();
    m_thread.stop();
}

void SoakTest::stopProgram()
{
    // The state check makes repeated calls harmless: the test stops the program itself, then
    // cleanup and cleanupTestCase call this again.
    if (m_program.state() != QProcess::NotRunning) {
        m_program.terminate();
        // A polite stop gets 30 seconds to finish its work before the kill; the second wait then
        // collects the killed process, so the next row can reuse m_program.
        if (!m_program.waitForFinished(30000))
            m_program.kill();
        m_program.waitForFinished(30000);
    }
}

bool SoakTest::startProgram(const SoakPrinter &printer, bool fileMode, const QString &home)
{
    // The runner is replaced for each row, and configuration path, environment and data root are
    // all taken from it, so the test later reads the audit log of this very instance.
    m_runner = std::make_unique<ProgramRunner>(home, newInstanceId());
    m_main = QDir(home).filePath(QStringLiteral("orders"));
    m_port = freePort();
    QJsonObject record = printer.record();
    record.insert(QStringLiteral("index"), 1);
    record.insert(QStringLiteral("uuid"), QStringLiteral("2f6c1c1e-1111-4a7e-9a55-8b2f8a8a00d1"));
    record.insert(QStringLiteral("name"), kPrinter);
    // An order-file printer needs the format and the main directory as well; m_main is the same
    // path that folder() starts from.
    if (fileMode) {
        record.insert(QStringLiteral("fileType"), QStringLiteral("json"));
        record.insert(QStringLiteral("fileExtension"), QStringLiteral("json"));
        record.insert(QStringLiteral("mainDirectory"), m_main);
    }
    QDir().mkpath(QFileInfo(m_runner->configFile()).absolutePath());
    {
        // The inner scope matters: QSettings writes its values out when it is destroyed, which has
        // to happen before the program starts and reads them.
        QSettings ini(m_runner->configFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("App/CommunicationType"), fileMode ? QStringLiteral("file") : QStringLiteral("server"));
        ini.setValue(QStringLiteral("App/HttpPort"), m_port);
        // The printers are stored as JSON text inside one INI value, here an array with a single
        // record.
        ini.setValue(QStringLiteral("App/Printers"),
                     QString::fromUtf8(QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Compact)));
    }
    // The program writes straight into its log file: a pipe nobody reads while a request waits would stall it.
    const QString log = QDir::current().absoluteFilePath(
        QStringLiteral("tst_soak-%1-%2-program.log").arg(printer.family(), fileMode ? "file" : "http"));
    QProcessEnvironment env = m_runner->environment();
    // The same token goes with the requests of postJson, so the program and the test have to be
    // given it from one constant.
    env.insert(QStringLiteral("TALLOMER_HTTP_TOKEN"), QString::fromLatin1(kToken));
    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    // Truncation keeps the listening line of an earlier run from being taken for this one.
    m_program.setStandardOutputFile(log, QIODevice::Truncate);
    m_program.start(QStringLiteral(TALLOMER_BINARY), {});
    // The wait ends on either of two events, the line in the log or the exit of the program, so an
    // early crash is noticed without sitting out the 60 seconds. The state check below then tells
    // the two apart.
    const bool started = QTest::qWaitFor(
        [&] {
            QFile file(log);
            return m_program.state() == QProcess::NotRunning || (file.open(QIODevice::ReadOnly) && file.readAll().contains(kListening));
        },
        60000);
    if (!started || m_program.state() == QProcess::NotRunning)
        return false;
    // The test does not create this folder itself, so its appearance shows that the program has
    // read the printer record and set up its directories.
    if (fileMode)
        return QTest::qWaitFor([this] { return QFileInfo(folder(QStringLiteral("Bonuri Noi"))).isDir(); }, 30000);
    // Any non-empty reply will do, whatever status it reports: the point is that requests are
    // being answered before the first receipt is sent.
    return QTest::qWaitFor(
        [this] { return !postJson(m_port, "/status", {{QStringLiteral("printerName"), kPrinter}}, kToken, 20000).isEmpty(); },
        60000);
}

// Drops one order file and waits until the program has answered it and moved it out of its folder.
Outcome SoakTest::sendAsFile(int n, SoakPrinter &printer, int *operatorCancels, QJsonObject *answer)
{
    const QString answerPath = folder(QStringLiteral("Fisier Raspuns.json"));
    // Every order is answered under the same file name, so an old answer left here would be read
    // as the answer to this order.
    QFile::remove(answerPath);
    const QString path = QDir(folder(QStringLiteral("Bonuri Noi"))).filePath(orderName(n));
    {
        // Written beside the folder and moved in whole, as careful billing software does.
        const QString part = folder(orderName(n) + QStringLiteral(".part"));
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly))
            return Outcome::None;
        file.write(QJsonDocument(receipt(n)).toJson(QJsonDocument::Compact));
        file.close();
        // The rename puts a complete file into the watched folder in one step. If it fails, the
        // order was not sent and the receipt counts as unanswered.
        if (!QFile::rename(part, path))
            return Outcome::None;
    }
    QElapsedTimer waited;
    waited.start();
    bool looked = false;
    // The order leaving the folder is the sign that it was dealt with, and the answer is read only
    // after that. The wait keeps the test's event loop running between looks.
    while (QFileInfo::exists(path) && waited.elapsed() < kReceiptTimeoutMs) {
        QTest::qWait(50);
        // An order held in the folder: the operator sees the error and deals with the open receipt.
        if (!looked && waited.elapsed() > kOperatorLooksAfterMs) {
            // Set before the cancel so that the operator steps in once per order, however long the
            // order stays there afterwards.
            looked = true;
            *operatorCancels += printer.cancelOpenReceipt();
        }
    }
    // Still in the folder after 180 seconds: whatever lies in the answer file, the order counts as
    // unanswered.
    if (QFileInfo::exists(path))
        return Outcome::None;
    QFile file(answerPath);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::None;
    *answer = QJsonDocument::fromJson(file.readAll()).object();
    // The parsed answer also goes back through the pointer, because the caller quotes it when a
    // failure has to be explained.
    return outcomeOf(*answer);
}

void SoakTest::receiptsUnderFaultsArePrintedAtMostOnceAndAnsweredTruly_data()
{
    // Three families by two transports give six rows, with names such as "tremol/file" that can be
    // picked on the command line.
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("fileMode");
    for (const char *family : {"datecs", "tremol", "partner"}) {
        QTest::addRow("%s/http", family) << QString::fromLatin1(family) << false;
        QTest::addRow("%s/file", family) << QString::fromLatin1(family) << true;
    }
}

void SoakTest::receiptsUnderFaultsArePrintedAtMostOnceAndAnsweredTruly()
{
    QFETCH(QString, family);
    QFETCH(bool, fileMode);
    const QString transport = fileMode ? QStringLiteral("file") : QStringLiteral("http");
    const int count = envNumber("TALLOMER_SOAK_RECEIPTS", 6);
    // A time bound for long runs: what was sent by then is counted.
    const qint64 seconds = envNumber("TALLOMER_SOAK_SECONDS", 0);
    // Every row starts a generator from the same seed, so a run with the same settings begins from
    // the same sequence of draws.
    QRandomGenerator random(quint32(envNumber("TALLOMER_SOAK_SEED", 23)));

    QString error;
    std::unique_ptr<SoakPrinter> printer = SoakPrinter::start(family, m_thread, &error);
    QVERIFY2(printer, qPrintable(error));
    // Each row needs a home of its own because the audit totals are compared for the whole log;
    // rows left by another transport would spoil them.
    const QString home = m_dir.filePath(family + QLatin1Char('-') + transport);
    QVERIFY2(startProgram(*printer, fileMode, home), "the program did not start");

    QHash<QString, Outcome> answered;
    QHash<QString, QString> faultOf;
    // Keeps the raw text of answers that were neither printed nor missing, to be quoted in the
    // fault messages.
    QHash<QString, QString> failures;
    QStringList faults;
    int sent = 0, faulted = 0, operatorCancels = 0, violationsSeen = 0;
    // Said at once as well, so that a long run shows its faults while it goes on.
    const auto fault = [&faults](const QString &text) {
        qWarning("soak fault: %s", qPrintable(text));
        faults << text;
    };
    QElapsedTimer clock;
    clock.start();
    // The time limit is checked between receipts, so one already sent is still waited for and the
    // run may end later than the limit.
    for (int n = 1; n <= count && (seconds == 0 || clock.elapsed() < seconds * 1000); ++n) {
        // An empty string means that this receipt runs without a fault, which the later checks
        // hold to a stricter rule.
        const QString injected = printer->pickFault(random);
        faulted += !injected.isEmpty();
        if (n % 250 == 0)
            qInfo("soak %s/%s: %d receipts sent, %lld s", qPrintable(family), qPrintable(transport), n, clock.elapsed() / 1000);
        ++sent;
        QJsonObject answer;
        Outcome outcome = Outcome::None;
        if (fileMode) {
            outcome = sendAsFile(n, *printer, &operatorCancels, &answer);
        } else {
            answer = postJson(m_port, "/print", {{QStringLiteral("printerName"), kPrinter}, {QStringLiteral("data"), receipt(n)}},
                              kToken, kReceiptTimeoutMs);
            outcome = outcomeOf(answer);
        }
        answered.insert(productName(n), outcome);
        faultOf.insert(productName(n), injected);
        // A missing answer is a fault at once, and it leaves no entry in failures because there is
        // no text to keep.
        if (outcome == Outcome::None)
            fault(QStringLiteral("%1 (fault %2) got no answer").arg(productName(n), injected));
        else if (outcome != Outcome::Printed)
            failures.insert(productName(n), QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
        // The operator's part after a failure: a receipt left open on the printer is cancelled.
        operatorCancels += printer->cancelOpenReceipt();
        // The list is taken as growing, so violationsSeen marks where the news begins: with 3 seen
        // before and 5 now, entries 3 and 4 are logged against this receipt.
        const QStringList seen = printer->violations();
        for (const QString &violation : seen.mid(violationsSeen))
            qInfo("device saw: %s (%s, fault %s)", qPrintable(violation), qPrintable(productName(n)), qPrintable(injected));
        if (seen.size() > violationsSeen)
            qInfo("the wire before it:\n%s", qPrintable(printer->wireTail(40).join(QLatin1Char('\n'))));
        violationsSeen = int(seen.size());
    }

    // Maps each product name to the number of closed receipts that sold it; a name that is absent
    // reads as zero below.
    const QHash<QString, int> executed = printer->closedSales(QStringLiteral("Soak "));
    int printed = 0, failed = 0, uncertain = 0, unanswered = 0, twice = 0, printedNotClosed = 0, failedButClosed = 0;
    int clean = 0, cleanNotPrinted = 0;
    // Runs to sent rather than count, since the time limit may have ended the sending early.
    for (int n = 1; n <= sent; ++n) {
        const Outcome outcome = answered.value(productName(n), Outcome::None);
        printed += outcome == Outcome::Printed;
        failed += outcome == Outcome::Failed;
        uncertain += outcome == Outcome::Uncertain;
        unanswered += outcome == Outcome::None;
        const int runs = executed.value(productName(n));
        // Counts receipts, not extra prints: three executions add one to twice, and the message
        // carries the number.
        if (runs > 1) {
            ++twice;
            fault(QStringLiteral("%1 (fault %2) executed %3 times").arg(productName(n), faultOf.value(productName(n))).arg(runs));
        }
        // A failure the printer in fact closed, with no doubt in the answer, invites the shop to print it again.
        if (outcome == Outcome::Printed && runs == 0) {
            // The shop was told that a receipt exists while the printer has none.
            ++printedNotClosed;
            fault(QStringLiteral("%1 (fault %2) answered printed but never closed").arg(productName(n), faultOf.value(productName(n))));
        }
        // With no fault the printer worked as it should: the receipt must print, once.
        if (faultOf.value(productName(n)).isEmpty()) {
            ++clean;
            if (outcome != Outcome::Printed || runs != 1) {
                ++cleanNotPrinted;
                fault(QStringLiteral("%1 (no fault) answered %2 and closed %3 times on the printer: %4")
                          .arg(productName(n), outcomeWord(outcome)).arg(runs)
                          .arg(failures.value(productName(n))));
            }
        }
        // Uncertain answers are left out on purpose: they already tell the shop to look at the
        // printer before it prints again.
        if (outcome == Outcome::Failed && runs > 0) {
            ++failedButClosed;
            fault(QStringLiteral("%1 (fault %2) answered failed but closed on the printer: %3")
                      .arg(productName(n), faultOf.value(productName(n)), failures.value(productName(n))));
        }
    }

    // The audit log tells the same: one completed print per answer, with the same outcome (an order file
    // held as uncertain and settled later has a row for each step; its last one counts). Rows are
    // written behind the answers, so the program is left running until they are all there.
    int auditedPrinted = 0, auditedOther = 0;
    QHash<QString, Outcome> auditedFiles;
    const QString auditPath = QDir(m_runner->dataRoot()).filePath(QStringLiteral("audit/TallomerAudit.sqlite"));
    // The order by id is what lets the last row of a file win. The HTTP query selects an empty
    // second column so that one loop can read both results.
    const QString query = fileMode ? QStringLiteral("SELECT response_json, details_json FROM audit_events WHERE action = "
                                                    "'file.command.completed' ORDER BY id")
                                   : QStringLiteral("SELECT response_json, '' FROM audit_events WHERE action = "
                                                    "'http.request.completed' AND endpoint LIKE '%print%' ORDER BY id");
    // Called again and again until the rows have arrived, so it clears its totals and the map
    // first; otherwise each poll would add to the one before.
    const auto readAudit = [&] {
        auditedPrinted = auditedOther = 0;
        auditedFiles.clear();
        {
            // The inner block lets the database handle and the query go out of scope before
            // removeDatabase, which Qt requires for a connection that is to be removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("soak"));
            db.setDatabaseName(auditPath);
            // Read-only, so the test neither creates nor changes the file the program writes. If
            // the file is not there yet, the open fails, the totals stay zero and the next poll
            // tries again.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery rows(db);
                if (rows.exec(query)) {
                    int row = 0;
                    while (rows.next()) {
                        const Outcome outcome = outcomeOf(QJsonDocument::fromJson(rows.value(0).toString().toUtf8()).object());
                        const QString file = QJsonDocument::fromJson(rows.value(1).toString().toUtf8())
                                                 .object().value(QStringLiteral("fileName")).toString();
                        // Rows of the same file replace each other, while HTTP rows get a running
                        // number as key so that each one counts.
                        auditedFiles.insert(fileMode ? file : QString::number(++row), outcome);
                    }
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("soak"));
        for (const Outcome outcome : std::as_const(auditedFiles))
            outcome == Outcome::Printed ? ++auditedPrinted : ++auditedOther;
        // Unanswered receipts are not waited for: with 6 sent and 1 unanswered, 5 entries are
        // enough. Surplus entries pass here and are caught by the exact comparison below.
        return auditedPrinted + auditedOther >= printed + failed + uncertain;
    };
    // When the 20 seconds run out the test goes on with the last totals read, and the comparison
    // reports what is missing.
    QDeadlineTimer auditDeadline(20000);
    while (!readAudit() && !auditDeadline.hasExpired()) {
        QTest::qWait(200);
    }
    stopProgram();
    const QStringList violations = printer->violations();
    qInfo("soak %s/%s: sent=%d faulted=%d executed=%d answered-printed=%d answered-failed=%d "
          "answered-uncertain=%d executed-twice=%d printed-not-closed=%d failed-but-closed=%d "
          "lost-without-answer=%d without-fault=%d without-fault-not-printed-once=%d operator-cancels=%d "
          "audit-printed=%d audit-failed=%d device-violations=%d seconds=%lld",
          qPrintable(family), qPrintable(transport), sent, faulted, int(executed.size()), printed, failed, uncertain,
          twice, printedNotClosed, failedButClosed, unanswered, clean, cleanNotPrinted, operatorCancels,
          auditedPrinted, auditedOther, int(violations.size()), clock.elapsed() / 1000);
    // Order files can be compared one by one because their audit rows carry the file name; HTTP
    // rows have just a running number, so for them the totals must do.
    for (int n = 1; fileMode && n <= sent; ++n) {
        const Outcome outcome = answered.value(productName(n), Outcome::None);
        if (outcome != Outcome::None && auditedFiles.value(orderName(n), Outcome::None) != outcome)
            faults << QStringLiteral("the audit log tells another outcome for %1").arg(orderName(n));
    }
    // Without a receipt free of faults, "every fault-free receipt printed once" held for none.
    if (clean == 0)
        faults << QStringLiteral("none of the %1 receipts ran without a fault").arg(sent);
    // Failed and uncertain are added up because the audit side counts everything not printed
    // together: 4 printed, 1 failed and 1 uncertain must show as 4 and 2.
    if (auditedPrinted != printed || auditedOther != failed + uncertain)
        faults << QStringLiteral("the audit log has %1 printed and %2 failed, the answers %3 and %4")
                      .arg(auditedPrinted).arg(auditedOther).arg(printed).arg(failed + uncertain);
    // The message is cut to 20 entries to stay readable after a long run; those raised through the
    // fault helper were logged in full when they occurred.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 20).join(QStringLiteral("; "))));
}

QTEST_GUILESS_MAIN(SoakTest)
#include "tst_soak.moc"

#include "datecsemulator.h"
#include "emulatorthread.h"
#include "programrunner.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

namespace {

const QString kPrinter = QStringLiteral("Casa crash");
const QByteArray kListening = "[STARTUP] activation endpoint listening";

QString orderName(int n) { return QStringLiteral("bon-%1.json").arg(n, 5, 10, QLatin1Char('0')); }
QString productName(int n) { return QStringLiteral("Proba %1").arg(n, 5, 10, QLatin1Char('0')); }

QByteArray order(int n)
{
    const QJsonObject item{{QStringLiteral("type"), QStringLiteral("P")},
                           {QStringLiteral("productName"), productName(n)},
                           {QStringLiteral("price"), 1 + n % 7},
                           {QStringLiteral("quantity"), 1},
                           {QStringLiteral("vatId"), QStringLiteral("19")}};
    const QJsonObject pay{{QStringLiteral("type"), QStringLiteral("MP")},
                          {QStringLiteral("paymentType"), QStringLiteral("cash")},
                          {QStringLiteral("paymentValue"), 1 + n % 7}};
    return QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("BF")},
                                     {QStringLiteral("commands"), QJsonArray{item, pay}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// The program is killed with SIGKILL at random points while it prints order files, and started again.
// Every order file must end in exactly one archive folder (or stay held with its error shown), and the
// printer must execute no receipt twice.
class CrashRestartTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void killedWhilePrintingLosesAndRepeatsNothing();

private:
    QProcess *start();
    void kill(QProcess *process);
    // Asks the program to quit, as the cashier does, and kills it if it does not end; returns whether it ended.
    bool close(QProcess *process);
    // Writes the next orders into "Bonuri Noi"; returns their numbers.
    QList<int> writeOrders(int count, int *written);
    // A start that is not killed: the program prints what waits in its folder, then the cashier closes it.
    bool runToEmptyAndClose();
    void runUntilTheFolderSettles(QProcess *process, const QDir &incoming, const QDeadlineTimer &deadline);
    // Reads the program's output for a while: a full pipe would stall the program.
    void drain(QProcess *process, int ms);
    QString folder(const QString &name) const { return QDir(m_main).filePath(kPrinter + QLatin1Char('/') + name); }

    QTemporaryDir m_dir;
    EmulatorThread m_thread;
    DatecsEmulator *m_emulator = nullptr;
    quint16 m_printerPort = 0;
    std::unique_ptr<ProgramRunner> m_runner;
    QString m_main;
    QByteArray m_output;
};

void CrashRestartTest::initTestCase()
{
    QVERIFY(QFileInfo::exists(QStringLiteral(TALLOMER_BINARY)));
    m_thread.start();
    QString error;
    m_emulator = DatecsEmulator::startOnTcp(m_thread, &m_printerPort, 0, &error);
    QVERIFY2(m_emulator, qPrintable(error));

    m_runner = std::make_unique<ProgramRunner>(m_dir.filePath(QStringLiteral("home")), newInstanceId());
    m_main = m_dir.filePath(QStringLiteral("orders"));
    const QJsonObject printer{{QStringLiteral("index"), 1},
                              {QStringLiteral("uuid"), QStringLiteral("2f6c1c1e-1111-4a7e-9a55-8b2f8a8a00c1")},
                              {QStringLiteral("name"), kPrinter},
                              {QStringLiteral("fiscalPrinterType"), 1},
                              {QStringLiteral("connectionType"), 2},
                              {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                              {QStringLiteral("port"), int(m_printerPort)},
                              {QStringLiteral("fpOperator"), 1},
                              {QStringLiteral("fpPassword"), QStringLiteral("1")},
                              {QStringLiteral("useImplicitPaymentMethod"), true},
                              {QStringLiteral("fileType"), QStringLiteral("json")},
                              {QStringLiteral("fileExtension"), QStringLiteral("json")},
                              {QStringLiteral("printAtStartup"), true},
                              {QStringLiteral("vats"), QJsonDocument::fromJson(R"([{"name":"A","index":"1","value":"19","disabled":false}])").array()},
                              {QStringLiteral("payMethods"), QJsonDocument::fromJson(R"([{"name":"Numerar","index":0,"value":"cash","interzis":false,"implicitPaymentMethod":true}])").array()},
                              {QStringLiteral("mainDirectory"), m_main}};
    QDir().mkpath(QFileInfo(m_runner->configFile()).absolutePath());
    QSettings ini(m_runner->configFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("App/CommunicationType"), QStringLiteral("file"));
    ini.setValue(QStringLiteral("App/Printers"),
                 QString::fromUtf8(QJsonDocument(QJsonArray{printer}).toJson(QJsonDocument::Compact)));
    ini.sync();

    // A first start makes the printer's folders.
    QProcess *first = start();
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder(QStringLiteral("Bonuri Noi"))).isDir(), 30000);
    QVERIFY(close(first));
}

void CrashRestartTest::cleanupTestCase()
{
    m_thread.stop();
}

QProcess *CrashRestartTest::start()
{
    auto *process = new QProcess;
    process->setProcessEnvironment(m_runner->environment());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(TALLOMER_BINARY), {});
    QByteArray seen;
    if (!waitForOutput(*process, seen, kListening, 1, 60000)) {
        qWarning("%s", seen.constData());
        process->kill();
        process->waitForFinished();
        delete process;
        return nullptr;
    }
    m_output += seen;
    return process;
}

void CrashRestartTest::drain(QProcess *process, int ms)
{
    QDeadlineTimer deadline(ms);
    do {
        process->waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(100, deadline.remainingTime()))));
        m_output += process->readAll();
    } while (!deadline.hasExpired());
}

void CrashRestartTest::kill(QProcess *process)
{
    ::kill(pid_t(process->processId()), SIGKILL);
    process->waitForFinished(30000);
    m_output += process->readAll();
    delete process;
}

bool CrashRestartTest::close(QProcess *process)
{
    process->terminate();
    const bool ended = process->waitForFinished(30000);
    m_output += process->readAll();
    if (!ended)
        process->kill();
    delete process;
    return ended;
}

QList<int> CrashRestartTest::writeOrders(int count, int *written)
{
    const QDir incoming(folder(QStringLiteral("Bonuri Noi")));
    QList<int> numbers;
    for (int i = 0; i < count; ++i) {
        ++*written;
        QFile file(incoming.filePath(orderName(*written)));
        if (file.open(QIODevice::WriteOnly))
            file.write(order(*written));
        numbers << *written;
    }
    return numbers;
}

// Reads the program's output until its order folder is empty, nothing has left it for 30 s, or the
// deadline passes.
void CrashRestartTest::runUntilTheFolderSettles(QProcess *process, const QDir &incoming, const QDeadlineTimer &deadline)
{
    int before = -1;
    QElapsedTimer unchanged;
    unchanged.start();
    while (!deadline.hasExpired() && unchanged.elapsed() < 30000) {
        drain(process, 250);
        const int left = int(incoming.entryList({QStringLiteral("*.json")}, QDir::Files).size());
        if (left != before)
            unchanged.restart();
        before = left;
        if (left == 0)
            break;
    }
}

bool CrashRestartTest::runToEmptyAndClose()
{
    const QDir incoming(folder(QStringLiteral("Bonuri Noi")));
    QProcess *process = start();
    if (!process)
        return false;
    runUntilTheFolderSettles(process, incoming, QDeadlineTimer(QDeadlineTimer::Forever));
    // The program stops only once it is idle, as after the cashier quits it from the tray.
    const bool ended = close(process);
    return ended && incoming.entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty();
}

void CrashRestartTest::killedWhilePrintingLosesAndRepeatsNothing()
{
    const int kills = envNumber("TALLOMER_CRASH_KILLS", 6);
    const int perCycle = envNumber("TALLOMER_CRASH_ORDERS", 3);
    QRandomGenerator random(quint32(envNumber("TALLOMER_CRASH_SEED", 23)));
    const QDir incoming(folder(QStringLiteral("Bonuri Noi")));

    int written = 0;
    int operatorCancels = 0;
    // Orders written for a start that was not killed: each of them must print, once.
    QList<int> unkilled;
    int unkilledStarts = 0;
    for (int cycle = 0; cycle < kills; ++cycle) {
        // After every second kill the program runs once without one, over what the kills left and new orders.
        if (cycle > 0 && cycle % 2 == 0) {
            unkilled << writeOrders(perCycle, &written);
            // What it left is counted below.
            if (!runToEmptyAndClose())
                qWarning("a start that was not killed left orders in its folder");
            ++unkilledStarts;
        }
        writeOrders(perCycle, &written);
        QProcess *process = start();
        QVERIFY2(process, "the program did not start");
        if (cycle % 2 == 0) {
            // A random point: before, during or after the receipts of this cycle.
            drain(process, random.bounded(1200));
        } else {
            // Inside a receipt: a few milliseconds after the printer opened one. A file held from the last
            // kill is settled first, by a status reading that waits out the quiet time after start-up.
            const int opened = m_emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT"));
            QDeadlineTimer wait(15000);
            while (m_emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")) == opened && !wait.hasExpired())
                drain(process, 1);
            QThread::usleep(random.bounded(15000));
        }
        kill(process);
        // The operator's part: a receipt the kill left open on the printer is cancelled there.
        DatecsEmulatorState state = m_emulator->state();
        if (state.fiscalReceiptOpen) {
            state.fiscalReceiptOpen = false;
            state.openReceipt = DatecsEmulatorReceipt();
            m_emulator->setState(state);
            ++operatorCancels;
        }
    }

    // The last start finishes what is left; a file held as uncertain stays where it is.
    QProcess *last = start();
    QVERIFY(last);
    // Kills can leave a backlog, so the program gets time for every file; it stops early only when the
    // folder is empty or nothing has left it for 30 s (a file held as uncertain waits there).
    const int backlog = int(incoming.entryList({QStringLiteral("*.json")}, QDir::Files).size());
    QDeadlineTimer deadline(120000 + 2000 * backlog);
    runUntilTheFolderSettles(last, incoming, deadline);
    close(last);

    // The program's output of every start, for a look after a failure.
    QFile log(QStringLiteral("tst_crashrestart-program.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.write(m_output);

    const QDir issued(folder(QStringLiteral("Bonuri Emise")));
    const QDir failed(folder(QStringLiteral("Bonuri Eronate")));
    QHash<QString, int> executed;
    for (const DatecsEmulatorReceipt &receipt : m_emulator->receipts()) {
        if (receipt.cancelled)
            continue;
        for (const DatecsEmulatorReceiptLine &line : receipt.lines) {
            for (const QString &field : line.fields) {
                if (field.startsWith(QStringLiteral("Proba ")))
                    executed[field.trimmed()] += 1;
            }
        }
    }
    int inIssued = 0, inFailed = 0, held = 0, lost = 0, twice = 0, issuedNotExecuted = 0, executedTwice = 0;
    int unkilledNotPrinted = 0;
    QStringList faults;
    for (int n = 1; n <= written; ++n) {
        const QString name = orderName(n);
        // Archived files may carry a time stamp after the name.
        const QStringList patterns{name, name.chopped(5) + QStringLiteral("_*.json")};
        const int i = int(issued.entryList(patterns, QDir::Files).size());
        const int f = int(failed.entryList(patterns, QDir::Files).size());
        const int h = int(incoming.exists(name));
        const int places = i + f + h;
        inIssued += i > 0;
        inFailed += f > 0;
        held += h;
        if (places == 0) {
            ++lost;
            faults << name + QStringLiteral(" lost");
        } else if (places > 1) {
            ++twice;
            faults << name + QStringLiteral(" in two folders");
        }
        const int runs = executed.value(productName(n));
        if (runs > 1) {
            ++executedTwice;
            faults << name + QStringLiteral(" executed %1 times").arg(runs);
        }
        if (i && runs == 0) {
            ++issuedNotExecuted;
            faults << name + QStringLiteral(" issued but never executed");
        }
        if (unkilled.contains(n) && (i != 1 || f != 0 || h != 0 || runs != 1)) {
            ++unkilledNotPrinted;
            faults << name + QStringLiteral(" (written for a start that was not killed) issued %1, failed %2, held %3, "
                                            "executed %4 times").arg(i).arg(f).arg(h).arg(runs);
        }
    }
    // A file held in its folder carries its error in the printer's answer file, where billing software reads it.
    if (held > 0) {
        QFile answerFile(folder(QStringLiteral("Fisier Raspuns.json")));
        const QJsonObject answer = answerFile.open(QIODevice::ReadOnly)
                                       ? QJsonDocument::fromJson(answerFile.readAll()).object() : QJsonObject();
        const QJsonArray errors = answer.value(QStringLiteral("errors")).toArray();
        if (!answer.value(QStringLiteral("hasErrors")).toBool() || errors.isEmpty()
            || errors.first().toString().trimmed().isEmpty())
            faults << QStringLiteral("%1 file(s) held in \"Bonuri Noi\" but the answer file shows no error: %2")
                          .arg(held).arg(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
    }
    qInfo("crash test: kills=%d unkilled-starts=%d orders=%d unkilled-orders=%d issued=%d failed=%d held=%d "
          "executed=%d executed-twice=%d issued-not-executed=%d unkilled-not-printed-once=%d lost=%d "
          "in-two-folders=%d operator-cancels=%d",
          kills, unkilledStarts, written, int(unkilled.size()), inIssued, inFailed, held, int(executed.size()),
          executedTwice, issuedNotExecuted, unkilledNotPrinted, lost, twice, operatorCancels);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

QTEST_GUILESS_MAIN(CrashRestartTest)
#include "tst_crashrestart.moc"

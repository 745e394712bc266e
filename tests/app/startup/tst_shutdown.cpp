/*
 * Starts the real program on a virtual X display against a printer emulator, ends it by a window
 * close request or a signal, and checks that it exits in order and that a following start can work
 * with the same settings. configure writes the settings and picks the API port, start launches the
 * program with its output in a log file, and the tests then talk to it over HTTP and read that
 * log. startSlowSale holds a receipt open long enough for a signal to arrive in the middle of it.
 * Display and emulator are shared by the tests, so cleanup returns the emulator to rest.
 */
#include "datecsemulator.h"
#include "emulatorthread.h"
#include "programrunner.h"
#include "x11windows.h"
#include "xvfbdisplay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// The settings and the requests both name the printer by this text, so they find each other only
// while it is the same in both.
const QString kPrinter = QStringLiteral("Casa 1");
// start gives the program this token through its environment, and the requests carry it too; both
// sides have to agree.
const QByteArray kToken = QByteArrayLiteral("shutdown-token-9c41e07d2b5a83f6");
const QByteArray kWindowShown = "[STARTUP] main window shown";
// Long enough for a loaded machine, short enough to tell an end from a hang.
constexpr int kEndWaitMs = 15000;

// Tries to listen on the loopback port. The probe closes again on return, so the answer holds for
// that moment and reserves nothing.
bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

// The program under test gets two seconds to take the connection.
QJsonObject post(quint16 port, const QByteArray &path, const QJsonObject &body, int timeoutMs)
{
    return postJson(port, path, body, kToken, timeoutMs, 2000);
}

// The values fit what configure writes: 19 and cash are values in its VAT and payment tables. One
// item at 5, paid with 5, leaves nothing due and comes out as 500 cents in the emulator's receipt.
QJsonObject sale()
{
    return {{QStringLiteral("type"), QStringLiteral("BF")},
            {QStringLiteral("commands"),
             QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("P")},
                                    {QStringLiteral("productName"), QStringLiteral("Paine")},
                                    {QStringLiteral("price"), 5},
                                    {QStringLiteral("quantity"), 1},
                                    {QStringLiteral("vatId"), QStringLiteral("19")}},
                        QJsonObject{{QStringLiteral("type"), QStringLiteral("MP")},
                                    {QStringLiteral("paymentType"), QStringLiteral("cash")},
                                    {QStringLiteral("paymentValue"), 5}}}}};
}

} // namespace

// The real program with a configured printer, ended the ways a cashier and the system end it: it must
// go away, give up its API port and printer connection, and let the next start take over both.
class ShutdownTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void programEndsAndTheNextStartAnswers_data();
    void programEndsAndTheNextStartAnswers();
    void signalInTheMiddleOfAReceiptLetsItFinish_data();
    void signalInTheMiddleOfAReceiptLetsItFinish();
    void closeFromTheTrayDuringAReceiptShowsTheWindow();
    void secondStartDuringACloseStartsOnceTheFirstHasEnded();

private:
    // Has to run before start and before a request, since it sets m_httpPort. A test calls it
    // once, so a second start from the same runner reads the same port and has to take it over.
    void configure(ProgramRunner &runner, quint16 printerPort);
    QProcess *start(ProgramRunner &runner, const QString &logName, bool show = true);
    bool logContains(const QByteArray &needle) const;
    QString logText() const;
    bool waitForLog(const QByteArray &needle, int timeoutMs = 60000) const;
    // A sale sent over the API whose closing the emulator holds for closeMs; returns once it is on the wire.
    bool startSlowSale(QTcpSocket &client, int closeMs);
    QList<unsigned long> mainWindowsOf(QProcess *program) const;

    QTemporaryDir m_dir;
    XvfbDisplay m_xvfb;
    EmulatorThread m_thread;
    // Its counts and receipts carry on from one test to the next, so the tests compare them with a
    // value taken beforehand.
    DatecsEmulator *m_emulator = nullptr;
    quint16 m_printerPort = 0;
    quint16 m_httpPort = 0;
    // Log of the latest start. The log helpers read this file alone, so a line expected from an
    // earlier process has to be waited for before start is called again.
    QString m_log;
    QList<QProcess *> m_processes;
};

void ShutdownTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo::exists(QStringLiteral(TALLOMER_BINARY)));
    // A skip in initTestCase skips the whole class, so a machine without a virtual display reports
    // skipped tests and not failures.
    if (!m_xvfb.start(300, 11))
        QSKIP("Xvfb is not installed or no display could be started");
    m_thread.start();
    QString error;
    m_emulator = DatecsEmulator::startOnTcp(m_thread, &m_printerPort, 0, &error);
    QVERIFY2(m_emulator, qPrintable(error));
}

void ShutdownTest::cleanupTestCase()
{
    m_thread.stop();
    m_xvfb.stop();
}

void ShutdownTest::cleanup()
{
    // The programs go first, or one that is still printing could change the emulator's state after
    // it is put right below.
    killAll(m_processes);
    // The hold set by startSlowSale would otherwise delay the closing of receipts in later tests.
    m_emulator->setBusyTime(QStringLiteral("CLOSE_FISCAL_RECEIPT"), 0);
    // A receipt a killed program left open must not hold up the next test.
    DatecsEmulatorState state = m_emulator->state();
    // The open receipt is dropped from the copy; the rest of the state goes back as it was read.
    state.fiscalReceiptOpen = false;
    state.openReceipt = DatecsEmulatorReceipt();
    m_emulator->setState(state);
    if (QTest::currentTestFailed())
        qWarning().noquote() << logText();
}

// printerPort is the emulator's port, or a free one when the test wants the printer offline.
void ShutdownTest::configure(ProgramRunner &runner, quint16 printerPort)
{
    m_httpPort = freePort();
    const QJsonObject printer{
        {QStringLiteral("index"), 1},
        {QStringLiteral("uuid"), QStringLiteral("2f6c1c1e-1111-4a7e-9a55-8b2f8a8a00e1")},
        {QStringLiteral("name"), kPrinter},
        {QStringLiteral("fiscalPrinterType"), 1},
        {QStringLiteral("connectionType"), 2},
        {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), int(printerPort)},
        {QStringLiteral("fpOperator"), 1},
        {QStringLiteral("fpPassword"), QStringLiteral("1")},
        {QStringLiteral("useImplicitPaymentMethod"), true},
        {QStringLiteral("vats"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("19%")},
                                                        {QStringLiteral("index"), QStringLiteral("1")},
                                                        {QStringLiteral("value"), QStringLiteral("19")},
                                                        {QStringLiteral("disabled"), false}}}},
        {QStringLiteral("payMethods"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Numerar")},
                                                              {QStringLiteral("index"), 0},
                                                              {QStringLiteral("value"), QStringLiteral("cash")},
                                                              {QStringLiteral("interzis"), false},
                                                              {QStringLiteral("implicitPaymentMethod"), true}}}}};
    QDir().mkpath(QFileInfo(runner.configFile()).absolutePath());
    // A local object, so its destructor writes the values out before configure returns and the
    // program can be started.
    QSettings ini(runner.configFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("App/CommunicationType"), QStringLiteral("server"));
    ini.setValue(QStringLiteral("App/HttpPort"), m_httpPort);
    ini.setValue(QStringLiteral("App/Printers"),
                 QString::fromUtf8(QJsonDocument(QJsonArray{printer}).toJson(QJsonDocument::Compact)));
}

QProcess *ShutdownTest::start(ProgramRunner &runner, const QString &logName, bool show)
{
    // The output goes to a file: a pipe nobody reads while the test waits on a socket would stall the program.
    m_log = QDir(runner.root()).filePath(logName);
    auto *process = new QProcess;
    m_processes.append(process);
    QProcessEnvironment env = runner.environment();
    env.insert(QStringLiteral("DISPLAY"), m_xvfb.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TALLOMER_HTTP_TOKEN"), QString::fromLatin1(kToken));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Truncate empties a log of the same name, so waitForLog cannot match lines left by an earlier
    // start.
    process->setStandardOutputFile(m_log, QIODevice::Truncate);
    // Without --show the program is expected to come up in the tray with no main window, which the
    // tray test checks.
    process->start(QStringLiteral(TALLOMER_BINARY), show ? QStringList{QStringLiteral("--show")} : QStringList());
    return process;
}

// The caller owns the socket and has to keep it open, because the answer to the sale arrives on it
// later, after the held closing. False means no connection, an unsent request or no opened receipt
// within 30 seconds.
bool ShutdownTest::startSlowSale(QTcpSocket &client, int closeMs)
{
    // The emulator's count may already be above zero, so the wait is for more than now: with 3
    // receipts opened before, it ends at 4.
    const int opened = m_emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT"));
    // Set before the request goes out, so that the closing cannot slip through without the hold.
    m_emulator->setBusyTime(QStringLiteral("CLOSE_FISCAL_RECEIPT"), closeMs);
    client.connectToHost(QHostAddress::LocalHost, m_httpPort);
    if (!client.waitForConnected(5000))
        return false;
    client.write(jsonPostRequest("/print", {{QStringLiteral("printerName"), kPrinter}, {QStringLiteral("data"), sale()}}, kToken));
    return client.waitForBytesWritten(5000)
           && QTest::qWaitFor([&] { return m_emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")) > opened; }, 30000);
}

// The program's main window (its tray icon's window does not count), when it is on the screen.
QList<unsigned long> ShutdownTest::mainWindowsOf(QProcess *program) const
{
    const QByteArray display = m_xvfb.name().toLatin1();
    QList<unsigned long> windows;
    // A window counts if it is viewable and its title starts with the program's name and a space.
    // A hidden window is left out, which is how the tray test tells hidden from shown.
    for (unsigned long window : X11Windows::viewableWindowsOf(display, program->processId()))
        if (X11Windows::title(display, window).startsWith(QLatin1String("Tallomer ")))
            windows.append(window);
    return windows;
}

QString ShutdownTest::logText() const
{
    QFile file(m_log);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// False as long as the file cannot be opened, so waitForLog may begin before the log exists.
bool ShutdownTest::logContains(const QByteArray &needle) const
{
    QFile file(m_log);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(needle);
}

// Each poll reads the log from its beginning, so a line written before the call is found too.
// False once the time is up.
bool ShutdownTest::waitForLog(const QByteArray &needle, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return logContains(needle); }, timeoutMs);
}

// Crosses both ways of ending with both printer states, because a program that is still trying to
// reach its printer has to end as promptly as a connected one.
void ShutdownTest::programEndsAndTheNextStartAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("printerOnline");
    QTest::newRow("window closed, printer online") << QStringLiteral("window") << true;
    QTest::newRow("window closed, printer offline") << QStringLiteral("window") << false;
    QTest::newRow("SIGTERM, printer online") << QStringLiteral("SIGTERM") << true;
    QTest::newRow("SIGTERM, printer offline") << QStringLiteral("SIGTERM") << false;
}

void ShutdownTest::programEndsAndTheNextStartAnswers()
{
    QFETCH(QString, how);
    QFETCH(bool, printerOnline);

    // Gives each row a root of its own inside the shared directory: "window closed, printer
    // online" becomes "window-closed,-printer-online".
    ProgramRunner runner(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))),
                         newInstanceId());
    // An offline printer is a port that was just found free, so there is no emulator behind it.
    configure(runner, printerOnline ? m_printerPort : freePort());

    QProcess *first = start(runner, QStringLiteral("first.log"));
    QVERIFY(first->waitForStarted());
    QVERIFY2(waitForLog(kWindowShown), "the window never showed");
    // The printer's worker holds its connection (or is trying to make one) when the program is closed.
    QVERIFY(QTest::qWaitFor([&] { return !post(m_httpPort, "/state", {{QStringLiteral("printerName"), kPrinter}}, 5000).isEmpty(); },
                            30000));
    if (printerOnline) {
        // /status is asked of an online printer only, where it has to come back as ok; /state has
        // to answer in both cases.
        const QJsonObject status = post(m_httpPort, "/status", {{QStringLiteral("printerName"), kPrinter}}, 30000);
        QCOMPARE(status.value(QStringLiteral("code")).toString(), QStringLiteral("ok"));
    }

    if (how == QLatin1String("window")) {
        const QByteArray display = m_xvfb.name().toLatin1();
        QList<unsigned long> windows;
        // The assignment inside the condition keeps the list that ended the wait, so the close
        // request goes to those same windows. Unlike mainWindowsOf, this takes viewable windows of
        // any title.
        QVERIFY(QTest::qWaitFor([&] { return !(windows = X11Windows::viewableWindowsOf(display, first->processId())).isEmpty(); },
                                20000));
        QVERIFY(X11Windows::requestClose(display, windows));
    } else {
        ::kill(pid_t(first->processId()), SIGTERM);
    }
    QVERIFY2(first->waitForFinished(kEndWaitMs), "the program did not end after it was closed");
    // A process that dies of an unhandled SIGTERM is reported as CrashExit, so this also shows
    // that the program dealt with the signal itself.
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    // Checked between the two starts, while neither program runs; once the next one is up, the
    // port is rightly taken.
    QVERIFY2(portIsFree(m_httpPort), "the API port is still taken");

    // The same runner gives the same settings and API port as the first start.
    QProcess *next = start(runner, QStringLiteral("next.log"));
    QVERIFY(next->waitForStarted());
    QVERIFY2(waitForLog("[STARTUP] activation endpoint listening"), "the next start did not become the running instance");
    QJsonObject state;
    // Empty answers are asked for again until 30 seconds are over; the answer that ends the wait
    // stays in state for the check below.
    QVERIFY2(QTest::qWaitFor([&] { return !(state = post(m_httpPort, "/state", {{QStringLiteral("printerName"), kPrinter}}, 5000)).isEmpty(); },
                             30000),
             "the next start does not answer on the API port");
    QCOMPARE(state.value(QStringLiteral("printerName")).toString(), kPrinter);
    if (printerOnline) {
        const QJsonObject status = post(m_httpPort, "/status", {{QStringLiteral("printerName"), kPrinter}}, 30000);
        QCOMPARE(status.value(QStringLiteral("code")).toString(), QStringLiteral("ok"));
    }
    ::kill(pid_t(next->processId()), SIGTERM);
    QVERIFY2(next->waitForFinished(kEndWaitMs), "the next start did not end");
    QCOMPARE(next->exitCode(), 0);
}

void ShutdownTest::signalInTheMiddleOfAReceiptLetsItFinish_data()
{
    // The row carries the number that is handed to kill, so both signals go through the same
    // checks and have to lead to the same end.
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void ShutdownTest::signalInTheMiddleOfAReceiptLetsItFinish()
{
    QFETCH(int, signalNumber);

    ProgramRunner runner(m_dir.filePath(QStringLiteral("receipt-") + QString::fromLatin1(QTest::currentDataTag())),
                         newInstanceId());
    configure(runner, m_printerPort);
    QProcess *program = start(runner, QStringLiteral("program.log"));
    QVERIFY(program->waitForStarted());
    // A non-empty answer shows that the API is up; a sale sent earlier could meet a port nobody
    // listens on yet.
    QVERIFY(QTest::qWaitFor([&] { return !post(m_httpPort, "/status", {{QStringLiteral("printerName"), kPrinter}}, 20000).isEmpty(); },
                            60000));

    // Earlier tests and rows may have left receipts in the emulator, so the check below is for one
    // more than this.
    const int receiptsBefore = m_emulator->receipts().size();
    QTcpSocket client;
    // A hold of 2.5 seconds leaves time to send the signal before the closing is done, and stays
    // well below the 15 seconds allowed for the end.
    QVERIFY(startSlowSale(client, 2500));

    // A log-out or a system shutdown while the receipt is on the wire.
    ::kill(pid_t(program->processId()), signalNumber);
    // Read after the signal was sent: the program has to keep this connection until the receipt is
    // done and its answer delivered.
    const QJsonObject answer = readJsonAnswer(client, 30000);
    QCOMPARE(answer.value(QStringLiteral("code")).toString(), QStringLiteral("ok"));
    QVERIFY2(program->waitForFinished(kEndWaitMs), "the program did not end after the receipt");
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);

    const QList<DatecsEmulatorReceipt> receipts = m_emulator->receipts();
    // Exactly one more, so the sale was neither lost nor printed twice.
    QCOMPARE(receipts.size(), receiptsBefore + 1);
    QVERIFY(!receipts.last().cancelled);
    // Price 5 times quantity 1, in cents.
    QCOMPARE(receipts.last().paidCents, qint64(500));
    QVERIFY(!m_emulator->state().fiscalReceiptOpen);
}

// The cashier closes from the tray while the window is hidden: the wait for the receipt is shown, not silent.
void ShutdownTest::closeFromTheTrayDuringAReceiptShowsTheWindow()
{
    // Claimed before the program starts, so that the program finds a tray on the display, and kept
    // until the test returns.
    X11Windows::SystemTray tray(m_xvfb.name().toLatin1());
    QVERIFY(tray.claimed());
    ProgramRunner runner(m_dir.filePath(QStringLiteral("tray-close")), newInstanceId());
    configure(runner, m_printerPort);
    QProcess *program = start(runner, QStringLiteral("program.log"), false);
    QVERIFY(program->waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return !post(m_httpPort, "/status", {{QStringLiteral("printerName"), kPrinter}}, 20000).isEmpty(); },
                            60000));
    // Taken before the close, so that a main window seen later must have come up after this point.
    QVERIFY2(mainWindowsOf(program).isEmpty(), "the program did not start in the tray");

    QTcpSocket client;
    // The hold is longer than in the other tests, since the window has to come up and be seen
    // while the receipt is still waiting.
    QVERIFY(startSlowSale(client, 6000));
    // What the tray's close entry does: the program is to end once the printer is done.
    ::kill(pid_t(program->processId()), SIGTERM);
    // Signal 15 is SIGTERM, so this line belongs to the kill above.
    QVERIFY2(waitForLog("[SHUTDOWN] signal 15 received"), "the close did not begin");
    // Either outcome ends the wait, so a program that ends without a window does not cost the full
    // 15 seconds; the next check tells the two apart.
    QVERIFY2(QTest::qWaitFor([&] { return !mainWindowsOf(program).isEmpty() || program->state() == QProcess::NotRunning; },
                             kEndWaitMs),
             "no window came up");
    QVERIFY2(program->state() == QProcess::Running, "the program ended before the window came up");
    QCOMPARE(readJsonAnswer(client, 30000).value(QStringLiteral("code")).toString(), QStringLiteral("ok"));
    QVERIFY2(program->waitForFinished(kEndWaitMs), "the program did not end after the receipt");
    QCOMPARE(program->exitCode(), 0);
}

// Started again while the first waits for its receipt: the new start takes over once the first has ended.
void ShutdownTest::secondStartDuringACloseStartsOnceTheFirstHasEnded()
{
    // Both starts below share this runner, and with it the settings and the API port they compete
    // for.
    ProgramRunner runner(m_dir.filePath(QStringLiteral("second-during-close")), newInstanceId());
    configure(runner, m_printerPort);
    QProcess *first = start(runner, QStringLiteral("first.log"));
    QVERIFY(first->waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return !post(m_httpPort, "/status", {{QStringLiteral("printerName"), kPrinter}}, 20000).isEmpty(); },
                            60000));
    QTcpSocket client;
    // Five seconds keep the first program busy while the second one starts and finds it closing.
    QVERIFY(startSlowSale(client, 5000));
    ::kill(pid_t(first->processId()), SIGTERM);
    // Has to be seen before the second start, which turns m_log to second.log. It also makes sure
    // that the first program is already closing when the second looks for a running instance.
    QVERIFY2(waitForLog("[SHUTDOWN] signal 15 received"), "the close did not begin");

    QProcess *second = start(runner, QStringLiteral("second.log"));
    QVERIFY(second->waitForStarted());
    // Read from second.log: the second program has to notice the closing one and wait, not hand
    // over to it and leave.
    QVERIFY2(waitForLog("[STARTUP] the running instance is closing; waiting for it to end", 30000),
             "the second start did not wait for the closing instance");
    // This answer comes from the first program, over the connection made before the second was
    // started.
    QCOMPARE(readJsonAnswer(client, 30000).value(QStringLiteral("code")).toString(), QStringLiteral("ok"));
    QVERIFY2(first->waitForFinished(kEndWaitMs), "the first did not end after the receipt");
    QCOMPARE(first->exitCode(), 0);
    // Looked for after the first has exited, still in second.log: waiting has to turn into a full
    // start without a further launch.
    QVERIFY2(waitForLog("[STARTUP] activation endpoint listening"), "the second start did not become the running instance");
    QCOMPARE(second->state(), QProcess::Running);
    QJsonObject state;
    // The port is the one the first program used, so an answer now shows that the second has taken
    // it over.
    QVERIFY2(QTest::qWaitFor([&] { return !(state = post(m_httpPort, "/state", {{QStringLiteral("printerName"), kPrinter}}, 5000)).isEmpty(); },
                             30000),
             "the second start does not answer on the API port");
    QCOMPARE(state.value(QStringLiteral("printerName")).toString(), kPrinter);
    ::kill(pid_t(second->processId()), SIGTERM);
    QVERIFY2(second->waitForFinished(kEndWaitMs), "the second start did not end");
    QCOMPARE(second->exitCode(), 0);
}

// No display is needed for the test process itself; the program gets the virtual one through
// DISPLAY in start.
QTEST_GUILESS_MAIN(ShutdownTest)
#include "tst_shutdown.moc"

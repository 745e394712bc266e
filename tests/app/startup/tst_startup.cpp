/*
 * Starts the built program as child processes and judges each start by its exit code, its output
 * and the files it leaves behind. A test makes a ProgramRunner with a folder of its own below
 * m_dir, while the processes it starts share m_instanceId, so that a later start can find an
 * earlier one. start() launches a process and enters it in m_processes, from which cleanup() kills
 * it. Tests wait for known lines in the output before they take the next step, so the order
 * between processes follows from what they report and not from fixed delays.
 */
#include "programrunner.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSharedMemory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// These texts are searched for in the program's output, so a changed wording there makes the waits
// run into their timeouts. This one serves twice: as the sign that a start is ready for others,
// and, by its absence, as proof that a start did not become the running instance.
const QByteArray kListening = "[STARTUP] activation endpoint listening";
const QByteArray kActivated = "[STARTUP] activation request: showing the window";
const QByteArray kNotice = "does not answer; showing the notice";
const QByteArray kSmokeDone = "Tallomer packaging smoke test completed";
const QByteArray kMigrating = "[PATHS] migrating the older installation";
// Ends with the colon because the migration test appends the number of copied files to it.
const QByteArray kMigrated = "[PATHS] migration of the older installation finished:";

// Gives an empty digest when the file cannot be opened. A file that vanishes between two calls
// therefore still shows up as a difference, provided that the first call could read it.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Qt Test uses one object for the whole run, so members keep their values from test to test unless
// init() or cleanup() resets them.
class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exitCodes_data();
    void exitCodes();
    void secondInstanceHandsShowToTheFirst();
    void instanceKilledEarlierDoesNotBlockTheNextStart();
    void silentInstanceLeadsToTheAlreadyRunningNotice();
    void smokeTestTouchesNothingOfTheUser();
    void languageWithoutTranslationFallsBackToRomanian();
    void unwritableSettingsFolderIsShownOnceTheWindowIsUp();
    void secondStartDuringAMigrationHandsOver();

private:
    // The returned process belongs to the list in m_processes; callers use the pointer but do not
    // delete it.
    QProcess *start(ProgramRunner &runner, const QStringList &arguments = {},
                    const QProcessEnvironment &extra = QProcessEnvironment(),
                    const QString &program = QStringLiteral(TALLOMER_BINARY));

    // One folder for the whole run. Tests stay apart only through the subfolder name they choose,
    // so a new test needs a name of its own.
    QTemporaryDir m_dir;
    QString m_instanceId;
    QList<QProcess *> m_processes;
};

// Runs before each row of exitCodes() as well. The fresh identifier keeps a start from meeting an
// instance or a shared memory segment of an earlier test.
void StartupTest::init()
{
    QVERIFY(m_dir.isValid());
    m_instanceId = newInstanceId();
}

// Runs even when a check has failed and left the test function early, which is why the tests leave
// processes running at their end.
void StartupTest::cleanup()
{
    killAll(m_processes);
}

// Returns without waiting for the launch; the caller waits for the state or the output line it
// needs. An entry in extra replaces the runner's value of the same name.
QProcess *StartupTest::start(ProgramRunner &runner, const QStringList &arguments, const QProcessEnvironment &extra,
                             const QString &program)
{
    auto *process = new QProcess;
    m_processes.append(process);
    QProcessEnvironment env = runner.environment();
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    process->setProcessEnvironment(env);
    // Error output and standard output arrive in one buffer, so a test finds a message whichever
    // of the two it was written to. This has to be set before the process starts.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    return process;
}

// A row gives the identity the fiscal printer library is to report, two switches that spoil the
// surroundings of the program, and the expected exit code with its message. In the rows that
// expect an early end, just one thing is wrong, so the message can be traced to one cause.
void StartupTest::exitCodes_data()
{
    QTest::addColumn<QString>("libraryPath");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("configuration");
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<bool>("blockDataRoot");
    QTest::addColumn<bool>("breakMainWindow");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    const QString library = QStringLiteral(TALLOMER_BINARY);
    QTest::newRow("data folder cannot be created")
        << library << "2.0.0" << "Release" << "2.0.0-Release-x" << true << false << 1
        << QByteArray("Tallomer could not initialize its writable data directories:");
    QTest::newRow("library file unknown")
        << QString() << "2.0.0" << "Release" << "2.0.0-Release-x" << false << false << 1
        << QByteArray("Cannot identify the loaded fiscal printer library file.");
    // A path that is set but leads to no file must end like the empty path in the row before.
    QTest::newRow("library file missing")
        << QStringLiteral("/nonexistent/libQOrvaneFiscalPrinterQt6.so") << "2.0.0" << "Release" << "2.0.0-Release-x"
        << false << false << 1 << QByteArray("Cannot identify the loaded fiscal printer library file.");
    QTest::newRow("library version empty")
        << library << "" << "Release" << "2.0.0-Release-x" << false << false << 1
        << QByteArray("The loaded fiscal printer library has incomplete build information.");
    QTest::newRow("build id empty")
        << library << "2.0.0" << "Release" << "" << false << false << 1
        << QByteArray("The loaded fiscal printer library has incomplete build information.");
    // The expected text has the program call itself Release, so the row fits a program built in
    // that configuration.
    QTest::newRow("library built for debugging")
        << library << "2.0.0" << "Debug" << "2.0.0-Debug-x" << false << false << 1
        << QByteArray("Fiscal printer configuration mismatch: Tallomer=Release, plugin=Debug.");
    // "release" must be accepted as equal to "Release". It is the one row that expects 0, and
    // therefore the one that is started as a smoke test.
    QTest::newRow("configuration in another case passes")
        << library << "2.0.0" << "release" << "2.0.0-release-x" << false << false << 0 << kSmokeDone;
    // The -1 is what the row states; exitCodes() turns it into the 255 that the system reports.
    QTest::newRow("main window cannot be created")
        << library << "2.0.0" << "Release" << "2.0.0-Release-x" << false << true << -1
        << QByteArray("qrc:/qml/main.qml");
}

void StartupTest::exitCodes()
{
    QFETCH(QString, libraryPath);
    QFETCH(QString, version);
    QFETCH(QString, configuration);
    QFETCH(QString, buildId);
    QFETCH(bool, blockDataRoot);
    QFETCH(bool, breakMainWindow);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);

    // The folder is named after the row, so no row finds data left by another.
    ProgramRunner runner(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())), m_instanceId);
    QDir().mkpath(runner.root());
    QProcessEnvironment extra;
    // The preloaded library is searched for symbols before the real one, which lets the SHIM_
    // variables decide what the program learns about its fiscal printer library.
    extra.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(IDENTITY_SHIM));
    extra.insert(QStringLiteral("SHIM_LIBRARY_PATH"), libraryPath);
    extra.insert(QStringLiteral("SHIM_LIBRARY_VERSION"), version);
    extra.insert(QStringLiteral("SHIM_BUILD_CONFIGURATION"), configuration);
    extra.insert(QStringLiteral("SHIM_BUILD_ID"), buildId);
    if (blockDataRoot) {
        // A plain file where the data folder's parent should be: nothing can be created below it.
        const QString blocker = QDir(runner.root()).filePath(QStringLiteral("blocker"));
        ProgramRunner::writeConfig(blocker, "not a folder");
        // A folder below a plain file cannot be created by root either, whereas withdrawn write
        // permission would not stop root.
        extra.insert(QStringLiteral("XDG_DATA_HOME"), blocker + QStringLiteral("/share"));
    }
    if (breakMainWindow)
        extra.insert(QStringLiteral("QML2_IMPORT_PATH"), QStringLiteral(BROKEN_QML_DIR));

    // The successful row must end by itself: only the smoke test does.
    const QStringList arguments = exitCode == 0 ? QStringList{QStringLiteral("--packaging-smoke-test")} : QStringList();
    QProcess *process = start(runner, arguments, extra);
    // Tells a program that could not be launched at all from one that ended with the wrong code.
    QVERIFY(process->waitForStarted());
    QVERIFY2(process->waitForFinished(60000), "the program did not end by itself");
    const QByteArray output = process->readAll();
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QVERIFY2(output.contains(message), output.constData());
    // The system hands over only the low eight bits of an exit code: -1 & 0xff gives 255, while 0
    // and 1 stay as they are.
    QCOMPARE(process->exitCode(), exitCode & 0xff);
}

// The first instance keeps running and its output is collected over both rounds. A later start has
// to end with 0, without opening an endpoint and without the notice, and leave one more activation
// line in the output of the first.
void StartupTest::secondInstanceHandsShowToTheFirst()
{
    ProgramRunner runner(m_dir.filePath(QStringLiteral("second")), m_instanceId);
    QProcess *first = start(runner);
    QByteArray firstOutput;
    // Without this wait the second start could come before the endpoint is open and would test
    // something else.
    QVERIFY2(waitForOutput(*first, firstOutput, kListening), firstOutput.constData());

    // Two quick second starts raise the same window twice and change nothing else.
    for (int round = 1; round <= 2; ++round) {
        QProcess *second = start(runner);
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QByteArray secondOutput = second->readAll();
        QVERIFY2(!secondOutput.contains(kListening), secondOutput.constData());
        QVERIFY2(!secondOutput.contains(kNotice), secondOutput.constData());
        // The round is passed as the number of lines to wait for, because the line of round 1 is
        // still in firstOutput during round 2. The comparison below then rejects an extra
        // activation.
        QVERIFY2(waitForOutput(*first, firstOutput, kActivated, round), firstOutput.constData());
        QCOMPARE(firstOutput.count(kActivated), round);
    }
    QCOMPARE(first->state(), QProcess::Running);
}

void StartupTest::instanceKilledEarlierDoesNotBlockTheNextStart()
{
    ProgramRunner runner(m_dir.filePath(QStringLiteral("killed")), m_instanceId);
    QProcess *crashed = start(runner);
    QByteArray crashedOutput;
    QVERIFY2(waitForOutput(*crashed, crashedOutput, kListening), crashedOutput.constData());
    // kill() sends SIGKILL, so the program gets no chance to clean up after itself. A normal close
    // would not leave the state this test needs.
    crashed->kill();
    // The next start must not come while the killed process is still there.
    QVERIFY(crashed->waitForFinished(10000));

    // The segment and the socket of the killed instance are still there; the next start takes over both.
    QProcess *next = start(runner);
    QByteArray nextOutput;
    QVERIFY2(waitForOutput(*next, nextOutput, kListening), nextOutput.constData());
    QVERIFY2(!nextOutput.contains("Could not start the Tallomer activation endpoint"), nextOutput.constData());

    // An open endpoint alone does not prove that requests arrive. The third start ends with 0 and
    // its request has to show up in the output of the second.
    QProcess *third = start(runner);
    QVERIFY(third->waitForFinished(30000));
    QCOMPARE(third->exitCode(), 0);
    QVERIFY2(waitForOutput(*next, nextOutput, kActivated), nextOutput.constData());
}

void StartupTest::silentInstanceLeadsToTheAlreadyRunningNotice()
{
    // Something holds the instance segment but nobody listens on the activation socket.
    QSharedMemory holder;
    // Must match the key the program builds for itself: identifier, dot, user id, for example
    // "abc.1000". With another key the program would find no holder and start normally.
    holder.setKey(m_instanceId + QLatin1Char('.') + QString::number(::getuid()));
    // One byte is enough, since the existence of the segment is what counts. It lasts until holder
    // goes out of scope at the end of the test.
    QVERIFY2(holder.create(1), qPrintable(holder.errorString()));

    ProgramRunner runner(m_dir.filePath(QStringLiteral("silent")), m_instanceId);
    QProcess *second = start(runner);
    QByteArray output;
    QVERIFY2(waitForOutput(*second, output, kNotice), output.constData());
    // The notice keeps the program open until it is acknowledged; it never became the running instance.
    QVERIFY(!output.contains(kListening));
    QCOMPARE(second->state(), QProcess::Running);
    // A missing audit database shows that the start stopped at the notice before it opened the
    // user's data.
    QVERIFY(!QFileInfo::exists(QDir(runner.dataRoot()).filePath(QStringLiteral("audit/TallomerAudit.sqlite"))));
}

// Lays out everything a normal start would use: a listening printer, an API port, a waiting order
// and a settings file. After the smoke test each of them must be as it was.
void StartupTest::smokeTestTouchesNothingOfTheUser()
{
    ProgramRunner runner(m_dir.filePath(QStringLiteral("smoke")), m_instanceId);
    // Must listen before the settings are written, because the port the system picks goes into the
    // printer record.
    QTcpServer printer;
    QVERIFY(printer.listen(QHostAddress::LocalHost, 0));
    // Only a number: nothing listens there yet, so a connection that succeeds later points to the
    // program.
    const quint16 httpPort = freePort();
    const QString orders = QDir(runner.root()).filePath(QStringLiteral("orders"));
    QVERIFY(QDir().mkpath(orders));
    ProgramRunner::writeConfig(QDir(orders).filePath(QStringLiteral("waiting.json")), "{\"type\":\"X\"}");

    QJsonObject configured{{QStringLiteral("index"), 1},
                           {QStringLiteral("uuid"), QStringLiteral("2f6c1c1e-1111-4a7e-9a55-8b2f8a8a0001")},
                           {QStringLiteral("name"), QStringLiteral("Casa 1")},
                           {QStringLiteral("fiscalPrinterType"), 1},
                           {QStringLiteral("connectionType"), 2},
                           {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("port"), int(printer.serverPort())},
                           {QStringLiteral("fileType"), QStringLiteral("json")},
                           {QStringLiteral("mainDirectory"), orders},
                           {QStringLiteral("newOrderDirectory"), orders}};
    {
        QDir().mkpath(QFileInfo(runner.configFile()).absolutePath());
        // Ends with the block on purpose: QSettings writes the file at the latest when it is
        // destroyed, and the digest below has to see the finished file.
        QSettings ini(runner.configFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("App/CommunicationType"), QStringLiteral("server"));
        ini.setValue(QStringLiteral("App/HttpPort"), httpPort);
        ini.setValue(QStringLiteral("App/ThemeName"), QStringLiteral("dark"));
        ini.setValue(QStringLiteral("App/Printers"),
                     QString::fromUtf8(QJsonDocument(QJsonArray{configured}).toJson(QJsonDocument::Compact)));
    }
    const QByteArray configBefore = fileDigest(runner.configFile());
    // The time reveals a rewrite that leaves the same content and so the same digest.
    const QDateTime configTime = QFileInfo(runner.configFile()).lastModified();

    // A normal instance of another user folder runs beside it with the same identifier; the smoke test leaves it alone.
    ProgramRunner neighbour(m_dir.filePath(QStringLiteral("neighbour")), m_instanceId);
    QProcess *running = start(neighbour);
    QByteArray runningOutput;
    QVERIFY2(waitForOutput(*running, runningOutput, kListening), runningOutput.constData());

    QProcess *smoke = start(runner, {QStringLiteral("--packaging-smoke-test")});
    QVERIFY(smoke->waitForStarted());
    bool portAnswered = false;
    while (smoke->state() != QProcess::NotRunning) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, httpPort);
        if (probe.waitForConnected(200))
            portAnswered = true;
        // Does more than pause: no event loop runs here, so this call is what brings state() up to
        // date. Without it the loop would not notice the end of the program.
        smoke->waitForFinished(200);
    }
    const QByteArray output = smoke->readAll();
    QCOMPARE(smoke->exitStatus(), QProcess::NormalExit);
    QCOMPARE(smoke->exitCode(), 0);
    QVERIFY2(output.contains(kSmokeDone), output.constData());

    QVERIFY2(!portAnswered, "the smoke test listened on the API port");
    // hasPendingConnections() knows only connections that Qt has already accepted.
    // waitForNewConnection(0) also picks up one that still waits in the system's queue, without
    // any delay.
    QVERIFY2(!printer.hasPendingConnections() && !printer.waitForNewConnection(0), "the smoke test opened the printer");
    QCOMPARE(fileDigest(runner.configFile()), configBefore);
    QCOMPARE(QFileInfo(runner.configFile()).lastModified(), configTime);
    QVERIFY(!QFileInfo::exists(QDir(runner.dataRoot()).filePath(QStringLiteral("audit/TallomerAudit.sqlite"))));
    QVERIFY(!QFileInfo::exists(QDir(runner.dataRoot()).filePath(QStringLiteral("Imprimante/Casa 1"))));
    // Folders are listed too, so the check catches a new subfolder as well as an order that was
    // moved away.
    QCOMPARE(QDir(orders).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("waiting.json")});

    // Both programs use the same identifier. An activation line here would mean that the smoke
    // test had handed over to the neighbour like an ordinary second start.
    runningOutput += running->readAll();
    QVERIFY2(!runningOutput.contains(kActivated), runningOutput.constData());
    QCOMPARE(running->state(), QProcess::Running);
}

void StartupTest::languageWithoutTranslationFallsBackToRomanian()
{
    // No translation of the interface into German exists: the start goes on in Romanian and stores it.
    ProgramRunner runner(m_dir.filePath(QStringLiteral("language")), m_instanceId);
    ProgramRunner::writeConfig(runner.configFile(), "[App]\nLng=de\n");
    QProcess *program = start(runner);
    QByteArray output;
    QVERIFY2(waitForOutput(*program, output, "[STARTUP] main window shown"), output.constData());
    // Repeated until it holds, because the line about the window does not say that the language is
    // already on disk. Each try opens the settings anew.
    QTRY_COMPARE(QSettings(runner.configFile(), QSettings::IniFormat).value(QStringLiteral("App/Lng")).toString(),
                 QStringLiteral("ro"));
    QCOMPARE(program->state(), QProcess::Running);
}

void StartupTest::unwritableSettingsFolderIsShownOnceTheWindowIsUp()
{
    // The settings folder is the program's own fdinfo folder: nothing can be made in it and its rights
    // cannot be changed, even by root.
    ProgramRunner runner(m_dir.filePath(QStringLiteral("unwritable")), m_instanceId);
    const QString configDir = QFileInfo(runner.configFile()).absolutePath();
    // Only the parent is made here, since the settings folder itself has to be the link.
    QVERIFY(QDir().mkpath(QFileInfo(configDir).absolutePath()));
    // The system resolves "self" for whoever follows the link, so the program reaches its own
    // process folder and not that of the test.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/fdinfo"), configDir));

    QProcess *program = start(runner);
    QByteArray output;
    QVERIFY2(waitForOutput(*program, output, "[STARTUP] main window shown"), output.constData());
    QVERIFY2(waitForOutput(*program, output, "[STARTUP] error dialog shown:"), output.constData());
    // Cuts out the one line of the dialog, so the same words elsewhere in the log do not count.
    const QByteArray shown = output.mid(output.indexOf("[STARTUP] error dialog shown:")).split('\n').first();
    QVERIFY2(shown.contains(QStringLiteral("nu a putut fi restrâns la proprietar").toUtf8()), shown.constData());
    // The settings folder is named once, with what is at stake there.
    QCOMPARE(shown.count(QStringLiteral("Accesul la %1 nu a putut fi restrâns").arg(configDir).toUtf8()), 1);
    QVERIFY2(shown.contains(QStringLiteral("Setările nu pot fi salvate: fișierul %1 nu poate fi scris.")
                                .arg(runner.configFile()).toUtf8()),
             shown.constData());
    // Settings that cannot be saved are reported but do not end the program.
    QCOMPARE(program->state(), QProcess::Running);
}

// The first start must still be copying when the second one comes and goes. The test proves that
// overlap before it judges the result, then waits for the first to finish and compares the new
// data folder with the old one.
void StartupTest::secondStartDuringAMigrationHandsOver()
{
    // An older installation kept its files beside the executable: a copy of the program in a folder of
    // the test's own, with a printer folder large enough that its migration takes a while.
    const QString installation = m_dir.filePath(QStringLiteral("installation"));
    QVERIFY(QDir().mkpath(installation));
    const QString program = QDir(installation).filePath(QStringLiteral("Tallomer"));
    QVERIFY(QFile::copy(QStringLiteral(TALLOMER_BINARY), program));
    // Set outright, so that the copy can be executed whatever rights came along with it.
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ProgramRunner::writeConfig(QDir(installation).filePath(QStringLiteral("Tallomer.config.ini")), "[App]\nThemeName=dark\n");
    const QDir orders(QDir(installation).filePath(QStringLiteral("Imprimante/Casa 1/Bonuri Printate")));
    QVERIFY(orders.mkpath(QStringLiteral(".")));
    // The environment can raise the number on a machine that copies 2000 files too quickly.
    const int files = envNumber("TALLOMER_MIGRATION_FILES", 2000);
    for (int i = 0; i < files; ++i) {
        QFile file(orders.filePath(QStringLiteral("bon-%1.json").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"type\":\"X\"}");
    }

    ProgramRunner runner(m_dir.filePath(QStringLiteral("migrating")), m_instanceId);
    QProcess *first = start(runner, {}, QProcessEnvironment(), program);
    QByteArray firstOutput;
    // The second start comes while the first is copying the printer folder.
    const QString migrated = QDir(runner.dataRoot()).filePath(QStringLiteral("Imprimante/Casa 1/Bonuri Printate"));
    // The target folder appears once the copying has reached it. The wait also ends when the
    // program dies, and the next check then reports that instead of a timeout.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(migrated).isDir() || first->state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(first->state(), QProcess::Running);

    QProcess *second = start(runner, {}, QProcessEnvironment(), program);
    QVERIFY(second->waitForFinished(30000));
    // Read after the second start has ended: if the closing line of the migration is not there by
    // now, both were alive during it.
    firstOutput += first->readAll();
    // Otherwise the two never overlapped and the test shows nothing: give it more files.
    QVERIFY2(!firstOutput.contains(kMigrated), "the migration ended before the second start");
    const QByteArray secondOutput = second->readAll();
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(!secondOutput.contains(kNotice), secondOutput.constData());
    // The second start has to leave before it gets to the line with its version.
    QVERIFY2(!secondOutput.contains("Tallomer startup: version"), secondOutput.constData());

    // The first finishes its migration, shows its window and then answers the request that waited.
    QVERIFY2(waitForOutput(*first, firstOutput, kActivated, 1, 120000), firstOutput.constData());
    // One line means that the request of the second start did not set off another migration.
    QCOMPARE(firstOutput.count(kMigrating), 1);
    // With the default number the text ends in "finished: 2000 files copied". Only the orders are
    // counted, not the settings file.
    QVERIFY2(firstOutput.contains(kMigrated + QByteArray(" ") + QByteArray::number(files) + " files copied"),
             firstOutput.constData());
    QCOMPARE(QSettings(runner.configFile(), QSettings::IniFormat).value(QStringLiteral("App/ThemeName")).toString(),
             QStringLiteral("dark"));
    QCOMPARE(QDir(QDir(runner.dataRoot()).filePath(QStringLiteral("Imprimante/Casa 1/Bonuri Printate")))
                 .entryList(QDir::Files).size(),
             files);
    QCOMPARE(first->state(), QProcess::Running);
}

// The test itself needs no display connection; the windows belong to the processes it starts.
QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"

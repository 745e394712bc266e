/*
 * Drives a copy of the real program through the takeover of an older installation and judges it
 * from outside: by its output, its exit code, the files it leaves and the receipts that reach a
 * printer emulator. makeInstallation builds the old folder, a ProgramRunner supplies environment,
 * settings path and data root, and start launches the copy that lies in that folder. The output is
 * gathered in m_output, which the checks search afterwards, so a test clears it before a further
 * start. The emulator serves the whole run, while the temporary directory is new for each test
 * function and data row.
 */
#include "datecsemulator.h"
#include "emulatorthread.h"
#include "programrunner.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <grp.h>
#include <unistd.h>

namespace {

// These texts are matched byte for byte against the program's output, so a change of wording there
// has to be made here too. kNotice ends in a colon because the refused entry is expected after it
// on the same line.
const QByteArray kListening = "[STARTUP] activation endpoint listening";
const QByteArray kNotice = "[STARTUP] the older installation is not migrated; showing the notice:";
const QByteArray kMigrated = "[PATHS] migration of the older installation finished:";
// The account a root test runs the program as, so that the program meets what a user cannot read.
constexpr uint kOtherAccount = 65534;

// A Datecs printer of the older installation, its folders beside the executable as that version kept them.
QJsonObject olderPrinter(const QString &installation, quint16 port)
{
    // The folder paths are absolute and lie inside the installation, whereas the tests look for
    // the taken-over orders under the runner's data root, in Imprimante/Casa 1/Bonuri Noi and its
    // neighbours.
    const QString folder = QDir(installation).filePath(QStringLiteral("Imprimante/Casa 1"));
    QJsonObject record = datecsLanRecord(1, "Casa 1", port, QDir(installation).filePath(QStringLiteral("Imprimante")));
    record.insert("printAtStartup", true);
    record.insert("newOrderDirectory", folder + "/Bonuri Noi");
    record.insert("issueOrderDirectory", folder + "/Bonuri Emise");
    record.insert("errOrderDirectory", folder + "/Bonuri Eronate");
    record.insert("anafDirectory", folder + "/ANAF");
    record.insert("answerFile", folder + "/Fisier Raspuns.json");
    return record;
}

// Hands a whole tree to an account, using the same number as user and group. Returns false if an
// entry could not be changed, but still goes through the rest. lchown changes a symbolic link
// itself and leaves its target alone.
bool giveTreeTo(const QString &root, uint account)
{
    bool ok = ::lchown(QFile::encodeName(root).constData(), account, account) == 0;
    // The iterator does not yield the root, hence the separate call above. Hidden and System bring
    // in dot files and links whose target is gone, which would otherwise keep their old owner.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    // The call stands before "&& ok" so that an earlier failure does not short-circuit it: with ok
    // already false, the next entry is still changed and the result stays false.
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), account, account) == 0 && ok;
    return ok;
}

} // namespace

// An installation of the older layout, which kept everything beside the executable, met by the real
// program as shops leave it: migrated once, started again without settings, under a second account,
// with entries the migration must not follow or cannot read.
class OlderInstallationTest : public QObject
{
    Q_OBJECT

public:
    // What makes the entry of a data row unacceptable; refusedEntryIsShown turns the value into a
    // change on disk.
    enum Refused { ForeignOwnedFile, FolderOthersCanWrite, Link };
    Q_ENUM(Refused)

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void finishedMigrationIsNotRepeated();
    void refusedEntryIsShown_data();
    void refusedEntryIsShown();
    void unreadableFolderFailsTheMigrationUntilItCanBeRead();

private:
    // The older installation: a copy of the program with its settings and folders beside it.
    void makeInstallation(const QJsonArray &printers);
    QString installed(const QString &relative) const { return QDir(m_installation).filePath(relative); }
    // The process is also kept in m_processes, so that cleanup can end it when a failed check
    // leaves the test early.
    QProcess *start(ProgramRunner &runner, bool asOtherAccount = false);
    bool waitFor(QProcess *process, const QByteArray &needle, int timeoutMs = 60000);
    void close(QProcess *process);
    // Counted by the emulator and not by the program, so an order printed twice shows even if the
    // program logs nothing about it.
    int receipts() const { return m_printer->executionCount(QStringLiteral("CLOSE_FISCAL_RECEIPT")); }

    EmulatorThread m_thread;
    // Set once by initTestCase and used until the thread is stopped; this class does not delete
    // it.
    DatecsEmulator *m_printer = nullptr;
    quint16 m_printerPort = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_installation;
    QString m_instanceId;
    QList<QProcess *> m_processes;
    // Output of the starts since the last clear, with both channels merged. A check that a line is
    // absent depends on the clear before the start it judges.
    QByteArray m_output;
};

void OlderInstallationTest::initTestCase()
{
    QVERIFY(QFileInfo::exists(QStringLiteral(TALLOMER_BINARY)));
    m_thread.start();
    QString error;
    // The emulator's port comes back in m_printerPort and goes into the printer record the program
    // reads, so this has to succeed before a test can build its installation.
    m_printer = DatecsEmulator::startOnTcp(m_thread, &m_printerPort, 0, &error);
    QVERIFY2(m_printer, qPrintable(error));
}

void OlderInstallationTest::cleanupTestCase()
{
    m_thread.stop();
}

void OlderInstallationTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Other accounts reach the test's folders; each folder below keeps its own rights.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
    m_installation = m_dir->filePath(QStringLiteral("installation"));
    m_instanceId = newInstanceId();
    m_output.clear();
    // The tests compare receipts() with a plain 1, which presumes a count that starts at zero.
    m_printer->clearLog();
}

void OlderInstallationTest::cleanup()
{
    // The processes go before the directory, because they run from it and write into it. Output is
    // printed for a failed test alone, and no more than its last 20000 bytes.
    killAll(m_processes);
    if (QTest::currentTestFailed())
        qWarning("%s", m_output.right(20000).constData());
    m_dir.reset();
}

// Leaves one waiting order, bon-1.json, and one archived order, bon-0.json, so that a test can
// tell how each kind is treated. The folders are made even when the printer list is empty. Needs
// init to have set m_installation.
void OlderInstallationTest::makeInstallation(const QJsonArray &printers)
{
    QVERIFY(QDir().mkpath(m_installation));
    const QString program = installed(QStringLiteral("Tallomer"));
    QVERIFY(QFile::copy(QStringLiteral(TALLOMER_BINARY), program));
    // Owner rights alone, mode 0700: a different unprivileged account can run the copy only after
    // giveTreeTo has made it the owner.
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QSettings ini(installed(QStringLiteral("Tallomer.config.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("App/CommunicationType"), QStringLiteral("file"));
    ini.setValue(QStringLiteral("App/ThemeName"), QStringLiteral("dark"));
    // The printer list is one string of compact JSON inside the INI value, not an INI array; an
    // empty list is stored as [].
    ini.setValue(QStringLiteral("App/Printers"), QString::fromUtf8(QJsonDocument(printers).toJson(QJsonDocument::Compact)));
    ini.sync();
    for (const char *folder : {"Bonuri Noi", "Bonuri Emise", "Bonuri Eronate", "ANAF"})
        QVERIFY(QDir().mkpath(installed(QStringLiteral("Imprimante/Casa 1/") + QLatin1String(folder))));
    ProgramRunner::writeConfig(installed(QStringLiteral("Imprimante/Casa 1/Bonuri Noi/bon-1.json")), cashReceipt());
    ProgramRunner::writeConfig(installed(QStringLiteral("Imprimante/Casa 1/Bonuri Emise/bon-0.json")), cashReceipt());
}

QProcess *OlderInstallationTest::start(ProgramRunner &runner, bool asOtherAccount)
{
    auto *process = new QProcess;
    m_processes.append(process);
    process->setProcessEnvironment(runner.environment());
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (asOtherAccount) {
        // The child gives up root before it runs the program, so its home has to belong to the
        // other account by then.
        giveTreeTo(runner.root(), kOtherAccount);
        // Runs in the child between fork and exec, so it has to be set before start(). The groups
        // and the group id are dropped first: after setuid the child no longer has the right to
        // change them. If a step fails, the child ends with 125 through _exit, which runs none of
        // the exit handlers copied from the parent.
        process->setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherAccount) != 0 || ::setuid(kOtherAccount) != 0)
                ::_exit(125);
        });
    }
    process->start(installed(QStringLiteral("Tallomer")), {});
    return process;
}

bool OlderInstallationTest::waitFor(QProcess *process, const QByteArray &needle, int timeoutMs)
{
    return waitForLine(*process, m_output, needle, timeoutMs);
}

void OlderInstallationTest::close(QProcess *process)
{
    closeCollecting(*process, m_output);
}

void OlderInstallationTest::finishedMigrationIsNotRepeated()
{
    makeInstallation({olderPrinter(m_installation, m_printerPort)});
    ProgramRunner first(m_dir->filePath(QStringLiteral("first")), m_instanceId);
    const QString firstNew = QDir(first.dataRoot()).filePath(QStringLiteral("Imprimante/Casa 1/Bonuri Noi"));

    // The first start takes the older installation over and prints its waiting order.
    QProcess *process = start(first);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    // This has no wait of its own: the migration line has to be out before the listening line that
    // was just waited for.
    QVERIFY(m_output.contains(kMigrated));
    QTRY_COMPARE_WITH_TIMEOUT(receipts(), 1, 60000);
    // Waited for separately, since the printer can have closed the receipt while the program has
    // yet to move the order file.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(firstNew).isEmpty(QDir::Files), 30000);
    close(process);

    // Settings reset by deleting the file: a first start, not the migration again.
    QVERIFY(QFile::remove(first.configFile()));
    // The first start's output contains kMigrated; left in place, it would make the check for its
    // absence below fail.
    m_output.clear();
    process = start(first);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    // Room for a migrated printer to print the order again.
    QTest::qWait(4000);
    // Still 1 and not 2: the count spans both starts, because the emulator's log is not cleared
    // between them.
    QCOMPARE(receipts(), 1);
    QVERIFY(QDir(firstNew).isEmpty(QDir::Files));
    QVERIFY2(!m_output.contains(kMigrated), "the older installation was migrated a second time");
    QVERIFY(m_output.contains("[PATHS] the older installation in " + QFile::encodeName(m_installation)
                              + " was migrated before; starting with fresh settings"));
    close(process);
    // Read after the process was closed. A missing key gives empty text, which yields an empty
    // array just as [] does, so both count as no printers.
    const QString fresh = QSettings(first.configFile(), QSettings::IniFormat).value(QStringLiteral("App/Printers")).toString();
    QVERIFY2(QJsonDocument::fromJson(fresh.toUtf8()).array().isEmpty(), qPrintable(fresh));

    // A second account takes the settings and the archive over, but not the order the first one printed.
    ProgramRunner second(m_dir->filePath(QStringLiteral("second")), newInstanceId());
    m_output.clear();
    process = start(second);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    QVERIFY(m_output.contains(kMigrated));
    const QString secondPrinter = QDir(second.dataRoot()).filePath(QStringLiteral("Imprimante/Casa 1"));
    // The folder has to exist before it is checked for files, because QDir::isEmpty is also true
    // for a folder that is missing.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(secondPrinter).filePath("Bonuri Noi")).isDir(), 30000);
    QTest::qWait(4000);
    QCOMPARE(receipts(), 1);
    QVERIFY(QDir(QDir(secondPrinter).filePath("Bonuri Noi")).isEmpty(QDir::Files));
    QVERIFY(QFileInfo::exists(QDir(secondPrinter).filePath("Bonuri Emise/bon-0.json")));
    const QByteArray skipped = "[PATHS] waiting order of the older installation not carried into this data root: "
                               + QFile::encodeName(installed(QStringLiteral("Imprimante/Casa 1/Bonuri Noi/bon-1.json")));
    QVERIFY2(m_output.contains(skipped), skipped.constData());
    close(process);
    QCOMPARE(QSettings(second.configFile(), QSettings::IniFormat).value(QStringLiteral("App/ThemeName")).toString(),
             QStringLiteral("dark"));
}

// Entries are relative to the installation. makeInstallation creates the file and the folder named
// here; the link is made by the test itself.
void OlderInstallationTest::refusedEntryIsShown_data()
{
    QTest::addColumn<Refused>("refused");
    QTest::addColumn<QString>("entry");
    QTest::newRow("an archived order of another account") << ForeignOwnedFile << "Imprimante/Casa 1/Bonuri Emise/bon-0.json";
    QTest::newRow("a new-order folder others can write") << FolderOthersCanWrite << "Imprimante/Casa 1/Bonuri Noi";
    QTest::newRow("a link among the archived orders") << Link << "Imprimante/Casa 1/Bonuri Emise/link.json";
}

void OlderInstallationTest::refusedEntryIsShown()
{
    QFETCH(Refused, refused);
    QFETCH(QString, entry);
    makeInstallation({olderPrinter(m_installation, m_printerPort)});
    const QString path = installed(entry);
    switch (refused) {
    case ForeignOwnedFile:
        if (::geteuid() != 0)
            QSKIP("a file of another account can only be made by root");
        // The program is started as root in this case, so the file now belongs to an account other
        // than the one that runs it.
        QVERIFY(::chown(QFile::encodeName(path).constData(), kOtherAccount, kOtherAccount) == 0);
        break;
    case FolderOthersCanWrite:
        // Qt reads these digits as owner, current user, group and others, with 4 for read, 2 for
        // write and 1 for execute: 0x7777 gives mode 0777, against 0755 from the 0x7755 set in
        // init.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x7777)));
        break;
    case Link:
        // QFile::link takes the target first and the link second, so path is the new link, and the
        // notice must name it and not its target.
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), path));
        break;
    }

    ProgramRunner runner(m_dir->filePath(QStringLiteral("home")), m_instanceId);
    QProcess *process = start(runner);
    // The start does not end by itself: a window names the entry and what to do.
    QVERIFY2(waitFor(process, kNotice), "the start ended without showing why");
    // Cuts the text from the notice to the next line break, so the entry has to stand on the
    // notice's own line; a mention elsewhere in the output does not count.
    const QByteArray shown = m_output.mid(m_output.indexOf(kNotice)).split('\n').first();
    QVERIFY2(shown.contains(QFile::encodeName(path)), shown.constData());
    if (refused == Link)
        QVERIFY(m_output.contains("[PATHS] the older installation is not migrated: " + QFile::encodeName(path)
                                  + " is a symbolic link"));
    QTest::qWait(1000);
    QCOMPARE(process->state(), QProcess::Running);
    // Checked while the notice is up: a refused migration must not have written settings.
    QVERIFY(!QFileInfo::exists(runner.configFile()));
    close(process);
    // The exit code is meaningful only after a normal exit; 1 then sets the refusal apart from an
    // ordinary end with 0.
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 1);
}

void OlderInstallationTest::unreadableFolderFailsTheMigrationUntilItCanBeRead()
{
    // Without a configured printer nothing prints bon-1.json after the migration, so the last
    // checks can still find it in the data root.
    makeInstallation({});
    const QString folder = installed(QStringLiteral("Imprimante/Casa 1/Bonuri Noi"));
    // Root reads every folder: the program then runs as an account of its own, which owns the installation.
    const bool asOtherAccount = ::geteuid() == 0;
    if (asOtherAccount)
        QVERIFY(giveTreeTo(m_installation, kOtherAccount));
    // An empty set of rights is mode 0000, which keeps even the owner out unless it is root.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));

    ProgramRunner runner(m_dir->filePath(QStringLiteral("home")), m_instanceId);
    // start hands this directory to the other account, so it has to exist first.
    QDir().mkpath(runner.root());
    QProcess *process = start(runner, asOtherAccount);
    QVERIFY2(waitFor(process, kNotice), "the migration passed over a folder it could not read");
    const QByteArray shown = m_output.mid(m_output.indexOf(kNotice)).split('\n').first();
    QVERIFY2(shown.contains(QFile::encodeName(folder)), shown.constData());
    QVERIFY(!m_output.contains(kMigrated));
    QVERIFY(!QFileInfo::exists(runner.configFile()));
    close(process);
    QCOMPARE(process->exitCode(), 1);

    // Once it can be read, the next start runs the migration again and carries its orders.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    m_output.clear();
    process = start(runner, asOtherAccount);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    QVERIFY(m_output.contains(kMigrated));
    QVERIFY(QFileInfo::exists(QDir(runner.dataRoot()).filePath(QStringLiteral("Imprimante/Casa 1/Bonuri Noi/bon-1.json"))));
    QVERIFY(QFileInfo::exists(runner.configFile()));
    close(process);
}

// The test itself has no windows and runs on a QCoreApplication; the program under test is a
// separate process.
QTEST_GUILESS_MAIN(OlderInstallationTest)
#include "tst_olderinstallation.moc"

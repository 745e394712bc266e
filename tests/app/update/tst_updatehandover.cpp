/*
 * Drives the update service from a prepared package to the moment a separate updater process takes
 * over, then on to the next start, which reads the updater's result file. Each test builds its own
 * fixture with a temporary application folder, and most take a package through download and
 * verification before asking for the install. The updater is either a shell script that records
 * its arguments or the built program itself. What the service did is read back from its state and
 * message, the host's close requests and maintenance mode, the audit records and the files on
 * disk. Steps that finish outside the calling code are polled with a time limit.
 */
#include "updatefixture.h"
#include "updatetestserver.h"
#include "zipwriter.h"

#include "printer.h"
#include "printerworker.h"
#include "usbmodel.h"
#include "printerlist.h"
#include "server.h"

#include <QProcess>
#include <QSemaphore>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Works as the application inside the package. When run it writes restarted.txt beside itself, so
// the file's presence shows that the replaced program was really started.
const QByteArray kNewProgram = "#!/bin/sh\necho restarted > \"$(dirname \"$0\")/restarted.txt\"\n";
// Stands where the updater belongs and writes one argument per line to args.txt in its own folder.
// An argument that contains a line break would read back as two.
const QByteArray kArgsRecorder = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";

// The second value given to an entry is its content, the third its Unix mode: 0100755 is an
// executable regular file, 040755 a folder. lib/data.txt unpacks to 9 x 1000 = 9000 bytes, so it
// differs in both size and content from the short "old data" it replaces. Calling this again gives
// the same entries, which lets a test append bytes to get a different package.
QByteArray goodPackage()
{
    ZipWriter zip;
    zip.add(QStringLiteral("update-target"), UpdateService::expectedUpdateTarget().toUtf8() + "\n");
    zip.add(QStringLiteral("Tallomer"), kNewProgram, 0100755);
    zip.add(QStringLiteral("lib/data.txt"), QByteArray("new data ").repeated(1000));
    zip.add(QStringLiteral("share/"), QByteArray(), 040755);
    return zip.archive();
}

// Creates the parent folders first, so callers can name nested paths such as lib/data.txt in an
// empty folder. Existing content is dropped by Truncate.
void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    file.close();
    // Only adds execute rights for the owner. With executable left false the rights stay as they
    // are, which the "not executable" case relies on for a newly created file.
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// A file the program cannot remove: immutable for root (who ignores folder rights), in a read-only
// folder for anyone else.
class UndeletableFile
{
public:
    // The file must exist already, because the root route opens it to change its flags. The user
    // id is looked up once, so release() undoes the protection by the same route that set it.
    // Callers must check active(): a file system without this flag leaves it false.
    explicit UndeletableFile(const QString &path) : m_path(path), m_root(::geteuid() == 0)
    {
        m_active = m_root ? setImmutable(true)
                          : QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Lifts the protection even when a failed check leaves the test early. Declared after the
    // fixture, the object is destroyed before it, so the folder can be changed again by then.
    ~UndeletableFile() { release(); }
    bool active() const { return m_active; }
    void release()
    {
        // Makes a second call harmless: a test may release explicitly and the destructor still
        // runs afterwards.
        if (!m_active)
            return;
        m_active = false;
        if (m_root)
            setImmutable(false);
        else
            QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private:
    QString folder() const { return QFileInfo(m_path).absolutePath(); }
    // Changes a single bit of the file's inode flags by reading them, editing the value and
    // writing it back, so the other flags survive. Returns false if the file can't be opened or
    // either ioctl is refused.
    bool setImmutable(bool on) const
    {
        // Read-only access is enough for these ioctls, and it is required for switching the flag
        // off: an immutable file can't be opened for writing, even by root.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // With FS_IMMUTABLE_FL being 0x10, flags of 0x80000 become 0x80010 when switched on and
        // return to 0x80000 when switched off.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Runs only if the read succeeded. Otherwise flags would still hold the initial 0, and
        // writing that would wipe the file's real flags.
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    QString m_path;
    bool m_root;
    bool m_active = false;
};

// A missing file and an empty one both give an empty array, so polling checks can call this before
// the file has appeared.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns the recorder's output back into a list. "a\nb\n" splits into "a", "b" and an empty tail,
// and the tail is dropped. A missing file splits into one empty string, which is dropped too and
// leaves an empty list.
QStringList recordedArguments(const QString &appDir)
{
    const QByteArray text = readFile(QDir(appDir).filePath(QStringLiteral("args.txt")));
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    // Removes one empty line at most, so an empty last argument survives: "a\n\n" becomes "a" and
    // an empty string.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Missing or unreadable JSON, and JSON that is not an object, give an empty object. Its "success"
// value is then undefined, which equals neither true nor false, so comparisons with either one
// fail.
QJsonObject readResult()
{
    return QJsonDocument::fromJson(readFile(AppPaths::updateResultFilePath())).object();
}

} // namespace

// Qt Test runs the private slots in the order of declaration, calling a slot ending in _data first
// to supply the rows of its namesake. The server is the one member shared between tests and keeps
// its bodies from one to the next, so a test that downloads sets both the manifest and the package
// again.
class TestUpdateHandOver : public QObject
{
    Q_OBJECT

    UpdateTestServer *m_server = nullptr;

    // A service whose package for version 3.6 was downloaded from the local server and verified.
    std::unique_ptr<UpdateService> ready(UpdateFixture &fx, const QByteArray &package)
    {
        // The manifest is built from the same bytes that are served next, so its description and
        // the download agree. Both bodies and the stored address are in place before the service
        // is created and asked to check.
        m_server->setBody(QStringLiteral("/stable.json"),
                          UpdateFixture::json(UpdateFixture::manifestFor(m_server->url(QStringLiteral("/Tallomer-3.6.zip")), package)));
        m_server->setBody(QStringLiteral("/Tallomer-3.6.zip"), package);
        fx.preset({{QStringLiteral("Update/ManifestUrl"), m_server->url(QStringLiteral("/stable.json")).toString()}});
        auto service = fx.service();
        service->checkForUpdates(true);
        // Failure is reported as a null pointer because QVERIFY returns without a value and can't
        // be used in a function that returns one. Callers must follow with QVERIFY(service).
        if (!QTest::qWaitFor([&] { return service->state() == QLatin1String("available"); }, 10000))
            return nullptr;
        service->downloadUpdate();
        // Waits for the download to end in whatever way, then asks whether it ended well, so a
        // failed download returns at once instead of using up the ten seconds. This needs
        // downloadUpdate() to enter "downloading" before it returns; otherwise the wait would end
        // too early and give null.
        if (!QTest::qWaitFor([&] { return service->state() != QLatin1String("downloading"); }, 10000)
            || service->state() != QLatin1String("ready"))
            return nullptr;
        return service;
    }

    // Needs TallomerUpdater to be built into the same folder as the test program. The copy keeps
    // the file's permissions, so it stays executable.
    void installRealUpdater(const UpdateFixture &fx)
    {
        const QString built = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("TallomerUpdater"));
        const QString target = fx.appDir.filePath(QStringLiteral("TallomerUpdater"));
        // QFile::copy refuses to overwrite, so a file already at the target has to go first.
        QFile::remove(target);
        QVERIFY2(QFile::copy(built, target), qPrintable(built));
    }

    // The result is compared as a whole list, so the order here is part of the expectation. The
    // process id is read from the fixture at the time of the call, and 3.5 is the version set in
    // initTestCase().
    QStringList expectedArguments(const UpdateFixture &fx, const QString &package, const QString &toVersion,
                                  const QByteArray &sha256) const
    {
        QStringList arguments{QStringLiteral("--package"), package,
                              QStringLiteral("--target"), fx.appDir.path(),
                              QStringLiteral("--app"), fx.installation.applicationPath,
                              QStringLiteral("--pid"), QString::number(fx.installation.processId),
                              QStringLiteral("--result"), AppPaths::updateResultFilePath(),
                              QStringLiteral("--data-root"), AppPaths::dataRoot(),
                              QStringLiteral("--from-version"), QStringLiteral("3.5"),
                              QStringLiteral("--to-version"), toVersion,
                              QStringLiteral("--expected-target"), UpdateService::expectedUpdateTarget()};
        // The digest is an optional pair at the very end; an empty one leaves out both the option
        // and its value.
        if (!sha256.isEmpty())
            arguments << QStringLiteral("--sha256") << QString::fromLatin1(sha256);
        return arguments;
    }

private slots:
    // Runs once before the tests. The application version must be below the 3.6 of the served
    // manifest, or ready() would never see an update offered.
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("3.5"));
        m_server = new UpdateTestServer(this);
        QVERIFY(m_server->listen());
    }

    void updaterReceivesTheArgumentList()
    {
        UpdateFixture fx;
        writeFile(fx.appDir.filePath(QStringLiteral("TallomerUpdater")), kArgsRecorder, true);
        const QByteArray package = goodPackage();
        auto service = ready(fx, package);
        QVERIFY(service);
        // Attached after ready(), so the changes from checking and downloading are not counted.
        // The single change expected below is the one into "installing".
        QSignalSpy states(service.get(), &UpdateService::updateStateChanged);
        service->installUpdate();

        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("installing"), 10000);
        QCOMPARE(service->statusMessage(), QStringLiteral("Tallomer se închide pentru aplicarea actualizării."));
        QVERIFY(service->busy());
        // Idle at once: no waiting state and no deferral record.
        QCOMPARE(states.count(), 1);
        QVERIFY(!fx.auditActions().contains(QStringLiteral("update.install.deferred")));
        // A single entry means that maintenance mode was switched on once and not off again. The
        // extra parentheses keep the commas inside the braces from being read as macro arguments.
        QCOMPARE(fx.host.maintenance, (QList<QPair<bool, QString>>{{true, QStringLiteral("Tallomer se pregătește pentru actualizare.")}}));
        QCOMPARE(fx.host.closeRequests, 1);
        const QVariantMap started = fx.auditEvent(QStringLiteral("update.install.started"));
        QCOMPARE(started.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
        // The stored text is parsed before comparing, so the order of the keys and the spacing in
        // it don't matter.
        QCOMPARE(QJsonDocument::fromJson(started.value(QStringLiteral("details_json")).toString().toUtf8()).object(),
                 (QJsonObject{{QStringLiteral("package"), service->preparedPackagePath()}, {QStringLiteral("version"), QStringLiteral("3.6")}}));

        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(fx.appDir.filePath(QStringLiteral("args.txt"))), 10000);
        // The existence check above is not enough: the shell creates args.txt when it sets up the
        // redirection, before printf has written to it. Polling the content bridges that gap.
        QTRY_COMPARE_WITH_TIMEOUT(recordedArguments(fx.appDir.path()),
                                  expectedArguments(fx, service->preparedPackagePath(), QStringLiteral("3.6"), UpdateFixture::sha256(package)),
                                  10000);
        // A second request while installing changes nothing.
        service->installUpdate();
        QCOMPARE(fx.host.closeRequests, 1);
    }

    // A local package carries no version; its digest, taken when it was chosen, goes along so the
    // updater checks the very file that was checked here.
    void localPackageArguments()
    {
        UpdateFixture fx;
        writeFile(fx.appDir.filePath(QStringLiteral("TallomerUpdater")), kArgsRecorder, true);
        QTemporaryDir chosen;
        // The space in the name shows that the path reaches the updater as one argument; split in
        // two, it would no longer match the expected list.
        const QString path = chosen.filePath(QStringLiteral("Tallomer local.zip"));
        const QByteArray package = goodPackage();
        writeFile(path, package);
        auto service = fx.service();
        service->installLocalPackage(QUrl::fromLocalFile(path));
        // Checked without polling: a chosen local file has to be "ready" by the time
        // installLocalPackage() returns.
        QCOMPARE(service->state(), QStringLiteral("ready"));
        service->installUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("installing"), 10000);
        // The audit record carries a readable label for the missing version, while the updater is
        // given the fixed word "local" for the same thing.
        QCOMPARE(QJsonDocument::fromJson(fx.auditEvent(QStringLiteral("update.install.started"))
                                             .value(QStringLiteral("details_json")).toString().toUtf8()).object()
                     .value(QStringLiteral("version")).toString(),
                 QStringLiteral("pachet local"));
        QTRY_COMPARE_WITH_TIMEOUT(recordedArguments(fx.appDir.path()),
                                  expectedArguments(fx, path, QStringLiteral("local"), UpdateFixture::sha256(package)), 10000);
    }

    // Runs the update with the real updater: files are replaced only after the program has ended,
    // the new program is started, and a second service reports the outcome. Of the three files
    // prepared here, two are in the package and keep.txt is not.
    void wholeCycleWithTheProjectsUpdater()
    {
        UpdateFixture fx;
        installRealUpdater(fx);
        writeFile(fx.appDir.filePath(QStringLiteral("Tallomer")), "#!/bin/sh\necho old\n", true);
        writeFile(fx.appDir.filePath(QStringLiteral("lib/data.txt")), "old data");
        writeFile(fx.appDir.filePath(QStringLiteral("keep.txt")), "not in the package");

        // The updater waits for this process to end, as it would for the program.
        QProcess program;
        program.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(program.waitForStarted());
        // Must be set before ready() creates the service, so that the hand-over names the sleeping
        // process and not the fixture's own value.
        fx.installation.processId = program.processId();

        const QByteArray package = goodPackage();
        auto service = ready(fx, package);
        QVERIFY(service);
        // Kept because the service is destroyed before the check that the downloaded package was
        // removed.
        const QString downloaded = service->preparedPackagePath();
        service->installUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("installing"), 10000);
        QCOMPARE(fx.host.closeRequests, 1);

        // Nothing is replaced while the program still runs.
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(AppPaths::updateResultFilePath()));
        QCOMPARE(readFile(fx.appDir.filePath(QStringLiteral("lib/data.txt"))), QByteArray("old data"));

        program.kill();
        // Collects the ended child as well as waiting for it. Until that happens a killed process
        // still occupies its id as a zombie and could look alive to the updater.
        QVERIFY(program.waitForFinished());
        // The updater has to finish its work without the service that launched it, just as it does
        // once the program has closed.
        service.reset();

        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(AppPaths::updateResultFilePath()), 30000);
        const QJsonObject result = readResult();
        QCOMPARE(result.value(QStringLiteral("success")), QJsonValue(true));
        QCOMPARE(result.value(QStringLiteral("fromVersion")).toString(), QStringLiteral("3.5"));
        QCOMPARE(result.value(QStringLiteral("toVersion")).toString(), QStringLiteral("3.6"));
        QCOMPARE(readFile(fx.appDir.filePath(QStringLiteral("lib/data.txt"))), QByteArray("new data ").repeated(1000));
        QCOMPARE(readFile(fx.appDir.filePath(QStringLiteral("Tallomer"))), kNewProgram);
        QCOMPARE(readFile(fx.appDir.filePath(QStringLiteral("keep.txt"))), QByteArray("not in the package"));
        // The package holds share/ as a bare folder entry, so this shows that folders without
        // files are created too.
        QVERIFY(QFileInfo(fx.appDir.filePath(QStringLiteral("share"))).isDir());
        // The target marker serves the check of the package and is not installed with the other
        // entries.
        QVERIFY(!QFileInfo::exists(fx.appDir.filePath(QStringLiteral("update-target"))));
        QVERIFY(!QFileInfo::exists(downloaded));
        // QDir::Hidden is needed because names with a leading dot are otherwise left out of the
        // listing, and leftovers would go unnoticed.
        const QStringList hidden = QDir(fx.appDir.path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                                       .filter(QStringLiteral(".tallomer"));
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char(' '))));
        // The updater starts the new program.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(fx.appDir.filePath(QStringLiteral("restarted.txt"))), 10000);

        // The next start reads the result, shows it, records it and removes the file.
        auto next = fx.service();
        // Read straight after creation: the result file is handled while the service starts,
        // without a call from outside.
        QCOMPARE(next->state(), QStringLiteral("success"));
        QCOMPARE(next->statusMessage(), QStringLiteral("Actualizarea la versiunea 3.6 a fost aplicată cu succes."));
        QVERIFY(!QFileInfo::exists(AppPaths::updateResultFilePath()));
        const QVariantMap completed = fx.auditEvent(QStringLiteral("update.install.completed"));
        QCOMPARE(completed.value(QStringLiteral("status")).toString(), QStringLiteral("success"));
        QCOMPARE(QJsonDocument::fromJson(completed.value(QStringLiteral("details_json")).toString().toUtf8()).object(),
                 (QJsonObject{{QStringLiteral("fromVersion"), QStringLiteral("3.5")}, {QStringLiteral("toVersion"), QStringLiteral("3.6")}}));
    }

    // Each archive breaks one rule and also has an entry for lib/data.txt, the file that exists in
    // the target. The test can therefore tell a package refused as a whole from one applied in
    // part.
    void updaterRefusesUnsafePackages_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("message");
        ZipWriter escape;
        escape.add(QStringLiteral("update-target"), UpdateService::expectedUpdateTarget().toUtf8());
        escape.add(QStringLiteral("lib/data.txt"), "new data");
        // Unpacked literally, this would land one level above the application folder, which is
        // where the test looks for outside.txt.
        escape.add(QStringLiteral("../outside.txt"), "escaped");
        QTest::newRow("path outside the target") << escape.archive() << QStringLiteral("Arhiva conține o cale nepermisă: ../outside.txt");
        ZipWriter link;
        link.add(QStringLiteral("update-target"), UpdateService::expectedUpdateTarget().toUtf8());
        // Mode 0120777 marks the entry as a symbolic link, and its content is then the path the
        // link points to.
        link.add(QStringLiteral("lib/data.txt"), "/etc/passwd", 0120777);
        QTest::newRow("symbolic link") << link.archive() << QStringLiteral("Arhiva conține o legătură simbolică: lib/data.txt");
        ZipWriter other;
        // The marker is present but names a different build, so this row covers a mismatch and not
        // a missing marker.
        other.add(QStringLiteral("update-target"), "windows-gui-x86_64");
        other.add(QStringLiteral("lib/data.txt"), "new data");
        QTest::newRow("other build") << other.archive()
                                     << QStringLiteral("Pachetul nu este destinat acestei instalări (%1).").arg(UpdateService::expectedUpdateTarget());
    }
    // The service still hands these packages over and reaches "installing"; the refusal comes from
    // the updater. Its reason travels through the result file and is shown by the next service, so
    // the expected message covers that whole path.
    void updaterRefusesUnsafePackages()
    {
        QFETCH(QByteArray, package);
        QFETCH(QString, message);
        UpdateFixture fx;
        installRealUpdater(fx);
        writeFile(fx.appDir.filePath(QStringLiteral("lib/data.txt")), "old data");
        QTemporaryDir chosen;
        const QString path = chosen.filePath(QStringLiteral("package.zip"));
        writeFile(path, package);
        // Far above the highest process id Linux gives out (4194304), so no such process exists
        // and the updater has nothing to wait for.
        fx.installation.processId = 999999999;
        auto service = fx.service();
        service->installLocalPackage(QUrl::fromLocalFile(path));
        service->installUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("installing"), 10000);
        service.reset();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(AppPaths::updateResultFilePath()), 30000);
        QCOMPARE(readResult().value(QStringLiteral("success")), QJsonValue(false));
        QCOMPARE(readFile(fx.appDir.filePath(QStringLiteral("lib/data.txt"))), QByteArray("old data"));
        QVERIFY(!QFileInfo::exists(QFileInfo(fx.appDir.path()).absolutePath() + QStringLiteral("/outside.txt")));
        auto next = fx.service();
        QCOMPARE(next->state(), QStringLiteral("error"));
        QCOMPARE(next->statusMessage(), message);
        // Only the last action is compared, since the hand-over itself has left records before the
        // failure.
        QCOMPARE(fx.auditActions().last(), QStringLiteral("update.install.failed"));
    }

    // An empty action means that nothing may be recorded. Rows cover the two wordings of the
    // outcome: the file's own message wins where there is one, otherwise a standard text is chosen
    // by success or failure.
    void resultFileAtStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("action");
        QTest::newRow("success without message")
            << QByteArray(R"({"success": true, "fromVersion": "3.5", "toVersion": "3.6"})") << "success"
            << "Actualizarea la versiunea 3.6 a fost aplicată cu succes." << "update.install.completed";
        // Only a JSON boolean counts as success. The text "true" is treated as a failure, the same
        // as a missing value.
        QTest::newRow("success given as text")
            << QByteArray(R"({"success": "true", "fromVersion": "3.5", "toVersion": "3.6"})") << "error"
            << "Ultima actualizare nu a putut fi aplicată." << "update.install.failed";
        QTest::newRow("success missing")
            << QByteArray(R"({"toVersion": "3.6"})") << "error" << "Ultima actualizare nu a putut fi aplicată." << "update.install.failed";
        // The spaces around the message are deliberate: the expected text has none, so the service
        // has to trim it.
        QTest::newRow("failure with message")
            << QByteArray(R"({"success": false, "toVersion": "3.6", "message": "  Spațiu insuficient pe disc.  "})") << "error"
            << "Spațiu insuficient pe disc." << "update.install.failed";
        QTest::newRow("success with message")
            << QByteArray(R"({"success": true, "toVersion": "3.6", "message": "Gata."})") << "success" << "Gata."
            << "update.install.completed";
        // Valid JSON whose top level is not an object is ignored just like broken JSON, yet the
        // file must still be removed.
        QTest::newRow("array") << QByteArray(R"([{"success": true}])") << "idle" << "" << "";
        QTest::newRow("not json") << QByteArray("{success") << "idle" << "" << "";
    }
    void resultFileAtStart()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, state);
        QFETCH(QString, message);
        QFETCH(QString, action);
        UpdateFixture fx;
        // Has to be written before the service is created, because the file is read during its
        // start.
        writeFile(AppPaths::updateResultFilePath(), content);
        auto service = fx.service();
        QCOMPARE(service->state(), state);
        QCOMPARE(service->statusMessage(), message);
        QVERIFY(!QFileInfo::exists(AppPaths::updateResultFilePath()));
        QCOMPARE(fx.auditActions(), action.isEmpty() ? QStringList() : QStringList{action});
    }

    // Covers a result file that outlives the start that reported it. Each fx.service().reset()
    // stands for one start and end of the program, with the stored settings and audit records
    // carried over in the fixture.
    void resultFileThatCannotBeRemovedIsReportedOnce()
    {
        UpdateFixture fx;
        const QString path = AppPaths::updateResultFilePath();
        writeFile(path, R"({"success": true, "fromVersion": "3.5", "toVersion": "3.6"})");
        UndeletableFile undeletable(path);
        // Without working protection the first start would delete the file, and the repeated
        // starts would show nothing.
        QVERIFY(undeletable.active());
        for (int start = 0; start < 3; ++start)
            fx.service().reset();
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(fx.auditActions(), QStringList{QStringLiteral("update.install.completed")});

        // Once it can go, the next start removes it without reporting it again, and forgets it.
        undeletable.release();
        fx.service().reset();
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(fx.auditActions().size(), 1);
        // The stored mark has to go together with the file it refers to, so that it says nothing
        // about results that come later.
        QVERIFY(!fx.storedContains(QStringLiteral("Update/ReportedResult")));

        // The next result is reported again.
        writeFile(path, R"({"success": false, "toVersion": "3.7"})");
        fx.service().reset();
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(fx.auditActions().size(), 2);
        QCOMPARE(fx.auditActions().last(), QStringLiteral("update.install.failed"));
    }

    // An installation marked as managed shows "managed" in place of the result, but the outcome is
    // still recorded.
    void managedInstallationKeepsTheResultRecord()
    {
        UpdateFixture fx;
        fx.writeMarker("deb");
        writeFile(AppPaths::updateResultFilePath(), R"({"success": true, "toVersion": "3.6"})");
        auto service = fx.service();
        QCOMPARE(service->state(), QStringLiteral("managed"));
        QCOMPARE(fx.auditActions(), QStringList{QStringLiteral("update.install.completed")});
    }

    void installWaitsWhilePrinting_data()
    {
        QTest::addColumn<bool>("throughSettings");
        QTest::newRow("printer list busy") << false;
        QTest::newRow("application busy flag") << true;
    }
    void installWaitsWhilePrinting()
    {
        QFETCH(bool, throughSettings);
        UpdateFixture fx;
        writeFile(fx.appDir.filePath(QStringLiteral("TallomerUpdater")), kArgsRecorder, true);
        auto service = ready(fx, goodPackage());
        QVERIFY(service);
        // For the host, the value is changed before the notice, since the service asks again when
        // notified. For the settings no notice is sent here, so the service has to learn of the
        // change by itself.
        auto setBusy = [&](bool busy) {
            if (throughSettings) {
                Settings::GetInstance()->setAppBusy(busy);
            } else {
                fx.host.busy = busy;
                service->printingStateChanged();
            }
        };
        setBusy(true);
        service->installUpdate();
        QCOMPARE(service->state(), QStringLiteral("waiting"));
        QCOMPARE(service->statusMessage(), QStringLiteral("Actualizarea așteaptă terminarea operațiilor fiscale în curs."));
        QVERIFY(service->waitingForIdle());
        QVERIFY(service->busy());
        QVERIFY(fx.host.maintenanceOn());
        QCOMPARE(fx.auditActions().count(QStringLiteral("update.install.deferred")), 1);
        QCOMPARE(fx.auditEvent(QStringLiteral("update.install.deferred")).value(QStringLiteral("status")).toString(),
                 QStringLiteral("pending"));
        // A repeated request while waiting must not add a second deferral record.
        service->installUpdate();
        QCOMPARE(fx.auditActions().count(QStringLiteral("update.install.deferred")), 1);

        // A busy notice that still finds work changes nothing.
        if (!throughSettings)
            service->printingStateChanged();
        QCOMPARE(service->state(), QStringLiteral("waiting"));
        QCOMPARE(fx.host.closeRequests, 0);
        QVERIFY(!QFileInfo::exists(fx.appDir.filePath(QStringLiteral("args.txt"))));

        setBusy(false);
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("installing"), 10000);
        QVERIFY(!service->waitingForIdle());
        QCOMPARE(fx.host.closeRequests, 1);
        // Maintenance mode has to last from the wait into the installation without being lifted in
        // between.
        QVERIFY(fx.host.maintenanceOn());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(fx.appDir.filePath(QStringLiteral("args.txt"))), 10000);
        if (throughSettings)
            Settings::GetInstance()->setAppBusy(false);
    }

    void waitHasALimit()
    {
        UpdateFixture fx;
        // Shortened before the service is created from the fixture's timing, so the limit is
        // reached within the test's ten seconds.
        fx.timing.idleWaitLimitMs = 300;
        writeFile(fx.appDir.filePath(QStringLiteral("TallomerUpdater")), kArgsRecorder, true);
        auto service = ready(fx, goodPackage());
        QVERIFY(service);
        fx.host.busy = true;
        service->installUpdate();
        QCOMPARE(service->state(), QStringLiteral("waiting"));
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("error"), 10000);
        QCOMPARE(service->statusMessage(),
                 QStringLiteral("Imprimantele nu au terminat operațiile în timpul de așteptare; actualizarea nu a fost instalată."));
        QVERIFY(!service->waitingForIdle());
        QVERIFY(!service->busy());
        QVERIFY(!fx.host.maintenanceOn());
        // Giving up the wait does not give up the package: the state is "error", yet it can still
        // be installed on a new request.
        QVERIFY(service->readyToInstall());
        fx.host.busy = false;
        // The printers becoming idle after the limit must not revive the abandoned request; the
        // state stays "error" and no close is requested.
        service->printingStateChanged();
        QCOMPARE(fx.host.closeRequests, 0);
        QCOMPARE(service->state(), QStringLiteral("error"));
    }

    void waitCanBeCancelled()
    {
        UpdateFixture fx;
        writeFile(fx.appDir.filePath(QStringLiteral("TallomerUpdater")), kArgsRecorder, true);
        auto service = ready(fx, goodPackage());
        QVERIFY(service);
        fx.host.busy = true;
        service->installUpdate();
        QVERIFY(service->waitingForIdle());
        service->cancelInstallation();
        QCOMPARE(service->state(), QStringLiteral("ready"));
        QCOMPARE(service->statusMessage(), QStringLiteral("Instalarea a fost anulată; pachetul rămâne pregătit pentru instalare."));
        QVERIFY(!service->busy());
        QVERIFY(!fx.host.maintenanceOn());
        // The timer is found by its object name, so renaming it in the service breaks this line.
        // Left running, it could still end a cancelled wait as a timeout.
        QVERIFY(!service->findChild<QTimer *>(QStringLiteral("idleWaitTimer"))->isActive());
        fx.host.busy = false;
        service->printingStateChanged();
        QCOMPARE(fx.host.closeRequests, 0);
        // It can be tried again.
        service->installUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("installing"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(fx.appDir.filePath(QStringLiteral("args.txt"))), 10000);
    }

    // A check during the wait may change the offer, never the package that is handed over.
    void checkDuringTheWaitKeepsThePackage()
    {
        UpdateFixture fx;
        writeFile(fx.appDir.filePath(QStringLiteral("TallomerUpdater")), kArgsRecorder, true);
        const QByteArray package = goodPackage();
        auto service = ready(fx, package);
        QVERIFY(service);
        // Taken before the second check, so the arguments are later compared with the package that
        // was ready when the install was requested.
        const QString path = service->preparedPackagePath();
        fx.host.busy = true;
        service->installUpdate();
        QJsonObject same = UpdateFixture::manifestFor(m_server->url(QStringLiteral("/Tallomer-3.6.zip")), package);
        // Offering the version that is already running makes the check end with no update, which
        // moves the state to "idle" while the install is still pending.
        same.insert(QStringLiteral("version"), QStringLiteral("3.5"));
        m_server->setBody(QStringLiteral("/stable.json"), UpdateFixture::json(same));
        service->checkForUpdates(false);
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("idle"), 10000);
        // The wait is tracked apart from the state text: the check has changed state() to "idle",
        // but the pending install must remain.
        QVERIFY(service->waitingForIdle());
        QVERIFY(service->busy());
        fx.host.busy = false;
        service->printingStateChanged();
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("installing"), 10000);
        // Version 3.6 is still expected, although the manifest now says 3.5.
        QTRY_COMPARE_WITH_TIMEOUT(recordedArguments(fx.appDir.path()),
                                  expectedArguments(fx, path, QStringLiteral("3.6"), UpdateFixture::sha256(package)), 10000);
    }

    // The fault texts select the branches in the test below, so a new one needs a branch there.
    // Each row has to end in "error" with the program left running.
    void handOverFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no updater") << "no updater" << "Componenta TallomerUpdater lipsește din aplicație.";
        QTest::newRow("updater not executable") << "not executable" << "Componenta TallomerUpdater lipsește din aplicație.";
        QTest::newRow("updater cannot start") << "bad interpreter" << "Procesul de actualizare nu a putut fi pornit.";
        QTest::newRow("package changed") << "changed" << "Pachetul pregătit nu mai trece verificarea de integritate.";
        QTest::newRow("package grew") << "grew" << "Pachetul pregătit nu mai trece verificarea de integritate.";
        QTest::newRow("package gone") << "gone" << "Nu există un pachet pregătit pentru instalare.";
    }
    // Updater faults are laid down before the download, package faults after it, since ready()
    // needs an intact package to get through verification.
    void handOverFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        UpdateFixture fx;
        const QString updater = fx.appDir.filePath(QStringLiteral("TallomerUpdater"));
        if (fault == QLatin1String("not executable"))
            writeFile(updater, kArgsRecorder, false);
        else if (fault == QLatin1String("bad interpreter"))
            writeFile(updater, "#!/nonexistent/interpreter\n", true);
        else if (fault != QLatin1String("no updater"))
            writeFile(updater, kArgsRecorder, true);
        const QByteArray package = goodPackage();
        auto service = ready(fx, package);
        QVERIFY(service);
        const QString path = service->preparedPackagePath();
        if (fault == QLatin1String("changed")) {
            QByteArray altered = package;
            // Flips bits in one byte and keeps the length, so only the digest can reveal it. The
            // "grew" case changes the length as well.
            altered[10] = char(altered[10] ^ 0x5a);
            writeFile(path, altered);
        } else if (fault == QLatin1String("grew")) {
            writeFile(path, package + "x");
        } else if (fault == QLatin1String("gone")) {
            QFile::remove(path);
        }
        service->installUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("error"), 10000);
        QCOMPARE(service->statusMessage(), message);
        QVERIFY(!service->busy());
        QVERIFY(!fx.host.maintenanceOn());
        QCOMPARE(fx.host.closeRequests, 0);
        // A failed hand-over must not leave a record claiming that the installation began.
        QVERIFY(!fx.auditActions().contains(QStringLiteral("update.install.started")));
        QVERIFY(!QFileInfo::exists(fx.appDir.filePath(QStringLiteral("args.txt"))));
    }

    // The package is read whole once more before the hand-over. A package that cannot be read until
    // someone writes it (a pipe in its place) shows on which thread that happens: the program must
    // go on answering meanwhile.
    void checkBeforeTheHandOverLeavesTheProgramAnswering()
    {
        UpdateFixture fx;
        writeFile(fx.appDir.filePath(QStringLiteral("TallomerUpdater")), kArgsRecorder, true);
        const QByteArray package = goodPackage();
        auto service = ready(fx, package);
        QVERIFY(service);
        const QByteArray path = QFile::encodeName(service->preparedPackagePath());
        // mkfifo fails if the name is taken, so the downloaded file has to make room for the pipe.
        QVERIFY(QFile::remove(service->preparedPackagePath()));
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);

        // Lives in the test's main thread, so calls queued to it are delivered only while that
        // thread's event loop runs.
        QObject program;
        std::atomic<bool> answered{false};
        // Asks for the answer first and supplies the bytes afterwards. If the check read the pipe
        // on the main thread, that thread would be stuck there, the five seconds would pass and
        // answered would stay false; the bytes that follow then free it, so the test can end and
        // report.
        std::thread writer([&] {
            // A call into the program's own thread, answered only while its event loop runs.
            QSemaphore reply;
            QMetaObject::invokeMethod(&program, [&reply] { reply.release(); }, Qt::QueuedConnection);
            answered = reply.tryAcquire(1, 5000);
            // Then the bytes, once the check has opened the pipe.
            int fd = -1;
            for (int i = 0; i < 1000 && fd < 0; ++i) {
                // Opening a pipe for writing without blocking fails until someone has it open for
                // reading. The loop therefore tries up to 1000 times with 10 ms between, about 10
                // seconds, and does not hang if the check never opens it.
                fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Blocking mode is restored before writing, so that a package larger than the pipe's
            // buffer waits for the reader and is not cut short.
            if (fd >= 0) {
                ::fcntl(fd, F_SETFL, 0);
                const ssize_t written = ::write(fd, package.constData(), size_t(package.size()));
                Q_UNUSED(written);
                ::close(fd);
            }
        });
        service->installUpdate();
        // Either outcome ends the wait here; which one is right is decided after the writer has
        // finished.
        QTRY_VERIFY_WITH_TIMEOUT(service->state() == QLatin1String("error") || service->state() == QLatin1String("installing"),
                                 20000);
        // Comes before the checks below because a failed check returns from the test, and
        // destroying a thread that was not joined ends the whole process.
        writer.join();
        QVERIFY(answered);
        // A pipe is not the package that was verified: its size does not match.
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("error"), 10000);
        QCOMPARE(service->statusMessage(), QStringLiteral("Pachetul pregătit nu mai trece verificarea de integritate."));
        QCOMPARE(fx.host.closeRequests, 0);
        QVERIFY(!fx.host.maintenanceOn());
    }

    void localPackageIsCheckedBeforeTheStart()
    {
        UpdateFixture fx;
        writeFile(fx.appDir.filePath(QStringLiteral("TallomerUpdater")), kArgsRecorder, true);
        QTemporaryDir chosen;
        const QString path = chosen.filePath(QStringLiteral("local.zip"));
        writeFile(path, goodPackage());
        auto service = fx.service();
        service->installLocalPackage(QUrl::fromLocalFile(path));
        // The file is replaced after it was chosen and its digest taken, so the install has to
        // notice that it is no longer the same one.
        writeFile(path, goodPackage() + "swapped");
        service->installUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("error"), 10000);
        QCOMPARE(service->statusMessage(), QStringLiteral("Pachetul pregătit nu mai trece verificarea de integritate."));
        QVERIFY(!fx.host.maintenanceOn());
        QCOMPARE(fx.host.closeRequests, 0);
    }

    // The program's own printer list and HTTP server take the places of the stand-in.
    void realServerAndPrinterList()
    {
        UpdateFixture fx;
        writeFile(fx.appDir.filePath(QStringLiteral("TallomerUpdater")), kArgsRecorder, true);
        QTemporaryDir chosen;
        const QString path = chosen.filePath(QStringLiteral("local.zip"));
        writeFile(path, goodPackage());
        Printers printers(nullptr, false);
        // Declared before the service, as is the printer list, so both outlive the service that
        // holds their addresses.
        Server server;
        UpdateService service(&printers, &server, fx.timing, fx.installation);
        service.installLocalPackage(QUrl::fromLocalFile(path));

        Settings::GetInstance()->setAppBusy(true);
        service.installUpdate();
        QCOMPARE(service.state(), QStringLiteral("waiting"));
        QVERIFY(server.maintenanceMode());
        QCOMPARE(server.maintenanceMessage(), QStringLiteral("Tallomer se pregătește pentru actualizare."));
        service.cancelInstallation();
        QVERIFY(!server.maintenanceMode());

        // The busy flag is still set, so this request waits again; clearing the flag below is what
        // lets it proceed.
        service.installUpdate();
        QVERIFY(server.maintenanceMode());
        Settings::GetInstance()->setAppBusy(false);
        QTRY_COMPARE_WITH_TIMEOUT(service.state(), QStringLiteral("installing"), 10000);
        QVERIFY(server.maintenanceMode());
        QVERIFY(printers.appAboutToClose());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(fx.appDir.filePath(QStringLiteral("args.txt"))), 10000);
    }

    // A single check has to lead through download and verification to the hand-over, with no call
    // to downloadUpdate() or installUpdate(). The helper ready() can't be used here because it
    // starts the download itself.
    void automaticInstallAfterVerifiedDownload()
    {
        UpdateFixture fx;
        fx.preset({{QStringLiteral("Update/AutomaticInstall"), true}, {QStringLiteral("Update/AutomaticDownload"), true}});
        writeFile(fx.appDir.filePath(QStringLiteral("TallomerUpdater")), kArgsRecorder, true);
        const QByteArray package = goodPackage();
        m_server->setBody(QStringLiteral("/stable.json"),
                          UpdateFixture::json(UpdateFixture::manifestFor(m_server->url(QStringLiteral("/Tallomer-3.6.zip")), package)));
        m_server->setBody(QStringLiteral("/Tallomer-3.6.zip"), package);
        // A second preset adds the address; the two switches stored by the first call have to stay
        // in force.
        fx.preset({{QStringLiteral("Update/ManifestUrl"), m_server->url(QStringLiteral("/stable.json")).toString()}});
        auto service = fx.service();
        service->checkForUpdates(false);
        QTRY_COMPARE_WITH_TIMEOUT(service->state(), QStringLiteral("installing"), 10000);
        QCOMPARE(fx.host.closeRequests, 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(fx.appDir.filePath(QStringLiteral("args.txt"))), 10000);
    }
};

// Supplies a main() with a QCoreApplication, which gives the tests an event loop without needing a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestUpdateHandOver)
#include "tst_updatehandover.moc"

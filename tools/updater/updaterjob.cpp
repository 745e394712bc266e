/*
 * Replaces an installation with the contents of a zip package after the program that asked for it
 * has exited. parse() must succeed first, as run() and its helpers work from the fields it fills.
 * run() waits for the process, checks digest and target marker, unpacks into a staging folder and
 * lets install() move the files over. Failing steps leave their reason in m_error or in the
 * archive, and run() passes it to the result file. Once the program is gone, each outcome ends
 * with an attempt to start it again.
 */
#include "updaterjob.h"

#include "zipextractor.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

const QString kTargetMarker = QStringLiteral("update-target");

bool processAlive(qint64 pid)
{
    // Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists but
    // belongs to someone else. The pid must be positive, since kill() takes 0 and negative values
    // as process groups, which parse() rules out.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

bool UpdaterJob::fail(const QString &reason)
{
    m_error = reason;
    return false;
}

bool UpdaterJob::parse(const QStringList &arguments)
{
    QHash<QString, QString> values;
    // Arguments come strictly in pairs of --name and value, so the value is taken as it is even if
    // it starts with "--". A repeated option keeps its last value, and an unknown name is stored
    // but never read.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        if (!option.startsWith(QLatin1String("--")) || i + 1 >= arguments.size())
            return fail(QStringLiteral("Argument neașteptat: %1").arg(option));
        values.insert(option.mid(2), arguments.at(++i));
    }
    // Filled before the required arguments are checked, so that a missing one can still be
    // reported in the result file with both versions.
    m_result = values.value(QStringLiteral("result"));
    m_fromVersion = values.value(QStringLiteral("from-version"));
    m_toVersion = values.value(QStringLiteral("to-version"));
    for (const char *required : {"package", "target", "app", "pid", "result", "data-root", "from-version",
                                 "to-version", "expected-target"}) {
        if (values.value(QString::fromLatin1(required)).isEmpty())
            return fail(QStringLiteral("Lipsește argumentul --%1.").arg(QString::fromLatin1(required)));
    }
    m_package = values.value(QStringLiteral("package"));
    m_target = values.value(QStringLiteral("target"));
    m_app = values.value(QStringLiteral("app"));
    m_dataRoot = values.value(QStringLiteral("data-root"));
    m_expectedTarget = values.value(QStringLiteral("expected-target"));
    // Lower case to match what toHex() produces in verifyDigest(). The option may be left out, but
    // once present it must be 64 hex digits; an empty value is refused.
    m_sha256 = values.value(QStringLiteral("sha256")).toLower();
    bool ok = false;
    m_pid = values.value(QStringLiteral("pid")).toLongLong(&ok);
    if (!ok || m_pid <= 0)
        return fail(QStringLiteral("Argumentul --pid este invalid."));
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    if (values.contains(QStringLiteral("sha256")) && !hex64.match(m_sha256).hasMatch())
        return fail(QStringLiteral("Argumentul --sha256 este invalid."));
    return true;
}

bool UpdaterJob::writeResult(bool success, const QString &message) const
{
    QDir().mkpath(QFileInfo(m_result).absolutePath());
    QJsonObject root{{QStringLiteral("success"), success},
                     {QStringLiteral("fromVersion"), m_fromVersion},
                     {QStringLiteral("toVersion"), m_toVersion}};
    if (!message.isEmpty())
        root.insert(QStringLiteral("message"), message);
    // QSaveFile writes to a temporary file and renames it on commit(), so a reader finds either
    // the previous result or the complete new one. It does not create folders, hence the mkpath
    // above.
    QSaveFile file(m_result);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return file.commit();
}

bool UpdaterJob::waitForProgram()
{
    const QDeadlineTimer deadline(ProcessWaitMs);
    // The deadline is looked at only while the process lives, so an exit noticed late still counts
    // as success.
    while (processAlive(m_pid)) {
        if (deadline.hasExpired())
            return fail(QStringLiteral("Tallomer nu s-a închis la timp; actualizarea nu a fost aplicată."));
        QThread::msleep(50);
    }
    return true;
}

bool UpdaterJob::verifyDigest()
{
    // Without --sha256 there is nothing to compare and the step passes.
    if (m_sha256.isEmpty())
        return true;
    QFile file(m_package);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Pachetul nu poate fi citit: %1").arg(file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || QString::fromLatin1(hash.result().toHex()) != m_sha256)
        return fail(QStringLiteral("SHA-256 al pachetului nu corespunde; actualizarea nu a fost aplicată."));
    return true;
}

// Moves every unpacked file over its place in the installation; a file that cannot be moved puts
// back everything replaced so far, so a failed update leaves the old installation whole.
bool UpdaterJob::install(const QString &staging)
{
    struct Replaced
    {
        QString target;
        QString backup;
    };
    QList<Replaced> replaced;
    const QDir stagingDir(staging);
    const QDir targetDir(m_target);
    // Folders come first so that empty ones reach the installation too; the file loop would create
    // only the parents of files.
    QDirIterator folders(staging, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QString relative = stagingDir.relativeFilePath(folders.next());
        if (!targetDir.mkpath(relative))
            return fail(QStringLiteral("Dosarul %1 nu poate fi creat.").arg(relative));
    }
    bool ok = true;
    QDirIterator it(staging, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (ok && it.hasNext()) {
        const QString source = it.next();
        const QString relative = stagingDir.relativeFilePath(source);
        // The marker only says which installation the package is for and is not installed. The
        // comparison is with the whole relative path, so a file of that name in a subfolder is
        // installed.
        if (relative == kTargetMarker)
            continue;
        const QString target = targetDir.filePath(relative);
        // A folder standing where a file should go is refused; renamed aside, it could not be
        // deleted later by QFile::remove, which handles files only.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || QFileInfo(target).isDir()) {
            ok = fail(QStringLiteral("Fișierul %1 nu poate fi instalat.").arg(relative));
            break;
        }
        Replaced entry{target, QString()};
        if (QFileInfo::exists(target)) {
            entry.backup = target + QStringLiteral(".tallomer-old");
            QFile::remove(entry.backup);
            if (std::rename(QFile::encodeName(target).constData(), QFile::encodeName(entry.backup).constData()) != 0) {
                ok = fail(QStringLiteral("Fișierul %1 nu poate fi înlocuit.").arg(relative));
                break;
            }
        }
        // Recorded before the move: if the move fails, the old file already sits under its backup
        // name and only this entry brings it back. A failure before this point has moved nothing
        // for the current file.
        replaced.append(entry);
        if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
            ok = fail(QStringLiteral("Fișierul %1 nu poate fi instalat.").arg(relative));
    }
    if (!ok) {
        // Undoes the newest change first. If the third file fails to move, its backup is put back,
        // then the second's, then the first's; a file that had no predecessor is just removed.
        for (auto r = replaced.crbegin(); r != replaced.crend(); ++r) {
            QFile::remove(r->target);
            if (!r->backup.isEmpty())
                std::rename(QFile::encodeName(r->backup).constData(), QFile::encodeName(r->target).constData());
        }
        return false;
    }
    // Backups go only after the last file is in place, since until then any failure needs them.
    for (const Replaced &r : std::as_const(replaced)) {
        if (!r.backup.isEmpty())
            QFile::remove(r.backup);
    }
    return true;
}

void UpdaterJob::removePackageIfOurs() const
{
    // Only a package the program downloaded goes; a file the user picked stays where it was.
    const QString packages = QDir(m_dataRoot).filePath(QStringLiteral("updates/packages"));
    const QString package = QFileInfo(m_package).absoluteFilePath();
    // The trailing slash keeps a sibling such as updates/packages-old from matching.
    if (package.startsWith(QDir(packages).absolutePath() + QLatin1Char('/')))
        QFile::remove(package);
}

void UpdaterJob::restartProgram() const
{
    if (QFileInfo(m_app).isExecutable())
        QProcess::startDetached(m_app, {}, m_target);
}

int UpdaterJob::run()
{
    auto finish = [this](bool success, const QString &message) {
        // The result is written before the program starts, because the program reads it at
        // startup.
        writeResult(success, message);
        restartProgram();
        return success ? 0 : 1;
    };
    // The program still runs: nothing is replaced and it is not started a second time.
    if (!waitForProgram()) {
        writeResult(false, m_error);
        return 1;
    }
    if (!verifyDigest())
        return finish(false, m_error);

    ZipExtractor archive(m_package);
    if (!archive.open())
        return finish(false, archive.errorString());
    QByteArray packageTarget;
    for (const ZipExtractor::Entry &entry : archive.entries()) {
        if (entry.name == kTargetMarker && !archive.read(entry, &packageTarget))
            return finish(false, archive.errorString());
    }
    // A package without the marker leaves packageTarget empty and fails here, as parse() insists
    // on a non-empty expected target. Trimming lets the marker file end in a newline.
    if (QString::fromUtf8(packageTarget).trimmed() != m_expectedTarget)
        return finish(false, QStringLiteral("Pachetul nu este destinat acestei instalări (%1).").arg(m_expectedTarget));

    // Staging lies inside the installation so that install() can use rename(), which does not work
    // across file systems. Process 4321 gives .tallomer-update-4321. Leftovers under that name are
    // cleared first, because install() moves whatever it finds there.
    const QString staging = QDir(m_target).filePath(QStringLiteral(".tallomer-update-%1").arg(m_pid));
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return finish(false, QStringLiteral("Dosarul temporar al actualizării nu poate fi creat."));
    const bool unpacked = archive.extractTo(staging);
    const QString unpackError = archive.errorString();
    const bool installed = unpacked && install(staging);
    // Removed whether or not the installation worked, and before finish() starts the program.
    QDir(staging).removeRecursively();
    if (!unpacked)
        return finish(false, unpackError);
    if (!installed)
        return finish(false, m_error);

    removePackageIfOurs();
    // Only the version "local" gets a success message; otherwise the text is empty and
    // writeResult() leaves the key out.
    const QString message = m_toVersion == QLatin1String("local")
                                ? QStringLiteral("Pachetul local a fost aplicat cu succes.")
                                : QString();
    return finish(true, message);
}

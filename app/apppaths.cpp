#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include "handwrittenprinterlist.h"
#include "validation.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace {

const QString kConfigFileName = QStringLiteral("Tallomer.config.ini");

bool makePath(const QString &path)
{
    return QDir().mkpath(path);
}

// A user's private group (the common umask 002 gives it write rights) holds nobody but that user:
// no listed member other than the owner, and no other account with it as primary group.
bool groupHoldsOnlyOwner(uint gid, uint ownerUid)
{
    const passwd *owner = ::getpwuid(ownerUid);
    if (!owner)
        return false;
    const QByteArray ownerName(owner->pw_name);
    const group *g = ::getgrgid(gid);
    if (!g)
        return false;
    for (char **member = g->gr_mem; member && *member; ++member) {
        if (ownerName != *member)
            return false;
    }
    bool alone = true;
    ::setpwent();
    while (const passwd *account = ::getpwent()) {
        if (account->pw_gid == gid && account->pw_uid != ownerUid) {
            alone = false;
            break;
        }
    }
    ::endpwent();
    return alone;
}

using Problem = AppPaths::MigrationProblem;

Problem lastProblem;

// A source of the migration is taken only when nobody but its owner can change it, and that owner is
// this user or the system: anything else could plant files or paths in the new per-user locations.
Problem::Kind distrustOf(const QFileInfo &info)
{
    const QFileDevice::Permissions p = info.permissions();
    if (p & QFileDevice::WriteOther)
        return Problem::OthersCanWrite;
    const uint owner = info.ownerId();
    if (owner != uint(::geteuid()) && owner != 0)
        return Problem::OtherOwner;
    if ((p & QFileDevice::WriteGroup) && !groupHoldsOnlyOwner(info.groupId(), owner))
        return Problem::OthersCanWrite;
    return Problem::None;
}

// Every refusal stops the migration, so that it runs again at the next start once it is put right, and
// is named with what to do: the start then shows it before it ends.
bool refuse(Problem::Kind kind, const QString &path, const QString &target = QString())
{
    lastProblem = {kind, path};
    const QByteArray shown = QDir::toNativeSeparators(path).toUtf8();
    switch (kind) {
    case Problem::OthersCanWrite:
        qWarning("[PATHS] the older installation is not migrated: %s can be changed by other users; restrict it to "
                 "its owner (chmod go-w) and start Tallomer again", shown.constData());
        break;
    case Problem::OtherOwner:
        qWarning("[PATHS] the older installation is not migrated: %s belongs to another user (uid %u); have it given "
                 "to this account (chown) or moved out of the older installation, and start Tallomer again",
                 shown.constData(), QFileInfo(path).ownerId());
        break;
    case Problem::Link:
        qWarning("[PATHS] the older installation is not migrated: %s is a symbolic link, which the migration does not "
                 "follow; replace it by what it points to or remove it, and start Tallomer again", shown.constData());
        break;
    case Problem::Unreadable:
        qWarning("[PATHS] the older installation is not migrated: %s cannot be read; give this account the right to "
                 "read it and start Tallomer again", shown.constData());
        break;
    case Problem::NotCopied:
        qWarning("[PATHS] the older installation is not migrated: %s could not be copied to %s", shown.constData(),
                 qUtf8Printable(QDir::toNativeSeparators(target)));
        break;
    case Problem::None:
        break;
    }
    return false;
}

bool trusted(const QFileInfo &info)
{
    const Problem::Kind kind = distrustOf(info);
    return kind == Problem::None || refuse(kind, info.filePath());
}

// A folder the walk cannot list would pass for an empty one, and its orders would never arrive.
bool readable(const QFileInfo &info)
{
    const int mode = info.isDir() ? (R_OK | X_OK) : R_OK;
    return ::access(QFile::encodeName(info.filePath()).constData(), mode) == 0
           || refuse(Problem::Unreadable, info.filePath());
}

// The data is usable either way, but the user must know that other local users may read it.
void restrictOrReport(const QString &path)
{
    if (AppPaths::restrictToOwner(path))
        return;
    qWarning("[PATHS] could not restrict %s to its owner", qUtf8Printable(QDir::toNativeSeparators(path)));
    Validation *validation = Validation::GetInstance();
    validation->setHasError(true);
    validation->addError(QCoreApplication::translate("AppPaths",
                                                     "Accesul la %1 nu a putut fi restrâns la proprietar: alți "
                                                     "utilizatori ai calculatorului ar putea citi datele.")
                             .arg(QDir::toNativeSeparators(path)));
}

QDir::Filters walkFilters()
{
    // No Hidden: entries whose names begin with a dot are not part of the walk. System keeps broken links.
    return QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
}

AppPaths::MigrationStopHook migrationStopHook = nullptr;

bool sameContent(const QString &a, const QString &b)
{
    QFile left(a);
    QFile right(b);
    if (left.size() != right.size() || !left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 64 * 1024;
    while (!left.atEnd()) {
        if (left.read(chunk) != right.read(chunk))
            return false;
    }
    return true;
}

const QString kMigrationRecord = QStringLiteral("older-installation.migrated");
const QString kLegacyMarker = QStringLiteral(".tallomer-migrated");
const QString kWaitingOrders = QStringLiteral("Bonuri Noi"); // no-tr: folder name

// One run of the migration: where it copies to, what it copied, and whether this data root takes the
// orders still waiting in the older layout.
struct MigrationRun
{
    QString root;
    int copied = 0;
    bool takesWaitingOrders = true;
    QSet<QString> waitingFolders;
    int skipped = 0;
};

bool isWaitingOrderFolder(const QFileInfo &folder, const MigrationRun &run)
{
    return folder.fileName() == kWaitingOrders || run.waitingFolders.contains(QDir::cleanPath(folder.absoluteFilePath()));
}

// A target that another start of the program copied meanwhile is as good as our own copy.
bool copyFile(const QFileInfo &source, const QString &target, MigrationRun &run)
{
    if (!readable(source))
        return false;
    if (QFile::copy(source.filePath(), target)) {
        ++run.copied;
        return true;
    }
    return sameContent(source.filePath(), target) || refuse(Problem::NotCopied, source.filePath(), target);
}

void skipWaitingOrder(const QFileInfo &order, MigrationRun &run)
{
    ++run.skipped;
    qWarning("[PATHS] waiting order of the older installation not carried into this data root: %s",
             qUtf8Printable(QDir::toNativeSeparators(order.filePath())));
}

bool copyTree(const QString &sourceDir, const QString &targetDir, MigrationRun &run, bool waitingOrders)
{
    const QFileInfoList entries = QDir(sourceDir).entryInfoList(walkFilters(), QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString target = QDir(targetDir).filePath(entry.fileName());
        if (entry.isSymLink())
            return refuse(Problem::Link, entry.filePath());
        if (entry.isDir()) {
            if (!trusted(entry) || !readable(entry))
                return false;
            if (!makePath(target))
                return refuse(Problem::NotCopied, entry.filePath(), target);
            if (!copyTree(entry.filePath(), target, run, waitingOrders || isWaitingOrderFolder(entry, run)))
                return false;
        } else if (entry.isFile()) {
            if (QFileInfo::exists(target))
                continue;
            if (waitingOrders && !run.takesWaitingOrders) {
                skipWaitingOrder(entry, run);
                continue;
            }
            if (!trusted(entry))
                return false;
            if (!makePath(QFileInfo(target).absolutePath()))
                return refuse(Problem::NotCopied, entry.filePath(), target);
            if (!copyFile(entry, target, run))
                return false;
        }
    }
    return true;
}

// The new-order folders the older installation's printers were set up with: the orders in them wait.
QSet<QString> storedNewOrderFolders(const QString &config)
{
    QJsonArray list = QJsonDocument::fromJson(HandWrittenPrinterList::readText(QSettings(config, QSettings::IniFormat)).toUtf8())
                          .array();
    QFile file(config);
    if (list.isEmpty() && file.open(QIODevice::ReadOnly)) {
        if (const auto handWritten = HandWrittenPrinterList::find(file.readAll()))
            list = handWritten->list;
    }
    QSet<QString> folders;
    for (const QJsonValue &record : std::as_const(list)) {
        const QString folder = record.toObject().value(QStringLiteral("newOrderDirectory")).toString();
        if (!folder.trimmed().isEmpty())
            folders.insert(QDir::cleanPath(folder));
    }
    return folders;
}

// Who took the waiting orders of the older layout: the data root, and whether its migration finished.
struct LegacyMarker
{
    bool present = false;
    QString root;
    bool finished = false;
};

LegacyMarker readMarker(const QDir &legacy)
{
    LegacyMarker marker;
    QFile file(legacy.filePath(kLegacyMarker));
    marker.present = file.exists();
    if (marker.present && file.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        marker.root = lines.value(0).trimmed();
        marker.finished = lines.value(1).trimmed() == QLatin1String("finished");
    }
    return marker;
}

bool writeMarker(const QDir &legacy, const QString &root, bool finished)
{
    QSaveFile marker(legacy.filePath(kLegacyMarker));
    const QByteArray text = root.toUtf8() + (finished ? QByteArray("\nfinished\n") : QByteArray("\n"));
    return marker.open(QIODevice::WriteOnly) && marker.write(text) == text.size() && marker.commit();
}

// The first data root the older layout is migrated into takes its waiting orders and says so in the
// older layout's folder; a start of that same migration after it stopped half way takes them again.
// Any other start leaves them where they are: another account, the same one after its data folder was
// deleted, or one that cannot mark the folder. An order carried twice is printed twice.
bool claimWaitingOrders(const QDir &legacy, const QString &root)
{
    const LegacyMarker marker = readMarker(legacy);
    if (marker.present) {
        if (marker.root == root && !marker.finished)
            return true;
        qWarning("[PATHS] the waiting orders of the older installation were taken over into %s; they are not "
                 "carried into this data root", qUtf8Printable(QDir::toNativeSeparators(marker.root)));
        return false;
    }
    if (writeMarker(legacy, root, false))
        return true;
    qWarning("[PATHS] the folder of the older installation %s cannot be marked; its waiting orders are not carried, "
             "so that no other account prints them again", qUtf8Printable(QDir::toNativeSeparators(legacy.absolutePath())));
    return false;
}

void reportSkippedOrders(const MigrationRun &run, const QString &legacyPath)
{
    if (run.skipped == 0)
        return;
    Validation *validation = Validation::GetInstance();
    validation->setHasError(true);
    validation->addError(QCoreApplication::translate("AppPaths",
                                                     "Comenzile în așteptare din instalarea veche (%1 fișiere din "
                                                     "%2) nu au fost preluate, ca să nu fie tipărite a doua oară. "
                                                     "Dacă nu au fost tipărite, mutați-le în dosarul „Bonuri Noi” al "
                                                     "imprimantei.")
                             .arg(run.skipped)
                             .arg(QDir::toNativeSeparators(legacyPath)));
}

QString migrationRecordPath()
{
    return QDir(AppPaths::dataRoot()).filePath(kMigrationRecord);
}

// Appears once a migration is complete, so that a start without settings begins afresh instead of
// taking the older installation over again and printing its waiting orders a second time.
void recordMigration(const QString &legacyPath)
{
    QSaveFile record(migrationRecordPath());
    const QByteArray text = legacyPath.toUtf8();
    if (record.open(QIODevice::WriteOnly) && record.write(text) == text.size() && record.commit())
        return;
    qWarning("[PATHS] the finished migration could not be recorded in %s",
             qUtf8Printable(QDir::toNativeSeparators(migrationRecordPath())));
}

bool stoppedBefore(const char *step)
{
    return migrationStopHook && migrationStopHook(step);
}

// Rewrites a path inside every text of the value, but only where the old folder is the whole text or
// is followed by a separator, so that "/opt/app" leaves "/opt/app-old" alone.
QJsonValue rebasePaths(const QJsonValue &value, const QString &from, const QString &to)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (text == from)
            return to;
        if (text.startsWith(from + QLatin1Char('/')))
            return to + text.mid(from.size());
        return value;
    }
    if (value.isArray()) {
        QJsonArray out;
        const QJsonArray in = value.toArray();
        for (const QJsonValue &element : in)
            out.append(rebasePaths(element, from, to));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(it.key(), rebasePaths(it.value(), from, to));
        return out;
    }
    return value;
}

bool copyLegacyTrees(const QDir &legacy, MigrationRun &run)
{
    const QStringList trees = {QStringLiteral("Imprimante"), QStringLiteral("audit"), QStringLiteral("updates")};
    for (const QString &name : trees) {
        const QFileInfo source(legacy.filePath(name));
        if (source.isSymLink())
            return refuse(Problem::Link, source.filePath());
        if (!source.isDir())
            continue;
        if (!trusted(source) || !readable(source))
            return false;
        const QString target = QDir(run.root).filePath(name);
        if (!makePath(target))
            return refuse(Problem::NotCopied, source.filePath(), target);
        if (!copyTree(source.filePath(), target, run, false))
            return false;
    }
    return true;
}

bool copyLegacyPlainFiles(const QDir &legacy, MigrationRun &run)
{
    const QFileInfoList plainFiles = legacy.entryInfoList({QStringLiteral("*.seq"), QStringLiteral("logoPreview.bmp")},
                                                          QDir::Files | QDir::System, QDir::NoSort);
    for (const QFileInfo &file : plainFiles) {
        if (file.isSymLink() || !file.isFile())
            continue;
        if (!trusted(file))
            return false;
        const QString target = QDir(run.root).filePath(file.fileName());
        if (QFileInfo::exists(target))
            continue;
        if (!copyFile(file, target, run))
            return false;
    }
    return true;
}

bool rewriteMigratedConfig(const QString &config, const QString &legacyPath, const QString &root)
{
    const QString printersKey = QStringLiteral("App/Printers");
    // A list written by hand as plain JSON is read from the file's own lines before Qt's reader writes
    // it back mangled.
    std::optional<QJsonArray> list;
    if (HandWrittenPrinterList::unreadable(QSettings(config, QSettings::IniFormat)))
        list = HandWrittenPrinterList::takeOut(config);
    QSettings settings(config, QSettings::IniFormat);
    if (!list && settings.contains(printersKey)) {
        const QJsonDocument doc = QJsonDocument::fromJson(settings.value(printersKey).toString().toUtf8());
        if (doc.isArray())
            list = doc.array();
    }
    if (list) {
        const QJsonValue rebased = rebasePaths(*list, legacyPath, root);
        settings.setValue(printersKey, QString::fromUtf8(QJsonDocument(rebased.toArray()).toJson(QJsonDocument::Compact)));
    }
    const QString manifestKey = QStringLiteral("Update/ManifestUrl");
    if (settings.value(manifestKey).toString().endsWith(QLatin1String("/windows/stable.json")))
        settings.remove(manifestKey);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// The configuration file marks the migration as done, so it appears only once it is complete: it is
// prepared under another name beside its place and renamed into place last.
bool placeMigratedConfig(const QString &legacyConfig, const QString &legacyPath, const QString &root)
{
    const QString config = AppPaths::configFilePath();
    const QString pending = config + QStringLiteral(".migrating");
    if (!makePath(QFileInfo(config).absolutePath()))
        return false;
    QFile::remove(pending);
    if (!QFile::copy(legacyConfig, pending))
        return refuse(Problem::NotCopied, legacyConfig, config);
    restrictOrReport(pending);
    if (stoppedBefore("rewrite"))
        return false;
    const bool rewritten = rewriteMigratedConfig(pending, legacyPath, root);
    if (rewritten && stoppedBefore("rename")) {
        QFile::remove(pending);
        return false;
    }
    if (!rewritten || !QFile::rename(pending, config)) {
        QFile::remove(pending);
        return refuse(Problem::NotCopied, legacyConfig, config);
    }
    return true;
}

bool migrationFailed(const QString &legacyPath, int copied)
{
    qWarning("[PATHS] the migration of the older installation in %s stopped after %d copied files; it runs "
             "again at the next start",
             qUtf8Printable(QDir::toNativeSeparators(legacyPath)), copied);
    return false;
}

} // namespace

QString AppPaths::dataRoot()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Tallomer"));
}

QString AppPaths::configFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tallomer/") + kConfigFileName);
}

QString AppPaths::auditRoot()
{
    return QDir(dataRoot()).filePath(QStringLiteral("audit"));
}

QString AppPaths::printersRoot()
{
    return QDir(dataRoot()).filePath(QStringLiteral("Imprimante"));
}

QString AppPaths::updateRoot()
{
    return QDir(dataRoot()).filePath(QStringLiteral("updates"));
}

QString AppPaths::updatePackageRoot()
{
    return QDir(updateRoot()).filePath(QStringLiteral("packages"));
}

QString AppPaths::updateResultFilePath()
{
    return QDir(updateRoot()).filePath(QStringLiteral("last-update-result.json"));
}

QString AppPaths::sequenceFilePath(const QString &name)
{
    return QDir(dataRoot()).filePath(name + QStringLiteral(".seq"));
}

QString AppPaths::logoPreviewFilePath()
{
    return QDir(dataRoot()).filePath(QStringLiteral("logoPreview.bmp"));
}

bool AppPaths::restrictToOwner(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QFileDevice::Permissions owner = info.isDir()
        ? (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        : (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return QFile::setPermissions(path, owner);
}

bool AppPaths::ensureWritableDirectories()
{
    return ensureWritableDirectories(QCoreApplication::applicationDirPath());
}

bool AppPaths::ensureWritableDirectories(const QString &legacyDir)
{
    lastProblem = {};
    const QString root = dataRoot();
    const QString configDir = QFileInfo(configFilePath()).absolutePath();
    if (!makePath(root))
        return false;
    restrictOrReport(root);
    if (!makePath(configDir))
        return false;
    // The settings check their file and this folder again and say what is at stake there (the API token),
    // so a failure is only logged here: one message per folder.
    if (!AppPaths::restrictToOwner(configDir))
        qWarning("[PATHS] could not restrict %s to its owner", qUtf8Printable(QDir::toNativeSeparators(configDir)));

    if (!legacyDir.isEmpty() && QFileInfo::exists(QDir(legacyDir).filePath(kConfigFileName))
        && !takeOverLegacyLayout(legacyDir))
        return false;

    const QStringList folders = {root, auditRoot(), printersRoot(), updatePackageRoot()};
    for (const QString &folder : folders) {
        if (!makePath(folder))
            return false;
    }
    return true;
}

// The migration runs once per data root: a start without settings after it begins afresh, as a first
// start does. A migration made by an earlier version left no record; its settings file stands for it.
bool AppPaths::takeOverLegacyLayout(const QString &legacyDir)
{
    const QDir legacy(legacyDir);
    const bool recorded = QFileInfo::exists(migrationRecordPath());
    if (QFileInfo::exists(configFilePath())) {
        if (!recorded) {
            recordMigration(legacy.absolutePath());
            if (!readMarker(legacy).present)
                writeMarker(legacy, dataRoot(), true);
        }
        return true;
    }
    if (recorded) {
        qInfo("[PATHS] the older installation in %s was migrated before; starting with fresh settings",
              qUtf8Printable(QDir::toNativeSeparators(legacy.absolutePath())));
        return true;
    }
    return migrateLegacyLayout(legacyDir);
}

AppPaths::MigrationProblem AppPaths::migrationProblem()
{
    return lastProblem;
}

QString AppPaths::migrationProblemText(const MigrationProblem &problem)
{
    const QString path = QDir::toNativeSeparators(problem.path);
    switch (problem.kind) {
    case MigrationProblem::Link:
        return QCoreApplication::translate("AppPaths", "În instalarea veche, %1 este o legătură simbolică, pe care "
                                                       "Tallomer nu o urmează.").arg(path);
    case MigrationProblem::OthersCanWrite:
        return QCoreApplication::translate("AppPaths", "În instalarea veche, %1 poate fi modificat și de alți "
                                                       "utilizatori ai calculatorului.").arg(path);
    case MigrationProblem::OtherOwner:
        return QCoreApplication::translate("AppPaths", "În instalarea veche, %1 aparține altui cont al "
                                                       "calculatorului.").arg(path);
    case MigrationProblem::Unreadable:
        return QCoreApplication::translate("AppPaths", "În instalarea veche, %1 nu poate fi citit.").arg(path);
    case MigrationProblem::NotCopied:
        return QCoreApplication::translate("AppPaths", "%1 din instalarea veche nu a putut fi copiat în dosarul de "
                                                       "date al programului.").arg(path);
    case MigrationProblem::None:
        break;
    }
    return QString();
}

QString AppPaths::migrationProblemFix(const MigrationProblem &problem)
{
    const QString path = QDir::toNativeSeparators(problem.path);
    switch (problem.kind) {
    case MigrationProblem::Link:
        return QCoreApplication::translate("AppPaths", "Înlocuiți legătura cu fișierul sau dosarul spre care arată, "
                                                       "sau ștergeți-o, apoi porniți din nou Tallomer.");
    case MigrationProblem::OthersCanWrite:
        return QCoreApplication::translate("AppPaths", "Lăsați dreptul de scriere doar proprietarului (de exemplu: "
                                                       "chmod go-w \"%1\"), apoi porniți din nou Tallomer.").arg(path);
    case MigrationProblem::OtherOwner:
        return QCoreApplication::translate("AppPaths", "Cereți administratorului calculatorului să îl treacă pe "
                                                       "contul dumneavoastră (chown) sau să îl mute din instalarea "
                                                       "veche, apoi porniți din nou Tallomer.");
    case MigrationProblem::Unreadable:
        return QCoreApplication::translate("AppPaths", "Dați contului dumneavoastră dreptul de a-l citi (de exemplu: "
                                                       "chmod u+rX \"%1\"), apoi porniți din nou Tallomer; comenzile "
                                                       "din el sunt preluate atunci.").arg(path);
    case MigrationProblem::NotCopied:
        return QCoreApplication::translate("AppPaths", "Verificați spațiul liber și drepturile dosarului de date, "
                                                       "apoi porniți din nou Tallomer.");
    case MigrationProblem::None:
        break;
    }
    return QString();
}

void AppPaths::setMigrationStopHook(MigrationStopHook hook)
{
    migrationStopHook = hook;
}

bool AppPaths::migrateLegacyLayout(const QString &legacyDir)
{
    const QDir legacy(legacyDir);
    const QFileInfo legacyInfo(legacy.absolutePath());
    const QFileInfo legacyConfig(legacy.filePath(kConfigFileName));
    // A refused source fails the migration, so that it runs again at the next start once it is put right.
    if (!trusted(legacyInfo))
        return false;
    if (legacyConfig.isSymLink())
        return refuse(Problem::Link, legacyConfig.filePath());
    if (!trusted(legacyConfig) || !readable(legacyConfig))
        return false;

    MigrationRun run;
    run.root = dataRoot();
    const QString legacyPath = legacy.absolutePath();
    qInfo("[PATHS] migrating the older installation in %s to %s", qUtf8Printable(QDir::toNativeSeparators(legacyPath)),
          qUtf8Printable(QDir::toNativeSeparators(run.root)));
    run.waitingFolders = storedNewOrderFolders(legacyConfig.filePath());
    run.takesWaitingOrders = claimWaitingOrders(legacy, run.root);
    if (!copyLegacyTrees(legacy, run) || !copyLegacyPlainFiles(legacy, run))
        return migrationFailed(legacyPath, run.copied);
    if (!placeMigratedConfig(legacyConfig.filePath(), legacyPath, run.root))
        return migrationFailed(legacyPath, run.copied);
    restrictOrReport(configFilePath());
    recordMigration(legacyPath);
    if (run.takesWaitingOrders)
        writeMarker(legacy, run.root, true);
    reportSkippedOrders(run, legacyPath);
    qInfo("[PATHS] migration of the older installation finished: %d files copied", run.copied);
    return true;
}

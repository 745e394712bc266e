#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include "validation.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>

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

// A source of the migration is taken only when nobody but its owner can change it, and that owner is
// this user or the system: anything else could plant files or paths in the new per-user locations.
bool isTrustedSource(const QFileInfo &info)
{
    const QFileDevice::Permissions p = info.permissions();
    if (p & QFileDevice::WriteOther)
        return false;
    const uint owner = info.ownerId();
    if (owner != uint(::geteuid()) && owner != 0)
        return false;
    return !(p & QFileDevice::WriteGroup) || groupHoldsOnlyOwner(info.groupId(), owner);
}

void refuseSource(const QString &path)
{
    qWarning("[PATHS] the older installation is not migrated: %s can be changed by other users or belongs to "
             "another user; restrict it to its owner (chmod go-w) and start Tallomer again",
             qUtf8Printable(QDir::toNativeSeparators(path)));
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

enum class CopyResult { Ok, Failed };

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

// A target that another start of the program copied meanwhile is as good as our own copy.
bool copyFile(const QString &source, const QString &target, int &copied)
{
    if (QFile::copy(source, target)) {
        ++copied;
        return true;
    }
    return sameContent(source, target);
}

CopyResult copyTree(const QString &sourceDir, const QString &targetDir, int &copied)
{
    const QFileInfoList entries = QDir(sourceDir).entryInfoList(walkFilters(), QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString target = QDir(targetDir).filePath(entry.fileName());
        if (entry.isSymLink())
            return CopyResult::Failed;
        if (entry.isDir()) {
            if (!isTrustedSource(entry)) {
                refuseSource(entry.filePath());
                return CopyResult::Failed;
            }
            if (!makePath(target))
                return CopyResult::Failed;
            if (copyTree(entry.filePath(), target, copied) == CopyResult::Failed)
                return CopyResult::Failed;
        } else if (entry.isFile()) {
            if (QFileInfo::exists(target))
                continue;
            if (!isTrustedSource(entry)) {
                refuseSource(entry.filePath());
                return CopyResult::Failed;
            }
            if (!makePath(QFileInfo(target).absolutePath()) || !copyFile(entry.filePath(), target, copied))
                return CopyResult::Failed;
        }
    }
    return CopyResult::Ok;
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

bool copyLegacyTrees(const QDir &legacy, const QString &root, int &copied)
{
    const QStringList trees = {QStringLiteral("Imprimante"), QStringLiteral("audit"), QStringLiteral("updates")};
    for (const QString &name : trees) {
        const QFileInfo source(legacy.filePath(name));
        if (!source.exists() && !source.isSymLink())
            continue;
        if (source.isSymLink())
            return false;
        if (!source.isDir())
            continue;
        if (!isTrustedSource(source)) {
            refuseSource(source.filePath());
            return false;
        }
        const QString target = QDir(root).filePath(name);
        if (!makePath(target))
            return false;
        if (copyTree(source.filePath(), target, copied) == CopyResult::Failed)
            return false;
    }
    return true;
}

bool copyLegacyPlainFiles(const QDir &legacy, const QString &root, int &copied)
{
    const QFileInfoList plainFiles = legacy.entryInfoList({QStringLiteral("*.seq"), QStringLiteral("logoPreview.bmp")},
                                                          QDir::Files | QDir::System, QDir::NoSort);
    for (const QFileInfo &file : plainFiles) {
        if (file.isSymLink() || !file.isFile())
            continue;
        if (!isTrustedSource(file)) {
            refuseSource(file.filePath());
            return false;
        }
        const QString target = QDir(root).filePath(file.fileName());
        if (QFileInfo::exists(target))
            continue;
        if (!copyFile(file.filePath(), target, copied))
            return false;
    }
    return true;
}

bool rewriteMigratedConfig(const QString &config, const QString &legacyPath, const QString &root)
{
    QSettings settings(config, QSettings::IniFormat);
    const QString printersKey = QStringLiteral("App/Printers");
    if (settings.contains(printersKey)) {
        const QJsonDocument doc = QJsonDocument::fromJson(settings.value(printersKey).toString().toUtf8());
        if (doc.isArray()) {
            const QJsonValue rebased = rebasePaths(doc.array(), legacyPath, root);
            settings.setValue(printersKey,
                              QString::fromUtf8(QJsonDocument(rebased.toArray()).toJson(QJsonDocument::Compact)));
        }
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
        return false;
    restrictOrReport(pending);
    if (stoppedBefore("rewrite"))
        return false;
    if (!rewriteMigratedConfig(pending, legacyPath, root) || stoppedBefore("rename")
        || !QFile::rename(pending, config)) {
        QFile::remove(pending);
        return false;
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

    if (!QFileInfo::exists(configFilePath()) && !legacyDir.isEmpty()
        && QFileInfo::exists(QDir(legacyDir).filePath(kConfigFileName))) {
        if (!migrateLegacyLayout(legacyDir))
            return false;
    }

    const QStringList folders = {root, auditRoot(), printersRoot(), updatePackageRoot()};
    for (const QString &folder : folders) {
        if (!makePath(folder))
            return false;
    }
    return true;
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
    if (!isTrustedSource(legacyInfo)) {
        refuseSource(legacy.absolutePath());
        return false;
    }
    if (!isTrustedSource(legacyConfig) || legacyConfig.isSymLink()) {
        refuseSource(legacyConfig.filePath());
        return false;
    }

    const QString root = dataRoot();
    const QString legacyPath = legacy.absolutePath();
    qInfo("[PATHS] migrating the older installation in %s to %s", qUtf8Printable(QDir::toNativeSeparators(legacyPath)),
          qUtf8Printable(QDir::toNativeSeparators(root)));
    int copied = 0;
    if (!copyLegacyTrees(legacy, root, copied) || !copyLegacyPlainFiles(legacy, root, copied))
        return migrationFailed(legacyPath, copied);
    if (!placeMigratedConfig(legacyConfig.filePath(), legacyPath, root))
        return migrationFailed(legacyPath, copied);
    restrictOrReport(configFilePath());
    qInfo("[PATHS] migration of the older installation finished: %d files copied", copied);
    return true;
}

#include "apppaths.h"
#include "settingsfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestAppPaths : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *m_legacy = nullptr;

    QString legacy(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_legacy->path() : QDir(m_legacy->path()).filePath(relative);
    }
    static QString data(const QString &relative) { return QDir(AppPaths::dataRoot()).filePath(relative); }

    void writeLegacyConfig(const QString &printers, const QString &manifest)
    {
        QSettings ini(legacy(Settings::CONFIGFILE), QSettings::IniFormat);
        ini.setValue("App/ThemeName", "dark");
        if (!printers.isNull())
            ini.setValue("App/Printers", printers);
        if (!manifest.isNull())
            ini.setValue("Update/ManifestUrl", manifest);
        ini.sync();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        QDir(AppPaths::dataRoot()).removeRecursively();
        QDir(QFileInfo(AppPaths::configFilePath()).absolutePath()).removeRecursively();
        m_legacy = new QTemporaryDir;
    }

    void cleanup()
    {
        delete m_legacy;
        m_legacy = nullptr;
    }

    void pathsFollowTheStandardLocations()
    {
        const QString share = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(AppPaths::dataRoot(), share + "/Tallomer");
        QCOMPARE(AppPaths::configFilePath(), config + "/Tallomer/Tallomer.config.ini");
        QCOMPARE(AppPaths::auditRoot(), share + "/Tallomer/audit");
        QCOMPARE(AppPaths::printersRoot(), share + "/Tallomer/Imprimante");
        QCOMPARE(AppPaths::updateRoot(), share + "/Tallomer/updates");
        QCOMPARE(AppPaths::updatePackageRoot(), share + "/Tallomer/updates/packages");
        QCOMPARE(AppPaths::updateResultFilePath(), share + "/Tallomer/updates/last-update-result.json");
        QCOMPARE(AppPaths::sequenceFilePath("Casa 1"), share + "/Tallomer/Casa 1.seq");
        QCOMPARE(AppPaths::logoPreviewFilePath(), share + "/Tallomer/logoPreview.bmp");
    }

    void firstStartCreatesOwnerOnlyFolders()
    {
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
        for (const QString &folder : {AppPaths::dataRoot(), AppPaths::auditRoot(), AppPaths::printersRoot(),
                                      AppPaths::updatePackageRoot()})
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        QVERIFY(isOwnerOnly(AppPaths::dataRoot()));
        QVERIFY(isOwnerOnly(QFileInfo(AppPaths::configFilePath()).absolutePath()));
        QVERIFY(!QFileInfo::exists(AppPaths::configFilePath()));
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
    }

    void olderLayoutIsMigratedOnce()
    {
        const QString old = legacy();
        QJsonObject first;
        first.insert("name", "Casa 1");
        first.insert("mainDirectory", old + "/Imprimante/Casa 1");
        first.insert("root", old);
        QJsonObject second;
        second.insert("name", "Casa 2");
        second.insert("mainDirectory", old + "-old/Imprimante");
        second.insert("other", "/mnt" + old + "/x");
        const QJsonArray printers = {first, second};
        writeLegacyConfig(QString::fromUtf8(QJsonDocument(printers).toJson(QJsonDocument::Compact)),
                          "https://updates.example/windows/stable.json");
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/Bonuri Noi/a.bon"), "order"));
        QVERIFY(writeFile(legacy("Imprimante/.hidden/secret.txt"), "hidden"));
        QVERIFY(writeFile(legacy("Imprimante/.cache"), "hidden"));
        QVERIFY(writeFile(legacy("audit/TallomerAudit.sqlite"), "db"));
        QVERIFY(writeFile(legacy("updates/packages/p.zip"), "zip"));
        QVERIFY(writeFile(legacy("Casa 1.seq"), "17"));
        QVERIFY(writeFile(legacy("logoPreview.bmp"), "BM"));
        QVERIFY(writeFile(legacy("notes.txt"), "stays"));
        QVERIFY(writeFile(data("Imprimante/Casa 1/Bonuri Noi/a.bon"), "already here"));
        const QByteArray oldConfig = readFile(legacy(Settings::CONFIGFILE));

        QVERIFY(AppPaths::ensureWritableDirectories(old));
        QCOMPARE(readFile(data("Imprimante/Casa 1/Bonuri Noi/a.bon")), QByteArray("already here"));
        QCOMPARE(readFile(data("audit/TallomerAudit.sqlite")), QByteArray("db"));
        QCOMPARE(readFile(data("updates/packages/p.zip")), QByteArray("zip"));
        QCOMPARE(readFile(data("Casa 1.seq")), QByteArray("17"));
        QCOMPARE(readFile(data("logoPreview.bmp")), QByteArray("BM"));
        QVERIFY(!QFileInfo::exists(data("notes.txt")));
        QVERIFY(!QFileInfo::exists(data("Imprimante/.hidden")));
        QVERIFY(!QFileInfo::exists(data("Imprimante/.cache")));
        QCOMPARE(readFile(legacy(Settings::CONFIGFILE)), oldConfig);
        QVERIFY(isOwnerOnly(AppPaths::configFilePath()));

        QSettings migrated(AppPaths::configFilePath(), QSettings::IniFormat);
        QCOMPARE(migrated.value("App/ThemeName").toString(), QStringLiteral("dark"));
        QVERIFY(!migrated.contains("Update/ManifestUrl"));
        const QJsonArray rewritten = QJsonDocument::fromJson(migrated.value("App/Printers").toString().toUtf8()).array();
        const QString root = AppPaths::dataRoot();
        QCOMPARE(rewritten.at(0)["mainDirectory"].toString(), root + "/Imprimante/Casa 1");
        QCOMPARE(rewritten.at(0)["root"].toString(), root);
        QCOMPARE(rewritten.at(1)["mainDirectory"].toString(), old + "-old/Imprimante");
        QCOMPARE(rewritten.at(1)["other"].toString(), "/mnt" + old + "/x");

        // The copied configuration marks the migration as done.
        QVERIFY(writeFile(legacy("Imprimante/later.txt"), "later"));
        QVERIFY(AppPaths::ensureWritableDirectories(old));
        QVERIFY(!QFileInfo::exists(data("Imprimante/later.txt")));
    }

    void configValuesOutsideTheRules_data()
    {
        QTest::addColumn<QString>("printers");
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<bool>("manifestKept");
        QTest::newRow("printers not an array") << "{\"mainDirectory\":\"@OLD@/Imprimante\"}"
                                               << "https://u.example/linux/stable.json" << true;
        QTest::newRow("printers not JSON") << "@OLD@/Imprimante" << "https://u.example/WINDOWS/stable.json" << true;
        QTest::newRow("windows manifest dropped") << "[]" << "https://u.example/windows/stable.json" << false;
    }

    void configValuesOutsideTheRules()
    {
        QFETCH(QString, printers);
        QFETCH(QString, manifest);
        QFETCH(bool, manifestKept);
        printers.replace("@OLD@", legacy());
        writeLegacyConfig(printers, manifest);
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
        QSettings migrated(AppPaths::configFilePath(), QSettings::IniFormat);
        QCOMPARE(migrated.value("App/Printers").toString(), printers);
        QCOMPARE(migrated.contains("Update/ManifestUrl"), manifestKept);
    }

    void linksMakeTheMigrationFail_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("inside a printer folder") << "Imprimante/Casa 1/link";
        QTest::newRow("a whole folder") << "audit";
        QTest::newRow("dangling") << "updates/dangling";
    }

    void linksMakeTheMigrationFail()
    {
        QFETCH(QString, link);
        writeLegacyConfig("[]", QString());
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/a.bon"), "x"));
        QVERIFY(QDir().mkpath(legacy("updates")));
        QTemporaryDir outside;
        QVERIFY(writeFile(outside.filePath("target"), "outside"));
        const QString target = link.contains("dangling") ? outside.filePath("missing") : outside.path();
        QVERIFY(QFile::link(target, legacy(link)));
        QVERIFY(!AppPaths::ensureWritableDirectories(legacy()));
        QVERIFY(!QFileInfo::exists(AppPaths::configFilePath()));
    }

    void sourcesOthersCanWriteAreNotCopied()
    {
        writeLegacyConfig("[]", QString());
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/a.bon"), "mine"));
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/planted.bon"), "planted"));
        QVERIFY(QFile::setPermissions(legacy("Imprimante/Casa 1/planted.bon"), QFileDevice::Permissions(0x6666)));
        QVERIFY(writeFile(legacy("Imprimante/shared/x.bon"), "shared"));
        QVERIFY(QFile::setPermissions(legacy("Imprimante/shared"), QFileDevice::Permissions(0x7777)));
        QVERIFY(writeFile(legacy("evil.seq"), "9"));
        QVERIFY(QFile::setPermissions(legacy("evil.seq"), QFileDevice::Permissions(0x6646)));

        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
        QCOMPARE(readFile(data("Imprimante/Casa 1/a.bon")), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(data("Imprimante/Casa 1/planted.bon")));
        QVERIFY(!QFileInfo::exists(data("Imprimante/shared")));
        QVERIFY(!QFileInfo::exists(data("evil.seq")));
        QVERIFY(QFileInfo::exists(AppPaths::configFilePath()));
    }

    void folderOthersCanWriteIsNotMigrated()
    {
        writeLegacyConfig("[]", QString());
        QVERIFY(writeFile(legacy("Imprimante/a.bon"), "x"));
        QVERIFY(QFile::setPermissions(legacy(), QFileDevice::Permissions(0x7777)));
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
        QVERIFY(!QFileInfo::exists(AppPaths::configFilePath()));
        QVERIFY(!QFileInfo::exists(data("Imprimante/a.bon")));
        QVERIFY(QFile::setPermissions(legacy(), QFileDevice::Permissions(0x7700)));
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"

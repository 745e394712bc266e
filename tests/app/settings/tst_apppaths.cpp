/*
 * Checks where AppPaths puts the program's folders and how ensureWritableDirectories takes over
 * the files of an older installation. A test fills a temporary folder as that installation, passes
 * it to the call and compares what arrived below the data root and in the settings folder. A
 * refused or interrupted run leaves no settings file in the new place and is tried again at the
 * next call, while a finished one is not repeated. The standard folders, HOME, the stop hook and
 * the Validation singleton are shared between tests, so they have to be set back before the next
 * one.
 */
#include "apppaths.h"
#include "settingsfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "validation.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Creates the parent folders first and replaces an existing file. A short write counts as a
// failure, so a test does not go on with half a file.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file that cannot be opened gives a text of its own, which keeps it apart from an empty file in
// a comparison.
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
    // Plays the older installation. It exists only between init and cleanup and is null while a
    // _data function runs, so those functions cannot call legacy().
    QTemporaryDir *m_legacy = nullptr;

    // Without an argument the result is the folder itself, which the row with an empty entry in
    // the permission test relies on.
    QString legacy(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_legacy->path() : QDir(m_legacy->path()).filePath(relative);
    }
    static QString data(const QString &relative) { return QDir(AppPaths::dataRoot()).filePath(relative); }

    // A null string leaves its key out of the file, while an empty one would be written as an
    // empty value. The theme is written in either case, as a plain value that has to survive the
    // migration unchanged.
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
        // Moves the standard locations to folders used for tests only. It has to run before init,
        // which deletes the data root and the settings folder with all they contain.
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        // Both places are emptied, because leftovers in either of them change what the next call
        // does: a settings file stops the migration, and a file already below the data root is not
        // overwritten.
        QDir(AppPaths::dataRoot()).removeRecursively();
        QDir(QFileInfo(AppPaths::configFilePath()).absolutePath()).removeRecursively();
        m_legacy = new QTemporaryDir;
    }

    void cleanup()
    {
        const QString configDir = QFileInfo(AppPaths::configFilePath()).absolutePath();
        // A test that puts a link in place of the settings folder can stop at a failed check
        // before it takes the link away. QFile::remove deletes the link and not its target, so the
        // next init does not empty a folder somewhere else.
        if (QFileInfo(configDir).isSymLink())
            QFile::remove(configDir);
        delete m_legacy;
        m_legacy = nullptr;
    }

    void pathsFollowTheStandardLocations()
    {
        // The expected paths are spelt out from Qt's own locations and not put together from other
        // AppPaths calls, so a wrong root shows up in each comparison below. Data and settings
        // have different roots, though both end in the same folder name.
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
        // The older folder is empty here, so there is nothing to take over and only the folders
        // are made.
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
        for (const QString &folder : {AppPaths::dataRoot(), AppPaths::auditRoot(), AppPaths::printersRoot(),
                                      AppPaths::updatePackageRoot()})
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        QVERIFY(isOwnerOnly(AppPaths::dataRoot()));
        QVERIFY(isOwnerOnly(QFileInfo(AppPaths::configFilePath()).absolutePath()));
        // A settings file at this point would look like a finished migration. The second call
        // shows that existing folders are no error.
        QVERIFY(!QFileInfo::exists(AppPaths::configFilePath()));
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
    }

    void olderLayoutIsMigratedOnce()
    {
        const QString old = legacy();
        // The four paths show when the old root is replaced. With the old root /tmp/x,
        // /tmp/x/Imprimante/Casa 1 and /tmp/x itself move to the data root. /tmp/x-old/Imprimante
        // stays, since the match has to end at a folder boundary, and /mnt/tmp/x/x stays, since
        // the match has to be at the start of the value.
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
        // This file is in the new place before the migration starts. Its content differs from the
        // older one, so the check below can tell that the copy did not overwrite it.
        QVERIFY(writeFile(data("Imprimante/Casa 1/Bonuri Noi/a.bon"), "already here"));
        // Kept to show that the migration works on a copy: the settings of the older installation
        // must be the same, byte for byte, afterwards.
        const QByteArray oldConfig = readFile(legacy(Settings::CONFIGFILE));

        QVERIFY(AppPaths::ensureWritableDirectories(old));
        QCOMPARE(readFile(data("Imprimante/Casa 1/Bonuri Noi/a.bon")), QByteArray("already here"));
        QCOMPARE(readFile(data("audit/TallomerAudit.sqlite")), QByteArray("db"));
        QCOMPARE(readFile(data("updates/packages/p.zip")), QByteArray("zip"));
        QCOMPARE(readFile(data("Casa 1.seq")), QByteArray("17"));
        QCOMPARE(readFile(data("logoPreview.bmp")), QByteArray("BM"));
        // Only known entries are taken over. A stray file in the old root stays behind, and so do
        // hidden files and folders, even inside the printer folder that is copied.
        QVERIFY(!QFileInfo::exists(data("notes.txt")));
        QVERIFY(!QFileInfo::exists(data("Imprimante/.hidden")));
        QVERIFY(!QFileInfo::exists(data("Imprimante/.cache")));
        QCOMPARE(readFile(legacy(Settings::CONFIGFILE)), oldConfig);
        QVERIFY(isOwnerOnly(AppPaths::configFilePath()));

        QSettings migrated(AppPaths::configFilePath(), QSettings::IniFormat);
        QCOMPARE(migrated.value("App/ThemeName").toString(), QStringLiteral("dark"));
        QVERIFY(!migrated.contains("Update/ManifestUrl"));
        // The printer list is JSON text stored as one string value in the ini file, so it is read
        // in two steps: first the setting, then the document inside it.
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

    void interruptedMigrationRunsAgainAtTheNextStart_data()
    {
        // The value is the name of the step before which the run stops. In the first row the
        // settings are copied but still hold the old paths, in the second they are rewritten but
        // not yet in their final place.
        QTest::addColumn<QByteArray>("stopBefore");
        QTest::newRow("stopped between the copy and the rewrite") << QByteArray("rewrite");
        QTest::newRow("stopped after the rewrite") << QByteArray("rename");
    }

    void interruptedMigrationRunsAgainAtTheNextStart()
    {
        QFETCH(QByteArray, stopBefore);
        const QString old = legacy();
        const QJsonArray printers = {QJsonObject{{"name", "Casa 1"}, {"mainDirectory", old + "/Imprimante/Casa 1"}}};
        writeLegacyConfig(QString::fromUtf8(QJsonDocument(printers).toJson(QJsonDocument::Compact)),
                          "https://updates.example/windows/stable.json");
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/Bonuri Noi/a.bon"), "order"));

        // Static, so that the lambda needs no capture to read it. It is assigned on a line of its
        // own because a static initializer would run for the first row only.
        static QByteArray step;
        step = stopBefore;
        AppPaths::setMigrationStopHook([](const char *name) { return step == name; });
        const bool first = AppPaths::ensureWritableDirectories(old);
        // The hook is taken out before the result is checked. A failed QVERIFY leaves the function
        // at once, and a hook still in place would stop the migrations of later tests too.
        AppPaths::setMigrationStopHook(nullptr);
        QVERIFY(!first);
        // The settings file must appear only as the last step. If it were there after a stopped
        // run, the next start would take the migration for finished and keep the old paths or miss
        // files.
        QVERIFY(!QFileInfo::exists(AppPaths::configFilePath()));

        QVERIFY(AppPaths::ensureWritableDirectories(old));
        QSettings migrated(AppPaths::configFilePath(), QSettings::IniFormat);
        const QJsonArray rewritten = QJsonDocument::fromJson(migrated.value("App/Printers").toString().toUtf8()).array();
        QCOMPARE(rewritten.at(0)["mainDirectory"].toString(), AppPaths::dataRoot() + "/Imprimante/Casa 1");
        QVERIFY(!migrated.contains("Update/ManifestUrl"));
        QCOMPARE(readFile(data("Imprimante/Casa 1/Bonuri Noi/a.bon")), QByteArray("order"));
        const QDir configDir(QFileInfo(AppPaths::configFilePath()).absolutePath());
        // Hidden files are listed as well, so an intermediate copy left by the interrupted run
        // would be noticed here.
        QCOMPARE(configDir.entryList(QDir::Files | QDir::Hidden), QStringList{Settings::CONFIGFILE});
        QVERIFY(isOwnerOnly(AppPaths::configFilePath()));
    }

    void configValuesOutsideTheRules_data()
    {
        QTest::addColumn<QString>("printers");
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<bool>("manifestKept");
        // Values that do not fit are no reason to fail. An object in place of an array, or text
        // that is not JSON, is carried over unchanged even though it contains the old root. The
        // manifest address is dropped for /windows/ in lower case; /linux/ and /WINDOWS/ are kept,
        // so the comparison is case-sensitive.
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
        // The rows are built before init creates the older folder, so they carry a placeholder
        // that is filled in here.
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
        // The rows put a link at three depths: below a printer folder, in place of a whole folder
        // that would be copied, and one whose target does not exist. The last needs a check of the
        // link itself, since QFileInfo::exists follows links and reports it as missing.
        QTest::newRow("inside a printer folder") << "Imprimante/Casa 1/link";
        QTest::newRow("a whole folder") << "audit";
        QTest::newRow("dangling") << "updates/dangling";
    }

    void linksMakeTheMigrationFail()
    {
        QFETCH(QString, link);
        writeLegacyConfig("[]", QString());
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/a.bon"), "x"));
        // QFile::link does not create folders, so the parent of the dangling link has to exist
        // first.
        QVERIFY(QDir().mkpath(legacy("updates")));
        QTemporaryDir outside;
        QVERIFY(writeFile(outside.filePath("target"), "outside"));
        const QString target = link.contains("dangling") ? outside.filePath("missing") : outside.path();
        QVERIFY(QFile::link(target, legacy(link)));
        QVERIFY(!AppPaths::ensureWritableDirectories(legacy()));
        // A single link stops the whole migration, although the printer file beside it is an
        // ordinary one. Without a settings file the next start looks at the older installation
        // again.
        QVERIFY(!QFileInfo::exists(AppPaths::configFilePath()));
    }

    void untrustedSourceFailsTheMigrationUntilPutRight_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("copied");
        // The modes are QFileDevice::Permissions values with one hexadecimal digit each for owner,
        // user, group and others, where 4 is read, 2 is write and 1 is execute. 0x7777 and 0x6666
        // therefore let everybody write, while in 0x6646 the group may only read and the others
        // may write. The last column is a file that must be absent below the data root after the
        // refusal and present after the repair.
        QTest::newRow("the installation folder, others can write") << "" << 0x7777 << "Imprimante/Casa 1/a.bon";
        QTest::newRow("the configuration file, others can write") << QString(Settings::CONFIGFILE) << 0x6666
                                                                   << "Imprimante/Casa 1/a.bon";
        QTest::newRow("a file in a printer folder") << "Imprimante/Casa 1/planted.bon" << 0x6666 << "Imprimante/Casa 1/planted.bon";
        QTest::newRow("a folder inside the printers") << "Imprimante/shared" << 0x7777 << "Imprimante/shared/x.bon";
        QTest::newRow("a sequence file") << "evil.seq" << 0x6646 << "evil.seq";
    }

    void untrustedSourceFailsTheMigrationUntilPutRight()
    {
        QFETCH(QString, entry);
        QFETCH(int, mode);
        QFETCH(QString, copied);
        writeLegacyConfig("[]", QString());
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/a.bon"), "mine"));
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/planted.bon"), "planted"));
        QVERIFY(writeFile(legacy("Imprimante/shared/x.bon"), "shared"));
        QVERIFY(writeFile(legacy("evil.seq"), "9"));
        const QString path = legacy(entry);
        // Remembered so that the second half can put back exactly the rights the entry had,
        // whether it is a file or a folder.
        const QFileDevice::Permissions before = QFileInfo(path).permissions();
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(mode)));

        // The test fails if this warning does not come, so it also checks that the entry at fault
        // is named. The path is escaped because it is used inside a regular expression.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[PATHS\\] the older installation is not migrated: %1 can be changed")
                                                                  .arg(QRegularExpression::escape(QDir::toNativeSeparators(path)))));
        QVERIFY(!AppPaths::ensureWritableDirectories(legacy()));
        // No configuration yet, so the next start tries again.
        QVERIFY(!QFileInfo::exists(AppPaths::configFilePath()));
        QVERIFY(!QFileInfo::exists(data(copied)));

        // Only the rights change between the two calls. That the second one migrates shows that
        // the refusal was not remembered as a finished migration.
        QVERIFY(QFile::setPermissions(path, before));
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
        QVERIFY(QFileInfo::exists(AppPaths::configFilePath()));
        QCOMPARE(readFile(data("Imprimante/Casa 1/a.bon")), QByteArray("mine"));
        QVERIFY(QFileInfo::exists(data(copied)));
    }

    void finishedMigrationIsNotRepeatedWithoutSettings_data()
    {
        // The second start has to find out that the older files were already taken over, even when
        // the settings file is gone. Otherwise an order already printed would be copied back and
        // printed again.
        QTest::addColumn<bool>("byAnEarlierVersion");
        QTest::addColumn<bool>("dataFolderDeleted");
        QTest::newRow("a migration of this version") << false << false;
        // It left no record: its settings file stands for it once.
        QTest::newRow("a migration of an earlier version") << true << false;
        // Everything of the program is gone: the older layout is taken over again, but not its orders.
        QTest::newRow("the data folder deleted too") << false << true;
    }

    void finishedMigrationIsNotRepeatedWithoutSettings()
    {
        QFETCH(bool, byAnEarlierVersion);
        QFETCH(bool, dataFolderDeleted);
        writeLegacyConfig("[]", QString());
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/Bonuri Noi/a.bon"), "order"));
        // For an earlier version the settings file is written by hand and no migration runs, so
        // the call after this block is the first to see it and has to remember it. For this
        // version that call is simply a second start.
        if (byAnEarlierVersion)
            QVERIFY(writeFile(AppPaths::configFilePath(), "[App]\nThemeName=light\n"));
        else
            QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));

        // Printed and archived, then the settings reset by deleting the file.
        QFile::remove(data("Imprimante/Casa 1/Bonuri Noi/a.bon"));
        QVERIFY(QFile::remove(AppPaths::configFilePath()));
        // Only this row loses the data folder as well, so the migration runs again and warns about
        // the order it leaves out. The other two rows expect no warning, since nothing is
        // migrated.
        if (dataFolderDeleted) {
            QVERIFY(QDir(AppPaths::dataRoot()).removeRecursively());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[PATHS\\] waiting order of the older installation not carried"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[PATHS\\] the waiting orders of the older installation were taken over"));
        }
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
        // The settings file comes back only if the migration ran again, which is the row with the
        // deleted data folder. The order must stay away in all three rows.
        QCOMPARE(QFileInfo::exists(AppPaths::configFilePath()), dataFolderDeleted);
        QVERIFY(!QFileInfo::exists(data("Imprimante/Casa 1/Bonuri Noi/a.bon")));
        QVERIFY(QFileInfo(AppPaths::printersRoot()).isDir());
        // The warning about orders left behind is also put into the shared Validation object,
        // where it would be counted by a later test.
        Validation::GetInstance()->reset();
    }

    void secondDataRootLeavesTheWaitingOrders()
    {
        const QString old = legacy();
        // Casa 2 keeps its new orders in a folder of its own choice, named in the settings. Its
        // order can be recognised as waiting only through this value, while those of Casa 1 lie in
        // Bonuri Noi, which no setting names here.
        const QJsonArray printers = {QJsonObject{{"name", "Casa 2"}, {"newOrderDirectory", old + "/Imprimante/Casa 2/noi/"}}};
        writeLegacyConfig(QString::fromUtf8(QJsonDocument(printers).toJson(QJsonDocument::Compact)), QString());
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/Bonuri Noi/a.bon"), "order"));
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/Bonuri Noi/sub/b.bon"), "order"));
        QVERIFY(writeFile(legacy("Imprimante/Casa 2/noi/c.bon"), "order"));
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/Bonuri Emise/z.bon"), "archived"));
        QVERIFY(AppPaths::ensureWritableDirectories(old));
        // The first data root receives the waiting orders, both from the usual folder and from the
        // configured one.
        QVERIFY(QFileInfo::exists(data("Imprimante/Casa 1/Bonuri Noi/a.bon")));
        QVERIFY(QFileInfo::exists(data("Imprimante/Casa 2/noi/c.bon")));

        // Another account: its own home, its own data root.
        const QByteArray home = qgetenv("HOME");
        QTemporaryDir other;
        // In test mode Qt builds the standard locations from the home folder, which it takes from
        // HOME at each call. Changing the variable is therefore enough to get a second, empty data
        // root in the same process.
        qputenv("HOME", QFile::encodeName(other.path()));
        QVERIFY(AppPaths::dataRoot().startsWith(other.path()));
        Validation::GetInstance()->reset();
        // Each order left behind is named in a warning of its own, including the one in a
        // subfolder. The summary below comes in addition to these three.
        for (const char *order : {"Casa 1/Bonuri Noi/a.bon", "Casa 1/Bonuri Noi/sub/b.bon", "Casa 2/noi/c.bon"})
            QTest::ignoreMessage(QtWarningMsg, qPrintable("[PATHS] waiting order of the older installation not carried "
                                                          "into this data root: " + legacy(QStringLiteral("Imprimante/") + order)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[PATHS\\] the waiting orders of the older installation were taken over"));
        // The result and the data root are stored here and checked after HOME is back, so that a
        // failed check does not leave later tests with the home folder of this one.
        const bool migrated = AppPaths::ensureWritableDirectories(old);
        const QString otherRoot = AppPaths::dataRoot();
        qputenv("HOME", home);
        QVERIFY(migrated);
        // Archived orders are carried into the second root as well. Only waiting ones are held
        // back, because two accounts would otherwise print the same order; their folder is still
        // made, but stays empty.
        QVERIFY(QFileInfo::exists(QDir(otherRoot).filePath("Imprimante/Casa 1/Bonuri Emise/z.bon")));
        QVERIFY(QFileInfo(QDir(otherRoot).filePath("Imprimante/Casa 1/Bonuri Noi")).isDir());
        QVERIFY(!QFileInfo::exists(QDir(otherRoot).filePath("Imprimante/Casa 1/Bonuri Noi/a.bon")));
        QVERIFY(!QFileInfo::exists(QDir(otherRoot).filePath("Imprimante/Casa 1/Bonuri Noi/sub/b.bon")));
        QVERIFY(!QFileInfo::exists(QDir(otherRoot).filePath("Imprimante/Casa 2/noi/c.bon")));
        const QStringList shown = Validation::GetInstance()->errors();
        // The user sees one message for all orders together: a.bon, sub/b.bon and c.bon make the
        // count of 3, followed by the older folder they are in.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QStringLiteral("(3 fișiere din %1)").arg(old)), qPrintable(shown.first()));
        Validation::GetInstance()->reset();
    }

    void refusedEntryIsNamed_data()
    {
        QTest::addColumn<QString>("entry");
        // Stored as an int, since a column type has to be known to Qt's meta-type system and the
        // enumeration would need registering.
        QTest::addColumn<int>("kind");
        QTest::newRow("a link") << "Imprimante/Casa 1/link" << int(AppPaths::MigrationProblem::Link);
        QTest::newRow("a folder others can write") << "Imprimante/Casa 1" << int(AppPaths::MigrationProblem::OthersCanWrite);
    }

    void refusedEntryIsNamed()
    {
        QFETCH(QString, entry);
        QFETCH(int, kind);
        writeLegacyConfig("[]", QString());
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/a.bon"), "x"));
        // The link only has to be a link; where it leads plays no part in the refusal.
        if (kind == AppPaths::MigrationProblem::Link)
            QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), legacy(entry)));
        else
            QVERIFY(QFile::setPermissions(legacy(entry), QFileDevice::Permissions(0x7777)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[PATHS\\] the older installation is not migrated: %1 ")
                                                                  .arg(QRegularExpression::escape(legacy(entry)))));
        QVERIFY(!AppPaths::ensureWritableDirectories(legacy()));
        // The reason of the last failed call can be asked for afterwards, which lets a caller show
        // the path and a way to put it right without reading the log.
        const AppPaths::MigrationProblem problem = AppPaths::migrationProblem();
        QCOMPARE(int(problem.kind), kind);
        QCOMPARE(problem.path, legacy(entry));
        QVERIFY(AppPaths::migrationProblemText(problem).contains(legacy(entry)));
        QVERIFY(!AppPaths::migrationProblemFix(problem).isEmpty());
        // Put right, the next start migrates and the problem is gone.
        if (kind == AppPaths::MigrationProblem::Link)
            QVERIFY(QFile::remove(legacy(entry)));
        else
            QVERIFY(QFile::setPermissions(legacy(entry), QFileDevice::Permissions(0x7700)));
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
        // A successful call clears the problem of the earlier one, so an old refusal is not shown
        // after the repair.
        QCOMPARE(int(AppPaths::migrationProblem().kind), int(AppPaths::MigrationProblem::None));
    }

    void writeRightsOfTheOwnersPrivateGroupAreTrusted()
    {
        const passwd *me = getpwuid(geteuid());
        const group *mine = me ? getgrgid(me->pw_gid) : nullptr;
        QVERIFY(me && mine);
        // A group is private if its member list is empty or holds this account alone. The list
        // ends with a null pointer, so a null second entry means exactly one member.
        bool privateGroup = !mine->gr_mem || !*mine->gr_mem
                            || (QByteArray(*mine->gr_mem) == me->pw_name && !mine->gr_mem[1]);
        setpwent();
        // The member list does not name accounts that have the group as their primary one, so the
        // account database is searched for those too. An entry with the same user id is the same
        // owner under another name and does no harm.
        while (const passwd *other = getpwent())
            privateGroup = privateGroup && (other->pw_gid != me->pw_gid || other->pw_uid == me->pw_uid);
        endpwent();
        if (!privateGroup)
            QSKIP("the primary group of this account has other members");

        // What a umask of 002 makes: group-writable folders and files.
        writeLegacyConfig("[]", QString());
        QVERIFY(writeFile(legacy("Imprimante/Casa 1/a.bon"), "mine"));
        QVERIFY(writeFile(legacy("x.seq"), "4"));
        // 0x7775 gives the group all rights but lets others only read and enter, and 0x6664 is the
        // same for files without execute. The earlier refusals had write rights for others; here
        // the group alone has them, and the migration must go through.
        for (const QString &dir : {legacy(), legacy("Imprimante"), legacy("Imprimante/Casa 1")})
            QVERIFY(QFile::setPermissions(dir, QFileDevice::Permissions(0x7775)));
        for (const QString &file : {legacy("Imprimante/Casa 1/a.bon"), legacy("x.seq"), legacy(Settings::CONFIGFILE)})
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(0x6664)));
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
        QVERIFY(QFileInfo::exists(AppPaths::configFilePath()));
        QCOMPARE(readFile(data("Imprimante/Casa 1/a.bon")), QByteArray("mine"));
        QCOMPARE(readFile(data("x.seq")), QByteArray("4"));
        QVERIFY(QFile::setPermissions(legacy(), QFileDevice::Permissions(0x7700)));
    }

    void failedRestrictionIsWarnedAndShown()
    {
        // A folder whose rights cannot be changed, even by root: the process's own fdinfo folder.
        const QString fixed = QStringLiteral("/proc/%1/fdinfo").arg(QCoreApplication::applicationPid());
        // Makes sure of the precondition: if this change succeeded, the test below would prove
        // nothing.
        QVERIFY(!QFile::setPermissions(fixed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString root = AppPaths::dataRoot();
        QVERIFY(QDir(root).removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(root).absolutePath()));
        // The link takes the place of the data root, so restricting the root reaches a folder that
        // refuses. Its parent is created before, as the data root may have been the only thing in
        // it.
        QVERIFY(QFile::link(fixed, root));
        Validation *validation = Validation::GetInstance();
        validation->reset();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[PATHS\\] could not restrict .* to its owner"));
        // The return value is left unchecked, because this test is about the warning in the log
        // and the error in Validation.
        AppPaths::ensureWritableDirectories(legacy());
        QVERIFY(validation->hasError());
        QCOMPARE(validation->errors().size(), 1);
        QVERIFY2(validation->errors().first().startsWith(QStringLiteral(": Accesul la %1 ").arg(root)),
                 qPrintable(validation->errors().first()));
        QVERIFY(validation->errors().first().contains(QStringLiteral("nu a putut fi restrâns la proprietar")));
        // Removes the link alone. It must be gone before the next init, which would otherwise
        // empty the data root through it.
        QVERIFY(QFile::remove(root));
        validation->reset();
    }

    // The settings folder is reported by the settings, which say what is at stake there; here it is only logged.
    void failedRestrictionOfTheSettingsFolderIsLeftToTheSettings()
    {
        const QString fixed = QStringLiteral("/proc/%1/fdinfo").arg(QCoreApplication::applicationPid());
        const QString configDir = QFileInfo(AppPaths::configFilePath()).absolutePath();
        QVERIFY(QDir(configDir).removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(configDir).absolutePath()));
        QVERIFY(QFile::link(fixed, configDir));
        Validation *validation = Validation::GetInstance();
        validation->reset();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[PATHS\\] could not restrict .*Tallomer to its owner"));
        // Unlike a refused migration, a settings folder that cannot be restricted does not make
        // the call fail, and nothing is added to Validation.
        QVERIFY(AppPaths::ensureWritableDirectories(legacy()));
        QVERIFY2(!validation->hasError(), qPrintable(validation->errors().join('|')));
        QVERIFY(QFile::remove(configDir));
        validation->reset();
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"

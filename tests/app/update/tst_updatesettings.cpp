/*
 * Checks how the update service loads, clamps, stores and reloads its settings, and how they drive
 * its check timer. A typical test prepares the INI file or the install marker through
 * UpdateFixture, creates the service, then compares its getters with what the file holds.
 * Preparation comes before creation, since the service loads when it is made; later changes to the
 * file are followed by a reload. The package-manager tests show the marker file overriding the
 * stored settings.
 */
#include "updatefixture.h"

#include <QStandardPaths>
#include <QTimer>

namespace {

// Finds the service's private timer by its object name, so a renamed timer gives null here. The
// timer's active flag and interval let the tests check the schedule without waiting for it.
QTimer *checkTimerOf(UpdateService &service)
{
    return service.findChild<QTimer *>(QStringLiteral("checkTimer"));
}

} // namespace

// Each test makes its own UpdateFixture first, which deletes the INI file, so no setting carries
// over from one test or data row to the next.
class TestUpdateSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("3.5"));
    }

    void defaultsOnAnEmptyFile()
    {
        UpdateFixture fx;
        auto service = fx.service();
        QCOMPARE(service->state(), QStringLiteral("idle"));
        QCOMPARE(service->statusMessage(), QString());
        QVERIFY(service->automaticCheckEnabled());
        QVERIFY(!service->automaticDownloadEnabled());
        QVERIFY(!service->automaticInstallEnabled());
        QVERIFY(!service->notifyWhenReadyEnabled());
        QCOMPARE(service->checkIntervalHours(), 24);
        QCOMPARE(service->manifestUrl().toString(), UpdateService::manifestUrlFor(testUpdateBaseUrl()));
        QVERIFY(service->manifestUrl().toString().startsWith(testUpdateBaseUrl() + QLatin1Char('/')));
        // section('-', 2) keeps everything from the third dash-separated part on: a target of the
        // form a-b-c-d gives c-d, which becomes the folder in the address.
        QVERIFY(service->manifestUrl().toString().endsWith(
            QStringLiteral("/gui/%1/stable.json").arg(UpdateService::expectedUpdateTarget().section(QLatin1Char('-'), 2))));
        QVERIFY(!service->lastCheck().isValid());
        QCOMPARE(service->lastCheckText(), QStringLiteral("Niciodată"));
        QCOMPARE(service->currentVersion(), QStringLiteral("3.5"));
        // With no manifest loaded the size is -1, which a package of zero bytes can't be mistaken
        // for.
        QCOMPARE(service->manifest().size, qint64(-1));
        QVERIFY(!service->busy());
        QVERIFY(!service->updateAvailable());
        QVERIFY(!service->readyToInstall());
        // Loading writes nothing of the group.
        QVERIFY(!fx.storedContains(QStringLiteral("Update/ManifestUrl")));
    }

    void buildWithoutAnUpdateServerAsksNobody_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("configured");
        // A null string means that the key is left out of the file, while the blank row below
        // stores a key holding two spaces.
        QTest::newRow("nothing stored") << QString() << false;
        QTest::newRow("blank") << QStringLiteral("  ") << false;
        QTest::newRow("legacy support host") << QStringLiteral("https://support.tallomer.invalid/updates/tallomer/stable.json") << false;
        QTest::newRow("placeholder an earlier build saved")
            << QStringLiteral("https://updates.tallomer.invalid/updates/debian-12/gui/x86_64/stable.json") << false;
        QTest::newRow("own server") << QStringLiteral("https://updates.shop.example/tallomer.json") << true;
    }
    void buildWithoutAnUpdateServerAsksNobody()
    {
        QFETCH(QString, stored);
        QFETCH(bool, configured);
        UpdateFixture fx;
        fx.installation.updateBaseUrl.clear();
        // isNull() tells the two apart: isEmpty() would also work for these rows, but would skip a
        // stored empty string.
        if (!stored.isNull())
            fx.preset({{QStringLiteral("Update/ManifestUrl"), stored}});
        auto service = fx.service();
        const QString notConfigured = QStringLiteral("Actualizările automate nu sunt configurate.");
        QCOMPARE(service->state(), QStringLiteral("idle"));
        QCOMPARE(service->statusMessage(), configured ? QString() : notConfigured);
        QCOMPARE(service->updatesConfigured(), configured);
        // The rest describes a service with no address to ask, so the row with its own server ends
        // here.
        if (configured)
            return;
        QVERIFY(service->manifestUrl().isEmpty());

        // Automatic checks are on by default, yet nothing is scheduled, and a manual check asks nobody.
        QVERIFY(service->automaticCheckEnabled());
        service->startAutomaticChecks();
        QVERIFY(!checkTimerOf(*service)->isActive());
        service->checkForUpdates(true);
        QCOMPARE(service->state(), QStringLiteral("idle"));
        QCOMPARE(service->statusMessage(), notConfigured);
        QVERIFY(!service->busy());
        QVERIFY(!service->lastCheck().isValid());
        // With an address, a new interval restarts the timer, as
        // intervalSetterClampsStoresAndReschedules shows. Here it must stay stopped.
        service->setCheckIntervalHours(2);
        QVERIFY(!checkTimerOf(*service)->isActive());
    }

    void intervalIsClampedOnLoad_data()
    {
        // A QVariant column lets the rows store numbers as well as text under the same key.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("loaded");
        QTest::newRow("zero") << QVariant(0) << 1;
        QTest::newRow("negative") << QVariant(-7) << 1;
        QTest::newRow("one") << QVariant(1) << 1;
        QTest::newRow("week") << QVariant(168) << 168;
        QTest::newRow("above a week") << QVariant(500) << 168;
        // Text that is no number converts to 0 with toInt(), and loads as 1 like the zero row.
        QTest::newRow("text") << QVariant(QStringLiteral("abc")) << 1;
    }
    void intervalIsClampedOnLoad()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, loaded);
        UpdateFixture fx;
        fx.preset({{QStringLiteral("Update/CheckIntervalHours"), stored}});
        auto service = fx.service();
        QCOMPARE(service->checkIntervalHours(), loaded);
    }

    void intervalSetterClampsStoresAndReschedules()
    {
        UpdateFixture fx;
        auto service = fx.service();
        QSignalSpy changed(service.get(), &UpdateService::settingsChanged);
        // The upper bound is a week, so 1000 becomes 168, and the clamped value is what reaches
        // the file.
        service->setCheckIntervalHours(1000);
        QCOMPARE(service->checkIntervalHours(), 168);
        QCOMPARE(fx.stored(QStringLiteral("Update/CheckIntervalHours")).toInt(), 168);
        QCOMPARE(changed.count(), 1);
        QTimer *timer = checkTimerOf(*service);
        QVERIFY(timer->isActive());
        // 168 * 3600 * 1000 is 604800000 ms, which still fits the int that QTimer takes. A bound
        // of 600 hours would not.
        QCOMPARE(timer->interval(), 168 * 3600 * 1000);
        // 500 clamps to 168, the value already set, so nothing has changed and no second signal is
        // sent.
        service->setCheckIntervalHours(500);
        QCOMPARE(changed.count(), 1);
        // 0 clamps to 1 hour, and the running timer takes the new interval of 3600000 ms at once.
        service->setCheckIntervalHours(0);
        QCOMPARE(service->checkIntervalHours(), 1);
        QCOMPARE(timer->interval(), 3600 * 1000);
        // The whole group is written in one go, the last check never.
        QVERIFY(fx.storedContains(QStringLiteral("Update/ManifestUrl")));
        QVERIFY(!fx.storedContains(QStringLiteral("Update/LastCheck")));
    }

    void foreignManifestAddressesAreReplaced_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("replaced");
        const QString base = testUpdateBaseUrl();
        QTest::newRow("blank") << QStringLiteral("   ") << true;
        QTest::newRow("windows") << base + QStringLiteral("/windows/stable.json") << true;
        QTest::newRow("macos") << base + QStringLiteral("/macos/stable.json") << true;
        // The spaces around the address must not hide it from the match, so this row is replaced
        // as the plain ones are.
        QTest::newRow("android padded") << QStringLiteral("  ") + base + QStringLiteral("/android/stable.json ") << true;
        QTest::newRow("legacy support host") << QStringLiteral("https://support.tallomer.invalid/updates/tallomer/stable.json") << true;
        // The match is case-sensitive: an address in capitals is kept as if it were the shop's
        // own.
        QTest::newRow("windows in capitals") << base.toUpper() + QStringLiteral("/WINDOWS/stable.json") << false;
        QTest::newRow("own server") << QStringLiteral("https://updates.shop.example/tallomer.json") << false;
    }
    void foreignManifestAddressesAreReplaced()
    {
        QFETCH(QString, stored);
        QFETCH(bool, replaced);
        UpdateFixture fx;
        fx.preset({{QStringLiteral("Update/ManifestUrl"), stored}});
        auto service = fx.service();
        // A kept address is compared as a QUrl because parsing turns the scheme and host to lower
        // case. For the capitals row, comparing the raw text would fail although the address is
        // the same.
        if (replaced)
            QCOMPARE(service->manifestUrl().toString(), UpdateService::manifestUrlFor(testUpdateBaseUrl()));
        else
            QCOMPARE(service->manifestUrl(), QUrl(stored.trimmed(), QUrl::TolerantMode));
        // Written back only by the next save.
        QCOMPARE(fx.stored(QStringLiteral("Update/ManifestUrl")).toString(), stored);
        // Automatic checks are on by default, so this is a real change and triggers a save. The
        // save writes the whole group, the manifest address with it, although the setter has
        // nothing to do with that address.
        service->setAutomaticCheckEnabled(false);
        QCOMPARE(fx.stored(QStringLiteral("Update/ManifestUrl")).toString(), service->manifestUrl().toString());
    }

    void automaticFlagsKeepTheirDependency()
    {
        UpdateFixture fx;
        auto service = fx.service();
        QSignalSpy changed(service.get(), &UpdateService::settingsChanged);

        // Installing needs a downloaded package, so switching it on switches the download on too.
        // Both changes are stored and announced by a single signal.
        service->setAutomaticInstallEnabled(true);
        QVERIFY(service->automaticInstallEnabled());
        QVERIFY(service->automaticDownloadEnabled());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fx.stored(QStringLiteral("Update/AutomaticDownload")).toBool(), true);
        QCOMPARE(fx.stored(QStringLiteral("Update/AutomaticInstall")).toBool(), true);

        // The dependency works the other way as well: without the download, automatic install is
        // switched off and stored as off.
        service->setAutomaticDownloadEnabled(false);
        QVERIFY(!service->automaticDownloadEnabled());
        QVERIFY(!service->automaticInstallEnabled());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(fx.stored(QStringLiteral("Update/AutomaticInstall")).toBool(), false);

        // Setting the value it already has sends no signal, so the count stays at 2.
        service->setAutomaticDownloadEnabled(false);
        QCOMPARE(changed.count(), 2);
    }

    // The link between the two flags is kept by the setters. A file that holds install on and
    // download off is loaded as it stands.
    void loadingDoesNotEnforceTheDependency()
    {
        UpdateFixture fx;
        fx.preset({{QStringLiteral("Update/AutomaticDownload"), false}, {QStringLiteral("Update/AutomaticInstall"), true}});
        auto service = fx.service();
        QVERIFY(service->automaticInstallEnabled());
        QVERIFY(!service->automaticDownloadEnabled());
    }

    // The flag lives in memory alone: a reload of the settings clears it, and a new service starts
    // without it.
    void notifyFlagIsNeverStored()
    {
        UpdateFixture fx;
        {
            auto service = fx.service();
            QSignalSpy changed(service.get(), &UpdateService::settingsChanged);
            service->setNotifyWhenReadyEnabled(true);
            QVERIFY(service->notifyWhenReadyEnabled());
            QCOMPARE(changed.count(), 1);
            // Reloading resets the flag to off, since the file has no value for it.
            service->reloadAutomaticSettings();
            QVERIFY(!service->notifyWhenReadyEnabled());
        }
        auto next = fx.service();
        QVERIFY(!next->notifyWhenReadyEnabled());
    }

    void firstAutomaticCheck_data()
    {
        QTest::addColumn<qint64>("lastCheckAgoSeconds");
        QTest::addColumn<bool>("hasLastCheck");
        QTest::addColumn<qint64>("expectedMs");
        // The 0 is a filler here: hasLastCheck is false, so no time is written and the key is
        // missing from the file.
        QTest::newRow("never") << qint64(0) << false << qint64(30000);
        // Of the default 24 hours 23 have passed, which leaves one hour, 3600000 ms.
        QTest::newRow("23 hours ago") << qint64(23 * 3600) << true << qint64(3600 * 1000);
        // An overdue check doesn't run at once but after 30 seconds, as it does when there was no
        // check before.
        QTest::newRow("25 hours ago") << qint64(25 * 3600) << true << qint64(30000);
        QTest::newRow("exactly the interval") << qint64(24 * 3600) << true << qint64(30000);
        // A negative age puts the stored time an hour ahead. Counting from it would mean waiting
        // 25 hours, so such a time is treated as due.
        QTest::newRow("in the future") << qint64(-3600) << true << qint64(30000);
    }
    void firstAutomaticCheck()
    {
        QFETCH(qint64, lastCheckAgoSeconds);
        QFETCH(bool, hasLastCheck);
        QFETCH(qint64, expectedMs);
        UpdateFixture fx;
        if (hasLastCheck)
            fx.preset({{QStringLiteral("Update/LastCheck"), QDateTime::currentDateTimeUtc().addSecs(-lastCheckAgoSeconds)}});
        auto service = fx.service();
        QTimer *timer = checkTimerOf(*service);
        QVERIFY(timer);
        // Creating the service doesn't arm the timer. That takes startAutomaticChecks() or a
        // setter.
        QVERIFY(!timer->isActive());
        service->startAutomaticChecks();
        QVERIFY(timer->isActive());
        // Single shot: the timer fires once for each time it is armed.
        QVERIFY(timer->isSingleShot());
        // The rest of the interval is counted in whole seconds from the stored time.
        QVERIFY2(qAbs(timer->interval() - expectedMs) <= 5000, qPrintable(QString::number(timer->interval())));
    }

    void automaticCheckOffArmsNothing()
    {
        UpdateFixture fx;
        fx.preset({{QStringLiteral("Update/AutomaticCheck"), false}});
        auto service = fx.service();
        service->startAutomaticChecks();
        QVERIFY(!checkTimerOf(*service)->isActive());
        // The setter arms and stops the timer itself, with no second call of
        // startAutomaticChecks().
        service->setAutomaticCheckEnabled(true);
        QVERIFY(checkTimerOf(*service)->isActive());
        service->setAutomaticCheckEnabled(false);
        QVERIFY(!checkTimerOf(*service)->isActive());
    }

    void reloadSeesWhatWasWrittenMeanwhile()
    {
        UpdateFixture fx;
        auto service = fx.service();
        QSignalSpy changed(service.get(), &UpdateService::settingsChanged);
        // Written through the fixture's own QSettings object while the service is alive, as
        // another writer of the file would do it.
        fx.preset({{QStringLiteral("Update/CheckIntervalHours"), 6}, {QStringLiteral("Update/AutomaticCheck"), false}});
        service->reloadAutomaticSettings();
        // Two values changed, but the reload announces them with one signal. Switching the check
        // off also leaves the timer stopped.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(service->checkIntervalHours(), 6);
        QVERIFY(!service->automaticCheckEnabled());
        QVERIFY(!checkTimerOf(*service)->isActive());
    }

    void installMethodMarker_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("managed");
        QTest::newRow("deb and newline") << QByteArray("deb\n") << true;
        // White space around the word is ignored, the trailing newline included.
        QTest::newRow("rpm padded") << QByteArray("  rpm \t\n") << true;
        // The word is compared with its case, so DEB leaves the installation unmanaged.
        QTest::newRow("capitals") << QByteArray("DEB") << false;
        QTest::newRow("other word") << QByteArray("zip") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The whole trimmed content must be one known word. It isn't enough that it starts with
        // one.
        QTest::newRow("two words") << QByteArray("deb rpm") << false;
    }
    void installMethodMarker()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, managed);
        UpdateFixture fx;
        // The marker is written before the service is made, because the initial state, managed or
        // idle, depends on it.
        fx.writeMarker(content);
        auto service = fx.service();
        QCOMPARE(service->packageManagerManaged(), managed);
        QCOMPARE(service->state(), managed ? QStringLiteral("managed") : QStringLiteral("idle"));
    }

    // A marker naming a package format turns off the updater, whatever the settings say. The
    // stored choices stay untouched, and each request is answered with advice or ignored.
    void managedInstallationOnlySaysHowToUpdate()
    {
        UpdateFixture fx;
        fx.preset({{QStringLiteral("Update/AutomaticCheck"), true},
                   {QStringLiteral("Update/AutomaticDownload"), true},
                   {QStringLiteral("Update/AutomaticInstall"), true}});
        fx.writeMarker("deb\n");
        auto service = fx.service();
        QCOMPARE(service->state(), QStringLiteral("managed"));
        QCOMPARE(service->statusMessage(),
                 QStringLiteral("Această instalare este administrată de managerul de pachete. Instalează o versiune "
                                "nouă folosind pachetul .deb sau .rpm corespunzător; actualizarea din Tallomer este "
                                "dezactivată."));
        // All three flags are stored as true, yet the getters report false while the marker is
        // there.
        QVERIFY(!service->automaticCheckEnabled());
        QVERIFY(!service->automaticDownloadEnabled());
        QVERIFY(!service->automaticInstallEnabled());

        QSignalSpy changed(service.get(), &UpdateService::settingsChanged);
        // The setters are ignored too: no signal is sent, and the stored value is still true.
        service->setAutomaticCheckEnabled(false);
        service->setAutomaticInstallEnabled(false);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(fx.stored(QStringLiteral("Update/AutomaticInstall")).toBool(), true);

        service->startAutomaticChecks();
        QVERIFY(!checkTimerOf(*service)->isActive());

        service->checkForUpdates(true);
        QCOMPARE(service->statusMessage(),
                 QStringLiteral("Actualizează Tallomer printr-un pachet .deb nou (de exemplu: sudo apt install "
                                "./tallomer-gui_versiune_arm64.deb)."));
        QVERIFY(!service->busy());
        service->installUpdate();
        QCOMPARE(service->statusMessage(), QStringLiteral("Această instalare se actualizează printr-un pachet .deb."));
        // No x.zip exists in the folder, but the answer is about the package, so the marker counts
        // before the missing file.
        service->installLocalPackage(QUrl::fromLocalFile(fx.appDir.filePath(QStringLiteral("x.zip"))));
        QCOMPARE(service->statusMessage(),
                 QStringLiteral("Această instalare se actualizează printr-un pachet .deb, nu printr-un ZIP local."));
        QCOMPARE(service->state(), QStringLiteral("managed"));
        // Unlike the calls above, this one is checked for its state alone, which must not leave
        // managed.
        service->downloadUpdate();
        QCOMPARE(service->state(), QStringLiteral("managed"));
        QVERIFY(!service->updateAvailable());
    }

    // The marker is not remembered from creation: adding or removing the file changes the answers
    // of a living service, with no reload.
    void markerIsReadAtEveryQuery()
    {
        UpdateFixture fx;
        auto service = fx.service();
        QVERIFY(!service->packageManagerManaged());
        fx.writeMarker("rpm");
        QVERIFY(service->packageManagerManaged());
        // The stored setting is still on. The marker masks it, and it shows again once the file is
        // gone.
        QVERIFY(!service->automaticCheckEnabled());
        QFile::remove(fx.appDir.filePath(QStringLiteral("Tallomer.install-method")));
        QVERIFY(service->automaticCheckEnabled());
    }

    void updaterLeftoversAreRemoved()
    {
        UpdateFixture fx;
        const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        QDir().mkpath(temp);
        // The name carries the id of this process, the same value that the fixture puts into
        // installation.processId.
        const QString leftover = QDir(temp).filePath(QStringLiteral("TallomerUpdater-%1.exe").arg(QCoreApplication::applicationPid()));
        const QString other = QDir(temp).filePath(QStringLiteral("TallomerUpdater-%1.txt").arg(QCoreApplication::applicationPid()));
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        QFile(leftover).open(QIODevice::WriteOnly);
        QFile(other).open(QIODevice::WriteOnly);
        // Creating the service does the cleaning. It removes the .exe name but must leave the .txt
        // beside it.
        auto service = fx.service();
        QVERIFY(!QFileInfo::exists(leftover));
        QVERIFY(QFileInfo::exists(other));
        QFile::remove(other);
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include has to follow because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestUpdateSettings)
#include "tst_updatesettings.moc"

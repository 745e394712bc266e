/*
 * Drives UpdateService through package downloads against a local test server and checks the
 * resulting state, status message, audit entries and files on disk. Most tests shape a route to be
 * good, stalled, slow, unsized or missing, let offered() run the check that accepts the manifest,
 * then call downloadUpdate() and wait for the state to leave "downloading". The check has to come
 * first, because a download without an accepted manifest does nothing. The last tests cover the
 * automatic download and a package picked from the local disk.
 */
#include "updatefixture.h"
#include "updatetestserver.h"

#include <QTimer>

namespace {

// Builds a repeatable 200000-byte body, so that size and digest are the same in each run. The
// bytes start 0, 138, 25 and repeat every 251 positions. The largest product, 199999 * 7919 =
// 1583792081, still fits in a 32-bit int; a much longer body would overflow it.
QByteArray packageBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes.append(char((i * 7919) % 251));
    return bytes;
}

QString packagePath()
{
    return QDir(UpdateService::packageDirectory()).filePath(QStringLiteral("Tallomer-3.6.zip"));
}

// Hidden files are listed too, so a leftover partial file shows up even under a dot name. A folder
// that does not exist gives an empty list, the same as an empty folder.
QStringList packageFolderEntries()
{
    return QDir(UpdateService::packageDirectory()).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// Qt Test runs only the private slots as tests, so the helpers stay above that section.
class TestUpdateDownload : public QObject
{
    Q_OBJECT

    // Serves the manifest and the package and runs a check until version 3.6 is offered.
    std::unique_ptr<UpdateService> offered(UpdateFixture &fx, UpdateTestServer &server, const QJsonObject &manifest,
                                           const UpdateTestServer::Route &package)
    {
        // Both routes and the manifest address are in place before the service is created and the
        // check starts. Tests that change fx.timing also do so before calling this helper, since
        // the service is created here.
        server.setBody(QStringLiteral("/stable.json"), UpdateFixture::json(manifest));
        server.setRoute(QStringLiteral("/pkg/Tallomer-3.6.zip"), package);
        fx.preset({{QStringLiteral("Update/ManifestUrl"), server.url(QStringLiteral("/stable.json")).toString()}});
        auto service = fx.service();
        service->checkForUpdates(true);
        // Null is returned only when the check is still running after 10 seconds. A check that
        // ends in another state than "available" is logged and its service is still returned, so a
        // caller's QVERIFY(service) alone does not prove that an update was offered.
        if (!QTest::qWaitFor([&] { return service->state() != QLatin1String("checking"); }, 10000))
            return nullptr;
        if (service->state() != QLatin1String("available"))
            qWarning("check ended in %s: %s", qPrintable(service->state()), qPrintable(service->statusMessage()));
        return service;
    }

    static UpdateTestServer::Route route(const QByteArray &body)
    {
        UpdateTestServer::Route r;
        r.body = body;
        return r;
    }

    QJsonObject manifestFor(UpdateTestServer &server, const QByteArray &package)
    {
        return UpdateFixture::manifestFor(server.url(QStringLiteral("/pkg/Tallomer-3.6.zip")), package);
    }

private slots:
    // Runs once before the tests; with 3.5 as the running version, the offered 3.6 counts as
    // newer.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("3.5")); }

    void goodPackageIsReady()
    {
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        const QByteArray package = packageBytes();
        auto service = offered(fx, server, manifestFor(server, package), route(package));
        QVERIFY(service);
        QCOMPARE(service->state(), QStringLiteral("available"));

        // The spy is attached after the check, so it counts only progress signals from the
        // download.
        QSignalSpy progress(service.get(), &UpdateService::downloadProgressChanged);
        service->downloadUpdate();
        // The state is compared without waiting: downloadUpdate() must switch to "downloading"
        // before it returns, which the QTRY waits on leaving that state rely on as well.
        QCOMPARE(service->state(), QStringLiteral("downloading"));
        QCOMPARE(service->statusMessage(), QStringLiteral("Se descarcă versiunea 3.6…"));
        QVERIFY(service->busy());
        // A check is refused while the download runs.
        service->checkForUpdates(true);
        QCOMPARE(service->state(), QStringLiteral("downloading"));
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("downloading"), 10000);

        QCOMPARE(service->state(), QStringLiteral("ready"));
        QCOMPARE(service->statusMessage(), QStringLiteral("Versiunea 3.6 este pregătită pentru instalare."));
        QVERIFY(!service->busy());
        QCOMPARE(service->preparedPackagePath(), packagePath());
        QVERIFY(service->readyToInstall());
        QFile file(packagePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), package);
        // The finished package must be the only file left, with no partial file beside it.
        QCOMPARE(packageFolderEntries(), QStringList{QStringLiteral("Tallomer-3.6.zip")});
        QCOMPARE(service->downloadProgress(), 1.0);
        QVERIFY(progress.count() >= 2);
        // One request shows that the check refused above did not start a second transfer.
        QCOMPARE(server.requestCount(QStringLiteral("/pkg/Tallomer-3.6.zip")), 1);

        QCOMPARE(fx.auditActions(), (QStringList{QStringLiteral("update.available"), QStringLiteral("update.download.completed")}));
        const QVariantMap event = fx.auditEvent(QStringLiteral("update.download.completed"));
        QCOMPARE(event.value(QStringLiteral("status")).toString(), QStringLiteral("success"));
        QCOMPARE(QJsonDocument::fromJson(event.value(QStringLiteral("details_json")).toString().toUtf8()).object(),
                 (QJsonObject{{QStringLiteral("version"), QStringLiteral("3.6")},
                              {QStringLiteral("sha256"), QString::fromLatin1(UpdateFixture::sha256(package))}}));
        // After a successful round the next check is a day away: 24 * 3600 * 1000 = 86400000 ms.
        QCOMPARE(service->findChild<QTimer *>(QStringLiteral("checkTimer"))->interval(), 24 * 3600 * 1000);
    }

    void badPackageIsDeleted_data()
    {
        // Each row breaks one property of the manifest while the served package stays intact. The
        // digest row keeps the size correct, so that the size check passes and the digest message
        // is the one reported.
        QTest::addColumn<qint64>("sizeDelta");
        QTest::addColumn<bool>("wrongDigest");
        QTest::addColumn<QString>("message");
        const QString size = QStringLiteral("Dimensiunea pachetului descărcat nu corespunde manifestului.");
        QTest::newRow("one byte more announced") << qint64(1) << false << size;
        QTest::newRow("one byte less announced") << qint64(-1) << false << size;
        QTest::newRow("wrong digest") << qint64(0) << true << QStringLiteral("SHA-256 al pachetului nu corespunde manifestului.");
    }
    void badPackageIsDeleted()
    {
        QFETCH(qint64, sizeDelta);
        QFETCH(bool, wrongDigest);
        QFETCH(QString, message);
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        const QByteArray package = packageBytes();
        QJsonObject manifest = manifestFor(server, package);
        // Replaces the announced size: for the 200000-byte package the rows give 200001, 199999
        // and, for the digest row, an unchanged 200000.
        manifest.insert(QStringLiteral("size"), double(package.size() + sizeDelta));
        // The digest is well formed but belongs to the package with one extra byte, so only the
        // comparison with the downloaded content can fail.
        if (wrongDigest)
            manifest.insert(QStringLiteral("sha256"), QString::fromLatin1(UpdateFixture::sha256(package + "x")));
        auto service = offered(fx, server, manifest, route(package));
        QVERIFY(service);
        QCOMPARE(service->state(), QStringLiteral("available"));
        service->downloadUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("downloading"), 10000);

        QCOMPARE(service->state(), QStringLiteral("error"));
        QCOMPARE(service->statusMessage(), message);
        QVERIFY(!QFileInfo::exists(packagePath()));
        QVERIFY(packageFolderEntries().isEmpty());
        QVERIFY(!service->readyToInstall());
        QVERIFY(!service->busy());
        // Only the last entry is compared, because the check has already recorded its own entry
        // before the download.
        QCOMPARE(fx.auditActions().last(), QStringLiteral("update.validation.failed"));
        QCOMPARE(fx.auditEvent(QStringLiteral("update.validation.failed")).value(QStringLiteral("summary")).toString(), message);
    }

    void stalledServerTimesOut()
    {
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        const QByteArray package = packageBytes();
        UpdateTestServer::Route stalled = route(package);
        // The stall comes after 1000 of 200000 bytes, so the download has begun but can't
        // complete.
        stalled.stallAfter = 1000;
        auto service = offered(fx, server, manifestFor(server, package), stalled);
        QVERIFY(service);
        // An earlier complete file of the same name is not replaced by the broken download.
        QVERIFY(QDir().mkpath(UpdateService::packageDirectory()));
        {
            // The inner scope closes the file, which flushes its text to disk before the download
            // starts.
            QFile earlier(packagePath());
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier package");
        }
        service->downloadUpdate();
        QCOMPARE(service->state(), QStringLiteral("downloading"));
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("downloading"), 20000);

        QCOMPARE(service->state(), QStringLiteral("error"));
        QCOMPARE(service->statusMessage(), QStringLiteral("Descărcarea actualizării a eșuat: serverul nu a răspuns în timp util"));
        QVERIFY(!service->busy());
        // This one entry proves two things: the earlier package survived and the partial file was
        // removed.
        QCOMPARE(packageFolderEntries(), QStringList{QStringLiteral("Tallomer-3.6.zip")});
        QFile earlier(packagePath());
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier package"));
        QCOMPARE(fx.auditActions().last(), QStringLiteral("update.download.failed"));
    }

    void tricklingServerEndsAtTheOverallDeadline()
    {
        UpdateFixture fx;
        // Every byte is progress, so the wait without progress alone never ends this download.
        fx.timing.transferTimeoutMs = 60000;
        // The 20-second wait below is shorter than the 60-second transfer timeout and than the
        // roughly 195 seconds that 200000 bytes take at 1024 bytes per second. The test therefore
        // passes only if the service gives up on the slow rate while the transfer is still
        // running.
        fx.timing.downloadRateGraceMs = 500;
        fx.timing.minimumDownloadBytesPerSecond = 1024;
        UpdateTestServer server;
        QVERIFY(server.listen());
        const QByteArray package = packageBytes();
        UpdateTestServer::Route trickled = route(package);
        trickled.trickleIntervalMs = 20;
        auto service = offered(fx, server, manifestFor(server, package), trickled);
        QVERIFY(service);
        service->downloadUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("downloading"), 20000);

        QCOMPARE(service->state(), QStringLiteral("error"));
        QCOMPARE(service->statusMessage(), QStringLiteral("Descărcarea actualizării a eșuat: serverul nu a răspuns în timp util"));
        QVERIFY(!service->busy());
        QVERIFY(packageFolderEntries().isEmpty());
        QCOMPARE(fx.auditActions().last(), QStringLiteral("update.download.failed"));
    }

    void unfinishedDownloadIsDiscardedOnDestruction()
    {
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        const QByteArray package = packageBytes();
        UpdateTestServer::Route stalled = route(package);
        stalled.stallAfter = 5000;
        // A long timeout keeps the stalled download alive, so that the destructor and not a
        // timeout is what ends it.
        fx.timing.transferTimeoutMs = 60000;
        auto service = offered(fx, server, manifestFor(server, package), stalled);
        QVERIFY(service);
        service->downloadUpdate();
        // The request goes out asynchronously, so the test waits until the server has seen it.
        QTRY_COMPARE(server.requestCount(QStringLiteral("/pkg/Tallomer-3.6.zip")), 1);
        // Let the first bytes reach the half-written file.
        QTest::qWait(100);
        QCOMPARE(service->state(), QStringLiteral("downloading"));
        // Destroying the service mid-download must remove the partial file at once; the folder is
        // checked without waiting.
        service.reset();
        QVERIFY(packageFolderEntries().isEmpty());
    }

    void serverWithoutLengthLeavesProgressAtZero()
    {
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        const QByteArray package = packageBytes();
        UpdateTestServer::Route unsized = route(package);
        // Without an announced length the service can't work out a fraction, so progress stays at
        // 0.0 until the finished package sets it to 1.0.
        unsized.sendLength = false;
        auto service = offered(fx, server, manifestFor(server, package), unsized);
        QVERIFY(service);
        QList<double> values;
        connect(service.get(), &UpdateService::downloadProgressChanged, this, [&] { values << service->downloadProgress(); });
        service->downloadUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("downloading"), 10000);
        QCOMPARE(service->state(), QStringLiteral("ready"));
        // At least two values are required, or the loop below would have nothing to compare and
        // would pass without testing anything.
        QVERIFY(values.size() >= 2);
        QCOMPARE(values.last(), 1.0);
        for (int i = 0; i < values.size() - 1; ++i)
            QCOMPARE(values.at(i), 0.0);
    }

    void missingPackageFails()
    {
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        const QByteArray package = packageBytes();
        // The manifest still describes the real package; only the package route answers 404, so
        // the check succeeds and the download fails.
        UpdateTestServer::Route missing = route("gone");
        missing.status = 404;
        auto service = offered(fx, server, manifestFor(server, package), missing);
        QVERIFY(service);
        service->downloadUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("downloading"), 10000);
        QCOMPARE(service->state(), QStringLiteral("error"));
        // Only the prefix is compared, which leaves the wording of the network error open.
        QVERIFY(service->statusMessage().startsWith(QStringLiteral("Descărcarea actualizării a eșuat: ")));
        QVERIFY(packageFolderEntries().isEmpty());
    }

    void automaticDownloadFollowsTheCheck()
    {
        UpdateFixture fx;
        fx.preset({{QStringLiteral("Update/AutomaticDownload"), true}});
        UpdateTestServer server;
        QVERIFY(server.listen());
        const QByteArray package = packageBytes();
        server.setBody(QStringLiteral("/stable.json"), UpdateFixture::json(manifestFor(server, package)));
        server.setRoute(QStringLiteral("/pkg/Tallomer-3.6.zip"), route(package));
        // The address is preset only after listen(), because it comes from the running server, and
        // before the service is created.
        fx.preset({{QStringLiteral("Update/ManifestUrl"), server.url(QStringLiteral("/stable.json")).toString()}});
        auto service = fx.service();
        // offered() is not used here, since it returns as soon as the check ends. No
        // downloadUpdate() call follows: the preset alone must carry the service on to "ready".
        service->checkForUpdates(false);
        // Waiting for either final state lets a failed download end the wait early, and the next
        // line then reports it.
        QTRY_VERIFY_WITH_TIMEOUT(service->state() == QLatin1String("ready") || service->state() == QLatin1String("error"), 10000);
        QCOMPARE(service->state(), QStringLiteral("ready"));
        QVERIFY(service->readyToInstall());
    }

    void nothingToDownloadWithoutAManifest()
    {
        UpdateFixture fx;
        auto service = fx.service();
        // No check has run, so the call must be ignored without a single state change.
        QSignalSpy states(service.get(), &UpdateService::updateStateChanged);
        service->downloadUpdate();
        QCOMPARE(states.count(), 0);
        QVERIFY(!service->busy());
    }

    void localPackage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asFolder");
        QTest::addColumn<QString>("message");
        QTest::newRow("zip") << "Tallomer-3.6.zip" << false << "Pachetul local este pregătit pentru instalare.";
        // The extension is matched without regard to case.
        QTest::newRow("ZIP in capitals") << "TALLOMER.ZIP" << false << "Pachetul local este pregătit pentru instalare.";
        QTest::newRow("tarball") << "Tallomer-3.6.tar.gz" << false << "Selectează o arhivă ZIP pentru Linux.";
        // The folder carries a .zip name, so it is refused for not being a file and not for its
        // extension.
        QTest::newRow("folder") << "folder.zip" << true << "Pachetul local selectat nu există.";
        QTest::newRow("missing") << "" << false << "Pachetul local selectat nu există.";
    }
    void localPackage()
    {
        QFETCH(QString, name);
        QFETCH(bool, asFolder);
        QFETCH(QString, message);
        UpdateFixture fx;
        QTemporaryDir chosen;
        // An empty name marks the missing row: the path ends in nothing.zip and no file is created
        // there.
        const QString path = chosen.filePath(name.isEmpty() ? QStringLiteral("nothing.zip") : name);
        if (asFolder) {
            QVERIFY(QDir().mkpath(path));
        } else if (!name.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("local zip");
        }
        auto service = fx.service();
        service->installLocalPackage(QUrl::fromLocalFile(path));
        QCOMPARE(service->statusMessage(), message);
        // The expected message also decides the expected state, so a row needs no separate column
        // for acceptance.
        const bool accepted = message == QStringLiteral("Pachetul local este pregătit pentru instalare.");
        QCOMPARE(service->state(), accepted ? QStringLiteral("ready") : QStringLiteral("error"));
        QCOMPARE(service->readyToInstall(), accepted);
        QCOMPARE(service->updateAvailable(), accepted);
        if (!accepted)
            return;
        QCOMPARE(service->availableVersion(), QStringLiteral("pachet local"));
        // The chosen file is used where it lies; it is not copied into the package folder.
        QCOMPARE(service->preparedPackagePath(), QFileInfo(path).absoluteFilePath());
        QVERIFY(fx.auditActions().isEmpty());
        // The accepted manifest was forgotten, so there is nothing to download.
        QSignalSpy states(service.get(), &UpdateService::updateStateChanged);
        service->downloadUpdate();
        QCOMPARE(states.count(), 0);
        // Readiness follows the file on disk, so it drops once the file is gone, while the update
        // itself stays listed as available.
        QFile::remove(path);
        QVERIFY(!service->readyToInstall());
        QVERIFY(service->updateAvailable());
    }
};

// Provides a main() with a QCoreApplication, whose event loop serves the network and timers
// without needing a display.
QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"

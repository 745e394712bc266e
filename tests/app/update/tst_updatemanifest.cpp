/*
 * Drives the update service through checks against a local HTTP server and compares state,
 * Romanian status text, stored settings and audit events with exact expectations. The network
 * tests publish a body or route on UpdateTestServer, store its address under Update/ManifestUrl,
 * create the service through UpdateFixture, start a check and wait for the state to leave
 * "checking". The address is stored before the service is created, and the wait is what lets the
 * reply arrive. fieldRules and parsedRecord skip the network and call parseManifest directly. The
 * application version is shared by the whole process, so newerVersionIsOffered puts 3.5 back after
 * changing it.
 */
#include "updatefixture.h"
#include "updatetestserver.h"

#include <languageswitcher.h>

#include <QJsonArray>
#include <QTranslator>
#include <QTcpServer>
#include <QTimer>

namespace {

// These texts are compared in full with what the service reports while no translator is installed,
// so a change of wording there needs the same change here.
const QString kJson = QStringLiteral("Manifestul de actualizare nu este JSON valid.");
const QString kProduct = QStringLiteral("Pachetul nu este destinat aplicației Tallomer.");
const QString kVersion = QStringLiteral("Versiunea din manifest trebuie să aibă formatul major.minor, de exemplu 3.6.");
const QString kType = QStringLiteral("Tipul pachetului de actualizare nu este acceptat.");
const QString kHttps = QStringLiteral("Adresa pachetului de actualizare trebuie să folosească HTTPS.");
const QString kSha = QStringLiteral("Manifestul nu conține un SHA-256 valid.");
const QString kSize = QStringLiteral("Dimensiunea pachetului din manifest este invalidă.");

// The text is 24 bytes long. The size and hash in good() come from it, so editing it changes both,
// and the "size as text" row relies on the number 24.
const QByteArray kPackage("zip bytes of version 3.6");

// Returns a new object on each call, so a test can break one field without touching the manifest
// another test starts from. It describes version 3.6 with package type "files", and an unchanged
// copy is expected to pass the parser.
QJsonObject good()
{
    return UpdateFixture::manifestFor(QUrl(QStringLiteral("https://updates.example/pkg/Tallomer-3.6.zip")), kPackage);
}

QString linuxRuleMessage()
{
    // The target is asked from the service at run time, so the expected text fits the machine the
    // tests run on.
    return QStringLiteral("Manifestul Linux trebuie să indice un ZIP pentru %1.").arg(UpdateService::expectedUpdateTarget());
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot once for each row of its _data partner.
// runCheck sits outside the slots section, so it is not run as a test. The fixture and server are
// locals of the test body, which gives each row its own settings, audit log and routes.
class TestUpdateManifest : public QObject
{
    Q_OBJECT

    // Points the service at the local server's manifest and runs one check to its end.
    void runCheck(UpdateFixture &fx, UpdateTestServer &server, UpdateService *&out, std::unique_ptr<UpdateService> &holder,
                  const QByteArray &manifest, bool manual = true)
    {
        server.setBody(QStringLiteral("/stable.json"), manifest);
        fx.preset({{QStringLiteral("Update/ManifestUrl"), server.url(QStringLiteral("/stable.json")).toString()}});
        // The caller owns the service through holder, and out is a borrowed pointer valid while
        // holder lives. Both are set before the first assertion, because a failed assertion
        // returns from this helper and not from the test that called it.
        holder = fx.service();
        out = holder.get();
        out->checkForUpdates(manual);
        // The state must change inside checkForUpdates itself. If it changed later, the wait below
        // would see a state other than "checking" at once and end before the check had begun.
        QCOMPARE(out->state(), QStringLiteral("checking"));
        QVERIFY(out->busy());
        // The macro keeps processing events while it polls, which the network reply needs. Ten
        // seconds is an upper bound, since the wait ends as soon as the state changes.
        QTRY_VERIFY_WITH_TIMEOUT(out->state() != QLatin1String("checking"), 10000);
        QVERIFY(!out->busy());
    }

private slots:
    // Runs once before the other tests. With 3.5 installed, the 3.6 in good() counts as newer and
    // a successful check ends in "available".
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("3.5")); }

    // Each fixture breaks its own rule and every rule after it, so the message shows which rule runs first.
    void rulesInCheckOrder_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("message");

        // The object starts with six wrong fields, and one is repaired between rows. A row stores
        // the bytes serialised at that moment, so later inserts do not alter it, but moving a row
        // changes which rule it reaches.
        QJsonObject bad{{QStringLiteral("product"), QStringLiteral("Other")},
                        {QStringLiteral("version"), QStringLiteral("3.06")},
                        {QStringLiteral("packageType"), QStringLiteral("deb")},
                        {QStringLiteral("downloadUrl"), QStringLiteral("http://updates.example/Tallomer-3.6.zip")},
                        {QStringLiteral("sha256"), QStringLiteral("abc")},
                        {QStringLiteral("size"), 0}};
        // Broken syntax and a well-formed array share one message: the root has to be an object.
        QTest::newRow("not json") << QByteArray("{\"product\": \"Tallomer\",") << kJson;
        QTest::newRow("array root") << QByteArray("[{\"product\": \"Tallomer\"}]") << kJson;
        QTest::newRow("product") << UpdateFixture::json(bad) << kProduct;
        bad.insert(QStringLiteral("product"), QStringLiteral("Tallomer"));
        QTest::newRow("version") << UpdateFixture::json(bad) << kVersion;
        // The padded version counts as a repair. The next row fails on the package type, so white
        // space around 3.6 must be trimmed before the format is checked.
        bad.insert(QStringLiteral("version"), QStringLiteral(" 3.6 "));
        QTest::newRow("package type") << UpdateFixture::json(bad) << kType;
        // Capitals are accepted as well, since the following row gets as far as the download
        // address.
        bad.insert(QStringLiteral("packageType"), QStringLiteral("FILES"));
        QTest::newRow("download address") << UpdateFixture::json(bad) << kHttps;
        bad.insert(QStringLiteral("downloadUrl"), QStringLiteral("https://updates.example/Tallomer-3.6.zip"));
        QTest::newRow("sha256") << UpdateFixture::json(bad) << kSha;
        // From here the size of 0 is the one remaining error, so the last row reaches the final
        // rule.
        bad.insert(QStringLiteral("sha256"), QString::fromLatin1(UpdateFixture::sha256(kPackage)));
        QTest::newRow("size") << UpdateFixture::json(bad) << kSize;
    }
    void rulesInCheckOrder()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, message);
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        // Declared after fx and server, so the service is destroyed before the fixture and the
        // server it talks to.
        std::unique_ptr<UpdateService> holder;
        UpdateService *service = nullptr;
        runCheck(fx, server, service, holder, manifest);
        QCOMPARE(service->state(), QStringLiteral("error"));
        QCOMPARE(service->statusMessage(), message);
        // A size of -1 marks a record that holds no manifest. A refused manifest must leave
        // nothing behind that could be taken for an offer.
        QCOMPARE(service->manifest().size, qint64(-1));
        // A manifest the parser refuses does not count as a completed check, either in memory or
        // in the stored settings. This differs from linuxRule, where the manifest parses first and
        // the check time is kept.
        QVERIFY(!service->lastCheck().isValid());
        QVERIFY(!fx.storedContains(QStringLiteral("Update/LastCheck")));
        // Comparing the whole list also proves that no second event was written.
        QCOMPARE(fx.auditActions(), QStringList{QStringLiteral("update.manifest.invalid")});
        const QVariantMap event = fx.auditEvent(QStringLiteral("update.manifest.invalid"));
        QCOMPARE(event.value(QStringLiteral("summary")).toString(), message);
        QCOMPARE(event.value(QStringLiteral("status")).toString(), QStringLiteral("error"));
        QCOMPARE(event.value(QStringLiteral("category")).toString(), QStringLiteral("update"));
        QCOMPARE(event.value(QStringLiteral("origin")).toString(), QStringLiteral("application"));
        // The reason is carried by the summary alone, and the details stay an empty JSON object.
        QCOMPARE(event.value(QStringLiteral("details_json")).toString(), QStringLiteral("{}"));
        // An invalid manifest re-arms the automatic check.
        QVERIFY(service->findChild<QTimer *>(QStringLiteral("checkTimer"))->isActive());
    }

    // A row changes one key of a valid manifest. An undefined value means the key is removed, and
    // an empty message means the manifest must be accepted.
    void fieldRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        const QString sha = QString::fromLatin1(UpdateFixture::sha256(kPackage));
        QTest::newRow("product in lower case") << "product" << QJsonValue("tallomer") << kProduct;
        QTest::newRow("product missing") << "product" << QJsonValue(QJsonValue::Undefined) << kProduct;
        QTest::newRow("version three parts") << "version" << QJsonValue("3.6.1") << kVersion;
        QTest::newRow("version leading zero") << "version" << QJsonValue("3.06") << kVersion;
        // A JSON number is refused even though it reads as 3.6. As a number, 3.10 and 3.1 would be
        // the same value, so the version has to be text.
        QTest::newRow("version number") << "version" << QJsonValue(3.6) << kVersion;
        QTest::newRow("version missing") << "version" << QJsonValue(QJsonValue::Undefined) << kVersion;
        // The parser checks the format only. Whether 0.0 is newer than the installed version is
        // decided later in the check.
        QTest::newRow("version 0.0") << "version" << QJsonValue("0.0") << QString();
        QTest::newRow("version 10.12") << "version" << QJsonValue("10.12") << QString();
        QTest::newRow("type apk") << "packageType" << QJsonValue("apk") << QString();
        // A type that is not text passes, while the unknown text "msi" in the next row is refused.
        QTest::newRow("type not a string") << "packageType" << QJsonValue(7) << QString();
        QTest::newRow("type msi") << "packageType" << QJsonValue("msi") << kType;
        // Plain HTTP is allowed for the local machine, with the host compared regardless of case
        // and a port permitted.
        QTest::newRow("http on localhost") << "downloadUrl" << QJsonValue("http://LocalHost:8000/p.zip") << QString();
        QTest::newRow("http on loopback") << "downloadUrl" << QJsonValue("http://127.0.0.1/p.zip") << QString();
        QTest::newRow("http elsewhere") << "downloadUrl" << QJsonValue("http://127.0.0.2/p.zip") << kHttps;
        QTest::newRow("file scheme") << "downloadUrl" << QJsonValue("file:///tmp/p.zip") << kHttps;
        // Three slashes leave the host empty, so the right scheme alone is not enough.
        QTest::newRow("https without host") << "downloadUrl" << QJsonValue("https:///p.zip") << kHttps;
        QTest::newRow("sha upper case padded") << "sha256" << QJsonValue(QStringLiteral("  ") + sha.toUpper() + QStringLiteral(" ")) << QString();
        // A SHA-256 in hex has 64 digits. The rows try 63, then 65, then 64 characters with a
        // final "g", so length and digits are tested apart from each other.
        QTest::newRow("sha 63 digits") << "sha256" << QJsonValue(sha.left(63)) << kSha;
        QTest::newRow("sha 65 digits") << "sha256" << QJsonValue(sha + QStringLiteral("a")) << kSha;
        QTest::newRow("sha not hex") << "sha256" << QJsonValue(sha.left(63) + QStringLiteral("g")) << kSha;
        QTest::newRow("sha missing") << "sha256" << QJsonValue(QJsonValue::Undefined) << kSha;
        QTest::newRow("size zero") << "size" << QJsonValue(0) << kSize;
        QTest::newRow("size negative") << "size" << QJsonValue(-5) << kSize;
        // The limit is inclusive: 1024 * 1024 * 1024 = 1073741824 is accepted and one byte more is
        // refused. A double holds both values exactly.
        QTest::newRow("size above 1 GiB") << "size" << QJsonValue(1073741825.0) << kSize;
        QTest::newRow("size of 1 GiB") << "size" << QJsonValue(1073741824.0) << QString();
        // 24 is the true size of kPackage, so this row fails because of the value's type and not
        // its amount.
        QTest::newRow("size as text") << "size" << QJsonValue("24") << kSize;
        QTest::newRow("size missing") << "size" << QJsonValue(QJsonValue::Undefined) << kSize;
    }
    void fieldRules()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        QJsonObject object = good();
        // An absent key is a different case from a key holding null, so the rows use Undefined to
        // ask for removal.
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        UpdateService::Manifest manifest;
        QString reason;
        // parseManifest is static and needs no service, settings or server. The address passed
        // second is the manifest's own, the base for relative download addresses.
        const bool ok = UpdateService::parseManifest(UpdateFixture::json(object),
                                                     QUrl(QStringLiteral("https://updates.example/stable.json")), &manifest, &reason);
        QCOMPARE(ok, message.isEmpty());
        // This also covers accepted rows, where the reason must still be empty after the call.
        QCOMPARE(reason, message);
        // For the padded upper-case row, this proves that the parser trims and lowers the hash, so
        // later code can compare it with a computed digest directly.
        if (ok && key == QLatin1String("sha256"))
            QCOMPARE(manifest.sha256, UpdateFixture::sha256(kPackage));
    }

    void parsedRecord()
    {
        // One object and one record serve the calls below, and every change to the object stays in
        // place for the next call.
        QJsonObject object = good();
        // A relative address replaces the last path segment of the manifest's address:
        // /updates/stable.json with pkg/Tallomer-3.6.ZIP gives /updates/pkg/Tallomer-3.6.ZIP. The
        // case of the file name is kept.
        object.insert(QStringLiteral("downloadUrl"), QStringLiteral("pkg/Tallomer-3.6.ZIP"));
        object.insert(QStringLiteral("packageType"), QStringLiteral("Files"));
        object.insert(QStringLiteral("target"), QStringLiteral("  debian-gui-x86_64 "));
        object.insert(QStringLiteral("mandatory"), true);
        // Notes may be a list or plain text. In the list the empty entry is dropped and the other
        // two are trimmed, given a bullet and joined by a line break. Plain text is trimmed and
        // gets no bullet.
        object.insert(QStringLiteral("releaseNotes"),
                      QJsonObject{{QStringLiteral("ro"), QJsonArray{QStringLiteral("Bonuri mai rapide"), QString(), QStringLiteral("  Rapoarte Z  ")}},
                                  {QStringLiteral("en"), QStringLiteral("  Faster receipts  ")}});
        UpdateService::Manifest manifest;
        QVERIFY(UpdateService::parseManifest(UpdateFixture::json(object),
                                             QUrl(QStringLiteral("https://updates.example/updates/stable.json")), &manifest));
        QCOMPARE(manifest.version, QStringLiteral("3.6"));
        QCOMPARE(manifest.packageType, QStringLiteral("files"));
        QCOMPARE(manifest.downloadUrl, QUrl(QStringLiteral("https://updates.example/updates/pkg/Tallomer-3.6.ZIP")));
        QCOMPARE(manifest.target, QStringLiteral("debian-gui-x86_64"));
        QCOMPARE(manifest.size, qint64(kPackage.size()));
        QVERIFY(manifest.mandatory);
        QCOMPARE(manifest.notesRo, QStringLiteral("• Bonuri mai rapide\n• Rapoarte Z"));
        QCOMPARE(manifest.notesEn, QStringLiteral("Faster receipts"));

        // packageType still says "Files" here, so requiresInstaller must take priority over it.
        object.insert(QStringLiteral("requiresInstaller"), true);
        QVERIFY(UpdateService::parseManifest(UpdateFixture::json(object), QUrl(QStringLiteral("https://u.example/s.json")), &manifest));
        QCOMPARE(manifest.packageType, QStringLiteral("installer"));

        // Without a download address the manifest's own address is used, and the parser accepts
        // that. The first row of linuxRule shows the later platform check refusing such a
        // manifest.
        object.remove(QStringLiteral("downloadUrl"));
        QVERIFY(UpdateService::parseManifest(UpdateFixture::json(object), QUrl(QStringLiteral("https://u.example/s.json")), &manifest));
        QCOMPARE(manifest.downloadUrl, QUrl(QStringLiteral("https://u.example/s.json")));

        // With no record to fill, the call returns false before a rule can write its reason. The
        // preset text tells "not written" apart from "written as empty".
        QString reason = QStringLiteral("untouched");
        QVERIFY(!UpdateService::parseManifest(UpdateFixture::json(object), QUrl(), nullptr, &reason));
        QCOMPARE(reason, QStringLiteral("untouched"));
    }

    void newerVersionIsOffered_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("3.6 over 3.5") << "3.5" << "3.6" << false << "available" << "Versiunea 3.6 este disponibilă.";
        QTest::newRow("mandatory") << "3.5" << "3.6" << true << "available" << "Actualizarea obligatorie 3.6 este disponibilă.";
        // The parts are compared as numbers. Compared as text, "3.10" would sort before "3.9" and
        // the update would be missed.
        QTest::newRow("3.10 over 3.9") << "3.9" << "3.10" << false << "available" << "Versiunea 3.10 este disponibilă.";
        QTest::newRow("same version") << "3.5" << "3.5" << false << "idle" << "Ai instalată cea mai recentă versiune.";
        // An older manifest is reported with the same text as an equal one, so a downgrade is
        // never offered.
        QTest::newRow("older") << "3.5" << "3.4" << false << "idle" << "Ai instalată cea mai recentă versiune.";
        // The installed version may have three parts although a manifest may not, and a trailing
        // zero part makes no difference.
        QTest::newRow("3.5.0 is 3.5") << "3.5.0" << "3.5" << false << "idle" << "Ai instalată cea mai recentă versiune.";
    }
    void newerVersionIsOffered()
    {
        QFETCH(QString, current);
        QFETCH(QString, offered);
        QFETCH(bool, mandatory);
        QFETCH(QString, state);
        QFETCH(QString, message);
        QCoreApplication::setApplicationVersion(current);
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        QJsonObject object = good();
        object.insert(QStringLiteral("version"), offered);
        object.insert(QStringLiteral("mandatory"), mandatory);
        object.insert(QStringLiteral("releaseNotes"), QJsonObject{{QStringLiteral("ro"), QStringLiteral("Note")}});
        std::unique_ptr<UpdateService> holder;
        UpdateService *service = nullptr;
        QSignalSpy *notifications = nullptr;
        server.setBody(QStringLiteral("/stable.json"), UpdateFixture::json(object));
        fx.preset({{QStringLiteral("Update/ManifestUrl"), server.url(QStringLiteral("/stable.json")).toString()}});
        holder = fx.service();
        service = holder.get();
        // The spy has to be attached after the service exists and before the check starts.
        // runCheck does both in one go, so its steps are written out here.
        QSignalSpy spy(service, &UpdateService::updateAvailableNotification);
        notifications = &spy;
        service->checkForUpdates(true);
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("checking"), 10000);
        // Put back before the comparisons, since a failed one leaves the function at once and
        // later tests would then run with this row's version.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.5"));

        QCOMPARE(service->state(), state);
        QCOMPARE(service->statusMessage(), message);
        // The header carries the installed version as it was set, so the last row sends
        // "Tallomer/3.5.0" and not a shortened form.
        QCOMPARE(server.lastUserAgent(), ("Tallomer/" + current).toLatin1());
        // These checks apply to every row: a completed check is timed, stored and followed by a
        // new automatic one, whether or not it found an update.
        QVERIFY(service->lastCheck().isValid());
        QVERIFY(fx.stored(QStringLiteral("Update/LastCheck")).toDateTime().isValid());
        QVERIFY(service->lastCheckText() != QStringLiteral("Niciodată"));
        QVERIFY(service->findChild<QTimer *>(QStringLiteral("checkTimer"))->isActive());
        if (state == QLatin1String("available")) {
            QCOMPARE(service->availableVersion(), offered);
            QVERIFY(service->updateAvailable());
            QCOMPARE(service->releaseNotes(), QStringLiteral("Note"));
            // One signal per offer, with the version as first argument and the notes as second.
            QCOMPARE(notifications->count(), 1);
            QCOMPARE(notifications->at(0).at(0).toString(), offered);
            QCOMPARE(notifications->at(0).at(1).toString(), QStringLiteral("Note"));
            QCOMPARE(fx.auditActions(), QStringList{QStringLiteral("update.available")});
            // The details are stored as text. Parsing them first makes the comparison independent
            // of key order and spacing.
            const QJsonObject details = QJsonDocument::fromJson(
                fx.auditEvent(QStringLiteral("update.available")).value(QStringLiteral("details_json")).toString().toUtf8()).object();
            QCOMPARE(details, (QJsonObject{{QStringLiteral("version"), offered},
                                           {QStringLiteral("packageType"), QStringLiteral("files")},
                                           {QStringLiteral("mandatory"), mandatory}}));
        } else {
            QVERIFY(!service->updateAvailable());
            // A manifest that is not newer is dropped after the comparison, leaving the same empty
            // record as a refused one.
            QCOMPARE(service->manifest().size, qint64(-1));
            QCOMPARE(notifications->count(), 0);
            QVERIFY(fx.auditActions().isEmpty());
        }
    }

    // These manifests pass the parser and meet a second, platform-specific check. Package type
    // "apk", for example, is accepted in fieldRules and refused here.
    void linuxRule_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("accepted");
        // The address falls back to that of the manifest, which ends in .json, so it does not
        // point to a ZIP.
        QTest::newRow("no download address") << "downloadUrl" << QJsonValue(QJsonValue::Undefined) << false;
        // The address is resolved before the check, and the .ZIP ending is matched regardless of
        // case.
        QTest::newRow("relative ZIP in capitals") << "downloadUrl" << QJsonValue("pkg/Tallomer-3.6.ZIP") << true;
        QTest::newRow("tarball") << "downloadUrl" << QJsonValue("pkg/Tallomer-3.6.tar.gz") << false;
        QTest::newRow("installer required") << "requiresInstaller" << QJsonValue(true) << false;
        QTest::newRow("apk") << "packageType" << QJsonValue("apk") << false;
        QTest::newRow("other target") << "target" << QJsonValue("fedora-gui-x86_64") << false;
        QTest::newRow("target missing") << "target" << QJsonValue(QJsonValue::Undefined) << false;
    }
    void linuxRule()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, accepted);
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        QJsonObject object = good();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        std::unique_ptr<UpdateService> holder;
        UpdateService *service = nullptr;
        runCheck(fx, server, service, holder, UpdateFixture::json(object));
        if (accepted) {
            QCOMPARE(service->state(), QStringLiteral("available"));
            QCOMPARE(service->manifest().downloadUrl, server.url(QStringLiteral("/pkg/Tallomer-3.6.ZIP")));
            return;
        }
        QCOMPARE(service->state(), QStringLiteral("error"));
        QCOMPARE(service->statusMessage(), linuxRuleMessage());
        // The record below still names 3.6 while availableVersion is empty. Code that asks whether
        // there is an offer must therefore not rely on manifest().
        QVERIFY(service->availableVersion().isEmpty());
        // The refused record is kept, and the check counts as made.
        QCOMPARE(service->manifest().version, QStringLiteral("3.6"));
        QVERIFY(service->lastCheck().isValid());
        QCOMPARE(fx.auditActions(), QStringList{QStringLiteral("update.manifest.invalid")});
        QCOMPARE(fx.auditEvent(QStringLiteral("update.manifest.invalid")).value(QStringLiteral("summary")).toString(),
                 linuxRuleMessage());
    }

    void networkFailureIsAuditedOnlyForManualChecks_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::newRow("manual") << true;
        QTest::newRow("automatic") << false;
    }
    void networkFailureIsAuditedOnlyForManualChecks()
    {
        QFETCH(bool, manual);
        UpdateFixture fx;
        // Opening a server on a port picked by the system and closing it again gives a port where
        // nothing listens, so the connection fails quickly and needs no outside network.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        // The port has to be read before close(), because a server that is not listening reports
        // port 0.
        const quint16 port = closed.serverPort();
        closed.close();
        fx.preset({{QStringLiteral("Update/ManifestUrl"), QStringLiteral("http://127.0.0.1:%1/stable.json").arg(port)}});
        auto service = fx.service();
        service->checkForUpdates(manual);
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("checking"), 10000);
        QCOMPARE(service->state(), QStringLiteral("error"));
        QVERIFY2(service->statusMessage().startsWith(QStringLiteral("Verificarea actualizărilor a eșuat: ")),
                 qPrintable(service->statusMessage()));
        // A cause must follow the prefix. Its wording comes from the network layer, so only its
        // presence is tested.
        QVERIFY(service->statusMessage().size() > QStringLiteral("Verificarea actualizărilor a eșuat: ").size());
        // A manual and an automatic check end in the same state and text, and differ only in the
        // audit log.
        QCOMPARE(fx.auditActions(), manual ? QStringList{QStringLiteral("update.check.failed")} : QStringList());
        QVERIFY(service->findChild<QTimer *>(QStringLiteral("checkTimer"))->isActive());
    }

    void manifestPastOneMebibyteIsCutOff_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<bool>("cut");
        // The limit is inclusive: 1024 * 1024 = 1048576 bytes pass and 1048577 do not.
        QTest::newRow("exactly the limit") << qsizetype(1048576) << true << false;
        QTest::newRow("one byte past it") << qsizetype(1048577) << true << true;
        QTest::newRow("8 MiB, length declared") << qsizetype(8 << 20) << true << true;
        // With no declared length there is nothing to refuse in advance, so the limit has to be
        // applied to the bytes as they arrive.
        QTest::newRow("8 MiB, length not declared") << qsizetype(8 << 20) << false << true;
    }
    void manifestPastOneMebibyteIsCutOff()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, declared);
        QFETCH(bool, cut);
        // A valid manifest, made larger with white space that the JSON reader would skip.
        QByteArray manifest = UpdateFixture::json(good());
        // Index 1 is just after the opening brace, where JSON allows white space. The number of
        // spaces is the target size less the current size, so the body ends up exactly as long as
        // the row asks.
        manifest.insert(1, QByteArray(size - manifest.size(), ' '));
        QCOMPARE(manifest.size(), size);

        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        UpdateTestServer::Route route;
        route.body = manifest;
        route.sendLength = declared;
        server.setRoute(QStringLiteral("/stable.json"), route);
        fx.preset({{QStringLiteral("Update/ManifestUrl"), server.url(QStringLiteral("/stable.json")).toString()}});
        auto service = fx.service();
        service->checkForUpdates(true);
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("checking"), 20000);
        const QString tooLarge = QStringLiteral("Manifestul de actualizare depășește limita de 1048576 bytes.");
        if (cut) {
            QCOMPARE(service->state(), QStringLiteral("error"));
            QCOMPARE(service->statusMessage(), tooLarge);
            QCOMPARE(fx.auditActions(), QStringList{QStringLiteral("update.manifest.invalid")});
        } else {
            // This row proves that the limit did not act. What a valid manifest leads to is
            // covered by other tests.
            QVERIFY2(service->statusMessage() != tooLarge, qPrintable(service->statusMessage()));
            QVERIFY(!fx.auditActions().contains(QStringLiteral("update.manifest.invalid")));
        }
        QVERIFY(!service->busy());
    }

    void missingManifestIsANetworkError()
    {
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        // No route is set for this path. The result must read as a failed check and not as invalid
        // JSON, so an error answer is not handed to the parser.
        fx.preset({{QStringLiteral("Update/ManifestUrl"), server.url(QStringLiteral("/none.json")).toString()}});
        auto service = fx.service();
        service->checkForUpdates(true);
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("checking"), 10000);
        QCOMPARE(service->state(), QStringLiteral("error"));
        QVERIFY(service->statusMessage().startsWith(QStringLiteral("Verificarea actualizărilor a eșuat: ")));
    }

    void stalledServerTimesOut()
    {
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        UpdateTestServer::Route route;
        route.body = UpdateFixture::json(good());
        // The answer starts but does not finish, so the service's own time limit has to end the
        // check, within the 20 seconds allowed below.
        route.stallAfter = 10;
        server.setRoute(QStringLiteral("/stable.json"), route);
        fx.preset({{QStringLiteral("Update/ManifestUrl"), server.url(QStringLiteral("/stable.json")).toString()}});
        auto service = fx.service();
        service->checkForUpdates(true);
        // A second check while the first is in flight changes nothing and sends nothing.
        QSignalSpy states(service.get(), &UpdateService::updateStateChanged);
        service->checkForUpdates(true);
        // The spy was attached after the first call, so the change to "checking" is not in its
        // count and zero means that the second call was ignored.
        QCOMPARE(states.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("checking"), 20000);
        // Counted after the check has ended, so a second request sent late would also show up.
        QCOMPARE(server.requestCount(QStringLiteral("/stable.json")), 1);
        QCOMPARE(service->state(), QStringLiteral("error"));
        QCOMPARE(service->statusMessage(), QStringLiteral("Verificarea actualizărilor a eșuat: serverul nu a răspuns în timp util"));
        QVERIFY(!service->busy());
    }

    void unsafeRedirectIsNotFollowed()
    {
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        UpdateTestServer::Route route;
        route.status = 302;
        route.location = "http://127.0.0.2:9/stable.json";
        server.setRoute(QStringLiteral("/stable.json"), route);
        fx.preset({{QStringLiteral("Update/ManifestUrl"), server.url(QStringLiteral("/stable.json")).toString()}});
        auto service = fx.service();
        service->checkForUpdates(true);
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("checking"), 10000);
        QCOMPARE(service->state(), QStringLiteral("error"));
        QCOMPARE(service->statusMessage(),
                 QStringLiteral("Verificarea actualizărilor a eșuat: serverul a redirecționat cererea către o adresă nesigură"));
    }

    void unsafeManifestAddressSendsNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("plain http elsewhere") << "http://updates.example/stable.json";
        // The local address is exempt for HTTP only, so another scheme fails even there.
        QTest::newRow("ftp") << "ftp://127.0.0.1/stable.json";
        QTest::newRow("no host") << "https:///stable.json";
    }
    void unsafeManifestAddressSendsNothing()
    {
        QFETCH(QString, address);
        UpdateFixture fx;
        fx.preset({{QStringLiteral("Update/ManifestUrl"), address}});
        auto service = fx.service();
        service->checkForUpdates(false);
        // There is no wait here: with no request to send, the error must be set before
        // checkForUpdates returns.
        QCOMPARE(service->state(), QStringLiteral("error"));
        QCOMPARE(service->statusMessage(), QStringLiteral("Adresa manifestului de actualizare nu este configurată corect."));
        QVERIFY(!service->busy());
        QVERIFY(fx.auditActions().isEmpty());
        // Automatic checks pause until something changes.
        QVERIFY(!service->findChild<QTimer *>(QStringLiteral("checkTimer"))->isActive());
    }

    void releaseNotesFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("ro");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ro") << "ro" << "Note RO" << "Notes EN" << "Note RO";
        QTest::newRow("en") << "en" << "Note RO" << "Notes EN" << "Notes EN";
        // An empty text counts as missing, and the other language is shown so that notes are not
        // lost. The next row tests the opposite direction.
        QTest::newRow("en missing") << "en" << "Note RO" << "" << "Note RO";
        QTest::newRow("ro missing") << "ro" << "" << "Notes EN" << "Notes EN";
    }
    void releaseNotesFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, ro);
        QFETCH(QString, en);
        QFETCH(QString, shown);
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        QJsonObject object = good();
        object.insert(QStringLiteral("releaseNotes"), QJsonObject{{QStringLiteral("ro"), ro}, {QStringLiteral("en"), en}});
        std::unique_ptr<UpdateService> holder;
        UpdateService *service = nullptr;
        runCheck(fx, server, service, holder, UpdateFixture::json(object));
        // The language changes after the check has finished, so the service must keep both texts
        // and choose on reading. No translator is installed here: notes follow the Settings
        // language, while status texts follow the translator.
        Settings::GetInstance()->setLng(language);
        QCOMPARE(service->releaseNotes(), shown);
    }

    // The card shows the state's text in the language in use, also after a switch made while it is shown.
    void stateTextFollowsALanguageSwitch_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<int>("stall");
        QTest::addColumn<QString>("romanian");
        QTest::addColumn<QString>("english");
        QTest::newRow("manifest reason") << QByteArray("{") << 0 << kJson
                                         << QStringLiteral("The update manifest is not valid JSON.");
        // The cause after the colon must change language together with the sentence around it, so
        // the service cannot keep it as finished Romanian text.
        QTest::newRow("failure with its cause") << UpdateFixture::json(good()) << 10
                                                << QStringLiteral("Verificarea actualizărilor a eșuat: serverul nu a răspuns în timp util")
                                                << QStringLiteral("Checking for updates failed: the server did not answer in time");
        QJsonObject newer = good();
        newer.insert(QStringLiteral("version"), QStringLiteral("3.6"));
        QTest::newRow("offer") << UpdateFixture::json(newer) << 0 << QStringLiteral("Versiunea 3.6 este disponibilă.")
                               << QStringLiteral("Version 3.6 is available.");
    }
    void stateTextFollowsALanguageSwitch()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(int, stall);
        QFETCH(QString, romanian);
        QFETCH(QString, english);
        UpdateFixture fx;
        UpdateTestServer server;
        QVERIFY(server.listen());
        UpdateTestServer::Route route;
        route.body = manifest;
        // A stall of 0 means a normal answer, so the route keeps its default instead of being told
        // to stall at byte 0.
        if (stall)
            route.stallAfter = stall;
        server.setRoute(QStringLiteral("/stable.json"), route);
        fx.preset({{QStringLiteral("Update/ManifestUrl"), server.url(QStringLiteral("/stable.json")).toString()}});
        auto service = fx.service();
        service->checkForUpdates(true);
        QTRY_VERIFY_WITH_TIMEOUT(service->state() != QLatin1String("checking"), 20000);
        QCOMPARE(service->statusMessage(), romanian);

        // Attached once the check is over, so the changes it counts come from the language switch.
        QSignalSpy changes(service.get(), &UpdateService::updateStateChanged);
        QTranslator catalogue;
        QVERIFY(catalogue.load(LanguageSwitcher::catalogueFor(QStringLiteral("en"))));
        // Installing a translator sends the application a language change event immediately. The
        // service must announce the new text during that call, as no events are processed before
        // the count is read.
        QVERIFY(QCoreApplication::installTranslator(&catalogue));
        QVERIFY(changes.count() >= 1);
        QCOMPARE(service->statusMessage(), english);
        // The translator is a local object, so it is removed before it goes out of scope. The text
        // must then return to Romanian, the language of the source strings.
        QVERIFY(QCoreApplication::removeTranslator(&catalogue));
        QCOMPARE(service->statusMessage(), romanian);
    }
};

// Creates a QCoreApplication without a GUI, so the tests need no display but still have the event
// handling that network replies and timers depend on.
QTEST_GUILESS_MAIN(TestUpdateManifest)
#include "tst_updatemanifest.moc"

/*
 * Gives the update tests a fresh environment: an empty INI file and data root, a temporary
 * installation folder, shortened timings and a recorder of audit events. A test creates
 * UpdateFixture, adjusts its public installation and timing or calls preset() and writeMarker(),
 * and then asks service() for an UpdateService that talks to the fake host. Static helpers build
 * matching manifests. The audit service is shared by the fixtures of one process, while the spy on
 * it is new for each.
 */
#pragma once

#include "apppaths.h"
#include "auditservice.h"
#include "settings.h"
#include "updateservice.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Stands in for the printer list and the HTTP server in the hand-over.
class FakeUpdateHost : public UpdateHost
{
public:
    bool busy = false;
    // Keeps the calls in order with their messages, so a test can check the history as well as the
    // current mode.
    QList<QPair<bool, QString>> maintenance;
    int closeRequests = 0;

    bool printersBusy() const override { return busy; }
    void setMaintenanceMode(bool enabled, const QString &message) override { maintenance.append({enabled, message}); }
    void closeApplication() override { ++closeRequests; }
    // The last call decides: on followed by off gives false, and so does no call at all.
    bool maintenanceOn() const { return !maintenance.isEmpty() && maintenance.last().first; }
};

// The update server's base address the fixture's program was built with; a test that wants a build
// without one clears installation.updateBaseUrl before it makes the service.
inline QString testUpdateBaseUrl()
{
    return QStringLiteral("https://updates.tallomer.invalid/updates");
}

// The program's real INI file and data folders (inside the test's own HOME), an installation folder
// of the test's own, and the audit events the service records.
class UpdateFixture
{
public:
    UpdateFixture()
    {
        // The singleton goes before its file, so that no settings object loaded by an earlier test
        // outlives the file.
        delete Settings::GetInstance();
        QFile::remove(AppPaths::configFilePath());
        QDir(AppPaths::dataRoot()).removeRecursively();
        // The folder of the INI file may have gone with the data root, so it is created again.
        QDir().mkpath(QFileInfo(AppPaths::configFilePath()).absolutePath());
        installation.applicationDir = appDir.path();
        installation.applicationPath = appDir.filePath(QStringLiteral("Tallomer"));
        installation.processId = QCoreApplication::applicationPid();
        installation.updateBaseUrl = testUpdateBaseUrl();
        // A short limit lets a stalled transfer fail within a test. The idle limit of 600000 ms is
        // ten minutes, far beyond the 20 seconds that the printing test waits.
        timing.transferTimeoutMs = 400;
        timing.idleWaitLimitMs = 600000;
        // The store is opened once per process. Its folder is a function static, so it outlasts
        // the fixture that happened to create it.
        if (!s_audit) {
            static QTemporaryDir auditDir;
            s_audit = new AuditService;
            s_audit->initialize(auditDir.path());
            // The store becomes available while the event loop runs, hence the wait. After 10
            // seconds the test goes on with a warning.
            if (!QTest::qWaitFor([] { return s_audit->available(); }, 10000))
                qWarning("audit store did not open");
        }
        // A new spy starts empty, so events of earlier tests are not counted.
        events = std::make_unique<QSignalSpy>(s_audit, &AuditService::writeRequested);
    }
    ~UpdateFixture() { delete Settings::GetInstance(); }

    // Writes the keys and syncs them to disk. A service made afterwards loads them; a living one
    // needs reloadAutomaticSettings().
    void preset(const QVariantMap &values) const
    {
        QSettings ini(AppPaths::configFilePath(), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
    }
    QVariant stored(const QString &key) const { return QSettings(AppPaths::configFilePath(), QSettings::IniFormat).value(key); }
    bool storedContains(const QString &key) const
    {
        return QSettings(AppPaths::configFilePath(), QSettings::IniFormat).contains(key);
    }

    // The service gets a pointer to host, so it must be destroyed before the fixture. Changes to
    // timing and installation belong before this call.
    std::unique_ptr<UpdateService> service() { return std::make_unique<UpdateService>(&host, timing, installation); }

    void writeMarker(const QByteArray &content) const
    {
        // The file is replaced, not extended, and closed on return, so the service can read the
        // full content at once.
        QFile marker(appDir.filePath(QStringLiteral("Tallomer.install-method")));
        marker.open(QIODevice::WriteOnly);
        marker.write(content);
    }

    // The first argument of each signal is a map describing the event. Repeated actions stay in
    // the list, which lets a test count them.
    QStringList auditActions() const
    {
        QStringList actions;
        for (const QList<QVariant> &event : std::as_const(*events))
            actions << event.at(0).toMap().value(QStringLiteral("action")).toString();
        return actions;
    }
    // Returns the first event with this action, or an empty map if there is none.
    QVariantMap auditEvent(const QString &action) const
    {
        for (const QList<QVariant> &event : std::as_const(*events)) {
            const QVariantMap map = event.at(0).toMap();
            if (map.value(QStringLiteral("action")).toString() == action)
                return map;
        }
        return QVariantMap();
    }

    static QByteArray sha256(const QByteArray &data)
    {
        return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    }

    // A manifest that passes every rule for this build, offering version 3.6 of the given package.
    static QJsonObject manifestFor(const QUrl &packageUrl, const QByteArray &package)
    {
        // The checksum and size are computed from the same bytes, so the manifest fits the
        // package. The size is passed as a double, the type JSON numbers have, which is exact for
        // whole numbers up to 2^53.
        return QJsonObject{{QStringLiteral("product"), QStringLiteral("Tallomer")},
                           {QStringLiteral("version"), QStringLiteral("3.6")},
                           {QStringLiteral("packageType"), QStringLiteral("files")},
                           {QStringLiteral("downloadUrl"), packageUrl.toString()},
                           {QStringLiteral("sha256"), QString::fromLatin1(sha256(package))},
                           {QStringLiteral("target"), UpdateService::expectedUpdateTarget()},
                           {QStringLiteral("size"), double(package.size())}};
    }
    static QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

    QTemporaryDir appDir;
    UpdateService::Installation installation;
    UpdateService::Timing timing;
    FakeUpdateHost host;
    std::unique_ptr<QSignalSpy> events;

private:
    static inline AuditService *s_audit = nullptr;
};

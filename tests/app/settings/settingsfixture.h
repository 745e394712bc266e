/*
 * Runs the Settings singleton against a configuration file in a temporary folder. Starting values
 * go in with preset, which has to come before load, since load hands the path of that file to the
 * singleton; stored and storedContains then look at the file through a QSettings object of their
 * own. The destructor calls release too, so the singleton does not outlive the folder that holds
 * its file.
 */
#pragma once

#include "auditservice.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Owner-only means that neither the group nor others have any right.
inline bool isOwnerOnly(const QString &path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & others) && (info.permissions() & QFileDevice::ReadOwner);
}

// One configuration file of its own per test, and the singleton released afterwards.
class SettingsFixture
{
public:
    SettingsFixture() : m_path(m_dir.filePath(QStringLiteral("cfg/Tallomer.config.ini"))) { QDir().mkpath(m_dir.filePath("cfg")); }
    ~SettingsFixture() { release(); }

    QString path() const { return m_path; }
    QString folder() const { return QFileInfo(m_path).absolutePath(); }

    void preset(const QVariantMap &values)
    {
        QSettings ini(m_path, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
    }

    Settings *load() { return Settings::GetInstance(QString(), m_path); }
    void release() { delete Settings::GetInstance(QString(), m_path); }

    QVariant stored(const QString &key) const { return QSettings(m_path, QSettings::IniFormat).value(key); }
    bool storedContains(const QString &key) const { return QSettings(m_path, QSettings::IniFormat).contains(key); }

    // An open audit store, so that recorded events leave through writeRequested.
    std::unique_ptr<AuditService> openAudit()
    {
        auto audit = std::make_unique<AuditService>();
        audit->initialize(m_dir.filePath(QStringLiteral("data")));
        // Waits at most ten seconds while events are processed. A timeout gives a warning only,
        // and the service is returned all the same.
        if (!QTest::qWaitFor([&] { return audit->available(); }, 10000))
            qWarning("audit store did not open");
        return audit;
    }

private:
    // Declared before m_path, whose initial value is built from it.
    QTemporaryDir m_dir;
    QString m_path;
};

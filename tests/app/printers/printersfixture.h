/*
 * Gives each test its own INI file in a temporary folder and builds a Printers object on top of
 * it. Tests write their presets first and then call load(), which opens the settings singleton and
 * creates Printers. The stored values are read back through a separate QSettings, so checks see
 * the saved text and not the state of the objects.
 */
#pragma once

#include "printer.h"
#include "printerlist.h"
#include "settings.h"
#include "validation.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// One INI file and one folder tree per test; the settings singleton is released afterwards.
class PrintersFixture
{
public:
    PrintersFixture() : m_path(m_dir.filePath(QStringLiteral("cfg/Tallomer.config.ini")))
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("cfg")));
    }
    ~PrintersFixture()
    {
        // Must come before the settings are deleted. Left to the member's own destruction,
        // Printers would outlive the settings it was loaded with.
        printers.reset();
        delete Settings::GetInstance(QString(), m_path);
        Validation::GetInstance()->reset();
    }

    QString root() const { return m_dir.path(); }
    QString folder(const QString &relative) const { return m_dir.filePath(relative); }
    QString configPath() const { return m_path; }

    void preset(const QVariantMap &values)
    {
        QSettings ini(m_path, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ini.setValue(it.key(), it.value());
        // Writes the values out now, so that later readers of the file find them.
        ini.sync();
    }
    void presetPrinters(const QJsonArray &records)
    {
        preset({{QStringLiteral("App/Printers"), QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact))}});
    }
    void presetCommunicationType(const QString &type) { preset({{QStringLiteral("App/CommunicationType"), type}}); }

    Settings *settings() { return Settings::GetInstance(QString(), m_path); }

    Printers *load(bool runtime)
    {
        settings();
        // On a second load() the new object is built before the old one is destroyed, so both
        // exist for a moment.
        printers = std::make_unique<Printers>(nullptr, runtime);
        return printers.get();
    }

    // The stored text as the INI file holds it now.
    QString storedText() const
    {
        return QSettings(m_path, QSettings::IniFormat).value(QStringLiteral("App/Printers")).toString();
    }
    // Text that is not a JSON array gives an empty array, not an error.
    QJsonArray storedArray() const { return QJsonDocument::fromJson(storedText().toUtf8()).array(); }

    std::unique_ptr<Printers> printers;

private:
    // Must stay declared before m_path, whose initialiser calls filePath on it.
    QTemporaryDir m_dir;
    QString m_path;
};

inline QJsonObject parseObject(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

inline Validation *validation()
{
    return Validation::GetInstance();
}

// The panel's entries without the empty printer-name prefix.
inline QStringList panelMessages()
{
    QStringList out;
    for (QString entry : Validation::GetInstance()->errors()) {
        if (entry.startsWith(QStringLiteral(": ")))
            entry.remove(0, 2);
        out << entry;
    }
    return out;
}

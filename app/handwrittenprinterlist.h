#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QSettings>
#include <QString>

#include <optional>

// "App/Printers" written into the INI file by hand as plain JSON, without quotes or over several lines.
// Qt's INI reader mangles such a value (quotes dropped, the text split at its commas, further lines
// dropped) and writes the mangled form back at the next write, so it is found in the file's own bytes.
class HandWrittenPrinterList
{
public:
    // The stored text as Qt's reader gives it; null when the key is missing.
    static QString readText(const QSettings &file);
    // True when the key is there with text that does not read as a JSON array.
    static bool unreadable(const QSettings &file);

    struct Lines
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        QJsonArray list;
    };
    // The lines of the key in [App] (or "App/Printers" before any group) whose text after "=" reads as
    // a JSON array, alone or with the lines after it.
    static std::optional<Lines> find(const QByteArray &ini);
    // Takes those lines out of the file and answers their list, which the caller stores in the
    // program's own form; nothing when there are none or the file cannot be rewritten.
    static std::optional<QJsonArray> takeOut(const QString &path);
    // A byte-for-byte copy of the file beside it, "<name>.unreadable-<UTC time>", for the owner only;
    // empty when it could not be made.
    static QString keepCopy(const QString &path);
};

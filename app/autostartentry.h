#pragma once

#include <QString>

// The desktop autostart entry that starts the program when the user logs in.
class AutostartEntry
{
public:
    static QString fileName();
    static QString entryPath();

    // The executable path as one quoted Exec argument: quoting escapes first, then the escapes of a
    // string value (a backslash doubled), then "%" doubled so that it is no field code.
    static QString quotedExecArgument(const QString &path);
    static QByteArray content(const QString &executablePath);

    static bool write(const QString &executablePath);
    static bool remove();
};

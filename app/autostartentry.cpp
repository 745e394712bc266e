/*
 * Keeps a desktop entry in the user's autostart folder so that the desktop starts the program at
 * login. write() builds the text with content(), which quotes the path through
 * quotedExecArgument(), and remove() deletes the file. Both ask entryPath() for the place, so they
 * act on the same file, and no state is kept between calls.
 */
#include "autostartentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString AutostartEntry::fileName()
{
    return QStringLiteral("ro.orvane.tallomer.desktop");
}

QString AutostartEntry::entryPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/") + fileName());
}

// The order of the two loops matters: swapped, the backslashes added for quoting would stay single
// and be lost when the string value is read. A "$" leaves the first loop as \$ and the second as
// \\$, and /opt/a$b%c becomes "/opt/a\\$b%%c".
QString AutostartEntry::quotedExecArgument(const QString &path)
{
    QString quoted;
    quoted.reserve(path.size() + 8);
    for (const QChar c : path) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    QString value;
    value.reserve(quoted.size() + 8);
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('%'))
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QByteArray AutostartEntry::content(const QString &executablePath)
{
    const QStringList lines = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Version=1.0"),
        QStringLiteral("Name=Tallomer"),
        QStringLiteral("Comment=Driver pentru imprimante fiscale"), // no-tr: written once, read by the desktop
        QStringLiteral("Exec=") + quotedExecArgument(executablePath) + QStringLiteral(" --show"),
        QStringLiteral("Icon=tallomer"),
        QStringLiteral("Terminal=false"),
        QStringLiteral("X-GNOME-Autostart-enabled=true"),
    };
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool AutostartEntry::write(const QString &executablePath)
{
    // A line break would end the Exec line early and make the rest of the path a line of its own.
    if (executablePath.contains(QLatin1Char('\n')) || executablePath.contains(QLatin1Char('\r')))
        return false;
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray bytes = content(executablePath);
    // An existing entry stays as it was until commit() succeeds.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool AutostartEntry::remove()
{
    const QString path = entryPath();
    // exists() follows links and is false for a dangling one, which still has to be deleted. An
    // entry that is already absent counts as success.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    return QFile::remove(path);
}

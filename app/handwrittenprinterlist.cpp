/*
 * Locates a printer list that stands in an INI file as bare JSON, cuts it out, and can copy the
 * whole file aside. find walks the raw bytes line by line, remembers the current group and answers
 * byte offsets, which takeOut uses to rewrite the file without those lines. readText and
 * unreadable work on what QSettings has parsed instead.
 */
#include "handwrittenprinterlist.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString kKey = QStringLiteral("App/Printers");

// Each line keeps its newline, so the pieces joined give the input back. starts gets one entry
// more than there are lines, the total size, so the end of the last line can be looked up like any
// other.
QList<QByteArray> splitLines(const QByteArray &ini, QList<qsizetype> *starts)
{
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < ini.size()) {
        qsizetype end = ini.indexOf('\n', at);
        end = end < 0 ? ini.size() : end + 1;
        starts->append(at);
        lines.append(ini.mid(at, end - at));
        at = end;
    }
    starts->append(ini.size());
    return lines;
}

// The text after "=" when the line is the printer list's key in the group it stands in.
std::optional<QByteArray> valueOfKey(const QByteArray &line, const QByteArray &group)
{
    static const QRegularExpression key(QStringLiteral("^\\s*([^=\\s]+)\\s*=(.*)$"));
    const QRegularExpressionMatch match = key.match(QString::fromUtf8(line).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString name = match.captured(1);
    // Before any header, or under [General], the key must carry its group in its own name.
    const bool general = group.isEmpty() || group == "General";
    if ((group == "App" && name == QLatin1String("Printers"))
        || (general && (name == QLatin1String("App/Printers") || name == QLatin1String("App\\Printers"))))
        return match.captured(2).toUtf8();
    return std::nullopt;
}

std::optional<QByteArray> groupOf(const QByteArray &line)
{
    // Quotes, braces and commas are not allowed in a group name, so a line such as [{"a":1}] is
    // not mistaken for a header.
    static const QRegularExpression header(QStringLiteral("^\\s*\\[([A-Za-z0-9_ %.\\-]+)\\]\\s*$"));
    const QRegularExpressionMatch match = header.match(QString::fromUtf8(line));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toUtf8();
}

// A line of JSON never starts as an INI key does: a name followed by "=".
bool startsAnotherKey(const QByteArray &line)
{
    static const QRegularExpression key(QStringLiteral("^\\s*[^\\s\"{}\\[\\],:]+\\s*="));
    return key.match(QString::fromUtf8(line)).hasMatch();
}

std::optional<QJsonArray> asArray(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

} // namespace

QString HandWrittenPrinterList::readText(const QSettings &file)
{
    if (!file.contains(kKey))
        return QString();
    const QVariant value = file.value(kKey);
    // A line without quotes reads as a list split at its commas.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool HandWrittenPrinterList::unreadable(const QSettings &file)
{
    const QString text = readText(file);
    // A missing key or blank text is not unreadable: there is nothing in it to lose.
    return !text.trimmed().isEmpty() && !QJsonDocument::fromJson(text.toUtf8()).isArray();
}

std::optional<HandWrittenPrinterList::Lines> HandWrittenPrinterList::find(const QByteArray &ini)
{
    QList<qsizetype> starts;
    const QList<QByteArray> lines = splitLines(ini, &starts);
    QByteArray group;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const std::optional<QByteArray> header = groupOf(lines.at(i))) {
            group = *header;
            continue;
        }
        const std::optional<QByteArray> value = valueOfKey(lines.at(i), group);
        if (!value)
            continue;
        QByteArray text = *value;
        // The text grows by one line until it parses. With "[App]", "Printers=[", "{}" and "]" on
        // four lines, "[" and "[ {}" fail and the third try succeeds, giving begin 6 and end 22.
        for (qsizetype last = i;; ++last) {
            if (const std::optional<QJsonArray> list = asArray(text))
                return Lines{starts.at(i), starts.at(last + 1), *list};
            // Stopping here gives up this occurrence only; the outer loop goes on, so a later
            // duplicate of the key can still match.
            if (last + 1 >= lines.size() || groupOf(lines.at(last + 1)) || startsAnotherKey(lines.at(last + 1)))
                break;
            text += '\n' + lines.at(last + 1).trimmed();
        }
    }
    return std::nullopt;
}

std::optional<QJsonArray> HandWrittenPrinterList::takeOut(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray ini = file.readAll();
    file.close();
    const std::optional<Lines> found = find(ini);
    if (!found)
        return std::nullopt;
    // QSaveFile writes to a temporary file and replaces the original at commit, so a failed write
    // leaves the old file whole. The list is answered only after that, when the file no longer
    // holds it.
    QSaveFile save(path);
    const QByteArray rest = ini.left(found->begin) + ini.mid(found->end);
    if (!save.open(QIODevice::WriteOnly) || save.write(rest) != rest.size() || !save.commit())
        return std::nullopt;
    return found->list;
}

QString HandWrittenPrinterList::keepCopy(const QString &path)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = source.readAll();
    const QString base =
        path + QStringLiteral(".unreadable-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString name = attempt == 1 ? base : base + QStringLiteral("-%1").arg(attempt);
        QFile copy(name);
        // NewOnly refuses an existing name, so an earlier copy from the same second is kept and
        // the next try adds "-2", up to "-99".
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        // The settings are the owner's alone, and so is what was written in them.
        const bool ok = copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                        && copy.write(bytes) == bytes.size() && copy.flush();
        copy.close();
        if (ok)
            return name;
        // A partial copy must not pass for a complete one.
        QFile::remove(name);
        return QString();
    }
    return QString();
}

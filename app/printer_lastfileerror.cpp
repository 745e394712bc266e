/*
 * Derives the last file error from the answer file and lets the user dismiss it. A refresh reads
 * the file, skips it if its fingerprint was already acknowledged, and otherwise takes the message
 * from a JSON or a separator-based answer. Acknowledging stores the current fingerprint and
 * refreshes again, so the error stays away until the file changes.
 */
#include "printer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

namespace {

// Refresh and acknowledge must read the same number of bytes, or their fingerprints would never
// match for a longer file.
constexpr qint64 kAnswerBytesRead = 8192;

// Path, size and modification time go in with the content, so any rewrite of the answer file, even
// with the same text, gives a new fingerprint and raises its error again.
QString fileResponseFingerprint(const QFile& file, const QByteArray& content)
{
    const QFileInfo info(file);
    // Keeps neighbouring parts apart: without it, size 12 with time 3 would hash like size 1 with
    // time 23.
    const char separator = '\0';
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(info.absoluteFilePath().toUtf8());
    hash.addData(QByteArrayView(&separator, 1));
    hash.addData(QByteArray::number(info.size()));
    hash.addData(QByteArrayView(&separator, 1));
    hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    hash.addData(QByteArrayView(&separator, 1));
    hash.addData(content);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

void Printer::refreshLastFileError()
{
    QString value;
    QFile file(answerFile());
    // The file is opened last, only if both settings allow it. In every other case value stays
    // empty, which clears an earlier error.
    if (fiscalPrinterType() == 2 && !writeErrInDifferentFile() && file.open(QIODevice::ReadOnly)) {
        const QByteArray content = file.read(kAnswerBytesRead);
        if (fileResponseFingerprint(file, content) != acknowledgedFileResponseFingerprint()) {
            const QString text = QString::fromUtf8(content).trimmed();
            QString name;
            QString message;
            if (text.startsWith(QLatin1Char('{'))) {
                const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
                if (answer.value(QLatin1String("hasErrors")).toBool()) {
                    message = answer.value(QLatin1String("errors")).toArray().at(0).toVariant().toString();
                    name = answer.value(QLatin1String("requestId")).toVariant().toString();
                }
            } else {
                const QString s = fieldSeparator();
                const QString marker = s + QStringLiteral("ERR") + s;
                // With ";" as separator, "A1;ERR;No paper" gives the name "A1" and the message "No
                // paper", while "ERR;No paper" has a message but no name.
                const qsizetype at = text.indexOf(marker);
                if (text.startsWith(QStringLiteral("ERR") + s)) {
                    message = text.mid(3 + s.size());
                } else if (at >= 0) {
                    name = text.left(at);
                    message = text.mid(at + marker.size());
                }
            }
            if (!message.isEmpty()) {
                // Both texts go into one arg call, so a "%2" inside the name is not taken for a
                // placeholder.
                value = tr("Ultimul fișier %1 a eșuat: %2.").arg(name.isEmpty() ? tr("Partener") : name, message);
                const auto mentions = [&](const char* part) {
                    return message.contains(QLatin1String(part), Qt::CaseInsensitive);
                };
                if (mentions("Functie interzisa") || mentions("nu a confirmat inchiderea") || mentions("Lipsa hartie"))
                    value += tr(" Bonul poate fi încă deschis sau plata poate fi neconfirmată. Verificați aparatul și "
                                "documentul tipărit înainte de altă imprimare; nu retrimiteți bonul integral.");
            }
        }
    }
    if (value != m_lastFileError) {
        m_lastFileError = value;
        emit lastFileErrorChanged();
    }
}

// The caller passes the error it showed, and the refresh comes first, so a newer error with a
// different text is not dismissed unseen.
bool Printer::acknowledgeLastFileError(QString expectedError)
{
    refreshLastFileError();
    if (m_lastFileError.isEmpty() || m_lastFileError != expectedError)
        return false;
    QFile file(answerFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    setAcknowledgedFileResponseFingerprint(fileResponseFingerprint(file, file.read(kAnswerBytesRead)));
    refreshLastFileError();
    return m_lastFileError.isEmpty();
}

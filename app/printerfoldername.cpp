/*
 * Turns a printer's name into a folder name by replacing forbidden characters, trimming the end
 * and limiting the UTF-8 length.
 */
#include "printerfoldername.h"

#include <QRegularExpression>

namespace {

void chopTrailingDotsAndBlanks(QString &folder)
{
    while (!folder.isEmpty() && (folder.endsWith(QLatin1Char('.')) || folder.endsWith(QLatin1Char(' '))))
        folder.chop(1);
}

// Cuts whole characters until the UTF-8 form fits.
void capBytes(QString &folder, int maxBytes)
{
    while (folder.toUtf8().size() > maxBytes) {
        // A surrogate pair is one character in two units; cutting only one would leave half of it.
        const bool pair = folder.size() >= 2 && folder.back().isLowSurrogate()
                          && folder.at(folder.size() - 2).isHighSurrogate();
        folder.chop(pair ? 2 : 1);
    }
}

} // namespace

QString PrinterFolderName::of(const QString &printerName, int printerIndex)
{
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*]"));
    QString folder = printerName.trimmed();
    folder.replace(forbidden, QStringLiteral("_"));
    chopTrailingDotsAndBlanks(folder);
    capBytes(folder, MaxBytes);
    // The cut can expose a new dot or blank at the end, so the end is trimmed again.
    chopTrailingDotsAndBlanks(folder);
    // A name such as "..." is trimmed away completely; with index 3 it becomes "Imprimanta_3".
    if (folder.isEmpty())
        folder = QStringLiteral("Imprimanta_%1").arg(printerIndex);
    return folder;
}

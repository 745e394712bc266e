#include "printerfoldername.h"

#include <QRegularExpression>

QString PrinterFolderName::of(const QString &printerName, int printerIndex)
{
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*]"));
    QString folder = printerName.trimmed();
    folder.replace(forbidden, QStringLiteral("_"));
    while (!folder.isEmpty() && (folder.endsWith(QLatin1Char('.')) || folder.endsWith(QLatin1Char(' '))))
        folder.chop(1);
    if (folder.isEmpty())
        folder = QStringLiteral("Imprimanta_%1").arg(printerIndex);
    return folder;
}

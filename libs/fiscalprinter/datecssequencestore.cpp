#include "datecssequencestore.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace QOrvaneFiscalPrinter {

QString DatecsSequenceStore::directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Orvane/FiscalPrinter/DatecsSequence");
}

QString DatecsSequenceStore::fileNameFor(const QString& printerName)
{
    static const QRegularExpression disallowed(QStringLiteral("[^A-Za-z0-9_.-]+"));
    QString name = printerName.trimmed();
    name.replace(disallowed, QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("printer");
    return name + QStringLiteral(".seq");
}

QString DatecsSequenceStore::filePathFor(const QString& printerName)
{
    const QString dir = directory();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + fileNameFor(printerName);
}

int DatecsSequenceStore::reserveNext(const QString& filePath, int& sequence)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());

    QLockFile lock(filePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(StaleLockMs);
    if (!lock.tryLock(LockWaitMs)) {
        qWarning() << "Datecs sequence lock could not be acquired" << filePath;
        return -1;
    }

    bool valid = false;
    int stored = 0;
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString text = QString::fromLatin1(file.readAll()).trimmed();
        stored = text.toInt(&valid, 10);
        file.close();
    }

    int next = RestartSequence;
    if (valid && stored >= FirstSequence && stored <= LastSequence)
        next = stored == LastSequence ? FirstSequence : stored + 1;
    sequence = next;

    const QByteArray digits = QByteArray::number(next);
    QSaveFile save(filePath);
    if (!save.open(QIODevice::WriteOnly | QIODevice::Text) || save.write(digits) != digits.size()
        || !save.commit()) {
        qWarning() << "Datecs sequence file could not be updated atomically" << filePath;
        return -1;
    }
    return next;
}

} // namespace QOrvaneFiscalPrinter

#include "datecssequencestore.h"

#include <QCryptographicHash>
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

namespace {

const QString kSuffix = QStringLiteral(".seq");

QString sharedBaseFor(const QString& printerName)
{
    static const QRegularExpression disallowed(QStringLiteral("[^A-Za-z0-9_.-]+"));
    QString name = printerName.trimmed();
    name.replace(disallowed, QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("printer") : name;
}

bool isPlainName(const QString& printerName)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return plain.match(printerName).hasMatch();
}

// The file a keyed name counted in before names were keyed: "Casa 1" and "Casa_1" both used Casa_1.seq.
QString sharedFileOf(const QString& filePath)
{
    static const QRegularExpression keyed(QStringLiteral("^(.+)~[0-9a-f]{16}\\.seq$"));
    const QFileInfo info(filePath);
    const QRegularExpressionMatch match = keyed.match(info.fileName());
    return match.hasMatch() ? info.dir().filePath(match.captured(1) + kSuffix) : QString();
}

bool readStored(const QString& filePath, int& stored)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool valid = false;
    stored = QString::fromLatin1(file.readAll()).trimmed().toInt(&valid, 10);
    return valid;
}

} // namespace

QString DatecsSequenceStore::fileNameFor(const QString& printerName)
{
    // A name made only of the characters a file name keeps is its own file, as it always was. Any other
    // name is keyed by its whole text too, so that "Casa 1" and "Casa_1" never count on one file.
    if (isPlainName(printerName))
        return printerName + kSuffix;
    // "~" is outside the characters of a plain name, so a keyed file never meets a plain one.
    const QByteArray key = QCryptographicHash::hash(printerName.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return sharedBaseFor(printerName) + QLatin1Char('~') + QString::fromLatin1(key) + kSuffix;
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

    int stored = 0;
    bool valid = readStored(filePath, stored);
    // A keyed file starts where the file its name shared counted to, so that the device does not see
    // the number of its previous frame again.
    if (!QFileInfo::exists(filePath)) {
        const QString shared = sharedFileOf(filePath);
        valid = !shared.isEmpty() && readStored(shared, stored);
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

#include "orderjournal.h"

#include "apppaths.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

OrderJournal::OrderJournal(QString folder) : m_folder(std::move(folder))
{
    if (m_folder.isEmpty())
        m_folder = AppPaths::dataRoot() + QStringLiteral("/inflight");
}

QString OrderJournal::markPath(const QString &orderPath) const
{
    const QString absolute = QFileInfo(orderPath).absoluteFilePath();
    const QByteArray key = QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(key);
}

bool OrderJournal::mark(const QString &orderPath)
{
    if (!QDir().mkpath(m_folder)) {
        qWarning() << "[TQ_FILE] Cannot create the in-flight order folder" << m_folder;
        return false;
    }
    QFile file(markPath(orderPath));
    // The mark must be on disk before the first byte reaches the printer, or a crash could hide it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QFileInfo(orderPath).absoluteFilePath().toUtf8()) < 0 || !file.flush()) {
        qWarning() << "[TQ_FILE] Cannot mark the order as in flight" << orderPath;
        return false;
    }
    return true;
}

void OrderJournal::clear(const QString &orderPath)
{
    QFile::remove(markPath(orderPath));
}

bool OrderJournal::isMarked(const QString &orderPath) const
{
    return QFile::exists(markPath(orderPath));
}

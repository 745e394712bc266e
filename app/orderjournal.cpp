/*
 * Keeps one small mark file per order path, holding the path and the identity of the order's
 * content. A mark is written through to the disk by mark, removed by clear, and compared with the
 * order now under that name by isMarked. Writing and reading must agree on the layout of the
 * second line: size, modification time and hash, parted by single spaces.
 */
#include "orderjournal.h"

#include "apppaths.h"
#include "printerfilesystem.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <fcntl.h>
#include <unistd.h>

OrderJournal::Identity OrderJournal::Identity::of(const QByteArray &content, qint64 modifiedMs)
{
    return Identity{content.size(), modifiedMs, QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()};
}

OrderJournal::Identity OrderJournal::Identity::ofFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return of(file.readAll(), QFileInfo(file).lastModified().toMSecsSinceEpoch());
}

namespace {

// Syncing a file does not by itself make its name in the folder durable; on POSIX systems the
// folder needs its own fsync.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

OrderJournal::OrderJournal(QString folder)
    : m_folder(std::move(folder)), m_fileSystem(std::make_shared<PrinterFileSystem>())
{
    if (m_folder.isEmpty())
        m_folder = AppPaths::dataRoot() + QStringLiteral("/inflight");
}

void OrderJournal::setFileSystem(std::shared_ptr<PrinterFileSystem> fileSystem)
{
    // A null argument is ignored, which keeps m_fileSystem non-null; mark uses it without a test.
    if (fileSystem)
        m_fileSystem = std::move(fileSystem);
}

QString OrderJournal::markPath(const QString &orderPath) const
{
    // The absolute path gives a relative and a full spelling of one file the same mark. Hashing it
    // yields a name of fixed length without slashes.
    const QString absolute = QFileInfo(orderPath).absoluteFilePath();
    const QByteArray key = QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(key);
}

bool OrderJournal::mark(const QString &orderPath, const Identity &order)
{
    if (!QDir().mkpath(m_folder)) {
        qWarning() << "[TQ_FILE] Cannot create the in-flight order folder" << m_folder;
        return false;
    }
    QFile file(markPath(orderPath));
    const QByteArray text = QFileInfo(orderPath).absoluteFilePath().toUtf8() + '\n' + QByteArray::number(order.size) +
                            ' ' + QByteArray::number(order.modifiedMs) + ' ' + order.sha256 + '\n';
    // The mark must be on the disk before the first byte reaches the printer, or a power cut could hide
    // it: its content, and the folder entry of a new mark.
    const bool fresh = !file.exists();
    // The existence test comes before the open, which would create the file and make each mark
    // look old. An overwritten mark already has its folder entry, so only its content is synced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) < 0 ||
        !m_fileSystem->syncToDisk(file) || (fresh && !syncFolder(m_folder))) {
        qWarning() << "[TQ_FILE] Cannot mark the order as in flight" << orderPath;
        return false;
    }
    return true;
}

void OrderJournal::clear(const QString &orderPath)
{
    QFile::remove(markPath(orderPath));
}

// Tests presence only; unlike isMarked it neither compares the identity nor removes a mark.
bool OrderJournal::hasMark(const QString &orderPath) const
{
    return QFile::exists(markPath(orderPath));
}

bool OrderJournal::isMarked(const QString &orderPath, const Identity &order)
{
    QFile file(markPath(orderPath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // A mark of an older version names only the file; it is kept, as it may be the order now there.
    if (lines.size() < 2 || lines.at(1).trimmed().isEmpty())
        return true;
    const QList<QByteArray> fields = lines.at(1).trimmed().split(' ');
    // All three values must agree, so the same bytes saved again at another time count as a
    // different order.
    const bool same = fields.size() == 3 && fields.at(0).toLongLong() == order.size &&
                      fields.at(1).toLongLong() == order.modifiedMs && fields.at(2) == order.sha256;
    if (!same) {
        qInfo() << "[TQ_FILE] In-flight mark belongs to an earlier order under the same name; dropping it" << orderPath;
        // The check has a side effect: after a mismatch the mark is gone, and hasMark answers
        // false as well.
        clear(orderPath);
    }
    return same;
}

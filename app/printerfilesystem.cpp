/*
 * Replaces files through QSaveFile, which leaves the old content in place until commit succeeds,
 * and wraps renaming and syncing.
 */
#include "printerfilesystem.h"

#include <QFile>
#include <QSaveFile>

#include <unistd.h>

bool PrinterFileSystem::writeFile(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool PrinterFileSystem::rename(const QString& from, const QString& to)
{
    // QFile::rename does not overwrite: an existing target makes it return false.
    return QFile::rename(from, to);
}

bool PrinterFileSystem::syncToDisk(QFile& file)
{
    // flush must come first, as fdatasync only covers data already handed to the kernel.
    return file.flush() && ::fdatasync(file.handle()) == 0;
}

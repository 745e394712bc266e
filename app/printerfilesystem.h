#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// The few file operations of file mode that tests must be able to make fail or watch. The default
// writes answers atomically and moves order files with a plain rename.
class PrinterFileSystem
{
public:
    virtual ~PrinterFileSystem() = default;

    // Replaces the file's content as a whole (readers never see half a file); false when it could not.
    virtual bool writeFile(const QString& path, const QByteArray& content);
    virtual bool rename(const QString& from, const QString& to);
    // Puts what was written into the open file on the disk itself, not only in the kernel's cache.
    virtual bool syncToDisk(QFile& file);
};

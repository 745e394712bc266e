#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class PrinterFileSystem;

// Remembers, across a crash, which order files were handed to a printer and not yet archived. An order
// that is still marked at the next start may already have been printed, so it is never sent again.
// A mark names the order, not only its file: billing programs reuse one file name for every order, so a
// mark that does not match the file now under that name belongs to an earlier order.
class OrderJournal
{
public:
    // What tells one order from another under the same file name.
    struct Identity
    {
        qint64 size = 0;
        qint64 modifiedMs = 0;
        QByteArray sha256;
        static Identity of(const QByteArray &content, qint64 modifiedMs);
        // Of the file now at path; empty when it cannot be read.
        static Identity ofFile(const QString &path);
        bool known() const { return !sha256.isEmpty(); }
        bool operator==(const Identity &other) const = default;
    };

    // The marks live in folder; an empty folder means the data folder's "inflight" folder.
    explicit OrderJournal(QString folder = QString());
    // The file operations marks go through.
    void setFileSystem(std::shared_ptr<PrinterFileSystem> fileSystem);

    bool mark(const QString &orderPath, const Identity &order);
    void clear(const QString &orderPath);
    // True when the order now in orderPath is the marked one. A mark of another order is dropped.
    bool isMarked(const QString &orderPath, const Identity &order);
    bool hasMark(const QString &orderPath) const;

private:
    QString markPath(const QString &orderPath) const;
    QString m_folder;
    std::shared_ptr<PrinterFileSystem> m_fileSystem;
};

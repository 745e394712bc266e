#pragma once

#include <QString>

// Remembers, across a crash, which order files were handed to a printer and not yet archived. An order
// that is still marked at the next start may already have been printed, so it is never sent again.
class OrderJournal
{
public:
    // The marks live in folder; an empty folder means the data folder's "inflight" folder.
    explicit OrderJournal(QString folder = QString());

    bool mark(const QString &orderPath);
    void clear(const QString &orderPath);
    bool isMarked(const QString &orderPath) const;

private:
    QString markPath(const QString &orderPath) const;
    QString m_folder;
};

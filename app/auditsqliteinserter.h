#pragma once

#include "auditbacklog.h"

#include <QSqlDatabase>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// The audit insert through SQLite's own interface, on the connection the Qt driver opened: the text
// is bound as the UTF-8 the hash was computed over, without the Qt layer's per-value conversions.
// Only used when the SQLite library of the Qt driver is the one loaded in this process.
class AuditSqliteInserter
{
public:
    AuditSqliteInserter() = default;
    ~AuditSqliteInserter();
    AuditSqliteInserter(const AuditSqliteInserter &) = delete;
    AuditSqliteInserter &operator=(const AuditSqliteInserter &) = delete;

    // False when the direct interface cannot be used; the caller then binds through Qt.
    bool prepare(const QSqlDatabase &db, const QString &sql);
    // On failure, error and code (SQLite's primary result code) say why.
    bool insert(const AuditBacklog::Row &row, const QString &previousHash, const QString &hash, QString *error,
                int *code);
    // The id the last successful insert got.
    qint64 lastInsertId() const;
    void reset();
    void release();

    // Closing the last connection to a file removes its -wal and -shm by name; once the file at the
    // path is another one, those names are that file's, so they must be left alone.
    static bool keepJournalOnClose(const QSqlDatabase &db);

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

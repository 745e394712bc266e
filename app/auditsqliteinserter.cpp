/*
 * Runs the prepared audit insert directly through SQLite's C functions on a connection that Qt
 * opened and still owns. The functions are looked up once in the SQLite library already loaded,
 * and the raw connection is taken from the Qt driver's handle. The order is prepare, then any
 * number of inserts, then release before Qt closes the connection. If the library, a function or
 * the handle cannot be had, prepare returns false and leaves no statement behind.
 */
#include "auditsqliteinserter.h"

#include <QMetaType>
#include <QSqlDriver>
#include <QVariant>

#include <dlfcn.h>
#include <sqlite3.h>

namespace {

// The decltype members take their signatures from sqlite3.h, so a call through them is
// type-checked without linking to the library. The flag ok is set only when all twelve functions
// were found.
struct SqliteApi
{
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_bind_text) bindText = nullptr;
    decltype(&sqlite3_bind_int64) bindInt64 = nullptr;
    decltype(&sqlite3_bind_double) bindDouble = nullptr;
    decltype(&sqlite3_bind_null) bindNull = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_errcode) errcode = nullptr;
    decltype(&sqlite3_file_control) fileControl = nullptr;
    decltype(&sqlite3_last_insert_rowid) lastInsertRowid = nullptr;
    bool ok = false;
};

// Resolved from the library already in the process: the Qt driver's own copy, never a second one.
const SqliteApi &api()
{
    // Resolved once per process, and a failure is kept too: the first call has to come after the
    // Qt driver has loaded SQLite, or ok stays false for good.
    static const SqliteApi resolved = [] {
        SqliteApi a;
        void *library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return a;
        a.prepare = reinterpret_cast<decltype(a.prepare)>(dlsym(library, "sqlite3_prepare_v2"));
        a.bindText = reinterpret_cast<decltype(a.bindText)>(dlsym(library, "sqlite3_bind_text"));
        a.bindInt64 = reinterpret_cast<decltype(a.bindInt64)>(dlsym(library, "sqlite3_bind_int64"));
        a.bindDouble = reinterpret_cast<decltype(a.bindDouble)>(dlsym(library, "sqlite3_bind_double"));
        a.bindNull = reinterpret_cast<decltype(a.bindNull)>(dlsym(library, "sqlite3_bind_null"));
        a.step = reinterpret_cast<decltype(a.step)>(dlsym(library, "sqlite3_step"));
        a.reset = reinterpret_cast<decltype(a.reset)>(dlsym(library, "sqlite3_reset"));
        a.finalize = reinterpret_cast<decltype(a.finalize)>(dlsym(library, "sqlite3_finalize"));
        a.errmsg = reinterpret_cast<decltype(a.errmsg)>(dlsym(library, "sqlite3_errmsg"));
        a.errcode = reinterpret_cast<decltype(a.errcode)>(dlsym(library, "sqlite3_errcode"));
        a.fileControl = reinterpret_cast<decltype(a.fileControl)>(dlsym(library, "sqlite3_file_control"));
        a.lastInsertRowid =
            reinterpret_cast<decltype(a.lastInsertRowid)>(dlsym(library, "sqlite3_last_insert_rowid"));
        a.ok = a.prepare && a.bindText && a.bindInt64 && a.bindDouble && a.bindNull && a.step && a.reset
               && a.finalize && a.errmsg && a.errcode && a.fileControl && a.lastInsertRowid;
        // The reference taken by dlopen keeps the library loaded for the life of the process.
        return a;
    }();
    return resolved;
}

sqlite3 *connectionOf(const QSqlDatabase &db)
{
    if (!api().ok || !db.isOpen() || !db.driver())
        return nullptr;
    // The driver hands out its sqlite3* inside a QVariant. The type name is checked before the
    // cast, and constData points at the stored pointer, hence the second dereference.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

AuditSqliteInserter::~AuditSqliteInserter()
{
    release();
}

bool AuditSqliteInserter::prepare(const QSqlDatabase &db, const QString &sql)
{
    release();
    sqlite3 *connection = connectionOf(db);
    if (!connection)
        return false;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (api().prepare(connection, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        if (statement)
            api().finalize(statement);
        return false;
    }
    m_db = connection;
    m_statement = statement;
    return true;
}

// Needs an earlier successful prepare. Parameters 1 to 18 are the row's values, 19 the previous
// hash and 20 the row's own hash.
bool AuditSqliteInserter::insert(const AuditBacklog::Row &row, const QString &previousHash, const QString &hash,
                                 QString *error, int *code)
{
    const SqliteApi &a = api();
    int rc = SQLITE_OK;
    for (int i = 0; i < 18 && rc == SQLITE_OK; ++i) {
        const QVariant &value = row.values.at(i);
        const int index = i + 1;
        if (value.isNull()) {
            rc = a.bindNull(m_statement, index);
            continue;
        }
        switch (value.typeId()) {
        case QMetaType::LongLong:
            rc = a.bindInt64(m_statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = a.bindDouble(m_statement, index, value.toDouble());
            break;
        // Text is bound as a slice of hashInput: the first column starts at byte 1, after its
        // separator. SQLITE_STATIC means SQLite keeps no copy, so the row must outlive the step.
        default:
            if (row.textLength[i] < 0)
                rc = a.bindNull(m_statement, index);
            else
                rc = a.bindText(m_statement, index, row.hashInput.constData() + row.textStart[i], row.textLength[i],
                                SQLITE_STATIC);
            break;
        }
    }
    // Both buffers are locals of the whole function because SQLite reads them during the step
    // below.
    const QByteArray previous = previousHash.toUtf8();
    const QByteArray own = hash.toLatin1();
    if (rc == SQLITE_OK)
        rc = previousHash.isNull() ? a.bindNull(m_statement, 19)
                                   : a.bindText(m_statement, 19, previous.constData(), int(previous.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK)
        rc = a.bindText(m_statement, 20, own.constData(), int(own.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK)
        rc = a.step(m_statement);
    // An INSERT yields no rows, so SQLITE_DONE is its success code.
    const bool ok = rc == SQLITE_DONE;
    // Message and code are read before the reset, while they still describe the failed call.
    if (!ok && error)
        *error = QString::fromUtf8(a.errmsg(m_db));
    // The low byte is the primary code: an extended code such as 778 becomes 10, SQLITE_IOERR.
    if (!ok && code)
        *code = a.errcode(m_db) & 0xff;
    a.reset(m_statement);
    return ok;
}

qint64 AuditSqliteInserter::lastInsertId() const
{
    return m_db ? qint64(api().lastInsertRowid(m_db)) : 0;
}

void AuditSqliteInserter::reset()
{
    if (m_statement)
        api().reset(m_statement);
}

// The statement has to be finalized while its connection is open, since an unfinalized one keeps
// SQLite from closing it fully. The connection itself is only forgotten here, because Qt closes
// it.
void AuditSqliteInserter::release()
{
    if (m_statement)
        api().finalize(m_statement);
    m_statement = nullptr;
    m_db = nullptr;
}

// The setting belongs to this one connection, so it has to be made before that connection is
// closed.
bool AuditSqliteInserter::keepJournalOnClose(const QSqlDatabase &db)
{
    sqlite3 *connection = connectionOf(db);
    if (!connection)
        return false;
    int persist = 1;
    return api().fileControl(connection, "main", SQLITE_FCNTL_PERSIST_WAL, &persist) == SQLITE_OK;
}

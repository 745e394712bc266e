/*
 * Writes audit rows to an SQLite file, each hashed together with the hash of the row before it,
 * and answers page, count and detail queries over the same connection. Opening runs from
 * initialize or the retry timer through open and writeWhatWaited to the ready state; from then on
 * write and drain move rows out of the shared backlog through writeBatch, writeOneBatch and
 * commitRows. Outside shutdown, a failed open or write ends in failed, which plans the next try.
 * Before a batch, the file at the path is compared with what was last known of it, so that a
 * replaced or changed file is reopened and noted in the log. At shutdown, finish writes what it
 * can until a deadline and discards the rest.
 */
#include "auditworker.h"

#include "auditservice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cmath>
#include <limits>

#include <sys/stat.h>

namespace {

// The first 18 placeholders follow dataColumns(), then come previous_hash and event_hash. Both
// insert paths bind by position, so the order here, in dataColumns() and in commitRows must change
// together.
const QString kInsertSql = QStringLiteral(
    "INSERT INTO audit_events (timestamp_utc,session_id,correlation_id,printer_uuid,printer_name,"
    "operation_id,request_id,origin,category,action,status,summary,duration_ms,endpoint,request_json,"
    "command_json,response_json,details_json,previous_hash,event_hash) "
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

// Run at each open, which IF NOT EXISTS makes harmless for an existing file. The column order is
// compared with tableColumns(), so changing a column here makes existing files count as foreign
// and be set aside. AUTOINCREMENT keeps ids rising without reuse, which the incremental count and
// the last-row check build on.
const QStringList kSchema = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS audit_events ("
                   "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   "timestamp_utc TEXT NOT NULL,"
                   "session_id TEXT NOT NULL,"
                   "correlation_id TEXT,"
                   "printer_uuid TEXT,"
                   "printer_name TEXT,"
                   "operation_id INTEGER,"
                   "request_id INTEGER,"
                   "origin TEXT,"
                   "category TEXT NOT NULL,"
                   "action TEXT NOT NULL,"
                   "status TEXT NOT NULL,"
                   "summary TEXT,"
                   "duration_ms INTEGER,"
                   "endpoint TEXT,"
                   "request_json TEXT,"
                   "command_json TEXT,"
                   "response_json TEXT,"
                   "details_json TEXT,"
                   "previous_hash TEXT,"
                   "event_hash TEXT NOT NULL)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_time ON audit_events (timestamp_utc DESC)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_time_id ON audit_events (timestamp_utc DESC, id DESC)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_printer ON audit_events (printer_uuid, timestamp_utc DESC)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_printer_time_id ON audit_events (printer_uuid, timestamp_utc DESC, id DESC)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_correlation ON audit_events (correlation_id, timestamp_utc)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_status ON audit_events (status, timestamp_utc DESC)"),
};

bool isIntegerColumn(const QString &column)
{
    return column == QLatin1String("operation_id") || column == QLatin1String("request_id")
           || column == QLatin1String("duration_ms");
}

// The null keeps the column's type, so that Qt binds a null integer or a null text rather than an
// invalid value.
QVariant typedNull(bool integer)
{
    return integer ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(QMetaType(QMetaType::QString));
}

// In Qt 6 a QVariant holding a null QString or QByteArray is not null itself, so the contained
// value is tested too. An empty but non-null text is not null here and is stored as text.
bool isNullValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() == QMetaType::QString)
        return value.toString().isNull();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().isNull();
    return false;
}

// For example 3.0 becomes the integer 3, 2.5 stays a double, and an infinity becomes text.
QVariant fromDouble(double d)
{
    // A REAL column value reads back through QVariant::toString in its shortest form; integral values
    // are stored as integers so that they read back in decimal without a fraction.
    if (!std::isfinite(d))
        return QString::number(d);
    // The upper bound is exclusive because 2^63 no longer fits a qlonglong, while -2^63 just does;
    // a cast outside that range is undefined.
    if (std::floor(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
        return QVariant(qlonglong(d));
    return QVariant(d);
}

// Brings a value to the form in which the column will hold it: integer, double, text or typed
// null. The hash is computed over this form, so it has to read back from the database as the same
// text.
QVariant normalizedInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(qlonglong(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        return QVariant(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        // SQLite integers are signed 64-bit: the stored form of a larger value is its two's complement.
        return QVariant(static_cast<qlonglong>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    default:
        break;
    }
    // Other types go through their text, tried as signed, then unsigned, then floating point: " 42
    // " gives 42, "1e3" gives 1000 and "abc" stays text.
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return typedNull(true);
    bool ok = false;
    const qlonglong asSigned = text.toLongLong(&ok);
    if (ok)
        return QVariant(asSigned);
    // Reached only by values above the signed range; 18446744073709551615 is stored as -1, as the
    // unsigned types above are.
    const qulonglong asUnsigned = text.toULongLong(&ok);
    if (ok)
        return QVariant(static_cast<qlonglong>(asUnsigned));
    // Texts that parse as infinity or NaN are kept as text.
    const double asDouble = text.toDouble(&ok);
    if (ok && std::isfinite(asDouble))
        return fromDouble(asDouble);
    return QVariant(text);
}


// Reduces an extended SQLite code to its primary one, so that it can be compared with SQLITE_FULL
// and the like. The result is 0 when the driver gives no number.
int sqliteCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : 0;
}

// Fixed width with the largest unit first, so comparing two of these texts compares their times;
// the timestamp conditions in the queries rely on that.
QString nowUtc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The result is ignored: on some errors, such as a full disk, SQLite may have rolled back by
// itself, and this statement then simply fails.
void rollback(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("ROLLBACK"));
}

} // namespace

AuditWorker::AuditWorker(QObject *parent)
    : QObject(parent)
{
}

AuditWorker::~AuditWorker()
{
    close();
}

// The order matters: dataColumns() and tableColumns() are cut out of this list by position.
// previous_hash is left out here and added by tableColumns().
const QStringList &AuditWorker::storeColumns()
{
    static const QStringList columns = {
        QStringLiteral("id"), QStringLiteral("timestamp_utc"), QStringLiteral("session_id"),
        QStringLiteral("correlation_id"), QStringLiteral("printer_uuid"), QStringLiteral("printer_name"),
        QStringLiteral("operation_id"), QStringLiteral("request_id"), QStringLiteral("origin"),
        QStringLiteral("category"), QStringLiteral("action"), QStringLiteral("status"),
        QStringLiteral("summary"), QStringLiteral("duration_ms"), QStringLiteral("endpoint"),
        QStringLiteral("request_json"), QStringLiteral("command_json"), QStringLiteral("response_json"),
        QStringLiteral("details_json"), QStringLiteral("event_hash")};
    return columns;
}

// The 18 columns between id and event_hash, from timestamp_utc to details_json. Their order is
// also the order in which values enter the hash, so moving one changes every hash computed
// afterwards.
const QStringList &AuditWorker::dataColumns()
{
    static const QStringList columns = storeColumns().mid(1, 18);
    return columns;
}

// What a page of the list reads: the stored columns without the four JSON texts, which can be long
// and are fetched by details() for one event.
const QStringList &AuditWorker::listColumns()
{
    static const QStringList columns = {
        QStringLiteral("id"), QStringLiteral("timestamp_utc"), QStringLiteral("session_id"),
        QStringLiteral("correlation_id"), QStringLiteral("printer_uuid"), QStringLiteral("printer_name"),
        QStringLiteral("operation_id"), QStringLiteral("request_id"), QStringLiteral("origin"),
        QStringLiteral("category"), QStringLiteral("action"), QStringLiteral("status"),
        QStringLiteral("summary"), QStringLiteral("duration_ms"), QStringLiteral("endpoint"),
        QStringLiteral("event_hash")};
    return columns;
}

// The 21 columns in the order of the CREATE TABLE statement, with previous_hash before event_hash.
// inspectFile compares a file's columns with exactly this list.
const QStringList &AuditWorker::tableColumns()
{
    static const QStringList columns = storeColumns().mid(0, 19)
                                       + QStringList{QStringLiteral("previous_hash"), QStringLiteral("event_hash")};
    return columns;
}

// Hashing and storing both use what this returns, so that a stored row can be hashed again to the
// same result. Text columns take the value's text form whatever its type.
QVariant AuditWorker::normalizedValue(const QString &column, const QVariant &value)
{
    const bool integer = isIntegerColumn(column);
    if (isNullValue(value)) {
        // status is NOT NULL; a caller's null status is kept as the empty text it reads as.
        if (column == QLatin1String("status"))
            return QVariant(QStringLiteral(""));
        return typedNull(integer);
    }
    if (integer)
        return normalizedInteger(value);
    return QVariant(value.toString());
}

// Builds the hash input and the values to bind in one pass. Each column adds the byte 0x1f and
// then its text. For the values "ab", null and "c" the starts are 1, 4 and 5 and the lengths 2, -1
// and 1.
AuditBacklog::Row AuditWorker::prepareRow(const QVariantMap &event)
{
    AuditBacklog::Row row;
    row.values.reserve(18);
    row.hashInput.reserve(512);
    const QStringList &columns = dataColumns();
    for (int i = 0; i < columns.size(); ++i) {
        QVariant value = normalizedValue(columns.at(i), event.value(columns.at(i)));
        row.hashInput.append('\x1f');
        row.textStart[i] = int(row.hashInput.size());
        row.textLength[i] = -1;
        // A null adds only its separator. A number adds its decimal text to the hash but keeps the
        // length -1, because it is bound by its type and not as a slice of the text.
        if (!isNullValue(value)) {
            row.hashInput.append(value.toString().toUtf8());
            if (value.typeId() == QMetaType::QString)
                row.textLength[i] = int(row.hashInput.size()) - row.textStart[i];
        }
        row.values.append(std::move(value));
    }
    return row;
}

namespace {

// SHA-256 over the previous hash followed by the row's input, as 64 hex digits. The first row of a
// table has a null previous hash, which adds no bytes. Since each hash feeds the next, a changed
// row no longer fits the rows after it.
QString hashAfter(const QString &previousHash, const QByteArray &hashInput)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previousHash.toUtf8());
    hash.addData(hashInput);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

// The same result as hashAfter, starting from an unprepared event; the two have to hash the same
// bytes in the same order.
QString AuditWorker::chainHash(const QString &previousHash, const QVariantMap &event)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previousHash.toUtf8());
    hash.addData(prepareRow(event).hashInput);
    return QString::fromLatin1(hash.result().toHex());
}

// Has to come before initialize, which otherwise creates a backlog of its own that nobody else
// shares.
void AuditWorker::setBacklog(std::shared_ptr<AuditBacklog> backlog)
{
    m_backlog = std::move(backlog);
}

void AuditWorker::setTiming(const AuditStoreTiming &timing)
{
    m_timing = timing;
}

bool AuditWorker::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

// Makes the first attempt to open at once. The batch size starts at the configured value but at
// least 1, since a batch of no rows would make no progress.
void AuditWorker::initialize(QString path)
{
    m_path = path;
    m_batchRows = qMax(1, m_timing.batchRows);
    if (!m_backlog)
        m_backlog = std::make_shared<AuditBacklog>(AuditService::PendingLimit, AuditService::newCorrelationId());
    // Created once and kept, so that a repeated call does not connect a second timer to retry.
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &QTimer::timeout, this, &AuditWorker::retry);
    }
    retry();
}

// One complete attempt: open the file, then write what has waited. Both initialize and the timer
// come here, and a timeout that arrives after finish has begun does nothing.
void AuditWorker::retry()
{
    if (m_closing)
        return;
    QString error;
    QString notice;
    if (!open(&error, &notice)) {
        failed(error);
        return;
    }
    becomeReady(notice);
}

// Leaves the object without a connection, also when there was none. m_lastKnown, m_lastOpened and
// m_checkedIdentity are kept on purpose: the next open uses them to recognise a replaced file and
// to skip a repeated check.
void AuditWorker::closeConnection()
{
    // Closing writes this connection's journal into the file at the path: one changed in place meanwhile
    // is moved out of its way first.
    if (isOpen() && fileIsStillOurs()) {
        QString ignored;
        if (checkInPlace(&ignored) == InPlace::Changed)
            setChangedFileApart(&ignored);
    }
    // All statements go before the connection, since an open statement would keep SQLite from
    // closing it fully.
    m_direct.release();
    m_useDirect = false;
    m_insert.reset();
    m_newestRow.reset();
    m_rowHash.reset();
    if (m_db.isValid() && m_db.isOpen()) {
        // With another file at the path, the journal names there belong to that file, and closing
        // must not delete them.
        if (!fileIsStillOurs())
            AuditSqliteInserter::keepJournalOnClose(m_db);
        m_db.close();
    }
    // Qt requires that no QSqlDatabase object still refers to the connection when removeDatabase
    // is called, so the member is emptied first.
    m_db = QSqlDatabase();
    if (!m_connectionName.isEmpty()) {
        QSqlDatabase::removeDatabase(m_connectionName);
        m_connectionName.clear();
    }
    m_identity = FileIdentity();
    // The cached count belongs to the file just closed; the next file needs a full count.
    m_countKey.clear();
}

AuditWorker::FileIdentity AuditWorker::identityOf(const QString &path)
{
    return stampOf(path).identity;
}

// A path that cannot be read leaves the default stamp, whose identity does not exist. Times are
// joined into nanoseconds: 5 seconds and 7 nanoseconds give 5000000007.
AuditWorker::FileStamp AuditWorker::stampOf(const QString &path)
{
    FileStamp stamp;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        stamp.identity = {quint64(info.st_dev), quint64(info.st_ino), true};
        stamp.size = qint64(info.st_size);
        stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        stamp.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    }
    return stamp;
}

// Missing parents get the usual permissions, while the last folder is created for the owner alone.
// A folder that already exists is left as it is.
bool AuditWorker::makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QFileInfo info(folder);
    return QDir().mkpath(info.absolutePath())
           && QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Compares device and inode, so it notices a deleted or replaced file but not one rewritten in
// place, which is left to checkInPlace. False while no file is open.
bool AuditWorker::fileIsStillOurs() const
{
    return m_identity.exists && identityOf(m_path) == m_identity;
}

// A negative time becomes 0, with which SQLite does not wait for a lock at all.
void AuditWorker::setBusyTimeout(int ms)
{
    QSqlQuery pragma(m_db);
    pragma.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(qMax(0, ms)));
}

// Only reads, so that a file which turns out to be foreign is still as it was found. Columns and
// failure are filled for the caller's message.
AuditWorker::FileState AuditWorker::inspectFile(QStringList *columns, Failure *failure)
{
    // Separates a damaged file or one that is no database, which can be set aside, from a fault
    // such as a lock, after which the same file is tried again later.
    const auto fault = [failure](const QSqlQuery &q) {
        failure->text = q.lastError().text();
        failure->code = sqliteCode(q.lastError());
        return failure->code == SQLITE_NOTADB || failure->code == SQLITE_CORRUPT ? FileState::Unreadable
                                                                                        : FileState::Failed;
    };
    {
        QSqlQuery info(m_db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(audit_events)")))
            return fault(info);
        // Column 1 of table_info is the column's name; lower case makes the comparison independent
        // of how the table was written.
        while (info.next())
            *columns << info.value(1).toString().toLower();
    }
    // No columns means that the table does not exist yet, which is fine because createSchema will
    // add it. Otherwise names and order must both match.
    if (!columns->isEmpty() && *columns != tableColumns())
        return FileState::Foreign;
    // Once per file and run: the check reads every page, which a large log makes slow.
    if (QFileInfo(m_path).size() > 0 && !(m_identity == m_checkedIdentity)) {
        QSqlQuery check(m_db);
        if (!check.exec(QStringLiteral("PRAGMA quick_check")))
            return fault(check);
        const QString verdict = check.next() ? check.value(0).toString() : QString();
        if (verdict != QLatin1String("ok")) {
            failure->text = verdict;
            return FileState::Unreadable;
        }
        // Remembered only after a clean verdict, so a file that failed the check is checked again
        // at the next open.
        m_checkedIdentity = m_identity;
    }
    return FileState::Usable;
}

// Opens a usable file, prepares it for writing, and finds out whether it still is the log written
// before. Only the last lines update m_lastKnown and its companions, so an attempt that fails
// earlier leaves the knowledge of the old file for the next one.
bool AuditWorker::open(QString *error, QString *notice)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    // A folder removed under the store is made again; the new file in it says what went with the old one.
    const bool folderMade = m_lastOpened.exists && !QFileInfo(folder).isDir();
    if (!makeFolder(folder)) {
        *error = tr("Dosarul de audit nu poate fi creat: %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    bool replaced = false;
    if (!openUsableFile(folderMade, &replaced, error, notice))
        return false;
    applyPragmas();
    if (!createSchema(error) || !prepareQueries(error))
        return false;
    // False is no error: commitRows then binds through Qt with the query prepared above.
    m_useDirect = m_direct.prepare(m_db, kInsertSql);

    // The file may also have lost the last row known while keeping its inode, as when it is emptied
    // while the store retries.
    Failure failure;
    // Only a definite Lacks counts as replaced; a lookup that failed for another reason does not.
    if (!replaced && m_lastKnown.id > 0)
        replaced = holdsLastKnown(*m_rowHash, &failure) == Holding::Lacks;
    // Has to run before m_lastKnown is overwritten below, because the notice reports the old last
    // row and counts what is missing from it.
    if (replaced) {
        noteReplacedFile(notice, folderMade);
        m_replacedWhileOpen = false;
    }
    // An empty table gives id 0, and with it the checks for the last known row are skipped.
    KnownRow newest;
    readNewest(&newest, &failure);
    m_lastKnown = newest;
    m_lastOpened = m_identity;
    m_checkedStamp = stampOf(m_path);
    return true;
}

// Opens the file, setting aside once a file of another program or version, or one SQLite cannot read.
bool AuditWorker::openUsableFile(bool folderMade, bool *replaced, QString *error, QString *notice)
{
    // Two rounds at most: the first may move an unusable file away, and the second then has to
    // find a usable one or the open fails.
    for (int attempt = 0;; ++attempt) {
        closeConnection();
        // Connection names are global to the process in Qt, so each connection gets a new one.
        m_connectionName = QStringLiteral("TallomerAudit-%1").arg(AuditService::newCorrelationId());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setDatabaseName(m_path);
        if (!m_db.open()) {
            *error = tr("Baza de audit nu poate fi deschisă: %1").arg(m_db.lastError().text());
            return false;
        }
        // Taken after the open because opening creates a missing file.
        m_identity = identityOf(m_path);
        // Another file than the one this run wrote to last, and not one it made itself. A new file
        // may get the inode of a deleted one, so a replacement seen while open is passed in.
        if (attempt == 0)
            *replaced = m_replacedWhileOpen || folderMade || (m_lastOpened.exists && !(m_identity == m_lastOpened));
        // Read before anything writes to the file: a file of another program or version is kept as it is.
        QStringList columns;
        Failure failure;
        const FileState state = inspectFile(&columns, &failure);
        if (state == FileState::Usable)
            return true;
        // A passing fault leaves the file in place, and the caller tries again later.
        if (state == FileState::Failed) {
            *error = tr("Baza de audit nu poate fi deschisă: %1").arg(failure.text);
            return false;
        }
        const QString found = columns.join(QLatin1Char(','));
        QString movedTo;
        // The order of the two tests matters: on the second round nothing more is moved.
        // setForeignFileAside also closes the connection, and the next round opens a new one.
        if (attempt > 0 || !setForeignFileAside(&movedTo)) {
            if (state == FileState::Unreadable)
                *error = tr("Baza de audit nu poate fi citită (%1), iar fișierul %2 nu poate fi mutat deoparte")
                             .arg(failure.text, QDir::toNativeSeparators(m_path));
            else if (attempt > 0)
                *error = tr("Schema audit invalidă: %1").arg(tr("tabelul audit_events are alte coloane (%1)").arg(found));
            else
                *error = tr("Schema audit invalidă: %1")
                             .arg(tr("fișierul %1 are alte coloane și nu poate fi mutat deoparte")
                                      .arg(QDir::toNativeSeparators(m_path)));
            return false;
        }
        if (state == FileState::Unreadable)
            *notice = tr("Baza de audit nu poate fi citită (%1); fișierul a fost păstrat ca %2, iar jurnalul "
                         "continuă într-un fișier nou.")
                          .arg(failure.text, QDir::toNativeSeparators(movedTo));
        else
            *notice = tr("Schema audit invalidă: %1")
                          .arg(tr("tabelul audit_events are alte coloane (%1); fișierul a fost păstrat ca %2, "
                                  "iar jurnalul continuă într-un fișier nou.")
                                   .arg(found, QDir::toNativeSeparators(movedTo)));
        qWarning("[AUDIT] %s", qUtf8Printable(*notice));
        QJsonObject details;
        details.insert(QStringLiteral("previousFile"), QDir::toNativeSeparators(movedTo));
        // Kept until a batch has committed it, so the new file records where the old one went even
        // if the first writes fail.
        m_notices << replacedEvent(*notice, details);
    }
}

// In WAL mode readers and the writer do not block each other. With synchronous=NORMAL a power cut
// may cost the last commits but does not damage the file. When the page limit is reached SQLite
// reports SQLITE_FULL, so it is handled like a full disk.
void AuditWorker::applyPragmas()
{
    QSqlQuery pragma(m_db);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    pragma.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(m_timing.busyTimeoutMs));
    pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    if (m_timing.maxPageCount > 0)
        pragma.exec(QStringLiteral("PRAGMA max_page_count=%1").arg(m_timing.maxPageCount));
}

// Each statement commits by itself; after a failure halfway, the next open goes through the list
// again and skips what exists.
bool AuditWorker::createSchema(QString *error)
{
    for (const QString &statement : kSchema) {
        QSqlQuery q(m_db);
        if (!q.exec(statement)) {
            *error = tr("Schema audit invalidă: %1").arg(q.lastError().text());
            return false;
        }
    }
    return true;
}

// The three statements live as long as the connection. The Qt insert is prepared even when the
// direct one will be used, since whether that works is known only later.
bool AuditWorker::prepareQueries(QString *error)
{
    m_insert = std::make_unique<QSqlQuery>(m_db);
    m_newestRow = std::make_unique<QSqlQuery>(m_db);
    // Forward-only results spare Qt from caching rows that are read once.
    m_newestRow->setForwardOnly(true);
    m_rowHash = std::make_unique<QSqlQuery>(m_db);
    m_rowHash->setForwardOnly(true);
    if (m_insert->prepare(kInsertSql)
        && m_newestRow->prepare(
            QStringLiteral("SELECT id,event_hash,timestamp_utc FROM audit_events ORDER BY id DESC LIMIT 1"))
        && m_rowHash->prepare(QStringLiteral("SELECT event_hash FROM audit_events WHERE id=?")))
        return true;
    QString text = m_insert->lastError().text();
    for (const QSqlQuery *q : {m_newestRow.get(), m_rowHash.get()}) {
        if (q->lastError().isValid())
            text = q->lastError().text();
    }
    // All three are dropped together, so that a null m_rowHash tells checkInPlace that there is
    // nothing to compare with.
    m_insert.reset();
    m_newestRow.reset();
    m_rowHash.reset();
    *error = tr("Schema audit invalidă: %1").arg(text);
    return false;
}

// An empty table is a success with an empty row: id 0 and a null hash, with which the chain
// starts.
bool AuditWorker::readNewest(KnownRow *row, Failure *failure)
{
    *row = KnownRow();
    QSqlQuery &q = *m_newestRow;
    if (!q.exec()) {
        failure->text = q.lastError().text();
        failure->code = sqliteCode(q.lastError());
        return false;
    }
    if (q.next())
        *row = {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    // Ends the read. A statement left open would keep its view of the database and could hold up a
    // checkpoint.
    q.finish();
    return true;
}

// Looks the last known id up and compares its hash, since another file may well have a row with
// the same id. The lookup must already be prepared with one placeholder for the id, and may belong
// to this connection or another.
AuditWorker::Holding AuditWorker::holdsLastKnown(QSqlQuery &lookup, Failure *failure) const
{
    lookup.bindValue(0, m_lastKnown.id);
    if (!lookup.exec()) {
        failure->text = lookup.lastError().text();
        failure->code = sqliteCode(lookup.lastError());
        // A file that is no database, or no longer a sound one, holds nothing.
        return failure->code == SQLITE_NOTADB || failure->code == SQLITE_CORRUPT ? Holding::Lacks : Holding::Unknown;
    }
    const bool holds = lookup.next() && lookup.value(0).toString() == m_lastKnown.hash;
    lookup.finish();
    return holds ? Holding::Holds : Holding::Lacks;
}

// Estimates how many rows known before are gone. With 100 as the last known id: a replacement
// notice at id 41 gives 100 - 40 = 60, a file ending at id 70 gives 30, and an empty one gives
// 100. A file that reaches id 100 with another row there also gives 100.
qint64 AuditWorker::missingRows()
{
    const KnownRow known = m_lastKnown;
    Failure failure;
    if (known.id <= 0 || holdsLastKnown(*m_rowHash, &failure) == Holding::Holds)
        return 0;
    // Rows from another writer's notice of this same change on were written after it, never known here.
    QSqlQuery q(m_db);
    // The action text has to match the one in replacedEvent. The timestamp condition leaves out
    // notices from before the last known row, which speak of earlier changes.
    q.prepare(QStringLiteral("SELECT MIN(id) FROM audit_events WHERE action='audit.store.replaced' AND id<=? "
                             "AND timestamp_utc>?"));
    q.addBindValue(known.id);
    q.addBindValue(known.timestamp);
    if (q.exec() && q.next() && !q.value(0).isNull())
        return known.id - (q.value(0).toLongLong() - 1);
    // A file that ends before the last known row is taken for an older state of the same file; one that
    // goes past it with another row there holds none of the rows known.
    KnownRow newest;
    if (!readNewest(&newest, &failure) || newest.id >= known.id)
        return known.id;
    return known.id - newest.id;
}

// Returns with the connection closed whether or not the move worked. On false, the file is still
// at its path.
bool AuditWorker::setForeignFileAside(QString *movedTo)
{
    // Closing would remove the journal files of a file that only needed reading: they go aside with it.
    AuditSqliteInserter::keepJournalOnClose(m_db);
    closeConnection();
    const QFileInfo info(m_path);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target;
    // A number is added only when the name is taken: log.db becomes log-foreign-<stamp>.db, then
    // log-foreign-<stamp>-1.db, so that an earlier file is not overwritten.
    for (int n = 0;; ++n) {
        target = info.dir().filePath(QStringLiteral("%1-foreign-%2%3.%4")
                                         .arg(info.completeBaseName(), stamp,
                                              n ? QStringLiteral("-%1").arg(n) : QString(), info.suffix()));
        if (!QFileInfo::exists(target))
            break;
    }
    if (!QFile::rename(m_path, target))
        return false;
    // The journal files belong to the old file and must keep its name.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        // Moved only after the database itself, so that a failed move does not separate the file
        // from its journal.
        const QString companion = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            QFile::rename(companion, target + QLatin1String(suffix));
    }
    *movedTo = target;
    return true;
}

// Built anew for each attempt, so that count and time are those of the batch that finally commits
// it.
QVariantMap AuditWorker::lossEvent(const AuditBacklog::Loss &loss) const
{
    QJsonObject details;
    details.insert(QStringLiteral("lost"), loss.count);
    details.insert(QStringLiteral("firstLost"), loss.firstTimestamp);
    details.insert(QStringLiteral("lastLost"), loss.lastTimestamp);
    return {
        {QStringLiteral("timestamp_utc"), nowUtc()},
        {QStringLiteral("session_id"), m_backlog->sessionId()},
        {QStringLiteral("category"), QStringLiteral("application")},
        {QStringLiteral("action"), QStringLiteral("audit.events.lost")},
        {QStringLiteral("status"), QStringLiteral("error")},
        {QStringLiteral("summary"), tr("Evenimente de audit pierdute: %1.").arg(loss.count)},
        {QStringLiteral("details_json"), AuditService::compactJson(QJsonDocument(details))},
    };
}

// missingRows searches for this action text, so the two must stay the same.
QVariantMap AuditWorker::replacedEvent(const QString &message, const QJsonObject &details) const
{
    return {
        {QStringLiteral("timestamp_utc"), nowUtc()},
        {QStringLiteral("session_id"), m_backlog->sessionId()},
        {QStringLiteral("category"), QStringLiteral("application")},
        {QStringLiteral("action"), QStringLiteral("audit.store.replaced")},
        {QStringLiteral("status"), QStringLiteral("warning")},
        {QStringLiteral("summary"), message},
        {QStringLiteral("details_json"), AuditService::compactJson(QJsonDocument(details))},
    };
}

// The flag is set because a new file can get the inode of the deleted one and would then look like
// the old file. open clears it only after noting the replacement, so it survives failed attempts
// and their retries.
bool AuditWorker::reopenReplacedFile(QString *error)
{
    closeConnection();
    m_replacedWhileOpen = true;
    QString notice;
    if (!open(error, &notice))
        return false;
    emit stateChanged(true, notice);
    return true;
}

// Reads m_lastKnown and asks the current connection what it holds, so it has to be called with the
// new file open and before m_lastKnown is updated.
void AuditWorker::noteReplacedFile(QString *notice, bool folderMade)
{
    const QString path = QDir::toNativeSeparators(m_path);
    const qint64 missing = missingRows();
    QString text;
    if (folderMade) {
        qWarning("[AUDIT] the audit folder %s was removed under the store and is made again: %lld rows written "
                 "before are missing",
                 qUtf8Printable(QDir::toNativeSeparators(QFileInfo(m_path).absolutePath())),
                 static_cast<long long>(missing));
        text = tr("Dosarul de audit %1 a fost șters în timpul rulării și a fost creat din nou; lipsesc %2 "
                  "evenimente salvate deja. Jurnalul continuă într-un fișier nou.")
                   .arg(QDir::toNativeSeparators(QFileInfo(m_path).absolutePath()))
                   .arg(missing);
    } else {
        qWarning("[AUDIT] the audit file %s was replaced or removed under the store, or changed in place: %lld rows "
                 "written before are missing; the log continues in the file now at that path",
                 qUtf8Printable(path), static_cast<long long>(missing));
        text = missing > 0 ? tr("Fișierul de audit %1 a fost înlocuit, golit sau modificat în timpul rulării; "
                                "lipsesc %2 evenimente salvate deja. Jurnalul continuă în fișierul aflat acum la "
                                "această cale.")
                                 .arg(path)
                                 .arg(missing)
                           : tr("Fișierul de audit %1 a fost înlocuit sau șters în timpul rulării; jurnalul "
                                "continuă în fișierul aflat acum la această cale.")
                                 .arg(path);
    }
    // An earlier text, such as the one about a file set aside, stays the message for the user; the
    // event below is queued in either case.
    if (notice->isEmpty())
        *notice = text;
    QJsonObject details;
    details.insert(QStringLiteral("previousFile"), path);
    details.insert(QStringLiteral("replacedWhileOpen"), true);
    details.insert(QStringLiteral("lastId"), m_lastKnown.id);
    details.insert(QStringLiteral("lastHash"), m_lastKnown.hash);
    details.insert(QStringLiteral("missing"), missing);
    m_notices << replacedEvent(text, details);
}

// Writes one transaction: pending notices, then a loss report, then the rows of the batch. Members
// that must change only after a commit are left to the caller, which learns through prefix,
// written and lastRow what went in. Success with written at 0 means there was nothing to write.
bool AuditWorker::commitRows(const QList<AuditBacklog::Row> &batch, Prefix *prefix, int *written, KnownRow *lastRow,
                             Failure *failure)
{
    // Takes the error text first, because the rollback runs a statement of its own. After a failed
    // BEGIN there is no transaction to roll back.
    const auto fail = [&](const QSqlError &error, bool rollBack) {
        failure->text = error.text();
        failure->code = sqliteCode(error);
        if (rollBack)
            rollback(m_db);
        return false;
    };
    *written = 0;
    QSqlQuery tx(m_db);
    // IMMEDIATE takes the write lock at once. With a plain BEGIN another writer could add a row
    // between reading the newest hash and the first insert, and two rows would then follow the
    // same one.
    if (!tx.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(tx.lastError(), false);
    // The newest row is read inside the write lock: another writer may have added rows since our last batch.
    KnownRow newest;
    if (!readNewest(&newest, failure)) {
        rollback(m_db);
        return false;
    }
    // The rows written before must still be there: another connection may have removed or changed them.
    if (m_lastKnown.id > 0) {
        const Holding holding = holdsLastKnown(*m_rowHash, failure);
        // Without an answer the batch is not written; it stays waiting for the next attempt.
        if (holding == Holding::Unknown) {
            rollback(m_db);
            return false;
        }
        if (holding == Holding::Lacks) {
            QString notice;
            noteReplacedFile(&notice, false);
            // From here the chain goes on from the row now newest. Setting it at once also keeps a
            // failed commit from reporting the same loss again; the notice itself stays queued.
            m_lastKnown = newest;
            emit stateChanged(true, notice);
        }
    }
    // Null for an empty table, so the first row gets a null previous_hash.
    QString last = newest.hash;

    // From here the batch is being written: what the bound pushed out while it waited is skipped,
    // and counted with the rest of the outage in one event, read under the lock too.
    prefix->skipped = m_backlog->claim();
    QList<AuditBacklog::Row> rows;
    for (const QVariantMap &notice : std::as_const(m_notices))
        rows << prepareRow(notice);
    // The counts are noted so that after the commit exactly these notices and this much loss are
    // ticked off, and not what arrives later.
    prefix->notices = int(m_notices.size());
    prefix->loss = m_backlog->unreportedLoss();
    if (prefix->loss.count > 0)
        rows << prepareRow(lossEvent(prefix->loss));
    prefix->rows = int(rows.size());
    // All rows of the batch were pushed out while it waited and there is nothing to report, so the
    // transaction ends without a row.
    if (batch.size() == prefix->skipped && rows.isEmpty()) {
        rollback(m_db);
        return true;
    }
    // Of a batch of 5 with 2 skipped, the last 3 are written.
    rows += batch.mid(prefix->skipped);

    QElapsedTimer clock;
    clock.start();
    QSqlQuery &insert = *m_insert;
    // Notices and the loss report are written whole, because the caller ticks them off as one. The
    // minimum of 1 lets each batch make progress even if the time is up after the first row.
    const int mustWrite = qMax(1, prefix->rows);
    int n = 0;
    for (const AuditBacklog::Row &row : std::as_const(rows)) {
        const QString hash = hashAfter(last, row.hashInput);
        if (m_useDirect) {
            // The insert has already filled in text and code, so only the rollback is left to do.
            if (!m_direct.insert(row, last, hash, &failure->text, &failure->code)) {
                rollback(m_db);
                return false;
            }
        } else {
            // Qt counts placeholders from 0, so the two hashes are 18 and 19 here but 19 and 20 in
            // the direct insert.
            for (int i = 0; i < 18; ++i)
                insert.bindValue(i, row.values.at(i));
            insert.bindValue(18, last.isNull() ? typedNull(false) : QVariant(last));
            insert.bindValue(19, hash);
            if (!insert.exec()) {
                // Copied before finish, which clears the query's error.
                const QSqlError error = insert.lastError();
                insert.finish();
                return fail(error, true);
            }
        }
        last = hash;
        ++n;
        // The time is checked after a row, so a batch may run over by one insert. Rows not reached
        // stay in the backlog.
        if (n >= mustWrite && clock.elapsed() >= m_timing.batchMs)
            break;
    }
    insert.finish();
    const qint64 lastId = m_useDirect ? m_direct.lastInsertId() : insert.lastInsertId().toLongLong();
    // A COMMIT that fails, for instance on a lock, can leave the transaction open, and the
    // rollback ends it so that the next BEGIN works.
    if (!tx.exec(QStringLiteral("COMMIT")))
        return fail(tx.lastError(), true);
    *lastRow = {lastId, last, rows.at(n - 1).values.value(0).toString()};
    *written = n;
    return true;
}

// Makes sure that the open file is the one at the path, then writes a batch, with smaller ones
// tried on a full disk. The optional stored receives the number of backlog rows committed, without
// notices and loss reports.
AuditWorker::BatchResult AuditWorker::writeBatch(QString *error, int *stored)
{
    int storedHere = 0;
    if (!stored)
        stored = &storedHere;
    *stored = 0;
    if (isOpen() && !fileIsStillOurs() && !reopenReplacedFile(error))
        return BatchResult::Failed;
    if (isOpen()) {
        switch (checkInPlace(error)) {
        case InPlace::Unchanged:
            break;
        case InPlace::Changed:
            // setChangedFileApart puts a copy with a new inode at the path, and only the reopen
            // makes this connection use it.
            if (!setChangedFileApart(error) || !reopenReplacedFile(error))
                return BatchResult::Failed;
            break;
        case InPlace::Unreadable:
            return BatchResult::Failed;
        }
    }
    for (;;) {
        Failure failure;
        int taken = 0;
        const BatchResult result = writeOneBatch(&failure, &taken, stored);
        if (result != BatchResult::Failed) {
            // Once the disk was full, what a batch adds to the write-ahead file goes into the file at once,
            // so that emptying it after a failed attempt never needs room that the journal holds itself.
            if (result == BatchResult::Written && m_diskFull)
                truncateJournal();
            return result;
        }
        // m_diskFull stays set for later batches, which then empty the write-ahead file after each
        // commit.
        if (failure.code == SQLITE_FULL) {
            m_diskFull = true;
            truncateJournal();
        }
        // A full disk may still hold a smaller transaction: what fits is kept rather than nothing.
        if (failure.code == SQLITE_FULL && taken > 1) {
            // Halves from what was really taken: 2000 rows, then 1000, 500 and so on down to 1. If
            // a single row does not fit either, the batch fails.
            m_batchRows = qMax(1, taken / 2);
            continue;
        }
        *error = failure.text;
        return BatchResult::Failed;
    }
}

// The result is ignored: a checkpoint that cannot run now leaves the committed rows in the
// write-ahead file, where they stay readable.
void AuditWorker::truncateJournal()
{
    // What was committed goes into the file, and the write-ahead file gives back the space that failed
    // attempts took, before the next attempt would take what was freed meanwhile.
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// Opens the path a second time under its own name and looks for the last known row there. A
// failure to open stays Unknown, since it says nothing about the content.
AuditWorker::Holding AuditWorker::pathHoldsLastKnown(Failure *failure) const
{
    Holding holding = Holding::Unknown;
    const QString name = QStringLiteral("TallomerAuditCheck-%1").arg(AuditService::newCorrelationId());
    {
        // The inner block destroys the query and the database object before removeDatabase, which
        // Qt requires.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_path);
        if (!db.open()) {
            failure->text = db.lastError().text();
        } else {
            QSqlQuery lookup(db);
            if (lookup.prepare(QStringLiteral("SELECT event_hash FROM audit_events WHERE id=?"))) {
                holding = holdsLastKnown(lookup, failure);
            } else {
                failure->text = lookup.lastError().text();
                failure->code = sqliteCode(lookup.lastError());
                // Only a fault of the moment leaves it open; a file without the table holds nothing.
                const bool passing = failure->code == SQLITE_BUSY || failure->code == SQLITE_LOCKED
                                     || failure->code == SQLITE_IOERR || failure->code == SQLITE_CANTOPEN
                                     || failure->code == SQLITE_NOMEM;
                holding = passing ? Holding::Unknown : Holding::Lacks;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return holding;
}

// Decides whether the file was rewritten under the open connection. An equal stamp ends the check
// cheaply; otherwise the row is looked up through a new connection and, if it is missing there,
// through the old one too. Changed means that only the old connection still sees it.
AuditWorker::InPlace AuditWorker::checkInPlace(QString *error)
{
    if (m_lastKnown.id <= 0 || !m_rowHash)
        return InPlace::Unchanged;
    // Taken before the file is read, so that a change during the lookup gives another stamp next
    // time and is checked then.
    const FileStamp stamp = stampOf(m_path);
    if (stamp == m_checkedStamp)
        return InPlace::Unchanged;
    // This connection's pages stay cached while only the file changes under them: a connection of its
    // own reads the file as it is now.
    Failure failure;
    const Holding there = pathHoldsLastKnown(&failure);
    if (there == Holding::Unknown) {
        *error = tr("Baza de audit nu poate fi citită: %1").arg(failure.text);
        return InPlace::Unreadable;
    }
    // Stored only after a clear answer, so an unreadable file is checked again at the next batch.
    // The writer's own changes to the file also give a new stamp, and after one lookup it is
    // accepted here.
    m_checkedStamp = stamp;
    if (there == Holding::Holds)
        return InPlace::Unchanged;
    // Gone for this connection too, the rows were removed through SQLite, and the batch notes it itself.
    return holdsLastKnown(*m_rowHash, &failure) == Holding::Lacks ? InPlace::Unchanged : InPlace::Changed;
}

bool AuditWorker::setChangedFileApart(QString *error)
{
    // The journal files beside the file describe it as it was before the change, and applied to the file
    // now there they would corrupt it. The file goes on as it is now, as a copy that no connection has
    // open, and the journals of the old one are dropped; this connection is left on the old one.
    const QFileInfo info(m_path);
    // In the same folder, so that the rename below stays within one file system and can replace
    // the file in one step. The id keeps the name unique.
    const QString copy = info.dir().filePath(
        QStringLiteral(".%1.%2").arg(info.fileName(), AuditService::newCorrelationId()));
    bool ok = QFile::copy(m_path, copy);
    if (ok) {
        QFile f(copy);
        // The copy is forced to disk before it takes the path, or a power cut after the rename
        // could leave an incomplete file there.
        ok = f.open(QIODevice::ReadWrite) && ::fsync(f.handle()) == 0;
    }
    if (ok) {
        // Removed before the rename, so that the new file is not at the path together with
        // journals that do not belong to it.
        for (const char *suffix : {"-wal", "-shm"})
            QFile::remove(m_path + QLatin1String(suffix));
        // The system call replaces an existing target, which QFile::rename refuses to do.
        ok = ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(m_path).constData()) == 0;
    }
    if (!ok) {
        QFile::remove(copy);
        *error = tr("Fișierul de audit %1 a fost modificat în timpul rulării și nu poate fi preluat așa cum este.")
                     .arg(QDir::toNativeSeparators(m_path));
    }
    return ok;
}

// Takes rows from the backlog, has them committed and then brings the backlog and the members into
// line with the result. settle is told how many rows of the batch were committed, so a failure
// reports 0.
AuditWorker::BatchResult AuditWorker::writeOneBatch(Failure *failure, int *taken, int *stored)
{
    const QList<AuditBacklog::Row> batch = m_backlog->take(m_batchRows);
    *taken = int(batch.size());
    if (batch.isEmpty() && m_notices.isEmpty() && m_backlog->unreportedCount() == 0)
        return BatchResult::Empty;

    Prefix prefix;
    int written = 0;
    KnownRow lastRow;
    if (!commitRows(batch, &prefix, &written, &lastRow, failure)) {
        m_backlog->settle(0);
        return BatchResult::Failed;
    }
    if (written == 0) {
        m_backlog->settle(0);
        return BatchResult::Empty;
    }
    // The prefix rows come first, so with 2 of them and 60 rows written, 58 came from the batch.
    const int fromBatch = written - prefix.rows;
    m_backlog->settle(fromBatch);
    if (!fileIsStillOurs()) {
        // Committed to a file that is no longer at the path: lost for the log there, and said so
        // once the file now there is open; the notices and the loss report went the same way.
        m_backlog->lose(batch.mid(prefix.skipped, fromBatch));
        return BatchResult::Written;
    }
    *stored = fromBatch;
    // Everything from here on relies on the commit: notices and loss are ticked off only once they
    // are in the file at the path.
    m_lastKnown = lastRow;
    m_notices.remove(0, prefix.notices);
    if (prefix.loss.count > 0) {
        m_backlog->acknowledgeLoss(prefix.loss.count);
        qWarning("[AUDIT] %lld audit events were lost; the log records it as audit.events.lost",
                 static_cast<long long>(prefix.loss.count));
    }
    // Grows back after a full disk had cut it: 250, 500, 1000, up to the configured limit.
    m_batchRows = qMin(qMax(1, m_timing.batchRows), m_batchRows * 2);
    emit eventStored();
    return BatchResult::Written;
}

// Takes the store out of service and plans the next attempt. The connection may still be open and
// is closed by the next open. Only the first failure in a row is logged, so a long outage does not
// fill the output.
void AuditWorker::failed(const QString &message)
{
    m_ready = false;
    m_backlog->setWriterReady(false);
    ++m_failures;
    if (m_failures == 1)
        qWarning("[AUDIT] audit store unavailable, retrying: %s", qUtf8Printable(message));
    emit stateChanged(false, message);
    if (m_closing || !m_retryTimer)
        return;
    // With the defaults the pauses are 250, 500, 1000, 2000, 4000, 8000 and then 10000 ms. The cap
    // of 16 keeps the shift in range however long the outage lasts.
    const int shift = qMin(m_failures - 1, 16);
    const qint64 delay = qMin<qint64>(qint64(qMax(1, m_timing.retryFirstMs)) << shift, qMax(1, m_timing.retryMaxMs));
    m_retryTimer->start(int(delay));
}

// The failure count is cleared only after the waiting rows were written, so a file that opens but
// cannot be written still gets growing pauses.
void AuditWorker::becomeReady(const QString &notice)
{
    // On false, failed has already reported the error and started the timer.
    if (!writeWhatWaited())
        return;
    if (m_failures > 0)
        qWarning("[AUDIT] audit store available again after %d failed attempts", m_failures);
    m_failures = 0;
    m_ready = true;
    m_backlog->setWriterReady(true);
    emit stateChanged(true, notice);
    // Picks up events recorded during the writing above; queued, so that other waiting calls get
    // their turn first.
    QMetaObject::invokeMethod(this, &AuditWorker::drain, Qt::QueuedConnection);
}

bool AuditWorker::writeWhatWaited()
{
    // What waited while the store was closed is written before the store reports ready, so that the
    // service never sees an open store with a backlog that predates it. On a slow machine a batch ends
    // on its time before its row count, so what is left is counted in rows; events recorded meanwhile
    // are left to the drain.
    int left = m_backlog->size();
    // A limit against running without end: 3 waiting rows allow 5 rounds, which leaves room for
    // rounds that store no backlog row, such as one ended by its time after the notices.
    const int rounds = left + 2;
    for (int i = 0; i < rounds; ++i) {
        QString error;
        int stored = 0;
        const BatchResult result = writeBatch(&error, &stored);
        if (result == BatchResult::Failed) {
            failed(tr("Evenimentul de audit nu a putut fi salvat: %1").arg(error));
            return false;
        }
        // Counts only backlog rows, so notices and loss reports do not shorten the work left.
        left -= stored;
        if (result == BatchResult::Empty || left <= 0)
            break;
    }
    return true;
}

// The row is normalized once, here, and the prepared form waits in the backlog, so a retry does
// not repeat the work. While the store is not ready, drain returns at once and the row stays
// waiting.
void AuditWorker::write(QVariantMap event)
{
    if (!m_backlog)
        return;
    if (m_backlog->push(prepareRow(event)) || m_ready)
        drain();
}

// Writes one batch per call and queues itself again after a written one. The chain ends when the
// backlog is empty, and the next write starts it again.
void AuditWorker::drain()
{
    if (!m_ready || m_closing)
        return;
    QString error;
    switch (writeBatch(&error)) {
    case BatchResult::Failed:
        failed(tr("Evenimentul de audit nu a putut fi salvat: %1").arg(error));
        break;
    case BatchResult::Written:
        // Queued, so that queries asked for meanwhile run between two batches.
        QMetaObject::invokeMethod(this, &AuditWorker::drain, Qt::QueuedConnection);
        break;
    case BatchResult::Empty:
        break;
    }
}

// The deadline is a point in time in milliseconds since the epoch, not a duration. Rows still
// waiting when it passes are discarded and counted in a warning.
void AuditWorker::finish(qint64 deadlineMs)
{
    // Set first, because retry and drain return when they see it.
    m_closing = true;
    if (m_retryTimer)
        m_retryTimer->stop();
    const auto remaining = [deadlineMs] { return deadlineMs - QDateTime::currentMSecsSinceEpoch(); };
    if (m_backlog && m_backlog->size() > 0) {
        if (!m_ready && remaining() > 0 && !m_path.isEmpty()) {
            // One last attempt, never longer than what is left of the shutdown.
            QString error;
            QString notice;
            const int saved = m_timing.busyTimeoutMs;
            // With 300 ms left and a timeout of 5000 the open waits at most 300 ms for a lock.
            // open reads the value from m_timing, so it is changed there and restored afterwards.
            m_timing.busyTimeoutMs = int(qBound<qint64>(0, remaining(), qint64(saved)));
            if (open(&error, &notice))
                m_ready = true;
            m_timing.busyTimeoutMs = saved;
        }
        while (m_ready && remaining() > 0) {
            // Set again for each batch, since the time left shrinks while the connection keeps its
            // last setting.
            setBusyTimeout(int(qMin<qint64>(remaining(), m_timing.busyTimeoutMs)));
            QString error;
            const BatchResult result = writeBatch(&error);
            if (result == BatchResult::Failed)
                qWarning("[AUDIT] audit events not saved at shutdown: %s", qUtf8Printable(error));
            if (result != BatchResult::Written)
                break;
        }
    }
    if (m_backlog) {
        // Comes after the last batch, so only what could not be written is counted. The second
        // number covers earlier losses whose report did not get into the file.
        const qint64 discarded = m_backlog->discardAll();
        const qint64 unreported = m_backlog->unreportedCount();
        if (discarded > 0 || unreported > 0)
            qWarning("[AUDIT] %lld audit events discarded at shutdown; %lld dropped earlier were not recorded",
                     static_cast<long long>(discarded), static_cast<long long>(unreported));
    }
    m_ready = false;
    close();
}

// Runs again from the destructor after finish; a second call finds nothing open and changes
// nothing.
void AuditWorker::close()
{
    if (m_retryTimer)
        m_retryTimer->stop();
    closeConnection();
}

// Sends the page first and the total afterwards, so a slow count does not hold up the rows. Each
// answer carries the generation it was asked with.
void AuditWorker::query(const QString &search, const QString &printerUuid, const QString &status,
                        const QString &category, int limit, int offset, const QDateTime &from,
                        const QDateTime &to, quint64 generation)
{
    // A closed store still answers with nothing, so that the caller does not wait for a reply.
    if (!isOpen()) {
        emit queryReady(QVariantList(), offset, false, generation);
        if (offset == 0)
            emit countReady(0, generation);
        return;
    }

    // Each condition twice: as the page reads it, and with its column behind a unary plus, which keeps
    // SQLite from choosing that column's index, so that counting new rows walks only the ids above a bound.
    QStringList conditions;
    QStringList unindexed;
    QVariantList values;
    // For the status filter this gives "status = ?" and "+status = ?". The values are appended in
    // the order of the placeholders, which both forms share.
    const auto add = [&](const QString &column, const char *test, const QVariant &value) {
        conditions << column + QLatin1String(test);
        unindexed << QLatin1Char('+') + column + QLatin1String(test);
        values << value;
    };
    if (!printerUuid.isEmpty())
        add(QStringLiteral("printer_uuid"), " = ?", printerUuid);
    if (!status.isEmpty())
        add(QStringLiteral("status"), " = ?", status);
    if (!category.isEmpty())
        add(QStringLiteral("category"), " = ?", category);
    if (from.isValid())
        add(QStringLiteral("timestamp_utc"), " >= ?", from.toUTC().toString(Qt::ISODateWithMs));
    if (to.isValid())
        add(QStringLiteral("timestamp_utc"), " <= ?", to.toUTC().toString(Qt::ISODateWithMs));
    const QString trimmed = search.trimmed();
    if (!trimmed.isEmpty()) {
        // The five placeholders take the same pattern, hence five values below. In LIKE, % and _
        // inside the search text act as wildcards.
        const QString text = QStringLiteral("(printer_name LIKE ? OR correlation_id LIKE ? OR action LIKE ? "
                                            "OR summary LIKE ? OR endpoint LIKE ?)");
        conditions << text;
        unindexed << text;
        const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');
        for (int i = 0; i < 5; ++i)
            values << pattern;
    }
    const QString where = conditions.isEmpty()
                              ? QString()
                              : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    const int pageSize = qBound(1, limit, AuditService::MaxLimit);

    QVariantList rows;
    bool more = false;
    {
        QSqlQuery q(m_db);
        // The id settles the order of rows with equal timestamps, which paging by offset needs to
        // avoid repeating or skipping them.
        const QString sql = QStringLiteral("SELECT %1 FROM audit_events%2 ORDER BY timestamp_utc DESC, id DESC LIMIT ? OFFSET ?")
                                .arg(listColumns().join(QLatin1Char(',')), where);
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &v : values)
                q.addBindValue(v);
            // One row more than the page shows whether there are others: for 120 rows 121 are
            // asked for, and if all come, the last is dropped and more is set.
            q.addBindValue(pageSize + 1);
            q.addBindValue(qMax(0, offset));
            ok = q.exec();
        }
        if (ok) {
            while (q.next()) {
                QVariantMap row;
                for (int i = 0; i < listColumns().size(); ++i)
                    row.insert(listColumns().at(i), q.value(i));
                rows << row;
            }
            if (rows.size() > pageSize) {
                rows.removeLast();
                more = true;
            }
        } else {
            rows.clear();
        }
    }
    emit queryReady(rows, offset, more, generation);

    if (offset == 0)
        emit countReady(countMatching(where, unindexed, values, int(rows.size())), generation);
}

// Keeps the last total and counts only newer rows when the same filter is asked again. With 500
// counted up to id 900 and 4 matches among ids 901 to 910, the result is 504 and the bound moves
// to 910. On an error the fallback, the size of the page read, is returned.
int AuditWorker::countMatching(const QString &where, const QStringList &unindexed, const QVariantList &values,
                               int fallback)
{
    // Condition text and values together identify the filter; the separator keeps neighbouring
    // values from running into each other.
    QString key = where;
    for (const QVariant &v : values)
        key += QChar(0x1f) + v.toString();
    // The newest id is read by the same statement, so that count and bound come from one snapshot.
    const bool again = key == m_countKey && m_countedUpTo >= 0;
    QString sql = QStringLiteral("SELECT COUNT(*), (SELECT COALESCE(MAX(id), 0) FROM audit_events) FROM audit_events");
    if (again)
        sql += QStringLiteral(" WHERE id > ?") + (unindexed.isEmpty() ? QString() : QStringLiteral(" AND ")
                                                                               + unindexed.join(QStringLiteral(" AND ")));
    else
        sql += where;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        // Bound first, because "id > ?" stands before the filter's own placeholders.
        if (again)
            q.addBindValue(m_countedUpTo);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec() && q.next();
    }
    if (!ok) {
        // Forces a full count next time.
        m_countKey.clear();
        return fallback;
    }
    const qint64 found = q.value(0).toLongLong();
    m_counted = int(qMin<qint64>(std::numeric_limits<int>::max(), again ? m_counted + found : found));
    // The bound is the newest id of the whole table, not of the matching rows, so rows already
    // looked at and rejected are not visited again.
    m_countedUpTo = q.value(1).toLongLong();
    m_countKey = key;
    return m_counted;
}

// Answers in any case; the map is empty when the store is closed, the query fails or the id does
// not exist. The id comes back as event_id, unlike in the rows of query.
void AuditWorker::details(qint64 eventId, quint64 generation)
{
    QVariantMap map;
    if (isOpen()) {
        QSqlQuery q(m_db);
        if (q.prepare(QStringLiteral("SELECT id,request_json,command_json,response_json,details_json FROM audit_events WHERE id=?"))) {
            q.addBindValue(eventId);
            if (q.exec() && q.next()) {
                map.insert(QStringLiteral("event_id"), q.value(0));
                map.insert(QStringLiteral("request_json"), q.value(1));
                map.insert(QStringLiteral("command_json"), q.value(2));
                map.insert(QStringLiteral("response_json"), q.value(3));
                map.insert(QStringLiteral("details_json"), q.value(4));
            }
        }
    }
    emit detailsReady(map, generation);
}

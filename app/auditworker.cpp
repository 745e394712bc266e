#include "auditworker.h"

#include "auditservice.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace {

const QString kInsertSql = QStringLiteral(
    "INSERT INTO audit_events (timestamp_utc,session_id,correlation_id,printer_uuid,printer_name,"
    "operation_id,request_id,origin,category,action,status,summary,duration_ms,endpoint,request_json,"
    "command_json,response_json,details_json,previous_hash,event_hash) "
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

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

QVariant typedNull(bool integer)
{
    return integer ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(QMetaType(QMetaType::QString));
}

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

QVariant fromDouble(double d)
{
    // A REAL column value reads back through QVariant::toString in its shortest form; integral values
    // are stored as integers so that they read back in decimal without a fraction.
    if (!std::isfinite(d))
        return QString::number(d);
    if (std::floor(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
        return QVariant(qlonglong(d));
    return QVariant(d);
}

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
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return typedNull(true);
    bool ok = false;
    const qlonglong asSigned = text.toLongLong(&ok);
    if (ok)
        return QVariant(asSigned);
    const qulonglong asUnsigned = text.toULongLong(&ok);
    if (ok)
        return QVariant(static_cast<qlonglong>(asUnsigned));
    const double asDouble = text.toDouble(&ok);
    if (ok && std::isfinite(asDouble))
        return fromDouble(asDouble);
    return QVariant(text);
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

const QStringList &AuditWorker::dataColumns()
{
    static const QStringList columns = storeColumns().mid(1, 18);
    return columns;
}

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

QString AuditWorker::chainHash(const QString &previousHash, const QVariantMap &event)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previousHash.toUtf8());
    static const char separator = 0x1f;
    for (const QString &column : dataColumns()) {
        hash.addData(QByteArrayView(&separator, 1));
        const QVariant value = normalizedValue(column, event.value(column));
        if (!isNullValue(value))
            hash.addData(value.toString().toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool AuditWorker::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void AuditWorker::initialize(QString path)
{
    m_connectionName = QStringLiteral("TallomerAudit-%1").arg(AuditService::newCorrelationId());
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        emit stateChanged(false, tr("Baza de audit nu poate fi deschisă: %1").arg(m_db.lastError().text()));
        return;
    }
    {
        QSqlQuery pragma(m_db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        pragma.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
        pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    }
    for (const QString &statement : kSchema) {
        QSqlQuery q(m_db);
        if (!q.exec(statement)) {
            emit stateChanged(false, tr("Schema audit invalidă: %1").arg(q.lastError().text()));
            return;
        }
    }
    {
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("SELECT event_hash FROM audit_events ORDER BY id DESC LIMIT 1")) && q.next())
            m_lastHash = q.value(0).toString();
    }
    emit stateChanged(true, QString());
}

void AuditWorker::write(QVariantMap event)
{
    if (!isOpen())
        return;
    const QString hash = chainHash(m_lastHash, event);
    if (!m_insert) {
        m_insert = std::make_unique<QSqlQuery>(m_db);
        if (!m_insert->prepare(kInsertSql))
            m_insertPrepared = false;
        else
            m_insertPrepared = true;
    }
    QSqlQuery &insert = *m_insert;
    bool ok = m_insertPrepared;
    if (ok) {
        for (const QString &column : dataColumns())
            insert.addBindValue(normalizedValue(column, event.value(column)));
        insert.addBindValue(m_lastHash.isNull() ? typedNull(false) : QVariant(m_lastHash));
        insert.addBindValue(hash);
        ok = insert.exec();
    }
    if (!ok) {
        emit stateChanged(false, tr("Evenimentul de audit nu a putut fi salvat: %1").arg(insert.lastError().text()));
        return;
    }
    m_lastHash = hash;
    emit eventStored();
}

void AuditWorker::close()
{
    m_insert.reset();
    if (m_db.isValid() && m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    if (!m_connectionName.isEmpty()) {
        QSqlDatabase::removeDatabase(m_connectionName);
        m_connectionName.clear();
    }
}

void AuditWorker::query(const QString &search, const QString &printerUuid, const QString &status,
                        const QString &category, int limit, int offset, const QDateTime &from,
                        const QDateTime &to, quint64 generation)
{
    if (!isOpen()) {
        emit queryReady(QVariantList(), offset, false, generation);
        if (offset == 0)
            emit countReady(0, generation);
        return;
    }

    QStringList conditions;
    QVariantList values;
    if (!printerUuid.isEmpty()) {
        conditions << QStringLiteral("printer_uuid = ?");
        values << printerUuid;
    }
    if (!status.isEmpty()) {
        conditions << QStringLiteral("status = ?");
        values << status;
    }
    if (!category.isEmpty()) {
        conditions << QStringLiteral("category = ?");
        values << category;
    }
    if (from.isValid()) {
        conditions << QStringLiteral("timestamp_utc >= ?");
        values << from.toUTC().toString(Qt::ISODateWithMs);
    }
    if (to.isValid()) {
        conditions << QStringLiteral("timestamp_utc <= ?");
        values << to.toUTC().toString(Qt::ISODateWithMs);
    }
    const QString trimmed = search.trimmed();
    if (!trimmed.isEmpty()) {
        conditions << QStringLiteral("(printer_name LIKE ? OR correlation_id LIKE ? OR action LIKE ? "
                                     "OR summary LIKE ? OR endpoint LIKE ?)");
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
        const QString sql = QStringLiteral("SELECT %1 FROM audit_events%2 ORDER BY timestamp_utc DESC, id DESC LIMIT ? OFFSET ?")
                                .arg(listColumns().join(QLatin1Char(',')), where);
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &v : values)
                q.addBindValue(v);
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

    if (offset == 0) {
        int count = int(rows.size());
        QSqlQuery q(m_db);
        if (q.prepare(QStringLiteral("SELECT COUNT(*) FROM audit_events") + where)) {
            for (const QVariant &v : values)
                q.addBindValue(v);
            if (q.exec() && q.next())
                count = q.value(0).toInt();
        }
        emit countReady(count, generation);
    }
}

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

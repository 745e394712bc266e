/*
 * Checks a hash-chained SQLite audit table and reports the first row that breaks the chain.
 * verifyAuditChain opens the file through a connection of its own, reads the rows by id, and for
 * each tests the link to the row before and then the hash that auditVerifierHash recomputes. It
 * stops at the first failure, so later rows are not looked at.
 */
#pragma once

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

// Walks the audit file in id order and recomputes every link of the chain from the stored values:
// SHA-256 over the previous hash, then for each of the 18 data columns a 0x1F byte and the value as
// UTF-8 text (nothing for NULL). Written apart from the store so that a mistake there cannot hide.
struct AuditChainReport
{
    // Stays false until the query has run, so a file that cannot be opened or read never passes.
    bool ok = false;
    int rows = 0;
    // Remains -1 when no single row is to blame, as after an open or query error; reason then
    // holds the driver's text.
    qint64 firstBadId = -1;
    QString reason;
};

// The order is part of the hash input and also fixes the result columns: id is 0, these are 1 to
// 18, and the two hashes follow at 19 and 20.
inline const QStringList &auditDataColumnsForVerifier()
{
    static const QStringList columns = {
        "timestamp_utc", "session_id", "correlation_id", "printer_uuid", "printer_name", "operation_id",
        "request_id", "origin", "category", "action", "status", "summary", "duration_ms", "endpoint",
        "request_json", "command_json", "response_json", "details_json"};
    return columns;
}

// The separator is written for NULL too, so a value cannot move to the next column unnoticed:
// ("x", NULL) gives 1F x 1F, but (NULL, "x") gives 1F 1F x. The result is lower-case hex.
inline QString auditVerifierHash(const QByteArray &previous, const QList<QVariant> &values)
{
    QByteArray input = previous;
    for (const QVariant &value : values) {
        input.append('\x1f');
        if (!value.isNull())
            input.append(value.toString().toUtf8());
    }
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

inline AuditChainReport verifyAuditChain(const QString &databaseFile)
{
    AuditChainReport report;
    const QString name = QStringLiteral("verifier-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // The handle and the query live in this inner block because removeDatabase complains about
        // a connection still in use while either exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databaseFile);
        // Read-only also means that a missing file is an error; SQLite would otherwise create an
        // empty one.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            report.reason = db.lastError().text();
        } else {
            QSqlQuery q(db);
            const QString sql = QStringLiteral("SELECT id,%1,previous_hash,event_hash FROM audit_events ORDER BY id")
                                    .arg(auditDataColumnsForVerifier().join(','));
            if (!q.exec(sql)) {
                report.reason = q.lastError().text();
            } else {
                // An empty table therefore passes, with rows at 0.
                report.ok = true;
                QVariant previous; // null before the first row
                while (q.next()) {
                    ++report.rows;
                    const qint64 id = q.value(0).toLongLong();
                    QList<QVariant> values;
                    for (int i = 1; i <= 18; ++i)
                        values << q.value(i);
                    const QVariant storedPrevious = q.value(19);
                    const QString storedHash = q.value(20).toString();
                    // The first row must store NULL as its previous hash; later rows must repeat
                    // the hash of the row before.
                    const bool linkOk = previous.isNull() ? storedPrevious.isNull()
                                                          : storedPrevious.toString() == previous.toString();
                    if (!linkOk) {
                        report = {false, report.rows, id, QStringLiteral("previous_hash does not link")};
                        break;
                    }
                    // The hash goes in as its hex text, not as decoded bytes.
                    const QByteArray prefix = storedPrevious.isNull() ? QByteArray() : storedPrevious.toString().toUtf8();
                    if (auditVerifierHash(prefix, values) != storedHash) {
                        report = {false, report.rows, id, QStringLiteral("event_hash does not match the row")};
                        break;
                    }
                    previous = storedHash;
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return report;
}

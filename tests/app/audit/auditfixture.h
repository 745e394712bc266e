/*
 * Gives audit tests a ready service and direct SQL access to the file behind it. openAuditService
 * starts the store, auditEvent builds input for it, and auditRows and refuseInserts reach the same
 * file through withAuditFile, which opens a separate short-lived connection for each call.
 */
#pragma once

#include "auditservice.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <memory>

inline QString auditFileIn(const QString &dataRoot)
{
    return QDir(dataRoot).filePath(QStringLiteral("audit/TallomerAudit.sqlite"));
}

inline QVariantMap auditEvent(const QString &action, const QString &category = QStringLiteral("configuration"))
{
    return {{QStringLiteral("category"), category}, {QStringLiteral("action"), action}};
}

// Runs a statement batch on the audit file through a connection of the test's own.
inline bool withAuditFile(const QString &file, const std::function<bool(QSqlDatabase &)> &work)
{
    // A fresh name per call keeps nested or parallel calls from replacing each other's connection.
    const QString name = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        // db must be out of scope before removeDatabase. Queries made inside work have to end
        // there as well, so callers keep them local to the lambda.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open() && work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Values bind by position, one for each question mark. SQLite prepares a single statement, so
// several statements take several calls.
inline bool execOn(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        qWarning() << "prepare failed" << sql << q.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << "exec failed" << sql << q.lastError().text();
        return false;
    }
    return true;
}

// A trigger of the test's own that refuses every insert into the audit file until "DROP TRIGGER refuse".
inline bool refuseInserts(const QString &file)
{
    // The trigger is stored in the file, so it outlives this connection and also stops inserts
    // made by the service.
    return withAuditFile(file, [](QSqlDatabase &db) {
        return execOn(db, "CREATE TRIGGER refuse BEFORE INSERT ON audit_events "
                          "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    });
}

// The column list goes into the SQL as it stands. A failed open or query returns an empty list,
// just like an empty table.
inline QList<QVariantMap> auditRows(const QString &file, const QString &columns = QStringLiteral("*"))
{
    QList<QVariantMap> rows;
    withAuditFile(file, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT %1 FROM audit_events ORDER BY id").arg(columns)))
            return false;
        while (q.next()) {
            QVariantMap row;
            // Rows are keyed by column name, so an expression in the column list needs an alias to
            // be found easily.
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i), q.value(i));
            rows << row;
        }
        return true;
    });
    return rows;
}

// A service on its own data root, open and ready to write.
inline std::unique_ptr<AuditService> openAuditService(const QString &dataRoot,
                                                      const AuditStoreTiming &timing = AuditStoreTiming())
{
    auto service = std::make_unique<AuditService>();
    // The timing is set before initialize, so that it is in place when the store starts.
    service->setStoreTiming(timing);
    // On failure the service is returned at once, without waiting; the caller has to check its
    // state.
    if (!service->initialize(dataRoot))
        return service;
    // qWaitFor keeps the event loop running while it waits, up to 10 seconds, for either success
    // or an error message. The service is returned in each case.
    if (!QTest::qWaitFor([&] { return service->available() || !service->errorMessage().isEmpty(); }, 10000))
        qWarning("audit store did not report its state");
    return service;
}

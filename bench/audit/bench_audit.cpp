#include "auditservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <memory>

namespace {

QVariantMap sampleEvent(int n, const QString &correlation)
{
    return {
        {QStringLiteral("category"), QStringLiteral("operation")},
        {QStringLiteral("action"), QStringLiteral("printer.operation.finished")},
        {QStringLiteral("status"), QStringLiteral("success")},
        {QStringLiteral("origin"), QStringLiteral("http")},
        {QStringLiteral("correlation_id"), correlation},
        {QStringLiteral("printer_uuid"), QStringLiteral("3f1c2a7e-0000-4000-8000-00000000000%1").arg(n % 10)},
        {QStringLiteral("printer_name"), QStringLiteral("Casa %1").arg(n % 10)},
        {QStringLiteral("operation_id"), quint64(n)},
        {QStringLiteral("request_id"), qint64(n)},
        {QStringLiteral("duration_ms"), qint64(n % 900)},
        {QStringLiteral("summary"), QStringLiteral("Operația print (print) pentru Casa: finished.")},
        {QStringLiteral("endpoint"), QStringLiteral("/print")},
        {QStringLiteral("request_json"), QStringLiteral("{\"printerName\":\"Casa\",\"data\":{\"type\":\"BF\",\"items\":[1,2,3]},\"token\":\"x\"}")},
        {QStringLiteral("response_json"), QStringLiteral("{\"requestId\":\"%1\",\"errors\":[]}").arg(n)},
        {QStringLiteral("details_json"), QStringLiteral("{\"command\":\"BF\",\"type\":\"print\",\"state\":\"finished\"}")},
    };
}

qint64 storedRows(const QString &dataRoot)
{
    qint64 rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-count"));
        db.setDatabaseName(QDir(dataRoot).filePath(QStringLiteral("audit/TallomerAudit.sqlite")));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM audit_events")) && q.next())
                rows = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-count"));
    return rows;
}

bool waitAvailable(AuditService &service)
{
    QElapsedTimer t;
    t.start();
    while (!service.available() && service.errorMessage().isEmpty() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return service.available();
}

struct Figures
{
    int recorded = 0;
    qint64 stored = 0;
    double seconds = 0;
};

// Events recorded while the store is open, timed until the blocking close has written the last one.
Figures runOpenStore(int count)
{
    QTemporaryDir dir;
    Figures f;
    auto service = std::make_unique<AuditService>();
    service->initialize(dir.path());
    if (!waitAvailable(*service))
        return f;
    const QString correlation = AuditService::newCorrelationId();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        service->record(sampleEvent(i, correlation));
    service->shutdown();
    f.seconds = timer.nsecsElapsed() / 1e9;
    f.recorded = count;
    service.reset();
    f.stored = storedRows(dir.path());
    return f;
}

// Events recorded before the store is ready wait in the pending queue; they are timed from the
// opening of the store until the blocking close.
Figures runPendingQueue(int count)
{
    QTemporaryDir dir;
    Figures f;
    auto service = std::make_unique<AuditService>();
    const QString correlation = AuditService::newCorrelationId();
    for (int i = 0; i < count; ++i)
        service->record(sampleEvent(i, correlation));
    QElapsedTimer timer;
    timer.start();
    service->initialize(dir.path());
    waitAvailable(*service);
    service->shutdown();
    f.seconds = timer.nsecsElapsed() / 1e9;
    f.recorded = count;
    service.reset();
    f.stored = storedRows(dir.path());
    return f;
}

void print(QTextStream &out, const char *label, const Figures &f)
{
    out << label << ": recorded=" << f.recorded << " stored=" << f.stored << " lost=" << (f.recorded - f.stored)
        << " seconds=" << QString::number(f.seconds, 'f', 3)
        << " events_per_second=" << QString::number(f.seconds > 0 ? f.stored / f.seconds : 0, 'f', 0) << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    QTextStream out(stdout);
    out << "audit store, hash chain on, SQLite WAL, synchronous=NORMAL\n";
    print(out, "open store", runOpenStore(count));
    print(out, "pending queue at its bound", runPendingQueue(AuditService::PendingLimit));
    const Figures over = runPendingQueue(AuditService::PendingLimit + 500);
    print(out, "pending queue 500 over its bound (oldest dropped by design)", over);
    out.flush();
    return 0;
}

/*
 * Measures how fast the audit store takes events and what is lost under pressure, and prints the
 * figures. It compares paced recording, raw SQLite inserts, an unpaced burst, a child process
 * killed in mid-burst and a shutdown against a locked database. Runs that report what the service
 * stored count the rows in the SQLite file afterwards, through a connection of their own. The
 * search run works on the file that the raw run filled, so those two must keep their order.
 */
#include "auditservice.h"
#include "auditstoretiming.h"
#include "auditworker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <atomic>
#include <memory>

namespace {

// n spreads the events over ten printers: n = 13 gives a uuid ending in 3, the name Casa 3 and a
// duration of 13 ms. One event in ten therefore carries the name that the search run looks for.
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

qint64 scalar(const QString &file, const QString &sql)
{
    // -1 remains when the file cannot be opened or the query gives no row, which tells a failed
    // count from an empty table's 0.
    qint64 value = -1;
    // A fresh name for each call, because addDatabase replaces an existing connection of the same
    // name.
    const QString name = QStringLiteral("bench-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0).toLongLong();
        }
    }
    // The block above has ended the life of the query and the database handle; Qt requires that
    // before a connection is removed.
    QSqlDatabase::removeDatabase(name);
    return value;
}

QString auditFile(const QString &dataRoot)
{
    return QDir(dataRoot).filePath(QStringLiteral("audit/TallomerAudit.sqlite"));
}

bool waitAvailable(AuditService &service)
{
    QElapsedTimer t;
    t.start();
    // Events are processed while waiting, so anything posted to this thread during start-up is
    // delivered. After 10 seconds the caller gets whatever state the service has reached.
    while (!service.available() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return service.available();
}

// The result of one run. A run that cannot start returns it with zeros.
struct Figures
{
    qint64 recorded = 0;
    qint64 stored = 0;
    qint64 lost = 0;
    double seconds = 0;
};

// Recorded as fast as the store takes them: the producer waits (outside record) while the backlog
// is near its bound, so nothing is pushed out and the figure is what the store sustains. With a
// search, the audit page is open on it the whole time and reloads after every stored batch.
Figures runPaced(int count, const AuditStoreTiming &timing, const QString &dataRoot = QString(),
                 const QString &search = QString())
{
    QTemporaryDir dir;
    const QString root = dataRoot.isEmpty() ? dir.path() : dataRoot;
    // Rows already in a reused file are subtracted at the end, so the result covers this run
    // alone. A new directory has no file to query yet and starts from 0.
    const qint64 before = dataRoot.isEmpty() ? 0 : scalar(auditFile(root), QStringLiteral("SELECT COUNT(*) FROM audit_events"));
    Figures f;
    auto service = std::make_unique<AuditService>();
    service->setStoreTiming(timing);
    service->initialize(root);
    if (!waitAvailable(*service))
        return f;
    // The default argument is null and means no open page; a caller that passes a search turns the
    // live page on.
    const bool live = !search.isNull();
    if (live) {
        service->setLive(true);
        service->refresh(search);
    }
    const QString correlation = AuditService::newCorrelationId();
    // Waiting starts 100 events below the bound, which leaves room so that record does not push
    // anything out.
    const int high = AuditService::PendingLimit - 100;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        while (service->pendingCount() >= high) {
            // Keeps work posted to this thread for the open page going while the producer waits.
            if (live)
                QCoreApplication::processEvents();
            QThread::yieldCurrentThread();
        }
        service->record(sampleEvent(i, correlation));
        // Covers the stretches in which the backlog stays below the bound and the waiting loop is
        // not entered.
        if (live && i % 256 == 0)
            QCoreApplication::processEvents();
    }
    // The timer is read after shutdown, so the handling of the remaining backlog counts in the
    // rate.
    service->shutdown();
    f.seconds = timer.nsecsElapsed() / 1e9;
    f.recorded = count;
    // Read after shutdown, which can itself discard events, and before the service is destroyed.
    f.lost = service->lostCount();
    service.reset();
    // Events that report a loss are left out, since they come from the service and not from the
    // loop above.
    f.stored = scalar(auditFile(root), QStringLiteral("SELECT COUNT(*) FROM audit_events WHERE action <> 'audit.events.lost'"))
               - before;
    return f;
}

// The same rows straight into the same table through SQLite's own interface, one prepared insert,
// 2000 to a transaction: no Qt layer, service, backlog or hash chain (the hash columns get fixed
// texts of the same length).
Figures runRaw(int count, const QString &dataRoot)
{
    Figures f;
    {
        // A short-lived service creates the file and its table. It is destroyed at the end of the
        // block, before the raw connection opens the same file.
        AuditService schema;
        schema.initialize(dataRoot);
        if (!waitAvailable(schema))
            return f;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(auditFile(dataRoot)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it has to be closed on this
        // path too.
        sqlite3_close(db);
        return f;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    const QStringList &columns = AuditWorker::dataColumns();
    // One "?," is repeated for each data column and the last two marks belong to the hash columns:
    // three data columns would give VALUES (?,?,?,?,?).
    const QByteArray sql = QStringLiteral("INSERT INTO audit_events (%1,previous_hash,event_hash) VALUES (%2?,?)")
                               .arg(columns.join(QLatin1Char(',')), QStringLiteral("?,").repeated(columns.size()))
                               .toUtf8();
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &insert, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return f;
    }
    const QString session = AuditService::newCorrelationId();
    const QString correlation = AuditService::newCorrelationId();
    const QByteArray hash(64, '0');
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        if (i % 2000 == 0)
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        QVariantMap e = sampleEvent(i, correlation);
        // sampleEvent has neither of these two fields. The time is formatted for each row, so that
        // cost is part of the raw figure.
        e.insert(QStringLiteral("timestamp_utc"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        e.insert(QStringLiteral("session_id"), session);
        QList<QByteArray> texts;
        texts.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant value = e.value(columns.at(c));
            // A column that the event does not fill is bound as null explicitly, because a value
            // bound for an earlier row would otherwise stay on the statement.
            if (!value.isValid()) {
                sqlite3_bind_null(insert, c + 1);
            } else if (value.typeId() == QMetaType::QString) {
                texts << value.toString().toUtf8();
                // SQLITE_STATIC makes SQLite keep the pointer without copying, so texts must hold
                // the bytes until sqlite3_step has run. SQLite numbers parameters from 1, hence c
                // + 1.
                sqlite3_bind_text(insert, c + 1, texts.last().constData(), int(texts.last().size()), SQLITE_STATIC);
            } else {
                // The values in the event that are not text are whole numbers, so the conversion
                // loses nothing.
                sqlite3_bind_int64(insert, c + 1, value.toLongLong());
            }
        }
        // Positions 19 and 20 follow the data columns, so they are right only while dataColumns()
        // has 18 entries. A column added there moves both.
        sqlite3_bind_text(insert, 19, hash.constData(), int(hash.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 20, hash.constData(), int(hash.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) == SQLITE_DONE)
            ++f.stored;
        // A statement that has been stepped must be reset before it can take the next row's
        // values.
        sqlite3_reset(insert);
        // Row 1999 closes the transaction opened at row 0, and the last row closes a short one:
        // with 2500 rows the commits follow rows 1999 and 2499.
        if (i % 2000 == 1999 || i == count - 1)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    f.seconds = timer.nsecsElapsed() / 1e9;
    f.recorded = count;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return f;
}

// A burst recorded in one go: what exceeds the bound is pushed out, counted and recorded as lost.
Figures runBurst(int count)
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
    f.lost = service->lostCount();
    service.reset();
    f.stored = scalar(auditFile(dir.path()), QStringLiteral("SELECT COUNT(*) FROM audit_events WHERE action <> 'audit.events.lost'"));
    return f;
}

void print(QTextStream &out, const QString &label, const Figures &f)
{
    // The rate is taken from stored rows, not recorded ones, so lost events lower it. A run that
    // never started has zero seconds and shows 0 instead of a division by zero.
    out << label << ": recorded=" << f.recorded << " stored=" << f.stored << " lost_counted=" << f.lost
        << " seconds=" << QString::number(f.seconds, 'f', 3)
        << " events_per_second=" << QString::number(f.seconds > 0 ? f.stored / f.seconds : 0, 'f', 0) << '\n';
    out.flush();
}

// Counters the child keeps in a shared file mapping, readable after it is killed.
struct BurstCounters
{
    std::atomic<qint64> recorded;
    std::atomic<qint64> pushedOut;
};

// The exit code names the step that failed: 2 for the counters file, 3 for a store that did not
// become available in time.
int runChild(const QString &dataRoot, const QString &countersPath, int count)
{
    QFile counters(countersPath);
    if (!counters.open(QIODevice::ReadWrite))
        return 2;
    auto *c = reinterpret_cast<BurstCounters *>(counters.map(0, sizeof(BurstCounters)));
    if (!c)
        return 2;
    AuditService service;
    service.initialize(dataRoot);
    if (!waitAvailable(service))
        return 3;
    // Qt::endl flushes the line at once; the parent waits for output on this pipe before it looks
    // at the counters.
    QTextStream(stdout) << "ready" << Qt::endl;
    const QString correlation = AuditService::newCorrelationId();
    for (int i = 0; i < count; ++i) {
        QVariantMap e = sampleEvent(i, correlation);
        // An action name of its own lets the parent count these rows apart from those that the
        // service adds.
        e.insert(QStringLiteral("action"), QStringLiteral("bench.burst"));
        service.record(e);
        c->pushedOut.store(service.lostCount(), std::memory_order_relaxed);
        // The release store comes last and publishes the loss count written before it, so a parent
        // that reads recorded with acquire sees a loss count at least as new.
        c->recorded.store(i + 1, std::memory_order_release);
    }
    // Parked here when the parent is late; it is killed either way.
    QThread::sleep(60);
    return 0;
}

void runKill(QTextStream &out, const QString &program, int count, int killAt)
{
    QTemporaryDir dir;
    const QString countersPath = dir.filePath(QStringLiteral("counters"));
    {
        QFile f(countersPath);
        f.open(QIODevice::WriteOnly);
        // Gives the file its full size before either process maps it, with both counters at zero.
        f.write(QByteArray(sizeof(BurstCounters), '\0'));
    }
    QFile counters(countersPath);
    counters.open(QIODevice::ReadWrite);
    auto *c = reinterpret_cast<BurstCounters *>(counters.map(0, sizeof(BurstCounters)));

    const QString root = dir.filePath(QStringLiteral("data"));
    QProcess child;
    // Only the error output goes to the console; standard output stays on the pipe, where the
    // ready line is awaited.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--burst-child"), root, countersPath, QString::number(count)});
    if (!child.waitForStarted() || !child.waitForReadyRead(15000)) {
        out << "kill -9 during a burst: the child did not start\n";
        return;
    }
    QDeadlineTimer limit(60000);
    // Looking every 50 microseconds makes the kill land soon after the target count. The limit
    // ends the wait if the child stalls or dies before that.
    while (c->recorded.load(std::memory_order_acquire) < killAt && !limit.hasExpired())
        QThread::usleep(50);
    child.kill(); // SIGKILL
    // Once the child is gone the counters are final and it no longer has the database open.
    child.waitForFinished();
    const qint64 recorded = c->recorded.load();
    const qint64 pushedOut = c->pushedOut.load();
    const QString file = auditFile(root);
    const qint64 stored = scalar(file, QStringLiteral("SELECT COUNT(*) FROM audit_events WHERE action = 'bench.burst'"));
    const qint64 lossRows = scalar(file, QStringLiteral("SELECT COUNT(*) FROM audit_events WHERE action = 'audit.events.lost'"));
    // SUM over no rows is null in SQL, and COALESCE turns that into 0.
    const qint64 lossCounted = scalar(file, QStringLiteral("SELECT COALESCE(SUM(json_extract(details_json,'$.lost')),0) FROM audit_events WHERE action = 'audit.events.lost'"));
    // Events pushed out by the bound were not going to be stored, so they do not count as lost at
    // the kill. With 100000 recorded, 4000 pushed out and 95000 stored, 96000 were accepted and
    // 1000 were lost.
    const qint64 accepted = recorded - pushedOut;
    out << "kill -9 during a burst of " << count << ": recorded_before_kill=" << recorded
        << " pushed_out_by_bound=" << pushedOut << " (recorded in the chain: " << lossCounted << " in " << lossRows
        << " events) stored=" << stored << " lost_at_kill=" << (accepted - stored)
        << " (bound " << AuditService::PendingLimit << " waiting, plus the batch being written, at most "
        << AuditStoreTiming().batchRows << " rows)\n";
    out.flush();
}

void runLockedShutdown(QTextStream &out, int events)
{
    QTemporaryDir dir;
    auto service = std::make_unique<AuditService>();
    service->initialize(dir.path());
    if (!waitAvailable(*service))
        return;
    const QString name = QStringLiteral("bench-lock");
    qint64 ms = 0;
    qint64 lost = 0;
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        holder.setDatabaseName(auditFile(dir.path()));
        holder.open();
        // BEGIN IMMEDIATE takes SQLite's write lock at once, while a plain BEGIN would wait for
        // the first write. Other connections cannot write until the ROLLBACK below.
        QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE"));
        const QString correlation = AuditService::newCorrelationId();
        for (int i = 0; i < events; ++i)
            service->record(sampleEvent(i, correlation));
        QElapsedTimer timer;
        timer.start();
        // Runs while the lock is still held, so the time shows what shutdown costs when nothing
        // can be written.
        service->shutdown();
        ms = timer.elapsed();
        lost = service->lostCount();
        QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
        holder.close();
    }
    QSqlDatabase::removeDatabase(name);
    out << "shutdown with " << events << " events queued behind a lock held by another connection: " << ms
        << " ms, " << lost << " counted as discarded\n";
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // runKill starts this same program with that argument. The child has to branch off before any
    // figures are printed.
    if (args.size() >= 5 && args.at(1) == QLatin1String("--burst-child"))
        return runChild(args.at(2), args.at(3), args.at(4).toInt());

    const int count = args.size() > 1 ? args.at(1).toInt() : 100000;
    QTextStream out(stdout);
    out << "audit store, hash chain on, SQLite WAL, synchronous=NORMAL\n";
    AuditStoreTiming oneRow;
    oneRow.batchRows = 1;
    print(out, QStringLiteral("one row per commit"), runPaced(qMin(count, 20000), oneRow));
    print(out, QStringLiteral("batched (at most %1 rows / %2 ms per commit)")
                   .arg(AuditStoreTiming().batchRows)
                   .arg(AuditStoreTiming().batchMs),
          runPaced(count, AuditStoreTiming()));
    QTemporaryDir rawDir;
    print(out, QStringLiteral("raw SQLite, the same rows, 2000 per transaction, no service or hash chain"),
          runRaw(count, rawDir.path()));
    // On the file the raw run left (count rows), with the audit page open and a search typed.
    print(out, QStringLiteral("batched, on a file of %1 rows with the audit page open on a search").arg(count),
          runPaced(count, AuditStoreTiming(), rawDir.path(), QStringLiteral("Casa 3")));
    print(out, QStringLiteral("unpaced burst, what exceeds the bound is pushed out and recorded as lost"),
          runBurst(200000));
    // Killing at 100000 of 200000 events aims at a child that is still recording, not one already
    // parked in its sleep.
    runKill(out, QCoreApplication::applicationFilePath(), 200000, 100000);
    runLockedShutdown(out, 7);
    return 0;
}

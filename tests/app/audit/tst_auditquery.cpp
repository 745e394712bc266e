/*
 * Checks how AuditService lists, pages, counts and live-updates audit events held in a database
 * file. Rows are seeded straight into the file, then a service opened on it is asked through
 * refresh or loadMore, emits queryRequested, and later receives the page and the total as two
 * separate answers. A test therefore has to run the event loop before it reads the model, through
 * waitLoaded for the page and QTRY_COMPARE for the total. The spies read queryRequested by
 * position: 1 is the printer, 4 the limit and 5 the number of rows to skip. The five filter rows
 * are shared, so tests that add rows work in a directory of their own.
 */
#include "auditfixture.h"
#include "auditservice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// One row to insert. The initialiser lists below fill it by position, so reordering the fields
// would silently move texts into other columns, since all of them are strings.
struct Seed
{
    // Kept as ISO text in UTC with milliseconds and written to the column unchanged.
    QString timestamp;
    QString printerUuid;
    QString printerName;
    QString status;
    QString category;
    QString action;
    QString summary;
    QString correlationId;
    QString endpoint;
};

// An empty text becomes a typed null, so the optional columns hold NULL rather than an empty
// string. Row a5, for example, is seeded with no printer at all.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// Creates the schema through the store, then writes the rows straight into the file.
bool seedStore(const QString &dataRoot, const QList<Seed> &seeds)
{
    {
        // The inner block ends the service before the file is opened again for the direct inserts,
        // so its store is not still at work on the file while the seeds go in.
        auto service = openAuditService(dataRoot);
        if (!service->available())
            return false;
    }
    return withAuditFile(auditFileIn(dataRoot), [&](QSqlDatabase &db) {
        // A single transaction spans the whole seed, which matters for the 5001 rows of the limit
        // test, where a commit for each insert would be slow. A failed insert returns before the
        // commit, so a half-filled seed is reported as false and not used.
        db.transaction();
        for (const Seed &s : seeds) {
            if (!execOn(db,
                        "INSERT INTO audit_events (timestamp_utc,session_id,correlation_id,printer_uuid,printer_name,"
                        "category,action,status,summary,endpoint,request_json,details_json,event_hash) "
                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        {s.timestamp, "seed-session", textOrNull(s.correlationId), textOrNull(s.printerUuid),
                         textOrNull(s.printerName), s.category, s.action, s.status, textOrNull(s.summary),
                         textOrNull(s.endpoint), QStringLiteral("{\"req\":\"%1\"}").arg(s.action),
                         QStringLiteral("{\"d\":1}"), "seed-hash"}))
                return false;
        }
        return db.commit();
    });
}

// Rows are one second apart and numbered from the oldest, so the expected order can be worked out
// from the count: with 121 rows the newest is row.120 at model index 0 and row.0 ends up at index
// 120.
QList<Seed> manyRows(int count)
{
    QList<Seed> seeds;
    const QDateTime start = QDateTime::fromString("2026-01-01T00:00:00.000Z", Qt::ISODateWithMs);
    for (int i = 0; i < count; ++i)
        seeds << Seed{start.addSecs(i).toString(Qt::ISODateWithMs), "p", "Casa", "success", "operation",
                      QStringLiteral("row.%1").arg(i), QString(), QString(), QString()};
    return seeds;
}

// Reads the actions in model order, so comparing the result checks both which rows were found and
// how they are sorted.
QStringList actionsOf(const AuditService &service)
{
    QStringList actions;
    for (int i = 0; i < service.rowCount(); ++i)
        actions << service.data(service.index(i), AuditService::ActionRole).toString();
    return actions;
}

// The text has to end in Z for the result to be in UTC; without it Qt would read the time as local
// and the range cases would depend on the machine's time zone.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

} // namespace

class TestAuditQuery : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_filterDir; // five rows shared by the filter cases, never written by them

    // Spins the event loop until the page has arrived, for at most ten seconds, and returns false
    // on a timeout. It is meant to follow a refresh or loadMore, which raise loading at once; with
    // no request under way it returns immediately. It says nothing about the total, which may
    // still be on its way.
    static bool waitLoaded(AuditService &service)
    {
        return QTest::qWaitFor([&] { return !service.loading(); }, 10000);
    }

private slots:
    // Qt Test runs this once before the test functions and skips them if it fails. Rows a3 and a4
    // share the time 10:10 on purpose: only their ids can then decide the order, and a4, inserted
    // later, must come first.
    void initTestCase()
    {
        QVERIFY(seedStore(m_filterDir.path(),
                          {
                              {"2026-01-01T10:00:00.000Z", "p1", "Casa Unu", "success", "operation", "a1", "Bon fiscal", "c-111", ""},
                              {"2026-01-01T10:05:00.000Z", "p2", "Casa Doi", "error", "operation", "a2", "Eroare hartie", "c-222", ""},
                              {"2026-01-01T10:10:00.000Z", "p1", "Casa Unu", "warning", "status", "a3", "Avertisment", "", "/print"},
                              {"2026-01-01T10:10:00.000Z", "p2", "Casa Doi", "success", "configuration", "a4", "100% gata", "", ""},
                              {"2026-01-01T11:00:00.000Z", "", "", "success", "application", "a5", "Tallomer a pornit.", "", ""},
                          }));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QStringList>("expected");
        // A default QDateTime is invalid and stands for an open end of the range.
        const QDateTime none;
        const QStringList all = {"a5", "a4", "a3", "a2", "a1"};
        QTest::newRow("no filter, equal times newest id first") << "" << "" << "" << "" << none << none << all;
        QTest::newRow("printer") << "" << "p1" << "" << "" << none << none << QStringList{"a3", "a1"};
        QTest::newRow("status") << "" << "" << "success" << "" << none << none << QStringList{"a5", "a4", "a1"};
        QTest::newRow("category") << "" << "" << "" << "operation" << none << none << QStringList{"a2", "a1"};
        QTest::newRow("printer and status") << "" << "p2" << "success" << "" << none << none << QStringList{"a4"};
        QTest::newRow("time range, both ends included")
            << "" << "" << "" << "" << utc("2026-01-01T10:05:00.000Z") << utc("2026-01-01T10:10:00.000Z")
            << QStringList{"a4", "a3", "a2"};
        // The same instant reads 12:05 at +02:00. Were that text compared with the stored UTC
        // times unconverted, a3 and a4 at 10:10 and a5 at 11:00 would slip in; converted to 10:05
        // it leaves only a2 and a1.
        QDateTime localTo = utc("2026-01-01T10:05:00.000Z").toTimeZone(QTimeZone(7200));
        QTest::newRow("end given at +02:00 compares in UTC") << "" << "" << "" << "" << none << localTo
                                                            << QStringList{"a2", "a1"};
        // The match is on the printer name here, which a1 and a3 share. The surrounding blanks
        // must be cut off first, since the stored name does not contain them.
        QTest::newRow("search trimmed, any letter case") << "  casa unu " << "" << "" << "" << none << none
                                                         << QStringList{"a3", "a1"};
        QTest::newRow("blank search adds no condition") << "   " << "" << "" << "" << none << none << all;
        QTest::newRow("percent matches anything") << "%" << "" << "" << "" << none << none << all;
        // Only the summary of a4, "100% gata", contains 100, so the extra percent sign must not
        // stop the match.
        QTest::newRow("percent inside the text") << "100%" << "" << "" << "" << none << none << QStringList{"a4"};
        QTest::newRow("correlation id") << "c-111" << "" << "" << "" << none << none << QStringList{"a1"};
        QTest::newRow("endpoint") << "/print" << "" << "" << "" << none << none << QStringList{"a3"};
        QTest::newRow("summary") << "hartie" << "" << "" << "" << none << none << QStringList{"a2"};
        QTest::newRow("nothing matches") << "zzz" << "" << "" << "" << none << none << QStringList{};
    }

    void filters()
    {
        QFETCH(QString, search);
        QFETCH(QString, printer);
        QFETCH(QString, status);
        QFETCH(QString, category);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QStringList, expected);
        auto service = openAuditService(m_filterDir.path());
        QVERIFY(service->available());
        // The limit of 120 is far above the five seeded rows, so each result fits on one page and
        // hasMore has to be false at the end.
        service->refresh(search, printer, status, category, 120, from, to);
        QVERIFY(waitLoaded(*service));
        QCOMPARE(actionsOf(*service), expected);
        // The total is delivered apart from the page, so it is waited for even though loading has
        // already ended.
        QTRY_COMPARE(service->totalCount(), int(expected.size()));
        QVERIFY(!service->hasMore());
    }

    // The two counts sit on either side of the default page size: 120 rows fill a page with
    // nothing left over, and 121 leave exactly one row for a second page.
    void paging_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("more");
        QTest::newRow("exactly one page") << 120 << false;
        QTest::newRow("one row more than a page") << 121 << true;
    }

    void paging()
    {
        QFETCH(int, rows);
        QFETCH(bool, more);
        QTemporaryDir dir;
        QVERIFY(seedStore(dir.path(), manyRows(rows)));
        auto service = openAuditService(dir.path());
        QSignalSpy requests(service.get(), &AuditService::queryRequested);
        service->refresh();
        QVERIFY(waitLoaded(*service));
        QCOMPARE(service->rowCount(), 120);
        QCOMPARE(service->hasMore(), more);
        QTRY_COMPARE(service->totalCount(), rows);
        // Newest first means the highest number leads: row.119 for 120 rows and row.120 for 121.
        QCOMPARE(service->data(service->index(0), AuditService::ActionRole).toString(),
                 QStringLiteral("row.%1").arg(rows - 1));
        // refresh sends one request, and neither its page nor its count may trigger another.
        QCOMPARE(requests.count(), 1);

        // Created after the first page so that it sees only what loadMore adds. The second page
        // must arrive as one insertion behind the existing rows, which keeps a view's position
        // where a reset would lose it.
        QSignalSpy inserted(service.get(), &QAbstractItemModel::rowsInserted);
        service->loadMore();
        // With 120 rows the listing is complete, so loadMore must not send a request; there is no
        // second page to check after that.
        if (!more) {
            QCOMPARE(requests.count(), 1);
            return;
        }
        QCOMPARE(requests.count(), 2);
        // The second page skips the 120 rows already shown. Argument 8 must be repeated from the
        // first request, as the next page continues the same listing instead of starting a new
        // one.
        QCOMPARE(requests.at(1).at(5).toInt(), 120);
        QCOMPARE(requests.at(1).at(8).toULongLong(), requests.at(0).at(8).toULongLong());
        QVERIFY(waitLoaded(*service));
        QCOMPARE(service->rowCount(), 121);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(service->data(service->index(120), AuditService::ActionRole).toString(), QStringLiteral("row.0"));
        QVERIFY(!service->hasMore());
        // Everything is loaded now, so a further call must leave the number of requests at two.
        service->loadMore();
        QCOMPARE(requests.count(), 2);
    }

    // Five rows are read two at a time: the refresh gives 2, the first accepted loadMore 4, and
    // the next one 5. That makes three requests, the last of them skipping 4 rows, while the call
    // made during loading adds none.
    void loadMoreWaitsAndStopsAtTheCount()
    {
        QTemporaryDir dir;
        QVERIFY(seedStore(dir.path(), manyRows(5)));
        auto service = openAuditService(dir.path());
        QSignalSpy requests(service.get(), &AuditService::queryRequested);
        service->refresh(QString(), QString(), QString(), QString(), 2);
        service->loadMore(); // still loading: nothing
        QCOMPARE(requests.count(), 1);
        QVERIFY(waitLoaded(*service));
        QTRY_COMPARE(service->totalCount(), 5);
        QVERIFY(service->hasMore());
        service->loadMore();
        QVERIFY(waitLoaded(*service));
        service->loadMore();
        QVERIFY(waitLoaded(*service));
        QCOMPARE(service->rowCount(), 5);
        QCOMPARE(requests.count(), 3);
        QCOMPARE(requests.at(2).at(5).toInt(), 4);
        QVERIFY(!service->hasMore());
    }

    // Limits below 1 are raised to 1 and those above 5000 are cut to 5000. The columns hold what
    // is passed in, what the request carries and how many rows then appear.
    void limitIsKeptInBounds_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("shown");
        QTest::newRow("zero asks for one") << 0 << 1 << 1;
        QTest::newRow("negative asks for one") << -5 << 1 << 1;
        QTest::newRow("9000 asks for 5000") << 9000 << 5000 << 5000;
    }

    void limitIsKeptInBounds()
    {
        QFETCH(int, limit);
        QFETCH(int, asked);
        QFETCH(int, shown);
        // Static, so the directory and its rows are made once and serve all three data rows; a
        // local directory would be removed after the first. The 5001 rows are one more than the
        // highest limit, which keeps hasMore true even in the largest case.
        static QTemporaryDir dir;
        static const bool seeded = seedStore(dir.path(), manyRows(5001));
        QVERIFY(seeded);
        auto service = openAuditService(dir.path());
        QSignalSpy requests(service.get(), &AuditService::queryRequested);
        service->refresh(QString(), QString(), QString(), QString(), limit);
        QCOMPARE(requests.at(0).at(4).toInt(), asked);
        QVERIFY(waitLoaded(*service));
        QCOMPARE(service->rowCount(), shown);
        QVERIFY(service->hasMore());
    }

    // Two refreshes run back to back before the event loop can deliver an answer, so the first is
    // outdated when its answer comes. Printers p1 and p2 both have two rows, so the total alone
    // could not tell the answers apart; the actions a4 and a2 do.
    void olderAnswersAreIgnored()
    {
        auto service = openAuditService(m_filterDir.path());
        QSignalSpy resets(service.get(), &QAbstractItemModel::modelReset);
        QSignalSpy counts(service.get(), &AuditService::totalCountChanged);
        QList<bool> loadingStates;
        connect(service.get(), &AuditService::loadingChanged, this, [&] { loadingStates << service->loading(); });

        service->refresh(QString(), "p1");
        service->refresh(QString(), "p2");
        QVERIFY(waitLoaded(*service));
        QTRY_COMPARE(service->totalCount(), 2);
        QCOMPARE(actionsOf(*service), (QStringList{"a4", "a2"}));
        QCOMPARE(resets.count(), 1);
        // Each refresh announces loading as true, and only the answer to the second ends it. If
        // the first answer were accepted, an extra false would show up here and the model would be
        // reset twice.
        QCOMPARE(loadingStates, (QList<bool>{true, true, false}));
        // -1 on the first refresh, then only the count of the second request.
        QCOMPARE(counts.count(), 2);

        // An answer that carries an older generation changes nothing.
        const QVariantList stale = {QVariantMap{{"id", 99}, {"action", "stale"}}};
        // The slots are called by name with generation 1, which the second refresh has left
        // behind. The values differ from what is shown, one row named stale, more pages and a
        // total of 77, so accepting any of them would fail a check below.
        QVERIFY(QMetaObject::invokeMethod(service.get(), "applyQuery", Q_ARG(QVariantList, stale), Q_ARG(int, 0),
                                          Q_ARG(bool, true), Q_ARG(quint64, 1)));
        QVERIFY(QMetaObject::invokeMethod(service.get(), "applyCount", Q_ARG(int, 77), Q_ARG(quint64, 1)));
        QCOMPARE(actionsOf(*service), (QStringList{"a4", "a2"}));
        QCOMPARE(service->totalCount(), 2);
        QVERIFY(!service->hasMore());
    }

    // Full JSON texts are fetched for a single event on request. The test covers ids that cannot
    // exist, a known id, an unknown one and a request overtaken by a refresh.
    void details()
    {
        auto service = openAuditService(m_filterDir.path());
        service->refresh();
        QVERIFY(waitLoaded(*service));
        // Index 4 is the last of the five rows and therefore the oldest, a1, whose seeded request
        // text carries its own action name.
        const qint64 id = service->data(service->index(4), AuditService::EventIdRole).toLongLong();
        QVERIFY(id > 0);

        QSignalSpy detailsSpy(service.get(), &AuditService::selectedDetailsChanged);
        // Zero and negative ids are turned away before anything changes, so not even a change
        // signal is sent.
        service->loadDetails(0);
        service->loadDetails(-3);
        QCOMPARE(detailsSpy.count(), 0);

        service->loadDetails(id);
        QVERIFY(service->detailsLoading());
        QTRY_VERIFY(!service->detailsLoading());
        const QVariantMap details = service->selectedDetails();
        QCOMPARE(details.value("event_id").toLongLong(), id);
        QCOMPARE(details.value("request_json").toString(), QStringLiteral("{\"req\":\"a1\"}"));
        QCOMPARE(details.value("details_json").toString(), QStringLiteral("{\"d\":1}"));
        // Both columns were left out of the seed, yet their keys must be present, so a reader can
        // tell an empty value from a missing field.
        QVERIFY(details.contains("command_json") && details.contains("response_json"));

        // An id that no row has still ends the loading state, and it clears the details of the
        // event selected before.
        service->loadDetails(987654);
        QTRY_VERIFY(!service->detailsLoading());
        QVERIFY(service->selectedDetails().isEmpty());

        // A refresh drops the answer of a details request made before it.
        service->loadDetails(id);
        service->refresh();
        QVERIFY(!service->detailsLoading());
        QVERIFY(waitLoaded(*service));
        QVERIFY(service->selectedDetails().isEmpty());
    }

    // Pins the role numbers and names that views bind to. Roles run without a gap from 257, which
    // is Qt::UserRole + 1, to 276, so 20 in all; inserting one in the middle would shift those
    // after it.
    void rolesAndRows()
    {
        auto service = openAuditService(m_filterDir.path());
        service->refresh();
        QVERIFY(waitLoaded(*service));
        const QHash<int, QByteArray> roles = service->roleNames();
        QCOMPARE(roles.size(), 20);
        QCOMPARE(roles.value(257), QByteArray("event_id"));
        QCOMPARE(roles.value(267), QByteArray("action"));
        QCOMPARE(roles.value(276), QByteArray("event_hash"));
        const QModelIndex first = service->index(0);
        QCOMPARE(service->data(first, AuditService::EventIdRole), service->data(first, Qt::UserRole + 1));
        QCOMPARE(service->data(first, AuditService::EventHashRole).toString(), QStringLiteral("seed-hash"));
        // The seeded rows do hold these JSON texts, but the listing leaves them out; loadDetails
        // is the way to get them.
        QVERIFY(!service->data(first, AuditService::RequestJsonRole).isValid());
        QVERIFY(!service->data(first, AuditService::DetailsJsonRole).isValid());
        // Index 5 is one past the last row and must give an invalid value. A row has no children
        // either, as the model is a flat list.
        QVERIFY(!service->data(service->index(5), AuditService::ActionRole).isValid());
        QCOMPARE(service->rowCount(first), 0);
    }

    void closedDatabaseGivesEmptyPages()
    {
        QTemporaryDir dir;
        // A directory is created where the database file belongs, so opening it has to fail.
        // initialize still returns true because the failure is only reported later, through
        // errorMessage.
        QVERIFY(QDir().mkpath(auditFileIn(dir.path())));
        AuditService service;
        QVERIFY(service.initialize(dir.path()));
        QTRY_VERIFY(!service.errorMessage().isEmpty());
        // A refresh without a working store must still be answered, with an empty page and a total
        // of 0, or the service would stay in its loading state.
        service.refresh();
        QVERIFY(waitLoaded(service));
        QCOMPARE(service.rowCount(), 0);
        QVERIFY(!service.hasMore());
        QTRY_COMPARE(service.totalCount(), 0);
    }

    void liveReloadsOncePerBurst()
    {
        auto service = openAuditService(m_filterDir.path());
        QSignalSpy requests(service.get(), &AuditService::queryRequested);
        // Calls the slot directly in place of real writes, so the shared filter rows stay as they
        // are and the number of notifications is exact.
        for (int i = 0; i < 10; ++i)
            QVERIFY(QMetaObject::invokeMethod(service.get(), "onEventStored"));
        QTest::qWait(AuditService::LiveDelayMs * 2);
        QCOMPARE(requests.count(), 0); // not live: stored events do nothing

        service->refresh(QString(), "p1");
        QVERIFY(waitLoaded(*service));
        QSignalSpy liveSpy(service.get(), &AuditService::liveChanged);
        service->setLive(true);
        service->setLive(true);
        QCOMPARE(liveSpy.count(), 1);
        // Forgets the request of the refresh above, so that the count below belongs to the burst
        // alone.
        requests.clear();
        for (int i = 0; i < 10; ++i)
            QVERIFY(QMetaObject::invokeMethod(service.get(), "onEventStored"));
        QTRY_COMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(1).toString(), QStringLiteral("p1")); // the stored filters
        QVERIFY(waitLoaded(*service));
        // Waits past another delay to show that the ten notifications led to a single reload and
        // that nothing was left scheduled.
        QTest::qWait(AuditService::LiveDelayMs * 2);
        QCOMPARE(requests.count(), 1);
    }

    // The notification schedules a reload and live mode is switched off before the delay runs out.
    // Waiting three delays proves that the reload was cancelled, not merely postponed.
    void turningLiveOffStopsAPendingReload()
    {
        auto service = openAuditService(m_filterDir.path());
        QSignalSpy requests(service.get(), &AuditService::queryRequested);
        service->setLive(true);
        QVERIFY(QMetaObject::invokeMethod(service.get(), "onEventStored"));
        service->setLive(false);
        QTest::qWait(AuditService::LiveDelayMs * 3);
        QCOMPARE(requests.count(), 0);
    }

    void liveViewFollowsTheStore()
    {
        QTemporaryDir dir;
        AuditService service;
        // Live mode is set before the store exists, so nothing can be loaded yet and the reload
        // has to come from the store becoming available.
        service.setLive(true);
        QSignalSpy requests(&service, &AuditService::queryRequested);
        QVERIFY(service.initialize(dir.path()));
        QTRY_VERIFY(service.available());
        // Becoming ready reloads the live view with no filter.
        QTRY_COMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(4).toInt(), AuditService::DefaultLimit);
        QVERIFY(waitLoaded(service));
        for (int i = 0; i < 25; ++i)
            service.record(auditEvent(QStringLiteral("burst.%1").arg(i)));
        QTRY_COMPARE(service.rowCount(), 25);
        QCOMPARE(service.data(service.index(0), AuditService::ActionRole).toString(), QStringLiteral("burst.24"));
    }

    // The columns before and after are totals around 14 added events: 2 written from outside, 7
    // errors of printer p and 5 status events of printer q. With no filter that is 50 + 2 + 7 + 5
    // = 64, and for status error 1 + 7 = 8.
    void liveCountFollowsWhatEachBatchAdds_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        const QDateTime none;
        QTest::newRow("no filter") << "" << "" << "" << "" << none << 50 << 64;
        QTest::newRow("status") << "" << "" << "error" << "" << none << 0 << 8;
        QTest::newRow("printer") << "" << "q" << "" << "" << none << 0 << 6;
        QTest::newRow("category") << "" << "" << "" << "status" << none << 0 << 6;
        // Casa matches the 50 seeds, both outside rows and the 7 errors, which makes 59; the 5
        // events of q carry the name Depozit and stay out.
        QTest::newRow("search") << "casa" << "" << "" << "" << none << 50 << 59;
        // Only the seven new.err actions match. The row outside.1 has the status error but is not
        // counted, so the search does not look at the status.
        QTest::newRow("search in the action") << "err" << "" << "" << "" << none << 0 << 7;
        QTest::newRow("printer and status") << "" << "q" << "error" << "" << none << 0 << 1;
        // The 50 seeds and the two outside rows are dated before the end, which gives 52.
        QTest::newRow("end before the new events") << "" << "" << "" << "" << utc("2026-06-01T00:00:00.000Z") << 50 << 52;
    }

    void liveCountFollowsWhatEachBatchAdds()
    {
        QFETCH(QString, search);
        QFETCH(QString, printer);
        QFETCH(QString, status);
        QFETCH(QString, category);
        QFETCH(QDateTime, to);
        QFETCH(int, before);
        QFETCH(int, after);
        QTemporaryDir dir;
        QVERIFY(seedStore(dir.path(), manyRows(50)));
        auto service = openAuditService(dir.path());
        QVERIFY(service->available());
        service->setLive(true);
        service->refresh(search, printer, status, category, 20, QDateTime(), to);
        // The starting total must have arrived before rows are added, or the later value could
        // come from a first count that already included them.
        QTRY_COMPARE(service->totalCount(), before);

        // Rows of another writer on the same file count as well as the store's own.
        QVERIFY(withAuditFile(auditFileIn(dir.path()), [](QSqlDatabase &db) {
            const QString insert = QStringLiteral(
                "INSERT INTO audit_events (timestamp_utc,session_id,printer_uuid,printer_name,category,action,status,"
                "event_hash) VALUES (?,'other',?,?,?,?,?,'h')");
            return execOn(db, insert, {"2026-02-01T00:00:00.000Z", "q", "Casa Q", "operation", "outside.1", "error"})
                   && execOn(db, insert, {"2026-02-01T00:00:01.000Z", "p", "Casa", "status", "outside.2", "success"});
        }));
        for (int i = 0; i < 7; ++i) {
            QVariantMap e = auditEvent(QStringLiteral("new.err.%1").arg(i), QStringLiteral("operation"));
            e.insert(QStringLiteral("printer_uuid"), QStringLiteral("p"));
            e.insert(QStringLiteral("printer_name"), QStringLiteral("Casa"));
            e.insert(QStringLiteral("status"), QStringLiteral("error"));
            service->record(e);
            // Short pauses spread the events over time, so they can reach the store in several
            // batches and the total has to be carried from one to the next.
            QTest::qWait(5);
        }
        for (int i = 0; i < 5; ++i) {
            QVariantMap e = auditEvent(QStringLiteral("new.q.%1").arg(i), QStringLiteral("status"));
            e.insert(QStringLiteral("printer_uuid"), QStringLiteral("q"));
            e.insert(QStringLiteral("printer_name"), QStringLiteral("Depozit"));
            e.insert(QStringLiteral("status"), QStringLiteral("success"));
            service->record(e);
            QTest::qWait(5);
        }
        QTRY_COMPARE(service->pendingCount(), 0);
        QTRY_COMPARE(service->totalCount(), after);
        // The total must also hold after any reload still scheduled has run; counting a batch
        // twice would show here.
        QTest::qWait(AuditService::LiveDelayMs * 2);
        QTRY_COMPARE(service->totalCount(), after);

        // Another filter and back: each is counted anew and agrees.
        service->refresh();
        QTRY_COMPARE(service->totalCount(), 64);
        service->refresh(search, printer, status, category, 20, QDateTime(), to);
        QTRY_COMPARE(service->totalCount(), after);
    }

    void textHelpers_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Texts of up to 12 characters are kept whole and longer ones are cut to their first 8, so
        // 13 characters give 8. prettyJson indents valid JSON and hands back anything it cannot
        // parse unchanged.
        QTest::newRow("shortId of a UUID") << "shortId" << "0f8fad5b-d9cb-469f-a165-70867728950e" << "0f8fad5b";
        QTest::newRow("shortId of 12 characters") << "shortId" << "abcdefghijkl" << "abcdefghijkl";
        QTest::newRow("shortId of 13 characters") << "shortId" << "abcdefghijklm" << "abcdefgh";
        QTest::newRow("prettyJson indents") << "prettyJson" << "{\"a\":[1]}" << "{\n    \"a\": [\n        1\n    ]\n}\n";
        QTest::newRow("prettyJson leaves text") << "prettyJson" << "not { json" << "not { json";
        QTest::newRow("prettyJson of empty") << "prettyJson" << "" << "";
    }

    void textHelpers()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        AuditService service;
        // Any name other than shortId selects prettyJson, so a misspelt name in the data would
        // test the wrong helper.
        QCOMPARE(function == "shortId" ? service.shortId(input) : service.prettyJson(input), expected);
    }

    void copyTextReachesTheClipboard()
    {
        AuditService service;
        service.copyText(QStringLiteral("Bon 17"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Bon 17"));
    }
};

// The clipboard test needs a QGuiApplication, which the guiless variant of this macro would not
// create.
QTEST_MAIN(TestAuditQuery)
#include "tst_auditquery.moc"

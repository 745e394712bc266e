#include "auditbacklog.h"

#include <QTest>

#include <functional>

namespace {

QString stampOf(int n)
{
    return QStringLiteral("2026-03-01T10:00:%1.000Z").arg(n, 2, 10, QLatin1Char('0'));
}

// An event as the recorder prepares it; the writer and the bound read only its time stamp.
AuditBacklog::Row recordedEvent(int n)
{
    AuditBacklog::Row row;
    row.values = {stampOf(n)};
    return row;
}

} // namespace

// The backlog between the recorder and the audit writer, driven in the order the writer calls it: take a
// batch, claim it under the write lock, read the loss to report ahead of it, commit, settle, acknowledge.
class TestAuditBacklog : public QObject
{
    Q_OBJECT

private slots:
    // Events the bound pushes out while the loss row is being written are not covered by that row: the
    // next batch reports them, so what is stored plus what the chain counts as lost is all that was recorded.
    void lossWhileItsRowIsInFlightIsReportedLater()
    {
        const int limit = 3;
        AuditBacklog backlog(limit, QStringLiteral("session"));
        backlog.setWriterReady(true);
        int recorded = 0;
        const auto record = [&](int events) {
            for (int i = 0; i < events; ++i)
                backlog.push(recordedEvent(recorded++));
        };
        int stored = 0;
        qint64 reported = 0;
        QList<AuditBacklog::Loss> reports;
        const auto writeBatch = [&](const std::function<void()> &whileWriting) {
            const QList<AuditBacklog::Row> batch = backlog.take(limit);
            const int skipped = backlog.claim();
            const AuditBacklog::Loss loss = backlog.unreportedLoss();
            whileWriting();
            const int committed = int(batch.size()) - skipped;
            backlog.settle(committed);
            stored += committed;
            if (loss.count > 0) {
                backlog.acknowledgeLoss(loss.count);
                reported += loss.count;
                reports << loss;
            }
        };

        // The writer was away: the bound pushed the two oldest out.
        record(limit + 2);
        QCOMPARE(backlog.unreportedCount(), qint64(2));
        // Its batch goes with the row that reports them, and meanwhile the bound pushes out two more.
        writeBatch([&] { record(limit + 2); });
        QCOMPARE(backlog.unreportedCount(), qint64(2));
        while (backlog.size() > 0 || backlog.unreportedCount() > 0)
            writeBatch([] {});

        QCOMPARE(stored + reported, qint64(recorded));
        QCOMPARE(reported, backlog.lostTotal());
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.at(0).count, qint64(2));
        QCOMPARE(reports.at(0).firstTimestamp, stampOf(0));
        QCOMPARE(reports.at(0).lastTimestamp, stampOf(1));
        // The second report covers only what was dropped while the first was written.
        QCOMPARE(reports.at(1).count, qint64(2));
        QCOMPARE(reports.at(1).firstTimestamp, stampOf(5));
        QCOMPARE(reports.at(1).lastTimestamp, stampOf(6));
    }
};

QTEST_GUILESS_MAIN(TestAuditBacklog)
#include "tst_auditbacklog.moc"

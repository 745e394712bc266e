#pragma once

#include <QByteArray>
#include <array>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantList>

// The events recorded but not yet committed, shared by the GUI thread (which adds) and the audit
// writer (which takes, commits or gives back). Bounded: what the bound pushes out is counted as
// lost, so that the writer can record how many events are missing from the chain.
class AuditBacklog
{
public:
    // One event as the store writes it: the 18 data values as bound, and the bytes its hash covers
    // after the previous hash. Prepared by whoever records, so that the writer only hashes and binds.
    struct Row
    {
        QVariantList values;
        QByteArray hashInput;
        // Where each text value's UTF-8 lies inside hashInput; -1 for a value that is not text.
        std::array<int, 18> textStart{};
        std::array<int, 18> textLength{};
    };

    struct Loss
    {
        qint64 count = 0;
        QString firstTimestamp; // recording times of the oldest and newest lost event
        QString lastTimestamp;
    };

    AuditBacklog(int limit, const QString &sessionId);

    int limit() const { return m_limit; }
    QString sessionId() const { return m_sessionId; }

    // Adds an event; returns true when the writer must be woken to take it. At the bound the oldest
    // event goes, even when it is in a batch the writer has taken but not begun to write.
    bool push(Row row);
    // Up to maxRows of the oldest events; they stay counted against the bound until the writer
    // claims them. An empty answer means the writer has caught up and wants a wake-up for the next.
    QList<Row> take(int maxRows);
    // The writer holds the write lock and writes the batch now; returns how many rows at the front
    // of the batch the bound has pushed out meanwhile, which it must skip.
    int claim();
    // Ends the batch: of the rows after the skipped ones, the first `stored` are committed and the
    // rest go back to the front, in their order.
    void settle(int stored);
    // Events that reached a file that is no longer the audit file: lost, and reported as such.
    void lose(const QList<Row> &rows);

    // Whether pushes should wake the writer (false while it is opening, failing or closing).
    void setWriterReady(bool ready);

    // Lost events not yet recorded in the chain; acknowledge once the event saying so is committed.
    Loss unreportedLoss();
    void acknowledgeLoss(qint64 count);
    qint64 unreportedCount() const;
    // Drops every waiting event as lost (shutdown); returns how many.
    qint64 discardAll();

    int size() const; // waiting plus taken and not pushed out
    qint64 lostTotal() const;

private:
    void dropLocked(const Row &row);
    int waitingLocked() const;
    int sizeLocked() const;
    void endBatchLocked();

    mutable QMutex m_mutex;
    const int m_limit;
    const QString m_sessionId;
    QList<Row> m_queue;
    QList<Row> m_inFlight; // the batch the writer has taken
    int m_skipped = 0;     // rows at the front of m_inFlight pushed out while it waited
    bool m_claimed = false;
    bool m_writerReady = false;
    bool m_wakePending = false;
    Loss m_unreported;
    Loss m_sinceSnapshot; // dropped after the last unreportedLoss(): what an acknowledgement leaves
    qint64 m_lostTotal = 0;
};

#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>

// The events recorded but not yet committed, shared by the GUI thread (which adds) and the audit
// writer (which takes, commits or gives back). Bounded: what the bound pushes out is counted as
// lost, so that the writer can record how many events are missing from the chain.
class AuditBacklog
{
public:
    struct Loss
    {
        qint64 count = 0;
        QString firstTimestamp; // recording times of the oldest and newest lost event
        QString lastTimestamp;
    };

    AuditBacklog(int limit, const QString &sessionId);

    int limit() const { return m_limit; }
    QString sessionId() const { return m_sessionId; }

    // Adds an event; returns true when the writer must be woken to take it.
    bool push(const QVariantMap &event);
    // Up to maxRows of the oldest events; they stay counted against the bound until committed or
    // given back. An empty answer means the writer has caught up and wants a wake-up for the next.
    QList<QVariantMap> take(int maxRows);
    void committed();
    // Events taken but not written go back to the front, in their order.
    void giveBack(const QList<QVariantMap> &events);

    // Whether pushes should wake the writer (false while it is opening, failing or closing).
    void setWriterReady(bool ready);

    // Lost events not yet recorded in the chain; acknowledge once the event saying so is committed.
    Loss unreportedLoss() const;
    void acknowledgeLoss(qint64 count);
    // Drops every waiting event as lost (shutdown); returns how many.
    qint64 discardAll();

    int size() const; // waiting plus taken, the figure the bound applies to
    qint64 lostTotal() const;

private:
    void dropLocked(const QVariantMap &event);

    mutable QMutex m_mutex;
    const int m_limit;
    const QString m_sessionId;
    QList<QVariantMap> m_queue;
    int m_taken = 0;
    bool m_writerReady = false;
    bool m_wakePending = false;
    Loss m_unreported;
    qint64 m_lostTotal = 0;
};

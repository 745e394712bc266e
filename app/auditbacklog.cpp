/*
 * Passes audit events from the recording side to the writer under one mutex and bounds how many
 * may wait. push() appends to m_queue, and the writer repeats take(), claim() and settle() until
 * take() comes back empty. Rows pushed out go into two loss tallies, so that unreportedLoss() and
 * acknowledgeLoss() can report them without counting one twice. Methods ending in Locked expect
 * the mutex to be held already.
 */
#include "auditbacklog.h"

#include <QMutexLocker>

AuditBacklog::AuditBacklog(int limit, const QString &sessionId)
    : m_limit(qMax(1, limit))
    , m_sessionId(sessionId)
{
}

namespace {

void addTo(AuditBacklog::Loss &loss, const QString &stamp)
{
    // Stamps of one ISO 8601 UTC form sort as text in time order. They are compared because lose()
    // can bring rows older than those already counted.
    if (loss.count == 0 || (!stamp.isEmpty() && (loss.firstTimestamp.isEmpty() || stamp < loss.firstTimestamp)))
        loss.firstTimestamp = stamp;
    if (stamp > loss.lastTimestamp)
        loss.lastTimestamp = stamp;
    ++loss.count;
}

} // namespace

void AuditBacklog::dropLocked(const Row &row)
{
    const QString stamp = row.values.isEmpty() ? QString() : row.values.first().toString();
    if (m_unreported.count == 0)
        qWarning("[AUDIT] the audit backlog is full (%d events): the oldest events are dropped until the "
                 "store catches up",
                 m_limit);
    addTo(m_unreported, stamp);
    addTo(m_sinceSnapshot, stamp);
    ++m_lostTotal;
}

int AuditBacklog::sizeLocked() const
{
    return int(m_queue.size() + m_inFlight.size()) - m_skipped;
}

void AuditBacklog::endBatchLocked()
{
    m_inFlight.clear();
    m_skipped = 0;
    m_claimed = false;
}

int AuditBacklog::waitingLocked() const
{
    // A batch the writer is writing is no longer waiting; one it has only taken still is.
    return int(m_queue.size()) + (m_claimed ? 0 : int(m_inFlight.size()) - m_skipped);
}

bool AuditBacklog::push(Row row)
{
    QMutexLocker lock(&m_mutex);
    if (waitingLocked() >= m_limit) {
        // The oldest row is in the unclaimed batch if one is left there; moving m_skipped drops it
        // without changing the list.
        if (!m_claimed && m_skipped < m_inFlight.size())
            dropLocked(m_inFlight.at(m_skipped++));
        else
            dropLocked(m_queue.takeFirst());
    }
    m_queue.append(std::move(row));
    if (!m_writerReady || m_wakePending)
        return false;
    // Further pushes ask for no wake-up until take() finds the queue empty.
    m_wakePending = true;
    return true;
}

QList<AuditBacklog::Row> AuditBacklog::take(int maxRows)
{
    QMutexLocker lock(&m_mutex);
    // Forgets the previous batch without counting it, so settle() must come first.
    endBatchLocked();
    if (m_queue.isEmpty()) {
        m_wakePending = false;
        return {};
    }
    const int n = int(qMin<qsizetype>(qMax(1, maxRows), m_queue.size()));
    if (n == m_queue.size()) {
        m_inFlight.swap(m_queue);
    } else {
        m_inFlight = m_queue.mid(0, n);
        m_queue.remove(0, n);
    }
    return m_inFlight;
}

int AuditBacklog::claim()
{
    QMutexLocker lock(&m_mutex);
    m_claimed = true;
    return m_skipped;
}

void AuditBacklog::settle(int stored)
{
    QMutexLocker lock(&m_mutex);
    // With 5 rows taken, 1 skipped and 2 stored, from is 3: the last 2 rows return ahead of newer
    // ones.
    const qsizetype from = m_skipped + qMax(0, stored);
    if (from < m_inFlight.size()) {
        QList<Row> merged = m_inFlight.mid(from);
        merged.append(m_queue);
        m_queue.swap(merged);
    }
    endBatchLocked();
    // The queue may have filled while the claimed batch was outside the bound.
    while (m_queue.size() > m_limit)
        dropLocked(m_queue.takeFirst());
}

void AuditBacklog::lose(const QList<Row> &rows)
{
    QMutexLocker lock(&m_mutex);
    for (const Row &row : rows)
        dropLocked(row);
}

void AuditBacklog::setWriterReady(bool ready)
{
    QMutexLocker lock(&m_mutex);
    m_writerReady = ready;
    // A ready writer drains on its own right away; pushes from now on wake it once it has caught up.
    m_wakePending = ready;
}

AuditBacklog::Loss AuditBacklog::unreportedLoss()
{
    QMutexLocker lock(&m_mutex);
    // If 5 losses are reported and 2 more follow before acknowledgeLoss(5), this tally keeps those
    // 2.
    m_sinceSnapshot = Loss();
    return m_unreported;
}

void AuditBacklog::acknowledgeLoss(qint64 count)
{
    QMutexLocker lock(&m_mutex);
    // What was dropped while the report was being written stays to be reported, with its own times.
    m_unreported = m_unreported.count > count ? m_sinceSnapshot : Loss();
}

qint64 AuditBacklog::unreportedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_unreported.count;
}

qint64 AuditBacklog::discardAll()
{
    QMutexLocker lock(&m_mutex);
    const qint64 n = sizeLocked();
    m_lostTotal += n;
    m_queue.clear();
    endBatchLocked();
    m_writerReady = false;
    return n;
}

int AuditBacklog::size() const
{
    QMutexLocker lock(&m_mutex);
    return sizeLocked();
}

qint64 AuditBacklog::lostTotal() const
{
    QMutexLocker lock(&m_mutex);
    return m_lostTotal;
}

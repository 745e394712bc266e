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

bool AuditBacklog::push(Row row)
{
    QMutexLocker lock(&m_mutex);
    if (m_queue.size() + m_taken >= m_limit) {
        if (m_queue.isEmpty()) {
            // Everything within the bound is being committed right now: this one has no room.
            dropLocked(row);
            return false;
        }
        dropLocked(m_queue.takeFirst());
    }
    m_queue.append(std::move(row));
    if (!m_writerReady || m_wakePending)
        return false;
    m_wakePending = true;
    return true;
}

QList<AuditBacklog::Row> AuditBacklog::take(int maxRows)
{
    QMutexLocker lock(&m_mutex);
    if (m_queue.isEmpty()) {
        m_wakePending = false;
        return {};
    }
    const int n = int(qMin<qsizetype>(qMax(1, maxRows), m_queue.size()));
    QList<Row> batch;
    if (n == m_queue.size()) {
        batch.swap(m_queue);
    } else {
        batch = m_queue.mid(0, n);
        m_queue.remove(0, n);
    }
    m_taken += n;
    return batch;
}

void AuditBacklog::committed()
{
    QMutexLocker lock(&m_mutex);
    m_taken = 0;
}

void AuditBacklog::giveBack(const QList<Row> &rows)
{
    QMutexLocker lock(&m_mutex);
    m_taken = 0;
    if (rows.isEmpty())
        return;
    QList<Row> merged = rows;
    merged.append(m_queue);
    m_queue.swap(merged);
    while (m_queue.size() > m_limit)
        dropLocked(m_queue.takeFirst());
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
    const qint64 n = m_queue.size();
    m_lostTotal += n;
    m_queue.clear();
    m_taken = 0;
    m_writerReady = false;
    return n;
}

int AuditBacklog::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_queue.size()) + m_taken;
}

qint64 AuditBacklog::lostTotal() const
{
    QMutexLocker lock(&m_mutex);
    return m_lostTotal;
}

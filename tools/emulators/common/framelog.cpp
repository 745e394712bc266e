/*
 * Collects entries under a mutex, timed by a clock that clear() restarts; readers get a copy or a
 * count.
 */
#include "framelog.h"

FrameLog::FrameLog()
{
    m_clock.start();
}

void FrameLog::append(FrameLogEntry entry)
{
    QMutexLocker lock(&m_mutex);
    // Zero counts as unstamped, so a caller's own non-zero time is kept.
    if (entry.elapsedMs == 0)
        entry.elapsedMs = m_clock.elapsed();
    m_entries.append(std::move(entry));
}

QList<FrameLogEntry> FrameLog::entries() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

int FrameLog::count(const QString &command, const QString &direction) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const FrameLogEntry &e : m_entries) {
        if (e.command == command && e.direction == direction)
            ++n;
    }
    return n;
}

void FrameLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    m_clock.restart();
}

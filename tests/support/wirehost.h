#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QIODevice>

#include <functional>

// The host side of a wire in emulator tests: writes, and reads with a deadline instead of a sleep.
class WireHost
{
public:
    explicit WireHost(QIODevice *device)
        : m_device(device)
    {
    }

    void write(const QByteArray &bytes)
    {
        m_device->write(bytes);
        m_device->waitForBytesWritten(1000);
    }

    // Collects input until enough(pending) holds or the deadline passes; false when it never held.
    bool readUntil(const std::function<bool(const QByteArray &)> &enough, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!enough(m_pending) && !deadline.hasExpired()) {
            if (m_device->bytesAvailable() == 0)
                m_device->waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
            m_pending += m_device->readAll();
        }
        return enough(m_pending);
    }

    // Everything that comes within timeoutMs.
    QByteArray readAllFor(int timeoutMs)
    {
        readUntil([](const QByteArray &) { return false; }, timeoutMs);
        QByteArray out = m_pending;
        m_pending.clear();
        return out;
    }

    // Removes and returns the first n pending bytes (fewer when fewer came).
    QByteArray take(qsizetype n)
    {
        const QByteArray out = m_pending.left(n);
        m_pending.remove(0, out.size());
        return out;
    }

    const QByteArray &pending() const { return m_pending; }

private:
    QIODevice *m_device;
    QByteArray m_pending;
};

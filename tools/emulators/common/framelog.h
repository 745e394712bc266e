#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>

struct FrameLogEntry
{
    qint64 elapsedMs = 0;
    QString direction; // "rx" what the device received, "tx" what it sent
    QString command;
    int sequence = -1;
    QByteArray payload;
    int attempt = 0;
    QString note;
};

// What crossed the wire, in order, with the time since the log started; tests assert on it while the
// emulator thread keeps appending.
class FrameLog
{
public:
    FrameLog();

    // Stamps the entry with the elapsed time when it has none.
    void append(FrameLogEntry entry);
    QList<FrameLogEntry> entries() const;
    int count(const QString &command, const QString &direction = QStringLiteral("rx")) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QElapsedTimer m_clock;
    QList<FrameLogEntry> m_entries;
};

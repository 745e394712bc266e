#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <optional>

// What a device does wrong instead of (or besides) answering; each family reads the kinds it knows.
struct EmulatorFault
{
    QString kind;
    QVariantMap args;
};

// Faults keyed by command and attempt. Attempts count from 1 per command; attempt 0 means every attempt.
// Written by the test thread and read by the emulator thread, hence the lock.
class FaultScript
{
public:
    void add(const QString &command, int attempt, const EmulatorFault &fault);
    // Removes and returns the fault for this attempt; a fault for every attempt stays.
    std::optional<EmulatorFault> take(const QString &command, int attempt);
    void clear();
    bool isEmpty() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, QHash<int, EmulatorFault>> m_faults;
};

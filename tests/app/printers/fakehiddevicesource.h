/*
 * Gives tests a device source whose list they can swap while it is in use; one mutex guards the
 * list and the counter, so enumeration may run on another thread.
 */
#pragma once

#include "hiddevicesource.h"

#include <QMutex>
#include <QMutexLocker>

// Answers hid_enumerate with a fixed list; counts the enumerations.
class FakeHidDeviceSource : public HidDeviceSource
{
public:
    explicit FakeHidDeviceSource(QList<HidDeviceEntry> entries = {}) : m_entries(std::move(entries)) {}

    QList<HidDeviceEntry> enumerateAll() override
    {
        QMutexLocker lock(&m_mutex);
        ++m_calls;
        // The copy is made before the lock is released.
        return m_entries;
    }
    void setEntries(QList<HidDeviceEntry> entries)
    {
        QMutexLocker lock(&m_mutex);
        m_entries = std::move(entries);
    }
    int calls()
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    QMutex m_mutex;
    QList<HidDeviceEntry> m_entries;
    int m_calls = 0;
};

#pragma once

#include <QObject>
#include <QThread>

#include <functional>

// Runs an emulated device on a thread of its own, so that the driver under test can block or run its
// own event loop without starving the device.
class EmulatorThread
{
public:
    EmulatorThread();
    ~EmulatorThread();
    EmulatorThread(const EmulatorThread &) = delete;
    EmulatorThread &operator=(const EmulatorThread &) = delete;

    void start();
    // An object living on the emulator thread: parent device objects to it, or use it as a context.
    QObject *context() const { return m_context; }
    // Runs the closure on the emulator thread and returns when it has run.
    void runBlocking(const std::function<void()> &work);
    // Deletes everything parented to context() on its thread, then ends the thread.
    void stop();

private:
    QThread m_thread;
    QObject *m_context = nullptr;
};

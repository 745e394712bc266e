/*
 * Runs closures on a second thread through a context object living there, while the caller waits.
 * A null m_context means stopped: runBlocking() then drops its work.
 */
#include "emulatorthread.h"

#include <QMetaObject>

EmulatorThread::EmulatorThread()
{
    m_thread.setObjectName(QStringLiteral("Emulator"));
}

EmulatorThread::~EmulatorThread()
{
    stop();
}

void EmulatorThread::start()
{
    if (m_thread.isRunning())
        return;
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

void EmulatorThread::runBlocking(const std::function<void()> &work)
{
    if (!m_context)
        return;
    // A blocking queued call to the current thread would deadlock.
    if (QThread::currentThread() == &m_thread) {
        work();
        return;
    }
    QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
}

void EmulatorThread::stop()
{
    if (!m_context)
        return;
    QObject *context = m_context;
    runBlocking([context] { delete context; });
    m_context = nullptr;
    m_thread.quit();
    m_thread.wait();
}

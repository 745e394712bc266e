/*
 * Tracks which files of one folder have an unfinished write, using Linux inotify. The constructor
 * opens a non-blocking descriptor and a socket notifier calls readEvents, which drains it: creates
 * and writes add a name, closes, deletes and moves take it out. One closed signal per drain tells
 * that a tracked name went or that events were lost.
 */
#include "orderwritewatch.h"

#include <QDebug>
#include <QFile>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

OrderWriteWatch::OrderWriteWatch(const QString& folder, QObject* parent) : QObject(parent)
{
#ifdef Q_OS_LINUX
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    const uint32_t events = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), events) < 0) {
        qWarning() << "[TQ_FILE] Cannot follow writes into the order folder" << folder;
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &OrderWriteWatch::readEvents);
#else
    Q_UNUSED(folder);
#endif
}

OrderWriteWatch::~OrderWriteWatch()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void OrderWriteWatch::readEvents()
{
#ifdef Q_OS_LINUX
    alignas(inotify_event) char buffer[8192];
    bool anyClosed = false;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in length: the fixed part is followed by len bytes holding the padded
            // name.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: what is still open is no longer known.
                m_writing.clear();
                anyClosed = true;
                continue;
            }
            if (event->len == 0)
                continue;
            const QString name = QFile::decodeName(event->name);
            if (event->mask & (IN_CREATE | IN_MODIFY)) {
                m_writing.insert(name);
            } else if (event->mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
                // remove stands first in the condition so that it runs even when an earlier event
                // has already set anyClosed.
                anyClosed = m_writing.remove(name) || anyClosed;
            }
        }
    }
    if (anyClosed)
        emit closed();
#endif
}

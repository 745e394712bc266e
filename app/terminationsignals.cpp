#include "terminationsignals.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalSockets[2] = {-1, -1};

extern "C" void onTerminationSignal(int signalNumber)
{
    // Only async-signal-safe calls here: one write, errno left as it was found.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    const ssize_t written = ::write(signalSockets[1], &byte, 1);
    (void)written;
    errno = savedErrno;
}

} // namespace

TerminationSignals *TerminationSignals::install(QObject *parent)
{
    if (signalSockets[0] >= 0)
        return nullptr;
    // A burst of signals must never block the handler, nor a drained pair block the reader.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0) {
        qWarning("[SHUTDOWN] no socket pair for SIGTERM and SIGINT; they end the program at once");
        return nullptr;
    }
    auto *watcher = new TerminationSignals(parent);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return watcher;
}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    auto *notifier = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
}

TerminationSignals::~TerminationSignals()
{
    // From here on the signals end the program at once again, as nobody is left to close it.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void TerminationSignals::readPending()
{
    unsigned char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(signalSockets[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            qInfo("[SHUTDOWN] signal %d received: closing as the tray's close entry does", int(bytes[i]));
            emit closeRequested(int(bytes[i]));
        }
    }
}

#include "ptylink.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

PtyLink::PtyLink(QObject *parent)
    : EmulatorLink(parent)
{
}

PtyLink::~PtyLink()
{
    close();
}

bool PtyLink::open(QString *error)
{
    auto fail = [error](const char *what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    close();
    // A port that closes frees its terminal number a moment before it removes its serial lock; a number
    // taken in that moment would refuse the driver, so it is held aside until another one is found.
    std::vector<int> heldAside;
    auto giveBack = qScopeGuard([&heldAside] {
        for (int fd : heldAside)
            ::close(fd);
    });
    for (int attempt = 0;; ++attempt) {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_master < 0)
            return fail("posix_openpt");
        if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return fail("grantpt/unlockpt");
        char name[128] = {};
        if (::ptsname_r(m_master, name, sizeof name) != 0)
            return fail("ptsname_r");
        m_slavePath = QString::fromLocal8Bit(name);
        if (attempt == 16 || !QFileInfo::exists(serialLockPath(m_slavePath)))
            break;
        heldAside.push_back(m_master);
    }

    // Keeping one slave descriptor open means the master never reads a hang-up when the driver closes
    // and reopens the port; raw mode keeps every byte as it was sent.
    m_slaveKeepAlive = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slaveKeepAlive < 0)
        return fail("open slave");
    termios tio {};
    if (::tcgetattr(m_slaveKeepAlive, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slaveKeepAlive, TCSANOW, &tio);
    }

    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyLink::readAvailable);
    return true;
}

QString PtyLink::serialLockPath(const QString &slavePath)
{
    // The first readable folder that holds the lock or may take it, in the order the port library tries them.
    static const char *const folders[] = {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                          "/tmp", "/var/tmp", "/var/lock/lockdev", "/run/lock"};
    QString name = slavePath;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_')).prepend(QLatin1String("/LCK.."));
    for (const char *folder : folders) {
        const QFileInfo info{QString::fromLatin1(folder)};
        const QString path = QLatin1String(folder) + name;
        if (info.isReadable() && (QFileInfo::exists(path) || info.isWritable()))
            return path;
    }
    return {};
}

void PtyLink::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            ::usleep(1000);
        } else {
            return;
        }
    }
}

void PtyLink::disconnectPeer()
{
    if (m_slaveKeepAlive >= 0)
        ::tcflush(m_slaveKeepAlive, TCIOFLUSH);
    emit peerDisconnected();
}

void PtyLink::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_slaveKeepAlive >= 0)
        ::close(m_slaveKeepAlive);
    if (m_master >= 0)
        ::close(m_master);
    m_slaveKeepAlive = m_master = -1;
}

void PtyLink::readAvailable()
{
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (!data.isEmpty())
        emit received(data);
}

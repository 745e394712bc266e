#pragma once

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <unistd.h>

// A private X server for tests that show real windows. Display numbers are picked from first and
// step so that tests running side by side try different ones.
class XvfbDisplay
{
public:
    ~XvfbDisplay() { stop(); }

    // False when Xvfb is missing or no display could be started.
    bool start(int first, int step)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        for (int attempt = 0; attempt < 40; ++attempt) {
            const int number = first + int((::getpid() + attempt * step) % 800);
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) || QFileInfo::exists(socket))
                continue;
            m_process.start(xvfb, {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_process.waitForStarted())
                return false;
            QDeadlineTimer deadline(10000);
            while (!deadline.hasExpired() && m_process.state() == QProcess::Running && !QFileInfo::exists(socket))
                m_process.waitForFinished(50);
            if (m_process.state() == QProcess::Running && QFileInfo::exists(socket)) {
                m_name = QStringLiteral(":%1").arg(number);
                return true;
            }
            m_process.kill();
            m_process.waitForFinished();
        }
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    // The DISPLAY value, such as ":951".
    QString name() const { return m_name; }

private:
    QProcess m_process;
    QString m_name;
};

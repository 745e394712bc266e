#pragma once

#include "emulatorlink.h"

#include <QString>

class QSocketNotifier;

// Serves a device on a pseudo-terminal: the driver opens slavePath() as if it were a serial port.
class PtyLink : public EmulatorLink
{
    Q_OBJECT
public:
    explicit PtyLink(QObject *parent = nullptr);
    ~PtyLink() override;

    bool open(QString *error = nullptr);
    QString slavePath() const { return m_slavePath; }
    void write(const QByteArray &bytes) override;
    // Throws away what the driver wrote and has not been read yet, as a line break does.
    void disconnectPeer() override;
    void close();
    // Where a serial port library keeps the lock of this terminal while a port has it open.
    static QString serialLockPath(const QString &slavePath);

private:
    void readAvailable();

    int m_master = -1;
    int m_slaveKeepAlive = -1;
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
};

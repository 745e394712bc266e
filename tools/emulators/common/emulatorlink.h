#pragma once

#include <QByteArray>
#include <QObject>

// One end of the wire an emulated device listens on; the device only sees bytes in and bytes out.
class EmulatorLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void write(const QByteArray &bytes) = 0;
    // Drops the peer as a cable pull or a closed socket would.
    virtual void disconnectPeer() = 0;

signals:
    void received(const QByteArray &bytes);
    void peerConnected();
    void peerDisconnected();
};

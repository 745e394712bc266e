#pragma once

#include "emulatorlink.h"

#include <QPointer>

class QTcpServer;
class QTcpSocket;

// Serves a device on 127.0.0.1, one peer at a time, as a printer's network port does.
class TcpLink : public EmulatorLink
{
    Q_OBJECT
public:
    explicit TcpLink(QObject *parent = nullptr);

    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    void write(const QByteArray &bytes) override;
    void disconnectPeer() override;
    // While refusing, nothing listens on the port, so a connect attempt fails at once.
    void setRefuseConnections(bool refuse);
    bool hasPeer() const { return !m_peer.isNull(); }

private:
    void acceptPeer();
    bool peerHasHungUp() const;
    void dropPeer();

    QTcpServer *m_server = nullptr;
    QPointer<QTcpSocket> m_peer;
    quint16 m_port = 0;
};

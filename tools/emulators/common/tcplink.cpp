#include "tcplink.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

TcpLink::TcpLink(QObject *parent)
    : EmulatorLink(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TcpLink::acceptPeer);
}

bool TcpLink::listen(quint16 port)
{
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_server->serverPort();
    return true;
}

void TcpLink::write(const QByteArray &bytes)
{
    if (m_peer) {
        m_peer->write(bytes);
        m_peer->flush();
    }
}

void TcpLink::disconnectPeer()
{
    if (m_peer)
        m_peer->abort();
}

void TcpLink::setRefuseConnections(bool refuse)
{
    if (refuse) {
        m_server->close();
    } else if (!m_server->isListening()) {
        m_server->listen(QHostAddress::LocalHost, m_port);
    }
}

void TcpLink::acceptPeer()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_peer) {
            // The device has one network session; a second caller is turned away.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_peer = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { emit received(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_peer == socket)
                m_peer = nullptr;
            socket->deleteLater();
            emit peerDisconnected();
        });
        emit peerConnected();
    }
}

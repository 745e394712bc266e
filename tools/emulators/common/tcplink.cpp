#include "tcplink.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <sys/socket.h>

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
        if (m_peer && peerHasHungUp())
            dropPeer();
        if (m_peer) {
            // The device has one network session; a second caller is turned away.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_peer = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { emit received(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_peer != socket)
                return;
            m_peer = nullptr;
            socket->deleteLater();
            emit peerDisconnected();
        });
        emit peerConnected();
    }
}

bool TcpLink::peerHasHungUp() const
{
    // The caller before may have closed its session an instant before this one called, with its
    // hang-up not yet read: the end of its stream, or a reset if it was killed, already waits on the socket.
    char byte = 0;
    const ssize_t n = ::recv(int(m_peer->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void TcpLink::dropPeer()
{
    QTcpSocket *socket = m_peer;
    m_peer = nullptr;
    const QByteArray unread = socket->readAll();
    if (!unread.isEmpty())
        emit received(unread);
    socket->abort();
    socket->deleteLater();
    emit peerDisconnected();
}

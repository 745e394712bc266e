#include "httptcpserver.h"

#include <QTcpSocket>

HttpTcpServer::HttpTcpServer(std::function<void(QTcpSocket *)> onConnection, QObject *parent)
    : QTcpServer(parent), m_onConnection(std::move(onConnection))
{
}

void HttpTcpServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // Connected first, so the server's own readyRead handler runs before the library's.
    if (m_onConnection)
        m_onConnection(socket);
    addPendingConnection(socket);
}

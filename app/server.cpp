#include "server.h"

#include <QHttpServer>
#include <QTcpServer>

#include "httprequestcontext.h"

Server::Server(QObject *parent) : QObject(parent) {}

Server::~Server()
{
    DestroyServer();
}

void Server::SetPrintersManagerReference(Printers *printers)
{
    m_printersManager = printers;
}

bool Server::isListening() const
{
    return m_httpServer && m_tcpServer;
}

void Server::reactToCommunicationTypeChange(QString newCommunicationType, quint16 newPort)
{
    if (newCommunicationType == m_communicationType)
        CreateServer(newPort);
    else
        DestroyServer();
}

void Server::CreateServer(quint16)
{
    DestroyServer();
}

void Server::DestroyServer()
{
    m_pendingRequests.clear();
    m_rateWindows.clear();
    m_rejectedWebSocketClients.clear();
    m_rejectedWebSocketCount = 0;
    m_rateLimitEnabled = false;
    if (m_tcpServer) {
        m_tcpServer->close();
        m_tcpServer->deleteLater();
        m_tcpServer.clear();
    }
    if (m_httpServer) {
        m_httpServer->deleteLater();
        m_httpServer.clear();
    }
}

void Server::setMaintenanceMode(bool enabled, QString message)
{
    m_maintenanceMode = enabled;
    m_maintenanceMessage = message;
}

HttpRequestContext *Server::createRequestContext(quint64, QHttpServerResponder &, Printer *, const QString &,
                                                 const QJsonObject &, const QJsonObject &)
{
    return nullptr;
}

void Server::removeRequestContext(quint64 requestId)
{
    m_pendingRequests.remove(requestId);
}

#pragma once

#include <QTcpServer>

#include <functional>

class QTcpSocket;

// Listening socket of the HTTP API. It lets the server see each connection before the HTTP
// library does, so that an oversized body can be refused before the library buffers it.
class HttpTcpServer : public QTcpServer
{
public:
    explicit HttpTcpServer(std::function<void(QTcpSocket *)> onConnection, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    std::function<void(QTcpSocket *)> m_onConnection;
};

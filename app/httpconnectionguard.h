#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "httprequestframer.h"

class HttpTcpServer;
class QTcpSocket;

// Watches one client connection of the HTTP API from before the HTTP library reads it: counts each
// request's bytes as they arrive and refuses it the moment it passes a size limit, gives a request's
// head and body a deadline, and closes a connection that waits too long for its next request.
// Lives as a child of its socket.
class HttpConnectionGuard : public QObject
{
public:
    HttpConnectionGuard(QTcpSocket *socket, HttpTcpServer *server, const QString &clientAddress);
    ~HttpConnectionGuard() override;

private:
    enum class Wait { Request, Head, Body, Answer, Refused };

    void onReadyRead();
    void onBytesWritten();
    void onDeadline();
    void afterFeed(quint64 started, quint64 bodies, quint64 completed);
    void refuse(HttpRequestFramer::Verdict verdict);
    void detachLibrary();
    void startWaiting(Wait wait, int timeoutMs);
    void release();

    QTcpSocket *m_socket;
    QPointer<HttpTcpServer> m_server;
    QString m_clientAddress;
    HttpRequestFramer m_framer;
    QTimer m_deadline;
    Wait m_wait = Wait::Request;
    bool m_released = false;
};

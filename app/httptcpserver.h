#pragma once

#include <QHash>
#include <QHttpServerResponder>
#include <QTcpServer>

#include <functional>

#include "httprequestframer.h"

class QHostAddress;
class QTcpSocket;

// Listening socket of the HTTP API, handed to the HTTP library. The library buffers a whole request
// before anything sees it and never gives up on a connection, so the limits live here, on the
// sockets, before the library: how many connections are open (in all and per client address, well
// below the descriptor limit, so that the printers always find descriptors), how large a request may
// grow while it arrives, and how long a connection may take to send one.
class HttpTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    // Filled in whole by the HTTP server from its own timing.
    struct Limits
    {
        qint64 maxHeadBytes = 0;
        qint64 maxBodyBytes = 0;
        int headTimeoutMs = 0;
        int bodyTimeoutMs = 0;
        int idleTimeoutMs = 0;
        int answerTimeoutMs = 0;
        int maxConnections = 0;
        int maxConnectionsPerClient = 0;
        // Repeated refusals and closings are logged once per window, then as one count.
        qint64 logWindowMs = 0;
    };

    enum class Closure { Idle, HeadDeadline, BodyDeadline, AnswerDeadline };

    // The whole HTTP answer to a request refused while it arrives; empty closes without one.
    using Refusal = std::function<QByteArray(QTcpSocket *socket, HttpRequestFramer::Verdict verdict)>;

    HttpTcpServer(const Limits &limits, Refusal refusal, QObject *parent = nullptr);
    ~HttpTcpServer() override;

    const Limits &limits() const { return m_limits; }
    int openConnections() const { return m_open; }
    static QString clientKey(const QHostAddress &address);
    // A whole JSON answer written on the socket itself, for a request the library never saw whole.
    static QByteArray rawAnswer(QHttpServerResponder::StatusCode status, const QByteArray &body);

    QByteArray refusalFor(QTcpSocket *socket, HttpRequestFramer::Verdict verdict);
    void noteClosedConnection(Closure closure, const QString &clientAddress);
    void releaseConnection(const QString &clientAddress);
    // Logs what was only counted so far; the server calls it when it stops listening.
    void logSummaries();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Tally
    {
        qint64 windowStartMs = 0;
        quint64 count = 0;
    };

    void refuseConnection(qintptr socketDescriptor, const QString &clientAddress);
    bool countInWindow(Tally &tally, const char *summaryLine);
    static void logSummary(Tally &tally, const char *summaryLine);
    QByteArray busyAnswer() const;

    Limits m_limits;
    Refusal m_refusal;
    int m_connectionCap = 0;
    int m_open = 0;
    QHash<QString, int> m_openPerClient;
    Tally m_refusedConnections;
    Tally m_closedConnections;
};

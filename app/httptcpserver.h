#pragma once

#include <QHttpServerResponder>
#include <QList>
#include <QTcpServer>

#include <functional>

#include "httprequestframer.h"

class HttpConnection;
class QHostAddress;
class QTcpSocket;

// Listening socket of the HTTP API, bound to the HTTP library. The library buffers a whole request
// before anything sees it, answers pipelined requests as they finish, ignores what a request says of
// its connection and never gives up on one; so the client connections are not the library's but
// HttpConnection's, which hand it one complete request at a time. Here live the caps on open
// connections (in all and per client address, well below the descriptor limit, so that the printers
// always find descriptors): when a cap is reached, the connection that has waited longest without a
// complete request makes room, and such connections may take only a small share of a client's slots.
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
        // Of those, connections without a complete request (half-sent, or idle between requests).
        int maxConnectionsWithoutRequestPerClient = 0;
        // Repeated refusals and closings are logged once per window, then as one count.
        qint64 logWindowMs = 0;
    };

    enum class Closure { Idle, HeadDeadline, BodyDeadline, AnswerDeadline, Evicted };

    // The whole HTTP answer to a request refused while it arrives; empty closes without one.
    using Refusal = std::function<QByteArray(const QString &clientAddress, HttpRequestFramer::Verdict verdict,
                                             HttpRequestFramer::Malformation malformation)>;

    HttpTcpServer(const Limits &limits, Refusal refusal, QObject *parent = nullptr);
    ~HttpTcpServer() override;

    const Limits &limits() const { return m_limits; }
    int openConnections() const { return int(m_connections.size()); }
    static QString clientKey(const QHostAddress &address);
    // A whole JSON answer written on the socket itself, for a request the library never saw whole.
    static QByteArray rawAnswer(QHttpServerResponder::StatusCode status, const QByteArray &body);
    QByteArray busyAnswer() const;

    QByteArray refusalFor(const QString &clientAddress, HttpRequestFramer::Verdict verdict,
                          HttpRequestFramer::Malformation malformation);
    // Gives the library one request of a connection, on the library's end of a socket pair.
    void handOver(QTcpSocket *librarySocket);
    void noteClosedConnection(Closure closure, const QString &clientAddress);
    void releaseConnection(HttpConnection *connection);
    // The listener stops: each connection delivers the answers in hand on its own, then closes.
    void finishConnections();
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

    bool makeRoom(const QString &clientAddress);
    bool evictOldestWithoutRequest(const QString *clientAddress);
    void refuseConnection(qintptr socketDescriptor, const QString &clientAddress);
    bool countInWindow(Tally &tally, const char *summaryLine);
    static void logSummary(Tally &tally, const char *summaryLine);

    Limits m_limits;
    Refusal m_refusal;
    int m_connectionCap = 0;
    // In the order they opened.
    QList<HttpConnection *> m_connections;
    Tally m_refusedConnections;
    Tally m_closedConnections;
};

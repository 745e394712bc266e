#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP/1.1 server on 127.0.0.1 that plays the update server: each path answers with a fixed
// body, or stalls, or sends more or fewer bytes than it announced.
class UpdateTestServer : public QObject
{
    Q_OBJECT
public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        bool sendLength = true;
        // Stop sending after this many body bytes and keep the connection open (-1: send everything).
        qint64 stallAfter = -1;
        // Send the body one byte at a time, this far apart (0: all at once).
        int trickleIntervalMs = 0;
        QByteArray location;
    };

    explicit UpdateTestServer(QObject *parent = nullptr);
    ~UpdateTestServer() override;

    bool listen();
    QUrl url(const QString &path) const;
    void setRoute(const QString &path, const Route &route) { m_routes.insert(path, route); }
    void setBody(const QString &path, const QByteArray &body);

    int requestCount(const QString &path) const { return m_counts.value(path); }
    QByteArray lastUserAgent() const { return m_lastUserAgent; }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    QHash<QString, Route> m_routes;
    QHash<QString, int> m_counts;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_stalled;
    QByteArray m_lastUserAgent;
    // Last, so that its sockets go before the bookkeeping they report to.
    QTcpServer m_server;
};

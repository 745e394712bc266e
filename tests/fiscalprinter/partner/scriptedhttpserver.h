/*
 * Serves scripted HTTP replies on the loopback interface. Bytes from each connection are gathered
 * until a whole request is there; it is then recorded with its arrival time and passed to the
 * script together with its index. The Reply that comes back is played by timers on the same event
 * loop, so the owning thread must keep its loop running.
 */
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// A stand-in for the printer's web server on 127.0.0.1 that answers each request with a scripted
// sequence of byte pieces, so that tests can split, cut, delay or withhold a reply at will.
class ScriptedHttpServer : public QObject
{
public:
    // Piece i is written i * gapMs after the request, so three pieces with a gap of 20 go out at
    // 0, 20 and 40 ms. Closing follows the last piece; with no pieces, closeAfter has no effect
    // and the connection stays open.
    struct Reply
    {
        QList<QByteArray> pieces;
        int gapMs = 20;
        bool closeAfter = true;
        // Close without sending anything.
        bool closeAtOnce = false;
        // Answer nothing and keep the connection open.
        bool silent = false;
    };
    using Script = std::function<Reply(const QByteArray& request, int index)>;

    explicit ScriptedHttpServer(Script script)
        : m_script(std::move(script))
    {
        m_clock.start();
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
        // Port 0 lets the system pick a free port, which port() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    const QList<QByteArray>& requests() const { return m_requests; }
    // Arrival time of each complete request, in ms since the server started.
    const QList<qint64>& arrivals() const { return m_arrivals; }

    static Reply ok(const QByteArray& json)
    {
        Reply reply;
        reply.pieces << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(json.size()) + "\r\n\r\n" + json;
        return reply;
    }

    // The JSON body of a request.
    static QByteArray body(const QByteArray& request)
    {
        return request.mid(request.indexOf("\r\n\r\n") + 4);
    }
    // The second word of the request line: "POST /x HTTP/1.1" gives "/x".
    static QByteArray route(const QByteArray& request)
    {
        return request.split(' ').value(1);
    }

private:
    void accept(QTcpSocket* socket)
    {
        ++m_connections;
        socket->setParent(this);
        // Shared with the lambda so that a request split over several reads keeps its earlier
        // bytes.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer]() {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer->left(headEnd).toLower();
            const qsizetype at = head.indexOf("content-length:");
            // 15 is the length of "content-length:". Without that header the body counts as empty.
            // If it is the last header, no line end is found and the negative length makes mid()
            // run to the end of the head.
            const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            if (buffer->size() < headEnd + 4 + length)
                return;
            const QByteArray request = *buffer;
            // Emptied before the reply is played, so that a further request on the same connection
            // starts afresh.
            buffer->clear();
            m_requests.append(request);
            m_arrivals.append(m_clock.elapsed());
            play(socket, m_script(request, int(m_requests.size()) - 1));
        });
    }

    void play(QTcpSocket* socket, const Reply& reply)
    {
        if (reply.silent)
            return;
        if (reply.closeAtOnce) {
            socket->disconnectFromHost();
            return;
        }
        // The client may hang up between pieces and the socket may be gone when a timer fires.
        QPointer<QTcpSocket> guard(socket);
        for (int i = 0; i < reply.pieces.size(); ++i) {
            const QByteArray piece = reply.pieces.at(i);
            const bool last = i + 1 == reply.pieces.size();
            const bool closeAfter = reply.closeAfter;
            QTimer::singleShot(i * reply.gapMs, this, [guard, piece, last, closeAfter]() {
                if (!guard)
                    return;
                guard->write(piece);
                // Pushes the piece out now, so that it is not merged with the next one in the
                // write buffer.
                guard->flush();
                if (last && closeAfter)
                    guard->disconnectFromHost();
            });
        }
    }

    Script m_script;
    QTcpServer m_server;
    int m_connections = 0;
    QList<QByteArray> m_requests;
    QList<qint64> m_arrivals;
    QElapsedTimer m_clock;
};

/*
 * Answers HTTP requests from a table of routes and can misbehave on purpose. Bytes gather in a
 * buffer per socket until the header's blank line arrives; then the path is counted and looked up,
 * and the route decides between a full answer, a slow one and one that stops midway. It all runs
 * on the event loop of the test's thread, so listen() comes first and the loop must keep turning.
 */
#include "updatetestserver.h"

#include <QHostAddress>
#include <QTimer>

UpdateTestServer::UpdateTestServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &UpdateTestServer::onNewConnection);
}

UpdateTestServer::~UpdateTestServer()
{
    // Stalled connections would otherwise stay open. QPointer turns null when a socket has already
    // deleted itself.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_stalled)) {
        if (socket)
            socket->abort();
    }
}

bool UpdateTestServer::listen()
{
    // Port 0 lets the system pick a free one, so url() gives a usable address only after this
    // call.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl UpdateTestServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void UpdateTestServer::setBody(const QString &path, const QByteArray &body)
{
    Route route;
    route.body = body;
    m_routes.insert(path, route);
}

void UpdateTestServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The buffers are keyed by address, so a later socket at the same address must not find
        // old bytes.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    }
}

void UpdateTestServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // A request may come in pieces. Until the blank line is there, the bytes stay in the buffer
    // for the next readyRead.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QByteArray head = buffer.left(headerEnd);
    buffer.remove(0, headerEnd + 4);
    const QList<QByteArray> lines = head.split('\n');
    // For "GET /a.zip HTTP/1.1" the second part is "/a.zip". value() gives an empty string if it
    // is missing.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromLatin1(requestLine.value(1));
    for (const QByteArray &line : lines) {
        // Header names ignore case, and 11 is the length of "user-agent:". Trimming also removes
        // the carriage return that splitting at '\n' leaves.
        if (line.toLower().startsWith("user-agent:"))
            m_lastUserAgent = line.mid(11).trimmed();
    }
    // Unknown paths are counted too, before they are answered with 404.
    m_counts[path] += 1;

    const auto found = m_routes.constFind(path);
    Route route;
    if (found == m_routes.constEnd()) {
        route.status = 404;
        route.body = "not found";
    } else {
        route = *found;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
    if (!route.location.isEmpty())
        response += "Location: " + route.location + "\r\n";
    if (route.sendLength)
        response += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    response += "Content-Type: application/octet-stream\r\n";
    // Without a length, closing the connection is what tells the client that the body has ended.
    response += route.sendLength ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (route.trickleIntervalMs > 0) {
        socket->write(response);
        m_stalled.append(socket);
        // The timer is a child of the socket and dies with it. A body of 3 bytes at 100 ms is sent
        // after 300 ms, and later ticks send nothing.
        auto *trickle = new QTimer(socket);
        connect(trickle, &QTimer::timeout, socket, [socket, body = route.body, sent = qsizetype(0)]() mutable {
            if (sent < body.size())
                socket->write(body.mid(sent++, 1));
        });
        trickle->start(route.trickleIntervalMs);
        return;
    }
    // 0 sends the headers alone, and -1 skips this branch.
    if (route.stallAfter >= 0) {
        response += route.body.left(route.stallAfter);
        socket->write(response);
        m_stalled.append(socket);
        return;
    }
    response += route.body;
    socket->write(response);
    // disconnectFromHost() first lets the pending bytes go out.
    if (!route.sendLength)
        socket->disconnectFromHost();
}

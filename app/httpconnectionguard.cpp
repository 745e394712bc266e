#include "httpconnectionguard.h"

#include <QTcpSocket>

#include "httptcpserver.h"

#include <sys/socket.h>

namespace {

// After a refusal the client may still be sending; reading on for a moment lets it see the answer
// instead of a reset.
constexpr int kLingerMs = 2000;

// One buffer for every connection's look at its new bytes: all of them live on one thread.
QByteArray &peekBuffer()
{
    static QByteArray buffer;
    return buffer;
}

} // namespace

HttpConnectionGuard::HttpConnectionGuard(QTcpSocket *socket, HttpTcpServer *server, const QString &clientAddress)
    : QObject(socket),
      m_socket(socket),
      m_server(server),
      m_clientAddress(clientAddress),
      m_framer(server->limits().maxHeadBytes, server->limits().maxBodyBytes)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnectionGuard::onDeadline);
    // Connected before the library's own handler, so every byte is judged before it is buffered.
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnectionGuard::onReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpConnectionGuard::onBytesWritten);
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnectionGuard::release);
    startWaiting(Wait::Request, server->limits().idleTimeoutMs);
}

HttpConnectionGuard::~HttpConnectionGuard()
{
    release();
}

void HttpConnectionGuard::onReadyRead()
{
    if (m_wait == Wait::Refused) {
        m_socket->readAll();
        return;
    }
    const qint64 available = m_socket->bytesAvailable();
    if (available <= 0)
        return;
    // The library reads everything on each signal, so what is there now arrived since the last one.
    QByteArray &buffer = peekBuffer();
    if (buffer.size() < available)
        buffer.resize(qMax(available, m_socket->readBufferSize()));
    const qint64 seen = m_socket->peek(buffer.data(), available);
    if (seen <= 0)
        return;

    const quint64 started = m_framer.startedRequests();
    const quint64 bodies = m_framer.startedBodies();
    const quint64 completed = m_framer.completedRequests();
    const HttpRequestFramer::Verdict verdict = m_framer.feed(buffer.constData(), seen);
    if (verdict != HttpRequestFramer::Verdict::Fine) {
        refuse(verdict);
        return;
    }
    afterFeed(started, bodies, completed);
}

void HttpConnectionGuard::afterFeed(quint64 started, quint64 bodies, quint64 completed)
{
    if (!m_server)
        return;
    const HttpTcpServer::Limits &limits = m_server->limits();
    if (m_framer.completedRequests() != completed) {
        // Every answer comes within the server's own wait for the printer; this only ends a
        // connection whose request the library never took.
        startWaiting(Wait::Answer, limits.answerTimeoutMs);
    }
    switch (m_framer.phase()) {
    case HttpRequestFramer::Phase::Head:
        // The deadline runs from the request's first byte; trickling bytes does not extend it.
        if (m_framer.startedRequests() != started)
            startWaiting(Wait::Head, limits.headTimeoutMs);
        break;
    case HttpRequestFramer::Phase::Body:
        if (m_framer.startedBodies() != bodies)
            startWaiting(Wait::Body, limits.bodyTimeoutMs);
        break;
    case HttpRequestFramer::Phase::Idle:
        break;
    }
}

void HttpConnectionGuard::onBytesWritten()
{
    if (m_socket->bytesToWrite() > 0)
        return;
    if (m_wait == Wait::Refused) {
        // Only the sending half closes: the client reads the answer, then an end of stream.
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        return;
    }
    // The answer is out and no next request has begun (that would have its own deadline running).
    if (m_wait == Wait::Answer && m_server)
        startWaiting(Wait::Request, m_server->limits().idleTimeoutMs);
}

void HttpConnectionGuard::onDeadline()
{
    switch (m_wait) {
    case Wait::Refused:
        m_socket->abort();
        return;
    case Wait::Request:
        // A kept-alive connection nobody uses: closed the ordinary way.
        if (m_server)
            m_server->noteClosedConnection(HttpTcpServer::Closure::Idle, m_clientAddress);
        detachLibrary();
        m_socket->disconnectFromHost();
        return;
    case Wait::Head:
    case Wait::Body:
    case Wait::Answer:
        if (m_server) {
            const HttpTcpServer::Closure closure = m_wait == Wait::Head   ? HttpTcpServer::Closure::HeadDeadline
                                                   : m_wait == Wait::Body ? HttpTcpServer::Closure::BodyDeadline
                                                                          : HttpTcpServer::Closure::AnswerDeadline;
            m_server->noteClosedConnection(closure, m_clientAddress);
        }
        detachLibrary();
        m_socket->abort();
        return;
    }
}

void HttpConnectionGuard::refuse(HttpRequestFramer::Verdict verdict)
{
    detachLibrary();
    m_wait = Wait::Refused;
    m_deadline.stop();
    // Whatever the library had gathered of this request goes too.
    if (m_socket->isTransactionStarted())
        m_socket->rollbackTransaction();
    m_socket->readAll();

    const QByteArray answer = m_server && verdict != HttpRequestFramer::Verdict::Malformed
                                  ? m_server->refusalFor(m_socket, verdict)
                                  : QByteArray();
    if (answer.isEmpty()) {
        m_socket->abort();
        return;
    }
    m_socket->write(answer);
    m_deadline.start(kLingerMs);
}

void HttpConnectionGuard::detachLibrary()
{
    // The library's handlers of this socket have its HTTP server as their receiver; ours stay.
    if (m_server && m_server->parent())
        QObject::disconnect(m_socket, &QTcpSocket::readyRead, m_server->parent(), nullptr);
}

void HttpConnectionGuard::startWaiting(Wait wait, int timeoutMs)
{
    m_wait = wait;
    if (timeoutMs > 0)
        m_deadline.start(timeoutMs);
    else
        m_deadline.stop();
}

void HttpConnectionGuard::release()
{
    if (m_released)
        return;
    m_released = true;
    m_deadline.stop();
    if (m_server)
        m_server->releaseConnection(m_clientAddress);
}

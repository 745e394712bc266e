#include "httpconnection.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpSocket>

#include "httptcpserver.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// After the last answer or a refusal the client may still be sending; reading on for a moment lets
// it see the answer instead of a reset.
constexpr int kLingerMs = 2000;
// A stopping listener gives the answers in hand this long to go out.
constexpr int kFinishMs = 5000;
// How long the client's host may take to acknowledge an answer before it counts as not delivered.
constexpr int kDeliveryWaitMs = 5000;
// Answers the client does not read are not piled up: the next request waits until these have gone.
constexpr qsizetype kMaxUnsentBytes = 256 * 1024;
// The HTTP library writes a handful of fields.
constexpr qsizetype kMaxAnswerHeadBytes = 65536;

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

qint64 answerLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            return ok && length >= 0 ? length : -1;
        }
    }
    return -1;
}

int answerStatus(const QByteArray &head)
{
    const QList<QByteArray> parts = head.left(head.indexOf('\r')).split(' ');
    return parts.size() > 1 ? parts.at(1).toInt() : 0;
}

} // namespace

HttpConnection::HttpConnection(qintptr descriptor, const QString &clientAddress, HttpTcpServer *server)
    : QObject(server),
      m_descriptor(int(descriptor)),
      m_server(server),
      m_clientAddress(clientAddress),
      m_framer(server->limits().maxHeadBytes, server->limits().maxBodyBytes),
      m_freeSinceMs(nowMs())
{
    sockaddr_storage peer{};
    socklen_t size = sizeof(peer);
    if (::getpeername(m_descriptor, reinterpret_cast<sockaddr *>(&peer), &size) == 0)
        m_clientPort = ntohs(peer.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port
                                                        : reinterpret_cast<const sockaddr_in *>(&peer)->sin_port);
    const int noDelay = 1;
    ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));

    for (QTimer *timer : {&m_arrivalTimer, &m_answerTimer, &m_closingTimer, &m_settleTimer})
        timer->setSingleShot(true);
    connect(&m_arrivalTimer, &QTimer::timeout, this, &HttpConnection::onArrivalDeadline);
    connect(&m_answerTimer, &QTimer::timeout, this, &HttpConnection::onAnswerDeadline);
    connect(&m_closingTimer, &QTimer::timeout, this, [this] { closeNow(false); });
    connect(&m_settleTimer, &QTimer::timeout, this, [this] { checkSettlements(true); });

    m_readNotifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &HttpConnection::onReadable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &HttpConnection::flush);
    refreshIdle();
}

HttpConnection::~HttpConnection()
{
    settleAll(false);
    delete m_readNotifier;
    delete m_writeNotifier;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    if (m_server)
        m_server->releaseConnection(this);
}

HttpConnection *HttpConnection::of(const QObject *librarySocket)
{
    return librarySocket ? qobject_cast<HttpConnection *>(librarySocket->parent()) : nullptr;
}

bool HttpConnection::holdsRequest() const
{
    return m_exchange.library || m_framer.hasCompleted();
}

quint64 HttpConnection::exchangeOf(const QObject *librarySocket) const
{
    return librarySocket && librarySocket == m_exchange.library ? m_exchange.number : 0;
}

void HttpConnection::readNow()
{
    if (m_descriptor >= 0 && m_readNotifier->isEnabled())
        onReadable();
}

void HttpConnection::forwardNow(QTcpSocket *librarySocket)
{
    if (!librarySocket || librarySocket != m_exchange.library || !m_exchange.ours)
        return;
    librarySocket->flush();
    // Reads what is there and hands it to onLibraryBytes before it returns.
    m_exchange.ours->waitForReadyRead(0);
}

void HttpConnection::onReadable()
{
    char buffer[65536];
    const qint64 limit = m_framer.maxHeadBytes() + m_framer.maxBodyBytes() + qint64(sizeof(buffer));
    // A client that never stops sending gets a turn like the others; the notifier calls again.
    for (int turn = 0; turn < 16; ++turn) {
        // Requests already taken in and not yet handed over are enough: the rest waits in the kernel.
        if (!m_discardInput && m_inbound.size() >= limit) {
            m_readNotifier->setEnabled(false);
            break;
        }
        const ssize_t got = ::recv(m_descriptor, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got > 0) {
            if (!m_discardInput)
                takeBytes(buffer, got);
            if (m_descriptor < 0)
                return;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // What came whole before the end is still handed over, in order.
        handOverNext();
        endClientSide(got < 0);
        return;
    }
    handOverNext();
    refreshIdle();
}

void HttpConnection::takeBytes(const char *data, qint64 size)
{
    const quint64 started = m_framer.startedRequests();
    const quint64 bodies = m_framer.startedBodies();
    m_inbound.append(data, qsizetype(size));
    const HttpRequestFramer::Verdict verdict = m_framer.feed(data, size);
    if (verdict != HttpRequestFramer::Verdict::Fine) {
        refuse(verdict, m_framer.malformation());
        return;
    }
    updateArrival(started, bodies);
}

void HttpConnection::endClientSide(bool reset)
{
    const bool first = !m_clientEnded;
    m_clientEnded = true;
    m_readNotifier->setEnabled(false);
    if (first)
        emit clientSideEnded();
    if (reset) {
        closeNow(false);
        return;
    }
    // Half a request is no request; what it sent whole is still answered, in order.
    if (!holdsRequest() && !m_refusalPending)
        closeWhenDone();
}

void HttpConnection::refuse(HttpRequestFramer::Verdict verdict, HttpRequestFramer::Malformation malformation)
{
    m_refusal = verdict;
    m_malformation = malformation;
    m_refusalPending = true;
    m_discardInput = true;
    m_inbound.truncate(qsizetype(m_framer.completedEnd() - m_inboundStart));
    m_arrivalTimer.stop();
    m_arrival = Arrival::None;
    // The requests before it are answered first.
    if (!holdsRequest())
        writeRefusal();
}

void HttpConnection::writeRefusal()
{
    m_refusalPending = false;
    const QByteArray answer = m_server ? m_server->refusalFor(m_clientAddress, m_refusal, m_malformation) : QByteArray();
    if (answer.isEmpty()) {
        closeNow(true);
        return;
    }
    queue(answer);
    closeWhenDone();
    flush();
}

void HttpConnection::handOverNext()
{
    if (m_exchange.library || m_closing || m_descriptor < 0 || !m_server || !m_framer.hasCompleted())
        return;
    // A client that does not read its answers gets no more of them for now.
    if (m_outbound.size() > kMaxUnsentBytes)
        return;
    const HttpRequestFramer::Request request = m_framer.takeCompleted();
    const qsizetype length = qsizetype(request.end - m_inboundStart);
    const QByteArray bytes = m_inbound.left(length);
    m_inbound.remove(0, length);
    m_inboundStart = request.end;
    if (!m_readNotifier->isEnabled() && !m_clientEnded)
        m_readNotifier->setEnabled(true);

    int pair[2];
    auto *library = new QTcpSocket(this);
    auto *ours = new QTcpSocket(this);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        delete library;
        delete ours;
        queue(m_server->busyAnswer());
        closeWhenDone();
        flush();
        return;
    }
    library->setSocketDescriptor(pair[0]);
    ours->setSocketDescriptor(pair[1]);
    m_exchange = Exchange();
    m_exchange.number = ++m_exchanges;
    m_exchange.library = library;
    m_exchange.ours = ours;
    m_exchange.connection = request.connection;
    connect(ours, &QTcpSocket::readyRead, this, &HttpConnection::onLibraryBytes);
    connect(ours, &QTcpSocket::disconnected, this, &HttpConnection::onLibraryClosed);
    ours->write(bytes);
    m_answerTimer.start(m_server->limits().answerTimeoutMs);
    m_server->handOver(library);
}

void HttpConnection::onLibraryBytes()
{
    QTcpSocket *ours = m_exchange.ours;
    if (!ours || sender() != ours)
        return;
    m_exchange.pending += ours->readAll();
    while (ours == m_exchange.ours && !m_exchange.pending.isEmpty()) {
        if (m_exchange.bodyLeft < 0) {
            if (!takeAnswerHead())
                break;
            continue;
        }
        const qsizetype taken = qsizetype(qMin<qint64>(m_exchange.bodyLeft, m_exchange.pending.size()));
        queue(m_exchange.pending.left(taken));
        m_exchange.pending.remove(0, taken);
        m_exchange.bodyLeft -= taken;
        if (m_exchange.bodyLeft == 0)
            finishAnswer();
    }
    flush();
}

bool HttpConnection::takeAnswerHead()
{
    const qsizetype end = m_exchange.pending.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_exchange.pending.size() > kMaxAnswerHeadBytes)
            closeNow(true);
        return false;
    }
    QByteArray head = m_exchange.pending.left(end + 2);
    m_exchange.pending.remove(0, end + 4);
    const int status = answerStatus(head);
    if (status >= 100 && status < 200) {
        queue(head + "\r\n");
        return true;
    }
    const qint64 length = answerLength(head);
    if (length < 0) {
        // Every answer of the program says its length; one that does not cannot share the connection.
        closeNow(true);
        return false;
    }
    // The client learns from the answer whether the connection stays.
    m_exchange.closes = closesAfterAnswer();
    if (m_exchange.closes)
        head += "Connection: close\r\n";
    else if (m_exchange.connection == HttpRequestFramer::ConnectionOption::KeepAliveAsked)
        head += "Connection: keep-alive\r\n";
    queue(head + "\r\n");
    m_exchange.bodyLeft = length;
    if (length == 0)
        finishAnswer();
    return true;
}

bool HttpConnection::closesAfterAnswer() const
{
    return m_closing || m_exchange.connection == HttpRequestFramer::ConnectionOption::Close
           || (m_clientEnded && !m_framer.hasCompleted());
}

void HttpConnection::onLibraryClosed()
{
    if (sender() != m_exchange.ours)
        return;
    // The library gave up on a request without answering it: it could not read it after all.
    if (m_exchange.bodyLeft < 0 && m_exchange.pending.isEmpty()) {
        m_exchange.ours->deleteLater();
        m_exchange = Exchange();
        m_answerTimer.stop();
        refuse(HttpRequestFramer::Verdict::Malformed, HttpRequestFramer::Malformation::None);
        return;
    }
    closeNow(true);
}

void HttpConnection::finishAnswer()
{
    m_answerTimer.stop();
    const bool close = m_exchange.closes || closesAfterAnswer();
    m_settlements.append(Settlement{m_exchange.number, m_queued, 0});
    // The library's end of the pair sees the close and lets its socket go.
    QTcpSocket *ours = m_exchange.ours;
    ours->disconnect(this);
    ours->close();
    ours->deleteLater();
    m_exchange = Exchange();
    if (!holdsRequest())
        m_freeSinceMs = nowMs();
    if (m_refusalPending && !m_framer.hasCompleted()) {
        writeRefusal();
        return;
    }
    if (close) {
        closeWhenDone();
        flush();
        return;
    }
    handOverNext();
    refreshIdle();
}

void HttpConnection::queue(const QByteArray &bytes)
{
    m_outbound += bytes;
    m_queued += bytes.size();
}

void HttpConnection::flush()
{
    while (!m_outbound.isEmpty() && m_descriptor >= 0) {
        const ssize_t sent = ::send(m_descriptor, m_outbound.constData(), size_t(m_outbound.size()),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            m_outbound.remove(0, sent);
            m_written += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        // The client is gone: nothing more reaches it.
        endClientSide(true);
        return;
    }
    if (m_descriptor < 0)
        return;
    m_writeNotifier->setEnabled(false);
    checkSettlements(false);
    if (m_closing)
        closeWhenDone();
    else
        handOverNext();
    refreshIdle();
}

void HttpConnection::checkSettlements(bool again)
{
    if (m_settlements.isEmpty())
        return;
    if (m_descriptor < 0) {
        settleAll(false);
        return;
    }
    // What the client's host has acknowledged: all written but what the kernel still holds.
    int unacknowledged = 0;
    const bool known = ::ioctl(m_descriptor, SIOCOUTQ, &unacknowledged) == 0;
    tcp_info info{};
    socklen_t size = sizeof(info);
    const bool reset = ::getsockopt(m_descriptor, IPPROTO_TCP, TCP_INFO, &info, &size) != 0
                       || info.tcpi_state == TCP_CLOSE;
    const qint64 acknowledged = known ? m_written - unacknowledged : -1;
    const qint64 now = nowMs();
    while (!m_settlements.isEmpty()) {
        Settlement &front = m_settlements.first();
        if (front.end <= acknowledged) {
            const quint64 exchange = front.exchange;
            m_settlements.removeFirst();
            emit answerSettled(exchange, true);
            continue;
        }
        if (front.end <= m_written && front.writtenAtMs == 0)
            front.writtenAtMs = now;
        const bool expired = front.writtenAtMs != 0 && now - front.writtenAtMs >= kDeliveryWaitMs;
        if (reset || !known || expired) {
            const quint64 exchange = front.exchange;
            m_settlements.removeFirst();
            emit answerSettled(exchange, false);
            continue;
        }
        break;
    }
    if (m_settlements.isEmpty()) {
        m_settleTimer.stop();
        if (m_closing)
            closeWhenDone();
        return;
    }
    // Acknowledgements come within a round trip; look again soon, then less often.
    if (!m_settleTimer.isActive()) {
        m_settleDelayMs = again ? qMin(200, m_settleDelayMs * 2) : 5;
        m_settleTimer.start(m_settleDelayMs);
    }
}

void HttpConnection::settleAll(bool delivered)
{
    const QList<Settlement> settlements = std::exchange(m_settlements, {});
    m_settleTimer.stop();
    for (const Settlement &settlement : settlements)
        emit answerSettled(settlement.exchange, delivered);
}

void HttpConnection::updateArrival(quint64 started, quint64 bodies)
{
    if (!m_server)
        return;
    const HttpTcpServer::Limits &limits = m_server->limits();
    switch (m_framer.phase()) {
    case HttpRequestFramer::Phase::Head:
        // The deadline runs from the request's first byte; trickling bytes does not extend it.
        if (m_framer.startedRequests() != started)
            startArrival(Arrival::Head, limits.headTimeoutMs);
        break;
    case HttpRequestFramer::Phase::Body:
        if (m_framer.startedBodies() != bodies)
            startArrival(Arrival::Body, limits.bodyTimeoutMs);
        break;
    case HttpRequestFramer::Phase::Idle:
        if (m_arrival == Arrival::Head || m_arrival == Arrival::Body)
            startArrival(Arrival::None, 0);
        refreshIdle();
        break;
    }
}

void HttpConnection::refreshIdle()
{
    if (m_closing || m_descriptor < 0 || !m_server || m_framer.phase() != HttpRequestFramer::Phase::Idle)
        return;
    // Idle only with nothing outstanding: a request waiting for its printer keeps its connection.
    const bool outstanding = holdsRequest() || m_refusalPending || !m_outbound.isEmpty();
    if (outstanding) {
        if (m_arrival == Arrival::Idle)
            startArrival(Arrival::None, 0);
        return;
    }
    if (m_arrival != Arrival::Idle)
        startArrival(Arrival::Idle, m_server->limits().idleTimeoutMs);
}

void HttpConnection::startArrival(Arrival arrival, int timeoutMs)
{
    m_arrival = arrival;
    if (arrival != Arrival::None && timeoutMs > 0)
        m_arrivalTimer.start(timeoutMs);
    else
        m_arrivalTimer.stop();
}

void HttpConnection::onArrivalDeadline()
{
    const Arrival arrival = std::exchange(m_arrival, Arrival::None);
    if (arrival == Arrival::None)
        return;
    if (arrival == Arrival::Idle) {
        // A kept-alive connection nobody uses: closed the ordinary way.
        if (m_server)
            m_server->noteClosedConnection(HttpTcpServer::Closure::Idle, m_clientAddress);
        closeWhenDone();
        return;
    }
    if (m_server)
        m_server->noteClosedConnection(arrival == Arrival::Head ? HttpTcpServer::Closure::HeadDeadline
                                                                : HttpTcpServer::Closure::BodyDeadline,
                                       m_clientAddress);
    closeNow(true);
}

void HttpConnection::onAnswerDeadline()
{
    // Every answer comes within the server's own wait for the printer; this only ends a connection
    // whose request the library never answered.
    if (m_server)
        m_server->noteClosedConnection(HttpTcpServer::Closure::AnswerDeadline, m_clientAddress);
    closeNow(true);
}

void HttpConnection::evict(const QByteArray &answer)
{
    if (m_descriptor >= 0) {
        // What the client already sent is read first, so that closing does not reset the connection
        // before the answer arrives.
        char sink[4096];
        for (int i = 0; i < 16 && ::recv(m_descriptor, sink, sizeof(sink), MSG_DONTWAIT) > 0; ++i) {
        }
        const ssize_t sent = ::send(m_descriptor, answer.constData(), size_t(answer.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        Q_UNUSED(sent);
    }
    if (m_server)
        m_server->noteClosedConnection(HttpTcpServer::Closure::Evicted, m_clientAddress);
    closeNow(false);
}

void HttpConnection::finish()
{
    setParent(nullptr);
    m_closing = true;
    m_discardInput = true;
    m_closingTimer.start(kFinishMs);
    closeWhenDone();
}

void HttpConnection::closeWhenDone()
{
    m_closing = true;
    m_discardInput = true;
    m_arrivalTimer.stop();
    m_arrival = Arrival::None;
    if (m_descriptor < 0 || m_exchange.library || m_refusalPending)
        return;
    if (!m_outbound.isEmpty() || !m_settlements.isEmpty())
        return;
    if (m_clientEnded) {
        closeNow(false);
        return;
    }
    if (!m_shutDown) {
        // Only the sending half closes: the client reads the answer, then an end of stream.
        m_shutDown = true;
        ::shutdown(m_descriptor, SHUT_WR);
        if (!m_closingTimer.isActive())
            m_closingTimer.start(kLingerMs);
        if (!m_readNotifier->isEnabled())
            m_readNotifier->setEnabled(true);
    }
}

void HttpConnection::closeNow(bool reset)
{
    if (m_descriptor >= 0) {
        delete m_readNotifier;
        delete m_writeNotifier;
        m_readNotifier = nullptr;
        m_writeNotifier = nullptr;
        if (reset) {
            const linger abortive{1, 0};
            ::setsockopt(m_descriptor, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
        }
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_outbound.clear();
    for (QTimer *timer : {&m_arrivalTimer, &m_answerTimer, &m_closingTimer})
        timer->stop();
    settleAll(false);
    if (m_server)
        m_server->releaseConnection(this);
    deleteLater();
}

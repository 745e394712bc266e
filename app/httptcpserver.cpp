/*
 * Accepts the API's client sockets, decides which may stay, and answers the others with a
 * ready-made 429 before closing them. A new descriptor first goes through makeRoom, which may
 * evict a connection that holds no request, and then becomes an HttpConnection in m_connections.
 * That list is the shared state: the caps are counted from it, releaseConnection takes one entry
 * out, and shutdown empties it before it touches the connections. Refusals and closings go through
 * a tally that logs the first event of a window and only counts the rest.
 */
#include "httptcpserver.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>

#include "httpconnection.h"
#include "responsejson.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace {

// Room above the largest request a client may send (head, body and chunk framing), so that a request
// is always judged before the socket's buffer is full.
constexpr qint64 kReadBufferSlack = 2 * 65536;

QByteArray reasonPhrase(QHttpServerResponder::StatusCode status)
{
    using StatusCode = QHttpServerResponder::StatusCode;
    switch (status) {
    case StatusCode::BadRequest:
        return QByteArrayLiteral("Bad Request");
    case StatusCode::PayloadTooLarge:
        return QByteArrayLiteral("Payload Too Large");
    case StatusCode::RequestHeaderFieldsTooLarge:
        return QByteArrayLiteral("Request Header Fields Too Large");
    case StatusCode::TooManyRequests:
        return QByteArrayLiteral("Too Many Requests");
    case StatusCode::ServiceUnavailable:
        return QByteArrayLiteral("Service Unavailable");
    default:
        return QByteArrayLiteral("Error");
    }
}

// Gives the soft limit on open descriptors, clamped to int. An unlimited or unreadable limit gives
// 0, which the constructor takes as no reason to lower its cap.
int descriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return int(qMin<rlim_t>(limit.rlim_cur, rlim_t(std::numeric_limits<int>::max())));
}

// Asks the kernel for the peer, because no Qt socket exists yet when the caps are checked. On
// failure the key is a null string, so all such connections are counted as one client.
QString peerKey(qintptr socketDescriptor)
{
    sockaddr_storage address{};
    socklen_t size = sizeof(address);
    if (::getpeername(int(socketDescriptor), reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return QString();
    return HttpTcpServer::clientKey(QHostAddress(reinterpret_cast<const sockaddr *>(&address)));
}

const char *closureName(HttpTcpServer::Closure closure)
{
    switch (closure) {
    case HttpTcpServer::Closure::Idle:
        return "idle";
    case HttpTcpServer::Closure::HeadDeadline:
        return "head-deadline";
    case HttpTcpServer::Closure::BodyDeadline:
        return "body-deadline";
    case HttpTcpServer::Closure::AnswerDeadline:
        return "answer-deadline";
    case HttpTcpServer::Closure::Evicted:
        return "room-for-a-newer-one";
    }
    return "";
}

const char *const kRefusedSummary = "[HTTP] further connections refused past the cap";
const char *const kClosedSummary = "[HTTP] further connections closed by the server";

} // namespace

HttpTcpServer::HttpTcpServer(const Limits &limits, Refusal refusal, QObject *parent)
    : QTcpServer(parent), m_limits(limits), m_refusal(std::move(refusal)), m_connectionCap(limits.maxConnections)
{
    // A quarter of the descriptors at most: the rest belong to the printers, the audit store and Qt.
    const int descriptors = descriptorLimit();
    // A limit of 1024 descriptors allows at most 256 connections, and a limit of 20 still allows 8
    // because of the floor. A smaller configured maximum stays as it is.
    if (descriptors > 0)
        m_connectionCap = qMin(m_connectionCap, qMax(8, descriptors / 4));
}

HttpTcpServer::~HttpTcpServer()
{
    logSummaries();
    // The member list is emptied before the deletions, so a connection that calls
    // releaseConnection while it is destroyed cannot change the list being walked.
    qDeleteAll(std::exchange(m_connections, {}));
}

void HttpTcpServer::logSummaries()
{
    logSummary(m_refusedConnections, kRefusedSummary);
    logSummary(m_closedConnections, kClosedSummary);
}

// An IPv4 client on a dual-stack listener shows up as an IPv4-mapped IPv6 address. Both forms
// become the same dotted text, so one client cannot be counted under two keys.
QString HttpTcpServer::clientKey(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4).toString() : address.toString();
}

// Replaces QTcpServer's default, which would wrap the descriptor in a QTcpSocket and queue it as
// pending, where the HTTP library would take it directly.
void HttpTcpServer::incomingConnection(qintptr socketDescriptor)
{
    const QString client = peerKey(socketDescriptor);
    if (!makeRoom(client)) {
        refuseConnection(socketDescriptor, client);
        return;
    }
    m_connections.append(new HttpConnection(socketDescriptor, client, this));
}

// With a share of 4 and a client cap of 10, a client with 4 waiting connections and 2 busy ones
// loses its oldest waiting one to the newcomer. If nothing can be evicted, the newcomer still gets
// in while the client has fewer than 10, and is refused at 10.
bool HttpTcpServer::makeRoom(const QString &clientAddress)
{
    const int perClientCap = qMin(m_limits.maxConnectionsPerClient, m_connectionCap);
    const int share = qBound(1, m_limits.maxConnectionsWithoutRequestPerClient, perClientCap);
    int own = 0;
    int ownWithoutRequest = 0;
    for (const HttpConnection *connection : std::as_const(m_connections)) {
        if (connection->clientAddress() == clientAddress) {
            ++own;
            ownWithoutRequest += !connection->holdsRequest();
        }
    }
    // The newcomer has no request yet either: past the client's share, its own oldest one goes.
    if ((ownWithoutRequest >= share || own >= perClientCap) && !evictOldestWithoutRequest(&clientAddress)
        && own >= perClientCap)
        return false;
    // The size is read again after the eviction above, so a slot freed there counts for the total
    // too. The null address widens the search to the connections of all clients.
    return m_connections.size() < m_connectionCap || evictOldestWithoutRequest(nullptr);
}

// Picks the connection with the smallest freeSinceMs among those without a request; on a tie the
// one earlier in the list stays chosen. A null clientAddress means every client. False means that
// no candidate was left.
bool HttpTcpServer::evictOldestWithoutRequest(const QString *clientAddress)
{
    for (;;) {
        HttpConnection *oldest = nullptr;
        for (HttpConnection *connection : std::as_const(m_connections)) {
            if (clientAddress && connection->clientAddress() != *clientAddress)
                continue;
            if (!connection->holdsRequest() && (!oldest || connection->freeSinceMs() < oldest->freeSinceMs()))
                oldest = connection;
        }
        if (!oldest)
            return false;
        // A request that already waits in the kernel counts as sent.
        oldest->readNow();
        // Reading may have taken the connection off the list, so the pointer is only compared here
        // and not used until the list still has it. If it is gone, the room is already made.
        if (!m_connections.contains(oldest))
            return true;
        // The read brought in a complete request, so this connection is no longer a candidate and
        // the search starts over with the others.
        if (oldest->holdsRequest())
            continue;
        oldest->evict(busyAnswer());
        return true;
    }
}

// Works on the bare descriptor and creates no HttpConnection. Reads and writes use MSG_DONTWAIT,
// so a slow client cannot hold up the thread that accepts connections.
void HttpTcpServer::refuseConnection(qintptr socketDescriptor, const QString &clientAddress)
{
    if (countInWindow(m_refusedConnections, kRefusedSummary)) {
        qWarning() << "[HTTP] connection refused: too many open connections"
                   << "remoteAddress=" << clientAddress << "open=" << m_connections.size()
                   << "openFromClient="
                   << std::count_if(m_connections.cbegin(), m_connections.cend(),
                                    [&](const HttpConnection *c) { return c->clientAddress() == clientAddress; })
                   << "cap=" << m_connectionCap
                   << "capPerClient=" << m_limits.maxConnectionsPerClient;
    }
    const int descriptor = int(socketDescriptor);
    // What the client already sent is read first, so that closing does not reset the connection
    // before the answer arrives.
    char sink[4096];
    // Reads at most 16 times 4096 bytes, 65536 in all, so a client that keeps sending cannot keep
    // the loop going. It ends sooner when nothing is waiting or the peer has closed.
    for (int i = 0; i < 16 && ::recv(descriptor, sink, sizeof(sink), MSG_DONTWAIT) > 0; ++i) {
    }
    const QByteArray answer = busyAnswer();
    // MSG_NOSIGNAL keeps a peer that has already gone from raising SIGPIPE, which by default ends
    // the process. The result is not used, since the descriptor is closed either way.
    const ssize_t sent = ::send(descriptor, answer.constData(), size_t(answer.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    Q_UNUSED(sent);
    ::close(descriptor);
}

QByteArray HttpTcpServer::busyAnswer() const
{
    ResponseJson reply;
    reply.setCode(QStringLiteral("busy"));
    reply.addError(tr("Prea multe conexiuni HTTP deschise. Incercati din nou peste cateva secunde."));
    return rawAnswer(QHttpServerResponder::StatusCode::TooManyRequests,
                     QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

QByteArray HttpTcpServer::rawAnswer(QHttpServerResponder::StatusCode status, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(int(status)) + ' ' + reasonPhrase(status)
           + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray HttpTcpServer::refusalFor(const QString &clientAddress, HttpRequestFramer::Verdict verdict,
                                     HttpRequestFramer::Malformation malformation)
{
    // Calling an empty std::function would throw, so without a refusal callback the result is an
    // empty answer.
    return m_refusal ? m_refusal(clientAddress, verdict, malformation) : QByteArray();
}

void HttpTcpServer::handOver(QTcpSocket *librarySocket)
{
    addPendingConnection(librarySocket);
}

void HttpTcpServer::noteClosedConnection(Closure closure, const QString &clientAddress)
{
    if (countInWindow(m_closedConnections, kClosedSummary))
        qInfo() << "[HTTP] connection closed by the server" << "reason=" << closureName(closure)
                << "remoteAddress=" << clientAddress;
}

void HttpTcpServer::releaseConnection(HttpConnection *connection)
{
    // Only takes the pointer off the list and deletes nothing. A connection that is no longer
    // listed, as after finishConnections, is simply not found.
    m_connections.removeOne(connection);
}

void HttpTcpServer::finishConnections()
{
    // Walks its own copy, so a releaseConnection call made during finish() cannot disturb the
    // loop. From here on the destructor's qDeleteAll does not reach these connections.
    const QList<HttpConnection *> connections = std::exchange(m_connections, {});
    for (HttpConnection *connection : connections)
        connection->finish();
}

// Returns true only for the event that opens a window. With a window of 60 s, events at 0, 10 and
// 20 s log the first and count two; one at 70 s first writes "count=2" and then opens a new
// window. No timer runs, so a summary waits for the next event or for logSummaries.
bool HttpTcpServer::countInWindow(Tally &tally, const char *summaryLine)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (tally.windowStartMs != 0 && now - tally.windowStartMs < m_limits.logWindowMs) {
        ++tally.count;
        return false;
    }
    logSummary(tally, summaryLine);
    tally = Tally{now, 1};
    return true;
}

void HttpTcpServer::logSummary(Tally &tally, const char *summaryLine)
{
    // The count includes the event that opened the window and was logged in full, hence the minus
    // one.
    if (tally.count > 1)
        qInfo() << summaryLine << "count=" << tally.count - 1;
    // Falls back to 1 so that the logged event stays counted and a second call does not repeat the
    // summary. An unused tally stays at 0.
    tally.count = qMin<quint64>(tally.count, 1);
}

/*
 * Runs the HTTP front of the fiscal printers: it opens the listener, admits or refuses requests
 * and passes accepted ones to a printer's queue. Requests refused while arriving are answered by
 * refuseOnArrival; the others reach handleRoute, then admitRequest, which checks rate, token, JSON
 * and printer name in that order. /status and /print then create a request context that waits in
 * m_pendingRequests for the queue's answer, while /state answers at once from what the printer
 * already holds. Rate windows per client decide both who is refused and which refusals get their
 * own audit row. CreateServer and DestroyServer frame the life of this state.
 */
#include "server.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTcpSocket>

#include "auditservice.h"
#include "httpconnection.h"
#include "httprequestcontext.h"
#include "httptcpserver.h"
#include "printer.h"
#include "printerlist.h"
#include "printerworker.h"
#include "usbmodel.h"
#include "responsejson.h"
#include "settings.h"
#include "validation.h"

using QOrvaneFiscalPrinter::FPCommunicationStatus;
using StatusCode = QHttpServerResponder::StatusCode;

namespace {

const QByteArray kJsonType = QByteArrayLiteral("application/json");
// Set on a socket whose WebSocket upgrade a route has refused, so that the missing-route handler the
// library calls next does not answer it a second time.
const char *const kRefusedUpgradeProperty = "tallomerRefusedUpgrade";

// CreateServer returns nothing, so its failures and those of its helpers reach the caller through
// the shared Validation object.
void reportFailure(const QString &message)
{
    Validation *validation = Validation::GetInstance();
    validation->setHasError(true);
    validation->addError(message);
}

QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    // Header names are compared without regard to case, as HTTP requires. The first match wins,
    // and a missing header looks the same as an empty one.
    const auto headers = request.headers();
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

// Combines every byte difference, so the time taken does not tell how much of a guess was right.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // The loop below indexes b by the length of a, so unequal lengths must leave here.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

// Maps the codes set by parseJsonRequest and resolvePrinter to HTTP statuses. "invalid-json" has
// no line of its own and falls through to 400.
StatusCode statusForCode(const QString &code)
{
    if (code == QLatin1String("payload-too-large"))
        return StatusCode::PayloadTooLarge;
    if (code == QLatin1String("printer-not-found"))
        return StatusCode::NotFound;
    if (code == QLatin1String("internal-error"))
        return StatusCode::InternalServerError;
    return StatusCode::BadRequest;
}

// The same key as the connection caps use, so that one client has one rate window however it connects.
// The library reads requests from a socket pair of the connection, so the client is the connection's.
QString clientAddress(const QHttpServerRequest &request, const QHttpServerResponder &responder)
{
    if (const HttpConnection *connection = HttpConnection::of(responder.socket()))
        return connection->clientAddress();
    // Used when the responder's socket belongs to no known connection; the address then comes from
    // the request itself.
    return HttpTcpServer::clientKey(request.remoteAddress());
}

// The queue's call-backs for a waiting request: they do nothing once the request is gone.
Printer::Completion completionOf(const QPointer<HttpRequestContext> &context)
{
    return [context](const FPCommunicationStatus &result) {
        if (context)
            context->complete(result);
    };
}

Printer::Accepted acceptedOf(const QPointer<HttpRequestContext> &context)
{
    return [context](int operationId) {
        if (context)
            context->setOperationId(operationId);
    };
}

} // namespace

Server::Server(QObject *parent) : QObject(parent) {}

Server::~Server()
{
    // Stopping here, while the members still exist, lets waiting requests get their
    // "server-stopped" answer.
    DestroyServer();
}

void Server::SetPrintersManagerReference(Printers *printers)
{
    // Until this is set, a request that names a printer is answered with "internal-error" by
    // resolvePrinter.
    m_printersManager = printers;
}

bool Server::isListening() const
{
    // Both pointers are cleared as soon as a start fails or the server stops, so this turns false
    // before the deferred deletions run.
    return m_httpServer && m_tcpServer;
}

int Server::openConnectionCount() const
{
    const auto *tcp = qobject_cast<const HttpTcpServer *>(m_tcpServer.data());
    return tcp ? tcp->openConnections() : 0;
}

void Server::reactToCommunicationTypeChange(QString newCommunicationType, quint16 newPort)
{
    // A match rebuilds the server even when one is already running, which is how a changed port
    // takes effect. Any other type stops HTTP.
    if (newCommunicationType == m_communicationType)
        CreateServer(newPort);
    else
        DestroyServer();
}

namespace {

HttpTcpServer::Limits connectionLimits(const Server::Timing &timing)
{
    HttpTcpServer::Limits limits;
    limits.maxHeadBytes = Server::MaxHeadBytes;
    limits.maxBodyBytes = Server::MaxBodyBytes;
    limits.headTimeoutMs = timing.headTimeoutMs;
    limits.bodyTimeoutMs = timing.bodyTimeoutMs;
    limits.idleTimeoutMs = timing.idleTimeoutMs;
    // Longer than any answer can take: a waiting request answers "timeout" before this.
    limits.answerTimeoutMs = timing.pendingTimeoutMs + 10000;
    limits.maxConnections = timing.maxConnections;
    limits.maxConnectionsPerClient = timing.maxConnectionsPerClient;
    // Connection logging is grouped over the same window length as the request rate limit.
    limits.logWindowMs = timing.rateWindowMs;
    limits.maxConnectionsWithoutRequestPerClient = timing.maxConnectionsWithoutRequestPerClient;
    return limits;
}

} // namespace

void Server::CreateServer(quint16 port)
{
    // Stopping first frees the old port and answers the waiting requests. It also means that any
    // failure further down leaves no server running, not the previous one.
    DestroyServer();

    // Port 0 would make the system pick a free port, which clients could not know.
    if (port == 0) {
        reportFailure(tr("Portul serverului HTTP nu poate fi 0."));
        return;
    }
    QHostAddress address;
    if (!listenAddress(&address))
        return;

    Settings *settings = Settings::GetInstance(QString(), QString());
    // The environment wins over the stored setting. Blanks around either are removed, so a token
    // made only of spaces counts as not set.
    m_explicitToken = qgetenv("TALLOMER_HTTP_TOKEN").trimmed();
    if (m_explicitToken.isEmpty())
        m_explicitToken = settings->httpAuthToken().trimmed().toUtf8();

    const bool loopback = address.isLoopback();
    // The request rate limit applies only when other machines can reach the server. On loopback
    // isRateLimited lets requests through without counting them.
    m_rateLimitEnabled = !loopback;
    // Beyond loopback an explicit token is required; the fallback token that isAuthorized takes
    // from the settings is not enough. The size is in UTF-8 bytes: 15 stops the start, 16 passes.
    if (!loopback && m_explicitToken.size() < 16) {
        reportFailure(tr("Pentru expunerea serverului HTTP in retea trebuie configurat un token de minimum 16 caractere."));
        m_rateLimitEnabled = false;
        return;
    }

    auto *http = new QHttpServer(this);
    m_httpServer = http;
    // The routes are in place before the listener opens, so the first connection already finds
    // them.
    addRoutes(http);
    auto *tcp = new HttpTcpServer(
        connectionLimits(m_timing),
        [this](const QString &client, HttpRequestFramer::Verdict verdict, HttpRequestFramer::Malformation malformation) {
            return refuseOnArrival(client, verdict, malformation);
        },
        this);
    // Stored before startListening, so the failure branch has to clear the pointers again.
    m_tcpServer = tcp;
    if (!startListening(http, tcp, address, port)) {
        // deleteLater only schedules the deletion. Clearing the pointers at once keeps
        // isListening() from reporting a server that never started.
        tcp->deleteLater();
        http->deleteLater();
        m_tcpServer.clear();
        m_httpServer.clear();
        m_rateLimitEnabled = false;
        return;
    }
    qInfo() << "[HTTP] server started" << "address=" << address.toString() << "port=" << port
            << "authentication=" << (m_explicitToken.isEmpty() ? "false" : "true");
}

// Loopback unless the LAN switch is on; the environment may name the address outright.
bool Server::listenAddress(QHostAddress *address) const
{
    Settings *settings = Settings::GetInstance(QString(), QString());
    *address = settings->httpLanEnabled() ? QHostAddress::AnyIPv4 : QHostAddress::LocalHost;
    const QString boundByEnvironment = qEnvironmentVariable("TALLOMER_HTTP_BIND_ADDRESS").trimmed();
    if (boundByEnvironment.isEmpty())
        return true;
    QHostAddress parsed;
    // Only numeric addresses parse, so a host name such as "localhost" is an error. Start-up then
    // stops instead of falling back to the address chosen by the switch.
    if (!parsed.setAddress(boundByEnvironment)) {
        reportFailure(tr("Adresa TALLOMER_HTTP_BIND_ADDRESS nu este valida: %1").arg(boundByEnvironment));
        return false;
    }
    *address = parsed;
    return true;
}

void Server::addRoutes(QHttpServer *http)
{
    // 6.4 has no upgrade verifier and would hand an upgrade to the WebSocket server only when its
    // signal is connected; leaving it unconnected sends every upgrade to the missing-route handler,
    // after the route of its path (if any) has already seen it.
    http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        QTcpSocket *socket = responder.socket();
        if (socket && socket->property(kRefusedUpgradeProperty).toBool()) {
            // The mark covers one request only. Left in place, it would silence the answer to a
            // later unknown path on the same kept-open connection.
            socket->setProperty(kRefusedUpgradeProperty, QVariant());
            return;
        }
        if (asksForWebSocket(request)) {
            rejectWebSocketUpgrade(request, responder);
            return;
        }
        responder.write(StatusCode::NotFound);
    });
    // The routes accept POST only, so a GET to /status matches none of them and gets the 404 of
    // the missing-route handler.
    const auto post = QHttpServerRequest::Method::Post;
    http->route(QStringLiteral("/status"), post, [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handleRoute(Route::Status, request, responder);
    });
    http->route(QStringLiteral("/state"), post, [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handleRoute(Route::State, request, responder);
    });
    http->route(QStringLiteral("/print"), post, [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handleRoute(Route::Print, request, responder);
    });
}


bool Server::startListening(QHttpServer *http, QTcpServer *tcp, const QHostAddress &address, quint16 port)
{
    // Listening comes before bind(), because the HTTP server takes over a socket that is already
    // open. A port in use shows up here, with the reason in errorString().
    if (!tcp->listen(address, port)) {
        reportFailure(tr("Serverul HTTP nu a putut porni pe %1:%2: %3")
                          .arg(address.toString())
                          .arg(port)
                          .arg(tcp->errorString()));
        return false;
    }
    // bind() reports nothing in 6.4: the server list tells whether it took the socket.
    http->bind(tcp);
    if (!http->servers().contains(tcp)) {
        reportFailure(tr("Serverul HTTP nu a putut prelua socketul TCP."));
        // The port is already open at this point, so it is closed at once instead of waiting for
        // the deferred deletion.
        tcp->close();
        return false;
    }
    return true;
}

void Server::DestroyServer()
{
    // A copy of the values, because finishing a context can call back into removeRequestContext
    // and change m_pendingRequests during the loop.
    const QList<HttpRequestContext *> pending = m_pendingRequests.values();
    for (HttpRequestContext *context : pending) {
        // A context that has already answered is skipped, so it does not get a second answer.
        if (context && !context->finished())
            context->fail(QStringLiteral("server-stopped"), tr("Serverul HTTP a fost oprit."),
                          StatusCode::ServiceUnavailable);
    }
    m_pendingRequests.clear();

    if (m_rejectedWebSocketCount != 0)
        qInfo() << "[HTTP] rejected WebSocket upgrade summary" << "count=" << m_rejectedWebSocketCount
                << "uniqueClients=" << m_rejectedWebSocketClients.size();
    // Has to run before m_rateWindows is cleared below, or the refusals counted in windows still
    // open would never reach the audit.
    flushRateSummaries();
    m_rejectedWebSocketClients.clear();
    m_rateLimitEnabled = false;
    m_rejectedWebSocketCount = 0;
    m_rateWindows.clear();

    if (m_tcpServer) {
        // Closing the listener first stops new connections from arriving while the open ones
        // finish.
        m_tcpServer->close();
        if (auto *tcp = qobject_cast<HttpTcpServer *>(m_tcpServer.data())) {
            tcp->logSummaries();
            // Each connection delivers what was just written (the 503 answers above) before it
            // closes, instead of dying with the listener.
            tcp->finishConnections();
        }
        m_tcpServer->deleteLater();
        // Clearing the pointers makes a second call harmless: CreateServer and the destructor both
        // call this whether or not a server is running.
        m_tcpServer.clear();
    }
    if (m_httpServer) {
        m_httpServer->deleteLater();
        m_httpServer.clear();
    }
}

void Server::setMaintenanceMode(bool enabled, QString message)
{
    // The listener stays open in maintenance and new requests get a 503 with the message. Requests
    // already waiting in m_pendingRequests are not touched.
    m_maintenanceMode = enabled;
    m_maintenanceMessage = message;
    qInfo() << "[HTTP] maintenance mode" << (enabled ? "enabled" : "disabled") << message;
}

bool Server::asksForWebSocket(const QHttpServerRequest &request)
{
    // Upgrade may list several protocols, each with a version. "h2c, WebSocket/13" splits in two,
    // and the second is cut at its slash to "WebSocket", which matches. A missing header yields
    // one empty entry and gives false.
    const QList<QByteArray> protocols = headerValue(request, QByteArrayLiteral("upgrade")).split(',');
    for (const QByteArray &protocol : protocols) {
        const QByteArray name = protocol.trimmed();
        const qsizetype slash = name.indexOf('/');
        if ((slash < 0 ? name : name.left(slash).trimmed()).compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void Server::rejectWebSocketUpgrade(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    // Counts each refused attempt, while the warning below is logged once per address, path and
    // user agent. A page that retries 100 times leaves one warning and a count of 100 in the
    // summary DestroyServer logs.
    ++m_rejectedWebSocketCount;
    const QString path = request.url().path(QUrl::FullyDecoded);
    const QString userAgent = QString::fromUtf8(headerValue(request, QByteArrayLiteral("user-agent")));
    const QString remoteAddress = clientAddress(request, responder);
    const QString key = remoteAddress + QLatin1Char('|') + path + QLatin1Char('|') + userAgent;
    if (!m_rejectedWebSocketClients.contains(key)) {
        m_rejectedWebSocketClients.insert(key);
        // The request has no peer port in 6.4; the connection has.
        const HttpConnection *connection = HttpConnection::of(responder.socket());
        // 0 in the log means that the port could not be determined.
        const quint16 remotePort = connection ? connection->clientPort() : 0;
        qWarning() << "[HTTP] WebSocket upgrade rejected; Tallomer is HTTP-only"
                   << "remoteAddress=" << remoteAddress << "remotePort=" << remotePort
                   << "path=" << path << "userAgent=" << userAgent;
    }
    responder.write(QByteArrayLiteral("Tallomer supports HTTP only. Use POST /status or POST /print."),
                    QByteArrayLiteral("text/plain"), StatusCode::BadRequest);
}

QByteArray Server::refuseOnArrival(const QString &client, HttpRequestFramer::Verdict verdict,
                                   HttpRequestFramer::Malformation malformation)
{
    // The same order as on the routes: maintenance, then the rate limit, then the request itself.
    // Each client's refusals are audited once per window and counted in its summary row after that.
    const quint64 requestId = allocateHttpRequestId();
    // One of the three branches below fills code, message and status. The last one also runs when
    // the rate check has just counted this request, so unreadable or oversized requests use up the
    // client's allowance too.
    QString code;
    QString message;
    StatusCode status = StatusCode::PayloadTooLarge;
    bool audit = false;
    bool firstRateRefusal = false;
    if (m_maintenanceMode) {
        code = QStringLiteral("maintenance");
        message = maintenanceText();
        status = StatusCode::ServiceUnavailable;
        // The increment happens for each refusal, but only the step from 0 to 1 asks for an audit
        // row. The count starts again with the client's next window.
        audit = ++rateWindow(client).refusedOnArrival == 1;
    } else if (isRateLimited(client, &firstRateRefusal)) {
        code = QStringLiteral("busy");
        message = rateLimitText();
        status = StatusCode::TooManyRequests;
        audit = firstRateRefusal;
    } else {
        describeRefusal(verdict, malformation, &code, &message, &status);
        audit = ++rateWindow(client).refusedOnArrival == 1;
    }

    const QJsonDocument document = errorReply(requestId, code, message);
    if (audit)
        auditRejection(requestId, message, document);
    // There is no responder at this stage, so the full HTTP answer goes back as bytes for the
    // connection to send.
    return HttpTcpServer::rawAnswer(status, document.toJson(QJsonDocument::Compact));
}

// Starts from "payload-too-large" with 413 and lets the cases change what differs. Too many fields
// keeps the code but answers 431, and a malformed request replaces both.
void Server::describeRefusal(HttpRequestFramer::Verdict verdict, HttpRequestFramer::Malformation malformation,
                             QString *code, QString *message, StatusCode *status)
{
    *code = QStringLiteral("payload-too-large");
    *status = StatusCode::PayloadTooLarge;
    switch (verdict) {
    case HttpRequestFramer::Verdict::HeadTooLarge:
        *message = tr("Antetul cererii depaseste limita de %1 bytes.").arg(MaxHeadBytes);
        return;
    case HttpRequestFramer::Verdict::TooManyFields:
        *message = tr("Antetul cererii are prea multe campuri; limita este de %1.").arg(HttpRequestFramer::MaxHeaderFields);
        *status = StatusCode::RequestHeaderFieldsTooLarge;
        return;
    case HttpRequestFramer::Verdict::Malformed:
        // No code word of its own: for the client, a request the server cannot read is one whose
        // content could not be taken.
        *code = QStringLiteral("invalid-json");
        *message = malformationText(malformation);
        *status = StatusCode::BadRequest;
        return;
    case HttpRequestFramer::Verdict::BodyTooLarge:
    case HttpRequestFramer::Verdict::Fine:
        break;
    }
    *message = tr("Corpul cererii depaseste limita de %1 bytes.").arg(MaxBodyBytes);
}

QString Server::malformationText(HttpRequestFramer::Malformation malformation)
{
    switch (malformation) {
    case HttpRequestFramer::Malformation::RequestLine:
        return tr("Linia de cerere HTTP nu poate fi citita.");
    case HttpRequestFramer::Malformation::HeaderLine:
        return tr("Antetul cererii contine o linie care nu este un camp valid.");
    case HttpRequestFramer::Malformation::ContentLength:
        return tr("Cererea declara lungimi diferite ale corpului (Content-Length).");
    case HttpRequestFramer::Malformation::TransferCoding:
        return tr("Codificarea de transfer a cererii nu este acceptata; se accepta doar chunked.");
    case HttpRequestFramer::Malformation::ChunkFraming:
        return tr("Corpul chunked al cererii nu respecta formatul: linii terminate cu CRLF si fara campuri dupa "
                  "ultimul fragment.");
    case HttpRequestFramer::Malformation::None:
        break;
    }
    // Reached when no specific reason was recorded, so the client still gets a readable message.
    return tr("Cererea HTTP nu a putut fi citita.");
}

void Server::handleRoute(Route route, const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    // A WebSocket upgrade that reaches a route is refused here; a complete one then goes on to the
    // missing-route handler, which leaves it alone. Any other protocol asked for is not offered: the
    // request is answered over HTTP/1.1 like any other.
    if (asksForWebSocket(request)) {
        rejectWebSocketUpgrade(request, responder);
        // Set only after the refusal is written. The missing-route handler reads the mark and
        // stays silent, so the client receives a single answer.
        if (QTcpSocket *socket = responder.socket())
            socket->setProperty(kRefusedUpgradeProperty, true);
        return;
    }
    // Comes before the rate limit and the token check, so requests turned away for maintenance do
    // not use up the client's window.
    if (rejectForMaintenance(responder))
        return;
    if (rejectDisabledHttpChannel(request, responder))
        return;
    switch (route) {
    case Route::Status:
        status(request, responder);
        break;
    case Route::State:
        state(request, responder);
        break;
    case Route::Print:
        print(request, responder);
        break;
    }
}

bool Server::rejectForMaintenance(QHttpServerResponder &responder)
{
    if (!m_maintenanceMode)
        return false;
    // Refused requests take an id as well, so the reply and its audit row can be matched.
    const quint64 requestId = allocateHttpRequestId();
    const QString message = maintenanceText();
    writeImmediateError(responder, requestId, QStringLiteral("maintenance"), message, StatusCode::ServiceUnavailable);
    return true;
}

bool Server::rejectDisabledHttpChannel(const QHttpServerRequest &, QHttpServerResponder &)
{
    return false;
}

quint64 Server::allocateHttpRequestId()
{
    const quint64 id = m_nextRequestId;
    // After the largest value the count goes on at 1, so wrapping around does not hand out 0.
    m_nextRequestId = m_nextRequestId == std::numeric_limits<quint64>::max() ? 1 : m_nextRequestId + 1;
    return id;
}

bool Server::isRateLimited(const QString &clientKey, bool *firstRefusal)
{
    *firstRefusal = false;
    if (!m_rateLimitEnabled)
        return false;
    RateWindow &window = rateWindow(clientKey);
    // With a limit of 3, requests 1 to 3 raise count to 3 and pass. The fourth sets refused to 1
    // and is reported as the first refusal; the fifth sets it to 2 and is not. Refused requests do
    // not raise count.
    if (window.count >= m_timing.rateLimitPerWindow) {
        ++window.refused;
        *firstRefusal = window.refused == 1;
        return true;
    }
    ++window.count;
    return false;
}

Server::RateWindow &Server::rateWindow(const QString &clientKey)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The sweep runs only when a new client arrives and the map holds more than 4096 entries, so
    // known clients do not pay for it.
    if (m_rateWindows.size() > 4096 && !m_rateWindows.contains(clientKey)) {
        // Forget the clients whose window has run out, so that many passing addresses cost nothing.
        for (auto it = m_rateWindows.begin(); it != m_rateWindows.end();) {
            if (now - it->startMs >= m_timing.rateWindowMs) {
                // The summary is written before the entry goes, since its counts exist nowhere
                // else.
                if (it->needsSummary())
                    recordRateSummary(it.key(), *it);
                it = m_rateWindows.erase(it);
            } else {
                ++it;
            }
        }
    }
    // operator[] creates an entry for a new client, and its startMs of 0 is what the next test
    // recognizes as not yet started.
    RateWindow &window = m_rateWindows[clientKey];
    // Windows are fixed, not sliding: one opens with a client's first request and is replaced by
    // the first request after it has run out. The old counts are therefore summarized only when
    // the client returns, the sweep removes the entry or the server stops.
    if (window.startMs == 0 || now - window.startMs >= m_timing.rateWindowMs) {
        if (window.needsSummary())
            recordRateSummary(clientKey, window);
        window = RateWindow{now, 0, 0, 0, 0};
    }
    // The reference points into m_rateWindows, so callers use it at once and do not keep it across
    // another lookup.
    return window;
}

void Server::recordRateSummary(const QString &clientKey, const RateWindow &window)
{
    // Without an audit service the summary is dropped; refusing requests does not depend on it.
    AuditService *audit = AuditService::instance();
    if (!audit)
        return;
    // The first refusal of each kind in a window has its own row; the rest are counted here.
    const QJsonObject details{
        {QStringLiteral("clientAddress"), clientKey},
        {QStringLiteral("refusedRequests"), qint64(window.refused)},
        {QStringLiteral("refusedOnArrival"), qint64(window.refusedOnArrival)},
        {QStringLiteral("refusedUnauthorized"), qint64(window.refusedUnauthorized)},
        {QStringLiteral("windowStartMs"), window.startMs},
        {QStringLiteral("windowMs"), m_timing.rateWindowMs},
    };
    // Counts in the row are totals for the window and include the refusal that already had its own
    // row. With 5 rate refusals and 1 on arrival, the text mentions only the 5, while the details
    // carry both numbers.
    QStringList summary;
    if (window.refused > 1)
        summary << tr("Limita temporara de cereri HTTP a fost depasita de %1 ori de clientul %2.")
                       .arg(window.refused)
                       .arg(clientKey);
    if (window.refusedOnArrival > 1)
        summary << tr("Cereri ale clientului %1 refuzate la primire: %2.").arg(clientKey).arg(window.refusedOnArrival);
    if (window.refusedUnauthorized > 1)
        summary << tr("Cereri ale clientului %1 refuzate pentru token absent sau invalid: %2.")
                       .arg(clientKey)
                       .arg(window.refusedUnauthorized);
    audit->record(QVariantMap{
        {QStringLiteral("correlation_id"), AuditService::newCorrelationId()},
        {QStringLiteral("origin"), QStringLiteral("http")},
        {QStringLiteral("category"), QStringLiteral("http")},
        {QStringLiteral("action"), QStringLiteral("http.request.rejected")},
        {QStringLiteral("status"), QStringLiteral("error")},
        {QStringLiteral("summary"), summary.join(QLatin1Char(' '))},
        {QStringLiteral("details_json"), AuditService::compactJson(QJsonDocument(details))},
    });
}

void Server::flushRateSummaries()
{
    // Covers windows that have not run out yet, with the counts reached so far. It leaves the map
    // as it is; DestroyServer clears it afterwards.
    for (auto it = m_rateWindows.cbegin(); it != m_rateWindows.cend(); ++it) {
        if (it->needsSummary())
            recordRateSummary(it.key(), *it);
    }
}

bool Server::isAuthorized(const QHttpServerRequest &request) const
{
    // The explicit token replaces the one from the settings instead of adding to it: once it is
    // set, the settings token is no longer accepted.
    QByteArray expected = m_explicitToken;
    if (expected.isEmpty()) {
        if (Settings *settings = Settings::GetInstance(QString(), QString()))
            expected = settings->httpApiToken().toUtf8();
    }
    // With no token configured anywhere every request is refused. Without this line an empty
    // x-tallomer-token would equal the empty expected value and pass.
    if (expected.isEmpty())
        return false;
    const QByteArray authorization = headerValue(request, QByteArrayLiteral("authorization")).trimmed();
    const QByteArray bare = headerValue(request, QByteArrayLiteral("x-tallomer-token")).trimmed();
    // The prefix is part of the comparison, so the Authorization value must read "Bearer " with
    // one space and then the token. The x-tallomer-token header carries the token alone.
    const QByteArray bearer = QByteArrayLiteral("Bearer ") + expected;
    bool accepted = false;
    if (authorization.size() == bearer.size())
        accepted = sameBytes(authorization, bearer);
    if (!accepted && bare.size() == expected.size())
        accepted = sameBytes(bare, expected);
    return accepted;
}

bool Server::parseJsonRequest(const QHttpServerRequest &request, QJsonObject *object, QString *code,
                              QString *message) const
{
    const QByteArray body = request.body();
    // The size is checked before parsing, so no time goes into a body that is refused anyway. A
    // body of exactly MaxBodyBytes still passes.
    if (body.size() > MaxBodyBytes) {
        *code = QStringLiteral("payload-too-large");
        *message = tr("Corpul cererii depaseste limita de %1 bytes.").arg(MaxBodyBytes);
        return false;
    }
    // Caught ahead of the parser so that the client reads a plain message about an empty body
    // instead of a parse position.
    if (body.trimmed().isEmpty()) {
        *code = QStringLiteral("invalid-json");
        *message = tr("Corpul cererii nu poate fi gol.");
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        *code = QStringLiteral("invalid-json");
        *message = tr("JSON invalid la pozitia %1: %2").arg(error.offset).arg(error.errorString());
        return false;
    }
    // A body such as [] is valid JSON but has no named properties to read, so it is refused here.
    // The caller's object is filled only on success.
    if (!document.isObject()) {
        *code = QStringLiteral("invalid-json");
        *message = tr("Radacina documentului trebuie sa fie un obiect JSON.");
        return false;
    }
    *object = document.object();
    return true;
}

Printer *Server::resolvePrinter(const QJsonObject &object, QString *code, QString *message) const
{
    if (!m_printersManager) {
        *code = QStringLiteral("internal-error");
        *message = tr("Managerul imprimantelor nu este initializat.");
        return nullptr;
    }
    const QJsonValue nameValue = object.value(QStringLiteral("printerName"));
    // A value that is not text is treated like a missing one: {"printerName": 5} gives an empty
    // name and "invalid-json". Outer blanks are removed before the lookup, so " A " finds printer
    // "A".
    const QString name = nameValue.isString() ? nameValue.toString().trimmed() : QString();
    if (name.isEmpty()) {
        *code = QStringLiteral("invalid-json");
        *message = tr("Proprietatea printerName trebuie sa fie un text nevid.");
        return nullptr;
    }
    Printer *printer = m_printersManager->containsPrinter(name) ? m_printersManager->getPrinter(name) : nullptr;
    if (!printer) {
        *code = QStringLiteral("printer-not-found");
        *message = tr("Imprimanta cu numele %1 nu a fost gasita.").arg(name);
        return nullptr;
    }
    return printer;
}

QJsonDocument Server::errorReply(quint64 requestId, const QString &code, const QString &message)
{
    // Built without a printer name, since many refusals come before the printer is known; the key
    // is still there, but empty.
    ResponseJson reply;
    reply.setRequestId(requestId);
    reply.setCode(code);
    reply.addError(message);
    return QJsonDocument(reply);
}

QString Server::maintenanceText() const
{
    return m_maintenanceMessage.isEmpty() ? tr("Tallomer este temporar în mentenanță.") : m_maintenanceMessage;
}

QString Server::rateLimitText()
{
    return tr("Limita temporara de cereri HTTP a fost depasita.");
}

void Server::writeImmediateError(QHttpServerResponder &responder, quint64 requestId, const QString &code,
                                 const QString &message, StatusCode status, bool audit)
{
    // The same document goes to the client and to the audit, so the row shows exactly what was
    // answered.
    const QJsonDocument document = errorReply(requestId, code, message);
    responder.write(document.toJson(QJsonDocument::Compact), kJsonType, status);
    if (audit)
        auditRejection(requestId, message, document);
}

void Server::auditRejection(quint64 requestId, const QString &message, const QJsonDocument &reply) const
{
    AuditService *service = AuditService::instance();
    if (!service)
        return;
    service->record(QVariantMap{
        {QStringLiteral("correlation_id"), AuditService::newCorrelationId()},
        {QStringLiteral("request_id"), QVariant::fromValue<quint64>(requestId)},
        {QStringLiteral("origin"), QStringLiteral("http")},
        {QStringLiteral("category"), QStringLiteral("http")},
        {QStringLiteral("action"), QStringLiteral("http.request.rejected")},
        {QStringLiteral("status"), QStringLiteral("error")},
        {QStringLiteral("summary"), message},
        {QStringLiteral("response_json"), AuditService::compactJson(reply)},
    });
}

// Runs the checks shared by the three routes. A null result means that the refusal has already
// been written, so the caller must return without using the responder again. On success the
// responder is still unused and object holds the parsed body.
Printer *Server::admitRequest(quint64 requestId, const QHttpServerRequest &request, QHttpServerResponder &responder,
                              QJsonObject *object)
{
    const QString client = clientAddress(request, responder);
    bool firstRefusal = false;
    // Ahead of the token check, so attempts with a wrong token count against the client's window
    // as well.
    if (isRateLimited(client, &firstRefusal)) {
        writeImmediateError(responder, requestId, QStringLiteral("busy"),
                            rateLimitText(), StatusCode::TooManyRequests,
                            firstRefusal);
        return nullptr;
    }
    if (!isAuthorized(request)) {
        // Any local process can send these as fast as it likes: like the refusals on arrival, the
        // first of a client's window has a row, the rest are counted in the window's summary row.
        writeImmediateError(responder, requestId, QStringLiteral("unauthorized"), tr("Token HTTP absent sau invalid."),
                            StatusCode::Unauthorized, ++rateWindow(client).refusedUnauthorized == 1);
        return nullptr;
    }
    QString code;
    QString message;
    // Parsed only after the token was accepted, so the body of an unauthorized request is never
    // parsed here.
    if (!parseJsonRequest(request, object, &code, &message)) {
        writeImmediateError(responder, requestId, code, message, statusForCode(code));
        return nullptr;
    }
    Printer *printer = resolvePrinter(*object, &code, &message);
    if (!printer) {
        writeImmediateError(responder, requestId, code, message, statusForCode(code));
        return nullptr;
    }
    return printer;
}

void Server::status(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    const quint64 requestId = allocateHttpRequestId();
    QJsonObject object;
    Printer *printer = admitRequest(requestId, request, responder, &object);
    if (!printer)
        return;
    // The printer can be known by name and still have no fiscal device behind it. That is answered
    // before a context takes a place in m_pendingRequests.
    if (!printer->fiscalPrinter()) {
        writeImmediateError(responder, requestId, QStringLiteral("printer-not-available"),
                            tr("Imprimanta fiscala nu este disponibila."), StatusCode::ServiceUnavailable);
        return;
    }
    // From here on the responder belongs to the context and must not be used in this method. If
    // the context could not be created, the refusal has already been sent.
    HttpRequestContext *created = createRequestContext(requestId, responder, printer, QStringLiteral("/status"),
                                                       object, QJsonObject());
    if (!created)
        return;
    // A guarded pointer, because the queue's call-backs may outlive the context; they check it
    // before each use.
    const QPointer<HttpRequestContext> context(created);
    const int number = printer->enqueueHttpStatus(completionOf(context), acceptedOf(context));
    startWaiting(context, number);
}

void Server::print(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    const quint64 requestId = allocateHttpRequestId();
    QJsonObject object;
    Printer *printer = admitRequest(requestId, request, responder, &object);
    if (!printer)
        return;
    const QJsonValue data = object.value(QStringLiteral("data"));
    // The command is checked before anything is queued. A missing "data" or one such as "data": []
    // stops here with 400.
    if (!data.isObject()) {
        writeImmediateError(responder, requestId, QStringLiteral("invalid-json"),
                            tr("Proprietatea data trebuie sa fie un obiect JSON."), StatusCode::BadRequest);
        return;
    }
    const QJsonValue type = data.toObject().value(QStringLiteral("type"));
    // Only the presence of a non-blank type is checked here, not whether the printer knows it:
    // "type": " " is refused, while an unknown word goes on to the queue.
    if (!type.isString() || type.toString().trimmed().isEmpty()) {
        writeImmediateError(responder, requestId, QStringLiteral("invalid-json"),
                            tr("Proprietatea data.type trebuie sa fie un text nevid."), StatusCode::BadRequest);
        return;
    }
    if (!printer->fiscalPrinter()) {
        writeImmediateError(responder, requestId, QStringLiteral("printer-not-available"),
                            tr("Imprimanta fiscala nu este disponibila."), StatusCode::ServiceUnavailable);
        return;
    }
    // Only the "data" object goes to the printer. The context also gets the whole request,
    // including printerName.
    const QJsonObject command = data.toObject();
    HttpRequestContext *created = createRequestContext(requestId, responder, printer, QStringLiteral("/print"),
                                                       object, command);
    if (!created)
        return;
    const QPointer<HttpRequestContext> context(created);
    const int number = printer->enqueueHttpPrint(QJsonDocument(command).toJson(QJsonDocument::Compact),
                                                 completionOf(context), acceptedOf(context));
    startWaiting(context, number);
}

void Server::startWaiting(const QPointer<HttpRequestContext> &context, int operationId)
{
    // The request may already be answered or gone when the queue call returns, and waiting on it
    // then would be wrong.
    if (!context || context->finished())
        return;
    // Zero or a negative number means that the queue did not take the operation. No completion is
    // awaited, so the client is told "busy" at once.
    if (operationId <= 0) {
        context->fail(QStringLiteral("busy"), tr("Coada imprimantei este plina."), StatusCode::TooManyRequests);
        return;
    }
    context->startWaiting(operationId, m_timing.pendingTimeoutMs);
}

// Answers straight from the lists and flags the printer object holds, without a context or a queue
// entry. It therefore takes no place in m_pendingRequests and does not need the fiscal device that
// /status and /print ask for.
void Server::state(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    const quint64 requestId = allocateHttpRequestId();
    QJsonObject object;
    Printer *printer = admitRequest(requestId, request, responder, &object);
    if (!printer)
        return;

    ResponseJson reply(printer->name());
    const QStringList errors = printer->errors();
    for (const QString &error : errors)
        reply.addError(error);
    for (const QString &warning : printer->warnings())
        reply.addWarning(warning);
    // ResponseJson has no adder for info, so list and flag are set by hand and have to be kept in
    // step. An empty list leaves the defaults, [] and false.
    QJsonArray info;
    for (const QString &line : printer->infos())
        info.append(line);
    if (!info.isEmpty()) {
        reply.insert(QStringLiteral("info"), info);
        reply.insert(QStringLiteral("hasInfo"), true);
    }
    // Work in progress outranks errors: a busy printer with an old error answers "pending" while
    // hasErrors stays true and the errors are still listed.
    if (printer->printerBusy() || printer->statusRequestBusy())
        reply.setCode(QStringLiteral("pending"));
    else if (printer->hasErrors())
        reply.setCode(QStringLiteral("printer-error"));
    else
        reply.setCode(QStringLiteral("ok"));
    reply.setRequestId(requestId);
    // The HTTP status is 200 even for "printer-error", because the question itself was answered;
    // clients read the printer's condition from "code".
    responder.write(QJsonDocument(reply).toJson(QJsonDocument::Compact), kJsonType, StatusCode::Ok);
}

HttpRequestContext *Server::createRequestContext(quint64 requestId, QHttpServerResponder &responder, Printer *printer,
                                                 const QString &endpoint, const QJsonObject &requestJson,
                                                 const QJsonObject &commandJson)
{
    // Has to come before the responder is moved into the context, because the refusal is written
    // through it.
    if (m_pendingRequests.size() >= MaxPendingRequests) {
        writeImmediateError(responder, requestId, QStringLiteral("busy"),
                            tr("Serverul proceseaza deja numarul maxim de cereri."), StatusCode::TooManyRequests);
        return nullptr;
    }
    // The context takes over the responder and is a child of this object. The call-back lets it
    // take itself off the list by request id.
    auto *context = new HttpRequestContext(requestId, std::move(responder), printer, endpoint, requestJson,
                                           commandJson, [this](quint64 id) { removeRequestContext(id); }, this);
    m_pendingRequests.insert(requestId, context);
    // Covers a context that is deleted without having used its call-back, which would leave a
    // dangling pointer in the map. Removing an id that is already gone does nothing, so both paths
    // may run.
    connect(context, &QObject::destroyed, this, [this, requestId] { m_pendingRequests.remove(requestId); });
    qInfo() << "[HTTP] request accepted" << "requestId=" << requestId << "endpoint=" << endpoint
            << "printer=" << (printer ? printer->name() : QString());
    return context;
}

void Server::removeRequestContext(quint64 requestId)
{
    // Only the entry goes; the context itself is not deleted here. This frees a place under the
    // MaxPendingRequests limit.
    m_pendingRequests.remove(requestId);
}

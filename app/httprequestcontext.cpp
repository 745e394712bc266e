/*
 * Carries one HTTP request from acceptance to a single JSON answer and one audit row. Results,
 * failures, timeouts and an early end of the client's stream all lead to send, which lets only the
 * first of them through. Sending and auditing are separate steps: send writes the answer and marks
 * it as unsettled, and settle writes the row once delivery is known, or at once when nobody can
 * report it. The m_finished flag guards the first step and m_settling the second. The object frees
 * itself after settling, through the event loop.
 */
#include "httprequestcontext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QTcpSocket>

#include "auditservice.h"
#include "httpconnection.h"
#include "printer.h"

using QOrvaneFiscalPrinter::FPCommunicationStatus;

HttpRequestContext::HttpRequestContext(quint64 requestId, QHttpServerResponder &&responder, Printer *printer,
                                       QString endpoint, QJsonObject requestJson, QJsonObject commandJson,
                                       std::function<void(quint64)> onFinished, QObject *parent)
    : QObject(parent),
      m_httpRequestId(requestId),
      m_responder(std::make_unique<QHttpServerResponder>(std::move(responder))),
      m_printer(printer),
      m_endpoint(std::move(endpoint)),
      m_requestJson(std::move(requestJson)),
      m_commandJson(std::move(commandJson)),
      m_correlationId(AuditService::newCorrelationId()),
      m_startedAtMs(QDateTime::currentMSecsSinceEpoch()),
      m_onFinished(std::move(onFinished))
{
    m_socket = m_responder->socket();
    // Copied now because m_printer may become null while the request waits, and the answer and the
    // audit row still have to name the printer.
    if (printer) {
        m_printerUuid = printer->uuid();
        m_printerName = printer->name();
    }
    m_timeoutTimer.setSingleShot(true);
    QObject::connect(&m_timeoutTimer, &QTimer::timeout, this, [this] { onTimeout(); });
    // For a socket that belongs to no HttpConnection, m_connection stays null and send settles
    // without waiting. The exchange number is read here and kept, since the signal reports answers
    // by number and this request must react only to its own.
    if ((m_connection = HttpConnection::of(m_socket))) {
        m_exchange = m_connection->exchangeOf(m_socket);
        QObject::connect(m_connection, &HttpConnection::clientSideEnded, this, [this] { onClientSideEnded(); });
        QObject::connect(m_connection, &HttpConnection::answerSettled, this, [this](quint64 exchange, bool delivered) {
            if (exchange == m_exchange)
                settle(delivered);
        });
        // Has an effect only between send and settlement. If the connection goes earlier, settle
        // returns at once and the request stays open until something answers it.
        QObject::connect(m_connection, &QObject::destroyed, this, [this] { settle(false); });
    }
}

HttpRequestContext::~HttpRequestContext()
{
    m_onFinished = nullptr;
    // Gone before its connection could tell: the exchange is audited all the same.
    if (m_settling)
        audit(false);
}

void HttpRequestContext::startWaiting(int operationId, int timeoutMs)
{
    if (m_finished)
        return;
    // Stored before the check below, because withdrawFromQueue does nothing while the id is 0.
    m_operationId = operationId;
    m_timeoutTimer.start(timeoutMs);
    // The end of the client's stream came after the request: it is judged now that the operation is
    // queued (and, on an idle printer, already started).
    if (m_connection && m_connection->clientEnded())
        onClientSideEnded();
}

void HttpRequestContext::complete(const FPCommunicationStatus &status)
{
    // The HTTP status is 200 whatever the printer reported, so audit also looks at hasErrors and
    // hasWarnings in the answer.
    send(ResponseJson(status, m_printerName), QHttpServerResponder::StatusCode::Ok);
}

bool HttpRequestContext::withdrawFromQueue()
{
    // False also means there is no printer or no operation id yet. Callers that take false for
    // "already started" must rule out those cases first, as onTimeout and onClientSideEnded do.
    return m_printer && m_operationId > 0 && m_printer->cancelPendingOperation(m_operationId);
}

void HttpRequestContext::fail(const QString &code, const QString &message, QHttpServerResponder::StatusCode httpStatus)
{
    if (m_finished)
        return;
    // Withdrawn before the answer goes out, so that an operation still queued does not run after
    // the client was told it failed. One that has started is left running.
    withdrawFromQueue();
    ResponseJson reply(m_printerName);
    reply.setCode(code);
    reply.addError(message);
    send(reply, httpStatus);
}

void HttpRequestContext::onTimeout()
{
    // This test also withdraws. With id 12 still queued, the withdrawal succeeds and started is
    // false; with id 12 already running, it fails and started is true; with id 0, nothing is tried
    // and started is false.
    if (m_finished)
        return;
    // The client must know whether to look for the receipt on the printer or to send it again.
    const bool started = m_printer && m_operationId > 0 && !withdrawFromQueue();
    ResponseJson reply(m_printerName);
    reply.setCode(QStringLiteral("timeout"));
    reply.addError(QCoreApplication::translate("HttpRequestContext", "Cererea HTTP a depasit timpul maxim de asteptare."));
    if (!started)
        reply.addWarning(QCoreApplication::translate("HttpRequestContext", "Operatia a fost scoasa din coada si nu a fost trimisa imprimantei."));
    else if (m_endpoint == QLatin1String("/print"))
        reply.addWarning(QCoreApplication::translate("HttpRequestContext", "Operatia incepuse: bonul poate fi emis."));
    else
        reply.addWarning(QCoreApplication::translate("HttpRequestContext", "Operatia incepuse pe imprimanta."));
    send(reply, QHttpServerResponder::StatusCode::GatewayTimeout);
}

void HttpRequestContext::onClientSideEnded()
{
    // An operation that has started runs to its end: its answer may still reach a client that only
    // ended its sending half.
    if (m_finished || (m_printer && m_operationId > 0 && !withdrawFromQueue()))
        return;
    abandon();
}

void HttpRequestContext::abandon()
{
    // Set before send, which may settle and audit before it returns; the summary text depends on
    // this flag.
    m_abandoned = true;
    ResponseJson reply(m_printerName);
    reply.setCode(QStringLiteral("busy"));
    reply.addError(QCoreApplication::translate("HttpRequestContext", "Clientul a inchis conexiunea inainte ca operatia sa inceapa; operatia a fost scoasa din "
                        "coada si nu a fost trimisa imprimantei."));
    send(reply, QHttpServerResponder::StatusCode::TooManyRequests);
}

void HttpRequestContext::send(ResponseJson reply, QHttpServerResponder::StatusCode httpStatus)
{
    // The first answer wins: a printer result that comes after a timeout answer is dropped here.
    if (m_finished)
        return;
    m_finished = true;
    m_timeoutTimer.stop();

    reply.setRequestId(m_httpRequestId);
    reply.insert(QStringLiteral("operationId"), m_operationId);
    m_httpStatus = int(httpStatus);
    qInfo() << "[HTTP] request finished" << "requestId=" << m_httpRequestId << "operationId=" << m_operationId
            << "endpoint=" << m_endpoint << "status=" << m_httpStatus;

    // The answer and its status are kept in members before anything is written, since settle can
    // run inside forwardNow and audit reads both.
    m_answer = QJsonDocument(reply);
    // The audit row says whether the answer reached the client: its connection finds out, possibly
    // while the answer is still being written.
    m_settling = true;
    bool written = false;
    if (m_responder) {
        // A client that went away took its socket with it; the result is still audited below.
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
            m_responder->write(m_answer.toJson(QJsonDocument::Compact), QByteArrayLiteral("application/json"),
                               httpStatus);
            if (m_connection)
                m_connection->forwardNow(m_socket);
            else
                m_socket->flush();
            written = true;
        }
        m_responder.reset();
    }

    if (m_onFinished)
        m_onFinished(m_httpRequestId);
    // Otherwise answerSettled or the connection's destruction settles it. If that already happened
    // during forwardNow, this call does nothing.
    if (!written || !m_connection)
        settle(false);
}

void HttpRequestContext::settle(bool delivered)
{
    if (!m_settling)
        return;
    // Cleared before the audit so that neither a second report nor the destructor writes another
    // row.
    m_settling = false;
    audit(delivered);
    // Deferred because settle may have been called from within send, which still uses members
    // afterwards.
    deleteLater();
}

void HttpRequestContext::audit(bool delivered)
{
    AuditService *service = AuditService::instance();
    if (!service)
        return;
    // Errors outrank warnings: 504 gives error, 200 with hasErrors gives error, and 200 with only
    // hasWarnings gives warning.
    QString status = QStringLiteral("success");
    if (m_httpStatus >= 400 || m_answer.object().value(QStringLiteral("hasErrors")).toBool())
        status = QStringLiteral("error");
    else if (m_answer.object().value(QStringLiteral("hasWarnings")).toBool())
        status = QStringLiteral("warning");
    // The substitute name is for the summary alone; the printer_name column keeps the empty value.
    const QString printerName = m_printerName.isEmpty() ? QCoreApplication::translate("HttpRequestContext", "imprimantă nespecificată") : m_printerName;
    QString summary = m_abandoned ? QCoreApplication::translate("HttpRequestContext", "Cererea %1 pentru %2 a fost abandonată de client înainte de începerea "
                                         "operației; operația a fost scoasă din coadă.")
                                        .arg(m_endpoint, printerName)
                                  : QCoreApplication::translate("HttpRequestContext", "Cererea %1 pentru %2 s-a încheiat cu HTTP %3.")
                                        .arg(m_endpoint, printerName)
                                        .arg(m_httpStatus);
    if (!delivered)
        summary += QLatin1Char(' ') + QCoreApplication::translate("HttpRequestContext", "Răspunsul nu a ajuns la client.");
    const QJsonObject details{{QStringLiteral("answerDelivered"), delivered},
                              {QStringLiteral("abandoned"), m_abandoned}};
    // The duration runs from construction to this point, so it includes the wait for delivery. It
    // uses wall-clock time, and a clock set back meanwhile gives 0: start 5000, now 4000.
    service->record(QVariantMap{
        {QStringLiteral("correlation_id"), m_correlationId},
        {QStringLiteral("printer_uuid"), m_printerUuid},
        {QStringLiteral("printer_name"), m_printerName},
        {QStringLiteral("operation_id"), m_operationId},
        {QStringLiteral("request_id"), QVariant::fromValue<quint64>(m_httpRequestId)},
        {QStringLiteral("origin"), QStringLiteral("http")},
        {QStringLiteral("category"), QStringLiteral("json-exchange")},
        {QStringLiteral("action"), QStringLiteral("http.request.completed")},
        {QStringLiteral("status"), status},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("duration_ms"), qMax<qint64>(0, QDateTime::currentMSecsSinceEpoch() - m_startedAtMs)},
        {QStringLiteral("endpoint"), m_endpoint},
        {QStringLiteral("request_json"), AuditService::compactJson(QJsonDocument(m_requestJson))},
        {QStringLiteral("command_json"),
         m_commandJson.isEmpty() ? QString() : AuditService::compactJson(QJsonDocument(m_commandJson))},
        {QStringLiteral("response_json"), AuditService::compactJson(m_answer)},
        {QStringLiteral("details_json"), AuditService::compactJson(QJsonDocument(details))},
    });
}

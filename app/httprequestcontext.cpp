#include "httprequestcontext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QTcpSocket>

#include "auditservice.h"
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
    if (printer) {
        m_printerUuid = printer->uuid();
        m_printerName = printer->name();
    }
    m_timeoutTimer.setSingleShot(true);
    QObject::connect(&m_timeoutTimer, &QTimer::timeout, this, [this] { onTimeout(); });
}

HttpRequestContext::~HttpRequestContext()
{
    m_onFinished = nullptr;
}

void HttpRequestContext::startTimeout(int timeoutMs)
{
    if (!m_finished)
        m_timeoutTimer.start(timeoutMs);
}

void HttpRequestContext::complete(const FPCommunicationStatus &status)
{
    send(ResponseJson(status, m_printerName), QHttpServerResponder::StatusCode::Ok);
}

void HttpRequestContext::fail(const QString &code, const QString &message, QHttpServerResponder::StatusCode httpStatus)
{
    if (m_finished)
        return;
    if (m_printer && m_operationId > 0)
        m_printer->cancelPendingOperation(m_operationId);
    ResponseJson reply(m_printerName);
    reply.setCode(code);
    reply.addError(message);
    send(reply, httpStatus);
}

void HttpRequestContext::onTimeout()
{
    fail(QStringLiteral("timeout"), QCoreApplication::translate("HttpRequestContext", "Cererea HTTP a depasit timpul maxim de asteptare."),
         QHttpServerResponder::StatusCode::GatewayTimeout);
}

void HttpRequestContext::send(ResponseJson reply, QHttpServerResponder::StatusCode httpStatus)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timeoutTimer.stop();

    reply.setRequestId(m_httpRequestId);
    reply.insert(QStringLiteral("operationId"), m_operationId);
    const int statusNumber = int(httpStatus);
    qInfo() << "[HTTP] request finished" << "requestId=" << m_httpRequestId << "operationId=" << m_operationId
            << "endpoint=" << m_endpoint << "status=" << statusNumber;

    const QJsonDocument document(reply);
    if (m_responder) {
        // A client that went away took its socket with it; the result is still audited below.
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
            m_responder->write(document.toJson(QJsonDocument::Compact), QByteArrayLiteral("application/json"),
                               httpStatus);
            m_socket->flush();
        }
        m_responder.reset();
    }

    if (AuditService *audit = AuditService::instance()) {
        QString status = QStringLiteral("success");
        if (statusNumber >= 400 || reply.value(QStringLiteral("hasErrors")).toBool())
            status = QStringLiteral("error");
        else if (reply.value(QStringLiteral("hasWarnings")).toBool())
            status = QStringLiteral("warning");
        const QString printerName = m_printerName.isEmpty() ? QCoreApplication::translate("HttpRequestContext", "imprimantă nespecificată") : m_printerName;
        audit->record(QVariantMap{
            {QStringLiteral("correlation_id"), m_correlationId},
            {QStringLiteral("printer_uuid"), m_printerUuid},
            {QStringLiteral("printer_name"), m_printerName},
            {QStringLiteral("operation_id"), m_operationId},
            {QStringLiteral("request_id"), QVariant::fromValue<quint64>(m_httpRequestId)},
            {QStringLiteral("origin"), QStringLiteral("http")},
            {QStringLiteral("category"), QStringLiteral("json-exchange")},
            {QStringLiteral("action"), QStringLiteral("http.request.completed")},
            {QStringLiteral("status"), status},
            {QStringLiteral("summary"), QCoreApplication::translate("HttpRequestContext", "Cererea %1 pentru %2 s-a încheiat cu HTTP %3.")
                                            .arg(m_endpoint, printerName)
                                            .arg(statusNumber)},
            {QStringLiteral("duration_ms"), qMax<qint64>(0, QDateTime::currentMSecsSinceEpoch() - m_startedAtMs)},
            {QStringLiteral("endpoint"), m_endpoint},
            {QStringLiteral("request_json"), AuditService::compactJson(QJsonDocument(m_requestJson))},
            {QStringLiteral("command_json"),
             m_commandJson.isEmpty() ? QString() : AuditService::compactJson(QJsonDocument(m_commandJson))},
            {QStringLiteral("response_json"), AuditService::compactJson(document)},
        });
    }

    if (m_onFinished)
        m_onFinished(m_httpRequestId);
    deleteLater();
}

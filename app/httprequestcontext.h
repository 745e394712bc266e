#pragma once

#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include "fpcommunicationstatus.h"
#include "responsejson.h"

class HttpConnection;
class Printer;
class QTcpSocket;

// One accepted HTTP request waiting for its printer; answers exactly once, audits the exchange once
// its connection knows whether the answer reached the client, then deletes itself. A client that
// ends its side of the connection before the operation started has it taken out of the queue.
class HttpRequestContext : public QObject
{
public:
    HttpRequestContext(quint64 requestId, QHttpServerResponder &&responder, Printer *printer, QString endpoint,
                       QJsonObject requestJson, QJsonObject commandJson, std::function<void(quint64)> onFinished,
                       QObject *parent);
    ~HttpRequestContext() override;

    quint64 httpRequestId() const { return m_httpRequestId; }
    int operationId() const { return m_operationId; }
    void setOperationId(int operationId) { m_operationId = operationId; }
    bool finished() const { return m_finished; }
    // The operation is queued: its time runs from now, and a client that has already ended its side
    // has it taken out again unless it has started.
    void startWaiting(int operationId, int timeoutMs);

    void complete(const QOrvaneFiscalPrinter::FPCommunicationStatus &status);
    void fail(const QString &code, const QString &message, QHttpServerResponder::StatusCode httpStatus);
    void send(ResponseJson reply, QHttpServerResponder::StatusCode httpStatus);

private:
    void onTimeout();
    void onClientSideEnded();
    void abandon();
    // Takes the operation out of the printer's queue while it waits there; false once it has started.
    bool withdrawFromQueue();
    void settle(bool delivered);
    void audit(bool delivered);

    quint64 m_httpRequestId = 0;
    int m_operationId = 0;
    std::unique_ptr<QHttpServerResponder> m_responder;
    // The library deletes the socket when the client goes away; the responder keeps a raw pointer.
    QPointer<QTcpSocket> m_socket;
    QPointer<HttpConnection> m_connection;
    quint64 m_exchange = 0;
    QPointer<Printer> m_printer;
    QString m_printerUuid;
    QString m_printerName;
    QString m_endpoint;
    QJsonObject m_requestJson;
    QJsonObject m_commandJson;
    QString m_correlationId;
    qint64 m_startedAtMs = 0;
    QTimer m_timeoutTimer;
    bool m_finished = false;
    bool m_abandoned = false;
    bool m_settling = false;
    int m_httpStatus = 0;
    QJsonDocument m_answer;
    std::function<void(quint64)> m_onFinished;
};

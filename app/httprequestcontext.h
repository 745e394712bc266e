#pragma once

#include <QHttpServerResponder>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include "fpcommunicationstatus.h"
#include "responsejson.h"

class Printer;
class QTcpSocket;

// One accepted HTTP request waiting for its printer; answers exactly once, then deletes itself.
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
    void startTimeout(int timeoutMs);

    void complete(const QOrvaneFiscalPrinter::FPCommunicationStatus &status);
    void fail(const QString &code, const QString &message, QHttpServerResponder::StatusCode httpStatus);
    void send(ResponseJson reply, QHttpServerResponder::StatusCode httpStatus);

private:
    void onTimeout();

    quint64 m_httpRequestId = 0;
    int m_operationId = 0;
    std::unique_ptr<QHttpServerResponder> m_responder;
    // The library deletes the socket when the client goes away; the responder keeps a raw pointer.
    QPointer<QTcpSocket> m_socket;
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
    std::function<void(quint64)> m_onFinished;
};

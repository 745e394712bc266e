#include "httprequestcontext.h"

HttpRequestContext::HttpRequestContext(quint64 requestId, QHttpServerResponder &&responder, Printer *,
                                       QString endpoint, QJsonObject requestJson, QJsonObject commandJson,
                                       std::function<void(quint64)> onFinished, QObject *parent)
    : QObject(parent),
      m_httpRequestId(requestId),
      m_responder(std::make_unique<QHttpServerResponder>(std::move(responder))),
      m_endpoint(std::move(endpoint)),
      m_requestJson(std::move(requestJson)),
      m_commandJson(std::move(commandJson)),
      m_onFinished(std::move(onFinished))
{
}

HttpRequestContext::~HttpRequestContext() = default;

void HttpRequestContext::startTimeout(int) {}
void HttpRequestContext::complete(const QOrvaneFiscalPrinter::FPCommunicationStatus &) {}
void HttpRequestContext::fail(const QString &, const QString &, QHttpServerResponder::StatusCode) {}
void HttpRequestContext::send(ResponseJson, QHttpServerResponder::StatusCode) {}
void HttpRequestContext::onTimeout() {}

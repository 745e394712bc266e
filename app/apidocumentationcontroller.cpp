/*
 * Posts a JSON object to the HTTP server on this machine and keeps the answer for display. send()
 * checks the input, adds the tokens and starts the request; onFinished() later reads the reply,
 * stores the result and releases the busy flag. That flag limits the class to one request at a
 * time, which lets a single m_reply connect the two halves. Refused input is reported through the
 * same result fields, with status 0.
 */
#include "apidocumentationcontroller.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "settings.h"

namespace {

// The server expects the explicit token when one is configured, else the generated one; the
// program's own client sends the same, so the documentation page is answered like any client.
QByteArray tokenForOwnServer()
{
    // A variable holding only spaces is empty after trimming, so the next source is tried.
    QByteArray token = qgetenv("TALLOMER_HTTP_TOKEN").trimmed();
    if (!token.isEmpty())
        return token;
    Settings *settings = Settings::GetInstance(QString(), QString());
    // Without settings the token is empty, and send() then leaves out the Authorization header.
    if (!settings)
        return QByteArray();
    token = settings->httpAuthToken().trimmed().toUtf8();
    if (!token.isEmpty())
        return token;
    return settings->httpApiToken().toUtf8();
}

} // namespace

ApiDocumentationController::ApiDocumentationController(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

ApiDocumentationController::~ApiDocumentationController() = default;

void ApiDocumentationController::send(QString endpoint, QString payload, int port)
{
    // A second request would overwrite m_reply while the first is still under way, so the call is
    // dropped and the current result stays.
    if (m_busy)
        return;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // A payload such as [1,2] parses without error, so the parser has no reason to give and
        // the text about the root object is used instead.
        const QString reason = parseError.error != QJsonParseError::NoError
                                   ? parseError.errorString()
                                   : tr("Radacina documentului trebuie sa fie un obiect JSON.");
        setResult(0, QString(), tr("JSON invalid la pozitia %1: %2").arg(parseError.offset).arg(reason));
        return;
    }
    if (port < 1 || port > 65535) {
        setResult(0, QString(), tr("Portul HTTP trebuie sa fie intre 1 si 65535."));
        return;
    }

    QString path = endpoint.trimmed();
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path), QUrl::TolerantMode);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray token = tokenForOwnServer();
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token);
    if (Settings *settings = Settings::GetInstance(QString(), QString())) {
        const QString internal = settings->internalHttpUiToken();
        if (!internal.isEmpty())
            request.setRawHeader(QByteArrayLiteral("X-Tallomer-Internal-Ui"), internal.toUtf8());
    }

    // The previous answer is emptied before the wait begins, so it cannot be taken for the answer
    // to this request.
    setResult(0, QString(), QString());
    setBusy(true);
    m_requestStartMs = QDateTime::currentMSecsSinceEpoch();
    qInfo() << "[API_DOC_TRACE]" << "state=request-started" << "endpoint=" << path << "port=" << port;

    // The parsed document is sent in compact form, so the spacing of the typed text does not reach
    // the server.
    m_reply = m_network->post(request, document.toJson(QJsonDocument::Compact));
    connect(m_reply.data(), &QNetworkReply::finished, this, &ApiDocumentationController::onFinished);
}

void ApiDocumentationController::onFinished()
{
    // The guarded pointer is null if the reply was destroyed; busy must still be released, or
    // send() would refuse every later call.
    if (!m_reply) {
        setBusy(false);
        return;
    }
    QNetworkReply *reply = m_reply.data();
    // When no HTTP answer arrived, as with a refused connection, the attribute is invalid and the
    // status becomes 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QString answer = parseError.error == QJsonParseError::NoError && !document.isNull()
                               ? QString::fromUtf8(document.toJson(QJsonDocument::Indented))
                               : QString::fromUtf8(body);
    // Qt also reports HTTP failures as reply errors, so a 404 can leave both a response body and
    // an error text.
    const QString error = reply->error() != QNetworkReply::NoError ? reply->errorString() : QString();
    const qint64 elapsed = m_requestStartMs > 0 ? QDateTime::currentMSecsSinceEpoch() - m_requestStartMs : 0;
    qInfo() << "[API_DOC_TRACE]" << "state=response-received" << "httpStatus=" << status << "elapsedMs=" << elapsed
            << "bodyBytes=" << body.size() << "networkError=" << error;

    m_reply.clear();
    // Deletion is deferred because this method runs inside a signal of the reply itself.
    reply->deleteLater();
    // The result is stored before busy drops, so a busyChanged handler already reads the new
    // answer.
    setResult(status, answer, error);
    setBusy(false);
}

void ApiDocumentationController::clear()
{
    // A request under way is not cancelled; its answer still fills the fields when it arrives.
    setResult(0, QString(), QString());
}

void ApiDocumentationController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ApiDocumentationController::setResult(int statusCode, const QString &responseText, const QString &errorText)
{
    m_statusCode = statusCode;
    m_responseText = responseText;
    m_errorText = errorText;
    emit resultChanged();
}

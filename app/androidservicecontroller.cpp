/*
 * Keeps two service flags and the outcome of one integration test for the pages to show. The flags
 * come from two query methods, asked at construction and again in refreshState(); both answer
 * false here. A flag is signalled only when it changes. Test results enter through
 * applyIntegrationTestResult(), which stores stage, error and response and then emits one signal
 * for them together.
 */
#include "androidservicecontroller.h"

#include <QJsonDocument>
#include <QJsonParseError>

// The flags are filled in the initializer list, not through the setters, so no change signal fires
// during construction.
AndroidServiceController::AndroidServiceController(QObject *parent)
    : QObject(parent)
    , m_running(queryRunning())
    , m_connected(queryConnected())
{
}

bool AndroidServiceController::start()
{
    return false;
}

bool AndroidServiceController::restart()
{
    return false;
}

void AndroidServiceController::stop()
{
    setRunning(false);
}

void AndroidServiceController::refreshState()
{
    setRunning(queryRunning());
    setConnected(queryConnected());
}

bool AndroidServiceController::shareText(const QString &text, const QString &title)
{
    Q_UNUSED(text)
    Q_UNUSED(title)
    return false;
}

bool AndroidServiceController::submitIntegrationTest(const QString &channel, const QString &commandJson,
                                                     const QString &token)
{
    Q_UNUSED(channel)
    Q_UNUSED(commandJson)
    Q_UNUSED(token)
    return false;
}

void AndroidServiceController::clearIntegrationTest()
{
    // A busy test keeps its request id, because applyIntegrationTestResult() matches arriving
    // results against it.
    if (m_integrationTestBusy)
        return;
    for (QString *text : {&m_integrationTestRequestId, &m_integrationTestStage, &m_integrationTestResponse,
                          &m_integrationTestError}) {
        if (!text->isEmpty())
            text->clear();
    }
    emit integrationTestChanged();
}

bool AndroidServiceController::queryRunning() const
{
    return false;
}

bool AndroidServiceController::queryConnected() const
{
    return false;
}

void AndroidServiceController::setRunning(bool value)
{
    if (m_running == value)
        return;
    m_running = value;
    emit runningChanged();
}

void AndroidServiceController::setConnected(bool value)
{
    if (m_connected == value)
        return;
    m_connected = value;
    emit connectedChanged();
}

// With "a" as the held id, a result for "b" or for an empty id changes nothing and emits nothing.
void AndroidServiceController::applyIntegrationTestResult(const QString &requestId, const QString &channel,
                                                          const QString &stage, const QString &response,
                                                          const QString &error, bool finished)
{
    Q_UNUSED(channel)
    // A null and an empty id are the same request.
    if (requestId.isEmpty() ? !m_integrationTestRequestId.isEmpty() : requestId != m_integrationTestRequestId)
        return;
    m_integrationTestStage = stage;
    m_integrationTestError = error;
    QJsonParseError parseError;
    // A response that parses is stored indented, so {"a":1} is spread over several lines; text
    // that does not parse, empty text included, is kept as received.
    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || document.isNull())
        m_integrationTestResponse = response;
    else
        m_integrationTestResponse = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    // An unfinished result leaves the busy flag as it is, so several stages can be reported before
    // the last one ends the test.
    if (finished)
        m_integrationTestBusy = false;
    emit integrationTestChanged();
}

/*
 * Offers the service flags and the integration-test state to QML as read-only properties, and the
 * actions as invokable methods. Values change only inside the class and its friend, and the notify
 * signals make bindings read them again. The four test properties share one signal, so a change to
 * one of them re-evaluates bindings to the others too.
 */
#pragma once

#include <QObject>
#include <QString>

// The pages' handle on the mobile background service. On the desktop every platform call is a stub:
// nothing starts, nothing is shared, and the service is never running or connected.
class AndroidServiceController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool integrationTestBusy READ integrationTestBusy NOTIFY integrationTestChanged)
    Q_PROPERTY(QString integrationTestStage READ integrationTestStage NOTIFY integrationTestChanged)
    Q_PROPERTY(QString integrationTestResponse READ integrationTestResponse NOTIFY integrationTestChanged)
    Q_PROPERTY(QString integrationTestError READ integrationTestError NOTIFY integrationTestChanged)

public:
    explicit AndroidServiceController(QObject *parent = nullptr);

    bool running() const { return m_running; }
    bool connected() const { return m_connected; }
    bool integrationTestBusy() const { return m_integrationTestBusy; }
    QString integrationTestStage() const { return m_integrationTestStage; }
    QString integrationTestResponse() const { return m_integrationTestResponse; }
    QString integrationTestError() const { return m_integrationTestError; }

    // start() and restart() return false without changing a flag or emitting a signal, so a caller
    // learns the outcome from the return value alone.
    Q_INVOKABLE bool start();
    Q_INVOKABLE bool restart();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void refreshState();
    Q_INVOKABLE bool shareText(const QString &text, const QString &title = QString());
    Q_INVOKABLE bool submitIntegrationTest(const QString &channel, const QString &commandJson, const QString &token);
    Q_INVOKABLE void clearIntegrationTest();

signals:
    void runningChanged();
    void connectedChanged();
    void integrationTestChanged();

private:
    friend class AndroidServiceControllerProbe;

    bool queryRunning() const;
    bool queryConnected() const;
    // Both setters store the new value before they emit, so a handler that reads the property gets
    // the new state; setting an equal value is silent.
    void setRunning(bool value);
    void setConnected(bool value);
    void applyIntegrationTestResult(const QString &requestId, const QString &channel, const QString &stage,
                                    const QString &response, const QString &error, bool finished);

    // The constructor replaces these two defaults with the answers of the queries.
    bool m_running = false;
    bool m_connected = false;
    bool m_integrationTestBusy = false;
    // Not exposed as a property: it serves to tell whether a result belongs to the current
    // request.
    QString m_integrationTestRequestId;
    QString m_integrationTestStage;
    QString m_integrationTestResponse;
    QString m_integrationTestError;
};

/*
 * Declares an object through which a QML page follows one HTTP request: busy while it runs, then
 * status, text and error under a single signal. The page starts it with send() and empties the
 * result with clear().
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The program's own client of its local HTTP API, used by the API documentation page.
class ApiDocumentationController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int statusCode READ statusCode NOTIFY resultChanged)
    Q_PROPERTY(QString responseText READ responseText NOTIFY resultChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY resultChanged)

public:
    explicit ApiDocumentationController(QObject *parent = nullptr);
    ~ApiDocumentationController() override;

    bool busy() const { return m_busy; }
    int statusCode() const { return m_statusCode; }
    QString responseText() const { return m_responseText; }
    QString errorText() const { return m_errorText; }

    Q_INVOKABLE void send(QString endpoint, QString payload, int port);
    Q_INVOKABLE void clear();

    void setBusy(bool busy);
    void setResult(int statusCode, const QString &responseText, const QString &errorText);

signals:
    void busyChanged();
    void resultChanged();

private:
    void onFinished();

    // Created with this object as parent, which therefore deletes it.
    QNetworkAccessManager *m_network = nullptr;
    // Becomes null by itself when the reply is destroyed, which onFinished() checks before use.
    QPointer<QNetworkReply> m_reply;
    bool m_busy = false;
    // Zero stands for no HTTP status: nothing sent yet, input refused, result cleared or no answer
    // received.
    int m_statusCode = 0;
    QString m_responseText;
    QString m_errorText;
    qint64 m_requestStartMs = 0;
};

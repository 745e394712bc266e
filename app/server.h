#pragma once

#include <QHash>
#include <QHttpServerResponder>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "httprequestframer.h"

class HttpRequestContext;
class Printer;
class Printers;
class QHostAddress;
class QHttpServer;
class QHttpServerRequest;
class QJsonDocument;
class QTcpServer;
class QTcpSocket;

// The local HTTP/JSON API: checks each request, hands it to its printer's queue and answers it
// exactly once with a ResponseJson. Lives on the GUI thread.
class Server : public QObject
{
    Q_OBJECT

public:
    // Only tests change these.
    struct Timing
    {
        int pendingTimeoutMs = 120000;
        qint64 rateWindowMs = 60000;
        int rateLimitPerWindow = 120;
        // A request's head must arrive within this of its first byte, its body within this of the head.
        int headTimeoutMs = 10000;
        int bodyTimeoutMs = 30000;
        // A connection waiting for its next request is closed after this.
        int idleTimeoutMs = 15000;
        int maxConnections = 256;
        // Room for every waiting request of one billing host, and a few more.
        int maxConnectionsPerClient = 96;
        // Of a client's connections, those without a complete request may take only this many.
        int maxConnectionsWithoutRequestPerClient = 16;
    };

    static constexpr qint64 MaxBodyBytes = 1048576;
    static constexpr qint64 MaxHeadBytes = 16384;
    static constexpr int MaxPendingRequests = 64;

    explicit Server(QObject *parent = nullptr);
    ~Server() override;

    void SetPrintersManagerReference(Printers *printers);

    void CreateServer(quint16 port);
    void DestroyServer();

    bool isListening() const;
    bool maintenanceMode() const { return m_maintenanceMode; }
    QString maintenanceMessage() const { return m_maintenanceMessage; }
    int pendingRequestCount() const { return int(m_pendingRequests.size()); }
    int openConnectionCount() const;

    void setTiming(const Timing &timing) { m_timing = timing; }
    Timing timing() const { return m_timing; }

    HttpRequestContext *createRequestContext(quint64 requestId, QHttpServerResponder &responder, Printer *printer,
                                             const QString &endpoint, const QJsonObject &requestJson,
                                             const QJsonObject &commandJson);
    void removeRequestContext(quint64 requestId);

public slots:
    void reactToCommunicationTypeChange(QString newCommunicationType, quint16 newPort);
    void setMaintenanceMode(bool enabled, QString message = QString());

private:
    struct RateWindow
    {
        qint64 startMs = 0;
        int count = 0;
        quint64 refused = 0;
        // Refused while still arriving (too large, unreadable, or in maintenance), before any route saw them.
        quint64 refusedOnArrival = 0;
        // Refused for a missing or wrong token.
        quint64 refusedUnauthorized = 0;
        // The first refusal of each kind has its own audit row; more than one is summed up in another.
        bool needsSummary() const { return refused > 1 || refusedOnArrival > 1 || refusedUnauthorized > 1; }
    };

    enum class Route { Status, State, Print };

    // The steps of CreateServer.
    bool listenAddress(QHostAddress *address) const;
    void addRoutes(QHttpServer *http);
    bool startListening(QHttpServer *http, QTcpServer *tcp, const QHostAddress &address, quint16 port);

    void handleRoute(Route route, const QHttpServerRequest &request, QHttpServerResponder &responder);
    void status(const QHttpServerRequest &request, QHttpServerResponder &responder);
    void state(const QHttpServerRequest &request, QHttpServerResponder &responder);
    void print(const QHttpServerRequest &request, QHttpServerResponder &responder);
    // The checks shared by the three routes; null when the request was answered.
    Printer *admitRequest(quint64 requestId, const QHttpServerRequest &request, QHttpServerResponder &responder,
                          QJsonObject *object);

    bool rejectForMaintenance(QHttpServerResponder &responder);
    bool rejectDisabledHttpChannel(const QHttpServerRequest &request, QHttpServerResponder &responder);
    quint64 allocateHttpRequestId();
    bool isRateLimited(const QString &clientKey, bool *firstRefusal);
    RateWindow &rateWindow(const QString &clientKey);
    void recordRateSummary(const QString &clientKey, const RateWindow &window);
    bool isAuthorized(const QHttpServerRequest &request) const;
    bool parseJsonRequest(const QHttpServerRequest &request, QJsonObject *object, QString *code,
                          QString *message) const;
    Printer *resolvePrinter(const QJsonObject &object, QString *code, QString *message) const;
    static QJsonDocument errorReply(quint64 requestId, const QString &code, const QString &message);
    QString maintenanceText() const;
    static QString rateLimitText();
    void writeImmediateError(QHttpServerResponder &responder, quint64 requestId, const QString &code,
                             const QString &message, QHttpServerResponder::StatusCode status,
                             bool audit = true);
    void auditRejection(quint64 requestId, const QString &message, const QJsonDocument &reply) const;

    void startWaiting(const QPointer<HttpRequestContext> &context, int operationId);
    static bool asksForWebSocket(const QHttpServerRequest &request);
    void rejectWebSocketUpgrade(const QHttpServerRequest &request, QHttpServerResponder &responder);
    QByteArray refuseOnArrival(const QString &clientAddress, HttpRequestFramer::Verdict verdict,
                               HttpRequestFramer::Malformation malformation);
    static void describeRefusal(HttpRequestFramer::Verdict verdict, HttpRequestFramer::Malformation malformation,
                                QString *code, QString *message, QHttpServerResponder::StatusCode *status);
    static QString malformationText(HttpRequestFramer::Malformation malformation);
    void flushRateSummaries();

    QString m_communicationType = QStringLiteral("server");
    Printers *m_printersManager = nullptr;
    QPointer<QHttpServer> m_httpServer;
    QPointer<QTcpServer> m_tcpServer;
    QHash<quint64, HttpRequestContext *> m_pendingRequests;
    quint64 m_nextRequestId = 1;
    QByteArray m_explicitToken;
    bool m_rateLimitEnabled = false;
    // Counted per client address, so that one busy client cannot lock the others out.
    QHash<QString, RateWindow> m_rateWindows;
    QSet<QString> m_rejectedWebSocketClients;
    quint64 m_rejectedWebSocketCount = 0;
    bool m_maintenanceMode = false;
    QString m_maintenanceMessage;
    Timing m_timing;
};

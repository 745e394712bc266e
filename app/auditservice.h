/*
 * Declares a list model that takes audit events in and shows stored ones, while the database work
 * happens on another thread. Requests leave as signals and their answers come back through the
 * private slots, so a call such as refresh returns before its rows are there. Queries and details
 * each have a generation counter whose value travels with the request and comes back with the
 * answer. Events that are not yet committed sit in a backlog shared with the worker. The store
 * timing has to be set before initialize.
 */
#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QJsonDocument>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include "auditstoretiming.h"

#include <memory>

class AuditBacklog;
class AuditWorker;

// The one entry for audit events and, at the same time, the list model of the audit view.
// Lives on the GUI thread; the database belongs to AuditWorker on the writer thread.
class AuditService : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(QString databasePath READ databasePath NOTIFY stateChanged)
    Q_PROPERTY(QString sessionId READ sessionId CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(bool detailsLoading READ detailsLoading NOTIFY detailsLoadingChanged)
    Q_PROPERTY(QVariantMap selectedDetails READ selectedDetails NOTIFY selectedDetailsChanged)
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)

public:
    // Numbering starts above Qt::UserRole so that it stays clear of Qt's own roles: EventIdRole is
    // 257 and EventHashRole 276. The order is that of AuditWorker::storeColumns(), so a new role
    // and a new column belong at the same place.
    enum Role {
        EventIdRole = Qt::UserRole + 1,
        TimestampRole,
        SessionIdRole,
        CorrelationIdRole,
        PrinterUuidRole,
        PrinterNameRole,
        OperationIdRole,
        RequestIdRole,
        OriginRole,
        CategoryRole,
        ActionRole,
        StatusRole,
        SummaryRole,
        DurationMsRole,
        EndpointRole,
        RequestJsonRole,
        CommandJsonRole,
        ResponseJsonRole,
        DetailsJsonRole,
        EventHashRole
    };
    Q_ENUM(Role)

    static constexpr int PendingLimit = 2000;
    static constexpr int DefaultLimit = 120;
    // The worker clamps a requested page to 1..MaxLimit, so a limit of 0 reads one row and 9000
    // reads 5000.
    static constexpr int MaxLimit = 5000;
    static constexpr int LiveDelayMs = 120;
    static constexpr int ShutdownWaitMs = 5000;

    explicit AuditService(QObject *parent = nullptr);
    ~AuditService() override;

    static AuditService *instance();
    // The worker also builds connection names and temporary file names from this, so a result has
    // to be unique per call and usable inside a file name.
    static QString newCorrelationId();
    static QString compactJson(const QJsonDocument &document);
    static QString redactJson(const QString &json);
    static QVariant redactValue(const QString &key, const QVariant &value);

    void record(QVariantMap event);

    bool initialize(const QString &dataRoot);
    void shutdown();
    // Before initialize; the defaults are the program's.
    void setStoreTiming(const AuditStoreTiming &timing);

    bool available() const { return m_available; }
    QString errorMessage() const { return m_errorMessage; }
    QString databasePath() const;
    QString sessionId() const { return m_sessionId; }
    bool loading() const { return m_loading; }
    int totalCount() const { return m_totalCount; }
    bool hasMore() const { return m_hasMore; }
    bool detailsLoading() const { return m_detailsLoading; }
    QVariantMap selectedDetails() const { return m_selectedDetails; }
    bool live() const { return m_live; }
    // Events recorded and not yet committed: at most PendingLimit waiting, plus a batch being written.
    int pendingCount() const;
    // Events recorded but never stored: pushed out of the full backlog or discarded at shutdown.
    qint64 lostCount() const;

    // An empty text or an invalid date sets no condition in the worker's query; both date bounds
    // are inclusive.
    Q_INVOKABLE void refresh(const QString &search = QString(), const QString &printerUuid = QString(),
                             const QString &status = QString(), const QString &category = QString(),
                             int limit = DefaultLimit, const QDateTime &from = QDateTime(),
                             const QDateTime &to = QDateTime());
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void loadDetails(qint64 eventId);
    Q_INVOKABLE QString prettyJson(const QString &json) const;
    Q_INVOKABLE QString shortId(const QString &id) const;
    Q_INVOKABLE void copyText(const QString &text) const;

    void setLive(bool value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void stateChanged();
    void loadingChanged();
    void totalCountChanged();
    void hasMoreChanged();
    void detailsLoadingChanged();
    void selectedDetailsChanged();
    void liveChanged();
    // AuditWorker::write takes a map keyed by the column names of AuditWorker::dataColumns();
    // other keys do not reach the stored row.
    void writeRequested(const QVariantMap &event);
    // An offset of 0 is answered with a page and a total count, a larger one with a page only.
    void queryRequested(const QString &search, const QString &printerUuid, const QString &status,
                        const QString &category, int limit, int offset, const QDateTime &from,
                        const QDateTime &to, quint64 generation);
    void detailsRequested(qint64 eventId, quint64 generation);

private slots:
    // The worker also sends a text together with true, as when the file was replaced but logging
    // goes on, so a text alone does not mean that the store is unavailable.
    void applyState(bool available, const QString &error);
    void applyQuery(const QVariantList &rows, int offset, bool hasMore, quint64 generation);
    void applyCount(int totalCount, quint64 generation);
    // The worker answers with an empty map when the store is closed or the id is not found.
    void applyDetails(const QVariantMap &details, quint64 generation);
    // The worker signals once per committed batch, not once per event.
    void onEventStored();
    void reloadLive();

private:
    static AuditService *s_instance;

    // Declared first so that it is destroyed last, after everything that may still reference it.
    QThread m_thread;

    QString m_sessionId;
    bool m_available = false;
    bool m_shutDown = false;
    // Shared ownership, because the worker on the other thread holds the same backlog.
    std::shared_ptr<AuditBacklog> m_backlog;
    AuditStoreTiming m_timing;

    QPointer<AuditWorker> m_worker;
    QString m_databasePath;
    QString m_errorMessage;

    QList<QVariantMap> m_rows;
    QString m_search;
    QString m_printerUuid;
    QString m_status;
    QString m_category;
    int m_limit = DefaultLimit;
    QDateTime m_from;
    QDateTime m_to;
    bool m_loading = false;
    bool m_hasMore = false;
    int m_totalCount = 0;
    bool m_detailsLoading = false;
    QVariantMap m_selectedDetails;
    bool m_live = false;
    // The worker returns this number unchanged with the page and the count, which lets an answer
    // to an earlier query be told from the current one.
    quint64 m_queryGeneration = 0;
    quint64 m_detailsGeneration = 0;
    QTimer m_liveTimer;
};

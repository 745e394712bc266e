#pragma once

#include "auditbacklog.h"
#include "auditsqliteinserter.h"
#include "auditstoretiming.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <memory>

// Owns the audit database on the writer thread: schema, hash-chained inserts and the view's queries.
// Events come from the shared backlog and are committed in batches, each in one immediate
// transaction that reads the newest hash first, so that another writer on the same file cannot fork
// the chain. A failed open or commit is retried, on a new connection, after a growing pause.
class AuditWorker : public QObject
{
    Q_OBJECT

public:
    explicit AuditWorker(QObject *parent = nullptr);
    ~AuditWorker() override;

    // id .. details_json followed by event_hash; entries 1..18 are the hashed data columns.
    static const QStringList &storeColumns();
    static const QStringList &dataColumns();
    static const QStringList &listColumns();
    // Every column of audit_events, in table order: what an existing file must have to be written to.
    static const QStringList &tableColumns();

    // The value as it is bound and read back, so that the hash over it survives a round trip.
    static QVariant normalizedValue(const QString &column, const QVariant &value);
    static QString chainHash(const QString &previousHash, const QVariantMap &event);
    static AuditBacklog::Row prepareRow(const QVariantMap &event);

    // Both before initialize, from the thread that creates the worker.
    void setBacklog(std::shared_ptr<AuditBacklog> backlog);
    void setTiming(const AuditStoreTiming &timing);

public slots:
    void initialize(QString path);
    void write(QVariantMap event);
    // Commits what waits in the backlog, one batch per call, and queues itself again while more waits.
    void drain();
    // Writes what it can until the deadline (ms since the epoch), counts the rest as lost, closes.
    void finish(qint64 deadlineMs);
    void close();
    void query(const QString &search, const QString &printerUuid, const QString &status,
               const QString &category, int limit, int offset, const QDateTime &from,
               const QDateTime &to, quint64 generation);
    void details(qint64 eventId, quint64 generation);

signals:
    void stateChanged(bool available, QString error);
    void eventStored();
    void queryReady(const QVariantList &rows, int offset, bool hasMore, quint64 generation);
    void countReady(int totalCount, quint64 generation);
    void detailsReady(const QVariantMap &details, quint64 generation);

private:
    enum class BatchResult { Empty, Written, Failed };
    // Rows the writer adds in front of a batch: the notice of a file set aside, the count of lost events.
    struct Prefix
    {
        int rows = 0;
        AuditBacklog::Loss loss;
    };

    bool isOpen() const;
    // Opens the file, sets a file of another layout aside, prepares the schema. Reports failures.
    bool open(QString *error, QString *notice);
    bool setForeignFileAside(QString *movedTo, QString *error);
    void closeConnection();
    BatchResult writeBatch(QString *error);
    bool commitRows(const QList<AuditBacklog::Row> &batch, Prefix *prefix, int *written, QString *error);
    void failed(const QString &message);
    void retry();
    void becomeReady(const QString &notice);
    QVariantMap lossEvent(const AuditBacklog::Loss &loss) const;
    QVariantMap replacedEvent(const QString &message) const;
    void setBusyTimeout(int ms);

    QSqlDatabase m_db;
    std::unique_ptr<QSqlQuery> m_insert; // prepared once per connection, reused for every row
    AuditSqliteInserter m_direct;        // the same insert, bound without the Qt layer when possible
    bool m_useDirect = false;
    std::unique_ptr<QSqlQuery> m_newestHash;
    QString m_connectionName;
    QString m_path;
    QString m_lastHash;
    QString m_notice;       // says that a file of another layout was set aside; written first
    QString m_replacedFile;
    std::shared_ptr<AuditBacklog> m_backlog;
    AuditStoreTiming m_timing;
    QTimer *m_retryTimer = nullptr;
    int m_failures = 0;
    bool m_ready = false;
    bool m_closing = false;
};

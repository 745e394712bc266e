#pragma once

#include "auditbacklog.h"
#include "auditsqliteinserter.h"
#include "auditstoretiming.h"

#include <QDateTime>
#include <QJsonObject>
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

    // Makes the audit folder, readable by its owner only, with the folders above it when they are missing.
    static bool makeFolder(const QString &folder);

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
    // Rows the writer adds in front of a batch: the notices of files set aside or replaced, the count
    // of lost events; and how many rows of the batch the bound pushed out before it was written.
    struct Prefix
    {
        int rows = 0;
        int notices = 0;
        int skipped = 0;
        AuditBacklog::Loss loss;
    };
    struct Failure
    {
        QString text;
        int code = 0; // SQLite's primary result code, 0 when unknown
    };
    // A row by its id and hash, with the time it was recorded.
    struct KnownRow
    {
        qint64 id = 0;
        QString hash;
        QString timestamp;
    };
    enum class Holding { Holds, Lacks, Unknown };
    // Device and inode of a file: what tells the file opened from another put at the same path.
    struct FileIdentity
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool exists = false;
        bool operator==(const FileIdentity &other) const
        {
            return exists == other.exists && device == other.device && inode == other.inode;
        }
    };
    // What any write to the file changes, SQLite's checkpoints included, even when the inode stays.
    struct FileStamp
    {
        FileIdentity identity;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileStamp &other) const
        {
            return identity == other.identity && size == other.size && modifiedNs == other.modifiedNs
                   && changedNs == other.changedNs;
        }
    };

    bool isOpen() const;
    // Opens the file, sets a file of another layout aside, prepares the schema. Reports failures.
    bool open(QString *error, QString *notice);
    bool openUsableFile(bool folderMade, bool *replaced, QString *error, QString *notice);
    void applyPragmas();
    bool createSchema(QString *error);
    bool prepareQueries(QString *error);
    enum class FileState { Usable, Foreign, Unreadable, Failed };
    // Whether the opened file can be written to as it is; Failed is a fault of the moment, not of the file.
    FileState inspectFile(QStringList *columns, Failure *failure);
    bool setForeignFileAside(QString *movedTo);
    void closeConnection();
    static FileIdentity identityOf(const QString &path);
    static FileStamp stampOf(const QString &path);
    bool fileIsStillOurs() const;
    bool reopenReplacedFile(QString *error);
    // How many of the rows up to the last one known are no longer in the open file, as they were.
    qint64 missingRows();
    void noteReplacedFile(QString *notice, bool folderMade);
    Holding holdsLastKnown(QSqlQuery &lookup, Failure *failure) const;
    bool readNewest(KnownRow *row, Failure *failure);
    // Changed: the file at the path no longer holds the last known row while this connection still shows
    // it, so it was written to outside SQLite, as truncate or cp do, keeping its inode.
    enum class InPlace { Unchanged, Changed, Unreadable };
    InPlace checkInPlace(QString *error);
    // The last known row as a connection of its own finds it in the file at the path.
    Holding pathHoldsLastKnown(Failure *failure) const;
    bool setChangedFileApart(QString *error);
    // Checkpoints and empties the write-ahead file, which on a full disk holds the failed attempts' pages.
    void truncateJournal();
    BatchResult writeBatch(QString *error, int *stored = nullptr);
    BatchResult writeOneBatch(Failure *failure, int *taken, int *stored);
    bool commitRows(const QList<AuditBacklog::Row> &batch, Prefix *prefix, int *written, KnownRow *lastRow,
                    Failure *failure);
    void failed(const QString &message);
    void retry();
    void becomeReady(const QString &notice);
    bool writeWhatWaited();
    QVariantMap lossEvent(const AuditBacklog::Loss &loss) const;
    QVariantMap replacedEvent(const QString &message, const QJsonObject &details) const;
    void setBusyTimeout(int ms);
    // Rows matching the filter: counted in full when the filter changes, else the earlier count plus
    // the matching rows added since.
    int countMatching(const QString &where, const QStringList &unindexed, const QVariantList &values, int fallback);

    QSqlDatabase m_db;
    std::unique_ptr<QSqlQuery> m_insert; // prepared once per connection, reused for every row
    AuditSqliteInserter m_direct;        // the same insert, bound without the Qt layer when possible
    bool m_useDirect = false;
    std::unique_ptr<QSqlQuery> m_newestRow;
    std::unique_ptr<QSqlQuery> m_rowHash;
    QString m_connectionName;
    QString m_path;
    // The newest row this writer committed, or found on opening the file: the file must still hold it.
    KnownRow m_lastKnown;
    FileStamp m_checkedStamp;     // the file at the path when it was last found to hold m_lastKnown
    QList<QVariantMap> m_notices; // files set aside or replaced under the store; written first
    FileIdentity m_identity;      // of the file this connection opened
    FileIdentity m_checkedIdentity; // the last file whose pages were checked in this run
    FileIdentity m_lastOpened;      // the file this run last opened for writing
    bool m_replacedWhileOpen = false;
    bool m_diskFull = false;      // an attempt of this run met a full disk
    int m_batchRows = 0;          // rows per transaction now: halved while the disk is full
    // The count of the view's last filter and the newest id it covers, so that a reload only counts
    // the rows added since.
    QString m_countKey;
    qint64 m_countedUpTo = -1;
    int m_counted = 0;
    std::shared_ptr<AuditBacklog> m_backlog;
    AuditStoreTiming m_timing;
    QTimer *m_retryTimer = nullptr;
    int m_failures = 0;
    bool m_ready = false;
    bool m_closing = false;
};

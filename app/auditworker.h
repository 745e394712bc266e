#pragma once

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Owns the audit database on the writer thread: schema, hash-chained inserts and the view's queries.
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

    // The value as it is bound and read back, so that the hash over it survives a round trip.
    static QVariant normalizedValue(const QString &column, const QVariant &value);
    static QString chainHash(const QString &previousHash, const QVariantMap &event);

public slots:
    void initialize(QString path);
    void write(QVariantMap event);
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
    bool isOpen() const;

    QSqlDatabase m_db;
    std::unique_ptr<QSqlQuery> m_insert; // prepared once, reused for every row
    bool m_insertPrepared = false;
    QString m_connectionName;
    QString m_lastHash;
};

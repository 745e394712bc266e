/*
 * Records audit events and shows the stored ones as a list model, while a worker on its own thread
 * does the database work. record() completes and masks an event and puts it in the shared backlog,
 * which the worker drains; this also holds before initialize() has started the worker. Queries go
 * out as queued signals and their answers come back through the apply methods. Each request
 * carries a generation number, so an answer overtaken by a newer request is dropped. shutdown()
 * ends recording for good and stops the thread.
 */
#include "auditservice.h"

#include "auditbacklog.h"
#include "auditworker.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

// Points to the service constructed last; a destructor clears it only if it still points to that
// same object.
AuditService *AuditService::s_instance = nullptr;

namespace {

const QStringList kJsonFields = {QStringLiteral("request_json"), QStringLiteral("command_json"),
                                 QStringLiteral("response_json"), QStringLiteral("details_json")};

// Found anywhere in a key, "accessToken" and "tokenValue" alike.
const QStringList kSecretWords = {QStringLiteral("password"), QStringLiteral("parola"), QStringLiteral("token"),
                                  QStringLiteral("secret"), QStringLiteral("authorization")};

// Short words that hide inside ordinary ones ("mapping", "shipping"): they count only as a whole
// segment of the key, or as consecutive segments ("api_key", "ApiKey").
const QStringList kSecretSegments = {QStringLiteral("pin"), QStringLiteral("pwd"), QStringLiteral("apikey")};

// "printerPIN_code" -> printer, pin, code; "APIKey" -> api, key; "pin2" -> pin, 2.
QStringList keySegments(const QString &key)
{
    QStringList segments;
    QString current;
    const auto flush = [&] {
        if (!current.isEmpty())
            segments << current.toLower();
        current.clear();
    };
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (!c.isLetterOrNumber()) {
            flush();
            continue;
        }
        if (!current.isEmpty()) {
            // A non-empty current means the character before was a letter or digit, so i is at
            // least 1 here.
            const QChar prev = key.at(i - 1);
            const bool nextLower = i + 1 < key.size() && key.at(i + 1).isLower();
            // The second case ends a run of capitals one letter early: in "APIKey" the cut falls
            // before K, because e is lower case, giving "api" and "key". Without a lower-case
            // letter next, "PIN" stays whole.
            const bool camel = (prev.isLower() && c.isUpper()) || (prev.isUpper() && c.isUpper() && nextLower);
            const bool digitEdge = prev.isDigit() != c.isDigit();
            if (camel || digitEdge)
                flush();
        }
        current.append(c);
    }
    flush();
    return segments;
}

// Tests the long words anywhere in the key, then the short ones against whole segments. "shipping"
// contains "pin" but is a single segment, so it does not match.
bool isSecretKey(const QString &key)
{
    const QString lower = key.toLower();
    for (const QString &word : kSecretWords) {
        if (lower.contains(word))
            return true;
    }
    // Spares the splitting below for keys that contain none of these letter groups.
    if (!lower.contains(QLatin1String("pin")) && !lower.contains(QLatin1String("pwd"))
        && !lower.contains(QLatin1String("api")))
        return false;
    const QStringList segments = keySegments(key);
    // Joins neighbouring segments from each start: "printer_api_key" gives printer, api, key, and
    // starting at the second one "api" grows to "apikey", which matches.
    for (qsizetype first = 0; first < segments.size(); ++first) {
        QString joined;
        for (qsizetype last = first; last < segments.size(); ++last) {
            joined += segments.at(last);
            if (kSecretSegments.contains(joined))
                return true;
            // The longest entry in kSecretSegments has 6 letters, so a longer join cannot match.
            // Raise this number when adding a longer word.
            if (joined.size() >= 6)
                break;
        }
    }
    return false;
}

} // namespace

// The backlog is created here and not in initialize(), so record() can use it at once and early
// events wait for the store.
AuditService::AuditService(QObject *parent)
    : QAbstractListModel(parent)
    , m_sessionId(newCorrelationId())
    , m_backlog(std::make_shared<AuditBacklog>(PendingLimit, m_sessionId))
{
    s_instance = this;
    // Single shot, so that a burst of stored events leads to one reload.
    m_liveTimer.setSingleShot(true);
    m_liveTimer.setInterval(LiveDelayMs);
    connect(&m_liveTimer, &QTimer::timeout, this, &AuditService::reloadLive);
}

AuditService::~AuditService()
{
    // The thread must have ended before the members are destroyed.
    shutdown();
    if (s_instance == this)
        s_instance = nullptr;
}

AuditService *AuditService::instance()
{
    return s_instance;
}

QString AuditService::newCorrelationId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString AuditService::compactJson(const QJsonDocument &document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

namespace {

// The same rules as redactValue, walked on the JSON values themselves: an event carries four JSON
// fields, and converting each to variants and back would cost more than the rest of the recording.
QJsonValue redactJsonValue(const QString &key, const QJsonValue &value)
{
    // Masks the whole value, even an object or array: everything below a key such as "tokens"
    // becomes one "***".
    if (!key.isEmpty() && isSecretKey(key))
        return QStringLiteral("***");
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QJsonValue inner = it.value();
            // Plain values under ordinary keys are skipped, so they are not written back for
            // nothing.
            if (!inner.isObject() && !inner.isArray() && !isSecretKey(it.key()))
                continue;
            *it = redactJsonValue(it.key(), inner);
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue inner = array.at(i);
            // Array elements have no key of their own, so only nested objects and arrays can hold
            // something to mask.
            if (inner.isObject() || inner.isArray())
                array.replace(i, redactJsonValue(QString(), inner));
        }
        return array;
    }
    return value;
}

} // namespace

// Blank text gives a null string. Parsed JSON comes back in compact form, so its original spacing
// is lost.
QString AuditService::redactJson(const QString &json)
{
    if (json.trimmed().isEmpty())
        return QString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return json;
    if (document.isArray())
        return compactJson(QJsonDocument(redactJsonValue(QString(), document.array()).toArray()));
    return compactJson(QJsonDocument(redactJsonValue(QString(), document.object()).toObject()));
}

// Does for variants what redactJsonValue does for JSON, keeping the container type. {"user": "a",
// "login": {"token": "x"}} keeps "a" and turns "x" into "***". List elements are passed with an
// empty key, which matches no secret word, so only maps or hashes inside them are masked.
QVariant AuditService::redactValue(const QString &key, const QVariant &value)
{
    if (isSecretKey(key))
        return QStringLiteral("***");
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            out.insert(it.key(), redactValue(it.key(), it.value()));
        return out;
    }
    if (value.typeId() == QMetaType::QVariantHash) {
        QVariantHash out;
        const QVariantHash in = value.toHash();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            out.insert(it.key(), redactValue(it.key(), it.value()));
        return out;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        const QVariantList in = value.toList();
        out.reserve(in.size());
        for (const QVariant &element : in)
            out << redactValue(QString(), element);
        return out;
    }
    return value;
}

void AuditService::record(QVariantMap event)
{
    if (m_shutDown)
        return;
    const QString origin = event.value(QStringLiteral("origin")).toString();
    const QString category = event.value(QStringLiteral("category")).toString();
    // Only this pair is left out; background events of other categories are recorded.
    if (origin == QLatin1String("background") && category == QLatin1String("operation"))
        return;
    const QString action = event.value(QStringLiteral("action")).toString();
    if (category.isEmpty() || action.isEmpty()) {
        // The store refuses such a row, and one refused insert would stop the store for the whole run.
        qWarning("[AUDIT] event refused: category and action are required category=%s action=%s",
                 qUtf8Printable(category), qUtf8Printable(action));
        return;
    }

    // Replaces any time or session the caller supplied. The UTC text with milliseconds has a fixed
    // form, which lets the backlog compare times as strings.
    event.insert(QStringLiteral("timestamp_utc"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    event.insert(QStringLiteral("session_id"), m_sessionId);
    // Runs before the event is emitted or queued, so both get the masked text. A field the caller
    // left out is added as a null string.
    for (const QString &field : kJsonFields)
        event.insert(field, redactJson(event.value(field).toString()));
    if (!event.contains(QStringLiteral("status")))
        event.insert(QStringLiteral("status"), QStringLiteral("info"));

    if (m_available)
        emit writeRequested(event);
    // While the store is closed or failing the event waits here; the writer takes it when it can.
    if (m_backlog->push(AuditWorker::prepareRow(event)) && m_worker) {
        // push() answers true only when a wake-up is due, so many events recorded in a row post a
        // single drain() to the worker's thread.
        AuditWorker *worker = m_worker.data();
        QMetaObject::invokeMethod(worker, &AuditWorker::drain, Qt::QueuedConnection);
    }
}

// Includes rows the writer has taken and not yet settled.
int AuditService::pendingCount() const
{
    return m_backlog->size();
}

qint64 AuditService::lostCount() const
{
    return m_backlog->lostTotal();
}

// Call before initialize(), which passes the timing to the worker; shutdown() reads it here for
// its own bound.
void AuditService::setStoreTiming(const AuditStoreTiming &timing)
{
    m_timing = timing;
}

// True means the worker was started, not that the store is open; that arrives later through
// applyState(). Calling again while a worker exists changes nothing and returns true, and after
// shutdown() the answer is false. If the folder cannot be made, no worker exists and a later call
// may try again.
bool AuditService::initialize(const QString &dataRoot)
{
    if (m_worker || m_shutDown)
        return !m_shutDown;
    const QString auditDir = QDir(dataRoot).filePath(QStringLiteral("audit"));
    if (!AuditWorker::makeFolder(auditDir)) {
        applyState(false, tr("Dosarul de audit nu poate fi creat: %1").arg(QDir::toNativeSeparators(auditDir)));
        return false;
    }
    m_databasePath = QDir(dataRoot).filePath(QStringLiteral("audit/TallomerAudit.sqlite"));
    emit stateChanged();

    // Created without a parent, because Qt does not move an object with a parent to another
    // thread. Backlog and timing are set before the thread starts, so the worker never sees them
    // change.
    auto *worker = new AuditWorker;
    worker->setBacklog(m_backlog);
    worker->setTiming(m_timing);
    m_worker = worker;
    worker->moveToThread(&m_thread);
    // The worker is deleted when its thread finishes, not by this object.
    connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    // Queued connections run each slot in its receiver's thread: queries on the worker's, answers
    // on this object's. All are made before the thread starts, so the first state change is not
    // missed.
    connect(this, &AuditService::queryRequested, worker, &AuditWorker::query, Qt::QueuedConnection);
    connect(this, &AuditService::detailsRequested, worker, &AuditWorker::details, Qt::QueuedConnection);
    connect(worker, &AuditWorker::stateChanged, this, &AuditService::applyState, Qt::QueuedConnection);
    connect(worker, &AuditWorker::queryReady, this, &AuditService::applyQuery, Qt::QueuedConnection);
    connect(worker, &AuditWorker::countReady, this, &AuditService::applyCount, Qt::QueuedConnection);
    connect(worker, &AuditWorker::detailsReady, this, &AuditService::applyDetails, Qt::QueuedConnection);
    connect(worker, &AuditWorker::eventStored, this, &AuditService::onEventStored, Qt::QueuedConnection);

    m_thread.setObjectName(QStringLiteral("TallomerAuditWriter"));
    m_thread.start();

    // A local copy for the lambda, so that the worker does not read this object's member from its
    // own thread.
    const QString path = m_databasePath;
    QMetaObject::invokeMethod(worker, [worker, path]() { worker->initialize(path); }, Qt::QueuedConnection);
    return true;
}

void AuditService::shutdown()
{
    if (m_shutDown)
        return;
    // Set first, so that record() and initialize() refuse from here on, and the later call from
    // the destructor returns at once.
    m_shutDown = true;
    m_liveTimer.stop();
    // One bound for the whole shutdown, however many events wait and however long a lock is held.
    const QDeadlineTimer deadline(qMax(0, m_timing.shutdownWaitMs));
    if (m_worker && m_thread.isRunning()) {
        AuditWorker *worker = m_worker.data();
        // Passed as a point in time, not a duration, so the time the call waits behind other work
        // on the worker counts too. With 3000 ms allowed and 1000 spent in the queue, finish() has
        // 2000 left.
        const qint64 deadlineMs = QDateTime::currentMSecsSinceEpoch() + deadline.remainingTime();
        // Blocks until finish() returns. It must not be called from the worker's own thread, where
        // a blocking queued call would deadlock.
        QMetaObject::invokeMethod(worker, [worker, deadlineMs]() { worker->finish(deadlineMs); },
                                  Qt::BlockingQueuedConnection);
    } else {
        // Without a running worker nobody can store what waits, so it is counted as lost and
        // dropped.
        const qint64 discarded = m_backlog->discardAll();
        if (discarded > 0)
            qWarning("[AUDIT] %lld audit events discarded at shutdown: the audit store never opened",
                     static_cast<long long>(discarded));
    }
    // Asks the event loop to end; for a thread that was never started, this and the wait below
    // have no effect.
    m_thread.quit();
    // The writer has closed the database by now; leave it a moment to end even when the bound is spent,
    // since a thread object must never be destroyed while its thread runs.
    m_thread.wait(QDeadlineTimer(qMax<qint64>(deadline.remainingTime(), 1000)));
}

QString AuditService::databasePath() const
{
    return QDir::toNativeSeparators(m_databasePath);
}

void AuditService::applyState(bool available, const QString &error)
{
    m_available = available;
    m_errorMessage = error;
    emit stateChanged();
    // The writer has already written what waited: it reports ready only once the backlog is drained.
    if (available && m_live)
        refresh();
}

// Starts a new search from the first row: stores the filters for loadMore() and reloadLive(),
// closes the open details and asks for page one. The old rows stay visible until applyQuery()
// replaces them.
void AuditService::refresh(const QString &search, const QString &printerUuid, const QString &status,
                           const QString &category, int limit, const QDateTime &from, const QDateTime &to)
{
    m_search = search;
    m_printerUuid = printerUuid;
    m_status = status;
    m_category = category;
    m_limit = qBound(1, limit, MaxLimit);
    m_from = from;
    m_to = to;

    m_selectedDetails.clear();
    emit selectedDetailsChanged();
    // Cleared here because the pending answer will be dropped by its generation and so cannot
    // clear it.
    if (m_detailsLoading) {
        m_detailsLoading = false;
        emit detailsLoadingChanged();
    }
    ++m_detailsGeneration;

    // -1 stands for a count not yet known; applyCount() fills it in.
    if (m_totalCount != -1) {
        m_totalCount = -1;
        emit totalCountChanged();
    }
    m_loading = true;
    emit loadingChanged();
    // Raised before the request goes out, so answers to earlier queries no longer match.
    ++m_queryGeneration;
    emit queryRequested(m_search, m_printerUuid, m_status, m_category, m_limit, 0, m_from, m_to, m_queryGeneration);
}

// Asks for the next page with the number of loaded rows as offset: after 200 rows it starts at
// 200. The generation stays the same, as the page belongs to the current search, and a refresh()
// meanwhile makes the page void.
void AuditService::loadMore()
{
    if (m_loading || !m_hasMore)
        return;
    // An unknown count does not stop loading; m_hasMore decides then.
    if (!(m_totalCount < 0 || m_rows.size() < m_totalCount))
        return;
    m_loading = true;
    emit loadingChanged();
    emit queryRequested(m_search, m_printerUuid, m_status, m_category, m_limit, int(m_rows.size()), m_from, m_to,
                        m_queryGeneration);
}

void AuditService::loadDetails(qint64 eventId)
{
    if (eventId <= 0)
        return;
    m_selectedDetails.clear();
    emit selectedDetailsChanged();
    m_detailsLoading = true;
    emit detailsLoadingChanged();
    // Selecting another event quickly makes the answer for the previous one stale.
    ++m_detailsGeneration;
    emit detailsRequested(eventId, m_detailsGeneration);
}

QString AuditService::prettyJson(const QString &json) const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Text that is not JSON, the empty string included, is shown unchanged.
    if (error.error != QJsonParseError::NoError || document.isNull())
        return json;
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

QString AuditService::shortId(const QString &id) const
{
    // A 36-character UUID is cut to its first 8; ids of up to 12 characters stay whole.
    return id.size() > 12 ? id.left(8) : id;
}

void AuditService::copyText(const QString &text) const
{
    // The clipboard exists only with a GUI application object.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(text);
}

// Switching on does not reload by itself; the next stored event does. Switching off also cancels a
// reload already due.
void AuditService::setLive(bool value)
{
    if (m_live == value)
        return;
    m_live = value;
    if (!value)
        m_liveTimer.stop();
    emit liveChanged();
}

void AuditService::applyQuery(const QVariantList &rows, int offset, bool hasMore, quint64 generation)
{
    // m_loading stays set on a stale answer, since the newer query is still under way.
    if (generation != m_queryGeneration)
        return;
    QList<QVariantMap> converted;
    converted.reserve(rows.size());
    for (const QVariant &row : rows) {
        QVariantMap map = row.toMap();
        // data() looks values up by role name, and the role for the id is called "event_id".
        map.insert(QStringLiteral("event_id"), map.value(QStringLiteral("id")));
        converted << map;
    }
    // Offset 0 replaces the list, even with no rows; a later page is appended.
    if (offset == 0) {
        beginResetModel();
        m_rows = converted;
        endResetModel();
    } else if (!converted.isEmpty()) {
        const int first = int(m_rows.size());
        // The last index is inclusive: 50 rows after 200 are announced as 200 to 249. An empty
        // page is kept out above, as it would give a last index below the first.
        beginInsertRows(QModelIndex(), first, first + int(converted.size()) - 1);
        m_rows.append(converted);
        endInsertRows();
    }
    if (m_hasMore != hasMore) {
        m_hasMore = hasMore;
        emit hasMoreChanged();
    }
    m_loading = false;
    emit loadingChanged();
}

// The count arrives apart from the rows and may come before or after them.
void AuditService::applyCount(int totalCount, quint64 generation)
{
    if (generation != m_queryGeneration || m_totalCount == totalCount)
        return;
    m_totalCount = totalCount;
    emit totalCountChanged();
}

void AuditService::applyDetails(const QVariantMap &details, quint64 generation)
{
    if (generation != m_detailsGeneration)
        return;
    m_selectedDetails = details;
    emit selectedDetailsChanged();
    m_detailsLoading = false;
    emit detailsLoadingChanged();
}

void AuditService::onEventStored()
{
    // A running timer is not restarted; otherwise a steady stream of events would put the reload
    // off again and again.
    if (m_live && !m_liveTimer.isActive())
        m_liveTimer.start();
}

// Goes back to the first page of the current filters, so pages added by loadMore() and the open
// details are dropped.
void AuditService::reloadLive()
{
    refresh(m_search, m_printerUuid, m_status, m_category, m_limit, m_from, m_to);
}

int AuditService::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AuditService::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const QByteArray name = roleNames().value(role);
    if (name.isEmpty())
        return QVariant();
    // A key missing from the row gives an invalid QVariant.
    return m_rows.at(index.row()).value(QString::fromLatin1(name));
}

// Each name is also the key data() reads from the row map, so renaming a role here must go with
// the key the worker delivers.
QHash<int, QByteArray> AuditService::roleNames() const
{
    static const QHash<int, QByteArray> names = {
        {EventIdRole, "event_id"},         {TimestampRole, "timestamp_utc"},
        {SessionIdRole, "session_id"},     {CorrelationIdRole, "correlation_id"},
        {PrinterUuidRole, "printer_uuid"}, {PrinterNameRole, "printer_name"},
        {OperationIdRole, "operation_id"}, {RequestIdRole, "request_id"},
        {OriginRole, "origin"},            {CategoryRole, "category"},
        {ActionRole, "action"},            {StatusRole, "status"},
        {SummaryRole, "summary"},          {DurationMsRole, "duration_ms"},
        {EndpointRole, "endpoint"},        {RequestJsonRole, "request_json"},
        {CommandJsonRole, "command_json"}, {ResponseJsonRole, "response_json"},
        {DetailsJsonRole, "details_json"}, {EventHashRole, "event_hash"}};
    return names;
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Follows the requests of one HTTP/1.1 connection as their bytes arrive, without keeping more than
// one head: where each request ends, how long its body is (declared or chunked), whether it passed
// the size limits, and whether the HTTP library could read it. The library buffers a whole request
// before anything else sees it, misreads what it cannot parse and never answers some of it, so this
// is what judges a request while it is still arriving, and what keeps the library to requests it reads.
class HttpRequestFramer
{
public:
    enum class Phase {
        Idle, // between requests
        Head, // inside a request's head
        Body, // inside its body
    };

    enum class Verdict {
        Fine,
        HeadTooLarge,
        BodyTooLarge,
        TooManyFields,
        Malformed, // see malformation()
    };

    // Why a request was found malformed: each is something the HTTP library would misread or hang on.
    enum class Malformation {
        None,
        RequestLine,
        HeaderLine,
        ContentLength, // several different declared lengths
        TransferCoding, // a coding other than chunked last
        ChunkFraming, // chunk lines without CRLF, or trailer fields
    };

    // What a request's head asks of its connection.
    enum class ConnectionOption {
        KeepAlive, // HTTP/1.1: kept unless asked otherwise
        KeepAliveAsked, // HTTP/1.0 asking for keep-alive: the answer says it keeps the connection
        Close, // "Connection: close", or HTTP/1.0 without keep-alive
    };

    struct Request
    {
        qint64 end = 0; // offset in the stream just past the request's last byte
        ConnectionOption connection = ConnectionOption::KeepAlive;
    };

    // The HTTP library stops collecting header fields past this many.
    static constexpr int MaxHeaderFields = 100;

    HttpRequestFramer(qint64 maxHeadBytes, qint64 maxBodyBytes);

    // Takes the next bytes of the stream. Once a verdict other than Fine is given, nothing more is read.
    Verdict feed(const char *data, qint64 size);

    qint64 maxHeadBytes() const { return m_maxHeadBytes; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }
    Phase phase() const { return m_phase; }
    Malformation malformation() const { return m_malformation; }
    // Counted since the connection opened: requests whose first byte, head end or last byte arrived.
    quint64 startedRequests() const { return m_started; }
    quint64 startedBodies() const { return m_bodies; }
    quint64 completedRequests() const { return m_completed; }
    // The completed requests not yet taken, oldest first.
    bool hasCompleted() const { return !m_ready.isEmpty(); }
    Request takeCompleted() { return m_ready.takeFirst(); }
    // Offset in the stream just past the last completed request.
    qint64 completedEnd() const { return m_completedEnd; }

private:
    enum class BodyKind { Fixed, Chunked };

    // What the fields of a head say of its body and its connection.
    struct Fields
    {
        QList<qint64> lengths;
        int codingFields = 0;
        QByteArray coding;
        QList<QByteArray> connection;
    };
    enum class ChunkStep { SizeLine, Data, DataEnd, LastLine };

    qint64 feedIdle(const char *data, qint64 size);
    qint64 feedHead(const char *data, qint64 size);
    qint64 feedFixed(qint64 size);
    qint64 feedChunked(const char *data, qint64 size);
    bool readLine(const char *data, qint64 size, qint64 *used, bool *complete);
    void startBody();
    bool readRequestLine(const QByteArray &line);
    bool readFields(const QList<QByteArray> &lines, Fields *fields);
    void takeConnectionOption(const QList<QByteArray> &options);
    void takeChunkSize(const QByteArray &line);
    void finishRequest();
    void fail(Verdict verdict, Malformation malformation = Malformation::None);

    const qint64 m_maxHeadBytes;
    const qint64 m_maxBodyBytes;
    Phase m_phase = Phase::Idle;
    Verdict m_verdict = Verdict::Fine;
    Malformation m_malformation = Malformation::None;
    quint64 m_started = 0;
    quint64 m_bodies = 0;
    quint64 m_completed = 0;
    qint64 m_position = 0;
    qint64 m_completedEnd = 0;
    QList<Request> m_ready;

    QByteArray m_head;
    QByteArray m_line;
    int m_minorVersion = 1;
    ConnectionOption m_connection = ConnectionOption::KeepAlive;
    BodyKind m_bodyKind = BodyKind::Fixed;
    ChunkStep m_chunkStep = ChunkStep::SizeLine;
    qint64 m_remaining = 0; // of the declared body, or of the current chunk
    qint64 m_bodyBytes = 0; // the body's own bytes so far, without chunk framing
    qint64 m_framingBytes = 0; // chunk sizes and their line ends
};

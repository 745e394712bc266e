#pragma once

#include <QByteArray>
#include <QtGlobal>

// Follows the requests of one HTTP/1.1 connection as their bytes arrive, without keeping them:
// where each head ends, how long its body is (declared or chunked), and whether a request passed
// the size limits. The HTTP library buffers a whole request before anything else sees it, so this
// is what judges a request while it is still arriving.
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
        Malformed, // the framing cannot be followed; the library would refuse it as well
    };

    HttpRequestFramer(qint64 maxHeadBytes, qint64 maxBodyBytes);

    // Takes the next bytes of the stream. Once a verdict other than Fine is given, nothing more is read.
    Verdict feed(const char *data, qint64 size);

    Phase phase() const { return m_phase; }
    // Counted since the connection opened: requests whose first byte, head end or last byte arrived.
    quint64 startedRequests() const { return m_started; }
    quint64 startedBodies() const { return m_bodies; }
    quint64 completedRequests() const { return m_completed; }

private:
    enum class BodyKind { Fixed, Chunked, UntilClose };
    enum class ChunkStep { SizeLine, Data, DataEnd, Trailer };

    qint64 feedIdle(const char *data, qint64 size);
    qint64 feedHead(const char *data, qint64 size);
    qint64 feedFixed(qint64 size);
    qint64 feedChunked(const char *data, qint64 size);
    qint64 feedUntilClose(qint64 size);
    bool readLine(const char *data, qint64 size, qint64 *used, bool *complete);
    void startBody();
    void takeChunkSize(const QByteArray &line);
    void finishRequest();
    void fail(Verdict verdict);

    const qint64 m_maxHeadBytes;
    const qint64 m_maxBodyBytes;
    Phase m_phase = Phase::Idle;
    Verdict m_verdict = Verdict::Fine;
    quint64 m_started = 0;
    quint64 m_bodies = 0;
    quint64 m_completed = 0;

    QByteArray m_head;
    QByteArray m_line;
    BodyKind m_bodyKind = BodyKind::Fixed;
    ChunkStep m_chunkStep = ChunkStep::SizeLine;
    qint64 m_remaining = 0; // of the declared body, or of the current chunk
    qint64 m_bodyBytes = 0; // the body's own bytes so far, without chunk framing
    qint64 m_framingBytes = 0; // chunk sizes, their line ends and trailers
};

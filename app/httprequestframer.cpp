#include "httprequestframer.h"

#include <QList>

#include <limits>

namespace {

// A chunk-size line, a trailer line: far more than any client writes.
constexpr qsizetype kMaxLineBytes = 4096;
// Chunk sizes, line ends and trailers on top of the body's own bytes.
constexpr qint64 kMaxFramingBytes = 65536;

// End of the blank line that closes a head, searching from `from`; -1 while there is none.
qsizetype headEnd(const QByteArray &head, qsizetype from)
{
    for (qsizetype i = qMax<qsizetype>(0, from); i < head.size(); ++i) {
        if (head.at(i) != '\n')
            continue;
        if (i + 1 < head.size() && head.at(i + 1) == '\n')
            return i + 2;
        if (i + 2 < head.size() && head.at(i + 1) == '\r' && head.at(i + 2) == '\n')
            return i + 3;
    }
    return -1;
}

// A declared length; anything but plain decimal digits, or a number past 64 bits, reads as too long.
qint64 contentLength(const QByteArray &value)
{
    const QByteArray digits = value.trimmed();
    if (digits.isEmpty())
        return std::numeric_limits<qint64>::max();
    qint64 length = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::numeric_limits<qint64>::max();
        if (length > (std::numeric_limits<qint64>::max() - (c - '0')) / 10)
            return std::numeric_limits<qint64>::max();
        length = length * 10 + (c - '0');
    }
    return length;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

HttpRequestFramer::HttpRequestFramer(qint64 maxHeadBytes, qint64 maxBodyBytes)
    : m_maxHeadBytes(maxHeadBytes), m_maxBodyBytes(maxBodyBytes)
{
}

HttpRequestFramer::Verdict HttpRequestFramer::feed(const char *data, qint64 size)
{
    qint64 at = 0;
    while (at < size && m_verdict == Verdict::Fine) {
        const char *rest = data + at;
        const qint64 left = size - at;
        switch (m_phase) {
        case Phase::Idle:
            at += feedIdle(rest, left);
            break;
        case Phase::Head:
            at += feedHead(rest, left);
            break;
        case Phase::Body:
            switch (m_bodyKind) {
            case BodyKind::Fixed:
                at += feedFixed(left);
                break;
            case BodyKind::Chunked:
                at += feedChunked(rest, left);
                break;
            case BodyKind::UntilClose:
                at += feedUntilClose(left);
                break;
            }
            break;
        }
    }
    return m_verdict;
}

qint64 HttpRequestFramer::feedIdle(const char *data, qint64 size)
{
    // Empty lines before a request line are allowed and belong to no request.
    qint64 used = 0;
    while (used < size && (data[used] == '\r' || data[used] == '\n'))
        ++used;
    if (used < size) {
        m_phase = Phase::Head;
        m_head.clear();
        ++m_started;
    }
    return used;
}

qint64 HttpRequestFramer::feedHead(const char *data, qint64 size)
{
    const qsizetype before = m_head.size();
    // Never hold more than one byte past the limit: that byte is enough to refuse.
    const qint64 room = m_maxHeadBytes + 1 - before;
    const qint64 taken = qMin(size, room);
    m_head.append(data, qsizetype(taken));
    const qsizetype end = headEnd(m_head, before - 2);
    if (end < 0) {
        if (m_head.size() > m_maxHeadBytes)
            fail(Verdict::HeadTooLarge);
        return taken;
    }
    if (end > m_maxHeadBytes) {
        fail(Verdict::HeadTooLarge);
        return taken;
    }
    m_head.truncate(end);
    startBody();
    return end - before;
}

void HttpRequestFramer::startBody()
{
    bool transferEncoding = false;
    bool chunked = false;
    qint64 length = -1;
    const QList<QByteArray> lines = m_head.split('\n');
    // The first line is the request line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            length = qMax(length, contentLength(value));
        } else if (name == "transfer-encoding") {
            transferEncoding = true;
            chunked = chunked || value.toLower().contains("chunked");
        }
    }
    m_head.clear();
    m_head.squeeze();
    m_bodyBytes = 0;
    m_framingBytes = 0;
    m_line.clear();

    // A transfer coding wins over a declared length, as it does for the HTTP library.
    if (transferEncoding) {
        m_bodyKind = chunked ? BodyKind::Chunked : BodyKind::UntilClose;
        m_chunkStep = ChunkStep::SizeLine;
    } else if (length > m_maxBodyBytes) {
        fail(Verdict::BodyTooLarge);
        return;
    } else if (length > 0) {
        m_bodyKind = BodyKind::Fixed;
        m_remaining = length;
    } else {
        finishRequest();
        return;
    }
    m_phase = Phase::Body;
    ++m_bodies;
}

qint64 HttpRequestFramer::feedFixed(qint64 size)
{
    const qint64 taken = qMin(size, m_remaining);
    m_remaining -= taken;
    m_bodyBytes += taken;
    if (m_remaining == 0)
        finishRequest();
    return taken;
}

qint64 HttpRequestFramer::feedUntilClose(qint64 size)
{
    m_bodyBytes += size;
    if (m_bodyBytes > m_maxBodyBytes)
        fail(Verdict::BodyTooLarge);
    return size;
}

bool HttpRequestFramer::readLine(const char *data, qint64 size, qint64 *used, bool *complete)
{
    qint64 at = 0;
    while (at < size && data[at] != '\n')
        ++at;
    *complete = at < size;
    *used = *complete ? at + 1 : at;
    m_framingBytes += *used;
    if (m_line.size() + at > kMaxLineBytes) {
        fail(Verdict::Malformed);
        return false;
    }
    m_line.append(data, qsizetype(at));
    if (*complete && m_line.endsWith('\r'))
        m_line.chop(1);
    if (m_framingBytes > kMaxFramingBytes) {
        fail(Verdict::BodyTooLarge);
        return false;
    }
    return true;
}

qint64 HttpRequestFramer::feedChunked(const char *data, qint64 size)
{
    if (m_chunkStep == ChunkStep::Data) {
        const qint64 taken = qMin(size, m_remaining);
        m_remaining -= taken;
        m_bodyBytes += taken;
        if (m_remaining == 0)
            m_chunkStep = ChunkStep::DataEnd;
        return taken;
    }

    qint64 used = 0;
    bool complete = false;
    if (!readLine(data, size, &used, &complete) || !complete)
        return used;
    const QByteArray line = m_line;
    m_line.clear();
    switch (m_chunkStep) {
    case ChunkStep::SizeLine:
        takeChunkSize(line);
        break;
    case ChunkStep::DataEnd:
        if (!line.isEmpty())
            fail(Verdict::Malformed);
        else
            m_chunkStep = ChunkStep::SizeLine;
        break;
    case ChunkStep::Trailer:
        if (line.isEmpty())
            finishRequest();
        break;
    case ChunkStep::Data:
        break;
    }
    return used;
}

void HttpRequestFramer::takeChunkSize(const QByteArray &line)
{
    // Extensions after the size are allowed and ignored.
    const QByteArray text = line.trimmed();
    qint64 chunk = 0;
    int digits = 0;
    for (char c : text) {
        const int value = hexDigit(c);
        if (value < 0)
            break;
        if (++digits > 15) {
            fail(Verdict::BodyTooLarge);
            return;
        }
        chunk = chunk * 16 + value;
    }
    if (digits == 0) {
        fail(Verdict::Malformed);
        return;
    }
    if (chunk == 0) {
        m_chunkStep = ChunkStep::Trailer;
        return;
    }
    // Refused as soon as a chunk announces more than the limit leaves, before its bytes come.
    if (chunk > m_maxBodyBytes - m_bodyBytes) {
        fail(Verdict::BodyTooLarge);
        return;
    }
    m_remaining = chunk;
    m_chunkStep = ChunkStep::Data;
}

void HttpRequestFramer::finishRequest()
{
    m_phase = Phase::Idle;
    ++m_completed;
}

void HttpRequestFramer::fail(Verdict verdict)
{
    m_verdict = verdict;
}

#include "httprequestframer.h"

#include <limits>

namespace {

// A chunk-size line: far more than any client writes.
constexpr qsizetype kMaxLineBytes = 4096;
// Chunk sizes and their line ends on top of the body's own bytes.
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
    if (value.isEmpty())
        return std::numeric_limits<qint64>::max();
    qint64 length = 0;
    for (char c : value) {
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The characters of a field name, as the HTTP library accepts them.
bool isTokenName(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    for (char c : name) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c);
        if (!alphanumeric && !QByteArrayView("!#$%&'*+-.^_`|~").contains(c))
            return false;
    }
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The options of a comma-separated field, trimmed and in lower case.
QList<QByteArray> options(const QByteArray &value)
{
    QList<QByteArray> result;
    for (const QByteArray &option : value.split(','))
        result << option.trimmed().toLower();
    return result;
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
        const quint64 completed = m_completed;
        qint64 used = 0;
        switch (m_phase) {
        case Phase::Idle:
            used = feedIdle(rest, left);
            break;
        case Phase::Head:
            used = feedHead(rest, left);
            break;
        case Phase::Body:
            used = m_bodyKind == BodyKind::Fixed ? feedFixed(left) : feedChunked(rest, left);
            break;
        }
        at += used;
        m_position += used;
        // Each step ends at the last byte of a request it completes.
        if (m_completed != completed) {
            m_completedEnd = m_position;
            m_ready.append(Request{m_position, m_connection});
        }
    }
    return m_verdict;
}

qint64 HttpRequestFramer::feedIdle(const char *data, qint64 size)
{
    // White space before a request line belongs to no request; the library skips the same.
    qint64 used = 0;
    while (used < size && (data[used] == '\r' || data[used] == '\n' || data[used] == ' ' || data[used] == '\t'
                           || data[used] == '\v'))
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

bool HttpRequestFramer::readRequestLine(const QByteArray &line)
{
    // Method, target and version apart by spaces, the version exactly "HTTP/d.d".
    qsizetype at = line.indexOf(' ');
    if (at <= 0)
        return false;
    while (at < line.size() && line.at(at) == ' ')
        ++at;
    const qsizetype targetEnd = line.indexOf(' ', at);
    if (targetEnd < 0)
        return false;
    at = targetEnd;
    while (at < line.size() && line.at(at) == ' ')
        ++at;
    const qsizetype versionEnd = line.indexOf(' ', at);
    const QByteArray version = line.mid(at, versionEnd < 0 ? -1 : versionEnd - at);
    if (version.size() != 8 || !version.startsWith("HTTP/") || !isDigit(version.at(5)) || version.at(6) != '.'
        || !isDigit(version.at(7)))
        return false;
    const int major = version.at(5) - '0';
    m_minorVersion = major > 1 ? 1 : major == 1 ? version.at(7) - '0' : 0;
    return true;
}

void HttpRequestFramer::startBody()
{
    QList<QByteArray> lines = m_head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    m_head.clear();
    m_head.squeeze();
    Fields fields;
    if (!readRequestLine(lines.first())) {
        fail(Verdict::Malformed, Malformation::RequestLine);
        return;
    }
    if (!readFields(lines, &fields))
        return;
    takeConnectionOption(fields.connection);

    m_bodyBytes = 0;
    m_framingBytes = 0;
    m_line.clear();
    // A transfer coding wins over a declared length, as it does for the HTTP library, which reads
    // chunked only from the first such field and nothing but chunked at all.
    if (fields.codingFields > 0) {
        if (fields.codingFields > 1 || options(fields.coding).constLast() != "chunked") {
            fail(Verdict::Malformed, Malformation::TransferCoding);
            return;
        }
        m_bodyKind = BodyKind::Chunked;
        m_chunkStep = ChunkStep::SizeLine;
    } else {
        // The library believes the first length alone.
        for (qint64 length : std::as_const(fields.lengths)) {
            if (length != fields.lengths.first()) {
                fail(Verdict::Malformed, Malformation::ContentLength);
                return;
            }
        }
        const qint64 length = fields.lengths.isEmpty() ? 0 : fields.lengths.first();
        if (length > m_maxBodyBytes) {
            fail(Verdict::BodyTooLarge);
            return;
        }
        if (length == 0) {
            finishRequest();
            return;
        }
        m_bodyKind = BodyKind::Fixed;
        m_remaining = length;
    }
    m_phase = Phase::Body;
    ++m_bodies;
}

bool HttpRequestFramer::readFields(const QList<QByteArray> &lines, Fields *fields)
{
    int count = 0;
    QByteArray name;
    QByteArray value;
    auto takeField = [&] {
        if (name == "content-length")
            fields->lengths << contentLength(value);
        else if (name == "transfer-encoding")
            ++fields->codingFields, fields->coding = value;
        else if (name == "connection")
            fields->connection << options(value);
    };
    for (qsizetype i = 1; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
        const QByteArray &line = lines.at(i);
        if (isBlank(line.at(0))) {
            // A folded line continues the field before it; the head may not begin with one.
            if (count == 0) {
                fail(Verdict::Malformed, Malformation::HeaderLine);
                return false;
            }
            value += ' ' + line.trimmed();
            continue;
        }
        takeField();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isTokenName(line.left(colon))) {
            fail(Verdict::Malformed, Malformation::HeaderLine);
            return false;
        }
        if (++count > MaxHeaderFields) {
            fail(Verdict::TooManyFields);
            return false;
        }
        name = line.left(colon).toLower();
        value = line.mid(colon + 1).trimmed();
    }
    takeField();
    return true;
}

void HttpRequestFramer::takeConnectionOption(const QList<QByteArray> &options)
{
    const bool close = options.contains("close");
    if (m_minorVersion == 0)
        m_connection = !close && options.contains("keep-alive") ? ConnectionOption::KeepAliveAsked
                                                                : ConnectionOption::Close;
    else
        m_connection = close ? ConnectionOption::Close : ConnectionOption::KeepAlive;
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

bool HttpRequestFramer::readLine(const char *data, qint64 size, qint64 *used, bool *complete)
{
    qint64 at = 0;
    while (at < size && data[at] != '\n')
        ++at;
    *complete = at < size;
    *used = *complete ? at + 1 : at;
    m_framingBytes += *used;
    if (m_line.size() + at > kMaxLineBytes) {
        fail(Verdict::Malformed, Malformation::ChunkFraming);
        return false;
    }
    m_line.append(data, qsizetype(at));
    if (m_framingBytes > kMaxFramingBytes) {
        fail(Verdict::BodyTooLarge);
        return false;
    }
    // The library finds the end of a chunk line only at a CR before its LF.
    if (*complete && !m_line.endsWith('\r')) {
        fail(Verdict::Malformed, Malformation::ChunkFraming);
        return false;
    }
    if (*complete)
        m_line.chop(1);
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
            fail(Verdict::Malformed, Malformation::ChunkFraming);
        else
            m_chunkStep = ChunkStep::SizeLine;
        break;
    case ChunkStep::LastLine:
        // The library reads no trailer fields: it takes their first bytes for the line end.
        if (!line.isEmpty())
            fail(Verdict::Malformed, Malformation::ChunkFraming);
        else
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
    const qsizetype semicolon = line.indexOf(';');
    const QByteArray text = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
    if (text.isEmpty()) {
        fail(Verdict::Malformed, Malformation::ChunkFraming);
        return;
    }
    if (text.size() > 15) {
        fail(Verdict::BodyTooLarge);
        return;
    }
    qint64 chunk = 0;
    for (char c : text) {
        const int value = hexDigit(c);
        if (value < 0) {
            fail(Verdict::Malformed, Malformation::ChunkFraming);
            return;
        }
        chunk = chunk * 16 + value;
    }
    if (chunk == 0) {
        m_chunkStep = ChunkStep::LastLine;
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

void HttpRequestFramer::fail(Verdict verdict, Malformation malformation)
{
    m_verdict = verdict;
    m_malformation = malformation;
}

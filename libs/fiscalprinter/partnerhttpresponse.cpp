/*
 * Decides whether the bytes of an HTTP reply received so far form a whole message, and extracts
 * its status and body. parse keeps nothing between calls: the caller passes the full buffer each
 * time, and NeedMore means to call again with more bytes. The closed flag turns a missing
 * remainder of a body into a failure, or, for a body without framing, into its end.
 */
#include "partnerhttpresponse.h"

#include <QList>

namespace QOrvaneFiscalPrinter {

namespace {

// The text is marked by the caller for the screen's translation and reported as written.
PartnerHttpResponse::Result failed(const char* text)
{
    PartnerHttpResponse::Result result;
    result.outcome = PartnerHttpResponse::Failed;
    result.code = 7;
    result.errorText = QString::fromUtf8(text);
    return result;
}

// Decodes a chunked body; false while it is incomplete.
bool decodeChunked(const QByteArray& body, QByteArray* content)
{
    // Walks the chunks from size line to size line. For "4\r\nabcd\r\n0\r\n" the first line end is
    // at 1, the data starts at 3, next is 7 and the following size line starts at 9; its size 0
    // ends the body. On false, content may hold the chunks read before the stop, and the caller
    // drops it.
    qsizetype position = 0;
    for (;;) {
        const qsizetype lineEnd = body.indexOf("\r\n", position);
        if (lineEnd < 0)
            return false;
        QByteArray sizeLine = body.mid(position, lineEnd - position);
        // Anything after a semicolon is a chunk extension and not part of the hexadecimal size.
        const qsizetype extension = sizeLine.indexOf(';');
        if (extension >= 0)
            sizeLine.truncate(extension);
        bool ok = false;
        const qint64 size = sizeLine.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return false;
        if (size == 0)
            return true;
        // A size larger than what can arrive is simply never complete.
        if (size > body.size())
            return false;
        // The size check above also bounds this sum, so a huge announced size cannot overflow it.
        const qsizetype next = lineEnd + 2 + qsizetype(size);
        if (next + 1 >= body.size())
            return false;
        content->append(body.mid(lineEnd + 2, qsizetype(size)));
        if (body.at(next) != '\r' || body.at(next + 1) != '\n')
            return false;
        position = next + 2;
    }
}

} // namespace

PartnerHttpResponse::Result PartnerHttpResponse::parse(const QByteArray& buffer, bool closed)
{
    Result result;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // Result starts as NeedMore, so every plain "return result" before Complete is set asks for
    // more bytes.
    if (headEnd < 0)
        return result;
    const QByteArray head = buffer.left(headEnd);
    const QByteArray body = buffer.mid(headEnd + 4);

    const qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArray statusLine = lineEnd < 0 ? head : head.left(lineEnd);
    // "HTTP/1.1 200 OK" splits into three pieces, of which the second is the status. The reason
    // phrase may be absent.
    const QList<QByteArray> pieces = statusLine.split(' ');
    bool ok = false;
    const int status = pieces.size() >= 2 ? pieces.at(1).toInt(&ok, 10) : 0;
    if (!ok)
        return failed(
            QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raspunsul HTTP Partner nu contine un cod de stare valid."));
    result.status = status;

    // Header names are case-insensitive, hence the lower-case copy. Chunked is tested first
    // because it overrides a Content-Length; the body itself keeps its case.
    const QByteArray lowerHead = head.toLower();
    if (lowerHead.contains("transfer-encoding: chunked")) {
        QByteArray content;
        if (!decodeChunked(body, &content)) {
            if (closed)
                return failed(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                "Corpul chunked al raspunsului HTTP Partner este incomplet."));
            return result;
        }
        result.outcome = Complete;
        result.content = content;
        return result;
    }

    // -1 stands for no usable length, which differs from 0, a complete empty body. The first
    // Content-Length line decides.
    qint64 length = -1;
    for (const QByteArray& rawLine : lowerHead.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith("content-length:"))
            continue;
        bool lengthOk = false;
        const qint64 value = line.mid(line.indexOf(':') + 1).trimmed().toLongLong(&lengthOk, 10);
        if (lengthOk && value >= 0)
            length = value;
        break;
    }
    if (length >= 0) {
        if (body.size() < length) {
            if (closed)
                return failed(
                    QT_TRANSLATE_NOOP("FPCommunicationStatus", "Corpul raspunsului HTTP Partner este incomplet."));
            return result;
        }
        result.outcome = Complete;
        // Bytes beyond the announced length are cut off.
        result.content = body.left(qsizetype(length));
        return result;
    }
    // Without a length, only the close of the connection shows where the body ends.
    if (!closed)
        return result;
    result.outcome = Complete;
    result.content = body;
    return result;
}

} // namespace QOrvaneFiscalPrinter

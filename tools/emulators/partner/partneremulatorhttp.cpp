/*
 * Bytes from the link are gathered until one POST and its body are complete, compared line by line
 * with the exact form expected, and passed to the engine as a command letter and a body. The
 * engine's reply is then wrapped in HTTP and written back, altered when exchange() returns a
 * transport fault. onReceived() gathers, handleRequest() checks and answers, and refuse() handles
 * what does not fit. A connection gets one answer: m_answered stays set until the next peer
 * connects. The recorded requests, the errors and the expected host are guarded by m_mutex; the
 * receive buffer is not.
 */
#include "partneremulatorhttp.h"

#include "emulatorthread.h"
#include "tcplink.h"

#include <QTimer>

namespace {

// A code outside the list, such as 503 from a "status" fault, gets the word "Status", so the
// status line keeps its three parts.
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

PartnerEmulatorHttp::PartnerEmulatorHttp(std::shared_ptr<PartnerEmulatorEngine> engine, QObject *parent)
    : QObject(parent)
    , m_engine(std::move(engine))
{
}

PartnerEmulatorHttp *PartnerEmulatorHttp::createOnTcp(EmulatorThread &thread, std::shared_ptr<PartnerEmulatorEngine> engine,
                                                      quint16 port)
{
    PartnerEmulatorHttp *front = nullptr;
    // The object and its link are created inside the emulator thread, so their slots and timers
    // run there. The lambda writes to a local by reference, which relies on runBlocking()
    // returning only after it has run.
    thread.runBlocking([&] {
        auto *made = new PartnerEmulatorHttp(engine, thread.context());
        if (made->startOnTcp(port))
            front = made;
        else
            delete made;
    });
    return front;
}

bool PartnerEmulatorHttp::startOnTcp(quint16 port)
{
    // The link is a child of this object and goes with it; when listening fails it is deleted at
    // once and m_link is left untouched.
    auto *tcp = new TcpLink(this);
    if (!tcp->listen(port)) {
        delete tcp;
        return false;
    }
    attach(tcp);
    return true;
}

void PartnerEmulatorHttp::attach(EmulatorLink *link)
{
    m_link = link;
    // Only a TcpLink has a port. With another kind of link m_port keeps its value, 0 at first, and
    // the Host header is then expected to end in ":0".
    if (auto *tcp = qobject_cast<TcpLink *>(link))
        m_port = tcp->port();
    connect(link, &EmulatorLink::received, this, &PartnerEmulatorHttp::onReceived);
    connect(link, &EmulatorLink::peerConnected, this, &PartnerEmulatorHttp::onPeerConnected);
}

quint16 PartnerEmulatorHttp::port() const
{
    return m_port;
}

void PartnerEmulatorHttp::setExpectedHost(const QString &host)
{
    QMutexLocker lock(&m_mutex);
    m_expectedHost = host;
}

QStringList PartnerEmulatorHttp::requestErrors() const
{
    QMutexLocker lock(&m_mutex);
    return m_requestErrors;
}

// Requests are recorded before their head is checked, so one refused for its route or headers is
// here too; one refused in onReceived() for its size or length is not.
QList<QByteArray> PartnerEmulatorHttp::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// The route is looked up as one whole, case-sensitive string, so a query string behind the path
// would lead to 404.
QHash<QString, quint8> PartnerEmulatorHttp::routes()
{
    return {{QStringLiteral("/cgi/proc/rapo"), 'A'},      {QStringLiteral("/cgi/proc/subtotal"), 'B'},
            {QStringLiteral("/cgi/proc/customer"), 'C'},  {QStringLiteral("/cgi/proc/discount"), 'D'},
            {QStringLiteral("/cgi/proc/freeline"), 'F'},  {QStringLiteral("/cgi/proc/payment"), 'P'},
            {QStringLiteral("/cgi/proc/printreport"), 'R'}, {QStringLiteral("/cgi/proc/sell"), 'S'},
            {QStringLiteral("/cgi/status"), 'T'},         {QStringLiteral("/cgi/proc/allvoid"), 'V'}};
}

// This is the only place that clears m_answered; without it each connection after the first
// answered one would be ignored.
void PartnerEmulatorHttp::onPeerConnected()
{
    m_buffer.clear();
    m_answered = false;
}

void PartnerEmulatorHttp::onReceived(const QByteArray &bytes)
{
    // The rest of a refused request, or bytes after an answered one, are not looked at.
    if (m_answered)
        return;
    // TCP may deliver a request in any pieces, so the whole buffer is examined again after each
    // one and nothing is taken out before the request is complete.
    m_buffer.append(bytes);
    // The limit covers head and body together: 65536 bytes still pass, 65537 are answered 413.
    if (m_buffer.size() > MaxRequestBytes) {
        refuse(413, QStringLiteral("request too large"));
        return;
    }
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QByteArray head = m_buffer.left(headEnd);
    const QList<QByteArray> lines = head.split('\n');
    // -1 stands for a length that is missing or unreadable. The name must match in case and with
    // its space, 16 characters in all; trimmed() drops the '\r' that splitting at '\n' leaves
    // behind. If the header occurs twice, the last one counts.
    qsizetype length = -1;
    for (const QByteArray &line : lines) {
        if (line.startsWith("Content-Length: ")) {
            bool ok = false;
            length = line.mid(16).trimmed().toLongLong(&ok);
            if (!ok)
                length = -1;
        }
    }
    if (length < 0) {
        refuse(400, QStringLiteral("no readable Content-Length"));
        return;
    }
    const QByteArray body = m_buffer.mid(headEnd + 4);
    if (body.size() < length)
        return;
    // A second request sent behind the first is not queued: any surplus byte makes the whole
    // request a 400.
    if (body.size() > length) {
        refuse(400, QStringLiteral("bytes beyond Content-Length"));
        return;
    }
    // Set before the request is handled, so later bytes are dropped even when a fault such as
    // "silence" or "keepOpen" leaves the connection open.
    m_answered = true;
    const QByteArray raw = m_buffer;
    m_buffer.clear();
    handleRequest(head, body, raw);
}

// The lock is released before anything is sent, so the mutex is not held during link calls. A
// status of 0 or below closes the connection without a reply.
void PartnerEmulatorHttp::refuse(int status, const QString &why)
{
    {
        QMutexLocker lock(&m_mutex);
        m_requestErrors.append(why);
    }
    m_answered = true;
    m_buffer.clear();
    if (status > 0)
        sendReply(status, {});
    else if (m_link)
        m_link->disconnectPeer();
}

void PartnerEmulatorHttp::handleRequest(const QByteArray &head, const QByteArray &body, const QByteArray &raw)
{
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(raw);
    }
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray requestLine = lines.value(0);
    // Splitting at '\n' leaves a '\r' on each line but the last, so the request line must still
    // carry its own.
    if (!requestLine.startsWith("POST ") || !requestLine.endsWith(" HTTP/1.1\r")) {
        refuse(400, QStringLiteral("request line: ") + QString::fromLatin1(requestLine.trimmed()));
        return;
    }
    // 5 is the length of "POST " and 10 that of " HTTP/1.1\r". For "POST /cgi/status HTTP/1.1\r",
    // 26 bytes long, mid(5, 11) gives "/cgi/status".
    const QString route = QString::fromUtf8(requestLine.mid(5, requestLine.size() - 5 - 10));
    QString host;
    {
        QMutexLocker lock(&m_mutex);
        host = m_expectedHost;
    }
    // The last entry has no '\r' because the head was cut in front of the "\r\n\r\n".
    // Content-Length is rebuilt from the body, so a different spelling of the same number, such as
    // "007", is refused.
    const QList<QByteArray> expected = {
        "Host: " + host.toUtf8() + ':' + QByteArray::number(m_port) + '\r',
        "Content-Type: application/json\r",
        "Accept: application/json\r",
        "Connection: close\r",
        "Content-Length: " + QByteArray::number(body.size()),
    };
    // Comparing the counts first keeps lines.at(i + 1) below within the list.
    if (lines.size() != expected.size() + 1) {
        refuse(400, QStringLiteral("%1 header lines instead of %2").arg(lines.size() - 1).arg(expected.size()));
        return;
    }
    for (int i = 0; i < expected.size(); ++i) {
        if (lines.at(i + 1) != expected.at(i)) {
            refuse(400, QStringLiteral("header %1: %2").arg(i + 1).arg(QString::fromUtf8(lines.at(i + 1).trimmed())));
            return;
        }
    }
    const auto table = routes();
    if (!table.contains(route)) {
        refuse(404, QStringLiteral("unknown route ") + route);
        return;
    }
    const quint8 command = table.value(route);
    // HTTP requests carry no sequence number, so -1 is passed in its place here and in the log.
    const PartnerEmulatorEngine::Exchange ex = m_engine->exchange(command, -1, body);
    // Without a fault the kind is empty, matches none of the names below, and the plain reply goes
    // out and closes the connection.
    const QString kind = ex.fault ? ex.fault->kind : QString();
    const QVariantMap args = ex.fault ? ex.fault->args : QVariantMap();
    // The engine's full reply is logged before a transport fault is applied, so the entry does not
    // show what was cut off, added or held back.
    m_engine->logReply(command, -1, ex.reply, ex.attempt, kind);

    if (kind == QLatin1String("silence"))
        return;
    if (kind == QLatin1String("closeBeforeHead")) {
        const int partial = args.value(QStringLiteral("partial"), 0).toInt();
        // left() stops at the end of this 36-byte text, so a larger "partial" sends no more than
        // that. The blank line is missing, so the head is never complete.
        if (partial > 0 && m_link)
            m_link->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n").left(partial));
        if (m_link)
            m_link->disconnectPeer();
        return;
    }
    // The body comes from the fault's arguments; the engine's reply is discarded, although
    // exchange() has already run.
    if (kind == QLatin1String("status")) {
        sendReply(args.value(QStringLiteral("code"), 500).toInt(), args.value(QStringLiteral("body")).toByteArray());
        return;
    }

    QByteArray out;
    // The "split" branch does not use this flag; it closes from its own timer.
    bool close = kind != QLatin1String("keepOpen");
    if (kind == QLatin1String("noStatus")) {
        out = "HTTP/1.1\r\nContent-Length: " + QByteArray::number(ex.reply.size()) + "\r\n\r\n" + ex.reply;
    } else if (kind == QLatin1String("chunked")) {
        out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
            + args.value(QStringLiteral("header"), QByteArray("Transfer-Encoding: chunked")).toByteArray() + "\r\n\r\n";
        QList<int> sizes;
        for (const QVariant &v : args.value(QStringLiteral("sizes")).toList())
            sizes.append(v.toInt());
        // A 10-byte reply with sizes 3 and 4 goes out as pieces of 3, 4 and 3, the last taking all
        // that is left. A size below 1 is raised to 1, because a zero-size chunk would end the
        // body and the loop would not advance. Sizes are written in hex: 26 bytes as "1a".
        qsizetype at = 0;
        for (int i = 0; at < ex.reply.size(); ++i) {
            const qsizetype size = i < sizes.size() ? qMax(1, sizes.at(i)) : ex.reply.size() - at;
            const QByteArray piece = ex.reply.mid(at, size);
            out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            at += piece.size();
        }
        if (args.value(QStringLiteral("final"), true).toBool())
            out += "0\r\n\r\n";
    } else if (kind == QLatin1String("closeDelimited")) {
        out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + ex.reply;
    } else {
        // Content-Length states the size of the full reply, so "truncate" falls short of it and
        // "extraBytes" goes past it. With "keepOpen" the head still announces a close that does
        // not follow.
        out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(ex.reply.size())
            + "\r\nConnection: close\r\n\r\n";
        if (kind == QLatin1String("truncate"))
            out += ex.reply.left(args.value(QStringLiteral("bytes"), int(ex.reply.size() / 2)).toInt());
        else
            out += ex.reply;
        if (kind == QLatin1String("extraBytes"))
            out += args.value(QStringLiteral("bytes"), QByteArray("{\"err\":7}")).toByteArray();
    }

    if (kind == QLatin1String("split")) {
        const qsizetype headSize = out.indexOf("\r\n\r\n") + 4;
        // The default cut lies in the middle of the body: a head of 100 bytes and a reply of 20
        // are cut at 110. The bounds leave at least one byte for each write.
        const int at = qBound(1, args.value(QStringLiteral("at"), int(headSize + ex.reply.size() / 2)).toInt(), int(out.size()) - 1);
        if (m_link)
            m_link->write(out.left(at));
        const QByteArray rest = out.mid(at);
        // The timer fires after this method has returned. The QPointer turns null if the link is
        // deleted meanwhile, and with this object as context the timer is dropped when the front
        // is gone.
        QPointer<EmulatorLink> link = m_link;
        QTimer::singleShot(args.value(QStringLiteral("delayMs"), 50).toInt(), this, [link, rest] {
            if (link) {
                link->write(rest);
                link->disconnectPeer();
            }
        });
        return;
    }
    if (m_link) {
        m_link->write(out);
        if (close)
            m_link->disconnectPeer();
    }
}

// The error answers and the "status" fault go out through here, with a head that is always well
// formed and announces the body's true size.
void PartnerEmulatorHttp::sendReply(int status, const QByteArray &body, bool close)
{
    if (!m_link)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status)
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
    m_link->write(out);
    if (close)
        m_link->disconnectPeer();
}

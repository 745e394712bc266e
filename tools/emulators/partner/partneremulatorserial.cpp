/*
 * Bytes from the link are cut at each 0xC0, and every non-empty stretch is parsed as a request
 * frame. A good frame goes to the engine's exchange(), and the reply is framed with the request's
 * sequence and command bytes unless a fault changes the header, the bytes or the timing. Control
 * runs from onReceived() through handleFrame() to send(), directly or by a timer. m_buffer carries
 * the start of an unfinished frame from one read to the next; it has no lock, so these methods
 * belong on the object's own thread.
 */
#include "partneremulatorserial.h"

#include "emulatorthread.h"
#include "partneremulatorframe.h"
#include "ptylink.h"

#include <QTimer>

PartnerEmulatorSerial::PartnerEmulatorSerial(std::shared_ptr<PartnerEmulatorEngine> engine, QObject *parent)
    : QObject(parent)
    , m_engine(std::move(engine))
{
}

PartnerEmulatorSerial *PartnerEmulatorSerial::createOnPty(EmulatorThread &thread,
                                                          std::shared_ptr<PartnerEmulatorEngine> engine, QString *error)
{
    PartnerEmulatorSerial *front = nullptr;
    // The reason is gathered in a local, so startOnPty() gets a valid pointer even when the caller
    // passed none; the caller's string is written only on failure.
    QString why;
    thread.runBlocking([&] {
        auto *made = new PartnerEmulatorSerial(engine, thread.context());
        if (made->startOnPty(&why))
            front = made;
        else
            delete made;
    });
    if (!front && error)
        *error = why;
    return front;
}

bool PartnerEmulatorSerial::startOnPty(QString *error)
{
    auto *pty = new PtyLink(this);
    if (!pty->open(error)) {
        delete pty;
        return false;
    }
    m_slavePath = pty->slavePath();
    attach(pty);
    return true;
}

void PartnerEmulatorSerial::attach(EmulatorLink *link)
{
    m_link = link;
    // A link handed in from outside gets its path recorded here; if it is not a PtyLink, the path
    // stays as it was.
    if (auto *pty = qobject_cast<PtyLink *>(link))
        m_slavePath = pty->slavePath();
    connect(link, &EmulatorLink::received, this, &PartnerEmulatorSerial::onReceived);
}

QString PartnerEmulatorSerial::slavePath() const
{
    return m_slavePath;
}

void PartnerEmulatorSerial::onReceived(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    qsizetype end;
    // One read may hold several frames or a part of one. From C0 A B C0 C D, the empty stretch
    // before the first C0 is skipped, A B is handled and C D waits for the next read.
    while ((end = m_buffer.indexOf(char(0xC0))) >= 0) {
        const QByteArray body = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (!body.isEmpty())
            handleFrame(body);
    }
    // Checked after the complete frames are taken out, so only the unfinished tail counts and a
    // long read full of whole frames is kept. The log gets its first 64 bytes.
    if (m_buffer.size() > MaxPendingBytes) {
        m_engine->logReply(0, -1, m_buffer.left(64), 0, QStringLiteral("overflow"));
        m_buffer.clear();
    }
}

void PartnerEmulatorSerial::handleFrame(const QByteArray &body)
{
    const PartnerEmulatorFrame::Request request = PartnerEmulatorFrame::parse(body);
    // A bad frame goes into the log directly and never reaches exchange().
    if (!request.ok) {
        FrameLogEntry entry;
        entry.direction = QStringLiteral("rx");
        entry.payload = body;
        entry.note = QStringLiteral("bad frame: ") + request.error;
        m_engine->log().append(entry);
        return;
    }
    const PartnerEmulatorEngine::Exchange ex = m_engine->exchange(request.command, request.sequence, request.payload);
    const QString kind = ex.fault ? ex.fault->kind : QString();
    const QVariantMap args = ex.fault ? ex.fault->args : QVariantMap();
    // Faults change these copies, so the log entries below still carry the request's own values.
    // The quint8 cast wraps 255 to 0.
    quint8 sequence = request.sequence;
    quint8 command = request.command;
    if (kind == QLatin1String("wrongSequence"))
        sequence = quint8(sequence + 1);
    if (kind == QLatin1String("wrongCommand"))
        command = quint8(command + 1);

    QByteArray frame = kind == QLatin1String("badChecksum")
        ? PartnerEmulatorFrame::buildWithBadCheck(sequence, command, ex.reply)
        : PartnerEmulatorFrame::build(sequence, command, ex.reply);

    // Logged with an empty payload because nothing is sent, although the engine has already
    // handled the command.
    if (kind == QLatin1String("silence")) {
        m_engine->logReply(request.command, request.sequence, {}, ex.attempt, kind);
        return;
    }
    if (kind == QLatin1String("closeMaster")) {
        m_engine->logReply(request.command, request.sequence, {}, ex.attempt, kind);
        // Only a PtyLink has a master to close; any other link drops its peer instead.
        if (auto *pty = qobject_cast<PtyLink *>(m_link.data()))
            pty->close();
        else if (m_link)
            m_link->disconnectPeer();
        return;
    }
    if (kind == QLatin1String("badEscape")) {
        // The closing 0xC0 is taken off and put back after the bad pair. In SLIP, 0xDB may be
        // followed only by 0xDC or 0xDD, so 0x41 cannot be decoded.
        frame.chop(1);
        frame.append(char(0xDB)).append(char(0x41)).append(char(0xC0));
    } else if (kind == QLatin1String("noise")) {
        frame.prepend(args.value(QStringLiteral("bytes"), QByteArray("\x01\x02\x03")).toByteArray());
    } else if (kind == QLatin1String("leadingEnd")) {
        frame.prepend(char(0xC0));
    } else if (kind == QLatin1String("joined")) {
        const QByteArray second = args.value(QStringLiteral("second"), QByteArray("{\"err\":0}")).toByteArray();
        // The second frame takes the sequence after the first, as an answer to a following request
        // would.
        frame.append(PartnerEmulatorFrame::build(quint8(sequence + 1), command, second));
    } else if (kind == QLatin1String("raw")) {
        frame = args.value(QStringLiteral("bytes")).toByteArray();
    }
    // The entry holds the engine's payload, not the bytes on the line, so "raw" or "noise" shows
    // only in the note.
    m_engine->logReply(request.command, request.sequence, ex.reply, ex.attempt, kind);

    if (kind == QLatin1String("split")) {
        // A frame of 20 bytes is cut at 10 by default; the bounds keep at least one byte on each
        // side.
        const int at = qBound(1, args.value(QStringLiteral("at"), int(frame.size() / 2)).toInt(), int(frame.size()) - 1);
        const int delay = args.value(QStringLiteral("delayMs"), 50).toInt();
        send(frame.left(at));
        const QByteArray rest = frame.mid(at);
        // With this object as context the timer is dropped if the front is deleted first. Other
        // requests can be handled during the wait, so their replies may go out between the two
        // parts.
        QTimer::singleShot(delay, this, [this, rest] { send(rest); });
        return;
    }
    if (kind == QLatin1String("delay")) {
        QTimer::singleShot(args.value(QStringLiteral("delayMs"), 100).toInt(), this, [this, frame] { send(frame); });
        return;
    }
    send(frame);
}

// m_link turns null when the link is deleted; bytes from a late timer are then dropped.
void PartnerEmulatorSerial::send(const QByteArray &bytes)
{
    if (m_link)
        m_link->write(bytes);
}

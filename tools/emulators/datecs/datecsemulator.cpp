/*
 * Turns the bytes arriving on a link into request frames, runs them on a simulated device and
 * sends back replies that scripted faults can delay, damage or withhold. Bytes pass from
 * onReceived through feed to handleFrame, which picks a fault, repeats the cached reply or
 * executes the command, and hands the result to sendReply and sendAt. Assembly, the reply cache
 * and timed sends belong to the emulator's own thread, while m_mutex guards the device state,
 * counters and violations that other threads read. A generation number ties timed output to the
 * request it answers: advancing it silences what is still waiting.
 */
#include "datecsemulator.h"

#include "datecsemulatorframe.h"
#include "emulatorlink.h"
#include "emulatorthread.h"
#include "ptylink.h"
#include "tcplink.h"

#include <QThread>
#include <QTimer>

namespace {

using Frame = DatecsEmulatorFrame;

// One row of the table that commandName and commandCode search in opposite directions.
struct CommandName
{
    int code;
    const char *name;
};

// Names only: a code without a row still reaches the device and is logged and scripted under its
// hex spelling.
constexpr CommandName commandNames[] = {
    {0x21, "CLEAR_DISPLAY"},
    {0x23, "DISPLAY_LOWER_LINE"},
    {0x26, "OPEN_NONFISCAL_RECEIPT"},
    {0x27, "CLOSE_NONFISCAL_RECEIPT"},
    {0x2A, "PRINT_NONFISCAL_TEXT"},
    {0x2F, "DISPLAY_UPPER_LINE"},
    {0x30, "OPEN_FISCAL_RECEIPT"},
    {0x31, "REGISTER_SALE"},
    {0x32, "READ_VAT_RATES"},
    {0x33, "SUBTOTAL"},
    {0x35, "PAYMENT_TOTAL"},
    {0x36, "PRINT_FISCAL_TEXT"},
    {0x38, "CLOSE_FISCAL_RECEIPT"},
    {0x3C, "CANCEL_FISCAL_RECEIPT"},
    {0x45, "DAILY_REPORT"},
    {0x46, "CASH_IN_OUT"},
    {0x4A, "READ_STATUS"},
    {0x54, "PRINT_BARCODE"},
    {0x5A, "DIAGNOSTIC_INFO"},
    {0x5E, "FISCAL_MEMORY_REPORT_BY_DATE"},
    {0xCA, "LOGO"},
    {0xFF, "PROGRAMMING"},
};

constexpr int logoCommand = 0xCA;
// Or-ed into the first status byte when the device reports a command as unknown.
constexpr int unknownCommandBit = 0x02;
// A request that stops arriving for this long is thrown away, as the printer's own receiver does.
constexpr int requestGapMs = 500;
constexpr int synIntervalMs = 100;

// Writes the checksum again after a byte of the reply was changed on purpose.
void resum(QByteArray &f)
{
    // The checksum covers index 1 up to and including the postamble at l - 6, which is l - 6
    // bytes. Its four characters sit at l - 5 to l - 2, before the terminator. The preamble and
    // terminator are outside it, so changing those needs no new checksum.
    const qsizetype l = f.size();
    const QByteArray bcc = Frame::nibbles(Frame::checksum(QByteArrayView(f).sliced(1, l - 6)));
    f.replace(l - 5, 4, bcc);
}

// Breaks one property of a sound reply and keeps the rest valid, so that a driver's check for that
// property is the one exercised. Changes inside the summed range are followed by resum; the seq,
// cmd and status-count kinds build a whole new frame instead. The data argument must be the DATA
// really held in sound, because the separator's position is computed from its length. An unlisted
// kind returns the reply unchanged.
QByteArray corrupt(const QByteArray &sound, const QString &kind, int seq, int cmd, const QByteArray &data,
                   const QByteArray &status)
{
    QByteArray f = sound;
    const qsizetype l = f.size();
    // The shortest reply is 23 bytes: 16 of framing, one separator and six status bytes. Keeping
    // 22 therefore falls below it for either status size.
    if (kind == QLatin1String("short"))
        return f.left(22);
    if (kind == QLatin1String("no-preamble")) {
        f[0] = 0x02;
    } else if (kind == QLatin1String("no-terminator")) {
        f[l - 1] = 0x00;
    } else if (kind == QLatin1String("no-postamble")) {
        f[l - 6] = 0x06;
        resum(f);
    } else if (kind == QLatin1String("bad-nibble")) {
        // Index 6 is the first of the four CMD characters, after the preamble, four LEN characters
        // and SEQ.
        f[6] = 0x40;
        resum(f);
    } else if (kind == QLatin1String("cmd-too-big")) {
        // 0x100 is the first value that no longer fits a one-byte command code.
        f.replace(6, 4, Frame::nibbles(0x100));
        resum(f);
    } else if (kind == QLatin1String("bad-len")) {
        f.replace(1, 4, Frame::nibbles(quint16(Frame::readNibbles(QByteArrayView(f).sliced(1, 4)) + 1)));
        resum(f);
    } else if (kind == QLatin1String("bad-seq")) {
        // Steps to the next sequence number and wraps at the top of the range: 0x41 becomes 0x42,
        // 0x7F becomes 0x20.
        return Frame::reply(seq >= 0x7F ? 0x20 : seq + 1, cmd, data, status);
    } else if (kind == QLatin1String("bad-cmd")) {
        return Frame::reply(seq, (cmd + 1) & 0xFF, data, status);
    } else if (kind == QLatin1String("no-status-separator")) {
        // DATA starts at index 10, so the separator follows at 10 plus its length; with empty DATA
        // it is byte 10 itself.
        f[10 + data.size()] = 0x06;
        resum(f);
    } else if (kind == QLatin1String("bad-status-count")) {
        // One extra status byte makes 7 or 9, and the frame is built anew so that LEN and checksum
        // agree with it.
        return Frame::reply(seq, cmd, data, status + char(0x80));
    } else if (kind == QLatin1String("bad-bcc")) {
        // Changes the last checksum character to one that is sure to differ; calling resum here
        // would undo the fault.
        f[l - 2] = char(f[l - 2] == '0' ? '1' : '0');
    }
    return f;
}

// DATA and status bytes of a reply this emulator built (6 or 8 status bytes).
void splitReply(const QByteArray &reply, QByteArray *data, QByteArray *status)
{
    const qsizetype l = reply.size();
    // Counts back from the end: six bytes of postamble, checksum and terminator, then the status
    // bytes, then the separator. For a 23-byte reply, trying 8 gives index 8, inside the header
    // and rejected by the lower bound of 10; trying 6 gives index 10, so DATA is empty. If neither
    // fits, the outputs stay untouched.
    for (int count : {8, 6}) {
        const qsizetype sep = l - 6 - count - 1;
        if (sep >= 10 && reply.at(sep) == Frame::statusSeparator) {
            *data = reply.mid(10, sep - 10);
            *status = reply.mid(sep + 1, count);
            return;
        }
    }
}

// Kinds listed here are the ones corrupt handles. A new kind has to be added in both places, or
// handleFrame will send the sound reply under that kind's name.
bool isMalformedKind(const QString &kind)
{
    static const QStringList kinds = {
        QStringLiteral("short"), QStringLiteral("no-preamble"), QStringLiteral("no-terminator"),
        QStringLiteral("no-postamble"), QStringLiteral("bad-nibble"), QStringLiteral("cmd-too-big"),
        QStringLiteral("bad-len"), QStringLiteral("bad-seq"), QStringLiteral("bad-cmd"),
        QStringLiteral("no-status-separator"), QStringLiteral("bad-status-count"), QStringLiteral("bad-bcc"),
    };
    return kinds.contains(kind);
}

// Field 1 of a LOGO piece reply is the running checksum; a wrong one tests the driver's comparison.
QByteArray wrongLogoChecksum(const QByteArray &data)
{
    QList<QByteArray> fields = data.split('\t');
    bool ok = false;
    // Needs at least three tab-separated fields with a hexadecimal second one, so a short error
    // reply passes through unchanged. For example, fields 0, 1F and an empty one come back as 0,
    // 20 and an empty one.
    const quint32 sum = fields.size() > 2 ? fields.at(1).toUInt(&ok, 16) : 0;
    if (!ok)
        return data;
    fields[1] = QByteArray::number(sum + 1, 16).toUpper();
    return fields.join('\t');
}

} // namespace

// A null link is accepted: nothing is connected then, and later writes are skipped because m_link
// is tested before use.
DatecsEmulator::DatecsEmulator(EmulatorLink *link, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_gapTimer(new QTimer(this))
{
    m_clock.start();
    m_gapTimer->setSingleShot(true);
    m_gapTimer->setInterval(requestGapMs);
    // Fires only when no byte has arrived for the whole interval, since feed restarts the timer on
    // each byte of a frame. The partial request is recorded before resetAssembler empties m_rx. No
    // NAK is sent for it.
    connect(m_gapTimer, &QTimer::timeout, this, [this] {
        if (!m_rx.isEmpty())
            recordViolation(QStringLiteral("incomplete-frame"), m_rx, QStringLiteral("request stopped arriving"));
        resetAssembler();
    });
    if (link) {
        connect(link, &EmulatorLink::received, this, &DatecsEmulator::onReceived);
        connect(link, &EmulatorLink::peerDisconnected, this, &DatecsEmulator::onPeerDisconnected);
    }
}

DatecsEmulator::~DatecsEmulator() = default;

DatecsEmulator *DatecsEmulator::startOnPty(EmulatorThread &thread, QString *slavePath, QString *error)
{
    thread.start();
    DatecsEmulator *emulator = nullptr;
    // The link and emulator are created inside the thread so that their timers and notifiers
    // belong to it. The lambda fills locals by reference and they are read right afterwards, which
    // relies on runBlocking returning only once the work is done.
    thread.runBlocking([&] {
        auto *link = new PtyLink(thread.context());
        QString why;
        if (!link->open(&why)) {
            if (error)
                *error = why;
            // On failure the link is removed at once instead of staying with its parent, the
            // thread's context; the thread itself keeps running.
            delete link;
            return;
        }
        if (slavePath)
            *slavePath = link->slavePath();
        emulator = new DatecsEmulator(link, thread.context());
    });
    return emulator;
}

DatecsEmulator *DatecsEmulator::startOnTcp(EmulatorThread &thread, quint16 *port, quint16 wanted, QString *error)
{
    thread.start();
    DatecsEmulator *emulator = nullptr;
    thread.runBlocking([&] {
        auto *link = new TcpLink(thread.context());
        if (!link->listen(wanted)) {
            if (error)
                *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(wanted);
            delete link;
            return;
        }
        // Read back from the link because a wanted port of 0 lets the system choose the number.
        if (port)
            *port = link->port();
        emulator = new DatecsEmulator(link, thread.context());
    });
    return emulator;
}

// Known codes give their table name, others two lower-case hex digits, so 0x4B becomes "0x4b".
// handleFrame asks the fault script for this exact spelling.
QString DatecsEmulator::commandName(int code)
{
    for (const CommandName &c : commandNames) {
        if (c.code == code)
            return QLatin1String(c.name);
    }
    return QStringLiteral("0x%1").arg(code & 0xFF, 2, 16, QLatin1Char('0'));
}

int DatecsEmulator::commandCode(const QString &name)
{
    for (const CommandName &c : commandNames) {
        if (name == QLatin1String(c.name))
            return c.code;
    }
    // Accepts the hex form for known codes too, so "0x4A" and "READ_STATUS" both give 0x4A.
    // Malformed hex or a value above 0xFF yields -1.
    if (name.startsWith(QLatin1String("0x"))) {
        bool ok = false;
        const int code = name.mid(2).toInt(&ok, 16);
        if (ok && code >= 0 && code <= 0xFF)
            return code;
    }
    return -1;
}

void DatecsEmulator::setStatusByteCount(int count)
{
    QMutexLocker lock(&m_mutex);
    // Any count other than 6 selects 8. Replies already cached keep the size they were built with.
    m_statusBytes = count == 6 ? 6 : 8;
}

int DatecsEmulator::statusByteCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_statusBytes;
}

void DatecsEmulator::setBusyTime(const QString &command, int ms)
{
    QMutexLocker lock(&m_mutex);
    // Stored by code, so either spelling of a command works here. Negative times become 0, which
    // means an immediate answer.
    m_busyMs.insert(commandCode(command), qMax(0, ms));
}

void DatecsEmulator::setFault(const QString &command, int attempt, const QString &kind, const QVariantMap &args)
{
    m_faults.add(command, attempt, {kind, args});
}

void DatecsEmulator::setFault(const QString &command, int attempt, const EmulatorFault &fault)
{
    m_faults.add(command, attempt, fault);
}

void DatecsEmulator::clearFaults()
{
    m_faults.clear();
}

void DatecsEmulator::setPaperOutAt(int nthReceiptCommand, PaperOutMode mode)
{
    QMutexLocker lock(&m_mutex);
    // Only arms the countdown; paper that is already out stays out. A zero or negative n is stored
    // as 0, the value loadPaper uses to disarm it.
    m_device.paperOutCountdown = qMax(0, nthReceiptCommand);
    m_device.paperOutExecutes = mode == PaperOutMode::ExecuteThenFlag;
}

void DatecsEmulator::loadPaper()
{
    QMutexLocker lock(&m_mutex);
    m_device.state.paperOut = false;
    m_device.paperOutCountdown = 0;
}

void DatecsEmulator::setCoverOpen(bool open)
{
    QMutexLocker lock(&m_mutex);
    m_device.state.coverOpen = open;
}

// Runs work on the emulator's thread and returns when it has finished, so callers may capture
// locals by reference. A blocking queued call from that same thread would deadlock, hence the
// direct call. From elsewhere the emulator's event loop must be running, and the caller must not
// hold m_mutex, which that thread may need first.
void DatecsEmulator::runOnOwnThread(const std::function<void()> &work)
{
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void DatecsEmulator::setRefuseConnections(bool refuse)
{
    runOnOwnThread([this, refuse] {
        // The cast gives null for a pseudo-terminal link and for a link already destroyed, so both
        // cases do nothing.
        if (auto *tcp = qobject_cast<TcpLink *>(m_link.data()))
            tcp->setRefuseConnections(refuse);
    });
}

void DatecsEmulator::dropConnection()
{
    runOnOwnThread([this] {
        if (m_link)
            m_link->disconnectPeer();
    });
}

QString DatecsEmulator::replacePseudoTerminal()
{
    QString path;
    runOnOwnThread([this, &path] {
        auto *pty = qobject_cast<PtyLink *>(m_link.data());
        if (!pty)
            return;
        pty->close();
        // Drops a half-received request and cancels timed replies, so that nothing meant for the
        // old terminal is written to the new one. The reply cache survives, and a driver that
        // reopens and resends still gets its repeat.
        onPeerDisconnected();
        if (pty->open())
            path = pty->slavePath();
    });
    return path;
}

DatecsEmulatorState DatecsEmulator::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_device.state;
}

void DatecsEmulator::setState(const DatecsEmulatorState &state)
{
    QMutexLocker lock(&m_mutex);
    // Replaces the state as a whole, but a countdown armed by setPaperOutAt lives outside it and
    // keeps running.
    m_device.state = state;
}

QByteArray DatecsEmulator::logo() const
{
    QMutexLocker lock(&m_mutex);
    return m_device.state.logo;
}

QList<DatecsEmulatorReceipt> DatecsEmulator::receipts() const
{
    QMutexLocker lock(&m_mutex);
    return m_device.state.receipts;
}

int DatecsEmulator::executionCount(const QString &command) const
{
    QMutexLocker lock(&m_mutex);
    // A name that is unknown or has not been executed gives 0.
    return m_executions.value(commandCode(command));
}

QHash<QString, int> DatecsEmulator::executionCounts() const
{
    QMutexLocker lock(&m_mutex);
    QHash<QString, int> out;
    for (auto it = m_executions.cbegin(); it != m_executions.cend(); ++it)
        out.insert(commandName(it.key()), it.value());
    return out;
}

int DatecsEmulator::cachedReplies() const
{
    QMutexLocker lock(&m_mutex);
    return m_cached;
}

QList<FrameLogEntry> DatecsEmulator::frameLog() const
{
    return m_log.entries();
}

int DatecsEmulator::receivedCount(const QString &command) const
{
    return m_log.count(command, QStringLiteral("rx"));
}

QList<DatecsViolation> DatecsEmulator::violations() const
{
    QMutexLocker lock(&m_mutex);
    return m_violations;
}

void DatecsEmulator::clearLog()
{
    // The reply cache and the per-command frame numbers are left alone. After three new
    // REGISTER_SALE frames and a clearLog, the next new one still matches "REGISTER_SALE#4".
    m_log.clear();
    QMutexLocker lock(&m_mutex);
    m_violations.clear();
    // Violation times are measured from this moment on.
    m_clock.restart();
    m_executions.clear();
    m_cached = 0;
}

void DatecsEmulator::onReceived(const QByteArray &bytes)
{
    // Working byte by byte makes chunk borders irrelevant: a frame may come in pieces, and one
    // chunk may hold several frames.
    for (char b : bytes)
        feed(b);
}

void DatecsEmulator::onPeerDisconnected()
{
    // The printer keeps its last reply across a reconnect, so a resent frame still finds it.
    ++m_generation;
    resetAssembler();
}

// Returns to waiting for a preamble. An m_expected of -1 means that the length of the current
// frame is not known yet.
void DatecsEmulator::resetAssembler()
{
    m_gapTimer->stop();
    m_rx.clear();
    m_expected = -1;
}

// Collects one frame. An empty m_rx means no frame has begun; the first five bytes give the
// length, and the frame is handled when that many bytes are in. After a refusal at the fifth byte,
// the rest of that request is skipped as noise until a preamble value turns up.
void DatecsEmulator::feed(char byte)
{
    if (m_rx.isEmpty()) {
        // Anything before a preamble is line noise to the printer.
        if (byte != Frame::preamble)
            return;
        m_rx.append(byte);
        m_gapTimer->start();
        return;
    }
    m_rx.append(byte);
    m_gapTimer->start();
    if (m_rx.size() == 5) {
        const int len = Frame::readNibbles(QByteArrayView(m_rx).sliced(1, 4));
        if (len < 0) {
            refuseFrame(QStringLiteral("bad-nibble"), m_rx, QStringLiteral("LEN is not four nibble characters"));
            return;
        }
        // LEN is offset by 0x20 and counts itself, SEQ, CMD, DATA and the postamble. With no DATA
        // that is 4 + 1 + 4 + 1 = 10, so 42. The frame on the wire adds the preamble, four
        // checksum characters and the terminator: 42 - 32 + 6 = 16 bytes.
        if (len < 42) {
            refuseFrame(QStringLiteral("bad-len"), m_rx, QStringLiteral("LEN %1 is below the empty frame").arg(len));
            return;
        }
        // A LEN beyond one byte announces more DATA than a request may carry; read it whole, then refuse.
        m_expected = qMin(len - 0x20 + 6, 4096);
    }
    if (m_expected > 0 && m_rx.size() >= m_expected) {
        // Copied first because resetAssembler empties m_rx, and reset before handling so that the
        // next byte starts a new frame.
        const QByteArray frame = m_rx;
        resetAssembler();
        handleFrame(frame);
    }
}

// Must be called without m_mutex held, since it takes the lock itself. The inner block releases it
// before the signal, so a directly connected slot can call violations() without deadlocking.
void DatecsEmulator::recordViolation(const QString &kind, const QByteArray &frame, const QString &detail)
{
    {
        QMutexLocker lock(&m_mutex);
        DatecsViolation v;
        v.elapsedMs = m_clock.elapsed();
        v.kind = kind;
        v.frame = frame;
        v.detail = detail;
        m_violations.append(v);
    }
    m_log.append({0, QStringLiteral("rx"), QString(), -1, frame, 0, QStringLiteral("violation ") + kind});
    emit violationRecorded(kind);
}

// Answers NAK and cancels output still timed for an earlier request. The last request, its attempt
// count and the reply cache are untouched, so a damaged copy between two good ones does not count
// as an attempt.
void DatecsEmulator::refuseFrame(const QString &kind, const QByteArray &frame, const QString &detail)
{
    resetAssembler();
    recordViolation(kind, frame, detail);
    ++m_generation;
    sendAt(0, QByteArray(1, Frame::nak), QString(), -1, 0, {}, QStringLiteral("nak ") + kind);
}

// Picks at most one fault, the most specific first. For the third new sale frame it tries
// "REGISTER_SALE#3", then "REGISTER_SALE", then "*".
std::optional<EmulatorFault> DatecsEmulator::faultFor(const QString &command, int frameIndex, int attempt)
{
    if (auto f = m_faults.take(command + QLatin1Char('#') + QString::number(frameIndex), attempt))
        return f;
    if (auto f = m_faults.take(command, attempt))
        return f;
    return m_faults.take(QStringLiteral("*"), attempt);
}

void DatecsEmulator::handleFrame(const QByteArray &frame)
{
    const Frame::Request request = Frame::parseRequest(frame);
    switch (request.check) {
    case Frame::RequestCheck::Ok:
        break;
    case Frame::RequestCheck::BadNibble:
        refuseFrame(QStringLiteral("bad-nibble"), frame, QStringLiteral("LEN, CMD or BCC is not made of nibble characters"));
        return;
    case Frame::RequestCheck::BadLen:
        refuseFrame(QStringLiteral("bad-len"), frame, QStringLiteral("LEN does not match the frame"));
        return;
    case Frame::RequestCheck::DataTooLong:
        refuseFrame(QStringLiteral("data-too-long"), frame, QStringLiteral("more than 213 DATA bytes"));
        return;
    case Frame::RequestCheck::NoPostamble:
        refuseFrame(QStringLiteral("no-postamble"), frame, QStringLiteral("no 0x05 before the BCC"));
        return;
    case Frame::RequestCheck::BadBcc:
        refuseFrame(QStringLiteral("bad-bcc"), frame, QStringLiteral("BCC does not match"));
        return;
    }

    // The host speaks again: whatever was still to be sent for an older request is dropped.
    ++m_generation;
    const int seq = request.sequence;
    const int cmd = request.command;
    const QString name = commandName(cmd);
    // A retransmission is recognised by the whole frame being identical, SEQ and checksum
    // included. Any difference starts again at attempt 1.
    const int attempt = frame == m_lastRequest ? m_lastAttempt + 1 : 1;
    m_lastRequest = frame;
    m_lastAttempt = attempt;
    // Repeats do not advance the number, so a "NAME#n" fault keeps matching every attempt of the
    // same frame.
    if (attempt == 1)
        ++m_framesPerCommand[cmd];
    const int frameIndex = m_framesPerCommand.value(cmd);

    m_log.append({0, QStringLiteral("rx"), name, seq, request.data, attempt, {}});
    emit requestReceived(name, seq, attempt);
    // Only noted: the request is still carried out and answered.
    if (seq < 0x20 || seq > 0x7F)
        recordViolation(QStringLiteral("bad-seq-range"), frame, QStringLiteral("SEQ 0x%1 outside 0x20-0x7F").arg(seq, 2, 16, QLatin1Char('0')));

    const std::optional<EmulatorFault> fault = faultFor(name, frameIndex, attempt);
    const QString kind = fault ? fault->kind : QString();
    const bool executeFirst = fault && fault->args.value(QStringLiteral("execute")).toBool();

    // This and the next two exits come before the cache is consulted or changed. A retry of a
    // command that was new here therefore executes it for the first time.
    if (kind == QLatin1String("nak")) {
        sendAt(0, QByteArray(1, Frame::nak), name, seq, attempt, {}, QStringLiteral("nak"));
        return;
    }
    if (kind == QLatin1String("silence") && !executeFirst) {
        logTx(name, seq, attempt, {}, QStringLiteral("silence"));
        return;
    }
    if (kind == QLatin1String("drop") && !executeFirst) {
        logTx(name, seq, attempt, {}, QStringLiteral("drop"));
        if (m_link)
            m_link->disconnectPeer();
        return;
    }

    QByteArray reply;
    QByteArray data;
    int busyMs = 0;
    // Matches on SEQ and command alone, without comparing DATA. The same SEQ with another command
    // is treated as new work.
    const bool cached = seq == m_lastSeq && cmd == m_lastCmd && !m_lastReply.isEmpty();
    if (cached) {
        // The host did not get the reply: the printer repeats it and does not run the command again.
        reply = m_lastReply;
        QMutexLocker lock(&m_mutex);
        ++m_cached;
    } else {
        QByteArray status;
        bool unknown = false;
        {
            // One lock spans execution, status and busy time, so another thread sees the device
            // either before or after a command. The unknown flag is carried out of the block
            // because recordViolation takes the same mutex.
            QMutexLocker lock(&m_mutex);
            DatecsEmulatorDevice::Result result;
            if (kind == QLatin1String("device-error")
                || (kind == QLatin1String("data") && !fault->args.value(QStringLiteral("execute"), true).toBool())) {
                // The device is not run here and m_executions stays as it was; the DATA is just
                // the code and a tab, by default "-111000" and a tab.
                result.data = QByteArray::number(fault->args.value(QStringLiteral("code"), -111000).toInt()) + '\t';
            } else {
                // A paper-out fault empties the roll before the command, or just after it.
                const bool paperOutFault = kind == QLatin1String("paper-out");
                const bool paperOutAfter = paperOutFault && fault->args.value(QStringLiteral("execute")).toBool();
                if (paperOutFault && !paperOutAfter)
                    m_device.state.paperOut = true;
                result = m_device.execute(cmd, request.data);
                if (result.executed)
                    ++m_executions[cmd];
                if (paperOutAfter)
                    m_device.state.paperOut = true;
            }
            if (kind == QLatin1String("data"))
                result.data = fault->args.value(QStringLiteral("data")).toByteArray();
            // Read after execution and after a late paper-out, so the reply shows the state the
            // command left behind.
            status = m_device.statusBytes(m_statusBytes);
            if (result.unknown)
                status[0] = char(status[0] | unknownCommandBit);
            if (kind == QLatin1String("status-bits")) {
                const int at = fault->args.value(QStringLiteral("byte")).toInt();
                // A byte index outside the status is ignored. The mask can only set bits, not
                // clear them.
                if (at >= 0 && at < status.size())
                    status[at] = char(status[at] | fault->args.value(QStringLiteral("mask")).toInt());
            }
            if (kind == QLatin1String("logo-checksum") && cmd == logoCommand)
                result.data = wrongLogoChecksum(result.data);
            unknown = result.unknown;
            data = result.data;
            busyMs = m_busyMs.value(cmd);
        }
        if (unknown)
            recordViolation(QStringLiteral("unknown-command"), frame, QStringLiteral("command 0x%1").arg(cmd, 2, 16, QLatin1Char('0')));
        // Changes made by the data, status-bits and logo-checksum faults are part of this frame,
        // so a cached repeat carries them again.
        reply = Frame::reply(seq, cmd, data, status);
        if (isMalformedKind(kind)) {
            // The printer did the work and keeps the sound reply; only the copy on the wire is broken.
            m_previousReply = m_lastReply;
            m_lastReply = reply;
            m_lastSeq = seq;
            m_lastCmd = cmd;
            const QByteArray broken = corrupt(reply, kind, seq, cmd, data, status);
            // Sent at once, without the SYN bytes that a configured busy time would otherwise
            // produce.
            sendAt(0, broken, name, seq, attempt, data, kind);
            return;
        }
        m_previousReply = m_lastReply;
        m_lastReply = reply;
        m_lastSeq = seq;
        m_lastCmd = cmd;
    }
    QByteArray status;
    // A cached reply arrives here without its DATA, which is recovered from the frame for the log
    // and for corrupt.
    if (data.isEmpty())
        splitReply(reply, &data, &status);
    // Reached only for a cached repeat, since a newly executed command with such a fault has
    // already returned.
    if (isMalformedKind(kind)) {
        sendAt(0, corrupt(reply, kind, seq, cmd, data, status), name, seq, attempt, data, kind);
        return;
    }
    sendReply(name, seq, attempt, reply, data, fault, busyMs, cached);
}

// Lays the answer out on a timeline: at is the delay in milliseconds at which the next bytes
// leave, counted from now. Silence and drop arrive here only once the reply is cached, so just the
// sending is left out.
void DatecsEmulator::sendReply(const QString &command, int sequence, int attempt, const QByteArray &reply,
                               const QByteArray &data, const std::optional<EmulatorFault> &fault, int busyMs,
                               bool cached)
{
    const QString kind = fault ? fault->kind : QString();
    const QVariantMap args = fault ? fault->args : QVariantMap();
    if (kind == QLatin1String("silence")) {
        logTx(command, sequence, attempt, data, QStringLiteral("silence after execution"));
        return;
    }
    if (kind == QLatin1String("drop")) {
        logTx(command, sequence, attempt, data, QStringLiteral("drop after execution"));
        if (m_link)
            m_link->disconnectPeer();
        return;
    }

    int at = 0;
    int synFor = busyMs;
    int synEvery = synIntervalMs;
    if (kind == QLatin1String("syn")) {
        synFor = args.value(QStringLiteral("durationMs"), 1000).toInt();
        // An interval of at least 1 keeps the loop below moving forward.
        synEvery = qMax(1, args.value(QStringLiteral("intervalMs"), synIntervalMs).toInt());
    }
    for (; at < synFor; at += synEvery)
        sendAt(at, QByteArray(1, Frame::syn), command, sequence, attempt, {}, QStringLiteral("syn"));
    // The loop may step past the end. A busy time of 250 sends SYN at 0, 100 and 200 and leaves at
    // on 300; the answer is due at 250.
    if (synFor > 0)
        at = synFor;

    // The explicit length is needed because the default begins with a zero byte, which would
    // otherwise end the string.
    const QByteArray stray = args.value(QStringLiteral("bytes"), QByteArray("\x00\x7f\xff", 3)).toByteArray();
    const bool strayAfter = args.value(QStringLiteral("after")).toBool();
    if (kind == QLatin1String("stray") && !strayAfter)
        sendAt(at, stray, command, sequence, attempt, {}, QStringLiteral("stray"));
    // Nothing extra is sent until two commands have been executed, as there is no earlier reply
    // before that.
    if (kind == QLatin1String("late-duplicate") && !m_previousReply.isEmpty()) {
        sendAt(at, m_previousReply, command, sequence, attempt, {}, QStringLiteral("late-duplicate"));
        at += args.value(QStringLiteral("delayMs"), 0).toInt();
    }
    if (kind == QLatin1String("split")) {
        const int pieces = qBound(2, args.value(QStringLiteral("pieces"), 3).toInt(), int(reply.size()));
        const int gap = args.value(QStringLiteral("gapMs"), 100).toInt();
        // Rounded up so that no tail is left over: a 25-byte reply in 3 pieces gives a step of 9,
        // so 9, 9 and 7 bytes, by default at 0, 100 and 200 ms. The DATA is logged with the first
        // piece only.
        const qsizetype step = (reply.size() + pieces - 1) / pieces;
        for (qsizetype from = 0; from < reply.size(); from += step, at += gap)
            sendAt(at, reply.mid(from, step), command, sequence, attempt, from == 0 ? data : QByteArray(),
                   QStringLiteral("split"));
        return;
    }
    // A fault's name takes precedence in the log; "cached" appears only for a repeat without a
    // fault.
    sendAt(at, reply, command, sequence, attempt, data, kind.isEmpty() && cached ? QStringLiteral("cached") : kind);
    if (kind == QLatin1String("stray") && strayAfter)
        sendAt(at, stray, command, sequence, attempt, {}, QStringLiteral("stray"));
}

void DatecsEmulator::sendAt(int delayMs, const QByteArray &bytes, const QString &command, int sequence, int attempt,
                            const QByteArray &payload, const QString &note)
{
    // Logged before it is written, so that whoever has read the bytes finds them in the log.
    if (delayMs <= 0) {
        logTx(command, sequence, attempt, payload, note);
        if (m_link)
            m_link->write(bytes);
        return;
    }
    // The value is fixed when the send is scheduled and compared when the timer fires. A new
    // request, a refusal or a lost peer in between has advanced it, and the bytes are then neither
    // written nor logged.
    const quint64 generation = m_generation;
    QTimer::singleShot(delayMs, this, [=, this] {
        if (generation != m_generation)
            return;
        logTx(command, sequence, attempt, payload, note);
        if (m_link)
            m_link->write(bytes);
    });
}

// The payload is the DATA before any damage to the frame, so a deliberately broken reply is logged
// with its sound content.
void DatecsEmulator::logTx(const QString &command, int sequence, int attempt, const QByteArray &payload, const QString &note)
{
    m_log.append({0, QStringLiteral("tx"), command, sequence, payload, attempt, note});
}

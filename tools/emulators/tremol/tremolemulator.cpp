/*
 * Bytes from a pseudo-terminal or TCP link are sorted into pings, frames and, while a LAN password
 * is owed, password lines; each gets a reply that a scripted fault may replace, spoil or delay.
 * onReceived() splits the stream for handlePing(), handleFrame() and handleLockedBytes(), which
 * answer through send() and writeNow(). Breaches of the protocol are collected as violations and
 * do not stop the emulator. m_mutex guards the device, the counters and the receive buffer.
 * onReceived() holds it for its whole run, and violation() takes it again inside, so it has to be
 * a recursive mutex.
 */
#include "tremolemulator.h"

#include "emulatorthread.h"
#include "ptylink.h"
#include "tcplink.h"
#include "tremolemulatorframe.h"
#include "tremolemulatortext.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>


namespace {

// Apart from kStx, which starts a frame, and kLf, which ends a password line, these are sent or
// received as single bytes outside any frame.
constexpr char kPing = 0x09;
constexpr char kStx = 0x02;
constexpr char kLf = 0x0A;
constexpr char kNak = 0x15;
constexpr char kReady = 0x40;
constexpr char kBusy = 0x41;
constexpr char kAskPassword = 0x50;
constexpr char kWrongPassword = 0x70;
// While the link is locked, 256 bytes may wait for a line feed; at 257 they are dropped.
constexpr int kMaxPasswordLine = 256;

struct CommandName
{
    int code;
    const char *name;
};

// The names are the keys for faults, counters and log entries, so renaming one breaks scripts that
// use it. RAW_LINE stands for a password line, which arrives without a frame or command byte.
constexpr CommandName kCommands[] = {
    {0x09, "PING"},
    {0x20, "READ_STATUS"},
    {0x21, "READ_MODEL"},
    {0x2B, "PAPER_FEED"},
    {0x2E, "OPEN_NONFISCAL_RECEIPT"},
    {0x2F, "CLOSE_NONFISCAL_RECEIPT"},
    {0x30, "OPEN_FISCAL_RECEIPT"},
    {0x31, "REGISTER_SALE"},
    {0x33, "SUBTOTAL"},
    {0x35, "PAYMENT"},
    {0x37, "PRINT_TEXT"},
    {0x38, "CLOSE_FISCAL_RECEIPT"},
    {0x39, "CANCEL_FISCAL_RECEIPT"},
    {0x3B, "CASH_IN_OUT"},
    {0x51, "PRINT_BARCODE"},
    {0x62, "READ_VAT_RATES"},
    {0x64, "READ_PAYMENT_NAMES"},
    {0x7C, "DAILY_REPORT"},
    {0x7E, "GROUP_REPORT"},
    {0xFF, "RAW_LINE"},
};

QString hexByte(int b)
{
    // The mask is needed because a plain char may be negative: 0x90 read as -112 still gives
    // "0x90".
    return QStringLiteral("0x%1").arg(b & 0xFF, 2, 16, QLatin1Char('0'));
}

// Sequence numbers run from 0x20 to 0x9F and then start again: 0x9F is followed by 0x20.
int nextSequence(int seq)
{
    return seq >= 0x9F ? 0x20 : seq + 1;
}

} // namespace

TremolEmulator::TremolEmulator(QObject *parent)
    : QObject(parent)
{
}

TremolEmulator::~TremolEmulator() = default;

TremolEmulator *TremolEmulator::createOnPty(EmulatorThread &thread, QString *error)
{
    TremolEmulator *device = nullptr;
    // Construction and opening run on the emulator thread, so the link's events and the reply
    // timers are handled there. A device that cannot open is deleted on the same thread and null
    // is returned.
    thread.runBlocking([&] {
        device = new TremolEmulator(thread.context());
        if (!device->startOnPty(error)) {
            delete device;
            device = nullptr;
        }
    });
    return device;
}

TremolEmulator *TremolEmulator::createOnTcp(EmulatorThread &thread, quint16 port)
{
    TremolEmulator *device = nullptr;
    thread.runBlocking([&] {
        device = new TremolEmulator(thread.context());
        if (!device->startOnTcp(port)) {
            delete device;
            device = nullptr;
        }
    });
    return device;
}

bool TremolEmulator::startOnPty(QString *error)
{
    auto *link = new PtyLink(this);
    if (!link->open(error)) {
        delete link;
        return false;
    }
    {
        // The lock covers only the path; attach() takes it for itself.
        QMutexLocker lock(&m_mutex);
        m_slavePath = link->slavePath();
    }
    attach(link);
    return true;
}

bool TremolEmulator::startOnTcp(quint16 port)
{
    auto *link = new TcpLink(this);
    if (!link->listen(port)) {
        delete link;
        return false;
    }
    {
        QMutexLocker lock(&m_mutex);
        // Stored before attach(), which fills in the port only while it is still 0.
        m_port = link->port();
    }
    attach(link);
    return true;
}

void TremolEmulator::attach(EmulatorLink *link)
{
    QMutexLocker lock(&m_mutex);
    m_link = link;
    // m_tcp is null for a pseudo-terminal, and the other methods use it as the sign of a LAN link:
    // only then can a password be asked for.
    m_tcp = qobject_cast<TcpLink *>(link);
    if (m_tcp && m_port == 0)
        m_port = m_tcp->port();
    // A pseudo-terminal has no connect of its own: the cable is always in.
    m_device.state.peerConnected = !m_tcp;
    connect(link, &EmulatorLink::received, this, &TremolEmulator::onReceived);
    connect(link, &EmulatorLink::peerConnected, this, &TremolEmulator::onPeerConnected);
    connect(link, &EmulatorLink::peerDisconnected, this, &TremolEmulator::onPeerDisconnected);
}

QString TremolEmulator::slavePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_slavePath;
}

quint16 TremolEmulator::port() const
{
    QMutexLocker lock(&m_mutex);
    return m_port;
}

// The device always gets six bytes: longer input is cut, and two bytes are followed by four zero
// bytes.
void TremolEmulator::setStatusBits(const QByteArray &sixBytes)
{
    QMutexLocker lock(&m_mutex);
    m_device.statusBits = sixBytes.left(6).leftJustified(6, '\0');
}

void TremolEmulator::setModel(const QString &modelReply)
{
    QMutexLocker lock(&m_mutex);
    m_device.model = modelReply;
}

void TremolEmulator::setVatRates(const QStringList &fields)
{
    QMutexLocker lock(&m_mutex);
    m_device.vatRates = fields;
}

void TremolEmulator::setPaymentNames(const QStringList &names)
{
    QMutexLocker lock(&m_mutex);
    m_device.paymentNames = names;
}

// An empty password switches the lock off. A peer that is already unlocked stays so after a
// change, until it disconnects or a new one connects.
void TremolEmulator::setLanPassword(const QString &password)
{
    QMutexLocker lock(&m_mutex);
    m_lanPassword = password;
}

void TremolEmulator::setState(const TremolEmulatorState &state)
{
    QMutexLocker lock(&m_mutex);
    // These two flags describe the live link, so they survive the new state; otherwise a test that
    // sets the paper or receipt state could lock or unplug the current peer. The connection count
    // is taken from the given state.
    const bool connected = m_device.state.peerConnected;
    const bool unlocked = m_device.state.lanUnlocked;
    m_device.state = state;
    m_device.state.peerConnected = connected;
    m_device.state.lanUnlocked = unlocked;
}

// The attempt is compared with the count of that command received since the last clearLog(), the
// first being 1.
void TremolEmulator::setFault(const QString &command, int attempt, const EmulatorFault &fault)
{
    m_faults.add(command, attempt, fault);
}

void TremolEmulator::setFault(const QString &command, int attempt, const QString &kind, const QVariantMap &args)
{
    m_faults.add(command, attempt, {kind, args});
}

void TremolEmulator::clearFaults()
{
    m_faults.clear();
}

void TremolEmulator::setRefuseConnections(bool refuse)
{
    // The link is used only on the thread this object lives in, so a call from elsewhere is moved
    // there and waits for it.
    runOnOwnThread([this, refuse] {
        if (m_tcp)
            m_tcp->setRefuseConnections(refuse);
    });
}

void TremolEmulator::dropLink()
{
    runOnOwnThread([this] {
        if (m_link)
            m_link->disconnectPeer();
    });
}

TremolEmulatorState TremolEmulator::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_device.state;
}

QByteArray TremolEmulator::statusBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_device.statusBytes();
}

// Counts each arrival, including commands that a fault or the password lock kept from being
// carried out.
int TremolEmulator::receivedCount(const QString &command) const
{
    QMutexLocker lock(&m_mutex);
    return m_received.value(command);
}

// Counts only commands that were carried out and finished as done; a refusal by the device or a
// fault that undoes the command leaves it unchanged.
int TremolEmulator::executedCount(const QString &command) const
{
    QMutexLocker lock(&m_mutex);
    return m_executed.value(command);
}

QList<FrameLogEntry> TremolEmulator::log() const
{
    return m_log.entries();
}

// Bad frames and stray bytes are logged as received too, so "BAD_FRAME" and "STRAY" can stand
// among the names.
QStringList TremolEmulator::receivedCommands() const
{
    QStringList out;
    for (const FrameLogEntry &e : m_log.entries()) {
        if (e.direction == QLatin1String("rx"))
            out.append(e.command);
    }
    return out;
}

QStringList TremolEmulator::dataTexts(const QString &command) const
{
    QStringList out;
    for (const FrameLogEntry &e : m_log.entries()) {
        if (e.direction == QLatin1String("rx") && e.command == command)
            out.append(TremolEmulatorText::decode(e.payload));
    }
    return out;
}

QStringList TremolEmulator::violations() const
{
    QMutexLocker lock(&m_mutex);
    return m_violations;
}

// With the counters at zero, fault attempts are counted from 1 again. The fault script and the
// device state stay as they are.
void TremolEmulator::clearLog()
{
    m_log.clear();
    QMutexLocker lock(&m_mutex);
    m_violations.clear();
    m_received.clear();
    m_executed.clear();
}

// A code outside the table is named by its hex form, such as "0x40", which then also serves as its
// key for faults and counters. commandCode() does not turn that form back and answers -1.
QString TremolEmulator::commandName(int code)
{
    for (const CommandName &c : kCommands) {
        if (c.code == code)
            return QLatin1String(c.name);
    }
    return hexByte(code);
}

int TremolEmulator::commandCode(const QString &name)
{
    for (const CommandName &c : kCommands) {
        if (name == QLatin1String(c.name))
            return c.code;
    }
    return -1;
}

void TremolEmulator::runOnOwnThread(const std::function<void()> &work)
{
    // A blocking queued call to the current thread would wait for itself forever, hence the direct
    // call. A caller on another thread must not hold m_mutex, since the owning thread may be
    // waiting for it in onReceived() and would never get to the work.
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void TremolEmulator::violation(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_violations.append(text);
}

void TremolEmulator::onPeerConnected()
{
    QMutexLocker lock(&m_mutex);
    m_device.state.peerConnected = true;
    ++m_device.state.connections;
    // Each connection has to give the password again. Half a frame, an unused ready and the last
    // sequence number of the previous peer are forgotten as well, so the first frame cannot count
    // as a repeat.
    m_device.state.lanUnlocked = false;
    m_rx.clear();
    m_readyGiven = false;
    m_lastSequence = -1;
}

void TremolEmulator::onPeerDisconnected()
{
    QMutexLocker lock(&m_mutex);
    // A pseudo-terminal stays plugged in after a line break; only the half-read input is lost.
    m_device.state.peerConnected = !m_tcp;
    // m_lastSequence is kept here: on a pseudo-terminal, a frame that repeats its number across a
    // line break is still noted.
    m_device.state.lanUnlocked = false;
    m_rx.clear();
    m_readyGiven = false;
}

void TremolEmulator::onReceived(const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    m_rx += bytes;
    while (!m_rx.isEmpty()) {
        // Worked out anew in each round, because a password accepted from this same buffer unlocks
        // the bytes behind it.
        const bool locked = m_tcp && !m_lanPassword.isEmpty() && !m_device.state.lanUnlocked;
        const char first = m_rx.at(0);
        if (first == kPing) {
            m_rx.remove(0, 1);
            handlePing();
            continue;
        }
        if (first == kStx) {
            const TremolEmulatorFrame::Parsed parsed = TremolEmulatorFrame::parseRequest(m_rx);
            // The bytes stay in m_rx, and the frame is parsed from its start again when more
            // arrive.
            if (parsed.check == TremolEmulatorFrame::Check::Incomplete)
                return;
            const QByteArray taken = m_rx.left(parsed.consumed);
            // The parser also says how many bytes a bad frame took, so the loop goes on behind it.
            m_rx.remove(0, parsed.consumed);
            if (parsed.check == TremolEmulatorFrame::Check::Good) {
                handleFrame(parsed.sequence, parsed.command, parsed.data);
                continue;
            }
            const QString what = parsed.check == TremolEmulatorFrame::Check::BadLength
                ? QStringLiteral("frame with an invalid length byte")
                : QStringLiteral("frame with a bad checksum, terminator, sequence or command");
            violation(what);
            m_log.append({0, QStringLiteral("rx"), QStringLiteral("BAD_FRAME"), parsed.sequence, taken, 0, what});
            // A bad frame is always answered with a NAK. It has no command to count or to look up
            // a fault for, hence attempt 0.
            writeNow(QStringLiteral("BAD_FRAME"), parsed.sequence, QByteArray(1, kNak), QStringLiteral("nak"), 0);
            continue;
        }
        // Reached only by bytes that start neither a ping nor a frame; a false result means that
        // the loop has to wait for more input.
        if (locked) {
            if (!handleLockedBytes())
                return;
            continue;
        }
        // Stray bytes are dropped one at a time, so reading resumes at the next ping or frame
        // start.
        violation(QStringLiteral("unexpected byte %1").arg(hexByte(first)));
        m_log.append({0, QStringLiteral("rx"), QStringLiteral("STRAY"), -1, QByteArray(1, first), 0, {}});
        m_rx.remove(0, 1);
    }
}

// Returns true when a line was taken from the buffer, and false when more bytes are needed or an
// overlong run was thrown away.
bool TremolEmulator::handleLockedBytes()
{
    const qsizetype lf = m_rx.indexOf(kLf);
    if (lf < 0 && m_rx.size() > kMaxPasswordLine) {
        violation(QStringLiteral("%1 bytes without the end of a password line").arg(m_rx.size()));
        m_log.append({0, QStringLiteral("rx"), QStringLiteral("STRAY"), -1, m_rx, 0, {}});
        m_rx.clear();
        return false;
    }
    // The byte behind the line feed decides whether the line is answered, so "1234\n" alone waits
    // and "1234\n" followed by 0x09 is handled.
    if (lf < 0 || lf + 1 >= m_rx.size())
        return false;
    const QByteArray line = m_rx.left(lf);
    const bool pingFollows = m_rx.at(lf + 1) == kPing;
    // The ping belongs to the password line and is removed with it; left in the buffer it would
    // get a second answer from handlePing(). Any other byte stays and is read in the next round.
    m_rx.remove(0, pingFollows ? lf + 2 : lf + 1);
    const QString name = QStringLiteral("RAW_LINE");
    const int attempt = ++m_received[name];
    m_log.append({0, QStringLiteral("rx"), name, -1, line, attempt, {}});
    if (!pingFollows) {
        violation(QStringLiteral("password line not followed by a ping"));
        return true;
    }
    Reply normal;
    // The comparison is made on encoded bytes. Only a match sets done, and only done can unlock
    // the link below.
    if (line == TremolEmulatorText::encode(m_lanPassword)) {
        normal = Reply::single(kReady);
        normal.done = true;
    } else {
        normal = Reply::single(kWrongPassword);
    }
    const std::optional<EmulatorFault> fault = m_faults.take(name, attempt);
    // A fault normally keeps the password from taking effect. "silence" with "execute" true
    // unlocks the link but sends nothing, so the driver does not learn that it was accepted.
    const bool carryOut = !fault || fault->args.value(QStringLiteral("execute")).toBool() || isShapingFault(fault->kind);
    if (carryOut && normal.done) {
        m_device.state.lanUnlocked = true;
        // The ready byte sent for the password also counts as the answer to its ping, so a frame
        // may follow directly.
        m_readyGiven = true;
        ++m_executed[name];
    }
    send(name, -1, fault ? applyFault(*fault, normal, -1) : normal, attempt, fault);
    return true;
}

void TremolEmulator::handlePing()
{
    const QString name = QStringLiteral("PING");
    const int attempt = ++m_received[name];
    m_log.append({0, QStringLiteral("rx"), name, -1, QByteArray(1, kPing), attempt, {}});
    const bool locked = m_tcp && !m_lanPassword.isEmpty() && !m_device.state.lanUnlocked;
    Reply normal = Reply::single(locked ? kAskPassword : kReady);
    normal.done = !locked;
    const std::optional<EmulatorFault> fault = m_faults.take(name, attempt);
    const bool carryOut = !fault || isShapingFault(fault->kind) || fault->args.value(QStringLiteral("execute")).toBool();
    // Only a ready that was carried out allows a frame. After a "busy" fault without "execute" the
    // flag is false, and a frame sent anyway is noted as a violation.
    m_readyGiven = carryOut && normal.done;
    if (m_readyGiven)
        ++m_executed[name];
    send(name, -1, fault ? applyFault(*fault, normal, -1) : normal, attempt, fault);
}

void TremolEmulator::handleFrame(int sequence, int command, const QByteArray &data)
{
    const QString name = commandName(command);
    const int attempt = ++m_received[name];
    m_log.append({0, QStringLiteral("rx"), name, sequence, data, attempt, {}});

    // The breaches found here are only noted; the frame is still handled, even with a repeated
    // sequence number.
    if (!m_readyGiven)
        violation(QStringLiteral("%1 (sequence %2) without a ping answered ready before it").arg(name).arg(sequence));
    if (sequence == m_lastSequence)
        violation(QStringLiteral("%1 repeats the sequence number %2").arg(name).arg(sequence));
    // Only the first control character is reported. The cast matters where char is signed: a
    // letter at 0xC0 would be negative and pass for a value below 0x20.
    for (const char c : data) {
        if (uchar(c) < 0x20 || uchar(c) == 0x7F) {
            violation(QStringLiteral("control character %1 in the data of %2").arg(hexByte(c), name));
            break;
        }
    }
    // One ready covers one frame, so it is used up here whatever the outcome.
    m_readyGiven = false;
    m_lastSequence = sequence;

    // A locked device does not execute the command or consult the fault script. The attempt has
    // been counted all the same, so a fault set for it is passed over.
    if (m_tcp && !m_lanPassword.isEmpty() && !m_device.state.lanUnlocked) {
        violation(QStringLiteral("%1 before the LAN password was accepted").arg(name));
        send(name, sequence, Reply::single(kAskPassword), attempt, std::nullopt);
        return;
    }

    const std::optional<EmulatorFault> fault = m_faults.take(name, attempt);
    // The command is always executed, because faults are applied to its normal reply; this copy
    // lets a fault undo its effect on the state afterwards.
    const TremolEmulatorState before = m_device.state;
    QStringList found;
    Reply normal = m_device.execute(command, data, &found);
    // Violations found by the device are kept even when the command is undone below.
    m_violations += found;
    const bool carryOut = !fault || isShapingFault(fault->kind) || fault->args.value(QStringLiteral("execute")).toBool();
    // A PAYMENT with "nak" leaves the state as it was and is not counted as executed; with
    // "delay", or with "execute" true, its effect stays.
    if (!carryOut)
        m_device.state = before;
    else if (normal.done)
        ++m_executed[name];
    send(name, sequence, fault ? applyFault(*fault, normal, sequence) : normal, attempt, fault);
}

// These kinds change only the timing of the right reply or what goes out before it, so the command
// counts as carried out without "execute". "badChecksum" is not among them: there the state is
// restored unless "execute" is set.
bool TremolEmulator::isShapingFault(const QString &kind)
{
    return kind == QLatin1String("syn") || kind == QLatin1String("split") || kind == QLatin1String("delay")
           || kind == QLatin1String("lateDuplicate");
}

// Changes what the reply says; kinds that touch the finished bytes or their timing pass through
// unchanged and are dealt with in send().
TremolEmulatorDevice::Reply TremolEmulator::applyFault(const EmulatorFault &fault, Reply reply, int sequence)
{
    const QString &k = fault.kind;
    // For "drop" and "raw" the empty reply is only a placeholder: send() looks at the kind first
    // and acts on it.
    if (k == QLatin1String("silence") || k == QLatin1String("drop") || k == QLatin1String("raw"))
        return Reply();
    if (k == QLatin1String("nak"))
        return Reply::single(kNak);
    if (k == QLatin1String("busy"))
        return Reply::single(kBusy);
    if (k == QLatin1String("byte"))
        return Reply::single(char(fault.args.value(QStringLiteral("byte")).toInt()));
    if (k == QLatin1String("ackError")) {
        const QString p = fault.args.value(QStringLiteral("printer"), QStringLiteral("0")).toString();
        const QString c = fault.args.value(QStringLiteral("command"), QStringLiteral("0")).toString();
        // Only the first character of each argument is used, and an empty one becomes '0'.
        Reply r = Reply::ack(p.isEmpty() ? '0' : p.at(0).toLatin1(), c.isEmpty() ? '0' : c.at(0).toLatin1());
        r.command = reply.command;
        return r;
    }
    if (k == QLatin1String("wrongCommand")) {
        reply.kind = Reply::Data;
        // The result is kept from 0x20 to 0x7F: 0x31 becomes 0x32, while 0x7F wraps to 0 and is
        // raised to 0x20. An acknowledgement is turned into a data reply as well.
        reply.command = (reply.command + 1) & 0x7F;
        if (reply.command < 0x20)
            reply.command = 0x20;
    }
    if (k == QLatin1String("shortStatus") && reply.kind == Reply::Data)
        reply.payload = reply.payload.left(fault.args.value(QStringLiteral("bytes"), 5).toInt());
    Q_UNUSED(sequence);
    return reply;
}

void TremolEmulator::send(const QString &command, int sequence, Reply reply, int attempt, const std::optional<EmulatorFault> &fault)
{
    const QString kind = fault ? fault->kind : QString();
    if (kind == QLatin1String("drop")) {
        // Logged once done: whoever reads "drop" in the log may write to the line at once.
        if (m_link)
            m_link->disconnectPeer();
        m_log.append({0, QStringLiteral("tx"), command, sequence, {}, attempt, QStringLiteral("drop")});
        return;
    }
    // "drop" and "raw" have to come before the test for an empty reply, which would log them as
    // silence.
    if (kind == QLatin1String("raw")) {
        const QByteArray bytes = fault->args.value(QStringLiteral("bytes")).toByteArray();
        const int repeat = qMax(1, fault->args.value(QStringLiteral("repeat"), 1).toInt());
        const int interval = fault->args.value(QStringLiteral("intervalMs"), 0).toInt();
        if (interval <= 0) {
            writeNow(command, sequence, bytes.repeated(repeat), QStringLiteral("raw"), attempt);
            return;
        }
        for (int i = 0; i < repeat; ++i) {
            // With repeat 3 and an interval of 20 ms, the copies go out after 0, 20 and 40 ms. The
            // timers fire after onReceived() has given up the lock, so each takes it again before
            // using the log and the link.
            QTimer::singleShot(interval * i, this, [this, command, sequence, bytes, attempt] {
                QMutexLocker lock(&m_mutex);
                writeNow(command, sequence, bytes, QStringLiteral("raw"), attempt);
            });
        }
        return;
    }
    if (reply.kind == Reply::None) {
        m_log.append({0, QStringLiteral("tx"), command, sequence, {}, attempt, QStringLiteral("silence")});
        return;
    }
    int seq = sequence;
    if (kind == QLatin1String("wrongSequence"))
        seq = nextSequence(sequence);
    QByteArray bytes;
    QString note;
    switch (reply.kind) {
    case Reply::Ack:
        bytes = TremolEmulatorFrame::ack(seq, reply.printerError, reply.commandError);
        note = QStringLiteral("ack %1%2").arg(QLatin1Char(reply.printerError)).arg(QLatin1Char(reply.commandError));
        break;
    case Reply::Data:
        bytes = TremolEmulatorFrame::data(seq, reply.command, reply.payload);
        note = QStringLiteral("data");
        break;
    case Reply::Byte:
        bytes = QByteArray(1, reply.byte);
        note = hexByte(reply.byte);
        break;
    case Reply::None:
        break;
    }
    // The answer to the frame before this one, for a copy that comes late.
    const QByteArray previousReply = m_lastFrameReply;
    const int previousSequence = m_lastFrameReplySequence;
    // Pings and password lines have sequence -1 and do not replace the stored reply. It is stored
    // before the bytes are spoiled below, so a late duplicate repeats a well-formed answer.
    if (sequence >= 0) {
        m_lastFrameReply = bytes;
        m_lastFrameReplySequence = seq;
    }
    if (kind == QLatin1String("badChecksum") && bytes.size() >= 3) {
        // Flipping the lowest bit of the byte before the terminator guarantees a different value,
        // for instance 0x35 to 0x34. Single-byte replies are too short for this and stay as they
        // are.
        bytes[bytes.size() - 2] = char(bytes.at(bytes.size() - 2) ^ 0x01);
        note += QStringLiteral(" bad checksum");
    } else if (kind == QLatin1String("badTerminator") && bytes.size() > 1) {
        bytes[bytes.size() - 1] = 0x0D;
        note += QStringLiteral(" bad terminator");
    } else if (kind == QLatin1String("badLength") && reply.kind == Reply::Data) {
        bytes[1] = 0x10;
        note += QStringLiteral(" bad length");
    }

    // With count 3 and an interval of 20 ms, the filler bytes go out after 0, 20 and 40 ms and the
    // reply after 60. Without an interval everything is one write.
    if (kind == QLatin1String("syn")) {
        const int count = fault->args.value(QStringLiteral("count"), 1).toInt();
        const char syn = char(fault->args.value(QStringLiteral("byte"), 0x16).toInt());
        const int interval = fault->args.value(QStringLiteral("intervalMs"), 0).toInt();
        if (interval <= 0) {
            writeNow(command, seq, QByteArray(count, syn) + bytes, QStringLiteral("syn x%1 + %2").arg(count).arg(note), attempt);
            return;
        }
        for (int i = 0; i < count; ++i) {
            QTimer::singleShot(interval * i, this, [this, command, seq, syn, attempt] {
                QMutexLocker lock(&m_mutex);
                writeNow(command, seq, QByteArray(1, syn), QStringLiteral("syn"), attempt);
            });
        }
        QTimer::singleShot(interval * count, this, [this, command, seq, bytes, note, attempt] {
            QMutexLocker lock(&m_mutex);
            writeNow(command, seq, bytes, note, attempt);
        });
        return;
    }
    if (kind == QLatin1String("split")) {
        // The upper bound is at least 1, so a one-byte reply goes out whole as part 1, and part 2
        // is logged but writes nothing.
        const int at = qBound(1, fault->args.value(QStringLiteral("at"), int(bytes.size() / 2)).toInt(), int(qMax<qsizetype>(bytes.size() - 1, 1)));
        const int delay = fault->args.value(QStringLiteral("delayMs"), 50).toInt();
        writeNow(command, seq, bytes.left(at), note + QStringLiteral(" part 1"), attempt);
        const QByteArray rest = bytes.mid(at);
        QTimer::singleShot(delay, this, [this, command, seq, rest, note, attempt] {
            QMutexLocker lock(&m_mutex);
            writeNow(command, seq, rest, note + QStringLiteral(" part 2"), attempt);
        });
        return;
    }
    if (kind == QLatin1String("lateDuplicate")) {
        // The old answer goes first, under its own sequence number, and the right one follows
        // after the delay. If no frame was answered before, the old answer is empty and only the
        // log shows it.
        writeNow(command, previousSequence, previousReply, QStringLiteral("late duplicate"), attempt);
        const int delay = fault->args.value(QStringLiteral("delayMs"), 50).toInt();
        QTimer::singleShot(delay, this, [this, command, seq, bytes, note, attempt] {
            QMutexLocker lock(&m_mutex);
            writeNow(command, seq, bytes, note, attempt);
        });
        return;
    }
    if (kind == QLatin1String("delay")) {
        const int delay = fault->args.value(QStringLiteral("delayMs"), 0).toInt();
        QTimer::singleShot(delay, this, [this, command, seq, bytes, note, attempt] {
            QMutexLocker lock(&m_mutex);
            writeNow(command, seq, bytes, note, attempt);
        });
        return;
    }
    writeNow(command, seq, bytes, note, attempt);
}

// Callers hold m_mutex. The entry is logged before the write, so whoever has read the bytes
// already finds them in the log; it is also made when there is no link or nothing to write.
void TremolEmulator::writeNow(const QString &command, int sequence, const QByteArray &bytes, const QString &note, int attempt)
{
    m_log.append({0, QStringLiteral("tx"), command, sequence, bytes, attempt, note});
    if (m_link && !bytes.isEmpty())
        m_link->write(bytes);
}

/*
 * Tests a printer emulator over a pseudo-terminal and over TCP, with a small independent codec for
 * the frames. A test starts a Host, may arm a fault on the emulator, sends request frames and
 * compares the replies with the emulator's log, counters and state. A request that repeats the
 * last sequence number is answered from a cache and not run again, so a new command needs a new
 * sequence number and a resend keeps the old one. The emulator works on its own thread, so states
 * that no reply announces are polled with QTRY macros.
 */
#include "datecsemulator.h"
#include "datecsemulatorframe.h"
#include "emulatorthread.h"

#include <QProcess>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// The test's own view of the wire, written from the byte layout of the protocol rather than taken
// from the emulator, so that the two are checked against each other.
namespace wire {

// Sends a 16-bit value as four characters, highest nibble first, by adding 0x30 to each nibble.
// Digits above 9 run on into the characters after '9': 0x4A becomes "004:", with ':' being 0x3A.
QByteArray hex4(quint16 v)
{
    QByteArray out;
    for (int shift : {12, 8, 4, 0})
        out.append(char(0x30 + ((v >> shift) & 0x0F)));
    return out;
}

// Adds the bytes as unsigned values modulo 65536. Without the quint8 cast a status byte of 0x80
// would count as -128 wherever char is signed.
quint16 sum(QByteArrayView bytes)
{
    quint16 s = 0;
    for (char c : bytes)
        s = quint16(s + quint8(c));
    return s;
}

QByteArray request(int cmd, const QByteArray &data, int seq)
{
    QByteArray f;
    f.append('\x01');
    // Four blanks hold the place of LEN, which depends on the finished size.
    f.append("    ");
    f.append(char(seq));
    f.append(hex4(quint16(cmd)));
    f.append(data);
    f.append('\x05');
    // The size here is 11 plus the DATA length, so LEN is 42 plus that length: 42, or "002:", for
    // an empty request. LEN is filled in before the checksum is taken, since the sum covers it.
    // With 214 DATA bytes the value wraps to 0, so tests of oversized frames put in their own LEN.
    f.replace(1, 4, hex4(quint16((f.size() + 31) % 256)));
    // The sum runs from LEN through the 0x05 byte and leaves out the leading 0x01. For an empty
    // READ_STATUS with sequence 0x21 it is 0x01C0, sent as "01<0".
    f.append(hex4(sum(QByteArrayView(f).sliced(1))));
    f.append('\x03');
    return f;
}

QByteArray reply(int seq, int cmd, const QByteArray &data, const QByteArray &status)
{
    QByteArray f;
    f.append('\x01');
    // Framing takes 17 bytes beside DATA and status, and LEN is the whole frame size plus 26. DATA
    // "0\t" with 8 status bytes makes 27 bytes and a LEN of 53.
    f.append(hex4(quint16(data.size() + status.size() + 17 + 26)));
    f.append(char(seq));
    f.append(hex4(quint16(cmd)));
    f.append(data);
    f.append('\x04');
    f.append(status);
    f.append('\x05');
    f.append(hex4(sum(QByteArrayView(f).sliced(1))));
    f.append('\x03');
    return f;
}

// Reverses hex4. One character outside 0x30 to 0x3F makes the whole value -1, which cannot be
// mistaken for a number because four nibbles give 0 to 65535.
int nibbleValue(QByteArrayView four)
{
    int v = 0;
    for (char c : four) {
        if (quint8(c) < 0x30 || quint8(c) > 0x3F)
            return -1;
        v = (v << 4) | (quint8(c) - 0x30);
    }
    return v;
}

// Result of parse. On failure just kind is set, and seq and cmd stay at -1, so they must not be
// read before kind has been checked.
struct Parsed
{
    static Parsed failed(int kind)
    {
        Parsed p;
        p.kind = kind;
        return p;
    }

    int kind = 0;
    int seq = -1;
    int cmd = -1;
    QByteArray data;
    QByteArray status;
};

// The reply checks in the protocol's order; kind 0 when the frame is sound.
Parsed parse(const QByteArray &p, int expSeq = -1, int expCmd = -1)
{
    Parsed r;
    const int l = int(p.size());
    // 23 is the 17 framing bytes plus the shorter status of 6 bytes. The check comes first because
    // the fixed offsets from the end used below need at least that many bytes.
    if (l < 23)
        return Parsed::failed(1);
    if (p.at(0) != '\x01')
        return Parsed::failed(2);
    if (p.at(l - 1) != '\x03')
        return Parsed::failed(3);
    // The order of the checks decides which kind a frame with several defects gets. A missing
    // postamble gives 6 even if LEN is wrong too, although the number 6 is higher.
    if (p.at(l - 6) != '\x05')
        return Parsed::failed(6);
    const int len = nibbleValue(QByteArrayView(p).sliced(1, 4));
    const int cmd = nibbleValue(QByteArrayView(p).sliced(6, 4));
    if (len < 0 || cmd < 0 || cmd > 0xFF)
        return Parsed::failed(4);
    if (len != l + 26)
        return Parsed::failed(5);
    // A negative expectation means that the caller does not care. The comparison comes before the
    // checksum, so a frame with a wrong sequence gives 9 whether or not its sum is right.
    if (expSeq >= 0 && quint8(p.at(5)) != expSeq)
        return Parsed::failed(9);
    if (expCmd >= 0 && cmd != expCmd)
        return Parsed::failed(10);
    // A checksum field with a character outside the nibble range reads as -1, equals no sum and so
    // also gives 11.
    if (nibbleValue(QByteArrayView(p).sliced(l - 5, 4)) != sum(QByteArrayView(p).sliced(1, l - 6)))
        return Parsed::failed(11);
    int sep = -1;
    // The separator sits just before the status, at l - 15 for 8 status bytes and l - 13 for 6.
    // DATA starts at index 10, so the test for > 9 keeps a short frame's header from being
    // searched: with l = 23 the first position would be 8, inside CMD.
    if (l - 15 > 9 && p.at(l - 15) == '\x04')
        sep = l - 15;
    else if (p.at(l - 13) == '\x04')
        sep = l - 13;
    else
        return Parsed::failed(p.indexOf('\x04', 10) >= 0 && p.indexOf('\x04', 10) <= l - 7 ? 8 : 7);
    r.seq = quint8(p.at(5));
    r.cmd = cmd;
    r.data = p.mid(10, sep - 10);
    r.status = p.mid(sep + 1, l - 6 - sep - 1);
    return r;
}

// A field ends with a tab, so splitting leaves one empty piece at the end, and just that one is
// dropped. "0\t" gives {"0"}, "1\t\t" gives {"1", ""} and empty DATA gives an empty list.
QStringList fields(const QByteArray &data)
{
    QStringList f = QString::fromUtf8(data).split(QLatin1Char('\t'));
    if (!f.isEmpty() && f.constLast().isEmpty())
        f.removeLast();
    return f;
}

} // namespace wire

constexpr int READ_STATUS = 0x4A;
constexpr int DIAGNOSTIC_INFO = 0x5A;
constexpr int DAILY_REPORT = 0x45;
constexpr int OPEN_FISCAL_RECEIPT = 0x30;
constexpr int REGISTER_SALE = 0x31;
constexpr int SUBTOTAL = 0x33;
constexpr int PAYMENT_TOTAL = 0x35;
constexpr int PRINT_FISCAL_TEXT = 0x36;
constexpr int CLOSE_FISCAL_RECEIPT = 0x38;
constexpr int CANCEL_FISCAL_RECEIPT = 0x3C;
constexpr int OPEN_NONFISCAL_RECEIPT = 0x26;
constexpr int PRINT_NONFISCAL_TEXT = 0x2A;
constexpr int CLOSE_NONFISCAL_RECEIPT = 0x27;
constexpr int READ_VAT_RATES = 0x32;
constexpr int PROGRAMMING = 0xFF;
constexpr int LOGO = 0xCA;
constexpr int CASH_IN_OUT = 0x46;
constexpr int DISPLAY_UPPER_LINE = 0x2F;
constexpr int CLEAR_DISPLAY = 0x21;

// NAK and SYN travel as bare bytes without a frame. readFrame passes over them in its search for
// 0x01, and readByte picks them up singly.
constexpr char NAK = 0x15;
constexpr char SYN = 0x16;

// The host end of the link: a serial port on the pseudo-terminal's slave, or a TCP socket.
class Host
{
public:
    enum Transport { Pty, Tcp };

    explicit Host(Transport transport)
    {
        if (transport == Pty) {
            QString slave;
            emulator = DatecsEmulator::startOnPty(thread, &slave, &error);
            // Returning here leaves device null, so ready() is false and error holds the reason.
            // Tests check ready() before anything else.
            if (!emulator)
                return;
            auto *port = new QSerialPort(slave);
            device.reset(port);
            if (!port->open(QIODevice::ReadWrite))
                error = port->errorString();
        } else {
            // The port number is stored in the member, since connectTcp reads it both now and when
            // a test reconnects later.
            emulator = DatecsEmulator::startOnTcp(thread, &port, 0, &error);
            if (!emulator)
                return;
            connectTcp();
        }
    }

    ~Host()
    {
        // The host's end is closed while the emulator's thread still runs, and the thread is
        // stopped after that. The emulator pointer is not deleted here.
        device.reset();
        thread.stop();
    }

    bool ready() const { return emulator && device && device->isOpen() && error.isEmpty(); }

    void connectTcp()
    {
        auto *socket = new QTcpSocket;
        // Replacing the device deletes the previous socket, so a pointer a test took from device
        // earlier is dangling after a reconnect.
        device.reset(socket);
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(5000))
            error = socket->errorString();
    }

    void send(const QByteArray &bytes)
    {
        // Bytes left over from an earlier answer are dropped, so what is read next belongs to this
        // request, apart from bytes the device still holds.
        buffer.clear();
        device->write(bytes);
        device->waitForBytesWritten(1000);
    }

    // Everything up to and including the next complete reply frame; what came before the frame (NAK,
    // SYN, stray bytes) is left in before.
    bool readFrame(QByteArray *frame, QByteArray *before = nullptr, int timeoutMs = 5000)
    {
        // One deadline covers the whole frame, so a trickle of bytes cannot stretch the wait
        // beyond timeoutMs.
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const qsizetype start = buffer.indexOf('\x01');
            // LEN can be read once five bytes from the 0x01 on are there. Until then, more input
            // is awaited.
            if (start >= 0 && buffer.size() - start >= 5) {
                const int len = wire::nibbleValue(QByteArrayView(buffer).sliced(start + 1, 4));
                const qsizetype total = len - 26;
                // 49 is the LEN of the smallest reply, 23 + 26. A smaller or unreadable LEN is not
                // taken as a frame, and the loop goes on until the time is up. Broken replies are
                // therefore read straight from the device in malformedReplyKinds.
                if (len >= 49 && buffer.size() - start >= total) {
                    if (before)
                        *before = buffer.left(start);
                    *frame = buffer.mid(start, total);
                    // Bytes after the frame stay in the buffer, so a second reply or a stray byte
                    // can be fetched by the next read.
                    buffer.remove(0, start + total);
                    return true;
                }
            }
            if (!waitForBytes(deadline))
                return false;
        }
    }

    bool readByte(char *byte, int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (buffer.isEmpty()) {
            if (!waitForBytes(deadline))
                return false;
        }
        *byte = buffer.at(0);
        buffer.remove(0, 1);
        return true;
    }

    // Sends a request and returns its reply's DATA fields, failing on anything but a sound reply.
    QStringList call(int cmd, const QByteArray &data, int seq, QByteArray *status = nullptr)
    {
        // Failures come back as a text in the list, such as "<no reply>" or "<kind 11>". The
        // caller's QCOMPARE then fails and shows what happened. The status argument is filled for
        // a sound reply alone.
        send(wire::request(cmd, data, seq));
        QByteArray frame;
        if (!readFrame(&frame))
            return {QStringLiteral("<no reply>")};
        const wire::Parsed p = wire::parse(frame, seq, cmd);
        if (p.kind != 0)
            return {QStringLiteral("<kind %1>").arg(p.kind)};
        if (status)
            *status = p.status;
        return wire::fields(p.data);
    }

    EmulatorThread thread;
    DatecsEmulator *emulator = nullptr;
    std::unique_ptr<QIODevice> device;
    quint16 port = 0;
    QString error;
    // Input that has been received but not yet consumed by readFrame or readByte.
    QByteArray buffer;

private:
    bool waitForBytes(const QDeadlineTimer &deadline)
    {
        if (deadline.hasExpired())
            return false;
        // Bytes may already lie in the device, for instance after a QTRY macro ran the event loop,
        // and waitForReadyRead would wait for newer ones. The time is raised to at least 1 ms, as
        // the deadline can pass between the two checks.
        if (device->bytesAvailable() == 0 && !device->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
        buffer += device->readAll();
        return true;
    }
};

bool hasNote(const QList<FrameLogEntry> &log, const QString &note)
{
    for (const FrameLogEntry &e : log) {
        if (e.note == note)
            return true;
    }
    return false;
}

} // namespace

// Tests that talk to the emulator in this process build a Host of their own, also for each data
// row. Counters, the reply cache and document numbers therefore start afresh, and the exact totals
// hold in whatever order the tests run.
class TestDatecsEmulator : public QObject
{
    Q_OBJECT
private slots:
    void requestFramesAreTheGoldenBytes_data();
    void requestFramesAreTheGoldenBytes();
    void replyFramesAreTheGoldenBytes();
    void requestChecks_data();
    void requestChecks();

    void answersStatusOverBothTransports_data();
    void answersStatusOverBothTransports();
    void refusesBadRequestsWithNak_data();
    void refusesBadRequestsWithNak();
    void repeatedSequenceGetsTheCachedReply();
    void malformedReplyKinds_data();
    void malformedReplyKinds();
    void linkFaults_data();
    void linkFaults();
    void splitAboveTheGapIsAnsweredFromTheCacheOnResend();
    void lateDuplicateAndStrayBytesComeBeforeTheReply();
    void requestThatStopsArrivingIsDropped();
    void droppedConnectionKeepsTheReplyForTheResend();
    void replacedPseudoTerminalFailsTheOldPort();
    void faultForTheNthFrameOfACommand();
    void busyDeviceSendsSynUntilItAnswers();
    void replyContentFaults();

    void fiscalReceiptGivesItsNumbers();
    void zeroTotalReceiptIsVoidedThenClosed();
    void receiptCommandsNeedTheRightReceipt();
    void nonFiscalReceiptAndCancel();
    void paperOutRefusesUntilLoaded_data();
    void paperOutRefusesUntilLoaded();
    void reportsCashTablesDisplayAndLogo();
    void unknownCommandIsFlagged();
    void commandLineProgramServesAPty();
};

void TestDatecsEmulator::requestFramesAreTheGoldenBytes_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("seq");
    QTest::addColumn<QByteArray>("golden");
    // The three rows cover empty DATA, DATA with a field, and a high sequence number. In the
    // second, two DATA bytes raise LEN from 42 to 44, "002<", and the sum comes to 0x01FE.
    QTest::newRow("READ_STATUS") << READ_STATUS << QByteArray() << 0x21
                                 << QByteArray::fromHex("013030323A213030343A0530313C3003");
    QTest::newRow("DIAGNOSTIC_INFO") << DIAGNOSTIC_INFO << QByteArray("1\t") << 0x22
                                     << QByteArray::fromHex("013030323C223030353A31090530313F3E03");
    QTest::newRow("DAILY_REPORT X") << DAILY_REPORT << QByteArray("X\t") << 0x7C
                                    << QByteArray::fromHex("013030323C7C303034355809053032373903");
}

void TestDatecsEmulator::requestFramesAreTheGoldenBytes()
{
    QFETCH(int, cmd);
    QFETCH(QByteArray, data);
    QFETCH(int, seq);
    QFETCH(QByteArray, golden);
    // Both encoders must give the fixed bytes, so an error shared by the two would still be
    // noticed. Parsing the same bytes then closes the circle.
    QCOMPARE(DatecsEmulatorFrame::request(cmd, data, seq), golden);
    QCOMPARE(wire::request(cmd, data, seq), golden);
    const DatecsEmulatorFrame::Request r = DatecsEmulatorFrame::parseRequest(golden);
    QCOMPARE(r.check, DatecsEmulatorFrame::RequestCheck::Ok);
    QCOMPARE(r.command, cmd);
    QCOMPARE(r.sequence, seq);
    QCOMPARE(r.data, data);
}

void TestDatecsEmulator::replyFramesAreTheGoldenBytes()
{
    // The two frames differ in the status length: 8 bytes give a LEN of 51, "0033", and 6 give 49,
    // "0031". The sum of the longer one is 0x05BE, of which the eight 0x80 bytes make up 0x400.
    const QByteArray eight = QByteArray::fromHex("0130303333213030343A0480808080808080800530353B3E03");
    const QByteArray six = QByteArray::fromHex("0130303331213030343A048080808080800530343B3C03");
    QCOMPARE(DatecsEmulatorFrame::reply(0x21, READ_STATUS, {}, QByteArray(8, char(0x80))), eight);
    QCOMPARE(DatecsEmulatorFrame::reply(0x21, READ_STATUS, {}, QByteArray(6, char(0x80))), six);
    QCOMPARE(wire::parse(eight, 0x21, READ_STATUS).status, QByteArray(8, char(0x80)));
    QCOMPARE(wire::parse(six, 0x21, READ_STATUS).status, QByteArray(6, char(0x80)));

    // The longest request: 213 DATA bytes, LEN 255.
    const QByteArray longest = DatecsEmulatorFrame::request(0x2A, QByteArray(213, 'a'), 0x30);
    // 213 DATA bytes and 16 bytes of framing make 229. LEN is 42 + 213 = 255, or 0xFF, whose two
    // nibbles are both sent as '?'.
    QCOMPARE(longest.size(), 229);
    QCOMPARE(longest.mid(1, 4), QByteArray("00??"));
    QCOMPARE(DatecsEmulatorFrame::parseRequest(longest).check, DatecsEmulatorFrame::RequestCheck::Ok);
}

void TestDatecsEmulator::requestChecks_data()
{
    using C = DatecsEmulatorFrame::RequestCheck;
    const QByteArray good = QByteArray::fromHex("013030323A213030343A0530313C3003");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<C>("check");
    QByteArray badBcc = good;
    // Byte 13 is the third checksum character, so the frame claims 0x01D0 where the sum is 0x01C0.
    // Byte 8 below lies in CMD, where 0x40 is just past the nibble range, and byte 10 is the
    // postamble.
    badBcc[13] = 0x3D;
    QTest::newRow("bcc") << badBcc << C::BadBcc;
    QByteArray badCmd = good;
    badCmd[8] = 0x40;
    QTest::newRow("cmd nibble") << badCmd << C::BadNibble;
    QByteArray noEnd = good;
    noEnd[10] = 0x06;
    QTest::newRow("postamble") << noEnd << C::NoPostamble;
    // One DATA byte needs the LEN "002;", and "002:" is one short. The checksum is not adjusted
    // and no longer fits, so the expected BadLen also shows that LEN is judged before the sum.
    QTest::newRow("len shorter than frame") << wire::request(READ_STATUS, "1", 0x21).replace(1, 4, "002:") << C::BadLen;
    QByteArray tooLong = wire::request(0x2A, QByteArray(214, 'a'), 0x21);
    // 214 + 42 is 256, which the helper wraps to 0, so the true value is put in by hand as "0100".
    // Here too the old checksum stays, and the length has to be reported before it.
    tooLong.replace(1, 4, wire::hex4(214 + 42));
    QTest::newRow("214 data bytes") << tooLong << C::DataTooLong;
}

void TestDatecsEmulator::requestChecks()
{
    QFETCH(QByteArray, frame);
    QFETCH(DatecsEmulatorFrame::RequestCheck, check);
    QCOMPARE(DatecsEmulatorFrame::parseRequest(frame).check, check);
}

void TestDatecsEmulator::answersStatusOverBothTransports_data()
{
    QTest::addColumn<int>("transport");
    QTest::addColumn<int>("statusBytes");
    QTest::newRow("pty, 8 status bytes") << int(Host::Pty) << 8;
    QTest::newRow("pty, 6 status bytes") << int(Host::Pty) << 6;
    QTest::newRow("tcp, 8 status bytes") << int(Host::Tcp) << 8;
}

void TestDatecsEmulator::answersStatusOverBothTransports()
{
    QFETCH(int, transport);
    QFETCH(int, statusBytes);
    Host host {Host::Transport(transport)};
    QVERIFY2(host.ready(), qPrintable(host.error));
    // Set before the first request, as the number of status bytes shapes the reply that is
    // compared byte for byte.
    host.emulator->setStatusByteCount(statusBytes);

    host.send(QByteArray::fromHex("013030323A213030343A0530313C3003"));
    QByteArray frame;
    QVERIFY(host.readFrame(&frame));
    // The printer's answer to READ_STATUS: error code 0, every status byte with only bit 7 set.
    QCOMPARE(frame, wire::reply(0x21, READ_STATUS, "0\t", QByteArray(statusBytes, char(0x80))));

    const QStringList diag = host.call(DIAGNOSTIC_INFO, "1\t", 0x22);
    // The error code comes first and eight fields follow it, which puts the serial number at index
    // 7 and the fiscal memory number at index 8.
    QCOMPARE(diag.size(), 9);
    QCOMPARE(diag.at(0), QStringLiteral("0"));
    QCOMPARE(diag.at(1), QStringLiteral("FP-700"));
    QCOMPARE(diag.at(7), host.emulator->state().serialNumber);
    QCOMPARE(diag.at(8), host.emulator->state().fiscalMemoryNumber);

    const QList<FrameLogEntry> log = host.emulator->frameLog();
    // Two exchanges give four entries, request before reply: entry 0 is the READ_STATUS request
    // and entry 2 the DIAGNOSTIC_INFO request.
    QCOMPARE(log.size(), 4);
    QCOMPARE(log.at(0).direction, QStringLiteral("rx"));
    QCOMPARE(log.at(0).command, QStringLiteral("READ_STATUS"));
    QCOMPARE(log.at(0).sequence, 0x21);
    QCOMPARE(log.at(0).attempt, 1);
    QCOMPARE(log.at(2).payload, QByteArray("1\t"));
    QCOMPARE(log.at(3).direction, QStringLiteral("tx"));
    QVERIFY(host.emulator->violations().isEmpty());
}

void TestDatecsEmulator::refusesBadRequestsWithNak_data()
{
    const QByteArray good = QByteArray::fromHex("013030323A213030343A0530313C3003");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("violation");
    QByteArray badBcc = good;
    badBcc[14] = 0x31;
    QTest::newRow("bad BCC") << badBcc << QStringLiteral("bad-bcc");
    // LEN is 41 here, one below the smallest request, and the checksum was made to fit it: 0x01BF.
    // The refusal can thus come from LEN alone.
    QTest::newRow("LEN below an empty frame") << QByteArray::fromHex("0130303239213030343A0530313B3F03") << QStringLiteral("bad-len");
    QTest::newRow("LEN not nibbles") << QByteArray::fromHex("0130304A3A213030343A0530313C3003") << QStringLiteral("bad-nibble");
    QTest::newRow("LEN short of the frame") << wire::request(READ_STATUS, "1", 0x21).replace(1, 4, "002:") << QStringLiteral("bad-len");
    QByteArray tooLong = wire::request(0x2A, QByteArray(214, 'a'), 0x21);
    tooLong.replace(1, 4, wire::hex4(214 + 42));
    QTest::newRow("214 DATA bytes") << tooLong << QStringLiteral("data-too-long");
    QByteArray noEnd = good;
    noEnd[10] = 0x06;
    QTest::newRow("no postamble") << noEnd << QStringLiteral("no-postamble");
}

void TestDatecsEmulator::refusesBadRequestsWithNak()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, violation);
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    host.send(frame);
    char byte = 0;
    QVERIFY(host.readByte(&byte));
    QCOMPARE(byte, NAK);
    // The NAK and the violation list are produced on another thread, so the list is polled instead
    // of being read once.
    QTRY_COMPARE(host.emulator->violations().size(), 1);
    QCOMPARE(host.emulator->violations().first().kind, violation);
    // A refused frame must not run its command, even where the command could still be read from
    // it.
    QCOMPARE(host.emulator->executionCount(QStringLiteral("READ_STATUS")), 0);

    // The device is not left confused: the next sound request is answered.
    host.buffer.clear();
    QCOMPARE(host.call(READ_STATUS, {}, 0x22), QStringList {QStringLiteral("0")});
}

void TestDatecsEmulator::repeatedSequenceGetsTheCachedReply()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    const QByteArray z = wire::request(DAILY_REPORT, "Z\t", 0x30);
    QByteArray first;
    QByteArray second;
    host.send(z);
    QVERIFY(host.readFrame(&first));
    // The same bytes with the same sequence number stand for a host that lost the reply. A Z
    // report run twice would raise the Z number to 2, so the equal reply, the execution count of 1
    // and zNumber all show that it ran once.
    host.send(z);
    QVERIFY(host.readFrame(&second));
    QCOMPARE(second, first);
    QCOMPARE(wire::fields(wire::parse(first, 0x30, DAILY_REPORT).data), (QStringList {"0", "1"}));
    QCOMPARE(host.emulator->executionCount(QStringLiteral("DAILY_REPORT")), 1);
    QCOMPARE(host.emulator->cachedReplies(), 1);
    QCOMPARE(host.emulator->state().zNumber, 1);
    // The log holds request, reply, request, reply. Entry 2 is the resend and counts as attempt 2,
    // and entry 3 is its reply with the note that it came from the cache.
    QCOMPARE(host.emulator->frameLog().at(2).attempt, 2);
    QTRY_COMPARE(host.emulator->frameLog().size(), 4);
    QCOMPARE(host.emulator->frameLog().at(3).note, QStringLiteral("cached"));

    // A new sequence number is a new command.
    QCOMPARE(host.call(DAILY_REPORT, "Z\t", 0x31), (QStringList {"0", "2"}));
    QCOMPARE(host.emulator->executionCount(QStringLiteral("DAILY_REPORT")), 2);
}

void TestDatecsEmulator::malformedReplyKinds_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("kind");
    // The kinds are the numbers that wire::parse returns. Kind 4 has two rows, because a CMD above
    // 0xFF fails the same check as one with characters that are not nibbles.
    QTest::newRow("short") << "short" << 1;
    QTest::newRow("no preamble") << "no-preamble" << 2;
    QTest::newRow("no terminator") << "no-terminator" << 3;
    QTest::newRow("CMD not nibbles") << "bad-nibble" << 4;
    QTest::newRow("CMD above 0xFF") << "cmd-too-big" << 4;
    QTest::newRow("LEN wrong") << "bad-len" << 5;
    QTest::newRow("no postamble") << "no-postamble" << 6;
    QTest::newRow("no status separator") << "no-status-separator" << 7;
    QTest::newRow("seven status bytes") << "bad-status-count" << 8;
    QTest::newRow("SEQ wrong") << "bad-seq" << 9;
    QTest::newRow("CMD wrong") << "bad-cmd" << 10;
    QTest::newRow("BCC wrong") << "bad-bcc" << 11;
}

void TestDatecsEmulator::malformedReplyKinds()
{
    QFETCH(QString, fault);
    QFETCH(int, kind);
    Host host(Host::Tcp);
    QVERIFY2(host.ready(), qPrintable(host.error));
    host.emulator->setFault(QStringLiteral("REGISTER_SALE"), 1, fault);
    // A sale needs an open fiscal receipt, so this command has to succeed before the faulty one is
    // sent.
    QCOMPARE(host.call(OPEN_FISCAL_RECEIPT, "1\t0001\t1\t\t\t", 0x40).first(), QStringLiteral("0"));

    const QByteArray sale = wire::request(REGISTER_SALE, "Paine\t1\t2.50\t2\t0\t\t1\tBUC\t", 0x41);
    host.send(sale);
    // The log note shows that the fault was applied. The answer is then taken with readAll, since
    // readFrame would wait in vain for a frame whose preamble or LEN is broken.
    QTRY_VERIFY(hasNote(host.emulator->frameLog(), fault));
    QTRY_VERIFY(host.device->bytesAvailable() > 0 || host.device->waitForReadyRead(50));
    QByteArray broken = host.device->readAll();
    QCOMPARE(wire::parse(broken, 0x41, REGISTER_SALE).kind, kind);

    // The sale was done once; the resend with the same sequence number gets the sound reply.
    host.send(sale);
    QByteArray sound;
    QVERIFY(host.readFrame(&sound));
    const wire::Parsed p = wire::parse(sound, 0x41, REGISTER_SALE);
    QCOMPARE(p.kind, 0);
    QCOMPARE(wire::fields(p.data).first(), QStringLiteral("0"));
    QCOMPARE(host.emulator->executionCount(QStringLiteral("REGISTER_SALE")), 1);
    // Two pieces at 2.50 make 500 cents. A sale repeated by the resend would have left 1000.
    QCOMPARE(host.emulator->state().openReceipt.totalCents, 500);
}

void TestDatecsEmulator::linkFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QVariantMap>("args");
    QTest::addColumn<QByteArray>("firstAnswer");
    QTest::addColumn<int>("executedByFirst");
    // The last column tells whether the command ran on the first transmission. The later checks
    // follow from it: if it ran, the resend is served from the cache, otherwise the resend runs
    // it.
    QTest::newRow("NAK") << "nak" << QVariantMap() << QByteArray(1, NAK) << 0;
    QTest::newRow("silence") << "silence" << QVariantMap() << QByteArray() << 0;
    QTest::newRow("silence after execution") << "silence" << QVariantMap {{"execute", true}} << QByteArray() << 1;
    // 300 ms at intervals of 100 ms is expected to give three SYN bytes, so the end of the period
    // does not bring a fourth.
    QTest::newRow("SYN for a while") << "syn" << QVariantMap {{"durationMs", 300}, {"intervalMs", 100}}
                                     << QByteArray(3, SYN) << 1;
    QTest::newRow("split below 500 ms") << "split" << QVariantMap {{"pieces", 4}, {"gapMs", 50}} << QByteArray() << 1;
}

// The first transmission meets the fault, the second (same frame) is answered; the command runs once.
void TestDatecsEmulator::linkFaults()
{
    QFETCH(QString, fault);
    QFETCH(QVariantMap, args);
    QFETCH(QByteArray, firstAnswer);
    QFETCH(int, executedByFirst);
    Host host(Host::Tcp);
    QVERIFY2(host.ready(), qPrintable(host.error));
    host.emulator->setFault(QStringLiteral("DAILY_REPORT"), 1, fault, args);
    const QByteArray x = wire::request(DAILY_REPORT, "X\t", 0x50);
    host.send(x);
    QTRY_COMPARE(host.emulator->receivedCount(QStringLiteral("DAILY_REPORT")), 1);

    // These two faults delay the reply but do not lose it. The first transmission is answered in
    // full, so there is nothing to resend and the test ends inside this branch.
    if (fault == QLatin1String("syn") || fault == QLatin1String("split")) {
        QByteArray frame;
        QByteArray before;
        QVERIFY(host.readFrame(&frame, &before));
        QCOMPARE(before, firstAnswer);
        QCOMPARE(wire::parse(frame, 0x50, DAILY_REPORT).kind, 0);
        if (fault == QLatin1String("split")) {
            // Counts the log entries noted as split, one for a piece that was sent. The count is
            // polled, because the host can have the full frame before the last entry is visible.
            auto pieces = [&host] {
                int n = 0;
                for (const FrameLogEntry &e : host.emulator->frameLog())
                    n += e.note == QLatin1String("split") ? 1 : 0;
                return n;
            };
            QTRY_COMPARE(pieces(), 4);
        }
        QCOMPARE(host.emulator->executionCount(QStringLiteral("DAILY_REPORT")), 1);
        return;
    }
    if (!firstAnswer.isEmpty()) {
        char byte = 0;
        QVERIFY(host.readByte(&byte));
        QCOMPARE(byte, firstAnswer.at(0));
    } else {
        // Nothing reaches the host, so the log is the sign that the request was dealt with: a tx
        // entry is written even for silence. The note is compared by its start, which allows it to
        // say more after the word.
        QTRY_VERIFY(!host.emulator->frameLog().isEmpty() && host.emulator->frameLog().constLast().direction == QLatin1String("tx"));
        QVERIFY(host.emulator->frameLog().constLast().note.startsWith(QLatin1String("silence")));
    }
    QCOMPARE(host.emulator->executionCount(QStringLiteral("DAILY_REPORT")), executedByFirst);

    host.send(x);
    QByteArray frame;
    QVERIFY(host.readFrame(&frame));
    QCOMPARE(wire::fields(wire::parse(frame, 0x50, DAILY_REPORT).data), (QStringList {"0", "1"}));
    QCOMPARE(host.emulator->executionCount(QStringLiteral("DAILY_REPORT")), 1);
    // This is 1 when the first transmission ran the command and 0 when the resend had to. The
    // execution count is 1 either way.
    QCOMPARE(host.emulator->cachedReplies(), executedByFirst);
    QCOMPARE(host.emulator->frameLog().at(2).attempt, 2);
}

void TestDatecsEmulator::splitAboveTheGapIsAnsweredFromTheCacheOnResend()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    // Two pieces with 600 ms between them leave time to read the first byte and send the request
    // again before the second piece is due.
    host.emulator->setFault(QStringLiteral("DAILY_REPORT"), 1, QStringLiteral("split"), {{"pieces", 2}, {"gapMs", 600}});
    const QByteArray z = wire::request(DAILY_REPORT, "Z\t", 0x44);
    host.send(z);
    char first = 0;
    QVERIFY(host.readByte(&first));
    QCOMPARE(first, '\x01');

    // The host stops waiting and sends the frame again: the rest of the broken reply never comes.
    host.send(z);
    QByteArray frame;
    QVERIFY(host.readFrame(&frame));
    QCOMPARE(wire::fields(wire::parse(frame, 0x44, DAILY_REPORT).data), (QStringList {"0", "1"}));
    QCOMPARE(host.emulator->executionCount(QStringLiteral("DAILY_REPORT")), 1);
    // 700 ms is longer than the gap of 600 ms, so a second piece that was still scheduled would
    // have arrived by now. A single split entry in the log confirms that it was given up.
    QTest::qWait(700);
    QVERIFY(host.device->bytesAvailable() == 0 && !host.device->waitForReadyRead(10));
    int pieces = 0;
    for (const FrameLogEntry &e : host.emulator->frameLog())
        pieces += e.note == QLatin1String("split") ? 1 : 0;
    QCOMPARE(pieces, 1);
}

void TestDatecsEmulator::requestThatStopsArrivingIsDropped()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    // Half of the 16 bytes are sent. The test waits for the violation before the next request,
    // because bytes sent earlier would be taken as the rest of this frame.
    host.send(wire::request(READ_STATUS, {}, 0x21).left(8));
    QTRY_COMPARE(host.emulator->violations().size(), 1);
    QCOMPARE(host.emulator->violations().first().kind, QStringLiteral("incomplete-frame"));
    QCOMPARE(host.call(READ_STATUS, {}, 0x22), QStringList {"0"});
    QCOMPARE(host.emulator->executionCount(QStringLiteral("READ_STATUS")), 1);
}

void TestDatecsEmulator::lateDuplicateAndStrayBytesComeBeforeTheReply()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    // This exchange provides the reply that the late duplicate repeats. It carries sequence 0x60,
    // so a host that expects 0x61 can tell that it is an old one.
    host.send(wire::request(READ_STATUS, {}, 0x60));
    QByteArray previous;
    QVERIFY(host.readFrame(&previous));

    host.emulator->setFault(QStringLiteral("DIAGNOSTIC_INFO"), 1, QStringLiteral("late-duplicate"));
    host.send(wire::request(DIAGNOSTIC_INFO, "1\t", 0x61));
    QByteArray copy;
    QByteArray current;
    QVERIFY(host.readFrame(&copy));
    QVERIFY(host.readFrame(&current));
    QCOMPARE(copy, previous);
    QCOMPARE(wire::parse(current, 0x61, DIAGNOSTIC_INFO).kind, 0);

    // The length is given because the first byte is 0x00, and without it the array would end there
    // and be empty.
    host.emulator->setFault(QStringLiteral("READ_STATUS"), 1, QStringLiteral("stray"), {{"bytes", QByteArray("\x00\x7f\x03", 3)}});
    host.send(wire::request(READ_STATUS, {}, 0x62));
    QByteArray before;
    QVERIFY(host.readFrame(&current, &before));
    QCOMPARE(before, QByteArray("\x00\x7f\x03", 3));
    QCOMPARE(wire::parse(current, 0x62, READ_STATUS).kind, 0);

    host.emulator->setFault(QStringLiteral("READ_STATUS"), 1, QStringLiteral("stray"), {{"after", true}});
    host.send(wire::request(READ_STATUS, {}, 0x63));
    QVERIFY(host.readFrame(&current, &before));
    // readFrame stores the bytes before the frame anew in each successful call, so the stray bytes
    // of the previous step are gone and the new ones must come after the frame.
    QVERIFY(before.isEmpty());
    char byte = 0;
    QVERIFY(host.readByte(&byte));
    QCOMPARE(byte, '\x00');
}

void TestDatecsEmulator::droppedConnectionKeepsTheReplyForTheResend()
{
    Host host(Host::Tcp);
    QVERIFY2(host.ready(), qPrintable(host.error));
    auto *socket = static_cast<QTcpSocket *>(host.device.get());
    host.emulator->setFault(QStringLiteral("CASH_IN_OUT"), 1, QStringLiteral("drop"), {{"execute", true}});
    const QByteArray cashIn = wire::request(CASH_IN_OUT, "0\t12.50\t", 0x70);
    host.send(cashIn);
    // Polling runs the event loop, which lets the socket notice that the other side closed the
    // connection.
    QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(host.emulator->executionCount(QStringLiteral("CASH_IN_OUT")), 1);

    // From here on, socket points to a deleted object, because connectTcp puts a new one into
    // host.device.
    host.connectTcp();
    QVERIFY2(host.ready(), qPrintable(host.error));
    host.send(cashIn);
    QByteArray frame;
    QVERIFY(host.readFrame(&frame));
    // The drawer holds 12.50 once. A second execution would have shown 25.00, so the cached reply
    // outlives the connection over which it was first due.
    QCOMPARE(wire::fields(wire::parse(frame, 0x70, CASH_IN_OUT).data), (QStringList {"0", "12.50", "12.50", "0.00"}));
    QCOMPARE(host.emulator->executionCount(QStringLiteral("CASH_IN_OUT")), 1);

    // Refused connections are refused at once.
    host.emulator->setRefuseConnections(true);
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, host.port);
    QVERIFY(!refused.waitForConnected(5000));
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);
}

void TestDatecsEmulator::replacedPseudoTerminalFailsTheOldPort()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    auto *old = static_cast<QSerialPort *>(host.device.get());
    const QString path = host.emulator->replacePseudoTerminal();
    QVERIFY(!path.isEmpty());
    // The driver sees this through its event loop, as the test does here.
    QTRY_VERIFY(old->error() != QSerialPort::NoError);

    auto *fresh = new QSerialPort(path);
    // Takes ownership of the new port and deletes the old one, so old must not be used after this.
    host.device.reset(fresh);
    QVERIFY(fresh->open(QIODevice::ReadWrite));
    QCOMPARE(host.call(READ_STATUS, {}, 0x21), QStringList {"0"});
}

void TestDatecsEmulator::faultForTheNthFrameOfACommand()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    // The suffix #2 picks the second READ_STATUS frame that arrives. Four are sent here and the
    // second is refused, which leaves three executions.
    host.emulator->setFault(QStringLiteral("READ_STATUS#2"), 1, QStringLiteral("nak"));
    QCOMPARE(host.call(READ_STATUS, {}, 0x21), QStringList {"0"});
    host.send(wire::request(READ_STATUS, {}, 0x22));
    char byte = 0;
    QVERIFY(host.readByte(&byte));
    QCOMPARE(byte, NAK);
    // The sequence number stays 0x22, as a resend after NAK would have it. The refused frame was
    // not run, so this one is.
    QCOMPARE(host.call(READ_STATUS, {}, 0x22), QStringList {"0"});
    QCOMPARE(host.call(READ_STATUS, {}, 0x23), QStringList {"0"});
    QCOMPARE(host.emulator->executionCount(QStringLiteral("READ_STATUS")), 3);
}

void TestDatecsEmulator::busyDeviceSendsSynUntilItAnswers()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    host.emulator->setBusyTime(QStringLiteral("DAILY_REPORT"), 350);
    host.send(wire::request(DAILY_REPORT, "X\t", 0x21));
    QByteArray frame;
    QByteArray before;
    QVERIFY(host.readFrame(&frame, &before));
    QCOMPARE(before, QByteArray(4, SYN));
    QCOMPARE(wire::parse(frame, 0x21, DAILY_REPORT).kind, 0);
}

void TestDatecsEmulator::replyContentFaults()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    // The command is answered with the given code and not run: the count and the Z number both
    // stay at 0.
    host.emulator->setFault(QStringLiteral("DAILY_REPORT"), 1, QStringLiteral("device-error"), {{"code", -104005}});
    QCOMPARE(host.call(DAILY_REPORT, "Z\t", 0x21), QStringList {"-104005"});
    QCOMPARE(host.emulator->executionCount(QStringLiteral("DAILY_REPORT")), 0);
    QCOMPARE(host.emulator->state().zNumber, 0);

    host.emulator->setFault(QStringLiteral("DAILY_REPORT"), 1, QStringLiteral("data"), {{"data", QByteArray("0")}});
    QByteArray frame;
    host.send(wire::request(DAILY_REPORT, "Z\t", 0x23));
    QVERIFY(host.readFrame(&frame));
    // The raw DATA is compared because fields() would give {"0"} with or without the closing tab,
    // and the missing tab is the point. Unlike the device error, this fault alters the reply of a
    // command that did run.
    QCOMPARE(wire::parse(frame, 0x23, DAILY_REPORT).data, QByteArray("0"));
    QCOMPARE(host.emulator->executionCount(QStringLiteral("DAILY_REPORT")), 1);

    host.emulator->setFault(QStringLiteral("READ_STATUS"), 1, QStringLiteral("status-bits"), {{"byte", 0}, {"mask", 0x40}});
    QByteArray status;
    QCOMPARE(host.call(READ_STATUS, {}, 0x22, &status), QStringList {"0"});
    // The mask is added to the usual 0x80: 0x80 | 0x40 = 0xC0.
    QCOMPARE(quint8(status.at(0)), quint8(0xC0));
}

void TestDatecsEmulator::fiscalReceiptGivesItsNumbers()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    // Each call increases the number first. Without that, the emulator would take the call for a
    // resend and answer with the previous reply.
    int seq = 0x20;
    QByteArray status;
    QCOMPARE(host.call(OPEN_FISCAL_RECEIPT, "1\t0001\t1\t\t\t", ++seq, &status), (QStringList {"0", "1"}));
    // The open fiscal receipt shows as 0x08 in the third status byte, 0x80 | 0x08 = 0x88, and is
    // gone again after the close.
    QCOMPARE(quint8(status.at(2)), quint8(0x88));
    QCOMPARE(host.call(REGISTER_SALE, "Paine\t1\t2.50\t2\t0\t\t1\tBUC\t", ++seq), (QStringList {"0", "1"}));
    QCOMPARE(host.call(REGISTER_SALE, "Lapte\t2\t7.99\t1.5\t2\t10.00\t1\tL\t", ++seq).first(), QStringLiteral("0"));
    QCOMPARE(host.call(PRINT_FISCAL_TEXT, "Multumim\t0\t0\t0\t0\t0\t", ++seq), QStringList {"0"});
    // 5.00 + (11.985 -> 11.99, less 10 % -> 10.79)
    QCOMPARE(host.call(SUBTOTAL, "1\t1\t0\t\t", ++seq), (QStringList {"0", "1", "15.79"}));
    // 15.79 - 10.00 leaves 5.79 to pay, marked D. Closing is refused until the rest is paid. The
    // next payment of 20.00 covers it and gives R with 14.21 in change.
    QCOMPARE(host.call(PAYMENT_TOTAL, "1\t10.00\t", ++seq), (QStringList {"0", "D", "5.79"}));
    QCOMPARE(host.call(CLOSE_FISCAL_RECEIPT, {}, ++seq).first(), QStringLiteral("-111028"));
    QCOMPARE(host.call(PAYMENT_TOTAL, "0\t20.00\t", ++seq), (QStringList {"0", "R", "14.21"}));
    QCOMPARE(host.call(CLOSE_FISCAL_RECEIPT, {}, ++seq, &status), (QStringList {"0", "1", "1", "1"}));
    QCOMPARE(quint8(status.at(2)), quint8(0x80));

    QCOMPARE(host.call(DAILY_REPORT, "Z\t", ++seq), (QStringList {"0", "1"}));
    // The document number goes from 1 to 3, since the Z report in between takes a number too.
    QCOMPARE(host.call(OPEN_FISCAL_RECEIPT, "1\t0001\t1\tI\tRO123\t", ++seq), (QStringList {"0", "3"}));
    QCOMPARE(host.call(REGISTER_SALE, "Apa\t1\t3.00\t1\t0\t\t1\tBUC\t", ++seq).first(), QStringLiteral("0"));
    // An empty amount pays exactly what is due, so the change is 0.00.
    QCOMPARE(host.call(PAYMENT_TOTAL, "0\t\t", ++seq), (QStringList {"0", "R", "0.00"}));
    QCOMPARE(host.call(CLOSE_FISCAL_RECEIPT, {}, ++seq), (QStringList {"0", "3", "2", "2"}));

    const QList<DatecsEmulatorReceipt> receipts = host.emulator->receipts();
    QCOMPARE(receipts.size(), 2);
    QCOMPARE(receipts.at(0).totalCents, 1579);
    // Eight accepted commands: the opening, two sales, the text, the subtotal, two payments and
    // the close. The refused close leaves no line.
    QCOMPARE(receipts.at(0).lines.size(), 8);
    QCOMPARE(receipts.at(0).lines.at(1).fields, (QStringList {"Paine", "1", "2.50", "2", "0", "", "1", "BUC"}));
    QCOMPARE(receipts.at(1).documentNumber, 3);
    // The 10.00 paid with type 1 does not enter the drawer. Cash is 20.00 - 14.21 = 5.79 from the
    // first receipt and 3.00 from the second, 879 cents together.
    QCOMPARE(host.emulator->state().cashInDrawerCents, 1579 - 1000 + 300);
}

void TestDatecsEmulator::zeroTotalReceiptIsVoidedThenClosed()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    QCOMPARE(host.call(OPEN_FISCAL_RECEIPT, "1\t0001\t1\t\t\t", 0x21).first(), QStringLiteral("0"));
    QCOMPARE(host.call(REGISTER_SALE, "Gratuit\t1\t0.00\t1\t0\t\t1\tBUC\t", 0x22).first(), QStringLiteral("0"));
    // A total of zero cannot be paid and the payment returns an error. The close is still accepted
    // after it, and the receipt is kept in the list marked as cancelled.
    QCOMPARE(host.call(PAYMENT_TOTAL, "0\t\t", 0x23), QStringList {"-111066"});
    QCOMPARE(host.call(CLOSE_FISCAL_RECEIPT, {}, 0x24).first(), QStringLiteral("0"));
    QVERIFY(host.emulator->receipts().first().cancelled);
    QVERIFY(!host.emulator->state().fiscalReceiptOpen);
}

void TestDatecsEmulator::receiptCommandsNeedTheRightReceipt()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    int seq = 0x20;
    QCOMPARE(host.call(REGISTER_SALE, "Paine\t1\t2.50\t1\t0\t\t1\tBUC\t", ++seq), QStringList {"-111002"});
    QCOMPARE(host.call(CLOSE_FISCAL_RECEIPT, {}, ++seq), QStringList {"-111002"});
    QCOMPARE(host.call(CANCEL_FISCAL_RECEIPT, {}, ++seq), QStringList {"-111002"});
    // An open non-fiscal receipt blocks both a fiscal receipt and a Z report with the same code,
    // so it has to be closed before the fiscal checks can go on.
    QCOMPARE(host.call(OPEN_NONFISCAL_RECEIPT, "0\t", ++seq).first(), QStringLiteral("0"));
    QCOMPARE(host.call(OPEN_FISCAL_RECEIPT, "1\t0001\t1\t\t\t", ++seq), QStringList {"-111003"});
    QCOMPARE(host.call(DAILY_REPORT, "Z\t", ++seq), QStringList {"-111003"});
    QCOMPARE(host.call(CLOSE_NONFISCAL_RECEIPT, "0\t", ++seq).first(), QStringLiteral("0"));
    QCOMPARE(host.call(OPEN_FISCAL_RECEIPT, "31\t0001\t1\t\t\t", ++seq), QStringList {"-111034"});
    QCOMPARE(host.call(OPEN_FISCAL_RECEIPT, "1\t0001\t1\t\t\t", ++seq).first(), QStringLiteral("0"));
    // From here each sale differs from an accepted one in the field under test, so the error code
    // points to that field. The receipt stays open throughout.
    QCOMPARE(host.call(REGISTER_SALE, "Paine\t7\t2.50\t1\t0\t\t1\tBUC\t", ++seq), QStringList {"-111010"});
    QCOMPARE(host.call(REGISTER_SALE, "Paine\t1\t2.505\t1\t0\t\t1\tBUC\t", ++seq), QStringList {"-111007"});
    QCOMPARE(host.call(REGISTER_SALE, "Paine\t1\t2.50\t0\t0\t\t1\tBUC\t", ++seq), QStringList {"-111008"});
    // The price in cents, about 1e16, fits in 64 bits, but multiplied by the quantity it reaches
    // about 1e24, far beyond 9.2e18. The sale has to be refused and must not wrap around to some
    // small total.
    QCOMPARE(host.call(REGISTER_SALE, "Paine\t1\t99999999999999.00\t99999999\t0\t\t1\tBUC\t", ++seq), QStringList {"-111007"});
    QCOMPARE(host.call(REGISTER_SALE, "Paine\t1\t2.50\t1\t2\t150.00\t1\tBUC\t", ++seq), QStringList {"-111016"});
    QCOMPARE(host.call(PAYMENT_TOTAL, "9\t1.00\t", ++seq), QStringList {"-111021"});
    QCOMPARE(host.emulator->executionCount(QStringLiteral("REGISTER_SALE")), 0);
}

void TestDatecsEmulator::nonFiscalReceiptAndCancel()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    QByteArray status;
    QCOMPARE(host.call(OPEN_NONFISCAL_RECEIPT, "1\t", 0x21, &status), (QStringList {"0", "1"}));
    // A non-fiscal receipt sets 0x20 where a fiscal one sets 0x08: 0x80 | 0x20 = 0xA0.
    QCOMPARE(quint8(status.at(2)), quint8(0xA0));
    // The last field has no closing tab here, and the command is accepted all the same.
    QCOMPARE(host.call(PRINT_NONFISCAL_TEXT, "Comanda 12\t0\t0\t0\t0\t0\t0", 0x22), QStringList {"0"});
    QCOMPARE(host.call(CLOSE_NONFISCAL_RECEIPT, "0\t", 0x23), (QStringList {"0", "1"}));

    // Both kinds of receipt draw from one series of document numbers, so this one gets 2.
    QCOMPARE(host.call(OPEN_FISCAL_RECEIPT, "1\t0001\t1\t\t\t", 0x24), (QStringList {"0", "2"}));
    QCOMPARE(host.call(REGISTER_SALE, "Paine\t1\t2.50\t1\t0\t\t1\tBUC\t", 0x25).first(), QStringLiteral("0"));
    QCOMPARE(host.call(CANCEL_FISCAL_RECEIPT, {}, 0x26), QStringList {"0"});
    const QList<DatecsEmulatorReceipt> receipts = host.emulator->receipts();
    QCOMPARE(receipts.size(), 2);
    QVERIFY(!receipts.at(0).fiscal);
    QCOMPARE(receipts.at(0).lines.at(1).fields.first(), QStringLiteral("Comanda 12"));
    QVERIFY(receipts.at(1).cancelled);
    QVERIFY(!host.emulator->state().fiscalReceiptOpen);
}

void TestDatecsEmulator::paperOutRefusesUntilLoaded_data()
{
    QTest::addColumn<bool>("executeThenFlag");
    QTest::addColumn<bool>("byFault");
    QTest::newRow("refused") << false << false;
    QTest::newRow("executed then flagged") << true << false;
    QTest::newRow("fault, refused") << false << true;
    QTest::newRow("fault, executed then flagged") << true << true;
}

void TestDatecsEmulator::paperOutRefusesUntilLoaded()
{
    QFETCH(bool, executeThenFlag);
    QFETCH(bool, byFault);
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    int seq = 0x20;
    QCOMPARE(host.call(OPEN_FISCAL_RECEIPT, "1\t0001\t1\t\t\t", ++seq).first(), QStringLiteral("0"));
    if (byFault) {
        host.emulator->setFault(QStringLiteral("REGISTER_SALE#2"), 1, QStringLiteral("paper-out"), {{"execute", executeThenFlag}});
    } else {
        // Both ways of running out of paper strike at the second sale. They differ in whether that
        // sale is still carried out before the paper flag goes up.
        host.emulator->setPaperOutAt(2, executeThenFlag ? DatecsEmulator::PaperOutMode::ExecuteThenFlag
                                                        : DatecsEmulator::PaperOutMode::Refuse);
    }
    const QByteArray sale("Paine\t1\t2.50\t1\t0\t\t1\tBUC\t");
    QCOMPARE(host.call(REGISTER_SALE, sale, ++seq).first(), QStringLiteral("0"));
    QByteArray status;
    const QStringList second = host.call(REGISTER_SALE, sale, ++seq, &status);
    QCOMPARE(second.first(), executeThenFlag ? QStringLiteral("0") : QStringLiteral("-111548"));
    // 0x89 is 0x80 with 0x08 for the open receipt and 0x01 for the missing paper. It is the same
    // in both modes, so after a flagged success the error code alone does not tell that paper is
    // out.
    QCOMPARE(quint8(status.at(2)), quint8(0x89));
    // Once the flag is up, the next sale is refused in both modes, while READ_STATUS is still
    // answered.
    QCOMPARE(host.call(REGISTER_SALE, sale, ++seq).first(), QStringLiteral("-111548"));
    QCOMPARE(host.call(READ_STATUS, {}, ++seq, &status), QStringList {"0"});
    QCOMPARE(quint8(status.at(2)), quint8(0x89));

    host.emulator->loadPaper();
    QCOMPARE(host.call(READ_STATUS, {}, ++seq, &status), QStringList {"0"});
    // Loading paper clears 0x01 alone; the receipt is still open and can go on.
    QCOMPARE(quint8(status.at(2)), quint8(0x88));
    QCOMPARE(host.call(REGISTER_SALE, sale, ++seq).first(), QStringLiteral("0"));
    // The first and last sales run in every row, and the second one only when the emulator
    // executes before flagging. That gives 2 or 3.
    QCOMPARE(host.emulator->executionCount(QStringLiteral("REGISTER_SALE")), executeThenFlag ? 3 : 2);
}

void TestDatecsEmulator::reportsCashTablesDisplayAndLogo()
{
    Host host(Host::Tcp);
    QVERIFY2(host.ready(), qPrintable(host.error));
    int seq = 0x20;
    QCOMPARE(host.call(DAILY_REPORT, "X\t", ++seq), (QStringList {"0", "1"}));
    QCOMPARE(host.call(0x5E, "1\t01-03-24\t31-03-24\t", ++seq), QStringList {"0"});
    // The same dates with the start after the end are refused with -9.
    QCOMPARE(host.call(0x5E, "1\t31-03-24\t01-03-24\t", ++seq), QStringList {"-9"});
    // The drawer is empty, so 12.50 cannot be taken out. After 100.00 has been put in, the same
    // request leaves 87.50, and the sums for in and out follow it.
    QCOMPARE(host.call(CASH_IN_OUT, "1\t12.50\t", ++seq), QStringList {"-111053"});
    QCOMPARE(host.call(CASH_IN_OUT, "0\t100.00\t", ++seq), (QStringList {"0", "100.00", "100.00", "0.00"}));
    QCOMPARE(host.call(CASH_IN_OUT, "1\t12.50\t", ++seq), (QStringList {"0", "87.50", "100.00", "12.50"}));

    QCOMPARE(host.call(READ_VAT_RATES, {}, ++seq),
             (QStringList {"0", "1", "19.00", "9.00", "5.00", "0.00", "100.00", "100.01", "100.02"}));
    // A value in the third field writes the parameter, and an empty third field reads it back.
    QCOMPARE(host.call(PROGRAMMING, "Payment_forbidden\t3\t1\t", ++seq), QStringList {"0"});
    QCOMPARE(host.call(PROGRAMMING, "Payment_forbidden\t3\t\t", ++seq), (QStringList {"0", "1"}));
    QCOMPARE(host.call(PROGRAMMING, "Payment_forbidden\t9\t\t", ++seq), QStringList {"-9"});
    QCOMPARE(host.call(PROGRAMMING, "PayNamePgmbl\t0\t\t", ++seq), (QStringList {"0", "Bon valoric"}));

    QCOMPARE(host.call(DISPLAY_UPPER_LINE, "Total 12.50\t", ++seq), QStringList {"0"});
    QCOMPARE(host.emulator->state().displayUpper, QStringLiteral("Total 12.50"));
    QCOMPARE(host.call(CLEAR_DISPLAY, {}, ++seq), QStringList {"0"});
    QVERIFY(host.emulator->state().displayUpper.isEmpty());

    const QByteArray image = QByteArray("BM") + QByteArray(100, '\xA5') + QByteArray("end");
    const QByteArray base64 = image.toBase64();
    QCOMPARE(host.call(LOGO, "START\t", ++seq), QStringList {"0"});
    quint32 sum = 0;
    // 72 characters are a multiple of four, so each piece decodes by itself to 54 bytes. The 105
    // image bytes become 140 characters, sent as 72 and 68.
    for (qsizetype at = 0; at < base64.size(); at += 72) {
        const QByteArray piece = base64.mid(at, 72);
        for (char c : QByteArray::fromBase64(piece))
            sum += quint8(c);
        // The device answers with the running sum of the decoded bytes since START, in upper-case
        // hex without padding. The first piece gives 2 + 52 bytes with the sum 0x2213, and after
        // the second it is 0x423A.
        QCOMPARE(host.call(LOGO, piece + '\t', ++seq), (QStringList {"0", QString::number(sum, 16).toUpper()}));
    }
    QCOMPARE(host.call(LOGO, "STOPP\t", ++seq), QStringList {"0"});
    QCOMPARE(host.call(PROGRAMMING, "LogoPrint\t0\t1\t", ++seq), QStringList {"0"});
    // The uploaded image is not in use after STOPP; UPDATE is what makes it the logo.
    QVERIFY(host.emulator->logo().isEmpty());
    QCOMPARE(host.call(LOGO, "UPDATE\t", ++seq), QStringList {"0"});
    QCOMPARE(host.emulator->logo(), image);
    QCOMPARE(host.emulator->state().parameters.value(QStringLiteral("LogoPrint/0")), QStringLiteral("1"));

    host.emulator->setFault(QStringLiteral("LOGO"), 0, QStringLiteral("logo-checksum"));
    QCOMPARE(host.call(LOGO, "START\t", ++seq), QStringList {"0"});
    // "AAEC" decodes to the bytes 0, 1 and 2, whose sum is 3. The fault makes the device answer 4,
    // so a host that compares the sums can notice.
    QCOMPARE(host.call(LOGO, "AAEC\t", ++seq), (QStringList {"0", "4"}));
    QVERIFY(host.emulator->violations().isEmpty());
}

void TestDatecsEmulator::unknownCommandIsFlagged()
{
    Host host(Host::Pty);
    QVERIFY2(host.ready(), qPrintable(host.error));
    QByteArray status;
    // The command gets an error code and also sets 0x02 in the first status byte, 0x80 | 0x02 =
    // 0x82. It is a proper reply and not a NAK, since the frame itself is sound.
    QCOMPARE(host.call(0x70, {}, 0x21, &status), QStringList {"-17"});
    QCOMPARE(quint8(status.at(0)), quint8(0x82));
    QCOMPARE(host.emulator->violations().size(), 1);
    QCOMPARE(host.emulator->violations().first().kind, QStringLiteral("unknown-command"));
}

void TestDatecsEmulator::commandLineProgramServesAPty()
{
    QProcess program;
    // The path of the program is a string macro supplied by the build. This test uses the wire
    // helpers without Host, because the emulator is in another process and its state cannot be
    // inspected.
    program.start(QStringLiteral(DATECS_EMULATOR_PROGRAM), {QStringLiteral("--pty")});
    QVERIFY(program.waitForStarted(5000));
    QVERIFY(program.waitForReadyRead(5000));
    const QString line = QString::fromLocal8Bit(program.readLine()).trimmed();
    QVERIFY2(line.startsWith(QLatin1String("pty=")), qPrintable(line));

    // The program prints "pty=" and the path on its first line; the four characters of the prefix
    // are cut off.
    QSerialPort port(line.mid(4));
    QVERIFY(port.open(QIODevice::ReadWrite));
    port.write(QByteArray::fromHex("013030323A213030343A0530313C3003"));
    QVERIFY(port.waitForBytesWritten(1000));
    const QByteArray expected = wire::reply(0x21, READ_STATUS, "0\t", QByteArray(8, char(0x80)));
    QByteArray got;
    // The 27 bytes may come in several parts, so they are collected until enough are there. A
    // pause of 5 seconds ends the loop, and the comparison then shows what is missing.
    while (got.size() < expected.size() && port.waitForReadyRead(5000))
        got += port.readAll();
    QCOMPARE(got, expected);
    port.close();
    // The program goes on serving after the reply, so it is ended here, and the wait keeps
    // QProcess from being destroyed while it still runs.
    program.kill();
    program.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestDatecsEmulator)
#include "tst_datecsemulator.moc"

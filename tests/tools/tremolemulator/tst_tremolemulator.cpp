/*
 * Drives a software fiscal printer over a real pseudo-terminal or TCP link and compares its
 * answers byte for byte with frames built here. In most tests the fixture puts a device on its own
 * thread and a serial port on the other end of its pty; the LAN tests build their own pair, and
 * the last one talks to a separate process. The usual path is a ping answered ready, a command
 * frame, then the reply, after which the test asks the device for its log, counters, violations
 * and state. Because the device runs on another thread, a test must first read the reply or poll
 * with a QTRY macro before it trusts those values. Sequence numbers are chosen by the tests, and
 * reusing one directly counts as a violation.
 */
#include "emulatorthread.h"
#include "tremolemulator.h"
#include "tremolemulatorframe.h"
#include "tremolemulatortext.h"

#include "wirehost.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTest>

namespace {

// Frames written out by hand from the byte layout, not with the emulator's own builder.
QByteArray request(int seq, int cmd, const QByteArray &data = {})
{
    // LEN counts from 0x23 for an empty frame, so six data bytes give 0x29. The checksum is the
    // XOR of LEN, sequence, command and data, without the leading 0x02, and travels as two bytes
    // of 0x30 plus a nibble. A nibble above 9 therefore becomes 0x3A to 0x3F, not a hex letter.
    // The whole frame is 7 bytes plus the data. Data replies share this layout, so the tests use
    // the same function for expected answers.
    QByteArray body;
    body.append(char(0x23 + data.size())).append(char(seq)).append(char(cmd)).append(data);
    uchar x = 0;
    for (char c : body)
        x ^= uchar(c);
    QByteArray out(1, 0x02);
    out += body;
    out.append(char(0x30 + (x >> 4))).append(char(0x30 + (x & 0x0F))).append(char(0x0A));
    return out;
}

// Always seven bytes. The checksum covers the sequence and the two status characters but not the
// 0x06: for 0x22, '0', '0' it is 0x22, sent as 32 32.
QByteArray ack(int seq, char p, char c)
{
    const uchar x = uchar(seq) ^ uchar(p) ^ uchar(c);
    QByteArray out(1, 0x06);
    out.append(char(seq)).append(p).append(c).append(char(0x30 + (x >> 4))).append(char(0x30 + (x & 0x0F))).append(char(0x0A));
    return out;
}

// The host side of the wire: what a driver would write and read, with a deadline instead of a sleep.
class Host : public WireHost
{
public:
    using WireHost::WireHost;

    // Reads until n bytes have come or the deadline passes; returns what came.
    QByteArray read(int n, int timeoutMs = 5000)
    {
        // Surplus input has to stay queued for the next call, because readReply collects one frame
        // through several reads.
        readUntil([n](const QByteArray &pending) { return pending.size() >= n; }, timeoutMs);
        return take(n);
    }

    // One data or acknowledgement reply, whichever starts the input.
    QByteArray readReply(int timeoutMs = 5000)
    {
        // The first byte decides how much more to wait for, so a one-byte answer such as 0x15 or
        // 0x41 comes back at once instead of running into the timeout.
        QByteArray first = read(1, timeoutMs);
        if (first.isEmpty())
            return first;
        if (first.at(0) == 0x06)
            return first + read(6, timeoutMs);
        if (first.at(0) != 0x02)
            return first;
        const QByteArray len = read(1, timeoutMs);
        if (len.isEmpty())
            return first;
        // LEN minus 28 is the size of the whole frame, and two bytes of it are already read. LEN
        // 0x29 is 41, so 11 more bytes follow and the frame has 13.
        return first + len + read(uchar(len.at(0)) - 28 - 2, timeoutMs);
    }

    // Asks for an exact number of bytes. Anything the device sends beyond that stays in the input
    // and shows up at the front of the next read, which the tests use to notice unwanted output.
    QByteArray exchange(const QByteArray &bytes, int replyBytes)
    {
        write(bytes);
        return read(replyBytes);
    }

    // A ping answered ready, then the command: what a well-behaved driver does.
    QByteArray command(int seq, int cmd, const QByteArray &data = {})
    {
        // The text returned on a failed ping cannot equal a frame, so the caller's comparison
        // fails and shows the cause instead of waiting for a reply to a command that was not sent.
        if (exchange(QByteArray(1, 0x09), 1) != QByteArray(1, 0x40))
            return "no ready";
        write(request(seq, cmd, data));
        return readReply();
    }
};

// Shortens the setFault calls: the kind picks the misbehaviour, and the map holds its options,
// such as a count or a delay in milliseconds.
EmulatorFault fault(const QString &kind, const QVariantMap &args = {})
{
    return {kind, args};
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one it is named after. init and cleanup surround every row, so a row starts with fresh counters,
// an empty log and default state.
class TestTremolEmulator : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void textEncoding_data();
    void textEncoding();
    void textDecodingKeepsUndefinedBytes();
    void requestFrameLimits();

    void pingAndStatusByHand();
    void badFramesAreNakedAndRecorded();
    void commandWithoutPingIsRecorded();
    void receiptStateAndCloseNumbers();
    void refusalsCarryErrorCharacters_data();
    void refusalsCarryErrorCharacters();
    void faults_data();
    void faults();
    void faultedCommandChangesNothingUnlessExecuted();
    void lateDuplicateComesBeforeTheAnswer();
    void dataRepliesOfTheReads();
    void separatorsInFreeTextsAndBarcodesAreChecked();

    void lanPassword();
    void refusedAndDroppedConnections();
    void commandLineProgramServesTcp();

private:
    // Owns m_device; deleting the thread is what destroys the device.
    EmulatorThread *m_thread = nullptr;
    // Borrowed from the thread, so it must not be deleted here or used after m_thread is gone.
    TremolEmulator *m_device = nullptr;
    QSerialPort *m_port = nullptr;
    Host *m_host = nullptr;
};

void TestTremolEmulator::init()
{
    // The thread has to be running before the device is created on it, and the device must exist
    // before its slave path can be opened as a serial port.
    m_thread = new EmulatorThread;
    m_thread->start();
    QString error;
    m_device = TremolEmulator::createOnPty(*m_thread, &error);
    QVERIFY2(m_device, qPrintable(error));
    m_port = new QSerialPort(m_device->slavePath());
    QVERIFY(m_port->open(QIODevice::ReadWrite));
    m_host = new Host(m_port);
}

void TestTremolEmulator::cleanup()
{
    // Torn down in reverse: the host works on the port, and the port is closed before the thread
    // takes away the device at the other end. Deleting a null pointer does nothing, so an init
    // that stopped halfway is handled too.
    delete m_host;
    m_host = nullptr;
    delete m_port;
    m_port = nullptr;
    delete m_thread; // deletes the device on its own thread
    m_thread = nullptr;
    m_device = nullptr;
}

void TestTremolEmulator::textEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("Bon 1;A") << QByteArray("Bon 1;A");
    // Romanian letters with no place in the page lose their mark, in both the comma and the
    // cedilla spelling, while the circumflex letters further down have a byte of their own and
    // keep it.
    QTest::newRow("comma below") << QStringLiteral("ȘșȚț") << QByteArray("SsTt");
    QTest::newRow("cedilla") << QStringLiteral("ŞşŢţ") << QByteArray("SsTt");
    QTest::newRow("breve") << QStringLiteral("Ăă") << QByteArray("Aa");
    QTest::newRow("circumflex passes") << QStringLiteral("ÂÎâî") << QByteArray("\xC2\xCE\xE2\xEE");
    QTest::newRow("euro and quotes") << QStringLiteral("€„”…") << QByteArray("\x80\x84\x94\x85");
    QTest::newRow("page letters") << QStringLiteral("ŠšŽžŒœŸƒ") << QByteArray("\x8A\x9A\x8E\x9E\x8C\x9C\x9F\x83");
    QTest::newRow("outside the page") << QStringLiteral("ő") << QByteArray("?");
    // U+0085 must not slip through as byte 0x85, because that byte means the ellipsis in this
    // page, as the euro row shows.
    QTest::newRow("C1 control") << QString(QChar(0x0085)) << QByteArray("?");
    // Encoding works on UTF-16 units, so one character outside the basic plane gives two question
    // marks.
    QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600") << QByteArray("??");
}

void TestTremolEmulator::textEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(TremolEmulatorText::encode(text), bytes);
}

void TestTremolEmulator::textDecodingKeepsUndefinedBytes()
{
    // These five bytes have no character in Windows-1252. Decoding must give the code point of the
    // same number, 0x81 becoming U+0081, so a log still shows which byte arrived.
    const QByteArray undefined("\x81\x8D\x8F\x90\x9D");
    const QString decoded = TremolEmulatorText::decode(undefined);
    QCOMPARE(decoded.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(int(decoded.at(i).unicode()), int(uchar(undefined.at(i))));
    QCOMPARE(TremolEmulatorText::decode("\x80\x9F\xC2"), QStringLiteral("€ŸÂ"));
    // Every defined byte of the page comes back as itself.
    for (int b = 0x80; b <= 0x9F; ++b) {
        // Skipped because they decode to C1 control codes, and the round trip is only promised for
        // real characters. That leaves 27 of the 32 bytes.
        if (undefined.contains(char(b)))
            continue;
        const QByteArray one(1, char(b));
        QCOMPARE(TremolEmulatorText::encode(TremolEmulatorText::decode(one)), one);
    }
}

void TestTremolEmulator::requestFrameLimits()
{
    // The largest request: 124 data bytes give LEN 0x23 + 124 = 0x9F and 7 + 124 = 131 bytes.
    const QByteArray full = request(0x21, 0x37, QByteArray(124, 'x'));
    QCOMPARE(full.size(), 131);
    QCOMPARE(uchar(full.at(1)), uchar(0x9F));
    const auto good = TremolEmulatorFrame::parseRequest(full);
    QCOMPARE(good.check, TremolEmulatorFrame::Check::Good);
    QCOMPARE(good.consumed, 131);
    QCOMPARE(good.data, QByteArray(124, 'x'));

    // One byte more pushes LEN to 0xA0, which is out of range although the checksum is right. Only
    // one byte is consumed, so parsing resumes right behind the 0x02 and does not rely on a length
    // it has just rejected.
    QByteArray tooLong = request(0x21, 0x37, QByteArray(125, 'x'));
    QCOMPARE(uchar(tooLong.at(1)), uchar(0xA0));
    const auto bad = TremolEmulatorFrame::parseRequest(tooLong);
    QCOMPARE(bad.check, TremolEmulatorFrame::Check::BadLength);
    QCOMPARE(bad.consumed, 1);

    // A frame lacking only its last byte is incomplete rather than bad, so the caller can wait for
    // more input.
    QCOMPARE(TremolEmulatorFrame::parseRequest(full.left(130)).check, TremolEmulatorFrame::Check::Incomplete);
    // Command 0x80 and sequence 0xA0 are refused on their value alone; LEN, checksum and end byte
    // are correct in both frames.
    QCOMPARE(TremolEmulatorFrame::parseRequest(request(0x21, 0x80)).check, TremolEmulatorFrame::Check::BadFrame);
    QCOMPARE(TremolEmulatorFrame::parseRequest(request(0xA0, 0x20)).check, TremolEmulatorFrame::Check::BadFrame);
}

void TestTremolEmulator::pingAndStatusByHand()
{
    QCOMPARE(m_host->exchange("\x09", 1), QByteArray("\x40"));
    // READ_STATUS, sequence 0x21: LEN 0x23, checksum of 23 21 20 is 0x22.
    const QByteArray status("\x02\x23\x21\x20\x32\x32\x0A", 7);
    // Ties the request helper to a frame spelled out byte by byte, since the other tests build
    // their expectations with that helper.
    QCOMPARE(request(0x21, 0x20), status);
    // Six zero status bytes: LEN 0x29, checksum of 29 21 20 00.. is 0x28.
    const QByteArray reply("\x02\x29\x21\x20\x00\x00\x00\x00\x00\x00\x32\x38\x0A", 13);
    QCOMPARE(m_host->exchange(status, 13), reply);

    QCOMPARE(m_host->exchange("\x09", 1), QByteArray("\x40"));
    // DAILY_REPORT "X", sequence 0x22, acknowledged "0","0": checksum of 22 30 30 is 0x22.
    QCOMPARE(m_host->exchange(request(0x22, 0x7C, "X"), 7), QByteArray("\x06\x22\x30\x30\x32\x32\x0A", 7));

    QCOMPARE(m_device->receivedCommands(),
             QStringList({"PING", "READ_STATUS", "PING", "DAILY_REPORT"}));
    QCOMPARE(m_device->dataTexts("DAILY_REPORT"), QStringList{"X"});
    QCOMPARE(m_device->executedCount("DAILY_REPORT"), 1);
    QCOMPARE(m_device->state().docNumber, 1);
    QVERIFY2(m_device->violations().isEmpty(), qPrintable(m_device->violations().join('\n')));
    const QList<FrameLogEntry> log = m_device->log();
    // Four exchanges, each logged as one entry in and one out. Entries 2 and 3 are therefore the
    // status request and its reply, and entry 6 is the incoming report.
    QCOMPARE(log.size(), 8);
    QCOMPARE(log.at(2).sequence, 0x21);
    QCOMPARE(log.at(3).direction, QStringLiteral("tx"));
    QCOMPARE(log.at(3).sequence, 0x21);
    QCOMPARE(log.at(6).sequence, 0x22);
}

void TestTremolEmulator::badFramesAreNakedAndRecorded()
{
    QCOMPARE(m_host->exchange("\x09", 1), QByteArray("\x40"));
    QByteArray corrupt = request(0x21, 0x20);
    // Offset 4 is the first checksum digit: it follows 0x02, LEN, sequence and command when there
    // is no data. It changes from 0x32 to 0x33.
    corrupt[4] = char(corrupt.at(4) ^ 0x01);
    QCOMPARE(m_host->exchange(corrupt, 1), QByteArray("\x15"));

    QByteArray unterminated = request(0x22, 0x20);
    // Offset 6 is the end byte of an empty frame. A wrong end byte is recorded under the same
    // checksum wording, which is why two such entries are expected below.
    unterminated[6] = 0x0D;
    QCOMPARE(m_host->exchange(unterminated, 1), QByteArray("\x15"));

    // A bad LEN costs only the STX; the rest is read as stray bytes.
    QCOMPARE(m_host->exchange(QByteArray("\x02\x10", 2), 1), QByteArray("\x15"));

    QCOMPARE(m_device->executedCount("READ_STATUS"), 0);
    const QStringList v = m_device->violations();
    QCOMPARE(v.filter("checksum").size(), 2);
    QCOMPARE(v.filter("invalid length").size(), 1);
    QCOMPARE(v.filter("unexpected byte 0x10").size(), 1);
}

void TestTremolEmulator::commandWithoutPingIsRecorded()
{
    // A command without a ping is still answered in full; the missing ping appears only in the
    // violations.
    m_host->write(request(0x21, 0x20));
    QCOMPARE(m_host->readReply().size(), 13);
    // A ping answered busy does not count as one.
    m_device->setFault("PING", 1, fault("busy"));
    QCOMPARE(m_host->exchange("\x09", 1), QByteArray("\x41"));
    m_host->write(request(0x22, 0x20));
    QCOMPARE(m_host->readReply().size(), 13);
    // Reuses sequence 0x22, which is reported in decimal as 34. The repeat is executed and
    // answered like any other command.
    QCOMPARE(m_host->command(0x22, 0x20).size(), 13);
    m_host->write(QByteArray("\x09", 1));
    QCOMPARE(m_host->read(1), QByteArray("\x40"));
    // Two separate outcomes: the answer '0', '2' refuses the text because no receipt is open,
    // while the line feed in the data goes to the violations.
    m_host->write(request(0x21, 0x37, "a\nb"));
    QCOMPARE(m_host->readReply(), ack(0x21, '0', '2'));

    const QStringList v = m_device->violations();
    QCOMPARE(v.filter("without a ping").size(), 2);
    QCOMPARE(v.filter("repeats the sequence number 34").size(), 1);
    QCOMPARE(v.filter("control character 0x0a in the data of PRINT_TEXT").size(), 1);
}

void TestTremolEmulator::receiptStateAndCloseNumbers()
{
    // Starting from uneven numbers makes it visible which counter ends up in which field of the
    // closing reply.
    TremolEmulatorState start;
    start.docNumber = 41;
    start.zNumber = 7;
    start.receiptNumber = 2;
    m_device->setState(start);

    // Incremented before use, so the first command carries 0x21. The command and the comparison
    // are separate statements, which ensures seq has already advanced when the expected answer is
    // built from it.
    int seq = 0x20;
    // Each command takes the next sequence number; its answer is compared against that number.
    auto next = [&seq] { return ++seq; };
    QByteArray reply;
    reply = m_host->command(next(), 0x30, "1;1   ;0;0;2");
    QCOMPARE(reply, ack(seq, '0', '0'));
    // The third status byte reflects the open receipt: 0x02 for fiscal, 0x01 for non-fiscal, 0x00
    // for none.
    QCOMPARE(m_device->statusBytes().at(2), char(0x02));
    QCOMPARE(m_device->state().receipt, TremolEmulatorState::FiscalOpen);

    // A second opening is refused with the open-receipt condition.
    reply = m_host->command(next(), 0x30, "1;1   ;0;0;2");
    QCOMPARE(reply, ack(seq, '4', '2'));
    const QByteArray name = QByteArray("Paine").leftJustified(36, ' ');
    reply = m_host->command(next(), 0x31, name + ";A;4.50*2,-10");
    QCOMPARE(reply, ack(seq, '0', '0'));
    reply = m_host->command(next(), 0x31, "Lapte;B;3.00*1");
    QCOMPARE(reply, ack(seq, '0', '0'));
    reply = m_host->command(next(), 0x33, "0;1:-1");
    QCOMPARE(reply, ack(seq, '0', '0'));
    // 4.50 times 2 less 10 percent is 8.10, plus 3.00 for the second sale, less the 1.00 discount:
    // 10.10, kept as 1010 cents.
    QCOMPARE(m_device->state().totalCents, qint64(810 + 300 - 100));
    reply = m_host->command(next(), 0x37, "  Multumim");
    QCOMPARE(reply, ack(seq, '0', '0'));
    // Closing before the receipt is paid leaves it open.
    reply = m_host->command(next(), 0x38);
    QCOMPARE(reply, ack(seq, '5', '0'));
    reply = m_host->command(next(), 0x35, "1;0;5.00;1");
    QCOMPARE(reply, ack(seq, '0', '0'));
    reply = m_host->command(next(), 0x35, "0;0;5.09;1");
    QCOMPARE(reply, ack(seq, '0', '0'));
    // One cent short still leaves it open: the device counts exact cents.
    reply = m_host->command(next(), 0x38);
    QCOMPARE(reply, ack(seq, '5', '0'));
    // A quotation mark in place of the amount pays whatever is left, here 10.10 - 5.00 - 5.09 =
    // 0.01.
    reply = m_host->command(next(), 0x35, "0;0;\";1");
    QCOMPARE(reply, ack(seq, '0', '0'));
    QCOMPARE(m_device->state().paidCents, qint64(1010));
    // Only payments of type 0 reach the cash total: 509 + 1 cents. The 5.00 paid as type 1 counts
    // as paid but not as cash.
    QCOMPARE(m_device->state().cashCents, qint64(510));
    // A sale after a payment is refused.
    reply = m_host->command(next(), 0x31, "Apa;A;1.00*1");
    QCOMPARE(reply, ack(seq, '7', '2'));

    const QByteArray close = m_host->command(next(), 0x38);
    // The reply holds the total, the document number 41 + 1, the unchanged Z number and the
    // receipt number 2 + 1.
    QCOMPARE(close, request(seq, 0x38, "10.10;42;7;3"));
    QCOMPARE(m_device->statusBytes().at(2), char(0x00));

    reply = m_host->command(next(), 0x2E, "2;5");
    QCOMPARE(reply, ack(seq, '0', '0'));
    QCOMPARE(m_device->statusBytes().at(2), char(0x01));
    // The Z report is refused while the non-fiscal receipt is open and accepted once 0x2F has
    // closed it.
    reply = m_host->command(next(), 0x7C, "Z");
    QCOMPARE(reply, ack(seq, '6', '2'));
    reply = m_host->command(next(), 0x2F);
    QCOMPARE(reply, ack(seq, '0', '0'));
    reply = m_host->command(next(), 0x7C, "Z");
    QCOMPARE(reply, ack(seq, '0', '0'));
    const TremolEmulatorState end = m_device->state();
    // Three documents follow 41: the fiscal receipt, the non-fiscal one and the Z report. The Z
    // report also raises the Z number and sets the receipt number back to 0.
    QCOMPARE(end.docNumber, 44);
    QCOMPARE(end.zNumber, 8);
    QCOMPARE(end.receiptNumber, 0);
    QCOMPARE(end.closedReceipts, 1);
    QCOMPARE(m_device->executedCount("CLOSE_FISCAL_RECEIPT"), 1);
    // Received counts the two closes refused for missing payment, executed does not. Such refusals
    // are ordinary answers, so the violations stay empty.
    QCOMPARE(m_device->receivedCount("CLOSE_FISCAL_RECEIPT"), 3);
    QCOMPARE(m_device->dataTexts("REGISTER_SALE").first(), QString::fromLatin1(name + ";A;4.50*2,-10"));
    QVERIFY2(m_device->violations().isEmpty(), qPrintable(m_device->violations().join('\n')));
}

// The rows expect '0' as the first character, meaning the refusal lies in the command rather than
// the printer. The second tells a wrong state ('2') from bad data ('4'), a zero sum ('6') and an
// unknown command ('1').
void TestTremolEmulator::refusalsCarryErrorCharacters_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<char>("printer");
    QTest::addColumn<char>("error");
    QTest::newRow("sale without receipt") << 0x31 << QByteArray("A;A;1.00*1") << '0' << '2';
    QTest::newRow("close without receipt") << 0x38 << QByteArray() << '0' << '2';
    QTest::newRow("close non-fiscal without one") << 0x2F << QByteArray() << '0' << '2';
    QTest::newRow("operator 0") << 0x30 << QByteArray("0;1   ;0;0;2") << '0' << '4';
    QTest::newRow("password of five digits") << 0x30 << QByteArray("1;12345;0;0;2") << '0' << '4';
    QTest::newRow("client code too long") << 0x30 << QByteArray("1;1   ;0;0;3;1234567890123456") << '0' << '4';
    QTest::newRow("cash zero") << 0x3B << QByteArray("1;1   ;0;0") << '0' << '6';
    QTest::newRow("cash eleven characters") << 0x3B << QByteArray("1;1   ;0;12345678.90") << '0' << '4';
    QTest::newRow("cash text with separator") << 0x3B << QByteArray("1;1   ;0;5;x@y") << '0' << '4';
    QTest::newRow("report D") << 0x7C << QByteArray("D") << '0' << '4';
    QTest::newRow("unknown command") << 0x70 << QByteArray() << '0' << '1';
}

void TestTremolEmulator::refusalsCarryErrorCharacters()
{
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    QFETCH(char, printer);
    QFETCH(char, error);
    // A fixed sequence number is enough because each row talks to a new device.
    QCOMPARE(m_host->command(0x40, command, data), ack(0x40, printer, error));
    QCOMPARE(m_device->executedCount(TremolEmulator::commandName(command)), 0);
    QCOMPARE(m_device->state().docNumber, 0);
}

void TestTremolEmulator::faults_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariantMap>("args");
    QTest::addColumn<QByteArray>("answer"); // to the ping, or to READ_STATUS after a good ping

    // The undisturbed answer, with sequence 0x30 and six zero status bytes; several rows below
    // damage a copy of it.
    const QByteArray status = request(0x30, 0x20, QByteArray(6, '\0'));
    QTest::newRow("ping silence") << QStringLiteral("PING") << QStringLiteral("silence") << QVariantMap() << QByteArray();
    QTest::newRow("ping busy") << QStringLiteral("PING") << QStringLiteral("busy") << QVariantMap() << QByteArray("A");
    QTest::newRow("ping paper out") << QStringLiteral("PING") << QStringLiteral("byte") << QVariantMap{{"byte", 0x42}} << QByteArray("B");
    QTest::newRow("ping held elsewhere") << QStringLiteral("PING") << QStringLiteral("byte") << QVariantMap{{"byte", 0x60}} << QByteArray("`");
    // A syn fault puts filler bytes before the real answer, 0x16 unless another byte is given,
    // while a raw fault sends its bytes instead of the answer.
    QTest::newRow("ping syn twice") << QStringLiteral("PING") << QStringLiteral("syn") << QVariantMap{{"count", 2}} << QByteArray("\x16\x16\x40");
    QTest::newRow("ping 0x0E") << QStringLiteral("PING") << QStringLiteral("syn") << QVariantMap{{"byte", 0x0E}} << QByteArray("\x0E\x40");
    QTest::newRow("ping stray byte") << QStringLiteral("PING") << QStringLiteral("raw")
                                     << QVariantMap{{"bytes", QByteArray("\x07")}} << QByteArray("\x07");
    QTest::newRow("status chatter") << QStringLiteral("READ_STATUS") << QStringLiteral("raw")
                                    << QVariantMap{{"bytes", QByteArray("\x16")}, {"repeat", 3}, {"intervalMs", 10}}
                                    << QByteArray("\x16\x16\x16");
    QTest::newRow("status silence") << QStringLiteral("READ_STATUS") << QStringLiteral("silence") << QVariantMap() << QByteArray();
    QTest::newRow("status nak") << QStringLiteral("READ_STATUS") << QStringLiteral("nak") << QVariantMap() << QByteArray("\x15");
    QTest::newRow("status busy") << QStringLiteral("READ_STATUS") << QStringLiteral("busy") << QVariantMap() << QByteArray("A");
    QTest::newRow("status ack error") << QStringLiteral("READ_STATUS") << QStringLiteral("ackError") << QVariantMap{{"printer", "1"}, {"command", "4"}}
                                      << ack(0x30, '1', '4');
    // The wrong sequence and wrong command replies carry a checksum that fits the altered header,
    // so a driver can reject them only by comparing the fields.
    QTest::newRow("wrong sequence") << QStringLiteral("READ_STATUS") << QStringLiteral("wrongSequence") << QVariantMap()
                                    << request(0x31, 0x20, QByteArray(6, '\0'));
    QTest::newRow("wrong command") << QStringLiteral("READ_STATUS") << QStringLiteral("wrongCommand") << QVariantMap()
                                   << request(0x30, 0x21, QByteArray(6, '\0'));
    QByteArray badSum = status;
    // Second from the end is the low checksum digit. The checksum of this frame is 0x39, so 0x39
    // turns into 0x38.
    badSum[badSum.size() - 2] = char(badSum.at(badSum.size() - 2) ^ 0x01);
    QTest::newRow("bad checksum") << QStringLiteral("READ_STATUS") << QStringLiteral("badChecksum") << QVariantMap() << badSum;
    QByteArray badEnd = status;
    badEnd[badEnd.size() - 1] = 0x0D;
    QTest::newRow("bad terminator") << QStringLiteral("READ_STATUS") << QStringLiteral("badTerminator") << QVariantMap() << badEnd;
    QByteArray badLen = status;
    // Only LEN is overwritten and the checksum stays that of the intact frame.
    badLen[1] = 0x10;
    QTest::newRow("bad length") << QStringLiteral("READ_STATUS") << QStringLiteral("badLength") << QVariantMap() << badLen;
    QTest::newRow("short status") << QStringLiteral("READ_STATUS") << QStringLiteral("shortStatus") << QVariantMap()
                                  << request(0x30, 0x20, QByteArray(5, '\0'));
    // The bytes equal the normal reply, and only the pause after the fourth differs. The row shows
    // that the pause loses or repeats nothing.
    QTest::newRow("split") << QStringLiteral("READ_STATUS") << QStringLiteral("split") << QVariantMap{{"at", 4}, {"delayMs", 20}} << status;
    QTest::newRow("syn spaced") << QStringLiteral("READ_STATUS") << QStringLiteral("syn") << QVariantMap{{"count", 2}, {"intervalMs", 20}}
                                << QByteArray("\x16\x16") + status;
    QTest::newRow("delay") << QStringLiteral("READ_STATUS") << QStringLiteral("delay") << QVariantMap{{"delayMs", 30}} << status;
}

void TestTremolEmulator::faults()
{
    QFETCH(QString, command);
    QFETCH(QString, kind);
    QFETCH(QVariantMap, args);
    QFETCH(QByteArray, answer);
    m_device->setFault(command, 1, fault(kind, args));

    if (command == QLatin1String("PING")) {
        m_host->write("\x09");
    } else {
        QCOMPARE(m_host->exchange("\x09", 1), QByteArray("\x40"));
        m_host->write(request(0x30, 0x20));
    }
    // For a silence row this reads zero bytes and proves nothing yet; the exchanges below do that.
    QCOMPARE(m_host->read(answer.size()), answer);
    // The fault was for the first attempt only: the next exchange is clean and nothing else came first.
    QCOMPARE(m_host->exchange("\x09", 1), QByteArray("\x40"));
    // A byte left over from the faulted attempt would stand ahead of this reply and break the
    // comparison, even if it was a stray 0x40 that passed for the ready byte above.
    QCOMPARE(m_host->exchange(request(0x31, 0x20), 13), request(0x31, 0x20, QByteArray(6, '\0')));
    QCOMPARE(m_device->receivedCount(command), 2);
    const QList<FrameLogEntry> log = m_device->log();
    // The faulted attempt must be logged as outgoing even when nothing was sent, so that a log
    // reader can tell a planned silence from a lost request.
    const bool noted = std::any_of(log.cbegin(), log.cend(), [&](const FrameLogEntry &e) {
        return e.direction == QLatin1String("tx") && e.command == command && e.attempt == 1;
    });
    QVERIFY(noted);
}

void TestTremolEmulator::faultedCommandChangesNothingUnlessExecuted()
{
    // Attempts are counted per command name from 1. The three differ in effect: the first is not
    // executed, the second is executed but its answer withheld, and the third is dropped
    // unexecuted.
    m_device->setFault("DAILY_REPORT", 1, fault("silence"));
    m_device->setFault("DAILY_REPORT", 2, fault("silence", {{"execute", true}}));
    m_device->setFault("DAILY_REPORT", 3, fault("drop"));
    m_host->exchange("\x09", 1);
    m_host->write(request(0x21, 0x7C, "Z"));
    m_host->exchange("\x09", 1);
    m_host->write(request(0x22, 0x7C, "Z"));
    m_host->exchange("\x09", 1);
    m_host->write(request(0x23, 0x7C, "Z"));
    // None of the three reports is answered, so there is no reply to wait for. The log entry of
    // the last one shows that the device has worked through them.
    QTRY_VERIFY(!m_device->log().isEmpty() && m_device->log().last().note == QStringLiteral("drop"));
    // After the dropped line the next ping is answered as usual.
    QCOMPARE(m_host->exchange("\x09", 1), QByteArray("\x40"));
    QCOMPARE(m_device->receivedCount("DAILY_REPORT"), 3);
    QCOMPARE(m_device->executedCount("DAILY_REPORT"), 1);
    // Z starts at 1, and only the second attempt raised it. The clean report below then makes it
    // 3.
    QCOMPARE(m_device->state().zNumber, 2);
    QCOMPARE(m_host->command(0x24, 0x7C, "Z"), ack(0x24, '0', '0'));
    QCOMPARE(m_device->state().zNumber, 3);
}

void TestTremolEmulator::lateDuplicateComesBeforeTheAnswer()
{
    const QByteArray first = m_host->command(0x21, 0x20);
    QCOMPARE(first, request(0x21, 0x20, QByteArray(6, '\0')));
    // The device repeats its previous reply, sequence 0x21, before the real one. Only the sequence
    // number tells the two apart, as their status bytes are equal.
    m_device->setFault("READ_STATUS", 2, fault("lateDuplicate", {{"delayMs", 20}}));
    QCOMPARE(m_host->exchange("\x09", 1), QByteArray("\x40"));
    m_host->write(request(0x22, 0x20));
    QCOMPARE(m_host->readReply(), first);
    QCOMPARE(m_host->readReply(), request(0x22, 0x20, QByteArray(6, '\0')));
    QCOMPARE(m_device->executedCount("READ_STATUS"), 2);
}

void TestTremolEmulator::dataRepliesOfTheReads()
{
    m_device->setModel(QStringLiteral("FP-2000;Tremol"));
    // The size is given because the first byte is zero.
    m_device->setStatusBits(QByteArray("\x00\x08\x20\x08\x00\x00", 6));
    QCOMPARE(m_host->command(0x21, 0x21), request(0x21, 0x21, "FP-2000;Tremol"));
    QCOMPARE(m_host->command(0x22, 0x62), request(0x22, 0x62, "19.00%;9.00%;5.00%;0.00%;0.00%;0.00%"));
    QCOMPARE(m_host->command(0x23, 0x64),
             request(0x23, 0x64, "Numerar;Card;Avans in numerar;Tichete valorice;Tichete masa;Voucher;Credit;OP;Plata online"));
    m_device->setPaymentNames({QStringLiteral("Numerar"), QStringLiteral("Cârd"), QStringLiteral("Ș")});
    // Payment names pass through the same text encoding as receipts: the circumflex becomes 0xE2,
    // and the comma below is dropped.
    QCOMPARE(m_host->command(0x24, 0x64), request(0x24, 0x64, "Numerar;C\xE2rd;S"));
    m_host->command(0x25, 0x2E, "1;0");
    // Preset bits and live state are combined: the non-fiscal receipt opened just before adds 0x01
    // to the preset 0x20, giving 0x21.
    QCOMPARE(m_host->command(0x26, 0x20), request(0x26, 0x20, QByteArray("\x00\x08\x21\x08\x00\x00", 6)));
}

void TestTremolEmulator::separatorsInFreeTextsAndBarcodesAreChecked()
{
    QCOMPARE(m_host->command(0x21, 0x3B, "1;1   ;0;5@plata;chirie"), ack(0x21, '0', '4'));
    QCOMPARE(m_host->command(0x22, 0x3B, "1;1   ;0;5@a@b"), ack(0x22, '0', '4'));
    // A negative amount takes cash out, and the total may fall below zero: 0 - 7.00 is -700 cents.
    QCOMPARE(m_host->command(0x23, 0x3B, "1;1   ;0;-7@Retragere"), ack(0x23, '0', '0'));
    QCOMPARE(m_device->state().cashCents, qint64(-700));

    // Printing text needs an open receipt; without one the answer would be '2' and the separator
    // check would not be what is tested.
    QCOMPARE(m_host->command(0x24, 0x2E, "1;0"), ack(0x24, '0', '0'));
    QCOMPARE(m_host->command(0x25, 0x37, "a;b"), ack(0x25, '0', '4'));
    // The default model S25 answers a barcode like an unknown command, with '1'. The same bytes
    // are accepted after the model changes.
    QCOMPARE(m_host->command(0x26, 0x51, "P;H;3;ABC"), ack(0x26, '0', '1'));
    m_device->setModel(QStringLiteral("FP-2000;Tremol"));
    QCOMPARE(m_host->command(0x27, 0x51, "P;H;3;ABC"), ack(0x27, '0', '0'));
    QCOMPARE(m_device->executedCount("PRINT_BARCODE"), 1);

    const QStringList v = m_device->violations();
    QCOMPARE(v.filter("separator inside the text of CASH_IN_OUT").size(), 2);
    QCOMPARE(v.filter("separator inside the text of PRINT_TEXT").size(), 1);
    QCOMPARE(v.filter("PRINT_BARCODE sent to the model S25").size(), 1);
    // The total rules out further violations, for instance from the accepted withdrawal.
    QCOMPARE(v.size(), 4);
}

void TestTremolEmulator::lanPassword()
{
    // Owns the device made on it. Being declared before the sockets, it is destroyed after them.
    EmulatorThread thread;
    thread.start();
    TremolEmulator *device = TremolEmulator::createOnTcp(thread);
    QVERIFY(device);
    // The password is compared in its encoded form, so the client has to send 12s4.
    device->setLanPassword(QStringLiteral("12ș4"));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, device->port());
    QVERIFY(socket.waitForConnected(5000));
    Host host(&socket);
    // 'P' asks for the password, and 'p' below says that the one sent was wrong.
    QCOMPARE(host.exchange("\x09", 1), QByteArray("P"));
    // A command before the password is turned back to the password.
    QCOMPARE(host.exchange(request(0x21, 0x20), 1), QByteArray("P"));
    // The 0x09 after the line feed belongs to the password line: it is not logged as a ping, as
    // the command list below shows.
    QCOMPARE(host.exchange("1234\n\x09", 1), QByteArray("p"));
    // Endless input without a line end is thrown away instead of piling up.
    host.write(QByteArray(257, 'x'));
    // Discarded input gets no answer, so the violation is the signal to go on. Sending the
    // password earlier could attach it to the junk.
    QTRY_VERIFY(!device->violations().filter("without the end of a password line").isEmpty());
    QCOMPARE(host.exchange("12s4\n\x09", 1), QByteArray("\x40"));
    QVERIFY(device->state().lanUnlocked);
    QCOMPARE(host.command(0x22, 0x20), request(0x22, 0x20, QByteArray(6, '\0')));
    QCOMPARE(device->receivedCommands(), QStringList({"PING", "READ_STATUS", "RAW_LINE", "STRAY", "RAW_LINE", "PING", "READ_STATUS"}));
    QCOMPARE(device->dataTexts("RAW_LINE"), QStringList({"1234", "12s4"}));
    QCOMPARE(device->violations().filter("before the LAN password").size(), 1);

    // Every new connection asks again.
    socket.disconnectFromHost();
    // The device notices the closed connection on its own thread, so the test waits for that
    // before it connects again.
    QTRY_VERIFY(!device->state().peerConnected);
    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, device->port());
    QVERIFY(again.waitForConnected(5000));
    Host second(&again);
    QCOMPARE(second.exchange("\x09", 1), QByteArray("P"));
    QCOMPARE(second.exchange("12s4\n\x09", 1), QByteArray("\x40"));

    // Without a password the LAN link answers ready at once.
    device->setLanPassword(QString());
    QCOMPARE(second.exchange("\x09", 1), QByteArray("\x40"));
}

void TestTremolEmulator::refusedAndDroppedConnections()
{
    EmulatorThread thread;
    thread.start();
    TremolEmulator *device = TremolEmulator::createOnTcp(thread);
    QVERIFY(device);

    device->setRefuseConnections(true);
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, device->port());
    QVERIFY(!refused.waitForConnected(5000));
    // Refusing means that the connection attempt itself fails, not that it is accepted and then
    // closed, and so the connection counter stays at 0.
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);
    device->setRefuseConnections(false);
    QCOMPARE(device->state().connections, 0);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, device->port());
    QVERIFY(socket.waitForConnected(5000));
    // TCP can report success to the client before the device's thread has accepted the connection,
    // so its own view is polled as well.
    QTRY_VERIFY(device->state().peerConnected);
    // Attempt 0 is not tied to a count that starts at 1: the very first status request is already
    // dropped.
    device->setFault("READ_STATUS", 0, fault("drop"));
    Host host(&socket);
    QCOMPARE(host.exchange("\x09", 1), QByteArray("\x40"));
    host.write(request(0x21, 0x20));
    // On TCP a drop closes the connection, whereas on the pty the same fault leaves the port
    // usable.
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(device->executedCount("READ_STATUS"), 0);

    QTcpSocket back;
    back.connectToHost(QHostAddress::LocalHost, device->port());
    QVERIFY(back.waitForConnected(5000));
    QTRY_VERIFY(device->state().peerConnected);
    QCOMPARE(device->state().connections, 2);
    // Closes the link at the test's request, with no command involved.
    device->dropLink();
    QTRY_COMPARE(back.state(), QAbstractSocket::UnconnectedState);
}

void TestTremolEmulator::commandLineProgramServesTcp()
{
    QProcess program;
    // Port 0 lets the system choose a free one, so the number has to be read from the program's
    // output.
    program.start(QStringLiteral(TREMOL_EMULATOR_PROGRAM), {QStringLiteral("--tcp"), QStringLiteral("0")});
    QVERIFY(program.waitForStarted(5000));
    QByteArray line;
    QDeadlineTimer deadline(10000);
    // Output can arrive in pieces, so it is gathered until a line end. Ten seconds is the overall
    // limit, and one second without output also ends the loop.
    while (!line.contains('\n') && !deadline.hasExpired() && program.waitForReadyRead(1000))
        line += program.readAllStandardOutput();
    QVERIFY2(line.startsWith("tcp=127.0.0.1:"), line.constData());
    // The prefix checked above is 14 characters long. Text that is not a number converts to 0,
    // which the next check rejects.
    const quint16 port = quint16(line.trimmed().mid(14).toUInt());
    QVERIFY(port != 0);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(5000));
    Host host(&socket);
    QCOMPARE(host.command(0x21, 0x21), request(0x21, 0x21, "S25"));
    program.kill();
    // Waits for the killed process to end, so that the QProcess is not destroyed while it is still
    // running.
    program.waitForFinished(5000);
}

// Supplies a main with a core application and no GUI, which gives the sockets and the serial port
// an event loop without needing a display.
QTEST_GUILESS_MAIN(TestTremolEmulator)
#include "tst_tremolemulator.moc"

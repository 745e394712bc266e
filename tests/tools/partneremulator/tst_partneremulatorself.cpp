/*
 * Checks a fiscal device emulator from the host's side, over serial frames, HTTP requests and HID
 * reports, and by direct calls to its engine. The ways in share one engine, which keeps the
 * receipt state, counts arrivals per command letter, holds the scripted faults and logs the
 * traffic. The serial and HTTP front ends run on a separate thread, so a test can block on its own
 * socket or port while they answer. A fault has to be queued before the request it is meant for,
 * since it is chosen by attempt number. Expected bytes come from literals or from the local
 * framing helpers, not from the emulator's own encoder.
 */
#include "emulatorthread.h"
#include "partneremulatorengine.h"
#include "partneremulatorframe.h"
#include "partneremulatorhid.h"
#include "partneremulatorhttp.h"
#include "partneremulatorserial.h"

#include "wirehost.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace {

// Check bytes by the closed form (x = 255 - ((A + B) mod 255) ...), not by the running sums the
// emulator uses, so that the two cannot share a mistake.
QByteArray check(const QByteArray &raw)
{
    // Modulo 255 the two results equal b and then a, with 0 written as 255, so neither check byte
    // is ever 0. For 00 54 7b 7d the sums end at a = 77 and b = 113; x = 255 - 190 = 65, first =
    // 255 - 142 = 113 (0x71) and second = 255 - 178 = 77 (0x4d). Empty input gives ff ff.
    unsigned a = 0, b = 0;
    for (char c : raw) {
        a = (a + quint8(c)) % 255;
        b = (b + a) % 255;
    }
    const unsigned x = 255 - ((a + b) % 255);
    const unsigned first = 255 - ((a + x) % 255);
    const unsigned second = 255 - ((x + first) % 255);
    return QByteArray().append(char(first)).append(char(second));
}

// Builds one wire frame: sequence, command, payload and check bytes, then the terminator 0xC0. The
// check bytes are taken over the plain bytes and escaped along with them, so the order of the
// steps matters. Inside the frame 0xC0 becomes db dc and 0xDB becomes db dd, which leaves the
// closing 0xC0 as the only one on the wire.
QByteArray frame(int seq, char cmd, const QByteArray &payload)
{
    QByteArray raw;
    raw.append(char(seq)).append(cmd).append(payload);
    raw += check(raw);
    QByteArray out;
    for (char c : raw) {
        if (quint8(c) == 0xC0)
            out += QByteArray::fromHex("dbdc");
        else if (quint8(c) == 0xDB)
            out += QByteArray::fromHex("dbdd");
        else
            out += c;
    }
    return out + char(0xC0);
}

// The defaults describe a frame that could not be read: seq -1 is no byte value, so a comparison
// with an expected sequence fails. payload holds the raw bytes, json the same bytes parsed.
struct Reply
{
    bool ok = false;
    int seq = -1;
    char cmd = 0;
    QJsonObject json;
    QByteArray payload;
};

// Undoes frame() by hand.
Reply unframe(const QByteArray &bytes)
{
    Reply r;
    if (!bytes.endsWith(char(0xC0)))
        return r;
    QByteArray raw;
    // The bound leaves out the terminator, which was checked above.
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (quint8(bytes[i]) == 0xDB) {
            // An escape needs a partner before the terminator. If 0xDB is the last byte of the
            // body, n becomes 0 and the frame is rejected, so the terminator is not taken for the
            // partner.
            const quint8 n = i + 2 < bytes.size() ? quint8(bytes[++i]) : 0;
            if (n != 0xDC && n != 0xDD)
                return r;
            raw += char(n == 0xDC ? 0xC0 : 0xDB);
        } else {
            raw += bytes[i];
        }
    }
    // Four bytes are the least a frame can hold: sequence, command and two check bytes around an
    // empty payload. The size test comes first because the parts are cut out by position.
    if (raw.size() < 4 || check(raw.left(raw.size() - 2)) != raw.right(2))
        return r;
    r.ok = true;
    r.seq = quint8(raw[0]);
    r.cmd = raw[1];
    r.payload = raw.mid(2, raw.size() - 4);
    // A payload that is not a JSON object gives an empty json while ok stays true; ok speaks for
    // the framing alone.
    r.json = QJsonDocument::fromJson(r.payload).object();
    return r;
}

class Host : public WireHost
{
public:
    using WireHost::WireHost;

    // Bytes up to and including the n-th 0xC0, or what came before the deadline.
    QByteArray readFrames(int n = 1, int timeoutMs = 5000)
    {
        readUntil([n](const QByteArray &pending) { return pending.count(char(0xC0)) >= n; }, timeoutMs);
        // end walks from terminator to terminator. The break matters: with end at -1 the next
        // search would start at 0 again and find the first terminator a second time. If fewer than
        // n came, what is pending is handed over, so a failing comparison shows the bytes that did
        // arrive.
        qsizetype end = -1;
        for (int i = 0; i < n; ++i) {
            end = pending().indexOf(char(0xC0), end + 1);
            if (end < 0)
                break;
        }
        return take(end < 0 ? pending().size() : end + 1);
    }
};

EmulatorFault fault(const QString &kind, const QVariantMap &args = {})
{
    return {kind, args};
}

// The spelling and order of these headers are part of the test: the server names a wrong header by
// its position and refuses a sixth one. Content-Length counts the bytes of the body.
QByteArray httpRequest(const QByteArray &route, quint16 port, const QByteArray &body, const QByteArray &host = "127.0.0.1")
{
    return "POST " + route + " HTTP/1.1\r\nHost: " + host + ":" + QByteArray::number(port)
        + "\r\nContent-Type: application/json\r\nAccept: application/json\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Everything the server sends until it closes.
QByteArray httpExchange(quint16 port, const QByteArray &request, bool *closed = nullptr, int timeoutMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // The text takes the place of a response, so the caller's comparison fails with a readable
    // reason; closed is left untouched here.
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write(request);
    socket.waitForBytesWritten(1000);
    QByteArray in;
    QDeadlineTimer deadline(timeoutMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        // The wait is kept at 1 ms or more in case the deadline passes between the loop test and
        // this call. A wait that ends because the server closed also ends the loop, through the
        // state test.
        socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
        in += socket.readAll();
    }
    in += socket.readAll();
    // True means the server hung up before the deadline; false means that time ran out with the
    // connection still open.
    if (closed)
        *closed = socket.state() != QAbstractSocket::ConnectedState;
    return in;
}

// Cuts a frame into 65-byte output reports: byte 0 is the report id 0, byte 1 the chunk index or
// 0xFF on the last chunk, byte 3 the chunk length, and up to 61 data bytes follow from byte 4. A
// frame of 62 bytes gives index 0 with length 61, then 0xFF with length 1. An empty frame gives no
// report.
QList<QByteArray> outputReports(const QByteArray &frameBytes)
{
    QList<QByteArray> reports;
    for (qsizetype at = 0, i = 0; at < frameBytes.size(); at += 61, ++i) {
        const QByteArray chunk = frameBytes.mid(at, 61);
        QByteArray r(65, '\0');
        // The comparison includes equality, so a frame of exactly 61 bytes is one report marked
        // 0xFF and no empty one follows.
        r[1] = char(at + 61 >= frameBytes.size() ? 0xFF : i);
        r[3] = char(chunk.size());
        // As many bytes are replaced as are put in, so the report stays 65 bytes long and its
        // unused tail stays zero.
        r.replace(4, chunk.size(), chunk);
        reports.append(r);
    }
    return reports;
}

} // namespace

class TestPartnerEmulator : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void frameGoldenBytes();
    void frameEscapesAndRejects_data();
    void frameEscapesAndRejects();

    void serialStatusByHand();
    void serialIgnoresBadFramesAndAnswersTheNext();
    void serialJoinedAndSplitRequests();
    void serialFaults_data();
    void serialFaults();
    void serialSplitReplyComesInTwoPieces();
    void serialClosedMaster();
    void inputIsBounded();

    void receiptKeepsStateAndNumbers();
    void reportsCashAndVoid();
    void deviceFaultsAndPaperOut();
    void malformedAndTextErrors();

    void httpStatusExactRequest();
    void httpRefusesOtherRequestBytes_data();
    void httpRefusesOtherRequestBytes();
    void httpBodyForms_data();
    void httpBodyForms();
    void httpSilenceAndCloseBeforeHead();

    void hidStatusThroughReports();
    void hidLongFrameAndLayoutErrors();
    void hidCallFaults();

    void programPrintsWhereItServes();

private:
    // Created in init() and deleted in cleanup(), so a pointer to a front end must not be kept
    // from one test to the next.
    EmulatorThread *m_thread = nullptr;
    std::shared_ptr<PartnerEmulatorEngine> m_engine;
};

// Qt Test calls this before each test function and each data row. The new engine starts with empty
// faults, log and counters, which is why the tests can name attempt 1 without regard to what ran
// earlier.
void TestPartnerEmulator::init()
{
    m_thread = new EmulatorThread;
    m_thread->start();
    m_engine = std::make_shared<PartnerEmulatorEngine>();
}

// The thread is stopped before the engine reference is dropped, so nothing is still running there
// against an engine that this test has given up.
void TestPartnerEmulator::cleanup()
{
    m_thread->stop();
    delete m_thread;
    m_thread = nullptr;
    m_engine.reset();
}

void TestPartnerEmulator::frameGoldenBytes()
{
    // The first frame is written out as a literal, so it would also expose a mistake shared by
    // build() and frame().
    QCOMPARE(PartnerEmulatorFrame::build(0, 'T', "{}"), QByteArray::fromHex("00547b7d714dc0"));
    QCOMPARE(PartnerEmulatorFrame::checkBytes(""), QByteArray::fromHex("ffff"));
    QCOMPARE(PartnerEmulatorFrame::checkBytes("abc"), QByteArray::fromHex("4c27"));
    // A running sum B that ends at 0 is written 0xFF.
    QCOMPARE(PartnerEmulatorFrame::checkBytes(QByteArray::fromHex("ff")), QByteArray::fromHex("ffff"));
    // 0xC0 and 0xDB have to be escaped even as a sequence number. 0 and 255 are equal modulo 255
    // and so give the same check bytes, but the sequence byte itself must still differ.
    for (int seq : {0, 0xC0, 0xDB, 255})
        QCOMPARE(PartnerEmulatorFrame::build(quint8(seq), 'P', "{\"mode\":3}"), frame(seq, 'P', "{\"mode\":3}"));
}

void TestPartnerEmulator::frameEscapesAndRejects_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("payload");

    // The payload holds both special bytes and is not valid UTF-8, so it comes back intact only if
    // the framing treats it as plain bytes.
    const QByteArray special = QByteArray("{\"msg\":\"") + char(0xC0) + char(0xDB) + "\"}";
    QByteArray escaped = frame(7, 'F', special);
    // parse() takes the body without its terminator, so the 0xC0 that frame() adds is cut off.
    escaped.chop(1);
    QTest::newRow("escaped payload") << escaped << true << special;
    QByteArray empty = frame(1, 'T', "");
    empty.chop(1);
    QTest::newRow("empty payload") << empty << true << QByteArray();
    // One byte short of the four-byte minimum that the row above just meets.
    QTest::newRow("three bytes") << QByteArray::fromHex("0054ff") << false << QByteArray();
    QTest::newRow("escape at the end") << QByteArray::fromHex("00547b7d714ddb") << false << QByteArray();
    QTest::newRow("escape then A") << QByteArray::fromHex("0054db417b7d714d") << false << QByteArray();
    // The valid body ends in 4d; only the last check byte is off by one.
    QTest::newRow("bad check") << QByteArray::fromHex("00547b7d714e") << false << QByteArray();
}

void TestPartnerEmulator::frameEscapesAndRejects()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QByteArray, payload);
    const auto r = PartnerEmulatorFrame::parse(body);
    QCOMPARE(r.ok, ok);
    // In the rejected rows the expected payload is empty, so parse() must not hand out part of a
    // frame it refused.
    QCOMPARE(r.payload, payload);
}

namespace {

// Holds the host's end of the serial line. host works on &port, so port is declared first: members
// are destroyed in reverse order and host goes before the port it points to. Until open() has
// succeeded host is null, which is why the tests check the result before they use it.
struct SerialSide
{
    QSerialPort port;
    std::unique_ptr<Host> host;

    bool open(const QString &path)
    {
        port.setPortName(path);
        if (!port.open(QIODevice::ReadWrite))
            return false;
        host = std::make_unique<Host>(&port);
        return true;
    }
};

} // namespace

void TestPartnerEmulator::serialStatusByHand()
{
    QString error;
    auto *front = PartnerEmulatorSerial::createOnPty(*m_thread, m_engine, &error);
    QVERIFY2(front, qPrintable(error));
    SerialSide side;
    QVERIFY(side.open(front->slavePath()));

    // The request is the literal from frameGoldenBytes(), so this exchange does not depend on
    // frame().
    side.host->write(QByteArray::fromHex("00547b7d714dc0"));
    const QByteArray bytes = side.host->readFrames();
    const Reply r = unframe(bytes);
    QVERIFY2(r.ok, bytes.toHex(' ').constData());
    QCOMPARE(r.seq, 0);
    QCOMPARE(r.cmd, 'T');
    // The bytes are compared, not the parsed object, which also fixes the key order and the
    // absence of spaces.
    QCOMPARE(r.payload, QByteArray("{\"err\":0,\"fisCode\":\"PT0600012345\",\"fisMode\":1,\"fisNum\":\"4000123456\"}"));

    const auto entries = m_engine->log().entries();
    // Both entries have to be in the log by the time the reply can be read. The rx entry holds the
    // payload with the framing removed, and its attempt number starts at 1.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).direction, QStringLiteral("rx"));
    QCOMPARE(entries.at(0).command, QStringLiteral("T"));
    QCOMPARE(entries.at(0).sequence, 0);
    QCOMPARE(entries.at(0).payload, QByteArray("{}"));
    QCOMPARE(entries.at(0).attempt, 1);
    QCOMPARE(entries.at(1).direction, QStringLiteral("tx"));
}

void TestPartnerEmulator::serialIgnoresBadFramesAndAnswersTheNext()
{
    auto *front = PartnerEmulatorSerial::createOnPty(*m_thread, m_engine);
    QVERIFY(front);
    SerialSide side;
    QVERIFY(side.open(front->slavePath()));

    // Bad check bytes, a bad escape and a lone terminator get no answer; the good frame after them does.
    side.host->write(QByteArray::fromHex("00547b7d714ec0") + QByteArray::fromHex("0154db417b7dc0") + QByteArray::fromHex("c0"));
    side.host->write(frame(2, 'T', "{}"));
    // The first frame to come back must carry sequence 2; an answer to one of the bad frames would
    // arrive earlier and be read here instead.
    const Reply r = unframe(side.host->readFrames());
    QVERIFY(r.ok);
    QCOMPARE(r.seq, 2);
    // A frame that fails its checks is logged with a note but not counted as an arrival, so it
    // does not use up an attempt number in the fault script.
    QCOMPARE(m_engine->arrivals('T'), 1);
    const auto entries = m_engine->log().entries();
    QCOMPARE(entries.at(0).note, QStringLiteral("bad frame: bad check bytes"));
    QCOMPARE(entries.at(1).note, QStringLiteral("bad frame: bad escape"));
}

void TestPartnerEmulator::serialJoinedAndSplitRequests()
{
    auto *front = PartnerEmulatorSerial::createOnPty(*m_thread, m_engine);
    QVERIFY(front);
    SerialSide side;
    QVERIFY(side.open(front->slavePath()));

    // Both requests go out in one write, so the emulator has to find the boundary itself and
    // answer in order.
    side.host->write(frame(10, 'T', "{}") + frame(11, 'T', "{}"));
    const QByteArray two = side.host->readFrames(2);
    // One past the first terminator, so that each half is a complete frame for unframe().
    const qsizetype cut = two.indexOf(char(0xC0)) + 1;
    QCOMPARE(unframe(two.left(cut)).seq, 10);
    QCOMPARE(unframe(two.mid(cut)).seq, 11);

    const QByteArray request = frame(12, 'R', "{\"x mode\":\"x\"}");
    side.host->write(request.left(5));
    // The pause gives the emulator time to read the first five bytes alone, so that it has to keep
    // an unfinished frame until the rest comes.
    QTest::qWait(20);
    side.host->write(request.mid(5));
    const Reply r = unframe(side.host->readFrames());
    QCOMPARE(r.seq, 12);
    QCOMPARE(r.cmd, 'R');
    QCOMPARE(m_engine->state().xCount, 1);
}

void TestPartnerEmulator::serialFaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariantMap>("args");
    // Counts the terminators to read, not the replies: a stray leading 0xC0 makes it 2 although a
    // single reply follows.
    QTest::addColumn<int>("frames");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray reply = "{\"err\":0,\"fisCode\":\"PT0600012345\",\"fisMode\":1,\"fisNum\":\"4000123456\"}";
    const QByteArray good = frame(5, 'T', reply);
    QByteArray badCheck = good;
    {
        // The last check byte changed: the sums are re-run by hand.
        QByteArray raw = QByteArray(1, 5) + 'T' + reply;
        QByteArray c = check(raw);
        // The expected bytes are compared exactly, so this repeats the fault's own rule: the last
        // check byte becomes 1, or 2 if it was 1 already. Escaping comes after the change, as in
        // any other frame.
        c[1] = char(quint8(c[1]) == 1 ? 2 : 1);
        QByteArray enc;
        for (char ch : raw + c)
            enc += quint8(ch) == 0xC0 ? QByteArray::fromHex("dbdc") : quint8(ch) == 0xDB ? QByteArray::fromHex("dbdd") : QByteArray(1, ch);
        badCheck = enc + char(0xC0);
    }
    QByteArray badEscape = good;
    // The bad escape goes in front of the terminator, behind check bytes that are still right, so
    // the escape alone spoils the frame.
    badEscape.chop(1);
    badEscape += QByteArray::fromHex("db41c0");

    QTest::newRow("noise") << "noise" << QVariantMap{{"bytes", QByteArray("\x11\x22")}} << 1 << (QByteArray("\x11\x22") + good);
    // Sequence 5 was asked, 6 comes back; the next row does the same to the command, T to U.
    QTest::newRow("wrong sequence") << "wrongSequence" << QVariantMap{} << 1 << frame(6, 'T', reply);
    QTest::newRow("wrong command") << "wrongCommand" << QVariantMap{} << 1 << frame(5, 'U', reply);
    QTest::newRow("bad check") << "badChecksum" << QVariantMap{} << 1 << badCheck;
    QTest::newRow("bad escape") << "badEscape" << QVariantMap{} << 1 << badEscape;
    QTest::newRow("leading end") << "leadingEnd" << QVariantMap{} << 2 << (QByteArray(1, char(0xC0)) + good);
    // The second frame is an unasked one with the next sequence number and a bare success reply.
    QTest::newRow("joined") << "joined" << QVariantMap{} << 2 << (good + frame(6, 'T', "{\"err\":0}"));
    // The given bytes replace the whole reply, with no framing added, so they bring their own 0xC0
    // for readFrames() to stop at.
    QTest::newRow("raw") << "raw" << QVariantMap{{"bytes", QByteArray::fromHex("0102c0")}} << 1 << QByteArray::fromHex("0102c0");
    QTest::newRow("delay") << "delay" << QVariantMap{{"delayMs", 30}} << 1 << good;
}

void TestPartnerEmulator::serialFaults()
{
    QFETCH(QString, kind);
    QFETCH(QVariantMap, args);
    QFETCH(int, frames);
    QFETCH(QByteArray, expected);
    auto *front = PartnerEmulatorSerial::createOnPty(*m_thread, m_engine);
    QVERIFY(front);
    SerialSide side;
    QVERIFY(side.open(front->slavePath()));

    // The fault is bound to the first T and has to be in place before the request goes out, since
    // the emulator answers on its own thread.
    m_engine->faults().add(QStringLiteral("T"), 1, fault(kind, args));
    side.host->write(frame(5, 'T', "{}"));
    QCOMPARE(side.host->readFrames(frames), expected);
    // Only the first attempt was faulted.
    side.host->write(frame(6, 'T', "{}"));
    // This also shows that the faulted reply left nothing behind: stray bytes in the buffer would
    // be read in front of this frame.
    QCOMPARE(unframe(side.host->readFrames()).seq, 6);
}

void TestPartnerEmulator::serialSplitReplyComesInTwoPieces()
{
    auto *front = PartnerEmulatorSerial::createOnPty(*m_thread, m_engine);
    QVERIFY(front);
    SerialSide side;
    QVERIFY(side.open(front->slavePath()));

    // The 200 ms gap keeps the pieces apart, so that the first read below finds four bytes and not
    // the whole reply.
    m_engine->faults().add(QStringLiteral("T"), 1, fault(QStringLiteral("split"), {{"at", 4}, {"delayMs", 200}}));
    side.host->write(frame(0, 'T', "{}"));
    QDeadlineTimer deadline(5000);
    QByteArray first;
    // Reads the port directly and stops at the first bytes that arrive; readFrames() would wait
    // for the terminator and hide the split.
    while (first.isEmpty() && !deadline.hasExpired()) {
        side.port.waitForReadyRead(100);
        first += side.port.readAll();
    }
    QCOMPARE(first.size(), 4);
    const QByteArray whole = first + side.host->readFrames();
    QVERIFY(unframe(whole).ok);

    // Silence: no answer, and the next command is answered as usual.
    m_engine->faults().add(QStringLiteral("T"), 2, fault(QStringLiteral("silence")));
    // If the silence fault failed, the reply to sequence 1 would be read first. The silent request
    // still counts, which makes three arrivals: split, silent and normal.
    side.host->write(frame(1, 'T', "{}"));
    side.host->write(frame(2, 'T', "{}"));
    QCOMPARE(unframe(side.host->readFrames()).seq, 2);
    QCOMPARE(m_engine->arrivals('T'), 3);
}

void TestPartnerEmulator::serialClosedMaster()
{
    auto *front = PartnerEmulatorSerial::createOnPty(*m_thread, m_engine);
    QVERIFY(front);
    SerialSide side;
    QVERIFY(side.open(front->slavePath()));
    QSignalSpy errors(&side.port, &QSerialPort::errorOccurred);
    m_engine->faults().add(QStringLiteral("T"), 1, fault(QStringLiteral("closeMaster")));
    side.host->write(frame(0, 'T', "{}"));
    // The reply is logged as tx although the line is closed on it. Waiting for that entry makes
    // sure that the fault has acted before the port is asked for its error.
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->log().count(QStringLiteral("T"), QStringLiteral("tx")) == 1, 5000);
    // Gives the port a chance to read and so notice that the other end is gone. Either its present
    // error or an earlier error signal is accepted below.
    side.port.waitForReadyRead(500);
    QTRY_VERIFY_WITH_TIMEOUT(side.port.error() == QSerialPort::ResourceError || !errors.isEmpty(), 5000);
}

void TestPartnerEmulator::inputIsBounded()
{
    auto *serial = PartnerEmulatorSerial::createOnPty(*m_thread, m_engine);
    QVERIFY(serial);
    SerialSide side;
    QVERIFY(side.open(serial->slavePath()));
    // Bytes without an end are dropped once there are too many, so the frame after them stands alone.
    side.host->write(QByteArray(PartnerEmulatorSerial::MaxPendingBytes + 100, 'x'));
    // The drop shows up only as a log note. The good frame has to wait for it, or it would be
    // appended to the bytes that are about to be dropped.
    auto overflowed = [this] {
        for (const FrameLogEntry &e : m_engine->log().entries())
            if (e.note == QLatin1String("overflow"))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(overflowed(), 5000);
    side.host->write(frame(3, 'T', "{}"));
    QCOMPARE(unframe(side.host->readFrames()).seq, 3);

    auto *http = PartnerEmulatorHttp::createOnTcp(*m_thread, m_engine);
    QVERIFY(http);
    // The body alone reaches the limit, so together with the request head it is over it.
    const QByteArray body(PartnerEmulatorHttp::MaxRequestBytes, ' ');
    bool closed = false;
    httpExchange(http->port(), httpRequest("/cgi/status", http->port(), body), &closed);
    QVERIFY(closed);
    QCOMPARE(http->requestErrors(), QStringList{QStringLiteral("request too large")});
    // Both front ends feed the same engine. The single arrival is the serial frame 3; the
    // oversized HTTP request never got that far.
    QCOMPARE(m_engine->arrivals('T'), 1);
}

void TestPartnerEmulator::receiptKeepsStateAndNumbers()
{
    PartnerEmulatorEngine &e = *m_engine;
    // Sets the counters from which the next numbers follow: the receipt closed below gets 101 and
    // 41. The third value is not checked here.
    e.setNumbers(100, 40, 7);
    // Calls the engine without a transport, with -1 for the sequence that only framed requests
    // have. The reply is parsed, so a missing key reads as 0 or an empty string.
    auto send = [&e](char cmd, const QByteArray &json) {
        return QJsonDocument::fromJson(e.exchange(quint8(cmd), -1, json).reply).object();
    };
    QCOMPARE(send('C', "{\"CLIENT CIF\":\"RO123\"}").value("err").toInt(), 0);
    QCOMPARE(send('S', "{\"index\":1,\"item type\":\"DEP\",\"name\":\"Paine\",\"price\":\"2.50\",\"qty\":\"3\",\"transaction type\":\"sell\"}").value("err").toInt(), 0);
    QCOMPARE(send('S', "{\"index\":2,\"item type\":\"DEP\",\"name\":\"Lapte\",\"price\":\"10\",\"qty\":\"1.500\",\"transaction type\":\"sell\"}").value("err").toInt(), 0);
    // 10 % off the last line of 15.00.
    QCOMPARE(send('D', "{\"type\":0,\"value\":\"10\"}").value("err").toInt(), 0);
    QCOMPARE(send('S', "{\"index\":1,\"item type\":\"DEP\",\"name\":\"Retur\",\"price\":\"1\",\"qty\":\"2\",\"transaction type\":\"rtn\"}").value("err").toInt(), 0);
    // A discount after a return line does not move the total.
    QCOMPARE(send('D', "{\"type\":2,\"value\":\"0.50\"}").value("err").toInt(), 0);
    // After this command a discount applies to the running total, no longer to the last line.
    QCOMPARE(send('B', "{}").value("err").toInt(), 0);
    // 1.00 off the subtotal.
    QCOMPARE(send('D', "{\"type\":2,\"value\":\"1\"}").value("err").toInt(), 0);
    QCOMPARE(send('F', "{\"msg\":\"Multumim\"}").value("err").toInt(), 0);

    PartnerEmulatorEngine::State s = e.state();
    QVERIFY(s.receiptOpen);
    QCOMPARE(s.itemCount, 3);
    // In cents: 3 x 2.50 = 750, 1.5 x 10.00 = 1500, 10 % off the latter is 150, 2 x 1.00 returned
    // is 200 and the subtotal discount 100, which leaves 1800. The discount after the return is
    // absent, and the return still counts among the three items.
    QCOMPARE(s.totalCents, qint64(750 + 1500 - 150 - 200 - 100));
    QCOMPARE(s.customer, QStringLiteral("RO123"));
    QCOMPARE(s.receiptLines, QStringList{QStringLiteral("Multumim")});

    // The card covers 10.00 of 18.00, so the receipt stays open and the reply carries no receipt
    // numbers. Once a payment has been made, a further sale is refused with 39.
    const QJsonObject card = send('P', "{\"amount\":\"10\",\"mode\":1}");
    QCOMPARE(card, (QJsonObject{{"err", 0}}));
    QCOMPARE(send('S', "{\"index\":1,\"item type\":\"DEP\",\"name\":\"X\",\"price\":\"1\",\"qty\":\"1\",\"transaction type\":\"sell\"}").value("err").toInt(), 39);
    const QJsonObject cash = send('P', "{\"amount\":\"20\",\"mode\":3}");
    QCOMPARE(cash.value("All Receipt No").toInt(), 101);
    QCOMPARE(cash.value("Fiscal Receipt No").toInt(), 41);
    s = e.state();
    QVERIFY(!s.receiptOpen);
    // The drawer grows by what was still due after the card, 1800 - 1000 = 800, not by the 20.00
    // handed over.
    QCOMPARE(s.cashCents, qint64(1800 - 1000)); // 20.00 taken, 2.00 given back

    // Payment without an open receipt, and the force close: mode 3 alone pays what is due.
    QCOMPARE(send('P', "{\"mode\":3}").value("err").toInt(), 1);
    send('S', "{\"index\":1,\"item type\":\"DEP\",\"name\":\"Y\",\"price\":\"4.99\",\"qty\":\"1\",\"transaction type\":\"sell\"}");
    // A payment without an amount settles the 4.99 in full and closes the receipt. The number goes
    // from 41 to 42, so the refused payment before it used none up.
    QCOMPARE(send('P', "{\"mode\":3}").value("Fiscal Receipt No").toInt(), 42);

    // Three sales with one bad field each: index 0, quantity 0 and a price with three decimals.
    // Each has its own error code.
    QCOMPARE(send('S', "{\"index\":0,\"item type\":\"DEP\",\"name\":\"Z\",\"price\":\"1\",\"qty\":\"1\",\"transaction type\":\"sell\"}").value("err").toInt(), 24);
    QCOMPARE(send('S', "{\"index\":1,\"item type\":\"DEP\",\"name\":\"Z\",\"price\":\"1\",\"qty\":\"0\",\"transaction type\":\"sell\"}").value("err").toInt(), 3);
    QCOMPARE(send('S', "{\"index\":1,\"item type\":\"DEP\",\"name\":\"Z\",\"price\":\"1.234\",\"qty\":\"1\",\"transaction type\":\"sell\"}").value("err").toInt(), 5);
}

void TestPartnerEmulator::reportsCashAndVoid()
{
    PartnerEmulatorEngine &e = *m_engine;
    auto send = [&e](char cmd, const QByteArray &json) {
        return QJsonDocument::fromJson(e.exchange(quint8(cmd), -1, json).reply).object();
    };
    QCOMPARE(send('A', "{\"RA\":\"50.5\"}").value("err").toInt(), 0);
    // 60.00 is more than the 50.50 in the drawer, so it is refused and the drawer keeps its
    // amount; taking out 20.50 then leaves 30.00, or 3000 cents.
    QCOMPARE(send('A', "{\"PO\":\"60\"}").value("err").toInt(), 32);
    QCOMPARE(send('A', "{\"PO\":\"20.50\"}").value("err").toInt(), 0);
    QCOMPARE(e.state().cashCents, qint64(3000));

    // The sale opens a receipt as a side effect. While it is open, the closing report and a cash
    // movement are both refused with 15, until the void ends it.
    send('S', "{\"index\":1,\"item type\":\"DEP\",\"name\":\"A\",\"price\":\"1\",\"qty\":\"1\",\"transaction type\":\"sell\"}");
    QCOMPARE(send('R', "{\"z mode\":\"z\"}").value("err").toInt(), 15);
    QCOMPARE(send('A', "{\"RA\":\"1\"}").value("err").toInt(), 15);
    QCOMPARE(send('V', "{}").value("err").toInt(), 0);
    QVERIFY(!e.state().receiptOpen);
    QCOMPARE(e.state().voidCount, 1);

    QCOMPARE(send('R', "{\"x mode\":\"x\"}"), (QJsonObject{{"err", 0}}));
    // The z report counts up and empties the drawer of its 30.00, while the x report before it
    // answers with nothing but success.
    const QJsonObject z = send('R', "{\"z mode\":\"z\"}");
    QCOMPARE(z.value("Z1Count").toInt(), 1);
    QCOMPARE(e.state().zCount, 1);
    QCOMPARE(e.state().cashCents, qint64(0));

    // Lines outside a receipt are non-fiscal.
    send('F', "{\"msg\":\" \"}");
    // The line is a single space and must be kept as it is, neither trimmed nor dropped as empty.
    QCOMPARE(e.state().nonFiscalLines, QStringList{QStringLiteral(" ")});
}

void TestPartnerEmulator::deviceFaultsAndPaperOut()
{
    PartnerEmulatorEngine &e = *m_engine;
    e.faults().add(QStringLiteral("R"), 1, fault(QStringLiteral("deviceError"), {{"code", 41}}));
    // asText turns the code into a JSON string, so the reply holds "224" in quotes where the first
    // fault gave a bare 41.
    e.faults().add(QStringLiteral("R"), 2, fault(QStringLiteral("deviceError"), {{"code", 224}, {"asText", true}}));
    QCOMPARE(e.exchange('R', -1, "{\"z mode\":\"z\"}").reply, QByteArray("{\"err\":41}"));
    QCOMPARE(e.exchange('R', -1, "{\"z mode\":\"z\"}").reply, QByteArray("{\"err\":\"224\"}"));
    QCOMPARE(e.state().zCount, 0); // refused commands change nothing
    QCOMPARE(e.exchange('R', -1, "{\"z mode\":\"z\"}").reply, QByteArray("{\"Z1Count\":1,\"err\":0}"));

    e.setPaperOut(true);
    // Commands that print fail while the paper is out, but the status command still answers with
    // err 0.
    QCOMPARE(e.exchange('F', -1, "{\"msg\":\"a\"}").reply, QByteArray("{\"err\":224}"));
    QVERIFY(e.exchange('T', -1, "{}").reply.contains("\"err\":0"));
    e.setPaperOut(false);

    // A lost reply after the work was done, and one where nothing was done.
    e.faults().add(QStringLiteral("A"), 1, fault(QStringLiteral("silence")));
    e.faults().add(QStringLiteral("A"), 2, fault(QStringLiteral("silence"), {{"execute", false}}));
    // The engine returns the fault along with the result, so a caller can tell that the reply is
    // to be held back. Of the two deposits of 5.00 only the first was carried out, which leaves
    // 500 cents and not 1000.
    QVERIFY(e.exchange('A', -1, "{\"RA\":\"5\"}").fault);
    QVERIFY(e.exchange('A', -1, "{\"RA\":\"5\"}").fault);
    QCOMPARE(e.state().cashCents, qint64(500));
}

void TestPartnerEmulator::malformedAndTextErrors()
{
    PartnerEmulatorEngine &e = *m_engine;
    // The body is passed on as given, broken JSON included; the second fault starts from the
    // normal reply and removes one key.
    e.faults().add(QStringLiteral("T"), 1, fault(QStringLiteral("reply"), {{"body", QByteArray("{\"err\":")}}));
    e.faults().add(QStringLiteral("T"), 2, fault(QStringLiteral("dropKey"), {{"key", "fisNum"}}));
    QCOMPARE(e.exchange('T', -1, "{}").reply, QByteArray("{\"err\":"));
    QCOMPARE(e.exchange('T', -1, "{}").reply, QByteArray("{\"err\":0,\"fisCode\":\"PT0600012345\",\"fisMode\":1}"));
    // The values keep their JSON type: a number given for fisNum comes out without quotes, and a
    // string given for fisMode comes out with them.
    e.setIdentity(12345, QStringLiteral("X"), QStringLiteral("0"));
    QCOMPARE(e.exchange('T', -1, "{}").reply, QByteArray("{\"err\":0,\"fisCode\":\"X\",\"fisMode\":\"0\",\"fisNum\":12345}"));
    // JSON the device cannot read, and an unknown command letter.
    QCOMPARE(e.exchange('S', -1, "[1]").reply, QByteArray("{\"err\":14}"));
    QCOMPARE(e.exchange('Q', -1, "{}").reply, QByteArray("{\"err\":4}"));
}

void TestPartnerEmulator::httpStatusExactRequest()
{
    auto *front = PartnerEmulatorHttp::createOnTcp(*m_thread, m_engine);
    QVERIFY(front);
    const quint16 port = front->port();
    bool closed = false;
    const QByteArray in = httpExchange(port, httpRequest("/cgi/status", port, "{}"), &closed);
    const QByteArray body = "{\"err\":0,\"fisCode\":\"PT0600012345\",\"fisMode\":1,\"fisNum\":\"4000123456\"}";
    // The whole response is compared, so header order, spelling and line ends are all fixed by
    // this test.
    QCOMPARE(in, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                     + "\r\nConnection: close\r\n\r\n" + body);
    QVERIFY(closed);
    QVERIFY(front->requestErrors().isEmpty());
    QCOMPARE(front->requests().value(0), httpRequest("/cgi/status", port, "{}"));
    const auto entries = m_engine->log().entries();
    QCOMPARE(entries.at(0).command, QStringLiteral("T"));
    // HTTP requests have no sequence number, so the log holds -1, while the command letter is the
    // one the serial frame uses.
    QCOMPARE(entries.at(0).sequence, -1);

    // Every route reaches its command.
    const QHash<QString, quint8> routes = PartnerEmulatorHttp::routes();
    QCOMPARE(routes.size(), 10);
    QVERIFY(httpExchange(port, httpRequest("/cgi/proc/printreport", port, "{\"x mode\":\"x\"}")).startsWith("HTTP/1.1 200 OK"));
    QCOMPARE(m_engine->state().xCount, 1);

    // The request may come in pieces.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(socket.waitForConnected(5000));
    const QByteArray request = httpRequest("/cgi/proc/rapo", port, "{\"RA\":\"1\"}");
    // The first 30 bytes are exactly the request line with its line end, so the headers and the
    // body arrive in the second piece.
    socket.write(request.left(30));
    socket.waitForBytesWritten(1000);
    QTest::qWait(20);
    socket.write(request.mid(30));
    // The comma expression waits up to 50 ms for data and then yields false, so the macro tries
    // again until the server has closed the connection.
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() != QAbstractSocket::ConnectedState || (socket.waitForReadyRead(50), false), 5000);
    QVERIFY(socket.readAll().startsWith("HTTP/1.1 200 OK"));
    // The 1.00 is booked once, so the first piece was not acted on by itself.
    QCOMPARE(m_engine->state().cashCents, qint64(100));
}

void TestPartnerEmulator::httpRefusesOtherRequestBytes_data()
{
    // Each row departs from httpRequest() in one point. PORT stands in both the request and the
    // expected error, because the port is not known until the server listens.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QString>("error");

    const quint16 p = 0; // replaced by the port in the test
    Q_UNUSED(p)
    QTest::newRow("lower-case header") << QByteArray("POST /cgi/status HTTP/1.1\r\nhost: 127.0.0.1:PORT\r\nContent-Type: application/json\r\nAccept: application/json\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}")
                                       << QByteArray("HTTP/1.1 400 Bad Request") << QStringLiteral("header 1: host: 127.0.0.1:PORT");
    QTest::newRow("host without port") << QByteArray("POST /cgi/status HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nAccept: application/json\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}")
                                       << QByteArray("HTTP/1.1 400 Bad Request") << QStringLiteral("header 1: Host: 127.0.0.1");
    QTest::newRow("extra header") << QByteArray("POST /cgi/status HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nX-Injected: 1\r\nContent-Type: application/json\r\nAccept: application/json\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}")
                                  << QByteArray("HTTP/1.1 400 Bad Request") << QStringLiteral("6 header lines instead of 5");
    QTest::newRow("GET") << QByteArray("GET /cgi/status HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Type: application/json\r\nAccept: application/json\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}")
                         << QByteArray("HTTP/1.1 400 Bad Request") << QStringLiteral("request line: GET /cgi/status HTTP/1.1");
    QTest::newRow("unknown route") << QByteArray("POST /cgi/other HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Type: application/json\r\nAccept: application/json\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}")
                                   << QByteArray("HTTP/1.1 404 Not Found") << QStringLiteral("unknown route /cgi/other");
    // The length says 1 but two body bytes follow, so the surplus has to be noticed and not
    // ignored.
    QTest::newRow("body longer than its length") << QByteArray("POST /cgi/status HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Type: application/json\r\nAccept: application/json\r\nConnection: close\r\nContent-Length: 1\r\n\r\n{}")
                                                 << QByteArray("HTTP/1.1 400 Bad Request") << QStringLiteral("bytes beyond Content-Length");
}

void TestPartnerEmulator::httpRefusesOtherRequestBytes()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);
    QFETCH(QString, error);
    auto *front = PartnerEmulatorHttp::createOnTcp(*m_thread, m_engine);
    QVERIFY(front);
    const QByteArray port = QByteArray::number(front->port());
    request.replace("PORT", port);
    const QByteArray in = httpExchange(front->port(), request);
    QVERIFY2(in.startsWith(statusLine + "\r\n"), in.constData());
    // The list must hold this one error and no other, so a refused request is reported once.
    QCOMPARE(front->requestErrors(), QStringList{QString(error).replace(QStringLiteral("PORT"), QString::fromLatin1(port))});
    // The request is turned down before it reaches the engine, so it uses up no attempt number.
    QCOMPARE(m_engine->arrivals('T'), 0);
}

void TestPartnerEmulator::httpBodyForms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariantMap>("args");
    QTest::addColumn<QByteArray>("expected");

    // The normal reply, 9 bytes long. The chunk sizes 7 and 2 add up to it, and the rows with a
    // Content-Length of 9 rely on it as well.
    const QByteArray b = "{\"err\":0}";
    QTest::newRow("chunked 7+2") << "chunked" << QVariantMap{{"sizes", QVariantList{7, 2}}, {"header", QByteArray("transfer-ENCODING: Chunked")}}
                                 << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\ntransfer-ENCODING: Chunked\r\n\r\n7\r\n{\"err\":\r\n2\r\n0}\r\n0\r\n\r\n");
    // The body goes out as one chunk of 9, and the closing chunk of size 0 is left out.
    QTest::newRow("chunked without end") << "chunked" << QVariantMap{{"final", false}}
                                         << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n{\"err\":0}\r\n");
    QTest::newRow("close delimited") << "closeDelimited" << QVariantMap{}
                                     << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + b);
    QTest::newRow("500") << "status" << QVariantMap{{"code", 500}, {"body", QByteArray("oops")}}
                         << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\nContent-Length: 4\r\nConnection: close\r\n\r\noops");
    QTest::newRow("404 empty") << "status" << QVariantMap{{"code", 404}}
                               << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // The head still promises 9 bytes although 3 are sent, so a client can tell that the body was
    // cut short.
    QTest::newRow("truncated") << "truncate" << QVariantMap{{"bytes", 3}}
                               << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 9\r\nConnection: close\r\n\r\n{\"e");
    QTest::newRow("extra bytes") << "extraBytes" << QVariantMap{{"bytes", QByteArray("XX")}}
                                 << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 9\r\nConnection: close\r\n\r\n" + b + "XX");
    QTest::newRow("no status") << "noStatus" << QVariantMap{} << QByteArray("HTTP/1.1\r\nContent-Length: 9\r\n\r\n" + b);
    // The joined bytes equal a normal response, since httpExchange() puts the pieces together; the
    // row shows that splitting loses nothing.
    QTest::newRow("split") << "split" << QVariantMap{{"delayMs", 20}}
                           << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 9\r\nConnection: close\r\n\r\n" + b);
}

void TestPartnerEmulator::httpBodyForms()
{
    QFETCH(QString, kind);
    QFETCH(QVariantMap, args);
    QFETCH(QByteArray, expected);
    auto *front = PartnerEmulatorHttp::createOnTcp(*m_thread, m_engine);
    QVERIFY(front);
    m_engine->faults().add(QStringLiteral("V"), 1, fault(kind, args));
    bool closed = false;
    QCOMPARE(httpExchange(front->port(), httpRequest("/cgi/proc/allvoid", front->port(), "{}"), &closed), expected);
    // The server has to hang up in every row, even where the body has no proper end, or a client
    // would wait for its own timeout.
    QVERIFY(closed);
}

void TestPartnerEmulator::httpSilenceAndCloseBeforeHead()
{
    auto *front = PartnerEmulatorHttp::createOnTcp(*m_thread, m_engine);
    QVERIFY(front);
    const quint16 port = front->port();
    m_engine->faults().add(QStringLiteral("T"), 1, fault(QStringLiteral("closeBeforeHead")));
    // Twelve bytes reach just to the end of the status code, so the client is left with a head it
    // cannot finish.
    m_engine->faults().add(QStringLiteral("T"), 2, fault(QStringLiteral("closeBeforeHead"), {{"partial", 12}}));
    m_engine->faults().add(QStringLiteral("T"), 3, fault(QStringLiteral("silence")));
    bool closed = false;
    QCOMPARE(httpExchange(port, httpRequest("/cgi/status", port, "{}"), &closed), QByteArray());
    QVERIFY(closed);
    QCOMPARE(httpExchange(port, httpRequest("/cgi/status", port, "{}"), &closed), QByteArray("HTTP/1.1 200"));
    QVERIFY(closed);

    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(socket.waitForConnected(5000));
        socket.write(httpRequest("/cgi/status", port, "{}"));
        // The third tx entry shows that the request was handled. Without this wait, the quiet
        // below could simply mean that the server had not got to it yet.
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->log().count(QStringLiteral("T"), QStringLiteral("tx")), 3, 5000);
        QVERIFY(!socket.waitForReadyRead(100));
        // Silence differs from the two faults before it: the connection stays open, and the client
        // has to end it.
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.abort();
    }
    // The next caller is served once the silent one has gone.
    QTRY_VERIFY_WITH_TIMEOUT(httpExchange(port, httpRequest("/cgi/status", port, "{}")).startsWith("HTTP/1.1 200 OK"), 5000);
}

void TestPartnerEmulator::hidStatusThroughReports()
{
    // The HID side is called directly on the test's thread, as a host would call its HID library,
    // so no front end on m_thread takes part.
    PartnerEmulatorHid hid(m_engine);
    QCOMPARE(hid.init(), 0);
    QVERIFY(!hid.openPath("/dev/hidraw9"));
    auto device = hid.openPath("/dev/hidraw-partner");
    QVERIFY(device);
    QCOMPARE(hid.setNonblocking(device, 0), 0);

    QByteArray report(65, '\0');
    // A single report is also the last one, so its index is 0xFF. Its length is 7, the size of the
    // frame put in from byte 4.
    report[1] = char(0xFF);
    report[3] = 7;
    report.replace(4, 7, QByteArray::fromHex("00547b7d714dc0"));
    QCOMPARE(hid.write(device, reinterpret_cast<const unsigned char *>(report.constData()), 65), 65);
    QVERIFY(hid.layoutErrors().isEmpty());

    const QByteArray expected = frame(0, 'T', "{\"err\":0,\"fisCode\":\"PT0600012345\",\"fisMode\":1,\"fisNum\":\"4000123456\"}");
    QByteArray reassembled;
    int reads = 0;
    for (;;) {
        unsigned char in[64] = {};
        const int n = hid.readTimeout(device, in, sizeof in, 10000);
        // A failed comparison returns from the test, so the loop cannot go on forever if no last
        // report comes.
        QCOMPARE(n, 64);
        ++reads;
        // Input reports are laid out differently from output ones: there is no report id, the
        // length takes two bytes with the high one first, and the data starts at byte 3. That
        // leaves 61 of 64 bytes for data.
        const int length = in[1] * 256 + in[2];
        QVERIFY(length >= 1 && length <= 61);
        reassembled.append(reinterpret_cast<const char *>(in) + 3, length);
        if (in[0] == 0xFF)
            break;
        // The index runs from 0, and only the last report gives it up for 0xFF.
        QCOMPARE(int(in[0]), reads - 1);
    }
    // The 68-byte payload makes a frame of at least 73 bytes, one full chunk of 61 and a
    // remainder.
    QCOMPARE(reads, 2);
    QCOMPARE(reassembled, expected);
    // Nothing more is waiting: the next read times out.
    unsigned char in[64];
    QCOMPARE(hid.readTimeout(device, in, sizeof in, 10000), 0);
    hid.close(device);
    QVERIFY(!hid.isOpen());
}

void TestPartnerEmulator::hidLongFrameAndLayoutErrors()
{
    PartnerEmulatorHid hid(m_engine);
    auto device = hid.open(0x0483, 0);
    QVERIFY(device);
    auto write = [&](const QByteArray &r) {
        return hid.write(device, reinterpret_cast<const unsigned char *>(r.constData()), size_t(r.size()));
    };

    // A free line whose frame is 62 bytes long goes in two reports.
    const QByteArray msg = QByteArray(62 - 2 - 2 - 1 - 10, 'a');
    const QByteArray f = frame(1, 'F', "{\"msg\":\"" + msg + "\"}");
    // Guards the sum above: an escaped check byte would make the frame longer than planned.
    QCOMPARE(f.size(), 62);
    const QList<QByteArray> reports = outputReports(f);
    QCOMPARE(reports.size(), 2);
    for (const QByteArray &r : reports)
        QCOMPARE(write(r), 65);
    QVERIFY(hid.layoutErrors().isEmpty());
    QCOMPARE(m_engine->state().nonFiscalLines, QStringList{QString::fromLatin1(msg)});
    QCOMPARE(PartnerEmulatorHid::inputReports(frame(1, 'F', "{\"err\":0}")).size(), 1);

    struct Case
    {
        QByteArray report;
        QString error;
    };
    // The bad reports are copies of good ones with one thing changed each. The complete frame
    // before them has been handled, so a new chunk index has to start at 0 again.
    QByteArray shortReport = reports.at(1).left(64);
    QByteArray wrongId = reports.at(1);
    wrongId[0] = 1;
    // The last report carries one data byte, at position 4, so byte 64 belongs to the padding.
    QByteArray padding = reports.at(1);
    padding[64] = 1;
    QByteArray skipped = reports.at(0);
    skipped[1] = 1;
    QByteArray zeroLength = reports.at(1);
    zeroLength[3] = 0;
    const QList<Case> cases = {
        {shortReport, QStringLiteral("report of 64 bytes instead of 65")},
        {wrongId, QStringLiteral("report id 1 instead of 0")},
        {padding, QStringLiteral("padding byte 64 is not 0")},
        {skipped, QStringLiteral("chunk index 1 instead of 0")},
        {zeroLength, QStringLiteral("chunk length 0")},
    };
    for (const Case &c : cases) {
        write(c.report);
        // Errors pile up in the list, so the newest one is compared.
        QCOMPARE(hid.layoutErrors().value(hid.layoutErrors().size() - 1), c.error);
    }
    // None of the bad reports was taken as part of a frame; the count still stems from the good
    // one.
    QCOMPARE(m_engine->arrivals('F'), 1);
    // The device resynchronises on the next complete frame.
    for (const QByteArray &r : outputReports(frame(2, 'T', "{}")))
        write(r);
    QCOMPARE(m_engine->arrivals('T'), 1);
}

void TestPartnerEmulator::hidCallFaults()
{
    PartnerEmulatorHid hid(m_engine);
    // Attempts are counted per call name, so each list below starts at 1 and the order of calls in
    // this test decides which call meets which fault.
    hid.faults().add(QStringLiteral("init"), 1, fault(QStringLiteral("fail")));
    hid.faults().add(QStringLiteral("open"), 1, fault(QStringLiteral("fail")));
    hid.faults().add(QStringLiteral("countDevices"), 1, fault(QStringLiteral("count"), {{"value", 2}}));
    hid.faults().add(QStringLiteral("write"), 1, fault(QStringLiteral("short"), {{"bytes", 12}}));
    hid.faults().add(QStringLiteral("write"), 2, fault(QStringLiteral("fail")));
    hid.faults().add(QStringLiteral("read"), 1, fault(QStringLiteral("fail")));
    hid.faults().add(QStringLiteral("read"), 2, fault(QStringLiteral("timeout")));
    hid.faults().add(QStringLiteral("read"), 3, fault(QStringLiteral("tooShort")));
    hid.faults().add(QStringLiteral("read"), 4, fault(QStringLiteral("badLength"), {{"length", 10}, {"bytes", 12}}));
    hid.setErrorText(QStringLiteral("Broken pipe"));

    QCOMPARE(hid.init(), -1);
    QCOMPARE(hid.init(), 0);
    QCOMPARE(hid.countDevices(0x0483, 0), 2);
    // The fault applied to the first count only; the true answer is one device, and none for
    // another vendor.
    QCOMPARE(hid.countDevices(0x0483, 0), 1);
    QCOMPARE(hid.countDevices(0x1234, 0), 0);
    // This failure comes from the fault and the next from the unknown vendor. After that the open
    // works, with a product number given as well as with 0 in other tests.
    QVERIFY(!hid.open(0x0483, 0));
    QVERIFY(!hid.open(0x1234, 0));
    auto device = hid.open(0x0483, 0x5750);
    QVERIFY(device);
    QCOMPARE(hid.error(device), QStringLiteral("Broken pipe"));

    const QByteArray r = outputReports(frame(0, 'T', "{}")).at(0);
    auto data = reinterpret_cast<const unsigned char *>(r.constData());
    // The short write reports 12 bytes but still delivers the frame, whose reply is read further
    // down. The failed write after it delivers nothing.
    QCOMPARE(hid.write(device, data, 65), 12);
    QCOMPARE(hid.write(device, data, 65), -1);
    unsigned char in[64];
    QCOMPARE(hid.readTimeout(device, in, 64, 10000), -1);
    QCOMPARE(hid.readTimeout(device, in, 64, 10000), 0);
    // Two bytes are too few to hold even the index and the length.
    QCOMPARE(hid.readTimeout(device, in, 64, 10000), 2);
    // Of the 12 bytes, 3 are header, so 9 data bytes stand against a stated length of 10. The
    // faulted reads take nothing from the queue.
    QCOMPARE(hid.readTimeout(device, in, 64, 10000), 12);
    QCOMPARE(in[1] * 256 + in[2], 10);
    // The reply to the short write still waits and comes next.
    QCOMPARE(hid.readTimeout(device, in, 64, 10000), 64);
    QCOMPARE(in[0], 0);
    QCOMPARE(hid.readTimeout(device, in, 64, 10000), 64);
    QCOMPARE(in[0], 0xFF);

    // A report left over from an earlier exchange is counted when the next command is written.
    hid.queueInputReport(PartnerEmulatorHid::inputReports(frame(9, 'T', "{\"err\":0}")).at(0));
    QCOMPARE(hid.write(device, data, 65), 65);
    // The two waiting reports were read before, so only the one queued by hand is stale here.
    QCOMPARE(hid.staleAtWrite(), 1);
    QCOMPARE(hid.callCount(QStringLiteral("init")), 2);
    hid.close(device);
    // Scripted failures are not layout errors; the reports themselves were well formed.
    QVERIFY(hid.layoutErrors().isEmpty());
}

void TestPartnerEmulator::programPrintsWhereItServes()
{
    {
        QProcess program;
        program.start(QStringLiteral(PARTNER_EMULATOR_PROGRAM), {QStringLiteral("--pty")});
        QVERIFY(program.waitForStarted(5000));
        // The comma expression lets the process deliver output for up to 50 ms, then asks for a
        // whole line, so half a line is not parsed.
        QTRY_VERIFY_WITH_TIMEOUT((program.waitForReadyRead(50), program.canReadLine()), 10000);
        const QString line = QString::fromUtf8(program.readLine()).trimmed();
        QVERIFY2(line.startsWith(QStringLiteral("pty=/dev/pts/")), qPrintable(line));
        SerialSide side;
        // Cuts off the four characters of "pty=" and leaves the path to open.
        QVERIFY(side.open(line.mid(4)));
        side.host->write(frame(0, 'T', "{}"));
        QCOMPARE(unframe(side.host->readFrames()).cmd, 'T');
        // The program is ended by force and waited for, since a QProcess should not be destroyed
        // while its child is running.
        program.kill();
        program.waitForFinished(5000);
    }
    {
        QProcess program;
        // Port 0 lets the system choose a free port, so the printed line is the only way to learn
        // it.
        program.start(QStringLiteral(PARTNER_EMULATOR_PROGRAM), {QStringLiteral("--tcp"), QStringLiteral("0")});
        QVERIFY(program.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT((program.waitForReadyRead(50), program.canReadLine()), 10000);
        const QString line = QString::fromUtf8(program.readLine()).trimmed();
        QVERIFY2(line.startsWith(QStringLiteral("tcp=127.0.0.1:")), qPrintable(line));
        const quint16 port = quint16(line.section(QLatin1Char(':'), 1).toUInt());
        QVERIFY(httpExchange(port, httpRequest("/cgi/status", port, "{}")).startsWith("HTTP/1.1 200 OK"));
        program.kill();
        program.waitForFinished(5000);
    }
}

QTEST_GUILESS_MAIN(TestPartnerEmulator)
#include "tst_partneremulatorself.moc"

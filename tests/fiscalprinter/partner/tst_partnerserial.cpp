/*
 * Drives the Partner driver over a pseudo-terminal, from the bytes it writes to the status it
 * reports. SerialDevice collects request frames at the far end and lets a test's responder decide
 * which bytes come back and how far apart; makeDriver builds a driver for that terminal, and run
 * starts one operation and waits for its completion signal. Device and driver share one thread, so
 * replies move only while an event loop spins.
 */
#include "deviceframing.h"
#include "partner.h"
#include "ptylink.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace QOrvaneFiscalPrinter;

namespace {

// A device on a pseudo-terminal that answers each request frame with scripted pieces of bytes.
class SerialDevice : public QObject
{
public:
    struct Answer
    {
        // Piece i is written i * gapMs after the request is handled, so three pieces leave at 0,
        // 30 and 60 ms. An empty list means silence.
        QList<QByteArray> pieces;
        int gapMs = 30;
    };
    using Responder = std::function<Answer(quint8 sequence, quint8 command, const QByteArray& json)>;

    explicit SerialDevice(Responder responder)
        : m_responder(std::move(responder))
    {
        QString error;
        if (!m_link.open(&error))
            qFatal("pty: %s", qPrintable(error));
        connect(&m_link, &PtyLink::received, this, [this](const QByteArray& bytes) { onBytes(bytes); });
    }

    QString path() const { return m_link.slavePath(); }
    PtyLink& link() { return m_link; }
    // Holds each frame as received, end byte included, even one that could not be taken apart;
    // sequences has only those that could.
    QList<QByteArray> frames;
    QList<quint8> sequences;

private:
    // Bytes may arrive in any portions, so they gather in m_in and a frame is cut off at each
    // 0xC0; a tail without an end byte waits for the next call. For 00 54 7b 7d 71 4d c0 the end
    // is at 6: split gets six bytes, frames gets seven.
    void onBytes(const QByteArray& bytes)
    {
        m_in.append(bytes);
        qsizetype end;
        while ((end = m_in.indexOf(char(0xC0))) >= 0) {
            const QByteArray escaped = m_in.left(end);
            frames.append(m_in.left(end + 1));
            m_in.remove(0, end + 1);
            quint8 sequence = 0;
            quint8 command = 0;
            QByteArray json;
            if (!DeviceFraming::split(escaped, &sequence, &command, &json))
                continue;
            sequences.append(sequence);
            const Answer answer = m_responder(sequence, command, json);
            for (int i = 0; i < answer.pieces.size(); ++i) {
                const QByteArray piece = answer.pieces.at(i);
                // With this device as the timer's context, pieces still pending when it is
                // destroyed are dropped instead of being written to a dead link.
                QTimer::singleShot(i * answer.gapMs, this, [this, piece]() { m_link.write(piece); });
            }
        }
    }

    PtyLink m_link;
    Responder m_responder;
    QByteArray m_in;
};

SerialDevice::Answer reply(quint8 sequence, quint8 command, const QByteArray& json)
{
    return {{DeviceFraming::frame(sequence, command, json)}};
}

// Callers shorten the reply time-out where they expect silence; the retry step of 1 ms keeps
// resent commands from slowing the tests.
std::unique_ptr<Partner> makeDriver(const QString& port, int responseTimeoutMs = 2000)
{
    QOrvaneConnectionInfo::SerialConnectionInfo info;
    info.portName = port;
    info.baudRate = 115200;
    info.dataBits = QSerialPort::Data8;
    info.parity = QSerialPort::NoParity;
    info.stopBits = QSerialPort::OneStop;
    auto driver = std::make_unique<Partner>(QStringLiteral("Casa serial"), info, 48, nullptr);
    Partner::Timing timing;
    timing.responseTimeoutMs = responseTimeoutMs;
    timing.retryStepMs = 1;
    driver->setTiming(timing);
    return driver;
}

// The spy must exist before the operation starts, and wait counts only a signal emitted while it
// spins, so the operation has to complete through the event loop. After 10 s without completion a
// default-made status is returned.
FPCommunicationStatus run(Partner* driver, const std::function<void()>& operation)
{
    QSignalSpy done(driver, &Partner::printCompleted);
    operation();
    if (!done.wait(10000))
        return {};
    return done.first().at(0).value<FPCommunicationStatus>();
}

} // namespace

class TestPartnerSerial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void statusFrameAndDump();
    void replyShapes_data();
    void replyShapes();
    void escapedSequenceBytes_data();
    void escapedSequenceBytes();
    void silenceTimesOut();
    void trickleIsCutOffByTheOverallLimit();
    void endlessNoiseIsBounded();
    void strayBytesBetweenRunsAreIgnored();
    void closedMasterFailsTheCommand();
    void portThatCannotOpen();
};

void TestPartnerSerial::initTestCase()
{
    qRegisterMetaType<FPCommunicationStatus>();
    // Read once per process, at the first frame written.
    qputenv("ORVANE_FISCAL_FRAME_DUMP", "1");
}

void TestPartnerSerial::statusFrameAndDump()
{
    SerialDevice device([](quint8 s, quint8 c, const QByteArray&) {
        return reply(s, c, R"({"err":0,"fisNum":"111","fisCode":"DT","fisMode":1})");
    });
    auto driver = makeDriver(device.path());
    // Sequence 00, command 54 (T), the JSON {}, two check bytes and the end byte. The running sums
    // over 00 54 7b 7d end at a = 77 (4d) and b = 113 (71), and b is sent first. An expected
    // message that is never printed fails the test.
    QTest::ignoreMessage(QtDebugMsg, "[PARTNER_FRAME_DUMP] tx=00 54 7b 7d 71 4d c0");
    const FPCommunicationStatus status = run(driver.get(), [&]() { driver->GetPrinterStatus(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(status.fiscalMemoryNumber, QStringLiteral("111"));
    QCOMPARE(device.frames, QList<QByteArray>{QByteArray::fromHex("00547b7d714dc0")});
    // The port stays open between runs and the sequence goes on.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[PARTNER_FRAME_DUMP\\] tx=01 56 ")));
    QVERIFY(!run(driver.get(), [&]() { driver->CancelFiscalBill(); }).hasErrors);
    QCOMPARE(device.sequences, (QList<quint8>{0, 1}));
}

void TestPartnerSerial::replyShapes_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("noise in front") << 0 << 0 << "";
    QTest::newRow("three pieces") << 1 << 0 << "";
    QTest::newRow("two frames joined: the first counts") << 2 << 0 << "";
    QTest::newRow("starts with the end byte") << 3 << 7 << "Raspunsul protocolului este prea scurt.";
    QTest::newRow("wrong sequence") << 4 << 3 << "Numarul de secventa din raspuns este diferit.";
    QTest::newRow("bad check bytes") << 5 << 2 << "Suma de control a raspunsului este invalida.";
    QTest::newRow("noise that looks like a frame start") << 6 << 0 << "";
}

void TestPartnerSerial::replyShapes()
{
    QFETCH(int, shape);
    QFETCH(int, code);
    QFETCH(QString, text);
    SerialDevice device([shape](quint8 s, quint8 c, const QByteArray&) -> SerialDevice::Answer {
        const QByteArray good = DeviceFraming::frame(s, c, R"({"err":0,"Z1Count":"5"})");
        switch (shape) {
        case 0:
            return {{QByteArray::fromHex("0102ff7b") + good}};
        case 1:
            return {{good.left(3), good.mid(3, 5), good.mid(8)}};
        case 2:
            return {{good + DeviceFraming::frame(s, c, R"({"err":13})")}};
        case 3:
            // An end byte with nothing before it makes an empty frame, and the driver reports that
            // instead of going on to the good frame behind it.
            return {{QByteArray(1, char(0xC0)) + good}};
        case 4:
            return {{DeviceFraming::frame(quint8(s + 1), c, R"({"err":0})")}};
        case 5: {
            QByteArray bad = good;
            // This byte stands just before the end byte, among the check bytes; flipping one bit
            // leaves the JSON whole, so only the check can notice.
            bad[bad.size() - 2] = char(bad[bad.size() - 2] ^ 0x01);
            return {{bad}};
        }
        default:
            // The noise opens with the very sequence and command the driver waits for, so finding
            // these two bytes is not yet finding the frame.
            return {{QByteArray(1, char(s)) + QByteArray(1, char(c)) + "xx" + good}};
        }
    });
    auto driver = makeDriver(device.path());
    const FPCommunicationStatus status = run(driver.get(), [&]() { driver->PrintFiscalReport(Enums::Z); });
    QCOMPARE(int(status.error), code);
    if (code == 0) {
        QVERIFY2(status.errors.isEmpty(), qPrintable(status.errors.join('|')));
        QCOMPARE(status.zNumber, QStringLiteral("5"));
    } else {
        // The text says what was wrong with the reply; the device took the command all the same.
        QCOMPARE(status.errors, QStringList{text});
        QVERIFY(status.info.contains(QStringLiteral("Nu se poate stabili sigur daca ultima comanda a fost executata. "
                                                    "Verificati bonul si starea imprimantei inainte de Continua, "
                                                    "pentru a evita dublarea comenzii.")));
    }
    // Even an unusable reply must not make the driver send the report again, since the device may
    // already have printed it.
    QCOMPARE(device.frames.size(), 1);
}

void TestPartnerSerial::escapedSequenceBytes_data()
{
    QTest::addColumn<int>("sequence");
    // 0xC0 and 0xDB cannot stand raw inside a frame, so as sequence numbers they must be escaped
    // by the sender and restored by the reader; 0xFF needs no escape.
    QTest::newRow("end byte") << 0xC0;
    QTest::newRow("escape byte") << 0xDB;
    QTest::newRow("last before wrap") << 0xFF;
}

void TestPartnerSerial::escapedSequenceBytes()
{
    QFETCH(int, sequence);
    SerialDevice device([](quint8 s, quint8 c, const QByteArray&) -> SerialDevice::Answer {
        // A stray escape byte without a valid partner goes in front, so a broken escape has to be
        // passed over before the real frame.
        return {{"\xDB\x01" + DeviceFraming::frame(s, c, R"({"err":0})")}};
    });
    auto driver = makeDriver(device.path());
    // The driver adds one before sending: 0xBF is stored here to get 0xC0 on the wire.
    driver->m_sequence = quint8(sequence - 1);
    const FPCommunicationStatus status = run(driver.get(), [&]() { driver->CancelFiscalBill(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(device.sequences, QList<quint8>{quint8(sequence)});
}

void TestPartnerSerial::silenceTimesOut()
{
    SerialDevice device([](quint8, quint8, const QByteArray&) { return SerialDevice::Answer{}; });
    auto driver = makeDriver(device.path(), 200);
    const FPCommunicationStatus status = run(driver.get(), [&]() { driver->CancelFiscalBill(); });
    QCOMPARE(int(status.error), 4);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Imprimanta Partner nu a raspuns in 200 ms.")});
    // The command was written but not answered, so the device may have carried it out. The port
    // stays open all the same.
    QVERIFY(driver->m_resultUncertain);
    QVERIFY(driver->m_serialPort->isOpen());
}

void TestPartnerSerial::trickleIsCutOffByTheOverallLimit()
{
    // One noise byte every 30 ms never lets the 200 ms wait run out by itself.
    SerialDevice device([](quint8, quint8, const QByteArray&) {
        SerialDevice::Answer answer;
        // 200 pieces at 30 ms go on for about 6 s; the 600 ms limit falls after some twenty of
        // them.
        for (int i = 0; i < 200; ++i)
            answer.pieces.append("x");
        answer.gapMs = 30;
        return answer;
    });
    auto driver = makeDriver(device.path(), 200);
    Partner::Timing timing = driver->m_timing;
    timing.replyLimitMs = 600;
    driver->setTiming(timing);
    const FPCommunicationStatus status = run(driver.get(), [&]() { driver->CancelFiscalBill(); });
    QCOMPARE(int(status.error), 4);
}

void TestPartnerSerial::endlessNoiseIsBounded()
{
    // In pieces the pseudo-terminal can hold, since the device shares the driver's thread.
    SerialDevice device([](quint8, quint8, const QByteArray&) {
        SerialDevice::Answer answer;
        // The inclusive bound goes one piece past the limit: 65536 / 1024 = 64, so 65 pieces make
        // 66560 bytes. At 2 ms apart they take about 130 ms, far below the 2000 ms time-out.
        for (int sent = 0; sent <= Partner::MaxReplyBytes; sent += 1024)
            answer.pieces.append(QByteArray(1024, 'n'));
        answer.gapMs = 2;
        return answer;
    });
    auto driver = makeDriver(device.path());
    const FPCommunicationStatus status = run(driver.get(), [&]() { driver->CancelFiscalBill(); });
    QCOMPARE(int(status.error), 7);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Raspunsul imprimantei Partner depaseste 65536 octeti.")});
}

void TestPartnerSerial::strayBytesBetweenRunsAreIgnored()
{
    SerialDevice device([](quint8 s, quint8 c, const QByteArray&) { return reply(s, c, R"({"err":0})"); });
    auto driver = makeDriver(device.path(), 200);
    QSignalSpy done(driver.get(), &Partner::printCompleted);
    driver->CancelFiscalBill();
    QVERIFY(done.wait(5000));
    // No command is outstanding here, so these bytes must neither complete anything, hence the
    // count of 1, nor be taken for part of the next reply.
    device.link().write("late noise");
    QTest::qWait(400);
    QCOMPARE(done.size(), 1);
    QVERIFY(!run(driver.get(), [&]() { driver->CancelFiscalBill(); }).hasErrors);
}

void TestPartnerSerial::closedMasterFailsTheCommand()
{
    auto device = std::make_unique<SerialDevice>([](quint8, quint8, const QByteArray&) {
        return SerialDevice::Answer{};
    });
    auto driver = makeDriver(device->path(), 5000);
    QSignalSpy done(driver.get(), &Partner::printCompleted);
    driver->CancelFiscalBill();
    // One received frame proves that the command is out and awaiting its reply before the link is
    // closed.
    QTRY_COMPARE_WITH_TIMEOUT(device->frames.size(), 1, 5000);
    device->link().close();
    // This wait is shorter than the 5000 ms reply time-out, so a completion here comes from the
    // closed link and not from silence.
    QVERIFY(done.wait(4000));
    const FPCommunicationStatus status = done.first().at(0).value<FPCommunicationStatus>();
    QCOMPARE(int(status.error), 6);
    QCOMPARE(status.errors.size(), 1);
    QVERIFY2(status.errors.first().startsWith(QStringLiteral("Conexiunea seriala Partner s-a inchis: ")),
             qPrintable(status.errors.first()));
    QVERIFY(!driver->m_serialPort->isOpen());
}

void TestPartnerSerial::portThatCannotOpen()
{
    auto driver = makeDriver(QStringLiteral("/dev/tallomer-no-such-port"));
    // The failed opening arrives through the completion signal like any other result, with exactly
    // one error.
    const FPCommunicationStatus status = run(driver.get(), [&]() { driver->GetPrinterStatus(); });
    QCOMPARE(int(status.error), 6);
    QCOMPARE(status.errors.size(), 1);
    QVERIFY2(status.errors.first().startsWith(
                 QStringLiteral("Eroare la deschiderea portului serial /dev/tallomer-no-such-port: ")),
             qPrintable(status.errors.first()));
}

QTEST_GUILESS_MAIN(TestPartnerSerial)
#include "tst_partnerserial.moc"

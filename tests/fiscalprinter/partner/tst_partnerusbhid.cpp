/*
 * Exercises the Partner driver's USB HID transport with a fake hidapi, so no device is needed.
 * FakeHid checks and joins the driver's 65-byte output reports, unescapes the finished frame and
 * queues the responder's input reports, which the driver's reads then take one by one. Fixture
 * puts it into a driver with short timings and runs one operation to its completion signal. The
 * tests then compare the reported status with the fake's counters and recorded reports, and some
 * look into the driver's own state.
 */
#include "partner.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <deque>

using namespace QOrvaneFiscalPrinter;

namespace {

// Device-side framing written apart from the driver's codec, so that a shared mistake cannot hide.
QByteArray deviceFrame(quint8 sequence, quint8 command, const QByteArray& json)
{
    QByteArray raw;
    raw.append(char(sequence));
    raw.append(char(command));
    raw.append(json);
    // Two running sums modulo 255, as in Fletcher's checksum: b adds up the successive values of
    // a, so the order of the bytes counts too. For 00 54 7b 7d, a goes 0, 84, 207, 77 and b goes
    // 0, 84, 36, 113.
    int a = 0;
    int b = 0;
    for (const char c : raw) {
        a = (a + quint8(c)) % 255;
        b = (b + a) % 255;
    }
    // The sums lie between 0 and 254 and a zero is sent as 0xFF, so a check byte is never 0. Both
    // are added before the escaping below, because they can be 0xC0 or 0xDB themselves.
    raw.append(char(b ? b : 0xFF));
    raw.append(char(a ? a : 0xFF));
    QByteArray out;
    for (const char c : raw) {
        // A raw 0xC0 would end the frame early, so it becomes DB DC; the escape byte itself
        // becomes DB DD, or the reader could not tell it from the start of a pair.
        if (quint8(c) == 0xC0)
            out.append("\xDB\xDC", 2);
        else if (quint8(c) == 0xDB)
            out.append("\xDB\xDD", 2);
        else
            out.append(c);
    }
    out.append(char(0xC0));
    return out;
}

// Builds index, two length bytes with the high one first, then the data; 61 bytes of data give the
// length 00 3d. A declaredLength of 0 or more replaces the true size, so that a test can send a
// report whose length is wrong.
QByteArray inputReport(quint8 index, const QByteArray& data, int declaredLength = -1)
{
    const int length = declaredLength < 0 ? int(data.size()) : declaredLength;
    QByteArray report;
    report.append(char(index));
    report.append(char(length >> 8));
    report.append(char(length & 0xFF));
    report.append(data);
    return report;
}

// Numbers the reports from 0 and marks the last one 0xFF instead. A 49-byte frame with a chunk of
// 20 gives pieces of 20, 20 and 9 with indexes 0, 1 and FF; an empty frame gives no report at all.
QList<QByteArray> inputReports(const QByteArray& frame, int chunk = 61)
{
    QList<QByteArray> reports;
    for (int offset = 0, i = 0; offset < frame.size(); offset += chunk, ++i) {
        const bool last = offset + chunk >= frame.size();
        reports.append(inputReport(last ? 0xFF : quint8(i), frame.mid(offset, chunk)));
    }
    return reports;
}

// Answers in the device's place: checks every output report and replies with scripted input reports.
class FakeHid : public PartnerHidApi
{
public:
    using Responder = std::function<QList<QByteArray>(quint8 sequence, quint8 command, const QByteArray& json)>;

    int initResult = 0;
    int deviceCount = 1;
    bool openFails = false;
    int writeResult = -2; // -2: the full report
    int readResult = -2;  // -2: the scripted reports; otherwise returned as is
    QString errorText;
    int readDelayMs = 0;
    Responder responder;

    int inits = 0;
    int opens = 0;
    int openPaths = 0;
    int counts = 0;
    int closes = 0;
    QByteArray lastPath;
    QList<QByteArray> written;
    // write runs inside the driver and cannot end the test itself, so oddities are collected here
    // for the test to check afterwards.
    QList<QByteArray> layoutFaults;
    QList<int> readWaits;
    std::deque<QByteArray> input;

    int init() override
    {
        ++inits;
        return initResult;
    }
    Handle openPath(const QByteArray& path) override
    {
        ++openPaths;
        lastPath = path;
        // The fake serves as its own handle, which lets write check that the driver passes back
        // what it was given.
        return openFails ? nullptr : this;
    }
    Handle open(quint16, quint16) override
    {
        ++opens;
        return openFails ? nullptr : this;
    }
    int countDevices(quint16, quint16) override
    {
        ++counts;
        return deviceCount;
    }
    int setNonblocking(Handle, int) override { return 0; }
    int write(Handle device, const unsigned char* data, std::size_t length) override
    {
        if (device != this)
            layoutFaults.append("wrong handle");
        const QByteArray report(reinterpret_cast<const char*>(data), qsizetype(length));
        written.append(report);
        // A scripted result returns before the report joins the frame, so the responder never
        // runs; the report is still recorded.
        if (writeResult != -2)
            return writeResult;
        // Byte 0 is the report ID 0, byte 1 the index or 0xFF, bytes 2 and 3 the length, then come
        // 61 data bytes padded with zeros. A chunk of 7 must therefore leave 54 zeros from byte 11
        // on.
        const int chunk = quint8(report[3]);
        if (report.size() != 65 || report[0] != 0 || report[2] != 0 || chunk < 1 || chunk > 61
            || report.mid(4 + chunk) != QByteArray(61 - chunk, '\0'))
            layoutFaults.append(report.toHex());
        m_frame.append(report.mid(4, chunk));
        if (quint8(report[1]) == 0xFF) {
            const QByteArray frame = m_frame;
            m_frame.clear();
            // The request is taken apart by the device's own rules.
            QByteArray raw;
            // The bound leaves out the end byte, and the ++i below steps over the second byte of
            // an escape pair, so DB DC yields one C0.
            for (int i = 0; i + 1 < frame.size(); ++i) {
                if (quint8(frame[i]) == 0xDB) {
                    raw.append(quint8(frame[++i]) == 0xDC ? char(0xC0) : char(0xDB));
                } else {
                    raw.append(frame[i]);
                }
            }
            // The JSON lies between sequence and command in front and two check bytes behind,
            // hence size - 4: 00 54 7b 7d 71 4d leaves two bytes, {}.
            if (responder)
                for (const QByteArray& r : responder(quint8(raw[0]), quint8(raw[1]), raw.mid(2, raw.size() - 4)))
                    input.push_back(r);
        }
        return int(length);
    }
    int readTimeout(Handle, unsigned char* data, std::size_t length, int milliseconds) override
    {
        readWaits.append(milliseconds);
        // Delay and scripted result apply only to reads that wait. A read with 0 ms, which finds
        // old reports before a write, still sees the real queue.
        if (milliseconds > 0 && readDelayMs > 0)
            QThread::msleep(readDelayMs);
        if (readResult != -2 && milliseconds > 0)
            return readResult;
        // hidapi returns 0 when no report came in time; the fake does so at once instead of
        // sitting through the wait.
        if (input.empty())
            return 0;
        const QByteArray report = input.front();
        input.pop_front();
        const std::size_t n = std::min<std::size_t>(length, std::size_t(report.size()));
        memcpy(data, report.constData(), n);
        return int(n);
    }
    QString error(Handle) override { return errorText; }
    void close(Handle) override { ++closes; }

private:
    QByteArray m_frame;
};

struct Fixture
{
    std::shared_ptr<FakeHid> hid = std::make_shared<FakeHid>();
    std::unique_ptr<Partner> driver;

    // With a path the driver opens that device; with an empty one it goes by the vendor and
    // product IDs, as openingByIds needs. The fake has to be set before the first operation, or
    // the driver would not open it.
    explicit Fixture(const QString& path = QStringLiteral("/dev/hidraw7"))
    {
        QOrvaneConnectionInfo::UsbConnectionInfo info;
        info.path = path;
        info.vendorId = 0x0483;
        info.productId = 0;
        driver = std::make_unique<Partner>(QStringLiteral("Casa USB"), info, 48, nullptr);
        Partner::Timing timing;
        timing.responseTimeoutMs = 500;
        timing.retryStepMs = 1;
        driver->setTiming(timing);
        driver->setHidApi(hid);
    }

    // Completion has to come through the event loop, since wait ignores a signal emitted before it
    // began. After 10 s a default-made status is returned.
    FPCommunicationStatus run(const std::function<void()>& operation)
    {
        QSignalSpy done(driver.get(), &Partner::printCompleted);
        operation();
        if (!done.wait(10000))
            return {};
        return done.first().at(0).value<FPCommunicationStatus>();
    }
};

// The JSON is fixed, but sequence and command are copied from each request, so one responder can
// serve repeated commands.
FakeHid::Responder answer(const QByteArray& json)
{
    return [json](quint8 sequence, quint8 command, const QByteArray&) {
        return inputReports(deviceFrame(sequence, command, json));
    };
}

} // namespace

class TestPartnerUsbHid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<FPCommunicationStatus>(); }
    void replyInSeveralReports();
    void longRequestIsCutIntoReports();
    void staleReportsAreDrainedBeforeWrite();
    void badReports_data();
    void badReports();
    void timeoutClosesAndReopens();
    void readAndWriteFailures_data();
    void readAndWriteFailures();
    void openingByIds_data();
    void openingByIds();
    void initFailure();
    void endlessReplyIsBounded();
};

void TestPartnerUsbHid::replyInSeveralReports()
{
    Fixture f;
    f.hid->responder = [](quint8 sequence, quint8 command, const QByteArray& json) {
        if (json != "{}")
            return QList<QByteArray>{};
        // Three reports, indexes 0, 1 and then the last mark.
        return inputReports(deviceFrame(sequence, command, R"({"err":0,"fisNum":"98765","fisCode":"PA200"})"), 20);
    };
    const FPCommunicationStatus status = f.run([&]() { f.driver->GetPrinterStatus(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(status.fiscalMemoryNumber, QStringLiteral("98765"));
    QCOMPARE(status.serialNumber, QStringLiteral("PA200"));
    QCOMPARE(f.hid->openPaths, 1);
    QCOMPARE(f.hid->lastPath, QByteArray("/dev/hidraw7"));
    QCOMPARE(f.hid->counts, 0);
    QCOMPARE(f.hid->written.size(), 1);
    // Report ID 00, last mark ff, length 00 07, then the seven-byte frame: a status request fits
    // in one report.
    QCOMPARE(f.hid->written.first().left(11).toHex(' '), QByteArray("00 ff 00 07 00 54 7b 7d 71 4d c0"));
    QVERIFY(f.hid->layoutFaults.isEmpty());
    // Every read waits the reply time-out, never longer.
    for (int wait : std::as_const(f.hid->readWaits))
        QVERIFY(wait == 0 || wait == 500);
    QCOMPARE(f.hid->closes, 0);
}

void TestPartnerUsbHid::longRequestIsCutIntoReports()
{
    Fixture f;
    f.hid->responder = answer(R"({"err":0,"Fiscal Receipt No":"9"})");
    QSignalSpy done(f.driver.get(), &Partner::printCompleted);
    f.driver->m_status.reset();
    // The 100-character text alone exceeds the 61 data bytes of one report, and the whole frame
    // stays within 122, hence exactly two reports: index 0, then the last mark.
    f.driver->enqueueCommand(Partner::Command::FREE_LINE, {{QStringLiteral("msg"), QString(100, QLatin1Char('x'))}},
                             Partner::RecoveryPolicy::KeepDefault, QString());
    f.driver->print();
    QVERIFY(done.wait(5000));
    QVERIFY(!done.first().at(0).value<FPCommunicationStatus>().hasErrors);
    QCOMPARE(f.hid->written.size(), 2);
    QCOMPARE(quint8(f.hid->written.at(0)[1]), quint8(0));
    QCOMPARE(quint8(f.hid->written.at(1)[1]), quint8(0xFF));
    QVERIFY(f.hid->layoutFaults.isEmpty());
}

void TestPartnerUsbHid::staleReportsAreDrainedBeforeWrite()
{
    Fixture f;
    f.hid->responder = answer(R"({"err":0,"fisNum":"1"})");
    // A late answer to an earlier command (sequence 200) is still waiting in the device.
    for (const QByteArray& r : inputReports(deviceFrame(200, 'T', R"({"err":0,"fisNum":"stale"})")))
        f.hid->input.push_back(r);
    // The fake queues its answer during the write, behind the stale report. Unless the driver
    // empties the queue before writing, it reads sequence 200 where it expects its own.
    const FPCommunicationStatus status = f.run([&]() { f.driver->GetPrinterStatus(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(status.fiscalMemoryNumber, QStringLiteral("1"));
}

void TestPartnerUsbHid::badReports_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    QTest::newRow("length 62") << 0 << 7 << QStringLiteral("Lungimea pachetului USB HID Partner este invalida.");
    QTest::newRow("length 10, 12 bytes read") << 1 << 7
                                              << QStringLiteral("Lungimea pachetului USB HID Partner este invalida.");
    QTest::newRow("two bytes") << 2 << 7 << QStringLiteral("Pachetul USB HID Partner este prea scurt.");
    QTest::newRow("wrong sequence") << 3 << 3 << QStringLiteral("Numarul de secventa din raspuns este diferit.");
    QTest::newRow("wrong command") << 4 << 3 << QStringLiteral("Comanda din raspuns este diferita.");
    QTest::newRow("bad check bytes") << 5 << 2 << QStringLiteral("Suma de control a raspunsului este invalida.");
    QTest::newRow("not JSON") << 6 << 7 << QString();
}

void TestPartnerUsbHid::badReports()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QString, error);
    Fixture f;
    f.hid->responder = [kind](quint8 sequence, quint8 command, const QByteArray&) -> QList<QByteArray> {
        const QByteArray frame = deviceFrame(sequence, command, R"({"err":0})");
        switch (kind) {
        case 0:
            // A report carries at most 61 data bytes, so a length of 62 is out of range whatever
            // was read.
            return {inputReport(0xFF, QByteArray(61, 'x'), 62)};
        case 1:
            // 3 header bytes and 9 of data make the 12 read, while a length of 10 would need 13.
            return {inputReport(0xFF, QByteArray(9, 'x'), 10)};
        case 2:
            // Two bytes do not even cover the three-byte header. The size is passed because the
            // second byte is zero.
            return {QByteArray("\xFF\x00", 2)};
        case 3:
            return inputReports(deviceFrame(sequence + 1, command, R"({"err":0})"));
        case 4:
            return inputReports(deviceFrame(sequence, 'P', R"({"err":0})"));
        case 5: {
            QByteArray broken = frame;
            broken[broken.size() - 2] = char(broken[broken.size() - 2] ^ 0x01);
            return inputReports(broken);
        }
        default:
            // Sequence, command and check bytes are right, so this gets as far as the JSON parser.
            // The control byte 01 is left out of the text quoted in the error.
            return inputReports(deviceFrame(sequence, command, "\x01not json"));
        }
    };
    // A void is never resent, so the failure ends the run as it is.
    const FPCommunicationStatus status = f.run([&]() { f.driver->CancelFiscalBill(); });
    QCOMPARE(int(status.error), code);
    QCOMPARE(status.errors.size(), 1);
    if (error.isEmpty())
        QVERIFY2(status.errors.first().startsWith(QStringLiteral("Raspuns JSON Partner invalid: "))
                     && status.errors.first().endsWith(QStringLiteral(". Continut: not json")),
                 qPrintable(status.errors.first()));
    else
        QCOMPARE(status.errors.first(), error);
    // The device stays open after a reply it could not use.
    QCOMPARE(f.hid->closes, 0);
}

// A status request may be repeated: the time-out closes the device, and it is initialised and
// opened again before the second try. That try takes the next sequence number, so a late answer to
// the first cannot pass for its own.
void TestPartnerUsbHid::timeoutClosesAndReopens()
{
    Fixture f;
    int attempts = 0;
    QList<quint8> sequences;
    f.hid->responder = [&](quint8 sequence, quint8 command, const QByteArray&) -> QList<QByteArray> {
        sequences.append(sequence);
        if (++attempts == 1)
            return {};
        return inputReports(deviceFrame(sequence, command, R"({"err":0})"));
    };
    const FPCommunicationStatus status = f.run([&]() { f.driver->GetPrinterStatus(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(attempts, 2);
    QCOMPARE(f.hid->closes, 1);
    QCOMPARE(f.hid->openPaths, 2);
    QCOMPARE(f.hid->inits, 2);
    QCOMPARE(sequences, (QList<quint8>{0, 1}));

    // A payment that times out is reported, not resent.
    f.hid->responder = [](quint8, quint8, const QByteArray&) { return QList<QByteArray>{}; };
    const FPCommunicationStatus payment = f.run([&]() { f.driver->ForceClose(); });
    QCOMPARE(int(payment.error), 4);
    QCOMPARE(payment.errors, QStringList{QStringLiteral("Imprimanta Partner nu a raspuns prin USB HID in 500 ms.")});
    QVERIFY(f.driver->m_resultUncertain);
    // Two tries of the status request and one of the payment. A fourth write would mean that the
    // payment went out again, perhaps after the device had carried it out.
    QCOMPARE(f.hid->written.size(), 3);
}

void TestPartnerUsbHid::readAndWriteFailures_data()
{
    QTest::addColumn<int>("writeResult");
    QTest::addColumn<int>("readResult");
    QTest::addColumn<QString>("hidError");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    // -2 leaves that side of the fake working. The line break in the library's text is dropped
    // without a space, which gives "Input/outputerror".
    QTest::newRow("read error with text") << -2 << -1 << QStringLiteral("Input/output\nerror") << 6
                                          << QStringLiteral("Citirea USB HID Partner a esuat: Input/outputerror");
    QTest::newRow("read error without text") << -2 << -1 << QString() << 6
                                             << QStringLiteral("Citirea USB HID Partner a esuat.");
    QTest::newRow("write error with text") << -1 << -2 << QStringLiteral("Broken pipe") << 5
                                           << QStringLiteral("Scrierea USB HID Partner a esuat: Broken pipe");
    // hidapi returns the number of bytes written, so 12 of 65 is a failure even without an error
    // text; the message then gives the two numbers.
    QTest::newRow("short write") << 12 << -2 << QString() << 5
                                 << QStringLiteral("Scrierea USB HID Partner a esuat (12 din 65 octeti).");
}

void TestPartnerUsbHid::readAndWriteFailures()
{
    QFETCH(int, writeResult);
    QFETCH(int, readResult);
    QFETCH(QString, hidError);
    QFETCH(int, code);
    QFETCH(QString, error);
    Fixture f;
    f.hid->writeResult = writeResult;
    f.hid->readResult = readResult;
    f.hid->errorText = hidError;
    f.hid->responder = answer(R"({"err":0})");
    const FPCommunicationStatus status = f.run([&]() { f.driver->CancelFiscalBill(); });
    QCOMPARE(int(status.error), code);
    QCOMPARE(status.errors, QStringList{error});
    QCOMPARE(f.hid->closes, 1);
    // The handle is dropped, so a later run has to open the device again. A failed write counts as
    // uncertain just like a failed read, since part of the request may have got through.
    QVERIFY(!f.driver->m_hidDevice);
    QVERIFY(f.driver->m_resultUncertain);
}

void TestPartnerUsbHid::openingByIds_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("opens");
    const QString notFound = QStringLiteral("Nu s-a putut deschide imprimanta Partner prin USB HID. Verificati "
                                            "conexiunea sau selectati din nou dispozitivul USB.");
    QTest::newRow("exactly one") << 1 << false << QString() << 1;
    QTest::newRow("none") << 0 << false << notFound << 0;
    // With no match, or with more than one, open is not called at all, so nothing is printed on a
    // device picked by chance.
    QTest::newRow("two alike") << 2 << false
                               << QStringLiteral("Exista 2 dispozitive USB HID cu aceleasi identificatoare. Selectati "
                                                 "dispozitivul USB al imprimantei Partner.")
                               << 0;
    QTest::newRow("one that cannot be opened") << 1 << true << notFound << 1;
}

void TestPartnerUsbHid::openingByIds()
{
    QFETCH(int, devices);
    QFETCH(bool, openFails);
    QFETCH(QString, error);
    QFETCH(int, opens);
    Fixture f{QString()};
    f.hid->deviceCount = devices;
    f.hid->openFails = openFails;
    f.hid->responder = answer(R"({"err":0})");
    const FPCommunicationStatus status = f.run([&]() { f.driver->CancelFiscalBill(); });
    QCOMPARE(f.hid->openPaths, 0);
    QCOMPARE(f.hid->opens, opens);
    if (error.isEmpty()) {
        QVERIFY(!status.hasErrors);
        return;
    }
    QCOMPARE(int(status.error), 6);
    QCOMPARE(status.errors, QStringList{error});
    QVERIFY(f.hid->written.isEmpty());
}

void TestPartnerUsbHid::initFailure()
{
    Fixture f;
    f.hid->initResult = -1;
    const FPCommunicationStatus status = f.run([&]() { f.driver->CancelFiscalBill(); });
    QCOMPARE(int(status.error), 6);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Nu s-a putut initializa libraria USB HID.")});
    // Initialisation comes before opening, and its failure ends the run without an attempt to
    // open.
    QCOMPARE(f.hid->openPaths, 0);
}

void TestPartnerUsbHid::endlessReplyIsBounded()
{
    Fixture f;
    // The device never marks a last report.
    f.hid->responder = [&](quint8, quint8, const QByteArray&) {
        QList<QByteArray> reports;
        // 1200 reports of 61 bytes make 73200, and the limit of 65536 is passed at report 1075.
        // The indexes run from 0 to 199 and so never reach the last mark, 255.
        for (int i = 0; i < 1200; ++i)
            reports.append(inputReport(quint8(i % 200), QByteArray(61, 'x')));
        return reports;
    };
    const FPCommunicationStatus status = f.run([&]() { f.driver->CancelFiscalBill(); });
    QCOMPARE(int(status.error), 7);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Raspunsul imprimantei Partner depaseste 65536 octeti.")});

    // Slow reports that never end are cut off by the overall limit.
    Fixture slow;
    Partner::Timing timing;
    timing.responseTimeoutMs = 500;
    timing.replyLimitMs = 150;
    slow.driver->setTiming(timing);
    // At 40 ms a report the 150 ms limit falls after about four reads, though no single read comes
    // near the 500 ms time-out. The bound of 20 below leaves room for the reads that do not wait.
    slow.hid->readDelayMs = 40;
    slow.hid->responder = f.hid->responder;
    const FPCommunicationStatus cut = slow.run([&]() { slow.driver->CancelFiscalBill(); });
    QCOMPARE(int(cut.error), 4);
    QVERIFY(slow.hid->readWaits.size() < 20);
}

QTEST_GUILESS_MAIN(TestPartnerUsbHid)
#include "tst_partnerusbhid.moc"

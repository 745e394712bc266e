/*
 * Pins the byte format of the Partner serial and HID protocol with fixed vectors and round trips.
 * A frame is the sequence number, the command, the payload and two check bytes, escaped as in SLIP
 * and closed by 0xC0. The tests build frames and parse them back, damage them to see which error
 * wins, and cut them into HID reports. The JSON helpers that make and read payloads are checked
 * separately, as are the error texts and reported codes.
 */
#include "partnerprotocolcodec.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace QOrvaneFiscalPrinter;
using Codec = PartnerProtocolCodec;

// Needed for FrameError to be stored in a QVariant, which is how the test data table carries the
// expected error.
Q_DECLARE_METATYPE(PartnerProtocolCodec::FrameError)

class TestPartnerProtocolCodec : public QObject
{
    Q_OBJECT

private slots:
    void checksum_data();
    void checksum();
    void firstStatusFrameIsGolden();
    void escapedBytesRoundTrip_data();
    void escapedBytesRoundTrip();
    void checkBytesNeedingEscapeRoundTrip();
    void parseErrors_data();
    void parseErrors();
    void slipDecodeRejectsNullOutput();
    void errorTextsAndCodes_data();
    void errorTextsAndCodes();
    void hidReports_data();
    void hidReports();
    void compactJson();
    void parseJsonObject();
    void quotedTextDropsControlCharacters();
};

// Two running sums modulo 255: A adds up the bytes, B adds up the values of A, and B is sent
// first. For abc, A = 97 + 98 + 99 = 294, which leaves 39 (0x27), and B = 97 + 195 + 294 = 586,
// which leaves 76 (0x4c). A sum of zero is sent as 0xFF, so empty input gives ffff.
void TestPartnerProtocolCodec::checksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray() << QByteArray::fromHex("ffff");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray::fromHex("4c27");
    // B = 1 + 254 = 255, which is 0 modulo 255 and so goes out as 0xFF.
    QTest::newRow("B wraps to zero") << QByteArray::fromHex("01fd") << QByteArray::fromHex("fffe");
    QTest::newRow("both zero") << QByteArray::fromHex("ff") << QByteArray::fromHex("ffff");
    QTest::newRow("status head") << QByteArray::fromHex("00547b7d") << QByteArray::fromHex("714d");
}

void TestPartnerProtocolCodec::checksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    const QByteArray sum = Codec::checksum(bytes);
    QCOMPARE(sum.toHex(), expected.toHex());
    // No input may yield a zero check byte, because zero is replaced by 0xFF.
    QVERIFY(!sum.contains('\0'));
}

void TestPartnerProtocolCodec::firstStatusFrameIsGolden()
{
    // Sequence 0, command T (0x54), payload 7b 7d, check bytes 71 4d, terminator c0. None of the
    // bytes before the terminator needs escaping, so the frame shows the plain layout.
    QCOMPARE(Codec::buildFrame(0, 'T', "{}").toHex(' '), QByteArray("00 54 7b 7d 71 4d c0"));
    const Codec::ParsedFrame parsed = Codec::parseFrame(QByteArray::fromHex("00547b7d714dc0"), 0, 'T');
    QCOMPARE(parsed.error, Codec::None);
    QCOMPARE(parsed.payload, QByteArray("{}"));
}

// 0xC0 travels as DB DC and 0xDB as DB DD. The third payload already contains byte pairs that look
// like escapes, so it comes back intact only if the escape byte itself is escaped too.
void TestPartnerProtocolCodec::escapedBytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("end byte") << QByteArray::fromHex("7bc07d");
    QTest::newRow("escape byte") << QByteArray::fromHex("7bdb7d");
    QTest::newRow("escape then escaped-end") << QByteArray::fromHex("dbdcc0dd");
    QTest::newRow("empty") << QByteArray();
}

void TestPartnerProtocolCodec::escapedBytesRoundTrip()
{
    QFETCH(QByteArray, payload);
    const QByteArray frame = Codec::buildFrame(7, 'S', payload);
    // Only the terminator may appear as a raw end byte.
    QCOMPARE(frame.count(char(0xC0)), 1);
    QCOMPARE(quint8(frame.back()), quint8(0xC0));
    const Codec::ParsedFrame parsed = Codec::parseFrame(frame, 7, 'S');
    QCOMPARE(parsed.error, Codec::None);
    QCOMPARE(parsed.payload, payload);
}

// The check bytes must be escaped like the payload. The loop searches two-byte payloads for cases
// where only a check byte needs it. With sequence 3 and T the sum A starts at 87, so the first
// hits are 00 69, where A is 87 + 105 = 192 (0xC0), and 00 84, where A is 87 + 132 = 219 (0xDB).
void TestPartnerProtocolCodec::checkBytesNeedingEscapeRoundTrip()
{
    int found = 0;
    for (int b = 0; b < 256 * 256 && found < 2; ++b) {
        QByteArray payload(2, '\0');
        payload[0] = char(b >> 8);
        payload[1] = char(b & 0xFF);
        QByteArray raw = QByteArray(1, char(3)) + 'T' + payload;
        const QByteArray sum = Codec::checksum(raw);
        if (!sum.contains(char(0xC0)) && !sum.contains(char(0xDB)))
            continue;
        // A payload that needs escaping itself would lengthen the frame and spoil the size check
        // below.
        if (payload.contains(char(0xC0)) || payload.contains(char(0xDB)))
            continue;
        ++found;
        const QByteArray frame = Codec::buildFrame(3, 'T', payload);
        // Four raw bytes, two check bytes, one extra byte for the single escape and the
        // terminator: 8 in total.
        QCOMPARE(frame.size(), raw.size() + 2 + 1 + 1);
        QCOMPARE(Codec::parseFrame(frame, 3, 'T').payload, payload);
    }
    QCOMPARE(found, 2);
}

// The rows also fix which check comes first when several could fail. Four bytes ending in C0 are
// too short before anything is decoded, and a wrong sequence is reported ahead of a wrong command.
void TestPartnerProtocolCodec::parseErrors_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<int>("command");
    QTest::addColumn<Codec::FrameError>("expected");
    const QByteArray good = QByteArray::fromHex("00547b7d714dc0");
    QTest::newRow("4 bytes ending in C0") << QByteArray::fromHex("00547bc0") << 0 << int('T') << Codec::TooShort;
    QTest::newRow("5 bytes without C0") << QByteArray::fromHex("00547b7d71") << 0 << int('T') << Codec::NoTerminator;
    QTest::newRow("escape before terminator") << QByteArray::fromHex("00547b7ddbc0") << 0 << int('T') << Codec::BadEscape;
    QTest::newRow("escape then 41") << QByteArray::fromHex("0054db417dc0") << 0 << int('T') << Codec::BadEscape;
    // Six bytes pass the first length check, but the two escapes shrink the content to 00 c0 db.
    // The length has to be tested again after decoding, since sequence, command and check bytes
    // alone take four.
    QTest::newRow("decodes to 3 bytes") << QByteArray::fromHex("00dbdcdbddc0") << 0 << int('T') << Codec::TooShort;
    QTest::newRow("wrong sequence") << good << 1 << int('T') << Codec::WrongSequence;
    QTest::newRow("wrong command") << good << 0 << int('P') << Codec::WrongCommand;
    QTest::newRow("both wrong: sequence first") << good << 9 << int('P') << Codec::WrongSequence;
    // The second check byte is 4e where the sum gives 4d; the rest of the frame is good.
    QTest::newRow("bad check byte") << QByteArray::fromHex("00547b7d714ec0") << 0 << int('T') << Codec::BadChecksum;
    QTest::newRow("good") << good << 0 << int('T') << Codec::None;
}

void TestPartnerProtocolCodec::parseErrors()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, sequence);
    QFETCH(int, command);
    QFETCH(Codec::FrameError, expected);
    const Codec::ParsedFrame parsed = Codec::parseFrame(frame, quint8(sequence), quint8(command));
    QCOMPARE(parsed.error, expected);
    // A rejected frame must hand over no payload, so that a caller cannot use data from it by
    // mistake.
    if (expected != Codec::None)
        QVERIFY(parsed.payload.isEmpty());
}

void TestPartnerProtocolCodec::slipDecodeRejectsNullOutput()
{
    QVERIFY(!Codec::slipDecode("abc", nullptr));
    // The old content must be gone after decoding: the result replaces it and is not appended.
    QByteArray out("stale");
    QVERIFY(Codec::slipDecode(QByteArray::fromHex("41c0dbdc"), &out));
    // A raw end byte inside the input is copied, not taken as the end.
    QCOMPARE(out.toHex(), QByteArray("41c0c0"));
}

// Plain integers pin the numeric values of FrameError as well as the texts. Damaged bytes (bad
// escape, bad checksum) report 2, an answer to something else (sequence, command) reports 3, and
// the rest, including None and an unknown value, falls back to 7.
void TestPartnerProtocolCodec::errorTextsAndCodes_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("none") << 0 << QString() << 7;
    QTest::newRow("too short") << 1 << QStringLiteral("Raspunsul protocolului este prea scurt.") << 7;
    QTest::newRow("no terminator") << 2 << QStringLiteral("Lipseste terminatorul SLIP din raspuns.") << 7;
    QTest::newRow("bad escape") << 3 << QStringLiteral("Secventa de escapare SLIP este invalida.") << 2;
    QTest::newRow("sequence") << 4 << QStringLiteral("Numarul de secventa din raspuns este diferit.") << 3;
    QTest::newRow("command") << 5 << QStringLiteral("Comanda din raspuns este diferita.") << 3;
    QTest::newRow("checksum") << 6 << QStringLiteral("Suma de control a raspunsului este invalida.") << 2;
    QTest::newRow("other") << 42 << QString() << 7;
}

void TestPartnerProtocolCodec::errorTextsAndCodes()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(frameErrorText(Codec::FrameError(error)), text);
    QCOMPARE(Codec::reportedCode(Codec::FrameError(error)), code);
}

// One report carries at most 61 frame bytes, so 62 bytes need a second report for the single byte
// left over.
void TestPartnerProtocolCodec::hidReports_data()
{
    QTest::addColumn<int>("frameSize");
    QTest::addColumn<QList<int>>("lengths");
    QTest::newRow("61 bytes: one report") << 61 << QList<int>{61};
    QTest::newRow("62 bytes: two reports") << 62 << QList<int>{61, 1};
    QTest::newRow("7 bytes") << 7 << QList<int>{7};
    QTest::newRow("123 bytes: three reports") << 123 << QList<int>{61, 61, 1};
}

void TestPartnerProtocolCodec::hidReports()
{
    QFETCH(int, frameSize);
    QFETCH(QList<int>, lengths);
    QByteArray frame;
    // Counting from 1 keeps the bytes distinct and nonzero up to the longest row of 123, so
    // misplaced data cannot pass for zero padding.
    for (int i = 0; i < frameSize; ++i)
        frame.append(char(i + 1));
    const QList<QByteArray> reports = Codec::buildHidReports(frame);
    QCOMPARE(reports.size(), lengths.size());
    QByteArray joined;
    for (int i = 0; i < reports.size(); ++i) {
        const QByteArray& report = reports.at(i);
        QCOMPARE(report.size(), 65);
        QCOMPARE(quint8(report[0]), quint8(0));
        // Reports are numbered from 0, but the last one carries 0xFF instead of its number. A
        // frame that fits in one report therefore has 0xFF and never 0.
        QCOMPARE(quint8(report[1]), quint8(i + 1 == reports.size() ? 0xFF : i));
        QCOMPARE(quint8(report[2]), quint8(0));
        QCOMPARE(int(quint8(report[3])), lengths.at(i));
        joined.append(report.mid(4, lengths.at(i)));
        // The unused tail is filled with zeros up to the fixed 65 bytes: 4 header bytes plus 61
        // for data.
        QCOMPARE(report.mid(4 + lengths.at(i)), QByteArray(61 - lengths.at(i), '\0'));
    }
    QCOMPARE(joined, frame);
}

void TestPartnerProtocolCodec::compactJson()
{
    QCOMPARE(Codec::compactJson(QJsonObject()), QByteArray("{}"));
    QJsonObject object;
    object.insert(QStringLiteral("name"), QStringLiteral("Paine"));
    object.insert(QStringLiteral("index"), 1);
    object.insert(QStringLiteral("amount"), QStringLiteral("12.50"));
    // QJsonObject keeps its keys sorted, so the output order does not follow the order of
    // insertion. The amount is a string, which preserves the trailing zero of 12.50.
    QCOMPARE(Codec::compactJson(object), QByteArray(R"({"amount":"12.50","index":1,"name":"Paine"})"));
}

void TestPartnerProtocolCodec::parseJsonObject()
{
    // An array is valid JSON but not an object and gets its own message. Empty input fails in the
    // parser and must give a different, nonempty text.
    Codec::ParsedJson parsed = Codec::parseJsonObject("[]");
    QVERIFY(!parsed.ok);
    QCOMPARE(parsed.errorText, QStringLiteral("Raspunsul JSON nu este un obiect."));
    parsed = Codec::parseJsonObject("");
    QVERIFY(!parsed.ok);
    QVERIFY(!parsed.errorText.isEmpty());
    QVERIFY(parsed.errorText != QStringLiteral("Raspunsul JSON nu este un obiect."));
    parsed = Codec::parseJsonObject(R"({"err":0,"fisNum":12345})");
    QVERIFY(parsed.ok);
    QVERIFY(parsed.errorText.isEmpty());
    QCOMPARE(parsed.object.value(QStringLiteral("fisNum")).toInt(), 12345);
}

void TestPartnerProtocolCodec::quotedTextDropsControlCharacters()
{
    // Carriage return, line feed, escape and 0x7f disappear; the printable [2J remains. The second
    // argument limits the length, so 400 characters come back as 300.
    QCOMPARE(Codec::quotedText("ab\r\nc\x1b[2Jd\x7f", 300), QStringLiteral("abc[2Jd"));
    QCOMPARE(Codec::quotedText(QByteArray(400, 'x'), 300).size(), 300);
}

QTEST_GUILESS_MAIN(TestPartnerProtocolCodec)
#include "tst_partnerprotocolcodec.moc"

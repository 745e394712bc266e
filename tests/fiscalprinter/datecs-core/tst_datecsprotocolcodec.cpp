/*
 * Checks the Datecs frame codec in both directions: requests are compared byte for byte with fixed
 * frames, and replies are parsed into data, status bytes and an error number with its text.
 * Replies come either from fixed hex or from a builder here that computes LEN and BCC without
 * calling the codec, so a mistake shared by the codec's own encoding and decoding still shows. Qt
 * Test runs a function once per row of the _data function of the same name, whose columns must
 * agree in name and type with the QFETCH calls.
 */
#include "datecsprotocolcodec.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;
namespace Codec = QOrvaneFiscalPrinter::DatecsProtocolCodec;

namespace {

QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Independent reply builder for the tests: LEN and BCC computed here, body taken as given
// (DATA, separator and status bytes in whatever arrangement a case needs).
QByteArray replyFromBody(uchar seq, const QByteArray& cmdChars, const QByteArray& body)
{
    // Ten bytes precede the body: the 0x01 marker, four LEN characters, SEQ and four CMD
    // characters. Six follow it: 0x05, four BCC characters and 0x03.
    const int total = 10 + int(body.size()) + 6;
    // LEN covers its own first character through 0x05, which is total - 6, and adds 0x20, hence +
    // 26. A 25-byte reply gives 51 = 0x33, sent as 30 30 33 33.
    const int len = total + 26;
    QByteArray f;
    f.append('\x01');
    for (int shift = 12; shift >= 0; shift -= 4)
        f.append(char(0x30 + ((len >> shift) & 0xF)));
    f.append(char(seq));
    f.append(cmdChars);
    f.append(body);
    f.append('\x05');
    // The sum skips the 0x01 at index 0 and takes in 0x05, the last byte appended so far. Without
    // the uchar cast a status byte 0x80 would count as -128 where char is signed.
    unsigned sum = 0;
    for (qsizetype i = 1; i < f.size(); ++i)
        sum += uchar(f[i]);
    sum &= 0xFFFF;
    for (int shift = 12; shift >= 0; shift -= 4)
        f.append(char(0x30 + ((sum >> shift) & 0xF)));
    f.append('\x03');
    return f;
}

// Writes four characters, highest nibble first, each 0x30 plus the nibble, so ten to fifteen
// become ':' to '?' and not letters: 0x4A gives "004:".
QByteArray cmdChars(unsigned cmd)
{
    QByteArray c;
    for (int shift = 12; shift >= 0; shift -= 4)
        c.append(char(0x30 + ((cmd >> shift) & 0xF)));
    return c;
}

// The defaults give 25 bytes: separator at index 10, status at 11 to 18, 0x05 at 19, BCC at 20 to
// 23 and 0x03 at 24. The fixed offsets in rejections_data depend on that layout.
QByteArray validReply(uchar seq = 0x21, unsigned cmd = 0x4A, const QByteArray& data = QByteArray(),
                      int statusCount = 8)
{
    return replyFromBody(seq, cmdChars(cmd), data + '\x04' + QByteArray(statusCount, '\x80'));
}

} // namespace

class TestDatecsProtocolCodec : public QObject
{
    Q_OBJECT

private slots:
    void requestFrames_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<QByteArray>("expected");

        // Without data the frame has 16 bytes, so LEN is 16 + 26 = 42 = 0x2A, sent as 32 3A in its
        // low half. The bytes from LEN through 0x05 sum to 0x01C0, sent as 30 31 3C 30.
        QTest::newRow("READ_STATUS") << 0x4A << QByteArray() << 0x21
                                     << hex("01 30 30 32 3A 21 30 30 34 3A 05 30 31 3C 30 03");
        QTest::newRow("DIAGNOSTIC_INFO") << 0x5A << QByteArray("1\t") << 0x22
                                         << hex("01 30 30 32 3C 22 30 30 35 3A 31 09 05 30 31 3F 3E 03");
        QTest::newRow("DAILY_REPORT") << 0x45 << QByteArray("X\t") << 0x7C
                                      << hex("01 30 30 32 3C 7C 30 30 34 35 58 09 05 30 32 37 39 03");
    }

    void requestFrames()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, data);
        QFETCH(int, sequence);
        QFETCH(QByteArray, expected);
        QCOMPARE(Codec::buildRequestFrame(uchar(command), data, uchar(sequence)).toHex(' '), expected.toHex(' '));
    }

    // A payload of 213 bytes makes a frame of 229, whose LEN is 229 + 26 = 255 = 0xFF. One byte
    // more would carry LEN past what its two low characters can hold.
    void payloadLimitBoundary()
    {
        const QByteArray max(213, 'A');
        QVERIFY(Codec::isRequestPayloadSizeValid(max));
        QVERIFY(!Codec::isRequestPayloadSizeValid(QByteArray(214, 'A')));
        QVERIFY(Codec::isRequestPayloadSizeValid(QByteArray()));

        const QByteArray frame = Codec::buildRequestFrame(0x2A, max, 0x20);
        QCOMPARE(frame.size(), 229);
        QCOMPARE(frame.mid(1, 4), QByteArray("\x30\x30\x3F\x3F"));
        QCOMPARE(frame.at(5), '\x20');
        QCOMPARE(frame.mid(6, 4), QByteArray("\x30\x30\x32\x3A"));
        QCOMPARE(frame.mid(10, 213), max);
        QCOMPARE(frame.at(223), '\x05');
        unsigned sum = 0;
        // Data fills indexes 10 to 222, so 223 is the 0x05 marker and the last byte the BCC
        // covers.
        for (int i = 1; i <= 223; ++i)
            sum += uchar(frame[i]);
        QCOMPARE(frame.mid(224, 4), cmdChars(sum & 0xFFFF));
        QCOMPARE(frame.at(228), '\x03');
    }

    void nibbleEncodings()
    {
        QCOMPARE(Codec::encodeByte(0x00), QByteArray("0000"));
        QCOMPARE(Codec::encodeByte(0xFF), QByteArray("00??"));
        QCOMPARE(Codec::encodeByte(0xA5), QByteArray("00:5"));
        QCOMPARE(Codec::encodeBcc(0x01C0), QByteArray("01<0"));
        QCOMPARE(Codec::encodeBcc(0xFFFF), QByteArray("????"));
        QCOMPARE(Codec::calculateBcc(QByteArray()), quint16(0));
        // The sum wraps at 16 bits: 300 bytes of 0xFF sum to 76500.
        QCOMPARE(Codec::calculateBcc(QByteArray(300, '\xFF')), quint16(76500 % 65536));
    }

    // "three" is a prefix of the right BCC and "five" starts with it, so a comparison that stops
    // at the shorter length would accept both.
    void bccLengthMustBeFour_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<bool>("valid");
        QTest::newRow("exact") << QByteArray("01<0") << true;
        QTest::newRow("three") << QByteArray("01<") << false;
        QTest::newRow("five") << QByteArray("01<00") << false;
        QTest::newRow("wrong") << QByteArray("01<1") << false;
    }

    void bccLengthMustBeFour()
    {
        QFETCH(QByteArray, received);
        QFETCH(bool, valid);
        // These are the bytes of the READ_STATUS request from LEN through 0x05, which sum to
        // 0x01C0, hence "01<0".
        const QByteArray covered("\x30\x30\x32\x3A\x21\x30\x30\x34\x3A\x05", 10);
        QCOMPARE(Codec::isBccValid(covered, received), valid);
    }

    // Pins the parser to literal frames, one for each accepted status size. Dropping two status
    // bytes shortens the frame from 25 to 23, so LEN goes from 0x33 to 0x31.
    void goldenReplies()
    {
        const QByteArray r25 = hex("01 30 30 33 33 21 30 30 34 3A 04 80 80 80 80 80 80 80 80 05 30 35 3B 3E 03");
        QCOMPARE(r25.size(), 25);
        const auto a = Codec::parseResponseFrame(r25, 0x21, 0x4A);
        QCOMPARE(a.errorCode, 0);
        QVERIFY(a.errorText.isEmpty());
        QCOMPARE(a.sequence, uchar(0x21));
        QCOMPARE(a.command, uchar(0x4A));
        QVERIFY(a.data.isEmpty());
        QCOMPARE(a.statusBytes, QByteArray(8, '\x80'));

        const QByteArray r23 = hex("01 30 30 33 31 21 30 30 34 3A 04 80 80 80 80 80 80 05 30 34 3B 3C 03");
        QCOMPARE(r23.size(), 23);
        const auto b = Codec::parseResponseFrame(r23, 0x21, 0x4A);
        QCOMPARE(b.errorCode, 0);
        QCOMPARE(b.statusBytes, QByteArray(6, '\x80'));
        QVERIFY(b.data.isEmpty());

        // An expectation of -1 switches that comparison off, which is how the CMD mismatch is
        // reached here without naming a sequence.
        QCOMPARE(Codec::parseResponseFrame(r25, 0x22, 0x4A).errorCode, 9);
        QCOMPARE(Codec::parseResponseFrame(r25, -1, 0x4B).errorCode, 10);
        QCOMPARE(Codec::parseResponseFrame(r25, -1, -1).errorCode, 0);
        // Only the low byte of an expectation is compared.
        QCOMPARE(Codec::parseResponseFrame(r25, 0x121, 0x14A).errorCode, 0);
    }

    // The same data is read back behind 8 and 6 status bytes, so the end of the data must follow
    // from where the separator is found and not from a fixed offset.
    void replyWithData()
    {
        const QByteArray data("0\t123\t45\t678\t");
        const auto r = Codec::parseResponseFrame(validReply(0x30, 0x38, data, 8), 0x30, 0x38);
        QCOMPARE(r.errorCode, 0);
        QCOMPARE(r.data, data);
        QCOMPARE(r.statusBytes.size(), 8);
        const auto six = Codec::parseResponseFrame(validReply(0x30, 0x38, data, 6), 0x30, 0x38);
        QCOMPARE(six.errorCode, 0);
        QCOMPARE(six.data, data);
        QCOMPARE(six.statusBytes, QByteArray(6, '\x80'));
    }

    // Every rejection kind, listed in the order the checks run; each frame also breaks a later
    // check, so a check run out of order shows up as the wrong kind.
    void rejections_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("expectedSequence");
        QTest::addColumn<int>("expectedCommand");
        // The kind numbers are identifiers, not the order of the checks: 6 comes before 4 and 5,
        // and 8 and 7 come last.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");

        const QByteArray good = validReply();
        const int L = int(good.size());

        // 22 is one byte below the shortest reply: 10 bytes of head, the separator, 6 status bytes
        // and 6 bytes of tail.
        QTest::newRow("1 short, garbage") << QByteArray(22, '\x04') << -1 << -1 << 1
                                          << "Cadrul Datecs este prea scurt.";
        QTest::newRow("1 short, truncated reply") << good.left(22) << 0x21 << 0x4A << 1
                                                  << "Cadrul Datecs este prea scurt.";
        QTest::newRow("1 empty") << QByteArray() << -1 << -1 << 1 << "Cadrul Datecs este prea scurt.";

        QByteArray f = good;
        f[0] = '\x02';
        f[L - 1] = '\x00';
        QTest::newRow("2 BEG before TER") << f << -1 << -1 << 2 << "Marcajul BEG lipseste.";

        f = good;
        f[L - 1] = '\x04';
        f[L - 6] = '\x00';
        QTest::newRow("3 TER before END") << f << -1 << -1 << 3 << "Marcajul TER lipseste.";

        // 'Z' lies outside 0x30 to 0x3F, so LEN cannot be decoded either; the missing 0x05 must
        // still be reported first.
        f = good;
        f[L - 6] = '\x00';
        f[1] = 'Z';
        QTest::newRow("6 END before LEN") << f << -1 << -1 << 6 << "Marcajul END nu este in pozitia asteptata.";

        f = good;
        // 'A' is a hexadecimal digit but not a nibble character here, where ten is written ':'.
        f[3] = 'A';
        f[5] = '\x55';
        QTest::newRow("4 LEN not nibbles") << f << 0x21 << -1 << 4
                                           << "Campurile LEN sau CMD nu sunt codificate corect.";
        // All four CMD characters are valid, but together they mean 0x100, which does not fit the
        // one-byte command.
        QTest::newRow("4 CMD above 0xFF") << replyFromBody(0x21, "0100", QByteArray("\x04") + QByteArray(8, '\x80'))
                                          << 0x22 << -1 << 4 << "Campurile LEN sau CMD nu sunt codificate corect.";
        f = good;
        f[8] = '\x2F';
        QTest::newRow("4 CMD not nibbles") << f << -1 << -1 << 4
                                           << "Campurile LEN sau CMD nu sunt codificate corect.";

        f = good;
        f[4] = '\x34'; // LEN 0x0034 instead of 0x0033
        QTest::newRow("5 LEN mismatch before SEQ") << f << 0x22 << -1 << 5
                                                   << "LEN nu corespunde dimensiunii cadrului.";

        // The last BCC character, normally '>' for 0x05BE, is wrong as well. The next row reuses
        // this frame with a matching SEQ, so the CMD comparison is the one that fails.
        f = good;
        f[L - 2] = '0';
        QTest::newRow("9 SEQ before CMD and BCC") << f << 0x22 << 0x4B << 9 << "SEQ nu corespunde comenzii active.";
        QTest::newRow("10 CMD before BCC") << f << 0x21 << 0x4B << 10 << "CMD nu corespunde comenzii active.";

        f = replyFromBody(0x21, cmdChars(0x4A), QByteArray("AB") + QByteArray(8, '\x80'));
        // Flipping the lowest bit keeps the character within 0x30 to 0x3F, so the BCC is well
        // formed but has the wrong value.
        f[f.size() - 3] = char(f[f.size() - 3] ^ 0x01);
        QTest::newRow("11 BCC before separator") << f << 0x21 << 0x4A << 11 << "BCC invalid.";
        f = good;
        f[L - 4] = '\x40';
        QTest::newRow("11 BCC not nibbles") << f << 0x21 << 0x4A << 11 << "BCC invalid.";

        // Seven status bytes put the separator at L-14, between the two accepted places: L-15 for
        // eight bytes and L-13 for six.
        QTest::newRow("8 separator at L-14")
            << replyFromBody(0x21, cmdChars(0x4A), QByteArray("AB") + '\x04' + QByteArray(7, '\x80')) << 0x21 << 0x4A
            << 8 << "Raspunsul contine un numar neacceptat de bytes de status.";
        // The literal is split because a hex escape takes in every hex digit after it, so the
        // letters from A on would join \x04.
        QTest::newRow("8 separator deep in data")
            << replyFromBody(0x21, cmdChars(0x4A), QByteArray("\x04" "ABCDEFGHIJKL")) << 0x21 << 0x4A << 8
            << "Raspunsul contine un numar neacceptat de bytes de status.";
        QTest::newRow("7 no separator")
            << replyFromBody(0x21, cmdChars(0x4A), QByteArray("AB") + QByteArray(8, '\x80')) << 0x21 << 0x4A << 7
            << "Separatorul de status 0x04 lipseste.";
    }

    void rejections()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, expectedSequence);
        QFETCH(int, expectedCommand);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const auto r = Codec::parseResponseFrame(frame, expectedSequence, expectedCommand);
        QCOMPARE(r.errorCode, kind);
        QCOMPARE(r.errorText, text);
        // A rejected reply hands out no partial result, even where SEQ and CMD had already been
        // read, as in the BCC rows.
        QCOMPARE(r.sequence, uchar(0));
        QCOMPARE(r.command, uchar(0));
        QVERIFY(r.data.isEmpty());
        QVERIFY(r.statusBytes.isEmpty());
    }

    // Flips one bit in each byte from LEN through 0x05. Both expectations are -1, so a changed SEQ
    // is left for the BCC to catch, which it must, as the sum moves by exactly one.
    void anyCoveredByteChangeIsCaught()
    {
        const QByteArray good = validReply(0x21, 0x4A, QByteArray("0\t1\t"), 8);
        const int L = int(good.size());
        for (int i = 1; i <= L - 6; ++i) {
            QByteArray f = good;
            f[i] = char(f[i] ^ 0x01);
            const int kind = Codec::parseResponseFrame(f, -1, -1).errorCode;
            // A changed LEN no longer fits the frame size. In CMD, a flip in either high character
            // makes the value exceed 0xFF and gives 4, while a flip in a low one gives 0x5A or
            // 0x4B and is left to the BCC.
            if (i >= 1 && i <= 4)
                QVERIFY2(kind == 5 || kind == 4, qPrintable(QString::number(i)));
            else if (i == L - 6)
                QCOMPARE(kind, 6);
            else
                QVERIFY2(kind == 11 || (i >= 6 && i <= 9 && kind == 4), qPrintable(QString::number(i)));
        }
    }

    void eightBytePositionTriedFirst()
    {
        // A 0x04 sits at both L-15 and L-13 (the second status byte): read as 8 status bytes.
        const QByteArray status = QByteArray("\x80\x04\x80\x80\x80\x80\x80\x80", 8);
        // Were L-13 tried first, the data would come out as 30 04 80 with only six status bytes.
        const QByteArray body = QByteArray("0") + '\x04' + status;
        const auto r = Codec::parseResponseFrame(replyFromBody(0x21, cmdChars(0x4A), body), 0x21, 0x4A);
        QCOMPARE(r.errorCode, 0);
        QCOMPARE(r.data, QByteArray("0"));
        QCOMPARE(r.statusBytes, status);
    }
};

// Runs the cases under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDatecsProtocolCodec)
#include "tst_datecsprotocolcodec.moc"

/*
 * Checks the Tremol frame encoder, the response parser and the text conversion as plain functions
 * on byte arrays, without a port or a driver. The helpers build expected frames independently of
 * the code under test, so an error there cannot hide itself. The parser tests share one pattern:
 * takeResponse() gets a buffer, removes what it has dealt with and leaves the rest, so both the
 * response and the remaining bytes are compared. Incomplete input must stay in the buffer
 * untouched, because the caller appends to it and tries again.
 */
#include "tremolprotocol.h"
#include "windows1252codec.h"

#include <QtTest>

// Frame and text rules of the Tremol wire, checked against bytes worked out by hand.
class TremolProtocolTest : public QObject
{
    Q_OBJECT

private:
    // XORs the bytes and writes the result as two characters, high half first, as 0x30 plus the
    // half. Halves from 10 to 15 therefore become ':' to '?' and not hex letters: 0x5A gives "5:".
    static QByteArray xorChecksum(const QByteArray& bytes)
    {
        int sum = 0;
        for (char c : bytes)
            sum ^= uchar(c);
        QByteArray out;
        out.append(char(0x30 + (sum >> 4)));
        out.append(char(0x30 + (sum & 15)));
        return out;
    }

    // Builds a data frame: STX, LEN, SEQ, CMD, data, two checksum characters and LF, which is
    // seven bytes plus the data. LEN is 0x23 plus the data size. The checksum covers LEN up to the
    // last data byte, without STX and LF.
    static QByteArray dataFrame(uchar seq, uchar cmd, const QByteArray& data)
    {
        QByteArray body;
        body.append(char(0x23 + data.size()));
        body.append(char(seq));
        body.append(char(cmd));
        body.append(data);
        return QByteArray(1, '\x02') + body + xorChecksum(body) + QByteArray(1, '\x0A');
    }

    // Builds an acknowledgement, which is always seven bytes and has no LEN: 0x06, the sequence,
    // the printer and command error characters, two checksum characters and LF. The checksum
    // leaves out the 0x06.
    static QByteArray ackFrame(uchar seq, char p, char c)
    {
        QByteArray body;
        body.append(char(seq));
        body.append(p);
        body.append(c);
        return QByteArray(1, '\x06') + body + xorChecksum(body) + QByteArray(1, '\x0A');
    }

private slots:
    void checksumNibbles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << QByteArray() << QByteArray("00");
        QTest::newRow("one byte") << QByteArray("\x5A", 1) << QByteArray("5:");
        // 0xF0 and 0x0F combine to 0xFF, so both halves are 15 and both characters are 0x30 + 15,
        // which is '?'.
        QTest::newRow("xor to ff") << QByteArray("\xF0\x0F", 2) << QByteArray("??");
        QTest::newRow("cancels") << QByteArray("AA") << QByteArray("00");
    }
    void checksumNibbles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(TremolProtocol::checksum(bytes), expected);
    }

    void encodeCommandLayout()
    {
        // STX, LEN 0x26, SEQ 0x21, CMD "|", "X", checksum of 26 21 7C 58, LF.
        const QByteArray frame = TremolProtocol::encodeCommand(0x21, 0x7C, QStringLiteral("X"));
        // One data byte makes LEN 0x23 + 1 = 0x24. The XOR of these four bytes is 0x21, so the
        // checksum characters are '2' and '1'.
        const QByteArray body("\x24\x21\x7C\x58", 4);
        QCOMPARE(frame, QByteArray(1, '\x02') + body + xorChecksum(body) + QByteArray(1, '\x0A'));
        QCOMPARE(frame.size(), 8);
        const QByteArray empty = TremolProtocol::encodeCommand(0x20, 0x20, QString());
        QCOMPARE(empty.size(), 7);
        QCOMPARE(uchar(empty.at(1)), uchar(0x23));
    }

    // Walks both sides of the limits: up to 124 data bytes, commands 0x20 to 0x7F and sequences
    // 0x20 to 0x9F. A frame length of 0 means that the encoder refused and returned an empty
    // array.
    void encodeCommandLimits_data()
    {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("dataLength");
        QTest::addColumn<int>("frameLength");
        QTest::newRow("124 data bytes") << 0x21 << 0x37 << 124 << 131;
        QTest::newRow("125 data bytes") << 0x21 << 0x37 << 125 << 0;
        QTest::newRow("command 0x80") << 0x21 << 0x80 << 0 << 0;
        QTest::newRow("command 0x7f") << 0x21 << 0x7F << 0 << 7;
        QTest::newRow("command 0x1f") << 0x21 << 0x1F << 0 << 0;
        QTest::newRow("sequence 0x1f") << 0x1F << 0x37 << 0 << 0;
        QTest::newRow("sequence 0x20") << 0x20 << 0x37 << 0 << 7;
        QTest::newRow("sequence 0x9f") << 0x9F << 0x37 << 0 << 7;
        QTest::newRow("sequence 0xa0") << 0xA0 << 0x37 << 0 << 0;
    }
    void encodeCommandLimits()
    {
        QFETCH(int, sequence);
        QFETCH(int, command);
        QFETCH(int, dataLength);
        QFETCH(int, frameLength);
        const QByteArray frame = TremolProtocol::encodeCommand(uchar(sequence), uchar(command),
                                                               QString(dataLength, QLatin1Char('x')));
        QCOMPARE(frame.size(), frameLength);
        // With 124 data bytes LEN is 0x23 + 124 = 0x9F, its highest value, which is where the data
        // limit comes from.
        if (dataLength == 124)
            QCOMPARE(uchar(frame.at(1)), uchar(0x9F));
    }

    void encodeCommandCountsEncodedBytes()
    {
        // 124 Romanian letters fold to 124 bytes, so they still fit.
        const QByteArray frame = TremolProtocol::encodeCommand(0x21, 0x37, QString(124, QChar(0x021B)));
        QCOMPARE(frame.size(), 131);
        // Skips STX, LEN, SEQ and CMD to reach the data.
        QCOMPARE(frame.mid(4, 124), QByteArray(124, 't'));
    }

    void encodeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("Abc;1@") << QByteArray("Abc;1@");
        QTest::newRow("latin1 kept") << QStringLiteral(u"ÂÎâîé\u00A0ÿ") << QByteArray("\xC2\xCE\xE2\xEE\xE9\xA0\xFF");
        QTest::newRow("breve") << QStringLiteral(u"Ăă") << QByteArray("Aa");
        // Both spellings of the letter, with cedilla and with comma below, occur in Romanian text,
        // and both must fold to the same base letter.
        QTest::newRow("s cedilla and comma") << QStringLiteral(u"ŞșŞş") << QByteArray("SsSs");
        QTest::newRow("t cedilla and comma") << QStringLiteral(u"ŢȚţț") << QByteArray("TTtt");
        QTest::newRow("s t a of a word") << QStringLiteral(u"Șță") << QByteArray("Sta");
        QTest::newRow("euro") << QStringLiteral(u"€") << QByteArray("\x80");
        QTest::newRow("quotes dashes ellipsis") << QStringLiteral(u"‚„…–—‘’“”")
                                                << QByteArray("\x82\x84\x85\x96\x97\x91\x92\x93\x94");
        QTest::newRow("letters of the page") << QStringLiteral(u"ŠšŽžŒœŸƒ")
                                             << QByteArray("\x8A\x9A\x8E\x9E\x8C\x9C\x9F\x83");
        QTest::newRow("rest of the page") << QStringLiteral(u"†‡ˆ‰‹•˜™›")
                                          << QByteArray("\x86\x87\x88\x89\x8B\x95\x98\x99\x9B");
        // Folding covers the Romanian letters; another accented letter outside the page becomes
        // '?'.
        QTest::newRow("o double acute") << QStringLiteral(u"ő") << QByteArray("?");
        // Code points U+0080 to U+009F are control characters, not the page's bytes of the same
        // value. Passing U+0080 through unchanged would print a euro sign.
        QTest::newRow("c1 controls") << QStringLiteral(u"\u0080\u0081\u009F") << QByteArray("???");
        // Conversion works on UTF-16 units, so one character outside the basic plane yields two
        // question marks.
        QTest::newRow("surrogate pair") << QString::fromUcs4(U"\U0001F600") << QByteArray("??");
        QTest::newRow("cyrillic") << QStringLiteral(u"Ж") << QByteArray("?");
    }
    void encodeText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(TremolProtocol::encodeText(text), bytes);
    }

    // Checks the decoder on all 256 byte values. Bytes below 0x80, from 0xA0 up and the five
    // unassigned ones keep their value as code point, and the others must map above 0xFF and
    // encode back to the same byte.
    void decodeEveryByte()
    {
        const QList<int> undefined{0x81, 0x8D, 0x8F, 0x90, 0x9D};
        for (int b = 0; b < 256; ++b) {
            const QString text = TremolProtocol::decodeText(QByteArray(1, char(b)));
            QCOMPARE(text.size(), 1);
            if (b < 0x80 || b >= 0xA0 || undefined.contains(b)) {
                QCOMPARE(int(text.at(0).unicode()), b);
            } else {
                // Every defined byte of the page goes back to the same byte.
                QVERIFY2(text.at(0).unicode() > 0xFF, qPrintable(QString::number(b, 16)));
                QCOMPARE(uchar(TremolProtocol::encodeText(text).at(0)), uchar(b));
            }
        }
        QCOMPARE(TremolProtocol::decodeText(QByteArray("\x80\x9F")), QStringLiteral(u"€Ÿ"));
        // The unassigned bytes work in one direction only: 0x81 decodes to U+0081, but encoding
        // that code point reports -1.
        QCOMPARE(Windows1252Codec::encodeUnit(0x0081), -1);
    }

    void takeSingleByteAnswers_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<bool>("answer");
        const QList<int> answers{0x0E, 0x15, 0x16, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x48, 0x49, 0x50, 0x60, 0x70};
        for (int b = 0; b < 256; ++b) {
            // 0x02 and 0x06 open a data frame and an acknowledgement, so alone they are incomplete
            // input and not an answer.
            if (b == 0x02 || b == 0x06)
                continue;
            QTest::newRow(qPrintable(QStringLiteral("0x%1").arg(b, 2, 16, QLatin1Char('0'))))
                << b << answers.contains(b);
        }
    }
    void takeSingleByteAnswers()
    {
        QFETCH(int, byte);
        QFETCH(bool, answer);
        QByteArray buffer = QByteArray(1, char(byte)) + "rest";
        const TremolProtocol::Response response = TremolProtocol::takeResponse(buffer);
        // The byte is removed even when it is unexpected. If it stayed, the next call would meet
        // the same byte again and the parser could not move on.
        QCOMPARE(buffer, QByteArray("rest"));
        QCOMPARE(response.leadByte, quint8(byte));
        if (answer) {
            QCOMPARE(response.kind, TremolProtocol::ResponseKind::SingleByte);
        } else {
            QCOMPARE(response.kind, TremolProtocol::ResponseKind::ProtocolError);
            QCOMPARE(response.message, QStringLiteral("Octet neasteptat in raspunsul Tremol: 0x%1.")
                                           .arg(byte, 2, 16, QLatin1Char('0')));
        }
    }

    void takeAck()
    {
        const QByteArray ack = ackFrame(0x25, '1', '4');
        // Six of the seven bytes are not enough, and the parser must leave them all in place.
        QByteArray buffer = ack.left(6);
        QCOMPARE(TremolProtocol::takeResponse(buffer).kind, TremolProtocol::ResponseKind::None);
        QCOMPARE(buffer.size(), 6);
        buffer += ack.mid(6) + "\x40";
        const TremolProtocol::Response response = TremolProtocol::takeResponse(buffer);
        QCOMPARE(response.kind, TremolProtocol::ResponseKind::Ack);
        QCOMPARE(response.sequence, quint8(0x25));
        QCOMPARE(response.printerErrorChar, quint8('1'));
        QCOMPARE(response.commandErrorChar, quint8('4'));
        // The 0x40 behind the acknowledgement is the start of the next answer and must survive, as
        // several answers can arrive in one read.
        QCOMPARE(buffer, QByteArray("\x40"));
    }

    void takeBadAck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray badCheck = ackFrame(0x25, '0', '0');
        // Index 4 is the first checksum character. The bytes 25 30 30 give "25", so the change
        // turns '2' into '3'. Index 6 below is the closing LF.
        badCheck[4] = char(badCheck.at(4) + 1);
        QByteArray badEnd = ackFrame(0x25, '0', '0');
        badEnd[6] = '\x0D';
        QTest::newRow("checksum") << badCheck;
        QTest::newRow("terminator") << badEnd;
    }
    void takeBadAck()
    {
        QFETCH(QByteArray, bytes);
        QByteArray buffer = bytes + "Z";
        const TremolProtocol::Response response = TremolProtocol::takeResponse(buffer);
        QCOMPARE(response.kind, TremolProtocol::ResponseKind::ProtocolError);
        QCOMPARE(response.message, QStringLiteral("Raspuns ACK Tremol cu format sau checksum invalid."));
        // A damaged acknowledgement has a known length, so its seven bytes are dropped as a whole
        // and parsing can go on with 'Z'.
        QCOMPARE(buffer, QByteArray("Z"));
    }

    void takeData()
    {
        const QByteArray frame = dataFrame(0x30, 0x62, QByteArray("19.00%;9.00%"));
        QByteArray buffer;
        // Delivers the frame byte by byte, as a slow line would. None is expected before the last
        // byte, and the final check passes only if the earlier calls took nothing out of the
        // buffer.
        for (int i = 0; i < frame.size(); ++i) {
            buffer.append(frame.at(i));
            if (i < frame.size() - 1)
                QCOMPARE(TremolProtocol::takeResponse(buffer).kind, TremolProtocol::ResponseKind::None);
        }
        const TremolProtocol::Response response = TremolProtocol::takeResponse(buffer);
        QCOMPARE(response.kind, TremolProtocol::ResponseKind::Data);
        QCOMPARE(response.sequence, quint8(0x30));
        QCOMPARE(response.command, quint8(0x62));
        QCOMPARE(response.data, QByteArray("19.00%;9.00%"));
        QVERIFY(buffer.isEmpty());

        const QByteArray longest = dataFrame(0x9F, 0x20, QByteArray(124, 'a'));
        buffer = longest;
        QCOMPARE(TremolProtocol::takeResponse(buffer).data.size(), 124);
    }

    void takeBadData_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("left");
        QByteArray badCheck = dataFrame(0x30, 0x20, QByteArray("abcdef"));
        // Changes the second checksum character; the LF stays right, so the checksum test alone
        // has to catch it.
        badCheck[badCheck.size() - 2] = char(badCheck.at(badCheck.size() - 2) ^ 1);
        QByteArray badEnd = dataFrame(0x30, 0x20, QByteArray("abcdef"));
        badEnd[badEnd.size() - 1] = 'x';
        const QString frameText = QStringLiteral("Raspuns Tremol cu format sau checksum invalid.");
        const QString lengthText = QStringLiteral("Lungime invalida in raspunsul Tremol.");
        QTest::newRow("checksum") << badCheck << frameText << 0;
        QTest::newRow("terminator") << badEnd << frameText << 0;
        // With an invalid LEN the end of the frame is unknown, so just the STX is dropped and the
        // other three bytes are searched again. The next two rows are the values directly outside
        // the range 0x23 to 0x9F, and two bytes are enough to reject them.
        QTest::newRow("LEN 0x10") << QByteArray("\x02\x10\x21\x20", 4) << lengthText << 3;
        QTest::newRow("LEN 0x22") << QByteArray("\x02\x22", 2) << lengthText << 1;
        QTest::newRow("LEN 0xa0") << QByteArray("\x02\xA0", 2) << lengthText << 1;
    }
    void takeBadData()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(int, left);
        QByteArray buffer = bytes;
        const TremolProtocol::Response response = TremolProtocol::takeResponse(buffer);
        QCOMPARE(response.kind, TremolProtocol::ResponseKind::ProtocolError);
        QCOMPARE(response.message, message);
        QCOMPARE(buffer.size(), left);
        if (left)
            QCOMPARE(buffer, bytes.mid(1));
    }

    void takeWaitsForMore_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("lone STX") << QByteArray("\x02");
        QTest::newRow("short ack") << QByteArray("\x06\x21\x30", 3);
        // LEN 0x23 announces a frame without data, which still needs seven bytes, and five are
        // here.
        QTest::newRow("short frame") << QByteArray("\x02\x23\x21\x20\x30", 5);
    }
    void takeWaitsForMore()
    {
        QFETCH(QByteArray, bytes);
        QByteArray buffer = bytes;
        QCOMPARE(TremolProtocol::takeResponse(buffer).kind, TremolProtocol::ResponseKind::None);
        QCOMPARE(buffer, bytes);
    }

    // freeText() puts a space in place of ';', '@' and control characters, which could otherwise
    // be read as field separators or framing on the wire.
    void freeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        QTest::newRow("plain") << QStringLiteral(u"Plata în avans") << QStringLiteral(u"Plata în avans");
        QTest::newRow("separator") << QStringLiteral("a;b") << QStringLiteral("a b");
        QTest::newRow("at sign") << QStringLiteral("a@b") << QStringLiteral("a b");
        // Characters are replaced one for one and not merged, so CR and tab leave two spaces and
        // the text keeps its length. Outer spaces stay too; trimming is left to the caller.
        QTest::newRow("line feed") << QStringLiteral("a\nb\r\tc") << QStringLiteral("a b  c");
        QTest::newRow("controls") << QStringLiteral(u"\u0002x\u007F\u0085") << QStringLiteral(" x  ");
        QTest::newRow("ping byte") << QStringLiteral("\tz") << QStringLiteral(" z");
    }
    void freeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(TremolProtocol::freeText(text), clean);
        const QByteArray bytes = TremolProtocol::encodeText(TremolProtocol::freeText(text));
        // Repeats the rule on the encoded bytes, since the conversion could bring back a forbidden
        // byte that was absent from the text.
        for (char c : bytes)
            QVERIFY(c != ';' && c != '@' && uchar(c) >= 0x20 && uchar(c) != 0x7F);
    }
};

// The functions under test need no event loop, so no application object is created.
QTEST_APPLESS_MAIN(TremolProtocolTest)
#include "tst_tremolprotocol.moc"

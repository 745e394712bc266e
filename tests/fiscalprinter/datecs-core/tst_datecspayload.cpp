/*
 * Checks how a command payload is made to fit the limit of 213 bytes, counted in UTF-8. A payload
 * within the limit passes unchanged; a longer one is split if it is text followed by a separator,
 * and is refused otherwise. Each piece of a split text repeats everything from the first separator
 * on, so the room for text is 213 minus that tail. The last tests cover the cleaning of text
 * fields, which has to happen before the fields are joined with separators.
 */
#include "datecspayload.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;

namespace {

// In these tests the two text commands, 0x2A and 0x36, are the ones that get split. The sale and
// the logo are refused when too long.
constexpr int RegisterSale = 0x31;
constexpr int PrintNonFiscalText = 0x2A;
constexpr int PrintFiscalText = 0x36;
constexpr int Logo = 0xCA;
const QString Sep = QStringLiteral("\t");

// True when the bytes are valid UTF-8 (a cut inside a character would not round-trip).
bool isWholeUtf8(const QByteArray& bytes)
{
    // A cut character decodes to U+FFFD, which encodes back to other bytes, so the comparison
    // fails. Text that really contains U+FFFD is turned down as well.
    return QString::fromUtf8(bytes).toUtf8() == bytes && !QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter);
}

} // namespace

class TestDatecsPayload : public QObject
{
    Q_OBJECT

private slots:
    // The limit is inclusive: 213 bytes still pass. The last row has 106 characters but 212 bytes,
    // so it shows the size the encoder produces.
    void withinLimitIsSentUnchanged_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("payload");
        QTest::newRow("empty") << 0x4A << QString();
        QTest::newRow("213 bytes of a sale") << RegisterSale << QString(213, QLatin1Char('a'));
        QTest::newRow("213 bytes of text, no split") << PrintNonFiscalText << QString(212, QLatin1Char('a')) + Sep;
        QTest::newRow("two-byte letters, 212 bytes") << PrintFiscalText << QString(106, QChar(0x0103));
    }

    void withinLimitIsSentUnchanged()
    {
        QFETCH(int, command);
        QFETCH(QString, payload);
        const auto r = DatecsPayload::prepare(command, payload, Sep);
        QVERIFY(r.ok);
        QCOMPARE(r.payload, payload);
        QCOMPARE(r.encoded, payload.toUtf8());
        QVERIFY(r.followUps.isEmpty());
        QVERIFY(r.error.isEmpty());
    }

    // Rows where no valid split exists, either because the command may not be split, or because
    // the text or its tail leaves no usable room.
    void refusals_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("error");

        QTest::newRow("sale of 214 bytes") << RegisterSale << QString(214, QLatin1Char('a'))
                                           << "Payload-ul Datecs pentru comanda 0x31 are 214 bytes; limita este 213 bytes.";
        QTest::newRow("logo, hex code padded lower case")
            << Logo << QString(300, QLatin1Char('A')) + Sep
            << "Payload-ul Datecs pentru comanda 0xca are 301 bytes; limita este 213 bytes.";
        QTest::newRow("sale with fields is never split")
            << RegisterSale << QString(250, QLatin1Char('n')) + Sep + QStringLiteral("1") + Sep
            << "Payload-ul Datecs pentru comanda 0x31 are 253 bytes; limita este 213 bytes.";
        QTest::newRow("text starting with the separator")
            << PrintNonFiscalText << Sep + QString(250, QLatin1Char('a'))
            << "Payload-ul Datecs pentru comanda 0x2a are 251 bytes; limita este 213 bytes.";
        // Without a separator there is no tail to repeat, so even a text command is refused. The
        // 120 letters take two bytes each, hence 240.
        QTest::newRow("text without a separator")
            << PrintFiscalText << QString(120, QChar(0x0103))
            << "Payload-ul Datecs pentru comanda 0x36 are 240 bytes; limita este 213 bytes.";
        // The tail is 1 + 212 = 213 bytes, which leaves no room for a single byte of text.
        QTest::newRow("fields after the text take 213 bytes")
            << PrintNonFiscalText << QStringLiteral("abc") + Sep + QString(212, QLatin1Char('0'))
            << "Parametrii comenzii Datecs depasesc limita protocolului.";
        // The tail takes 212 bytes and leaves one. The letters a and b would fit, but the third
        // needs two bytes, so the whole payload is refused and no follow-ups are returned.
        QTest::newRow("budget of one byte, two-byte letter")
            << PrintFiscalText << QStringLiteral("ab") + QChar(0x0103) + Sep + QString(211, QLatin1Char('0'))
            << "Un caracter din payload nu poate fi reprezentat in limita Datecs.";
    }

    void refusals()
    {
        QFETCH(int, command);
        QFETCH(QString, payload);
        QFETCH(QString, error);
        const auto r = DatecsPayload::prepare(command, payload, Sep);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, error);
        QVERIFY(r.followUps.isEmpty());
    }

    void longTextIsSplit_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QList<int>>("segmentLengths");

        QTest::newRow("300 letters") << PrintNonFiscalText << QString(300, QLatin1Char('a')) << Sep
                                     << QList<int>{212, 88};
        QTest::newRow("500 letters") << PrintNonFiscalText << QString(500, QLatin1Char('b')) << Sep
                                     << QList<int>{212, 212, 76};
        const QString attributes = Sep + QStringLiteral("1\t0\t0\t0\t1\t");
        // The attributes take 11 bytes, so each piece has room for 213 - 11 = 202 letters, and 450
        // splits into 202, 202 and 46.
        QTest::newRow("fiscal text with attributes") << PrintFiscalText << QString(450, QLatin1Char('c')) << attributes
                                                     << QList<int>{202, 202, 46};
        QTest::newRow("budget of one byte")
            << PrintNonFiscalText << QStringLiteral("abc") << Sep + QString(211, QLatin1Char('0')) << QList<int>{1, 1, 1};
        // This tail is 12 bytes and ends in a field with no separator after it. It must be
        // repeated as it stands, leaving 201 letters for the first piece.
        QTest::newRow("non-fiscal trailing zero field")
            << PrintNonFiscalText << QString(220, QLatin1Char('d')) << QStringLiteral("\t0\t0\t0\t0\t0\t0")
            << QList<int>{201, 19};
    }

    // Puts the first payload and its follow-ups in sending order, strips the tail from each and
    // joins the rest. The result must be the original text, with nothing lost, repeated or out of
    // order.
    void longTextIsSplit()
    {
        QFETCH(int, command);
        QFETCH(QString, text);
        QFETCH(QString, tail);
        QFETCH(QList<int>, segmentLengths);
        const auto r = DatecsPayload::prepare(command, text + tail, Sep);
        QVERIFY(r.ok);
        QStringList payloads{r.payload};
        payloads += r.followUps;
        QCOMPARE(payloads.size(), segmentLengths.size());
        QString rejoined;
        for (int i = 0; i < payloads.size(); ++i) {
            QVERIFY(payloads[i].endsWith(tail));
            const QString segment = payloads[i].chopped(tail.size());
            QCOMPARE(segment.size(), segmentLengths[i]);
            QVERIFY(payloads[i].toUtf8().size() <= 213);
            rejoined += segment;
        }
        QCOMPARE(rejoined, text);
        QCOMPARE(r.encoded, r.payload.toUtf8());
    }

    void multiByteCharactersAreNeverCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("two-byte letters") << QString(150, QChar(0x0103));
        QTest::newRow("mixed widths") << QString::fromUtf8("aș€🙂").repeated(40);
        // The tab leaves room for 212 bytes of text. After 211 letters one byte is free, so the
        // four-byte character must move whole to the next piece.
        QTest::newRow("four-byte at the edge") << QString(211, QLatin1Char('x')) + QString::fromUtf8("🙂🙂🙂");
        QTest::newRow("three-byte at the edge") << QString(211, QLatin1Char('x')) + QString::fromUtf8("€€€");
    }

    void multiByteCharactersAreNeverCut()
    {
        QFETCH(QString, text);
        const auto r = DatecsPayload::prepare(PrintNonFiscalText, text + Sep, Sep);
        QVERIFY(r.ok);
        QStringList payloads{r.payload};
        payloads += r.followUps;
        QVERIFY(payloads.size() >= 2);
        QString rejoined;
        for (const QString& p : std::as_const(payloads)) {
            const QByteArray bytes = p.toUtf8();
            QVERIFY(bytes.size() <= 213);
            QVERIFY(isWholeUtf8(bytes));
            // An empty piece would print nothing and would mean the split made no progress.
            QVERIFY(!p.chopped(1).isEmpty());
            // Greedy fill: a segment that is followed by another could not take its next character.
            rejoined += p.chopped(1);
        }
        QCOMPARE(rejoined, text);
        // Looks at each pair of neighbours to see that the earlier piece was filled as far as
        // possible. In the four-byte row it has 212 bytes, and adding the next character would
        // make 216.
        for (int i = 0; i + 1 < payloads.size(); ++i) {
            const QString next = payloads[i + 1].chopped(1);
            // A character outside the basic plane takes two UTF-16 units. Taking one of them would
            // measure half a character and give the wrong byte count.
            const qsizetype firstLen = next.at(0).isHighSurrogate() ? 2 : 1;
            QVERIFY(payloads[i].toUtf8().size() + next.first(firstLen).toUtf8().size() > 213);
        }
    }

    // Each control character becomes one space, so the text keeps its length: a carriage return
    // and line feed give two spaces.
    void textFieldNeutralisesControlCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("safe");
        QTest::newRow("tab") << "Apa\tplata" << "Apa plata";
        QTest::newRow("line ends") << "a\r\nb" << "a  b";
        QTest::newRow("all controls") << QString::fromLatin1("\x01\x02\x1f") << "   ";
        // Built from a QChar because a plain string literal would end at the zero character.
        QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("x") << " x";
        QTest::newRow("printable kept") << QString::fromUtf8("Țuică 0,5 l ~ 100%") << QString::fromUtf8("Țuică 0,5 l ~ 100%");
    }

    void textFieldNeutralisesControlCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, safe);
        QCOMPARE(DatecsPayload::textField(text), safe);
    }

    // Shows why names are cleaned before joining. Left alone, the two tabs in this name would add
    // two fields, and "plata" would be read as the VAT group.
    void nameWithTabKeepsTheSaleFieldsInPlace()
    {
        // A sale payload: name, VAT group, price, quantity, discount type, discount, department, unit.
        const QString name = QStringLiteral("Apa\tplata\t3");
        const QStringList fields{DatecsPayload::textField(name), "1", "2.50", "2", "0", "", "1",
                                 DatecsPayload::textField(QStringLiteral("BUC\t"))};
        QString payload;
        for (const QString& f : fields)
            payload += f + Sep;
        const QStringList read = payload.split(Sep);
        // Eight fields, each followed by a separator, split into nine parts, the last one empty. A
        // tab left in the name or unit would raise the count.
        QCOMPARE(read.size(), 9);
        QCOMPARE(read[0], QStringLiteral("Apa plata 3"));
        QCOMPARE(read[1], QStringLiteral("1"));
        QCOMPARE(read[2], QStringLiteral("2.50"));
        QCOMPARE(read[3], QStringLiteral("2"));
        QCOMPARE(read[7], QStringLiteral("BUC "));
        QVERIFY(DatecsPayload::prepare(RegisterSale, payload, Sep).ok);
    }
};

QTEST_GUILESS_MAIN(TestDatecsPayload)
#include "tst_datecspayload.moc"

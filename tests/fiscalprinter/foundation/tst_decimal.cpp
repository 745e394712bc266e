/*
 * Checks fixed-point decimal arithmetic on 64-bit raw integers: reading text, rounding,
 * multiply-then-divide, operators, conversion from double and formatting. The table slots feed
 * rows to the slot of the same name without the suffix, and the remaining slots walk through fixed
 * cases. Two rules recur throughout: ties round toward plus infinity, so 2.5 gives 3 and -2.5
 * gives -2, and a failed operation gives zero, with false from the forms that report success.
 * Output variables often start with a nonzero value, so a call that fails without writing its
 * result is caught.
 */
#include "decimal.h"

#include <QTest>

#include <limits>
#include <locale>
#include <sstream>

using Dec = dec::decimal<10>;
using Dec2 = dec::decimal<2>;
using Policy = dec::half_up_round_policy;
using Utils = dec::dec_utils<dec::half_up_round_policy>;

// Raw limits of a Dec. With ten decimals they stand for 922337203.6854775807 and
// -922337203.6854775808, so the negative side reaches one raw unit further, which is why negating
// the smallest value fails.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
// Raw value of 1 in a Dec: ten decimals make 10^10, so 12.345 is held as 123450000000.
constexpr qint64 kScale = 10000000000LL;

// Holds no fields, so the slots share no state and can run alone or in another order.
class TestDecimal : public QObject
{
    Q_OBJECT

private slots:
    // A row separates two outcomes: ok says that a number was read from the start of the text,
    // complete says that nothing was left over. "1,5" is therefore ok with value 1 but not
    // complete. The LL suffixes keep the literals at qint64, the type of the raw column.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<bool>("complete");

        QTest::newRow("plain") << "12.345" << true << 123450000000LL << true;
        QTest::newRow("leading blank") << " 7" << true << 70000000000LL << true;
        QTest::newRow("leading tab") << "\t7" << true << 70000000000LL << true;
        QTest::newRow("plus sign") << "+3.25" << true << 32500000000LL << true;
        QTest::newRow("negative fraction") << "-0.5" << true << -5000000000LL << true;
        QTest::newRow("point without fraction") << "5." << true << 50000000000LL << true;
        // At least one digit must come before the point, while "5." above shows that none is
        // needed after it.
        QTest::newRow("leading point") << ".5" << false << 0LL << false;
        QTest::newRow("sign and leading point") << "-.5" << false << 0LL << false;
        QTest::newRow("blank after sign") << "- 5" << false << 0LL << false;
        QTest::newRow("empty") << "" << false << 0LL << false;
        QTest::newRow("only blanks") << "  " << false << 0LL << false;
        QTest::newRow("only a sign") << "-" << false << 0LL << false;
        QTest::newRow("letter") << "abc" << false << 0LL << false;
        QTest::newRow("comma is no point") << "1,5" << true << 10000000000LL << false;
        QTest::newRow("second point ends") << "12.3.4" << true << 123000000000LL << false;
        QTest::newRow("trailing letters") << "12abc" << true << 120000000000LL << false;
        QTest::newRow("trailing blank") << "12 " << true << 120000000000LL << false;
        QTest::newRow("eleven digits round up") << "1.00000000005" << true << 10000000001LL << true;
        // Scaled by 10^10 this is -10000000000.5, a tie, and the upward neighbour is -10000000000.
        // The positive row before it goes up to 10000000001, away from zero.
        QTest::newRow("negative tie toward plus infinity") << "-1.00000000005" << true << -10000000000LL << true;
        QTest::newRow("eleven digits round down") << "1.00000000004" << true << 10000000000LL << true;
        // The nineteenth digit would push the tie below half; it is not read.
        QTest::newRow("digits after the eighteenth unread") << "-0.0000000000500000001" << true << 0LL << false;
        // Taken at all eighteen fraction digits, this number would need about 1.2 * 10^19, more
        // than 64 bits hold, although the rounded result fits easily.
        QTest::newRow("twelve with eighteen fraction digits")
            << "12.123456789012345678" << true << 121234567890LL << true;
        QTest::newRow("largest") << "922337203.6854775807" << true << kMax << true;
        QTest::newRow("smallest") << "-922337203.6854775808" << true << kMin << true;
        // One raw unit above the largest value. It must fail rather than wrap round or stop at the
        // limit.
        QTest::newRow("just above the range") << "922337203.6854775808" << false << 0LL << false;
        QTest::newRow("one billion") << "1000000000" << false << 0LL << false;
        QTest::newRow("25 digits") << "1234567890123456789012345" << false << 0LL << false;
        QTest::newRow("45 digits") << ("1" + QString(44, u'0')) << false << 0LL << false;
        QTest::newRow("25 digits negative") << "-1234567890123456789012345.5" << false << 0LL << false;
        // The size of the value decides, not the count of digits: 25 digits are accepted here
        // because 24 of them are leading zeros.
        QTest::newRow("25 digits of leading zeros") << "0000000000000000000000001.5" << true << 15000000000LL << true;
        QTest::newRow("diacritic") << QString::fromUtf8("ă5") << false << 0LL << false;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        QFETCH(bool, complete);

        // Both outputs start out wrong on purpose, the value at 99 and the flag at the opposite of
        // what is expected, so the comparisons pass only if the call writes them, on failure too.
        Dec parsed = Dec(99);
        bool whole = !complete;
        QCOMPARE(dec::fromQString(text, parsed, &whole), ok);
        QCOMPARE(parsed.raw(), raw);
        QCOMPARE(whole, complete);

        // The forms without a result give 0 for a failure.
        QCOMPARE(dec::fromQString(text).raw(), raw);
        QCOMPARE(dec::fromString(text.toStdString()).raw(), raw);

        // The same row goes through a stream, which must agree with the string forms on success
        // and value.
        std::istringstream stream(text.toStdString());
        Dec streamed;
        QCOMPARE(dec::fromStream(stream, streamed), ok);
        QCOMPARE(streamed.raw(), raw);
    }

    // Reading from a stream stops at the first character that cannot belong to the number and
    // leaves it there, so several numbers can be read from one stream.
    void parseStopsWithoutConsumingTheRest()
    {
        std::istringstream stream("12.5;7");
        Dec first;
        QVERIFY(dec::fromStream(stream, first));
        QCOMPARE(first, Dec::fromRaw(125000000000LL));
        // Takes the separator out before the second read, which would otherwise meet ';' first and
        // fail.
        QCOMPARE(char(stream.get()), ';');
        Dec second;
        QVERIFY(dec::fromStream(stream, second));
        QCOMPARE(second, Dec(7));
    }

    void parseFollowsTheStreamsPunctuation()
    {
        // A locale with thousands grouping lets the separator through inside the integer part.
        auto format = std::make_shared<dec::decimal_format>('.', ' ', true, std::string("\3"));
        std::istringstream grouped("1 234.5");
        // The locale must be set before the format is queried and the number read, since both take
        // their punctuation from the stream.
        grouped.imbue(std::locale(std::locale::classic(), new dec::decimal_format_punct(format)));
        const dec::decimal_format read = dec::format_from_stream(grouped);
        QCOMPARE(read.thousands_sep(), ' ');
        QVERIFY(read.thousands_grouping());
        QCOMPARE(read.decimal_point(), '.');
        Dec value;
        QVERIFY(dec::fromStream(grouped, value));
        QCOMPARE(value.getAsQStringMax(), QStringLiteral("1234.5000000000"));

        // Same text without the custom locale: the blank now ends the number, so the result is 1
        // instead of 1234.5.
        std::istringstream plain("1 234.5");
        const dec::decimal_format classic = dec::format_from_stream(plain);
        QVERIFY(!classic.thousands_grouping());
        QCOMPARE(classic.decimal_point(), '.');
        QVERIFY(dec::fromStream(plain, value));
        QCOMPARE(value, Dec(1));
    }

    // Rows are dividend, divisor, success and quotient. Only exact halves lean upward: -13/5 is
    // -2.6 and goes to the nearest integer, -3, while -5/2 is a tie and goes to -2.
    void divRounded_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("out");

        QTest::newRow("2.5") << 5LL << 2LL << true << 3LL;
        QTest::newRow("-2.5") << -5LL << 2LL << true << -2LL;
        QTest::newRow("-2.6") << -13LL << 5LL << true << -3LL;
        QTest::newRow("-2.4") << -12LL << 5LL << true << -2LL;
        QTest::newRow("2.4") << 12LL << 5LL << true << 2LL;
        QTest::newRow("exact") << 12LL << 4LL << true << 3LL;
        QTest::newRow("odd divisor") << 2LL << 3LL << true << 1LL;
        // The quotient itself would fit, but a dividend at either end of the range is expected to
        // be refused when divided by 2.
        QTest::newRow("overflow upward") << kMax << 2LL << false << 0LL;
        QTest::newRow("overflow downward") << kMin << 2LL << false << 0LL;
        // The result would be 2^63, one more than the largest qint64, and the built-in division is
        // undefined for this pair.
        QTest::newRow("most negative by -1") << kMin << -1LL << false << 0LL;
        QTest::newRow("division by zero") << 7LL << 0LL << false << 0LL;
    }

    void divRounded()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(bool, ok);
        QFETCH(qint64, out);

        // Starts at 42 so that the expected 0 in the failing rows proves that the call wrote it.
        qint64 result = 42;
        QCOMPARE(Policy::div_rounded(result, a, b), ok);
        QCOMPARE(result, out);
    }

    // Same tie rule as divRounded, for doubles. Values that are not finite or lie outside qint64
    // must be caught before conversion, because converting them to an integer is undefined.
    void roundDouble_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("out");

        QTest::newRow("1.5") << 1.5 << true << 2LL;
        QTest::newRow("-1.5") << -1.5 << true << -1LL;
        QTest::newRow("-1.6") << -1.6 << true << -2LL;
        QTest::newRow("2.5") << 2.5 << true << 3LL;
        QTest::newRow("-2.5") << -2.5 << true << -2LL;
        QTest::newRow("0.4") << 0.4 << true << 0LL;
        QTest::newRow("-0.4") << -0.4 << true << 0LL;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << 0LL;
        QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << false << 0LL;
        QTest::newRow("too large") << 1e300 << false << 0LL;
    }

    void roundDouble()
    {
        QFETCH(double, x);
        QFETCH(bool, ok);
        QFETCH(qint64, out);

        qint64 result = 42;
        QCOMPARE(Policy::round(x, result), ok);
        QCOMPARE(result, out);
        // The form without a success flag returns 0 on failure, the same as a true zero, so it
        // suits callers that do not need to tell them apart.
        QCOMPARE(Policy::round(x), out);
    }

    // Computes x * y / d with one rounding at the end. Multiplying two raw values and dividing by
    // kScale gives a raw product; multiplying by kScale and dividing by a raw divisor gives a raw
    // quotient.
    void multDiv_data()
    {
        QTest::addColumn<qint64>("x");
        QTest::addColumn<qint64>("y");
        QTest::addColumn<qint64>("d");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("out");

        QTest::newRow("negate") << 123456789012LL << -kScale << kScale << true << -123456789012LL;
        QTest::newRow("negate negative") << -5LL << -kScale << kScale << true << 5LL;
        QTest::newRow("negate largest") << kMax << -kScale << kScale << true << -kMax;
        QTest::newRow("negate smallest") << kMin << -kScale << kScale << false << 0LL;
        // The intermediate product is 1.4 * 10^23, far beyond 64 bits, yet the result fits and
        // must be exact.
        QTest::newRow("80 times 17.5") << 80 * kScale << 175000000000LL << kScale << true << 1400 * kScale;
        QTest::newRow("1400 over 100") << 1400 * kScale << kScale << 100 * kScale << true << 14 * kScale;
        QTest::newRow("tie up") << 3LL << 1LL << 2LL << true << 2LL;
        QTest::newRow("tie toward plus infinity") << -3LL << 1LL << 2LL << true << -1LL;
        // Remainders whose product does not fit in 64 bits are still rounded exactly.
        QTest::newRow("wide remainders") << 9999999999LL << 9999999999LL << kScale << true << 9999999998LL;
        // The product is -99999999980000000001; over 10^10 that is -9999999998.0000000001, which
        // rounds to -9999999998.
        QTest::newRow("wide remainders negative") << -9999999999LL << 9999999999LL << kScale << true << -9999999998LL;
        QTest::newRow("result too large") << kMax << 2LL << 1LL << false << 0LL;
        QTest::newRow("divisor zero") << kScale << kScale << 0LL << false << 0LL;
        QTest::newRow("smallest over -1") << kMin << 1LL << -1LL << false << 0LL;
    }

    void multDiv()
    {
        QFETCH(qint64, x);
        QFETCH(qint64, y);
        QFETCH(qint64, d);
        QFETCH(bool, ok);
        QFETCH(qint64, out);

        qint64 result = 42;
        QCOMPARE(Utils::multDiv(x, y, d, result), ok);
        QCOMPARE(result, out);
        QCOMPARE(Utils::multDiv(x, y, d), out);
    }

    // The operators on ordinary values. 2/3 shows that division rounds the tenth decimal instead
    // of cutting it off.
    void arithmetic()
    {
        const Dec price = dec::fromString("17.5");
        QCOMPARE(Dec(80) * price, Dec(1400));
        QCOMPARE(Dec(1400) / Dec(100), Dec(14));
        QCOMPARE((Dec(1) / Dec(3)).getAsQStringMax(), QStringLiteral("0.3333333333"));
        QCOMPARE((Dec(2) / Dec(3)).getAsQStringMax(), QStringLiteral("0.6666666667"));
        QCOMPARE(price + Dec(1) - Dec(3), dec::fromString("15.5"));
        QCOMPARE(-price, dec::fromString("-17.5"));
        QCOMPARE((-price).abs(), price);
        QVERIFY(price > 0);
        QVERIFY(-price < 0);
        QVERIFY(Dec() == 0);

        // Runs the compound operators in sequence: 0 becomes 17.5, then 35, then 30, then 3.
        Dec total;
        total += price;
        total *= Dec(2);
        total -= Dec(5);
        total /= Dec(10);
        QCOMPARE(total, Dec(3));
    }

    void construction_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");

        QTest::newRow("0.1") << 0.1 << true << 1000000000LL;
        QTest::newRow("-2.5") << -2.5 << true << -25000000000LL;
        QTest::newRow("12.345") << 12.345 << true << 123450000000LL;
        // Scaled by 10^10 this is about one half, which rounds up to a single raw unit.
        QTest::newRow("half of the last digit") << 0.00000000005 << true << 1LL;
        QTest::newRow("too large") << 1e10 << false << 0LL;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << 0LL;
    }

    void construction()
    {
        QFETCH(double, x);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);

        Dec out = Dec(5);
        QCOMPARE(Dec::tryFromDouble(x, out), ok);
        QCOMPARE(out.raw(), raw);
        // The constructor has no way to report failure, so it must give 0 where tryFromDouble
        // returns false.
        QCOMPARE(Dec(x).raw(), raw);
    }

    // Overflow is reported by the try functions and turns into zero in the operators; it never
    // wraps.
    void resultsThatDoNotFitAreReported()
    {
        QCOMPARE(Dec(100).raw(), 1000000000000LL);
        Dec out = Dec(5);
        // One billion times 10^10 is 10^19, above the qint64 limit of about 9.22 * 10^18.
        QVERIFY(!Dec::tryFromInteger(1000000000, out));
        QCOMPARE(out, Dec());
        QCOMPARE(Dec(1000000000), Dec());
        QVERIFY(Dec::tryFromInteger(-922337203, out));

        const Dec largest = Dec::fromRaw(kMax);
        const Dec smallest = Dec::fromRaw(kMin);
        out = Dec(5);
        QVERIFY(!tryAdd(largest, Dec::fromRaw(1), out));
        QCOMPARE(out, Dec());
        QVERIFY(!trySubtract(smallest, Dec::fromRaw(1), out));
        QVERIFY(!tryMultiply(largest, Dec(2), out));
        QCOMPARE(largest + Dec::fromRaw(1), Dec());
        QCOMPARE(largest * Dec(2), Dec());
        QCOMPARE(-smallest, Dec());
        QCOMPARE(smallest.abs(), Dec());
        // Adding a negative amount at the upper limit is no overflow, so the range check must look
        // at the sum and not just at how large the operands are.
        QVERIFY(tryAdd(largest, Dec::fromRaw(-1), out));
        QCOMPARE(out.raw(), kMax - 1);
    }

    void divisionByZeroFails()
    {
        Dec out = Dec(5);
        QVERIFY(!tryDivide(Dec(10), Dec(), out));
        QCOMPARE(out, Dec());
        QCOMPARE(Dec(10) / Dec(0), Dec());
        // A failed compound division replaces the old value with zero; the 3 is not kept.
        Dec running = Dec(3);
        running /= Dec();
        QCOMPARE(running, Dec());
        QVERIFY(tryDivide(Dec(10), Dec(4), out));
        QCOMPARE(out, dec::fromString("2.5"));
    }

    // Whole numbers print without a point, and others print the full number of decimals of their
    // type. In -0.25 the minus sign must survive although the integer part is 0.
    void textAtFullPrecision_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("ten");
        QTest::addColumn<QString>("two");

        QTest::newRow("12.5") << "12.5" << "12.5000000000" << "12.50";
        QTest::newRow("12") << "12" << "12" << "12";
        QTest::newRow("-1.5") << "-1.5" << "-1.5000000000" << "-1.50";
        QTest::newRow("-0.25") << "-0.25" << "-0.2500000000" << "-0.25";
        QTest::newRow("0") << "0" << "0" << "0";
        QTest::newRow("0.05") << "0.05" << "0.0500000000" << "0.05";
        QTest::newRow("-12") << "-12" << "-12" << "-12";
    }

    void textAtFullPrecision()
    {
        QFETCH(QString, input);
        QFETCH(QString, ten);
        QFETCH(QString, two);

        const Dec value = dec::fromQString(input);
        QCOMPARE(value.getAsQStringMax(), ten);
        QCOMPARE(dec::getAsQStringMax(value), ten);
        // The inputs have at most two decimals, so both types hold the same value and differ only
        // in padding.
        Dec2 hundredths;
        QVERIFY(dec::fromQString(input, hundredths));
        QCOMPARE(hundredths.getAsQStringMax(), two);
    }

    // Rounding comes before the choice of layout: 2.999 becomes 3.00 and prints as "3", and -0.005
    // rounds to zero and prints without a minus sign.
    void twoDecimalText_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("text");

        QTest::newRow("12.345") << 123450000000LL << "12.35";
        QTest::newRow("12.344") << 123440000000LL << "12.34";
        QTest::newRow("-12.345") << -123450000000LL << "-12.34";
        QTest::newRow("2.999") << 29990000000LL << "3";
        QTest::newRow("12.5") << 125000000000LL << "12.50";
        QTest::newRow("0.005") << 50000000LL << "0.01";
        QTest::newRow("-0.005") << -50000000LL << "0";
        QTest::newRow("100") << 1000000000000LL << "100";
        QTest::newRow("0.1") << 1000000000LL << "0.10";
        // At both ends of the range the rounding fails, and the failure appears as the text "0".
        QTest::newRow("largest does not round") << kMax << "0";
        QTest::newRow("smallest does not round") << kMin << "0";
    }

    void twoDecimalText()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, text);

        const Dec value = Dec::fromRaw(raw);
        QCOMPARE(dec::getAsQString<2>(value), text);
        QCOMPARE(value.getAsQString<2>(), text);
    }
};

// Supplies a main with a QCoreApplication and no GUI. The moc output is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"

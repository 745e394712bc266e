/*
 * Pins down the rounding and layout rules that the receipt tests of the drivers rely on, by
 * calling ReceiptArithmetic and ReceiptLayout directly with no driver or bill. Amounts are built
 * from text, so the ties that decide a cent are exact decimals. The arithmetic covers quantities,
 * line totals, subtotal adjustments and filling payments with the rest; the layout covers
 * splitting, cutting and padding.
 */
#include "fiscalpayment.h"
#include "receiptarithmetic.h"
#include "receiptlayout.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;
using Amount = ReceiptArithmetic::Amount;

namespace {
Amount a(const char* text)
{
    return dec::fromQString(QString::fromLatin1(text));
}
} // namespace

class TestReceiptArithmetic : public QObject
{
    Q_OBJECT

private slots:
    // A quantity is rounded to three decimals with ties going up. Whether it is whole is judged
    // after rounding: 1.0004 becomes 1.000 and is written as "1".
    void quantityText_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << "1.5" << "1.500";
        QTest::newRow("quarter") << "0.25" << "0.250";
        QTest::newRow("whole") << "2" << "2";
        QTest::newRow("rounded up") << "0.0005" << "0.001";
        QTest::newRow("rounded down to whole") << "1.0004" << "1";
        QTest::newRow("four decimals") << "1.2345" << "1.235";
    }

    void quantityText()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, text);
        QCOMPARE(ReceiptArithmetic::quantityText(dec::fromQString(quantity)), text);
    }

    // The type column selects the adjustment: 0 none, 1 and 2 a percentage added or taken off, 3
    // and 4 an amount added or taken off.
    void lineTotals_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("total");
        // 0.33 * 1.5 is 0.495, which rounds up to 0.50.
        QTest::newRow("plain, ties up") << "0.33" << "1.5" << 0 << "0" << "0.5";
        // Half of 1.05 is 0.525. The discount is rounded to 0.53 and then subtracted, leaving 0.52
        // rather than 0.53.
        QTest::newRow("percent of the rounded line") << "1.05" << "1" << 2 << "50" << "0.52";
        QTest::newRow("markup percent") << "1.05" << "1" << 1 << "50" << "1.58";
        // The amount is taken once from the line, 3 - 1 = 2, and not from each unit, which would
        // give 0.
        QTest::newRow("value over the whole line") << "1" << "3" << 4 << "1" << "2";
        QTest::newRow("value markup") << "1" << "3" << 3 << "0.005" << "3.01";
        QTest::newRow("percentage sent with 2 decimals") << "100" << "1" << 2 << "10.004" << "90";
        // The price is rounded to 0.13 before it is multiplied, so two units cost 0.26 and not
        // 0.25.
        QTest::newRow("price sent with 2 decimals") << "0.125" << "2" << 0 << "0" << "0.26";
        QTest::newRow("negative price keeps its sign") << "-5" << "1" << 0 << "0" << "-5";
        // A line worth nothing stays at 0; the amount discount does not push it to -1.
        QTest::newRow("quantity 0") << "5" << "0" << 4 << "1" << "0";
        // The product, 8.1e17, does not fit the amount type. Callers get 0, so a total of 0 does
        // not prove that the line is free.
        QTest::newRow("overflow gives 0") << "900000000" << "900000000" << 0 << "0" << "0";
    }

    void lineTotals()
    {
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(QString, total);
        QCOMPARE(ReceiptArithmetic::lineTotal(dec::fromQString(price), dec::fromQString(quantity), type,
                                              dec::fromQString(value)),
                 a(total.toLatin1().constData()));
    }

    // The percentage of 45.55 is 4.555, rounded to 4.56 and then subtracted or added. Type 0
    // ignores the value passed with it.
    void subtotalPercentRounded()
    {
        QCOMPARE(ReceiptArithmetic::adjusted(a("45.55"), 2, a("10")), a("40.99"));
        QCOMPARE(ReceiptArithmetic::adjusted(a("45.55"), 1, a("10")), a("50.11"));
        QCOMPARE(ReceiptArithmetic::adjusted(a("45.55"), 0, a("10")), a("45.55"));
    }

    void restFromAllExplicitPayments()
    {
        // The explicit payments are 5 + 15 = 20, so the first payment of 0 receives 10 and the
        // next one stays at 0. The 15 stands last on purpose: filling in list order without
        // looking ahead would give 25.
        FiscalPayment card{1, a("5")}, rest{1, a("0")}, second{2, a("0")}, cash{0, a("15")};
        QList<FiscalPayment*> payments{&card, &rest, &second, &cash};
        QCOMPARE(ReceiptArithmetic::fillRest(payments, a("30")), a("30"));
        QCOMPARE(rest.paymentValue, a("10"));
        QCOMPARE(second.paymentValue, Amount());

        // The explicit 30 comes after the payment of 0 and covers the total, so that payment keeps
        // 0.
        FiscalPayment covered{1, a("0")}, all{1, a("30")};
        QList<FiscalPayment*> over{&covered, &all};
        QCOMPARE(ReceiptArithmetic::fillRest(over, a("30")), a("30"));
        QCOMPARE(covered.paymentValue, Amount());
    }

    void layout()
    {
        // Splitting 100 characters at 48 gives 48, 48 and 4; without splitting, the text is cut to
        // a single line.
        QCOMPARE(ReceiptLayout::lines(QString(100, QLatin1Char('x')), 48, true).size(), 3);
        QCOMPARE(ReceiptLayout::lines(QString(100, QLatin1Char('x')), 48, false), QStringList{QString(48, QLatin1Char('x'))});
        // An empty text still gives one empty line, so a caller can count on a first element.
        QCOMPARE(ReceiptLayout::lines(QString(), 48, true), QStringList{QString()});
        // A width of 0 or less is a width of 1.
        QCOMPARE(ReceiptLayout::lines(QStringLiteral("abc"), 0, true), (QStringList{"a", "b", "c"}));
        QCOMPARE(ReceiptLayout::lines(QStringLiteral("abc"), -4, true), (QStringList{"a", "b", "c"}));
        QCOMPARE(ReceiptLayout::lines(QStringLiteral("abc"), 0, false), QStringList{"a"});
        // Centring halves the free width, (35 - 5) / 2 = 15, and rounds a half up: 13.5 becomes 14
        // in the next check. Right alignment pads with all 30 free places, and left alignment adds
        // nothing, not even at the end.
        QCOMPARE(ReceiptLayout::padded(QStringLiteral("abcde"), 35, 1), QString(15, QLatin1Char(' ')) + "abcde");
        QCOMPARE(ReceiptLayout::padded(QStringLiteral("abcde"), 32, 1), QString(14, QLatin1Char(' ')) + "abcde");
        QCOMPARE(ReceiptLayout::padded(QStringLiteral("abcde"), 35, 2), QString(30, QLatin1Char(' ')) + "abcde");
        QCOMPARE(ReceiptLayout::padded(QStringLiteral("abcde"), 35, 0), QStringLiteral("abcde"));
    }
};

QTEST_GUILESS_MAIN(TestReceiptArithmetic)
#include "tst_receiptarithmetic.moc"

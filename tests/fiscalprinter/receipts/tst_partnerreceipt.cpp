/*
 * Feeds short element strings through ReceiptBuilder into the Partner driver and checks the
 * validation errors, the bill as validation leaves it, and the command queue a receipt becomes.
 * PartnerRun owns a driver with no device behind it and renders the queue as text, so expected
 * rows can be compared as plain strings. Accepted receipts are read from the queue before the
 * event loop runs, while refused ones must leave it empty and report through printCompleted.
 * Several tests plant leftovers in the driver first, to prove that a new receipt starts from a
 * clean state.
 */
#include "partnerreceipt.h"
#include "receiptbuilder.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;
using Bill = OwnedBill<FiscalBill>;
using NonBill = OwnedBill<NonFiscalBill>;

namespace {

// Payloads are shown with ' for " to keep the expectations readable.
// A driver without a device; its run starts from the event loop, so the queue the receipt became is read
// right after the template returned.
struct PartnerRun
{
    // The width of 32 decides where text lines are cut and how they are padded in the expectations
    // below.
    Partner driver{QStringLiteral("P1"), QOrvaneConnectionInfo::SerialConnectionInfo{}, 32, nullptr};
    // Declared after the driver because members are built in order: the spy needs a constructed
    // driver to attach to.
    QSignalSpy completed{&driver, &Partner::printCompleted};

    // Renders each queued command as "NAME payload", then " pN" for its recovery policy and "
    // [label]" for its label. The last two are left out when the policy is KeepDefault or the
    // label is empty, so an expected row without them asserts exactly that.
    QStringList pending() const
    {
        const QMetaEnum names = QMetaEnum::fromType<Partner::Command>();
        QStringList out;
        for (const auto& c : driver.m_pending) {
            // Both texts go into one arg() call, which fills them in a single pass; a % inside a
            // payload is therefore not taken for a placeholder.
            QString line = QStringLiteral("%1 %2").arg(QLatin1String(names.valueToKey(int(c.command))),
                                                      QString::fromUtf8(c.payload).replace(QLatin1Char('"'), QLatin1Char('\'')));
            if (c.policy != Partner::RecoveryPolicy::KeepDefault)
                line += QStringLiteral(" p%1").arg(int(c.policy));
            if (!c.label.isEmpty())
                line += QStringLiteral(" [%1]").arg(c.label);
            out << line;
        }
        return out;
    }

    // Returns the status carried by the first printCompleted, or a default one if none arrives
    // within 10 seconds.
    FPCommunicationStatus waitResult()
    {
        // The signal may already have been recorded, and wait() returns only for a new emission,
        // so waiting regardless would lose the full 10 seconds.
        if (completed.isEmpty())
            completed.wait(10000);
        return completed.isEmpty() ? FPCommunicationStatus() : completed.first().at(0).value<FPCommunicationStatus>();
    }
};

// Formats an amount through the decimal type itself, so that expected labels with decimals match
// its full-length output without the trailing digits being typed by hand.
QString money(const char* text)
{
    return dec::fromQString(QString::fromLatin1(text)).getAsQStringMax();
}

} // namespace

class TestPartnerReceipt : public QObject
{
    Q_OBJECT

private slots:
    // The spy stores signal arguments as QVariant, which needs the status type registered before
    // waitResult() can read it back.
    void initTestCase() { qRegisterMetaType<FPCommunicationStatus>(); }

    // An empty "after" means the resulting bill is not compared. Line numbers in the messages
    // count elements from 1, whatever their kind.
    void validation_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("after");
        const QString overpaid = QStringLiteral("Totalul metodelor de plata depaseste valoarea bonului");
        // Both missing parts are reported together; validation does not stop at the first one.
        QTest::newRow("empty") << ""
                               << QStringList{"Lista de elemente trebuie sa contina cel putin un produs",
                                              "Lista de elemente trebuie sa contina cel putin o metoda de plata"}
                               << "";
        // A payment value of 0 asks for the rest, so validation writes 10 into the bill itself.
        QTest::newRow("rest in cash") << "P a 1 10 1 | M 3 0" << QStringList{} << "P 10 | M 3 10";
        // The payments are sent after every sale, so the rest covers the product after it too.
        QTest::newRow("rest before a later product") << "P a 1 10 1 | M 1 0 | P b 1 5 1" << QStringList{}
                                                     << "P 10 | M 1 15 | P 5";
        // Payment 3 may exceed the total, as cash can give change; the next row shows payment 1
        // refused for the same amounts.
        QTest::newRow("cash over total") << "P a 1 10 1 | M 3 50" << QStringList{} << "";
        QTest::newRow("card over total") << "P a 1 10 1 | M 1 50" << QStringList{overpaid} << "";
        // The explicit 10 already covers the total, so the payment of 0 has nothing left to take
        // and is dropped from the bill.
        QTest::newRow("rest covered by later payment") << "P a 1 10 1 | M 1 0 | M 3 10" << QStringList{}
                                                       << "P 10 | M 3 10";
        // A return is sent as "rtn" and lowers the total; counting it as a sale would ask for 30.
        QTest::newRow("return line") << "P a 1 20 1 | P b 1 -5 2 | M 1 10" << QStringList{} << "";
        // The total is 20 - 5 * 2 = 10. The payment of 30 equals 20 + 10, so it would slip through
        // if the return were added instead of subtracted.
        QTest::newRow("return line, card of 30 over the device's total of 10")
            << "P a 1 20 1 | P b 1 -5 2 | M 1 30" << QStringList{overpaid} << "";
        // One index is not a number and the other is out of range; both end in the same message,
        // which quotes the text as given.
        QTest::newRow("vat texts")
            << "P a A 1 1 | P b 9 1 1 | M 3 0"
            << QStringList{"Indexul cotei de TVA 'A' pentru produsul de la linia 1 trebuie sa fie in intervalul 1 - 8.",
                           "Indexul cotei de TVA '9' pentru produsul de la linia 2 trebuie sa fie in intervalul 1 - 8."}
            << "";
        // A full discount is outside the range here. The payment keeps its 0 and stays in the
        // bill, unlike a rest that is already covered.
        QTest::newRow("100 percent refused, line 0")
            << "P a 1 10 1 2 100 | M 3 0"
            << QStringList{"Valoarea discount-ului pentru produsul de la linia 1 trebuie sa fie in intervalul 0.01 - 99.99."}
            << "P 10 | M 3 0";
        // A quantity of 0 makes the line worth 0, so the largest amount discount allowed is 0 and
        // the value of 1 is refused as well.
        QTest::newRow("quantity 0 with amount discount")
            << "P a 1 10 0 4 1 | M 3 1"
            << QStringList{"Cantitatea produsului de la linia 1 trebuie sa fie o valoare pozitiva.",
                           "Valoarea discount-ului pentru produsul de la linia 1 trebuie sa fie o valoare mai mica sau egala cu 0."}
            << "";
        // The barcode and the unknown type are errors, but the text's alignment of 5 adds none.
        QTest::newRow("barcode, unknown type, text alignment")
            << "P a 1 10 1 | B 1 123 | X 7 | T x 5 | M 3 0"
            << QStringList{"Tipul cod de bare de la linia 2 nu este suportat de Partener.",
                           "Tipul 7 pentru elementul de la linia 3 nu exista."}
            << "";
        QTest::newRow("payment checks")
            << "P a 1 10 1 | M 0 -1 | M 3 11"
            << QStringList{"Indexul metodei de plata 0 de la linia 2 trebuie sa fie in intervalul 1 - 9.",
                           "Valoarea metodei de plata de la linia 2 trebuie sa fie o valoare mai mare sau egala cu 0."}
            << "";
        QTest::newRow("subtotal checks")
            << "P a 1 10 1 | D 9 1 | D 2 100 | D 3 0 | D 3 20 | M 3 0"
            << QStringList{"Tipul discount-ului de la linia 2 trebuie sa fie in intervalul 0 - 4.",
                           "Valoarea discount-ului de la linia 3 trebuie sa fie in intervalul 0.01 - 99.99.",
                           "Valoarea discount-ului de la linia 4 trebuie sa fie o valoare pozitiva.",
                           "Valoarea discount-ului de la linia 5 trebuie sa fie o valoare mai mica sau egala cu 0."}
            << "";
        QTest::newRow("missing record") << "P a 1 10 1 | N 0 | M 3 0"
                                        << QStringList{"Linia 2 a bonului nu are datele elementului de tip 0."} << "";
    }

    // Calls the validation alone, without printing, so the errors and the changed bill can be
    // examined with nothing queued.
    void validation()
    {
        QFETCH(QString, elements);
        QFETCH(QStringList, errors);
        QFETCH(QString, after);
        ReceiptBuilder builder;
        Bill bill(builder.fiscal(elements));
        PartnerRun run;
        run.driver.ValidateFiscalBill(&bill);
        QCOMPARE(run.driver.m_status.errors, errors);
        // The flag and the list are separate fields and must agree, both for refused and for
        // accepted receipts.
        QCOMPARE(run.driver.m_status.hasErrors, !errors.isEmpty());
        if (!after.isEmpty())
            QCOMPARE(ReceiptBuilder::describe(bill), after);
    }

    // The label in brackets is the running balance: it follows the total through the sales and
    // discounts, then falls to 0 through the payments.
    void fiscalSequence_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("commands");
        const QString status = QStringLiteral("STATUS {} p0");
        // The payments move behind both sales, and the two of mode 3 merge into 5 + 7 = 12, sent
        // last. The balance goes 10, 15, then 15 - 3 = 12, then 0.
        QTest::newRow("payments after sales, cash merged")
            << "M 3 5 | P a 1 10 1 | M 1 3 | P b 1 5 1 | M 3 7" << ""
            << QStringList{status,
                           "SELL {'index':1,'item type':'DEP','name':'a','price':'10','qty':'1','transaction type':'sell'} p1 [10]",
                           "SELL {'index':1,'item type':'DEP','name':'b','price':'5','qty':'1','transaction type':'sell'} p1 [15]",
                           "PAYMENT {'amount':'3','mode':1} p2 [12]", "PAYMENT {'amount':'12','mode':3} p2 [0]"};
        // The code of 40 characters is cut to 32. The return is sent with a positive price and
        // "rtn", giving -10; the second sale brings it to 10 and its 10 percent of 20 to 8. The
        // two subtotal elements give a single SUBTOTAL, and 8 less 0.80 leaves 7.20 to pay.
        QTest::newRow("client code, return, discounts")
            << "P a 1 -10 1 | P b 1 20 1 2 10 | D 0 0 | D 2 10 | M 3 0" << QString(40, QLatin1Char('C'))
            << QStringList{status, "CUSTOMER {'CLIENT CIF':'" + QString(32, QLatin1Char('C')) + "'}",
                           "SELL {'index':1,'item type':'DEP','name':'a','price':'10','qty':'1','transaction type':'rtn'} [-10]",
                           "SELL {'index':1,'item type':'DEP','name':'b','price':'20','qty':'1','transaction type':'sell'} p1 [10]",
                           "DISCOUNT {'type':0,'value':'10'} p1 [8]", "SUBTOTAL {} p0",
                           "DISCOUNT {'type':0,'value':'10'} p1 [" + money("7.2") + "]",
                           "PAYMENT {'amount':'7.20','mode':3} p2 [0]"};
        // Ten percent of 45.55 is 4.555, rounded to 4.56 before it is subtracted, which leaves
        // 40.99; rounding the result 40.995 instead would give 41.00. The code is made of blanks,
        // so no CUSTOMER command is sent.
        QTest::newRow("subtotal discount rounded like the device")
            << "P a 1 45.55 1 | D 2 10 | M 3 0" << "__"
            << QStringList{status,
                           "SELL {'index':1,'item type':'DEP','name':'a','price':'45.55','qty':'1','transaction type':'sell'} p1 ["
                               + money("45.55") + "]",
                           "SUBTOTAL {} p0", "DISCOUNT {'type':0,'value':'10'} p1 [" + money("40.99") + "]",
                           "PAYMENT {'amount':'40.99','mode':3} p2 [0]"};
        // The name is cut to 22 characters. The quantity is rounded to 1.235 before it is
        // multiplied, so the line costs 1.24; the raw 1.2345 would give 1.23. Centring 5
        // characters in 32 leaves 13.5, taken as 14 spaces.
        QTest::newRow("long name, quantity, centred text")
            << "P abcdefghijklmnopqrstuvwxyz1234 1 1 1.2345 | T abcde 1 | M 1 0" << ""
            << QStringList{status,
                           "SELL {'index':1,'item type':'DEP','name':'abcdefghijklmnopqrstuv','price':'1','qty':'1.235','transaction type':'sell'} p1 [1.2400000000]",
                           "FREE_LINE {'msg':'" + QString(14, QLatin1Char(' ')) + "abcde'}",
                           "PAYMENT {'amount':'1.24','mode':1} p2 [0]"};
    }

    void fiscalSequence()
    {
        QFETCH(QString, elements);
        QFETCH(QString, code);
        QFETCH(QStringList, commands);
        ReceiptBuilder builder;
        // An underscore in the code column stands for a blank. The replacement works on a copy
        // because replace() changes the string it is called on.
        Bill bill(builder.fiscal(elements, 1, 1, QString(code).replace(QLatin1Char('_'), QLatin1Char(' '))));
        PartnerRun run;
        // A kept command and a retry count are planted as if an earlier run had left them; the
        // last two checks prove that the new run clears both.
        run.driver.m_kept.append(Partner::PendingCommand());
        run.driver.m_retryCount = 3;
        run.driver.PrintFiscalBill(&bill);
        QCOMPARE(run.driver.m_status.errors, QStringList());
        // Nothing between the print call and this line may process events, or the run would start
        // taking commands from the queue.
        QCOMPARE(run.pending(), commands);
        QVERIFY(run.driver.m_kept.isEmpty());
        QCOMPARE(run.driver.m_retryCount, 0);
    }

    // Covers a text of 40 characters cut to 32, the same text split into 32 and 8, and an unknown
    // alignment that prints at the left with a warning instead of refusing the receipt.
    void textLines()
    {
        ReceiptBuilder builder;
        const QString forty(40, QLatin1Char('x'));
        NonBill bill(builder.nonFiscal(QStringLiteral("T %1 | T %1 0 0 1 | T a 4").arg(forty)));
        PartnerRun run;
        run.driver.PrintNonFiscalBill(&bill);
        QStringList expected{"STATUS {} p0", "FREE_LINE {'msg':'" + forty.left(32) + "'}",
                             "FREE_LINE {'msg':'" + forty.left(32) + "'}", "FREE_LINE {'msg':'xxxxxxxx'}",
                             "FREE_LINE {'msg':'a'}"};
        // A non-fiscal receipt ends with six lines holding a single space. The payload is not
        // empty.
        for (int i = 0; i < 6; ++i)
            expected << "FREE_LINE {'msg':' '}";
        QCOMPARE(run.pending(), expected);
        QCOMPARE(run.driver.m_validationWarnings,
                 QStringList{"Alinierea pentru textul nefiscal de la linia 3 trebuie sa fie in intervalul 0 - 2 "
                             "inclusiv.Acesta va fi printat aliniat la stanga."});
        // The template also writes the line width into the bill's own text record.
        QCOMPARE(bill.ownedItems[0]->fiscalText->lineWidth, 32);
    }

    void refusedRuns_data()
    {
        QTest::addColumn<bool>("fiscal");
        QTest::addColumn<QString>("elements");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("fiscal") << true << "P a 1 10 1 | M 1 50"
                                << QStringList{"Totalul metodelor de plata depaseste valoarea bonului"};
        QTest::newRow("non-fiscal empty") << false << ""
                                          << QStringList{"Bonul nefiscal trebuie sa contina cel putin un element"};
        QTest::newRow("non-fiscal barcode and unknown")
            << false << "T a | B 1 123 | X 0"
            << QStringList{"Tipul cod de bare de la linia 2 nu este suportat de Partener.",
                           "Tipul 0 pentru elementul de la linia 3 nu exista."};
        QTest::newRow("non-fiscal missing record") << false << "N 3"
                                                   << QStringList{"Linia 1 a bonului nu are datele elementului de tip 3."};
    }

    // Refused receipts queue nothing and end through print() in exactly one printCompleted.
    void refusedRuns()
    {
        QFETCH(bool, fiscal);
        QFETCH(QString, elements);
        QFETCH(QStringList, errors);
        ReceiptBuilder builder;
        PartnerRun run;
        // The result must equal the expected list exactly, so this entry makes the test fail if a
        // print call does not clear earlier errors.
        run.driver.m_status.errors << QStringLiteral("left from an earlier run");
        // Each bill lives only inside its branch. It is already destroyed when the result is
        // awaited below, so the driver must not need it after the print call returns.
        if (fiscal) {
            Bill bill(builder.fiscal(elements));
            run.driver.PrintFiscalBill(&bill);
        } else {
            NonBill bill(builder.nonFiscal(elements));
            run.driver.PrintNonFiscalBill(&bill);
        }
        QVERIFY(run.driver.m_pending.isEmpty());
        const FPCommunicationStatus result = run.waitResult();
        // Gives a second printCompleted already waiting in the event loop the chance to arrive
        // before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(run.completed.size(), 1);
        QCOMPARE(result.errors, errors);
        QVERIFY(result.hasErrors);
    }
};

// The run starts from the event loop, so the tests need the QCoreApplication this macro creates.
// The moc file is included below because the test class is declared in a source file.
QTEST_GUILESS_MAIN(TestPartnerReceipt)
#include "tst_partnerreceipt.moc"

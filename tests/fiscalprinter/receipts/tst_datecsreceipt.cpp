/*
 * Checks, without a device, how the Datecs driver validates receipts and which commands it makes
 * of them. Receipts are written in ReceiptBuilder's notation, copied into an OwnedBill and passed
 * to the driver. Some tests call the validation methods directly and compare messages, totals and
 * the payments rewritten in the bill. Others call the print methods and compare the command list
 * that DatecsRun captures, along with the number of answers. Messages are compared word for word
 * and in order, so changing a text or the order of checks in the driver changes the expected rows
 * here.
 */
#include "datecsreceipt.h"
#include "receiptbuilder.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;
using Bill = OwnedBill<FiscalBill>;
using NonBill = OwnedBill<NonFiscalBill>;

namespace {

// Gives commands readable names for the expected lists. A command missing from the switch shows as
// "?", which no expected list contains, so a new command in a sequence makes the comparison fail
// until it is named here.
const char* commandName(int command)
{
    switch (command) {
    case Datecs::OPEN_NONFISCAL_RECEIPT: return "OPEN_NONFISCAL";
    case Datecs::CLOSE_NONFISCAL_RECEIPT: return "CLOSE_NONFISCAL";
    case Datecs::PRINT_NONFISCAL_TEXT: return "NONFISCAL_TEXT";
    case Datecs::OPEN_FISCAL_RECEIPT: return "OPEN_FISCAL";
    case Datecs::REGISTER_SALE: return "SALE";
    case Datecs::SUBTOTAL: return "SUBTOTAL";
    case Datecs::PAYMENT_TOTAL: return "PAYMENT";
    case Datecs::PRINT_FISCAL_TEXT: return "FISCAL_TEXT";
    case Datecs::CLOSE_FISCAL_RECEIPT: return "CLOSE_FISCAL";
    case Datecs::READ_STATUS: return "READ_STATUS";
    case Datecs::PRINT_BARCODE: return "BARCODE";
    case Datecs::DIAGNOSTIC_INFO: return "DIAGNOSTIC";
    default: return "?";
    }
}

// A driver without a device. The command list is read when the run takes its first command (or after
// the template returned, when print() did not take any), so it is the whole list the receipt became.
struct DatecsRun
{
    // The 48 comes back in the text tests as the width used when a text gives none.
    Datecs driver{QStringLiteral("R1"), QOrvaneConnectionInfo::SerialConnectionInfo{}, 48, nullptr};
    QStringList commands;
    bool taken = false;
    int completed = 0;
    FPCommunicationStatus result;

    DatecsRun()
    {
        // Only the first signal takes the snapshot, so whatever the run later does to the driver's
        // list cannot alter what the test compares. The lambdas capture this, so the object has to
        // stay where it was built.
        QObject::connect(&driver, &Datecs::printBegin, &driver, [this] {
            if (!taken)
                commands = render(driver.m_commands);
            taken = true;
        });
        QObject::connect(&driver, &Datecs::printCompleted, &driver,
                         [this](FPCommunicationStatus status, QString, int) {
                             // A counter rather than a flag, so that a second answer for the same
                             // run is noticed.
                             ++completed;
                             result = status;
                         });
    }

    // An entry is read as one command and payload pair, so it must not be empty. Tabs between
    // payload fields are shown as '|': "0\t5\t" under PAYMENT_TOTAL becomes "PAYMENT 0|5|". A
    // command without payload keeps the space after its name, as in "READ_STATUS ".
    static QStringList render(const QList<Datecs::CommandEntry>& list)
    {
        QStringList out;
        for (const auto& entry : list) {
            // A copy, because replace() changes the string in place and the driver's list is const
            // here.
            QString payload = entry.begin().value();
            out << QStringLiteral("%1 %2").arg(QLatin1String(commandName(entry.begin().key())),
                                               payload.replace(QLatin1Char('\t'), QLatin1Char('|')));
        }
        return out;
    }

    // Falling back to the live list lets a refused receipt, which never signals printBegin, be
    // checked for an empty queue.
    QStringList sent() const { return taken ? commands : render(driver.m_commands); }
};

} // namespace

// The class has no fields: the tests build their own builder and driver, so one row cannot affect
// the next. A slot with a matching _data slot runs once for each row of it. The builder is
// declared before the bill made from it, because the source records must exist while they are
// copied.
class TestDatecsReceipt : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots and points the standard paths at test locations, so nothing kept
    // there for real use is read or overwritten.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void validation_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("password");
        QTest::addColumn<QStringList>("errors");
        // The receipt expected after validation, in the notation of describe(). Left empty, the
        // receipt is not compared at all.
        QTest::addColumn<QString>("after");

        const QString noProduct = QStringLiteral("Lista de elemente trebuie sa contina cel putin un produs");
        const QString noPayment = QStringLiteral("Lista de elemente trebuie sa contina cel putin o metoda de plata");
        const QString overpaid = QStringLiteral("Totalul metodelor de plata depaseste valoarea bonului");

        QTest::newRow("empty") << "" << 1 << 1 << QStringList{noProduct, noPayment} << "";
        // Both errors are expected together: 31 is above the operator range and 0 below the
        // password range, and the first does not stop the second check.
        QTest::newRow("operator and password")
            << "P a 1 10 1 | M 0 10" << 31 << 0
            << QStringList{"Codul operatorului trebuie sa fie in intervalul 1 - 30",
                           "Parola operatorului trebuie sa fie in intervalul 1 - 99999999"}
            << "";
        QTest::newRow("long password valid") << "P a 1 10 1 | M 0 10" << 30 << 99999999 << QStringList{} << "";
        // The two cash payments, 5 and 15, become one of 20, and cash moves behind the card
        // payment of the same run.
        QTest::newRow("cash merged and run reordered")
            << "P a 1 10 1 | P b 1 20 1 | M 0 5 | M 1 10 | M 0 15" << 1 << 1 << QStringList{}
            << "P 10 | P 20 | M 1 10 | M 0 20";
        // A payment of 0 stands for the rest still to pay: 30 - 10 = 20.
        QTest::newRow("rest after card") << "P a 1 30 1 | M 1 10 | M 0 0" << 1 << 1 << QStringList{}
                                         << "P 30 | M 1 10 | M 0 20";
        // Method 1 may not exceed the total, while the next row shows that method 0 may, the
        // surplus being change.
        QTest::newRow("card over total") << "P a 1 30 1 | M 1 40" << 1 << 1 << QStringList{overpaid} << "";
        QTest::newRow("cash over total gives change") << "P a 1 30 1 | M 0 50" << 1 << 1 << QStringList{} << "";
        // The rest counts the card paid after the text; walking in order would fill 30 and overpay.
        QTest::newRow("rest before a later run") << "P a 1 30 1 | M 0 0 | T x | M 1 10" << 1 << 1 << QStringList{}
                                                 << "P 30 | M 0 20 | T x | M 1 10";
        // Explicit payments already cover the total: the rest would pay it again on the device.
        QTest::newRow("rest already covered") << "P a 1 20 1 | M 1 0 | T x | M 1 20" << 1 << 1 << QStringList{}
                                              << "P 20 | T x | M 1 20";
        // The first rest takes all that is left, 20 - 5 = 15. The second finds nothing to pay and
        // is removed from the receipt.
        QTest::newRow("two rests") << "P a 1 20 1 | M 1 5 | M 1 0 | M 2 0" << 1 << 1 << QStringList{}
                                   << "P 20 | M 1 5 | M 1 15";
        // A 100 percent discount brings the total to 0, so the missing payment is no error. The "P
        // 10" expected afterwards is the unit price, not the total.
        QTest::newRow("zero total without payment")
            << "P a 1 10 1 2 100" << 1 << 1 << QStringList{} << "P 10";
        // The late product is refused by its position, counted from 1, but its price still enters
        // the sum. That is why the second message compares 10 + 5 = 15 with the 10 paid.
        QTest::newRow("product after payment")
            << "P a 1 10 1 | M 0 10 | P b 1 5 1" << 1 << 1
            << QStringList{"Elementul de la linia 3 nu poate fi adaugat dupa ce au fost adaugate plati",
                           "Totalul produselor 15 nu coincide cu totalul metodelor de plata 10"}
            << "";
        // A text ends a run of payments, and cash is moved to the end of its own run only. The
        // rest in the second run is 30 - 10 - 5 - 5 = 10, so it also counts the card payment that
        // follows it.
        QTest::newRow("text splits payment runs")
            << "P a 1 30 1 | M 0 10 | M 1 5 | T x | M 0 0 | M 2 5" << 1 << 1 << QStringList{}
            << "P 30 | M 1 5 | M 0 10 | T x | M 2 5 | M 0 10";
        // The negative total is the only error expected; the card payment of 50 does not add the
        // overpaid message.
        QTest::newRow("negative total")
            << "P a 1 -10 1 | M 1 50" << 1 << 1 << QStringList{"Totalul bonului fiscal nu poate fi negativ"} << "";
        QTest::newRow("payment method and value")
            << "P a 1 10 1 | M 9 -1 | M 0 11" << 1 << 1
            << QStringList{"Indexul metodei de plata de la linia 2 trebuie sa fie in intervalul 0 - 8. Indexul primit este: 9",
                           "Valoarea metodei de plata de la linia 2 trebuie sa fie o valoare mai mare sau egala cu 0."}
            << "";
        // One product that fails in every checked field but its price. The limit of 0 for the
        // value discount is the line total, 5 x 0, which the discount of 1 exceeds.
        QTest::newRow("product checks")
            << "P _ A 5 0 4 1 100 _" << 1 << 1
            << QStringList{"Numele produsului de la linia 1 nu poate fi gol.",
                           "Indexul cotei de TVA pentru produsul de la linia 1 trebuie sa fie in intervalul 1 - 7.",
                           "Cantitatea produsului de la linia 1 trebuie sa fie o valoare pozitiva.",
                           "Indexul departamentului pentru produsul de la linia 1 trebuie sa fie in intervalul 1 - 99.",
                           "Valoarea discount-ului pentru produsul de la linia 1 trebuie sa fie o valoare mai mica sau egala cu 0.",
                           "Numele unitatii de masura pentru produsul de la linia 1 nu poate fi gol."}
            << "";
        QTest::newRow("line discount checks")
            << "P a 1 10 1 5 11 | P b 1 10 1 1 0 | P c 1 10 1 2 100.01 | M 0 0" << 1 << 1
            << QStringList{"Tipul discount-ului pentru produsul de la linia 1 trebuie sa fie in intervalul 0 - 4.",
                           "Valoarea discount-ului pentru produsul de la linia 1 trebuie sa fie o valoare mai mica sau egala cu 10.",
                           "Valoarea discount-ului pentru produsul de la linia 2 trebuie sa fie o valoare pozitiva.",
                           "Valoarea discount-ului pentru produsul de la linia 3 trebuie sa fie o valoare in inervalul 0.01 - 100."}
            << "";
        QTest::newRow("subtotal checks")
            << "P a 1 10 1 | D 5 1 | D 1 0 | D 3 11 | D 4 30 | D 2 101 | M 0 0" << 1 << 1
            << QStringList{"Tipul discount-ului de la linia 2 trebuie sa fie in intervalul 0 - 4.",
                           "Valoarea discount-ului de la linia 3 trebuie sa fie o valoare pozitiva.",
                           "Valoarea majorarii de la linia 4 trebuie sa fie o valoare mai mica sau egala cu 10.",
                           "Valoarea discountului de la linia 5 trebuie sa fie o valoare mai mica sau egala cu 21.",
                           "Valoarea discountului de la linia 6 trebuie sa fie o valoare in inervalul 0.01 - 100."}
            << "";
        QTest::newRow("unknown type") << "P a 1 10 1 | X 7 | M 0 0" << 1 << 1
                                      << QStringList{"Tipul 7 pentru elementul de la linia 2 nu exista."} << "";
        // Known types whose record is absent get their own message with line and type, separate
        // from the one for an unknown type.
        QTest::newRow("missing record") << "P a 1 10 1 | N 1 | N 0 | M 0 0" << 1 << 1
                                        << QStringList{"Linia 2 a bonului nu are datele elementului de tip 1.",
                                                       "Linia 3 a bonului nu are datele elementului de tip 0."}
                                        << "";
    }

    void validation()
    {
        QFETCH(QString, elements);
        QFETCH(int, user);
        QFETCH(int, password);
        QFETCH(QStringList, errors);
        QFETCH(QString, after);
        ReceiptBuilder builder;
        Bill bill(builder.fiscal(elements, user, password));
        DatecsRun run;
        // Validation also rewrites the payments inside the bill, so the same bill is described
        // further down.
        run.driver.ValidateFiscalBill(&bill);
        QCOMPARE(run.driver.m_status.errors, errors);
        QCOMPARE(run.driver.m_status.hasErrors, !errors.isEmpty());
        // Validation reports through errors and hasErrors only; the error code stays at NoError
        // even for a refused receipt.
        QCOMPARE(run.driver.m_status.error, FPCommunicationError::NoError);
        if (!after.isEmpty())
            QCOMPARE(ReceiptBuilder::describe(bill), after);
    }

    // Both bills go through one driver, the zero total first, so the second check proves that
    // validation clears the flag instead of leaving it from the bill before.
    void zeroTotalFlag()
    {
        ReceiptBuilder builder;
        Bill zero(builder.fiscal(QStringLiteral("P a 1 10 1 2 100")));
        DatecsRun run;
        run.driver.ValidateFiscalBill(&zero);
        QVERIFY(run.driver.m_zeroTotalBill);
        Bill paid(builder.fiscal(QStringLiteral("P a 1 10 1 | M 0 0")));
        run.driver.ValidateFiscalBill(&paid);
        QVERIFY(!run.driver.m_zeroTotalBill);
    }

    // Totals as the device adds up what is sent: a percentage of the rounded line, itself rounded.
    void lineTotals_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("total");
        // 0.33 x 1.5 = 0.495, which rounds to 0.50.
        QTest::newRow("0.495 rounds up") << "P a 1 0.33 1.5" << "0.5";
        // Half of 1.05 is 0.525. The discount itself is rounded to 0.53 and then taken off,
        // leaving 0.52; rounding only the final amount would give 0.53.
        QTest::newRow("half of 1.05") << "P a 1 1.05 1 2 50" << "0.52";
        // The line is 0.33 x 3 = 0.99, its 10 percent is 0.099, rounded to 0.10, and the markup
        // makes 1.09.
        QTest::newRow("markup 10% of 0.99") << "P a 1 0.33 3 1 10" << "1.09";
        // A value discount applies once to the line and not per piece: 1 x 3 - 1 = 2.
        QTest::newRow("value discount over 3") << "P a 1 1 3 4 1" << "2";
        // Taking 1 off a line of 0 would go negative; the total stays at 0.
        QTest::newRow("quantity zero") << "P a 1 5 0 4 1" << "0";
        // The quantity is rounded to 0.001 before it is multiplied by the price: 10 x 0.001 =
        // 0.01.
        QTest::newRow("quantity sent with 3 decimals") << "P a 1 10 0.0005" << "0.01";
    }

    void lineTotals()
    {
        QFETCH(QString, product);
        QFETCH(QString, total);
        ReceiptBuilder builder;
        Bill bill(builder.fiscal(product));
        DatecsRun run;
        // ValidateFiscalItem returns the line total, and that is all this test looks at. Errors
        // are ignored, so the row with quantity 0 can still be measured.
        QCOMPARE(run.driver.ValidateFiscalItem(1, bill.ownedItems[0]->fiscalItem), dec::fromQString(total));
    }

    void subtotalPercentRoundedLikeDevice()
    {
        ReceiptBuilder builder;
        // The subtotal discount is 50 percent of 1.05, or 0.525, rounded to 0.53. The payment of 0
        // is then filled with the rest, 1.05 - 0.53 = 0.52.
        Bill bill(builder.fiscal(QStringLiteral("P a 1 1.05 1 | D 2 50 | M 1 0")));
        DatecsRun run;
        run.driver.ValidateFiscalBill(&bill);
        QVERIFY(!run.driver.m_status.hasErrors);
        QCOMPARE(bill.ownedItems[2]->fiscalPayment->paymentValue, dec::fromQString(QStringLiteral("0.52")));
    }

    void barcodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("warnings");
        const QString ean8 = QStringLiteral("Codul de bare de la pozitia 1 trebuie sa contina exact 8 cifre. Acesta nu va fi imprimat");
        QTest::newRow("ean8 ok") << "B 1 12345678" << "" << QStringList{};
        QTest::newRow("ean8 short") << "B 1 1234567" << "" << QStringList{ean8};
        // Length and digits are tested separately but share one message. Nine characters ending in
        // a space fail both, so the message is expected twice; seven digits fail only the length.
        QTest::newRow("ean8 with space") << "B 1 12345678_" << "" << QStringList{ean8, ean8};
        // A code of blanks gets the message for empty text and still goes through the two checks
        // that follow.
        QTest::newRow("blanks only")
            << "B 1 __" << ""
            << QStringList{"Textul pentru codul de bare de la linia 1 nu poate fi gol. Acesta nu va fi imprimat", ean8, ean8};
        QTest::newRow("ean13") << "B 2 123" << ""
                               << QStringList{"Codul de bare de la pozitia 1 trebuie sa contina exact 13 cifre. Acesta nu va fi imprimat"};
        // The width limit depends on the model: 20 characters are over the 14 allowed here, and
        // the same code passes in the next row. The model is given in lower case and is still
        // recognised.
        QTest::newRow("code128 dp-25mx")
            << "B 3 abcdefghijklmnopqrst" << "dp-25mx"
            << QStringList{"Codul Code 128 de la pozitia 1 este prea lat pentru Datecs DP-25MX (maximum 14 caractere). Acesta nu va fi imprimat."};
        QTest::newRow("code128 other model") << "B 3 abcdefghijklmnopqrst" << "DP-150" << QStringList{};
        QTest::newRow("code128 short") << "B 3 ab" << ""
                                       << QStringList{"Codul de bare de la pozitia 1 trebuie sa contina intre 3 si 31 caractere inclusiv. Acesta nu va fi imprimat"};
        QTest::newRow("qr size") << "B 4 abc 11" << ""
                                 << QStringList{"Codul de bare de la pozitia 1 trebuie sa aiba dimensiunea intre 3 si 10 inclusiv. Acesta nu va fi imprimat"};
        // Three characters satisfy the length, so the one warning comes from the letter.
        QTest::newRow("interleaved letters") << "B 5 12a" << ""
                                             << QStringList{"Codul de bare de la pozitia 1 trebuie sa contina intre 3 si 22 cifre inclusiv. Acesta nu va fi imprimat"};
        QTest::newRow("type 0") << "B 0 123" << ""
                                << QStringList{"Tipul codului de bare de la pozitia 1 nu exista in lista de coduri acceptate. Acesta nu va fi imprimat"};
    }

    void barcodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, model);
        QFETCH(QStringList, warnings);
        ReceiptBuilder builder;
        Bill bill(builder.fiscal(code));
        DatecsRun run;
        run.driver.m_model = model;
        // The return value and the warnings must agree: true exactly when nothing was warned
        // about, since the print templates leave out a barcode that fails.
        QCOMPARE(run.driver.ValidateBarCode(1, bill.ownedItems[0]->barCode), warnings.isEmpty());
        QCOMPARE(run.driver.m_validationWarnings, warnings);
    }

    void fiscalSequence_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<int>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("commands");

        const QString head = QStringLiteral("DIAGNOSTIC 1|");
        // A short password is padded with zeros to four digits. The payment of 0 is filled with
        // the total, 2.50 x 2 = 5, before the command is written.
        QTest::newRow("one product, rest in cash")
            << "P Paine 1 2.50 2 | M 0 0" << 7 << ""
            << QStringList{head, "READ_STATUS ", "OPEN_FISCAL 1|0007|1|||", "SALE Paine|1|2.50|2|0||1|BUC|",
                           "PAYMENT 0|5|", "CLOSE_FISCAL "};
        // The '_' around the code become spaces in the test body and are trimmed away by the
        // driver. The field "I" appears only when there is a fiscal code.
        QTest::newRow("long password sent whole")
            << "P a 1 1 1 | M 0 1" << 12345678 << "_RO123_"
            << QStringList{head, "READ_STATUS ", "OPEN_FISCAL 1|12345678|1|I|RO123|", "SALE a|1|1|1|0||1|BUC|",
                           "PAYMENT 0|1|", "CLOSE_FISCAL "};
        // The line is 4.50 x 2 = 9 less 10 percent, or 8.10, and the subtotal discount of 1 leaves
        // 7.10 for the card. The "D 0 0" entry is a plain subtotal, sent with type 0 and an empty
        // value.
        QTest::newRow("discounts and subtotals")
            << "P a 1 4.5 2 2 10 3 kg | D 0 0 | D 4 1 | M 1 7.1" << 1 << ""
            << QStringList{head, "READ_STATUS ", "OPEN_FISCAL 1|0001|1|||", "SALE a|1|4.50|2|2|10|3|kg|",
                           "SUBTOTAL 1|1|0||", "SUBTOTAL 1|1|4|1|", "PAYMENT 1|7.10|", "CLOSE_FISCAL "};
        // The quantities go out as 0.001 and 1, and the payment is computed from these rounded
        // values: 0.01 + 10 = 10.01.
        QTest::newRow("quantities with three decimals")
            << "P a 1 10 0.0005 | P b 1 10 1.0004 | M 0 0" << 1 << ""
            << QStringList{head, "READ_STATUS ", "OPEN_FISCAL 1|0001|1|||", "SALE a|1|10|0.001|0||1|BUC|",
                           "SALE b|1|10|1|0||1|BUC|", "PAYMENT 0|10.01|", "CLOSE_FISCAL "};
        // With nothing to pay, a payment command with an empty amount is still sent ahead of the
        // closing one.
        QTest::newRow("zero total gets a technical payment")
            << "P a 1 10 1 2 100" << 1 << ""
            << QStringList{head, "READ_STATUS ", "OPEN_FISCAL 1|0001|1|||", "SALE a|1|10|1|2|100|1|BUC|",
                           "PAYMENT 0||", "CLOSE_FISCAL "};
        // Alignment 7 is out of range and falls back to 0. The ten letters at width 4 become lines
        // of 4, 4 and 2. The seven-digit barcode is dropped without stopping the receipt, while
        // the valid one is sent.
        QTest::newRow("texts and barcodes")
            << "P a 1 1 1 | T hello 7 | T abcdefghij 0 4 1 | B 1 1234567 | B 4 xyz 5 | M 0 0" << 1 << ""
            << QStringList{head, "READ_STATUS ", "OPEN_FISCAL 1|0001|1|||", "SALE a|1|1|1|0||1|BUC|",
                           "FISCAL_TEXT hello|0|0|0|0|0|", "FISCAL_TEXT abcd|0|0|0|0|0|",
                           "FISCAL_TEXT efgh|0|0|0|0|0|", "FISCAL_TEXT ij|0|0|0|0|0|", "BARCODE 4|xyz|5|",
                           "PAYMENT 0|1|", "CLOSE_FISCAL "};
        // Tabs separate the payload fields, so one left inside a name, VAT index, text or fiscal
        // code would shift all fields after it. Each is expected as a space instead, where an
        // unreplaced tab would show as an extra '|'.
        QTest::newRow("tab in free text")
            << "P a\tb 1\t 1 1 | T x\ty | M 0 0" << 1 << "RO\t1"
            << QStringList{head, "READ_STATUS ", "OPEN_FISCAL 1|0001|1|I|RO 1|", "SALE a b|1 |1|1|0||1|BUC|",
                           "FISCAL_TEXT x y|0|0|0|0|0|", "PAYMENT 0|1|", "CLOSE_FISCAL "};
    }

    void fiscalSequence()
    {
        QFETCH(QString, elements);
        QFETCH(int, password);
        QFETCH(QString, code);
        QFETCH(QStringList, commands);
        ReceiptBuilder builder;
        FiscalBill source = builder.fiscal(elements, 1, password, QString(code).replace(QLatin1Char('_'), QLatin1Char(' ')));
        Bill bill(source);
        DatecsRun run;
        run.driver.PrintFiscalBill(&bill, nullptr);
        QCOMPARE(run.sent(), commands);
        QVERIFY(!run.driver.m_status.hasErrors);
        // The run ends, on this driver without a device, in exactly one answer.
        QTRY_COMPARE(run.completed, 1);
        // Lets the event loop run a little longer, since a second answer could arrive after the
        // first has satisfied the wait above.
        QTest::qWait(20);
        QCOMPARE(run.completed, 1);
    }

    // Printing writes the corrected values back into the owned bill: the name is cut from 80 to 72
    // characters, the unit from 8 to 6, and the code is trimmed. The invalid alignment gives only
    // a warning, so the receipt goes on.
    void fiscalStoresNormalisedFields()
    {
        ReceiptBuilder builder;
        const QString name80 = QString(80, QLatin1Char('n'));
        Bill bill(builder.fiscal(QStringLiteral("P %1 1 1 1 0 0 1 ABCDEFGH | T abc 5 | M 0 0").arg(name80),
                                 1, 1, QStringLiteral("  RO1  ")));
        DatecsRun run;
        run.driver.PrintFiscalBill(&bill, nullptr);
        QCOMPARE(bill.fiscalCode, QStringLiteral("RO1"));
        QCOMPARE(bill.ownedItems[0]->fiscalItem->productName, QString(72, QLatin1Char('n')));
        QCOMPARE(bill.ownedItems[0]->fiscalItem->measuringUnit, QStringLiteral("ABCDEF"));
        QCOMPARE(bill.ownedItems[1]->fiscalText->lineWidth, 48);
        QCOMPARE(bill.ownedItems[1]->fiscalText->alignment, 0);
        QCOMPARE(run.driver.m_validationWarnings,
                 QStringList{"Alinierea pentru textul nefiscal de la linia 2 trebuie sa fie in intervalul 0 - 2 "
                             "inclusiv.Acesta va fi printat aliniat la stanga."});
    }

    void longTextUsesPrinterWidth()
    {
        ReceiptBuilder builder;
        const QString text(100, QLatin1Char('t'));
        Bill split(builder.fiscal(QStringLiteral("P a 1 1 1 | T %1 0 0 1 | M 0 0").arg(text)));
        DatecsRun run;
        run.driver.PrintFiscalBill(&split, nullptr);
        const QStringList sent = run.sent().filter(QStringLiteral("FISCAL_TEXT"));
        // 100 characters at width 48 make lines of 48, 48 and 4.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(2), QStringLiteral("FISCAL_TEXT tttt|0|0|0|0|0|"));
        Bill cut(builder.fiscal(QStringLiteral("P a 1 1 1 | T %1 | M 0 0").arg(text)));
        // A new run is needed, because a DatecsRun keeps the commands of its first printBegin
        // only.
        DatecsRun second;
        second.driver.PrintFiscalBill(&cut, nullptr);
        QCOMPARE(second.sent().filter(QStringLiteral("FISCAL_TEXT")),
                 QStringList{QStringLiteral("FISCAL_TEXT %1|0|0|0|0|0|").arg(QString(48, QLatin1Char('t')))});
    }

    void nonFiscalSequence_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("footer");
        QTest::addColumn<QStringList>("commands");
        // The flags are sent inverted: 0 when the header or footer is printed, 1 when it is left
        // out. A bill without elements is still opened and closed.
        QTest::newRow("empty") << "" << true << true
                               << QStringList{"DIAGNOSTIC 1|", "READ_STATUS ", "OPEN_NONFISCAL 0|", "CLOSE_NONFISCAL 0|"};
        // The text's alignment, 2, lands in the sixth field. The two-digit barcode fails its
        // check, and the product has neither text nor barcode, so neither of them leaves a
        // command.
        QTest::newRow("texts, barcodes, no header")
            << "T hi 2 | B 2 1234567890123 | B 2 12 | P a 1 1 1" << false << true
            << QStringList{"DIAGNOSTIC 1|", "READ_STATUS ", "OPEN_NONFISCAL 1|", "NONFISCAL_TEXT hi|0|0|0|0|2|0",
                           "BARCODE 2|1234567890123|", "CLOSE_NONFISCAL 0|"};
    }

    void nonFiscalSequence()
    {
        QFETCH(QString, elements);
        QFETCH(bool, header);
        QFETCH(bool, footer);
        QFETCH(QStringList, commands);
        ReceiptBuilder builder;
        NonFiscalBill source = builder.nonFiscal(elements);
        // Set before the owned copy is made, because the copy is what gets printed.
        source.printHeader = header;
        source.printFooter = footer;
        NonBill bill(source);
        DatecsRun run;
        run.driver.PrintNonFiscalBill(&bill);
        QCOMPARE(run.sent(), commands);
    }

    // Refused receipts queue nothing and still end through print() in one printCompleted.
    void refusedRuns_data()
    {
        QTest::addColumn<bool>("fiscal");
        QTest::addColumn<QString>("elements");
        QTest::addColumn<int>("user");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("fiscal operator") << true << "P a 1 1 1 | M 0 0" << 31
                                         << QStringList{"Codul operatorului trebuie sa fie in intervalul 1 - 30"};
        QTest::newRow("non-fiscal operator") << false << "T a" << 31
                                             << QStringList{"Codul operatorului trebuie sa fie in intervalul 1 - 30"};
        QTest::newRow("non-fiscal missing record") << false << "T a | N 3" << 1
                                                   << QStringList{"Linia 2 a bonului nu are datele elementului de tip 3."};
        QTest::newRow("fiscal missing record") << true << "P a 1 1 1 | N 4 | M 0 0" << 1
                                               << QStringList{"Linia 2 a bonului nu are datele elementului de tip 4."};
    }

    void refusedRuns()
    {
        QFETCH(bool, fiscal);
        QFETCH(QString, elements);
        QFETCH(int, user);
        QFETCH(QStringList, errors);
        ReceiptBuilder builder;
        DatecsRun run;
        // Planted messages show that a run starts by clearing what the driver still holds;
        // otherwise they would appear in the answer compared below.
        run.driver.m_validationWarnings << QStringLiteral("left from an earlier run");
        run.driver.m_status.errors << QStringLiteral("left from an earlier run");
        if (fiscal) {
            Bill bill(builder.fiscal(elements, user));
            run.driver.PrintFiscalBill(&bill, nullptr);
        } else {
            NonBill bill(builder.nonFiscal(elements, user));
            run.driver.PrintNonFiscalBill(&bill);
        }
        QVERIFY(run.sent().isEmpty());
        QVERIFY(!run.taken);
        // Compared without waiting, so a refused receipt must deliver its answer before the print
        // call returns.
        QCOMPARE(run.completed, 1);
        QCOMPARE(run.result.errors, errors);
        QVERIFY(run.result.hasErrors);
        QVERIFY(run.result.warnings.isEmpty());
        QVERIFY(run.driver.m_validationWarnings.isEmpty());
    }

    // The templates read the owned copy only: the producer's records may be gone before the receipt runs.
    void producerRecordsFreedBeforePrinting()
    {
        std::unique_ptr<Bill> bill;
        {
            // The builder and its records are destroyed at the end of this block, while the bill
            // lives on. Product, text, barcode and payment are all present, so a pointer merely
            // copied from any of them would dangle during printing.
            ReceiptBuilder builder;
            bill = std::make_unique<Bill>(builder.fiscal(QStringLiteral("P a 1 3 1 | T x | B 1 12345678 | M 0 0")));
        }
        DatecsRun run;
        run.driver.PrintFiscalBill(bill.get(), nullptr);
        QCOMPARE(run.sent().filter(QStringLiteral("PAYMENT")), QStringList{QStringLiteral("PAYMENT 0|3|")});
        QCOMPARE(run.sent().filter(QStringLiteral("BARCODE")), QStringList{QStringLiteral("BARCODE 1|12345678|")});
    }

    void nullItemInSourceIsRefused()
    {
        ReceiptBuilder builder;
        FiscalBill source = builder.fiscal(QStringLiteral("P a 1 1 1 | M 0 0"));
        source.items.insert(1, nullptr);
        Bill bill(source);
        DatecsRun run;
        run.driver.PrintFiscalBill(&bill, nullptr);
        QVERIFY(run.sent().isEmpty());
        // value(0) gives an empty string when there are no errors, so the comparison fails
        // normally instead of reading past the end of the list.
        QCOMPARE(run.driver.m_status.errors.value(0), QStringLiteral("Linia 2 a bonului lipseste."));
    }
};

// Runs the tests with a core application only, which still provides the event loop that the waits
// above need. The moc output is included after it because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestDatecsReceipt)
#include "tst_datecsreceipt.moc"

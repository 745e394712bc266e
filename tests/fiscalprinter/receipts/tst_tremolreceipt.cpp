/*
 * Runs receipts described by short element strings through the Tremol driver and checks what
 * validation reports and rewrites, which barcodes are accepted, and the exact commands sent.
 * TremolRun listens to the driver's signals: it copies the command list when a run begins and
 * records each completion. Accepted receipts must produce the expected list and finish once, also
 * without a device. Refused ones must never begin, yet still complete once with just their own
 * errors.
 */
#include "receiptbuilder.h"
#include "tremolreceipt.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;
using Bill = OwnedBill<FiscalBill>;
using NonBill = OwnedBill<NonFiscalBill>;

namespace {

// A driver without a device: the command list is read when the run takes its first command, so it is the
// whole list the receipt became.
struct TremolRun
{
    // The width of 48 shows in the fiscal texts below, which are split and right-aligned to it.
    Tremol driver{QStringLiteral("T1"), QOrvaneConnectionInfo::SerialConnectionInfo{}, 48, nullptr};
    QStringList commands;
    bool taken = false;
    int completed = 0;
    FPCommunicationStatus result;

    // The handlers capture this object, so a TremolRun must stay where it was built and not be
    // copied or moved.
    TremolRun()
    {
        QObject::connect(&driver, &Tremol::printBegin, &driver, [this] {
            // Keeps the first snapshot only; by a later printBegin the driver may already have
            // taken commands off its list.
            if (!taken)
                commands = render(driver.m_commands);
            taken = true;
        });
        QObject::connect(&driver, &Tremol::printCompleted, &driver, [this](FPCommunicationStatus status, QString, int) {
            // Counts completions instead of setting a flag, so that a run answering twice is
            // caught. The result holds the latest status.
            ++completed;
            result = status;
        });
    }

    // Each entry is a small map whose first pair is the command and its payload. A command without
    // payload is rendered with a trailing space, which is why the expected rows contain "PING "
    // and the like.
    static QStringList render(const QList<Tremol::CommandEntry>& list)
    {
        const QMetaEnum names = QMetaEnum::fromType<Tremol::Command>();
        QStringList out;
        for (const auto& entry : list)
            out << QStringLiteral("%1 %2").arg(QLatin1String(names.valueToKey(entry.begin().key())), entry.begin().value());
        return out;
    }

    // Falls back to the driver's current list while no run has begun; tests that depend on the
    // snapshot check the taken flag themselves.
    QStringList sent() const { return taken ? commands : render(driver.m_commands); }
};

} // namespace

class TestTremolReceipt : public QObject
{
    Q_OBJECT

private slots:
    // Sends the standard writable locations to Qt's test directories, so a run does not touch the
    // user's own settings or data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Operator and password are columns of their own because validation checks them along with the
    // elements. An empty "after" means the resulting bill is not compared.
    void validation_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("password");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("after");

        const QString overpaid = QStringLiteral("Totalul metodelor de plata depaseste valoarea bonului");
        // With nothing in the list there is one combined message; the rows with just a product or
        // just a payment get a separate message for the missing part.
        QTest::newRow("empty") << "" << 1 << 0
                               << QStringList{"Lista de elemente trebuie sa contina cel putin un produs si o metoda de plata"}
                               << "";
        QTest::newRow("operator and password")
            << "P a A 10 1 | M 0 10" << 21 << 10000
            << QStringList{"Codul operatorului trebuie sa fie in intervalul 1 - 20",
                           "Parola operatorului trebuie sa fie in intervalul 0 - 9999"}
            << "";
        // Validation reorders the bill itself: the payment ends up behind the product.
        QTest::newRow("payment before product") << "M 0 10 | P a A 10 1" << 1 << 0 << QStringList{} << "P 10 | M 0 10";
        // Filled in walking order the card would take the rest of 15: the device would charge 35 for a receipt of 20.
        QTest::newRow("card rest before cash")
            << "P a A 20 1 | T x | M 1 5 | M 0 15 | T y | M 1 0" << 1 << 0 << QStringList{}
            << "P 20 | T x | T y | M 1 5 | M 0 15";
        // The cash payment moves behind the card and takes what the card leaves, 20 - 5 = 15.
        QTest::newRow("rest of a part paid receipt")
            << "P a A 20 1 | M 0 0 | M 1 5" << 1 << 0 << QStringList{} << "P 20 | M 1 5 | M 0 15";
        QTest::newRow("cash merged") << "P a A 20 1 | M 0 5 | M 0 15" << 1 << 0 << QStringList{} << "P 20 | M 0 20";
        // Payment 1 may not exceed the total, whereas the payment checks further down pass 11 in
        // cash for a receipt of 10 without this error.
        QTest::newRow("card over total") << "P a A 20 1 | M 1 25" << 1 << 0 << QStringList{overpaid} << "";
        QTest::newRow("lower-case vat") << "P a b 20 1 | M 0 0" << 1 << 0 << QStringList{} << "";
        // The message shows 'F' for an index given as 'f', so the text is put in upper case before
        // it is checked.
        QTest::newRow("vat not known")
            << "P a 1 20 1 | P b f 1 1 | M 0 0" << 1 << 0
            << QStringList{"Indexul cotei de TVA '1' pentru produsul de la linia 1 trebuie sa fie una din valorile: A, B, C, D, E.",
                           "Indexul cotei de TVA 'F' pentru produsul de la linia 2 trebuie sa fie una din valorile: A, B, C, D, E."}
            << "";
        // The price is sent with its sign, so the device takes the line off the total.
        QTest::newRow("negative line counts against the total")
            << "P a A 20 1 | P b A -5 1 | M 1 15" << 1 << 0 << QStringList{} << "";
        // The total is 20 - 5 = 15. The card's 25 equals 20 + 5, so it would be accepted if the
        // line's sign were lost.
        QTest::newRow("negative line, card of 25 over the device's total of 15")
            << "P a A 20 1 | P b A -5 1 | M 1 25" << 1 << 0 << QStringList{overpaid} << "";
        // A discount of 100 percent is allowed here and brings the total to 0, but a payment is
        // still required.
        QTest::newRow("zero total is no exception")
            << "P a A 10 1 2 100" << 1 << 0
            << QStringList{"Lista de elemente trebuie sa contina cel putin o metoda de plata"} << "";
        QTest::newRow("no product") << "T x | M 0 5" << 1 << 0
                                    << QStringList{"Lista de elemente trebuie sa contina cel putin un produs"} << "";
        QTest::newRow("payment checks")
            << "P a A 10 1 | M 9 -1 | M 0 11" << 1 << 0
            << QStringList{"Indexul metodei de plata de la linia 2 trebuie sa fie in intervalul 0 - 8.",
                           "Valoarea metodei de plata de la linia 2 trebuie sa fie o valoare mai mare sau egala cu 0."}
            << "";
        // An unknown discount type does not stop the value check: 11 is also reported as more than
        // the 10 of the receipt. The overpaid error follows although the payment is 0.
        QTest::newRow("discount checks")
            << "P a A 10 1 | D 5 11 | D 2 101 | D 1 0 | M 0 0" << 1 << 0
            << QStringList{"Tipul discount-ului de la linia 2 trebuie sa fie in intervalul 0 - 4.",
                           "Valoarea discount-ului de la linia 2 trebuie sa fie o valoare mai mica sau egala cu 10.",
                           "Valoarea discount-ului de la linia 3 trebuie sa fie o valoare in inervalul 0.01 - 100.",
                           "Valoarea discount-ului de la linia 4 trebuie sa fie o valoare pozitiva.",
                           overpaid}
            << "";
        // The name is blank, and the quantity of 0 makes the line worth 0, so the amount of 1
        // exceeds its limit even though type 3 is a markup.
        QTest::newRow("product checks")
            << "P _ A 10 0 3 1 | M 0 1" << 1 << 0
            << QStringList{"Numele produsului de la linia 1 nu poate fi gol.",
                           "Cantitatea produsului de la linia 1 trebuie sa fie o valoare pozitiva.",
                           "Valoarea discount-ului pentru produsul de la linia 1 trebuie sa fie o valoare mai mica sau egala cu 0."}
            << "";
        QTest::newRow("unknown type and missing record")
            << "P a A 10 1 | X 9 | N 2 | M 0 0" << 1 << 0
            << QStringList{"Linia 3 a bonului nu are datele elementului de tip 2.",
                           "Tipul 9 pentru elementul de la linia 2 nu exista."}
            << "";
    }

    // Calls the validation alone. The bill is compared afterwards because reordering, merging and
    // filling the rest are done in place.
    void validation()
    {
        QFETCH(QString, elements);
        QFETCH(int, user);
        QFETCH(int, password);
        QFETCH(QStringList, errors);
        QFETCH(QString, after);
        ReceiptBuilder builder;
        Bill bill(builder.fiscal(elements, user, password));
        TremolRun run;
        run.driver.ValidateFiscalBill(&bill);
        QCOMPARE(run.driver.m_status.errors, errors);
        QCOMPARE(run.driver.m_status.hasErrors, !errors.isEmpty());
        if (!after.isEmpty())
            QCOMPARE(ReceiptBuilder::describe(bill), after);
    }

    // The upper-case index is written back to the bill, where later steps read it, and not just
    // used for the check.
    void vatStoredUpperCase()
    {
        ReceiptBuilder builder;
        Bill bill(builder.fiscal(QStringLiteral("P a b 20 1 | M 0 0")));
        TremolRun run;
        run.driver.ValidateFiscalBill(&bill);
        QCOMPARE(bill.ownedItems[0]->fiscalItem->vatId, QStringLiteral("B"));
    }

    // A rejected barcode gives warnings, not errors. Length and content are separate checks that
    // may share a text, so the same warning can appear twice.
    void barcodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("warnings");
        const QString even = QStringLiteral("Lungimea codului de bare de la pozitia 1 trebuie sa fie para. Acesta nu va fi imprimat");
        const QString itf = QStringLiteral("Codul de bare de la pozitia 1 trebuie sa contina intre 2 si 18 caractere inclusiv. Acesta nu va fi imprimat");
        const QString d11 = QStringLiteral("Codul de bare de la pozitia 1 trebuie sa contina cel putin 11 cifre. Acesta nu va fi imprimat");
        // Three digits are within 2 to 18, so only the rule of an even length is broken. Nineteen
        // digits break both rules, and "a1" has an even length but is not made of digits.
        QTest::newRow("itf three digits") << "B 5 123" << QStringList{even};
        QTest::newRow("itf nineteen digits") << "B 5 1234567890123456789" << QStringList{itf, even};
        QTest::newRow("itf letters") << "B 5 a1" << QStringList{itf};
        // Eleven leading digits are enough for this type; the letters after them are tolerated.
        QTest::newRow("upc digits then letters") << "B 0 12345678901abc" << QStringList{};
        QTest::newRow("upc short letters") << "B 1 12a" << QStringList{d11, d11};
        const QString d12 = QStringLiteral("Codul de bare de la pozitia 1 trebuie sa contina cel putin 12 cifre. Acesta nu va fi imprimat");
        QTest::newRow("ean13 short") << "B 2 12345678901" << QStringList{d12, d12};
        QTest::newRow("code39 ok") << "B 4 AB-12" << QStringList{};
        // Eleven characters are one too many and lower-case letters are not accepted, which gives
        // the shared message twice.
        QTest::newRow("code39 long lower")
            << "B 4 abcdefghijk"
            << QStringList{"Codul de bare de la pozitia 1 trebuie sa contina intre 3 si 10 caractere inclusiv. Acesta nu va fi imprimat",
                           "Codul de bare de la pozitia 1 trebuie sa contina intre 3 si 10 caractere inclusiv. Acesta nu va fi imprimat"};
        QTest::newRow("codabar") << "B 6 A12" << QStringList{};
        // Fifteen characters against a limit of 14 give a single warning.
        QTest::newRow("code93 too long")
            << "B 7 123456789012345"
            << QStringList{"Codul de bare de la pozitia 1 trebuie sa contina intre 1 si 14 caractere inclusiv. Acesta nu va fi imprimat"};
        QTest::newRow("code128 ok") << "B 8 abc" << QStringList{};
        QTest::newRow("type 9")
            << "B 9 123"
            << QStringList{"Tipul codului de bare de la pozitia 1 nu exista in lista de coduri acceptate. Acesta nu va fi imprimat"};
        QTest::newRow("blank")
            << "B 8 _"
            << QStringList{"Textul pentru codul de bare de la linia 1 nu poate fi gol. Acesta nu va fi imprimat"};
    }

    void barcodes()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, warnings);
        ReceiptBuilder builder;
        Bill bill(builder.fiscal(code));
        TremolRun run;
        // The first argument is the position quoted in the messages. The return value must be true
        // exactly when no warning was added.
        QCOMPARE(run.driver.ValidateBarCode(1, bill.ownedItems[0]->barCode), warnings.isEmpty());
        QCOMPARE(run.driver.m_validationWarnings, warnings);
    }

    // The capability column is the driver's stored barcode capability. With 0, a receipt holding a
    // barcode first asks for the model; with 1 it does not.
    void fiscalSequence_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<int>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("capability");
        QTest::addColumn<QStringList>("commands");
        const QString name5 = QStringLiteral("Paine") + QString(31, QLatin1Char(' '));
        const QString a36 = QStringLiteral("a") + QString(35, QLatin1Char(' '));
        // The name is padded to 36 characters and the password to 4. The payment of 0 is sent as
        // the full total, 2.50 * 2 = 5.
        QTest::newRow("one product, rest in cash")
            << "P Paine A 2.50 2 | M 0 0" << 5 << "" << 0
            << QStringList{"PING ", "READ_STATUS ", "OPEN_FISCAL_RECEIPT 1;5   ;0;0;2",
                           "REGISTER_SALE " + name5 + ";A;2.50*2", "PAYMENT 0;0;5;1", "CLOSE_FISCAL_RECEIPT "};
        // A client code is trimmed and appended to the opening command, whose field before it
        // changes from 2 to 3.
        QTest::newRow("client code trimmed")
            << "P a A 1 1 | M 0 1" << 1234 << "_12345678_" << 0
            << QStringList{"PING ", "READ_STATUS ", "OPEN_FISCAL_RECEIPT 1;1234;0;0;3;12345678",
                           "REGISTER_SALE " + a36 + ";A;1*1", "PAYMENT 0;0;1;1", "CLOSE_FISCAL_RECEIPT "};
        // The line is 4.50 * 2 = 9, less 10 percent 8.10, and the subtotal markup of 5 brings it
        // to 13.10, exactly what payment 1 pays. A discount element of type 0 sends a bare
        // subtotal.
        QTest::newRow("discounts and subtotals")
            << "P a A 4.5 2 2 10 | D 0 0 | D 3 5 | M 1 13.1" << 0 << "" << 0
            << QStringList{"PING ", "READ_STATUS ", "OPEN_FISCAL_RECEIPT 1;0   ;0;0;2",
                           "REGISTER_SALE " + a36 + ";A;4.50*2,-10", "SUBTOTAL 0;1", "SUBTOTAL 0;1:5",
                           "PAYMENT 1;0;13.10;1", "CLOSE_FISCAL_RECEIPT "};
        // Right alignment uses the driver's 48 columns: 43 spaces and 5 characters. The last text
        // brings its own width of 10, so centring leaves 2.5, taken as 3 spaces. A blank text
        // becomes a paper feed, and the semicolon, which separates fields, is replaced by a space.
        QTest::newRow("texts")
            << "P a A 1 1 | T hello 2 | T __ | T abc;d 1 10 | M 0 0" << 0 << "" << 1
            << QStringList{"PING ", "READ_STATUS ", "OPEN_FISCAL_RECEIPT 1;0   ;0;0;2", "REGISTER_SALE " + a36 + ";A;1*1",
                           "PRINT_TEXT " + QString(43, QLatin1Char(' ')) + "hello", "PAPER_FEED ",
                           "PRINT_TEXT    abc d", "PAYMENT 0;0;1;1", "CLOSE_FISCAL_RECEIPT "};
        // READ_MODEL comes before the receipt is opened. The barcode of type -1 is left out while
        // the rest of the receipt prints. For type 0 the length field stays 11 although 13 digits
        // are passed on.
        QTest::newRow("barcodes, model not known")
            << "P a A 1 1 | B 7 abc | B 0 1234567890123 | B -1 x | M 0 0" << 0 << "" << 0
            << QStringList{"PING ", "READ_MODEL ", "READ_STATUS ", "OPEN_FISCAL_RECEIPT 1;0   ;0;0;2",
                           "REGISTER_SALE " + a36 + ";A;1*1", "PRINT_BARCODE P;H;3;abc",
                           "PRINT_BARCODE P;0;11;1234567890123", "PAYMENT 0;0;1;1", "CLOSE_FISCAL_RECEIPT "};
        QTest::newRow("barcode, model known")
            << "P a A 1 1 | B 2 123456789012 | M 0 0" << 0 << "" << 1
            << QStringList{"PING ", "READ_STATUS ", "OPEN_FISCAL_RECEIPT 1;0   ;0;0;2", "REGISTER_SALE " + a36 + ";A;1*1",
                           "PRINT_BARCODE P;2;12;123456789012", "PAYMENT 0;0;1;1", "CLOSE_FISCAL_RECEIPT "};
        // A semicolon inside the name would be read as the end of the field, so it becomes a
        // space. The name still fills 36 characters: 3 and 33 blanks.
        QTest::newRow("separator in a name")
            << "P a;B A 1 1 | M 0 0" << 0 << "" << 0
            << QStringList{"PING ", "READ_STATUS ", "OPEN_FISCAL_RECEIPT 1;0   ;0;0;2",
                           "REGISTER_SALE a B" + QString(33, QLatin1Char(' ')) + ";A;1*1", "PAYMENT 0;0;1;1",
                           "CLOSE_FISCAL_RECEIPT "};
    }

    void fiscalSequence()
    {
        QFETCH(QString, elements);
        QFETCH(int, password);
        QFETCH(QString, code);
        QFETCH(int, capability);
        QFETCH(QStringList, commands);
        ReceiptBuilder builder;
        Bill bill(builder.fiscal(elements, 1, password, QString(code).replace(QLatin1Char('_'), QLatin1Char(' '))));
        TremolRun run;
        // Must be set before printing, because the template decides from it whether to ask for the
        // model.
        run.driver.m_barcodeCapability = capability;
        run.driver.PrintFiscalBill(&bill);
        QCOMPARE(run.sent(), commands);
        // Proves that the list compared above is the snapshot from printBegin, which has to fire
        // before the print call returns.
        QVERIFY(run.taken);
        // The run ends, on this driver without a device, in exactly one answer.
        QTRY_COMPARE(run.completed, 1);
        // Leaves time for a wrong second completion to arrive; without the wait the count could be
        // read too early.
        QTest::qWait(20);
        QCOMPARE(run.completed, 1);
    }

    // A name of 40 characters is cut to 36, and one with blanks around it is trimmed before
    // padding, so the padding stands only on the right. Both results are written back to the bill.
    void namesCutAndPadded()
    {
        ReceiptBuilder builder;
        Bill bill(builder.fiscal(QStringLiteral("P %1 A 1 1 | P _abcde_ A 1 1 | M 0 0").arg(QString(40, QLatin1Char('n')))));
        TremolRun run;
        run.driver.PrintFiscalBill(&bill);
        QCOMPARE(bill.ownedItems[0]->fiscalItem->productName, QString(36, QLatin1Char('n')));
        QCOMPARE(bill.ownedItems[1]->fiscalItem->productName, QStringLiteral("abcde") + QString(31, QLatin1Char(' ')));
    }

    // With splitting requested by the last field, 60 characters become 48 and 12 in two PRINT_TEXT
    // commands; none are lost.
    void splitFiscalText()
    {
        ReceiptBuilder builder;
        Bill bill(builder.fiscal(QStringLiteral("P a A 1 1 | T %1 0 0 1 | M 0 0").arg(QString(60, QLatin1Char('t')))));
        TremolRun run;
        run.driver.PrintFiscalBill(&bill);
        QCOMPARE(run.sent().filter(QStringLiteral("PRINT_TEXT")),
                 (QStringList{"PRINT_TEXT " + QString(48, QLatin1Char('t')), "PRINT_TEXT " + QString(12, QLatin1Char('t'))}));
    }

    void nonFiscalSequence_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<QStringList>("commands");
        // An empty non-fiscal receipt is not refused: it is opened and closed. The password is
        // sent here without the padding used for fiscal receipts.
        QTest::newRow("empty") << "" << QStringList{"PING ", "READ_STATUS ", "OPEN_NONFISCAL_RECEIPT 1;7",
                                                     "CLOSE_NONFISCAL_RECEIPT "};
        // Non-fiscal texts are aligned to 35 columns although the driver was built with 48: 15
        // spaces to centre 5 characters and 30 to place them at the right. An unknown alignment of
        // 9 prints at the left.
        QTest::newRow("centred, right, blank")
            << "T abcde 1 | T abcde 2 | T ___ | T x 9 | B 3 1234567"
            << QStringList{"PING ", "READ_MODEL ", "READ_STATUS ", "OPEN_NONFISCAL_RECEIPT 1;7",
                           "PRINT_TEXT " + QString(15, QLatin1Char(' ')) + "abcde",
                           "PRINT_TEXT " + QString(30, QLatin1Char(' ')) + "abcde", "PAPER_FEED ", "PRINT_TEXT x",
                           "PRINT_BARCODE P;3;7;1234567", "CLOSE_NONFISCAL_RECEIPT "};
    }

    void nonFiscalSequence()
    {
        QFETCH(QString, elements);
        QFETCH(QStringList, commands);
        ReceiptBuilder builder;
        // Operator 1 and password 7 are the two fields expected in OPEN_NONFISCAL_RECEIPT.
        NonBill bill(builder.nonFiscal(elements, 1, 7));
        TremolRun run;
        run.driver.PrintNonFiscalBill(&bill);
        QCOMPARE(run.sent(), commands);
    }

    // The error column holds the numeric code of the result: 0 where validation refuses the
    // receipt, 8 where a later check does.
    void refusedRuns_data()
    {
        QTest::addColumn<bool>("fiscal");
        QTest::addColumn<QString>("elements");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("capability");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("error");
        const QStringList s25{"Tiparirea codurilor de bare nu este suportata de profilurile Tremol S25/M20 din Tallomer. "
                              "Comanda CB nu a fost trimisa imprimantei."};
        const QStringList client{"Codul fiscal al clientului pentru Tremol trebuie sa aiba cel mult 15 caractere ASCII "
                                 "imprimabile, fara punct si virgula."};
        // Without a payment there are two errors: the missing payment itself and the totals that
        // do not match, 1 against 0.
        QTest::newRow("validation") << true << "P a A 1 1" << "" << 0
                                    << QStringList{"Lista de elemente trebuie sa contina cel putin o metoda de plata",
                                                  "Totalul produselor 1 nu coincide cu totalul metodelor de plata 0"}
                                    << 0;
        // Sixteen characters are one over the limit. The next two rows break the other rules for
        // the code: the field separator and a character outside ASCII.
        QTest::newRow("client code too long") << true << "P a A 1 1 | M 0 0" << "1234567890123456" << 0 << client << 8;
        QTest::newRow("client code separator") << true << "P a A 1 1 | M 0 0" << "RO;1" << 0 << client << 8;
        QTest::newRow("client code diacritic") << true << "P a A 1 1 | M 0 0" << "RȘ1" << 0 << client << 8;
        // When the first barcode has type -1 the whole receipt is refused, even though a valid one
        // follows. In the sequence test a -1 after usable barcodes is merely skipped.
        QTest::newRow("first barcode without type") << true << "P a A 1 1 | B -1 x | B 8 a | M 0 0" << "" << 0 << s25 << 8;
        QTest::newRow("non-fiscal first barcode without type") << false << "T a | B -1 x" << "" << 0 << s25 << 8;
        QTest::newRow("non-fiscal missing record") << false << "T a | N 4" << "" << 0
                                                   << QStringList{"Linia 2 a bonului nu are datele elementului de tip 4."} << 0;
        // The barcode itself is valid; the stored capability of 2 is what refuses the receipt.
        QTest::newRow("model cannot print barcodes")
            << false << "B 8 abc" << "" << 2
            << QStringList{"Nu s-a putut identifica modelul Tremol. Tiparirea codurilor de bare a fost oprita pentru a "
                           "evita raportarea falsa a operatiei ca reusita."}
            << 8;
    }

    // Refused receipts send nothing and still end through print() in exactly one printCompleted.
    void refusedRuns()
    {
        QFETCH(bool, fiscal);
        QFETCH(QString, elements);
        QFETCH(QString, code);
        QFETCH(int, capability);
        QFETCH(QStringList, errors);
        QFETCH(int, error);
        ReceiptBuilder builder;
        TremolRun run;
        run.driver.m_barcodeCapability = capability;
        // Planted so that the exact comparison of the errors fails if a refused receipt answers
        // with something left from before.
        run.driver.m_status.errors << QStringLiteral("left from an earlier run");
        if (fiscal) {
            Bill bill(builder.fiscal(elements, 1, 0, code));
            run.driver.PrintFiscalBill(&bill);
        } else {
            NonBill bill(builder.nonFiscal(elements));
            run.driver.PrintNonFiscalBill(&bill);
        }
        // The run never began, so no command can have been taken for sending.
        QVERIFY(!run.taken);
        // Checked without processing events: the refusal has to complete before the print call
        // returns.
        QCOMPARE(run.completed, 1);
        QCOMPARE(run.result.errors, errors);
        QVERIFY(run.result.hasErrors);
        QCOMPARE(int(run.result.error), error);
    }

    // A template's warnings come back with the finished run's result, also when the run fails on the link.
    void warningsReachTheResult()
    {
        ReceiptBuilder builder;
        NonBill bill(builder.nonFiscal(QStringLiteral("T a 5")));
        TremolRun run;
        // The old warning must be gone from the result, while the one about this receipt's
        // alignment of 5 must survive until the run has ended.
        run.driver.m_validationWarnings << QStringLiteral("left from an earlier run");
        run.driver.PrintNonFiscalBill(&bill);
        QTRY_COMPARE(run.completed, 1);
        QCOMPARE(run.result.warnings,
                 QStringList{"Alinierea pentru textul nefiscal de la linia 1 trebuie sa fie in intervalul 0 - 2 "
                             "inclusiv.Acesta va fi printat aliniat la stanga."});
        QVERIFY(run.result.hasWarnings);
    }

    // A refused receipt answers with its errors only, nothing of an earlier run.
    void refusedReceiptCarriesNothingEarlier()
    {
        ReceiptBuilder builder;
        // Holds two problems: operator 25 is an error and alignment 5 alone would give a warning.
        // The result must carry the error and no warnings at all.
        NonBill bill(builder.nonFiscal(QStringLiteral("T a 5"), 25));
        TremolRun run;
        run.driver.m_validationWarnings << QStringLiteral("left from an earlier run");
        run.driver.PrintNonFiscalBill(&bill);
        // The answer to a refusal is already there when the print call returns, so no waiting is
        // needed.
        QCOMPARE(run.completed, 1);
        QCOMPARE(run.result.errors, QStringList{"Codul operatorului trebuie sa fie in intervalul 1 - 20"});
        QVERIFY(run.result.warnings.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTremolReceipt)
#include "tst_tremolreceipt.moc"

/*
 * Feeds small FiscalNet order files through the parser and compares a text dump of the resulting
 * request with an expected string. Qt Test runs the data function first, which declares four
 * columns and fills them with named rows, then runs the test body once per row. A row supplies the
 * file name, a settings string, the raw bytes and the expected dump. The file name matters because
 * its prefix selects receipt, non-fiscal or display rules. Failures appear in the dump as ERR
 * lines, joined by newlines when several are collected.
 */
#include "orderdump.h"

#include <QtTest>

// Because this Q_OBJECT class is defined in a .cpp file, the moc output has to be included at the
// end of the same file, or the meta-object code is not linked.
class FiscalNetOrdersTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with orders() through the _data suffix, so renaming one means renaming
    // the other.
    void orders_data();
    void orders();
};

namespace {

// The four values are streamed in the order the columns are declared, and their types must match
// those columns. QByteArray(text) copies up to the first NUL, so a row can pass a pointer into a
// temporary but cannot contain embedded zero bytes.
void row(const char* name, const char* fileName, const char* settings, const char* text, const QString& expected)
{
    QTest::newRow(name) << QString::fromUtf8(fileName) << QString::fromUtf8(settings) << QByteArray(text)
                        << expected;
}

// Expected once per offending line, so rows with several bad lines join copies of it with a
// newline.
const QString kNonFiscal =
    QStringLiteral("ERR Nu se pot efectua operatiuni fiscale pe bonuri non-fiscale sau comanda nerecunoscuta");
const QString kDisplay =
    QStringLiteral("ERR Fisierul de tip display_ poate contine doar comenzi de afisare \"MD^Rand1^Rand2\"");
const QString kUnique = QStringLiteral("ERR Discountul se poate aplica unic doar pe un produs sau subtotal");
// Holds 66 characters: 30 digits, 26 lowercase letters and 10 uppercase ones. With splitting on,
// that gives pieces of 30, 30 and 6, which covers two full pieces and a short remainder.
const QString k65 = QStringLiteral("123456789012345678901234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");

} // namespace

void FiscalNetOrdersTest::orders_data()
{
    // Columns must exist before the first row is added, and the names and types here must agree
    // with the QFETCH calls in orders().
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    // Commands.
    row("empty", "a.txt", "", "", "ERR Eliminati randurile goale");
    row("x lower", "a.txt", "", "x^1^2", "REPORT 1");
    row("z", "a.txt", "", "Z^", "REPORT 2");
    row("ecr dep items vd", "a.txt", "", "ITEMS", "REPORT 5");
    row("ecr", "a.txt", "", "ECR", "REPORT 4");
    row("dep", "a.txt", "", "DEP", "REPORT 3");
    row("vd", "a.txt", "", "VD^", "VD");
    // The same command with the default type succeeds below, so the refusal depends on type=3
    // alone. In the accepted case the day-first dates come out as year-month-day.
    row("frp tremol", "a.txt", "type=3", "FRP^0^10-03-2025^18-03-2025",
        "ERR Comanda Raport Fiscal Periodic nu este suportata de brandul TREMOL");
    row("frp count", "a.txt", "", "FRP^0^10-03-2025", "ERR Comanda Raport Fiscal Periodic necesita 4 parametri. S-au primit 3");
    row("frp", "a.txt", "", "FRP^0^10-03-2025^18-03-2025", "FRP 0 2025-03-10 2025-03-18");
    // Cash amounts are taken as whole units, 1000 staying 1000, whereas receipt prices are divided
    // by 100. Cash out uses the same dump with a negative sign.
    row("cash in whole", "a.txt", "op=2,pw=3", "I^1000", "CASH 1000 '' 2/3");
    row("cash out", "a.txt", "", "O^1000", "CASH -1000 '' 1/0");
    // A trailing separator adds no parameter: "I^" counts as 1, just like the bare "o" in the next
    // row.
    row("cash in count", "a.txt", "", "I^", "ERR Comanda I are obligatoriu 2 parametri. S-au trimis 1 parametri.");
    row("cash out count", "a.txt", "", "o", "ERR Comanda O are obligatoriu 2 parametri. S-au trimis 1 parametri.");
    row("cash text", "a.txt", "", "I^zece", "ERR Valoarea \"zece\" de pe linia 1 nu este un număr valid.");
    row("wrong first", "a.txt", "", "P^1", "ERR Comanda Eronata. Bonul Fiscal poate incepe doar cu comenzile S si CF");
    // The prefix check is case sensitive, so NF_ falls through to the fiscal receipt rules
    // although command names are accepted in either case.
    row("upper nf prefix is not non-fiscal", "NF_bon.txt", "", "TL^a",
        "ERR Comanda Eronata. Bonul Fiscal poate incepe doar cu comenzile S si CF");

    // Fiscal receipts.
    row("product count 6", "a.txt", "", "S^Produs 1^2300^1000^1^1\nP^",
        "BF cf='' user=1/0\nP Produs 1|A|23|1|d0:0|dep1|BUC\nMP 0 0");
    // Seven fields mean a unit sits before the last two numbers. Price 10000 becomes 100, quantity
    // 200 becomes 0.2 because quantities are in thousandths, 2 maps to B and 3 to dep3.
    row("product with unit", "a.txt", "", "S^Produs 6^10000^200^Kg^2^3\nP^1^2000",
        "BF cf='' user=1/0\nP Produs 6|B|100|0.2|d0:0|dep3|Kg\nMP 1 20");
    // Empty fields are dropped before counting, so these seven fields are read as the six-field
    // form without a unit and BUC is used.
    row("empty field makes count 6", "a.txt", "", "S^Produs 1^2300^1000^1^^1\nP^",
        "BF cf='' user=1/0\nP Produs 1|A|23|1|d0:0|dep1|BUC\nMP 0 0");
    row("s count", "a.txt", "", "S^A^1^1^1", "ERR Comanda S are obligatoriu 6 parametri. S-au trimis 5 parametri.");
    row("s price comma", "a.txt", "", "S^A^23,00^1000^1^1", "ERR Valoarea \"23,00\" de pe linia 1 nu este un număr valid.");
    row("cf first and replaced", "a.txt", "", "CF^RO1\nS^A^100^1000^1^1\ncf^RO2\nP^",
        "BF cf='RO2' user=1/0\nP A|A|1|1|d0:0|dep1|BUC\nMP 0 0");
    row("cf count", "a.txt", "", "CF", "ERR Comanda CF are obligatoriu 2 parametri. S-au trimis 1 parametri.");
    // A text line between product and discount does not break the link: the 10 still lands on the
    // product, and the text follows it in the dump.
    row("text then discount on product", "a.txt", "", "S^A^2000^1000^1^1\nTL^Nota\nDP^1000\nP^",
        "BF cf='' user=1/0\nP A|A|20|1|d2:10|dep1|BUC\nT 'Nota' a0 s\nMP 0 0");
    // Covers the four adjustment commands, which give codes 4, 1 and 3 here and 2 for DP above.
    // Both percentages and values are divided by 100, so 150 becomes 1.5.
    row("product adjustments", "a.txt", "",
        "S^A^2000^1000^1^1\nDV^300\nS^B^2000^1000^1^1\nMP^500\nS^C^2000^1000^1^1\nmv^150\nP^",
        "BF cf='' user=1/0\nP A|A|20|1|d4:3|dep1|BUC\nP B|A|20|1|d1:5|dep1|BUC\nP C|A|20|1|d3:1.5|dep1|BUC\nMP 0 0");
    row("second discount collected", "a.txt", "", "S^A^2000^1000^1^1\nDP^1000\nDV^100\nP^", kUnique);
    row("discount count", "a.txt", "", "S^A^2000^1000^1^1\nDV", "ERR Comanda DV are obligatoriu 2 parametri. S-au trimis 1 parametri.");
    row("subtotal discount", "a.txt", "", "S^A^2000^1000^1^1\nST^\nDP^1000\nP^",
        "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nD 2 10\nMP 0 0");
    row("subtotal plain", "a.txt", "", "S^A^2000^1000^1^1\nST^\nP^",
        "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nD 0 0\nMP 0 0");
    // The subtotal is dumped ahead of its texts even though the discount is read after them, so it
    // cannot be emitted until the following lines have been examined.
    row("subtotal texts discount", "a.txt", "", "S^A^2000^1000^1^1\nST^\nTL^Unu\nTL^Doi\nDV^300\nP^",
        "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nD 4 3\nT 'Unu' a0 s\nT 'Doi' a0 s\nMP 0 0");
    row("subtotal texts plain", "a.txt", "", "S^A^2000^1000^1^1\nST^\nTL^Unu\nTL^Doi\nP^",
        "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nD 0 0\nT 'Unu' a0 s\nT 'Doi' a0 s\nMP 0 0");
    row("subtotal count", "a.txt", "", "S^A^2000^1000^1^1\nST^\nMP", "ERR Comanda MP are obligatoriu 2 parametri. S-au trimis 1 parametri.");
    row("payments", "a.txt", "", "S^A^5000^1000^1^1\nP^3^2300\nP^1^2300\nP^2",
        "ERR Metoda de plata cu indexul 3 este interisa");
    // An unknown index such as 9 maps to -1 instead of failing, unlike index 3 above. A missing
    // amount is dumped as 0.
    row("payment methods", "a.txt", "", "S^A^5000^1000^1^1\nP^2^2300\nP^9^100\nP^1",
        "BF cf='' user=1/0\nP A|A|50|1|d0:0|dep1|BUC\nMP 2 23\nMP -1 1\nMP 1 0");
    row("payment after rest", "a.txt", "", "S^A^5000^1000^1^1\nP^1\nTL^ok\nP^1^100", kRestPaymentRefused);
    // Since the empty field is dropped, 2300 is read as the method index and not as the amount,
    // giving -1 with amount 0.
    row("payment empty method field", "a.txt", "", "S^A^5000^1000^1^1\nP^^2300",
        "BF cf='' user=1/0\nP A|A|50|1|d0:0|dep1|BUC\nMP -1 0");
    // Turning the option off affects receipts with no payment line at all; an explicit "P^" still
    // gets the default method.
    row("p implicit with option off", "a.txt", "implicit=0", "S^A^5000^1000^1^1\nP^",
        "BF cf='' user=1/0\nP A|A|50|1|d0:0|dep1|BUC\nMP 0 0");
    row("p implicit none marked", "a.txt", "noDefault", "S^A^5000^1000^1^1\nP^",
        "BF cf='' user=1/0\nP A|A|50|1|d0:0|dep1|BUC\nMP -1 0");
    // Parsing continues after these errors, and once one is collected the dump holds errors in
    // place of the receipt.
    row("payment before product collected", "a.txt", "", "CF^RO1\nP^1\nX\nS^A^100^1000^1^1\nP^",
        "ERR Bonul trebuie sa aiba minim 1 produs\nERR Comanda nerecunoscuta X");
    // The reversal is expressed by negating the price, -20, while the quantity stays positive.
    row("storno", "a.txt", "", "S^A^2000^1000^1^1\nVS^A^2000^1000^Buc^1^1\nP^",
        "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nP A|A|-20|1|d0:0|dep1|Buc\nMP 0 0");
    row("storno first collected", "a.txt", "", "CF^RO1\nVS^A^2000^1000^Buc^1^1\nS^A^2000^1000^1^1\nP^",
        "ERR Nu se poate adauga un articol storno inainte de a se aduga produs");
    row("storno count", "a.txt", "", "S^A^2000^1000^1^1\nVS^A^2000^1000^1^1",
        "ERR Comanda VS are obligatoriu 7 parametri. S-au trimis 6 parametri.");
    row("barcodes", "a.txt", "", "CB^123456^3\nS^A^100^1000^1^1\nCB^999^2\nP^",
        "BF cf='' user=1/0\nCB 3 '123456' 7\nP A|A|1|1|d0:0|dep1|BUC\nCB 2 '999' 7\nMP 0 0");
    row("barcode count after product", "a.txt", "", "S^A^100^1000^1^1\nCB^999",
        "ERR Comanda CB are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    row("barcode tremol", "a.txt", "type=3", "S^A^100^1000^1^1\nCB^999^2\nP^",
        "BF cf='' user=1/0\nP A|A|1|1|d0:0|dep1|BUC\nCB -1 '999' 7\nMP 0 0");
    row("ds with collected", "a.txt", "", "S^A^100^1000^1^1\nP^1\nQQ\nDS^", 
        "ERR Comanda nerecunoscuta QQ\nERR Comanda FiscalNet DS nu este suportată.");
    row("discount in loop", "a.txt", "", "S^A^100^1000^1^1\nP^1^50\nDP^1000\nP^", kUnique);
    row("unknown lower kept", "a.txt", "", "S^A^100^1000^1^1\nxyz^1\nP^", "ERR Comanda nerecunoscuta xyz");
    // Blank lines are tolerated after products, texts, discounts and subtotals, but the next row
    // shows that one following a payment is an error.
    row("empty lines skipped after product", "a.txt", "", "S^A^100^1000^1^1\n\nTL^a\n\nDP^100\n\nST^\n\nTL^b\n\nP^",
        "BF cf='' user=1/0\nP A|A|1|1|d2:1|dep1|BUC\nT 'a' a0 s\nD 0 0\nT 'b' a0 s\nMP 0 0");
    row("empty line after payment", "a.txt", "", "S^A^100^1000^1^1\nP^1^50\n\nP^", "ERR Eliminati randurile goale");
    // With no payment line and the option on, the default method is appended with amount 0.
    row("ends after product text", "a.txt", "", "S^A^100^1000^1^1\nTL^Gata",
        "BF cf='' user=1/0\nP A|A|1|1|d0:0|dep1|BUC\nT 'Gata' a0 s\nMP 0 0");
    row("text with separator keeps first", "a.txt", "", "S^A^100^1000^1^1\nTL^Unu^Doi\nTL^",
        "BF cf='' user=1/0\nP A|A|1|1|d0:0|dep1|BUC\nT 'Unu' a0 s\nT ' ' a0 s\nMP 0 0");
    // The temporary byte array lives until the end of the full expression, and row() has copied
    // the text by then, so passing constData() is valid.
    row("split 65", "a.txt", "split=1", QByteArray("S^A^100^1000^1^1\nTL^" + k65.toUtf8()).constData(),
        "BF cf='' user=1/0\nP A|A|1|1|d0:0|dep1|BUC\nT '123456789012345678901234567890' a0 s\n"
        "T 'abcdefghijklmnopqrstuvwxyzABCD' a0 s\nT 'EFGHIJ' a0 s\nMP 0 0");
    row("no payment option off", "a.txt", "implicit=0", "S^A^100^1000^1^1",
        "ERR Optiunea \"Completează bonul cu metoda de plată implicită\" este dezactivată, iar bonul nu are o "
        "metodă de plată.");
    // The total is 10 + 5 = 15 and 12 is paid, so with fill=1 a second payment by the default
    // method is added, its amount left at 0.
    row("cash completes", "a.txt", "fill=1", "S^A^1000^1000^1^1\nS^B^500^1000^1^1\nP^1^1200",
        "BF cf='' user=1/0\nP A|A|10|1|d0:0|dep1|BUC\nP B|A|5|1|d0:0|dep1|BUC\nMP 1 12\nMP 0 0");

    // Non-fiscal and display files.
    row("nf", "nf_bon.txt", "op=7,pw=8", "\nTL^Voucher\nCB^123^3\nTL^",
        "BN header=1 footer=1 user=7/8\nT 'Voucher' a0 s\nCB 3 '123' 7\nT ' ' a0 s");
    row("nf empty", "nf_bon.txt", "", "", "BN header=1 footer=1 user=1/0");
    row("nf empty line later", "nf_bon.txt", "", "TL^a\n\nTL^b", "ERR Eliminati randurile goale");
    row("nf fiscal lines collected", "nf_bon.txt", "", "TL^a\nS^A^1^1^1^1\nTL^b\nS^B^1^1^1^1", kNonFiscal + "\n" + kNonFiscal);
    row("nf cb count", "nf_bon.txt", "", "CB^123", "ERR Comanda CB are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    // X and Y are reported separately, then MD adds its own error and ends the parse, so Q
    // produces nothing.
    row("display", "display_1.txt", "", "\nX\nY\nMD^a^b\nQ",
        kDisplay + "\n" + kDisplay + "\nERR Comanda FiscalNet MD pentru afișajul client nu este suportată.");
    // Unlike an empty non-fiscal file, an empty display file must still produce an error.
    row("display empty is answered", "display_1.txt", "", "", kDisplay);
    row("display one empty line", "display_1.txt", "", "\n", kDisplay);
}

void FiscalNetOrdersTest::orders()
{
    QFETCH(QString, fileName);
    QFETCH(QString, settings);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    // The separator comes first and the row's settings are appended after the comma, so a row can
    // leave them empty and get the defaults, such as user 1/0.
    const OrderContext context = formatContext(QStringLiteral("sep=^,") + settings);
    QCOMPARE(dumpRequest(parseText(QStringLiteral("fiscalNet"), text, context, fileName)), expected);
}

// Runs on a QCoreApplication, so the test needs no display server.
QTEST_GUILESS_MAIN(FiscalNetOrdersTest)
#include "tst_fiscalnetorders.moc"

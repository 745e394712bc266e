/*
 * Runs SuccessDRV order text through the parser and compares the resulting request, dumped as
 * text, with an exact string. Each row holds a name, settings, input and expected dump, and Qt
 * Test calls orders() once per row. A dump is a single command line, a BF or BN header followed by
 * its items in order, or ERR lines alone. The first field of an input line is the record number,
 * and it counts as a field in the parameter errors.
 */
#include "orderdump.h"

#include <QtTest>

class SuccessDrvOrdersTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds this data function by its name, the test's name plus _data, so the two slots
    // must be renamed together.
    void orders_data();
    void orders();
};

namespace {

// Expected when one product receives a second discount record.
const QString kUnique = QStringLiteral("ERR Discountul se poate aplica doar in mod UNIC pe produs sau subtotal");

} // namespace

void SuccessDrvOrdersTest::orders_data()
{
    // Must run before the first row, because Qt Test needs the columns to exist before data is
    // added to them.
    orderColumns();

    // Commands.
    orderRow("empty", "", "", "ERR Eliminati randurile goale");
    orderRow("x", "", "30", "REPORT 1");
    orderRow("x with separator", "", "30;", "REPORT 1");
    orderRow("ecr", "", "11;", "REPORT 4");
    orderRow("dep", "", "12;", "REPORT 3");
    orderRow("groups", "", "13;", "REPORT 5");
    orderRow("cancel", "", "14;", "VD");
    orderRow("z", "", "15;", "REPORT 2");
    // Field two gives the direction: 2 keeps the amount positive, 1 negates it, so 25;1;10 becomes
    // CASH -10. The operator pair comes from the settings, here 3/4, and is 1/0 when they name
    // none.
    orderRow("cash in", "op=3,pw=4", "25;2;10", "CASH 10 '' 3/4");
    orderRow("cash out", "", "25;1;10", "CASH -10 '' 1/0");
    orderRow("cash count", "", "25;2", "ERR Comanda 25 are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    orderRow("cash unknown direction answered", "", "25;3;10",
        "ERR Comanda 25 are o direcție necunoscută (3): folosiți 1 pentru extragere sau 2 pentru adăugare de numerar.");
    orderRow("cash amount text", "", "25;2;10,5", "ERR Valoarea \"10,5\" de pe linia 1 nu este un număr valid.");
    // Day, month and year are separate fields, so a full record has 8 fields. The mode 1 is dumped
    // as 1 and the mode 2 as 0.
    orderRow("interval detailed", "", "19;1;10;03;2025;18;03;2025", "FRP 1 2025-03-10 2025-03-18");
    orderRow("interval short", "", "19;2;10;03;2025;18;03;2025", "FRP 0 2025-03-10 2025-03-18");
    // Only three fields are given, yet the brand error is expected: the brand is checked before
    // the count.
    orderRow("interval tremol", "type=3", "19;1;10", "ERR Comanda Raport Fiscal Periodic nu este suportata de brandul TREMOL");
    orderRow("interval count", "", "19;1;10;03;2025;18;03",
        "ERR Comanda Raport Fiscal Periodic necesita 8 parametri. S-au primit 7");
    orderRow("unknown 4", "", "4;", "ERR Comanda nerecunoscuta4");
    orderRow("unknown 99", "", "99", "ERR Comanda nerecunoscuta99");

    // Non-fiscal receipts.
    orderRow("20 alone", "", "20;", "ERR Dupa comanda 20, comanda 21 este obligatorie");
    orderRow("20 then 2", "", "20;\n2;a", "ERR Dupa comanda 20, comanda 21 este obligatorie");
    // The style fields after the text change nothing in the dump. A bare 21 prints one space,
    // while 21 with a separator prints an empty text.
    orderRow("21 styles ignored", "op=5,pw=6", "21;Voucher;1;0;1;0;1\n21\n21;",
        "BN header=1 footer=1 user=5/6\nT 'Voucher' a0 s\nT ' ' a0 s\nT '' a0 s");
    // The text after 20 is not printed, and the trailing 9 of the barcode record does not replace
    // the size 7.
    orderRow("20 barcode then text", "", "20;x\n21;Felicitari!\n16;3;128591632954;9\n21;Felicitari!",
        "BN header=1 footer=1 user=1/0\nT 'Felicitari!' a0 s\nCB 3 '128591632954' 7\nT 'Felicitari!' a0 s");
    orderRow("16 count", "", "21;a\n16;3", "ERR Comanda 16 are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    orderRow("22 unknown", "", "21;a\n22;b", "ERR Comanda Nerecunoscuta22");
    orderRow("empty line by 21", "", "21;a\n\n21;b", "ERR Eliminati randurile goale");
    // The same empty line is reported with a different wording when record 20 opened the receipt
    // instead of 21.
    orderRow("empty line by 20", "", "20;\n21;a\n\n21;b", "ERR Elimina randurile goale");
    orderRow("barcode tremol", "type=3", "21;a\n16;3;123", "BN header=1 footer=1 user=1/0\nT 'a' a0 s\nCB -1 '123' 7");

    // Fiscal receipts.
    orderRow("product own discount", "", "0;1;2;0\n1;Produs 1;;1;2300;1000\n7;1;0;1000;0;0;1\n5;5000;1",
        "BF cf='' user=1/2\nP Produs 1|A|23|1|d2:10|dep1|BUC\nMP 1 50");
    // A first field that is no number opens a receipt just as 0 does, taking 1/2 as operator. With
    // no payment record, the default method is added as MP 0 0.
    orderRow("not a number opens receipt", "", "abc;1;2\n1;A;;1;100;1000",
        "BF cf='' user=1/2\nP A|A|1|1|d0:0|dep1|BUC\nMP 0 0");
    orderRow("0 count", "", "0;1", "ERR Comanda 0 are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    // The discount still belongs to the product although a text stands between them: it shows in
    // the P line as d3:1, where the 1 is the fifth field, 100, divided by 100.
    orderRow("text then discount", "", "0;1;1\n1;A;;1;2000;1000\n2;Nota\n7;0;0;0;100;1;1\n3",
        "BF cf='' user=1/1\nP A|A|20|1|d3:1|dep1|BUC\nT 'Nota' a0 s\nMP 0 0");
    // The 33-character text is split at 30 into two T lines. Neither these nor the barcode stop
    // the discount from reaching the product before them.
    orderRow("barcode and split text then discount", "split=1", "0;1;1\n1;A;;1;2000;1000\n16;3;123\n"
        "2;123456789012345678901234567890abc\n7;1;0;1000;0;0;1\n3",
        "BF cf='' user=1/1\nP A|A|20|1|d2:10|dep1|BUC\nCB 3 '123' 7\nT '123456789012345678901234567890' a0 s\n"
        "T 'abc' a0 s\nMP 0 0");
    orderRow("second own discount collected", "", "0;1;1\n1;A;;1;2000;1000\n7;0;0;0;100;1;1\n7;1;0;1000;0;0;1\n3", kUnique);
    // A 1 in the third field of record 7 makes it a subtotal discount, which gets its own D line
    // in input order: 5000 becomes 50. Record 3 then pays the rest, hence the closing MP 0 0.
    orderRow("subtotal discount after payment", "", "0;1;1\n1;A;;1;10000;1000\n5;1000;1\n7;1;1;5000;0;0;1\n3",
        "BF cf='' user=1/1\nP A|A|100|1|d0:0|dep1|BUC\nMP 1 10\nD 2 50\nMP 0 0");
    // Record 8 gives D 0 0. In the next record the 300 in the sixth field wins, giving kind 4 with
    // value 3, so the unreadable x in the fourth field raises no error.
    orderRow("subtotal discount eight fields", "", "0;1;1\n1;A;;1;10000;1000\n8\n7;1;1;x;0;300;1;z\n3",
        "BF cf='' user=1/1\nP A|A|100|1|d0:0|dep1|BUC\nD 0 0\nD 4 3\nMP 0 0");
    orderRow("record 7 count", "", "0;1;1\n1;A;;1;10000;1000\n7;1;0;1000;0;0",
        "ERR Comanda 7 are obligatoriu 7 parametri. S-au trimis 6 parametri.");
    orderRow("record 7 count elsewhere", "", "0;1;1\n1;A;;1;10000;1000\n8\n7;1;1;1000",
        "ERR Comanda 7 are obligatoriu 7 parametri. S-au trimis 4 parametri.");
    orderRow("ends with text after product", "", "0;1;1\n1;A;;1;100;1000\n2;Gata",
        "BF cf='' user=1/1\nP A|A|1|1|d0:0|dep1|BUC\nT 'Gata' a0 s\nMP 0 0");
    orderRow("product count", "", "0;1;1\n1;Produs 1;;1;2300", "ERR Comanda 1 are obligatoriu 6 parametri. S-au trimis 5 parametri.");
    orderRow("product extra field by 0", "", "0;1;1\n1;Produs 1;;1;2300;1000;",
        "BF cf='' user=1/1\nP Produs 1|A|23|1|d0:0|dep1|BUC\nMP 0 0");
    // Price is divided by 100 and quantity by 1000: 10000 and 200 become 100 and 0.2. VAT index 2
    // maps to B, the unknown index 9 to -1, and the unit keeps its letter case.
    orderRow("units", "", "0;1;1\n1;Produs 6;KG;2;10000;200\n1;B;kg;9;100;1000",
        "BF cf='' user=1/1\nP Produs 6|B|100|0.2|d0:0|dep1|KG\nP B|-1|1|1|d0:0|dep1|kg\nMP 0 0");
    orderRow("price digits run", "", "0;1;1\n1;A;;1;99999999999999999999;1000",
        "ERR Valoarea \"99999999999999999999\" de pe linia 2 nu este un număr valid.");
    // Reading goes on after the misplaced payment, so the later unknown record adds a second
    // error. The missing product is reported rather than method 3, which is forbidden in the row
    // "payment forbidden".
    orderRow("payment before product collected", "", "0;1;1\n5;200;3\n1;A;;1;100;1000\n22;x",
        "ERR Bonul trebuie sa aiba minim 1 produs\nERR Comanda nerecunoscuta22");
    // Both the payment and record 3 come before the product, so each adds the same error; the
    // product that follows does not cancel them.
    orderRow("payment before product at end", "", "0;1;1\n5;200;1\n3\n1;A;;1;100;1000",
        "ERR Bonul trebuie sa aiba minim 1 produs\nERR Bonul trebuie sa aiba minim 1 produs");
    // An empty amount means the rest of the total, so record 3 has nothing left to pay and is
    // refused.
    orderRow("rest then payment", "", "0;1;1\n1;A;;1;100;1000\n5;;1\n3", kRestPaymentRefused);
    orderRow("payment count", "", "0;1;1\n1;A;;1;100;1000\n5;100", "ERR Comanda 5 are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    orderRow("payment forbidden", "", "0;1;1\n1;A;;1;100;1000\n5;100;3", "ERR Metoda de plata cu indexul 3 este interisa");
    // With no method marked as default, the payment is still added but carries index -1.
    orderRow("default method none marked", "noDefault", "0;1;1\n1;A;;1;100;1000\n3",
        "BF cf='' user=1/1\nP A|A|1|1|d0:0|dep1|BUC\nMP -1 0");
    orderRow("refused records", "", "0;1;1\n1;A;;1;100;1000\n10;x", "ERR Comanda SuccessDRV 10 pentru afișajul extern nu este suportată.");
    orderRow("record 48", "", "0;1;1\n48;x", "ERR Comanda SuccessDRV 48 pentru afișajul client nu este suportată.");
    orderRow("record 14 by 0", "", "0;1;1\n14;", "ERR Comanda SuccessDRV 14 nu este validă în interiorul unui bon fiscal.");
    orderRow("second 0", "", "0;1;1\n0;1;1", "ERR Comanda nerecunoscuta0");
    orderRow("empty line between products", "", "0;1;1\n1;A;;1;100;1000\n\n1;B;;1;100;1000", "ERR Eliminati randurile goale");
    orderRow("no payment option off", "implicit=0", "0;1;1\n1;A;;1;100;1000",
        "ERR Optiunea \"Completează bonul cu metoda de plată implicită\" este dezactivată, iar bonul nu are o "
        "metodă de plată.");
    // The products total 15 and 12 is paid, so fill=1 adds MP 0 0 for the remaining 3.
    orderRow("cash completes", "fill=1", "0;1;1\n1;A;;1;1000;1000\n1;B;;1;500;1000\n5;1200;1",
        "BF cf='' user=1/1\nP A|A|10|1|d0:0|dep1|BUC\nP B|A|5|1|d0:0|dep1|BUC\nMP 1 12\nMP 0 0");

    // Receipts opened by a client record.
    orderRow("client data", "width=10",
        "40;Client Lung SRL;RO123;Str. Morii 7, Sibiu, Romania\n0\n1;A;;1;100;1000;Nota\n14;",
        "ERR Comanda nerecunoscuta14");
    // At width 10 the name is cut to its first 10 characters, while the address is split into
    // pieces of 10, 10 and 8. The bare 0 leaves the operator at 1/0 from the settings.
    orderRow("client lines", "width=10",
        "40;Client Lung SRL;RO123;Str. Morii 7, Sibiu, Romania\n0\n1;A;;1;100;1000;\n5;;1",
        "BF cf='RO123' user=1/0\nT 'Client Lun' a0 s\nT 'Str. Morii' a0 s\nT ' 7, Sibiu,' a0 s\nT ' Romania' a0 s\n"
        "T '' a0 s\nP A|A|1|1|d0:0|dep1|BUC\nMP 1 0");
    orderRow("client operator from 0", "", "40;C;RO1\n0;4;5\n1;A;;1;100;1000\n3",
        "BF cf='RO1' user=4/5\nT 'C' a0 s\nP A|A|1|1|d0:0|dep1|BUC\nMP 0 0");
    orderRow("client code empty", "", "40;C;;Adresa\n0;1;1", "ERR Codul fiscal este obligatoriu pentru comanda 40.");
    orderRow("client count", "", "40;C", "ERR Comanda 40 are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    // Record 40 only supplies client data; a 0 must come right after it to open the receipt.
    orderRow("client alone", "", "40;C;RO1", "ERR Dupa comanda 40, comanda 0 este obligatorie");
    orderRow("client then product", "", "40;C;RO1\n1;A;;1;100;1000", "ERR Dupa comanda 40, comanda 0 este obligatorie");
    orderRow("client subtotal six fields", "", "40;;RO1\n0;1;1\n1;A;;1;10000;1000\n5;1000;1\n7;1;1;1000;0;0",
        "BF cf='RO1' user=1/1\nP A|A|100|1|d0:0|dep1|BUC\nMP 1 10\nD 2 10");
    // Receipts opened by 40 accept record 7 with six fields. When a seventh is present, the sixth
    // is read too: 250 gives kind 4 with value 2.5 and overrides the 1000 in the fourth.
    orderRow("client subtotal seven fields", "", "40;;RO1\n0;1;1\n1;A;;1;10000;1000\n5;1000;1\n7;1;1;1000;0;250;1",
        "BF cf='RO1' user=1/1\nP A|A|100|1|d0:0|dep1|BUC\nMP 1 10\nD 4 2.5");
    orderRow("client subtotal count", "", "40;;RO1\n0;1;1\n1;A;;1;10000;1000\n8\n7;1;1;1000",
        "ERR Comanda 7 are obligatoriu 6 parametri. S-au trimis 4 parametri.");
}

void SuccessDrvOrdersTest::orders()
{
    // The names must match the columns of the data function. The comparison is exact, so spaces,
    // line order and the absence of a final newline all matter.
    QFETCH(QString, settings);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QCOMPARE(dumpRequest(parseText(QStringLiteral("succesDRV"), text, formatContext(settings))), expected);
}

// Starts a core application without a GUI. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(SuccessDrvOrdersTest)
#include "tst_successdrvorders.moc"

/*
 * Checks how order text in the fprint format turns into a request, with no printer or device
 * involved. A data row holds a settings string, the order text and the expected dump; orders()
 * parses the text in a context built from the settings and compares the dump as a whole string. In
 * the dumps BF and BN open a fiscal and a non-fiscal receipt, P is a product, D a subtotal or its
 * discount, T a text, MP a payment and ERR a refusal. The rows run from single commands through
 * fiscal receipts to non-fiscal ones.
 */
#include "orderdump.h"

#include <QtTest>

class FPrintOrdersTest : public QObject
{
    Q_OBJECT
private slots:
    void orders_data();
    void orders();
};

namespace {

const QString kBarcode = QStringLiteral("ERR Tipărirea codurilor de bare nu este suportată de profilurile Tremol "
                                        "S25/M20. Comanda CB nu a fost trimisă imprimantei.");
const QString kMisplacedC =
    QStringLiteral("ERR Comanda Eronata. Discountul se poate aplica in mod UNIC pe produs sau subtotal");

} // namespace

void FPrintOrdersTest::orders_data()
{
    orderColumns();

    // Commands.
    orderRow("empty", "", "", "ERR Eliminati randurile goale");
    // Without a kind, Z gives REPORT 2, the same as kind 1.
    orderRow("z alone", "", "Z", "REPORT 2");
    orderRow("z kind 0 is x", "", "Z;0", "REPORT 1");
    orderRow("z kind 1", "", "Z;1", "REPORT 2");
    // Text that is not a number reads as kind 0, so "abc" gives REPORT 1, while the number 2 is
    // refused.
    orderRow("z kind text is x", "", "Z;abc", "REPORT 1");
    orderRow("z kind 2", "", "Z;2", "ERR Tip Raport Necunoscut");
    // Z matches on its first letter, whereas FRP must match whole: "FRPX" below is an unknown
    // command.
    orderRow("zeta prefix", "", "Zeta", "REPORT 2");
    // The day-month-year dates of the order come out as year-month-day in the dump.
    orderRow("frp datecs", "", "FRP;1;10-03-2025;18-03-2025", "FRP 1 2025-03-10 2025-03-18");
    orderRow("frp tremol", "type=3", "FRP;1;10-03-2025;18-03-2025",
        "ERR Comanda Raport Fiscal Periodic nu este suportata de brandul TREMOL");
    orderRow("frp count", "", "FRP;1", "ERR Comanda Raport Fiscal Periodic necesita 4 parametri. S-au primit 2");
    orderRow("frp exact", "", "FRPX;1;1;1", "ERR Comanda NerecunoscutaFRPX");
    // "items" is a report of its own and must win over the one-letter match on I, which takes
    // "ITEM" as a cash command.
    orderRow("ecr dep items", "", "items", "REPORT 5");
    orderRow("ecr", "", "ECR", "REPORT 4");
    orderRow("dep", "", "DEP;1", "REPORT 3");
    orderRow("item is cash", "", "ITEM;1;10", "CASH -10 '' 1/0");
    orderRow("item short is cash count", "", "ITEM", "ERR Comanda I are obligatoriu 3 parametri. S-au trimis 1 parametri.");
    // The user pair 4/5 comes from the op and pw settings, as the line carries none. Direction 0
    // keeps the amount positive and 1 negates it.
    orderRow("cash in", "op=4,pw=5", "I;0;12.5", "CASH 12.5 '' 4/5");
    orderRow("cash in text direction", "", "I;x;3", "CASH 3 '' 1/0");
    orderRow("cash out", "", "I;1;10", "CASH -10 '' 1/0");
    orderRow("cash direction 2", "", "I;2;10", "ERR Tip Actiune Cash Necunoscuta");
    orderRow("cash amount comma", "", "I;0;10,5", "ERR Valoarea \"10,5\" de pe linia 1 nu este un număr valid.");
    orderRow("vd prefix", "", "VDX", "VD");
    orderRow("unknown first", "", "Q;1", "ERR Comanda NerecunoscutaQ");
    orderRow("cb first line", "", "CB;1;2", "ERR Comanda NerecunoscutaCB");

    // Fiscal receipts.
    orderRow("product and payment", "", "S;Paine;3.50;2;4;1\nT;1;7",
        "BF cf='' user=1/0\nP Paine|A|3.5|2|d0:0|dep4|BUC\nMP 1 7");
    // With six fields the last one is the VAT group; with seven it is the seventh, so 2 gives B
    // here and the 1 before it has no effect.
    orderRow("product seven fields", "", "S;Paine;3.50;2;4;1;2\nT",
        "BF cf='' user=1/0\nP Paine|B|3.5|2|d0:0|dep4|BUC\nMP 0 0");
    orderRow("empty fifth field", "", "S;Paine;3.50;2;4;;2\nT",
        "BF cf='' user=1/0\nP Paine|B|3.5|2|d0:0|dep4|BUC\nMP 0 0");
    orderRow("s count", "", "S;Paine;3.50;2;4", "ERR Comanda S are obligatoriu 6 parametri. S-au trimis 5 parametri.");
    orderRow("s price text", "", "S;Paine;3.5.0;2;4;1", "ERR Valoarea \"3.5.0\" de pe linia 1 nu este un număr valid.");
    // The dumped discount type is the kind plus one: 1 gives d2, 3 gives d4, and text, read as 0,
    // gives d1.
    orderRow("product discount", "", "S;A;20;1;1;1\nC;1;10\nT;0;50",
        "BF cf='' user=1/0\nP A|A|20|1|d2:10|dep1|BUC\nMP 0 50");
    orderRow("second c collected", "", "S;A;20;1;1;1\nC;1;10\nC;1;5\nT;0;50", kMisplacedC);
    // Texts between a product and its C line do not break the link: the discount still joins the
    // product and the texts follow it. A P line with several fields gives one text per field.
    orderRow("texts then discount", "", "S;A;20;1;1;1\nP;Unu\nP;Doi;Trei\nC;3;2.5\nT",
        "BF cf='' user=1/0\nP A|A|20|1|d4:2.5|dep1|BUC\nT 'Unu' a0 s\nT 'Doi' a0 s\nT 'Trei' a0 s\nMP 0 0");
    orderRow("c kind text gives 1", "", "S;A;20;1;1;1\nC;x;10\nT",
        "BF cf='' user=1/0\nP A|A|20|1|d1:10|dep1|BUC\nMP 0 0");
    orderRow("c count", "", "S;A;20;1;1;1\nC;1", "ERR Comanda C are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    // L directly after a product ends the order with its own message; elsewhere, as in the next
    // row, it is collected as an unknown code.
    orderRow("l after product", "", "S;A;20;1;1;1\nL;1", "ERR Comanda FPrint L nu este suportată.");
    orderRow("l elsewhere collected", "", "S;A;20;1;1;1\nT;0\nL;1", "ERR Comanda nerecunoscuta:L");
    orderRow("subtotal discount", "", "S;A;20;1;1;1\nT;4\nC;3;10\nT",
        "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nD 4 10\nMP 0 0");
    // The discount is put on the subtotal, which is dumped ahead of the texts that stood between
    // the two lines.
    orderRow("subtotal texts then discount", "", "S;A;20;1;1;1\nT;4\nP;Sub\nC;1;5\nT",
        "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nD 2 5\nT 'Sub' a0 s\nMP 0 0");
    orderRow("plain subtotal", "", "S;A;20;1;1;1\nT;4\nT;1;20",
        "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nD 0 0\nMP 1 20");
    // After T;0 has paid the rest, a further payment is refused, but a subtotal is still accepted.
    orderRow("rest then payment", "", "S;A;20;1;1;1\nT;0\nT;1;5", kRestPaymentRefused);
    orderRow("rest then subtotal", "", "S;A;20;1;1;1\nT;0\nT;4",
        "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nMP 0 0\nD 0 0");
    orderRow("t alone implicit", "", "S;A;20;1;1;1\nT", "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nMP 0 0");
    orderRow("t forbidden", "", "S;A;20;1;1;1\nT;3;5", "ERR Metoda de plata cu indexul 3 este interisa");
    // An index with no payment method becomes -1 and the receipt goes on, unlike index 3, which is
    // refused by name.
    orderRow("t unknown method", "", "S;A;20;1;1;1\nT;9;5", "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nMP -1 5");
    // The barcode refusal replaces the errors collected so far: X2 is missing from the answer.
    orderRow("cb alone even after collected", "", "S;A;20;1;1;1\nX2\ncb;1;2", kBarcode);
    orderRow("unknown codes collected", "", "S;A;20;1;1;1\nT;0\nX2\nQ;1",
        "ERR Comanda nerecunoscuta:X2\nERR Comanda nerecunoscuta:Q");
    // Other stopping errors are appended after the collected ones.
    orderRow("collected then stopping", "", "S;A;20;1;1;1\nT;0\nX2\nT;1;1",
        "ERR Comanda nerecunoscuta:X2\n" + kRestPaymentRefused);
    // An empty line is skipped right after a product but refused after a payment. A line of
    // separators is refused in both places.
    orderRow("empty after product skipped", "", "S;A;20;1;1;1\n\nT", "BF cf='' user=1/0\nP A|A|20|1|d0:0|dep1|BUC\nMP 0 0");
    orderRow("empty after payment", "", "S;A;20;1;1;1\nT;1;5\n\nT", "ERR Eliminati randurile goale");
    orderRow("separators after product", "", "S;A;20;1;1;1\n;;\nT", "ERR Eliminati randurile goale");
    orderRow("no payment option off", "implicit=0", "S;A;20;1;1;1",
        "ERR Optiunea \"Completează bonul cu metoda de plată implicită\" este dezactivată, iar bonul nu are o "
        "metodă de plată.");
    // The products come to 15 and the payment to 12, so a cash line with amount 0 is added for the
    // rest.
    orderRow("cash completes", "fill=1", "S;A;10;1;1;1\nS;B;5;1;1;1\nT;1;12",
        "BF cf='' user=1/0\nP A|A|10|1|d0:0|dep1|BUC\nP B|A|5|1|d0:0|dep1|BUC\nMP 1 12\nMP 0 0");
    // The forty characters of the order are cut to the first thirty.
    orderRow("cut 40", "", "S;A;1;1;1;1\nP;1234567890123456789012345678901234567890\nT",
        "BF cf='' user=1/0\nP A|A|1|1|d0:0|dep1|BUC\nT '123456789012345678901234567890' a0 s\nMP 0 0");
    orderRow("p alone blank", "", "S;A;1;1;1;1\nT\nP", "BF cf='' user=1/0\nP A|A|1|1|d0:0|dep1|BUC\nMP 0 0\nT ' ' a0 s");

    // Non-fiscal receipts.
    orderRow("y with text", "op=3,pw=4", "Y;Salut\nP;Unu;Doi\nP",
        "BN header=1 footer=1 user=3/4\nT 'Salut' a0 s\nT 'Unu' a0 s\nT 'Doi' a0 s\nT ' ' a0 s");
    orderRow("y alone", "", "Y", "BN header=1 footer=1 user=1/0\nT ' ' a0 s");
    // A non-fiscal receipt stops at an unknown code with its own message instead of collecting it.
    orderRow("y unknown", "", "Y;a\nQ;1", "ERR Comandă FPrint nerecunoscută: Q");
    orderRow("y barcode", "", "Y;a\nCb;1;2", kBarcode);
    orderRow("y empty line", "", "Y;a\n\nP;b", "ERR Eliminati randurile goale");
}

void FPrintOrdersTest::orders()
{
    QFETCH(QString, settings);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QCOMPARE(dumpRequest(parseText(QStringLiteral("fprint"), text, formatContext(settings))), expected);
}

QTEST_GUILESS_MAIN(FPrintOrdersTest)
#include "tst_fprintorders.moc"

/*
 * Checks how Tallomer order text is turned into a request, comparing a text dump of the result
 * with an exact string. The rows cover single commands, fiscal receipts opened by BF and
 * non-fiscal ones opened by BN, each with its own settings. The two receipt kinds treat empty
 * fields differently: BF lines drop them before positions are read, BN lines keep them in place. A
 * separate test builds raw bytes itself to check how the encoding is chosen.
 */
#include "orderdump.h"

#include <QtTest>

class TallomerOrdersTest : public QObject
{
    Q_OBJECT
private slots:
    // Supplies the rows for orders() through Qt Test's _data naming; encodings() takes no rows and
    // runs once.
    void orders_data();
    void orders();
    void encodings();
};

namespace {

// Holds 66 characters: 30 digits, 26 lower-case and 10 upper-case letters. At width 30 it splits
// into pieces of 30, 30 and 6.
const QString k65 = QStringLiteral("123456789012345678901234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");

} // namespace

void TallomerOrdersTest::orders_data()
{
    orderColumns();

    // First line and commands.
    orderRow("empty stream", "", "", "ERR Eliminati randurile goale din fisier");
    // The first line has no field left once the empty ones are dropped, and the valid X on the
    // second line is not tried.
    orderRow("separators only", "", ";;;\nX", "ERR Eliminati randurile goale din fisier");
    orderRow("x lower case", "", "x", "REPORT 1");
    orderRow("z with extra fields", "", "Z;1;2", "REPORT 2");
    orderRow("ecr", "", "ECR;9", "REPORT 4");
    orderRow("dep", "", "DEP", "REPORT 3");
    orderRow("items", "", "ITEMS", "REPORT 5");
    orderRow("vd", "", "VD;1", "VD");
    // The keyword is not trimmed, so " BF" is no opening record and ends in the same error as a
    // body code on the first line.
    orderRow("blank before keyword", "", " BF;1;1;1", "ERR Bonul trebuie deschis inainte de a se efectua operatiuni pe bon");
    orderRow("body code first", "", "P;Paine;1;1;1;0;0;1",
        "ERR Bonul trebuie deschis inainte de a se efectua operatiuni pe bon");
    orderRow("frp tremol", "type=3", "FRP;0;10-03-2025;18-03-2025",
        "ERR Comanda Raport Fiscal Periodic nu este suportata de brandul TREMOL");
    // The brand is checked before the field count, so a bare FRP reports the brand. An unknown
    // family, as in the next row, leaves the brand name empty and the message ends in a space.
    orderRow("frp partner short", "type=2", "FRP", "ERR Comanda Raport Fiscal Periodic nu este suportata de brandul PARTNER");
    orderRow("frp unknown family", "type=9", "FRP;0;10-03-2025;18-03-2025",
        "ERR Comanda Raport Fiscal Periodic nu este suportata de brandul ");
    orderRow("frp count", "", "FRP;1;10-03-2025",
        "ERR Comanda Raport Fiscal Periodic necesita 4 parametri. S-au primit 3");
    orderRow("frp detailed", "", "FRP;1;10-03-2025;18-03-2025", "FRP 1 2025-03-10 2025-03-18");
    // Dates are read as day-month-year. One in another order becomes an invalid date and is passed
    // on without an error, as is the mode 7.
    orderRow("frp bad date passes", "", "FRP;7;2025-03-10;18-03-2025", "FRP 7 invalid 2025-03-18");
    orderRow("add full", "", "ADD;12.50;Fond;3;4", "CASH 12.5 'Fond' 3/4");
    orderRow("add defaults", "op=5,pw=6", "ADD;5", "CASH 5 '' 5/6");
    orderRow("add negative takes out", "", "ADD;-5", "CASH -5 '' 1/0");
    orderRow("subtract", "", "SUBTRACT;5;Ridicare", "CASH -5 'Ridicare' 1/0");
    orderRow("substract", "", "substract;5", "CASH -5 '' 1/0");
    // SUBTRACT negates the amount whatever its sign, so -2.25 becomes a deposit of 2.25, just as a
    // negative ADD becomes a withdrawal.
    orderRow("subtract negative puts in", "", "SUBTRACT;-2.25", "CASH 2.25 '' 1/0");
    orderRow("add zero is the driver's", "", "ADD;0", "CASH 0 '' 1/0");
    orderRow("add count", "", "ADD", "ERR Comanda ADD are obligatoriu 2 parametri. S-au trimis 1 parametri.");
    // Both empty fields are dropped, leaving only the keyword, hence the count of 1. The message
    // uses the spelling SUBSTRACT even though the input was SUBTRACT; both spellings are accepted
    // as input.
    orderRow("subtract count", "", "SUBTRACT;;", "ERR Comanda SUBSTRACT are obligatoriu 2 parametri. S-au trimis 1 parametri.");
    // Amounts that do not read whole are refused instead of being cut or read as 0.
    orderRow("add comma", "", "ADD;12,50", "ERR Valoarea \"12,50\" de pe linia 1 nu este un număr valid.");
    orderRow("add text", "", "ADD;abc", "ERR Valoarea \"abc\" de pe linia 1 nu este un număr valid.");
    orderRow("add too large", "", "ADD;1000000000", "ERR Valoarea \"1000000000\" de pe linia 1 nu este un număr valid.");
    orderRow("add digit run", "", "ADD;99999999999999999999999",
        "ERR Valoarea \"99999999999999999999999\" de pe linia 1 nu este un număr valid.");
    orderRow("add long fraction", "", "ADD;1.0000000000000000001",
        "ERR Valoarea \"1.0000000000000000001\" de pe linia 1 nu este un număr valid.");

    // Fiscal receipts.
    orderRow("bf minimal", "", "BF;7;8;1\r\nP;Paine;1;3.50;2;0;0;1\r\nMP;0;10",
        "BF cf='' user=7/8\nP Paine|A|3.5|2|d0:0|dep1|BUC\nMP 0 10");
    orderRow("bf count", "", "BF;1", "ERR Comanda BF are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    orderRow("bf marker without code", "", "BF;1;1;1;I", "ERR Proprietatea \"Cod Fiscal\" este goala");
    // Unlike the keywords, the marker is case-sensitive: after a lower-case i the code is ignored
    // and cf stays empty.
    orderRow("bf lower marker", "", "BF;1;1;1;i;RO123\nP;A;1;1;1;0;0;1\nMP",
        "BF cf='' user=1/1\nP A|A|1|1|d0:0|dep1|BUC\nMP 0 0");
    // Fields after the fiscal code become text lines, placed ahead of the first product.
    orderRow("bf code and texts", "", "BF;1;1;1;I;RO123;Casa 2;Bine ati venit\nP;A;2;1;1;0;0;1\nMP;1;1",
        "BF cf='RO123' user=1/1\nT 'Casa 2' a0 s\nT 'Bine ati venit' a0 s\nP A|B|1|1|d0:0|dep1|BUC\nMP 1 1");
    orderRow("bf empty field moves marker", "", "BF;1;1;;I;RO123\nP;A;1;1;1;0;0;1\nMP",
        "BF cf='' user=1/1\nP A|A|1|1|d0:0|dep1|BUC\nMP 0 0");
    orderRow("bf empty body line", "", "BF;1;1;1\n\nP;A;1;1;1;0;0;1", "ERR Eliminati randurile goale");
    orderRow("p count", "", "BF;1;1;1\nP;Paine;1;3.50;2;0;0",
        "ERR Comanda P are obligatoriu 8 parametri. S-au trimis 7 parametri.");
    // Eight fields are written but the empty one is dropped, so the count sees 7.
    orderRow("p empty field inside", "", "BF;1;1;1\nP;Paine;1;3.50;;2;0;1",
        "ERR Comanda P are obligatoriu 8 parametri. S-au trimis 7 parametri.");
    // After the name come VAT, price, quantity, discount kind and value, department and an
    // optional unit. The first product's 9, 2, 10 and 3 therefore give -1, d2:10 and dep3; without
    // a unit, BUC is used.
    orderRow("p discount unit and unknown vat", "", "BF;1;1;1\nP;Mere;9;4.99;1.750;2;10;3;KG\nP;Montaj;1;45;1.5;4;2.5;1;Ore\nMP",
        "BF cf='' user=1/1\nP Mere|-1|4.99|1.75|d2:10|dep3|KG\nP Montaj|A|45|1.5|d4:2.5|dep1|Ore\nMP 0 0");
    orderRow("p blank unit", "", "BF;1;1;1\nP;A;1;1;1;0;0;1;  \nMP", "BF cf='' user=1/1\nP A|A|1|1|d0:0|dep1|BUC\nMP 0 0");
    orderRow("p price with comma", "", "BF;1;1;1\nP;A;1;3,50;1;0;0;1\nMP",
        "ERR Valoarea \"3,50\" de pe linia 2 nu este un număr valid.");
    orderRow("p quantity over long", "", "BF;1;1;1\nP;A;1;3;12345678901234567890;0;0;1\nMP",
        "ERR Valoarea \"12345678901234567890\" de pe linia 2 nu este un număr valid.");
    orderRow("mp before product", "", "BF;1;1;1\nMP;0;5", "ERR Bonul trebuie sa aiba minim 1 produs");
    // A payment without a value covers the rest, and the text line in between does not lift the
    // ban on further payments.
    orderRow("mp after rest", "", "BF;1;1;1\nP;A;1;1;1;0;0;1\nMP;0\nTN;ok\nMP;1;5",
        "ERR Nu se mai pot adauga plati dupa o plata fara valoare ce completeza bonul cu restul de plata");
    orderRow("mp rest then text", "", "BF;1;1;1\nP;A;1;1;1;0;0;1\nMP;1\nTN;Multumim",
        "BF cf='' user=1/1\nP A|A|1|1|d0:0|dep1|BUC\nMP 1 0\nT 'Multumim' a0 s");
    // An unknown method index is passed on as -1, whereas index 3 in the next row is known but
    // forbidden and fails the receipt.
    orderRow("mp unknown value", "", "BF;1;1;1\nP;A;1;1;1;0;0;1\nMP;7;1", "BF cf='' user=1/1\nP A|A|1|1|d0:0|dep1|BUC\nMP -1 1");
    orderRow("mp forbidden", "", "BF;1;1;1\nP;A;1;1;1;0;0;1\nMP;3;1", "ERR Metoda de plata cu indexul 3 este interisa");
    orderRow("mp amount text", "", "BF;1;1;1\nP;A;1;1;1;0;0;1\nMP;1;1e5",
        "ERR Valoarea \"1e5\" de pe linia 3 nu este un număr valid.");
    orderRow("no payment default", "", "BF;1;1;1\nP;A;1;1;1;0;0;1", "BF cf='' user=1/1\nP A|A|1|1|d0:0|dep1|BUC\nMP 0 0");
    orderRow("no payment option off", "implicit=0", "BF;1;1;1\nP;A;1;1;1;0;0;1",
        "ERR Optiunea \"Completează bonul cu metoda de plată implicită\" este dezactivată, iar bonul nu are o "
        "metodă de plată.");
    // The automatically added payment obeys the same ban as a written one.
    orderRow("no payment default forbidden", "forbidDefault", "BF;1;1;1\nP;A;1;1;1;0;0;1",
        "ERR Metoda de plata cu indexul 0 este interisa");
    // Only MP and D records insist on an earlier product; a receipt with just a text is accepted
    // and gets the default payment.
    orderRow("no product still sent", "", "BF;1;1;1\nTN;x", "BF cf='' user=1/1\nT 'x' a0 s\nMP 0 0");
    orderRow("d count", "", "BF;1;1;1\nP;A;1;1;1;0;0;1\nD;2", "ERR Comanda D are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    orderRow("d before product", "", "BF;1;1;1\nD;2;10", "ERR Bonul trebuie sa aiba minim 1 produs");
    // ST is accepted before any product and dumps as D 0 0, like the later lower-case one. The
    // barcode size is 7 unless a fourth field sets it, here to 5.
    orderRow("d st and cb", "", "BF;1;1;1\nST\nP;A;1;10;1;0;0;1\nD;2;10\nst\nCB;3;5941234567894\nCB;2;123;5\nMP;0;20",
        "BF cf='' user=1/1\nD 0 0\nP A|A|10|1|d0:0|dep1|BUC\nD 2 10\nD 0 0\nCB 3 '5941234567894' 7\nCB 2 '123' 5\n"
        "MP 0 20");
    orderRow("d value text", "", "BF;1;1;1\nP;A;1;10;1;0;0;1\nD;2;zece", "ERR Valoarea \"zece\" de pe linia 3 nu este un număr valid.");
    orderRow("cb count", "", "BF;1;1;1\nCB;3", "ERR Comanda CB are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    orderRow("cb tremol", "type=3", "BF;1;1;1\nP;A;1;1;1;0;0;1\nCB;3;123", "BF cf='' user=1/1\nP A|A|1|1|d0:0|dep1|BUC\nCB -1 '123' 7\nMP 0 0");
    // The fields after the text switch b, i, h and u, and the last one sets the alignment. There
    // -2 counts as 2, and 5 is out of range and falls back to 0. With empty fields dropped, both
    // TN and TN; print one space.
    orderRow("tn styles", "", "BF;1;1;1\nTN;Bold;1;0;1;0;1\nTN;Right;0;1;0;1;-2\nTN;Five;0;0;0;0;5\nTN\nTN;",
        "BF cf='' user=1/1\nT 'Bold' a1 bhs\nT 'Right' a2 ius\nT 'Five' a0 s\nT ' ' a0 s\nT ' ' a0 s\nMP 0 0");
    // The empty text is dropped, so the 1 meant as a style moves into its place and is printed.
    orderRow("tn empty text moves style", "", "BF;1;1;1\nTN;;1", "BF cf='' user=1/1\nT '1' a0 s\nMP 0 0");
    orderRow("unknown body code skipped", "", "BF;1;1;1\nXYZ;1\nP;A;1;1;1;0;0;1\nMP",
        "BF cf='' user=1/1\nP A|A|1|1|d0:0|dep1|BUC\nMP 0 0");
    // The first fault ends the reading, so the bad MP line at the end adds no second error.
    orderRow("fault stops reading", "", "BF;1;1;1\nP;x\nP;A;1;1;1;0;0;1\nMP;9;x",
        "ERR Comanda P are obligatoriu 8 parametri. S-au trimis 2 parametri.");
    // The total is 10 + 5 = 15 and 12 is paid, so a rest payment with the default method is added.
    orderRow("cash completes difference", "fill=1", "BF;1;1;1\nP;A;1;10;1;0;0;1\nP;B;1;5;1;0;0;1\nMP;1;12",
        "BF cf='' user=1/1\nP A|A|10|1|d0:0|dep1|BUC\nP B|A|5|1|d0:0|dep1|BUC\nMP 1 12\nMP 0 0");
    // With another separator set, the semicolon is an ordinary character and stays in the product
    // name.
    orderRow("other separator", "sep=|", "BF|1|1|1\nP|A;B|1|1|1|0|0|1\nMP",
        "BF cf='' user=1/1\nP A;B|A|1|1|d0:0|dep1|BUC\nMP 0 0");
    orderRow("split 65", "split=1", QByteArray("BF;1;1;1\nTN;" + k65.toUtf8() + "").constData(),
        "BF cf='' user=1/1\nT '123456789012345678901234567890' a0 s\nT 'abcdefghijklmnopqrstuvwxyzABCD' a0 s\n"
        "T 'EFGHIJ' a0 s\nMP 0 0");
    // Without splitting, the text is cut to its first 30 characters and the rest is lost; the
    // style field after it still applies.
    orderRow("cut 65", "", QByteArray("BF;1;1;1\nTN;" + k65.toUtf8() + ";1").constData(),
        "BF cf='' user=1/1\nT '123456789012345678901234567890' a0 bs\nMP 0 0");
    // A text that exactly fills the width must not produce an empty second line.
    orderRow("exactly 30", "split=1", "BF;1;1;1\nTN;123456789012345678901234567890",
        "BF cf='' user=1/1\nT '123456789012345678901234567890' a0 s\nMP 0 0");
    // A width below 1 counts as 1, so splitting still advances by one character; in the next row
    // the same floor cuts the text to its first letter.
    orderRow("width zero splits by one", "split=1,width=0", "BF;1;1;1\nTN;abc",
        "BF cf='' user=1/1\nT 'a' a0 s\nT 'b' a0 s\nT 'c' a0 s\nMP 0 0");
    orderRow("width negative cuts to one", "width=-4", "BF;1;1;1\nTN;abc", "BF cf='' user=1/1\nT 'a' a0 s\nMP 0 0");

    // Non-fiscal receipts keep empty fields.
    orderRow("bn", "op=4,pw=9", "BN;1;0\nTN;Voucher;1\n\nCB;3;123\nXX;1\nTN;;1\nTN\nTN;",
        "BN header=1 footer=0 user=4/9\nT 'Voucher' a0 bs\nCB 3 '123' 7\nT '' a0 bs\nT ' ' a0 s\nT '' a0 s");
    // A flag that is no number reads as 0, and any other non-zero number, here 2, as 1.
    orderRow("bn flags from text", "", "BN;x;2\nTN;a", "BN header=0 footer=1 user=1/0\nT 'a' a0 s");
    orderRow("bn count", "", "BN;1", "ERR Comanda BN are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    // Unknown codes are skipped, but a receipt with no recognised line at all is refused.
    orderRow("bn nothing known", "", "BN;1;1\nXX\n", "ERR Bon Neficsal Invalid. Nici o comanda recunoscuta.");
    orderRow("bn cb count", "", "BN;1;1\nCB;3", "ERR Comanda CB are obligatoriu 3 parametri. S-au trimis 2 parametri.");
    // Empty fields are kept here, so the count is met with an empty code, and the empty size reads
    // as 0 instead of the default 7.
    orderRow("bn cb empty size field", "", "BN;1;1\nCB;3;;", "BN header=1 footer=1 user=1/0\nCB 3 '' 0");
}

void TallomerOrdersTest::orders()
{
    // Settings become the format context, so one row's options cannot leak into the next.
    QFETCH(QString, settings);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QCOMPARE(dumpRequest(parseText(QStringLiteral("tallomer"), text, formatContext(settings))), expected);
}

// The caller hands over the bytes as read: a byte-order mark decides the encoding, otherwise UTF-8.
void TallomerOrdersTest::encodings()
{
    const QString text = QStringLiteral("BN;1;1\nTN;Mulțumim");
    // These two bytes are the UTF-16 little-endian mark, so the loop below must write the low byte
    // first: "ț", U+021B, becomes 1B 02. Appending single characters also keeps the zero high
    // bytes of the ASCII letters.
    QByteArray utf16("\xff\xfe", 2);
    for (QChar c : text)
        utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    QCOMPARE(dumpRequest(parseText(QStringLiteral("tallomer"), utf16, formatContext())),
             QStringLiteral("BN header=1 footer=1 user=1/0\nT 'Mulțumim' a0 s"));
    // "ț" in code page 1250 is no UTF-8: the reader shows the replacement character, it does not guess.
    QCOMPARE(dumpRequest(parseText(QStringLiteral("tallomer"), QByteArray("BN;1;1\nTN;Mul\xfeumim"), formatContext())),
             QStringLiteral("BN header=1 footer=1 user=1/0\nT 'Mul\ufffdumim' a0 s"));
}

QTEST_GUILESS_MAIN(TallomerOrdersTest)
#include "tst_tallomerorders.moc"

/*
 * Parses small orders in the tallomer, fprint, fiscalNet and succesDRV formats and compares the
 * dumped request, with no printer or device involved. Both data-driven tests go through parsed(),
 * which builds a context from the settings string and hands over the file name, since fiscalNet
 * reads the name as well. messages() parses its order twice, first with no catalogue and then with
 * the English one installed, so a row holds two expected answers. orders() parses once and checks
 * a complete request, where the same kinds of dump lines come out of four different notations.
 */
#include "orderdump.h"

#include <languageswitcher.h>

#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

// What the four line formats have in common, side by side: the message of every line with too few fields,
// the empty-line, number and separator messages, in Romanian and with the English catalogue installed,
// and the whole request of a complete order of each format.
class LineFormatsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void messages_data();
    void messages();
    void orders_data();
    void orders();

private:
    // Loaded once in initTestCase() and installed only around the second parse of a row, so the
    // other parses give Romanian texts.
    QTranslator m_english;
};

namespace {

const char* const kTallomer = "tallomer";
const char* const kFPrint = "fprint";
const char* const kFiscalNet = "fiscalNet";
// The key is spelled with a single "s" in the middle, as in the file type given to the printer;
// the constant is not.
const char* const kSuccessDrv = "succesDRV";
// A name without a prefix, so fiscalNet reads the order as a normal one. Its non-fiscal rows pass
// "nf_bon.txt" instead.
const char* const kOrder = "bon.txt";

void columns()
{
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("romanian");
    QTest::addColumn<QString>("english");
}

// english nullptr: the answer passes through no catalogue and stays Romanian in every language.
void row(const char* name, const char* fileType, const char* fileName, const char* settings, const char* text,
         const char* romanian, const char* english = nullptr)
{
    // The expected texts hold Romanian letters, hence fromUtf8. The order itself stays raw bytes,
    // as it would be read from a file.
    QTest::newRow(name) << QString::fromUtf8(fileType) << QString::fromUtf8(fileName) << QString::fromUtf8(settings)
                        << QByteArray(text) << QString::fromUtf8(romanian)
                        << QString::fromUtf8(english ? english : romanian);
}

// The shared path of both tests: settings to context, text to request, request to string. An error
// comes out of the same dump as an ERR line, so failures and receipts are compared alike.
QString parsed(const QString& fileType, const QString& fileName, const QString& settings, const QByteArray& text)
{
    return dumpRequest(parseText(fileType, text, formatContext(settings), fileName));
}

} // namespace

void LineFormatsTest::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so the English column is never
    // compared against an empty catalogue.
    QVERIFY(m_english.load(LanguageSwitcher::catalogueFor(QStringLiteral("en"))));
}

void LineFormatsTest::messages_data()
{
    columns();

    // Every line that has fewer fields than its code needs, one row per place that checks it.
    row("tallomer ADD", kTallomer, kOrder, "", "ADD",
        "ERR Comanda ADD are obligatoriu 2 parametri. S-au trimis 1 parametri.",
        "ERR Command ADD takes exactly 2 parameters. 1 parameters were sent.");
    // SUBTRACT is accepted as a command, but the message names it SUBSTRACT. The cash row in
    // orders_data() uses that second spelling, so both have to stay.
    row("tallomer SUBTRACT", kTallomer, kOrder, "", "SUBTRACT",
        "ERR Comanda SUBSTRACT are obligatoriu 2 parametri. S-au trimis 1 parametri.",
        "ERR Command SUBSTRACT takes exactly 2 parameters. 1 parameters were sent.");
    // BF is counted without its empty fields: "BF;1;;" splits into four, of which BF and 1 remain,
    // so the message says 2.
    row("tallomer BF drops empty fields", kTallomer, kOrder, "", "BF;1;;",
        "ERR Comanda BF are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command BF takes exactly 3 parameters. 2 parameters were sent.");
    row("tallomer P", kTallomer, kOrder, "", "BF;1;1;1\nP;A;1;1",
        "ERR Comanda P are obligatoriu 8 parametri. S-au trimis 4 parametri.",
        "ERR Command P takes exactly 8 parameters. 4 parameters were sent.");
    row("tallomer D", kTallomer, kOrder, "", "BF;1;1;1\nP;A;1;1;1;0;0;1\nD;2",
        "ERR Comanda D are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command D takes exactly 3 parameters. 2 parameters were sent.");
    row("tallomer CB in BF", kTallomer, kOrder, "", "BF;1;1;1\nCB;3",
        "ERR Comanda CB are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command CB takes exactly 3 parameters. 2 parameters were sent.");
    row("tallomer BN", kTallomer, kOrder, "", "BN",
        "ERR Comanda BN are obligatoriu 3 parametri. S-au trimis 1 parametri.",
        "ERR Command BN takes exactly 3 parameters. 1 parameters were sent.");
    // Here the empty field counts: "CB;" is two fields, not one. The rule differs from BF above,
    // so the two checks cannot share one way of splitting.
    row("tallomer CB in BN keeps empty fields", kTallomer, kOrder, "", "BN;1;1\nCB;",
        "ERR Comanda CB are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command CB takes exactly 3 parameters. 2 parameters were sent.");
    row("fprint S first", kFPrint, kOrder, "", "S;A;1;1",
        "ERR Comanda S are obligatoriu 6 parametri. S-au trimis 4 parametri.",
        "ERR Command S takes exactly 6 parameters. 4 parameters were sent.");
    // A first S line and a later one are checked in different places, which is why both have a
    // row.
    row("fprint S later", kFPrint, kOrder, "", "S;A;1;1;1;1\nS;B;1",
        "ERR Comanda S are obligatoriu 6 parametri. S-au trimis 3 parametri.",
        "ERR Command S takes exactly 6 parameters. 3 parameters were sent.");
    // C is checked in three places: right after a product, after the product's texts and after a
    // subtotal. The three rows expect the same message from each.
    row("fprint C after product", kFPrint, kOrder, "", "S;A;20;1;1;1\nC;1",
        "ERR Comanda C are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command C takes exactly 3 parameters. 2 parameters were sent.");
    row("fprint C after texts", kFPrint, kOrder, "", "S;A;20;1;1;1\nP;a\nC",
        "ERR Comanda C are obligatoriu 3 parametri. S-au trimis 1 parametri.",
        "ERR Command C takes exactly 3 parameters. 1 parameters were sent.");
    row("fprint C after subtotal", kFPrint, kOrder, "", "S;A;20;1;1;1\nT;4\nC;2",
        "ERR Comanda C are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command C takes exactly 3 parameters. 2 parameters were sent.");
    row("fprint I", kFPrint, kOrder, "", "I;0",
        "ERR Comanda I are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command I takes exactly 3 parameters. 2 parameters were sent.");
    row("fiscalnet I", kFiscalNet, kOrder, "sep=^", "I",
        "ERR Comanda I are obligatoriu 2 parametri. S-au trimis 1 parametri.",
        "ERR Command I takes exactly 2 parameters. 1 parameters were sent.");
    // The code is matched in any letter case and reported in capitals. The trailing separator adds
    // no field, so "o^" counts as one.
    row("fiscalnet O", kFiscalNet, kOrder, "sep=^", "o^",
        "ERR Comanda O are obligatoriu 2 parametri. S-au trimis 1 parametri.",
        "ERR Command O takes exactly 2 parameters. 1 parameters were sent.");
    row("fiscalnet S first", kFiscalNet, kOrder, "sep=^", "S^A^1^1",
        "ERR Comanda S are obligatoriu 6 parametri. S-au trimis 4 parametri.",
        "ERR Command S takes exactly 6 parameters. 4 parameters were sent.");
    // CF opens the receipt here, so S is read as a later line and not as the first one.
    row("fiscalnet S later", kFiscalNet, kOrder, "sep=^", "CF^RO1\nS^A",
        "ERR Comanda S are obligatoriu 6 parametri. S-au trimis 2 parametri.",
        "ERR Command S takes exactly 6 parameters. 2 parameters were sent.");
    // VS always needs its seventh field, while S is content with six: "VS^A^1^1^1^1" counts six
    // and is refused.
    row("fiscalnet VS", kFiscalNet, kOrder, "sep=^", "S^A^1^1^1^1\nVS^A^1^1^1^1",
        "ERR Comanda VS are obligatoriu 7 parametri. S-au trimis 6 parametri.",
        "ERR Command VS takes exactly 7 parameters. 6 parameters were sent.");
    row("fiscalnet CF first", kFiscalNet, kOrder, "sep=^", "CF",
        "ERR Comanda CF are obligatoriu 2 parametri. S-au trimis 1 parametri.",
        "ERR Command CF takes exactly 2 parameters. 1 parameters were sent.");
    row("fiscalnet CB first", kFiscalNet, kOrder, "sep=^", "CB^123",
        "ERR Comanda CB are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command CB takes exactly 3 parameters. 2 parameters were sent.");
    // The text line between the product and CB makes the reader look further ahead, and a fault
    // found there must give the same message as one directly after the product.
    row("fiscalnet CB after product text", kFiscalNet, kOrder, "sep=^", "S^A^1^1^1^1\nTL^a\nCB^1",
        "ERR Comanda CB are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command CB takes exactly 3 parameters. 2 parameters were sent.");
    row("fiscalnet CB non-fiscal", kFiscalNet, "nf_bon.txt", "sep=^", "TL^a\nCB^1",
        "ERR Comanda CB are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command CB takes exactly 3 parameters. 2 parameters were sent.");
    row("fiscalnet DP after product", kFiscalNet, kOrder, "sep=^", "S^A^1^1^1^1\nDP",
        "ERR Comanda DP are obligatoriu 2 parametri. S-au trimis 1 parametri.",
        "ERR Command DP takes exactly 2 parameters. 1 parameters were sent.");
    row("fiscalnet DV after product text", kFiscalNet, kOrder, "sep=^", "S^A^1^1^1^1\nTL^a\ndv",
        "ERR Comanda DV are obligatoriu 2 parametri. S-au trimis 1 parametri.",
        "ERR Command DV takes exactly 2 parameters. 1 parameters were sent.");
    row("fiscalnet MP after subtotal", kFiscalNet, kOrder, "sep=^", "S^A^1^1^1^1\nST^\nMP",
        "ERR Comanda MP are obligatoriu 2 parametri. S-au trimis 1 parametri.",
        "ERR Command MP takes exactly 2 parameters. 1 parameters were sent.");
    // Subtotal adjustments can also stand behind a text. "MV^" counts as one field because its
    // empty second one is dropped.
    row("fiscalnet MV after subtotal text", kFiscalNet, kOrder, "sep=^", "S^A^1^1^1^1\nST^\nTL^a\nMV^",
        "ERR Comanda MV are obligatoriu 2 parametri. S-au trimis 1 parametri.",
        "ERR Command MV takes exactly 2 parameters. 1 parameters were sent.");
    // Unlike fiscalNet, this format counts a trailing empty field: "25;" is two.
    row("successdrv 25 keeps empty fields", kSuccessDrv, kOrder, "", "25;",
        "ERR Comanda 25 are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command 25 takes exactly 3 parameters. 2 parameters were sent.");
    row("successdrv 16 non-fiscal", kSuccessDrv, kOrder, "", "21;a\n16;1",
        "ERR Comanda 16 are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command 16 takes exactly 3 parameters. 2 parameters were sent.");
    row("successdrv 40", kSuccessDrv, kOrder, "", "40;C",
        "ERR Comanda 40 are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command 40 takes exactly 3 parameters. 2 parameters were sent.");
    row("successdrv 0", kSuccessDrv, kOrder, "", "0;1",
        "ERR Comanda 0 are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command 0 takes exactly 3 parameters. 2 parameters were sent.");
    // The empty unit field counts, so "1;A;;1" is four fields of the six needed.
    row("successdrv 1", kSuccessDrv, kOrder, "", "0;1;1\n1;A;;1",
        "ERR Comanda 1 are obligatoriu 6 parametri. S-au trimis 4 parametri.",
        "ERR Command 1 takes exactly 6 parameters. 4 parameters were sent.");
    row("successdrv 16 after product", kSuccessDrv, kOrder, "", "0;1;1\n1;A;;1;100;1000\n16;1",
        "ERR Comanda 16 are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command 16 takes exactly 3 parameters. 2 parameters were sent.");
    row("successdrv 7 after product", kSuccessDrv, kOrder, "", "0;1;1\n1;A;;1;100;1000\n7;1;0",
        "ERR Comanda 7 are obligatoriu 7 parametri. S-au trimis 3 parametri.",
        "ERR Command 7 takes exactly 7 parameters. 3 parameters were sent.");
    // A receipt opened by 40 still needs seven fields for a 7 that follows a product.
    row("successdrv 7 after product by 40", kSuccessDrv, kOrder, "", "40;C;RO1\n0\n1;A;;1;100;1000\n7;1;0;1000;0;0",
        "ERR Comanda 7 are obligatoriu 7 parametri. S-au trimis 6 parametri.",
        "ERR Command 7 takes exactly 7 parameters. 6 parameters were sent.");
    row("successdrv 7 elsewhere", kSuccessDrv, kOrder, "", "0;1;1\n8\n7;1;1",
        "ERR Comanda 7 are obligatoriu 7 parametri. S-au trimis 3 parametri.",
        "ERR Command 7 takes exactly 7 parameters. 3 parameters were sent.");
    // Away from a product, a receipt opened by 40 needs six fields for 7, where one opened by 0
    // needs seven. The complete order "successdrv receipt by 40" relies on this shorter form.
    row("successdrv 7 elsewhere by 40", kSuccessDrv, kOrder, "", "40;C;RO1\n0\n8\n7;1;1",
        "ERR Comanda 7 are obligatoriu 6 parametri. S-au trimis 3 parametri.",
        "ERR Command 7 takes exactly 6 parameters. 3 parameters were sent.");
    row("successdrv 5", kSuccessDrv, kOrder, "", "0;1;1\n1;A;;1;100;1000\n5;100",
        "ERR Comanda 5 are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command 5 takes exactly 3 parameters. 2 parameters were sent.");
    row("successdrv 16 in receipt", kSuccessDrv, kOrder, "", "0;1;1\n16;3",
        "ERR Comanda 16 are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command 16 takes exactly 3 parameters. 2 parameters were sent.");

    // A count fault after collected faults ends the order with all of them, in line order.
    row("fprint collected then count", kFPrint, kOrder, "", "S;A;20;1;1;1\nX2\nS;B",
        "ERR Comanda nerecunoscuta:X2\nERR Comanda S are obligatoriu 6 parametri. S-au trimis 2 parametri.",
        "ERR Comanda nerecunoscuta:X2\nERR Command S takes exactly 6 parameters. 2 parameters were sent.");
    // The unknown code QQ is collected and reading goes on, until the short CF line ends the
    // order. Collected messages are not translated, so the English answer mixes both languages.
    row("fiscalnet collected then count", kFiscalNet, kOrder, "sep=^", "S^A^1^1^1^1\nQQ\nCF",
        "ERR Comanda nerecunoscuta QQ\nERR Comanda CF are obligatoriu 2 parametri. S-au trimis 1 parametri.",
        "ERR Comanda nerecunoscuta QQ\nERR Command CF takes exactly 2 parameters. 1 parameters were sent.");
    // The first 5 comes before a product, which is collected as a fault; the second 5 has too few
    // fields and stops the reading.
    row("successdrv collected then count", kSuccessDrv, kOrder, "", "0;1;1\n5;200;1\n5;1",
        "ERR Bonul trebuie sa aiba minim 1 produs\nERR Comanda 5 are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Bonul trebuie sa aiba minim 1 produs\nERR Command 5 takes exactly 3 parameters. 2 parameters were sent.");
    // This format stops at its first fault: the good product and the bad payment after "P;x" leave
    // no trace in the answer.
    row("tallomer fault stops reading", kTallomer, kOrder, "", "BF;1;1;1\nP;x\nP;A;1;1;1;0;0;1\nMP;9;x",
        "ERR Comanda P are obligatoriu 8 parametri. S-au trimis 2 parametri.",
        "ERR Command P takes exactly 8 parameters. 2 parameters were sent.");

    // Other separators: matched as text, a longer one included.
    row("tallomer bar separator", kTallomer, kOrder, "sep=|", "BF|1|1|1\nP|A;B|1",
        "ERR Comanda P are obligatoriu 8 parametri. S-au trimis 3 parametri.",
        "ERR Command P takes exactly 8 parameters. 3 parameters were sent.");
    // With ";;" as separator, "ADD;;;5" splits into "ADD" and ";5". The leftover semicolon stays
    // in the value, so the number is refused and quoted with it.
    row("tallomer double separator", kTallomer, kOrder, "sep=;;", "ADD;;;5",
        "ERR Valoarea \";5\" de pe linia 1 nu este un număr valid.",
        "ERR The value \";5\" on line 1 is not a valid number.");
    // The semicolon is ordinary text once the separator is "^": "A;B" is one field, which makes
    // four in all.
    row("fprint caret separator", kFPrint, kOrder, "sep=^", "S^A;B^1^1",
        "ERR Comanda S are obligatoriu 6 parametri. S-au trimis 4 parametri.",
        "ERR Command S takes exactly 6 parameters. 4 parameters were sent.");
    row("fiscalnet semicolon separator", kFiscalNet, kOrder, "sep=;", "S;A^B;1",
        "ERR Comanda S are obligatoriu 6 parametri. S-au trimis 3 parametri.",
        "ERR Command S takes exactly 6 parameters. 3 parameters were sent.");
    // "1;2;3" stays a single field here, so the line has two.
    row("successdrv caret separator", kSuccessDrv, kOrder, "sep=^", "25^1;2;3",
        "ERR Comanda 25 are obligatoriu 3 parametri. S-au trimis 2 parametri.",
        "ERR Command 25 takes exactly 3 parameters. 2 parameters were sent.");

    // Empty lines and lines of separators only.
    row("tallomer empty", kTallomer, kOrder, "", "", "ERR Eliminati randurile goale din fisier");
    // The first line decides: reading ends there and the unknown X is not reported.
    row("tallomer separators first", kTallomer, kOrder, "", ";;;\nX", "ERR Eliminati randurile goale din fisier");
    row("tallomer empty in BF", kTallomer, kOrder, "", "BF;1;1;1\n\nP;A;1;1;1;0;0;1", "ERR Eliminati randurile goale");
    row("tallomer separators in BF", kTallomer, kOrder, "", "BF;1;1;1\n;;\n", "ERR Eliminati randurile goale");
    // The fprint message for an empty first line goes through the catalogue. The same words after
    // a payment, after a product or in a non-fiscal receipt do not, so those rows have no English
    // text.
    row("fprint empty", kFPrint, kOrder, "", "", "ERR Eliminati randurile goale", "ERR Remove the empty lines");
    row("fprint separators first", kFPrint, kOrder, "", ";;", "ERR Eliminati randurile goale",
        "ERR Remove the empty lines");
    // An empty line right after a fprint product would be skipped; after a payment it is an error.
    row("fprint empty after payment", kFPrint, kOrder, "", "S;A;20;1;1;1\nT;1;5\n\nT", "ERR Eliminati randurile goale");
    row("fprint separators after product", kFPrint, kOrder, "", "S;A;20;1;1;1\n;;\nT", "ERR Eliminati randurile goale");
    row("fprint empty in non-fiscal", kFPrint, kOrder, "", "Y;a\n\nP;b", "ERR Eliminati randurile goale");
    row("fiscalnet empty", kFiscalNet, kOrder, "sep=^", "", "ERR Eliminati randurile goale");
    row("fiscalnet separators first", kFiscalNet, kOrder, "sep=^", "^^", "ERR Eliminati randurile goale");
    row("fiscalnet empty after payment", kFiscalNet, kOrder, "sep=^", "S^A^1^1^1^1\nP^1^50\n\nP^",
        "ERR Eliminati randurile goale");
    // The leading empty line is not the fault, since the non-fiscal order in orders_data() starts
    // with one as well. The error comes from the empty line between the two texts.
    row("fiscalnet empty in non-fiscal", kFiscalNet, "nf_bon.txt", "sep=^", "\nTL^a\n\nTL^b",
        "ERR Eliminati randurile goale");
    row("successdrv empty", kSuccessDrv, kOrder, "", "", "ERR Eliminati randurile goale");
    // Here an empty line after a product is refused, where fprint would skip it.
    row("successdrv empty after product", kSuccessDrv, kOrder, "", "0;1;1\n1;A;;1;100;1000\n\n1;B;;1;100;1000",
        "ERR Eliminati randurile goale");
    // After 20 the wording is "Elimina", not "Eliminati". The answers are compared exactly, so the
    // two must not be merged.
    row("successdrv empty after 20", kSuccessDrv, kOrder, "", "20;\n21;a\n\n21;b", "ERR Elimina randurile goale");
    // The first field of ";;" is empty and reads as code 0. A second 0 inside an open receipt is
    // not a known command, hence this message instead of the one about empty lines.
    row("successdrv separators are code 0", kSuccessDrv, kOrder, "", "0;1;1\n;;", "ERR Comanda nerecunoscuta");

    // Numbers that do not read whole name their line, a look-ahead line included.
    row("tallomer price", kTallomer, kOrder, "", "BF;1;1;1\nP;A;1;3,50;1;0;0;1",
        "ERR Valoarea \"3,50\" de pe linia 2 nu este un număr valid.",
        "ERR The value \"3,50\" on line 2 is not a valid number.");
    row("fprint discount after text", kFPrint, kOrder, "", "S;A;20;1;1;1\nP;a\nC;1;1,5",
        "ERR Valoarea \"1,5\" de pe linia 3 nu este un număr valid.",
        "ERR The value \"1,5\" on line 3 is not a valid number.");
    row("fprint payment", kFPrint, kOrder, "", "S;A;20;1;1;1\nT;1;x",
        "ERR Valoarea \"x\" de pe linia 2 nu este un număr valid.",
        "ERR The value \"x\" on line 2 is not a valid number.");
    row("fiscalnet discount after text", kFiscalNet, kOrder, "sep=^", "S^A^100^1000^1^1\nTL^a\nDP^10,5",
        "ERR Valoarea \"10,5\" de pe linia 3 nu este un număr valid.",
        "ERR The value \"10,5\" on line 3 is not a valid number.");
    row("fiscalnet subtotal discount", kFiscalNet, kOrder, "sep=^", "S^A^100^1000^1^1\nST^\n\nTL^a\nDV^x",
        "ERR Valoarea \"x\" de pe linia 5 nu este un număr valid.",
        "ERR The value \"x\" on line 5 is not a valid number.");
    row("successdrv discount after product", kSuccessDrv, kOrder, "", "0;1;1\n1;A;;1;100;1000\n2;a\n7;1;0;10,5;0;0;1",
        "ERR Valoarea \"10,5\" de pe linia 4 nu este un număr valid.",
        "ERR The value \"10,5\" on line 4 is not a valid number.");
    // Exponent notation is refused too: "1e2" is not read as 100.
    row("successdrv payment", kSuccessDrv, kOrder, "", "0;1;1\n1;A;;1;100;1000\n5;1e2;1",
        "ERR Valoarea \"1e2\" de pe linia 3 nu este un număr valid.",
        "ERR The value \"1e2\" on line 3 is not a valid number.");
}

void LineFormatsTest::messages()
{
    QFETCH(QString, fileType);
    QFETCH(QString, fileName);
    QFETCH(QString, settings);
    QFETCH(QByteArray, text);
    QFETCH(QString, romanian);
    QFETCH(QString, english);
    QCOMPARE(parsed(fileType, fileName, settings, text), romanian);
    QVERIFY(QCoreApplication::installTranslator(&m_english));
    // The result is kept and the translator removed before the comparison. QCOMPARE returns from
    // the function on a mismatch, which would otherwise leave the English catalogue installed for
    // the rows that follow.
    const QString translated = parsed(fileType, fileName, settings, text);
    QCoreApplication::removeTranslator(&m_english);
    QCOMPARE(translated, english);
}

void LineFormatsTest::orders_data()
{
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    // Takes one expected dump instead of two languages, because a complete order is parsed without
    // a catalogue.
    const auto order = [](const char* name, const char* fileType, const char* fileName, const char* settings,
                          const char* text, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(fileType) << QString::fromUtf8(fileName)
                            << QString::fromUtf8(settings) << QByteArray(text) << QString::fromUtf8(expected);
    };

    // Field by field, "P;Mere;2;4.99;1.750;2;10;3;KG" is VAT group 2 (B), price, quantity,
    // discount type 2 of 10, department 3 and unit. A product without a unit gets BUC. The fields
    // after RO123 become text lines, the unknown XYZ line is passed over, and MP without an amount
    // pays 0.
    order("tallomer receipt", kTallomer, kOrder, "",
          "BF;2;3;1;I;RO123;Casa 2;Bine ati venit\nP;Paine;1;3.50;2;0;0;1\nP;Mere;2;4.99;1.750;2;10;3;KG\n"
          "D;4;1.5\nST\nTN;Multumim;1;0;0;1;1\nCB;3;5941234567894\nXYZ\nMP;1;10\nMP;0",
          "BF cf='RO123' user=2/3\nT 'Casa 2' a0 s\nT 'Bine ati venit' a0 s\nP Paine|A|3.5|2|d0:0|dep1|BUC\n"
          "P Mere|B|4.99|1.75|d2:10|dep3|KG\nD 4 1.5\nD 0 0\nT 'Multumim' a1 bus\nCB 3 '5941234567894' 7\n"
          "MP 1 10\nMP 0 0");
    // The BN line sets header and footer, while the user pair comes from the settings. The fourth
    // CB field gives the 5 in the dump, where the receipt above got 7 without it. The empty line
    // is skipped, and an empty TN text stays empty.
    order("tallomer non-fiscal", kTallomer, kOrder, "op=4,pw=9", "BN;0;1\nTN;Voucher;0;1\nCB;2;123;5\n\nTN;;1",
          "BN header=0 footer=1 user=4/9\nT 'Voucher' a0 is\nCB 2 '123' 5\nT '' a0 bs");
    // The amount is negated, and the text and the user pair come from the line itself, not from
    // the settings.
    order("tallomer cash", kTallomer, kOrder, "", "SUBSTRACT;5;Ridicare;3;4", "CASH -5 'Ridicare' 3/4");
    // The first discount, kind 1, skips over the text "Nota" and joins Paine as d2:10. The second,
    // kind 3, follows the subtotal and its text and becomes D 4 2. Mere has an empty sixth field,
    // so its VAT group B comes from the seventh.
    order("fprint receipt", kFPrint, kOrder, "",
          "S;Paine;3.50;2;4;1\nP;Nota\nC;1;10\nS;Mere;4.99;1.750;1;;2\nT;4\nP;Sub\nC;3;2\nT;1;5\nT",
          "BF cf='' user=1/0\nP Paine|A|3.5|2|d2:10|dep4|BUC\nT 'Nota' a0 s\nP Mere|B|4.99|1.75|d0:0|dep1|BUC\n"
          "D 4 2\nT 'Sub' a0 s\nMP 1 5\nMP 0 0");
    // The text on the Y line is printed first. A P line gives one text per field, and a bare P
    // gives a single space.
    order("fprint non-fiscal", kFPrint, kOrder, "", "Y;Salut\nP;Unu;Doi\nP",
          "BN header=1 footer=1 user=1/0\nT 'Salut' a0 s\nT 'Unu' a0 s\nT 'Doi' a0 s\nT ' ' a0 s");
    order("fprint cash", kFPrint, kOrder, "op=4,pw=5", "I;1;12.5", "CASH -12.5 '' 4/5");
    // Prices and payments are in hundredths and quantities in thousandths: 350 is 3.5 and 1750 is
    // 1.75. DP^1000 is 10 as type 2 and DV^200 is 2 as type 4. DP still reaches its product past a
    // text and a barcode. VS becomes the same product with a negative price.
    order("fiscalnet receipt", kFiscalNet, kOrder, "sep=^",
          "CF^RO99\nS^Paine^350^2000^1^4\nTL^Nota\nCB^5941234567894^3\nDP^1000\nVS^Paine^350^1000^BUC^1^4\n"
          "S^Mere^499^1750^KG^2^3\nST^\nTL^Sub\nDV^200\nP^2^1000\nP^",
          "BF cf='RO99' user=1/0\nP Paine|A|3.5|2|d2:10|dep4|BUC\nT 'Nota' a0 s\nCB 3 '5941234567894' 7\n"
          "P Paine|A|-3.5|1|d0:0|dep4|BUC\nP Mere|B|4.99|1.75|d0:0|dep3|KG\nD 4 2\nT 'Sub' a0 s\nMP 2 10\nMP 0 0");
    // The nf_ name alone makes this non-fiscal, as no line in the text says so. A text command
    // with nothing in it prints a space.
    order("fiscalnet non-fiscal", kFiscalNet, "nf_bon.txt", "sep=^", "\nTL^Voucher\nCB^123^3\nTL^",
          "BN header=1 footer=1 user=1/0\nT 'Voucher' a0 s\nCB 3 '123' 7\nT ' ' a0 s");
    // The cash amount is taken as it stands, so 1000 stays 1000, while a payment of 1000 in the
    // receipt above becomes 10.
    order("fiscalnet cash", kFiscalNet, kOrder, "sep=^", "O^1000", "CASH -1000 '' 1/0");
    // The 7 after Mere comes behind code 8, the subtotal, so it is dumped as D 4 2 and not as a
    // discount on the product. Its value is 200 in the fifth field, while the product discount
    // above has 1000 in the fourth. In a payment the amount stands before the method: 5;1000;2 is
    // MP 2 10.
    order("successdrv receipt", kSuccessDrv, kOrder, "",
          "0;1;2;0\n1;Paine;;1;350;2000\n2;Nota\n16;3;5941234567894\n7;1;0;1000;0;0;1\n1;Mere;KG;2;499;1750\n8\n"
          "7;1;1;0;200;1;0\n5;1000;2\n3",
          "BF cf='' user=1/2\nP Paine|A|3.5|2|d2:10|dep1|BUC\nT 'Nota' a0 s\nCB 3 '5941234567894' 7\n"
          "P Mere|B|4.99|1.75|d0:0|dep1|KG\nD 0 0\nD 4 2\nMP 2 10\nMP 0 0");
    order("successdrv receipt by 40", kSuccessDrv, kOrder, "",
          "40;Client SRL;RO123;Str. Morii 7\n0;4;5\n1;A;;1;1000;1000;Text inainte\n7;0;0;500;0;0;1\n5;500;1\n"
          "7;1;1;1000;0;0\n5;;1",
          "BF cf='RO123' user=4/5\nT 'Client SRL' a0 s\nT 'Str. Morii 7' a0 s\nT 'Text inainte' a0 s\n"
          "P A|A|10|1|d1:5|dep1|BUC\nMP 1 5\nD 2 10\nMP 1 0");
    // The fourth field of code 16 has no effect: 9 is sent and the dump still shows 7. The text on
    // the 20 line is not printed, and a bare 21 prints a space.
    order("successdrv non-fiscal", kSuccessDrv, kOrder, "", "20;x\n21;Felicitari!\n16;3;128591632954;9\n21",
          "BN header=1 footer=1 user=1/0\nT 'Felicitari!' a0 s\nCB 3 '128591632954' 7\nT ' ' a0 s");
    // Direction 2 adds cash, so the amount stays positive; fprint uses 0 and 1 for the two
    // directions instead.
    order("successdrv cash", kSuccessDrv, kOrder, "", "25;2;10", "CASH 10 '' 1/0");
}

void LineFormatsTest::orders()
{
    QFETCH(QString, fileType);
    QFETCH(QString, fileName);
    QFETCH(QString, settings);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QCOMPARE(parsed(fileType, fileName, settings, text), expected);
}

QTEST_GUILESS_MAIN(LineFormatsTest)
#include "tst_lineformats.moc"

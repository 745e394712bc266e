/*
 * Checks the shipped example orders from listing to sending. The listing and reading tests fix
 * counts, order and reachable paths; the parsing tests then take the offered examples through
 * resource, adaptedExamplePayload and parseText, using the settings familyContext builds for each
 * printer family. A further table gives exact bytes before and after adaptation. The last tests
 * call runFileExample in states where it must refuse, and repeat the main calls through Printers.
 * The communication mode in Settings is shared by the whole process, so the run tests depend on it
 * being "file" unless a row says otherwise.
 */
#include "fileexamples.h"
#include "orderdump.h"
#include "printer.h"
#include "printerlist.h"
#include "printerworker.h"
#include "settings.h"

#include <QtTest>

// The shipped example orders: how they are listed, read and adapted to a printer, and that each one
// parses into a request on every family it is offered to.
class FileExamplesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row, so the two names must stay paired.
    void listsEveryFormat_data();
    void listsEveryFormat();
    void listedOrderAndEntry();
    void filtersByFamily_data();
    void filtersByFamily();
    void readsOnlyListedPaths_data();
    void readsOnlyListedPaths();
    void everyExampleParses_data();
    void everyExampleParses();
    void everyExampleFitsTheDefaultLineWidth_data();
    void everyExampleFitsTheDefaultLineWidth();
    void adaptsToThePrinter_data();
    void adaptsToThePrinter();
    void refusesToRun_data();
    void refusesToRun();
    void refusesWhileAnOrderIsHeld();
    void refusesWhenTheQueueIsFull();
    void printerListPublishesThem();
};

// Reaches the state that only an uncertain order outcome sets.
struct PrinterTestAccess
{
    // Sets the flag directly, so no order has to be sent and left unanswered; the test reads it
    // back through fileOnHold.
    static void hold(Printer& printer) { printer.m_lastOrder.onHold = true; }
};

namespace {

// The keys are case-sensitive, as the "JSON wrong case" row shows. A type added here is picked up
// by both tests that walk through the examples.
const QStringList kFileTypes{QStringLiteral("tallomer"), QStringLiteral("fprint"), QStringLiteral("fiscalNet"),
                             QStringLiteral("succesDRV"), QStringLiteral("json")};

// A printer of the family as the setup leaves it: Partner gets its fixed tables, Datecs and Tremol the
// device's VAT groups and the nine default payment methods.
OrderContext familyContext(const QString& fileType, int family)
{
    // The line width and text splitting are not set below, so they keep the defaults of
    // OrderContext. everyExampleFitsTheDefaultLineWidth relies on that.
    OrderContext c;
    c.printerName = QStringLiteral("Casa");
    c.fileType = fileType;
    c.fiscalPrinterType = family;
    c.fieldSeparator = fileType == QLatin1String("fiscalNet") ? QStringLiteral("^") : QStringLiteral(";");
    c.useImplicitPaymentMethod = true;
    c.fillPayDifferenceWithCash = true;
    if (family == 2) {
        const QStringList names{"19%", "9%", "5%", "0%", "Scutit", "Alte", "3%", "7%"};
        for (int i = 0; i < names.size(); ++i)
            c.vats.append({names.at(i), QString::number(i + 1), QString::number(i + 1), false});
        // Each number is the payment kind handed to paymentIntegration, not the device code, which
        // is the position plus one. "Cash" is third, so its code is 3, while kind 0 gives it the
        // value 0 in tallomer and 1 in fiscalNet.
        const QList<QPair<QString, int>> methods{{"Card", 1}, {"Avans Numerar", 7}, {"Cash", 0}, {"Tichete de Masa", 3},
                                                 {"Tichete Valorice", 4}, {"Voucher", 5}, {"Credit", 2},
                                                 {"Metode Moderne de Plata", 6}, {"Alte Metode de Plata", 8}};
        for (int i = 0; i < methods.size(); ++i)
            c.payMethods.append({methods.at(i).first, i + 1, paymentIntegration(methods.at(i).second, fileType), false,
                                 methods.at(i).first == QLatin1String("Cash")});
    } else {
        // Five groups with the values 1 to 5 leave 9 unknown, which the adaptation rows use to
        // force a replacement.
        for (int i = 1; i <= 5; ++i)
            c.vats.append({QStringLiteral("TVA %1").arg(i), QString::number(i), QString::number(i), false});
        const QStringList names{"Numerar", "Card", "Credit", "Tichete de masă", "Tichete valorice",
                                "Voucher", "Plată modernă", "Avans în numerar", "Alte metode de plată"};
        // Here the position is both the device code and the payment kind. In fprint the values
        // skip 4, so "Tichete valorice" at position 4 gets 5 and the last method gets 9.
        for (int i = 0; i < names.size(); ++i)
            c.payMethods.append({names.at(i), i, paymentIntegration(i, fileType), false, i == 0});
    }
    return c;
}

// A file that cannot be opened gives empty bytes, which everyExampleParses turns into a failure by
// requiring content that is not blank.
QByteArray resource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Keeps the order of the entries, since listedOrderAndEntry looks names up by position.
QStringList names(const QVariantList& entries)
{
    QStringList out;
    for (const QVariant& e : entries)
        out << e.toMap().value(QStringLiteral("name")).toString();
    return out;
}

} // namespace

void FileExamplesTest::initTestCase()
{
    // Romanian writes decimals with a comma. Setting it before the other tests means that a number
    // read through the default locale would show up as a parsing or dump difference.
    QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
}

// The counts follow the folders on disk, so adding or removing an example means changing its row
// here and the totals in filtersByFamily_data and printerListPublishesThem.
void FileExamplesTest::listsEveryFormat_data()
{
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<int>("fiscal");
    QTest::addColumn<int>("nonFiscal");
    QTest::addColumn<int>("commands");
    QTest::newRow("tallomer") << "tallomer" << 18 << 4 << 9;
    QTest::newRow("fprint") << "fprint" << 18 << 3 << 9;
    QTest::newRow("fiscalNet") << "fiscalNet" << 18 << 3 << 9;
    QTest::newRow("succesDRV") << "succesDRV" << 18 << 3 << 9;
    QTest::newRow("json") << "json" << 18 << 3 << 9;
    QTest::newRow("JSON wrong case") << "JSON" << 0 << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0 << 0;
}

void FileExamplesTest::listsEveryFormat()
{
    QFETCH(QString, fileType);
    QFETCH(int, fiscal);
    QFETCH(int, nonFiscal);
    QFETCH(int, commands);
    QMap<QString, int> byCategory;
    for (const QVariant& e : FileExamples::fileExamples(fileType))
        ++byCategory[e.toMap().value(QStringLiteral("category")).toString()];
    QCOMPARE(byCategory.value(QStringLiteral("Bonuri Fiscale")), fiscal);
    QCOMPARE(byCategory.value(QStringLiteral("Bonuri Nefiscale")), nonFiscal);
    QCOMPARE(byCategory.value(QStringLiteral("Comenzi")), commands);
    // Catches a category beyond the three counted above, and requires an unknown type to give an
    // empty list rather than empty categories.
    QCOMPARE(byCategory.size(), fiscal ? 3 : 0);
}

void FileExamplesTest::listedOrderAndEntry()
{
    // With 18 fiscal and 3 non-fiscal examples, the positions are 0 to 17 and 18 to 20, and the
    // commands start at 21.
    const QVariantList list = FileExamples::fileExamples(QStringLiteral("fiscalNet"));
    const QStringList n = names(list);
    QCOMPARE(n.first(), QStringLiteral("Bon Complex"));
    QCOMPARE(n.at(17), QStringLiteral("Calculare si Printare Subtotal"));
    QCOMPARE(n.at(18), QStringLiteral("nf_Bon nefiscal"));
    QCOMPARE(n.at(21), QStringLiteral("Adaugare Monetar"));
    // Sorting has to ignore the extension. Compared as file names, "Raport Z Interval.txt" would
    // come before "Raport Z.txt", because a space sorts before a dot.
    QVERIFY(n.indexOf(QStringLiteral("Raport Z")) + 1 == n.indexOf(QStringLiteral("Raport Z Interval")));
    const QVariantMap entry = list.at(21).toMap();
    QCOMPARE(entry.value(QStringLiteral("text")).toString(), QStringLiteral("Adaugare Monetar"));
    QCOMPARE(entry.value(QStringLiteral("value")).toString(), QStringLiteral(":/Exemple/FiscalNet/Comenzi/Adaugare Monetar.txt"));
    QCOMPARE(entry.value(QStringLiteral("category")).toString(), QStringLiteral("Comenzi"));
    QCOMPARE(entry.value(QStringLiteral("fileName")).toString(), QStringLiteral("Adaugare Monetar.txt"));

    const QStringList tallomer = names(FileExamples::fileExamples(QStringLiteral("tallomer")));
    QVERIFY(tallomer.contains(QStringLiteral("Bon Plata Numerar Excesiv Urmata de Alta Metoda de Plata")));
    // The blank at the end belongs to the file name, so listing must not trim it.
    QVERIFY(tallomer.contains(QStringLiteral("UNOFFICIAL-Partner- Copie bon fiscal pe bon nefiscal ")));
    // These two names must stay out of the list; readsOnlyListedPaths_data shows "Cancel test"
    // lying in the Netestate folder, whose content is refused as well.
    QVERIFY(!tallomer.contains(QStringLiteral("Cancel test")));
    QVERIFY(!tallomer.contains(QStringLiteral("Tremol test")));
}

void FileExamplesTest::filtersByFamily_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("tallomer");
    QTest::addColumn<int>("json");
    QTest::addColumn<bool>("groups");
    // Datecs is offered the full tallomer list of 31. Partner loses the Z interval and ECR
    // reports, giving 29, and Tremol also loses the product group and department reports, giving
    // 27. Family 0 is treated like Partner.
    QTest::newRow("datecs") << 1 << 31 << 30 << true;
    QTest::newRow("partner") << 2 << 29 << 28 << true;
    QTest::newRow("tremol") << 3 << 27 << 26 << false;
    QTest::newRow("none") << 0 << 29 << 28 << true;
}

void FileExamplesTest::filtersByFamily()
{
    QFETCH(int, family);
    QFETCH(int, tallomer);
    QFETCH(int, json);
    QFETCH(bool, groups);
    const QStringList t = names(FileExamples::fileExamplesForPrinter(QStringLiteral("tallomer"), family));
    QCOMPARE(t.size(), tallomer);
    QCOMPARE(FileExamples::fileExamplesForPrinter(QStringLiteral("json"), family).size(), json);
    QCOMPARE(t.contains(QStringLiteral("Raport Z Interval")), family == 1);
    QCOMPARE(t.contains(QStringLiteral("Raport ECR")), family == 1);
    QCOMPARE(t.contains(QStringLiteral("Raport Grupe Produse")), groups);
    QCOMPARE(t.contains(QStringLiteral("Raport Departamente")), groups);
    QVERIFY(t.contains(QStringLiteral("Raport Z")));
}

// An empty expected content means the path was refused or not found; fileExampleContent answers
// both in the same way.
void FileExamplesTest::readsOnlyListedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("content");
    QTest::newRow("resource") << ":/Exemple/Tallomer/Comenzi/Raport X.bon" << "X\r\n";
    QTest::newRow("qrc url") << "qrc:/Exemple/Tallomer/Comenzi/Raport X.bon" << "X\r\n";
    QTest::newRow("qrc in capitals") << "QRC:/Exemple/Tallomer/Comenzi/Raport X.bon" << "";
    // Dot segments are resolved before the path is judged: this one ends up at the listed Raport
    // X. The next row resolves to ":/Exemple2/x.bon", which a prefix test without the closing
    // slash would wrongly accept.
    QTest::newRow("dot segments inside") << ":/Exemple/JSON/../Tallomer/./Comenzi/Raport X.bon" << "X\r\n";
    QTest::newRow("dot segments outside") << ":/Exemple/../Exemple2/x.bon" << "";
    QTest::newRow("untested") << ":/Exemple/Tallomer/Bonuri Fiscale/Netestate/Cancel test.bon" << "";
    QTest::newRow("untested any case") << ":/Exemple/Tallomer/Bonuri Fiscale/NETESTATE/Cancel test.bon" << "";
    QTest::newRow("missing") << ":/Exemple/Tallomer/Comenzi/Nu exista.bon" << "";
}

void FileExamplesTest::readsOnlyListedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, content);
    QCOMPARE(FileExamples::fileExampleContent(path), content);
}

// Rows come from the filtered listing, so an example is tried only on families it is offered to.
// For tallomer that makes 31 + 29 + 27 = 87 rows. The row name includes type and family because
// the same file name recurs across them.
void FileExamplesTest::everyExampleParses_data()
{
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    const QList<QPair<int, const char*>> families{{1, "datecs"}, {2, "partner"}, {3, "tremol"}};
    for (const QString& type : kFileTypes) {
        for (const auto& family : families) {
            const QVariantList offered = FileExamples::fileExamplesForPrinter(type, family.first);
            for (const QVariant& e : offered) {
                const QVariantMap m = e.toMap();
                QTest::addRow("%s %s %s", qPrintable(type), family.second, qPrintable(m.value("fileName").toString()))
                    << type << family.first << m.value("value").toString() << m.value("fileName").toString();
            }
        }
    }
}

void FileExamplesTest::everyExampleParses()
{
    QFETCH(QString, fileType);
    QFETCH(int, family);
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    const OrderContext context = familyContext(fileType, family);
    const QByteArray original = resource(path);
    QVERIFY(!original.trimmed().isEmpty());
    // The untouched file is parsed first, so a failure tells whether the shipped example or its
    // adaptation is at fault. The real file name goes along because parseOrder takes it as an
    // input beside the text.
    const OrderRequest raw = parseText(fileType, original, context, fileName);
    QVERIFY2(!raw.isInvalid(), qPrintable(raw.errors.join(QLatin1Char('\n'))));
    const OrderRequest adapted =
        parseText(fileType, FileExamples::adaptedExamplePayload(context, original), context, fileName);
    QVERIFY2(!adapted.isInvalid(), qPrintable(adapted.errors.join(QLatin1Char('\n'))));
    // Adaptation may change codes and lines but must not turn the order into another kind of
    // request.
    QCOMPARE(adapted.kind, raw.kind);
    if (adapted.kind == OrderRequest::Kind::FiscalReceipt) {
        for (const Item* item : adapted.fiscalReceipt->bill.items) {
            // A request can parse without errors and still carry a VAT id of "-1" or a negative
            // payment type, so the adapted receipt is also checked item by item.
            if (item->fiscalItem)
                QVERIFY2(item->fiscalItem->vatId != QLatin1String("-1"), qPrintable(item->fiscalItem->productName));
            if (item->fiscalPayment)
                QVERIFY(item->fiscalPayment->paymentType >= 0);
        }
    }
    // The folder states the expected kind, and both comparisons work in each direction: a file
    // under "Comenzi" must give neither sort of receipt.
    const bool nonFiscal = path.contains(QLatin1String("/Bonuri Nefiscale/"));
    QCOMPARE(adapted.kind == OrderRequest::Kind::NonFiscalReceipt, nonFiscal);
    QCOMPARE(adapted.kind == OrderRequest::Kind::FiscalReceipt, path.contains(QLatin1String("/Bonuri Fiscale/")));
}

void FileExamplesTest::everyExampleFitsTheDefaultLineWidth_data()
{
    everyExampleParses_data();
}

// A printer set up with the default width and no line splitting prints each example as it is written:
// read with room to spare, it gives the same receipt.
void FileExamplesTest::everyExampleFitsTheDefaultLineWidth()
{
    QFETCH(QString, fileType);
    QFETCH(int, family);
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    const OrderContext context = familyContext(fileType, family);
    // The test speaks for a newly set up printer only while both defaults agree, so a changed
    // default in one class must be followed in the other.
    QCOMPARE(context.maxCharactersPerLine, Printer(nullptr).maxCharactersPerLine());
    QVERIFY(!context.splitNonFiscalText);
    // Only the width differs between the two parses, so a difference in the dumps means that
    // 30-odd characters or whatever the default allows cut or changed a line.
    OrderContext wide = context;
    wide.maxCharactersPerLine = 1000;
    const QByteArray payload = FileExamples::adaptedExamplePayload(context, resource(path));
    QStringList printed = dumpRequest(parseText(fileType, payload, context, fileName)).split(QLatin1Char('\n'));
    QStringList written = dumpRequest(parseText(fileType, payload, wide, fileName)).split(QLatin1Char('\n'));
    // Equal sizes must be established first, because the loop below removes the same index from
    // both lists.
    QCOMPARE(printed.size(), written.size());
    // The stand-in line the format itself writes for a barcode the printer cannot print is not the example's.
    for (qsizetype i = written.size() - 1; i >= 0; --i) {
        // The marker is looked up in the wide dump, where the width has not cut it. Going from the
        // end keeps the indexes still to be visited valid after a removal.
        if (written.at(i).contains(QLatin1String("(cod de bare nesuportat)"))) {
            written.removeAt(i);
            printed.removeAt(i);
        }
    }
    QCOMPARE(printed, written);
}

// The variant names a change that adaptsToThePrinter makes to the family's settings; an empty one
// leaves them alone. Outputs are compared byte for byte, including line endings and trailing
// blanks.
void FileExamplesTest::adaptsToThePrinter_data()
{
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // Datecs default table: "Numerar" (code 0) has the value 0 in tallomer, 1 in fiscalNet.
    QTest::newRow("tallomer cash to numerar") << "tallomer" << 1 << "numerarV" << QByteArray("MP;0;5\r\nP;A;9;1;1;0;0;1\r\n")
                                              << QByteArray("MP;V;5\r\nP;A;1;1;1;0;0;1\r\n");
    // Cash is written as 1 in this format's payment line. It becomes "V", the changed value of
    // Numerar, even though Card holds the value 1 in this table, so cash is recognised before the
    // code is looked up as it stands.
    QTest::newRow("succesDRV cash to numerar") << "succesDRV" << 1 << "numerarV" << QByteArray("5;500;1\n1;A;;9;1;1")
                                               << QByteArray("5;500;V\n1;A;;1;1;1");
    // With Numerar gone, the default is Card, whose value is 1, so the cash code 0 becomes 1.
    QTest::newRow("no cash name uses preferred") << "tallomer" << 1 << "noCash" << QByteArray("MP;0;5")
                                                 << QByteArray("MP;1;5");
    QTest::newRow("allowed code stays") << "tallomer" << 1 << "" << QByteArray("MP;2;5") << QByteArray("MP;2;5");
    // No method has the value 77, so the default's 0 takes its place. The next row forbids every
    // method, which leaves nothing to choose and keeps 77.
    QTest::newRow("unknown code to preferred") << "tallomer" << 1 << "" << QByteArray("MP;77;5") << QByteArray("MP;0;5");
    QTest::newRow("nothing allowed stays") << "tallomer" << 1 << "allForbidden" << QByteArray("MP;77;5")
                                           << QByteArray("MP;77;5");
    // Datecs keeps the same code 2 two rows of this kind earlier, as it is an allowed value there;
    // for Tremol it is moved to 1 although the table also has a 2.
    QTest::newRow("tremol index 2 to index 1") << "tallomer" << 3 << "" << QByteArray("MP;2;5") << QByteArray("MP;1;5");
    QTest::newRow("vat unknown to first") << "fprint" << 1 << "" << QByteArray("S;A;1;1;1;9;  ") << QByteArray("S;A;1;1;1;1;  ");
    // The variant disables every VAT group, so there is no first group to fall back on and the 9
    // stays.
    QTest::newRow("vat kept without groups") << "fprint" << 1 << "noVat" << QByteArray("S;A;1;1;1;9") << QByteArray("S;A;1;1;1;9");
    // The same letter serves two purposes: "T;4" has no amount and must stay, while "T;4;10" is a
    // payment. Since fprint values skip 4, that code is unknown and becomes the default's 0.
    QTest::newRow("fprint subtotal untouched") << "fprint" << 1 << "" << QByteArray("T;4\nT;4;10\nT;0")
                                               << QByteArray("T;4\nT;0;10\nT;0");
    // Partner gets a text line in place of each barcode. The blank before 5941 is trimmed, a
    // barcode without a value gets a general sentence, and the CR LF endings survive.
    QTest::newRow("fiscalNet barcode partner") << "fiscalNet" << 2 << "" << QByteArray("CB^ 5941^3\r\nCB\r\nS^A^1^1^9^1")
                                               << QByteArray("TL^Cod: 5941 (cod de bare nesuportat)\r\nTL^Cod de bare "
                                                             "nesuportat de Partener\r\nS^A^1^1^1^1");
    QTest::newRow("fiscalNet barcode datecs") << "fiscalNet" << 1 << "" << QByteArray("CB^5941^3\nP^1^100")
                                              << QByteArray("CB^5941^3\nP^1^100");
    QTest::newRow("json reindented") << "json" << 1 << "" << QByteArray("{\"type\":\"X\"}")
                                     << QByteArray("{\n    \"type\": \"X\"\n}\n");
    // The value "V" is not a number, so the payment type turns into a string, while the VAT id
    // stays the number 1. Command types match in lower case too, and QJsonObject puts the keys in
    // alphabetical order.
    QTest::newRow("json number to string") << "json" << 1 << "numerarV"
                                           << QByteArray("{\"commands\":[{\"type\":\"mp\",\"paymentType\":0},"
                                                         "{\"type\":\"P\",\"vatId\":9}],\"type\":\"BF\"}")
                                           << QByteArray("{\n    \"commands\": [\n        {\n            \"paymentType\": "
                                                         "\"V\",\n            \"type\": \"mp\"\n        },\n        {\n"
                                                         "            \"type\": \"P\",\n            \"vatId\": 1\n"
                                                         "        }\n    ],\n    \"type\": \"BF\"\n}\n");
    QTest::newRow("json unreadable unchanged") << "json" << 1 << "" << QByteArray("{nope") << QByteArray("{nope");
}

void FileExamplesTest::adaptsToThePrinter()
{
    QFETCH(QString, fileType);
    QFETCH(int, family);
    QFETCH(QString, variant);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    OrderContext c = familyContext(fileType, family);
    if (variant == QLatin1String("numerarV"))
        c.payMethods[0].value = QStringLiteral("V");
    // The order of the steps matters: once Numerar is removed, Card stands at 0 and "Avans în
    // numerar" has moved from 7 to 6.
    if (variant == QLatin1String("noCash")) {
        c.payMethods.removeFirst();
        c.payMethods[0].implicit = true;
        c.payMethods.removeAt(6); // "Avans în numerar" is no cash method either way
    }
    if (variant == QLatin1String("allForbidden"))
        for (auto& m : c.payMethods)
            m.forbidden = true;
    if (variant == QLatin1String("noVat"))
        for (auto& v : c.vats)
            v.disabled = true;
    QCOMPARE(FileExamples::adaptedExamplePayload(c, input), expected);
}

// The printer column selects the setup: "worker" attaches a worker, "noWorker" leaves it out, and
// "none" passes a null printer. Each row spoils one condition and keeps the others valid, so the
// message identifies the check that refused.
void FileExamplesTest::refusesToRun_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    const QString raportX = QStringLiteral(":/Exemple/Tallomer/Comenzi/Raport X.bon");
    QTest::newRow("server mode") << "server" << "worker" << raportX
                                 << "Exemplele de fișier pot fi testate numai când driverul este în modul Fișiere.";
    QTest::newRow("removed printer") << "file" << "none" << raportX
                                     << "Imprimanta selectată nu mai există în configurația aplicației.";
    QTest::newRow("no worker") << "file" << "noWorker" << raportX << "Conexiunea imprimantei nu este disponibilă.";
    QTest::newRow("other format") << "file" << "worker" << ":/Exemple/JSON/Comenzi/Raport X.json"
                                  << "Exemplul selectat nu aparține formatului configurat pe această imprimantă.";
    QTest::newRow("untested") << "file" << "worker" << ":/Exemple/Tallomer/Bonuri Fiscale/Netestate/Cancel test.bon"
                              << "Exemplul selectat nu aparține formatului configurat pe această imprimantă.";
    // This path lies in the right format's folder but names no file, so it passes the format check
    // and fails on opening, unlike the two rows above.
    QTest::newRow("missing file") << "file" << "worker" << ":/Exemple/Tallomer/Comenzi/Nu exista.bon"
                                  << "Fișierul exemplu nu a putut fi deschis.";
}

void FileExamplesTest::refusesToRun()
{
    QFETCH(QString, mode);
    QFETCH(QString, printer);
    QFETCH(QString, path);
    QFETCH(QString, message);
    Settings::GetInstance()->setCommunicationType(mode);
    Printer p;
    p.setFileType(QStringLiteral("tallomer"));
    PrinterWorker worker;
    if (printer == QLatin1String("worker"))
        p.setFiscalPrinter(&worker);
    int calls = 0;
    QStringList errors;
    // Starts as true so that the final check proves the callback reported failure.
    bool success = true;
    // The counts are read straight after the call with no event loop in between, so the refusal
    // must reach the callback before runFileExample returns. The lambda refers to locals and could
    // not be called later.
    const bool queued = FileExamples::runFileExample(printer == QLatin1String("none") ? nullptr : &p, path,
                                                     [&](bool ok, QStringList e, QStringList, QStringList) {
                                                         ++calls;
                                                         success = ok;
                                                         errors = e;
                                                     });
    QVERIFY(!queued);
    QCOMPARE(calls, 1);
    QVERIFY(!success);
    QCOMPARE(errors, QStringList{message});
    // The two refusal tests that follow do not set the mode themselves and would get the server
    // mode message if "server" were left behind.
    Settings::GetInstance()->setCommunicationType(QStringLiteral("file"));
}

// An order file whose outcome is uncertain may still be open on the device: a test receipt must neither
// go out nor release the hold that keeps the order from being sent again.
void FileExamplesTest::refusesWhileAnOrderIsHeld()
{
    Printer p;
    p.setFileType(QStringLiteral("tallomer"));
    PrinterWorker worker;
    p.setFiscalPrinter(&worker);
    PrinterTestAccess::hold(p);
    QStringList errors;
    QVERIFY(!FileExamples::runFileExample(&p, QStringLiteral(":/Exemple/Tallomer/Comenzi/Raport X.bon"),
                                          [&](bool, QStringList e, QStringList, QStringList) { errors = e; }));
    QCOMPARE(errors, QStringList{QStringLiteral("Un fișier de comandă așteaptă verificarea stării imprimantei. "
                                                "Exemplul nu poate fi trimis până când imprimanta nu confirmă că nu "
                                                "are un bon deschis.")});
    // The refused run must leave the hold in place, not merely return the right message.
    QVERIFY(p.fileOnHold());
}

void FileExamplesTest::refusesWhenTheQueueIsFull()
{
    // The loop below includes its upper bound: the first operation becomes the running one, since
    // its callback does nothing to end it, and MaxPendingOperations more wait behind it.
    Printer p;
    p.setFileType(QStringLiteral("tallomer"));
    PrinterWorker worker;
    p.setFiscalPrinter(&worker);
    // One operation that never ends holds the queue; the pending ones fill it.
    for (int i = 0; i <= Printer::MaxPendingOperations; ++i)
        QVERIFY(p.enqueueOperation(PrinterOperationType::Report, PrinterOperationOrigin::Ui,
                                   PrinterOperationPriority::Normal, QStringLiteral("report"), false, [](int) {}) > 0);
    int calls = 0;
    QStringList errors;
    QVERIFY(!FileExamples::runFileExample(&p, QStringLiteral(":/Exemple/Tallomer/Comenzi/Raport X.bon"),
                                          [&](bool, QStringList e, QStringList, QStringList) {
                                              ++calls;
                                              errors = e;
                                          }));
    QCOMPARE(calls, 1);
    QCOMPARE(errors, QStringList{QStringLiteral("Coada imprimantei este plină. Exemplul nu a fost acceptat.")});
}

// What the user interface calls: the printer list finds the printer by uuid and reports every run once.
void FileExamplesTest::printerListPublishesThem()
{
    Printers list(nullptr, false);
    auto* partner = new Printer(&list);
    partner->setFileType(QStringLiteral("fiscalNet"));
    partner->setFiscalPrinterType(2);
    list.printers.append(partner);
    // The 30 is 18 + 3 + 9 from the full fiscalNet list; the printer's own list has 28 because its
    // family is 2. An unknown uuid gives an empty list.
    QCOMPARE(list.fileExamples(QStringLiteral("fiscalNet")).size(), 30);
    QCOMPARE(list.fileExamplesForPrinter(partner->uuid()).size(), 28);
    QCOMPARE(list.fileExamplesForPrinter(QStringLiteral("nu-exista")).size(), 0);
    QCOMPARE(list.fileExampleContent(QStringLiteral("qrc:/Exemple/FiscalNet/Comenzi/Raport X.txt")), QStringLiteral("X^\r\n"));
    // A valid example of another format yields an empty string here, because the path is checked
    // against this printer's file type.
    QCOMPARE(list.fileExampleContentForPrinter(partner->uuid(), QStringLiteral(":/Exemple/JSON/Comenzi/Raport X.json")),
             QString());
    // The content shown for a printer is already adapted: barcodes appear as text lines, just as
    // the payload sent to it would have them.
    const QString complex = list.fileExampleContentForPrinter(
        partner->uuid(), QStringLiteral(":/Exemple/FiscalNet/Bonuri Fiscale/Bon Complex.txt"));
    QVERIFY(complex.contains(QStringLiteral("\r\nTL^Cod: 5941234567894 (cod de bare nesuportat)\r\n")));
    QVERIFY(!complex.contains(QStringLiteral("CB^")));

    // The spy must be connected before the call, because the signal is expected during it and is
    // counted without running an event loop.
    QSignalSpy finished(&list, &Printers::fileExampleTestFinished);
    QVERIFY(!list.runFileExample(QStringLiteral("nu-exista"), QStringLiteral(":/Exemple/FiscalNet/Comenzi/Raport X.txt")));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("nu-exista"));
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(finished.at(0).at(2).toStringList(),
             QStringList{QStringLiteral("Imprimanta selectată nu mai există în configurația aplicației.")});
}

// The moc file is included after this line because the Q_OBJECT class is defined in a source file
// rather than in a header.
QTEST_MAIN(FileExamplesTest)
#include "tst_fileexamples.moc"

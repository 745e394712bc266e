/*
 * Checks how JSON orders become requests, mainly through one table: a row gives option words, an
 * order text and the exact JSON the parsed request must serialize to. contextFor turns the words
 * into printer settings, and small builders assemble the expected objects with defaults, so a row
 * names only what differs. The order test parses each text through the dispatcher and, when it is
 * a JSON object, a second time in compact form through the JSON parser directly. Error texts and
 * number formatting are compared literally, so a changed word or a trailing zero fails a row.
 */
#include "orderformats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Options are plain words looked up as substrings, so several can be joined, as in "implicit
// split", and a new word must not contain an existing one. An empty string gives printer type 1
// with every switch off and Numerar as default method.
OrderContext contextFor(const QString& options)
{
    OrderContext c;
    c.printerName = QStringLiteral("Casa");
    c.fiscalPrinterType = options.contains("tremol") ? 3 : 1;
    c.fileType = QStringLiteral("json");
    // Operator 1 and password 7 differ on purpose of comparison: a swap would show. They are also
    // the defaults of the builders below, used whenever an order names neither.
    c.fpOperator = 1;
    c.fpPassword = 7;
    // The width that decides splitting and cutting in the TN rows, for example 70 characters into
    // 30, 30 and 10.
    c.maxCharactersPerLine = 30;
    c.splitNonFiscalText = options.contains("split");
    c.useImplicitPaymentMethod = options.contains("implicit");
    c.fillPayDifferenceWithCash = options.contains("fillcash");
    // Only ids 1 and 2 exist, so an order with vatId 24 finds no match.
    c.vats = {{"19%", "1", "1", false}, {"9%", "2", "2", false}};
    // The last flag marks the default method and the one before it a forbidden method. noDefault
    // takes the default away from Numerar, and forbiddenDefault gives it to the forbidden index 5.
    c.payMethods = {{"Numerar", 0, "0", false, !options.contains("noDefault")},
                    {"Card", 1, "1", false, false},
                    {"Interzis", 5, "5", true, options.contains("forbiddenDefault")}};
    return c;
}

// The whole error list is compared, so the order and number of the messages matter, not just their
// presence.
QJsonObject invalid(const QStringList& errors)
{
    return {{"kind", "invalid"}, {"errors", QJsonArray::fromStringList(errors)}};
}

QJsonObject report(int type)
{
    return {{"kind", "report"}, {"reportType", type}};
}

// Both cash commands share this shape and differ by the sign in amount: "12.5" for ADD, "-25.1"
// for a subtraction.
QJsonObject cash(const QString& amount, const QString& description, int user = 1, int password = 7)
{
    return {{"kind", "cash"},
            {"amount", amount},
            {"description", description},
            {"operatorCode", user},
            {"operatorPassword", password}};
}

// The defaults are what the parser fills in when a line omits unit, department or discount. Price
// and quantity are compared as text.
QJsonObject product(const QString& name, const QString& vat, const QString& price, const QString& quantity,
                    const QString& unit = "BUC", int department = 1, int discountId = 0,
                    const QString& discountValue = "0")
{
    return {{"type", 0},
            {"product", QJsonObject{{"productName", name},
                                    {"vatId", vat},
                                    {"price", price},
                                    {"quantity", quantity},
                                    {"discountId", discountId},
                                    {"discountValue", discountValue},
                                    {"departmentId", department},
                                    {"measuringUnit", unit}}}};
}

// A value of "0" stands for a payment that covers the rest of the receipt, not for paying nothing.
QJsonObject payment(int type, const QString& value)
{
    return {{"type", 1}, {"payment", QJsonObject{{"paymentType", type}, {"paymentValue", value}}}};
}

// Subtotals use this shape too: an ST line is expected as discount type 0 with value "0".
QJsonObject discount(int type, const QString& value)
{
    return {{"type", 2}, {"discount", QJsonObject{{"discountType", type}, {"discountValue", value}}}};
}

// The fields without a parameter are constant in every expected text, so an order that sets them
// would need this helper extended.
QJsonObject textRecord(const QString& value, bool split = true, bool bold = false, int alignment = 0)
{
    return {{"value", value},         {"alignment", alignment}, {"bold", bold},    {"italic", false},
            {"underline", false},     {"doubleHeight", false},  {"splitText", split}, {"lineWidth", 0}};
}

QJsonObject text(const QString& value, bool split = true, bool bold = false, int alignment = 0)
{
    return {{"type", 3}, {"text", textRecord(value, split, bold, alignment)}};
}

QJsonObject barcode(int type, const QString& value, int size)
{
    return {{"type", 4},
            {"barcode", QJsonObject{{"barcodeType", type}, {"barcodeValue", value}, {"barcodeSize", size}}}};
}

// The empty default for fiscalCode is what an order without that property has to produce.
QJsonObject fiscal(const QJsonArray& items, int user = 1, int password = 7, const QString& fiscalCode = {})
{
    return {{"kind", "fiscalReceipt"},
            {"fiscalCode", fiscalCode},
            {"userId", user},
            {"userPassword", password},
            {"items", items}};
}

QJsonObject nonFiscal(const QJsonArray& items, bool header, bool footer, int user = 1, int password = 7)
{
    return {{"kind", "nonFiscalReceipt"},
            {"printHeader", header},
            {"printFooter", footer},
            {"userId", user},
            {"userPassword", password},
            {"items", items}};
}

// Takes offset and wording from Qt's own parser, because both can differ between Qt releases and
// fixed strings would tie the test to one of them.
QString qtParseError(const QByteArray& text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return QStringLiteral("JSON invalid la poziția %1: %2").arg(error.offset).arg(error.errorString());
}

// One valid product line, spliced into many orders below. It always comes out as product("Paine",
// "1", "5", "2"), a total of 10.
const QString P = R"({"type":"P","productName":"Paine","price":5,"quantity":2,"vatId":"1"})";

} // namespace

class JsonOrdersTest : public QObject
{
    Q_OBJECT

private slots:
    void order_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QJsonObject>("expected");

        // Command names match in any letter case, as x, z, Dep and vd show in these rows.
        QTest::newRow("x in lower case") << "" << R"({"type":"x"})" << report(1);
        // The type has to match whole, so XX is not taken for X. The error repeats the type as
        // written, and a numeric type is turned into text for it.
        QTest::newRow("XX") << "" << R"({"type":"XX"})" << invalid({"Comanda nerecunoscutaXX"});
        QTest::newRow("numeric type") << "" << R"({"type":5})" << invalid({"Comanda nerecunoscuta5"});
        QTest::newRow("Z") << "" << R"({"type":"z"})" << report(2);
        QTest::newRow("ECR") << "" << R"({"type":"ECR"})" << report(4);
        QTest::newRow("DEP") << "" << R"({"type":"Dep"})" << report(3);
        QTest::newRow("ITEMS") << "" << R"({"type":"ITEMS"})" << report(5);
        QTest::newRow("VD") << "" << R"({"type":"vd"})" << QJsonObject{{"kind", "cancelFiscalReceipt"}};
        QTest::newRow("CN") << "" << R"({"type":"CN"})" << QJsonObject{{"kind", "closeNonFiscalReceipt"}};
        // For text that cannot be parsed the error comes from Qt. The two rows after these parse
        // but lack an object root or a type, and have messages of their own.
        QTest::newRow("empty text") << "" << "" << invalid({qtParseError("")});
        QTest::newRow("broken json") << "" << R"({"type":)" << invalid({qtParseError(R"({"type":)")});
        QTest::newRow("array root") << "" << R"([{"type":"X"}])"
                                    << invalid({"Rădăcina documentului trebuie să fie un obiect JSON."});
        QTest::newRow("no type") << "" << R"({"value":1})"
                                 << invalid({"Proprietatea \"type\" este obligatorie pentru toate tipurile de comenzi."});

        // This spelling is accepted next to SUBTRACT. The amount is normalised as well: 25.10
        // becomes 25.1 and gets the minus sign.
        QTest::newRow("SUBSTRACT number") << "" << R"({"type":"SUBSTRACT","value":25.10})" << cash("-25.1", "");
        // User and password are read both as text and as number, and the description is put in
        // upper case.
        QTest::newRow("ADD with operator") << "" << R"({"type":"add","value":"12.5","user":"3","password":4,
                                                 "description":"plata furnizor"})"
                                           << cash("12.5", "PLATA FURNIZOR", 3, 4);
        QTest::newRow("ADD numeric description") << "" << R"({"type":"ADD","value":1,"description":42})"
                                                 << cash("1", "42");
        // The same numeric description that ADD turns into "42" leaves the description empty for a
        // subtraction.
        QTest::newRow("SUBTRACT numeric description") << "" << R"({"type":"SUBTRACT","value":1,"description":42})"
                                                      << cash("-1", "");
        QTest::newRow("ADD without value") << "" << R"({"type":"ADD"})"
                                           << invalid({"Pentru comanda Add parametrul \"value\" este obligatoriu."});
        QTest::newRow("SUBTRACT without value")
            << "" << R"({"type":"SUBTRACT"})"
            << invalid({"Pentru comanda Subtract parametrul \"value\" este obligatoriu."});
        // Amounts are read whole or refused; a truncated 12 or a zero would be a wrong cash operation.
        QTest::newRow("ADD decimal comma") << "" << R"({"type":"ADD","value":"12,50"})"
                                           << invalid({"Valoarea \"12,50\" a comenzii ADD nu este un numar valid sau "
                                                       "este prea mare."});
        QTest::newRow("ADD leading point") << "" << R"({"type":"ADD","value":".5"})"
                                           << invalid({"Valoarea \".5\" a comenzii ADD nu este un numar valid sau "
                                                       "este prea mare."});
        QTest::newRow("SUBTRACT too large") << "" << R"({"type":"SUBTRACT","value":"9999999999"})"
                                            << invalid({"Valoarea \"9999999999\" a comenzii SUBTRACT nu este un numar "
                                                        "valid sau este prea mare."});

        // The printer family is checked first: this order also lacks its dates, yet the only error
        // is about the brand.
        QTest::newRow("FRP on Tremol") << "tremol" << R"({"type":"FRP"})"
                                       << invalid({"Comanda Raport Fiscal Periodic nu este suportata de brandul TREMOL"});
        // Both dates are missing, but only the first one is named, so the check stops there.
        QTest::newRow("FRP without from and to")
            << "" << R"({"type":"FRP","reportType":1})"
            << invalid({"Pentru Comanda Raport Fiscal Periodic parametrul \"from\""});
        // Dates are read as day-month-year and written year first: 01-03-2025 becomes 2025-03-01.
        QTest::newRow("FRP") << "" << R"({"type":"FRP","reportType":"1","from":"01-03-2025","to":"31-03-2025"})"
                             << QJsonObject{{"kind", "reportInterval"},
                                            {"intervalType", 1},
                                            {"from", "2025-03-01"},
                                            {"to", "2025-03-31"}};
        // A date in another layout does not turn the order into an invalid one. The request goes
        // through with the text "invalid" in its place.
        QTest::newRow("FRP bad date") << "" << R"({"type":"FRP","reportType":0,"from":"2025-03-01","to":"31-03-2025"})"
                                      << QJsonObject{{"kind", "reportInterval"},
                                                     {"intervalType", 0},
                                                     {"from", "invalid"},
                                                     {"to", "2025-03-31"}};

        // userId 2 overrides the context's operator, while the missing password falls back to 7.
        // The payment type is read from text, and "10.00" is reduced to "10".
        QTest::newRow("BF") << "" << QString(R"({"type":"BF","fiscalCode":"RO123","userId":2,"commands":[)" + P +
                                           R"(,{"type":"MP","paymentType":"1","paymentValue":"10.00"}]})")
                            << fiscal({product("Paine", "1", "5", "2"), payment(1, "10")}, 2, 7, "RO123");
        // Faults are collected across elements instead of stopping at the first: element 0 is not
        // an object and element 1 has no type. The lack of a payment is not reported on top of
        // them.
        QTest::newRow("BF element faults")
            << "" << R"({"type":"BF","commands":[5,{"value":1}]})"
            << invalid({"Elementul 0 din \"commands\" trebuie să fie un obiect JSON.",
                        "Proprietatea \"type\" este obligatorie pentru toate tipurile de comenzi."});
        // Within one line, in contrast, only the first missing property is reported, so vatId is
        // not mentioned.
        QTest::newRow("P missing price and vatId")
            << "implicit" << R"({"type":"BF","commands":[{"type":"P","productName":"A","quantity":1}]})"
            << invalid({"Proprietatea \"price\" este obligatorie pentru comenzi de tip P."});
        // Numbers given as text and texts given as numbers are both accepted, and kg becomes KG.
        // The MP line names no method or value, so it takes the default method 0 and covers the
        // rest.
        QTest::newRow("P unit, department, discount")
            << "" << R"({"type":"BF","commands":[{"type":"P","productName":"Mere","price":"3.5","quantity":1.25,
                    "vatId":2,"measuringUnit":"kg","departmentId":"4","discountId":2,"discountValue":10},{"type":"MP"}]})"
            << fiscal({product("Mere", "2", "3.5", "1.25", "KG", 4, 2, "10"), payment(0, "0")});
        // Neither an unknown VAT id nor an unmatched method is an error here; both become -1 and
        // the receipt is still produced.
        QTest::newRow("unknown VAT and method pass on")
            << "" << R"({"type":"BF","commands":[{"type":"P","productName":"A","price":1,"quantity":1,"vatId":"24"},
                    {"type":"MP","paymentType":"CARD"}]})"
            << fiscal({product("A", "-1", "1", "1"), payment(-1, "0")});
        // The first MP has no value and so settles the receipt. A further payment has nothing left
        // to pay and makes the whole order invalid.
        QTest::newRow("MP after rest payment")
            << "" << QString(R"({"type":"BF","commands":[)" + P + R"(,{"type":"MP"},{"type":"MP","paymentValue":1}]})")
            << invalid({"Nu se mai pot adauga plati dupa o plata fara valoare ce completeza bonul cu restul de plata"});
        // The product without vatId is refused and does not count, so the MP line finds a receipt
        // with no product. All three messages come in the order of the elements.
        QTest::newRow("MP before P keeps collected errors")
            << "" << R"({"type":"BF","commands":[7,{"type":"P","productName":"A","price":1,"quantity":1},{"type":"MP"}]})"
            << invalid({"Elementul 0 din \"commands\" trebuie să fie un obiect JSON.",
                        "Proprietatea \"vatId\" este obligatorie pentru comenzi de tip P.",
                        "Bonul trebuie sa aiba minim 1 produs pentru a aduga metoda de plata"});
        QTest::newRow("forbidden method")
            << "" << QString(R"({"type":"BF","commands":[)" + P + R"(,{"type":"MP","paymentType":"5"}]})")
            << invalid({"Metoda de plata cu indexul 5 este interisa"});
        // An explicit value of 0 acts like a missing one: after 4 of the total 10 are paid by
        // method 1, the second payment takes the rest with the default method.
        QTest::newRow("paymentType number") << "" << QString(R"({"type":"BF","commands":[)" + P +
                                                             R"(,{"type":"MP","paymentType":1,"paymentValue":4},
                                                             {"type":"MP","paymentValue":0}]})")
                                            << fiscal({product("Paine", "1", "5", "2"), payment(1, "4"),
                                                       payment(0, "0")});
        QTest::newRow("subtotal and discount") << "" << QString(R"({"type":"BF","commands":[)" + P +
                                                                R"(,{"type":"ST"},{"type":"D","discountType":4,
                                                                "discountValue":"1.5"},{"type":"MP"}]})")
                                               << fiscal({product("Paine", "1", "5", "2"), discount(0, "0"),
                                                          discount(4, "1.5"), payment(0, "0")});
        QTest::newRow("D without value")
            << "" << QString(R"({"type":"BF","commands":[)" + P + R"(,{"type":"D","discountType":2},{"type":"MP"}]})")
            << invalid({"Proprietatea \"discountValue\" este obligatorie pentru comenzi de tip D."});
        // Unknown line types inside a receipt give the same message as unknown commands and keep
        // their letter case.
        QTest::newRow("unknown line") << "" << QString(R"({"type":"BF","commands":[)" + P + R"(,{"type":"Xy"}]})")
                                      << invalid({"Comanda nerecunoscutaXy"});
        QTest::newRow("BF without commands") << "" << R"({"type":"BF"})"
                                             << invalid({"Pentru comanda BF proprietatea \"commands\" este obligatorie"});
        // An empty object in place of the array is treated as empty commands, not as a missing
        // property.
        QTest::newRow("BF empty commands") << "" << R"({"type":"BF","commands":{}})"
                                           << invalid({"Proprietatea \"commands\" nu poate fi goala"});

        // Amounts of receipt lines are read whole or refused with the line named.
        QTest::newRow("price with comma")
            << "" << R"({"type":"BF","commands":[{"type":"P","productName":"A","price":"12,5","quantity":1,"vatId":"1"},
                    {"type":"MP"}]})"
            << invalid({"Valoarea proprietatii \"price\" din elementul 0 din \"commands\" nu este un numar valid sau "
                        "este prea mare.",
                        "Bonul trebuie sa aiba minim 1 produs pentru a aduga metoda de plata"});
        // Positions count from 0 and include refused lines, so the payment is element 2. The valid
        // product at element 1 keeps the minimum-one-product error away.
        QTest::newRow("quantity text and huge payment")
            << "" << QString(R"({"type":"BF","commands":[{"type":"P","productName":"A","price":1,"quantity":"doi",
                             "vatId":"1"},)" + P + R"(,{"type":"MP","paymentValue":1e12}]})")
            << invalid({"Valoarea proprietatii \"quantity\" din elementul 0 din \"commands\" nu este un numar valid "
                        "sau este prea mare.",
                        "Valoarea proprietatii \"paymentValue\" din elementul 2 din \"commands\" nu este un numar "
                        "valid sau este prea mare."});
        // A null value counts as present but unreadable, so the message differs from that of the
        // row without discountValue. The missing payment is not reported once another error
        // exists.
        QTest::newRow("null discount value")
            << "" << QString(R"({"type":"BF","commands":[)" + P + R"(,{"type":"D","discountType":2,
                             "discountValue":null}]})")
            << invalid({"Valoarea proprietatii \"discountValue\" din elementul 1 din \"commands\" nu este un numar "
                        "valid sau este prea mare."});
        // A JSON true is read as the number 1, so the quantity comes out as "1".
        QTest::newRow("amount true is one") << "" << R"({"type":"BF","commands":[{"type":"P","productName":"A",
                                                   "price":"2.5","quantity":true,"vatId":"1"},{"type":"MP"}]})"
                                            << fiscal({product("A", "1", "2.5", "1"), payment(0, "0")});

        // Three outcomes for a receipt without a payment: with the option off it is refused, with
        // it on the default method covers the rest, and a default method that is forbidden is
        // refused like an explicit one.
        QTest::newRow("no payment, option off")
            << "" << QString(R"({"type":"BF","commands":[)" + P + "]}")
            << invalid({"Optiunea \"Completează bonul cu metoda de plată implicită\" este dezactivată, iar bonul nu "
                        "are o metodă de plată."});
        QTest::newRow("no payment, default method") << "implicit" << QString(R"({"type":"BF","commands":[)" + P + "]}")
                                                    << fiscal({product("Paine", "1", "5", "2"), payment(0, "0")});
        QTest::newRow("no payment, default forbidden")
            << "implicit noDefault forbiddenDefault" << QString(R"({"type":"BF","commands":[)" + P + "]}")
            << invalid({"Metoda de plata cu indexul 5 este interisa"});
        // The products total 15 and 12 is paid by method 1. The missing 3 is not written out: a
        // method 0 payment with value "0" is appended to cover the rest.
        QTest::newRow("payment difference in cash")
            << "fillcash"
            << R"({"type":"BF","commands":[{"type":"P","productName":"A","price":10,"quantity":1,"vatId":"1"},
                 {"type":"P","productName":"B","price":5,"quantity":1,"vatId":"1"},
                 {"type":"MP","paymentType":"1","paymentValue":12}]})"
            << fiscal({product("A", "1", "10", "1"), product("B", "1", "5", "1"), payment(1, "12"), payment(0, "0")});

        // A numeric value gives an empty text, and a missing value gives a single space with
        // splitting off. A bold of 1 is not taken as true, whereas an alignment of "1" is read as
        // 1.
        QTest::newRow("TN forms")
            << "implicit" << QString(R"({"type":"BF","commands":[)" + P + R"(,{"type":"TN","value":12},{"type":"TN"},
                                       {"type":"TN","value":"Multumim","bold":1,"alignment":"1"}]})")
            << fiscal({product("Paine", "1", "5", "2"), text(""), text(" ", false), text("Multumim", true, false, 1),
                       payment(0, "0")});
        // With splitting on, 70 characters at width 30 become three lines of 30, 30 and 10, and
        // each piece keeps the bold flag.
        QTest::newRow("TN split and bold")
            << "implicit split"
            << QString(R"({"type":"BF","commands":[)" + P + R"(,{"type":"TN","value":")" + QString(70, 'a') +
                       R"(","bold":true}]})")
            << fiscal({product("Paine", "1", "5", "2"), text(QString(30, 'a'), true, true),
                       text(QString(30, 'a'), true, true), text(QString(10, 'a'), true, true), payment(0, "0")});
        // With splitting off only the first 30 of the 65 characters are kept and the other 35 are
        // dropped.
        QTest::newRow("TN cut") << "implicit" << QString(R"({"type":"BF","commands":[)" + P + R"(,{"type":"TN","value":")" +
                                                         QString(65, 'b') + R"("}]})")
                                << fiscal({product("Paine", "1", "5", "2"), text(QString(30, 'b')), payment(0, "0")});
        // In a fiscal receipt a missing barcode size becomes 7, and the numeric value 123 is
        // turned into text.
        QTest::newRow("CB default size") << "implicit" << QString(R"({"type":"BF","commands":[)" + P +
                                                                  R"(,{"type":"CB","barcodeType":2,"barcodeValue":123}]})")
                                         << fiscal({product("Paine", "1", "5", "2"), barcode(2, "123", 7),
                                                    payment(0, "0")});
        // The barcode type 2 that passes unchanged on the other family becomes -1 here, without an
        // error.
        QTest::newRow("CB on Tremol") << "implicit tremol" << QString(R"({"type":"BF","commands":[)" + P +
                                                                      R"(,{"type":"CB","barcodeType":2,"barcodeValue":"9"}]})")
                                      << fiscal({product("Paine", "1", "5", "2"), barcode(-1, "9", 7), payment(0, "0")});

        // A non-fiscal receipt needs no payment line. The header and footer flags are chosen
        // differently so that a swap would show.
        QTest::newRow("BN") << "" << R"({"type":"BN","printHeader":false,"printFooter":true,"userId":3,"commands":[
                                     {"type":"TN","value":"Comanda 12"},{"type":"CB","barcodeType":1,"barcodeValue":"X1",
                                     "barcodeSize":4}]})"
                            << nonFiscal({text("Comanda 12"), barcode(1, "X1", 4)}, false, true, 3);
        // In a non-fiscal receipt the size is mandatory, unlike the default of 7 in a fiscal one.
        QTest::newRow("BN CB without size")
            << "" << R"({"type":"BN","printHeader":true,"printFooter":true,"commands":[{"type":"CB","barcodeType":1,
                     "barcodeValue":"X1"}]})"
            << invalid({"Proprietatea \"barcodeSize\" este obligatorie pentru comenzi de tip CB."});
        QTest::newRow("BN without printHeader")
            << "" << R"({"type":"BN","printFooter":true,"commands":[]})"
            << invalid({"Proprietatea \"printHeader\" este obligatorie pentru comanda BN."});
        // The product line that is valid in a fiscal receipt is an unknown command here.
        QTest::newRow("BN product line") << "" << QString(R"({"type":"BN","printHeader":true,"printFooter":true,
                                                        "commands":[)" + P + "]}")
                                         << invalid({"Comanda nerecunoscutaP"});
        QTest::newRow("BN without commands")
            << "" << R"({"type":"BN","printHeader":true,"printFooter":true})"
            << invalid({"Pentru comanda BN proprietatea \"commands\" este obligatorie"});
    }

    // Order files and the HTTP "data" object reach the same parser; the dispatcher picks it only for the
    // exact file type "json".
    void order()
    {
        QFETCH(QString, options);
        QFETCH(QString, order);
        QFETCH(QJsonObject, expected);
        const OrderContext context = contextFor(options);
        // The stream reads from this array through a pointer, so it has to stay alive and
        // unchanged until parsing ends.
        QByteArray bytes = order.toUtf8();
        QTextStream stream(&bytes, QIODevice::ReadOnly);
        const OrderRequest request = parseOrder(stream, QStringLiteral("comanda.json"), context);
        // Comparing compact text instead of objects makes a failure print both sides. QJsonObject
        // keeps its keys sorted, so equal objects give equal text.
        QCOMPARE(QJsonDocument(request.toJson()).toJson(QJsonDocument::Compact),
                 QJsonDocument(expected).toJson(QJsonDocument::Compact));
        // The parser has to consume the whole input, also for orders it refuses.
        QVERIFY(stream.atEnd());

        // The HTTP road hands the parser the compact JSON of the "data" object.
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        // Broken texts and array roots cannot be turned back into an object, so those rows end
        // after the first parse.
        if (!document.isObject())
            return;
        QByteArray data = document.toJson(QJsonDocument::Compact);
        QTextStream http(&data, QIODevice::ReadOnly);
        // The result is compared with the first request, so differences in spacing must not change
        // the outcome.
        QCOMPARE(parseJsonOrder(http, context).toJson(), request.toJson());
    }

    void fileTypeIsExact_data()
    {
        QTest::addColumn<QString>("fileType");
        QTest::newRow("Json") << "Json";
        QTest::newRow("empty") << "";
    }
    void fileTypeIsExact()
    {
        QFETCH(QString, fileType);
        OrderContext context = contextFor("");
        // The order itself is valid, so the refusal can only come from the file type. "Json" shows
        // that the match is case-sensitive, unlike the one for command names.
        context.fileType = fileType;
        QByteArray bytes = R"({"type":"X"})";
        QTextStream stream(&bytes, QIODevice::ReadOnly);
        const OrderRequest request = parseOrder(stream, QString(), context);
        QCOMPARE(request.toJson(), invalid({QStringLiteral("Tipul de fisier %1 nu este suportat.").arg(fileType)}));
    }

    // A file saved with a byte-order mark is decoded by it; without one it is UTF-8.
    void encodings()
    {
        const QString order = QStringLiteral(R"({"type":"BN","printHeader":true,"printFooter":true,
                                                 "commands":[{"type":"TN","value":"Mulțumim"}]})");
        const QJsonObject expected = nonFiscal({text(QStringLiteral("Mulțumim"))}, true, true);
        QByteArray utf16;
        // FF FE is the byte-order mark of little-endian UTF-16. utf16() yields units in the
        // machine's own byte order, so the two agree on a little-endian host; each unit takes two
        // bytes, hence size times 2.
        utf16.append(char(0xFF)).append(char(0xFE));
        utf16.append(reinterpret_cast<const char*>(order.utf16()), order.size() * 2);
        // The letter outside ASCII makes the check meaningful: decoded with the wrong encoding,
        // the text would differ from the expected one.
        for (QByteArray bytes : {utf16, order.toUtf8()}) {
            QTextStream stream(&bytes, QIODevice::ReadOnly);
            QCOMPARE(parseJsonOrder(stream, contextFor("")).toJson(), expected);
        }
    }
};

// No widget or window is involved, so the test runs without a GUI application object and needs no
// display.
QTEST_GUILESS_MAIN(JsonOrdersTest)
#include "tst_jsonorders.moc"

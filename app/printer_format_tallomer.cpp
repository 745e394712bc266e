// no-tr-file: the messages of this format that do not pass through tr() are always Romanian: billing
// programs read them from the answer files.
#include "orderfields.h"
#include "orderformats.h"
#include "orderlinereader.h"

namespace {

// Every fault of this format ends the order with its one message.
struct TallomerReader : OrderLineReader
{
    TallomerReader(QTextStream& stream, const OrderContext& context)
        : OrderLineReader(stream, context, false)
    {
    }

    // Styles every line that appendTextLines returns, so a text broken into several lines looks
    // the same on all of them.
    template <typename Receipt> void addText(Receipt& to, const OrderLine& line)
    {
        // A missing flag field counts as off, so a line may stop right after its text; any integer
        // other than 0 counts as on.
        const auto flag = [&](int i) { return line.count() > i && OrderFields::integer(line.at(i)) != 0; };
        int alignment = line.count() > 6 ? OrderFields::integer(line.at(6)) : 0;
        // Within -2 to 2 only the sign is dropped, and anything outside becomes 0: -2 gives 2,
        // while 3 and -3 give 0.
        alignment = alignment >= -2 && alignment <= 2 ? qAbs(alignment) : 0;
        for (FiscalText* made : appendTextLines(to, line.text(), context)) {
            made->bold = flag(2);
            made->italic = flag(3);
            made->doubleHeight = flag(4);
            made->underline = flag(5);
            made->alignment = alignment;
        }
    }

    // The count is checked before the barcode is added, so a short CB line leaves no empty barcode
    // in the receipt.
    template <typename Receipt> bool addBarcode(Receipt& to, const OrderLine& line)
    {
        if (!requireFields(line, 3, QStringLiteral("CB")))
            return false;
        BarCode& code = to.addBarcode();
        code.barcodeType = context.printerBarcodeType(OrderFields::integer(line.at(1)));
        code.barcodeValue = line.at(2);
        // The default 7 stands in for a missing field only; a size that is present is taken as it
        // reads.
        code.barcodeSize = line.count() >= 4 ? OrderFields::integer(line.at(3)) : 7;
        return true;
    }

    OrderRequest cash(const OrderLine& line, bool out);
    OrderRequest fiscal(const OrderLine& head);
    OrderRequest nonFiscal(const OrderLine& head);

    bool openReceipt(const OrderLine& head);
    bool receiptLine(const OrderLine& line) override;
    bool product(const OrderLine& line);
    bool payment(const OrderLine& line);
    bool discount(const OrderLine& line);
};

// The amount is in whole units (divisor 1) and is negated for cash taken out: 50 becomes -50 for
// SUBTRACT and stays 50 for ADD. The text, operator code and password are optional, and each
// missing one falls back on its own: to an empty text, or to the context's operator and password.
OrderRequest TallomerReader::cash(const OrderLine& line, bool out)
{
    OrderFields::Amount value;
    if (!requireFields(line, 2, out ? QStringLiteral("SUBSTRACT") : QStringLiteral("ADD")) ||
        !amount(line.at(1), 1, line, value))
        return refused();
    return OrderRequest::cash(out ? -value : value, line.count() >= 3 ? line.at(2) : QString(),
                              line.count() >= 4 ? OrderFields::integer(line.at(3)) : context.fpOperator,
                              line.count() >= 5 ? OrderFields::integer(line.at(4)) : context.fpPassword);
}

OrderRequest TallomerReader::fiscal(const OrderLine& head)
{
    if (!openReceipt(head))
        return refused();
    return readFiscalReceipt();
}

// The BF line: operator, the client's fiscal code after the marker "I", and two text lines printed first.
bool TallomerReader::openReceipt(const OrderLine& head)
{
    if (!requireFields(head, 3, QStringLiteral("BF")))
        return false;
    // The receipt has to be started before its bill is filled below; the count check above already
    // covers fields 1 and 2.
    startFiscalReceipt();
    FiscalBill& bill = receipt->bill;
    bill.userId = OrderFields::integer(head.at(1));
    bill.userPassword = OrderFields::integer(head.at(2));
    // The marker makes a sixth field compulsory: a line of 5 fields ending in "I" is refused.
    // Without the marker, field 5 is ignored.
    if (head.count() >= 5 && head.at(4) == QLatin1String("I")) {
        if (head.count() < 6)
            return fail(QStringLiteral("Proprietatea \"Cod Fiscal\" este goala"));
        bill.fiscalCode = head.at(5);
    }
    if (head.count() >= 7)
        appendTextLines(*receipt, head.at(6), context);
    if (head.count() >= 8)
        appendTextLines(*receipt, head.at(7), context);
    return true;
}

// Returns false only for a fault. Products must come before payments and discounts, which both
// test hasProduct; ST, CB and TN lines are taken without that test.
bool TallomerReader::receiptLine(const OrderLine& line)
{
    if (line.isEmpty())
        return fail(kEmptyLines);
    const QString code = line.code();
    if (code == QLatin1String("P"))
        return product(line);
    if (code == QLatin1String("MP"))
        return payment(line);
    if (code == QLatin1String("D"))
        return discount(line);
    if (code == QLatin1String("ST")) {
        // The entry keeps its default values, unlike the one from a D line, which gets a type and
        // a value.
        receipt->addDiscount();
        return true;
    }
    if (code == QLatin1String("CB"))
        return addBarcode(*receipt, line);
    if (code == QLatin1String("TN"))
        addText(*receipt, line);
    // Any other code is skipped.
    return true;
}

bool TallomerReader::product(const OrderLine& line)
{
    OrderFields::Amount price, quantity, discount;
    // The count check stands first because the fields up to 7 are read after it. All three amounts
    // are parsed before addProduct, so a faulty line never leaves a half-filled product in the
    // receipt.
    if (!requireFields(line, 8, QStringLiteral("P")) || !amount(line.at(3), 1, line, price) ||
        !amount(line.at(4), 1, line, quantity) || !amount(line.at(6), 1, line, discount))
        return false;
    FiscalItem& item = receipt->addProduct();
    item.productName = line.at(1);
    item.vatId = context.vatIndexByValue(line.at(2));
    item.price = price;
    item.quantity = quantity;
    item.discountId = OrderFields::integer(line.at(5));
    item.discountValue = discount;
    item.departmentId = OrderFields::integer(line.at(7));
    // Trimming only decides whether the field is blank: a unit of spaces becomes "BUC", while " KG
    // " is stored with its spaces.
    item.measuringUnit =
        line.count() >= 9 && !line.at(8).trimmed().isEmpty() ? line.at(8) : QStringLiteral("BUC");
    // Until this is set, payment and discount refuse their lines.
    hasProduct = true;
    return true;
}

bool TallomerReader::payment(const OrderLine& line)
{
    // Tested before the line's own fields, so a payment ahead of the products gets this message
    // even when it is malformed too.
    if (!hasProduct)
        return fail(kNoProduct);
    return addPaymentLine(line, 1);
}

bool TallomerReader::discount(const OrderLine& line)
{
    if (!requireFields(line, 3, QStringLiteral("D")))
        return false;
    if (!hasProduct)
        return fail(kNoProduct);
    OrderFields::Amount value;
    if (!amount(line.at(2), 1, line, value))
        return false;
    // Added only once the value has parsed; otherwise a faulty line would leave behind the same
    // default entry that an ST line adds.
    FiscalDiscount& discount = receipt->addDiscount();
    discount.discountType = OrderFields::integer(line.at(1));
    discount.discountValue = value;
    return true;
}

// Operator and password come from the context, not from the BN line, whose fields 1 and 2 only
// switch the header and footer on or off.
OrderRequest TallomerReader::nonFiscal(const OrderLine& head)
{
    if (!requireFields(head, 3, QStringLiteral("BN")))
        return refused();
    auto slip = std::make_shared<OrderRequest::NonFiscalReceipt>();
    NonFiscalBill& bill = slip->bill;
    bill.userId = context.fpOperator;
    bill.userPassword = context.fpPassword;
    bill.printHeader = OrderFields::integer(head.at(1)) != 0;
    bill.printFooter = OrderFields::integer(head.at(2)) != 0;
    // The body of a non-fiscal receipt keeps empty fields, and skips every line it does not know.
    setKeepEmptyFields(true);
    while (!atEnd()) {
        const OrderLine line = next();
        const QString code = line.code();
        if (code == QLatin1String("TN")) {
            addText(*slip, line);
        } else if (code == QLatin1String("CB")) {
            if (!addBarcode(*slip, line))
                return refused();
        }
    }
    // Since unknown lines are skipped silently, this is what refuses an order whose body held
    // nothing printable.
    if (bill.items.isEmpty())
        return refuse(QStringLiteral("Bon Neficsal Invalid. Nici o comanda recunoscuta."));
    return OrderRequest::nonFiscal(std::move(slip));
}

} // namespace

// The first line's keyword decides the whole order. Reports, cash movements and the cancel command
// are built from that line alone, and what follows it is not read here; only BF and BN go on to
// read a body.
OrderRequest parseTallomerOrder(QTextStream& stream, const OrderContext& context)
{
    TallomerReader reader(stream, context);
    const OrderLine first = reader.next();
    if (first.isEmpty())
        return reader.refuse(QStringLiteral("Eliminati randurile goale din fisier"));
    const QString keyword = first.code();
    if (keyword == QLatin1String("X"))
        return OrderRequest::report(1);
    if (keyword == QLatin1String("Z"))
        return OrderRequest::report(2);
    if (keyword == QLatin1String("FRP"))
        return context.periodicReport(first.fields);
    // A result of 0 means the keyword names no report, and the search goes on below.
    if (const int kind = OrderFields::namedReport(keyword))
        return OrderRequest::report(kind);
    // Both spellings of the withdrawal keyword are accepted below; the flag passed to cash tells
    // it to negate the amount.
    if (keyword == QLatin1String("ADD"))
        return reader.cash(first, false);
    if (keyword == QLatin1String("SUBTRACT") || keyword == QLatin1String("SUBSTRACT"))
        return reader.cash(first, true);
    if (keyword == QLatin1String("VD"))
        return OrderRequest::cancelFiscalReceipt();
    if (keyword == QLatin1String("BF"))
        return reader.fiscal(first);
    if (keyword == QLatin1String("BN"))
        return reader.nonFiscal(first);
    // Receipt lines such as P or MP also end here when no BF line opened the order.
    return reader.refuse(QStringLiteral("Bonul trebuie deschis inainte de a se efectua operatiuni pe bon"));
}

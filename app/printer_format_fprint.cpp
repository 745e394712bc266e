// no-tr-file: the messages of this format that do not pass through tr() are always Romanian: billing
// programs read them from the answer files.
#include "orderfields.h"
#include "orderformats.h"
#include "orderlinereader.h"

#include <QCoreApplication>

namespace {

// Used by receiptLine and nonFiscalLine, so both kinds of receipt refuse a barcode in the same
// words.
QString barcodeRefused()
{
    return QCoreApplication::translate(
        "Printer", "Tipărirea codurilor de bare nu este suportată de profilurile Tremol S25/M20. Comanda CB nu a fost "
                   "trimisă imprimantei.");
}

// CB is field 0 as written compared ignoring case; every other code is a prefix of the upper-cased field.
bool isBarcode(const OrderLine& line)
{
    // The emptiness test comes first because at(0) needs a field to read.
    return !line.isEmpty() && line.at(0).compare(QLatin1String("CB"), Qt::CaseInsensitive) == 0;
}

// The prefix C also matches CB, so barcodes are taken out by hand. "CBX" still counts as a
// discount, since isBarcode compares the whole field.
bool isDiscount(const OrderLine& line)
{
    return line.code().startsWith(QLatin1Char('C')) && !isBarcode(line);
}

// FPrint discount kinds count from 0; DiscountType from 1. Wraps instead of overflowing on absurd kinds.
int discountTypeOf(const QString& kind)
{
    // Kind 0 gives 1. Kind 2147483647 becomes 2147483648 in 64 bits and narrows to -2147483648.
    return static_cast<int>(static_cast<qint64>(OrderFields::integer(kind)) + 1);
}

// Reads one order line by line. parseFPrintOrder takes the first line and picks report, cash,
// fiscal or nonFiscal. A fiscal receipt runs through the base class, which hands its lines to
// receiptLine, and product and subtotal read ahead through followUp for the lines that belong to
// them. A non-fiscal slip is read by the loop in nonFiscal instead.
struct FPrintReader : OrderLineReader
{
    FPrintReader(QTextStream& stream, const OrderContext& context)
        : OrderLineReader(stream, context, false)
    {
    }

    // A template because the texts go either to the fiscal receipt or to the non-fiscal slip.
    template <typename Receipt> void addTexts(Receipt& to, const OrderLine& line)
    {
        // A code with no text after it still adds a line, holding one space.
        if (line.count() == 1) {
            appendTextLines(to, QStringLiteral(" "), context);
            return;
        }
        // Field 0 is the code. Fields P, a, b add "a" and then "b".
        for (qsizetype i = 1; i < line.count(); ++i)
            appendTextLines(to, line.at(i), context);
    }

    OrderRequest report(const OrderLine& line);
    OrderRequest cash(const OrderLine& line);
    OrderRequest fiscal(const OrderLine& first);
    OrderRequest nonFiscal(const OrderLine& first);

    bool receiptLine(const OrderLine& line) override;
    bool product(const OrderLine& line);
    bool subtotal();
    bool followUp(FiscalItem* product, FiscalDiscount* subtotal);
    bool discount(const OrderLine& line, FiscalItem* product, FiscalDiscount* subtotal);
    bool nonFiscalLine(OrderRequest::NonFiscalReceipt& slip, const OrderLine& line);
};

// Z: absent or 1 the Z report, 0 the X report.
OrderRequest FPrintReader::report(const OrderLine& line)
{
    // Report numbers differ from the written field: field 0 gives report 1, field 1 or no field
    // gives report 2.
    if (line.count() == 1)
        return OrderRequest::report(2);
    const int kind = OrderFields::integer(line.at(1));
    if (kind == 0)
        return OrderRequest::report(1);
    if (kind == 1)
        return OrderRequest::report(2);
    return refuse(QStringLiteral("Tip Raport Necunoscut"));
}

// I: direction 0 puts cash in, 1 takes it out.
OrderRequest FPrintReader::cash(const OrderLine& line)
{
    // Fields 1 and 2 are read below, so the count is checked first. The code itself is one of the
    // three.
    if (!requireFields(line, 3, QStringLiteral("I")))
        return refused();
    const int direction = OrderFields::integer(line.at(1));
    if (direction != 0 && direction != 1)
        return refuse(QStringLiteral("Tip Actiune Cash Necunoscuta"));
    OrderFields::Amount value;
    if (!amount(line.at(2), 1, line, value))
        return refused();
    // The sign carries the direction: direction 1 with 25 becomes -25.
    return OrderRequest::cash(direction == 1 ? -value : value, QString(), context.fpOperator, context.fpPassword);
}

// The line that selected this branch is itself the first product, so it goes back to be read again
// as a receipt line. Without that the first product would be lost.
OrderRequest FPrintReader::fiscal(const OrderLine& first)
{
    startFiscalReceipt();
    putBack(first);
    return readFiscalReceipt();
}

bool FPrintReader::receiptLine(const OrderLine& line)
{
    if (line.isEmpty())
        return fail(kEmptyLines);
    const QString code = line.code();
    if (code.startsWith(QLatin1Char('S')))
        return product(line);
    // Must precede the C branch, which would take CB for a misplaced discount.
    if (isBarcode(line)) {
        // The barcode refusal goes out alone, without the faults collected before it.
        errors.clear();
        return fail(barcodeRefused());
    }
    // followUp has already consumed a discount standing where it belongs. One that arrives here is
    // a second one, as in S, C, C, or follows something else, such as a payment.
    if (code.startsWith(QLatin1Char('C')))
        return collect(QStringLiteral("Comanda Eronata. Discountul se poate aplica in mod UNIC pe produs sau subtotal"));
    if (code.startsWith(QLatin1Char('P'))) {
        addTexts(*receipt, line);
        return true;
    }
    // Must precede the payment branch, which takes T lines with another number or with no field at
    // all.
    if (code.startsWith(QLatin1Char('T')) && line.count() >= 2 && OrderFields::integer(line.at(1)) == 4)
        return subtotal();
    if (code.startsWith(QLatin1Char('T')))
        return addPaymentLine(line, 1);
    return collect(QStringLiteral("Comanda nerecunoscuta:") + line.at(0));
}

bool FPrintReader::product(const OrderLine& line)
{
    OrderFields::Amount price, quantity;
    // Everything that can fail is read before addProduct, so a refused line leaves no half-filled
    // product in the receipt.
    if (!requireFields(line, 6, QStringLiteral("S")) || !amount(line.at(2), 1, line, price) ||
        !amount(line.at(3), 1, line, quantity))
        return false;
    FiscalItem& item = receipt->addProduct();
    item.productName = line.at(1);
    item.price = price;
    item.quantity = quantity;
    item.departmentId = OrderFields::integer(line.at(4));
    // With six fields the VAT value is the last one, field 5. In a longer line it is field 6, and
    // field 5 is not used.
    item.vatId = context.vatIndexByValue(line.count() == 6 ? line.at(5) : line.at(6));
    item.measuringUnit = QStringLiteral("BUC");
    // item must stay valid while followUp adds texts to the same receipt, because a discount line
    // is written into it afterwards.
    return followUp(&item, nullptr);
}

// T with 4: a subtotal, accepted also after a payment of the rest.
bool FPrintReader::subtotal()
{
    // The entry is added without a type or value; only a discount line found by followUp fills
    // them in.
    FiscalDiscount& subtotal = receipt->addDiscount();
    return followUp(nullptr, &subtotal);
}

// Reads the texts and the one discount line that may follow a product or a subtotal. The first line it does
// not take is put back, unless it holds no character at all: such a line is dropped here.
bool FPrintReader::followUp(FiscalItem* product, FiscalDiscount* subtotal)
{
    if (atEnd())
        return true;
    OrderLine line = next();
    // Texts do not break the link to the product: in S, P, C the discount still lands on the
    // product.
    while (line.code().startsWith(QLatin1Char('P'))) {
        addTexts(*receipt, line);
        if (atEnd())
            return true;
        line = next();
    }
    // L gets its own message only here. Elsewhere in a receipt it ends in receiptLine as an
    // unrecognised command.
    if (line.code().startsWith(QLatin1Char('L')))
        return fail(QCoreApplication::translate("Printer", "Comanda FPrint L nu este suportată."));
    if (isDiscount(line))
        return discount(line, product, subtotal);
    if (!line.blank)
        putBack(std::move(line));
    return true;
}

// Callers pass exactly one non-null target. A null product means subtotal is written to, so both
// must not be null.
bool FPrintReader::discount(const OrderLine& line, FiscalItem* product, FiscalDiscount* subtotal)
{
    OrderFields::Amount value;
    if (!requireFields(line, 3, QStringLiteral("C")) || !amount(line.at(2), 1, line, value))
        return false;
    if (product) {
        product->discountId = discountTypeOf(line.at(1));
        product->discountValue = value;
    } else {
        subtotal->discountType = discountTypeOf(line.at(1));
        subtotal->discountValue = value;
    }
    return true;
}

OrderRequest FPrintReader::nonFiscal(const OrderLine& first)
{
    auto slip = std::make_shared<OrderRequest::NonFiscalReceipt>();
    slip->bill.userId = context.fpOperator;
    slip->bill.userPassword = context.fpPassword;
    appendTextLines(*slip, first.text(), context);
    while (!atEnd()) {
        // One bad line refuses the whole slip; the lines gathered so far are dropped.
        if (!nonFiscalLine(*slip, next()))
            return refused();
    }
    return OrderRequest::nonFiscal(std::move(slip));
}

bool FPrintReader::nonFiscalLine(OrderRequest::NonFiscalReceipt& slip, const OrderLine& line)
{
    if (line.isEmpty())
        return fail(kEmptyLines);
    // CB would fail the P test below as well; testing it first gives it the barcode message.
    if (isBarcode(line))
        return fail(barcodeRefused());
    if (!line.code().startsWith(QLatin1Char('P')))
        return fail(QCoreApplication::translate("Printer", "Comandă FPrint nerecunoscută: %1").arg(line.at(0)));
    addTexts(slip, line);
    return true;
}

} // namespace

// Chooses the kind of order from the first line alone. FRP and the named reports are compared
// before the prefixes I, S and Y, so a report name starting with one of those letters is not taken
// for cash, a product or a slip.
OrderRequest parseFPrintOrder(QTextStream& stream, const OrderContext& context)
{
    FPrintReader reader(stream, context);
    const OrderLine first = reader.next();
    if (first.isEmpty())
        return reader.refuse(QCoreApplication::translate("Printer", "Eliminati randurile goale"));
    const QString code = first.code();
    if (code.startsWith(QLatin1Char('Z')))
        return reader.report(first);
    if (code == QLatin1String("FRP"))
        return context.periodicReport(first.fields);
    // Zero means the code names no report, and the tests go on.
    if (const int kind = OrderFields::namedReport(code))
        return OrderRequest::report(kind);
    if (code.startsWith(QLatin1Char('I')))
        return reader.cash(first);
    if (code.startsWith(QLatin1String("VD")))
        return OrderRequest::cancelFiscalReceipt();
    if (code.startsWith(QLatin1Char('S')))
        return reader.fiscal(first);
    if (code.startsWith(QLatin1Char('Y')))
        return reader.nonFiscal(first);
    return reader.refuse(QStringLiteral("Comanda Nerecunoscuta") + first.at(0));
}

// no-tr-file: the messages of this format that do not pass through tr() are always Romanian: billing
// programs read them from the answer files.
#include "orderfields.h"
#include "orderformats.h"
#include "orderlinereader.h"

#include <QCoreApplication>

namespace {

// The record's code: field 0 as an integer, so a field that is no number counts as 0.
int recordCode(const OrderLine& r)
{
    return OrderFields::integer(r.fields.value(0));
}

// The fields a record 7 reads, by its layout: exactly `shortCount` fields put the percent in field 3,
// more fields move percent, amount and kind one place on.
struct Adjustment
{
    int direction = 0;
    int target = 0;
    int kind = 0;
    QString value;

    static Adjustment of(const OrderLine& r, qsizetype shortCount)
    {
        const bool shortLayout = r.count() == shortCount;
        Adjustment a;
        a.direction = OrderFields::integer(r.at(1));
        a.target = OrderFields::integer(r.at(2));
        a.kind = OrderFields::integer(r.at(shortLayout ? 5 : 6));
        a.value = a.kind == 0 ? r.at(shortLayout ? 3 : 4) : r.at(shortLayout ? 4 : 5);
        return a;
    }

    // direction + kind + 1 + (kind mod 2, with the sign of kind); wraps instead of overflowing.
    int discountType() const { return static_cast<int>(static_cast<qint64>(direction) + kind + 1 + kind % 2); }
};

struct SuccessDrvReader : OrderLineReader
{
    SuccessDrvReader(QTextStream& stream, const OrderContext& context)
        : OrderLineReader(stream, context, true)
    {
    }

    bool openedBy40 = false;

    // Prices, payments and discount values are hundredths; an empty field reads as 0.
    bool hundredths(const QString& text, const OrderLine& r, OrderFields::Amount& out, int divisor = 100)
    {
        return amount(text, divisor, r, out, true);
    }

    template <typename Receipt> bool addBarcode(Receipt& to, const OrderLine& r)
    {
        if (!requireFields(r, 3, QStringLiteral("16")))
            return false;
        BarCode& code = to.addBarcode();
        code.barcodeType = context.printerBarcodeType(OrderFields::integer(r.at(1)));
        code.barcodeValue = r.at(2);
        code.barcodeSize = 7;
        return true;
    }

    OrderRequest command(const OrderLine& r);
    OrderRequest intervalReport(const OrderLine& r);
    OrderRequest cash(const OrderLine& r);
    OrderRequest nonFiscal(const OrderLine& first);
    bool nonFiscalRecord(OrderRequest::NonFiscalReceipt& slip, const OrderLine& r, bool openedBy20);
    OrderRequest fiscal(const OrderLine& first);

    bool openWithClient(const OrderLine& client);
    bool openWithOperator(const OrderLine& zero);
    bool receiptLine(const OrderLine& r) override;
    bool product(const OrderLine& r);
    bool productFollowUps(FiscalItem& product);
    bool productAdjustment(FiscalItem& product, const OrderLine& r);
    bool adjustment(const OrderLine& r);
    bool subtotalAdjustment(const Adjustment& a, const OrderLine& r);
    bool payment(const OrderLine& r);
    bool restPayment();
};

OrderRequest SuccessDrvReader::command(const OrderLine& r)
{
    switch (recordCode(r)) {
    case 11:
        return OrderRequest::report(4);
    case 12:
        return OrderRequest::report(3);
    case 13:
        return OrderRequest::report(5);
    case 14:
        return OrderRequest::cancelFiscalReceipt();
    case 15:
        return OrderRequest::report(2);
    case 30:
        return OrderRequest::report(1);
    case 19:
        return intervalReport(r);
    default: // 25
        return cash(r);
    }
}

// Record 19: the family is checked before the count; each date is three fields.
OrderRequest SuccessDrvReader::intervalReport(const OrderLine& r)
{
    if (context.fiscalPrinterType != 1)
        return refuse(
            QCoreApplication::translate("Printer", "Comanda Raport Fiscal Periodic nu este suportata de brandul %1")
                .arg(OrderFields::familyName(context.fiscalPrinterType)));
    if (r.count() < 8)
        return refuse(
            QCoreApplication::translate("Printer", "Comanda Raport Fiscal Periodic necesita 8 parametri. S-au primit %1")
                .arg(r.count()));
    const auto date = [&](int at) {
        return OrderFields::date(r.at(at) + QLatin1Char('-') + r.at(at + 1) + QLatin1Char('-') + r.at(at + 2));
    };
    return OrderRequest::reportInterval(OrderFields::integer(r.at(1)) % 2, date(2), date(5));
}

// Record 25: direction 1 takes cash out, 2 puts it in; the amount is in whole units.
OrderRequest SuccessDrvReader::cash(const OrderLine& r)
{
    if (!requireFields(r, 3, QStringLiteral("25")))
        return refused();
    const int direction = OrderFields::integer(r.at(1));
    if (direction != 1 && direction != 2)
        return refuse(QCoreApplication::translate(
                          "Printer",
                          "Comanda 25 are o direcție necunoscută (%1): folosiți 1 pentru extragere sau 2 pentru "
                          "adăugare de numerar.")
                          .arg(r.at(1)));
    OrderFields::Amount value;
    if (!hundredths(r.at(2), r, value, 1))
        return refused();
    return OrderRequest::cash(direction == 1 ? -value : value, QString(), context.fpOperator, context.fpPassword);
}

OrderRequest SuccessDrvReader::nonFiscal(const OrderLine& first)
{
    auto slip = std::make_shared<OrderRequest::NonFiscalReceipt>();
    slip->bill.userId = context.fpOperator;
    slip->bill.userPassword = context.fpPassword;
    const bool openedBy20 = recordCode(first) == 20;
    if (openedBy20) {
        const QString required = QStringLiteral("Dupa comanda 20, comanda 21 este obligatorie");
        if (atEnd())
            return refuse(required);
        OrderLine text = next();
        if (text.blank || recordCode(text) != 21)
            return refuse(required);
        putBack(std::move(text));
    } else {
        putBack(first);
    }
    while (!atEnd()) {
        if (!nonFiscalRecord(*slip, next(), openedBy20))
            return refused();
    }
    return OrderRequest::nonFiscal(std::move(slip));
}

bool SuccessDrvReader::nonFiscalRecord(OrderRequest::NonFiscalReceipt& slip, const OrderLine& r, bool openedBy20)
{
    if (r.blank)
        return fail(openedBy20 ? QStringLiteral("Elimina randurile goale") : kEmptyLines);
    switch (recordCode(r)) {
    case 21:
        appendTextLines(slip, r.text(), context);
        return true;
    case 16:
        return addBarcode(slip, r);
    default:
        return fail(QStringLiteral("Comanda Nerecunoscuta") + r.at(0));
    }
}

OrderRequest SuccessDrvReader::fiscal(const OrderLine& first)
{
    startFiscalReceipt();
    openedBy40 = recordCode(first) == 40;
    if (!(openedBy40 ? openWithClient(first) : openWithOperator(first)))
        return refused();
    return readFiscalReceipt();
}

// Record 40: the client's name, fiscal code and address, then the record 0 that must follow it.
bool SuccessDrvReader::openWithClient(const OrderLine& client)
{
    if (!requireFields(client, 3, QStringLiteral("40")))
        return false;
    if (client.at(2).isEmpty())
        return fail(QStringLiteral("Codul fiscal este obligatoriu pentru comanda 40."));
    FiscalBill& bill = receipt->bill;
    bill.fiscalCode = client.at(2);
    if (!client.at(1).isEmpty())
        appendTextLines(*receipt, client.at(1), context);
    if (client.count() >= 4 && !client.at(3).isEmpty()) {
        // The address is always printed whole, over as many lines as it needs.
        OrderContext splitting = context;
        splitting.splitNonFiscalText = true;
        appendTextLines(*receipt, client.at(3), splitting);
    }
    const QString required = QStringLiteral("Dupa comanda 40, comanda 0 este obligatorie");
    if (atEnd())
        return fail(required);
    const OrderLine zero = next();
    if (recordCode(zero) != 0)
        return fail(required);
    if (zero.count() >= 3) {
        bill.userId = OrderFields::integer(zero.at(1));
        bill.userPassword = OrderFields::integer(zero.at(2));
    }
    return true;
}

// Record 0 opening the receipt: operator code and password.
bool SuccessDrvReader::openWithOperator(const OrderLine& zero)
{
    if (!requireFields(zero, 3, QStringLiteral("0")))
        return false;
    receipt->bill.userId = OrderFields::integer(zero.at(1));
    receipt->bill.userPassword = OrderFields::integer(zero.at(2));
    return true;
}

bool SuccessDrvReader::receiptLine(const OrderLine& r)
{
    if (r.blank)
        return fail(kEmptyLines);
    switch (recordCode(r)) {
    case 1:
        return product(r);
    case 2:
        appendTextLines(*receipt, r.text(), context);
        return true;
    case 3:
        return restPayment();
    case 5:
        return payment(r);
    case 7:
        return adjustment(r);
    case 8:
        receipt->addDiscount();
        return true;
    case 16:
        return addBarcode(*receipt, r);
    case 10:
        return fail(
            QCoreApplication::translate("Printer", "Comanda SuccessDRV 10 pentru afișajul extern nu este suportată."));
    case 48:
        return fail(
            QCoreApplication::translate("Printer", "Comanda SuccessDRV 48 pentru afișajul client nu este suportată."));
    case 14:
        if (!openedBy40)
            return fail(QCoreApplication::translate(
                "Printer", "Comanda SuccessDRV 14 nu este validă în interiorul unui bon fiscal."));
        return fail(QStringLiteral("Comanda nerecunoscuta") + r.at(0));
    default:
        return fail(QStringLiteral("Comanda nerecunoscuta") + r.at(0));
    }
}

bool SuccessDrvReader::product(const OrderLine& r)
{
    OrderFields::Amount price, quantity;
    if (!requireFields(r, 6, QStringLiteral("1")) || !hundredths(r.at(4), r, price) ||
        !hundredths(r.at(5), r, quantity, 1000))
        return false;
    if (openedBy40 && r.count() >= 7)
        appendTextLines(*receipt, r.at(6), context);
    FiscalItem& product = receipt->addProduct();
    product.productName = r.at(1);
    product.measuringUnit = r.at(2).isEmpty() ? QStringLiteral("BUC") : r.at(2);
    product.vatId = context.vatIndexByValue(r.at(3));
    product.price = price;
    product.quantity = quantity;
    product.departmentId = 1;
    hasProduct = true;
    return productFollowUps(product);
}

// The records 2 and 16 right after a product belong to it, and a record 7 right after them may set the
// product's own discount or markup; the first other line, an empty one included, is put back.
bool SuccessDrvReader::productFollowUps(FiscalItem& product)
{
    while (!atEnd()) {
        OrderLine ahead = next();
        const int code = recordCode(ahead);
        if (!ahead.blank && code == 2) {
            appendTextLines(*receipt, ahead.text(), context);
        } else if (!ahead.blank && code == 16) {
            if (!addBarcode(*receipt, ahead))
                return false;
        } else if (!ahead.blank && code == 7) {
            return productAdjustment(product, ahead);
        } else {
            putBack(std::move(ahead));
            return true;
        }
    }
    return true;
}

// A record 7 right after a product, read by the layout of 7 fields in both kinds of receipt: target 0 is the
// product's own, any other the subtotal's.
bool SuccessDrvReader::productAdjustment(FiscalItem& product, const OrderLine& r)
{
    if (!requireFields(r, 7, QStringLiteral("7")))
        return false;
    const Adjustment a = Adjustment::of(r, 7);
    if (a.target != 0)
        return subtotalAdjustment(a, r);
    OrderFields::Amount value;
    if (!hundredths(a.value, r, value))
        return false;
    product.discountId = a.discountType();
    product.discountValue = value;
    return true;
}

// A record 7 anywhere else acts on the subtotal; a receipt opened by 40 reads it by the layout of 6 fields.
bool SuccessDrvReader::adjustment(const OrderLine& r)
{
    const qsizetype minimum = openedBy40 ? 6 : 7;
    if (!requireFields(r, minimum, QStringLiteral("7")))
        return false;
    const Adjustment a = Adjustment::of(r, minimum);
    if (a.target == 0)
        return collect(QStringLiteral("Discountul se poate aplica doar in mod UNIC pe produs sau subtotal"));
    return subtotalAdjustment(a, r);
}

bool SuccessDrvReader::subtotalAdjustment(const Adjustment& a, const OrderLine& r)
{
    OrderFields::Amount value;
    if (!hundredths(a.value, r, value))
        return false;
    FiscalDiscount& discount = receipt->addDiscount();
    discount.discountType = a.discountType();
    discount.discountValue = value;
    return true;
}

// Record 5: the amount (0 pays the rest) is read only once the count and the product check pass.
bool SuccessDrvReader::payment(const OrderLine& r)
{
    if (!requireFields(r, 3, QStringLiteral("5")))
        return false;
    if (!hasProduct)
        return collect(kNoProduct);
    return addPayment(context.payMethodIndexByValue(r.at(2)), &r.at(1), 100, true, r.number);
}

// Record 3: the rest with the printer's default method.
bool SuccessDrvReader::restPayment()
{
    if (!hasProduct)
        return collect(kNoProduct);
    return addPayment(context.implicitPayMethodIndex(), nullptr, 100, true, 0);
}

} // namespace

OrderRequest parseSuccessDrvOrder(QTextStream& stream, const OrderContext& context)
{
    SuccessDrvReader reader(stream, context);
    const OrderLine first = reader.next();
    if (first.blank)
        return reader.refuse(OrderLineReader::kEmptyLines);
    switch (recordCode(first)) {
    case 0:
    case 40:
        return reader.fiscal(first);
    case 20:
    case 21:
        return reader.nonFiscal(first);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 19:
    case 25:
    case 30:
        return reader.command(first);
    default:
        return reader.refuse(QStringLiteral("Comanda nerecunoscuta") + first.at(0));
    }
}

/*
 * Builds the request that one order becomes, and renders it as JSON. The static factories set the
 * kind and the fields that go with it. A receipt is put together first: the add functions store
 * each record in a deque of the receipt and append a pointer to its line to bill.items, in call
 * order. The finished receipt then goes into the request by shared pointer. toJson switches on the
 * kind, so fields of other kinds don't appear in its output.
 */
#include "orderrequest.h"

#include <QJsonArray>


namespace {

QString amountText(const dec::decimal<10, dec::half_up_round_policy>& value)
{
    // Exact: the raw count of 10^-10 units, written as a decimal with every digit kept.
    const qint64 raw = value.raw();
    // The sign is taken off before the division. The negation is done in unsigned arithmetic
    // because the smallest qint64 has no positive counterpart and negating it as signed would
    // overflow.
    const bool negative = raw < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(raw) : quint64(raw);
    const quint64 scale = 10000000000ULL;
    // The remainder loses its leading zeros as a number, so it is padded back to ten digits. Raw
    // 500000000 leaves nine digits, becomes "0500000000" and, once the end zeros are cut, gives
    // 0.05 and not 0.5.
    QString fraction = QString::number(magnitude % scale).rightJustified(10, QLatin1Char('0'));
    // A whole number has a fraction of ten zeros, which is cut down to nothing, and the point is
    // then left out: raw 30000000000 gives "3", raw 125000000000 gives "12.5".
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString text = QString::number(magnitude / scale);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

QJsonObject textJson(const FiscalText& t)
{
    return QJsonObject{{"value", t.value},         {"alignment", t.alignment}, {"bold", t.bold},
                       {"italic", t.italic},       {"underline", t.underline}, {"doubleHeight", t.doubleHeight},
                       {"splitText", t.splitText}, {"lineWidth", t.lineWidth}};
}

QJsonObject barcodeJson(const BarCode& b)
{
    return QJsonObject{{"barcodeType", b.barcodeType}, {"barcodeValue", b.barcodeValue}, {"barcodeSize", b.barcodeSize}};
}

QJsonObject itemJson(const Item& item)
{
    // The sections follow the pointers that are set, not the type number, so a line with a type
    // and no record shows just its type.
    QJsonObject line{{"type", item.type}};
    if (item.fiscalItem) {
        const FiscalItem& p = *item.fiscalItem;
        line.insert("product", QJsonObject{{"productName", p.productName},
                                           {"vatId", p.vatId},
                                           {"price", amountText(p.price)},
                                           {"quantity", amountText(p.quantity)},
                                           {"discountId", p.discountId},
                                           {"discountValue", amountText(p.discountValue)},
                                           {"departmentId", p.departmentId},
                                           {"measuringUnit", p.measuringUnit}});
    }
    if (item.fiscalPayment)
        line.insert("payment", QJsonObject{{"paymentType", item.fiscalPayment->paymentType},
                                           {"paymentValue", amountText(item.fiscalPayment->paymentValue)}});
    if (item.fiscalDiscount)
        line.insert("discount", QJsonObject{{"discountType", item.fiscalDiscount->discountType},
                                            {"discountValue", amountText(item.fiscalDiscount->discountValue)}});
    if (item.fiscalText)
        line.insert("text", textJson(*item.fiscalText));
    if (item.barCode)
        line.insert("barcode", barcodeJson(*item.barCode));
    return line;
}

} // namespace

// The returned reference points into the receipt's deque. Growing a deque at its end doesn't move
// its elements, so the caller can keep filling this product after adding more lines.
FiscalItem& OrderRequest::FiscalReceipt::addProduct()
{
    Item& item = addItem(0);
    item.fiscalItem = &m_products.emplace_back();
    return *item.fiscalItem;
}

FiscalPayment& OrderRequest::FiscalReceipt::addPayment()
{
    Item& item = addItem(1);
    item.fiscalPayment = &m_payments.emplace_back();
    return *item.fiscalPayment;
}

FiscalDiscount& OrderRequest::FiscalReceipt::addDiscount()
{
    Item& item = addItem(2);
    item.fiscalDiscount = &m_discounts.emplace_back();
    return *item.fiscalDiscount;
}

FiscalText& OrderRequest::FiscalReceipt::addText()
{
    Item& item = addItem(3);
    item.fiscalText = &m_texts.emplace_back();
    return *item.fiscalText;
}

BarCode& OrderRequest::FiscalReceipt::addBarcode()
{
    Item& item = addItem(4);
    item.barCode = &m_barcodes.emplace_back();
    return *item.barCode;
}

// Stores the line and puts its address into bill.items, which thereby keeps the order of the add
// calls. The storage has to keep addresses when it grows; a vector would leave the earlier
// pointers in bill.items dangling.
Item& OrderRequest::FiscalReceipt::addItem(int type)
{
    Item& item = m_items.emplace_back();
    item.type = type;
    bill.items.append(&item);
    return item;
}

OrderRequest::NonFiscalReceipt::NonFiscalReceipt()
{
    bill.printHeader = true;
    bill.printFooter = true;
}

// Uses the same type numbers as the fiscal receipt, 3 for text and 4 for a barcode, but stores
// lines of the non-fiscal item type.
FiscalText& OrderRequest::NonFiscalReceipt::addText()
{
    NonFiscalItem& item = m_items.emplace_back();
    item.type = 3;
    item.fiscalText = &m_texts.emplace_back();
    bill.items.append(&item);
    return *item.fiscalText;
}

BarCode& OrderRequest::NonFiscalReceipt::addBarcode()
{
    NonFiscalItem& item = m_items.emplace_back();
    item.type = 4;
    item.barCode = &m_barcodes.emplace_back();
    bill.items.append(&item);
    return *item.barCode;
}

OrderRequest OrderRequest::invalid(QStringList errors)
{
    // A default request already has the kind Invalid. Setting it here keeps this factory right if
    // that default changes.
    OrderRequest r;
    r.kind = Kind::Invalid;
    r.errors = std::move(errors);
    return r;
}

OrderRequest OrderRequest::report(int reportType)
{
    OrderRequest r;
    r.kind = Kind::Report;
    r.reportType = reportType;
    return r;
}

OrderRequest OrderRequest::reportInterval(int intervalType, QDate from, QDate to)
{
    OrderRequest r;
    r.kind = Kind::ReportInterval;
    r.intervalType = intervalType;
    r.from = from;
    r.to = to;
    return r;
}

OrderRequest OrderRequest::cash(Amount amount, QString description, int operatorCode, int operatorPassword)
{
    OrderRequest r;
    r.kind = Kind::Cash;
    r.amount = amount;
    r.description = std::move(description);
    r.operatorCode = operatorCode;
    r.operatorPassword = operatorPassword;
    return r;
}

OrderRequest OrderRequest::cancelFiscalReceipt()
{
    OrderRequest r;
    r.kind = Kind::CancelFiscalReceipt;
    return r;
}

OrderRequest OrderRequest::closeNonFiscalReceipt()
{
    OrderRequest r;
    r.kind = Kind::CloseNonFiscalReceipt;
    return r;
}

// The receipt can't be copied, so copies of the request share it. The pointers in bill.items stay
// valid as long as one of those copies, or another holder of the shared pointer, is alive.
OrderRequest OrderRequest::fiscal(std::shared_ptr<FiscalReceipt> receipt)
{
    OrderRequest r;
    r.kind = Kind::FiscalReceipt;
    r.fiscalReceipt = std::move(receipt);
    return r;
}

OrderRequest OrderRequest::nonFiscal(std::shared_ptr<NonFiscalReceipt> receipt)
{
    OrderRequest r;
    r.kind = Kind::NonFiscalReceipt;
    r.nonFiscalReceipt = std::move(receipt);
    return r;
}

// These words appear in the JSON and in the log line of Printer::sendOrderRequest. The switch has
// no default, which lets a compiler point out a new kind without a word; a value outside the enum
// reads "unknown".
QString OrderRequest::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Invalid:
        return QStringLiteral("invalid");
    case Kind::Report:
        return QStringLiteral("report");
    case Kind::ReportInterval:
        return QStringLiteral("reportInterval");
    case Kind::Cash:
        return QStringLiteral("cash");
    case Kind::CancelFiscalReceipt:
        return QStringLiteral("cancelFiscalReceipt");
    case Kind::CloseNonFiscalReceipt:
        return QStringLiteral("closeNonFiscalReceipt");
    case Kind::FiscalReceipt:
        return QStringLiteral("fiscalReceipt");
    case Kind::NonFiscalReceipt:
        return QStringLiteral("nonFiscalReceipt");
    }
    return QStringLiteral("unknown");
}

QJsonObject OrderRequest::toJson() const
{
    QJsonObject o{{"kind", kindName(kind)}};
    switch (kind) {
    case Kind::Invalid:
        o.insert("errors", QJsonArray::fromStringList(errors));
        break;
    case Kind::Report:
        o.insert("reportType", reportType);
        break;
    case Kind::ReportInterval:
        o.insert("intervalType", intervalType);
        // An invalid QDate turns into an empty string, so the word "invalid" is written to keep it
        // apart from a missing value.
        o.insert("from", from.isValid() ? from.toString(Qt::ISODate) : QStringLiteral("invalid"));
        o.insert("to", to.isValid() ? to.toString(Qt::ISODate) : QStringLiteral("invalid"));
        break;
    case Kind::Cash:
        o.insert("amount", amountText(amount));
        o.insert("description", description);
        o.insert("operatorCode", operatorCode);
        o.insert("operatorPassword", operatorPassword);
        break;
    case Kind::CancelFiscalReceipt:
    case Kind::CloseNonFiscalReceipt:
        break;
    case Kind::FiscalReceipt:
        // A receipt request whose pointer is null gives an object with the kind and nothing else.
        if (fiscalReceipt) {
            const FiscalBill& b = fiscalReceipt->bill;
            QJsonArray lines;
            // A null entry becomes JSON null, so the positions in the array match those in
            // bill.items.
            for (const Item* item : b.items)
                lines.append(item ? QJsonValue(itemJson(*item)) : QJsonValue());
            o.insert("fiscalCode", b.fiscalCode);
            o.insert("userId", b.userId);
            o.insert("userPassword", b.userPassword);
            o.insert("items", lines);
        }
        break;
    case Kind::NonFiscalReceipt:
        if (nonFiscalReceipt) {
            const NonFiscalBill& b = nonFiscalReceipt->bill;
            QJsonArray lines;
            for (const NonFiscalItem* item : b.items) {
                if (!item) {
                    lines.append(QJsonValue());
                    continue;
                }
                QJsonObject line{{"type", item->type}};
                if (item->fiscalText)
                    line.insert("text", textJson(*item->fiscalText));
                if (item->barCode)
                    line.insert("barcode", barcodeJson(*item->barCode));
                lines.append(line);
            }
            o.insert("printHeader", b.printHeader);
            o.insert("printFooter", b.printFooter);
            o.insert("userId", b.userId);
            o.insert("userPassword", b.userPassword);
            o.insert("items", lines);
        }
        break;
    }
    return o;
}

/*
 * Answers what an order parser needs to know of the printer's settings and applies the payment
 * rules that depend on them. While lines are read, addPayment appends payments and updates the
 * caller's hasPayment and hasRestPayment flags. At the end the same flags go to
 * completePaymentDifferenceWithCash, which works out the amount due from the bill and may append
 * cash. The methods are const: receipt, flags and error list belong to the caller.
 */
#include "ordercontext.h"

#include "orderfields.h"

#include <QCoreApplication>

namespace {

using Amount = dec::decimal<10, dec::half_up_round_policy>;
using Utils = dec::dec_utils<dec::half_up_round_policy>;

constexpr qint64 Scale = 10000000000LL;

// x * p / 100 on 10-decimal values, each step rounded half-up.
Amount percentOf(Amount x, Amount p)
{
    // Both raw values carry Scale, so their product carries it twice and one division takes it out
    // again. For 200 and 19 the product is 3800, and dividing by 100 then gives 38.
    const qint64 product = Utils::multDiv(x.raw(), p.raw(), Scale);
    return Amount::fromRaw(Utils::multDiv(product, 1, 100));
}

} // namespace

QString OrderContext::vatIndexByValue(const QString& value) const
{
    for (const VatGroup& vat : vats) {
        if (vat.value == value)
            return vat.index;
    }
    return QStringLiteral("-1");
}

int OrderContext::payMethodIndexByValue(const QString& value) const
{
    for (const PayMethod& method : payMethods) {
        if (method.value == value)
            return method.index;
    }
    return -1;
}

int OrderContext::implicitPayMethodIndex() const
{
    for (const PayMethod& method : payMethods) {
        if (method.implicit)
            return method.index;
    }
    return -1;
}

bool OrderContext::isPayMethodForbidden(int index) const
{
    for (const PayMethod& method : payMethods) {
        if (method.index == index)
            return method.forbidden;
    }
    return false;
}

int OrderContext::printerBarcodeType(int requested) const
{
    return fiscalPrinterType == 3 ? -1 : requested;
}

QStringList OrderContext::splitTextLine(const QString& text) const
{
    const int width = qMax(1, maxCharactersPerLine);
    // A text that fits, the empty one included, comes back as one line, so callers get at least
    // one. With width 30, 65 characters become pieces of 30, 30 and 5, or just the first 30 when
    // splitting is off.
    if (text.size() <= width)
        return {text};
    if (!splitNonFiscalText)
        return {text.left(width)};
    QStringList lines;
    for (qsizetype at = 0; at < text.size(); at += width)
        lines.append(text.mid(at, width));
    return lines;
}

// Runs two passes so that an exact name wins over one that merely contains the word, whatever the
// list order: "Cash" is taken even when "Cash card" stands before it. The second pass leaves out
// names containing "avans".
QString OrderContext::namedCashPaymentValue() const
{
    const auto usable = [](const PayMethod& m) { return !m.forbidden && !m.value.trimmed().isEmpty(); };
    for (const PayMethod& method : payMethods) {
        const QString name = method.name.trimmed();
        if (usable(method) && (name.compare(QLatin1String("numerar"), Qt::CaseInsensitive) == 0 ||
                               name.compare(QLatin1String("cash"), Qt::CaseInsensitive) == 0))
            return method.value.trimmed();
    }
    for (const PayMethod& method : payMethods) {
        const QString name = method.name.trimmed();
        if (usable(method) && !name.contains(QLatin1String("avans"), Qt::CaseInsensitive) &&
            (name.contains(QLatin1String("numerar"), Qt::CaseInsensitive) ||
             name.contains(QLatin1String("cash"), Qt::CaseInsensitive)))
            return method.value.trimmed();
    }
    return {};
}

int OrderContext::paymentDifferenceCashCode(const FiscalBill& bill, bool hasPayment, bool hasRestPayment,
                                            QStringList& errors) const
{
    // A rest payment already covers whatever is open, and a receipt without payments is left to
    // the default-method step in finishFiscalReceipt.
    if (!fillPayDifferenceWithCash || !hasPayment || hasRestPayment)
        return -1;
    Amount due;
    Amount paid;
    for (const Item* item : bill.items) {
        if (!item)
            continue;
        if (const FiscalItem* product = item->fiscalItem) {
            Amount line = Amount::fromRaw(Utils::multDiv(product->price.raw(), product->quantity.raw(), Scale));
            // Codes 1 and 2 are percentages of the line, 3 and 4 fixed amounts; odd codes add,
            // even ones subtract. A line of 50 with value 10 becomes 55, 45, 60 or 40.
            switch (product->discountId) {
            case 1:
                line += percentOf(line, product->discountValue);
                break;
            case 2:
                line -= percentOf(line, product->discountValue);
                break;
            case 3:
                line += product->discountValue;
                break;
            case 4:
                line -= product->discountValue;
                break;
            default:
                break;
            }
            due += line;
        } else if (const FiscalDiscount* discount = item->fiscalDiscount) {
            // A bill discount acts on the total of the items before it, so item order matters:
            // 100, then 10 percent off, then 50 gives 140, not 135.
            switch (discount->discountType) {
            case 1:
                due += percentOf(due, discount->discountValue);
                break;
            case 2:
                due -= percentOf(due, discount->discountValue);
                break;
            case 3:
                due += discount->discountValue;
                break;
            case 4:
                due -= discount->discountValue;
                break;
            default:
                break;
            }
        } else if (const FiscalPayment* payment = item->fiscalPayment) {
            if (payment->paymentValue > Amount())
                paid += payment->paymentValue;
        }
    }
    if (!(paid < due))
        return -1;
    const QString cash = namedCashPaymentValue();
    const int code = cash.isEmpty() ? -1 : payMethodIndexByValue(cash);
    // The ban is tested again because the lookup by value returns the first method with that
    // value, which may be a forbidden one sharing it with the allowed method.
    if (code < 0 || isPayMethodForbidden(code)) {
        errors.append(QCoreApplication::translate(
            "Printer", "Diferența de plată nu poate fi completată: nu există o metodă de plată Numerar permisă."));
        return -2;
    }
    return code;
}

bool OrderContext::completePaymentDifferenceWithCash(OrderRequest::FiscalReceipt& receipt, bool hasPayment,
                                                     bool hasRestPayment, QStringList& errors) const
{
    const int code = paymentDifferenceCashCode(receipt.bill, hasPayment, hasRestPayment, errors);
    if (code == -2)
        return false;
    if (code >= 0) {
        FiscalPayment& rest = receipt.addPayment();
        rest.paymentType = code;
        // Zero marks a rest payment, the same convention addPayment follows.
        rest.paymentValue = Amount();
    }
    return true;
}

OrderRequest OrderContext::periodicReport(const QStringList& fields) const
{
    if (fiscalPrinterType != 1)
        return OrderRequest::invalid(
            {QCoreApplication::translate("Printer", "Comanda Raport Fiscal Periodic nu este suportata de brandul %1")
                 .arg(OrderFields::familyName(fiscalPrinterType))});
    if (fields.size() < 4)
        return OrderRequest::invalid(
            {QCoreApplication::translate("Printer", "Comanda Raport Fiscal Periodic necesita 4 parametri. S-au primit %1")
                 .arg(fields.size())});
    return OrderRequest::reportInterval(OrderFields::integer(fields.at(1)), OrderFields::date(fields.at(2)),
                                        OrderFields::date(fields.at(3)));
}

// Every check runs before the receipt is touched, so a refused payment leaves receipt and flags as
// they were and only adds a message. A null amount skips the parsing and keeps value at zero,
// which makes it a rest payment.
bool OrderContext::addPayment(OrderRequest::FiscalReceipt& receipt, int index, const QString* amount, int divisor,
                              bool emptyIsZero, int line, bool& hasPayment, bool& hasRestPayment,
                              QStringList& errors) const
{
    if (hasRestPayment) {
        // no-tr: answer-file messages of the order formats are always Romanian
        errors.append(QStringLiteral(
            "Nu se mai pot adauga plati dupa o plata fara valoare ce completeza bonul cu restul de plata"));
        return false;
    }
    if (isPayMethodForbidden(index)) {
        errors.append(QStringLiteral("Metoda de plata cu indexul %1 este interisa").arg(index)); // no-tr: answer file
        return false;
    }
    OrderFields::Amount value;
    if (amount && !OrderFields::amount(*amount, divisor, line, errors, value, emptyIsZero))
        return false;
    FiscalPayment& payment = receipt.addPayment();
    payment.paymentType = index;
    payment.paymentValue = value;
    hasPayment = true;
    // A written zero counts as a rest payment too, and the next call is then refused.
    hasRestPayment = value == OrderFields::Amount();
    return true;
}

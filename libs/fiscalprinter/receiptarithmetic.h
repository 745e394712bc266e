#pragma once

#include "decimal.h"
#include "enums.h"

#include <QList>
#include <QString>

namespace QOrvaneFiscalPrinter {

// Receipt sums computed the way the printers compute them from what is sent: prices and discount values
// with 2 decimals, quantities with 3, each line rounded to the cent, a percentage taken of the rounded
// line (or subtotal) and rounded again. Validation and printing share these so that the "rest" of a
// receipt is the amount the device will ask for.
class ReceiptArithmetic
{
public:
    using Amount = dec::decimal<10, dec::half_up_round_policy>;
    using Raw = Amount::raw_data_t;

    // Half-up to the given number of decimals; 0 when that does not fit.
    static Amount rounded(Amount value, int decimals)
    {
        const Raw step = dec::detail::pow10(10 - decimals);
        Raw steps = 0;
        if (!dec::half_up_round_policy::div_rounded(steps, value.raw(), step))
            return Amount();
        Raw raw = 0;
        if (!dec::dec_utils<dec::half_up_round_policy>::multDiv(steps, step, 1, raw))
            return Amount();
        return Amount::fromRaw(raw);
    }

    static Amount sentAmount(Amount value) { return rounded(value, 2); }
    static Amount sentQuantity(Amount value) { return rounded(value, 3); }

    // At most 3 decimals, none for a whole quantity: 1.5 -> "1.500", 2 -> "2".
    static QString quantityText(Amount quantity)
    {
        Raw thousandths = 0;
        dec::half_up_round_policy::div_rounded(thousandths, quantity.raw(), dec::detail::pow10(7));
        const Raw whole = thousandths / 1000;
        Raw fraction = thousandths - whole * 1000;
        if (fraction < 0)
            fraction = -fraction;
        if (fraction == 0)
            return QString::number(whole);
        const QString sign = (thousandths < 0 && whole == 0) ? QStringLiteral("-") : QString();
        return QStringLiteral("%1%2.%3").arg(sign).arg(whole).arg(fraction, 3, 10, QLatin1Char('0'));
    }

    // percent % of base, rounded to the cent; the percentage counts with the 2 decimals it is sent with.
    static Amount percentOf(Amount base, Amount percent)
    {
        return sentAmount(base * sentAmount(percent) / Amount(100));
    }

    // A line as the device values it: price x quantity rounded to the cent, then the line's discount or
    // markup (Enums::DiscountType) applied to that; any other type leaves the line as it is.
    static Amount lineTotal(Amount price, Amount quantity, int discountType, Amount discountValue)
    {
        if (quantity <= Amount())
            return Amount();
        const Amount line = sentAmount(sentAmount(price) * sentQuantity(quantity));
        return adjusted(line, discountType, discountValue);
    }

    // Payments of value 0 stand for the rest: the first one gets the total less every explicit payment
    // of the receipt, wherever those stand, later ones get nothing. Returns the paid sum.
    template <typename PaymentRecord>
    static Amount fillRest(const QList<PaymentRecord*>& payments, Amount total)
    {
        Amount explicitSum;
        for (const PaymentRecord* payment : payments)
            explicitSum += payment->paymentValue;
        Amount paid = explicitSum;
        bool restGiven = false;
        for (PaymentRecord* payment : payments) {
            if (payment->paymentValue != Amount())
                continue;
            const Amount rest = total - explicitSum;
            if (!restGiven && rest > Amount()) {
                payment->paymentValue = rest;
                paid += rest;
            }
            restGiven = true;
        }
        return paid;
    }

    struct Settlement
    {
        Amount paid;
        Amount cash;
    };

    // Fills the rest (see fillRest) and sums the payments of method cashMethod; then drops from items the
    // payments still at 0, since the device pays a payment without amount with whatever is still due.
    // The payment pointers may dangle after that, so the list is emptied.
    template <typename PaymentRecord, typename Items>
    static Settlement settle(QList<PaymentRecord*>& payments, Items& items, Amount total, int cashMethod)
    {
        Settlement result;
        result.paid = fillRest(payments, total);
        for (const PaymentRecord* payment : payments)
            if (payment->paymentType == cashMethod)
                result.cash += payment->paymentValue;
        payments.clear();
        if (result.paid > Amount())
            items.removeIf([](const auto& element) {
                return element && element->type == Enums::FISCAL_PAYMENT && element->fiscalPayment
                       && element->fiscalPayment->paymentValue == Amount();
            });
        return result;
    }

    // A subtotal after a discount or markup on it, as the device applies it.
    static Amount adjusted(Amount subtotal, int discountType, Amount discountValue)
    {
        switch (discountType) {
        case 1:
            return subtotal + percentOf(subtotal, discountValue);
        case 2:
            return subtotal - percentOf(subtotal, discountValue);
        case 3:
            return subtotal + sentAmount(discountValue);
        case 4:
            return subtotal - sentAmount(discountValue);
        default:
            return subtotal;
        }
    }
};

} // namespace QOrvaneFiscalPrinter

/*
 * Checks a receipt and turns it into the queue of commands that prints it. Both print methods
 * validate first and queue commands only if m_status shows no error, then hand over to print(),
 * which they also call after a failed check. For a fiscal receipt the total is worked out twice
 * with the same rounding: once in validation, to compare it with the payments, and once while
 * queuing, so that commands carry the running total or the amount still due. The record types are
 * template parameters, which is why the bodies stand in a header.
 */
#pragma once

#include "partner.h"
#include "receiptarithmetic.h"
#include "receiptlayout.h"

#include <QJsonObject>

#include <algorithm>
#include <type_traits>

namespace QOrvaneFiscalPrinter {

namespace PartnerReceiptDetail {

using Amount = ReceiptArithmetic::Amount;

// The cash method of the family's payment list.
constexpr int CashMethod = 3;

// Maps the receipt's discount types to the numbers of the DISCOUNT command: 1 stays 1, 2 becomes
// 0, 3 stays 3, and 4 becomes 2 through the default branch. Types outside 1 to 4 must be stopped
// before this call, as they would also become 2.
inline int discountCode(int discountType)
{
    switch (discountType) {
    case 1:
        return 1;
    case 2:
        return 0;
    case 3:
        return 3;
    default:
        return 2;
    }
}

// A sale line as the printing sends it: the absolute price, rounded to the cent; a return (negative price)
// counts against the total and its discount leaves the total alone.
template <typename FiscalItemRecord>
Amount lineValue(const FiscalItemRecord* item)
{
    const Amount price = item->price.abs();
    // A return of 2 pieces at -2.50 gives -5.00. Price and product are both rounded, in the same
    // order as in PrintFiscalBill; changing one place alone could make the checked total differ
    // from the printed one.
    if (item->price < Amount()) {
        if (item->quantity <= Amount())
            return Amount();
        return -ReceiptArithmetic::sentAmount(ReceiptArithmetic::sentAmount(price)
                                              * ReceiptArithmetic::sentQuantity(item->quantity));
    }
    // A discount counts only with a type from 1 to 4 and a positive value, the same condition
    // under which PrintFiscalBill sends its DISCOUNT command.
    const bool discounted = item->discountId >= 1 && item->discountId <= 4 && item->discountValue > Amount();
    return ReceiptArithmetic::lineTotal(price, item->quantity, discounted ? item->discountId : 0, item->discountValue);
}

// Splits a text into lines and queues one FREE_LINE for each, padded to the line width. The
// corrected width is written back to the record: with a maximum of 40, widths of 0 and 50 both
// become 40.
template <typename FiscalTextRecord>
void queueTextLines(Partner& d, FiscalTextRecord* text)
{
    if (text->lineWidth < 1 || text->lineWidth > d.m_maxNonFiscalTextLength)
        text->lineWidth = d.m_maxNonFiscalTextLength;
    for (const QString& piece : ReceiptLayout::lines(text->value, text->lineWidth, text->splitText))
        d.enqueueCommand(Partner::Command::FREE_LINE,
                         QJsonObject{{QStringLiteral("msg"), ReceiptLayout::padded(piece, text->lineWidth, text->alignment)}},
                         Partner::RecoveryPolicy::KeepDefault, QString());
}

} // namespace PartnerReceiptDetail

// Checks only the alignment, and its findings go to m_validationWarnings instead of m_status. Both
// print methods ignore the result, so a bad alignment does not stop the printing.
template <typename FiscalTextRecord>
bool Partner::ValidateFiscalText(int line, FiscalTextRecord* text)
{
    return ReceiptLayout::checkAlignment(line, text->alignment, m_validationWarnings);
}

// Returns the running total after the discount, to be carried on to the next line. Most errors do
// not end the check, so that one pass reports as many problems as it can.
template <typename FiscalDiscountRecord>
dec::decimal<10, dec::half_up_round_policy> Partner::ValidateFiscalDiscount(
    int line, dec::decimal<10, dec::half_up_round_policy> subtotal, FiscalDiscountRecord* discount)
{
    using Amount = ReceiptArithmetic::Amount;
    auto fail = [this](const QString& text) {
        m_status.hasErrors = true;
        m_status.errors.append(text);
    };
    const int type = discount->discountType;
    const Amount value = discount->discountValue;
    if (type < 0 || type > 4)
        fail(tr("Tipul discount-ului de la linia %1 trebuie sa fie in intervalul 0 - 4.").arg(line));
    // Type 0 means no discount, and its value is not looked at.
    if (type == 0)
        return subtotal;
    if (value <= Amount()) {
        fail(tr("Valoarea discount-ului de la linia %1 trebuie sa fie o valoare pozitiva.").arg(line));
        return subtotal;
    }
    // Types 1 and 2 must stay below 100, so 99.99 passes and 100 fails. Other types are measured
    // against the subtotal: with 20.00 so far, a value of 20.00 passes and 20.01 fails.
    if ((type == 1 || type == 2) && value >= Amount(100))
        fail(tr("Valoarea discount-ului de la linia %1 trebuie sa fie in intervalul 0.01 - 99.99.").arg(line));
    else if (type != 1 && type != 2 && value > subtotal)
        fail(tr("Valoarea discount-ului de la linia %1 trebuie sa fie o valoare mai mica sau egala cu %2.")
                 .arg(line)
                 .arg(subtotal.getAsQStringMax()));
    return ReceiptArithmetic::adjusted(subtotal, type, value);
}

// Returns the line's share of the total even when a check failed, so the comparison with the
// payments still has a figure to work with. The trimmed name is stored back in the record.
template <typename FiscalItemRecord>
dec::decimal<10, dec::half_up_round_policy> Partner::ValidateFiscalItem(int line, FiscalItemRecord* item)
{
    using Amount = ReceiptArithmetic::Amount;
    auto fail = [this](const QString& text) {
        m_status.hasErrors = true;
        m_status.errors.append(text);
    };
    item->productName = item->productName.trimmed();
    if (item->productName.isEmpty())
        fail(tr("Numele produsului de la linia %1 nu poate fi gol.").arg(line));
    bool vatOk = false;
    // The VAT index arrives as text, so an entry that is no number fails here like one outside 1
    // to 8.
    const int vat = item->vatId.toInt(&vatOk);
    if (!vatOk || vat < 1 || vat > 8)
        fail(tr("Indexul cotei de TVA '%2' pentru produsul de la linia %1 trebuie sa fie in intervalul 1 - 8.")
                 .arg(line)
                 .arg(item->vatId));
    if (item->quantity <= Amount())
        fail(tr("Cantitatea produsului de la linia %1 trebuie sa fie o valoare pozitiva.").arg(line));
    if (item->discountId < 0 || item->discountId > 4)
        fail(tr("Tipul discount-ului pentru produsul de la linia %1 trebuie sa fie in intervalul 0 - 4.").arg(line));
    // With type 0 the discount value is not checked, as lineValue ignores it too.
    if (item->discountId != 0) {
        const Amount gross = item->price * item->quantity;
        if (item->discountValue <= Amount())
            fail(tr("Valoarea discount-ului pentru produsul de la linia %1 trebuie sa fie o valoare pozitiva.").arg(line));
        else if ((item->discountId == 1 || item->discountId == 2) && item->discountValue >= Amount(100))
            fail(tr("Valoarea discount-ului pentru produsul de la linia %1 trebuie sa fie in intervalul 0.01 - 99.99.")
                     .arg(line));
        else if (item->discountId != 1 && item->discountId != 2 && item->discountValue > gross)
            fail(tr("Valoarea discount-ului pentru produsul de la linia %1 trebuie sa fie o valoare mai mica sau egala cu %2.")
                     .arg(line)
                     .arg(gross.getAsQStringMax()));
    }
    return PartnerReceiptDetail::lineValue(item);
}

// Gathers all faults in m_status instead of stopping at the first. Line numbers in the messages
// count from 1 over the whole list, null elements included, so they match the positions in the
// bill.
template <typename OwnedFiscalBill>
void Partner::ValidateFiscalBill(OwnedFiscalBill* bill)
{
    using Amount = ReceiptArithmetic::Amount;
    auto fail = [this](const QString& text) {
        m_status.hasErrors = true;
        m_status.errors.append(text);
    };
    // Faults noted in the bill beforehand are errors like the others and prevent printing.
    for (const QString& fault : bill->copyFaults)
        fail(fault);

    auto& items = bill->ownedItems;
    Amount total;
    int products = 0;
    // The payment type is deduced from the list's elements. decltype does not evaluate its
    // operand, so front() is not called, even for an empty list.
    QList<std::remove_reference_t<decltype(*items.front()->fiscalPayment)>*> payments;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const int line = int(i) + 1;
        const auto& element = items[i];
        if (!element)
            continue;
        switch (element->type) {
        case Enums::FISCAL_ITEM:
            ++products;
            if (element->fiscalItem)
                total += ValidateFiscalItem(line, element->fiscalItem);
            break;
        case Enums::FISCAL_PAYMENT: {
            auto* payment = element->fiscalPayment;
            if (!payment)
                break;
            payments.append(payment);
            if (payment->paymentType < 1 || payment->paymentType > 9)
                fail(tr("Indexul metodei de plata %2 de la linia %1 trebuie sa fie in intervalul 1 - 9.")
                         .arg(line)
                         .arg(payment->paymentType));
            // Zero is allowed here, unlike for quantities: such a payment is later sent without an
            // amount.
            if (payment->paymentValue < Amount())
                fail(tr("Valoarea metodei de plata de la linia %1 trebuie sa fie o valoare mai mare sau egala cu 0.")
                         .arg(line));
            break;
        }
        case Enums::FISCAL_DISCOUNT:
            // The discount works on the total reached so far, so its place in the list matters:
            // items after it are not affected.
            if (element->fiscalDiscount)
                total = ValidateFiscalDiscount(line, total, element->fiscalDiscount);
            break;
        // Texts need no check here, since their width and alignment are handled when they are
        // queued.
        case Enums::FISCAL_TEXT:
            break;
        case Enums::BAR_CODE:
            fail(tr("Tipul cod de bare de la linia %1 nu este suportat de Partener.").arg(line));
            break;
        default:
            fail(tr("Tipul %1 pentru elementul de la linia %2 nu exista.").arg(element->type).arg(line));
            break;
        }
    }

    // The printing sends every payment after the last sale, so the rest is taken of the whole receipt.
    const bool hasPayments = !payments.isEmpty();
    const auto [paid, cash] = ReceiptArithmetic::settle(payments, items, total, PartnerReceiptDetail::CashMethod);

    if (products == 0)
        fail(tr("Lista de elemente trebuie sa contina cel putin un produs"));
    if (!hasPayments)
        fail(tr("Lista de elemente trebuie sa contina cel putin o metoda de plata"));
    // Paying too much is accepted only as far as cash covers it. With a total of 50, paid 70 and
    // cash 40, the other payments make 30 and the receipt passes; with paid 60 and cash 0, 60
    // exceeds 50 and it fails.
    if (total > paid)
        fail(tr("Totalul produselor %1 nu coincide cu totalul metodelor de plata %2")
                 .arg(total.getAsQStringMax(), paid.getAsQStringMax()));
    else if (paid - cash > total)
        fail(tr("Totalul metodelor de plata depaseste valoarea bonului"));
}

// Queues the commands in a fixed order: STATUS, the customer's code, sales, discounts and texts in
// their given order, then the payments with cash last. The queue starts only when print() is
// called at the end.
template <typename OwnedFiscalBill>
void Partner::PrintFiscalBill(OwnedFiscalBill* bill)
{
    using Amount = ReceiptArithmetic::Amount;
    startClean();
    m_resultUncertain = false;
    ValidateFiscalBill(bill);
    // Validation has queued nothing, so with errors the bill is left before its first command.
    if (m_status.hasErrors) {
        print();
        return;
    }

    enqueueCommand(Command::STATUS, QJsonObject(), RecoveryPolicy::RetryAutomatically, QString());
    bill->fiscalCode = bill->fiscalCode.trimmed();
    // A blank code sends no CUSTOMER command; a longer one is cut to 32 characters.
    if (!bill->fiscalCode.isEmpty())
        enqueueCommand(Command::CUSTOMER, QJsonObject{{QStringLiteral("CLIENT CIF"), bill->fiscalCode.left(32)}},
                       RecoveryPolicy::KeepDefault, QString());

    // Sorting works on a copy of the list and leaves the order within the bill as it was.
    auto sorted = bill->ownedItems;
    // Sort key: 0 for everything that is not a payment, 1 for payments other than cash, 2 for
    // cash. The sort must be stable, because a discount depends on what stands before it. Item,
    // cash, text, card becomes item, text, card, cash.
    auto key = [](const auto& element) {
        if (!element || element->type != Enums::FISCAL_PAYMENT || !element->fiscalPayment)
            return 0;
        return element->fiscalPayment->paymentType == PartnerReceiptDetail::CashMethod ? 2 : 1;
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&key](const auto& a, const auto& b) { return key(a) < key(b); });

    // Cash lines are summed beforehand, so that they can go out as one payment: 10 and 5 become a
    // single 15.
    Amount cash;
    for (const auto& element : sorted)
        if (key(element) == 2)
            cash += element->fiscalPayment->paymentValue;

    // These follow the receipt as the commands build it up. Each sale or discount carries the
    // total after it, and each payment the amount still due.
    Amount total;
    Amount paid;
    bool cashSent = false;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const int position = int(i) + 1;
        const auto& element = sorted[i];
        if (!element)
            continue;
        switch (element->type) {
        case Enums::FISCAL_ITEM: {
            auto* item = element->fiscalItem;
            if (!item)
                break;
            // A price of zero counts as a sale. Sales and returns also differ in the recovery
            // policy of their commands, and the discount of an item takes the policy of its line.
            const bool sale = item->price >= Amount();
            const RecoveryPolicy policy = sale ? RecoveryPolicy::KeepBillLine : RecoveryPolicy::KeepDefault;
            const Amount price = item->price.abs();
            // Uses the rounding of lineValue, so that this total agrees with the validated one.
            const Amount line = ReceiptArithmetic::sentAmount(ReceiptArithmetic::sentAmount(price)
                                                              * ReceiptArithmetic::sentQuantity(item->quantity));
            total = sale ? total + line : total - line;
            bool vatOk = false;
            const int vat = item->vatId.toInt(&vatOk);
            // The price is sent without its sign; the transaction type alone tells a return from a
            // sale. This command carries the total before the item's own discount.
            enqueueCommand(Command::SELL,
                           QJsonObject{{QStringLiteral("transaction type"), sale ? QStringLiteral("sell") : QStringLiteral("rtn")},
                                       {QStringLiteral("item type"), QStringLiteral("DEP")},
                                       {QStringLiteral("index"), vatOk ? vat : 0},
                                       {QStringLiteral("name"), item->productName.trimmed().left(m_maxItemNameLength)},
                                       {QStringLiteral("qty"), ReceiptArithmetic::quantityText(item->quantity)},
                                       {QStringLiteral("price"), price.template getAsQString<2>()}},
                           policy, total.getAsQStringMax());
            if (item->discountId >= 1 && item->discountId <= 4 && item->discountValue > Amount()) {
                // Takes the full line out again and puts the discounted one in. If 10.00 came
                // before, the line is 5.00 and adjusted gives 4.50, SELL carries 15.00 and
                // DISCOUNT 14.50. For a return the command is sent but the total stays, as in
                // lineValue.
                if (sale)
                    total = total - line + ReceiptArithmetic::adjusted(line, item->discountId, item->discountValue);
                enqueueCommand(Command::DISCOUNT,
                               QJsonObject{{QStringLiteral("type"), PartnerReceiptDetail::discountCode(item->discountId)},
                                           {QStringLiteral("value"), item->discountValue.template getAsQString<2>()}},
                               policy, total.getAsQStringMax());
            }
            break;
        }
        case Enums::FISCAL_DISCOUNT: {
            auto* discount = element->fiscalDiscount;
            // Skips what changes nothing, in line with the early returns of
            // ValidateFiscalDiscount.
            if (!discount || discount->discountType == 0 || discount->discountValue <= Amount())
                break;
            // A discount on the receipt is preceded by SUBTOTAL, while an item's discount follows
            // its SELL directly. The pair must stay together and in this order.
            enqueueCommand(Command::SUBTOTAL, QJsonObject(), RecoveryPolicy::RetryAutomatically, QString());
            total = ReceiptArithmetic::adjusted(total, discount->discountType, discount->discountValue);
            enqueueCommand(Command::DISCOUNT,
                           QJsonObject{{QStringLiteral("type"), PartnerReceiptDetail::discountCode(discount->discountType)},
                                       {QStringLiteral("value"), discount->discountValue.template getAsQString<2>()}},
                           RecoveryPolicy::KeepBillLine, total.getAsQStringMax());
            break;
        }
        case Enums::FISCAL_PAYMENT: {
            auto* payment = element->fiscalPayment;
            if (!payment)
                break;
            Amount amount = payment->paymentValue;
            if (payment->paymentType == PartnerReceiptDetail::CashMethod) {
                // The first cash line sends the sum of them all; later ones are skipped, or the
                // cash would be paid twice.
                if (cashSent)
                    break;
                cashSent = true;
                amount = cash;
            }
            QJsonObject object{{QStringLiteral("mode"), payment->paymentType}};
            // Without a positive amount the command names only the payment mode.
            if (amount > Amount())
                object.insert(QStringLiteral("amount"), amount.template getAsQString<2>());
            paid += amount;
            // With a total of 50, a card payment of 30 leaves 20 due. Cash of 40 then brings paid
            // to 70, and the difference of -20 is carried as 0, since overpaid cash leaves nothing
            // due.
            const Amount due = total - paid;
            enqueueCommand(Command::PAYMENT, object, RecoveryPolicy::KeepPayment,
                           (due < Amount() ? Amount() : due).getAsQStringMax());
            break;
        }
        // Texts sort with the sales, so one that stood after a payment in the bill is printed
        // before it.
        case Enums::FISCAL_TEXT:
            if (!element->fiscalText)
                break;
            ValidateFiscalText(position, element->fiscalText);
            PartnerReceiptDetail::queueTextLines(*this, element->fiscalText);
            break;
        // Other types do not get this far, as ValidateFiscalBill reports them as errors.
        default:
            break;
        }
    }
    print();
}

// Prints texts only. The list is checked completely before the first command is queued, so a wrong
// element in the middle cannot leave a half-printed receipt.
template <typename OwnedNonFiscalBill>
void Partner::PrintNonFiscalBill(OwnedNonFiscalBill* bill)
{
    startClean();
    m_resultUncertain = false;
    auto fail = [this](const QString& text) {
        m_status.hasErrors = true;
        m_status.errors.append(text);
    };
    // The message about an empty bill appears only if there are no copy faults; otherwise those
    // explain the missing elements better.
    if (bill->ownedItems.isEmpty() && bill->copyFaults.isEmpty()) {
        fail(tr("Bonul nefiscal trebuie sa contina cel putin un element"));
        print();
        return;
    }
    for (const QString& fault : bill->copyFaults)
        fail(fault);
    for (qsizetype i = 0; i < bill->ownedItems.size(); ++i) {
        const auto& element = bill->ownedItems[i];
        // Null elements are passed over without an error, both here and in the printing loop.
        if (!element || element->type == Enums::FISCAL_TEXT)
            continue;
        if (element->type == Enums::BAR_CODE)
            fail(tr("Tipul cod de bare de la linia %1 nu este suportat de Partener.").arg(i + 1));
        else
            fail(tr("Tipul %1 pentru elementul de la linia %2 nu exista.").arg(element->type).arg(i + 1));
    }
    if (m_status.hasErrors) {
        print();
        return;
    }

    enqueueCommand(Command::STATUS, QJsonObject(), RecoveryPolicy::RetryAutomatically, QString());
    for (qsizetype i = 0; i < bill->ownedItems.size(); ++i) {
        const auto& element = bill->ownedItems[i];
        // Past the check above, each element that is not null is a text, so only its record needs
        // testing.
        if (!element || !element->fiscalText)
            continue;
        ValidateFiscalText(int(i) + 1, element->fiscalText);
        PartnerReceiptDetail::queueTextLines(*this, element->fiscalText);
    }
    // Ends the receipt with six blank lines. Each sends one space, so msg is not empty.
    for (int blank = 0; blank < 6; ++blank)
        enqueueCommand(Command::FREE_LINE, QJsonObject{{QStringLiteral("msg"), QStringLiteral(" ")}},
                       RecoveryPolicy::KeepDefault, QString());
    print();
}

} // namespace QOrvaneFiscalPrinter

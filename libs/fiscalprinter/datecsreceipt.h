/*
 * Checks a fiscal or non-fiscal bill and turns it into an ordered queue of Datecs commands, which
 * print() then takes over. Problems go two ways: errors in m_status stop the whole bill before
 * anything is queued, while entries in m_validationWarnings let the receipt go on, without the bar
 * code concerned. Validation also edits the bill, trimming names, merging cash and reordering
 * payments, and the fiscal print loop relies on that edited list. beginRun() has to come first,
 * and m_zeroTotalBill carries one decision from validation to printing.
 */
#pragma once

#include "datecs.h"
#include "datecspayload.h"
#include "receiptarithmetic.h"
#include "receiptlayout.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <type_traits>

namespace QOrvaneFiscalPrinter {

namespace DatecsReceiptDetail {

inline const QRegularExpression& digitsOnly()
{
    // Built on the first call and shared afterwards, so the pattern is not compiled again for each
    // bar code. An empty string does not match.
    static const QRegularExpression pattern(QStringLiteral("^\\d+$"));
    return pattern;
}

inline QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace DatecsReceiptDetail

// Reports problems as warnings only and never sets hasErrors, so a bad bar code costs the receipt
// that one element and not the whole print. The result is true when this call added no warning.
// One code may add several: type 1 with "12AB" fails both the length and the digit test and gets
// the same text twice.
template <typename BarCodeRecord>
bool Datecs::ValidateBarCode(int line, BarCodeRecord* code)
{
    // The list may already hold warnings from earlier elements, so success is judged by growth and
    // not by emptiness.
    const int before = int(m_validationWarnings.size());
    const QString& value = code->barcodeValue;
    const bool digits = DatecsReceiptDetail::digitsOnly().match(value).hasMatch();
    // Counts the untrimmed value, so surrounding spaces use up the allowed length.
    const qsizetype length = value.size();
    if (value.trimmed().isEmpty())
        m_validationWarnings.append(
            tr("Textul pentru codul de bare de la linia %1 nu poate fi gol. Acesta nu va fi imprimat").arg(line));
    // Fills %1 with the line number, so callers pass their text with that marker still open.
    auto warn = [&](const QString& text) { m_validationWarnings.append(text.arg(line)); };
    switch (code->barcodeType) {
    case 1: {
        const QString text = tr("Codul de bare de la pozitia %1 trebuie sa contina exact 8 cifre. Acesta nu va fi imprimat");
        if (length != 8)
            warn(text);
        if (!digits)
            warn(text);
        break;
    }
    case 2: {
        const QString text = tr("Codul de bare de la pozitia %1 trebuie sa contina exact 13 cifre. Acesta nu va fi imprimat");
        if (length != 13)
            warn(text);
        if (!digits)
            warn(text);
        break;
    }
    case 3:
        if (length < 3 || length > 31)
            warn(tr("Codul de bare de la pozitia %1 trebuie sa contina intre 3 si 31 caractere inclusiv. Acesta nu va fi imprimat"));
        if (m_model.compare(QLatin1String("DP-25MX"), Qt::CaseInsensitive) == 0) {
            // A second, narrower limit for this model. Code 128 can pack two digits into one
            // symbol, so 28 digits need as many data symbols as 14 other characters. A value of 30
            // digits passes the 3 to 31 test above and is still turned down here.
            const int limit = digits ? 28 : 14;
            if (length > limit)
                m_validationWarnings.append(
                    tr("Codul Code 128 de la pozitia %1 este prea lat pentru Datecs DP-25MX (maximum %2 %3). Acesta nu va fi imprimat.")
                        .arg(line)
                        .arg(limit)
                        .arg(digits ? QStringLiteral("cifre") : QStringLiteral("caractere")));
        }
        break;
    case 4:
        if (length < 3 || length > 279)
            warn(tr("Codul de bare de la pozitia %1 trebuie sa contina intre 3 si 279 caractere inclusiv. Acesta nu va fi imprimat"));
        // Type 4 is the one type whose size is checked, and the one for which the print methods
        // send a size field.
        if (code->barcodeSize < 3 || code->barcodeSize > 10)
            warn(tr("Codul de bare de la pozitia %1 trebuie sa aiba dimensiunea intre 3 si 10 inclusiv. Acesta nu va fi imprimat"));
        break;
    case 5: {
        const QString text = tr("Codul de bare de la pozitia %1 trebuie sa contina intre 3 si 22 cifre inclusiv. Acesta nu va fi imprimat");
        if (length < 3 || length > 22)
            warn(text);
        if (!digits)
            warn(text);
        break;
    }
    default:
        warn(tr("Tipul codului de bare de la pozitia %1 nu exista in lista de coduri acceptate. Acesta nu va fi imprimat"));
        break;
    }
    return m_validationWarnings.size() == before;
}

// Both print methods ignore the result, so the text is queued whatever the alignment check
// returns; what it reports goes to the warnings.
template <typename FiscalTextRecord>
bool Datecs::ValidateFiscalText(int line, FiscalTextRecord* text)
{
    return ReceiptLayout::checkAlignment(line, text->alignment, m_validationWarnings);
}

// Takes the running subtotal and returns the one that applies after this element. Types 1 and 2
// are percentages, limited to 100; types 3 and 4 are amounts, limited to the subtotal. With a
// subtotal of 50, a value of 60 is accepted for type 2 but refused for type 4. A failure is
// recorded and the calculation still goes on, so one pass can collect the faults of later elements
// too.
template <typename FiscalDiscountRecord>
dec::decimal<10, dec::half_up_round_policy> Datecs::ValidateFiscalDiscount(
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
    // Type 0 means no adjustment, so its value is not looked at.
    if (type == 0)
        return subtotal;
    const QString kind = (type == 2 || type == 4) ? QStringLiteral("discountului") : QStringLiteral("majorarii");
    // The checks exclude one another, so a value gets at most one message. arg() fills the
    // lowest-numbered marker still open, which is why kind comes last in the third message
    // although %3 stands first in its text.
    if (value <= Amount())
        fail(tr("Valoarea discount-ului de la linia %1 trebuie sa fie o valoare pozitiva.").arg(line));
    else if ((type == 1 || type == 2) && value > Amount(100))
        fail(tr("Valoarea %2 de la linia %1 trebuie sa fie o valoare in inervalul 0.01 - 100.").arg(line).arg(kind));
    else if ((type == 3 || type == 4) && value > subtotal)
        fail(tr("Valoarea %3 de la linia %1 trebuie sa fie o valoare mai mica sau egala cu %2.")
                 .arg(line)
                 .arg(subtotal.getAsQStringMax())
                 .arg(kind));
    return ReceiptArithmetic::adjusted(subtotal, type, value);
}

// Checks one product line and returns its total for the bill's running sum. The name and measuring
// unit are trimmed in the record itself, so printing later sees the trimmed text. Faults are
// collected without stopping, which means a total is returned for a refused line as well; the
// error flag keeps that bill from being printed.
template <typename FiscalItemRecord>
dec::decimal<10, dec::half_up_round_policy> Datecs::ValidateFiscalItem(int line, FiscalItemRecord* item)
{
    using Amount = ReceiptArithmetic::Amount;
    auto fail = [this](const QString& text) {
        m_status.hasErrors = true;
        m_status.errors.append(text);
    };
    item->productName = item->productName.trimmed();
    if (item->productName.isEmpty())
        fail(tr("Numele produsului de la linia %1 nu poate fi gol.").arg(line));
    // toInt() gives 0 for text that is not a number, and the range test below then refuses it.
    const int vat = item->vatId.toInt();
    qDebug() << "Datecs VAT index" << vat;
    if (vat < 1 || vat > 7)
        fail(tr("Indexul cotei de TVA pentru produsul de la linia %1 trebuie sa fie in intervalul 1 - 7.").arg(line));
    if (item->quantity <= Amount())
        fail(tr("Cantitatea produsului de la linia %1 trebuie sa fie o valoare pozitiva.").arg(line));
    if (item->departmentId < 0 || item->departmentId > 99)
        fail(tr("Indexul departamentului pentru produsul de la linia %1 trebuie sa fie in intervalul 1 - 99.").arg(line));
    if (item->discountId < 0 || item->discountId > 4)
        fail(tr("Tipul discount-ului pentru produsul de la linia %1 trebuie sa fie in intervalul 0 - 4.").arg(line));
    if (item->discountId != 0) {
        // An amount discount is limited by the line before any reduction: 3 pieces at 4.00 allow
        // up to 12.00. For discountId 1 or 2 the value is a percentage and the limit is 100
        // instead.
        const Amount gross = item->price * item->quantity;
        if (item->discountValue <= Amount())
            fail(tr("Valoarea discount-ului pentru produsul de la linia %1 trebuie sa fie o valoare pozitiva.").arg(line));
        else if ((item->discountId == 1 || item->discountId == 2) && item->discountValue > Amount(100))
            fail(tr("Valoarea discount-ului pentru produsul de la linia %1 trebuie sa fie o valoare in inervalul 0.01 - 100.")
                     .arg(line));
        else if (item->discountId != 1 && item->discountId != 2 && item->discountValue > gross)
            fail(tr("Valoarea discount-ului pentru produsul de la linia %1 trebuie sa fie o valoare mai mica sau egala cu %2.")
                     .arg(line)
                     .arg(gross.getAsQStringMax()));
    }
    item->measuringUnit = item->measuringUnit.trimmed();
    if (item->measuringUnit.isEmpty())
        fail(tr("Numele unitatii de masura pentru produsul de la linia %1 nu poate fi gol.").arg(line));
    return ReceiptArithmetic::lineTotal(item->price, item->quantity, item->discountId, item->discountValue);
}

// Decides whether the bill may be printed and puts its payments in their final order. Operator
// data and copy faults come first, then cash entries are merged and payments sorted, and only then
// is the list walked to build the total. The walk must follow the edits, because line numbers and
// payment pointers are taken from the list that will be printed. Nothing is returned: the outcome
// is in m_status and m_zeroTotalBill.
template <typename OwnedFiscalBill>
void Datecs::ValidateFiscalBill(OwnedFiscalBill* bill)
{
    using Amount = ReceiptArithmetic::Amount;
    auto fail = [this](const QString& text) {
        m_status.hasErrors = true;
        m_status.errors.append(text);
    };
    qDebug() << "Validating Fiscal Bill";
    // Cleared on each run, or a zero-total bill would leave the next one with an extra payment
    // command.
    m_zeroTotalBill = false;

    if (bill->userId < 1 || bill->userId > 30)
        fail(tr("Codul operatorului trebuie sa fie in intervalul 1 - 30"));
    if (bill->userPassword < 1 || bill->userPassword > 99999999)
        fail(tr("Parola operatorului trebuie sa fie in intervalul 1 - 99999999"));
    for (const QString& fault : bill->copyFaults)
        fail(fault);

    auto& items = bill->ownedItems;
    auto isPayment = [](const auto& element) {
        return element && element->type == Enums::FISCAL_PAYMENT && element->fiscalPayment;
    };

    qDebug() << "Datecs Cash Add";
    // Points at the first cash payment with a positive value. Later ones anywhere in the list are
    // added to it and removed: cash 5, card 10, cash 7 becomes cash 12, card 10. Cash entries of
    // zero or less are left in place.
    decltype(items.front()->fiscalPayment) cashTarget = nullptr;
    for (qsizetype i = 0; i < items.size();) {
        if (isPayment(items[i]) && items[i]->fiscalPayment->paymentType == 0
            && items[i]->fiscalPayment->paymentValue > Amount()) {
            if (cashTarget) {
                cashTarget->paymentValue += items[i]->fiscalPayment->paymentValue;
                // The next element slides into position i, so the index must not advance. The kept
                // payment lies before i and is not moved by the removal.
                items.removeAt(i);
                continue;
            }
            cashTarget = items[i]->fiscalPayment;
        }
        ++i;
    }

    qDebug() << "Datecs sorting contiguous payment methods";
    for (qsizetype start = 0; start < items.size();) {
        if (!isPayment(items[start])) {
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < items.size() && isPayment(items[end]))
            ++end;
        // Moves cash behind the other methods inside one unbroken run of payments; types 0, 1, 7
        // become 1, 7, 0. The sort is stable, so the other methods keep their order. isPayment has
        // already ruled out null pointers for the range.
        std::stable_sort(items.begin() + start, items.begin() + end, [](const auto& a, const auto& b) {
            return a->fiscalPayment->paymentType != 0 && b->fiscalPayment->paymentType == 0;
        });
        start = end;
    }

    // The total builds up in list order, so a discount sees only what stands before it. After line
    // totals of 10 and 20 a type 4 value of 25 is accepted; placed after the first line alone it
    // would be refused.
    Amount total;
    int products = 0;
    bool paymentSeen = false;
    QList<std::remove_reference_t<decltype(*items.front()->fiscalPayment)>*> payments;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Counts from 1 in the merged and sorted list, the same numbering the print loop uses for
        // its warnings.
        const int line = int(i) + 1;
        const auto& element = items[i];
        // A null element becomes -1 and falls to the default branch, which passes over it without
        // an error.
        const int type = element ? element->type : -1;
        switch (type) {
        case Enums::FISCAL_ITEM:
            ++products;
            if (element->fiscalItem)
                total += ValidateFiscalItem(line, element->fiscalItem);
            if (paymentSeen)
                fail(tr("Elementul de la linia %1 nu poate fi adaugat dupa ce au fost adaugate plati").arg(line));
            break;
        case Enums::FISCAL_PAYMENT:
            if (!element->fiscalPayment)
                break;
            payments.append(element->fiscalPayment);
            if (element->fiscalPayment->paymentType < 0 || element->fiscalPayment->paymentType > 8)
                fail(tr("Indexul metodei de plata de la linia %1 trebuie sa fie in intervalul 0 - 8. Indexul primit este: %2")
                         .arg(line)
                         .arg(element->fiscalPayment->paymentType));
            if (element->fiscalPayment->paymentValue < Amount())
                fail(tr("Valoarea metodei de plata de la linia %1 trebuie sa fie o valoare mai mare sau egala cu 0.")
                         .arg(line));
            // From here on products and discounts are refused, since they would change a total
            // that is already being paid. Texts and bar codes may still follow.
            paymentSeen = true;
            break;
        case Enums::FISCAL_DISCOUNT:
            if (element->fiscalDiscount)
                total = ValidateFiscalDiscount(line, total, element->fiscalDiscount);
            if (paymentSeen)
                fail(tr("Elementul de la linia %1 nu poate fi adaugat dupa ce au fost adaugate plati").arg(line));
            break;
        case Enums::FISCAL_TEXT:
        case Enums::BAR_CODE:
            break;
        default:
            if (element)
                fail(tr("Tipul %1 pentru elementul de la linia %2 nu exista.").arg(type).arg(line));
            break;
        }
    }

    const bool hasPayments = !payments.isEmpty();
    const auto [paid, cash] = ReceiptArithmetic::settle(payments, items, total, 0);

    if (products == 0)
        fail(tr("Lista de elemente trebuie sa contina cel putin un produs"));
    if (!hasPayments) {
        // A bill whose products add up to exactly zero may come without payments; the flag makes
        // PrintFiscalBill add one. With any other total, or with no products, a missing payment is
        // an error.
        if (products > 0 && total == Amount()) {
            m_zeroTotalBill = true;
            qInfo() << "Datecs zero-total fiscal bill: a technical cash payment will be generated";
        } else {
            fail(tr("Lista de elemente trebuie sa contina cel putin o metoda de plata"));
        }
    }
    // Only the first matching fault is reported. paid - cash is the non-cash part, and that part
    // alone may not exceed the total. For a total of 50, card 30 with cash 40 passes, while card
    // 60 is refused; the surplus has to come from cash.
    if (total < Amount())
        fail(tr("Totalul bonului fiscal nu poate fi negativ"));
    else if (total > paid)
        fail(tr("Totalul produselor %1 nu coincide cu totalul metodelor de plata %2")
                 .arg(total.getAsQStringMax(), paid.getAsQStringMax()));
    else if (paid - cash > total)
        fail(tr("Totalul metodelor de plata depaseste valoarea bonului"));
}

// Validates first, then queues the receipt in the order it is to be carried out: diagnostics,
// status, opening, the elements in list order, closing. Queueing only appends to m_commands;
// print() is called once everything is in place. The bill is changed on the way, since shortened
// names and corrected line widths are written back to its records.
template <typename OwnedFiscalBill>
void Datecs::PrintFiscalBill(OwnedFiscalBill* bill, const FiscalStornoReference* storno)
{
    Q_UNUSED(storno);
    using Amount = ReceiptArithmetic::Amount;
    const QString& sep = m_separator;
    beginRun();

    ValidateFiscalBill(bill);
    // print() is called on this path too, with the errors in m_status and no command added by this
    // method.
    if (m_status.hasErrors) {
        print();
        return;
    }

    bill->fiscalCode = bill->fiscalCode.trimmed();
    auto queue = [this](Command command, const QString& payload) { m_commands.append(CommandEntry{{command, payload}}); };

    queue(DIAGNOSTIC_INFO, QStringLiteral("1") + sep);
    queue(READ_STATUS, QString());
    // Padded to the 4 digits the device expects; a longer password is valid and goes whole.
    const QString password = QString::number(bill->userPassword).rightJustified(4, QLatin1Char('0'));
    const QString fiscalCode = DatecsPayload::textField(bill->fiscalCode);
    // With | for the separator, operator 3, password 7 and code RO123 give "3|0007|1|I|RO123|".
    // Without a code the result is "3|0007|1|||": empty fields keep their separators so that
    // positions do not shift.
    queue(OPEN_FISCAL_RECEIPT, QString::number(bill->userId) + sep + password + sep + QStringLiteral("1") + sep
                                   + (fiscalCode.isEmpty() ? QString() : QStringLiteral("I")) + sep + fiscalCode + sep);

    for (qsizetype i = 0; i < bill->ownedItems.size(); ++i) {
        const int line = int(i) + 1;
        const auto& element = bill->ownedItems[i];
        if (!element)
            continue;
        switch (element->type) {
        case Enums::FISCAL_ITEM: {
            auto* item = element->fiscalItem;
            if (!item)
                break;
            // Too long a name is cut rather than refused. The limit counts QString units, not
            // UTF-8 bytes, so accented letters can take more room in the frame than the number
            // suggests.
            item->productName = item->productName.trimmed().left(m_maxItemNameLength);
            item->measuringUnit = item->measuringUnit.trimmed().left(6);
            // Eight fields, each closed by a separator. Without a discount the sixth is empty but
            // still present, which keeps the department seventh and the unit eighth.
            queue(REGISTER_SALE, DatecsPayload::textField(item->productName) + sep + DatecsPayload::textField(item->vatId) + sep
                                     + item->price.template getAsQString<2>() + sep
                                     + ReceiptArithmetic::quantityText(item->quantity) + sep
                                     + QString::number(item->discountId) + sep
                                     + (item->discountId == 0 ? QString() : item->discountValue.template getAsQString<2>())
                                     + sep + QString::number(item->departmentId) + sep
                                     + DatecsPayload::textField(item->measuringUnit) + sep);
            break;
        }
        case Enums::FISCAL_PAYMENT: {
            auto* payment = element->fiscalPayment;
            if (!payment)
                break;
            // A payment of zero is sent with an empty amount field, not as a written zero.
            queue(PAYMENT_TOTAL, QString::number(payment->paymentType) + sep
                                     + (payment->paymentValue == Amount() ? QString()
                                                                          : payment->paymentValue.template getAsQString<2>())
                                     + sep);
            break;
        }
        case Enums::FISCAL_DISCOUNT: {
            auto* discount = element->fiscalDiscount;
            if (!discount)
                break;
            // Type 0 leaves the last field empty, giving "1|1|0||" with | for the separator.
            queue(SUBTOTAL, QStringLiteral("1") + sep + QStringLiteral("1") + sep + QString::number(discount->discountType)
                                + sep
                                + (discount->discountType == 0 ? QString()
                                                               : discount->discountValue.template getAsQString<2>())
                                + sep);
            break;
        }
        case Enums::FISCAL_TEXT: {
            auto* text = element->fiscalText;
            if (!text)
                break;
            ValidateFiscalText(line, text);
            // A width of 0, a negative one or one beyond the limit means the full width. Fiscal
            // text uses the non-fiscal limit as well.
            if (text->lineWidth < 1 || text->lineWidth > m_maxNonFiscalTextLength)
                text->lineWidth = m_maxNonFiscalTextLength;
            qDebug() << "NONFISCAL" << text->splitText << text->lineWidth << m_maxNonFiscalTextLength;
            // Starts with a separator because the text goes in front of it. That first separator
            // is where DatecsPayload::prepare cuts an over-long line, so each part keeps the same
            // attributes. Bold text with alignment 1 gives "|1|0|0|0|1|".
            const QString attributes = sep + DatecsReceiptDetail::flag(text->bold) + sep
                                       + DatecsReceiptDetail::flag(text->italic) + sep
                                       + DatecsReceiptDetail::flag(text->doubleHeight) + sep
                                       + DatecsReceiptDetail::flag(text->underline) + sep
                                       + QString::number(text->alignment) + sep;
            for (const QString& piece : ReceiptLayout::lines(text->value, text->lineWidth, text->splitText))
                queue(PRINT_FISCAL_TEXT, DatecsPayload::textField(piece) + attributes);
            break;
        }
        case Enums::BAR_CODE: {
            auto* code = element->barCode;
            // The null test must come first, as the validator reads the record at once. A rejected
            // code is left out and the receipt continues.
            if (!code || !ValidateBarCode(line, code))
                break;
            QString payload = QString::number(code->barcodeType) + sep + DatecsPayload::textField(code->barcodeValue) + sep;
            if (code->barcodeType == 4)
                payload += QString::number(code->barcodeSize) + sep;
            queue(PRINT_BARCODE, payload);
            break;
        }
        default:
            break;
        }
    }
    // Supplies the payment that validation allowed to be absent: type 0 with an empty amount. It
    // has to stand before the closing command.
    if (m_zeroTotalBill)
        queue(PAYMENT_TOTAL, QStringLiteral("0") + sep + sep);
    queue(CLOSE_FISCAL_RECEIPT, QString());
    print();
}

// Follows the same path as the fiscal receipt but does its few checks inline: operator number,
// password and copy faults. There are no totals or payments here, and only texts and bar codes are
// printed; elements of other types are skipped without a message. Line numbers still count the
// skipped ones.
template <typename OwnedNonFiscalBill>
void Datecs::PrintNonFiscalBill(OwnedNonFiscalBill* bill)
{
    const QString& sep = m_separator;
    beginRun();
    auto fail = [this](const QString& text) {
        m_status.hasErrors = true;
        m_status.errors.append(text);
    };
    if (bill->userId < 1 || bill->userId > 30)
        fail(tr("Codul operatorului trebuie sa fie in intervalul 1 - 30"));
    if (bill->userPassword < 1 || bill->userPassword > 99999999)
        fail(tr("Parola operatorului trebuie sa fie in intervalul 1 - 99999999"));
    for (const QString& fault : bill->copyFaults)
        fail(fault);
    if (m_status.hasErrors) {
        print();
        return;
    }

    auto queue = [this](Command command, const QString& payload) { m_commands.append(CommandEntry{{command, payload}}); };
    queue(DIAGNOSTIC_INFO, QStringLiteral("1") + sep);
    queue(READ_STATUS, QString());
    // The field is inverted: "0" asks for the header and "1" leaves it out. The closing command
    // treats the footer the same way.
    queue(OPEN_NONFISCAL_RECEIPT, (bill->printHeader ? QStringLiteral("0") : QStringLiteral("1")) + sep);
    for (qsizetype i = 0; i < bill->ownedItems.size(); ++i) {
        const int line = int(i) + 1;
        const auto& element = bill->ownedItems[i];
        if (!element)
            continue;
        if (element->type == Enums::FISCAL_TEXT && element->fiscalText) {
            auto* text = element->fiscalText;
            ValidateFiscalText(line, text);
            if (text->lineWidth < 1 || text->lineWidth > m_maxNonFiscalTextLength)
                text->lineWidth = m_maxNonFiscalTextLength;
            // Unlike the fiscal variant, this list ends with an extra "0" field that has no
            // separator after it.
            const QString attributes = sep + DatecsReceiptDetail::flag(text->bold) + sep
                                       + DatecsReceiptDetail::flag(text->italic) + sep
                                       + DatecsReceiptDetail::flag(text->doubleHeight) + sep
                                       + DatecsReceiptDetail::flag(text->underline) + sep
                                       + QString::number(text->alignment) + sep + QStringLiteral("0");
            for (const QString& piece : ReceiptLayout::lines(text->value, text->lineWidth, text->splitText))
                queue(PRINT_NONFISCAL_TEXT, DatecsPayload::textField(piece) + attributes);
        } else if (element->type == Enums::BAR_CODE && element->barCode) {
            auto* code = element->barCode;
            // Moves on to the next element; the warning has already been recorded by the
            // validator.
            if (!ValidateBarCode(line, code))
                continue;
            QString payload = QString::number(code->barcodeType) + sep + DatecsPayload::textField(code->barcodeValue) + sep;
            if (code->barcodeType == 4)
                payload += QString::number(code->barcodeSize) + sep;
            queue(PRINT_BARCODE, payload);
        }
    }
    qDebug() << "Adding non fiscal close";
    // Queued even when no element produced a command, so an opened receipt always has its closing
    // command.
    queue(CLOSE_NONFISCAL_RECEIPT, (bill->printFooter ? QStringLiteral("0") : QStringLiteral("1")) + sep);
    print();
}

} // namespace QOrvaneFiscalPrinter

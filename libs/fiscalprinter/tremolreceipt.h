/*
 * Checks a receipt and turns it into the command list that the driver sends. Each print method
 * starts a run, validates, looks at the first barcode, queues the opening commands, then the
 * elements in list order, then the close, and hands the list to print(). Errors stop the receipt
 * before a command is sent, while warnings leave out a single barcode and let the rest go on.
 * Every way out passes through print() once, also when nothing is to be sent, because that is how
 * the run ends and reports. The records are changed on the way: names, widths, VAT letters and the
 * order of a fiscal bill.
 */
#pragma once

#include "receiptarithmetic.h"
#include "receiptlayout.h"
#include "tremol.h"
#include "tremolprotocol.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <type_traits>

namespace QOrvaneFiscalPrinter {

namespace TremolReceiptDetail {

// A pattern name that matches none of the tests falls through to codabar, so a new barcode type
// needs its own branch here.
inline bool startsWith(const QString& pattern, const QString& value)
{
    // One compiled pattern per barcode type, shared by every printer's thread and only read after it is built.
    static const QRegularExpression d11(QStringLiteral("^\\d{11}"));
    // The digit patterns are anchored at the start only, because these types ask for a minimum
    // number of digits and may be longer.
    static const QRegularExpression d12(QStringLiteral("^\\d{12}"));
    static const QRegularExpression d7(QStringLiteral("^\\d{7}"));
    static const QRegularExpression code39(QStringLiteral("^[0-9,A-Z,$,%,+,\\-,.,\\/]+"));
    static const QRegularExpression itf(QStringLiteral("^\\d{2,18}"));
    static const QRegularExpression codabar(QStringLiteral("^[0-9,A-D,$,+,\\-,\\/]+"));
    const QRegularExpression* chosen = nullptr;
    if (pattern == QLatin1String("d11"))
        chosen = &d11;
    else if (pattern == QLatin1String("d12"))
        chosen = &d12;
    else if (pattern == QLatin1String("d7"))
        chosen = &d7;
    else if (pattern == QLatin1String("code39"))
        chosen = &code39;
    else if (pattern == QLatin1String("itf"))
        chosen = &itf;
    else
        chosen = &codabar;
    return chosen->match(value).hasMatch();
}

// The discount suffix of a sale or a subtotal: "," markup percent, ",-" discount percent, ":" and ":-" amounts.
inline QString suffix(int type, const ReceiptArithmetic::Amount& value)
{
    const QString v = value.getAsQString<2>();
    switch (type) {
    case 1:
        return QStringLiteral(",") + v;
    case 2:
        return QStringLiteral(",-") + v;
    case 3:
        return QStringLiteral(":") + v;
    case 4:
        return QStringLiteral(":-") + v;
    // Type 0 gets no suffix, so the sale is sent without a discount part.
    default:
        return QString();
    }
}

// The first barcode decides: one without a usable type refuses the receipt, and a model known not to
// print barcodes ends the run with the driver's own error. False when the run has been ended.
template <typename OwnedBillRecord>
bool barcodePreCheck(Tremol& d, OwnedBillRecord* bill, bool& hasBarcode)
{
    // Set before the first return, so the caller's flag is defined on every path.
    hasBarcode = false;
    for (const auto& element : bill->ownedItems) {
        if (!element || element->type != Enums::BAR_CODE)
            continue;
        if (!element->barCode || element->barCode->barcodeType < 0) {
            // Assigned, not appended: this message replaces whatever the error list held.
            d.m_status.errors = QStringList{Tremol::tr("Tiparirea codurilor de bare nu este suportata de profilurile Tremol "
                                             "S25/M20 din Tallomer. Comanda CB nu a fost trimisa imprimantei.")};
            d.m_status.hasErrors = true;
            d.m_status.error = FPCommunicationError::Validation;
            // The receipt code has queued nothing yet, so this call ends the run and reports the
            // error.
            d.print();
            return false;
        }
        hasBarcode = true;
        break;
    }
    // Also called for a receipt without barcodes, with false, so the driver decides in both cases.
    if (!d.prepareBarcodeCapability(hasBarcode)) {
        // Emptied first, so that print() reports the error and sends nothing.
        d.m_commands.clear();
        d.print();
        return false;
    }
    return true;
}

// Counts encoded bytes, because that is what the frame's length byte has to hold.
inline bool fitsOneFrame(const QString& data)
{
    return TremolProtocol::encodeText(data).size() <= TremolProtocol::MaxDataLength;
}

// Turns one text element into one command per printed line. The record's width is corrected in
// place first, since both the splitting and the padding read it.
template <typename FiscalTextRecord>
void queueTextLines(Tremol& d, int line, FiscalTextRecord* text, bool fiscal)
{
    // The result is not used: a text with a bad alignment is still queued.
    d.ValidateFiscalText(line, text);
    if (fiscal) {
        // A width out of range becomes the full limit and is not moved to the nearest bound: with
        // a limit of 48, both 0 and 60 become 48.
        if (text->lineWidth < 1 || text->lineWidth > d.m_maxNonFiscalTextLength)
            text->lineWidth = d.m_maxNonFiscalTextLength;
    } else if (text->lineWidth < 1 || text->lineWidth > 35) {
        // Non-fiscal text has its own fixed limit, so a width of 40 is brought down to 35 here.
        text->lineWidth = 35;
    }
    for (const QString& piece : ReceiptLayout::lines(text->value, text->lineWidth, text->splitText)) {
        // A blank piece becomes a paper feed, so an empty line in the text still takes up a line
        // on paper. Other pieces are padded first and cleaned afterwards, which keeps their width
        // because cleaning replaces one for one.
        if (piece.trimmed().isEmpty())
            d.m_commands.append(Tremol::CommandEntry{{Tremol::PAPER_FEED, QString()}});
        else
            d.m_commands.append(Tremol::CommandEntry{
                {Tremol::PRINT_TEXT, TremolProtocol::freeText(ReceiptLayout::padded(piece, text->lineWidth, text->alignment))}});
    }
}

// Leaves the barcode out, with a warning already recorded, when validation or the frame size is
// against it; the receipt itself goes on.
template <typename BarCodeRecord>
void queueBarcode(Tremol& d, int line, BarCodeRecord* code)
{
    if (!d.ValidateBarCode(line, code))
        return;
    const int type = code->barcodeType;
    QString kind = QString::number(type);
    qsizetype length = code->barcodeValue.size();
    // Types 0 to 3 announce a fixed digit count, the others the real length of the value. Types 7
    // and 8 are sent as letters where the others use their number.
    if (type == 0 || type == 1)
        length = 11;
    else if (type == 2)
        length = 12;
    else if (type == 3)
        length = 7;
    else if (type == 7)
        kind = QStringLiteral("H");
    else if (type == 8)
        kind = QStringLiteral("I");
    // With the separator ";", type 2 and value 123456789012 give "P;2;12;123456789012", and type 7
    // with AB12 gives "P;H;4;AB12". Cleaning the value keeps a ";" inside it from adding a field.
    const QString payload = QStringLiteral("P") + d.m_separator + kind + d.m_separator + QString::number(length)
                            + d.m_separator + TremolProtocol::freeText(code->barcodeValue);
    // Validation gives some types only a minimum length; a value the frame cannot hold is left out.
    if (!fitsOneFrame(payload)) {
        // Types 0 to 3 have no upper limit: for type 0 the prefix "P;0;11;" takes 7 bytes, so a
        // value of 117 digits just fits in 124 and one of 118 is left out.
        d.m_validationWarnings.append(
            Tremol::tr("Codul de bare de la pozitia %1 este prea lung pentru o comanda Tremol. Acesta nu va fi imprimat")
                .arg(line));
        return;
    }
    d.m_commands.append(Tremol::CommandEntry{{Tremol::PRINT_BARCODE, payload}});
}

// Every command of a receipt is checked before anything is sent: one that cannot be framed would fail on
// the wire with the receipt already open. The line of the first element that cannot be sent, or 0.
inline int firstUnsendableLine(const QList<Tremol::CommandEntry>& commands, const QList<int>& lines)
{
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const Tremol::Command command = commands.at(i).constBegin().key();
        // These two are not framed, so the data limit does not apply to them.
        if (command != Tremol::PING && command != Tremol::RAW_LINE && !fitsOneFrame(commands.at(i).constBegin().value()))
            return lines.value(i, 0) > 0 ? lines.value(i) : -1;
    }
    return 0;
}

// True means the run has been ended here, and the caller must return without calling print()
// again.
inline bool refuseUnsendable(Tremol& d, const QList<int>& lines)
{
    const int line = firstUnsendableLine(d.m_commands, lines);
    if (line == 0)
        return false;
    // The whole list goes, not just the long command, so no part of the receipt reaches the
    // printer.
    d.m_commands.clear();
    d.m_status.hasErrors = true;
    d.m_status.error = FPCommunicationError::Validation;
    d.m_status.errors.append(line > 0 ? Tremol::tr("Elementul de la linia %1 depaseste lungimea unei comenzi Tremol; bonul "
                                                   "nu a fost trimis imprimantei.")
                                            .arg(line)
                                      : Tremol::tr("Bonul contine o comanda care depaseste lungimea unei comenzi Tremol; "
                                                   "bonul nu a fost trimis imprimantei."));
    d.print();
    return true;
}

} // namespace TremolReceiptDetail

// Faults are recorded as warnings, not errors, so a bad barcode does not stop the receipt. The
// return value tells queueBarcode whether to leave it out.
template <typename BarCodeRecord>
bool Tremol::ValidateBarCode(int line, BarCodeRecord* code)
{
    // The result compares against this count, so warnings from earlier elements do not make this
    // barcode fail.
    const int before = int(m_validationWarnings.size());
    const QString& value = code->barcodeValue;
    const qsizetype length = value.size();
    auto warn = [&](const QString& text) { m_validationWarnings.append(text.arg(line)); };
    if (value.trimmed().isEmpty())
        warn(tr("Textul pentru codul de bare de la linia %1 nu poate fi gol. Acesta nu va fi imprimat"));
    const int type = code->barcodeType;
    if (type < 0 || type > 8) {
        warn(tr("Tipul codului de bare de la pozitia %1 nu exista in lista de coduri acceptate. Acesta nu va fi imprimat"));
        // Returns at once because there is no length or pattern rule to apply to an unknown type.
        return false;
    }
    // Length and pattern are tested separately, and a null pattern means that the length alone
    // decides.
    auto check = [&](bool lengthOk, const char* pattern, const QString& text) {
        if (!lengthOk)
            warn(text);
        if (pattern && !TremolReceiptDetail::startsWith(QLatin1String(pattern), value))
            warn(text);
    };
    switch (type) {
    case 0:
    case 1:
        check(length >= 11, "d11",
              tr("Codul de bare de la pozitia %1 trebuie sa contina cel putin 11 cifre. Acesta nu va fi imprimat"));
        break;
    case 2:
        check(length >= 12, "d12",
              tr("Codul de bare de la pozitia %1 trebuie sa contina cel putin 12 cifre. Acesta nu va fi imprimat"));
        break;
    case 3:
        check(length >= 7, "d7",
              tr("Codul de bare de la pozitia %1 trebuie sa contina cel putin 7 cifre. Acesta nu va fi imprimat"));
        break;
    case 4:
        check(length >= 3 && length <= 10, "code39",
              tr("Codul de bare de la pozitia %1 trebuie sa contina intre 3 si 10 caractere inclusiv. Acesta nu va fi imprimat"));
        break;
    case 5: {
        const QString text =
            tr("Codul de bare de la pozitia %1 trebuie sa contina intre 2 si 18 caractere inclusiv. Acesta nu va fi imprimat");
        if (length < 2 || length > 18)
            warn(text);
        // The digits have to come in pairs: "1234" passes, while "12345" is left out although its
        // length is within 2 to 18.
        if (length % 2 != 0)
            warn(tr("Lungimea codului de bare de la pozitia %1 trebuie sa fie para. Acesta nu va fi imprimat"));
        if (!TremolReceiptDetail::startsWith(QStringLiteral("itf"), value))
            warn(text);
        break;
    }
    case 6:
        check(length >= 1 && length <= 15, "codabar",
              tr("Codul de bare de la pozitia %1 trebuie sa contina intre 1 si 15 caractere inclusiv. Acesta nu va fi imprimat"));
        break;
    case 7:
        // Types 7 and 8 have a length range but no character rule.
        check(length >= 1 && length <= 14, nullptr,
              tr("Codul de bare de la pozitia %1 trebuie sa contina intre 1 si 14 caractere inclusiv. Acesta nu va fi imprimat"));
        break;
    // Type 8 is the only one left here, since anything outside 0 to 8 has already returned.
    default:
        check(length >= 1 && length <= 12, nullptr,
              tr("Codul de bare de la pozitia %1 trebuie sa contina intre 1 si 12 caractere inclusiv. Acesta nu va fi imprimat"));
        break;
    }
    return m_validationWarnings.size() == before;
}

// Checks the alignment alone; the width is put right later, in queueTextLines.
template <typename FiscalTextRecord>
bool Tremol::ValidateFiscalText(int line, FiscalTextRecord* text)
{
    return ReceiptLayout::checkAlignment(line, text->alignment, m_validationWarnings);
}

// Takes the total so far and returns the total after the discount. A fault sets the error flag but
// does not end the method, so the result is meaningful only while m_status.hasErrors is false.
template <typename FiscalDiscountRecord>
dec::decimal<10, dec::half_up_round_policy> Tremol::ValidateFiscalDiscount(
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
    // Type 0 is a plain subtotal, so its value is not looked at.
    if (type == 0)
        return subtotal;
    // Both upper limits are inclusive: 100 percent is accepted, and on a subtotal of 50 an amount
    // of 50 passes while 50.01 is refused. The amount limit holds for type 3 as well as type 4.
    if (value <= Amount())
        fail(tr("Valoarea discount-ului de la linia %1 trebuie sa fie o valoare pozitiva.").arg(line));
    else if ((type == 1 || type == 2) && value > Amount(100))
        fail(tr("Valoarea discount-ului de la linia %1 trebuie sa fie o valoare in inervalul 0.01 - 100.").arg(line));
    else if (type != 1 && type != 2 && value > subtotal)
        fail(tr("Valoarea discount-ului de la linia %1 trebuie sa fie o valoare mai mica sau egala cu %2.")
                 .arg(line)
                 .arg(subtotal.getAsQStringMax()));
    return ReceiptArithmetic::adjusted(subtotal, type, value);
}

// Returns the line's amount for the running total and tidies the record on the way. Faults are
// collected rather than ending the method, so one pass reports everything wrong with the item.
template <typename FiscalItemRecord>
dec::decimal<10, dec::half_up_round_policy> Tremol::ValidateFiscalItem(int line, FiscalItemRecord* item)
{
    using Amount = ReceiptArithmetic::Amount;
    auto fail = [this](const QString& text) {
        m_status.hasErrors = true;
        m_status.errors.append(text);
    };
    item->productName = item->productName.trimmed();
    if (item->productName.isEmpty())
        fail(tr("Numele produsului de la linia %1 nu poate fi gol.").arg(line));
    // Written back to the record, because PrintFiscalBill sends this letter as it stands; a lower
    // case "a" is thus accepted and sent as "A".
    item->vatId = item->vatId.toUpper();
    if (!m_vatLetters.contains(item->vatId))
        fail(tr("Indexul cotei de TVA '%2' pentru produsul de la linia %1 trebuie sa fie una din valorile: A, B, C, D, E.")
                 .arg(line)
                 .arg(item->vatId));
    if (item->quantity <= Amount())
        fail(tr("Cantitatea produsului de la linia %1 trebuie sa fie o valoare pozitiva.").arg(line));
    if (item->discountId < 0 || item->discountId > 4)
        fail(tr("Tipul discount-ului pentru produsul de la linia %1 trebuie sa fie in intervalul 0 - 4.").arg(line));
    if (item->discountId != 0) {
        // An amount discount may not exceed price times quantity. With a negative price that
        // product is negative, so no amount discount passes on such a line, while percentages
        // still can.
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
    // The price goes to the device with its sign, and the device counts a negative line against the total.
    return ReceiptArithmetic::lineTotal(item->price, item->quantity, item->discountId, item->discountValue);
}

// Decides whether the bill may be printed and puts its elements in the order in which they are
// sent. PrintFiscalBill relies on both, so this has to run before anything is queued. Problems are
// added to m_status one after another, so the user sees them together.
template <typename OwnedFiscalBill>
void Tremol::ValidateFiscalBill(OwnedFiscalBill* bill)
{
    using Amount = ReceiptArithmetic::Amount;
    auto fail = [this](const QString& text) {
        m_status.hasErrors = true;
        m_status.errors.append(text);
    };
    if (bill->userId < 1 || bill->userId > 20)
        fail(tr("Codul operatorului trebuie sa fie in intervalul 1 - 20"));
    if (bill->userPassword < 0 || bill->userPassword > 9999)
        fail(tr("Parola operatorului trebuie sa fie in intervalul 0 - 9999"));
    // Faults already listed on the bill count as errors and refuse the receipt.
    for (const QString& fault : bill->copyFaults)
        fail(fault);

    auto& items = bill->ownedItems;
    if (items.isEmpty()) {
        fail(tr("Lista de elemente trebuie sa contina cel putin un produs si o metoda de plata"));
        // Going on would add the missing product and missing payment errors on top of this one.
        return;
    }
    auto isPayment = [](const auto& element) {
        return element && element->type == Enums::FISCAL_PAYMENT && element->fiscalPayment;
    };

    decltype(items.front()->fiscalPayment) cashTarget = nullptr;
    // Joins the positive type 0 payments into the first of them: 10 and 5 become one payment of
    // 15. Type 0 payments of zero stay as they are.
    for (qsizetype i = 0; i < items.size();) {
        if (isPayment(items[i]) && items[i]->fiscalPayment->paymentType == 0
            && items[i]->fiscalPayment->paymentValue > Amount()) {
            if (cashTarget) {
                cashTarget->paymentValue += items[i]->fiscalPayment->paymentValue;
                items.removeAt(i);
                // The index is not advanced, since the next element has just moved into this
                // place.
                continue;
            }
            cashTarget = items[i]->fiscalPayment;
        }
        ++i;
    }

    // Three groups: everything that is not a payment, then payments of other types, then type 0
    // payments.
    auto group = [&isPayment](const auto& element) {
        if (!isPayment(element))
            return 0;
        return element->fiscalPayment->paymentType != 0 ? 1 : 2;
    };
    // The sort must be stable, because a discount applies to the sales before it and texts belong
    // where they were placed. The order type 0 payment, sale, type 1 payment becomes sale, type 1,
    // type 0. Line numbers from here on count in this new order, which is also the one
    // PrintFiscalBill walks through.
    std::stable_sort(items.begin(), items.end(),
                     [&group](const auto& a, const auto& b) { return group(a) < group(b); });

    // Running total in list order: a discount after sales of 10 and 20 works on 30, and a sale
    // that follows it is added in full.
    Amount total;
    int products = 0;
    QList<std::remove_reference_t<decltype(*items.front()->fiscalPayment)>*> payments;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const int line = int(i) + 1;
        const auto& element = items[i];
        // A null element gets -1 and passes the default branch without an error.
        const int type = element ? element->type : -1;
        switch (type) {
        case Enums::FISCAL_ITEM:
            ++products;
            if (element->fiscalItem)
                total += ValidateFiscalItem(line, element->fiscalItem);
            break;
        case Enums::FISCAL_PAYMENT:
            if (!element->fiscalPayment)
                break;
            payments.append(element->fiscalPayment);
            if (element->fiscalPayment->paymentType < 0 || element->fiscalPayment->paymentType > 8)
                fail(tr("Indexul metodei de plata de la linia %1 trebuie sa fie in intervalul 0 - 8.").arg(line));
            // Zero is allowed here; only a negative payment is refused.
            if (element->fiscalPayment->paymentValue < Amount())
                fail(tr("Valoarea metodei de plata de la linia %1 trebuie sa fie o valoare mai mare sau egala cu 0.")
                         .arg(line));
            break;
        case Enums::FISCAL_DISCOUNT:
            if (element->fiscalDiscount)
                total = ValidateFiscalDiscount(line, total, element->fiscalDiscount);
            break;
        case Enums::FISCAL_TEXT:
        case Enums::BAR_CODE:
            // Texts and barcodes add nothing to the total and are checked when they are queued,
            // where their faults do not refuse the bill.
            break;
        default:
            if (element)
                fail(tr("Tipul %1 pentru elementul de la linia %2 nu exista.").arg(type).arg(line));
            break;
        }
    }

    // Taken before settle is handed the list, so the check below goes by what the bill held.
    const bool hasPayments = !payments.isEmpty();
    const auto [paid, cash] = ReceiptArithmetic::settle(payments, items, total, 0);

    if (products == 0)
        fail(tr("Lista de elemente trebuie sa contina cel putin un produs"));
    if (!hasPayments)
        fail(tr("Lista de elemente trebuie sa contina cel putin o metoda de plata"));
    // Paying too much is accepted only as far as the cash part covers it. With a total of 50, paid
    // 70 and cash 40, the rest is 30 and the bill passes; with paid 60 and no cash, 60 is above 50
    // and it is refused.
    if (total > paid)
        fail(tr("Totalul produselor %1 nu coincide cu totalul metodelor de plata %2")
                 .arg(total.getAsQStringMax(), paid.getAsQStringMax()));
    else if (paid - cash > total)
        fail(tr("Totalul metodelor de plata depaseste valoarea bonului"));
}

// Queues the complete receipt, from ping to close, before the single print() that starts sending.
// Each refusal along the way ends the run itself and returns.
template <typename OwnedFiscalBill>
void Tremol::PrintFiscalBill(OwnedFiscalBill* bill)
{
    const QString& sep = m_separator;
    m_lanConnectAttempt = 1;
    // Must come before validation, which adds its findings to m_status; started later, the run
    // would lose them or mix them with those of an earlier one.
    beginRun();

    ValidateFiscalBill(bill);
    if (m_status.hasErrors) {
        // No command is queued at this point, so the call reports the errors and nothing is
        // printed.
        print();
        return;
    }

    const QString clientCode = bill->fiscalCode.trimmed();
    if (!clientCode.isEmpty()) {
        // A code that does not fit is refused, not cleaned up like free text, so the receipt never
        // carries an altered one. The ";" is excluded because it separates the fields of the
        // opening command.
        bool printable = clientCode.size() <= 15;
        for (const QChar c : clientCode)
            printable = printable && c.unicode() >= 32 && c.unicode() <= 126 && c != QLatin1Char(';');
        if (!printable) {
            m_status.hasErrors = true;
            m_status.error = FPCommunicationError::Validation;
            m_status.errors.append(tr("Codul fiscal al clientului pentru Tremol trebuie sa aiba cel mult 15 caractere "
                                      "ASCII imprimabile, fara punct si virgula."));
            print();
            return;
        }
    }

    bool hasBarcode = false;
    if (!TremolReceiptDetail::barcodePreCheck(*this, bill, hasBarcode))
        return;

    auto queue = [this](Command command, const QString& data) { m_commands.append(CommandEntry{{command, data}}); };
    queue(PING, QString());
    // The model is asked for only when a barcode needs it and the capability is still 0. The
    // question goes out ahead of the opening command, so the answer comes before a receipt is
    // open.
    if (hasBarcode && m_barcodeCapability == 0)
        queue(READ_MODEL, QString());
    queue(READ_STATUS, QString());
    // Padded on the right to four characters, so password 7 is sent as a 7 and three spaces.
    const QString password = QString::number(bill->userPassword).leftJustified(4, QLatin1Char(' '));
    // Operator 1 with password 7 gives "1;7   ;0;0;2". With a client code the last digit is 3 and
    // the code follows as one more field.
    if (clientCode.isEmpty())
        queue(OPEN_FISCAL_RECEIPT, QString::number(bill->userId) + QStringLiteral(";") + password + QStringLiteral(";0;0;2"));
    else
        queue(OPEN_FISCAL_RECEIPT,
              QString::number(bill->userId) + QStringLiteral(";") + password + QStringLiteral(";0;0;3;") + clientCode);

    // Runs parallel to m_commands and holds the element line each command came from. The opening
    // commands get 0, as they belong to no element.
    QList<int> lines(m_commands.size(), 0);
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
            // Cut first and padded afterwards, so the name field has the same width for every
            // item, 36 characters by default.
            item->productName =
                item->productName.trimmed().left(m_maxItemNameLength).leftJustified(m_maxItemNameLength, QLatin1Char(' '));
            // The data reads name, VAT letter, then price "*" quantity, with the discount suffix
            // directly behind it. Cleaning the name keeps a ";" in it from shifting the fields
            // that follow.
            queue(REGISTER_SALE, TremolProtocol::freeText(item->productName) + sep + item->vatId + sep
                                     + item->price.template getAsQString<2>() + QStringLiteral("*")
                                     + ReceiptArithmetic::quantityText(item->quantity)
                                     + TremolReceiptDetail::suffix(item->discountId, item->discountValue));
            break;
        }
        case Enums::FISCAL_PAYMENT: {
            auto* payment = element->fiscalPayment;
            if (!payment)
                break;
            // Validation has moved the payments to the end of the list, so they go out after all
            // sales, texts and subtotals.
            queue(PAYMENT, QString::number(payment->paymentType) + sep + QStringLiteral("0") + sep
                               + payment->paymentValue.template getAsQString<2>() + sep + QStringLiteral("1"));
            break;
        }
        case Enums::FISCAL_DISCOUNT: {
            auto* discount = element->fiscalDiscount;
            if (!discount)
                break;
            if (discount->discountType == 0 || discount->discountValue == ReceiptArithmetic::Amount()) {
                qDebug() << "Sending subtotal";
                queue(SUBTOTAL, QStringLiteral("0;1"));
            } else {
                // The discount travels as a suffix of the subtotal command: type 2 gives "0;1,-"
                // followed by the value.
                queue(SUBTOTAL, QStringLiteral("0") + sep + QStringLiteral("1")
                                    + TremolReceiptDetail::suffix(discount->discountType, discount->discountValue));
            }
            break;
        }
        case Enums::FISCAL_TEXT:
            if (element->fiscalText)
                TremolReceiptDetail::queueTextLines(*this, line, element->fiscalText, true);
            break;
        case Enums::BAR_CODE:
            if (element->barCode)
                TremolReceiptDetail::queueBarcode(*this, line, element->barCode);
            break;
        default:
            break;
        }
        while (lines.size() < m_commands.size())
            lines.append(line);
    }
    // Gets no entry in lines, so if it were the one at fault the message would name no line.
    queue(CLOSE_FISCAL_RECEIPT, QString());
    // The last check before sending, made on the finished list, because a frame that fails later
    // would leave an open receipt behind.
    if (TremolReceiptDetail::refuseUnsendable(*this, lines))
        return;
    print();
}

// Same course as the fiscal receipt, but without totals or payments, and the elements keep the
// order they came in. An empty list is not an error: the receipt is then opened and closed with
// nothing between.
template <typename OwnedNonFiscalBill>
void Tremol::PrintNonFiscalBill(OwnedNonFiscalBill* bill)
{
    m_lanConnectAttempt = 1;
    beginRun();
    auto fail = [this](const QString& text) {
        m_status.hasErrors = true;
        m_status.errors.append(text);
    };
    if (bill->userId < 1 || bill->userId > 20)
        fail(tr("Codul operatorului trebuie sa fie in intervalul 1 - 20"));
    if (bill->userPassword < 0 || bill->userPassword > 9999)
        fail(tr("Parola operatorului trebuie sa fie in intervalul 0 - 9999"));
    for (const QString& fault : bill->copyFaults)
        fail(fault);
    // All three checks above have run by now, so their errors are reported together.
    if (m_status.hasErrors) {
        print();
        return;
    }

    bool hasBarcode = false;
    if (!TremolReceiptDetail::barcodePreCheck(*this, bill, hasBarcode))
        return;

    auto queue = [this](Command command, const QString& data) { m_commands.append(CommandEntry{{command, data}}); };
    queue(PING, QString());
    if (hasBarcode && m_barcodeCapability == 0)
        queue(READ_MODEL, QString());
    queue(READ_STATUS, QString());
    // The password goes out as a plain number here, without the padding used for a fiscal opening.
    queue(OPEN_NONFISCAL_RECEIPT, QString::number(bill->userId) + m_separator + QString::number(bill->userPassword));
    QList<int> lines(m_commands.size(), 0);
    for (qsizetype i = 0; i < bill->ownedItems.size(); ++i) {
        const auto& element = bill->ownedItems[i];
        if (!element)
            continue;
        // Just texts and barcodes are printed; an element of another type, or one without its
        // record, is passed over without a message.
        if (element->type == Enums::FISCAL_TEXT && element->fiscalText)
            TremolReceiptDetail::queueTextLines(*this, int(i) + 1, element->fiscalText, false);
        else if (element->type == Enums::BAR_CODE && element->barCode)
            TremolReceiptDetail::queueBarcode(*this, int(i) + 1, element->barCode);
        // Keeps lines in step with m_commands, so that refuseUnsendable can name the element at
        // fault.
        while (lines.size() < m_commands.size())
            lines.append(int(i) + 1);
    }
    queue(CLOSE_NONFISCAL_RECEIPT, QString());
    if (TremolReceiptDetail::refuseUnsendable(*this, lines))
        return;
    print();
}

} // namespace QOrvaneFiscalPrinter

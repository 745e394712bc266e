/*
 * Plays a fiscal printer in memory: a command code and its tab-separated payload go in, and a
 * reply starting with 0 or an error code comes out. execute cuts up the payload, checks paper and
 * cover, then answers simple commands itself and passes the rest to a handler per command group.
 * The handlers share state; a receipt grows in state.openReceipt from its open command on and
 * moves to state.receipts when closed or cancelled. Amounts are whole cents and quantities whole
 * thousandths, so no floating point is involved.
 */
#include "datecsemulatordevice.h"

#include <QDate>

namespace {

enum Code {
    CLEAR_DISPLAY = 0x21,
    DISPLAY_LOWER_LINE = 0x23,
    OPEN_NONFISCAL_RECEIPT = 0x26,
    CLOSE_NONFISCAL_RECEIPT = 0x27,
    PRINT_NONFISCAL_TEXT = 0x2A,
    DISPLAY_UPPER_LINE = 0x2F,
    OPEN_FISCAL_RECEIPT = 0x30,
    REGISTER_SALE = 0x31,
    READ_VAT_RATES = 0x32,
    SUBTOTAL = 0x33,
    PAYMENT_TOTAL = 0x35,
    PRINT_FISCAL_TEXT = 0x36,
    CLOSE_FISCAL_RECEIPT = 0x38,
    CANCEL_FISCAL_RECEIPT = 0x3C,
    DAILY_REPORT = 0x45,
    CASH_IN_OUT = 0x46,
    READ_STATUS = 0x4A,
    PRINT_BARCODE = 0x54,
    DIAGNOSTIC_INFO = 0x5A,
    FISCAL_MEMORY_REPORT_BY_DATE = 0x5E,
    LOGO = 0xCA,
    PROGRAMMING = 0xFF,
};

// Device error codes the emulated printer gives.
constexpr int wrongParameter = -9;
constexpr int incorrectCommand = -17;
constexpr int notInThisMode = -18;
constexpr int parameterMissing = -10500;
constexpr int paperMissing = -100403;
constexpr int coverOpenCode = -100404;
constexpr int fiscalOpen = -111000;
constexpr int noFiscalOpen = -111002;
constexpr int nonFiscalOpen = -111003;
constexpr int noNonFiscalOpen = -111004;
constexpr int totalTooBig = -111006;
constexpr int badPrice = -111007;
constexpr int badQuantity = -111008;
constexpr int badVat = -111009;
constexpr int vatNotProgrammed = -111010;
constexpr int nameTooLong = -111014;
constexpr int badUnit = -111015;
constexpr int badDiscount = -111016;
constexpr int discountTooBig = -111018;
constexpr int subtotalRefused = -111020;
constexpr int badPaymentMethod = -111021;
constexpr int paymentForbiddenCode = -111022;
constexpr int badAmount = -111023;
constexpr int changeRefused = -111025;
constexpr int alreadyPaid = -111026;
constexpr int saleAfterPayment = -111027;
constexpr int closeBeforePayment = -111028;
constexpr int cancelRefused = -111029;
constexpr int badOperator = -111034;
constexpr int badPassword = -111035;
constexpr int textTooLong = -111045;
constexpr int drawerShort = -111053;
constexpr int lineTooBig = -111057;
constexpr int voidDone = -111066;

// Limits of the till, which also keep the fixed-point products inside 64 bits.
constexpr qint64 maxPriceCents = 9'999'999'999;
// At the two upper limits price times quantity is about 10^18, under the 9.2 * 10^18 a qint64
// holds, so raising either one needs that product checked again.
constexpr qint64 maxQuantityThousandths = 99'999'999;
constexpr qint64 maxLineCents = 1'000'000'000'000;
constexpr qint64 maxTotalCents = 10'000'000'000'000;
constexpr qint64 maxPercentHundredths = 10'000;

DatecsEmulatorDevice::Result fail(int code)
{
    return {QByteArray::number(code) + '\t', false, false};
}

DatecsEmulatorDevice::Result ok(const QStringList &fields = {})
{
    QByteArray data("0\t");
    for (const QString &f : fields)
        data += f.toUtf8() + '\t';
    return {data, true, false};
}

// Fixed-point text ("12.5", "-3") to an integer of 10^decimals units; more decimals than allowed fail.
bool parseFixed(const QString &text, int decimals, qint64 *value)
{
    // *value is written only on success, so a caller can preset a default and keep it when parsing
    // fails or is skipped.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    int i = 0;
    bool negative = false;
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
        negative = t.at(0) == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    int digits = 0;
    for (; i < t.size() && t.at(i).isDigit(); ++i, ++digits) {
        whole = whole * 10 + t.at(i).digitValue();
        // Tested after each digit, so a long run of digits cannot overflow whole, and whole *
        // scale stays near 10^15 at most with the three decimals used for quantities.
        if (whole > 1'000'000'000'000LL)
            return false;
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        for (++i; i < t.size() && t.at(i).isDigit(); ++i, ++fractionDigits) {
            if (fractionDigits >= decimals)
                return false;
            fraction = fraction * 10 + t.at(i).digitValue();
        }
    }
    // Leftover characters fail, and so does a lone sign or point. "5." and ".5" pass, as one side
    // has a digit.
    if (i != t.size() || (digits == 0 && fractionDigits == 0))
        return false;
    // "12.5" with two decimals has fraction 5, padded to 50, and 12 * 100 + 50 gives 1250. The
    // sign is applied last because the whole part 0 of "-0.5" could not carry it.
    for (int k = fractionDigits; k < decimals; ++k)
        fraction *= 10;
    qint64 scale = 1;
    for (int k = 0; k < decimals; ++k)
        scale *= 10;
    *value = (whole * scale + fraction) * (negative ? -1 : 1);
    return true;
}

// The minus is written apart from the digits, since -50 / 100 is 0 and would lose it: -50 gives
// -0.50. The remainder is padded to two digits, so 1205 gives 12.05.
QString cents(qint64 value)
{
    const qint64 a = value < 0 ? -value : value;
    return QStringLiteral("%1%2.%3").arg(value < 0 ? QStringLiteral("-") : QString()).arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Half-up division of non-negative numerators, as a till rounds.
qint64 roundDiv(qint64 num, qint64 den)
{
    // Adding half the divisor makes the truncating division round: 2500 / 1000 gives 3, 2499 /
    // 1000 gives 2. A negative numerator is mirrored, so -2500 gives -3. den has to be positive.
    return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

// A field left off the end reads as empty, so handlers treat missing and blank alike. i must not
// be negative.
QString field(const QStringList &fields, int i)
{
    return i < fields.size() ? fields.at(i) : QString();
}

} // namespace

// Commands named here need paper and use up paperOutCountdown. CANCEL_FISCAL_RECEIPT is left out,
// so a receipt can still be cancelled after the paper has run out or with the cover open.
bool DatecsEmulatorDevice::isReceiptCommand(int command)
{
    switch (command) {
    case OPEN_NONFISCAL_RECEIPT:
    case CLOSE_NONFISCAL_RECEIPT:
    case PRINT_NONFISCAL_TEXT:
    case OPEN_FISCAL_RECEIPT:
    case REGISTER_SALE:
    case SUBTOTAL:
    case PAYMENT_TOTAL:
    case PRINT_FISCAL_TEXT:
    case CLOSE_FISCAL_RECEIPT:
        return true;
    default:
        return false;
    }
}

// The flags are added with OR, so a fiscal receipt open with no paper gives 0x80 | 0x01 | 0x08 =
// 0x89 in byte 2. count has to be at least 3, because byte 2 may be written.
QByteArray DatecsEmulatorDevice::statusBytes(int count) const
{
    QByteArray s(count, char(0x80));
    if (state.coverOpen)
        s[0] = char(s[0] | 0x40);
    if (state.paperOut)
        s[2] = char(s[2] | 0x01);
    if (state.fiscalReceiptOpen)
        s[2] = char(s[2] | 0x08);
    if (state.nonFiscalReceiptOpen)
        s[2] = char(s[2] | 0x20);
    return s;
}

// Paper and cover are judged before the fields or the open receipt, so a malformed receipt command
// sent without paper gets the paper error.
DatecsEmulatorDevice::Result DatecsEmulatorDevice::execute(int command, const QByteArray &payload)
{
    QStringList fields = QString::fromUtf8(payload).split(QLatin1Char('\t'));
    // Every field is followed by a tab, so the last piece is what follows the last tab.
    if (!fields.isEmpty() && fields.constLast().isEmpty())
        fields.removeLast();

    const bool prints = isReceiptCommand(command) || command == DAILY_REPORT || command == CASH_IN_OUT
        || command == FISCAL_MEMORY_REPORT_BY_DATE;
    if (prints) {
        if (state.paperOut)
            return fail(isReceiptCommand(command) ? paperOutCode : paperMissing);
        if (state.coverOpen)
            return fail(coverOpenCode);
        // Counts down only when paper is in and the cover shut. With paperOutCountdown at 3, two
        // receipt commands pass and the third brings it to 0; a command later refused for its
        // fields has used a step too.
        if (isReceiptCommand(command) && paperOutCountdown > 0 && --paperOutCountdown == 0) {
            state.paperOut = true;
            // The command that met the end of the paper still runs when paperOutExecutes is set;
            // either way the next receipt command fails while paperOut stays set.
            if (!paperOutExecutes)
                return fail(paperOutCode);
        }
    }

    switch (command) {
    case READ_STATUS:
        return ok();
    case DIAGNOSTIC_INFO:
        return ok({state.model, state.firmwareRevision, state.firmwareDate, state.firmwareTime, state.checksum,
                   state.switchMask, state.serialNumber, state.fiscalMemoryNumber});
    case READ_VAT_RATES: {
        QStringList out {QString::number(state.zNumber + 1)};
        for (int i = 0; i < 7; ++i)
            out << state.vatRates.value(i, QStringLiteral("100.02"));
        return ok(out);
    }
    case CLEAR_DISPLAY:
        state.displayUpper.clear();
        state.displayLower.clear();
        return ok();
    case DISPLAY_UPPER_LINE:
    case DISPLAY_LOWER_LINE: {
        const QString text = field(fields, 0);
        if (text.size() > 20)
            return fail(wrongParameter);
        (command == DISPLAY_UPPER_LINE ? state.displayUpper : state.displayLower) = text;
        return ok();
    }
    case PRINT_BARCODE:
        if (field(fields, 0).isEmpty() || field(fields, 1).isEmpty())
            return fail(parameterMissing);
        if (state.fiscalReceiptOpen || state.nonFiscalReceiptOpen)
            state.openReceipt.lines.append({QStringLiteral("PRINT_BARCODE"), fields});
        return ok();
    case DAILY_REPORT:
        return report(fields);
    case FISCAL_MEMORY_REPORT_BY_DATE: {
        if (state.fiscalReceiptOpen || state.nonFiscalReceiptOpen)
            return fail(state.fiscalReceiptOpen ? fiscalOpen : nonFiscalOpen);
        const QString type = field(fields, 0);
        const QDate from = QDate::fromString(field(fields, 1), QStringLiteral("dd-MM-yy"));
        const QDate to = QDate::fromString(field(fields, 2), QStringLiteral("dd-MM-yy"));
        if ((type != QLatin1String("0") && type != QLatin1String("1")) || !from.isValid() || !to.isValid() || to < from)
            return fail(wrongParameter);
        ++state.documentNumber;
        return ok();
    }
    case CASH_IN_OUT:
        return cash(fields);
    case PROGRAMMING:
        return programming(fields);
    case LOGO:
        return logoStep(fields);
    case OPEN_FISCAL_RECEIPT:
    case REGISTER_SALE:
    case SUBTOTAL:
    case PAYMENT_TOTAL:
    case PRINT_FISCAL_TEXT:
    case CLOSE_FISCAL_RECEIPT:
    case CANCEL_FISCAL_RECEIPT:
        return fiscalCommand(command, fields);
    case OPEN_NONFISCAL_RECEIPT:
    case PRINT_NONFISCAL_TEXT:
    case CLOSE_NONFISCAL_RECEIPT:
        return nonFiscalCommand(command, fields);
    default: {
        Result r = fail(incorrectCommand);
        // Lets the caller tell a code the device does not know from a known command that was
        // refused.
        r.unknown = true;
        return r;
    }
    }
}

// A Z report moves zNumber on and answers the new value; the other types answer the number the
// next Z will have. With zNumber 4, X answers 5 and leaves 4, while Z answers 5 and stores it.
DatecsEmulatorDevice::Result DatecsEmulatorDevice::report(const QStringList &fields)
{
    if (state.fiscalReceiptOpen || state.nonFiscalReceiptOpen)
        return fail(state.fiscalReceiptOpen ? fiscalOpen : nonFiscalOpen);
    const QString type = field(fields, 0).trimmed();
    if (type.isEmpty())
        return fail(parameterMissing);
    if (type == QLatin1String("Z")) {
        ++state.zNumber;
        ++state.documentNumber;
        return ok({QString::number(state.zNumber)});
    }
    if (type == QLatin1String("X") || type == QLatin1String("D") || type == QLatin1String("E") || type == QLatin1String("G")) {
        ++state.documentNumber;
        return ok({QString::number(state.zNumber + 1)});
    }
    return fail(wrongParameter);
}

// Type 0 puts cash in and type 1 takes it out. A blank amount only asks for the sums: nothing
// moves and no document number is used.
DatecsEmulatorDevice::Result DatecsEmulatorDevice::cash(const QStringList &fields)
{
    if (state.fiscalReceiptOpen || state.nonFiscalReceiptOpen)
        return fail(state.fiscalReceiptOpen ? fiscalOpen : nonFiscalOpen);
    const QString type = field(fields, 0);
    if (type != QLatin1String("0") && type != QLatin1String("1"))
        return fail(wrongParameter);
    const QString amountText = field(fields, 1);
    if (!amountText.isEmpty()) {
        qint64 amount = 0;
        if (!parseFixed(amountText, 2, &amount) || amount <= 0 || amount > maxLineCents)
            return fail(badAmount);
        if (type == QLatin1String("1")) {
            if (amount > state.cashInDrawerCents)
                return fail(drawerShort);
            state.cashInDrawerCents -= amount;
            state.cashOutCents += amount;
        } else {
            state.cashInDrawerCents += amount;
            state.cashInCents += amount;
        }
        ++state.documentNumber;
    }
    return ok({cents(state.cashInDrawerCents), cents(state.cashInCents), cents(state.cashOutCents)});
}

// A blank value field asks for the present setting and a filled one writes it, so no setting can
// be written as blank. Payment_forbidden has its own list because PAYMENT_TOTAL looks it up by
// method number.
DatecsEmulatorDevice::Result DatecsEmulatorDevice::programming(const QStringList &fields)
{
    const QString name = field(fields, 0);
    const QString indexText = field(fields, 1);
    const QString value = field(fields, 2);
    bool indexOk = false;
    const int index = indexText.toInt(&indexOk);
    if (name.isEmpty())
        return fail(parameterMissing);
    if (name == QLatin1String("Payment_forbidden")) {
        if (!indexOk || index < 0 || index > 8)
            return fail(wrongParameter);
        if (value.isEmpty())
            return ok({state.paymentForbidden.value(index)});
        if (value != QLatin1String("0") && value != QLatin1String("1"))
            return fail(wrongParameter);
        state.paymentForbidden[index] = value;
        return ok();
    }
    if (name == QLatin1String("PayNamePgmbl")) {
        if (!indexOk || index != 0)
            return fail(wrongParameter);
        if (value.isEmpty())
            return ok({state.programmablePaymentName});
        state.programmablePaymentName = value;
        return ok();
    }
    const QString key = name + QLatin1Char('/') + indexText;
    if (value.isEmpty()) {
        if (!state.parameters.contains(key))
            return fail(wrongParameter);
        return ok({state.parameters.value(key)});
    }
    if (name == QLatin1String("LogoPrint") && value != QLatin1String("0") && value != QLatin1String("1"))
        return fail(wrongParameter);
    state.parameters.insert(key, value);
    return ok();
}

// An upload runs START, data chunks, STOPP, UPDATE. Chunks collect in logoPending and logo changes
// only at UPDATE. A step that is none of the three words is taken as a Base64 chunk.
DatecsEmulatorDevice::Result DatecsEmulatorDevice::logoStep(const QStringList &fields)
{
    const QString step = field(fields, 0);
    if (step == QLatin1String("START")) {
        state.logoUploading = true;
        state.logoPending.clear();
        state.logoChecksum = 0;
        return ok();
    }
    if (step == QLatin1String("STOPP")) {
        if (!state.logoUploading)
            return fail(notInThisMode);
        state.logoUploading = false;
        return ok();
    }
    if (step == QLatin1String("UPDATE")) {
        if (state.logoUploading)
            return fail(notInThisMode);
        state.logo = state.logoPending;
        return ok();
    }
    if (!state.logoUploading)
        return fail(notInThisMode);
    auto decoded = QByteArray::fromBase64Encoding(step.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || step.isEmpty() || step.size() > 72)
        return fail(wrongParameter);
    // The cast keeps bytes above 0x7F from counting as negative where char is signed: 0x01 and
    // 0xFF add up to 256, answered as 100. The sum runs on over all chunks since START, and a
    // refused chunk never reaches it.
    for (char c : *decoded)
        state.logoChecksum += quint8(c);
    state.logoPending += *decoded;
    return ok({QString::number(state.logoChecksum, 16).toUpper()});
}

DatecsEmulatorDevice::Result DatecsEmulatorDevice::fiscalCommand(int command, const QStringList &fields)
{
    // A reference, so every change below lands in the device state at once; that is why the checks
    // come before the changes.
    DatecsEmulatorReceipt &r = state.openReceipt;
    if (command == OPEN_FISCAL_RECEIPT) {
        if (state.fiscalReceiptOpen || state.nonFiscalReceiptOpen)
            return fail(state.fiscalReceiptOpen ? fiscalOpen : nonFiscalOpen);
        bool opOk = false;
        const int op = field(fields, 0).toInt(&opOk);
        if (!opOk || op < 1 || op > 30)
            return fail(badOperator);
        const QString password = field(fields, 1);
        if (password.isEmpty() || password.size() > 8)
            return fail(badPassword);
        state.fiscalReceiptOpen = true;
        // The counters in state hold the last number used, so they are raised before being copied,
        // while zNumber + 1 names the Z report still to come.
        r = DatecsEmulatorReceipt();
        r.fiscal = true;
        r.documentNumber = ++state.documentNumber;
        r.receiptNumber = ++state.receiptNumber;
        r.zNumber = state.zNumber + 1;
        r.lines.append({QStringLiteral("OPEN_FISCAL_RECEIPT"), fields});
        return ok({QString::number(r.documentNumber)});
    }
    if (!state.fiscalReceiptOpen)
        return fail(state.nonFiscalReceiptOpen ? nonFiscalOpen : noFiscalOpen);

    switch (command) {
    case REGISTER_SALE: {
        if (r.paidCents > 0)
            return fail(saleAfterPayment);
        const QString name = field(fields, 0);
        if (name.isEmpty())
            return fail(parameterMissing);
        if (name.size() > 72)
            return fail(nameTooLong);
        bool vatOk = false;
        const int vat = field(fields, 1).toInt(&vatOk);
        if (!vatOk || vat < 1 || vat > 7)
            return fail(badVat);
        // Groups count from 1 and the list from 0. In the default state group 7 holds 100.02 and
        // is refused.
        if (state.vatRates.value(vat - 1) == QLatin1String("100.02"))
            return fail(vatNotProgrammed);
        qint64 price = 0;
        qint64 quantity = 0;
        if (!parseFixed(field(fields, 2), 2, &price) || price < 0 || price > maxPriceCents)
            return fail(badPrice);
        if (!parseFixed(field(fields, 3), 3, &quantity) || quantity <= 0 || quantity > maxQuantityThousandths)
            return fail(badQuantity);
        if (field(fields, 7).size() > 6)
            return fail(badUnit);
        // Cents times thousandths, divided by 1000, gives cents: 12.50 at 1.5 pieces is 1250 *
        // 1500 / 1000 = 1875. The line is rounded here, before its discount.
        qint64 line = roundDiv(price * quantity, 1000);
        const QString discountType = field(fields, 4);
        if (!discountType.isEmpty() && discountType != QLatin1String("0")) {
            // Types 1 and 2 are percentages, 3 and 4 amounts; the odd ones add and the even ones
            // take off. Text that is not a number becomes 0 and falls under type < 1.
            const int type = discountType.toInt();
            qint64 v = 0;
            if (type < 1 || type > 4 || !parseFixed(field(fields, 5), 2, &v) || v <= 0
                || (type <= 2 && v > maxPercentHundredths) || (type > 2 && v > maxLineCents))
                return fail(badDiscount);
            // 10.00% is v = 1000, so on a line of 1875 the change is 1,875,000 / 10000 = 187.5,
            // rounded to 188; type 2 then leaves 1687.
            const qint64 change = type <= 2 ? roundDiv(line * v, 10000) : v;
            // A reduction may bring the line to 0 but not below, which keeps totalCents from going
            // negative.
            if ((type == 2 || type == 4) && change > line)
                return fail(discountTooBig);
            line += (type == 1 || type == 3) ? change : -change;
        }
        if (line > maxLineCents)
            return fail(lineTooBig);
        if (r.totalCents + line > maxTotalCents)
            return fail(totalTooBig);
        r.totalCents += line;
        r.lines.append({QStringLiteral("REGISTER_SALE"), fields});
        return ok({QString::number(r.documentNumber)});
    }
    case SUBTOTAL: {
        if (r.paidCents > 0)
            return fail(subtotalRefused);
        const QString discountType = field(fields, 2);
        if (!discountType.isEmpty() && discountType != QLatin1String("0")) {
            const int type = discountType.toInt();
            qint64 v = 0;
            if (type < 1 || type > 4 || !parseFixed(field(fields, 3), 2, &v) || v <= 0
                || (type <= 2 && v > maxPercentHundredths) || (type > 2 && v > maxLineCents))
                return fail(badDiscount);
            // Same type rules as for a sale, on the whole total so far: at 20.00, type 3 with 1.50
            // gives 21.50, and payment then works on that figure.
            const qint64 change = type <= 2 ? roundDiv(r.totalCents * v, 10000) : v;
            if ((type == 2 || type == 4) && change > r.totalCents)
                return fail(discountTooBig);
            if ((type == 1 || type == 3) && r.totalCents + change > maxTotalCents)
                return fail(totalTooBig);
            r.totalCents += (type == 1 || type == 3) ? change : -change;
        }
        r.lines.append({QStringLiteral("SUBTOTAL"), fields});
        return ok({QString::number(r.documentNumber), cents(r.totalCents)});
    }
    case PAYMENT_TOTAL: {
        if (r.cancelled)
            return fail(voidDone);
        bool modeOk = false;
        const int mode = field(fields, 0).toInt(&modeOk);
        if (!modeOk || mode < 0 || mode > 8)
            return fail(badPaymentMethod);
        if (state.paymentForbidden.value(mode) == QLatin1String("1"))
            return fail(paymentForbiddenCode);
        // Unlike the other refusals in this function, this one changes the receipt: the line is
        // recorded and cancelled is set, so CLOSE_FISCAL_RECEIPT then passes without payment.
        if (r.totalCents == 0 && r.paidCents == 0) {
            // A receipt worth nothing cannot be paid: the device voids it and waits for the close.
            r.cancelled = true;
            r.lines.append({QStringLiteral("PAYMENT_TOTAL"), fields});
            return fail(voidDone);
        }
        if (r.paidCents >= r.totalCents)
            return fail(alreadyPaid);
        // The preset is the whole remaining sum, paid when the amount field is blank; otherwise
        // parseFixed overwrites it.
        qint64 amount = r.totalCents - r.paidCents;
        if (!field(fields, 1).isEmpty() && (!parseFixed(field(fields, 1), 2, &amount) || amount <= 0 || amount > maxTotalCents))
            return fail(badAmount);
        // Only method 0 may exceed what is due, because change is given in cash.
        if (mode != 0 && r.paidCents + amount > r.totalCents)
            return fail(changeRefused);
        r.paidCents += amount;
        // paidCents already includes this payment, so it is subtracted again to find what was due
        // before. With 1500 due and 2000 handed over the drawer gains 1500, as the other 500 goes
        // back as change.
        if (mode == 0)
            state.cashInDrawerCents += qMin(amount, r.totalCents - (r.paidCents - amount));
        r.lines.append({QStringLiteral("PAYMENT_TOTAL"), fields});
        if (r.paidCents >= r.totalCents)
            return ok({QStringLiteral("R"), cents(r.paidCents - r.totalCents)});
        return ok({QStringLiteral("D"), cents(r.totalCents - r.paidCents)});
    }
    case PRINT_FISCAL_TEXT:
        if (field(fields, 0).size() > 72)
            return fail(textTooLong);
        r.lines.append({QStringLiteral("PRINT_FISCAL_TEXT"), fields});
        return ok();
    case CLOSE_FISCAL_RECEIPT: {
        // A voided receipt closes unpaid, and one with a total of 0 passes as well, since 0 < 0 is
        // false.
        if (!r.cancelled && r.paidCents < r.totalCents)
            return fail(closeBeforePayment);
        r.lines.append({QStringLiteral("CLOSE_FISCAL_RECEIPT"), fields});
        state.fiscalReceiptOpen = false;
        state.receipts.append(r);
        // r refers to openReceipt, so the reset below would wipe the numbers the reply needs; the
        // copy keeps them.
        const DatecsEmulatorReceipt done = r;
        r = DatecsEmulatorReceipt();
        return ok({QString::number(done.documentNumber), QString::number(done.zNumber), QString::number(done.receiptNumber)});
    }
    case CANCEL_FISCAL_RECEIPT:
        // A receipt paid in full has to be closed instead; one partly paid, worth nothing or
        // already voided can be cancelled.
        if (!r.cancelled && r.totalCents > 0 && r.paidCents >= r.totalCents)
            return fail(cancelRefused);
        r.cancelled = true;
        r.lines.append({QStringLiteral("CANCEL_FISCAL_RECEIPT"), fields});
        state.fiscalReceiptOpen = false;
        state.receipts.append(r);
        r = DatecsEmulatorReceipt();
        return ok();
    default:
        return fail(incorrectCommand);
    }
}

// Follows the pattern of fiscalCommand with no money involved. Documents are numbered from the
// same documentNumber counter, but receiptNumber is left at 0 because only fiscal receipts count
// there.
DatecsEmulatorDevice::Result DatecsEmulatorDevice::nonFiscalCommand(int command, const QStringList &fields)
{
    DatecsEmulatorReceipt &r = state.openReceipt;
    if (command == OPEN_NONFISCAL_RECEIPT) {
        if (state.fiscalReceiptOpen || state.nonFiscalReceiptOpen)
            return fail(state.fiscalReceiptOpen ? fiscalOpen : nonFiscalOpen);
        state.nonFiscalReceiptOpen = true;
        r = DatecsEmulatorReceipt();
        r.fiscal = false;
        r.documentNumber = ++state.documentNumber;
        r.zNumber = state.zNumber + 1;
        r.lines.append({QStringLiteral("OPEN_NONFISCAL_RECEIPT"), fields});
        return ok({QString::number(r.documentNumber)});
    }
    if (!state.nonFiscalReceiptOpen)
        return fail(state.fiscalReceiptOpen ? fiscalOpen : noNonFiscalOpen);
    if (command == PRINT_NONFISCAL_TEXT) {
        if (field(fields, 0).size() > 72)
            return fail(textTooLong);
        r.lines.append({QStringLiteral("PRINT_NONFISCAL_TEXT"), fields});
        return ok();
    }
    // Whatever is neither open nor print ends up here and closes the receipt, so execute must send
    // only the three non-fiscal commands.
    r.lines.append({QStringLiteral("CLOSE_NONFISCAL_RECEIPT"), fields});
    state.nonFiscalReceiptOpen = false;
    state.receipts.append(r);
    const int doc = r.documentNumber;
    r = DatecsEmulatorReceipt();
    return ok({QString::number(doc)});
}

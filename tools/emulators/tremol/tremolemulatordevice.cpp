/*
 * Simulates the printer's command set in memory, with no printing and no link handling. The
 * execute method decodes the data text, checks first whether the open receipt allows the command,
 * then the fields, and only then changes state, so a refused command leaves the state as it was. A
 * fiscal receipt goes from open through sales and subtotals to payments and close, while the cash,
 * document and Z counters outlive it. Money is kept as whole cents. Nothing here takes a lock, so
 * calls must not overlap.
 */
#include "tremolemulatordevice.h"

#include "tremolemulatortext.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Cap on a reply payload, applied after encoding; longer text is cut, not refused.
constexpr int kMaxData = 124;

// Amounts on the wire have a decimal point and at most a few decimals; the device counts cents.
bool parseCents(const QString &text, qint64 *cents)
{
    // On a mismatch the function returns false and leaves *cents untouched, so callers preset it.
    // Rounding matters because 0.29 * 100 is slightly below 29 in a double and truncation would
    // give 28.
    static const QRegularExpression number(QStringLiteral("^-?\\d{1,10}(\\.\\d{1,3})?$"));
    if (!number.match(text).hasMatch())
        return false;
    *cents = qint64(std::llround(text.toDouble() * 100.0));
    return true;
}

// Applies an optional surcharge or discount: a comma means percent, a colon an amount, and a minus
// after either subtracts. From 1000 cents, ",-" with "10" gives 900 and ":" with "1.5" gives 1150.
// An absent suffix is captured as an empty sign and changes nothing.
qint64 applySuffix(qint64 cents, const QString &sign, const QString &value)
{
    if (sign.isEmpty())
        return cents;
    const double v = value.toDouble();
    if (sign == QLatin1String(","))
        return cents + std::llround(double(cents) * v / 100.0);
    if (sign == QLatin1String(",-"))
        return cents - std::llround(double(cents) * v / 100.0);
    if (sign == QLatin1String(":"))
        return cents + std::llround(v * 100.0);
    return cents - std::llround(v * 100.0);
}

QString centsText(qint64 cents)
{
    // The sign is taken off first because division and remainder would both carry it; -5 becomes
    // "-0.05", where the whole part alone would lose the minus.
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3").arg(cents < 0 ? QStringLiteral("-") : QString()).arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

bool validOperator(const QString &op, const QString &password)
{
    static const QRegularExpression opPattern(QStringLiteral("^\\d{1,2}$"));
    // The password may be padded with trailing spaces, but only up to four characters in total:
    // "12" plus two spaces passes, plus three fails.
    static const QRegularExpression pwPattern(QStringLiteral("^\\d{1,4} *$"));
    if (!opPattern.match(op).hasMatch() || !pwPattern.match(password).hasMatch() || password.size() > 4)
        return false;
    const int code = op.toInt();
    return code >= 1 && code <= 20;
}

} // namespace

// The order of the payment names matters: PAYMENT takes the types 0 to 8, one per name, and counts
// type 0 as cash.
TremolEmulatorDevice::TremolEmulatorDevice()
    : vatRates({QStringLiteral("19.00%"), QStringLiteral("9.00%"), QStringLiteral("5.00%"), QStringLiteral("0.00%"),
                QStringLiteral("0.00%"), QStringLiteral("0.00%")})
    , paymentNames({QStringLiteral("Numerar"), QStringLiteral("Card"), QStringLiteral("Avans in numerar"),
                    QStringLiteral("Tichete valorice"), QStringLiteral("Tichete masa"), QStringLiteral("Voucher"),
                    QStringLiteral("Credit"), QStringLiteral("OP"), QStringLiteral("Plata online")})
{
}

QByteArray TremolEmulatorDevice::statusBytes() const
{
    // Works on a copy, so the receipt bit is never stored in statusBits and vanishes once the
    // receipt closes. The configured bytes must number at least three.
    QByteArray bytes = statusBits;
    if (state.receipt == TremolEmulatorState::FiscalOpen)
        bytes[2] = char(bytes.at(2) | 0x02);
    else if (state.receipt == TremolEmulatorState::NonFiscalOpen)
        bytes[2] = char(bytes.at(2) | 0x01);
    return bytes;
}

bool TremolEmulatorDevice::barcodesSupported() const
{
    // Only the FP models print barcodes; the name is what comes before the first separator.
    static const QRegularExpression fp(QStringLiteral("(^|[^A-Za-z0-9])FP[-_ ]?\\d"), QRegularExpression::CaseInsensitiveOption);
    return fp.match(model.section(QLatin1Char(';'), 0, 0).trimmed()).hasMatch();
}

// Clears only what belongs to one receipt; cash and the document, receipt and Z numbers stay.
// Callers must copy the total and sale names beforehand if they still need them.
void TremolEmulatorDevice::resetReceipt()
{
    state.receipt = TremolEmulatorState::NoReceipt;
    state.receiptOperator = 0;
    state.clientCode.clear();
    state.totalCents = state.paidCents = 0;
    state.sales = state.payments = 0;
    state.saleNames.clear();
}

TremolEmulatorDevice::Reply TremolEmulatorDevice::refuseOpen(char commandError) const
{
    // A document already open blocks anything that would start another.
    if (state.receipt == TremolEmulatorState::FiscalOpen)
        return Reply::ack('4', commandError);
    if (state.receipt == TremolEmulatorState::NonFiscalOpen)
        return Reply::ack('6', commandError);
    return Reply::ack('0', commandError);
}

// The first character of an acknowledgement is the printer condition, the second the command
// error. Protocol mistakes are also appended to violations, which must not be null.
TremolEmulatorDevice::Reply TremolEmulatorDevice::execute(int command, const QByteArray &raw, QStringList *violations)
{
    using S = TremolEmulatorState;
    const QString text = TremolEmulatorText::decode(raw);
    // Splitting yields at least one field even for empty data, so f.at(0) is valid everywhere;
    // higher indexes rely on a size check placed earlier in the same condition.
    const QStringList f = text.split(QLatin1Char(';'));
    auto data = [command](const QString &payload) {
        Reply r;
        r.kind = Reply::Data;
        r.command = command;
        r.payload = TremolEmulatorText::encode(payload).left(kMaxData);
        r.done = true;
        return r;
    };
    static const QRegularExpression amount(QStringLiteral("^\\d{1,10}(?:\\.\\d{1,3})?$"));
    // Price, quantity and optional suffix: "10.00*2,-10" captures 10.00, 2, ",-" and 10. Only the
    // price may be negative.
    static const QRegularExpression sale(
        QStringLiteral("^(-?\\d{1,10}(?:\\.\\d{1,3})?)\\*(\\d{1,10}(?:\\.\\d{1,3})?)(?:(,-|,|:-|:)(\\d{1,10}(?:\\.\\d{1,3})?))?$"));
    static const QRegularExpression subtotal(QStringLiteral("^1(?:(,-|,|:-|:)(\\d{1,10}(?:\\.\\d{1,3})?))?$"));
    // Unlike the other amounts, cash takes either no decimals or exactly two.
    static const QRegularExpression cash(QStringLiteral("^-?\\d{1,10}(?:\\.\\d{2})?$"));

    Reply r = Reply::ack();
    switch (command) {
    case 0x20: {
        Reply status = data(QString());
        // The status bytes are binary, so they replace the payload directly and bypass the text
        // encoding.
        status.payload = statusBytes();
        return status;
    }
    case 0x21:
        return data(model);
    case 0x62:
        return data(vatRates.join(QLatin1Char(';')));
    case 0x64:
        return data(paymentNames.join(QLatin1Char(';')));
    case 0x2B:
        return r;
    case 0x30: { // OPEN_FISCAL_RECEIPT
        if (state.receipt != S::NoReceipt)
            return refuseOpen();
        const bool plain = f.size() == 5 && f.at(4) == QLatin1String("2");
        const bool withClient = f.size() == 6 && f.at(4) == QLatin1String("3") && !f.at(5).isEmpty() && f.at(5).size() <= 15;
        // Either form guarantees at least five fields, so this test has to come before the indexed
        // ones.
        if (!(plain || withClient) || !validOperator(f.at(0), f.at(1)) || f.at(2) != QLatin1String("0")
            || f.at(3) != QLatin1String("0"))
            return Reply::ack('0', '4');
        state.receipt = S::FiscalOpen;
        state.receiptOperator = f.at(0).toInt();
        state.clientCode = withClient ? f.at(5) : QString();
        state.totalCents = state.paidCents = 0;
        state.sales = state.payments = 0;
        return r;
    }
    case 0x31: { // REGISTER_SALE
        if (state.receipt != S::FiscalOpen)
            return Reply::ack(state.receipt == S::NonFiscalOpen ? '6' : '0', '2');
        // After the first payment the total is frozen: sales, subtotals and cancelling are all
        // refused.
        if (state.payments > 0)
            return Reply::ack('7', '2');
        // The name's length is measured in raw bytes up to the first separator, at most 36.
        if (f.size() != 3 || f.at(0).trimmed().isEmpty() || raw.indexOf(';') > 36 || f.at(1).size() != 1
            || f.at(1).at(0) < QLatin1Char('A') || f.at(1).at(0) > QLatin1Char('E'))
            return Reply::ack('0', '4');
        const QRegularExpressionMatch m = sale.match(f.at(2));
        if (!m.hasMatch())
            return Reply::ack('0', '4');
        qint64 price = 0;
        parseCents(m.captured(1), &price);
        const double quantity = m.captured(2).toDouble();
        // The pattern admits no minus here, so this catches a quantity of zero.
        if (quantity <= 0)
            return Reply::ack('0', '6');
        // The product is rounded to whole cents before the suffix applies: "3.33*3,10" gives 999,
        // then 999 + 100 = 1099.
        const qint64 line = applySuffix(std::llround(double(price) * quantity), m.captured(3), m.captured(4));
        state.totalCents += line;
        ++state.sales;
        state.saleNames.append(f.at(0).trimmed());
        return r;
    }
    case 0x33: { // SUBTOTAL
        if (state.receipt != S::FiscalOpen)
            return Reply::ack(state.receipt == S::NonFiscalOpen ? '6' : '0', '2');
        if (state.payments > 0)
            return Reply::ack('7', '2');
        const QRegularExpressionMatch m = subtotal.match(f.mid(1).join(QLatin1Char(';')));
        if (f.size() != 2 || f.at(0) != QLatin1String("0") || !m.hasMatch())
            return Reply::ack('0', '4');
        // The suffix acts on the whole running total, so "0;1,-5" turns 2000 into 1900; without
        // one the total stays the same.
        state.totalCents = applySuffix(state.totalCents, m.captured(1), m.captured(2));
        return r;
    }
    case 0x35: { // PAYMENT
        if (state.receipt != S::FiscalOpen)
            return Reply::ack(state.receipt == S::NonFiscalOpen ? '6' : '0', '2');
        if (f.size() != 4 || f.at(0).size() != 1 || f.at(0).at(0) < QLatin1Char('0') || f.at(0).at(0) > QLatin1Char('8')
            || f.at(1) != QLatin1String("0") || f.at(3) != QLatin1String("1"))
            return Reply::ack('0', '4');
        const qint64 rest = qMax<qint64>(state.totalCents - state.paidCents, 0);
        qint64 paid = 0;
        // A lone double quote pays exactly what is still due.
        if (f.at(2) == QLatin1String("\"")) {
            paid = rest;
        } else if (!amount.match(f.at(2)).hasMatch() || !parseCents(f.at(2), &paid)) {
            return Reply::ack('0', '4');
        }
        // Cash keeps only the part that was due, the rest being change: 2000 paid on 1500 adds
        // 1500 here, yet paidCents grows by the full 2000.
        if (f.at(0) == QLatin1String("0"))
            state.cashCents += qMin(paid, rest);
        state.paidCents += paid;
        ++state.payments;
        return r;
    }
    case 0x37: // PRINT_TEXT
        if (state.receipt == S::NoReceipt)
            return Reply::ack('0', '2');
        if (raw.size() > 48)
            return Reply::ack('0', '4');
        // The device splits every data text at the separator, so a text line must not hold one.
        if (text.contains(QLatin1Char(';'))) {
            violations->append(QStringLiteral("separator inside the text of PRINT_TEXT"));
            return Reply::ack('0', '4');
        }
        return r;
    case 0x51: { // PRINT_BARCODE
        static const QRegularExpression kind(QStringLiteral("^[0-6HI]$"));
        if (state.receipt == S::NoReceipt)
            return Reply::ack('0', '2');
        if (!barcodesSupported()) {
            violations->append(QStringLiteral("PRINT_BARCODE sent to the model %1").arg(model.section(QLatin1Char(';'), 0, 0)));
            return Reply::ack('0', '1');
        }
        // toInt gives 0 for text that is not a number, so this refuses such text along with zero
        // and negative values.
        if (f.size() != 4 || f.at(0) != QLatin1String("P") || !kind.match(f.at(1)).hasMatch() || f.at(2).toInt() <= 0
            || f.at(3).isEmpty())
            return Reply::ack('0', '4');
        return r;
    }
    case 0x38: { // CLOSE_FISCAL_RECEIPT
        if (state.receipt != S::FiscalOpen)
            return Reply::ack(state.receipt == S::NonFiscalOpen ? '6' : '0', '2');
        // A receipt with sales needs a payment even when its total is zero; one without sales or
        // amounts due closes unpaid.
        if (state.paidCents < state.totalCents || (state.sales > 0 && state.payments == 0))
            return Reply::ack('5', '0');
        // Total and sale names are saved before resetReceipt wipes them.
        const qint64 total = state.totalCents;
        state.closedReceiptSales.append(state.saleNames);
        resetReceipt();
        ++state.docNumber;
        ++state.receiptNumber;
        ++state.closedReceipts;
        // The numbers are those after the increments: from document 12, Z 4 and receipt 1, a total
        // of 1500 replies "15.00;13;4;2".
        return data(QStringLiteral("%1;%2;%3;%4").arg(centsText(total)).arg(state.docNumber).arg(state.zNumber).arg(state.receiptNumber));
    }
    case 0x39: // CANCEL_FISCAL_RECEIPT
        if (state.receipt == S::NonFiscalOpen)
            return Reply::ack('6', '2');
        // Cancelling uses up a document number but no receipt number; with nothing open it is
        // acknowledged and changes nothing.
        if (state.receipt == S::FiscalOpen) {
            if (state.payments > 0)
                return Reply::ack('7', '2');
            resetReceipt();
            ++state.docNumber;
        }
        return r;
    case 0x2E: // OPEN_NONFISCAL_RECEIPT
        if (state.receipt != S::NoReceipt)
            return refuseOpen();
        if (f.size() != 2 || !validOperator(f.at(0), f.at(1)))
            return Reply::ack('0', '4');
        state.receipt = S::NonFiscalOpen;
        state.receiptOperator = f.at(0).toInt();
        return r;
    case 0x2F: // CLOSE_NONFISCAL_RECEIPT
        if (state.receipt != S::NonFiscalOpen)
            return Reply::ack(state.receipt == S::FiscalOpen ? '4' : '0', '2');
        resetReceipt();
        ++state.docNumber;
        return r;
    case 0x3B: { // CASH_IN_OUT
        if (state.receipt != S::NoReceipt)
            return refuseOpen();
        // Free text may follow an at sign and is kept out of the field split; it must not contain
        // another at sign or a semicolon.
        const qsizetype at = text.indexOf(QLatin1Char('@'));
        const QStringList g = (at < 0 ? text : text.left(at)).split(QLatin1Char(';'));
        if (at >= 0 && (text.indexOf(QLatin1Char('@'), at + 1) >= 0 || text.indexOf(QLatin1Char(';'), at + 1) >= 0)) {
            violations->append(QStringLiteral("separator inside the text of CASH_IN_OUT"));
            return Reply::ack('0', '4');
        }
        if (g.size() != 4 || !validOperator(g.at(0), g.at(1)) || g.at(2) != QLatin1String("0") || g.at(3).size() > 10
            || !cash.match(g.at(3)).hasMatch())
            return Reply::ack('0', '4');
        qint64 cents = 0;
        parseCents(g.at(3), &cents);
        if (cents == 0)
            return Reply::ack('0', '6');
        // A negative amount takes cash out: "-50.00" lowers the drawer by 5000 cents.
        state.cashCents += cents;
        ++state.docNumber;
        return r;
    }
    case 0x7C: // DAILY_REPORT
        if (state.receipt != S::NoReceipt)
            return refuseOpen();
        // Z closes the day, restarting receipt numbers and emptying the cash count; X only uses a
        // document number.
        if (text == QLatin1String("Z")) {
            ++state.docNumber;
            ++state.zNumber;
            state.receiptNumber = 0;
            state.cashCents = 0;
            return r;
        }
        if (text == QLatin1String("X")) {
            ++state.docNumber;
            return r;
        }
        return Reply::ack('0', '4');
    case 0x7E: // GROUP_REPORT
        if (state.receipt != S::NoReceipt)
            return refuseOpen();
        if (text != QLatin1String("Z"))
            return Reply::ack('0', '4');
        // Unlike the daily Z, this one leaves the Z number, receipt number and cash alone.
        ++state.docNumber;
        return r;
    default:
        violations->append(QStringLiteral("unknown command 0x%1").arg(command, 2, 16, QLatin1Char('0')));
        return Reply::ack('0', '1');
    }
}

/*
 * Feeds the lines of an order to a format's receiptLine and gathers receipt, payment flags and
 * errors on the way. startFiscalReceipt must run before any payment is added, since addPayment
 * dereferences the receipt. When the lines run out, readFiscalReceipt passes everything to
 * finishFiscalReceipt.
 */
#include "orderlinereader.h"

#include "ordercontext.h"
#include "orderformats.h"

#include <QCoreApplication>
#include <QTextStream>

// no-tr: answer-file messages of the line formats are always Romanian
const QString OrderLineReader::kEmptyLines = QStringLiteral("Eliminati randurile goale");
// no-tr: answer-file messages of the line formats are always Romanian
const QString OrderLineReader::kNoProduct = QStringLiteral("Bonul trebuie sa aiba minim 1 produs");

OrderLineReader::OrderLineReader(QTextStream& stream, const OrderContext& context, bool keepEmptyFields)
    : context(context)
    , m_stream(stream)
    , m_keepEmptyFields(keepEmptyFields)
{
}

bool OrderLineReader::atEnd() const
{
    // A line put back after the stream's last read is still to come, so the stream's end alone
    // does not decide.
    return !m_putBack && m_stream.atEnd();
}

OrderLine OrderLineReader::next()
{
    if (m_putBack) {
        OrderLine line = std::move(*m_putBack);
        // Moving the value out leaves the optional engaged; without the reset the line would be
        // delivered again.
        m_putBack.reset();
        return line;
    }
    const QString text = m_stream.readLine();
    // The number rises only for lines taken from the stream, so a line put back keeps its own.
    // Blank is judged on the uncut text, because ";;" can also end up with no fields.
    return {OrderFields::split(text, context.fieldSeparator, m_keepEmptyFields), ++m_lineNumber, text.isEmpty()};
}

void OrderLineReader::putBack(OrderLine line)
{
    Q_ASSERT(!m_putBack);
    m_putBack = std::move(line);
}

bool OrderLineReader::fail(const QString& message)
{
    errors.append(message);
    return false;
}

bool OrderLineReader::collect(const QString& message)
{
    errors.append(message);
    return true;
}

bool OrderLineReader::requireFields(const OrderLine& line, qsizetype minimum, const QString& code)
{
    // The count includes the code in field 0.
    if (line.count() >= minimum)
        return true;
    return fail(QCoreApplication::translate("Printer",
                                            "Comanda %1 are obligatoriu %2 parametri. S-au trimis %3 parametri.")
                    .arg(code, QString::number(minimum), QString::number(line.count())));
}

bool OrderLineReader::amount(const QString& text, int divisor, const OrderLine& line, OrderFields::Amount& out,
                             bool emptyIsZero)
{
    return OrderFields::amount(text, divisor, line.number, errors, out, emptyIsZero);
}

OrderRequest OrderLineReader::refuse(const QString& message)
{
    fail(message);
    return refused();
}

void OrderLineReader::startFiscalReceipt()
{
    receipt = std::make_shared<OrderRequest::FiscalReceipt>();
    receipt->bill.userId = context.fpOperator;
    receipt->bill.userPassword = context.fpPassword;
}

OrderRequest OrderLineReader::readFiscalReceipt()
{
    while (!atEnd()) {
        if (!receiptLine(next()))
            return refused();
    }
    // The receipt is moved out, so the member is null afterwards.
    return finishFiscalReceipt(std::move(receipt), hasPayment, hasRestPayment, errors, context);
}

bool OrderLineReader::addPayment(int index, const QString* amount, int divisor, bool emptyIsZero, int line)
{
    return context.addPayment(*receipt, index, amount, divisor, emptyIsZero, line, hasPayment, hasRestPayment,
                              errors);
}

bool OrderLineReader::addPaymentLine(const OrderLine& line, int divisor)
{
    // The line needs at least its code field, as at(1) is read whenever the count is not 1.
    const int index =
        line.count() == 1 ? context.implicitPayMethodIndex() : context.payMethodIndexByValue(line.at(1));
    // An amount field that is present but empty is refused, not taken as a rest payment, because
    // emptyIsZero is false.
    return addPayment(index, line.count() >= 3 ? &line.at(2) : nullptr, divisor, false, line.number);
}

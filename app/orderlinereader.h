#pragma once

#include "orderfields.h"
#include "orderline.h"
#include "orderrequest.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class OrderContext;
class QTextStream;

// Reads the lines of one line-format order (tallomer, FPrint, FiscalNet, SuccessDRV) and keeps the order's
// list of errors and the fiscal receipt being built. Each format's reader builds on it, so that reading,
// numbering and cutting a line, the look-ahead that puts one line back, the messages on a short line or an
// unreadable number, and the run of a fiscal receipt's lines to its end steps are the same for every format.
class OrderLineReader
{
public:
    OrderLineReader(QTextStream& stream, const OrderContext& context, bool keepEmptyFields);
    virtual ~OrderLineReader() = default;

    // Messages that every line format gives in the same words.
    static const QString kEmptyLines;
    static const QString kNoProduct;

    const OrderContext& context;
    QStringList errors;

    // The fiscal receipt being read, and what its payment rules and end steps need to know of it.
    std::shared_ptr<OrderRequest::FiscalReceipt> receipt;
    bool hasProduct = false;
    bool hasPayment = false;
    bool hasRestPayment = false;

    // Whether empty fields keep their places (true) or are dropped, moving every later field forward.
    void setKeepEmptyFields(bool keep) { m_keepEmptyFields = keep; }

    // No line is put back and the stream has none left.
    bool atEnd() const;
    // The line put back, else the next line of the stream (at its end an empty, blank line).
    OrderLine next();
    // Gives back the one line that a look-ahead read and did not use; next() returns it again.
    void putBack(OrderLine line);

    // The fault ends the order: the message is appended and the answer is false.
    bool fail(const QString& message);
    // The fault is collected: the message is appended, the line is skipped and reading goes on (true).
    bool collect(const QString& message);
    // False, with "Comanda <code> are obligatoriu <minimum> parametri. S-au trimis <count> parametri."
    // appended, when the line has fewer than minimum fields.
    bool requireFields(const OrderLine& line, qsizetype minimum, const QString& code);
    // OrderFields::amount, its message naming the line.
    bool amount(const QString& text, int divisor, const OrderLine& line, OrderFields::Amount& out,
                bool emptyIsZero = false);

    // The order rejected with the errors so far.
    OrderRequest refused() const { return OrderRequest::invalid(errors); }
    // The order rejected with the errors so far and the message last.
    OrderRequest refuse(const QString& message);

    // Starts the fiscal receipt for the printer's operator and password.
    void startFiscalReceipt();
    // Hands each further line to receiptLine until one ends the order; at the end of the stream the end
    // steps of the fiscal receipt (finishFiscalReceipt).
    OrderRequest readFiscalReceipt();
    // OrderContext::addPayment on the receipt being read.
    bool addPayment(int index, const QString* amount, int divisor, bool emptyIsZero, int line);
    // A payment line of the formats with letter codes: field 1 names the method (the printer's default for a
    // line of the code alone), field 2 gives the amount divided by divisor (without it the rest is paid).
    bool addPaymentLine(const OrderLine& line, int divisor);

protected:
    // One line of a fiscal receipt, by the format's codes; false when it ends the order.
    virtual bool receiptLine(const OrderLine& line) = 0;

private:
    QTextStream& m_stream;
    bool m_keepEmptyFields;
    int m_lineNumber = 0;
    std::optional<OrderLine> m_putBack;
};

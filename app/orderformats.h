#pragma once

#include "ordercontext.h"
#include "orderrequest.h"

#include <QList>
#include <QString>
#include <QTextStream>

#include <memory>

// The order parsers: each reads one order to the end of the stream and returns exactly one request.
// They touch no file, queue or device; messages that pass through the translation system use the
// context "Printer". One file per format: printer_format_<name>.cpp.
OrderRequest parseTallomerOrder(QTextStream& stream, const OrderContext& context);
OrderRequest parseFPrintOrder(QTextStream& stream, const OrderContext& context);
// Only FiscalNet reads the order file's name (its prefixes choose the kind of order).
OrderRequest parseFiscalNetOrder(QTextStream& stream, const QString& fileName, const OrderContext& context);
OrderRequest parseSuccessDrvOrder(QTextStream& stream, const OrderContext& context);
OrderRequest parseJsonOrder(QTextStream& stream, const OrderContext& context);

// Chooses the parser by context.fileType (exact, case-sensitive); any other type is refused.
OrderRequest parseOrder(QTextStream& stream, const QString& fileName, const OrderContext& context);

// The steps every format runs once all lines of a fiscal receipt are read: collected errors, the cash
// completion, then the receipt's own payment, the default method, or the disabled-option refusal.
OrderRequest finishFiscalReceipt(std::shared_ptr<OrderRequest::FiscalReceipt> receipt, bool hasPayment,
                                 bool hasRestPayment, QStringList errors, const OrderContext& context);

// The text-line rule: one text item per line made from text (alignment 0, no style, splitText true,
// lineWidth 0); returns the new records so the format can set its own style on them.
QList<FiscalText*> appendTextLines(OrderRequest::FiscalReceipt& receipt, const QString& text,
                                   const OrderContext& context);
QList<FiscalText*> appendTextLines(OrderRequest::NonFiscalReceipt& receipt, const QString& text,
                                   const OrderContext& context);

/*
 * Routes an order to the parser for its file type and holds the steps the parsers share. A fiscal
 * receipt read line by line ends in finishFiscalReceipt, which either hands it on as a request or
 * refuses it with messages. The appendTextLines overloads cut a text to the printer's width and
 * add the pieces to the receipt.
 */
#include "orderformats.h"

#include <QCoreApplication>

OrderRequest parseOrder(QTextStream& stream, const QString& fileName, const OrderContext& context)
{
    const QString& type = context.fileType;
    if (type == QLatin1String("tallomer"))
        return parseTallomerOrder(stream, context);
    if (type == QLatin1String("fprint"))
        return parseFPrintOrder(stream, context);
    if (type == QLatin1String("fiscalNet"))
        return parseFiscalNetOrder(stream, fileName, context);
    if (type == QLatin1String("succesDRV"))
        return parseSuccessDrvOrder(stream, context);
    if (type == QLatin1String("json"))
        return parseJsonOrder(stream, context);
    return OrderRequest::invalid(
        {QCoreApplication::translate("Printer", "Tipul de fisier %1 nu este suportat.").arg(type)});
}

OrderRequest finishFiscalReceipt(std::shared_ptr<OrderRequest::FiscalReceipt> receipt, bool hasPayment,
                                 bool hasRestPayment, QStringList errors, const OrderContext& context)
{
    // Faults collected while reading refuse the whole order here, before any payment is added to
    // the receipt.
    if (!errors.isEmpty())
        return OrderRequest::invalid(std::move(errors));
    if (!receipt)
        return OrderRequest::invalid({QCoreApplication::translate("Printer", "Bonul fiscal nu poate fi null.")});
    // Without a payment this call adds nothing and returns true, so cash completion and the
    // default method below cannot both add a rest payment.
    if (!context.completePaymentDifferenceWithCash(*receipt, hasPayment, hasRestPayment, errors))
        return OrderRequest::invalid(std::move(errors));
    if (hasPayment)
        return OrderRequest::fiscal(std::move(receipt));
    if (context.useImplicitPaymentMethod) {
        const int index = context.implicitPayMethodIndex();
        if (context.isPayMethodForbidden(index)) {
            errors.append(QStringLiteral("Metoda de plata cu indexul %1 este interisa").arg(index)); // no-tr: answer file
            return OrderRequest::invalid(std::move(errors));
        }
        FiscalPayment& rest = receipt->addPayment();
        rest.paymentType = index;
        // A zero amount leaves the whole receipt to be paid by this method.
        rest.paymentValue = OrderRequest::Amount();
        return OrderRequest::fiscal(std::move(receipt));
    }
    // no-tr: answer-file messages of the order formats are always Romanian
    return OrderRequest::invalid({QStringLiteral("Optiunea \"Completează bonul cu metoda de plată implicită\" este "
                                                 "dezactivată, iar bonul nu are o metodă de plată.")});
}

namespace {

// One body for both receipt kinds, which need only offer addText. An empty text still adds one
// record, because splitTextLine returns at least one line.
template <typename Receipt>
QList<FiscalText*> appendLines(Receipt& receipt, const QString& text, const OrderContext& context)
{
    QList<FiscalText*> made;
    for (const QString& line : context.splitTextLine(text)) {
        FiscalText& t = receipt.addText();
        t.value = line;
        t.splitText = true;
        t.lineWidth = 0;
        // Stores the address of the record addText returned, not a copy, so a style set through
        // the list reaches the receipt.
        made.append(&t);
    }
    return made;
}

} // namespace

QList<FiscalText*> appendTextLines(OrderRequest::FiscalReceipt& receipt, const QString& text,
                                   const OrderContext& context)
{
    return appendLines(receipt, text, context);
}

QList<FiscalText*> appendTextLines(OrderRequest::NonFiscalReceipt& receipt, const QString& text,
                                   const OrderContext& context)
{
    return appendLines(receipt, text, context);
}

// no-tr-file: the messages of this format that do not pass through tr() are always Romanian: billing
// programs read them from the answer files.
#include "orderfields.h"
#include "orderformats.h"

#include <QCoreApplication>

namespace {

// Every fault of this format ends the order with its one message.
struct TallomerReader
{
    QTextStream& stream;
    const OrderContext& context;
    int lineNumber = 0;

    QStringList next(bool keepEmpty)
    {
        ++lineNumber;
        return OrderFields::split(stream.readLine(), context.fieldSeparator, keepEmpty);
    }

    template <typename Receipt> void addText(Receipt& receipt, const QStringList& f)
    {
        const QString text = f.size() == 1 ? QStringLiteral(" ") : f.at(1);
        const auto flag = [&](int i) { return f.size() > i && OrderFields::integer(f.at(i)) != 0; };
        int alignment = f.size() > 6 ? OrderFields::integer(f.at(6)) : 0;
        alignment = alignment >= -2 && alignment <= 2 ? qAbs(alignment) : 0;
        for (FiscalText* line : appendTextLines(receipt, text, context)) {
            line->bold = flag(2);
            line->italic = flag(3);
            line->doubleHeight = flag(4);
            line->underline = flag(5);
            line->alignment = alignment;
        }
    }

    static BarCode barcode(const QStringList& f, const OrderContext& context)
    {
        BarCode code;
        code.barcodeType = context.printerBarcodeType(OrderFields::integer(f.at(1)));
        code.barcodeValue = f.at(2);
        code.barcodeSize = f.size() >= 4 ? OrderFields::integer(f.at(3)) : 7;
        return code;
    }

    OrderRequest fiscal(const QStringList& head);
    OrderRequest nonFiscal(const QStringList& head);
    OrderRequest cash(const QStringList& f, bool out);
};

OrderRequest TallomerReader::cash(const QStringList& f, bool out)
{
    if (f.size() < 2)
        return OrderRequest::invalid(
            {out ? QCoreApplication::translate(
                       "Printer", "Comanda SUBSTRACT are obligatoriu 2 parametri. S-au trimis %1 parametri.")
                       .arg(f.size())
                 : QCoreApplication::translate("Printer",
                                               "Comanda ADD are obligatoriu 2 parametri. S-au trimis %1 parametri.")
                       .arg(f.size())});
    QStringList errors;
    OrderFields::Amount amount;
    if (!OrderFields::amount(f.at(1), 1, lineNumber, errors, amount))
        return OrderRequest::invalid(errors);
    return OrderRequest::cash(out ? -amount : amount, f.size() >= 3 ? f.at(2) : QString(),
                              f.size() >= 4 ? OrderFields::integer(f.at(3)) : context.fpOperator,
                              f.size() >= 5 ? OrderFields::integer(f.at(4)) : context.fpPassword);
}

OrderRequest TallomerReader::fiscal(const QStringList& head)
{
    if (head.size() < 3)
        return OrderRequest::invalid(
            {QCoreApplication::translate("Printer", "Comanda BF are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                 .arg(head.size())});
    auto receipt = std::make_shared<OrderRequest::FiscalReceipt>();
    FiscalBill& bill = receipt->bill;
    bill.userId = OrderFields::integer(head.at(1));
    bill.userPassword = OrderFields::integer(head.at(2));
    if (head.size() >= 5 && head.at(4) == QLatin1String("I")) {
        if (head.size() < 6)
            return OrderRequest::invalid({QStringLiteral("Proprietatea \"Cod Fiscal\" este goala")});
        bill.fiscalCode = head.at(5);
    }
    if (head.size() >= 7)
        appendTextLines(*receipt, head.at(6), context);
    if (head.size() >= 8)
        appendTextLines(*receipt, head.at(7), context);

    bool productSeen = false;
    bool hasPayment = false;
    bool hasRestPayment = false;
    QStringList errors;
    const auto fail = [&](const QString& message) {
        errors.append(message);
        return OrderRequest::invalid(errors);
    };
    while (!stream.atEnd()) {
        const QStringList f = next(false);
        if (f.isEmpty())
            return fail(QStringLiteral("Eliminati randurile goale"));
        const QString code = f.at(0).toUpper();
        const qsizetype count = f.size();
        if (code == QLatin1String("P")) {
            if (count < 8)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda P are obligatoriu 8 parametri. S-au trimis %1 parametri.")
                                .arg(count));
            OrderFields::Amount price, quantity, discount;
            if (!OrderFields::amount(f.at(3), 1, lineNumber, errors, price) ||
                !OrderFields::amount(f.at(4), 1, lineNumber, errors, quantity) ||
                !OrderFields::amount(f.at(6), 1, lineNumber, errors, discount))
                return OrderRequest::invalid(errors);
            FiscalItem& item = receipt->addProduct();
            item.productName = f.at(1);
            item.vatId = context.vatIndexByValue(f.at(2));
            item.price = price;
            item.quantity = quantity;
            item.discountId = OrderFields::integer(f.at(5));
            item.discountValue = discount;
            item.departmentId = OrderFields::integer(f.at(7));
            item.measuringUnit = count >= 9 && !f.at(8).trimmed().isEmpty() ? f.at(8) : QStringLiteral("BUC");
            productSeen = true;
        } else if (code == QLatin1String("MP")) {
            if (!productSeen)
                return fail(QStringLiteral("Bonul trebuie sa aiba minim 1 produs"));
            const int index = count == 1 ? context.implicitPayMethodIndex() : context.payMethodIndexByValue(f.at(1));
            if (!context.addPayment(*receipt, index, count >= 3 ? &f.at(2) : nullptr, 1, false, lineNumber, hasPayment,
                                    hasRestPayment, errors))
                return OrderRequest::invalid(errors);
        } else if (code == QLatin1String("D")) {
            if (count < 3)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda D are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                                .arg(count));
            if (!productSeen)
                return fail(QStringLiteral("Bonul trebuie sa aiba minim 1 produs"));
            OrderFields::Amount value;
            if (!OrderFields::amount(f.at(2), 1, lineNumber, errors, value))
                return OrderRequest::invalid(errors);
            FiscalDiscount& discount = receipt->addDiscount();
            discount.discountType = OrderFields::integer(f.at(1));
            discount.discountValue = value;
        } else if (code == QLatin1String("ST")) {
            receipt->addDiscount();
        } else if (code == QLatin1String("CB")) {
            if (count < 3)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda CB are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                                .arg(count));
            receipt->addBarcode() = barcode(f, context);
        } else if (code == QLatin1String("TN")) {
            addText(*receipt, f);
        }
    }
    return finishFiscalReceipt(std::move(receipt), hasPayment, hasRestPayment, errors, context);
}

OrderRequest TallomerReader::nonFiscal(const QStringList& head)
{
    if (head.size() < 3)
        return OrderRequest::invalid(
            {QCoreApplication::translate("Printer", "Comanda BN are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                 .arg(head.size())});
    auto receipt = std::make_shared<OrderRequest::NonFiscalReceipt>();
    NonFiscalBill& bill = receipt->bill;
    bill.userId = context.fpOperator;
    bill.userPassword = context.fpPassword;
    bill.printHeader = OrderFields::integer(head.at(1)) != 0;
    bill.printFooter = OrderFields::integer(head.at(2)) != 0;
    while (!stream.atEnd()) {
        const QStringList f = next(true);
        const QString code = f.at(0).toUpper();
        if (code == QLatin1String("TN")) {
            addText(*receipt, f);
        } else if (code == QLatin1String("CB")) {
            if (f.size() < 3)
                return OrderRequest::invalid(
                    {QCoreApplication::translate("Printer",
                                                 "Comanda CB are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                         .arg(f.size())});
            receipt->addBarcode() = barcode(f, context);
        }
    }
    if (bill.items.isEmpty())
        return OrderRequest::invalid({QStringLiteral("Bon Neficsal Invalid. Nici o comanda recunoscuta.")});
    return OrderRequest::nonFiscal(std::move(receipt));
}

} // namespace

OrderRequest parseTallomerOrder(QTextStream& stream, const OrderContext& context)
{
    TallomerReader reader{stream, context};
    const QStringList f = reader.next(false);
    if (f.isEmpty())
        return OrderRequest::invalid({QStringLiteral("Eliminati randurile goale din fisier")});
    const QString keyword = f.at(0).toUpper();
    if (keyword == QLatin1String("X"))
        return OrderRequest::report(1);
    if (keyword == QLatin1String("Z"))
        return OrderRequest::report(2);
    if (keyword == QLatin1String("FRP"))
        return context.periodicReport(f);
    if (const int kind = OrderFields::namedReport(keyword))
        return OrderRequest::report(kind);
    if (keyword == QLatin1String("ADD"))
        return reader.cash(f, false);
    if (keyword == QLatin1String("SUBTRACT") || keyword == QLatin1String("SUBSTRACT"))
        return reader.cash(f, true);
    if (keyword == QLatin1String("VD"))
        return OrderRequest::cancelFiscalReceipt();
    if (keyword == QLatin1String("BF"))
        return reader.fiscal(f);
    if (keyword == QLatin1String("BN"))
        return reader.nonFiscal(f);
    return OrderRequest::invalid({QStringLiteral("Bonul trebuie deschis inainte de a se efectua operatiuni pe bon")});
}

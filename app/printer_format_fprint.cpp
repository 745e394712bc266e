// no-tr-file: the messages of this format that do not pass through tr() are always Romanian: billing
// programs read them from the answer files.
#include "orderfields.h"
#include "orderformats.h"

#include <QCoreApplication>

#include <optional>

namespace {

QString barcodeRefused()
{
    return QCoreApplication::translate(
        "Printer", "Tipărirea codurilor de bare nu este suportată de profilurile Tremol S25/M20. Comanda CB nu a fost "
                   "trimisă imprimantei.");
}

struct Line
{
    QStringList f;
    int number = 0;
    bool blank = true; // the line holds no character at all

    QString code() const { return f.isEmpty() ? QString() : f.at(0).toUpper(); }
    bool isCB() const { return !f.isEmpty() && f.at(0).compare(QLatin1String("CB"), Qt::CaseInsensitive) == 0; }
    bool isDiscount() const { return code().startsWith(QLatin1Char('C')) && !isCB(); }
};

// FPrint discount kinds count from 0; DiscountType from 1. Wraps instead of overflowing on absurd kinds.
int discountTypeOf(const QString& kind)
{
    return static_cast<int>(static_cast<qint64>(OrderFields::integer(kind)) + 1);
}

struct FPrintReader
{
    QTextStream& stream;
    const OrderContext& context;
    int lineNumber = 0;

    Line next()
    {
        const QString text = stream.readLine();
        return {OrderFields::split(text, context.fieldSeparator, false), ++lineNumber, text.isEmpty()};
    }

    template <typename Receipt> void addTexts(Receipt& receipt, const Line& line)
    {
        if (line.f.size() == 1) {
            appendTextLines(receipt, QStringLiteral(" "), context);
            return;
        }
        for (qsizetype i = 1; i < line.f.size(); ++i)
            appendTextLines(receipt, line.f.at(i), context);
    }

    OrderRequest fiscal(const Line& first);
    OrderRequest nonFiscal(const Line& first);
};

OrderRequest FPrintReader::fiscal(const Line& first)
{
    auto receipt = std::make_shared<OrderRequest::FiscalReceipt>();
    receipt->bill.userId = context.fpOperator;
    receipt->bill.userPassword = context.fpPassword;
    bool hasPayment = false;
    bool hasRestPayment = false;
    QStringList errors;
    std::optional<Line> pending = first;
    const auto fail = [&](const QString& message) {
        errors.append(message);
        return OrderRequest::invalid(errors);
    };

    // Reads the texts and the one discount line that may follow a product or a subtotal; a line it does
    // not take stays pending. Empty when the element's follow-up lines were read without fault.
    const auto followUp = [&](FiscalItem* product, FiscalDiscount* subtotal) -> std::optional<OrderRequest> {
        if (stream.atEnd())
            return std::nullopt;
        pending = next();
        while (pending->code().startsWith(QLatin1Char('P'))) {
            addTexts(*receipt, *pending);
            pending = stream.atEnd() ? Line{} : next();
        }
        if (pending->code().startsWith(QLatin1Char('L')))
            return fail(QCoreApplication::translate("Printer", "Comanda FPrint L nu este suportată."));
        if (pending->isDiscount()) {
            const QStringList& f = pending->f;
            if (f.size() < 3)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda C are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                                .arg(f.size()));
            OrderFields::Amount value;
            if (!OrderFields::amount(f.at(2), 1, pending->number, errors, value))
                return OrderRequest::invalid(errors);
            if (product) {
                product->discountId = discountTypeOf(f.at(1));
                product->discountValue = value;
            } else {
                subtotal->discountType = discountTypeOf(f.at(1));
                subtotal->discountValue = value;
            }
            pending.reset();
        } else if (pending->blank) {
            pending.reset();
        }
        return std::nullopt;
    };

    for (;;) {
        if (!pending) {
            if (stream.atEnd())
                break;
            pending = next();
        }
        const Line line = *pending;
        pending.reset();
        if (line.f.isEmpty())
            return fail(QStringLiteral("Eliminati randurile goale"));
        const QStringList& f = line.f;
        const QString code = line.code();
        if (code.startsWith(QLatin1Char('S'))) {
            if (f.size() < 6)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda S are obligatoriu 6 parametri. S-au trimis %1 parametri.")
                                .arg(f.size()));
            OrderFields::Amount price, quantity;
            if (!OrderFields::amount(f.at(2), 1, line.number, errors, price) ||
                !OrderFields::amount(f.at(3), 1, line.number, errors, quantity))
                return OrderRequest::invalid(errors);
            FiscalItem& item = receipt->addProduct();
            item.productName = f.at(1);
            item.price = price;
            item.quantity = quantity;
            item.departmentId = OrderFields::integer(f.at(4));
            item.vatId = context.vatIndexByValue(f.size() == 6 ? f.at(5) : f.at(6));
            item.measuringUnit = QStringLiteral("BUC");
            if (auto refused = followUp(&item, nullptr))
                return *refused;
        } else if (line.isCB()) {
            return OrderRequest::invalid({barcodeRefused()});
        } else if (code.startsWith(QLatin1Char('C'))) {
            errors.append(
                QStringLiteral("Comanda Eronata. Discountul se poate aplica in mod UNIC pe produs sau subtotal"));
        } else if (code.startsWith(QLatin1Char('P'))) {
            addTexts(*receipt, line);
        } else if (code.startsWith(QLatin1Char('T')) && f.size() >= 2 && OrderFields::integer(f.at(1)) == 4) {
            FiscalDiscount& subtotal = receipt->addDiscount();
            if (auto refused = followUp(nullptr, &subtotal))
                return *refused;
        } else if (code.startsWith(QLatin1Char('T'))) {
            const int index = f.size() == 1 ? context.implicitPayMethodIndex() : context.payMethodIndexByValue(f.at(1));
            if (!context.addPayment(*receipt, index, f.size() >= 3 ? &f.at(2) : nullptr, 1, false, line.number, hasPayment,
                                    hasRestPayment, errors))
                return OrderRequest::invalid(errors);
        } else {
            errors.append(QStringLiteral("Comanda nerecunoscuta:") + f.at(0));
        }
    }
    return finishFiscalReceipt(std::move(receipt), hasPayment, hasRestPayment, errors, context);
}

OrderRequest FPrintReader::nonFiscal(const Line& first)
{
    auto receipt = std::make_shared<OrderRequest::NonFiscalReceipt>();
    receipt->bill.userId = context.fpOperator;
    receipt->bill.userPassword = context.fpPassword;
    appendTextLines(*receipt, first.f.size() == 1 ? QStringLiteral(" ") : first.f.at(1), context);
    while (!stream.atEnd()) {
        const Line line = next();
        if (line.f.isEmpty())
            return OrderRequest::invalid({QStringLiteral("Eliminati randurile goale")});
        if (line.isCB())
            return OrderRequest::invalid({barcodeRefused()});
        if (!line.code().startsWith(QLatin1Char('P')))
            return OrderRequest::invalid(
                {QCoreApplication::translate("Printer", "Comandă FPrint nerecunoscută: %1").arg(line.f.at(0))});
        addTexts(*receipt, line);
    }
    return OrderRequest::nonFiscal(std::move(receipt));
}

} // namespace

OrderRequest parseFPrintOrder(QTextStream& stream, const OrderContext& context)
{
    FPrintReader reader{stream, context};
    const Line first = reader.next();
    if (first.f.isEmpty())
        return OrderRequest::invalid({QCoreApplication::translate("Printer", "Eliminati randurile goale")});
    const QStringList& f = first.f;
    const QString code = first.code();
    if (code.startsWith(QLatin1Char('Z'))) {
        if (f.size() == 1)
            return OrderRequest::report(2);
        const int kind = OrderFields::integer(f.at(1));
        if (kind == 0)
            return OrderRequest::report(1);
        if (kind == 1)
            return OrderRequest::report(2);
        return OrderRequest::invalid({QStringLiteral("Tip Raport Necunoscut")});
    }
    if (code == QLatin1String("FRP"))
        return context.periodicReport(f);
    if (const int kind = OrderFields::namedReport(code))
        return OrderRequest::report(kind);
    if (code.startsWith(QLatin1Char('I'))) {
        if (f.size() < 3)
            return OrderRequest::invalid(
                {QCoreApplication::translate("Printer",
                                             "Comanda I are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                     .arg(f.size())});
        const int direction = OrderFields::integer(f.at(1));
        if (direction != 0 && direction != 1)
            return OrderRequest::invalid({QStringLiteral("Tip Actiune Cash Necunoscuta")});
        QStringList errors;
        OrderFields::Amount amount;
        if (!OrderFields::amount(f.at(2), 1, first.number, errors, amount))
            return OrderRequest::invalid(errors);
        return OrderRequest::cash(direction == 1 ? -amount : amount, QString(), context.fpOperator, context.fpPassword);
    }
    if (code.startsWith(QLatin1String("VD")))
        return OrderRequest::cancelFiscalReceipt();
    if (code.startsWith(QLatin1Char('S')))
        return reader.fiscal(first);
    if (code.startsWith(QLatin1Char('Y')))
        return reader.nonFiscal(first);
    return OrderRequest::invalid({QStringLiteral("Comanda Nerecunoscuta") + f.at(0)});
}

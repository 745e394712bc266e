// no-tr-file: the messages of this format that do not pass through tr() are always Romanian: billing
// programs read them from the answer files.
#include "orderfields.h"
#include "orderformats.h"

#include <QCoreApplication>

#include <optional>

namespace {

const QString kEmptyLines = QStringLiteral("Eliminati randurile goale");

struct Record
{
    QStringList f;
    int number = 0;
    bool empty = true; // the line holds no character

    int code() const { return OrderFields::integer(f.value(0)); }
    qsizetype count() const { return f.size(); }
};

// The fields a record 7 reads, by its layout: exactly `shortCount` fields put the percent in field 3,
// more fields move percent, amount and kind one place on.
struct Adjustment
{
    int direction = 0;
    int target = 0;
    int kind = 0;
    QString value;

    static Adjustment of(const Record& r, qsizetype shortCount)
    {
        const bool shortLayout = r.count() == shortCount;
        Adjustment a;
        a.direction = OrderFields::integer(r.f.at(1));
        a.target = OrderFields::integer(r.f.at(2));
        a.kind = OrderFields::integer(r.f.at(shortLayout ? 5 : 6));
        a.value = a.kind == 0 ? r.f.at(shortLayout ? 3 : 4) : r.f.at(shortLayout ? 4 : 5);
        return a;
    }

    // direction + kind + 1 + (kind mod 2, with the sign of kind); wraps instead of overflowing.
    int discountType() const { return static_cast<int>(static_cast<qint64>(direction) + kind + 1 + kind % 2); }
};

struct SuccessDrvReader
{
    SuccessDrvReader(QTextStream& s, const OrderContext& c)
        : stream(s)
        , context(c)
    {
    }

    QTextStream& stream;
    const OrderContext& context;
    int lineNumber = 0;
    QStringList errors;

    Record next()
    {
        const QString text = stream.readLine();
        return {OrderFields::split(text, context.fieldSeparator, true), ++lineNumber, text.isEmpty()};
    }

    OrderRequest fail(const QString& message)
    {
        errors.append(message);
        return OrderRequest::invalid(errors);
    }

    bool hundredths(const QString& text, int line, OrderFields::Amount& out, int divisor = 100)
    {
        return OrderFields::amount(text, divisor, line, errors, out, true);
    }

    // Text of a record 2 or 21: the code alone prints one blank.
    template <typename Receipt> int addText(Receipt& receipt, const Record& r)
    {
        return int(appendTextLines(receipt, r.count() == 1 ? QStringLiteral(" ") : r.f.at(1), context).size());
    }

    BarCode barcode(const Record& r) const
    {
        BarCode code;
        code.barcodeType = context.printerBarcodeType(OrderFields::integer(r.f.at(1)));
        code.barcodeValue = r.f.at(2);
        code.barcodeSize = 7;
        return code;
    }

    OrderRequest command(const Record& r);
    OrderRequest nonFiscal(const Record& first);
    OrderRequest fiscal(const Record& first);
};

OrderRequest SuccessDrvReader::command(const Record& r)
{
    switch (r.code()) {
    case 11:
        return OrderRequest::report(4);
    case 12:
        return OrderRequest::report(3);
    case 13:
        return OrderRequest::report(5);
    case 14:
        return OrderRequest::cancelFiscalReceipt();
    case 15:
        return OrderRequest::report(2);
    case 30:
        return OrderRequest::report(1);
    case 19: {
        if (context.fiscalPrinterType != 1)
            return fail(
                QCoreApplication::translate("Printer", "Comanda Raport Fiscal Periodic nu este suportata de brandul %1")
                    .arg(OrderFields::familyName(context.fiscalPrinterType)));
        if (r.count() < 8)
            return fail(QCoreApplication::translate(
                            "Printer", "Comanda Raport Fiscal Periodic necesita 8 parametri. S-au primit %1")
                            .arg(r.count()));
        const auto date = [&](int at) {
            return OrderFields::date(r.f.at(at) + QLatin1Char('-') + r.f.at(at + 1) + QLatin1Char('-') +
                                     r.f.at(at + 2));
        };
        return OrderRequest::reportInterval(OrderFields::integer(r.f.at(1)) % 2, date(2), date(5));
    }
    default: // 25
        break;
    }
    if (r.count() < 3)
        return fail(
            QCoreApplication::translate("Printer", "Comanda 25 are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                .arg(r.count()));
    const int direction = OrderFields::integer(r.f.at(1));
    if (direction != 1 && direction != 2)
        return fail(QCoreApplication::translate(
                        "Printer",
                        "Comanda 25 are o direcție necunoscută (%1): folosiți 1 pentru extragere sau 2 pentru "
                        "adăugare de numerar.")
                        .arg(r.f.at(1)));
    OrderFields::Amount amount;
    if (!hundredths(r.f.at(2), r.number, amount, 1))
        return OrderRequest::invalid(errors);
    return OrderRequest::cash(direction == 1 ? -amount : amount, QString(), context.fpOperator, context.fpPassword);
}

OrderRequest SuccessDrvReader::nonFiscal(const Record& first)
{
    auto receipt = std::make_shared<OrderRequest::NonFiscalReceipt>();
    receipt->bill.userId = context.fpOperator;
    receipt->bill.userPassword = context.fpPassword;
    const bool openedBy20 = first.code() == 20;
    Record current = first;
    if (openedBy20) {
        if (stream.atEnd())
            return fail(QStringLiteral("Dupa comanda 20, comanda 21 este obligatorie"));
        current = next();
        if (current.empty || current.code() != 21)
            return fail(QStringLiteral("Dupa comanda 20, comanda 21 este obligatorie"));
    }
    for (;;) {
        if (current.empty)
            return fail(openedBy20 ? QStringLiteral("Elimina randurile goale") : kEmptyLines);
        const int code = current.code();
        if (code == 21) {
            addText(*receipt, current);
        } else if (code == 16) {
            if (current.count() < 3)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda 16 are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                                .arg(current.count()));
            receipt->addBarcode() = barcode(current);
        } else {
            return fail(QStringLiteral("Comanda Nerecunoscuta") + current.f.at(0));
        }
        if (stream.atEnd())
            break;
        current = next();
    }
    return OrderRequest::nonFiscal(std::move(receipt));
}

OrderRequest SuccessDrvReader::fiscal(const Record& first)
{
    auto receipt = std::make_shared<OrderRequest::FiscalReceipt>();
    FiscalBill& bill = receipt->bill;
    bill.userId = context.fpOperator;
    bill.userPassword = context.fpPassword;
    const bool openedBy40 = first.code() == 40;
    if (openedBy40) {
        if (first.count() < 3)
            return fail(QCoreApplication::translate("Printer",
                                                    "Comanda 40 are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                            .arg(first.count()));
        if (first.f.at(2).isEmpty())
            return fail(QStringLiteral("Codul fiscal este obligatoriu pentru comanda 40."));
        bill.fiscalCode = first.f.at(2);
        if (!first.f.at(1).isEmpty())
            appendTextLines(*receipt, first.f.at(1), context);
        if (first.count() >= 4 && !first.f.at(3).isEmpty()) {
            // The address is always printed whole, over as many lines as it needs.
            OrderContext splitting = context;
            splitting.splitNonFiscalText = true;
            appendTextLines(*receipt, first.f.at(3), splitting);
        }
        if (stream.atEnd())
            return fail(QStringLiteral("Dupa comanda 40, comanda 0 este obligatorie"));
        const Record zero = next();
        if (zero.code() != 0)
            return fail(QStringLiteral("Dupa comanda 40, comanda 0 este obligatorie"));
        if (zero.count() >= 3) {
            bill.userId = OrderFields::integer(zero.f.at(1));
            bill.userPassword = OrderFields::integer(zero.f.at(2));
        }
    } else {
        if (first.count() < 3)
            return fail(QCoreApplication::translate("Printer",
                                                    "Comanda 0 are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                            .arg(first.count()));
        bill.userId = OrderFields::integer(first.f.at(1));
        bill.userPassword = OrderFields::integer(first.f.at(2));
    }

    bool hasProduct = false;
    bool hasPayment = false;
    bool hasRestPayment = false;
    std::optional<Record> pending;

    const auto subtotalAdjustment = [&](const Adjustment& a, int line) {
        OrderFields::Amount value;
        if (!hundredths(a.value, line, value))
            return false;
        FiscalDiscount& discount = receipt->addDiscount();
        discount.discountType = a.discountType();
        discount.discountValue = value;
        return true;
    };
    // Record 3 and record 5 share their checks; the amount of a record 5 is read only once they pass.
    const auto pay = [&](int index, const Record* amountOf) -> std::optional<OrderRequest> {
        if (!context.addPayment(*receipt, index, amountOf ? &amountOf->f.at(1) : nullptr, 100, true,
                                amountOf ? amountOf->number : 0, hasPayment, hasRestPayment, errors))
            return OrderRequest::invalid(errors);
        return std::nullopt;
    };

    for (;;) {
        if (!pending) {
            if (stream.atEnd())
                break;
            pending = next();
        }
        const Record r = *pending;
        pending.reset();
        if (r.empty)
            return fail(kEmptyLines);
        switch (r.code()) {
        case 1: {
            if (r.count() < 6)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda 1 are obligatoriu 6 parametri. S-au trimis %1 parametri.")
                                .arg(r.count()));
            OrderFields::Amount price, quantity;
            if (!hundredths(r.f.at(4), r.number, price) || !hundredths(r.f.at(5), r.number, quantity, 1000))
                return OrderRequest::invalid(errors);
            if (openedBy40 && r.count() >= 7)
                appendTextLines(*receipt, r.f.at(6), context);
            FiscalItem& product = receipt->addProduct();
            product.productName = r.f.at(1);
            product.measuringUnit = r.f.at(2).isEmpty() ? QStringLiteral("BUC") : r.f.at(2);
            product.vatId = context.vatIndexByValue(r.f.at(3));
            product.price = price;
            product.quantity = quantity;
            product.departmentId = 1;
            std::optional<Record> ahead = stream.atEnd() ? std::nullopt : std::optional<Record>(next());
            while (ahead && !ahead->empty && (ahead->code() == 2 || ahead->code() == 16)) {
                if (ahead->code() == 2) {
                    addText(*receipt, *ahead);
                } else {
                    if (ahead->count() < 3)
                        return fail(QCoreApplication::translate(
                                        "Printer", "Comanda 16 are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                                        .arg(ahead->count()));
                    receipt->addBarcode() = barcode(*ahead);
                }
                ahead = stream.atEnd() ? std::nullopt : std::optional<Record>(next());
            }
            if (ahead && !ahead->empty && ahead->code() == 7) {
                if (ahead->count() < 7)
                    return fail(QCoreApplication::translate(
                                    "Printer", "Comanda 7 are obligatoriu 7 parametri. S-au trimis %1 parametri.")
                                    .arg(ahead->count()));
                const Adjustment a = Adjustment::of(*ahead, 7);
                if (a.target == 0) {
                    OrderFields::Amount value;
                    if (!hundredths(a.value, ahead->number, value))
                        return OrderRequest::invalid(errors);
                    product.discountId = a.discountType();
                    product.discountValue = value;
                } else if (!subtotalAdjustment(a, ahead->number)) {
                    return OrderRequest::invalid(errors);
                }
                ahead.reset();
            }
            pending = ahead;
            hasProduct = true;
            break;
        }
        case 2:
            addText(*receipt, r);
            break;
        case 3: {
            if (!hasProduct) {
                errors.append(QStringLiteral("Bonul trebuie sa aiba minim 1 produs"));
                break;
            }
            if (auto refused = pay(context.implicitPayMethodIndex(), nullptr))
                return *refused;
            break;
        }
        case 5: {
            if (r.count() < 3)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda 5 are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                                .arg(r.count()));
            if (!hasProduct) {
                errors.append(QStringLiteral("Bonul trebuie sa aiba minim 1 produs"));
                break;
            }
            if (auto refused = pay(context.payMethodIndexByValue(r.f.at(2)), &r))
                return *refused;
            break;
        }
        case 7: {
            const qsizetype minimum = openedBy40 ? 6 : 7;
            if (r.count() < minimum)
                return fail(openedBy40
                                ? QCoreApplication::translate(
                                      "Printer", "Comanda 7 are obligatoriu 6 parametri. S-au trimis %1 parametri.")
                                      .arg(r.count())
                                : QCoreApplication::translate(
                                      "Printer", "Comanda 7 are obligatoriu 7 parametri. S-au trimis %1 parametri.")
                                      .arg(r.count()));
            const Adjustment a = Adjustment::of(r, minimum);
            if (a.target == 0) {
                errors.append(QStringLiteral("Discountul se poate aplica doar in mod UNIC pe produs sau subtotal"));
                break;
            }
            if (!subtotalAdjustment(a, r.number))
                return OrderRequest::invalid(errors);
            break;
        }
        case 8:
            receipt->addDiscount();
            break;
        case 16:
            if (r.count() < 3)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda 16 are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                                .arg(r.count()));
            receipt->addBarcode() = barcode(r);
            break;
        case 10:
            return fail(QCoreApplication::translate("Printer",
                                                    "Comanda SuccessDRV 10 pentru afișajul extern nu este suportată."));
        case 48:
            return fail(QCoreApplication::translate("Printer",
                                                    "Comanda SuccessDRV 48 pentru afișajul client nu este suportată."));
        case 14:
            if (!openedBy40)
                return fail(QCoreApplication::translate(
                    "Printer", "Comanda SuccessDRV 14 nu este validă în interiorul unui bon fiscal."));
            return fail(QStringLiteral("Comanda nerecunoscuta") + r.f.at(0));
        default:
            return fail(QStringLiteral("Comanda nerecunoscuta") + r.f.at(0));
        }
    }
    return finishFiscalReceipt(std::move(receipt), hasPayment, hasRestPayment, errors, context);
}

} // namespace

OrderRequest parseSuccessDrvOrder(QTextStream& stream, const OrderContext& context)
{
    SuccessDrvReader reader(stream, context);
    const Record first = reader.next();
    if (first.empty)
        return reader.fail(kEmptyLines);
    switch (first.code()) {
    case 0:
    case 40:
        return reader.fiscal(first);
    case 20:
    case 21:
        return reader.nonFiscal(first);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 19:
    case 25:
    case 30:
        return reader.command(first);
    default:
        return reader.fail(QStringLiteral("Comanda nerecunoscuta") + first.f.at(0));
    }
}

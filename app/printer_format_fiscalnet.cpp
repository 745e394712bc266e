// no-tr-file: the messages of this format that do not pass through tr() are always Romanian: billing
// programs read them from the answer files.
#include "orderfields.h"
#include "orderformats.h"

#include <QCoreApplication>

#include <optional>

namespace {

const QString kEmptyLines = QStringLiteral("Eliminati randurile goale");
const QString kDisplayOnly =
    QStringLiteral("Fisierul de tip display_ poate contine doar comenzi de afisare \"MD^Rand1^Rand2\"");

struct Line
{
    QStringList f;
    int number = 0;
    QString code() const { return f.isEmpty() ? QString() : f.at(0).toUpper(); }
};

// DiscountType of a discount or markup line, 0 for any other code.
int discountTypeOf(const QString& code)
{
    if (code == QLatin1String("DP"))
        return 2;
    if (code == QLatin1String("DV"))
        return 4;
    if (code == QLatin1String("MP"))
        return 1;
    if (code == QLatin1String("MV"))
        return 3;
    return 0;
}

QString discountCountMessage(const QString& code, qsizetype count)
{
    if (code == QLatin1String("DP"))
        return QCoreApplication::translate("Printer",
                                           "Comanda DP are obligatoriu 2 parametri. S-au trimis %1 parametri.")
            .arg(count);
    if (code == QLatin1String("DV"))
        return QCoreApplication::translate("Printer",
                                           "Comanda DV are obligatoriu 2 parametri. S-au trimis %1 parametri.")
            .arg(count);
    if (code == QLatin1String("MP"))
        return QCoreApplication::translate("Printer",
                                           "Comanda MP are obligatoriu 2 parametri. S-au trimis %1 parametri.")
            .arg(count);
    return QCoreApplication::translate("Printer", "Comanda MV are obligatoriu 2 parametri. S-au trimis %1 parametri.")
        .arg(count);
}

struct FiscalNetReader
{
    FiscalNetReader(QTextStream& s, const OrderContext& c)
        : stream(s)
        , context(c)
    {
    }

    QTextStream& stream;
    const OrderContext& context;
    int lineNumber = 0;
    QStringList errors;

    Line next() { return {OrderFields::split(stream.readLine(), context.fieldSeparator, false), ++lineNumber}; }

    // The next line of an nf_ or display_ file, whose first line may be left blank; none at the end.
    std::optional<Line> nextOfFile()
    {
        while (!stream.atEnd()) {
            const QString text = stream.readLine();
            ++lineNumber;
            if (lineNumber == 1 && text.isEmpty())
                continue;
            return Line{OrderFields::split(text, context.fieldSeparator, false), lineNumber};
        }
        return std::nullopt;
    }

    // The next line that has a field; none at the end of the stream.
    std::optional<Line> nextFilled()
    {
        while (!stream.atEnd()) {
            Line line = next();
            if (!line.f.isEmpty())
                return line;
        }
        return std::nullopt;
    }

    OrderRequest fail(const QString& message)
    {
        errors.append(message);
        return OrderRequest::invalid(errors);
    }

    template <typename Receipt> void addTexts(Receipt& receipt, const Line& line)
    {
        appendTextLines(receipt, line.f.size() == 1 ? QStringLiteral(" ") : line.f.at(1), context);
    }

    BarCode barcode(const Line& line) const
    {
        BarCode code;
        code.barcodeValue = line.f.at(1);
        code.barcodeType = context.printerBarcodeType(OrderFields::integer(line.f.at(2)));
        code.barcodeSize = 7;
        return code;
    }

    OrderRequest nonFiscal();
    OrderRequest display();
    OrderRequest command(const Line& line);
    OrderRequest fiscal(const Line& first);
};

OrderRequest FiscalNetReader::nonFiscal()
{
    auto receipt = std::make_shared<OrderRequest::NonFiscalReceipt>();
    receipt->bill.userId = context.fpOperator;
    receipt->bill.userPassword = context.fpPassword;
    while (const std::optional<Line> read = nextOfFile()) {
        const Line& line = *read;
        const QString code = line.code();
        if (line.f.isEmpty())
            return fail(kEmptyLines);
        if (code == QLatin1String("TL")) {
            addTexts(*receipt, line);
        } else if (code == QLatin1String("CB")) {
            if (line.f.size() < 3)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda CB are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                                .arg(line.f.size()));
            receipt->addBarcode() = barcode(line);
        } else {
            errors.append(QStringLiteral("Nu se pot efectua operatiuni fiscale pe bonuri non-fiscale sau comanda "
                                         "nerecunoscuta"));
        }
    }
    if (!errors.isEmpty())
        return OrderRequest::invalid(errors);
    return OrderRequest::nonFiscal(std::move(receipt));
}

OrderRequest FiscalNetReader::display()
{
    while (const std::optional<Line> read = nextOfFile()) {
        const Line& line = *read;
        if (line.code() == QLatin1String("MD"))
            return fail(QCoreApplication::translate("Printer",
                                                    "Comanda FiscalNet MD pentru afișajul client nu este suportată."));
        errors.append(kDisplayOnly);
    }
    // A display file without any line still has to be answered, not left to the queue's deadline.
    if (errors.isEmpty())
        errors.append(kDisplayOnly);
    return OrderRequest::invalid(errors);
}

OrderRequest FiscalNetReader::command(const Line& line)
{
    const QStringList& f = line.f;
    const QString code = line.code();
    if (code == QLatin1String("X"))
        return OrderRequest::report(1);
    if (code == QLatin1String("Z"))
        return OrderRequest::report(2);
    if (const int kind = OrderFields::namedReport(code))
        return OrderRequest::report(kind);
    if (code == QLatin1String("VD"))
        return OrderRequest::cancelFiscalReceipt();
    if (code == QLatin1String("FRP"))
        return context.periodicReport(f);
    const bool out = code == QLatin1String("O");
    if (f.size() < 2)
        return fail(out ? QCoreApplication::translate(
                              "Printer", "Comanda O are obligatoriu 2 parametri. S-au trimis %1 parametri.")
                              .arg(f.size())
                        : QCoreApplication::translate(
                              "Printer", "Comanda I are obligatoriu 2 parametri. S-au trimis %1 parametri.")
                              .arg(f.size()));
    OrderFields::Amount amount;
    if (!OrderFields::amount(f.at(1), 1, line.number, errors, amount))
        return OrderRequest::invalid(errors);
    return OrderRequest::cash(out ? -amount : amount, QString(), context.fpOperator, context.fpPassword);
}

OrderRequest FiscalNetReader::fiscal(const Line& first)
{
    auto receipt = std::make_shared<OrderRequest::FiscalReceipt>();
    receipt->bill.userId = context.fpOperator;
    receipt->bill.userPassword = context.fpPassword;
    bool hasProduct = false;
    bool hasPayment = false;
    bool hasRestPayment = false;
    std::optional<Line> pending = first;

    // Fills a product line from an S (count 6 or 7 and more) or a VS line; false after a number fault.
    const auto fillProduct = [&](const Line& line, bool storno, FiscalItem*& made) {
        const QStringList& f = line.f;
        OrderFields::Amount price, quantity;
        if (!OrderFields::amount(f.at(2), 100, line.number, errors, price) ||
            !OrderFields::amount(f.at(3), 1000, line.number, errors, quantity))
            return false;
        FiscalItem& item = receipt->addProduct();
        item.productName = f.at(1);
        item.price = storno ? -price : price;
        item.quantity = quantity;
        if (f.size() == 6) {
            item.vatId = context.vatIndexByValue(f.at(4));
            item.departmentId = OrderFields::integer(f.at(5));
            item.measuringUnit = QStringLiteral("BUC");
        } else {
            item.measuringUnit = f.at(4);
            item.vatId = context.vatIndexByValue(f.at(5));
            item.departmentId = OrderFields::integer(f.at(6));
        }
        made = &item;
        return true;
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
            return fail(kEmptyLines);
        const QStringList& f = line.f;
        const QString code = line.code();
        if (code == QLatin1String("S")) {
            if (f.size() < 6)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda S are obligatoriu 6 parametri. S-au trimis %1 parametri.")
                                .arg(f.size()));
            FiscalItem* product = nullptr;
            if (!fillProduct(line, false, product))
                return OrderRequest::invalid(errors);
            hasProduct = true;
            std::optional<Line> follow = nextFilled();
            while (follow && (follow->code() == QLatin1String("TL") || follow->code() == QLatin1String("CB"))) {
                if (follow->code() == QLatin1String("TL")) {
                    addTexts(*receipt, *follow);
                } else {
                    if (follow->f.size() < 3)
                        return fail(QCoreApplication::translate(
                                        "Printer", "Comanda CB are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                                        .arg(follow->f.size()));
                    receipt->addBarcode() = barcode(*follow);
                }
                follow = nextFilled();
            }
            if (follow && discountTypeOf(follow->code()) != 0) {
                if (follow->f.size() < 2)
                    return fail(discountCountMessage(follow->code(), follow->f.size()));
                OrderFields::Amount value;
                if (!OrderFields::amount(follow->f.at(1), 100, follow->number, errors, value))
                    return OrderRequest::invalid(errors);
                product->discountId = discountTypeOf(follow->code());
                product->discountValue = value;
                follow = nextFilled();
            }
            pending = follow;
        } else if (code == QLatin1String("VS")) {
            if (f.size() < 7)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda VS are obligatoriu 7 parametri. S-au trimis %1 parametri.")
                                .arg(f.size()));
            if (!hasProduct) {
                errors.append(QStringLiteral("Nu se poate adauga un articol storno inainte de a se aduga produs"));
                continue;
            }
            FiscalItem* storno = nullptr;
            if (!fillProduct(line, true, storno))
                return OrderRequest::invalid(errors);
        } else if (code == QLatin1String("P")) {
            if (!hasProduct) {
                errors.append(QStringLiteral("Bonul trebuie sa aiba minim 1 produs"));
                continue;
            }
            const int index = f.size() == 1 ? context.implicitPayMethodIndex() : context.payMethodIndexByValue(f.at(1));
            if (!context.addPayment(*receipt, index, f.size() >= 3 ? &f.at(2) : nullptr, 100, false, line.number, hasPayment,
                                    hasRestPayment, errors))
                return OrderRequest::invalid(errors);
        } else if (code == QLatin1String("CF")) {
            if (f.size() < 2)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda CF are obligatoriu 2 parametri. S-au trimis %1 parametri.")
                                .arg(f.size()));
            receipt->bill.fiscalCode = f.at(1);
        } else if (code == QLatin1String("TL")) {
            addTexts(*receipt, line);
        } else if (code == QLatin1String("CB")) {
            if (f.size() < 3)
                return fail(QCoreApplication::translate(
                                "Printer", "Comanda CB are obligatoriu 3 parametri. S-au trimis %1 parametri.")
                                .arg(f.size()));
            receipt->addBarcode() = barcode(line);
        } else if (code == QLatin1String("ST")) {
            QList<Line> texts;
            std::optional<Line> follow = nextFilled();
            while (follow && follow->code() == QLatin1String("TL")) {
                texts.append(*follow);
                follow = nextFilled();
            }
            FiscalDiscount& subtotal = receipt->addDiscount();
            if (follow && discountTypeOf(follow->code()) != 0) {
                if (follow->f.size() < 2)
                    return fail(discountCountMessage(follow->code(), follow->f.size()));
                OrderFields::Amount value;
                if (!OrderFields::amount(follow->f.at(1), 100, follow->number, errors, value))
                    return OrderRequest::invalid(errors);
                subtotal.discountType = discountTypeOf(follow->code());
                subtotal.discountValue = value;
                follow = nextFilled();
            }
            for (const Line& text : texts)
                addTexts(*receipt, text);
            pending = follow;
        } else if (code == QLatin1String("DS")) {
            return fail(QCoreApplication::translate("Printer", "Comanda FiscalNet DS nu este suportată."));
        } else if (discountTypeOf(code) != 0) {
            errors.append(QStringLiteral("Discountul se poate aplica unic doar pe un produs sau subtotal"));
        } else {
            errors.append(QStringLiteral("Comanda nerecunoscuta ") + f.at(0));
        }
    }
    return finishFiscalReceipt(std::move(receipt), hasPayment, hasRestPayment, errors, context);
}

} // namespace

OrderRequest parseFiscalNetOrder(QTextStream& stream, const QString& fileName, const OrderContext& context)
{
    FiscalNetReader reader(stream, context);
    if (fileName.startsWith(QLatin1String("nf_")))
        return reader.nonFiscal();
    if (fileName.startsWith(QLatin1String("display_")))
        return reader.display();
    const Line first = reader.next();
    if (first.f.isEmpty())
        return reader.fail(kEmptyLines);
    static const QStringList commands{QStringLiteral("X"),   QStringLiteral("Z"),   QStringLiteral("FRP"),
                                      QStringLiteral("ECR"), QStringLiteral("DEP"), QStringLiteral("ITEMS"),
                                      QStringLiteral("VD"),  QStringLiteral("I"),   QStringLiteral("O")};
    const QString code = first.code();
    if (commands.contains(code))
        return reader.command(first);
    if (code == QLatin1String("S") || code == QLatin1String("CF") || code == QLatin1String("CB"))
        return reader.fiscal(first);
    return reader.fail(QStringLiteral("Comanda Eronata. Bonul Fiscal poate incepe doar cu comenzile S si CF"));
}

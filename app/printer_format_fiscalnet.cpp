// no-tr-file: the messages of this format that do not pass through tr() are always Romanian: billing
// programs read them from the answer files.
#include "orderfields.h"
#include "orderformats.h"
#include "orderlinereader.h"

#include <QCoreApplication>

#include <optional>

namespace {

const QString kDisplayOnly =
    QStringLiteral("Fisierul de tip display_ poate contine doar comenzi de afisare \"MD^Rand1^Rand2\"");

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

struct FiscalNetReader : OrderLineReader
{
    FiscalNetReader(QTextStream& stream, const OrderContext& context)
        : OrderLineReader(stream, context, false)
    {
    }

    // The next line of an nf_ or display_ file, whose first line may be left blank; none at the end.
    std::optional<OrderLine> nextOfFile()
    {
        while (!atEnd()) {
            OrderLine line = next();
            if (line.number == 1 && line.blank)
                continue;
            return line;
        }
        return std::nullopt;
    }

    // The next line that has a field; none at the end of the stream.
    std::optional<OrderLine> nextFilled()
    {
        while (!atEnd()) {
            OrderLine line = next();
            if (!line.isEmpty())
                return line;
        }
        return std::nullopt;
    }

    template <typename Receipt> bool addBarcode(Receipt& to, const OrderLine& line)
    {
        if (!requireFields(line, 3, QStringLiteral("CB")))
            return false;
        BarCode& code = to.addBarcode();
        code.barcodeValue = line.at(1);
        code.barcodeType = context.printerBarcodeType(OrderFields::integer(line.at(2)));
        code.barcodeSize = 7;
        return true;
    }

    OrderRequest nonFiscal();
    OrderRequest display();
    OrderRequest command(const OrderLine& line);
    OrderRequest fiscal(const OrderLine& first);

    bool receiptLine(const OrderLine& line) override;
    bool product(const OrderLine& line);
    bool storno(const OrderLine& line);
    FiscalItem* addProduct(const OrderLine& line, bool storno);
    bool subtotal();
    bool adjustment(const OrderLine& line, int& type, dec::decimal<10>& value);
    bool payment(const OrderLine& line);
    bool fiscalCode(const OrderLine& line);
};

OrderRequest FiscalNetReader::nonFiscal()
{
    auto slip = std::make_shared<OrderRequest::NonFiscalReceipt>();
    slip->bill.userId = context.fpOperator;
    slip->bill.userPassword = context.fpPassword;
    while (const std::optional<OrderLine> read = nextOfFile()) {
        const OrderLine& line = *read;
        const QString code = line.code();
        if (line.isEmpty())
            return refuse(kEmptyLines);
        if (code == QLatin1String("TL")) {
            appendTextLines(*slip, line.text(), context);
        } else if (code == QLatin1String("CB")) {
            if (!addBarcode(*slip, line))
                return refused();
        } else {
            collect(QStringLiteral("Nu se pot efectua operatiuni fiscale pe bonuri non-fiscale sau comanda "
                                   "nerecunoscuta"));
        }
    }
    if (!errors.isEmpty())
        return refused();
    return OrderRequest::nonFiscal(std::move(slip));
}

OrderRequest FiscalNetReader::display()
{
    while (const std::optional<OrderLine> read = nextOfFile()) {
        if (read->code() == QLatin1String("MD"))
            return refuse(QCoreApplication::translate("Printer",
                                                      "Comanda FiscalNet MD pentru afișajul client nu este suportată."));
        collect(kDisplayOnly);
    }
    // A display file without any line still has to be answered, not left to the queue's deadline.
    if (errors.isEmpty())
        collect(kDisplayOnly);
    return refused();
}

OrderRequest FiscalNetReader::command(const OrderLine& line)
{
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
        return context.periodicReport(line.fields);
    // I puts cash in, O takes it out; both in whole units.
    const bool out = code == QLatin1String("O");
    OrderFields::Amount value;
    if (!requireFields(line, 2, out ? QStringLiteral("O") : QStringLiteral("I")) ||
        !amount(line.at(1), 1, line, value))
        return refused();
    return OrderRequest::cash(out ? -value : value, QString(), context.fpOperator, context.fpPassword);
}

OrderRequest FiscalNetReader::fiscal(const OrderLine& first)
{
    startFiscalReceipt();
    putBack(first);
    return readFiscalReceipt();
}

bool FiscalNetReader::receiptLine(const OrderLine& line)
{
    if (line.isEmpty())
        return fail(kEmptyLines);
    const QString code = line.code();
    if (code == QLatin1String("S"))
        return product(line);
    if (code == QLatin1String("VS"))
        return storno(line);
    if (code == QLatin1String("P"))
        return payment(line);
    if (code == QLatin1String("CF"))
        return fiscalCode(line);
    if (code == QLatin1String("TL")) {
        appendTextLines(*receipt, line.text(), context);
        return true;
    }
    if (code == QLatin1String("CB"))
        return addBarcode(*receipt, line);
    if (code == QLatin1String("ST"))
        return subtotal();
    if (code == QLatin1String("DS"))
        return fail(QCoreApplication::translate("Printer", "Comanda FiscalNet DS nu este suportată."));
    if (discountTypeOf(code) != 0)
        return collect(QStringLiteral("Discountul se poate aplica unic doar pe un produs sau subtotal"));
    return collect(QStringLiteral("Comanda nerecunoscuta ") + line.at(0));
}

// S, then the texts and barcodes that follow it and its one discount or markup line. Empty lines among
// them are skipped; the first other line is put back.
bool FiscalNetReader::product(const OrderLine& line)
{
    if (!requireFields(line, 6, QStringLiteral("S")))
        return false;
    FiscalItem* item = addProduct(line, false);
    if (!item)
        return false;
    hasProduct = true;
    std::optional<OrderLine> follow = nextFilled();
    while (follow && (follow->code() == QLatin1String("TL") || follow->code() == QLatin1String("CB"))) {
        if (follow->code() == QLatin1String("TL"))
            appendTextLines(*receipt, follow->text(), context);
        else if (!addBarcode(*receipt, *follow))
            return false;
        follow = nextFilled();
    }
    if (follow && discountTypeOf(follow->code()) != 0) {
        if (!adjustment(*follow, item->discountId, item->discountValue))
            return false;
        follow = nextFilled();
    }
    if (follow)
        putBack(std::move(*follow));
    return true;
}

bool FiscalNetReader::storno(const OrderLine& line)
{
    if (!requireFields(line, 7, QStringLiteral("VS")))
        return false;
    if (!hasProduct)
        return collect(QStringLiteral("Nu se poate adauga un articol storno inainte de a se aduga produs"));
    return addProduct(line, true) != nullptr;
}

// The product of an S line (count 6, or 7 and more) or a VS line; none after a number fault.
FiscalItem* FiscalNetReader::addProduct(const OrderLine& line, bool storno)
{
    OrderFields::Amount price, quantity;
    if (!amount(line.at(2), 100, line, price) || !amount(line.at(3), 1000, line, quantity))
        return nullptr;
    FiscalItem& item = receipt->addProduct();
    item.productName = line.at(1);
    item.price = storno ? -price : price;
    item.quantity = quantity;
    if (line.count() == 6) {
        item.vatId = context.vatIndexByValue(line.at(4));
        item.departmentId = OrderFields::integer(line.at(5));
        item.measuringUnit = QStringLiteral("BUC");
    } else {
        item.measuringUnit = line.at(4);
        item.vatId = context.vatIndexByValue(line.at(5));
        item.departmentId = OrderFields::integer(line.at(6));
    }
    return &item;
}

// ST, the texts that follow it, and its one discount or markup line, which takes the subtotal's place;
// the texts come after the subtotal.
bool FiscalNetReader::subtotal()
{
    QList<OrderLine> texts;
    std::optional<OrderLine> follow = nextFilled();
    while (follow && follow->code() == QLatin1String("TL")) {
        texts.append(*follow);
        follow = nextFilled();
    }
    FiscalDiscount& subtotal = receipt->addDiscount();
    if (follow && discountTypeOf(follow->code()) != 0) {
        if (!adjustment(*follow, subtotal.discountType, subtotal.discountValue))
            return false;
        follow = nextFilled();
    }
    for (const OrderLine& held : std::as_const(texts))
        appendTextLines(*receipt, held.text(), context);
    if (follow)
        putBack(std::move(*follow));
    return true;
}

// A DP, DV, MP or MV line right after a product or a subtotal: its DiscountType and value in hundredths.
bool FiscalNetReader::adjustment(const OrderLine& line, int& type, dec::decimal<10>& value)
{
    OrderFields::Amount read;
    if (!requireFields(line, 2, line.code()) || !amount(line.at(1), 100, line, read))
        return false;
    type = discountTypeOf(line.code());
    value = read;
    return true;
}

bool FiscalNetReader::payment(const OrderLine& line)
{
    if (!hasProduct)
        return collect(kNoProduct);
    return addPaymentLine(line, 100);
}

// CF is accepted anywhere in the receipt; a later one replaces an earlier one.
bool FiscalNetReader::fiscalCode(const OrderLine& line)
{
    if (!requireFields(line, 2, QStringLiteral("CF")))
        return false;
    receipt->bill.fiscalCode = line.at(1);
    return true;
}

} // namespace

OrderRequest parseFiscalNetOrder(QTextStream& stream, const QString& fileName, const OrderContext& context)
{
    FiscalNetReader reader(stream, context);
    if (fileName.startsWith(QLatin1String("nf_")))
        return reader.nonFiscal();
    if (fileName.startsWith(QLatin1String("display_")))
        return reader.display();
    const OrderLine first = reader.next();
    if (first.isEmpty())
        return reader.refuse(OrderLineReader::kEmptyLines);
    static const QStringList commands{QStringLiteral("X"),   QStringLiteral("Z"),   QStringLiteral("FRP"),
                                      QStringLiteral("ECR"), QStringLiteral("DEP"), QStringLiteral("ITEMS"),
                                      QStringLiteral("VD"),  QStringLiteral("I"),   QStringLiteral("O")};
    const QString code = first.code();
    if (commands.contains(code))
        return reader.command(first);
    if (code == QLatin1String("S") || code == QLatin1String("CF") || code == QLatin1String("CB"))
        return reader.fiscal(first);
    return reader.refuse(QStringLiteral("Comanda Eronata. Bonul Fiscal poate incepe doar cu comenzile S si CF"));
}

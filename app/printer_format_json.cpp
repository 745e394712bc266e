// no-tr-file: the messages of this format that do not pass through tr() are always Romanian: billing
// programs read them from the answer files.
#include "orderfields.h"
#include "orderformats.h"

#include "enums.h"
#include "fiscalprintertype.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMetaEnum>

#include <cmath>
#include <optional>

namespace {

using Amount = OrderRequest::Amount;

// A string unchanged, a number in its shortest decimal form, true and false as words.
QString textOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // A number 19 and a string "19" give the same text, so later lookups by text treat both
        // alike.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays, objects and absent keys end here as an empty text, so callers can pass
    // line.value() without testing for the key.
    default:
        return {};
    }
}

// Stricter than textOf: a number or a boolean gives an empty text instead of being converted.
QString stringOf(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

// Unreadable input becomes 0 without an error, so a caller cannot tell it from a written 0.
// Amounts go through amountOf for that reason.
int integerOf(const QJsonValue& value)
{
    // A number with a fraction, or one outside the range of int, also gives 0: 3 reads as 3, but
    // 2.5 reads as 0.
    if (value.isDouble())
        return value.toInt(0);
    if (value.isString()) {
        bool ok = false;
        // Surrounding spaces are accepted, other characters are not: " 3 " gives 3, "3.5" gives 0.
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : 0;
    }
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    return 0;
}

bool flagOf(const QJsonValue& value)
{
    // Only a JSON true sets a flag; 1 and "true" read as false.
    return value.isBool() && value.toBool();
}

// Amounts must be read whole: a price read as a truncated number or as zero would print a wrong receipt.
std::optional<Amount> amountOf(const QJsonValue& value)
{
    double d = 0;
    if (value.isDouble()) {
        d = value.toDouble();
    } else if (value.isString()) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        d = text.toDouble(&ok);
        // A decimal comma is refused, so "12,50" gives no value rather than 12 or 1250.
        if (!ok || text.contains(QLatin1Char(',')))
            return std::nullopt;
    } else if (value.isBool() && value.toBool()) {
        // true counts as 1. false, null, arrays, objects and absent keys give no value.
        d = 1;
    } else {
        return std::nullopt;
    }
    Amount amount;
    // "inf" and "nan" do parse as doubles, so the finite test runs before the conversion, which
    // can itself refuse the number.
    if (!std::isfinite(d) || !Amount::tryFromDouble(d, amount))
        return std::nullopt;
    return amount;
}

// position is the zero-based index in "commands", so the first element is reported as 0.
QString amountError(const QString& key, int position)
{
    return QCoreApplication::translate("Printer", "Valoarea proprietatii \"%1\" din elementul %2 din \"commands\" nu "
                                                  "este un numar valid sau este prea mare.")
        .arg(key)
        .arg(position);
}

QString requiredFor(const QString& key, const QString& line)
{
    return QStringLiteral("Proprietatea \"%1\" este obligatorie pentru comenzi de tip %2.").arg(key, line);
}

// The first required key the line lacks, or an empty text.
QString firstMissing(const QJsonObject& line, std::initializer_list<const char*> keys)
{
    // Keys are tested in the order given and only the first gap is reported: a line lacking both
    // price and vatId names price. Presence is enough here; a key holding null passes, and its
    // value is judged later by the function that reads it.
    for (const char* key : keys) {
        if (!line.contains(QLatin1String(key)))
            return QString::fromLatin1(key);
    }
    return {};
}

// Serves both kinds of receipt. The texts are created first and the formatting is applied
// afterwards to each of them, so a value that becomes several lines is formatted alike throughout.
template <typename Receipt>
void readTextLine(Receipt& receipt, const QJsonObject& line, const OrderContext& context)
{
    QList<FiscalText*> made;
    if (line.contains(QLatin1String("value"))) {
        // A "value" that is present but not a string is passed on as an empty text, not as the
        // blank line below.
        made = appendTextLines(receipt, stringOf(line.value(QLatin1String("value"))), context);
    } else {
        // Without "value" the command prints an empty line, made of one space.
        FiscalText& blank = receipt.addText();
        blank.value = QStringLiteral(" ");
        blank.splitText = false;
        made.append(&blank);
    }
    // An attribute is changed only when its key is present; otherwise the text keeps what it was
    // created with. For the blank line this means a written "splitText" replaces the false set
    // above.
    for (FiscalText* t : made) {
        if (line.contains(QLatin1String("alignment")))
            t->alignment = integerOf(line.value(QLatin1String("alignment")));
        if (line.contains(QLatin1String("bold")))
            t->bold = flagOf(line.value(QLatin1String("bold")));
        if (line.contains(QLatin1String("italic")))
            t->italic = flagOf(line.value(QLatin1String("italic")));
        if (line.contains(QLatin1String("doubleHeight")))
            t->doubleHeight = flagOf(line.value(QLatin1String("doubleHeight")));
        if (line.contains(QLatin1String("underline")))
            t->underline = flagOf(line.value(QLatin1String("underline")));
        if (line.contains(QLatin1String("splitText")))
            t->splitText = flagOf(line.value(QLatin1String("splitText")));
    }
}

// The element of "commands" at position as an object with a "type"; none (message appended) otherwise.
std::optional<QJsonObject> commandAt(const QJsonArray& commands, int position, QStringList& errors)
{
    const QJsonValue element = commands.at(position);
    if (!element.isObject()) {
        // The fault is recorded and the caller moves on to the next element, so one answer can
        // list the faults of several elements.
        errors.append(QCoreApplication::translate("Printer", "Elementul %1 din \"commands\" trebuie să fie un obiect JSON.")
                          .arg(position));
        return std::nullopt;
    }
    const QJsonObject line = element.toObject();
    // Only presence is tested. A "type" of null passes, reads as an empty text and ends as an
    // unrecognised command in the caller.
    if (!line.contains(QLatin1String("type"))) {
        errors.append(QStringLiteral("Proprietatea \"type\" este obligatorie pentru toate tipurile de comenzi."));
        return std::nullopt;
    }
    return line;
}

// Ends the reading at a fault that makes going on pointless. The faults collected so far are kept
// and come before the new message.
OrderRequest atOnce(QStringList errors, const QString& message)
{
    errors.append(message);
    return OrderRequest::invalid(std::move(errors));
}

// Builds the receipt from "commands" in their written order, because the rules for payments depend
// on what came before. A missing key or an unreadable amount is collected and the element skipped,
// while a payment out of place, a forbidden payment method or an unknown type stops at once. What
// remains goes to finishFiscalReceipt together with the collected faults and the payment flags.
OrderRequest readFiscalReceipt(const QJsonObject& root, const OrderContext& context)
{
    auto receipt = std::make_shared<OrderRequest::FiscalReceipt>();
    FiscalBill& bill = receipt->bill;
    bill.userId = context.fpOperator;
    bill.userPassword = context.fpPassword;
    // The operator from the context stands unless the order names its own. A key with an
    // unreadable value does not fall back to the context; it gives 0.
    if (root.contains(QLatin1String("userId")))
        bill.userId = integerOf(root.value(QLatin1String("userId")));
    if (root.contains(QLatin1String("userPassword")))
        bill.userPassword = integerOf(root.value(QLatin1String("userPassword")));
    if (root.contains(QLatin1String("fiscalCode")))
        bill.fiscalCode = textOf(root.value(QLatin1String("fiscalCode")));
    if (!root.contains(QLatin1String("commands")))
        return OrderRequest::invalid({QStringLiteral("Pentru comanda BF proprietatea \"commands\" este obligatorie")});
    // toArray gives an empty array when "commands" is not an array, so a string or an object there
    // gets the same answer as an empty list.
    const QJsonArray commands = root.value(QLatin1String("commands")).toArray();
    if (commands.isEmpty())
        return OrderRequest::invalid({QStringLiteral("Proprietatea \"commands\" nu poate fi goala")});

    QStringList errors;
    // Set only once a product has been accepted. If the sole product has a bad price, the next MP
    // stops the reading, and the answer holds the price message followed by the one about the
    // missing product.
    bool productSeen = false;
    bool hasPayment = false;
    // True after a payment of zero, which stands for the whole rest of the receipt. No payment may
    // follow it.
    bool hasRestPayment = false;
    for (int position = 0; position < commands.size(); ++position) {
        const std::optional<QJsonObject> command = commandAt(commands, position, errors);
        if (!command)
            continue;
        const QJsonObject& line = *command;
        // Commands are compared in upper case, but the text as written is kept for the error
        // message.
        const QString written = textOf(line.value(QLatin1String("type")));
        const QString type = written.toUpper();
        if (type == QLatin1String("P")) {
            const QString missing = firstMissing(line, {"productName", "price", "quantity", "vatId"});
            if (!missing.isEmpty()) {
                errors.append(requiredFor(missing, QStringLiteral("P")));
                continue;
            }
            const auto price = amountOf(line.value(QLatin1String("price")));
            const auto quantity = amountOf(line.value(QLatin1String("quantity")));
            // Starts as zero, so a product without "discountValue" is valid. It is empty only when
            // the key is there and its value cannot be read.
            std::optional<Amount> discountValue = Amount();
            if (line.contains(QLatin1String("discountValue")))
                discountValue = amountOf(line.value(QLatin1String("discountValue")));
            // All three amounts are checked before the product is added: every bad one is reported
            // in the same pass, and a refused line leaves nothing in the receipt.
            if (!price || !quantity || !discountValue) {
                if (!price)
                    errors.append(amountError(QStringLiteral("price"), position));
                if (!quantity)
                    errors.append(amountError(QStringLiteral("quantity"), position));
                if (!discountValue)
                    errors.append(amountError(QStringLiteral("discountValue"), position));
                continue;
            }
            FiscalItem& product = receipt->addProduct();
            product.productName = textOf(line.value(QLatin1String("productName")));
            product.price = *price;
            product.quantity = *quantity;
            product.vatId = context.vatIndexByValue(textOf(line.value(QLatin1String("vatId"))));
            // A missing unit becomes BUC; a written one is upper-cased, so "kg" gives "KG". An
            // empty string counts as written and stays empty.
            product.measuringUnit = line.contains(QLatin1String("measuringUnit"))
                                        ? textOf(line.value(QLatin1String("measuringUnit"))).toUpper()
                                        : QStringLiteral("BUC");
            product.departmentId = line.contains(QLatin1String("departmentId"))
                                       ? integerOf(line.value(QLatin1String("departmentId")))
                                       : 1;
            // Without the key this reads as 0, since integerOf takes an absent value as 0.
            product.discountId = integerOf(line.value(QLatin1String("discountId")));
            product.discountValue = *discountValue;
            productSeen = true;
        } else if (type == QLatin1String("D")) {
            const QString missing = firstMissing(line, {"discountType", "discountValue"});
            if (!missing.isEmpty()) {
                errors.append(requiredFor(missing, QStringLiteral("D")));
                continue;
            }
            // Read before addDiscount, so a bad amount does not leave an entry that would look
            // like the plain subtotal made by ST.
            const auto value = amountOf(line.value(QLatin1String("discountValue")));
            if (!value) {
                errors.append(amountError(QStringLiteral("discountValue"), position));
                continue;
            }
            FiscalDiscount& discount = receipt->addDiscount();
            discount.discountType = integerOf(line.value(QLatin1String("discountType")));
            discount.discountValue = *value;
        } else if (type == QLatin1String("ST")) {
            // A subtotal is a discount entry whose type and value are left unset.
            receipt->addDiscount();
        } else if (type == QLatin1String("MP")) {
            // The two order rules are tested before the payment's own fields, so a misplaced
            // payment is refused even if its amount is also unreadable.
            if (!productSeen)
                return atOnce(errors, QStringLiteral("Bonul trebuie sa aiba minim 1 produs pentru a aduga metoda de "
                                                     "plata"));
            if (hasRestPayment)
                return atOnce(errors, QStringLiteral("Nu se mai pot adauga plati dupa o plata fara valoare ce "
                                                     "completeza bonul cu restul de plata"));
            // An order that names no method uses the implicit one, and that index goes through the
            // forbidden test below like any other.
            const int index = line.contains(QLatin1String("paymentType"))
                                  ? context.payMethodIndexByValue(textOf(line.value(QLatin1String("paymentType"))))
                                  : context.implicitPayMethodIndex();
            if (context.isPayMethodForbidden(index))
                return atOnce(errors, QStringLiteral("Metoda de plata cu indexul %1 este interisa").arg(index));
            // An absent "paymentValue" stays zero and so means the rest, exactly like a written 0.
            std::optional<Amount> value = Amount();
            if (line.contains(QLatin1String("paymentValue")))
                value = amountOf(line.value(QLatin1String("paymentValue")));
            // An unreadable amount must not fall back to zero, which would turn the payment into
            // one for the rest. The element is skipped and both flags keep their state.
            if (!value) {
                errors.append(amountError(QStringLiteral("paymentValue"), position));
                continue;
            }
            FiscalPayment& payment = receipt->addPayment();
            payment.paymentType = index;
            payment.paymentValue = *value;
            hasPayment = true;
            // With payments 50 and then 0 this is false after the first and true after the second;
            // a third MP is then refused above.
            hasRestPayment = *value == Amount();
        } else if (type == QLatin1String("CB")) {
            const QString missing = firstMissing(line, {"barcodeType", "barcodeValue"});
            if (!missing.isEmpty()) {
                errors.append(requiredFor(missing, QStringLiteral("CB")));
                continue;
            }
            BarCode& barcode = receipt->addBarcode();
            // The written number is not stored directly; the context translates it into the type
            // for the printer.
            barcode.barcodeType = context.printerBarcodeType(integerOf(line.value(QLatin1String("barcodeType"))));
            barcode.barcodeValue = textOf(line.value(QLatin1String("barcodeValue")));
            // Size is optional here and falls back to 7, unlike in a non-fiscal receipt, where it
            // is required.
            barcode.barcodeSize = line.contains(QLatin1String("barcodeSize"))
                                      ? integerOf(line.value(QLatin1String("barcodeSize")))
                                      : 7;
        } else if (type == QLatin1String("TN")) {
            readTextLine(*receipt, line, context);
        } else {
            return atOnce(errors, QStringLiteral("Comanda nerecunoscuta") + written);
        }
    }
    // Collected faults are not tested here; they are handed on with the receipt.
    return finishFiscalReceipt(std::move(receipt), hasPayment, hasRestPayment, errors, context);
}

// Works like readFiscalReceipt but accepts only barcodes and texts, and has no payment rules. It
// also requires the header and footer flags in the root object.
OrderRequest readNonFiscalReceipt(const QJsonObject& root, const OrderContext& context)
{
    auto receipt = std::make_shared<OrderRequest::NonFiscalReceipt>();
    NonFiscalBill& bill = receipt->bill;
    bill.userId = context.fpOperator;
    bill.userPassword = context.fpPassword;
    // Only presence is required. A flag written as 1 or "true" passes this test and is then read
    // as false by flagOf.
    for (const char* key : {"printHeader", "printFooter"}) {
        if (!root.contains(QLatin1String(key)))
            return OrderRequest::invalid(
                {QStringLiteral("Proprietatea \"%1\" este obligatorie pentru comanda BN.").arg(QLatin1String(key))});
    }
    bill.printHeader = flagOf(root.value(QLatin1String("printHeader")));
    bill.printFooter = flagOf(root.value(QLatin1String("printFooter")));
    if (root.contains(QLatin1String("userId")))
        bill.userId = integerOf(root.value(QLatin1String("userId")));
    if (root.contains(QLatin1String("userPassword")))
        bill.userPassword = integerOf(root.value(QLatin1String("userPassword")));
    if (!root.contains(QLatin1String("commands")))
        return OrderRequest::invalid({QStringLiteral("Pentru comanda BN proprietatea \"commands\" este obligatorie")});
    const QJsonArray commands = root.value(QLatin1String("commands")).toArray();
    if (commands.isEmpty())
        return OrderRequest::invalid({QStringLiteral("Proprietatea \"commands\" nu poate fi goala")});

    QStringList errors;
    for (int position = 0; position < commands.size(); ++position) {
        const std::optional<QJsonObject> command = commandAt(commands, position, errors);
        if (!command)
            continue;
        const QJsonObject& line = *command;
        const QString written = textOf(line.value(QLatin1String("type")));
        const QString type = written.toUpper();
        if (type == QLatin1String("CB")) {
            // All three keys are required, so the size below needs no default.
            const QString missing = firstMissing(line, {"barcodeType", "barcodeValue", "barcodeSize"});
            if (!missing.isEmpty()) {
                errors.append(requiredFor(missing, QStringLiteral("CB")));
                continue;
            }
            BarCode& barcode = receipt->addBarcode();
            barcode.barcodeType = context.printerBarcodeType(integerOf(line.value(QLatin1String("barcodeType"))));
            barcode.barcodeValue = textOf(line.value(QLatin1String("barcodeValue")));
            barcode.barcodeSize = integerOf(line.value(QLatin1String("barcodeSize")));
        } else if (type == QLatin1String("TN")) {
            readTextLine(*receipt, line, context);
        } else {
            return atOnce(errors, QStringLiteral("Comanda nerecunoscuta") + written);
        }
    }
    // One collected fault is enough to drop the whole receipt; otherwise the elements that were
    // skipped would be missing from the print without notice.
    if (!errors.isEmpty())
        return OrderRequest::invalid(errors);
    return OrderRequest::nonFiscal(std::move(receipt));
}

// Serves both cash directions. The amount is read the same way for each, and cash taken out gets
// its sign changed at the end.
OrderRequest readCash(const QJsonObject& root, const OrderContext& context, bool cashIn)
{
    if (!root.contains(QLatin1String("value")))
        return OrderRequest::invalid(
            {cashIn
                 ? QCoreApplication::translate("Printer", "Pentru comanda Add parametrul \"value\" este obligatoriu.")
                 : QCoreApplication::translate("Printer",
                                               "Pentru comanda Subtract parametrul \"value\" este obligatoriu.")});
    // The amount is parsed from text, so a number 12.5 and a string "12.5" take the same path.
    const QString text = textOf(root.value(QLatin1String("value"))).trimmed();
    Amount amount;
    bool complete = false;
    // Success alone is not enough: complete must be set too, so a text read only in part is
    // refused.
    if (!dec::fromQString(text, amount, &complete) || !complete)
        return OrderRequest::invalid({QCoreApplication::translate(
                                          "Printer", "Valoarea \"%1\" a comenzii %2 nu este un numar valid sau este "
                                                     "prea mare.")
                                          .arg(text, cashIn ? QStringLiteral("ADD") : QStringLiteral("SUBTRACT"))});
    // Each of the two credentials falls back to the context on its own; an order may give one and
    // leave out the other.
    const int password = root.contains(QLatin1String("password")) ? integerOf(root.value(QLatin1String("password")))
                                                                  : context.fpPassword;
    const int user =
        root.contains(QLatin1String("user")) ? integerOf(root.value(QLatin1String("user"))) : context.fpOperator;
    const QJsonValue description = root.value(QLatin1String("description"));
    // Cash in accepts a number as its description, while cash out takes only a string and turns
    // anything else into an empty text.
    const QString descriptionText = (cashIn ? textOf(description) : stringOf(description)).toUpper();
    // Multiplying by -scale and dividing by scale changes only the sign: raw 1000 becomes -1000.
    if (!cashIn)
        amount = Amount::fromRaw(dec::dec_utils<dec::half_up_round_policy>::multDiv(amount.raw(), -Amount::scale,
                                                                                    Amount::scale));
    return OrderRequest::cash(amount, descriptionText, user, password);
}

// The printer family is checked before the parameters, so an order for another family is told that
// the command is unsupported, not that a key is missing.
OrderRequest readReportInterval(const QJsonObject& root, const OrderContext& context)
{
    using QOrvaneFiscalPrinter::FiscalPrinterType;
    if (context.fiscalPrinterType != FiscalPrinterType::DATECS) {
        // Used only to put the name of the configured family into the message.
        const QMetaEnum families = QMetaEnum::fromType<FiscalPrinterType::FpType>();
        return OrderRequest::invalid(
            {QCoreApplication::translate("Printer", "Comanda Raport Fiscal Periodic nu este suportata de brandul %1")
                 .arg(QString::fromLatin1(families.valueToKey(context.fiscalPrinterType)))});
    }
    if (!root.contains(QLatin1String("reportType")))
        return OrderRequest::invalid(
            {QCoreApplication::translate("Printer", "Pentru Comanda Raport Fiscal Periodic parametrul \"reportType\"")});
    if (!root.contains(QLatin1String("from")))
        return OrderRequest::invalid(
            {QCoreApplication::translate("Printer", "Pentru Comanda Raport Fiscal Periodic parametrul \"from\"")});
    if (!root.contains(QLatin1String("to")))
        return OrderRequest::invalid(
            {QCoreApplication::translate("Printer", "Pentru Comanda Raport Fiscal Periodic parametrul \"to\"")});
    // Both dates need a two-digit day and month and a four-digit year. They are read through
    // textOf, so anything but a string in this layout does not form a date.
    const QString format = QStringLiteral("dd-MM-yyyy");
    return OrderRequest::reportInterval(integerOf(root.value(QLatin1String("reportType"))),
                                        QDate::fromString(textOf(root.value(QLatin1String("from"))), format),
                                        QDate::fromString(textOf(root.value(QLatin1String("to"))), format));
}

} // namespace

// Reads the whole stream as one JSON object and lets its "type" choose the order. The checks run
// from the outside in, syntax, then an object at the root, then "type", and the first failure is
// the only one reported. Simple orders are answered here; those with further properties go to the
// reader for their type with the root object.
OrderRequest parseJsonOrder(QTextStream& stream, const OrderContext& context)
{
    // The parser takes UTF-8 bytes, so the error position reported below counts bytes: after a
    // letter such as ă it runs one ahead of the character count.
    const QByteArray text = stream.readAll().toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return OrderRequest::invalid(
            {QCoreApplication::translate("Printer", "JSON invalid la poziția %1: %2")
                 .arg(error.offset)
                 .arg(error.errorString())});
    // An array at the root is valid JSON and passes the syntax check, so it has to be refused
    // separately.
    if (!document.isObject())
        return OrderRequest::invalid(
            {QCoreApplication::translate("Printer", "Rădăcina documentului trebuie să fie un obiect JSON.")});
    const QJsonObject root = document.object();
    if (!root.contains(QLatin1String("type")))
        return OrderRequest::invalid(
            {QStringLiteral("Proprietatea \"type\" este obligatorie pentru toate tipurile de comenzi.")});
    const QString written = textOf(root.value(QLatin1String("type")));
    // Makes "bf" and "BF" the same order; the written form is kept for the last message.
    const QString type = written.toUpper();
    if (type == QLatin1String("X"))
        return OrderRequest::report(QOrvaneFiscalPrinter::Enums::X);
    if (type == QLatin1String("Z"))
        return OrderRequest::report(QOrvaneFiscalPrinter::Enums::Z);
    if (type == QLatin1String("FRP"))
        return readReportInterval(root, context);
    // A result of 0 means no report has this name, and the remaining types are tried.
    if (const int kind = OrderFields::namedReport(type))
        return OrderRequest::report(kind);
    if (type == QLatin1String("ADD"))
        return readCash(root, context, true);
    // Both spellings are accepted and lead to the same cash withdrawal.
    if (type == QLatin1String("SUBTRACT") || type == QLatin1String("SUBSTRACT"))
        return readCash(root, context, false);
    if (type == QLatin1String("VD"))
        return OrderRequest::cancelFiscalReceipt();
    if (type == QLatin1String("CN"))
        return OrderRequest::closeNonFiscalReceipt();
    if (type == QLatin1String("BF"))
        return readFiscalReceipt(root, context);
    if (type == QLatin1String("BN"))
        return readNonFiscalReceipt(root, context);
    // Reached by unknown words and also by a "type" that is null, an array or an object, which
    // textOf turns into an empty text.
    return OrderRequest::invalid({QStringLiteral("Comanda nerecunoscuta") + written});
}

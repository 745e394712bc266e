// libFuzzer target for one order format (FUZZ_FILE_TYPE). The last two bytes choose the printer's
// settings, the rest is the order text. Besides crashes and sanitizer reports it traps on a request that
// breaks the parsers' contract: one request, a rejection with at least one message, every receipt line
// carrying exactly the record its type names, no text line longer than the printer's line.
#include "ordercontext.h"
#include "orderformats.h"
#include "orderrequest.h"

#include <QByteArray>
#include <QTextStream>

#include <cstddef>
#include <cstdint>

namespace {

// A trap instead of an assert stops the run in any build, so libFuzzer saves the input that broke
// the contract.
void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Maps two bytes to a complete set of settings without rejecting any value. For a = 0x26 the
// family is 2, splitting is on, the two payment switches are off and the separator index is 1, so
// "^".
OrderContext contextFor(uint8_t a, uint8_t b)
{
    OrderContext c;
    c.printerName = QStringLiteral("Fuzz");
    c.fileType = QStringLiteral(FUZZ_FILE_TYPE);
    c.fiscalPrinterType = a & 3;
    c.splitNonFiscalText = a & 4;
    c.useImplicitPaymentMethod = a & 8;
    c.fillPayDifferenceWithCash = a & 16;
    static const char* separators[] = {";", "^", "|", ";;"};
    c.fieldSeparator = QString::fromLatin1(separators[(a >> 5) & 3]);
    // Bit 7 overrides the separator picked above, so half of all values of a use the one
    // familyContext in the example tests gives the format.
    if (a & 128)
        c.fieldSeparator = c.fileType == QLatin1String("fiscalNet") ? QStringLiteral("^") : QStringLiteral(";");
    // Widths below 2 make one line per character; rare enough to keep the run fast.
    static const int widths[] = {30, 48, 32, 7, 30, 40, 20, 2, 30, 48, 32, 12, 30, 1, 0, -3};
    // Bit 0 of a also takes part in the family, so the upper eight widths come only with families
    // 1 and 3. With a = 1 and b = 5 the index is 13 and the width 1.
    c.maxCharactersPerLine = widths[(b & 7) | (a & 1 ? 8 : 0)];
    c.vats = {{QStringLiteral("19%"), QStringLiteral("A"), QStringLiteral("1"), false},
              {QStringLiteral("9%"), QStringLiteral("B"), QStringLiteral("2"), (b & 8) != 0}};
    // Bits of b can forbid the default method, add a second default or forbid that one, so the
    // parsers also meet tables with no usable default or with two.
    c.payMethods = {{QStringLiteral("Numerar"), 0, QStringLiteral("0"), (b & 16) != 0, true},
                    {QStringLiteral("Card"), 1, QStringLiteral("1"), false, false},
                    {QStringLiteral("Cash"), 2, QStringLiteral("2"), (b & 32) != 0, (b & 64) != 0}};
    return c;
}

// The top two bits are shared with the payment table: bit 6 selects the display name when bit 7 is
// clear, and also makes "Cash" a default.
QString fileNameFor(uint8_t b)
{
    switch (b >> 6) {
    case 0:
        return QStringLiteral("nf_bon.txt");
    case 1:
        return QStringLiteral("display_1.txt");
    default:
        return QStringLiteral("bon.txt");
    }
}

void checkText(const FiscalText* t, const OrderContext& c)
{
    check(t != nullptr);
    // A width of 0 or below still allows one character: for -3 the limit is 1.
    check(t->value.size() <= qMax(1, c.maxCharactersPerLine) || t->value == QLatin1String(" "));
    check(t->lineWidth == 0);
}

void checkRequest(const OrderRequest& r, const OrderContext& c)
{
    switch (r.kind) {
    case OrderRequest::Kind::Invalid:
        check(!r.errors.isEmpty());
        for (const QString& e : r.errors)
            check(!e.isEmpty());
        return;
    case OrderRequest::Kind::FiscalReceipt:
        check(r.fiscalReceipt != nullptr);
        for (const Item* item : r.fiscalReceipt->bill.items) {
            check(item != nullptr);
            // Counting the pointers catches a second record that the switch on type would miss:
            // type 0 with both an item and a text gives 2.
            const int set = int(item->fiscalItem != nullptr) + int(item->fiscalPayment != nullptr) +
                            int(item->fiscalDiscount != nullptr) + int(item->fiscalText != nullptr) +
                            int(item->barCode != nullptr);
            check(set == 1);
            switch (item->type) {
            case 0:
                check(item->fiscalItem != nullptr);
                break;
            case 1:
                check(item->fiscalPayment != nullptr);
                break;
            case 2:
                check(item->fiscalDiscount != nullptr);
                break;
            case 3:
                checkText(item->fiscalText, c);
                break;
            case 4:
                check(item->barCode != nullptr);
                break;
            default:
                check(false);
            }
        }
        break;
    case OrderRequest::Kind::NonFiscalReceipt:
        check(r.nonFiscalReceipt != nullptr);
        for (const NonFiscalItem* item : r.nonFiscalReceipt->bill.items) {
            check(item != nullptr);
            check((item->type == 3 && item->fiscalText && !item->barCode) ||
                  (item->type == 4 && item->barCode && !item->fiscalText));
            if (item->type == 3)
                checkText(item->fiscalText, c);
        }
        break;
    default:
        check(r.errors.isEmpty());
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without this, size - 2 would wrap to a huge unsigned value and the settings would be read
    // before the buffer.
    if (size < 2)
        return 0;
    const OrderContext context = contextFor(data[size - 2], data[size - 1]);
    // The stream works on a copy because libFuzzer's buffer must stay unchanged, and the copy has
    // to outlive the stream that points to it.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size - 2));
    QTextStream stream(&bytes);
    const OrderRequest request = parseOrder(stream, fileNameFor(data[size - 1]), context);
    checkRequest(request, context);
    return 0;
}

/*
 * Turns a compact text into fiscal or non-fiscal receipts for tests, and writes an owned receipt
 * back as text for comparison. Both building methods split the text into entries and hand each one
 * to item(), which stores an Item and, where the letter calls for one, a matching record in the
 * builder's deques. The returned bill is a value, but its items are plain pointers into those
 * deques, so it must be used, or copied into an owned bill, before the builder goes. describe()
 * works on the owned copy, which lets a test see what validation changed in it.
 */
#pragma once

#include "fiscalbill.h"
#include "nonfiscalbill.h"
#include "ownedbill.h"

#include <QStringList>

#include <deque>
#include <memory>

// Builds receipts from a compact description, one element per '|'-separated entry:
//   P name vat price qty [discountId discountValue [department [unit]]]   product ('_' is a space)
//   M method value       payment             D type value   discount or subtotal marker
//   T text [alignment [width [split]]]      B type value [size]   barcode
//   X type               element of an unknown type
//   N type               element without the record its type names
// The records live as long as the builder, like a producer's.
class ReceiptBuilder
{
public:
    FiscalBill fiscal(const QString& description, int userId = 1, int password = 1, const QString& code = {})
    {
        FiscalBill bill;
        bill.userId = userId;
        bill.userPassword = password;
        bill.fiscalCode = code;
        for (const QString& entry : entries(description))
            bill.items.append(item(entry));
        return bill;
    }

    // Each entry is parsed as an ordinary Item first, then its type and its text and barcode
    // pointers are carried over. Product, payment and discount records are not, so "P a 1 1 1"
    // arrives as type 0 with no record behind it.
    NonFiscalBill nonFiscal(const QString& description, int userId = 1, int password = 1)
    {
        NonFiscalBill bill;
        bill.userId = userId;
        bill.userPassword = password;
        for (const QString& entry : entries(description)) {
            Item* parsed = item(entry);
            auto& n = m_nonFiscal.emplace_back();
            n.type = parsed->type;
            n.fiscalText = parsed->fiscalText;
            n.barCode = parsed->barCode;
            bill.items.append(&n);
        }
        return bill;
    }

    // The elements of an owned receipt written back in the same notation (names and texts as stored).
    template <typename Owned>
    static QString describe(const Owned& bill)
    {
        // Only part of each element is written: a product shows its price but not its quantity or
        // discount, so equal text does not prove equal receipts. The type number alone is not
        // enough to pick a branch; an element whose record is absent, such as "N 1", comes out as
        // "X 1".
        QStringList out;
        for (const auto& e : bill.ownedItems) {
            if (e->type == 0 && e->fiscalItem)
                out << QStringLiteral("P %1").arg(e->fiscalItem->price.getAsQStringMax());
            else if (e->type == 1 && e->fiscalPayment)
                out << QStringLiteral("M %1 %2").arg(e->fiscalPayment->paymentType).arg(
                           e->fiscalPayment->paymentValue.getAsQStringMax());
            else if (e->type == 2 && e->fiscalDiscount)
                out << QStringLiteral("D %1").arg(e->fiscalDiscount->discountType);
            else if (e->type == 3 && e->fiscalText)
                out << QStringLiteral("T %1").arg(e->fiscalText->value);
            else if (e->type == 4 && e->barCode)
                out << QStringLiteral("B %1").arg(e->barCode->barcodeType);
            else
                out << QStringLiteral("X %1").arg(e->type);
        }
        return out.join(QLatin1String(" | "));
    }

private:
    static QStringList entries(const QString& description)
    {
        QStringList result;
        // SkipEmptyParts drops "||", and the trim test drops entries made of blanks only, so an
        // empty description gives a bill without items.
        for (const QString& e : description.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            if (!e.trimmed().isEmpty())
                result << e.trimmed();
        return result;
    }

    static dec::decimal<10> amount(const QString& text) { return dec::fromQString(text); }
    // Entries are split at spaces, so a name can hold one only as '_'. A lone "_" becomes a single
    // space, which is how the blank-name cases are made.
    static QString words(const QString& text) { return QString(text).replace(QLatin1Char('_'), QLatin1Char(' ')); }

    Item* item(const QString& entry)
    {
        // Only the space character separates fields. A tab within an entry stays in its field, so
        // "P a\tb 1 1 1" has the name "a\tb".
        const QStringList f = entry.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Returns a copy, so the temporary fallback need not outlive the call.
        auto at = [&](int i, const QString& fallback = {}) { return i < f.size() ? f.at(i) : fallback; };
        Item& it = m_items.emplace_back();
        const QString kind = f.value(0);
        if (kind == QLatin1String("P")) {
            it.type = 0;
            auto& r = m_products.emplace_back();
            r.productName = words(at(1));
            r.vatId = at(2);
            r.price = amount(at(3));
            r.quantity = amount(at(4));
            // Fields left out at the end take defaults: "P a 1 10 1" gets no discount, department
            // 1 and unit BUC.
            r.discountId = at(5, QStringLiteral("0")).toInt();
            r.discountValue = amount(at(6, QStringLiteral("0")));
            r.departmentId = at(7, QStringLiteral("1")).toInt();
            r.measuringUnit = words(at(8, QStringLiteral("BUC")));
            it.fiscalItem = &r;
        } else if (kind == QLatin1String("M")) {
            it.type = 1;
            auto& r = m_payments.emplace_back();
            r.paymentType = at(1).toInt();
            r.paymentValue = amount(at(2));
            it.fiscalPayment = &r;
        } else if (kind == QLatin1String("D")) {
            it.type = 2;
            auto& r = m_discounts.emplace_back();
            r.discountType = at(1).toInt();
            r.discountValue = amount(at(2, QStringLiteral("0")));
            it.fiscalDiscount = &r;
        } else if (kind == QLatin1String("T")) {
            it.type = 3;
            auto& r = m_texts.emplace_back();
            r.value = words(at(1));
            r.alignment = at(2, QStringLiteral("0")).toInt();
            r.lineWidth = at(3, QStringLiteral("0")).toInt();
            r.splitText = at(4, QStringLiteral("0")) == QLatin1String("1");
            it.fiscalText = &r;
        } else if (kind == QLatin1String("B")) {
            it.type = 4;
            auto& r = m_codes.emplace_back();
            r.barcodeType = at(1).toInt();
            r.barcodeValue = words(at(2));
            r.barcodeSize = at(3, QStringLiteral("7")).toInt();
            it.barCode = &r;
        } else if (kind == QLatin1String("X") || kind == QLatin1String("N")) {
            // Sets the type and attaches no record. "N 1" therefore claims to be a payment without
            // having one, and "X 7" names a type that no branch above uses.
            it.type = at(1).toInt();
        }
        return &it;
    }

    // These are deques because adding at the end leaves references to earlier elements valid.
    // Items and bills hold such addresses, so a container that moves its elements when it grows
    // would leave them dangling.
    std::deque<Item> m_items;
    std::deque<NonFiscalItem> m_nonFiscal;
    std::deque<FiscalItem> m_products;
    std::deque<FiscalPayment> m_payments;
    std::deque<FiscalDiscount> m_discounts;
    std::deque<FiscalText> m_texts;
    std::deque<BarCode> m_codes;
};

/*
 * Checks that an owned bill is a deep copy of a producer's bill, which is built from raw pointers
 * to records the producer frees. The helper struct plays the producer: it owns the records and
 * fills a bill with their addresses. The tests then destroy, change or null those records and read
 * the copy. They also cover what the copy does with missing lines, with several records in one
 * line and with shared ownership among copies of itself.
 */
#include "fiscalbill.h"
#include "nonfiscalbill.h"
#include "ownedbill.h"

#include <QTest>

#include <memory>

using QOrvaneFiscalPrinter::OwnedBill;

namespace {

// A producer's receipt: every record on the heap, freed by the producer as soon as it handed the bill over.
struct ProducedFiscalBill
{
    FiscalBill bill;
    // Owns the lines whose raw addresses are in bill.items. Each sits in its own allocation, so an
    // address stays valid when the vector grows.
    std::vector<std::unique_ptr<Item>> items;
    std::unique_ptr<FiscalItem> product;
    std::unique_ptr<FiscalPayment> payment;
    std::unique_ptr<FiscalDiscount> discount;
    std::unique_ptr<FiscalText> text;
    std::unique_ptr<BarCode> barCode;

    // Builds five lines with the type tags 0, 2, 3, 4, 1. The payment, tag 1, comes last, so the
    // order of the lines differs from the order of the tags and a copy that sorted them would be
    // noticed.
    ProducedFiscalBill()
    {
        product.reset(new FiscalItem{QStringLiteral("  Pâine albă  "), QStringLiteral("1"), dec::fromString("2.50"),
                                     dec::fromString("2"), 2, dec::fromString("10"), 1, QStringLiteral("BUC")});
        discount.reset(new FiscalDiscount{4, dec::fromString("0.5")});
        payment.reset(new FiscalPayment{0, dec::decimal<10>()});
        text.reset(new FiscalText{QStringLiteral("Mulțumim"), 1, true, false, true, false, true, 0});
        barCode.reset(new BarCode{2, QStringLiteral("5941234567890"), 7});
        // After the tag come the record pointers in fixed places: product, payment, discount,
        // text, barcode. One is set per line here and it has to match the tag, since nothing in
        // this initialiser checks that.
        addItem({0, product.get(), nullptr, nullptr, nullptr, nullptr});
        addItem({2, nullptr, nullptr, discount.get(), nullptr, nullptr});
        addItem({3, nullptr, nullptr, nullptr, text.get(), nullptr});
        addItem({4, nullptr, nullptr, nullptr, nullptr, barCode.get()});
        addItem({1, nullptr, payment.get(), nullptr, nullptr, nullptr});
        bill.fiscalCode = QStringLiteral("RO123");
        bill.userId = 3;
        bill.userPassword = 7;
    }

    // Keeps its own heap copy of the line and gives the bill a plain pointer to it. The line's
    // record pointers are copied as they are, so they still point at the producer's records.
    void addItem(Item item)
    {
        items.push_back(std::make_unique<Item>(item));
        bill.items.append(items.back().get());
    }
};

} // namespace

class TestOwnedBill : public QObject
{
    Q_OBJECT

private slots:
    void copiesEveryRecord()
    {
        // Declared outside the inner block so that it outlives the producer, which is destroyed at
        // the closing brace.
        std::shared_ptr<OwnedBill<FiscalBill>> owned;
        {
            ProducedFiscalBill produced;
            owned = std::make_shared<OwnedBill<FiscalBill>>(produced.bill);

            QCOMPARE(owned->ownedItems.size(), 5);
            for (int i = 0; i < 5; ++i) {
                const auto &item = owned->ownedItems.at(i);
                QCOMPARE(item->type, produced.items.at(i)->type);
                // keepAlive holds one owner for each record the line carries; these lines carry
                // one each.
                QCOMPARE(item->keepAlive.size(), size_t(1));
            }
            // Different addresses show that the record itself was copied, not just the pointer to
            // it.
            QVERIFY(owned->ownedItems.at(0)->fiscalItem != produced.product.get());
            QVERIFY(owned->ownedItems.at(1)->fiscalDiscount != produced.discount.get());
            QVERIFY(owned->ownedItems.at(2)->fiscalText != produced.text.get());
            QVERIFY(owned->ownedItems.at(3)->barCode != produced.barCode.get());
            QVERIFY(owned->ownedItems.at(4)->fiscalPayment != produced.payment.get());
            QVERIFY(owned->ownedItems.at(0)->fiscalPayment == nullptr);
            // Nothing of the copy points at the producer's records.
            QVERIFY(owned->items.isEmpty());
            // Complete means that no line and no record was missing while copying; the faults
            // behind a negative answer are in copyFaults.
            QVERIFY(owned->isComplete());
        }

        // The producer's records are gone; the copy still reads whole (a dangling pointer fails under ASan).
        QCOMPARE(owned->fiscalCode, QStringLiteral("RO123"));
        QCOMPARE(owned->userId, 3);
        QCOMPARE(owned->userPassword, 7);
        const FiscalItem &product = *owned->ownedItems.at(0)->fiscalItem;
        QCOMPARE(product.productName, QStringLiteral("  Pâine albă  "));
        QCOMPARE(product.vatId, QStringLiteral("1"));
        // Written as 2.50 in the producer's record: the comparison is by numeric value, so the
        // trailing zero does not matter.
        QCOMPARE(product.price, dec::fromString("2.5"));
        QCOMPARE(product.quantity, dec::decimal<10>(2));
        QCOMPARE(product.discountId, 2);
        QCOMPARE(product.discountValue, dec::decimal<10>(10));
        QCOMPARE(product.departmentId, 1);
        QCOMPARE(product.measuringUnit, QStringLiteral("BUC"));
        QCOMPARE(owned->ownedItems.at(1)->fiscalDiscount->discountType, 4);
        QCOMPARE(owned->ownedItems.at(1)->fiscalDiscount->discountValue, dec::fromString("0.5"));
        const FiscalText &text = *owned->ownedItems.at(2)->fiscalText;
        QCOMPARE(text.value, QStringLiteral("Mulțumim"));
        QCOMPARE(text.alignment, 1);
        QVERIFY(text.bold && !text.italic && text.underline && !text.doubleHeight && text.splitText);
        QCOMPARE(owned->ownedItems.at(3)->barCode->barcodeValue, QStringLiteral("5941234567890"));
        QCOMPARE(owned->ownedItems.at(3)->barCode->barcodeSize, 7);
        QCOMPARE(owned->ownedItems.at(4)->fiscalPayment->paymentValue, dec::decimal<10>());
    }

    // Two copies of the same bill show independence both ways: changes to the first reach neither
    // the producer nor the second, and a later change by the producer does not reach the second.
    void changesStayOnTheirSide()
    {
        ProducedFiscalBill produced;
        OwnedBill<FiscalBill> first(produced.bill);
        OwnedBill<FiscalBill> second(produced.bill);

        // What the family templates do to their copy.
        first.ownedItems.at(0)->fiscalItem->productName = first.ownedItems.at(0)->fiscalItem->productName.trimmed();
        first.ownedItems.at(4)->fiscalPayment->paymentValue = dec::fromString("4.5");
        first.ownedItems.at(2)->fiscalText->alignment = 0;
        // Takes out the barcode line, after the lines have been edited by position: from here on
        // the payment of this copy is at 3, not 4.
        first.ownedItems.removeAt(3);

        QCOMPARE(produced.product->productName, QStringLiteral("  Pâine albă  "));
        QCOMPARE(produced.payment->paymentValue, dec::decimal<10>());
        QCOMPARE(produced.text->alignment, 1);
        // Removing a line from the copy must not shorten the producer's list.
        QCOMPARE(produced.bill.items.size(), 5);

        QCOMPARE(second.ownedItems.size(), 5);
        QCOMPARE(second.ownedItems.at(0)->fiscalItem->productName, QStringLiteral("  Pâine albă  "));
        QCOMPARE(second.ownedItems.at(4)->fiscalPayment->paymentValue, dec::decimal<10>());
        QVERIFY(second.ownedItems.at(0)->fiscalItem != first.ownedItems.at(0)->fiscalItem);

        // And the other way round.
        produced.product->productName = QStringLiteral("Lapte");
        QCOMPARE(second.ownedItems.at(0)->fiscalItem->productName, QStringLiteral("  Pâine albă  "));
    }

    // A line tagged 1, a payment, that also carries a text. The copy goes by which pointers are
    // set and not by the tag, so it takes both records and keepAlive grows to 2.
    void copiesWhateverTheTagSays()
    {
        FiscalPayment payment{1, dec::fromString("10")};
        FiscalText text{QStringLiteral("plata card"), 0, false, false, false, false, true, 0};
        Item item{1, nullptr, &payment, nullptr, &text, nullptr};
        FiscalBill bill{QString(), 1, 1, {&item}};

        const OwnedBill<FiscalBill> owned(bill);
        QCOMPARE(owned.ownedItems.size(), 1);
        const auto &copy = owned.ownedItems.first();
        QCOMPARE(copy->keepAlive.size(), size_t(2));
        QVERIFY(copy->fiscalPayment && copy->fiscalPayment != &payment);
        QVERIFY(copy->fiscalText && copy->fiscalText != &text);
        QCOMPARE(copy->fiscalText->value, QStringLiteral("plata card"));
        QVERIFY(owned.isComplete());
    }

    // A bill without lines counts as complete, as nothing was missing; its header fields are
    // copied all the same.
    void emptyBill()
    {
        const FiscalBill bill{QStringLiteral("RO1"), 1, 2, {}};
        const OwnedBill<FiscalBill> owned(bill);
        QVERIFY(owned.ownedItems.isEmpty());
        QVERIFY(owned.isComplete());
        QCOMPARE(owned.fiscalCode, QStringLiteral("RO1"));
    }

    void missingRecordsAreReported_data()
    {
        QTest::addColumn<int>("missingLine");
        QTest::addColumn<bool>("wholeItemMissing");
        QTest::addColumn<int>("ownedCount");
        QTest::addColumn<QString>("fault");

        QTest::newRow("null entry first") << 1 << true << 4 << "Linia 1 a bonului lipseste.";
        QTest::newRow("null entry last") << 5 << true << 4 << "Linia 5 a bonului lipseste.";
        QTest::newRow("product without record")
            << 1 << false << 5 << "Linia 1 a bonului nu are datele elementului de tip 0.";
        QTest::newRow("discount without record")
            << 2 << false << 5 << "Linia 2 a bonului nu are datele elementului de tip 2.";
        QTest::newRow("text without record")
            << 3 << false << 5 << "Linia 3 a bonului nu are datele elementului de tip 3.";
        QTest::newRow("barcode without record")
            << 4 << false << 5 << "Linia 4 a bonului nu are datele elementului de tip 4.";
        QTest::newRow("payment without record")
            << 5 << false << 5 << "Linia 5 a bonului nu are datele elementului de tip 1.";
    }

    void missingRecordsAreReported()
    {
        QFETCH(int, missingLine);
        QFETCH(bool, wholeItemMissing);
        QFETCH(int, ownedCount);
        QFETCH(QString, fault);

        ProducedFiscalBill produced;
        // Line numbers start at 1 and list positions at 0, hence the subtraction.
        Item *broken = produced.items.at(missingLine - 1).get();
        if (wholeItemMissing) {
            // Nulls only the bill's pointer; the line itself still belongs to produced.items and
            // is freed with it.
            produced.bill.items[missingLine - 1] = nullptr;
        } else {
            // Clears all five pointers, so the tag is the only thing left that tells what the line
            // should have carried.
            broken->fiscalItem = nullptr;
            broken->fiscalPayment = nullptr;
            broken->fiscalDiscount = nullptr;
            broken->fiscalText = nullptr;
            broken->barCode = nullptr;
        }

        const OwnedBill<FiscalBill> owned(produced.bill);
        QVERIFY(!owned.isComplete());
        // Exactly one message: a single gap must not make the other lines report anything.
        QCOMPARE(owned.copyFaults, QStringList{fault});
        QCOMPARE(owned.ownedItems.size(), ownedCount);
        // The other lines keep their order; a line without its record stays, for validation to refuse.
        QList<int> expectedTypes = {0, 2, 3, 4, 1};
        if (wholeItemMissing)
            expectedTypes.removeAt(missingLine - 1);
        QList<int> types;
        for (const auto &item : owned.ownedItems) {
            // A missing line leaves no null entry behind, so code that walks ownedItems can
            // dereference each one.
            QVERIFY(item);
            types.append(item->type);
        }
        QCOMPARE(types, expectedTypes);
    }

    // The same template over the other bill type, whose lines carry only a text or a barcode. A
    // null line sits between two good ones.
    void nonFiscalBill()
    {
        auto text = std::make_unique<FiscalText>(
            FiscalText{QStringLiteral("Text liber"), 2, false, true, false, true, false, 20});
        auto barCode = std::make_unique<BarCode>(BarCode{1, QStringLiteral("123"), 3});
        auto first = std::make_unique<NonFiscalItem>(NonFiscalItem{3, text.get(), nullptr});
        auto second = std::make_unique<NonFiscalItem>(NonFiscalItem{4, nullptr, barCode.get()});
        auto bill = std::make_unique<NonFiscalBill>(NonFiscalBill{true, false, 4, 9, {first.get(), nullptr, second.get()}});

        auto owned = std::make_shared<OwnedBill<NonFiscalBill>>(*bill);
        // Frees the bill, its lines and their records before the first check, so whatever is read
        // below has to come from the copy.
        bill.reset();
        first.reset();
        second.reset();
        text.reset();
        barCode.reset();

        QVERIFY(owned->printHeader);
        QVERIFY(!owned->printFooter);
        QCOMPARE(owned->userId, 4);
        QCOMPARE(owned->userPassword, 9);
        QVERIFY(owned->items.isEmpty());
        QCOMPARE(owned->copyFaults, QStringList{QStringLiteral("Linia 2 a bonului lipseste.")});
        QCOMPARE(owned->ownedItems.size(), 2);
        QCOMPARE(owned->ownedItems.at(0)->fiscalText->value, QStringLiteral("Text liber"));
        QCOMPARE(owned->ownedItems.at(0)->fiscalText->lineWidth, 20);
        QVERIFY(owned->ownedItems.at(0)->barCode == nullptr);
        QCOMPARE(owned->ownedItems.at(1)->barCode->barcodeValue, QStringLiteral("123"));
    }

    // Follows the lifetime of one record and one line through weak pointers, which watch without
    // keeping anything alive.
    void lastHolderFreesEverything()
    {
        ProducedFiscalBill produced;
        auto owned = std::make_shared<OwnedBill<FiscalBill>>(produced.bill);
        // Void is enough as the type because only expiry is asked for. The strong owner stays in
        // the line's keepAlive.
        std::weak_ptr<void> productCopy = owned->ownedItems.at(0)->keepAlive.front();
        std::weak_ptr<void> item = owned->ownedItems.at(0);

        // The templates take copies of the owned bill; those keep the records alive too.
        auto held = std::make_unique<OwnedBill<FiscalBill>>(*owned);
        // Drops the first holder. Copying an owned bill shares its lines instead of duplicating
        // them, so the record must still be there through the second.
        owned.reset();
        QVERIFY(!productCopy.expired());
        QCOMPARE(held->ownedItems.at(0)->fiscalItem->measuringUnit, QStringLiteral("BUC"));

        held.reset();
        // With the last holder gone both the record and its line are freed; a cycle between them
        // or a forgotten holder would keep them alive.
        QVERIFY(productCopy.expired());
        QVERIFY(item.expired());
    }
};

QTEST_GUILESS_MAIN(TestOwnedBill)
#include "tst_ownedbill.moc"

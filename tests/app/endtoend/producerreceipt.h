/*
 * Builds one fiscal and one non-fiscal receipt on the heap for the end-to-end tests. A test hands
 * bill to the worker and calls free at once, so a worker that kept pointers would read freed
 * memory. The destructors call free again, which does nothing once bill is null.
 */
#pragma once

#include "enums.h"
#include "fiscalbill.h"
#include "nonfiscalbill.h"

#include <QString>

// Receipts as an order parser builds them: every record on the heap, owned by the producer, which frees
// them as soon as the worker has taken its copy.
struct ProducerFiscalReceipt
{
    // Sole owner of the records; copying the struct would free them twice.
    FiscalBill* bill = new FiscalBill;

    ProducerFiscalReceipt(const QString& vat, int paymentType)
    {
        bill->userId = 1;
        bill->userPassword = 1;
        auto* sale = new Item;
        sale->type = QOrvaneFiscalPrinter::Enums::FISCAL_ITEM;
        sale->fiscalItem = new FiscalItem;
        sale->fiscalItem->productName = QStringLiteral("Paine");
        sale->fiscalItem->vatId = vat;
        // 5 times 2 gives the 10.00 that tests read back as 1000 cents.
        sale->fiscalItem->price = dec::decimal<10>(5);
        sale->fiscalItem->quantity = dec::decimal<10>(2);
        sale->fiscalItem->departmentId = 1;
        sale->fiscalItem->measuringUnit = QStringLiteral("BUC");
        auto* pay = new Item;
        pay->type = QOrvaneFiscalPrinter::Enums::FISCAL_PAYMENT;
        pay->fiscalPayment = new FiscalPayment;
        pay->fiscalPayment->paymentType = paymentType;
        bill->items = {sale, pay};
    }
    ~ProducerFiscalReceipt() { free(); }

    void free()
    {
        if (!bill)
            return;
        for (Item* item : bill->items) {
            // Each item fills one of the two pointers; the other must be null, on which delete
            // does nothing.
            delete item->fiscalItem;
            delete item->fiscalPayment;
            delete item;
        }
        delete bill;
        bill = nullptr;
    }
};

struct ProducerNonFiscalReceipt
{
    NonFiscalBill* bill = new NonFiscalBill;

    ProducerNonFiscalReceipt()
    {
        bill->userId = 1;
        bill->userPassword = 1;
        auto* line = new NonFiscalItem;
        line->type = QOrvaneFiscalPrinter::Enums::FISCAL_TEXT;
        line->fiscalText = new FiscalText;
        line->fiscalText->value = QStringLiteral("Multumim");
        bill->items = {line};
    }
    ~ProducerNonFiscalReceipt() { free(); }

    void free()
    {
        if (!bill)
            return;
        for (NonFiscalItem* item : bill->items) {
            delete item->fiscalText;
            delete item;
        }
        delete bill;
        bill = nullptr;
    }
};

#pragma once

#include "owneditem.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>

#include <memory>
#include <type_traits>

namespace QOrvaneFiscalPrinter {

// Deep copy of a FiscalBill or NonFiscalBill that a worker thread can hold after the producer freed its
// records. Readers use ownedItems only; the bill's own items list is left empty so that nothing points at
// the producer's records.
template <class BillRecord>
struct OwnedBill : BillRecord
{
    using ItemRecord = std::remove_pointer_t<typename decltype(BillRecord::items)::value_type>;

    QList<std::shared_ptr<OwnedItem<ItemRecord>>> ownedItems;
    // Lines the copy could not take whole (a missing line, a line without the record its type names),
    // numbered from 1; a bill with any of them must not be printed.
    QStringList copyFaults;

    explicit OwnedBill(const BillRecord &source) : BillRecord(source)
    {
        this->items.clear();
        int line = 0;
        for (const ItemRecord *item : source.items) {
            ++line;
            if (!item) {
                copyFaults.append(QCoreApplication::translate("PrinterWorker", "Linia %1 a bonului lipseste.")
                                      .arg(line));
                continue;
            }
            auto owned = std::make_shared<OwnedItem<ItemRecord>>(*item);
            if (!owned->hasRecordForType())
                copyFaults.append(
                    QCoreApplication::translate("PrinterWorker",
                                                "Linia %1 a bonului nu are datele elementului de tip %2.")
                        .arg(line)
                        .arg(owned->type));
            ownedItems.append(std::move(owned));
        }
    }

    bool isComplete() const { return copyFaults.isEmpty(); }
};

} // namespace QOrvaneFiscalPrinter

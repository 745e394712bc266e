#pragma once

#include <memory>
#include <vector>

namespace QOrvaneFiscalPrinter {

// A receipt line that owns copies of its sub-records: every non-null sub-record pointer points at a copy
// held by keepAlive, never at the producer's record.
template <class ItemRecord>
struct OwnedItem : ItemRecord
{
    std::vector<std::shared_ptr<void>> keepAlive;

    OwnedItem() = default;

    // Copies every non-null sub-record, whatever type says.
    explicit OwnedItem(const ItemRecord &source) : ItemRecord(source)
    {
        if constexpr (requires(ItemRecord &r) { r.fiscalItem; })
            adopt(this->fiscalItem);
        if constexpr (requires(ItemRecord &r) { r.fiscalPayment; })
            adopt(this->fiscalPayment);
        if constexpr (requires(ItemRecord &r) { r.fiscalDiscount; })
            adopt(this->fiscalDiscount);
        adopt(this->fiscalText);
        adopt(this->barCode);
    }

    // False when the sub-record that type names is missing; unknown types are left to validation.
    bool hasRecordForType() const
    {
        switch (this->type) {
        case 3:
            return this->fiscalText != nullptr;
        case 4:
            return this->barCode != nullptr;
        default:
            break;
        }
        if constexpr (requires(const ItemRecord &r) { r.fiscalItem; r.fiscalPayment; r.fiscalDiscount; }) {
            switch (this->type) {
            case 0:
                return this->fiscalItem != nullptr;
            case 1:
                return this->fiscalPayment != nullptr;
            case 2:
                return this->fiscalDiscount != nullptr;
            default:
                break;
            }
        }
        return true;
    }

private:
    template <class Record>
    void adopt(Record *&pointer)
    {
        if (!pointer)
            return;
        auto copy = std::make_shared<Record>(*pointer);
        pointer = copy.get();
        keepAlive.push_back(std::move(copy));
    }
};

} // namespace QOrvaneFiscalPrinter

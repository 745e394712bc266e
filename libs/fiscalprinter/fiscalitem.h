#pragma once

#include "decimal.h"

#include <QString>

// A product line of a fiscal receipt.
struct FiscalItem
{
    QString productName;
    // The printer's own VAT group code; "-1" when the order's value is not in the printer's list.
    QString vatId;
    dec::decimal<10> price;
    dec::decimal<10> quantity;
    // Enums::DiscountType of a discount or markup on this line.
    int discountId = 0;
    // Percentage for the percent types, amount for the whole line for the value types.
    dec::decimal<10> discountValue;
    int departmentId = 0;
    QString measuringUnit;
};

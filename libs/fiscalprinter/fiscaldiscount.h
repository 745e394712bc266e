#pragma once

#include "decimal.h"

// Discount or markup on the running subtotal; {0, 0} asks for a subtotal line.
struct FiscalDiscount
{
    // Enums::DiscountType.
    int discountType = 0;
    dec::decimal<10> discountValue;
};

#pragma once

#include "decimal.h"

struct FiscalPayment
{
    // PayMethod index on the printer.
    int paymentType = 0;
    // 0 pays the rest of the bill.
    dec::decimal<10> paymentValue;
};

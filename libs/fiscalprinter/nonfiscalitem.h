#pragma once

#include "barcode.h"
#include "fiscaltext.h"

// One line of a non-fiscal receipt: type 3 (FISCAL_TEXT) or 4 (BAR_CODE).
struct NonFiscalItem
{
    int type = 0;
    FiscalText *fiscalText = nullptr;
    BarCode *barCode = nullptr;
};

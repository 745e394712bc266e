#pragma once

#include "barcode.h"
#include "fiscaldiscount.h"
#include "fiscalitem.h"
#include "fiscalpayment.h"
#include "fiscaltext.h"

// One line of a fiscal receipt: type is an Enums::FiscalItemType and names the sub-record that is set.
// The sub-records belong to whoever built the receipt.
struct Item
{
    int type = 0;
    FiscalItem *fiscalItem = nullptr;
    FiscalPayment *fiscalPayment = nullptr;
    FiscalDiscount *fiscalDiscount = nullptr;
    FiscalText *fiscalText = nullptr;
    BarCode *barCode = nullptr;
};

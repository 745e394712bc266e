#pragma once

#include <QString>

struct BarCode
{
    // Barcode type code of the printer family.
    int barcodeType = 0;
    QString barcodeValue;
    int barcodeSize = 0;
};

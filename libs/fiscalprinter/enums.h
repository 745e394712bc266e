/*
 * Registers the fiscal printer enumerations with Qt's meta-object system, which turns enumerator
 * names into run-time text: renaming one changes what a lookup by name finds.
 */
#pragma once

#include <QObject>

namespace QOrvaneFiscalPrinter {

// Holder of the registered enumerations; the drivers look report key names up at run time.
class Enums : public QObject
{
    Q_OBJECT
public:
    // Numbering starts at 1, so a zero value matches no report.
    enum FiscalReportType { X = 1, Z = 2, D = 3, E = 4, G = 5 };
    Q_ENUM(FiscalReportType)

    enum FiscalReportIntervalType { SCURT = 0, DETALIAT = 1 };
    Q_ENUM(FiscalReportIntervalType)

    enum FiscalItemType { FISCAL_ITEM = 0, FISCAL_PAYMENT = 1, FISCAL_DISCOUNT = 2, FISCAL_TEXT = 3, BAR_CODE = 4 };
    Q_ENUM(FiscalItemType)

    enum Alignment { Left = 0, Center = 1, Right = 2 };
    Q_ENUM(Alignment)

    enum DiscountType {
        // Percent types are 1 and 2, amount types 3 and 4; odd values are surcharges, even ones
        // discounts.
        NO_DISCOUNT = 0,
        SURCHARGE_PERCENT = 1,
        DISCOUNT_PERCENT = 2,
        SURCHARGE_VALUE = 3,
        DISCOUNT_VALUE = 4
    };
    Q_ENUM(DiscountType)

    enum class PrinterType { Unknown = 0, Datecs = 1, Tremol = 2, Partner = 3 };
    Q_ENUM(PrinterType)

    enum class FileType { Unknown = 0, Tallomer = 1, FPrint = 2, FiscalNET = 3, SuccessDRV = 4, JSON = 5 };
    Q_ENUM(FileType)
};

} // namespace QOrvaneFiscalPrinter

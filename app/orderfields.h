#pragma once

#include "decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

// Field reading shared by the line formats (tallomer, FPrint, FiscalNet, SuccessDRV).
class OrderFields
{
public:
    using Amount = dec::decimal<10, dec::half_up_round_policy>;

    // Cuts a line at every occurrence of the separator, matched as text and with case.
    static QStringList split(const QString& line, const QString& separator, bool keepEmpty);

    // A decimal integer; 0 for text that is none or lies outside the 32-bit range.
    static int integer(const QString& text);

    // "dd-MM-yyyy"; an invalid date when the text does not match.
    static QDate date(const QString& text);

    // An amount, quantity or percentage written with "." as the decimal point, divided by divisor (1, 100
    // or 1000, half-up). A text that is not one whole number, or whose value does not fit the 10-decimal
    // type, appends a message naming the line (counted from 1) and gives false: such a value must never
    // reach the device as a truncated number or as zero. An empty text reads as 0 only when emptyIsZero.
    static bool amount(const QString& text, int divisor, int line, QStringList& errors, Amount& out,
                       bool emptyIsZero = false);

    // Report kind of the named report commands ECR (4), DEP (3) and ITEMS (5), matched on the upper-cased
    // code; 0 for any other code.
    static int namedReport(const QString& code);

    // Enumerator name of the printer family ("DATECS", "TREMOL" ...); empty outside the enumeration.
    static QString familyName(int fiscalPrinterType);
};

#pragma once

#include <QString>

// The folder (and file) name made of a printer name: no path separators, no characters Windows
// refuses, no trailing dots or blanks, never empty and never "." or "..".
class PrinterFolderName
{
public:
    // File systems take 255 bytes per name; the rest leaves room for a suffix that tells two
    // printers apart.
    static constexpr int MaxBytes = 200;

    static QString of(const QString &printerName, int printerIndex);
};

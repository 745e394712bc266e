#pragma once

#include <QString>

// The folder (and file) name made of a printer name: no path separators, no characters Windows
// refuses, no trailing dots or blanks, never empty and never "." or "..".
class PrinterFolderName
{
public:
    static QString of(const QString &printerName, int printerIndex);
};

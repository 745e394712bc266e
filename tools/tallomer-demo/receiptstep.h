#pragma once

#include <QTextStream>

// Prints a fiscal receipt on a freshly emulated Datecs printer through a printer worker thread, the road
// the program's receipts take, and shows the document number the device answered.
bool fiscalReceiptStep(QTextStream& out);

#pragma once

#include <QByteArray>
#include <QString>

namespace QOrvaneFiscalPrinter {

// ORVANE_FISCAL_FRAME_DUMP=1, read once per process.
bool tremolFrameDumpEnabled();
// Two lowercase hex digits per byte, separated by "|".
QString tremolDumpHex(const QByteArray& bytes);

} // namespace QOrvaneFiscalPrinter

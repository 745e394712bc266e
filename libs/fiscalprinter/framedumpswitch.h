#pragma once

namespace QOrvaneFiscalPrinter {

// ORVANE_FISCAL_FRAME_DUMP with the integer value 1 turns on the protocol dumps of every family; it is
// read once per process.
class FrameDumpSwitch
{
public:
    static bool enabled();
};

} // namespace QOrvaneFiscalPrinter

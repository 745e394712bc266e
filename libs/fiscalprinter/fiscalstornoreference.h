#pragma once

namespace QOrvaneFiscalPrinter {

// Reference of a storno receipt; the receipt dispatch always passes none.
struct FiscalStornoReference
{
};

} // namespace QOrvaneFiscalPrinter

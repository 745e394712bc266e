#include "fpcommunicationstatus.h"

namespace QOrvaneFiscalPrinter {

void FPCommunicationStatus::reset()
{
    *this = FPCommunicationStatus();
}

namespace {
// Signal signatures name the record without its namespace; queued connections made by name need that alias.
const int registeredStatusType = qRegisterMetaType<FPCommunicationStatus>("FPCommunicationStatus");
}

} // namespace QOrvaneFiscalPrinter

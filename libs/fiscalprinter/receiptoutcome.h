#pragma once

#include "fpcommunicationstatus.h"

#include <QString>

namespace QOrvaneFiscalPrinter {

// What every family says when a fiscal receipt was interrupted by the link: the printer may have done
// more than the driver knows, so the receipt must be checked there before anything is sent again.
class ReceiptOutcome
{
public:
    static QString uncertainWarning();
    // Continue did not send again the command whose outcome is unknown.
    static QString leftOutWarning();
    // The run that left it out, when no receipt was opened: the command itself must be checked.
    static QString leftOutError();
    // Adds the warning once.
    static void markUncertain(FPCommunicationStatus& status);
    // Continue found nothing kept to send: a refusal, never a success, whatever is open on the printer.
    static QString nothingToContinue(const QString& family);
    static void refuseContinue(FPCommunicationStatus& status, const QString& family);
};

} // namespace QOrvaneFiscalPrinter

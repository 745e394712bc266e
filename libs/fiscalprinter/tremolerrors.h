#pragma once

#include "fpcommunicationstatus.h"

#include <QString>

namespace QOrvaneFiscalPrinter {

// The texts and codes of a Tremol acknowledgement's two error characters and of the link failures.
class TremolErrors
{
public:
    struct CommError
    {
        QString text;
        FPCommunicationError code = FPCommunicationError::NoError;
    };

    // First character of an acknowledgement; "0" is none and must not be asked for.
    static QString printerConditionText(char c);
    // Second character; every row carries DeviceNak.
    static QString commandErrorText(char c);
    // By the link's reply code: 21, 24 or the single answer byte; anything else is a silent time-out.
    static CommError commError(int replyCode);
};

} // namespace QOrvaneFiscalPrinter

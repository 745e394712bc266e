/*
 * Reads the dump switch from the environment; an unset or non-integer variable, or a number such
 * as 2, leaves it off.
 */
#include "framedumpswitch.h"

#include <QtGlobal>

namespace QOrvaneFiscalPrinter {

bool FrameDumpSwitch::enabled()
{
    static const bool on = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("ORVANE_FISCAL_FRAME_DUMP", &ok);
        return ok && value == 1;
    }();
    return on;
}

} // namespace QOrvaneFiscalPrinter

#include "tremoldump.h"

#include <QtGlobal>

namespace QOrvaneFiscalPrinter {

bool tremolFrameDumpEnabled()
{
    static const bool enabled = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("ORVANE_FISCAL_FRAME_DUMP", &ok);
        return ok && value == 1;
    }();
    return enabled;
}

QString tremolDumpHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex('|'));
}

} // namespace QOrvaneFiscalPrinter

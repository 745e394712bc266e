/*
 * Tells whether frame dumping is switched on and renders raw bytes as readable hex.
 */
#include "tremoldump.h"

#include "framedumpswitch.h"

namespace QOrvaneFiscalPrinter {

bool tremolFrameDumpEnabled()
{
    return FrameDumpSwitch::enabled();
}

QString tremolDumpHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex('|'));
}

} // namespace QOrvaneFiscalPrinter

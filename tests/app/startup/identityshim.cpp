// Preloaded in front of the driver library, so that a test can make the program see any library identity.
#include <fiscalprinter.h>

namespace {
QString fromEnvironment(const char *name)
{
    return qEnvironmentVariable(name);
}
} // namespace

QString QOrvaneFiscalPrinter::FiscalPrinter::LibraryFilePath() { return fromEnvironment("SHIM_LIBRARY_PATH"); }
QString QOrvaneFiscalPrinter::FiscalPrinter::LibraryVersion() { return fromEnvironment("SHIM_LIBRARY_VERSION"); }
QString QOrvaneFiscalPrinter::FiscalPrinter::BuildConfiguration() { return fromEnvironment("SHIM_BUILD_CONFIGURATION"); }
QString QOrvaneFiscalPrinter::FiscalPrinter::BuildId() { return fromEnvironment("SHIM_BUILD_ID"); }

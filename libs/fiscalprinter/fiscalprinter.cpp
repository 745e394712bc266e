#include "fiscalprinter.h"

#include <QFileInfo>

#include <dlfcn.h>

#ifndef QORVANE_FP_VERSION
#error "the build passes the library version"
#endif
#ifndef QORVANE_FP_BUILD_CONFIGURATION
#error "the build passes the build configuration"
#endif
#ifndef QORVANE_FP_BUILD_HASH
#error "the build passes the build hash"
#endif

namespace QOrvaneFiscalPrinter {

QString FiscalPrinter::LibraryVersion()
{
    return QStringLiteral(QORVANE_FP_VERSION);
}

QString FiscalPrinter::BuildConfiguration()
{
    return QStringLiteral(QORVANE_FP_BUILD_CONFIGURATION);
}

QString FiscalPrinter::BuildId()
{
    return QStringLiteral(QORVANE_FP_VERSION "-" QORVANE_FP_BUILD_CONFIGURATION "-" QORVANE_FP_BUILD_HASH);
}

QString FiscalPrinter::LibraryFilePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&FiscalPrinter::LibraryFilePath), &info) == 0 || !info.dli_fname
        || info.dli_fname[0] == '\0')
        return QString();
    const QString loaded = QString::fromLocal8Bit(info.dli_fname);
    const QString canonical = QFileInfo(loaded).canonicalFilePath();
    return canonical.isEmpty() ? loaded : canonical;
}

} // namespace QOrvaneFiscalPrinter

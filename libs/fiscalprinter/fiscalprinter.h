#pragma once

#include <QObject>
#include <QString>

namespace QOrvaneFiscalPrinter {

class FiscalPrinter : public QObject
{
    Q_OBJECT
public:
    static QString LibraryVersion();
    static QString BuildConfiguration();
    static QString BuildId();
    // Canonical path of the file this code was loaded from; the loader's name when that file is gone.
    static QString LibraryFilePath();
};

} // namespace QOrvaneFiscalPrinter

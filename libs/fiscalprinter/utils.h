#pragma once

#include <QObject>

namespace QOrvaneFiscalPrinter {

// Kept in the library's interface; it has no members.
class Utils : public QObject
{
    Q_OBJECT
};

} // namespace QOrvaneFiscalPrinter

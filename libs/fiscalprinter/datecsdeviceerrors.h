#pragma once

#include <QHash>
#include <QString>

namespace QOrvaneFiscalPrinter {

// The device error codes a Datecs printer puts in the first field of a reply, with their texts.
class DatecsDeviceErrors
{
public:
    // A fresh copy of the whole table (545 codes); each driver keeps its own.
    static QHash<int, QString> table();
    // The text reported for a non-zero code: the table's entry, or the unknown-code text.
    static QString message(const QHash<int, QString>& table, int code);
};

} // namespace QOrvaneFiscalPrinter

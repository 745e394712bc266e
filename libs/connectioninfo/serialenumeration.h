#pragma once

#include <QList>
#include <QString>

namespace QOrvaneConnectionInfo {

struct SerialEnumerationEntry
{
    int value = 0;
    QString key;
};

// The values of the QSerialPort enumeration with this exact name, in declaration order; empty when
// QSerialPort has no such enumeration.
[[gnu::visibility("hidden")]] QList<SerialEnumerationEntry> serialEnumeration(const char *name);

} // namespace QOrvaneConnectionInfo

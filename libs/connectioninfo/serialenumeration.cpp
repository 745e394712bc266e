/*
 * Reads the names and numbers of a QSerialPort enumeration from Qt's meta-object data, so the
 * choices follow the Qt library in use.
 */
#include "serialenumeration.h"

#include <QMetaEnum>
#include <QSerialPort>

#include <cstring>

namespace QOrvaneConnectionInfo {

QList<SerialEnumerationEntry> serialEnumeration(const char *name)
{
    QList<SerialEnumerationEntry> entries;
    // The static meta-object needs no port instance.
    const QMetaObject &meta = QSerialPort::staticMetaObject;
    for (int i = 0; i < meta.enumeratorCount(); ++i) {
        const QMetaEnum enumeration = meta.enumerator(i);
        // The comparison is case-sensitive: "Parity" matches, "parity" gives an empty list.
        if (std::strcmp(enumeration.name(), name) != 0)
            continue;
        for (int j = 0; j < enumeration.keyCount(); ++j)
            entries.append({enumeration.value(j), QString::fromUtf8(enumeration.key(j))});
    }
    return entries;
}

} // namespace QOrvaneConnectionInfo

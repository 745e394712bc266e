/*
 * Builds the lists a serial settings form offers: port names come from the ports the system
 * reports, baud rates and data bits from the enumerations of QSerialPort through
 * serialEnumeration.
 */
#include "connectioninfo.h"

#include "serialenumeration.h"

#include <QSerialPortInfo>

namespace QOrvaneConnectionInfo {

QStringList ConnectionInfo::GetSerialPorts()
{
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        names.append(port.portName());
    return names;
}

QList<int> ConnectionInfo::GetBaudRates()
{
    QList<int> values;
    // The enumeration's number is itself the setting: Baud9600 has the value 9600 and Data8 the
    // value 8, so the names can be dropped.
    for (const SerialEnumerationEntry &entry : serialEnumeration("BaudRate"))
        values.append(entry.value);
    return values;
}

QList<int> ConnectionInfo::GetDataBits()
{
    QList<int> values;
    for (const SerialEnumerationEntry &entry : serialEnumeration("DataBits"))
        values.append(entry.value);
    return values;
}

} // namespace QOrvaneConnectionInfo

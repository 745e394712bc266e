#pragma once

#include <QString>

namespace QOrvaneConnectionInfo {

// The numeric fields are QSerialPort enumeration values, passed to the port unchanged.
struct SerialConnectionInfo
{
    QString portName;
    qint32 baudRate = 0;
    qint32 dataBits = 0;
    qint32 parity = 0;
    qint32 stopBits = 0;
    bool dataTerminalReady = false;
    bool requestToSend = false;
};

} // namespace QOrvaneConnectionInfo

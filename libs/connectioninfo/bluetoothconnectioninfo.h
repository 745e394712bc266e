#pragma once

#include <QString>

#include <array>

namespace QOrvaneConnectionInfo {

struct BluetoothConnectionInfo
{
    QString address;
    QString uuid;
    std::array<quint8, 16> reserved{};
    // RFCOMM channel; 0 connects by the service UUID.
    quint16 port = 0;
    QString serialPort;
};

} // namespace QOrvaneConnectionInfo

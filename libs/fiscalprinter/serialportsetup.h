#pragma once

#include "serialconnectioninfo.h"

#include <QSerialPort>

namespace QOrvaneFiscalPrinter {

// Every family opens its serial link with the same line settings.
inline void applySerialSettings(QSerialPort& port, const QOrvaneConnectionInfo::SerialConnectionInfo& info)
{
    port.setStopBits(static_cast<QSerialPort::StopBits>(info.stopBits));
    port.setDataBits(static_cast<QSerialPort::DataBits>(info.dataBits));
    port.setParity(static_cast<QSerialPort::Parity>(info.parity));
    port.setBaudRate(info.baudRate, QSerialPort::AllDirections);
    port.setPortName(info.portName);
}

} // namespace QOrvaneFiscalPrinter

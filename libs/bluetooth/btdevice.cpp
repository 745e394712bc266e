/*
 * Copies the device info at construction and answers name and address from that copy.
 */
#include "btdevice.h"

namespace QOrvaneBluetooth {

BTDevice::BTDevice(const QBluetoothDeviceInfo &info)
    : m_device(info)
{
}

QString BTDevice::getName() const
{
    return m_device.name();
}

QString BTDevice::getAddress() const
{
    return m_device.address().toString();
}

} // namespace QOrvaneBluetooth

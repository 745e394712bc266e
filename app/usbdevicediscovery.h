#pragma once

#include "hiddevicesource.h"
#include "usbdevicedescriptor.h"

#include <QList>
#include <QString>

#include <memory>

// Lists the HID devices of one USB vendor. One enumeration at a time in the whole process.
class UsbDeviceDiscovery
{
public:
    // vendorIdText is the vendor id in decimal; an empty text matches no device.
    static QList<UsbDeviceDescriptor> devicesOfVendor(const QString &vendorIdText);

    // Tests answer in hidapi's place; null restores the system source.
    static void setSource(std::shared_ptr<HidDeviceSource> source);
    static std::shared_ptr<HidDeviceSource> source();
};

/*
 * Lists the USB HID devices of one vendor, read through a replaceable device source. One mutex
 * guards the source pointer and another lets one enumeration run at a time, so swapping the source
 * never waits for a running scan.
 */
#include "usbdevicediscovery.h"

#include "systemhiddevicesource.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &sourceMutex()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<HidDeviceSource> &installedSource()
{
    static std::shared_ptr<HidDeviceSource> source = std::make_shared<SystemHidDeviceSource>();
    return source;
}

} // namespace

void UsbDeviceDiscovery::setSource(std::shared_ptr<HidDeviceSource> source)
{
    QMutexLocker lock(&sourceMutex());
    // Null brings back the system source, so the installed pointer is never null.
    installedSource() = source ? std::move(source) : std::make_shared<SystemHidDeviceSource>();
}

std::shared_ptr<HidDeviceSource> UsbDeviceDiscovery::source()
{
    QMutexLocker lock(&sourceMutex());
    return installedSource();
}

QList<UsbDeviceDescriptor> UsbDeviceDiscovery::devicesOfVendor(const QString &vendorIdText)
{
    static QMutex enumerationMutex;
    // This copy keeps the source alive if setSource replaces it during the scan.
    const std::shared_ptr<HidDeviceSource> hid = source();
    QList<UsbDeviceDescriptor> devices;
    QMutexLocker lock(&enumerationMutex);
    const QList<HidDeviceEntry> entries = hid->enumerateAll();
    for (const HidDeviceEntry &entry : entries) {
        // Compares decimal text: id 0x04B8 matches "1208", but not "04B8" or "01208".
        if (QString::number(entry.vendorId) != vendorIdText)
            continue;
        UsbDeviceDescriptor descriptor;
        // Only a missing product name gets the fallback; an empty one stays empty.
        descriptor.name = entry.product ? *entry.product
                                        : QCoreApplication::translate("QObject", "Dispozitiv USB HID");
        descriptor.path = QString::fromUtf8(entry.path);
        descriptor.vendorId = entry.vendorId;
        descriptor.productId = entry.productId;
        devices.append(descriptor);
    }
    return devices;
}

/*
 * Copies hidapi's linked list of devices into entries that stay valid after the list is freed.
 */
#include "systemhiddevicesource.h"

#include <hidapi.h>

QList<HidDeviceEntry> SystemHidDeviceSource::enumerateAll()
{
    QList<HidDeviceEntry> entries;
    // Zero as vendor and product matches any device.
    hid_device_info *devices = hid_enumerate(0, 0);
    for (hid_device_info *device = devices; device; device = device->next) {
        HidDeviceEntry entry;
        if (device->path)
            entry.path = QByteArray(device->path);
        entry.vendorId = device->vendor_id;
        entry.productId = device->product_id;
        // Without a product string the field keeps its default.
        if (device->product_string)
            entry.product = QString::fromWCharArray(device->product_string);
        entries.append(entry);
    }
    hid_free_enumeration(devices);
    return entries;
}

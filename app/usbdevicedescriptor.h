#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One USB HID device as the enumeration found it.
struct UsbDeviceDescriptor
{
    QString name;
    QString path;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

Q_DECLARE_METATYPE(UsbDeviceDescriptor)
Q_DECLARE_METATYPE(QList<UsbDeviceDescriptor>)

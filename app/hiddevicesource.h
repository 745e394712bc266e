#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What hid_enumerate reports of one device; behind an interface so that tests can stand in for hidapi.
struct HidDeviceEntry
{
    QByteArray path;
    quint16 vendorId = 0;
    quint16 productId = 0;
    // Absent when the device reports no product string.
    std::optional<QString> product;
};

class HidDeviceSource
{
public:
    virtual ~HidDeviceSource() = default;
    // hid_enumerate(0, 0) copied in its order, then hid_free_enumeration.
    virtual QList<HidDeviceEntry> enumerateAll() = 0;
};

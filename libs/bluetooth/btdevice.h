/*
 * Wraps one discovered device's info as a QObject, so QML can read its name and address as
 * properties.
 */
#pragma once

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QObject>
#include <QString>

namespace QOrvaneBluetooth {

// One device the scanner found, for a QML list.
class BTDevice : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "anonymous")
    Q_PROPERTY(QString deviceName READ getName NOTIFY deviceChanged)
    Q_PROPERTY(QString deviceAddress READ getAddress NOTIFY deviceChanged)

public:
    explicit BTDevice(const QBluetoothDeviceInfo &info);

    QString getName() const;
    QString getAddress() const;
    // Returns a copy, so changing it leaves this object as it was.
    QBluetoothDeviceInfo getDevice() const { return m_device; }

signals:
    void deviceChanged();

private:
    QBluetoothDeviceInfo m_device;
};

} // namespace QOrvaneBluetooth

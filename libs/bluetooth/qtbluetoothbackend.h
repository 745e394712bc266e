#pragma once

#include "bluetoothbackend.h"

#include <QPointer>

namespace QOrvaneBluetooth {

// The backend over Qt Bluetooth (BlueZ on Linux), on the default local adapter. Each discovery and
// lookup gets a fresh agent; a replaced agent is disconnected before it is disposed of.
class QtBluetoothBackend : public BluetoothBackend
{
    Q_OBJECT
public:
    explicit QtBluetoothBackend(QObject *parent = nullptr);
    ~QtBluetoothBackend() override;

    bool adapterAvailable() const override;
    QBluetoothLocalDevice::HostMode hostMode() override;
    void powerOn() override;
    QBluetoothLocalDevice::Pairing pairingStatus(const QBluetoothAddress &address) override;
    void requestPairing(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing pairing) override;

    void startDeviceDiscovery() override;
    void stopDeviceDiscovery() override;
    bool deviceDiscoveryActive() const override;
    QString deviceDiscoveryErrorString() const override;

    void startServiceDiscovery(const QBluetoothAddress &address, const QBluetoothUuid &filter,
                               QBluetoothServiceDiscoveryAgent::DiscoveryMode mode) override;
    void stopServiceDiscovery() override;
    QString serviceDiscoveryErrorString() const override;

private:
    QBluetoothLocalDevice *localDevice();

    QPointer<QBluetoothLocalDevice> m_localDevice;
    QPointer<QBluetoothDeviceDiscoveryAgent> m_discoveryAgent;
    QPointer<QBluetoothServiceDiscoveryAgent> m_serviceAgent;
    QString m_discoveryError;
    QString m_serviceError;
};

} // namespace QOrvaneBluetooth

#pragma once

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothServiceDiscoveryAgent>
#include <QBluetoothServiceInfo>
#include <QBluetoothUuid>
#include <QObject>

#include <functional>

namespace QOrvaneBluetooth {

// What the library needs of the platform's Bluetooth: the local adapter, one device discovery and one
// service lookup at a time. Starting a discovery or a lookup replaces the running one, and once a run is
// stopped or replaced none of its late signals arrive. The program uses the Qt backend; tests script
// their own.
class BluetoothBackend : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<BluetoothBackend *(QObject *parent)>;

    explicit BluetoothBackend(QObject *parent = nullptr);
    ~BluetoothBackend() override;

    // A new backend: the Qt one, unless a factory was installed.
    static BluetoothBackend *create(QObject *parent);
    // Replaces the factory that create uses; an empty one brings the Qt backend back.
    static void setFactory(Factory factory);

    virtual bool adapterAvailable() const = 0;
    virtual QBluetoothLocalDevice::HostMode hostMode() = 0;
    virtual void powerOn() = 0;
    virtual QBluetoothLocalDevice::Pairing pairingStatus(const QBluetoothAddress &address) = 0;
    virtual void requestPairing(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing pairing) = 0;

    virtual void startDeviceDiscovery() = 0;
    virtual void stopDeviceDiscovery() = 0;
    virtual bool deviceDiscoveryActive() const = 0;
    virtual QString deviceDiscoveryErrorString() const = 0;

    // A null filter looks up every service.
    virtual void startServiceDiscovery(const QBluetoothAddress &address, const QBluetoothUuid &filter,
                                       QBluetoothServiceDiscoveryAgent::DiscoveryMode mode) = 0;
    virtual void stopServiceDiscovery() = 0;
    virtual QString serviceDiscoveryErrorString() const = 0;

signals:
    void hostModeChanged(QBluetoothLocalDevice::HostMode mode);
    void pairingFinished(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing pairing);
    void pairingError(QBluetoothLocalDevice::Error error);
    void deviceDiscovered(const QBluetoothDeviceInfo &device);
    void deviceDiscoveryError(QBluetoothDeviceDiscoveryAgent::Error error);
    void deviceDiscoveryFinished();
    void deviceDiscoveryCanceled();
    void serviceDiscovered(const QBluetoothServiceInfo &service);
    void serviceDiscoveryFinished();
    void serviceDiscoveryCanceled();
    void serviceDiscoveryError(QBluetoothServiceDiscoveryAgent::Error error);
};

} // namespace QOrvaneBluetooth

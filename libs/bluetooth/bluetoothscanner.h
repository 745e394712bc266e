/*
 * Declares a scanner whose QML properties return cached members instead of asking the backend.
 * Backend signals lead to the private slots, which update those members and emit the change
 * signals. The public slots are the commands, and the outcome of a service lookup comes back
 * through paired.
 */
#pragma once

#include "btdevice.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothServiceInfo>
#include <QBluetoothUuid>
#include <QList>
#include <QObject>

namespace QOrvaneBluetooth {

class BluetoothBackend;

// A scanner for a QML interface: the devices found, the scanning and adapter states, and the pairing
// of one device with the service UUIDs it publishes. Without any local adapter it stays unavailable and
// its scan and pairing calls do nothing until powerON finds one.
class BluetoothScanner : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_CLASSINFO("QML.Singleton", "true")
    Q_PROPERTY(QList<QOrvaneBluetooth::BTDevice *> bluetoothDevices READ bluetoothDevices NOTIFY bluetoothDevicesChanged)
    Q_PROPERTY(bool bluetoothScanState READ bluetoothScanState NOTIFY bluetoothScanStateChanged)
    Q_PROPERTY(bool bluetoothEnabled READ bluetoothEnabled NOTIFY bluetoothEnabledChanged)
    Q_PROPERTY(bool bluetoothAvaible READ bluetoothAvaible NOTIFY bluetoothAvaibleChanged)

public:
    BluetoothScanner();
    // Takes ownership of the backend; null makes it create one.
    explicit BluetoothScanner(BluetoothBackend *backend);
    ~BluetoothScanner() override;

    // Returns false when there is no local adapter.
    bool init();
    // Works on the address pairDevice stored, so it needs that call first.
    void getUUID();

    // The scanner keeps ownership. A pointer from this list dies when a new scan clears the list
    // or the same address is reported again.
    QList<BTDevice *> bluetoothDevices() const { return m_bluetoothDevices; }
    bool bluetoothScanState() const { return m_bluetoothScanState; }
    bool bluetoothEnabled() const { return m_bluetoothEnabled; }
    bool bluetoothAvaible() const { return m_bluetoothAvaible; }

signals:
    void bluetoothDevicesChanged();
    void bluetoothScanStateChanged();
    void bluetoothEnabledChanged();
    void bluetoothAvaibleChanged();
    void paired(QString address, QList<QBluetoothUuid> uuids);

public slots:
    void powerON();
    void startDeviceDiscovery();
    void stopDeviceDiscovery();
    void pairDevice(const QOrvaneBluetooth::BTDevice &device);
    void pairDevice(const QString &device);

private slots:
    void foundDevice(const QBluetoothDeviceInfo &info);
    void deviceScanFinished();
    void deviceScanError(QBluetoothDeviceDiscoveryAgent::Error error);
    void serviceDiscovered(const QBluetoothServiceInfo &serviceInfo);
    void serviceFinished();
    void hostStatusChanged(QBluetoothLocalDevice::HostMode state);
    void pairingFinished(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing pairing);

private:
    void clearDevices();

    BluetoothBackend *m_backend = nullptr;
    // Set by the first init that finds an adapter and not reset afterwards; scanning and pairing
    // return early without it.
    bool m_initialised = false;
    bool m_pairingConnected = false;
    bool m_serviceConnected = false;
    QList<BTDevice *> m_bluetoothDevices;
    QList<QBluetoothUuid> m_serviceUuids;
    // The device being paired or looked up, cleared once paired has been emitted.
    QString m_address;
    // Counts lookups in a row that brought no UUID.
    quint16 m_retries = 0;
    bool m_bluetoothScanState = false;
    bool m_bluetoothEnabled = false;
    bool m_bluetoothAvaible = false;
};

} // namespace QOrvaneBluetooth

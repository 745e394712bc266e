#pragma once

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothServiceDiscoveryAgent>
#include <QBluetoothServiceInfo>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace QOrvaneBluetooth {

class BluetoothBackend;

// Reaches classic Bluetooth printers for one caller at a time: discovers nearby devices, pairs one and
// looks up its Serial Port Profile channel, forgets a pairing, or abandons a setup silently. Every
// answer is a signal, some of them emitted before the call that caused them returns.
class ClassicSerialManager : public QObject
{
    Q_OBJECT
public:
    // The wait of the service lookup; tests shorten it.
    struct Timing
    {
        int serviceLookupMs = 40000;
    };

    enum class Operation { Idle = 0, Setup = 1, Forget = 2 };

    explicit ClassicSerialManager(QObject *parent = nullptr);
    ClassicSerialManager(BluetoothBackend *backend, const Timing &timing, QObject *parent = nullptr);
    ~ClassicSerialManager() override;

    void startDiscovery();
    void stopDiscovery();
    void pairDevice(const QBluetoothAddress &address);
    void forgetDevice(const QBluetoothAddress &address);
    void cancelSetup();

    // Whether the system has a local Bluetooth adapter at all.
    bool adapterAvailable() const;

signals:
    void deviceFound(const QBluetoothDeviceInfo &device);
    void discoveryStarted();
    void discoveryFinished(const QString &error);
    void setupFinished(bool success, int rfcommChannel, const QString &serialPort, const QString &error, bool staleBond);
    void forgetFinished(bool success, const QString &error);

private:
    void connectBackend();
    void ensureLocalDevice();
    void clearServiceDiscovery();
    void beginServiceDiscovery();
    void failSetup(const QString &error);
    void finishSetup(bool success, int rfcommChannel, const QString &serialPort, const QString &error, bool staleBond);
    void finishServiceDiscovery(const QString &error);
    void pairingFinished(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing pairing);
    void pairingError(QBluetoothLocalDevice::Error error);
    void serviceFound(const QBluetoothServiceInfo &info);
    void discoveryError(QBluetoothDeviceDiscoveryAgent::Error error);
    void discoveryEnded();

    BluetoothBackend *m_backend = nullptr;
    // A discovery run exists from its start until the next start, stop or pairing.
    bool m_discoveryAgent = false;
    // A service lookup exists from its start until the setup ends.
    bool m_serviceDiscoveryAgent = false;
    bool m_localDevice = false;
    QBluetoothAddress m_address;
    QTimer m_serviceTimer;
    Operation m_operation = Operation::Idle;
    bool m_serviceResolved = false;
    bool m_discoveryFinishedEmitted = false;
};

} // namespace QOrvaneBluetooth

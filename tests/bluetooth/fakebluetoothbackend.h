#pragma once

#include "bluetoothbackend.h"

#include <QMap>
#include <QList>
#include <QPair>

// A scripted adapter: devices a discovery finds, pairing answers, the service records of each device,
// errors and lookups that never end. Scripted answers come on the next turn of the event loop, as the
// platform's do; the emit functions let a test answer by hand. Late answers of a stopped run are dropped.
class FakeBluetoothBackend : public QOrvaneBluetooth::BluetoothBackend
{
    Q_OBJECT
public:
    explicit FakeBluetoothBackend(QObject *parent = nullptr);

    // The script.
    bool adapter = true;
    QBluetoothLocalDevice::HostMode mode = QBluetoothLocalDevice::HostConnectable;
    QMap<QBluetoothAddress, QBluetoothLocalDevice::Pairing> pairing;
    // Answer given to a pairing request for the address; none: the test answers.
    QMap<QBluetoothAddress, QBluetoothLocalDevice::Pairing> pairingAnswers;
    QList<QBluetoothDeviceInfo> devices;
    bool discoveryEnds = true;
    QMap<QBluetoothAddress, QList<QBluetoothServiceInfo>> services;
    // Lookups of these addresses report their records but never finish.
    QList<QBluetoothAddress> stalledLookups;
    QString errorText;

    // What was asked.
    int powerOnCalls = 0;
    int discoveryStarts = 0;
    int discoveryStops = 0;
    QList<QPair<QBluetoothAddress, QBluetoothLocalDevice::Pairing>> pairingRequests;
    struct Lookup
    {
        QBluetoothAddress address;
        QBluetoothUuid filter;
        QBluetoothServiceDiscoveryAgent::DiscoveryMode mode;
    };
    QList<Lookup> lookups;
    int lookupStops = 0;
    bool lookupActive() const { return m_lookupRun != 0; }

    bool adapterAvailable() const override { return adapter; }
    QBluetoothLocalDevice::HostMode hostMode() override { return mode; }
    void powerOn() override;
    QBluetoothLocalDevice::Pairing pairingStatus(const QBluetoothAddress &address) override;
    void requestPairing(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing wanted) override;
    void startDeviceDiscovery() override;
    void stopDeviceDiscovery() override;
    bool deviceDiscoveryActive() const override { return m_discoveryRun != 0 && m_discoveryActive; }
    QString deviceDiscoveryErrorString() const override { return errorText; }
    void startServiceDiscovery(const QBluetoothAddress &address, const QBluetoothUuid &filter,
                               QBluetoothServiceDiscoveryAgent::DiscoveryMode mode) override;
    void stopServiceDiscovery() override;
    QString serviceDiscoveryErrorString() const override { return errorText; }

    // By hand, within the current runs.
    void emitDevice(const QBluetoothDeviceInfo &device);
    void finishDiscovery();
    void failDiscovery(QBluetoothDeviceDiscoveryAgent::Error error, const QString &text);
    void answerPairing(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing answer);
    void failPairing(QBluetoothLocalDevice::Error error);
    void emitService(const QBluetoothServiceInfo &service);
    void finishLookup();
    void failLookup(const QString &text);

    static QBluetoothServiceInfo serialService(int channel);
    static QBluetoothServiceInfo service(QBluetoothServiceInfo::Protocol protocol, const QBluetoothUuid &uuid, int channel);
    static QBluetoothDeviceInfo device(const QString &address, const QString &name);

private:
    int m_nextRun = 0;
    int m_discoveryRun = 0;
    bool m_discoveryActive = false;
    int m_lookupRun = 0;
};

/*
 * Turns backend signals into the state a QML page shows, and takes one device from pairing to a
 * list of service UUIDs. A scan empties the device list, starts the backend's discovery and
 * refills the list as devices arrive, until a finish, cancel or error ends it. Pairing stops the
 * scan, stores the address and goes on to getUUID once the device is paired. A timer, not the
 * backend's finished signal, then decides when the collected UUIDs are read and whether to look
 * again.
 */
#include "bluetoothscanner.h"

#include "bluetoothbackend.h"

#include <QMetaEnum>
#include <QTimer>

namespace QOrvaneBluetooth {

BluetoothScanner::BluetoothScanner()
    : BluetoothScanner(nullptr)
{
}

BluetoothScanner::BluetoothScanner(BluetoothBackend *backend)
    : QObject(nullptr)
    , m_backend(backend ? backend : BluetoothBackend::create(nullptr))
{
    // The scanner takes ownership of a backend passed in as well as of one it created, so the
    // caller must not delete it.
    m_backend->setParent(this);
    connect(m_backend, &BluetoothBackend::hostModeChanged, this, &BluetoothScanner::hostStatusChanged);
    connect(m_backend, &BluetoothBackend::deviceDiscovered, this, &BluetoothScanner::foundDevice);
    connect(m_backend, &BluetoothBackend::deviceDiscoveryError, this, &BluetoothScanner::deviceScanError);
    connect(m_backend, &BluetoothBackend::deviceDiscoveryFinished, this, &BluetoothScanner::deviceScanFinished);
    connect(m_backend, &BluetoothBackend::deviceDiscoveryCanceled, this, &BluetoothScanner::deviceScanFinished);
    connect(m_backend, &BluetoothBackend::pairingFinished, this, [this](const QBluetoothAddress &address,
                                                                        QBluetoothLocalDevice::Pairing pairing) {
        if (m_pairingConnected)
            pairingFinished(address, pairing);
    });
    connect(m_backend, &BluetoothBackend::serviceDiscovered, this, [this](const QBluetoothServiceInfo &info) {
        if (m_serviceConnected)
            serviceDiscovered(info);
    });
    init();
}

BluetoothScanner::~BluetoothScanner()
{
    // The backend is a child and is deleted only by the QObject destructor, after this class's
    // members are gone. Disconnecting first keeps a late signal from reaching them.
    m_backend->disconnect(this);
    qDeleteAll(m_bluetoothDevices);
    m_bluetoothDevices.clear();
}

bool BluetoothScanner::init()
{
    if (!m_backend->adapterAvailable()) {
        m_bluetoothAvaible = false;
        emit bluetoothAvaibleChanged();
        return false;
    }
    m_bluetoothAvaible = true;
    m_initialised = true;
    m_bluetoothEnabled = m_backend->hostMode() != QBluetoothLocalDevice::HostPoweredOff;
    emit bluetoothEnabledChanged();
    return true;
}

void BluetoothScanner::hostStatusChanged(QBluetoothLocalDevice::HostMode state)
{
    m_bluetoothEnabled = state != QBluetoothLocalDevice::HostPoweredOff;
    emit bluetoothEnabledChanged();
}

void BluetoothScanner::powerON()
{
    // Without a known adapter init runs again, so an adapter plugged in after construction is
    // picked up here.
    if (!m_bluetoothAvaible && !init())
        return;
    m_backend->powerOn();
}

void BluetoothScanner::clearDevices()
{
    qDeleteAll(m_bluetoothDevices);
    m_bluetoothDevices.clear();
    emit bluetoothDevicesChanged();
}

void BluetoothScanner::startDeviceDiscovery()
{
    if (!m_bluetoothEnabled)
        powerON();
    // Still false when powerON found no adapter either, and then the old list is left as it was.
    if (!m_initialised)
        return;
    clearDevices();
    // While a scan runs, a second call only empties the list and lets the running discovery fill
    // it again.
    if (!m_bluetoothScanState)
        m_backend->startDeviceDiscovery();
    // The state is read back from the backend rather than assumed, because a start can fail at
    // once.
    m_bluetoothScanState = m_backend->deviceDiscoveryActive();
    emit bluetoothScanStateChanged();
}

void BluetoothScanner::stopDeviceDiscovery()
{
    if (!m_initialised)
        return;
    if (m_backend->deviceDiscoveryActive())
        m_backend->stopDeviceDiscovery();
    m_bluetoothScanState = false;
    emit bluetoothScanStateChanged();
}

void BluetoothScanner::foundDevice(const QBluetoothDeviceInfo &info)
{
    if (info.coreConfigurations() == QBluetoothDeviceInfo::UnknownCoreConfiguration)
        return;
    auto *device = new BTDevice(info);
    for (int i = 0; i < m_bluetoothDevices.size(); ++i) {
        // A device reported again replaces its old entry in place, so the order holds and
        // addresses stay unique. With A, B, C listed, a new report of B goes to index 1 and the
        // size stays 3.
        if (m_bluetoothDevices.at(i)->getAddress() == device->getAddress()) {
            delete m_bluetoothDevices.at(i);
            m_bluetoothDevices[i] = device;
            emit bluetoothDevicesChanged();
            return;
        }
    }
    m_bluetoothDevices.append(device);
    emit bluetoothDevicesChanged();
}

void BluetoothScanner::deviceScanFinished()
{
    m_bluetoothScanState = false;
    emit bluetoothScanStateChanged();
    if (!m_bluetoothDevices.isEmpty())
        qInfo("BluetoothScanner Done! Scan Again!");
    else
        qInfo("BluetoothScanner No devices found...");
}

void BluetoothScanner::deviceScanError(QBluetoothDeviceDiscoveryAgent::Error error)
{
    if (error == QBluetoothDeviceDiscoveryAgent::PoweredOffError)
        qInfo("BluetoothScanner::deviceScanError: The Bluetooth adaptor is powered off, power it on before doing discovery.");
    else if (error == QBluetoothDeviceDiscoveryAgent::InputOutputError)
        qInfo("BluetoothScanner::deviceScanError: Writing or reading from the device resulted in an error.");
    else
        qWarning("BluetoothScanner::deviceScanError: Error %s",
                 QMetaEnum::fromType<QBluetoothDeviceDiscoveryAgent::Error>().valueToKey(error));
    m_bluetoothScanState = false;
    emit bluetoothScanStateChanged();
}

void BluetoothScanner::pairDevice(const BTDevice &device)
{
    pairDevice(device.getAddress());
}

void BluetoothScanner::pairDevice(const QString &device)
{
    if (!m_initialised)
        return;
    stopDeviceDiscovery();
    m_address = device;
    m_backend->stopServiceDiscovery();
    const QBluetoothLocalDevice::Pairing status = m_backend->pairingStatus(QBluetoothAddress(m_address));
    // An already paired device needs no pairing request, so the service lookup starts directly.
    if (status == QBluetoothLocalDevice::Paired || status == QBluetoothLocalDevice::AuthorizedPaired) {
        getUUID();
        return;
    }
    m_pairingConnected = true;
    m_backend->requestPairing(QBluetoothAddress(m_address), QBluetoothLocalDevice::Paired);
}

void BluetoothScanner::pairingFinished(const QBluetoothAddress &, QBluetoothLocalDevice::Pairing pairing)
{
    if (pairing == QBluetoothLocalDevice::Paired || pairing == QBluetoothLocalDevice::AuthorizedPaired)
        getUUID();
    else
        m_address.clear();
}

void BluetoothScanner::getUUID()
{
    stopDeviceDiscovery();
    // Each attempt starts from an empty list, so serviceFinished judges only what arrived since
    // this call.
    m_serviceUuids.clear();
    m_serviceConnected = true;
    // Armed before the lookup starts, so serviceFinished runs from the event loop even if the
    // backend reports nothing.
    QTimer::singleShot(5, Qt::PreciseTimer, this, &BluetoothScanner::serviceFinished);
    m_backend->startServiceDiscovery(QBluetoothAddress(m_address), QBluetoothUuid(),
                                     QBluetoothServiceDiscoveryAgent::MinimalDiscovery);
}

void BluetoothScanner::serviceDiscovered(const QBluetoothServiceInfo &serviceInfo)
{
    const QBluetoothUuid uuid = serviceInfo.serviceUuid();
    // Services without a service UUID are skipped, so they cannot make an empty result look like a
    // success.
    if (!uuid.isNull())
        m_serviceUuids.append(uuid);
}

void BluetoothScanner::serviceFinished()
{
    if (!m_serviceUuids.isEmpty()) {
        emit paired(m_address, m_serviceUuids);
        m_retries = 0;
        m_address.clear();
        return;
    }
    ++m_retries;
    // Empty results raise the count to 1, 2 and 3, each starting another lookup; the fourth makes
    // it 4 and gives up. One pairing thus gets at most four lookups.
    if (m_retries <= 3) {
        getUUID();
        return;
    }
    m_retries = 0;
    m_address.clear();
    m_serviceUuids.clear();
    // Failure uses the same signal as success, told apart by an empty address and an empty list.
    emit paired(QString(), QList<QBluetoothUuid>());
}

} // namespace QOrvaneBluetooth

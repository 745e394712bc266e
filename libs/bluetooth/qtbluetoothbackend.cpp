/*
 * Puts Qt Bluetooth behind the BluetoothBackend interface by forwarding calls to Qt objects and
 * relaying their signals as its own. One local device object is made on first use and then kept,
 * while each device discovery or service lookup runs on an agent made at its start and given up at
 * its stop. A start runs the matching stop first, so at most one agent of each kind is current.
 * The stop saves the agent's error text, which stays readable after the agent is gone.
 */
#include "qtbluetoothbackend.h"

namespace QOrvaneBluetooth {

QtBluetoothBackend::QtBluetoothBackend(QObject *parent)
    : BluetoothBackend(parent)
{
}

QtBluetoothBackend::~QtBluetoothBackend() = default;

bool QtBluetoothBackend::adapterAvailable() const
{
    // The static query needs no device object, so asking does not create m_localDevice.
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

QBluetoothLocalDevice *QtBluetoothBackend::localDevice()
{
    // Creation and the connections happen together, so each signal is relayed once however often
    // this is called. The QPointer turns null if the object is deleted, and the next call then
    // builds a new one.
    if (!m_localDevice) {
        m_localDevice = new QBluetoothLocalDevice(this);
        connect(m_localDevice, &QBluetoothLocalDevice::pairingFinished, this, &BluetoothBackend::pairingFinished);
        connect(m_localDevice, &QBluetoothLocalDevice::errorOccurred, this, &BluetoothBackend::pairingError);
        connect(m_localDevice, &QBluetoothLocalDevice::hostModeStateChanged, this, &BluetoothBackend::hostModeChanged);
    }
    return m_localDevice;
}

QBluetoothLocalDevice::HostMode QtBluetoothBackend::hostMode()
{
    // Not const, because the first call may have to create the device object.
    return localDevice()->hostMode();
}

void QtBluetoothBackend::powerOn()
{
    localDevice()->powerOn();
}

QBluetoothLocalDevice::Pairing QtBluetoothBackend::pairingStatus(const QBluetoothAddress &address)
{
    return localDevice()->pairingStatus(address);
}

void QtBluetoothBackend::requestPairing(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing pairing)
{
    // Returns at once; the outcome arrives later as pairingFinished or pairingError.
    localDevice()->requestPairing(address, pairing);
}

void QtBluetoothBackend::startDeviceDiscovery()
{
    stopDeviceDiscovery();
    auto *agent = new QBluetoothDeviceDiscoveryAgent(this);
    m_discoveryAgent = agent;
    connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &BluetoothBackend::deviceDiscovered);
    connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, &BluetoothBackend::deviceDiscoveryError);
    connect(agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &BluetoothBackend::deviceDiscoveryFinished);
    connect(agent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &BluetoothBackend::deviceDiscoveryCanceled);
    // Started only after the connections are in place, so an error raised inside start() is still
    // relayed. ClassicMethod leaves out Low Energy scanning.
    agent->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
}

void QtBluetoothBackend::stopDeviceDiscovery()
{
    QBluetoothDeviceDiscoveryAgent *agent = m_discoveryAgent;
    // Cleared before the agent is stopped, so deviceDiscoveryActive() already answers false while
    // stop() runs.
    m_discoveryAgent = nullptr;
    if (!agent)
        return;
    m_discoveryError = agent->errorString();
    // Disconnecting before stop() keeps the canceled signal of a deliberate stop from being
    // relayed.
    agent->disconnect(this);
    if (agent->isActive())
        agent->stop();
    // Deferred deletion, because this may be running inside a slot called by one of the agent's
    // own signals.
    agent->deleteLater();
}

bool QtBluetoothBackend::deviceDiscoveryActive() const
{
    return m_discoveryAgent && m_discoveryAgent->isActive();
}

QString QtBluetoothBackend::deviceDiscoveryErrorString() const
{
    // Without a current agent this is the text saved by the last stop that had one, and empty
    // before that.
    return m_discoveryAgent ? m_discoveryAgent->errorString() : m_discoveryError;
}

void QtBluetoothBackend::startServiceDiscovery(const QBluetoothAddress &address, const QBluetoothUuid &filter,
                                               QBluetoothServiceDiscoveryAgent::DiscoveryMode mode)
{
    stopServiceDiscovery();
    auto *agent = new QBluetoothServiceDiscoveryAgent(this);
    m_serviceAgent = agent;
    agent->setRemoteAddress(address);
    // A null UUID means no filter, so the lookup is not narrowed to one service.
    if (!filter.isNull())
        agent->setUuidFilter(filter);
    connect(agent, &QBluetoothServiceDiscoveryAgent::serviceDiscovered, this, &BluetoothBackend::serviceDiscovered);
    connect(agent, &QBluetoothServiceDiscoveryAgent::finished, this, &BluetoothBackend::serviceDiscoveryFinished);
    connect(agent, &QBluetoothServiceDiscoveryAgent::canceled, this, &BluetoothBackend::serviceDiscoveryCanceled);
    connect(agent, &QBluetoothServiceDiscoveryAgent::errorOccurred, this, &BluetoothBackend::serviceDiscoveryError);
    agent->start(mode);
}

void QtBluetoothBackend::stopServiceDiscovery()
{
    QBluetoothServiceDiscoveryAgent *agent = m_serviceAgent;
    m_serviceAgent = nullptr;
    if (!agent)
        return;
    m_serviceError = agent->errorString();
    // As with device discovery: the text is saved, the signals are cut, and only then is the agent
    // stopped.
    agent->disconnect(this);
    if (agent->isActive())
        agent->stop();
    agent->deleteLater();
}

QString QtBluetoothBackend::serviceDiscoveryErrorString() const
{
    return m_serviceAgent ? m_serviceAgent->errorString() : m_serviceError;
}

} // namespace QOrvaneBluetooth

/*
 * Runs device discovery and, apart from it, one setup or forget operation at a time. A setup pairs
 * the device if needed, then looks for its serial port service and reports the RFCOMM channel
 * through setupFinished; a forget removes the pairing and reports through forgetFinished. Both
 * share m_operation and m_address, which the backend's answers are checked against, so an answer
 * that no longer fits is dropped. Starting either one cancels a running setup without a signal.
 */
#include "classicserialmanager.h"

#include "bluetoothbackend.h"

#include <QCoreApplication>
#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QPermissions>
#endif

namespace QOrvaneBluetooth {

namespace {

// The Bluetooth base UUID with service class 0x1101, the Serial Port Profile. It serves as the
// lookup filter and again to check each result.
const QBluetoothUuid SerialPortUuid(QStringLiteral("00001101-0000-1000-8000-00805F9B34FB"));

} // namespace

ClassicSerialManager::ClassicSerialManager(QObject *parent)
    : ClassicSerialManager(nullptr, Timing(), parent)
{
}

ClassicSerialManager::ClassicSerialManager(BluetoothBackend *backend, const Timing &timing, QObject *parent)
    : QObject(parent)
    , m_backend(backend ? backend : BluetoothBackend::create(nullptr))
{
    m_backend->setParent(this);
    // One shot per lookup: the timer limits the service search, not the pairing before it, which
    // may wait for the user.
    m_serviceTimer.setSingleShot(true);
    m_serviceTimer.setInterval(timing.serviceLookupMs);
    connect(&m_serviceTimer, &QTimer::timeout, this, [this] {
        if (m_operation == Operation::Setup)
            failSetup(tr("Nu s-a găsit serviciul serial Bluetooth (SPP) în intervalul permis."));
    });
    connectBackend();
}

ClassicSerialManager::~ClassicSerialManager()
{
    // Whatever still runs ends with the manager and answers nothing.
    m_backend->disconnect(this);
    m_operation = Operation::Idle;
}

void ClassicSerialManager::connectBackend()
{
    connect(m_backend, &BluetoothBackend::deviceDiscovered, this, [this](const QBluetoothDeviceInfo &device) {
        if (m_discoveryAgent)
            emit deviceFound(device);
    });
    connect(m_backend, &BluetoothBackend::deviceDiscoveryError, this, &ClassicSerialManager::discoveryError);
    connect(m_backend, &BluetoothBackend::deviceDiscoveryFinished, this, &ClassicSerialManager::discoveryEnded);
    connect(m_backend, &BluetoothBackend::pairingFinished, this, &ClassicSerialManager::pairingFinished);
    connect(m_backend, &BluetoothBackend::pairingError, this, &ClassicSerialManager::pairingError);
    connect(m_backend, &BluetoothBackend::serviceDiscovered, this, &ClassicSerialManager::serviceFound);
    connect(m_backend, &BluetoothBackend::serviceDiscoveryFinished, this, [this] {
        if (m_serviceDiscoveryAgent)
            finishServiceDiscovery(QString());
    });
    // A cancelled lookup counts as one that ended without a match, so a setup still waiting gets
    // its answer.
    connect(m_backend, &BluetoothBackend::serviceDiscoveryCanceled, this, [this] {
        if (m_serviceDiscoveryAgent)
            finishServiceDiscovery(QString());
    });
    connect(m_backend, &BluetoothBackend::serviceDiscoveryError, this, [this](QBluetoothServiceDiscoveryAgent::Error) {
        if (m_serviceDiscoveryAgent)
            finishServiceDiscovery(m_backend->serviceDiscoveryErrorString());
    });
}

bool ClassicSerialManager::adapterAvailable() const
{
    return m_backend->adapterAvailable();
}

void ClassicSerialManager::startDiscovery()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QBluetoothPermission permission;
    permission.setCommunicationModes(QBluetoothPermission::Access);
    switch (qApp->checkPermission(permission)) {
    case Qt::PermissionStatus::Undetermined:
        // The answer calls this method again, which then takes the granted or denied branch.
        // Nothing has been emitted or started so far.
        qApp->requestPermission(permission, this, [this](const QPermission &) { startDiscovery(); });
        return;
    case Qt::PermissionStatus::Denied:
        // A refusal ends the request without discoveryStarted, so a listener must accept
        // discoveryFinished on its own.
        emit discoveryFinished(tr("Accesul Bluetooth nu este permis pentru această aplicație."));
        return;
    case Qt::PermissionStatus::Granted:
        break;
    }
#endif
    stopDiscovery();
    m_discoveryFinishedEmitted = false;
    // Set before the backend starts, because the handlers ignore results without it and a backend
    // may report from inside the start call.
    m_discoveryAgent = true;
    emit discoveryStarted();
    m_backend->startDeviceDiscovery();
}

void ClassicSerialManager::discoveryError(QBluetoothDeviceDiscoveryAgent::Error error)
{
    if (!m_discoveryAgent || m_discoveryFinishedEmitted || error == QBluetoothDeviceDiscoveryAgent::NoError)
        return;
    // Marks the run as answered, so a finished signal that follows the error does not emit
    // discoveryFinished a second time.
    m_discoveryFinishedEmitted = true;
    const QString text = m_backend->deviceDiscoveryErrorString();
    emit discoveryFinished(text.isEmpty() ? tr("Căutarea dispozitivelor Bluetooth a eșuat.") : text);
}

void ClassicSerialManager::discoveryEnded()
{
    if (!m_discoveryAgent || m_discoveryFinishedEmitted)
        return;
    m_discoveryFinishedEmitted = true;
    emit discoveryFinished(QString());
}

void ClassicSerialManager::stopDiscovery()
{
    if (!m_discoveryAgent)
        return;
    // Cleared before the backend is told to stop, so a signal sent during the stop is ignored. A
    // stopped run therefore emits no discoveryFinished.
    m_discoveryAgent = false;
    m_backend->stopDeviceDiscovery();
}

void ClassicSerialManager::ensureLocalDevice()
{
    // The adapter is checked, and powered on if it was off, only on the first call in this
    // manager's life.
    if (m_localDevice)
        return;
    m_localDevice = true;
    if (m_backend->hostMode() == QBluetoothLocalDevice::HostPoweredOff)
        m_backend->powerOn();
}

void ClassicSerialManager::pairDevice(const QBluetoothAddress &address)
{
    // Checked before anything is cancelled, so a null address leaves a running setup untouched.
    if (address.isNull()) {
        emit setupFinished(false, 0, QString(), tr("Adresa Bluetooth este invalidă."), false);
        return;
    }
    cancelSetup();
    stopDiscovery();
    // Operation and address must be in place before the pairing request, since pairingFinished
    // drops answers that do not match them.
    m_operation = Operation::Setup;
    m_address = address;
    ensureLocalDevice();
    const QBluetoothLocalDevice::Pairing status = m_backend->pairingStatus(address);
    // Paired and AuthorizedPaired both skip the request and enter the handler a real pairing
    // answer would reach.
    if (status != QBluetoothLocalDevice::Unpaired)
        pairingFinished(address, status);
    else
        m_backend->requestPairing(address, QBluetoothLocalDevice::Paired);
}

void ClassicSerialManager::pairingFinished(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing pairing)
{
    // Pairings made elsewhere, or answers for a device replaced meanwhile, end here.
    if (m_operation == Operation::Idle || address != m_address)
        return;
    // During a setup, a repeated paired signal does not restart a lookup that is already running.
    if (m_operation == Operation::Setup) {
        if (pairing == QBluetoothLocalDevice::Unpaired)
            failSetup(tr("Dispozitivul Bluetooth nu a fost asociat."));
        else if (!m_serviceDiscoveryAgent)
            beginServiceDiscovery();
        return;
    }
    // Only a forget is left at this point. It goes idle before emitting, so a listener can start
    // the next operation from its slot.
    m_operation = Operation::Idle;
    if (pairing == QBluetoothLocalDevice::Unpaired)
        emit forgetFinished(true, QString());
    else
        emit forgetFinished(false, tr("Sistemul a păstrat asocierea dispozitivului."));
}

void ClassicSerialManager::pairingError(QBluetoothLocalDevice::Error error)
{
    if (m_operation == Operation::Idle || error == QBluetoothLocalDevice::NoError)
        return;
    if (m_operation == Operation::Setup) {
        failSetup(tr("Asocierea Bluetooth a eșuat."));
        return;
    }
    m_operation = Operation::Idle;
    emit forgetFinished(false, tr("Dispozitivul nu a putut fi eliminat din asocieri."));
}

void ClassicSerialManager::beginServiceDiscovery()
{
    // Ends any earlier lookup first; this also stops the timer, so it has to come before the new
    // start.
    clearServiceDiscovery();
    m_serviceResolved = false;
    m_serviceDiscoveryAgent = true;
    m_serviceTimer.start();
    m_backend->startServiceDiscovery(m_address, SerialPortUuid, QBluetoothServiceDiscoveryAgent::FullDiscovery);
}

void ClassicSerialManager::serviceFound(const QBluetoothServiceInfo &info)
{
    if (!m_serviceDiscoveryAgent || m_operation != Operation::Setup)
        return;
    // The result is a channel number for an RFCOMM socket, so records for other protocols are
    // passed over and the lookup goes on.
    if (info.socketProtocol() != QBluetoothServiceInfo::RfcommProtocol)
        return;
    // A record may carry the serial port UUID as its own service UUID or among its service
    // classes; either is enough.
    const bool matches = info.serviceUuid() == SerialPortUuid || info.serviceClassUuids().contains(SerialPortUuid);
    if (!matches)
        return;
    m_serviceResolved = true;
    // A record without a server channel gives -1, which is reported as 0; channel 3 stays 3.
    finishSetup(true, qMax(0, info.serverChannel()), QString(), QString(), false);
}

void ClassicSerialManager::finishServiceDiscovery(const QString &error)
{
    // Reached when the lookup ends. After a match the setup is already over, so only a lookup
    // without one becomes a failure.
    if (m_operation != Operation::Setup || m_serviceResolved)
        return;
    failSetup(error.isEmpty() ? tr("Dispozitivul nu publică serviciul serial Bluetooth (SPP).") : error);
}

void ClassicSerialManager::failSetup(const QString &error)
{
    finishSetup(false, 0, QString(), error, false);
}

void ClassicSerialManager::finishSetup(bool success, int rfcommChannel, const QString &serialPort, const QString &error,
                                       bool staleBond)
{
    // Timeout, error and match can all arrive for one setup; the first one through takes it to
    // idle and the rest stop here.
    if (m_operation != Operation::Setup)
        return;
    m_operation = Operation::Idle;
    // Cleaned up before emitting, because a listener may start a new setup from its slot and a
    // later cleanup would end that one.
    clearServiceDiscovery();
    emit setupFinished(success, rfcommChannel, serialPort, error, staleBond);
}

void ClassicSerialManager::clearServiceDiscovery()
{
    m_serviceTimer.stop();
    if (!m_serviceDiscoveryAgent)
        return;
    // Cleared before the stop, so a cancel signal from the backend is not taken for the end of a
    // lookup.
    m_serviceDiscoveryAgent = false;
    m_backend->stopServiceDiscovery();
}

void ClassicSerialManager::cancelSetup()
{
    // Going idle first keeps whatever the stop sets off from being reported as a failed setup.
    m_operation = Operation::Idle;
    clearServiceDiscovery();
}

void ClassicSerialManager::forgetDevice(const QBluetoothAddress &address)
{
    if (address.isNull()) {
        emit forgetFinished(false, tr("Adresa Bluetooth este invalidă."));
        return;
    }
    cancelSetup();
    m_operation = Operation::Forget;
    m_address = address;
    ensureLocalDevice();
    if (m_backend->pairingStatus(address) != QBluetoothLocalDevice::Unpaired) {
        // The outcome comes later, through pairingFinished or pairingError.
        m_backend->requestPairing(address, QBluetoothLocalDevice::Unpaired);
        return;
    }
    // A device that was not paired counts as forgotten, and success is emitted before this call
    // returns.
    m_operation = Operation::Idle;
    emit forgetFinished(true, QString());
}

} // namespace QOrvaneBluetooth

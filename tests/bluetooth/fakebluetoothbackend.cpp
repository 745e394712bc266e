/*
 * Plays a Bluetooth adapter from a script, so code that uses the backend can be tested without a
 * radio. A request is recorded at once, and its scripted result is signalled from a zero timer.
 * Discovery and service lookup each keep the number of their current run, with 0 for none, and a
 * timer that finds another number drops its results. Both take their numbers from one rising
 * counter, so an old timer cannot mistake a later run for its own.
 */
#include "fakebluetoothbackend.h"

#include <QTimer>

FakeBluetoothBackend::FakeBluetoothBackend(QObject *parent)
    : BluetoothBackend(parent)
{
}

void FakeBluetoothBackend::powerOn()
{
    ++powerOnCalls;
    mode = QBluetoothLocalDevice::HostConnectable;
}

QBluetoothLocalDevice::Pairing FakeBluetoothBackend::pairingStatus(const QBluetoothAddress &address)
{
    return pairing.value(address, QBluetoothLocalDevice::Unpaired);
}

void FakeBluetoothBackend::requestPairing(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing wanted)
{
    pairingRequests.append({address, wanted});
    // Asking contains first tells a missing answer from a scripted Unpaired, which value would
    // also return by default. Without an entry the test has to answer through answerPairing or
    // failPairing.
    if (!pairingAnswers.contains(address))
        return;
    const QBluetoothLocalDevice::Pairing answer = pairingAnswers.value(address);
    QTimer::singleShot(0, this, [this, address, answer] { answerPairing(address, answer); });
}

void FakeBluetoothBackend::startDeviceDiscovery()
{
    // A new start ends the open run and counts it as a stop. After two starts in a row
    // discoveryStops is 1, and the timer of run 1 finds run 2 and returns.
    stopDeviceDiscovery();
    ++discoveryStarts;
    const int run = ++m_nextRun;
    m_discoveryRun = run;
    m_discoveryActive = true;
    QTimer::singleShot(0, this, [this, run] {
        if (m_discoveryRun != run)
            return;
        for (const QBluetoothDeviceInfo &found : std::as_const(devices)) {
            // Asked again for each device, because a slot of the previous signal may have stopped
            // the run.
            if (m_discoveryRun == run)
                emit deviceDiscovered(found);
        }
        if (discoveryEnds && m_discoveryRun == run)
            finishDiscovery();
    });
}

void FakeBluetoothBackend::stopDeviceDiscovery()
{
    if (m_discoveryRun == 0)
        return;
    ++discoveryStops;
    m_discoveryRun = 0;
    m_discoveryActive = false;
}

void FakeBluetoothBackend::startServiceDiscovery(const QBluetoothAddress &address, const QBluetoothUuid &filter,
                                                 QBluetoothServiceDiscoveryAgent::DiscoveryMode lookupMode)
{
    stopServiceDiscovery();
    lookups.append({address, filter, lookupMode});
    const int run = ++m_nextRun;
    m_lookupRun = run;
    QTimer::singleShot(0, this, [this, run, address] {
        const QList<QBluetoothServiceInfo> records = services.value(address);
        for (const QBluetoothServiceInfo &record : records) {
            if (m_lookupRun == run)
                emit serviceDiscovered(record);
        }
        // A stalled address leaves the run open after its records, until it is stopped or the test
        // calls finishLookup.
        if (m_lookupRun == run && !stalledLookups.contains(address))
            finishLookup();
    });
}

void FakeBluetoothBackend::stopServiceDiscovery()
{
    if (m_lookupRun == 0)
        return;
    ++lookupStops;
    m_lookupRun = 0;
}

void FakeBluetoothBackend::emitDevice(const QBluetoothDeviceInfo &found)
{
    if (m_discoveryRun)
        emit deviceDiscovered(found);
}

void FakeBluetoothBackend::finishDiscovery()
{
    if (!m_discoveryRun)
        return;
    // The run number stays set, so a later stopDeviceDiscovery still counts as a stop and
    // emitDevice still delivers.
    m_discoveryActive = false;
    emit deviceDiscoveryFinished();
}

void FakeBluetoothBackend::failDiscovery(QBluetoothDeviceDiscoveryAgent::Error error, const QString &text)
{
    if (!m_discoveryRun)
        return;
    errorText = text;
    m_discoveryActive = false;
    emit deviceDiscoveryError(error);
}

void FakeBluetoothBackend::answerPairing(const QBluetoothAddress &address, QBluetoothLocalDevice::Pairing answer)
{
    // Stored before the signal, so a slot that asks pairingStatus sees the new answer.
    pairing.insert(address, answer);
    emit pairingFinished(address, answer);
}

void FakeBluetoothBackend::failPairing(QBluetoothLocalDevice::Error error)
{
    emit pairingError(error);
}

void FakeBluetoothBackend::emitService(const QBluetoothServiceInfo &record)
{
    if (m_lookupRun)
        emit serviceDiscovered(record);
}

void FakeBluetoothBackend::finishLookup()
{
    if (!m_lookupRun)
        return;
    // Cleared before the signal, so a slot may start the next lookup: that is not counted as a
    // stop, and the new run number is not overwritten.
    m_lookupRun = 0;
    emit serviceDiscoveryFinished();
}

void FakeBluetoothBackend::failLookup(const QString &text)
{
    if (!m_lookupRun)
        return;
    // Set before the signal, so that slots can read it. Device discovery errors use the same text
    // field.
    errorText = text;
    emit serviceDiscoveryError(QBluetoothServiceDiscoveryAgent::InputOutputError);
}

// The protocol list is a list of lists: RFCOMM with channel 3 gives {L2CAP} and {RFCOMM, 3}. For
// another protocol the channel is ignored. The cast to quint8 keeps 8 bits, so a channel has to
// lie within 0 to 255 to come back unchanged.
QBluetoothServiceInfo FakeBluetoothBackend::service(QBluetoothServiceInfo::Protocol protocol, const QBluetoothUuid &uuid,
                                                    int channel)
{
    QBluetoothServiceInfo info;
    QBluetoothServiceInfo::Sequence classes;
    classes << QVariant::fromValue(uuid);
    info.setAttribute(QBluetoothServiceInfo::ServiceClassIds, classes);
    QBluetoothServiceInfo::Sequence protocols;
    QBluetoothServiceInfo::Sequence l2cap;
    l2cap << QVariant::fromValue(QBluetoothUuid(QBluetoothUuid::ProtocolUuid::L2cap));
    protocols.append(QVariant::fromValue(l2cap));
    if (protocol == QBluetoothServiceInfo::RfcommProtocol) {
        QBluetoothServiceInfo::Sequence rfcomm;
        rfcomm << QVariant::fromValue(QBluetoothUuid(QBluetoothUuid::ProtocolUuid::Rfcomm))
               << QVariant::fromValue(quint8(channel));
        protocols.append(QVariant::fromValue(rfcomm));
    }
    info.setAttribute(QBluetoothServiceInfo::ProtocolDescriptorList, protocols);
    return info;
}

QBluetoothServiceInfo FakeBluetoothBackend::serialService(int channel)
{
    return service(QBluetoothServiceInfo::RfcommProtocol,
                   QBluetoothUuid(QStringLiteral("00001101-0000-1000-8000-00805F9B34FB")), channel);
}

QBluetoothDeviceInfo FakeBluetoothBackend::device(const QString &address, const QString &name)
{
    QBluetoothDeviceInfo info(QBluetoothAddress(address), name, 0x1f00);
    info.setCoreConfigurations(QBluetoothDeviceInfo::BaseRateCoreConfiguration);
    return info;
}

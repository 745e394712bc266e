/*
 * Runs the search for Bluetooth printers and the pairing and forgetting of one device, and writes
 * the outcome into the printer being set up. A search fills a fresh BluetoothModel; the user's
 * choice comes back as a row of that model, is turned into an address and handed to the manager.
 * The manager answers through signals, which are applied to m_bluetoothTargetPrinter and not to
 * whichever printer is edited by then. Refusals and failures are reported through the same finish
 * signals as successes, so a waiting page gets its answer either way.
 */
#include "printerlist.h"

#include "bluetoothmodel.h"
#include "classicserialmanager.h"
#include "printer.h"
#include "printerworker.h"
#include "validation.h"

#include <QBluetoothAddress>
#include <QDebug>

// Bluetooth discovery and pairing of the setup wizard, through the Bluetooth library's classic serial
// manager. Only Datecs printers are offered Bluetooth.

namespace {

constexpr int DatecsFamily = 1;

// Gives the uuid as 36 characters, without the two braces that QUuid adds by default. Both places
// that store the service uuid use this function, so the stored text has one form.
QString serialPortUuidText()
{
    return DatecsSerialPortUuid.toString(QUuid::WithoutBraces).toLower();
}

} // namespace

void Printers::createBluetoothManager()
{
    m_bluetoothManager = new QOrvaneBluetooth::ClassicSerialManager(this);
    using Manager = QOrvaneBluetooth::ClassicSerialManager;
    connect(m_bluetoothManager, &Manager::deviceFound, this, [this](const QBluetoothDeviceInfo &device) {
        qInfo() << "[TQ] Bluetooth device discovered" << device.name() << device.address().toString();
        // Goes through the slot and not straight to the model, because the slot holds back devices
        // that are already in use.
        addBluetoothDevice(device);
    });
    connect(m_bluetoothManager, &Manager::discoveryStarted, this, &Printers::bluetoothDiscoveryStarted);
    connect(m_bluetoothManager, &Manager::discoveryFinished, this, &Printers::bluetoothDiscoveryFinished);
    connect(m_bluetoothManager, &Manager::setupFinished, this,
            [this](bool success, int rfcommChannel, const QString &serialPort, const QString &error, bool) {
                if (!success) {
                    finishBluetoothSetupWithError(error);
                    return;
                }
                Printer *target = m_bluetoothTargetPrinter;
                if (!target)
                    return;
                // The connection data is stored before the finish signal is emitted, so a listener
                // that starts a connection test at once finds the channel and the port in place.
                target->setBluetoothUuid(serialPortUuidText());
                target->setBluetoothPort(rfcommChannel);
                target->setBluetoothSerialPort(serialPort);
                target->setBluetoothPairValidated(true);
                target->setPrinterBusy(false);
                m_bluetoothSetupActive = false;
                emit bluetoothSetupFinished(true, serialPort.isEmpty()
                                                      ? tr("Imprimanta Bluetooth este asociată și pregătită pentru verificare.")
                                                      : tr("Imprimanta Bluetooth este asociată și serviciul serial a fost identificat."));
            });
    connect(m_bluetoothManager, &Manager::forgetFinished, this, [this](bool success, const QString &error) {
        finishBluetoothForget(success, success ? tr("Asocierea Bluetooth a fost eliminată.") : error);
    });
}

Printer *Printers::bluetoothTargetPrinter() const
{
    return m_bluetoothTargetPrinter;
}

void Printers::startBluetoothDiscoveryAgent()
{
    Printer *edited = editedPrinter();
    if (!edited || edited->fiscalPrinterType() != DatecsFamily) {
        qWarning() << "[TQ] Bluetooth discovery ignored for unsupported printer type";
        // Drops the results of an earlier search, so devices found for another printer type do not
        // stay selectable.
        stopBluetoothDiscoveryAgent();
        emit bluetoothDiscoveryFinished(tr("Căutarea Bluetooth este disponibilă doar pentru imprimantele Datecs."));
        return;
    }
    if (!m_bluetoothManager->adapterAvailable()) {
        stopBluetoothDiscoveryAgent();
        emit bluetoothDiscoveryFinished(tr("Nu este disponibil niciun adaptor Bluetooth. Conectați unul la sistemul Linux sau "
                                           "transmiteți-l către mașina virtuală, apoi reluați căutarea."));
        return;
    }
    // The old search ends before the model is exchanged, so the new list starts with results of
    // the new search.
    m_bluetoothManager->stopDiscovery();
    if (m_bluetoothModel)
        m_bluetoothModel->deleteLater();
    auto *model = new BluetoothModel(this);
    m_bluetoothModel = model;
    // Announced before the search starts, so a view is already attached when the first device is
    // added.
    emit bluetoothModelReady(model);
    m_bluetoothManager->startDiscovery();
}

void Printers::stopBluetoothDiscoveryAgent()
{
    m_bluetoothManager->stopDiscovery();
    if (m_bluetoothModel) {
        m_bluetoothModel->deleteLater();
        // deleteLater() leaves the object alive until control returns to the event loop, and a
        // QPointer turns null only on real deletion. Clearing it here makes a device that is
        // reported late find no model.
        m_bluetoothModel = nullptr;
    }
}

void Printers::addBluetoothDevice(QBluetoothDeviceInfo _bluetoothDevice)
{
    Printer *edited = editedPrinter();
    auto *model = qobject_cast<BluetoothModel *>(m_bluetoothModel.data());
    if (!edited || !model)
        return;
    // Addresses are compared as text. This works because assignBluetoothDevice() stores the result
    // of the same toString() call.
    const QString address = _bluetoothDevice.address().toString();
    Printer *current = currentPrinter();
    if (current && current->index() == 0) {
        // A device another printer already uses is not offered to a new one.
        for (Printer *printer : std::as_const(printers)) {
            if (printer && printer->bluetoothAddress() == address)
                return;
        }
        model->addBluetoothDevice(_bluetoothDevice);
        return;
    }
    // When a saved printer is edited nothing is filtered out, since its own device has to appear
    // in order to be selected again.
    model->addBluetoothDevice(_bluetoothDevice);
    if (address == edited->bluetoothAddress()) {
        // Relies on the model adding at the end: with three devices already listed, the new one is
        // row 3.
        const int row = model->rowCount() - 1;
        model->setCurrentBluetoothIndex(row);
        emit currentBluetoothDeviceDiscovered(row);
    }
}

void Printers::assignBluetoothDevice(int _index)
{
    Printer *edited = editedPrinter();
    auto *model = qobject_cast<BluetoothModel *>(m_bluetoothModel.data());
    if (!edited || !model || _index < 0 || _index >= model->rowCount()) {
        finishBluetoothSetupWithError(tr("Dispozitivul Bluetooth selectat nu mai este disponibil."));
        return;
    }
    const QBluetoothDeviceInfo device = model->device(_index);
    if (!device.isValid() || device.address().isNull()) {
        finishBluetoothSetupWithError(tr("Dispozitivul Bluetooth selectat nu are o adresă validă."));
        return;
    }
    const QString address = device.address().toString();
    // Without this check a second click would reach resetBluetoothConnection() below and cancel
    // the pairing that is under way. All the conditions are needed: another device, another
    // printer or a finished attempt must start a new pairing.
    if (m_bluetoothTargetPrinter && m_bluetoothTargetPrinter == edited && address == m_pendingBluetoothAddress
        && m_bluetoothSetupActive) {
        qInfo() << "[TQ] Ignoring duplicate Bluetooth pairing request" << address;
        return;
    }
    model->setCurrentBluetoothIndex(_index);
    m_bluetoothManager->stopDiscovery();
    // Has to come before the three assignments below, because it clears m_bluetoothSetupActive. It
    // also removes the channel and port of the former device, which would not fit the new one.
    resetBluetoothConnection();

    // Set before the manager is called: it may answer before pairDevice returns.
    m_bluetoothTargetPrinter = edited;
    m_pendingBluetoothAddress = address;
    m_bluetoothSetupActive = true;
    edited->setBluetoothAddress(address);
    edited->setBluetoothUuid(serialPortUuidText());
    qInfo() << "[TQ] Preparing Datecs Bluetooth device" << device.name() << address;
    m_bluetoothManager->pairDevice(device.address());
}

void Printers::finishBluetoothSetupWithError(QString message)
{
    m_bluetoothSetupActive = false;
    m_bluetoothManager->cancelSetup();
    if (Printer *target = m_bluetoothTargetPrinter) {
        target->setBluetoothPairValidated(false);
        target->setBluetoothConnectionValidated(false);
        target->setPrinterBusy(false);
    }
    Validation *validation = Validation::GetInstance();
    validation->setHasError(true);
    // The message goes to the shared validation state as well as into the signal, so the setup
    // checks and the Bluetooth page both learn of it.
    validation->addError(message, QString());
    emit bluetoothSetupFinished(false, message);
}

void Printers::forgetBluetoothDevice(int _index)
{
    Printer *edited = editedPrinter();
    auto *model = qobject_cast<BluetoothModel *>(m_bluetoothModel.data());
    if (!edited || !model || _index < 0 || _index >= model->rowCount()) {
        // Emits the signal directly instead of calling finishBluetoothForget(), which would change
        // the busy state of a printer that this request has not touched.
        emit bluetoothForgetFinished(false, tr("Dispozitivul Bluetooth selectat nu mai este disponibil."));
        return;
    }
    const QBluetoothDeviceInfo device = model->device(_index);
    if (!device.isValid() || device.address().isNull()) {
        emit bluetoothForgetFinished(false, tr("Dispozitivul Bluetooth selectat nu are o adresă validă."));
        return;
    }
    m_bluetoothTargetPrinter = edited;
    m_pendingBluetoothAddress = device.address().toString();
    // Set before the manager is called: if the answer came before forgetDevice() returned, setting
    // it afterwards would leave the printer busy for good.
    edited->setPrinterBusy(true);
    m_bluetoothManager->forgetDevice(device.address());
}

void Printers::finishBluetoothForget(bool success, QString message)
{
    if (Printer *target = m_bluetoothTargetPrinter) {
        target->setPrinterBusy(false);
        // A failed attempt only ends the busy state; address, channel and connection stay, since
        // the device may still be paired.
        if (success) {
            target->setBluetoothAddress(QString());
            target->setBluetoothUuid(QString());
            target->setBluetoothSerialPort(QString());
            target->setBluetoothPort(0);
            target->setBluetoothPairValidated(false);
            target->setBluetoothConnectionValidated(false);
            if (target->fiscalPrinter())
                target->setFiscalPrinter(QPointer<PrinterWorker>());
        }
    }
    // Stands outside the target check, so the selection is cleared even when the printer was
    // deleted meanwhile. Row -1 means no device is selected.
    if (success) {
        if (auto *model = qobject_cast<BluetoothModel *>(m_bluetoothModel.data()))
            model->setCurrentBluetoothIndex(-1);
    }
    emit bluetoothForgetFinished(success, message);
}

void Printers::resetBluetoothConnection()
{
    Printer *edited = editedPrinter();
    if (!edited)
        return;
    m_bluetoothSetupActive = false;
    m_bluetoothManager->cancelSetup();
    // RFCOMM channels are numbered from 1, so 0 stands for no known channel.
    edited->setBluetoothPort(0);
    edited->setBluetoothSerialPort(QString());
    edited->setBluetoothConnectionValidated(false);
    edited->setBluetoothPairValidated(false);
    if (edited->fiscalPrinter())
        edited->setFiscalPrinter(QPointer<PrinterWorker>());
}

void Printers::bluetoothConnectionAttemptStateChanged(QBluetoothSocket::SocketState) {}

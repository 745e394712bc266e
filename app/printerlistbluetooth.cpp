#include "printerlist.h"

#include "printer.h"

// Bluetooth discovery and pairing of the setup wizard. The classic serial manager of the Bluetooth
// library is not wired in yet: discovery ends at once without devices and pairing answers that nothing
// can be paired, so the pages stay usable.

void Printers::createBluetoothManager()
{
    m_bluetoothManager = nullptr;
}

void Printers::startBluetoothDiscoveryAgent()
{
    emit bluetoothDiscoveryStarted();
    emit bluetoothDiscoveryFinished(QString());
}

void Printers::stopBluetoothDiscoveryAgent() {}

void Printers::addBluetoothDevice(QBluetoothDeviceInfo) {}

void Printers::assignBluetoothDevice(int) {}

void Printers::forgetBluetoothDevice(int) {}

void Printers::resetBluetoothConnection()
{
    m_bluetoothSetupActive = false;
    m_pendingBluetoothAddress.clear();
    m_bluetoothTargetPrinter.clear();
    if (Printer *edited = editedPrinter()) {
        edited->setBluetoothPort(0);
        edited->setBluetoothSerialPort(QString());
        edited->setBluetoothConnectionValidated(false);
        edited->setBluetoothPairValidated(false);
    }
}

void Printers::bluetoothConnectionAttemptStateChanged(QBluetoothSocket::SocketState) {}

#include "printerlist.h"

#include "printer.h"
#include "printerworker.h"
#include "settings.h"
#include "usbmodel.h"
#include "validation.h"

const QUuid DatecsSerialPortUuid(QStringLiteral("00001101-0000-1000-8000-00805F9B34FB"));
QHash<int, QString> Printers::m_vendorIdHash = {{2, QStringLiteral("1155")}};
const QStringList Printers::RuntimeRecordKeys = {
    QStringLiteral("hasErrors"), QStringLiteral("errors"), QStringLiteral("hasWarnings"), QStringLiteral("warnings"),
    QStringLiteral("hasInfo"), QStringLiteral("infos"), QStringLiteral("configurationIncomplete"),
    QStringLiteral("configurationErrors"), QStringLiteral("isEdited"), QStringLiteral("isStatusViewed"),
    QStringLiteral("bluetoothConnectionValidated"), QStringLiteral("printerBusy"), QStringLiteral("statusRequestBusy"),
    QStringLiteral("lastFileError"), QStringLiteral("printingFiles"), QStringLiteral("printersPrintingCount")};

Printers::Printers(QObject* parent, bool runtime) : QAbstractListModel(parent), m_runtime(runtime)
{
    m_settings = Settings::GetInstance();
    m_validation = Validation::GetInstance();
}

Printers::~Printers() = default;

int Printers::rowCount(const QModelIndex&) const { return count(); }
QVariant Printers::data(const QModelIndex&, int) const { return {}; }
QHash<int, QByteArray> Printers::roleNames() const { return {}; }
Printer* Printers::currentPrinter() const { return m_currentPrinter; }
Printer* Printers::currentPrinterCopy() const { return m_currentPrinterCopy; }
Printer* Printers::editedPrinter() const { return nullptr; }
bool Printers::canAddNewPrinter() const { return true; }
bool Printers::hasFileConfigurationErrors() const { return false; }
bool Printers::savePrintersSettings() { return true; }
QJsonObject Printers::printerRecord(Printer*, bool*) const { return {}; }
QString Printers::folderNameFor(const QString& name, int) { return name; }
void Printers::validateCurrentPrinterFolder(QString, QString, QString) {}
void Printers::validateListPrintersFolder(QString, QString) {}
bool Printers::ensureFileModeConfiguration(Printer*) { return false; }
bool Printers::requestPrinterStatus(Printer*, QString, bool, bool) { return false; }
void Printers::updateStatusPollInterval() {}
QString Printers::getVendorIdForFiscalPrinterType(int type) const { return m_vendorIdHash.value(type); }
QVariantList Printers::auditPrinterOptions() const { return {}; }
bool Printers::applyRemoteStatus(QString, QStringList, QStringList, QStringList) { return false; }
QVariantList Printers::fileExamples(QString) const { return {}; }
QVariantList Printers::fileExamplesForPrinter(QString) const { return {}; }
QString Printers::fileExampleContent(QString) const { return {}; }
QString Printers::fileExampleContentForPrinter(QString, QString) const { return {}; }
bool Printers::runFileExample(QString, QString) { return false; }
Printer* Printers::getPrinterByListId(int) { return nullptr; }
int Printers::getListIdByPrinterId(int) { return -1; }
PrinterWorker* Printers::getFiscalPrinter(QString) { return nullptr; }
Printer* Printers::getPrinter(QString) { return nullptr; }
QStringList Printers::printerNames() const { return {}; }
void Printers::setCurrentPrinter(Printer*) {}
void Printers::setCurrentPrinter(int) {}
void Printers::printerStartedPrinting() {}
void Printers::printerFinishedPrinting() {}
void Printers::waitFinishPrinting() {}
void Printers::setAppAboutToClose(bool) {}
void Printers::movePrinterByHasError(QString) {}
void Printers::refreshPrinterRow(Printer*) {}
bool Printers::containsPrinter(QString) { return false; }
void Printers::incrementPrintersBusy() {}
void Printers::decrementPrintersBusy() {}
void Printers::setAppInitializing(bool) {}
void Printers::initializePrinters() {}
PrinterWorker* Printers::createFiscalPrinterConnection(Printer*, QString) { return nullptr; }
void Printers::releaseAllSerialConnections() {}
void Printers::resetValidation() {}
bool Printers::validateSetupStep_All() { return false; }
bool Printers::validateSetupStep_General() { return false; }
bool Printers::validateSetupStep_Connection() { return false; }
bool Printers::validateSetupStep_Folders() { return false; }
bool Printers::validateSetupStep_AnswerFiles() { return false; }
bool Printers::validateSetupStep_PaymentMethods() { return false; }
bool Printers::validateSetupStep_Vat() { return false; }
void Printers::preparePrintersForFileMode() {}
Printer* Printers::newPrinter() { return nullptr; }
void Printers::savePrinter() {}
void Printers::deletePrinter(int) {}
void Printers::copyCurrentPrinter(bool) {}
void Printers::setCurrentPrinterCopy(Printer*) {}
void Printers::restoreCurrentPrinter() {}
void Printers::discardCurrentPrinterCopy() {}
void Printers::setMinAvailablePrinterIndex(uint) {}
void Printers::getUSBs() {}
void Printers::receivedUsbModelData(QList<UsbDeviceDescriptor>) {}
void Printers::assignUsbDevice(int) {}
void Printers::startBluetoothDiscoveryAgent() {}
void Printers::stopBluetoothDiscoveryAgent() {}
void Printers::addBluetoothDevice(QBluetoothDeviceInfo) {}
void Printers::assignBluetoothDevice(int) {}
void Printers::forgetBluetoothDevice(int) {}
void Printers::resetBluetoothConnection() {}
void Printers::bluetoothConnectionAttemptStateChanged(QBluetoothSocket::SocketState) {}
void Printers::printReport(int, QString) {}
void Printers::printReportInterval(int, QDate, QDate) {}
void Printers::monetar(bool, QString, QString, QString) {}
bool Printers::printNonFiscalText(QString, int, bool, bool, bool, bool, bool, bool) { return false; }
void Printers::getVatRates(int) {}
bool Printers::getPayMethods(int) { return false; }
void Printers::cancelRecepit() {}
void Printers::closeFiscalReceiptWithCash() {}
void Printers::closeNonFiscalReceipt() {}
void Printers::testConnection(QString) {}
void Printers::testNewPrinterConnection() {}
void Printers::testCopyPrinterConnection() {}
void Printers::createTemporaryFiscalPrinter() {}
void Printers::destroyTemporaryFiscalPrinter() {}
void Printers::resetTemporaryFiscalPrinter() {}
void Printers::tryPrintTestReceiptOnUSB(int) {}
void Printers::tryPrintTestReceiptOnBluetooth(int) {}
void Printers::setLogoToProcessPath(QString) {}
void Printers::setLogoMaxWidth(int) {}
void Printers::setLogoMaxHeight(int) {}
void Printers::setLogoAlignment(int) {}
void Printers::setLogoGreyscaleBeforeMono(bool) {}
void Printers::setLogoGreyscaleThreshold(int) {}
void Printers::setLogoRemoveBordersAndFill(bool) {}
void Printers::setLogoScale(float) {}
void Printers::setLogoBottomPadding(int) {}
void Printers::setLogoMaxBottomPadding(int) {}
void Printers::processLogo(QString) {}
void Printers::uploadLogo() {}
void Printers::resetLogoProcessingParameters() {}
void Printers::saveVatRates() {}
void Printers::savePayMethods() {}
void Printers::syncEditedPrinterPayMethods() {}
bool Printers::acknowledgeCurrentPrinterLastFileError(QString) { return false; }
void Printers::ensurePrinterHeartbeat(Printer*) {}
void Printers::getAllPrintersStatus(QSet<QString>) {}
void Printers::checkCurrentPrinterStatus() {}
void Printers::TryReconnectAll() {}
void Printers::onCommunicationTypeChanged(QString, quint16) {}
void Printers::connectPrinter(Printer*, bool) {}
void Printers::applyStoredRecord(Printer*, const QJsonObject&, bool*) {}
void Printers::reportValidation(const QString&) {}
void Printers::reportRefusal(const QString&) {}
Printer* Printers::editedPrinterForStep(bool) { return nullptr; }
bool Printers::printerHasLiveWorker(Printer*) const { return false; }
int Printers::queueUiOperation(Printer*, int, int, const QString&, std::function<void(PrinterWorker*, int)>) { return 0; }
void Printers::addImageError() {}
void Printers::heartbeatTick(Printer*) {}
void Printers::chooseHeartbeatInterval(Printer*, QTimer*) {}

#include "printer.h"

#include "apppaths.h"
#include "auditservice.h"
#include "orderformats.h"
#include "printerworker.h"
#include "validation.h"

#include <QDateTime>
#include <QDebug>
#include <QFileSystemWatcher>
#include <QUuid>

using QOrvaneFiscalPrinter::FPCommunicationStatus;
using QOrvaneFiscalPrinter::PayMethods;
using QOrvaneFiscalPrinter::Vats;

namespace {

PrinterTimings& processTimings()
{
    static PrinterTimings timings;
    return timings;
}

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

template <typename T>
bool assign(Printer* printer, T& field, const T& value, void (Printer::*changed)())
{
    if (field == value)
        return false;
    field = value;
    emit(printer->*changed)();
    return true;
}

} // namespace

QString printerOperationTypeWord(PrinterOperationType type)
{
    switch (type) {
    case PrinterOperationType::Status:
        return QStringLiteral("status");
    case PrinterOperationType::Print:
        return QStringLiteral("print");
    case PrinterOperationType::Report:
        return QStringLiteral("report");
    case PrinterOperationType::Monetar:
        return QStringLiteral("monetar");
    case PrinterOperationType::VatRates:
        return QStringLiteral("vat-rates");
    case PrinterOperationType::PayMethods:
        return QStringLiteral("pay-methods");
    case PrinterOperationType::Test:
        return QStringLiteral("test");
    case PrinterOperationType::Maintenance:
        return QStringLiteral("maintenance");
    }
    return QStringLiteral("unknown");
}

QString printerOperationOriginWord(PrinterOperationOrigin origin)
{
    switch (origin) {
    case PrinterOperationOrigin::Background:
        return QStringLiteral("background");
    case PrinterOperationOrigin::Ui:
        return QStringLiteral("ui");
    case PrinterOperationOrigin::File:
        return QStringLiteral("file");
    case PrinterOperationOrigin::Http:
        return QStringLiteral("http");
    case PrinterOperationOrigin::Setup:
        return QStringLiteral("setup");
    }
    return QStringLiteral("unknown");
}

Printer::Printer(QObject* parent)
    : QObject(parent), m_timings(processTimings()), m_fileSystem(std::make_shared<PrinterFileSystem>()),
      m_uuid(newUuidText()), m_vats(new Vats()), m_payMethods(new PayMethods())
{
    initializeOperationCoordinator();
    m_quietTimer = new QTimer(this);
    m_quietTimer->setSingleShot(true);
    m_quietTimer->setInterval(m_timings.quietTimeMs);
    connect(m_quietTimer, &QTimer::timeout, this, &Printer::filesReadyToProcess, Qt::QueuedConnection);
}

Printer::~Printer() = default;

void Printer::setTimings(const PrinterTimings& timings)
{
    m_timings = timings;
    if (m_quietTimer)
        m_quietTimer->setInterval(m_timings.quietTimeMs);
}

void Printer::setDefaultTimings(const PrinterTimings& timings)
{
    processTimings() = timings;
}

PrinterTimings Printer::defaultTimings()
{
    return processTimings();
}

void Printer::setFileSystem(std::shared_ptr<PrinterFileSystem> fileSystem)
{
    m_fileSystem = fileSystem ? std::move(fileSystem) : std::make_shared<PrinterFileSystem>();
}

void Printer::setIndex(int value) { assign(this, m_index, value, &Printer::indexChanged); }

void Printer::setUuid(QString value)
{
    value = value.trimmed();
    if (value.isEmpty())
        value = newUuidText();
    assign(this, m_uuid, value, &Printer::uuidChanged);
}

void Printer::setName(QString value) { assign(this, m_name, value, &Printer::nameChanged); }
void Printer::setIssueOrderDirectory(QString value)
{
    assign(this, m_issueOrderDirectory, value, &Printer::issueOrderDirectoryChanged);
}
void Printer::setErrOrderDirectory(QString value)
{
    assign(this, m_errOrderDirectory, value, &Printer::errOrderDirectoryChanged);
}
void Printer::setAnafDirectory(QString value) { assign(this, m_anafDirectory, value, &Printer::anafDirectoryChanged); }
void Printer::setAnswerFile(QString value) { assign(this, m_answerFile, value, &Printer::answerFileChanged); }
void Printer::setWriteErrInDifferentFile(bool value)
{
    assign(this, m_writeErrInDifferentFile, value, &Printer::writeErrInDifferentFileChanged);
}
void Printer::setAddFileNameToErrorMessage(bool value)
{
    assign(this, m_addFileNameToErrorMessage, value, &Printer::addFileNameToErrorMessageChanged);
}
void Printer::setErrFile(QString value) { assign(this, m_errFile, value, &Printer::errFileChanged); }
void Printer::setAddDateTimeToMovedFiles(bool value)
{
    assign(this, m_addDateTimeToMovedFiles, value, &Printer::addDateTimeToMovedFilesChanged);
}

void Printer::setPrintOrdersAtStartUp(bool value)
{
    if (m_printOrdersAtStartUp == value && m_printAtStartup == value)
        return;
    const bool oldChanged = m_printOrdersAtStartUp != value;
    const bool newChanged = m_printAtStartup != value;
    m_printOrdersAtStartUp = value;
    m_printAtStartup = value;
    if (oldChanged)
        emit printOrdersAtStartUpChanged();
    if (newChanged)
        emit printAtStartupChanged();
}

void Printer::setPrintAtStartup(bool value)
{
    if (m_printOrdersAtStartUp == value && m_printAtStartup == value)
        return;
    const bool oldChanged = m_printOrdersAtStartUp != value;
    const bool newChanged = m_printAtStartup != value;
    m_printOrdersAtStartUp = value;
    m_printAtStartup = value;
    if (newChanged)
        emit printAtStartupChanged();
    if (oldChanged)
        emit printOrdersAtStartUpChanged();
}

void Printer::setFillPayDifferenceWithCash(bool value)
{
    assign(this, m_fillPayDifferenceWithCash, value, &Printer::fillPayDifferenceWithCashChanged);
}
void Printer::setFiscalPrinterType(int value)
{
    assign(this, m_fiscalPrinterType, value, &Printer::fiscalPrinterTypeChanged);
}

void Printer::setConnectionType(int value)
{
    if (m_connectionType == value)
        return;
    m_connectionType = value;
    const auto clearBluetooth = [this](bool flags) {
        setBluetoothAddress(QString());
        setBluetoothUuid(QString());
        setBluetoothPort(0);
        setBluetoothSerialPort(QString());
        if (flags) {
            setBluetoothConnectionValidated(false);
            setBluetoothPairValidated(false);
        }
    };
    switch (value) {
    case 1:
        setIp(QString());
        setUsbPath(QString());
        clearBluetooth(true);
        break;
    case 2:
        setUsbPath(QString());
        clearBluetooth(true);
        break;
    case 3:
        setIp(QString());
        setUsbPath(QString());
        break;
    case 4:
        setIp(QString());
        clearBluetooth(true);
        break;
    default:
        break;
    }
    emit connectionTypeChanged();
}

void Printer::setUseImplicitPaymentMethod(bool value)
{
    assign(this, m_useImplicitPaymentMethod, value, &Printer::useImplicitPaymentMethodChanged);
}

void Printer::setFileType(QString value)
{
    if (m_fileType == value)
        return;
    m_fileType = value;
    if (value == QLatin1String("json")) {
        setWriteErrInDifferentFile(false);
        setErrFile(QString());
        setAnswerFile(QString(m_answerFile).replace(QStringLiteral(".txt"), QStringLiteral(".json")));
    } else {
        setAnswerFile(QString(m_answerFile).replace(QStringLiteral(".json"), QStringLiteral(".txt")));
    }
    emit fileTypeChanged();
}

void Printer::setFileExtension(QString value) { assign(this, m_fileExtension, value, &Printer::fileExtensionChanged); }
void Printer::setFpOperator(int value) { assign(this, m_fpOperator, value, &Printer::fpOperatorChanged); }
void Printer::setFpPassword(int value) { assign(this, m_fpPassword, value, &Printer::fpPasswordChanged); }
void Printer::setFieldSeparator(QString value) { assign(this, m_fieldSeparator, value, &Printer::fieldSeparatorChanged); }
void Printer::setMaxCharactersPerLine(int value)
{
    assign(this, m_maxCharactersPerLine, value, &Printer::maxCharactersPerLineChanged);
}
void Printer::setSplitNonFiscalText(bool value)
{
    assign(this, m_splitNonFiscalText, value, &Printer::splitNonFiscalTextChanged);
}
void Printer::setVats(Vats* value) { assign(this, m_vats, value, &Printer::vatsChanged); }
void Printer::setPayMethods(PayMethods* value) { assign(this, m_payMethods, value, &Printer::payMethodsChanged); }
void Printer::setAcknowledgedFileResponseFingerprint(QString value)
{
    assign(this, m_acknowledgedFileResponseFingerprint, value, &Printer::acknowledgedFileResponseFingerprintChanged);
}
void Printer::setPaperRecoveryPending(bool value)
{
    assign(this, m_paperRecoveryPending, value, &Printer::paperRecoveryPendingChanged);
}
void Printer::setSerialPortName(QString value) { assign(this, m_serialPortName, value, &Printer::serialPortNameChanged); }
void Printer::setBaudRate(int value) { assign(this, m_baudRate, value, &Printer::baudRateChanged); }
void Printer::setDataBits(int value) { assign(this, m_dataBits, value, &Printer::dataBitsChanged); }
void Printer::setParity(int value) { assign(this, m_parity, value, &Printer::parityChanged); }
void Printer::setStopBits(int value) { assign(this, m_stopBits, value, &Printer::stopBitsChanged); }
void Printer::setIp(QString value) { assign(this, m_ip, value, &Printer::ipChanged); }
void Printer::setPort(int value) { assign(this, m_port, value, &Printer::portChanged); }
void Printer::setLanPassword(QString value) { assign(this, m_lanPassword, value, &Printer::lanPasswordChanged); }
void Printer::setUsbPath(QString value) { assign(this, m_usbPath, value, &Printer::usbPathChanged); }

void Printer::setBluetoothAddress(QString value)
{
    if (m_bluetoothAddress == value)
        return;
    setBluetoothConnectionValidated(false);
    setBluetoothPairValidated(false);
    m_bluetoothAddress = value;
    emit bluetoothAddressChanged();
}

void Printer::setBluetoothUuid(QString value) { assign(this, m_bluetoothUuid, value, &Printer::bluetoothUuidChanged); }
void Printer::setBluetoothPort(int value)
{
    assign(this, m_bluetoothPort, qBound(0, value, 65535), &Printer::bluetoothPortChanged);
}
void Printer::setBluetoothSerialPort(QString value)
{
    assign(this, m_bluetoothSerialPort, value.trimmed(), &Printer::bluetoothSerialPortChanged);
}
void Printer::setBluetoothConnectionValidated(bool value)
{
    assign(this, m_bluetoothConnectionValidated, value, &Printer::bluetoothConnectionValidatedChanged);
}
void Printer::setBluetoothPairValidated(bool value)
{
    assign(this, m_bluetoothPairValidated, value, &Printer::bluetoothPairValidatedChanged);
}

void Printer::unblockSignals() { blockSignals(false); }

int Printer::printerBarcodeType(int requested) const { return m_fiscalPrinterType == 3 ? -1 : requested; }

qint64 Printer::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

// ---- provisional: filled in after the interface is published
void Printer::copyDataFromPrinter(Printer*) {}
void Printer::setFiscalPrinter(QPointer<PrinterWorker> worker) { m_worker = worker; }
int Printer::enqueueOperation(PrinterOperationType, PrinterOperationOrigin, PrinterOperationPriority, const QString&,
                              bool, Action, Completion, Accepted)
{
    return 0;
}
void Printer::startNextOperation() {}
void Printer::completeActiveOperation(const FPCommunicationStatus&) {}
bool Printer::cancelPendingOperation(int) { return false; }
void Printer::setActiveOperationCommand(const QString& command)
{
    m_activeCommand = command;
    if (m_hasActiveOperation)
        m_activeOperation.command = command;
}
bool Printer::isActiveOperationCompletion(int id) const
{
    return m_hasActiveOperation && (id == m_activeOperation.requestId || id == m_dispatchedRequestId);
}
bool Printer::statusPollingAllowed() const { return nowMs() >= m_statusPollingBlockedUntilMs; }
void Printer::blockStatusPollingFor(int ms)
{
    m_statusPollingBlockedUntilMs = qMax(m_statusPollingBlockedUntilMs, nowMs() + qMax(0, ms));
}
bool Printer::hasCriticalOperation() const { return false; }
void Printer::refreshOperationState() {}
QStringList Printer::pendingCommands() const { return {}; }
int Printer::enqueueHttpStatus(Completion, Accepted) { return 0; }
int Printer::enqueueHttpPrint(QByteArray, Completion, Accepted) { return 0; }
int Printer::enqueueFileExample(QByteArray, QString, Completion, Accepted) { return 0; }
bool Printer::httpPayloadRequiresStatusPreflight(const QByteArray&) { return true; }
void Printer::dispatchActivePrintPayload(int) {}
void Printer::printFileData(QTextStream* stream, QString* fileName, int requestId)
{
    sendOrderRequest(parseOrder(*stream, fileName ? *fileName : QString(), orderContext()), requestId);
}
void Printer::printFileData_tallomer(QTextStream* stream, int requestId)
{
    sendOrderRequest(parseTallomerOrder(*stream, orderContext()), requestId);
}
void Printer::printFileData_fprint(QTextStream* stream, int requestId)
{
    sendOrderRequest(parseFPrintOrder(*stream, orderContext()), requestId);
}
void Printer::printFileData_fiscalNet(QTextStream* stream, QString* fileName, int requestId)
{
    sendOrderRequest(parseFiscalNetOrder(*stream, fileName ? *fileName : QString(), orderContext()), requestId);
}
void Printer::printFileData_succesDRV(QTextStream* stream, int requestId)
{
    sendOrderRequest(parseSuccessDrvOrder(*stream, orderContext()), requestId);
}
void Printer::printFileData_json(QTextStream* stream, int requestId)
{
    sendOrderRequest(parseJsonOrder(*stream, orderContext()), requestId);
}
void Printer::sendOrderRequest(const OrderRequest&, int) {}
OrderContext Printer::orderContext() const { return {}; }
bool Printer::completePaymentDifferenceWithCash(FiscalBill*, bool, bool, QList<QString>&) const { return true; }
void Printer::writeResponse(FPCommunicationStatus, bool) {}
void Printer::refreshLastFileError() {}
bool Printer::acknowledgeLastFileError(QString) { return false; }
void Printer::logStatusPollSummaryIfDue() {}
void Printer::setMainDirectory(QString newMainDirectory, bool)
{
    m_mainDirectory = newMainDirectory;
    emit mainDirectoryChanged();
}
void Printer::setDefaultMainDirectory() { setMainDirectory(AppPaths::printersRoot(), false); }
void Printer::setNewOrderDirectory(QString value)
{
    m_newOrderDirectory = value;
    emit newOrderDirectoryChanged();
}
void Printer::setStatus(FPCommunicationStatus) {}
void Printer::setHasErrors(bool value)
{
    if (m_hasErrors == value)
        return;
    m_hasErrors = value;
    emit hasErrorsChanged(m_name);
}
void Printer::setErrors(QStringList value) { assign(this, m_errors, value, &Printer::errorsChanged); }
void Printer::setHasWarnings(bool value) { assign(this, m_hasWarnings, value, &Printer::hasWarningsChanged); }
void Printer::setWarnings(QStringList value) { assign(this, m_warnings, value, &Printer::warningsChanged); }
void Printer::setHasInfo(bool value) { assign(this, m_hasInfo, value, &Printer::hasInfoChanged); }
void Printer::setInfos(QStringList value) { assign(this, m_infos, value, &Printer::infosChanged); }
void Printer::setConfigurationErrors(QStringList value)
{
    assign(this, m_configurationErrors, value, &Printer::configurationErrorsChanged);
}
void Printer::addError(QString) {}
void Printer::setIsEdited(bool value) { assign(this, m_isEdited, value, &Printer::isEditedChanged); }
void Printer::setIsStatusViewed(bool value) { assign(this, m_isStatusViewed, value, &Printer::isStatusViewedChanged); }
void Printer::setShouldEmitGotConnectionResponse(bool value) { m_shouldEmitGotConnectionResponse = value; }
void Printer::setStatusRequestBusy(bool) {}
void Printer::setPrinterBusy(bool) {}
void Printer::setPrintingFiles(bool) {}
void Printer::handleOperationDeadline() {}
void Printer::onPrintDone(FPCommunicationStatus, QString, int) {}
void Printer::onDirectoryChanged(QString) {}
void Printer::filesReadyToProcess() {}
void Printer::processFiles() {}
void Printer::setVatValue(int, QString) {}
void Printer::setPayMethodValue(int, QString) {}
bool Printer::ensureDatecsPaymentMethodDefaults() { return false; }
void Printer::setPremadePayMethods_Partner() {}
void Printer::setPremadeVats_Partner() {}
void Printer::getAllSerialPorts() {}
void Printer::print() {}
void Printer::initializeOperationCoordinator() {}

QJsonObject printerAuditConfig(const Printer*) { return {}; }
QString statusErrorCategory(const FPCommunicationStatus&) { return QStringLiteral("none"); }

/*
 * Runs one fiscal printer: work from the order folder, HTTP, the screen and setup goes into a
 * priority queue, and the worker gets one operation at a time. enqueueOperation fills the queue,
 * startNextOperation runs the front entry's action, and the worker's printDone leads to
 * onPrintDone, which completes the status and passes it to the handler of the command.
 * completeActiveOperation then frees the slot. Folder orders come through the quiet timer,
 * processFiles and print, and writeResponse answers and archives them. m_active is the operation
 * in hand; m_lastOrder is the answered order, which can hold the folder.
 */
#include "printer.h"

#include "apppaths.h"
#include "auditservice.h"
#include "drivertexts.h"
#include "orderformats.h"
#include "orderwritewatch.h"
#include "printerfoldername.h"
#include "printerworker.h"
#include "receiptoutcome.h"
#include "responsejson.h"
#include "serialportscan.h"
#include "validation.h"

#include <QBuffer>
#include <QCollator>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QSet>
#include <QStringDecoder>
#include <QUuid>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>

using QOrvaneFiscalPrinter::FPCommunicationStatus;
using QOrvaneFiscalPrinter::PayMethods;
using QOrvaneFiscalPrinter::Vats;

namespace {

// A function-local static, made on first use, so it exists before the first printer is constructed
// whatever the order in which globals are initialised.
PrinterTimings& processTimings()
{
    static PrinterTimings timings;
    return timings;
}

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Shared body of the plain setters. The field is written before the signal goes out, so a slot
// that calls the getter sees the new value. An equal value sends no signal, which also stops two
// bound properties from setting each other endlessly.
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

// These words go into the operation log and the audit records, so changing one breaks searches
// over older entries. A value outside the enum reads "unknown".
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

// Copies the process-wide timings, so a later setDefaultTimings doesn't reach this printer. The
// tax and payment lists are created empty and without a parent; that is why they are recorded in
// m_ownedLists.
Printer::Printer(QObject* parent)
    : QObject(parent), m_timings(processTimings()), m_fileSystem(std::make_shared<PrinterFileSystem>()),
      m_uuid(newUuidText()), m_vats(new Vats()), m_payMethods(new PayMethods())
{
    m_ownedLists = {m_vats, m_payMethods};
    initializeOperationCoordinator();
    // Running out of time while waiting for paper ends the operation in the same way as its normal
    // deadline.
    m_paperWaitTimer.setSingleShot(true);
    connect(&m_paperWaitTimer, &QTimer::timeout, this, &Printer::expireActiveOperation);
    // Wakes the queue when a background poll at its front was held back by the cool-down after
    // other work.
    m_heldPollTimer.setSingleShot(true);
    connect(&m_heldPollTimer, &QTimer::timeout, this, &Printer::startNextOperation);
    // Goes through onDirectoryChanged instead of scanning at once, so a retry of status files
    // joins a burst of folder changes that is under way.
    m_statusFileRescanTimer.setSingleShot(true);
    connect(&m_statusFileRescanTimer, &QTimer::timeout, this, [this] { onDirectoryChanged(m_newOrderDirectory); });
    m_quietTimer = new QTimer(this);
    m_quietTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early, inside the quiet time.
    m_quietTimer->setTimerType(Qt::PreciseTimer);
    m_quietTimer->setInterval(m_timings.quietTimeMs);
    // Queued, so the scan starts from the event loop and not inside the timer's own timeout.
    connect(m_quietTimer, &QTimer::timeout, this, &Printer::filesReadyToProcess, Qt::QueuedConnection);
}


// The quiet timer is the one timer with a stored interval. The others read m_timings when they are
// started, so a running deadline or paper wait keeps its old length.
void Printer::setTimings(const PrinterTimings& timings)
{
    m_timings = timings;
    if (m_quietTimer)
        m_quietTimer->setInterval(m_timings.quietTimeMs);
}

// Reaches printers constructed after this call; the existing ones keep their own copy until
// setTimings is called on them.
void Printer::setDefaultTimings(const PrinterTimings& timings)
{
    processTimings() = timings;
}

PrinterTimings Printer::defaultTimings()
{
    return processTimings();
}

// Null brings back the standard file system. The journal is given the same object, so order marks,
// answers and moves all go through one implementation, which matters when it is replaced by
// another.
void Printer::setFileSystem(std::shared_ptr<PrinterFileSystem> fileSystem)
{
    m_fileSystem = fileSystem ? std::move(fileSystem) : std::make_shared<PrinterFileSystem>();
    m_journal.setFileSystem(m_fileSystem);
}

void Printer::setIndex(int value) { assign(this, m_index, value, &Printer::indexChanged); }

// A blank value asks for a new identifier, so the uuid can't end up empty. Two calls with a blank
// value give two different identifiers.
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

// Two properties stand for one setting and are kept equal. Both fields are written before the
// first signal, so a slot that reads the other property already finds the new value. Each signal
// depends on its own field, as the two may differ before the call.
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

// The mirror of setPrintOrdersAtStartUp; it differs in announcing its own property first.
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

// Clears the addresses that belong to other kinds of link, so that no old one stays in the
// settings: 1 is serial, 2 network, 3 Bluetooth and 4 USB. Going to 2, for example, keeps the IP
// and clears the USB path and the Bluetooth fields. Code that sets a type and an address together
// has to set the type first. The type signal goes out last, once the fields agree with it.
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

// A json answer carries its errors itself, so that type switches off the separate error file. The
// answer file follows the type: "Fisier Raspuns.txt" becomes "Fisier Raspuns.json" and back. Going
// back to text doesn't bring back the error file settings cleared here.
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

// Both validation marks speak about the old address, so they are taken back before the new one is
// stored and announced.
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
// The value is limited before it is compared: -1 is stored as 0 and 70000 as 65535, and setting
// 70000 twice sends one signal.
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

// Wall-clock milliseconds since the epoch, the same scale as the file modification times that
// unsettledFor compares them with.
qint64 Printer::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }


namespace {

const char* boolWord(bool value)
{
    return value ? "true" : "false";
}

// Codes 2 to 7 are those statusErrorCategory names from "response-crc" to "malformed-response": no
// usable reply arrived. Code 1 stays out because a refusal is still a reply from the device.
bool isCommunicationError(const FPCommunicationStatus& status)
{
    return status.error >= 2 && status.error <= 7;
}

// True when a failed operation may still have printed something: the reply was lost, or paper or
// cover stopped the printer midway. holdForUncertainOutcome keeps the order in the folder on this
// answer, so a code added here also starts holding files.
bool isUncertain(const FPCommunicationStatus& status)
{
    return status.hasErrors && (isCommunicationError(status) || status.error == 11 || status.paperOut ||
                                status.coverOpen);
}

// The first of equal texts keeps its place: a, b, a gives a, b.
QStringList withoutDuplicates(const QStringList& list)
{
    QStringList out;
    for (const QString& entry : list) {
        if (!out.contains(entry))
            out.append(entry);
    }
    return out;
}

// Protected model resets, reached through a derived class name.
struct ModelResetAccess : QAbstractItemModel
{
    // The reset begins and ends in one go because callers use it after the list has been replaced
    // or filled: it makes attached views drop what they have cached and read the model again.
    static void reset(QAbstractItemModel* model)
    {
        if (!model)
            return;
        (model->*static_cast<void (QAbstractItemModel::*)()>(&ModelResetAccess::beginResetModel))();
        (model->*static_cast<void (QAbstractItemModel::*)()>(&ModelResetAccess::endResetModel))();
    }
};

QJsonObject answerObject(const FPCommunicationStatus& status, const QString& printerName)
{
    return ResponseJson(status, printerName).object();
}

// The request id is written as text and a negative one as "0". The operation id is a JSON number
// held in a double, which is exact up to 2 to the power of 53.
QJsonObject numberedAnswer(const FPCommunicationStatus& status, const QString& printerName, quint64 operationId,
                           int requestId)
{
    QJsonObject answer = answerObject(status, printerName);
    answer.insert("requestId", QString::number(qMax(0, requestId)));
    answer.insert("operationId", double(operationId));
    return answer;
}

// Errors outrank warnings, so a status with both counts as "error".
QString resultWord(const FPCommunicationStatus& status)
{
    if (status.hasErrors)
        return QStringLiteral("error");
    if (status.hasWarnings)
        return QStringLiteral("warning");
    return QStringLiteral("success");
}

void auditPrinterOperation(const Printer& printer, const QString& correlationId, quint64 operationId, int requestId,
                           PrinterOperationOrigin origin, PrinterOperationType type, const QString& command,
                           const QString& state, const QString& result, qint64 durationMs,
                           const FPCommunicationStatus* status)
{
    // Background polls repeat for as long as the program runs and would fill the audit with
    // entries that say nothing; a change they find is recorded by auditBackgroundStatusTransition.
    if (type == PrinterOperationType::Status && origin == PrinterOperationOrigin::Background)
        return;
    AuditService* audit = AuditService::instance();
    if (!audit)
        return;
    const QString typeWord = printerOperationTypeWord(type);
    QVariantMap fields{
        {"correlation_id", correlationId},
        {"printer_uuid", printer.uuid()},
        {"printer_name", printer.name()},
        {"operation_id", QVariant::fromValue<quint64>(operationId)},
        {"request_id", requestId},
        {"origin", printerOperationOriginWord(origin)},
        {"category", QStringLiteral("operation")},
        {"action", QStringLiteral("printer.operation.%1").arg(state)},
        {"status", result},
        {"summary", QCoreApplication::translate("Printer", "Operația %1 (%2) pentru %3: %4.")
                        .arg(command, typeWord, printer.name(), state)},
        {"details_json", AuditService::compactJson(QJsonDocument(
                             QJsonObject{{"command", command}, {"type", typeWord}, {"state", state}}))},
        {"duration_ms", QVariant::fromValue<qint64>(durationMs)},
    };
    // Queued, started, cancelled and rejected entries have no result yet and pass null; a finished
    // one carries the whole answer with its numbers.
    if (status)
        fields.insert("response_json", AuditService::compactJson(QJsonDocument(
                                           numberedAnswer(*status, printer.name(), operationId, requestId))));
    audit->record(fields);
}

struct HealthState
{
    QString severity;
    QStringList messages;
};

// Reduces a status to its severity and the texts of that severity, so warnings are left out when
// there are errors. Empty and repeated texts go and the rest is sorted: "b", "a", "a" and "a", "b"
// compare as equal, and a device that lists its faults in another order causes no entry.
HealthState healthOf(bool hasErrors, const QStringList& errors, bool hasWarnings, const QStringList& warnings)
{
    HealthState state;
    state.severity = hasErrors ? QStringLiteral("error")
                               : (hasWarnings ? QStringLiteral("warning") : QStringLiteral("healthy"));
    QStringList source = hasErrors ? errors : (hasWarnings ? warnings : QStringList());
    source.removeAll(QString());
    source.removeDuplicates();
    std::stable_sort(source.begin(), source.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    state.messages = source;
    return state;
}

// The summary is written in the language of the screen, whose texts it compares; the details keep the
// Romanian texts that answers carry.
void auditBackgroundStatusTransition(const Printer& printer, const FPCommunicationStatus& shown,
                                     const FPCommunicationStatus& published, const QStringList& publishedBefore)
{
    AuditService* audit = AuditService::instance();
    if (!audit)
        return;
    // The state before is read from the printer's own lists, so publishResult has to call this
    // before it clears them.
    const HealthState before =
        healthOf(printer.hasErrors(), printer.errors(), printer.hasWarnings(), printer.warnings());
    const HealthState after = healthOf(shown.hasErrors, shown.errors, shown.hasWarnings, shown.warnings);
    // The same severity with the same texts is no transition, and a fault that lasts through many
    // polls gives one entry.
    if (before.severity == after.severity && before.messages == after.messages)
        return;
    const QString joined = after.messages.join(QStringLiteral("; "));
    QString action;
    QString summary;
    // The action depends on where the state came from: reaching healthy is a recovery, leaving
    // healthy is a detected error or warning, and a move between two unhealthy states is a change.
    if (after.severity == QLatin1String("healthy")) {
        action = QStringLiteral("printer.status.recovered");
        summary = QCoreApplication::translate("Printer", "Imprimanta %1 a revenit la starea funcțională.")
                      .arg(printer.name());
    } else if (before.severity == QLatin1String("healthy")) {
        action = after.severity == QLatin1String("error") ? QStringLiteral("printer.status.error-detected")
                                                         : QStringLiteral("printer.status.warning-detected");
        summary = QCoreApplication::translate("Printer", "Monitorizarea a detectat o problemă la imprimanta %1: %2")
                      .arg(printer.name(), joined);
    } else {
        action = QStringLiteral("printer.status.changed");
        summary = QCoreApplication::translate("Printer", "Starea imprimantei %1 s-a modificat: %2")
                      .arg(printer.name(), joined);
    }
    const auto stateJson = [](const QString& severity, const QStringList& messages) {
        return QJsonObject{{"severity", severity}, {"messages", QJsonArray::fromStringList(messages)}};
    };
    const QStringList publishedAfter =
        healthOf(published.hasErrors, published.errors, published.hasWarnings, published.warnings).messages;
    // A transition is an observation and no one's command, so it gets a correlation id of its own
    // instead of the poll's.
    audit->record(QVariantMap{
        {"correlation_id", AuditService::newCorrelationId()},
        {"printer_uuid", printer.uuid()},
        {"printer_name", printer.name()},
        {"origin", QStringLiteral("background")},
        {"category", QStringLiteral("status")},
        {"action", action},
        {"status", after.severity == QLatin1String("healthy") ? QStringLiteral("success") : after.severity},
        {"summary", summary},
        {"details_json", AuditService::compactJson(QJsonDocument(
                             QJsonObject{{"before", stateJson(before.severity, publishedBefore)},
                                         {"after", stateJson(after.severity, publishedAfter)}}))},
    });
}

// Identifies one particular write of the answer file. Path, size and time go in with the content,
// so the same error text written again later gets a new fingerprint and is shown again.
QString fileResponseFingerprint(QFile& file, const QByteArray& content)
{
    const QFileInfo info(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(info.absoluteFilePath().toUtf8());
    // A zero byte separates the parts; without it size 12 with time 3 would hash like size 1 with
    // time 23.
    hash.addData(QByteArray(1, '\0'));
    hash.addData(QByteArray::number(info.size()));
    hash.addData(QByteArray(1, '\0'));
    hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    hash.addData(QByteArray(1, '\0'));
    hash.addData(content);
    return QString::fromLatin1(hash.result().toHex());
}

// Windows-1250 from 0x80 up; the five bytes the code page leaves undefined read as U+FFFD.
constexpr char16_t Windows1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164,
    0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0161, 0x203A,
    0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9,
    0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139,
    0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1,
    0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD,
    0x0163, 0x02D9,
};

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    // The conversion to QString is what runs the decoder. hasError means nothing before it, so the
    // variable has to stay although its text isn't used.
    const QString decoded = utf8(bytes);
    return !utf8.hasError();
}

// One byte gives one character. Bytes below 0x80 are ASCII; the others index the table from 0x80,
// so byte 0x80 reads entry 0. The cast to uchar is needed because a signed char would give a
// negative index.
QString fromWindows1250(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = uchar(byte);
        text.append(code < 0x80 ? QChar(code) : QChar(Windows1250High[code - 0x80]));
    }
    return text;
}

// The bytes of an order file as the parsers read them. Files with a byte-order mark and valid UTF-8 stay
// as they are; anything else was written by a program of the Windows era in its code page, Windows-1250.
QByteArray orderFileText(const QByteArray& bytes, const QString& fileName)
{
    // The byte-order marks are checked first because UTF-16 text is usually not valid UTF-8 and
    // would otherwise be read byte by byte as Windows-1250.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || isUtf8(bytes))
        return bytes;
    qInfo() << "[TQ_FILE] Order file is not UTF-8; reading it as Windows-1250" << fileName;
    return fromWindows1250(bytes).toUtf8();
}

// Order files of the folder whose names are not UTF-8: no name the folder listing gives opens them. They
// are named as the Windows-1250 programs that write such names meant them.
QStringList namesNotInUtf8(const QString& folder, const QString& extension)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    // toLower on a QByteArray changes ASCII letters and no others, so the comparison ignores case
    // in the extension and leaves the bytes outside ASCII as they are.
    const QByteArray suffix = '.' + extension.toUtf8().toLower();
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith('.') && name.toLower().endsWith(suffix) && !isUtf8(name))
            names.append(fromWindows1250(name));
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting keeps the notices made from these names in the same
    // order from scan to scan.
    names.sort();
    return names;
}

// Regular files only: links (also to a file), folders, pipes and devices are not orders.
bool isRegularFile(const QString& path)
{
    struct stat st;
    // lstat describes the entry itself. stat would follow a link and report its target as a
    // regular file.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode);
}

// Line breaks inside a field would let one answer look like several.
QString answerField(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Returns the wanted path when it is free, otherwise the first free number from 2 up, placed
// before the first dot: bon.txt becomes bon_2.txt, then bon_3.txt, and a name without a dot
// becomes bon_2. The name isn't reserved, so it is asked for right before it is used.
QString clashFreePath(const QString& directory, const QString& name)
{
    QString path = directory + QLatin1Char('/') + name;
    // exists follows links and says no for a link whose target is gone, so links are checked on
    // their own.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return path;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1);
    for (qint64 n = 2;; ++n) {
        const QString candidate = dot < 0 ? QStringLiteral("%1_%2").arg(base).arg(n)
                                          : QStringLiteral("%1_%2.%3").arg(base).arg(n).arg(suffix);
        path = directory + QLatin1Char('/') + candidate;
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
}

// The stamp goes in before the last dot, which keeps the extension at the end. A name without a
// dot, or whose last dot is its first character, gets the stamp at its end.
QString stampedName(const QString& name)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy_HHmmss_zzz"));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        return name.left(dot) + QLatin1Char('_') + stamp + name.mid(dot);
    return name + QLatin1Char('_') + stamp;
}

bool startsWithStatusPrefix(const QString& name, Qt::CaseSensitivity cs)
{
    return name.startsWith(Printer::StatusFilePrefix, cs);
}

} // namespace

Printer::~Printer()
{
    qDebug() << "[TQ] ~Printer DESTRUCTOR name=" << m_name << "index=" << m_index
             << "fp_was_null=" << boolWord(m_worker.isNull());
    if (m_watcher)
        m_watcher->deleteLater();
    if (m_worker) {
        qDebug() << "[TQ] ~Printer name=" << m_name << "is deleting its fiscalPrinter (will drop connection)";
        // Disconnected before the deferred delete, because the worker lives on until the event
        // loop deletes it and could still report in the meantime.
        for (const QMetaObject::Connection& c : m_workerConnections)
            disconnect(c);
        m_worker->deleteLater();
    }
    if (m_quietTimer)
        m_quietTimer->deleteLater();
    // Waiting and active operations are dropped without calling their completions; a caller that
    // waits for one gets no answer from a printer that is destroyed.
    m_pendingOperations.clear();
    m_active.reset();
    // The lists made without a parent belong to no one else once their printer is gone.
    for (const QPointer<QObject>& list : m_ownedLists) {
        if (list && !list->parent())
            list->deleteLater();
    }
}

// Turns this printer into a copy of the source with the same index and uuid, going through the
// setters so that bound views are told. The order of the calls matters because several setters
// change other fields. The two Bluetooth validation marks aren't copied.
void Printer::copyDataFromPrinter(Printer* source)
{
    if (!source)
        return;
    setIndex(source->index());
    setUuid(source->uuid());
    setName(source->name());
    // Silent, because otherwise the folders would be derived from the main folder and the name;
    // the source's own paths are copied one by one below.
    setMainDirectory(source->mainDirectory(), true);
    setNewOrderDirectory(source->newOrderDirectory());
    setIssueOrderDirectory(source->issueOrderDirectory());
    setErrOrderDirectory(source->errOrderDirectory());
    setAnafDirectory(source->anafDirectory());
    setAnswerFile(source->answerFile());
    setWriteErrInDifferentFile(source->writeErrInDifferentFile());
    setAddFileNameToErrorMessage(source->addFileNameToErrorMessage());
    setErrFile(source->errFile());
    setAddDateTimeToMovedFiles(source->addDateTimeToMovedFiles());
    setPrintOrdersAtStartUp(source->printOrdersAtStartUp());
    setFillPayDifferenceWithCash(source->fillPayDifferenceWithCash());
    setFiscalPrinterType(source->fiscalPrinterType());
    // Comes before the IP, USB and Bluetooth values: a change of type clears the addresses of
    // other links and would wipe values set earlier.
    setConnectionType(source->connectionType());
    setSerialPortName(source->serialPortName());
    setBaudRate(source->baudRate());
    setDataBits(source->dataBits());
    setParity(source->parity());
    // The old pointers are kept because setVats and setPayMethods swap pointers without deleting
    // anything. The new lists are copies with this printer as parent, so the two printers don't
    // share one list.
    Vats* oldVats = m_vats;
    PayMethods* oldPayMethods = m_payMethods;
    setVats(source->vats() ? new Vats(source->vats(), this) : new Vats(this));
    setPayMethods(source->payMethods() ? new PayMethods(source->payMethods(), this) : new PayMethods(this));
    releaseReplacedList(oldVats, m_vats);
    releaseReplacedList(oldPayMethods, m_payMethods);
    setStopBits(source->stopBits());
    setIp(source->ip());
    setPort(source->port());
    setLanPassword(source->lanPassword());
    setFileType(source->fileType());
    setFileExtension(source->fileExtension());
    setFpOperator(source->fpOperator());
    setFpPassword(source->fpPassword());
    setFieldSeparator(source->fieldSeparator());
    setHasErrors(source->hasErrors());
    setErrors(source->errors());
    setAcknowledgedFileResponseFingerprint(source->acknowledgedFileResponseFingerprint());
    setHasWarnings(source->hasWarnings());
    setWarnings(source->warnings());
    setHasInfo(source->hasInfo());
    setInfos(source->infos());
    setPrintAtStartup(source->printAtStartup());
    setSplitNonFiscalText(source->splitNonFiscalText());
    setMaxCharactersPerLine(source->maxCharactersPerLine());
    setUsbPath(source->usbPath());
    setBluetoothAddress(source->bluetoothAddress());
    setBluetoothUuid(source->bluetoothUuid());
    setBluetoothPort(source->bluetoothPort());
    setBluetoothSerialPort(source->bluetoothSerialPort());
    setUseImplicitPaymentMethod(source->useImplicitPaymentMethod());
    // Last, since it reads the answer file with the printer type, the separator and the
    // acknowledged fingerprint set above.
    refreshLastFileError();
}

void Printer::setStatus(FPCommunicationStatus status)
{
    setHasErrors(status.hasErrors);
    setErrors(status.errors);
    setHasWarnings(status.hasWarnings);
    setWarnings(status.warnings);
    setHasInfo(status.hasInfo);
    setInfos(status.info);
}

// The signal carries the printer's name, which assign can't pass, so this setter is written out.
void Printer::setHasErrors(bool value)
{
    if (m_hasErrors == value)
        return;
    m_hasErrors = value;
    emit hasErrorsChanged(m_name);
}

// Besides the change signal this sends the notification for the user, but not for an empty list or
// the list last notified. publishResult empties the list before it fills it again, so the
// comparison with m_errors can't catch a repeat; m_lastNotifiedErrors does, until a success clears
// it.
void Printer::setErrors(QStringList value)
{
    if (m_errors == value)
        return;
    m_errors = value;
    emit errorsChanged();
    if (value.isEmpty() || value == m_lastNotifiedErrors)
        return;
    m_lastNotifiedErrors = value;
    qDebug() << "[printerErrorNotification] emitting for" << m_name << value;
    emit printerErrorNotification(m_name, value);
}

void Printer::setHasWarnings(bool value) { assign(this, m_hasWarnings, value, &Printer::hasWarningsChanged); }
void Printer::setWarnings(QStringList value) { assign(this, m_warnings, value, &Printer::warningsChanged); }
void Printer::setHasInfo(bool value) { assign(this, m_hasInfo, value, &Printer::hasInfoChanged); }
void Printer::setInfos(QStringList value) { assign(this, m_infos, value, &Printer::infosChanged); }
void Printer::setConfigurationErrors(QStringList value)
{
    assign(this, m_configurationErrors, value, &Printer::configurationErrorsChanged);
}

// Adds to the errors shown without a notification, and a text already in the list isn't added
// twice. setHasErrors is left to the caller.
void Printer::addError(QString message)
{
    if (m_errors.contains(message))
        return;
    m_errors.append(message);
    emit errorsChanged();
}

void Printer::setIsEdited(bool value)
{
    if (m_isEdited == value)
        return;
    qDebug() << "[TQ] setIsEdited name=" << m_name << ":" << boolWord(m_isEdited) << "->" << boolWord(value);
    m_isEdited = value;
    // The folder isn't read during editing, so files that came meanwhile get their scan now.
    if (!value)
        onDirectoryChanged(m_newOrderDirectory);
    emit isEditedChanged();
}

void Printer::setIsStatusViewed(bool value)
{
    if (m_isStatusViewed == value)
        return;
    qDebug() << "[TQ] setIsStatusViewed name=" << m_name << ":" << boolWord(m_isStatusViewed) << "->"
             << boolWord(value);
    m_isStatusViewed = value;
    emit isStatusViewedChanged();
}

void Printer::setShouldEmitGotConnectionResponse(bool value) { m_shouldEmitGotConnectionResponse = value; }

void Printer::initializeOperationCoordinator()
{
    m_operationDeadlineTimer.setSingleShot(true);
    connect(&m_operationDeadlineTimer, &QTimer::timeout, this, &Printer::handleOperationDeadline,
            Qt::UniqueConnection);
}

// Puts work into the queue and returns its request id, or 0 when it wasn't accepted. accepted is
// called with the id before the action can start; the completion runs at the end of the operation
// with its final status. When nothing is active the operation starts within this call.
int Printer::enqueueOperation(PrinterOperationType type, PrinterOperationOrigin origin,
                              PrinterOperationPriority priority, const QString& command, bool critical, Action action,
                              Completion completion, Accepted accepted)
{
    const bool background = type == PrinterOperationType::Status && origin == PrinterOperationOrigin::Background;
    // A second poll would ask the same question, so the caller gets the id of the one running or
    // waiting. Its action, completion and accepted callback are dropped.
    if (const int merged = background ? waitingBackgroundPoll() : 0; merged > 0) {
        qDebug() << "[TQ] background status coalesced for" << m_name;
        return merged;
    }
    // The limit counts waiting operations, not the active one. A poll is turned away quietly since
    // another follows; other work is reported on the screen and in the audit, because someone
    // expects a result.
    if (m_pendingOperations.size() >= std::size_t(MaxPendingOperations)) {
        qWarning() << "[TQ] operation queue full for" << m_name << "command=" << command;
        if (!background) {
            setHasErrors(true);
            addError(QCoreApplication::translate("Printer", "Coada imprimantei este plina. Comanda %1 nu a fost "
                                                            "acceptata.")
                         .arg(command));
            auditPrinterOperation(*this, AuditService::newCorrelationId(), 0, 0, origin, type, command,
                                  QStringLiteral("rejected"), QStringLiteral("error"), 0, nullptr);
        }
        return 0;
    }
    // Request ids stay in 1 to INT_MAX and start at 1 again after the last, which leaves 0 free to
    // mean "not accepted". Operation ids just count up, so they tell apart operations whose
    // request ids repeat.
    if (m_nextRequestId < 1)
        m_nextRequestId = 1;
    PrinterOperation op;
    op.operationId = m_nextOperationId++;
    op.correlationId = AuditService::newCorrelationId();
    op.requestId = m_nextRequestId;
    m_nextRequestId = op.requestId == INT_MAX ? 1 : op.requestId + 1;
    op.type = type;
    op.origin = origin;
    op.priority = priority;
    op.command = command;
    op.critical = critical;
    op.action = std::move(action);
    op.completion = std::move(completion);
    // Copied now because the operation is moved into the queue, and starting it below may finish
    // and destroy it before this function returns.
    const int requestId = op.requestId;
    const quint64 operationId = op.operationId;
    const QString correlationId = op.correlationId;

    // The place is before the first waiting operation of lower priority, hence behind those of
    // equal priority, which keep their order of arrival. With high, high, low waiting, a normal
    // one becomes the third.
    auto at = std::find_if(m_pendingOperations.begin(), m_pendingOperations.end(),
                           [priority](const PrinterOperation& waiting) { return waiting.priority < priority; });
    m_pendingOperations.insert(at, std::move(op));

    // Called before the start below, because without a worker the operation fails at once and its
    // completion would come before the caller knew the id.
    if (accepted)
        accepted(requestId);
    qInfo() << "[TQ_OP]" << "state=queued" << "printerId=" << m_index << "printer=" << m_name
            << "operationId=" << operationId << "requestId=" << requestId
            << "origin=" << printerOperationOriginWord(origin) << "type=" << printerOperationTypeWord(type)
            << "command=" << command << "pending=" << m_pendingOperations.size();
    auditPrinterOperation(*this, correlationId, operationId, requestId, origin, type, command,
                          QStringLiteral("queued"), QStringLiteral("pending"), 0, nullptr);
    refreshOperationState();
    if (!m_active)
        startNextOperation();
    return requestId;
}

// The request id of the background poll that is running or waiting, 0 when there is none.
int Printer::waitingBackgroundPoll() const
{
    if (m_active && m_active->op.isBackgroundStatus())
        return m_active->op.requestId;
    for (const PrinterOperation& op : m_pendingOperations) {
        if (op.isBackgroundStatus())
            return op.requestId;
    }
    return 0;
}

// Takes the front operation into m_active and runs its action. It does nothing while one is active
// or the queue is empty, so several timers and callers may call it freely.
void Printer::startNextOperation()
{
    if (m_active || m_pendingOperations.empty())
        return;
    // A poll at the front waits out the cool-down; the timer comes back after the time left, at
    // least 1 ms and at most the retry limit. Work of higher priority is inserted ahead of the
    // held poll, and enqueueOperation starts it without this wait.
    if (m_pendingOperations.front().isBackgroundStatus() && !statusPollingAllowed()) {
        const qint64 remaining = m_statusPollingBlockedUntilMs - nowMs();
        m_heldPollTimer.start(int(std::clamp<qint64>(remaining, 1, m_timings.heldPollRetryMaxMs)));
        return;
    }
    // A new object for each operation, so no payload, step or order of the previous one can leak
    // in.
    m_active.emplace();
    m_active->op = std::move(m_pendingOperations.front());
    m_pendingOperations.pop_front();
    PrinterOperation& op = m_active->op;
    m_active->dispatchedRequestId = op.requestId;
    op.startedAtMs = nowMs();
    op.deadlineMs = op.startedAtMs + m_timings.operationDeadlineMs;
    // One deadline covers the whole operation with its later steps, such as the status reading,
    // the printing and the reading after a report. Changing the step doesn't restart it.
    m_operationDeadlineTimer.start(m_timings.operationDeadlineMs);
    // Critical operations begin with their next result counting as the outcome of an order file.
    // Actions that read the status first turn this off, and dispatchActivePrintPayload turns it on
    // again when the order goes out.
    m_active->fileOutcomePending = op.critical;
    refreshOperationState();

    qInfo() << "[TQ_OP]" << "state=started" << "printerId=" << m_index << "printer=" << m_name
            << "operationId=" << op.operationId << "requestId=" << op.requestId
            << "origin=" << printerOperationOriginWord(op.origin) << "type=" << printerOperationTypeWord(op.type)
            << "command=" << op.command << "pending=" << m_pendingOperations.size();
    auditPrinterOperation(*this, op.correlationId, op.operationId, op.requestId, op.origin, op.type, op.command,
                          QStringLiteral("started"), QStringLiteral("pending"), 0, nullptr);

    // Without a worker no result would ever arrive, so the operation is completed here with an
    // error; the completion still runs and the queue moves on.
    if (!m_worker) {
        const QString message = QCoreApplication::translate("Printer", "Imprimanta fiscala nu mai este disponibila.");
        setHasErrors(true);
        addError(message);
        FPCommunicationStatus result;
        result.hasErrors = true;
        result.errors = QStringList{message};
        completeActiveOperation(result);
        return;
    }
    if (op.action) {
        // The action is copied because it may end the operation during the call, and that destroys
        // m_active together with the stored function.
        Action action = op.action;
        action(op.requestId);
        return;
    }
    // An operation without an action would otherwise occupy the printer until its deadline.
    qWarning() << "[TQ] operation has no dispatch action for" << m_name;
    FPCommunicationStatus result;
    result.hasErrors = true;
    result.errors = QStringList{QCoreApplication::translate("Printer", "Operatia nu are o actiune executabila.")};
    completeActiveOperation(result);
}

// Ends the active operation: runs its completion, frees the slot, stops the timers and plans the
// next start. Handlers call it last, since m_active is gone afterwards.
void Printer::completeActiveOperation(const FPCommunicationStatus& status)
{
    if (!m_active)
        return;
    const PrinterOperation& op = m_active->op;
    // What the log and audit lines need is copied first; op refers into m_active, which the reset
    // below destroys.
    const QString correlationId = op.correlationId;
    const quint64 operationId = op.operationId;
    const PrinterOperationType type = op.type;
    const PrinterOperationOrigin origin = op.origin;
    const QString command = m_active->command();
    const int requestId = op.requestId;
    const qint64 startedAt = op.startedAtMs;
    const bool background = op.isBackgroundStatus();

    // Runs while the operation is still active, so work that the completion enqueues is queued and
    // doesn't start inside this call. The function is copied so that it doesn't depend on m_active
    // while it runs.
    if (Completion completion = op.completion)
        completion(status);

    m_active.reset();
    m_operationDeadlineTimer.stop();
    m_paperWaitTimer.stop();
    setPaperRecoveryPending(false);
    // Leaves the device a pause after foreground work before the next background poll. A poll
    // doesn't block the following one.
    if (!background)
        blockStatusPollingFor(m_timings.pollCooldownMs);
    // After the reset, so the busy state is worked out without this operation. When it was the
    // last print, this also brings about a new folder scan.
    refreshOperationState();

    // A clock set back during the operation would make the duration negative; it is then given as
    // 0.
    const qint64 duration = startedAt >= 1 ? qMax<qint64>(0, nowMs() - startedAt) : 0;
    qInfo() << "[TQ_OP]" << "state=finished" << "printerId=" << m_index << "printer=" << m_name
            << "operationId=" << operationId << "requestId=" << requestId
            << "origin=" << printerOperationOriginWord(origin) << "type=" << printerOperationTypeWord(type)
            << "command=" << command << "durationMs=" << duration << "errorCategory=" << statusErrorCategory(status)
            << "pending=" << m_pendingOperations.size();
    auditPrinterOperation(*this, correlationId, operationId, requestId, origin, type, command,
                          QStringLiteral("finished"), resultWord(status), duration, &status);
    if (background)
        emit backgroundStatusRequestFinished();
    // Started from the event loop, so the handler that called this function can finish its own
    // steps before the next operation begins.
    scheduleStartNext(0);
}

void Printer::scheduleStartNext(int delayMs)
{
    QTimer::singleShot(delayMs, this, &Printer::startNextOperation);
}

// Removes an operation that is still waiting. The active one isn't in the queue, so asking for it
// returns false. The completion isn't called; the cancel shows in the log and the audit.
bool Printer::cancelPendingOperation(int requestId)
{
    auto it = std::find_if(m_pendingOperations.begin(), m_pendingOperations.end(),
                           [requestId](const PrinterOperation& op) { return op.requestId == requestId; });
    if (it == m_pendingOperations.end())
        return false;
    qInfo() << "[TQ] pending operation cancelled" << "printer=" << m_name << "operationId=" << it->operationId
            << "requestId=" << it->requestId << "command=" << it->command;
    auditPrinterOperation(*this, it->correlationId, it->operationId, it->requestId, it->origin, it->type, it->command,
                          QStringLiteral("cancelled"), QStringLiteral("warning"), 0, nullptr);
    m_pendingOperations.erase(it);
    refreshOperationState();
    if (!m_active)
        scheduleStartNext(0);
    return true;
}

// The words double as command names: dispatchResult and the other checks compare against them, so
// a changed word has to change there as well. The queued step has no word of its own and gives an
// empty text.
QString Printer::stepWord(OperationStep step)
{
    switch (step) {
    case OperationStep::Queued:
        break;
    case OperationStep::StatusBeforeFile:
        return QStringLiteral("beforePrintStatus");
    case OperationStep::PrintingFile:
        return QStringLiteral("printFile");
    case OperationStep::ReadingStatusFile:
        return QStringLiteral("getStatusFile");
    case OperationStep::PrintingHttp:
        return QStringLiteral("http");
    case OperationStep::PrintingExample:
        return QStringLiteral("fileExample");
    case OperationStep::DailyReport:
        return QStringLiteral("Z");
    case OperationStep::StatusAfterReport:
        return QStringLiteral("getStatus");
    }
    return QString();
}

void Printer::setStep(OperationStep step)
{
    if (m_active)
        m_active->step = step;
}

// A word of a step moves the operation to that step; any other word renames its first step.
void Printer::setActiveOperationCommand(const QString& command)
{
    if (!m_active)
        return;
    for (const OperationStep step : {OperationStep::StatusBeforeFile, OperationStep::PrintingFile,
                                     OperationStep::ReadingStatusFile, OperationStep::PrintingHttp,
                                     OperationStep::PrintingExample, OperationStep::DailyReport,
                                     OperationStep::StatusAfterReport}) {
        if (stepWord(step) == command) {
            m_active->step = step;
            return;
        }
    }
    m_active->step = OperationStep::Queued;
    m_active->op.command = command;
}

// The worker may report under the operation's own id or under the one it announced in
// operationStarted; both belong to the active operation. Other ids come from work that has ended.
bool Printer::isActiveOperationCompletion(int id) const
{
    return m_active && (id == m_active->op.requestId || id == m_active->dispatchedRequestId);
}

bool Printer::statusPollingAllowed() const { return nowMs() >= m_statusPollingBlockedUntilMs; }

// The block can be lengthened but not shortened: blocked until 5000, a call that would give 3000
// leaves 5000. A negative time counts as 0.
void Printer::blockStatusPollingFor(int ms)
{
    m_statusPollingBlockedUntilMs = qMax(m_statusPollingBlockedUntilMs, nowMs() + qMax(0, ms));
}

// Judged by the type of operation, not by its critical flag, and waiting work counts as well as
// the active one.
bool Printer::hasCriticalOperation() const
{
    const auto critical = [](const PrinterOperation& op) {
        return op.type == PrinterOperationType::Print || op.type == PrinterOperationType::Report ||
               op.type == PrinterOperationType::Monetar || op.type == PrinterOperationType::Maintenance;
    };
    if (m_active && critical(m_active->op))
        return true;
    return std::any_of(m_pendingOperations.begin(), m_pendingOperations.end(), critical);
}

QStringList Printer::pendingCommands() const
{
    QStringList commands;
    for (const PrinterOperation& op : m_pendingOperations)
        commands.append(op.command);
    return commands;
}

void Printer::handleOperationDeadline()
{
    // While the printer waits for paper the paper timer decides. This check covers a timeout that
    // was already on its way when the deadline was stopped.
    if (!m_active || m_paperRecoveryPending)
        return;
    expireActiveOperation();
}

// Ends an operation that ran out of time with a made-up timeout result. That result takes the
// usual way through onPrintDone, so an order file is answered and held as after a lost reply.
void Printer::expireActiveOperation()
{
    if (!m_active)
        return;
    m_paperWaitTimer.stop();
    setPaperRecoveryPending(false);
    FPCommunicationStatus result;
    result.hasErrors = true;
    result.error = QOrvaneFiscalPrinter::FPCommunicationError::ResponseTimeout;
    result.errors = QStringList{QCoreApplication::translate("Printer", "Operatia %1 a depasit timpul maxim de "
                                                                       "executie.")
                                    .arg(m_active->command())};
    // Once a fiscal receipt was sent, the silence doesn't tell whether it was printed; the mark
    // keeps that doubt visible in the warnings.
    if (receiptMayBeOpen())
        QOrvaneFiscalPrinter::ReceiptOutcome::markUncertain(result);
    qWarning() << "[TQ_OP] state=deadline-expired" << "printerId=" << m_index
               << "operationId=" << m_active->op.operationId << "requestId=" << m_active->op.requestId
               << "command=" << m_active->command();
    // The link is closed before the result is handled, so a late reply to the stuck command can't
    // be taken for the reply to the next one.
    if (m_worker)
        m_worker->CloseConnection();
    // Asked again because closing the connection may itself have ended the operation.
    if (m_active)
        onPrintDone(result, m_name, m_active->op.requestId);
}

// True while the active operation has sent a fiscal receipt, which may have been opened on the printer.
bool Printer::receiptMayBeOpen() const
{
    return m_active && m_active->sent == OrderRequest::Kind::FiscalReceipt;
}

// Gives the operation its full time again and not what was left of it: after new paper the printer
// may still have most of the receipt to print.
void Printer::resumeDeadline()
{
    m_paperWaitTimer.stop();
    if (!m_active)
        return;
    m_active->op.deadlineMs = nowMs() + m_timings.operationDeadlineMs;
    m_operationDeadlineTimer.start(m_timings.operationDeadlineMs);
}

void Printer::onPaperRecoveryChanged(bool waiting, int requestId)
{
    // Signals arrive queued, so one may belong to an operation that has ended; it mustn't stop the
    // deadline of the next. Operations other than prints aren't paused for paper.
    if (!m_active || m_active->op.type != PrinterOperationType::Print || !isActiveOperationCompletion(requestId))
        return;
    setPaperRecoveryPending(waiting);
    // One timer replaces the other: the deadline stops and the paper limit takes over, so the
    // operation stays bounded in time even if paper never comes.
    if (waiting) {
        m_operationDeadlineTimer.stop();
        m_paperWaitTimer.start(m_timings.paperWaitLimitMs);
    } else {
        resumeDeadline();
    }
    qInfo() << "[TQ_OP] paper-recovery" << (waiting ? "waiting" : "resumed") << "printer=" << m_name
            << "requestId=" << requestId;
}

// Sends a signal when activity begins and one when it ends, not per operation: three orders queued
// together give one startedPrinting and one finishedPrinting. Waiting work counts as activity,
// polls included.
void Printer::announceActivity()
{
    const bool activity = m_active || !m_pendingOperations.empty() || m_printingFiles;
    if (activity == m_activityAnnounced)
        return;
    m_activityAnnounced = activity;
    if (activity)
        emit startedPrinting();
    else
        emit finishedPrinting();
}

// Works out the busy and printing flags from the active operation and the queue, so it is called
// after each change to either. Nothing else has to be kept in step by hand.
void Printer::refreshOperationState()
{
    const auto printOp = [](const PrinterOperation& op) { return op.type == PrinterOperationType::Print; };
    const auto foreground = [](const PrinterOperation& op) { return !op.isBackgroundStatus(); };
    const bool busy = (m_active && foreground(m_active->op)) ||
                      std::any_of(m_pendingOperations.begin(), m_pendingOperations.end(), foreground);
    setPrinterBusy(busy);
    setStatusRequestBusy(m_active && m_active->op.isBackgroundStatus());
    const bool printing = (m_active && printOp(m_active->op)) ||
                          std::any_of(m_pendingOperations.begin(), m_pendingOperations.end(), printOp);
    m_noPrintOperation = !printing;
    if (printing && !m_printingFiles) {
        m_printingFiles = true;
        announceActivity();
    } else if (!printing && m_printingFiles) {
        // The last print operation is gone. processFiles returns early while printing is on, so
        // files that came meanwhile need a scan now; the flag is cleared first.
        m_printingFiles = false;
        announceActivity();
        onDirectoryChanged(m_newOrderDirectory);
    }
    announceActivity();
}

// A call with false is overruled while foreground work is active or waiting. Result handlers call
// it before they complete the operation; the flag then stays on and falls in
// refreshOperationState, once the operation is gone.
void Printer::setPrinterBusy(bool busy)
{
    const auto foreground = [](const PrinterOperation& op) { return !op.isBackgroundStatus(); };
    if (!busy && ((m_active && foreground(m_active->op)) ||
                  std::any_of(m_pendingOperations.begin(), m_pendingOperations.end(), foreground)))
        busy = true;
    if (busy == m_printerBusy)
        return;
    qDebug() << "[TQ] setPrinterBusy name=" << m_name << "index=" << m_index << ":" << boolWord(m_printerBusy) << "->"
             << boolWord(busy);
    m_printerBusy = busy;
    emit printerBusyChanged();
}

// The log line is written for a change, but the signal goes out on every call, also with the same
// value.
void Printer::setStatusRequestBusy(bool busy)
{
    if (busy != m_statusRequestBusy)
        qDebug() << "[TQ] setStatusRequestBusy name=" << m_name << "index=" << m_index << ":"
                 << boolWord(m_statusRequestBusy) << "->" << boolWord(busy);
    m_statusRequestBusy = busy;
    emit statusRequestBusyChanged();
}

// Like setPrinterBusy, false has no effect while a print operation is active or waiting; the flag
// then stays, or is set, to true. When it does fall, the folder is scanned again for files that
// came in the meantime.
void Printer::setPrintingFiles(bool _value)
{
    if (_value) {
        if (!m_printingFiles) {
            m_printingFiles = true;
            announceActivity();
        }
        return;
    }
    const auto printOp = [](const PrinterOperation& op) { return op.type == PrinterOperationType::Print; };
    if ((m_active && printOp(m_active->op)) ||
        std::any_of(m_pendingOperations.begin(), m_pendingOperations.end(), printOp)) {
        if (!m_printingFiles) {
            m_printingFiles = true;
            announceActivity();
        }
        return;
    }
    if (m_printingFiles) {
        m_printingFiles = false;
        announceActivity();
        onDirectoryChanged(m_newOrderDirectory);
    }
}

// Turns a status into a fixed word for the logs. The error code decides first; the texts are
// searched when the code is none of 1 to 11. A failure that fits nothing else counts as "fiscal",
// an error of the printer's own rules.
QString statusErrorCategory(const FPCommunicationStatus& status)
{
    if (!status.hasErrors)
        return QStringLiteral("none");
    switch (int(status.error)) {
    case 1:
        return QStringLiteral("device-nak");
    case 2:
        return QStringLiteral("response-crc");
    case 3:
        return QStringLiteral("sequence-mismatch");
    case 4:
        return QStringLiteral("response-timeout");
    case 5:
        return QStringLiteral("transport-write");
    case 6:
        return QStringLiteral("connection");
    case 7:
        return QStringLiteral("malformed-response");
    case 8:
        return QStringLiteral("validation");
    case 9:
        return QStringLiteral("busy");
    case 10:
        return QStringLiteral("cancelled");
    case 11:
        return QStringLiteral("paper-out");
    default:
        break;
    }
    const QString joined = status.errors.join(QLatin1Char(' '));
    if (joined.contains(QLatin1String("malformat"), Qt::CaseInsensitive) ||
        joined.contains(QLatin1String("protocol"), Qt::CaseInsensitive) ||
        joined.contains(QLatin1String("BCC"), Qt::CaseInsensitive))
        return QStringLiteral("protocol");
    if (status.paperOut || status.coverOpen)
        return QStringLiteral("hardware");
    return QStringLiteral("fiscal");
}

// Exchanges the worker while keeping queue and active operation. An operation that was with the
// old worker gets no result from it any more and ends at its deadline.
void Printer::setFiscalPrinter(QPointer<PrinterWorker> worker)
{
    if (worker == m_worker)
        return;
    setPaperRecoveryPending(false);
    // A deadline paused for the old worker's paper wait would never be resumed by it.
    if (m_active && !m_operationDeadlineTimer.isActive())
        resumeDeadline();
    qDebug() << "[TQ] Printer::setFiscalPrinter name=" << m_name << "index=" << m_index
             << "old_fp_null=" << boolWord(m_worker.isNull()) << "new_fp_null=" << boolWord(worker.isNull())
             << "old==new=" << boolWord(worker == m_worker);
    if (m_worker) {
        // Disconnected before the old connection is closed, so a result caused by the closing
        // doesn't reach this printer.
        for (const QMetaObject::Connection& c : m_workerConnections)
            disconnect(c);
        disconnect(m_worker, nullptr, this, nullptr);
        qDebug() << "[TQ] Printer::setFiscalPrinter name=" << m_name
                 << "CLOSING + DELETING old fp (this drops the connection if it was live)";
        PrinterWorker* old = m_worker;
        old->CloseConnection();
        old->deleteLater();
    }
    m_workerConnections.clear();
    m_worker = worker;
    if (!m_worker)
        return;
    // Each slot compares this pointer with the current worker. A queued signal can still be
    // delivered after the worker was replaced, and without the comparison it would be taken for
    // the new one's.
    PrinterWorker* bound = m_worker;
    m_workerConnections.append(connect(
        bound, &PrinterWorker::printDone, this,
        [this, bound](QOrvaneFiscalPrinter::FPCommunicationStatus status, QString name, int id) {
            if (m_worker != bound)
                return;
            onPrintDone(status, name, id);
        },
        Qt::QueuedConnection));
    // Direct, unlike the other two: the id has to be known at once, before the queued result that
    // carries it is handled.
    m_workerConnections.append(connect(
        bound, &PrinterWorker::operationStarted, this,
        [this, bound](qulonglong, int requestId, QString) {
            if (m_worker != bound)
                return;
            if (m_active)
                m_active->dispatchedRequestId = requestId;
        },
        Qt::DirectConnection));
    m_workerConnections.append(connect(
        bound, &PrinterWorker::paperRecoveryChanged, this,
        [this, bound](bool waiting, int requestId) {
            if (m_worker != bound)
                return;
            onPaperRecoveryChanged(waiting, requestId);
        },
        Qt::QueuedConnection));
}

// The path of a result. The status is a copy that the steps complete in turn: an incomplete
// payment reading first becomes a failure, day closure and poll counting may end the operation
// early, and hints and notes are added after that. It is then published to the screen and passed
// to the handler, so answer files and completions carry the same notes. The context is taken
// before the first step that can end the operation.
void Printer::onPrintDone(FPCommunicationStatus status, QString printerName, int id)
{
    qDebug() << "[TQ_OP]" << "state=completion-received" << "printer=" << printerName << "command=" << activeCommand()
             << "hasErrors=" << status.hasErrors << "errorCategory=" << statusErrorCategory(status)
             << "requestId=" << id;
    if (!acceptsCompletion(printerName, id))
        return;
    const DoneContext done = activeDoneContext();
    // The heartbeat is also when a lost watch of the order folder is noticed.
    if (done.background)
        checkOrderFolderWatch();
    checkPayMethodsComplete(done, status);
    if (closeForDayClosure(done, status))
        return;
    if (countPoll(done, status))
        return;
    addConnectionHints(status);
    addOpenReceiptNotes(done, status);
    addUncertainPrintNotes(done, status);
    publishResult(done, status);
    dispatchResult(done, status);
}

bool Printer::acceptsCompletion(const QString& printerName, int id) const
{
    if (printerName != m_name) {
        qDebug() << "[TQ] *** onPrintDone DROPPED: name mismatch will leave statusRequestBusy/printerBusy stuck on "
                    "this Printer (name="
                 << m_name << ")";
        return false;
    }
    // A result may arrive after its operation ended, for example at the deadline. Taking it would
    // end whatever is active now with someone else's outcome.
    if (!isActiveOperationCompletion(id)) {
        qWarning() << "[TQ] completion ignored: no matching active operation" << "printer=" << m_name
                   << "receivedRequestId=" << id << "activeRequestId=" << activeRequestId();
        return false;
    }
    return true;
}

// Copies what the handlers need from the active operation, so they can still read the command and
// ids after completeActiveOperation has destroyed it.
Printer::DoneContext Printer::activeDoneContext() const
{
    DoneContext done;
    const PrinterOperation& op = m_active->op;
    done.command = m_active->command();
    done.step = m_active->step;
    done.type = op.type;
    done.origin = op.origin;
    done.requestId = op.requestId;
    done.operationId = op.operationId;
    done.background = op.isBackgroundStatus();
    done.httpPrint = done.type == PrinterOperationType::Print && done.origin == PrinterOperationOrigin::Http;
    // An example is a print started from the screen, seen either in its status reading beforehand
    // or in the printing itself.
    done.exampleRun = done.type == PrinterOperationType::Print && done.origin == PrinterOperationOrigin::Ui &&
                      (done.command == QLatin1String("beforeFileExampleStatus") ||
                       done.step == OperationStep::PrintingExample);
    return done;
}

// A reading of the payment methods that does not cover every method must not replace the saved ones.
void Printer::checkPayMethodsComplete(const DoneContext& done, FPCommunicationStatus& status) const
{
    if (done.command != QLatin1String("getPayMethods") || status.hasErrors)
        return;
    bool complete = false;
    // Printer type 1 has to give ten values, of which the first nine are "0" or "1"; nine values,
    // or an empty one among those nine, make the reading incomplete. Other types need at least one
    // value.
    if (m_fiscalPrinterType == 1) {
        complete = status.info.size() == 10;
        for (int i = 0; complete && i < 9; ++i)
            complete = status.info.at(i) == QLatin1String("1") || status.info.at(i) == QLatin1String("0");
    } else {
        complete = !status.info.isEmpty();
    }
    if (complete)
        return;
    // Turned into a failure here, before the handlers: onPayMethodsDone replaces the saved methods
    // on success and leaves them alone on errors.
    status.hasErrors = true;
    status.errors.append(QCoreApplication::translate(
        "Printer", "Citirea metodelor de plată este incompletă. Metodele salvate au fost păstrate; "
                   "reîncercați citirea."));
    qWarning() << "[TQ_PAY] Incomplete payment method response" << "printer=" << m_name << "values=" << status.info;
}

// For a printer that is being added or edited, an error about the 24 hour limit is handed over as
// a request for the daily closure. Background polls are left out, so the request doesn't come up
// by itself. True means that the operation has been completed here.
bool Printer::closeForDayClosure(const DoneContext& done, const FPCommunicationStatus& status)
{
    if (!status.hasErrors || !(m_index == 0 || m_isEdited) || done.origin == PrinterOperationOrigin::Background)
        return false;
    // The condition is recognised by its text: one error has to contain "24" and also "ore" or
    // "hour", in upper or lower case. An error with the number alone isn't enough.
    const bool dayClosure = std::any_of(status.errors.begin(), status.errors.end(), [](const QString& e) {
        const QString lower = e.toLower();
        return lower.contains(QLatin1String("24")) &&
               (lower.contains(QLatin1String("ore")) || lower.contains(QLatin1String("hour")));
    });
    if (!dayClosure)
        return false;
    setStatus(status);
    setShouldEmitGotConnectionResponse(false);
    // Completed before the signal, so a slot that starts the closure finds the slot free.
    completeActiveOperation(status);
    emit fiscalDayClosureRequired(status.errors.join(QLatin1Char('\n')));
    return true;
}

// Counts background polls; true when the poll is finished here (cancelled, or a first failure that is
// not shown yet).
bool Printer::countPoll(const DoneContext& done, const FPCommunicationStatus& status)
{
    // A foreground result, good or bad, starts the count again: what follows it is a new series.
    if (!done.background) {
        m_consecutivePollFailures = 0;
        return false;
    }
    // A poll cancelled for a new connection says nothing about the printer. It is completed with
    // an empty status and neither counted nor shown.
    if (status.error == QOrvaneFiscalPrinter::FPCommunicationError::Cancelled) {
        qInfo() << "[TQ_POLL] state=cancelled-for-connection-replacement" << "printerId=" << m_index
                << "printer=" << m_name << "requestId=" << done.requestId;
        completeActiveOperation(FPCommunicationStatus());
        return true;
    }
    ++m_pollCounters.polls;
    // One lost reply may be chance, so the first failure in a row is counted and not shown; the
    // second one is. Failure, failure, success counts one suppressed, one final error and one
    // recovery. A third failure in a row raises neither counter again.
    if (status.hasErrors && isCommunicationError(status)) {
        ++m_consecutivePollFailures;
        if (m_consecutivePollFailures == 1) {
            ++m_pollCounters.suppressedCommunicationErrors;
            qInfo() << "[TQ_POLL]" << "state=notification-suppressed" << "printerId=" << m_index
                    << "printer=" << m_name << "consecutiveFailures=" << m_consecutivePollFailures;
            logStatusPollSummaryIfDue();
            completeActiveOperation(status);
            return true;
        }
        if (m_consecutivePollFailures == 2)
            ++m_pollCounters.finalErrors;
    } else if (status.hasErrors) {
        // An error the device itself reported proves that the link works, so the series of
        // communication failures ends.
        m_consecutivePollFailures = 0;
    } else {
        if (m_consecutivePollFailures > 0) {
            ++m_pollCounters.recovered;
            qInfo() << "[TQ_POLL]" << "state=recovered" << "printerId=" << m_index << "printer=" << m_name
                    << "previousConsecutiveFailures=" << m_consecutivePollFailures;
        }
        m_consecutivePollFailures = 0;
    }
    logStatusPollSummaryIfDue();
    return false;
}

void Printer::addConnectionHints(FPCommunicationStatus& status) const
{
    // The hints are for communication failures and go in when there is no info yet, so they don't
    // bury what is already said there.
    if (!status.hasErrors || !isCommunicationError(status) || !status.info.isEmpty())
        return;
    status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Verificați dacă imprimanta este pornită și nu afișează alte erori.")));
    // The advice depends on the link. Serial and network also name the current settings, which
    // lets the user compare them with the device.
    switch (m_connectionType) {
    case 1:
        status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Verificați cablul de conectare și portul serial.")));
        status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Setări curente: port %1, %2 baud."),
                                      {m_serialPortName, QString::number(m_baudRate)}));
        break;
    case 2:
        status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Verificați cablul sau rețeaua și dacă adresa imprimantei este accesibilă.")));
        status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Setări curente: %1:%2."), {m_ip, QString::number(m_port)}));
        break;
    case 3:
        status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Verificați dacă Bluetooth este activ și imprimanta este asociată.")));
        break;
    case 4:
        status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Verificați cablul USB și conexiunea imprimantei.")));
        break;
    default:
        break;
    }
    status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "După remediere, așteptați reverificarea automată a conexiunii.")));
    status.hasInfo = !status.info.isEmpty();
}

void Printer::addOpenReceiptNotes(const DoneContext& done, FPCommunicationStatus& status) const
{
    // States 2 and 3 are an open fiscal and an open non-fiscal receipt, as the texts below tell.
    // Other states add nothing.
    if (status.receiptState != 2 && status.receiptState != 3)
        return;
    // no-tr: the answer keeps the wording billing programs read; the screen shows the marked text
    status.info.append(sourceText("Exista un bon deschis. Daca imprimarea a fost intrerupta, verificati "
                                  "documentul inainte de inchidere sau anulare. Nu retrimiteti bonul integral.",
                                  QT_TRANSLATE_NOOP("Printer", "Există un bon deschis. Dacă imprimarea a fost întreruptă, verificați "
                                      "documentul înainte de închidere sau anulare. Nu retrimiteți bonul integral.")));
    // In a status reading before an order, the open receipt becomes an error and stops the order,
    // which would otherwise print into it. After other commands the note alone is enough.
    if (done.command != QLatin1String("beforePrintStatus") && done.command != QLatin1String("beforeHttpPrintStatus"))
        return;
    status.hasErrors = true;
    // Put first because the printer's own errors are less urgent here. The error code isn't
    // changed: with no other fault isUncertain stays false, and the order file is archived as
    // failed, not held.
    status.errors.prepend(
        status.receiptState == 3
            ? sourceText(QT_TRANSLATE_NOOP("Printer", "Fisierul nu a fost trimis: imprimanta are un bon nefiscal deschis. Inchideti "
                             "bonul din pagina de status, apoi retrimiteti fisierul numai dupa verificarea "
                             "documentului tiparit."))
            : sourceText(QT_TRANSLATE_NOOP("Printer", "Fisierul nu a fost trimis: imprimanta are un bon fiscal deschis. Anulati sau "
                             "finalizati bonul din pagina de status, apoi retrimiteti fisierul numai dupa "
                             "verificarea documentului tiparit.")));
}

void Printer::addUncertainPrintNotes(const DoneContext& done, FPCommunicationStatus& status) const
{
    if (done.type != PrinterOperationType::Print || !status.hasErrors)
        return;
    if (isCommunicationError(status))
        // no-tr: the answer keeps the wording billing programs read; the screen shows the marked text
        status.info.append(sourceText("Rezultatul imprimarii este incert: imprimanta poate sa fi executat "
                                      "ultima comanda fara ca raspunsul sa ajunga la driver. Restabiliti "
                                      "conexiunea si verificati bonul; nu il retrimiteti automat.",
                                      QT_TRANSLATE_NOOP("Printer", "Rezultatul imprimării este incert: imprimanta poate să fi executat "
                                          "ultima comandă fără ca răspunsul să ajungă la driver. Restabiliți "
                                          "conexiunea și verificați bonul; nu îl retrimiteți automat.")));
    // Code 11 is the paper error. A lost reply and a paper fault can come together, and the status
    // then gets both notes.
    if (!status.paperOut && !status.coverOpen && status.error != 11)
        return;
    // What the user has to do depends on the printer type, since type 2 may carry on by itself
    // after new paper.
    if (m_fiscalPrinterType == 2)
        status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Înlocuiți rola Partener și așteptați terminarea tipăririi: imprimanta poate continua singură. "
            "Verificați dacă bonul a ieșit complet și este închis; Tallomer nu retrimite automat fișierul "
            "început.")));
    else if (m_fiscalPrinterType == 1)
        status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Recuperarea automată Datecs nu a putut fi confirmată. Verificați "
                                          "bonul tipărit și starea lui înainte de orice retrimitere.")));
    else
        status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Înlocuiți rola și verificați bonul tipărit și starea lui. Tallomer nu retrimite automat un "
            "fișier început dacă nu poate confirma ce comenzi au fost executate.")));
}

void Printer::publishResult(const DoneContext& done, FPCommunicationStatus& status)
{
    // These two answers are read by position, so equal values must stay: removing duplicates would
    // turn 1, 1, 0 into 1, 0.
    if (done.command != QLatin1String("getPayMethods") && done.command != QLatin1String("getVatRates"))
        status.info = withoutDuplicates(status.info);
    status.hasInfo = !status.info.isEmpty();
    // The screen speaks the chosen language; the status goes on to answers, which stay as they are.
    FPCommunicationStatus published = status;
    // Three versions of the status exist from here: status goes on to the handlers, published adds
    // the warning about an uncertain receipt, and shown holds the texts of published in the
    // language of the screen.
    published.warnings = publishedWarnings(done, status);
    published.hasWarnings = !published.warnings.isEmpty();
    FPCommunicationStatus shown = published;
    shown.errors = shownTexts(published.errors);
    shown.warnings = shownTexts(published.warnings);
    shown.info = shownTexts(published.info);
    // Stands before the lists are cleared, because it reads the previous state from them.
    if (done.background)
        auditBackgroundStatusTransition(*this, shown, published, m_publishedMessages);
    m_publishedMessages =
        healthOf(published.hasErrors, published.errors, published.hasWarnings, published.warnings).messages;

    const bool setupTest = done.type == PrinterOperationType::Test && done.origin == PrinterOperationOrigin::Setup &&
                           (done.command == QLatin1String("testUsb") || done.command == QLatin1String("testBluetooth"));
    // Everything is cleared first, so nothing of the previous result survives when the new one has
    // no errors, warnings or info.
    setHasErrors(false);
    setErrors({});
    setHasWarnings(false);
    setWarnings({});
    setHasInfo(false);
    setInfos({});
    if (shown.hasErrors) {
        // Errors of a printer being added or edited also go into the form's validation, unless the
        // status page is open or the test of a link during setup shows them itself.
        if ((m_index == 0 || m_isEdited) && !m_isStatusViewed && !setupTest) {
            if (Validation* validation = Validation::GetInstance()) {
                validation->addErrors(shown.errors, m_name, true);
                validation->setHasError(true);
            }
        }
        setHasErrors(true);
        setErrors(shown.errors);
    } else {
        // After a success the same error counts as new, and setErrors notifies about it again.
        m_lastNotifiedErrors.clear();
    }
    if (shown.hasWarnings) {
        setHasWarnings(true);
        setWarnings(shown.warnings);
    }
    if (shown.hasInfo) {
        setHasInfo(true);
        setInfos(shown.info);
    }
    // The lists were just replaced by those of the result, so the notices about the order folder
    // are put back.
    showFolderNotices(m_folderNotices);
}

// A receipt whose outcome is uncertain stays shown as such through every later failure, until a status
// reading of the printer answers.
QStringList Printer::publishedWarnings(const DoneContext& done, const FPCommunicationStatus& status)
{
    const QString uncertain = QOrvaneFiscalPrinter::ReceiptOutcome::uncertainWarning();
    QStringList warnings = status.hasWarnings ? status.warnings : QStringList();
    static const QStringList readings{QStringLiteral("getStatus"),          QStringLiteral("getStatusFile"),
                                      QStringLiteral("beforePrintStatus"),  QStringLiteral("beforeHttpPrintStatus"),
                                      QStringLiteral("beforeFileExampleStatus"), QStringLiteral("testConnection")};
    // Whether this was a reading of the printer's state; the names cover status readings that run
    // as a step of another operation.
    const bool reading = done.type == PrinterOperationType::Status || readings.contains(done.command);
    // An error that came from the device is still an answer. A lost reply or a cancelled request
    // isn't, so it can't clear the doubt.
    const bool answered = !status.hasErrors || !(isCommunicationError(status) ||
                                                 status.error == QOrvaneFiscalPrinter::FPCommunicationError::Cancelled);
    // Set by a result that carries the warning and kept in m_receiptUncertain. A print timeout, a
    // failed poll and a good poll show it twice; with the good poll it goes.
    if (status.warnings.contains(uncertain))
        m_receiptUncertain = true;
    else if (reading && answered)
        m_receiptUncertain = false;
    if (m_receiptUncertain && !warnings.contains(uncertain))
        warnings.append(uncertain);
    return warnings;
}

// Texts that go into answers as well as onto the screen: billing programs read the answers in Romanian,
// so the answer keeps the source text and the screen shows its translation.
QString Printer::sourceText(const char* source, const QStringList& args) const
{
    QString romanian = QString::fromUtf8(source);
    QString translated = QCoreApplication::translate("Printer", source);
    // Two values are put in together. One after the other, a %2 inside the first value would be
    // taken for the place of the second.
    if (args.size() == 2) {
        romanian = romanian.arg(args.at(0), args.at(1));
        translated = translated.arg(args.at(0), args.at(1));
    } else {
        for (const QString& arg : args) {
            romanian = romanian.arg(arg);
            translated = translated.arg(arg);
        }
    }
    // Stored under the finished text with its values in place, because that is what shownTexts
    // gets to look up.
    rememberShown(romanian, translated);
    return romanian;
}

// Answers keep the wording billing programs already read; the screen shows the text written properly.
QString Printer::sourceText(const char* answer, const char* screen) const
{
    const QString romanian = QString::fromUtf8(answer);
    rememberShown(romanian, QCoreApplication::translate("Printer", screen));
    return romanian;
}

void Printer::rememberShown(const QString& romanian, const QString& shown) const
{
    if (shown == romanian)
        return;
    // The texts hold names and settings, so their number has no natural end. Beyond the limit the
    // table is emptied and fills up again as texts are made; in between, DriverTexts decides on
    // the older ones.
    if (m_shownTexts.size() > 256)
        m_shownTexts.clear();
    m_shownTexts.insert(romanian, shown);
}

// Gives one text for each text put in, in the same order. A translation made by this class comes
// first, otherwise DriverTexts supplies the screen text.
QStringList Printer::shownTexts(const QStringList& texts) const
{
    QStringList shown;
    shown.reserve(texts.size());
    for (const QString& text : texts) {
        const auto own = m_shownTexts.constFind(text);
        shown.append(own != m_shownTexts.constEnd() ? own.value() : DriverTexts::shown(text));
    }
    return shown;
}

// The result dispatch: the order runs of HTTP, examples and files first, then one row per command.
void Printer::dispatchResult(const DoneContext& done, const FPCommunicationStatus& status)
{
    // HTTP prints and examples are sorted out before the check for a file outcome: an HTTP print
    // is critical and starts with that flag set, and would otherwise be answered as an order file.
    if (done.httpPrint && done.command == QLatin1String("beforeHttpPrintStatus"))
        return onHttpPreflightDone(done, status);
    if (done.httpPrint)
        return onHttpPrintDone(done, status);
    if (done.exampleRun)
        return onExampleDone(done, status);
    // Also comes before the table: while a file's outcome is due, the result belongs to that file
    // whatever the command is called.
    if (m_active->fileOutcomePending)
        return onFileOutcome(done, status);
    using Row = void (Printer::*)(const DoneContext&, const FPCommunicationStatus&);
    static const QHash<QString, Row> rows{
        {QStringLiteral("test"), &Printer::onTestDone},
        {QStringLiteral("testUsb"), &Printer::onTestDone},
        {QStringLiteral("initialization"), &Printer::onInitializationDone},
        {QStringLiteral("testBluetooth"), &Printer::onBluetoothTestDone},
        {QStringLiteral("getVatRates"), &Printer::onVatRatesDone},
        {QStringLiteral("getPayMethods"), &Printer::onPayMethodsDone},
        {QStringLiteral("getStatus"), &Printer::onStatusReadDone},
        {QStringLiteral("pollStatus"), &Printer::onStatusReadDone},
        {QStringLiteral("testConnection"), &Printer::onStatusReadDone},
        {QStringLiteral("beforePrintStatus"), &Printer::onBeforePrintStatusDone},
        {QStringLiteral("uploadLogo"), &Printer::onLogoUploadDone},
    };
    (this->*rows.value(done.command, &Printer::onOtherCommandDone))(done, status);
}

// The command is read from the context after the operation is completed, because m_active is gone
// by then.
void Printer::finishDone(const DoneContext& done, const FPCommunicationStatus& result)
{
    const bool failed = result.hasErrors;
    completeActiveOperation(result);
    if (done.command == QLatin1String("testConnection"))
        emit manualConnectionTestFinished(!failed);
}

void Printer::announceThenFinish(const DoneContext& done, const FPCommunicationStatus& result)
{
    // The flag is good for one response and is cleared before the signal, so a slot may ask for
    // the next one.
    if (m_shouldEmitGotConnectionResponse) {
        m_shouldEmitGotConnectionResponse = false;
        emit gotConnectionResponse();
    }
    finishDone(done, result);
}

// Deferred steps use this to find out whether their operation is still the one in hand. Operation
// ids aren't handed out again, so the check holds even when the request ids have started over.
bool Printer::stillActive(quint64 operationId) const
{
    return m_active && m_active->op.operationId == operationId;
}

// With a good reading the order is sent under the same request id, and a failed one ends the
// operation before anything is printed.
void Printer::onHttpPreflightDone(const DoneContext& done, const FPCommunicationStatus& status)
{
    if (status.hasErrors) {
        completeActiveOperation(status);
        return;
    }
    // Set before the order is sent, so that the next result is taken as the outcome of the print
    // and not as another reading.
    setStep(OperationStep::PrintingHttp);
    // Sent from the event loop, after the handling of the reading has returned. The operation may
    // have ended by then, hence the check. The payload is copied because the stream needs a buffer
    // of its own.
    QTimer::singleShot(0, this, [this, operationId = done.operationId, requestId = done.requestId] {
        if (!stillActive(operationId))
            return;
        QByteArray payload = m_active->payload;
        QTextStream stream(&payload, QIODevice::ReadOnly);
        printFileData_json(&stream, requestId);
    });
}

// A daily report takes two results. The first, from the report, is kept in zResult and followed by
// a status reading that refreshes the counters; the second ends the operation. Other prints end
// with their first result.
void Printer::onHttpPrintDone(const DoneContext& done, const FPCommunicationStatus& status)
{
    if (done.step == OperationStep::DailyReport && !status.hasErrors) {
        if (m_worker) {
            m_active->zResult = status;
            setStep(OperationStep::StatusAfterReport);
            m_worker->status(false, done.requestId);
            return;
        }
        finishDone(done, status);
        return;
    }
    if (m_active->zResult && status.hasErrors) {
        // The Z report was printed; a failing status reading after it must not report it as failed.
        FPCommunicationStatus zResult = *m_active->zResult;
        // The errors of the failed reading are kept as warnings of a successful report, so the
        // caller doesn't print the report again.
        zResult.warnings.append(status.errors);
        zResult.hasWarnings = true;
        finishDone(done, zResult);
        return;
    }
    finishDone(done, status);
}

// An example runs in two rounds like an order: a status reading, then the print. Its outcome goes
// to the completion and the screen, without an answer file or archiving.
void Printer::onExampleDone(const DoneContext& done, const FPCommunicationStatus& status)
{
    if (done.command != QLatin1String("beforeFileExampleStatus") || status.hasErrors) {
        completeActiveOperation(status);
        return;
    }
    setStep(OperationStep::PrintingExample);
    QTimer::singleShot(0, this, [this, operationId = done.operationId, requestId = done.requestId] {
        if (!stillActive(operationId))
            return;
        QByteArray payload = m_active->payload;
        QBuffer buffer(&payload);
        if (buffer.open(QIODevice::ReadOnly)) {
            // Set so that the outcome isn't treated as that of an order file; there is no file in
            // the folder to answer or move.
            m_active->fileOutcomePending = false;
            QTextStream stream(&buffer);
            QString fileName = m_active->order.fileName;
            printFileData(&stream, &fileName, requestId);
        } else if (m_worker) {
            m_worker->InvalidFile({QCoreApplication::translate("Printer", "Exemplul selectat nu a putut fi citit.")},
                                  m_name, requestId);
        }
    });
}

// The result of an order file: answered and archived; a failure ends the batch, a success takes the next
// file (after a Z report, once a status reading has refreshed the counters).
void Printer::onFileOutcome(const DoneContext& done, const FPCommunicationStatus& status)
{
    // Written while the operation is still active, because the audit entry takes its ids from it
    // and the order moves from m_active to m_lastOrder here.
    writeResponse(status, false);
    if (status.hasErrors) {
        // The remaining names are dropped, not the files: those stay in the folder, and the scan
        // that follows the end of the operation lists them anew unless the folder is held.
        m_printingList.clear();
        setPrintingFiles(false);
        setPrinterBusy(false);
        m_active->fileOutcomePending = false;
        finishDone(done, status);
        return;
    }
    m_active->fileOutcomePending = false;
    setPrintingFiles(false);
    // The file is already answered, so the pending flag was cleared above; otherwise the result of
    // this status reading would be written as a second answer.
    if (done.step == OperationStep::DailyReport) {
        if (m_worker) {
            setStep(OperationStep::StatusAfterReport);
            m_worker->status(false, done.requestId);
            return;
        }
        finishDone(done, status);
        return;
    }
    // The next file is queued before this operation ends. The queue then still holds a print, so
    // the printing state stays on and no finishedPrinting is sent between two files of a batch.
    print();
    finishDone(done, status);
}

void Printer::onTestDone(const DoneContext&, const FPCommunicationStatus& status)
{
    setPrinterBusy(false);
    completeActiveOperation(status);
}

void Printer::onInitializationDone(const DoneContext&, const FPCommunicationStatus& status)
{
    setPrinterBusy(false);
    setPrintingFiles(false);
    emit printerDoneInitializing();
    completeActiveOperation(status);
}

// A success sets the mark; a failure leaves an earlier mark as it is, and setBluetoothAddress is
// what takes it back.
void Printer::onBluetoothTestDone(const DoneContext&, const FPCommunicationStatus& status)
{
    setPrinterBusy(false);
    if (!status.hasErrors)
        setBluetoothConnectionValidated(true);
    completeActiveOperation(status);
}

// The saved rates are replaced when the reading succeeded and kept when it failed. vatRatesDone is
// sent in both cases, with true meaning a failure.
void Printer::onVatRatesDone(const DoneContext& done, const FPCommunicationStatus& status)
{
    if (!status.hasErrors) {
        Vats* fresh = m_worker ? m_worker->parse(&QOrvaneFiscalPrinter::FiscalPrinter::MakeVatsFromInfo,
                                                 QList<QString>(status.info))
                               : nullptr;
        // Without a worker or a parsed list an empty one is used, so m_vats isn't null afterwards.
        if (!fresh)
            fresh = new Vats();
        // Lists made without a parent are recorded here, or releaseReplacedList would later take
        // this one for someone else's and keep it.
        m_ownedLists.append(fresh);
        Vats* old = m_vats;
        setVats(fresh);
        ModelResetAccess::reset(m_vats);
        releaseReplacedList(old, fresh);
    }
    emit vatRatesDone(status.hasErrors);
    setPrinterBusy(false);
    announceThenFinish(done, status);
}

void Printer::onPayMethodsDone(const DoneContext& done, const FPCommunicationStatus& status)
{
    if (!status.hasErrors)
        mergePayMethods(status);
    setPrinterBusy(false);
    emit payMethodsDone(status.hasErrors);
    announceThenFinish(done, status);
}

// A reading has a second duty besides showing the state. A clean one settles a held order, and
// during a batch it takes the next file, which is how the batch goes on after a daily report.
void Printer::onStatusReadDone(const DoneContext& done, const FPCommunicationStatus& status)
{
    if (status.hasErrors) {
        setPrinterBusy(false);
        // The hold is released on a reading without errors and without an open receipt: with one
        // still open, the order may be the one that is unfinished. finish covers a hold whose
        // order is answered and whose file still has to be written or moved.
        setPrintingFiles(false);
    } else if (m_lastOrder.onHold && (!currentOrderFile().isEmpty() || m_lastOrder.finish.active()) &&
               status.receiptState != 2 && status.receiptState != 3) {
        releaseHeldFile(status);
    } else if (m_printingFiles) {
        print();
    } else {
        setPrinterBusy(false);
        setPrintingFiles(false);
    }
    announceThenFinish(done, status);
}

// The reading before an order file. A failure is answered without sending anything; writeResponse
// then keeps the file for later when the printer didn't answer or lacks paper, and archives it as
// failed otherwise.
void Printer::onBeforePrintStatusDone(const DoneContext& done, const FPCommunicationStatus& status)
{
    if (status.hasErrors) {
        writeResponse(status, false);
        setPrintingFiles(false);
        setPrinterBusy(false);
        completeActiveOperation(status);
        return;
    }
    // The step changes before the print is sent, so its result isn't taken for a second reading.
    setStep(OperationStep::PrintingFile);
    QTimer::singleShot(0, this, [this, operationId = done.operationId, requestId = done.requestId] {
        if (stillActive(operationId))
            dispatchActivePrintPayload(requestId);
    });
}

void Printer::onLogoUploadDone(const DoneContext& done, const FPCommunicationStatus& status)
{
    setPrinterBusy(false);
    if (!status.hasErrors && m_worker)
        m_worker->CloseConnection();
    announceThenFinish(done, status);
}

void Printer::onOtherCommandDone(const DoneContext& done, const FPCommunicationStatus& status)
{
    qDebug() << "[TQ] onPrintDone completed unhandled command; clearing busy state name=" << m_name
             << "cmd=" << activeCommand();
    setPrinterBusy(false);
    setPrintingFiles(false);
    announceThenFinish(done, status);
}

// Takes over the methods the printer reported and keeps what was set up here: the integration
// values and the default method. Methods the printer no longer reports disappear.
void Printer::mergePayMethods(const FPCommunicationStatus& status)
{
    PayMethods* old = m_payMethods;
    const int implicit = old ? old->getIndexOfImplicitPaymentMethod() : -1;
    PayMethods* fresh = m_worker ? m_worker->parse(&QOrvaneFiscalPrinter::FiscalPrinter::MakePayMethodsFromInfo,
                                                   QList<QString>(status.info))
                                 : nullptr;
    if (!fresh)
        fresh = new PayMethods();
    fresh->setParent(this);
    for (QOrvaneFiscalPrinter::PayMethod* method : fresh->getPayMethods()) {
        if (!method)
            continue;
        QOrvaneFiscalPrinter::PayMethod* known = old ? old->getPayMethod(method->index()) : nullptr;
        // A known method keeps its value. The default mark is cleared quietly on it and set once
        // below, for the method that ends up as the default.
        if (known) {
            method->setValue(known->value());
            method->setImplicitPaymentMethod_Silent(false);
        } else if (m_fileType == QLatin1String("fiscalNet")) {
            method->setValue(QString::number(method->index() + 1));
        } else if (m_fileType == QLatin1String("fprint")) {
            method->setValue(QString::number(method->index() > 3 ? method->index() + 1 : method->index()));
        }
    }
    QOrvaneFiscalPrinter::PayMethod* keep = implicit >= 0 ? fresh->getPayMethod(implicit) : nullptr;
    // The earlier default stays if the printer still has it and allows it. Otherwise the first
    // allowed method takes its place, and when none is allowed no method is made the default here.
    if (keep && !keep->interzis()) {
        fresh->makeImplicitPaymentMethod(implicit);
    } else {
        for (QOrvaneFiscalPrinter::PayMethod* method : fresh->getPayMethods()) {
            if (method && !method->interzis()) {
                fresh->makeImplicitPaymentMethod(method->index());
                break;
            }
        }
    }
    PayMethods* previous = old;
    setPayMethods(fresh);
    releaseReplacedList(previous, fresh);
}

// Deletes a replaced list if this printer owns it, by parent or by record in m_ownedLists; a list
// set from outside stays with its owner. The delete is deferred because views may still be using
// the list in the current call.
void Printer::releaseReplacedList(QObject* old, QObject* current)
{
    if (!old || old == current)
        return;
    const bool owned = old->parent() == this || std::any_of(m_ownedLists.begin(), m_ownedLists.end(),
                                                            [old](const QPointer<QObject>& p) { return p == old; });
    if (owned)
        old->deleteLater();
    m_ownedLists.removeAll(QPointer<QObject>(old));
}

// Ends a hold once the printer has answered. There are three cases: an answered order with a
// failed step gets that step again; an order that was sent is answered as uncertain and archived;
// an order that was never sent is just let go and is printed by the next scan.
void Printer::releaseHeldFile(FPCommunicationStatus status)
{
    if (m_lastOrder.finish.active()) {
        // The order's answer is final; only the steps that failed are tried again.
        if (!finishPending()) {
            setPrinterBusy(false);
            return;
        }
    } else if (m_lastOrder.order.dispatched) {
        describeUnconfirmedOrder(status);
        // Cleared before the answer, and noHold is true, so the uncertain result can't hold the
        // folder a second time. A failed write or move still can, and that is checked right below.
        m_lastOrder.onHold = false;
        writeResponse(status, true);
        setHasErrors(true);
        setErrors(shownTexts(status.errors));
        setHasInfo(true);
        setInfos(shownTexts(status.info));
        if (m_lastOrder.finish.active()) {
            // Held again until its answer is written; the order itself is done with.
            m_lastOrder.order = OrderInFlight();
            m_lastOrder.paperUncertain = false;
            setPrinterBusy(false);
            return;
        }
    }
    // The hold ends here. An order that wasn't sent still lies in the folder and is found again by
    // the scan.
    m_lastOrder = LastOrder();
    setPrinterBusy(false);
    setPrintingFiles(false);
    // Queued, so the scan runs after the status operation that released the hold has been
    // completed.
    QMetaObject::invokeMethod(this, &Printer::processFiles, Qt::QueuedConnection);
}

// The answer of a held order that reached the printer and whose outcome could not be confirmed.
void Printer::describeUnconfirmedOrder(FPCommunicationStatus& status) const
{
    // The reading was clean, and the order still gets an error: its answer starts with ERR and
    // writeResponse moves it to the error folder.
    status.hasErrors = true;
    if (m_lastOrder.paperUncertain) {
        // The texts differ by the cause noted when the hold began: an interruption by paper or
        // cover, or a lost connection.
        status.errors = QStringList{
            sourceText(QT_TRANSLATE_NOOP("Printer", "Imprimarea la %1 a fost intrerupta din cauza hartiei. Rezultatul "
                                                   "bonului nu poate fi confirmat automat; fisierul %2 a fost mutat "
                                                   "in Bonuri Eronate, fara retransmitere."),
                       {m_name, m_lastOrder.order.fileName})};
        if (m_fiscalPrinterType == 2)
            status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Partener poate continua tiparirea dupa schimbarea rolei. Asteptati "
                                              "terminarea imprimarii, apoi verificati daca bonul este complet si "
                                              "inchis.")));
        else if (m_fiscalPrinterType == 1)
            status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Datecs nu a putut confirma reluarea automata. Verificati daca bonul este complet si inchis.")));
        else
            status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Verificati daca bonul a continuat dupa schimbarea rolei si daca "
                                              "este complet si inchis.")));
        status.info.append(sourceText(QT_TRANSLATE_NOOP("Printer", "Comparati documentul tiparit cu jurnalul imprimantei. Nu retrimiteti bonul integral pana nu "
            "stabiliti ce comenzi au fost executate; rezolvati orice bon ramas deschis inainte de urmatoarea "
            "imprimare.")));
    } else {
        status.errors = QStringList{sourceText(QT_TRANSLATE_NOOP("Printer", "Rezultatul bonului este incert dupa pierderea conexiunii. Fisierul nu a fost retrimis automat si a "
            "fost mutat in Bonuri Eronate pentru verificare manuala."))};
        status.info.append(
            sourceText(QT_TRANSLATE_NOOP("Printer", "Verificati jurnalul fiscal si documentele tiparite inainte de a retrimite acest fisier.")));
    }
    status.info = withoutDuplicates(status.info);
    status.hasInfo = true;
}

void Printer::logStatusPollSummaryIfDue()
{
    const qint64 now = nowMs();
    // The first call starts the interval and reports nothing. Later calls write one summary per
    // interval and start the counters again, so the numbers describe that interval alone.
    if (m_lastPollSummaryMs == 0) {
        m_lastPollSummaryMs = now;
        return;
    }
    if (now - m_lastPollSummaryMs < m_timings.pollSummaryIntervalMs)
        return;
    qInfo() << "[TQ_POLL_SUMMARY]" << "printerId=" << m_index << "printer=" << m_name
            << "polls=" << m_pollCounters.polls
            << "suppressedCommunicationErrors=" << m_pollCounters.suppressedCommunicationErrors
            << "recovered=" << m_pollCounters.recovered << "finalErrors=" << m_pollCounters.finalErrors;
    m_lastPollSummaryMs = now;
    m_pollCounters = PollCounters();
}

// Silent stores the path alone. Otherwise the folders and files of the printer are derived from
// it, below a folder named after the printer, and each setter tells its views. The order folder is
// watched anew on the way.
void Printer::setMainDirectory(QString newMainDirectory, bool _isSilent)
{
    m_mainDirectory = newMainDirectory;
    if (!_isSilent) {
        // The name goes through the folder-name rule: it must never climb out of the main folder.
        const QString base = newMainDirectory + QLatin1Char('/') + PrinterFolderName::of(m_name, m_index);
        const QString extension = m_fileType == QLatin1String("json") ? QStringLiteral(".json") : QStringLiteral(".txt");
        setNewOrderDirectory(base + QStringLiteral("/Bonuri Noi")); // no-tr: folder name
        setIssueOrderDirectory(base + QStringLiteral("/Bonuri Emise")); // no-tr: folder name
        setErrOrderDirectory(base + QStringLiteral("/Bonuri Eronate")); // no-tr: folder name
        setAnafDirectory(base + QStringLiteral("/ANAF"));
        setAnswerFile(base + QStringLiteral("/Fisier Raspuns") + extension); // no-tr: file name
        setErrFile(base + QStringLiteral("/Fisier Erori") + extension); // no-tr: file name
    }
    emit mainDirectoryChanged();
}

void Printer::setDefaultMainDirectory() { setMainDirectory(AppPaths::printersRoot(), false); }

// Doesn't compare with the old value: setting the same path again rebuilds the watches, which
// helps when the folder has been made in the meantime. The notices spoke about the former folder
// and are taken back.
void Printer::setNewOrderDirectory(QString newNewOrderDirectory)
{
    m_newOrderDirectory = newNewOrderDirectory;
    showFolderNotices(FolderNotices());
    watchOrderFolder();
    emit newOrderDirectoryChanged();
}

// Drops the old watches and sets new ones when the folder exists. Without a folder m_watchedFolder
// stays empty, and checkOrderFolderWatch then has nothing to compare.
void Printer::watchOrderFolder()
{
    if (m_watcher)
        m_watcher->deleteLater();
    m_watcher = nullptr;
    if (m_writeWatch)
        m_writeWatch->deleteLater();
    m_writeWatch = nullptr;
    m_watchedFolder.reset();
    const QString folder = m_newOrderDirectory;
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return;
    qDebug() << "NEW FILE SYSTEM WATCHER";
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(folder);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &Printer::onDirectoryChanged,
            Qt::QueuedConnection);
    // The folder watcher sees files appear, not the writes into them.
    m_writeWatch = new OrderWriteWatch(folder, this);
    // A close starts the quiet time like a change of the folder, so a file that was held back as
    // still open gets its scan.
    connect(
        m_writeWatch, &OrderWriteWatch::closed, this, [this] { onDirectoryChanged(m_newOrderDirectory); },
        Qt::QueuedConnection);
    m_watchedFolder = folderIdOf(folder);
}

// A watch ends silently when its folder is removed, and a folder made again under the same name is
// another folder: while the folder is gone the printer says so, and once it is back it is watched again
// and read.
void Printer::checkOrderFolderWatch()
{
    if (!m_watchedFolder)
        return;
    // Compared by device and inode, not by name, so a folder deleted and made again is seen as
    // another one. The watcher's list is checked too, since it drops a path that has gone.
    const std::optional<FolderId> now = folderIdOf(m_newOrderDirectory);
    if (now == m_watchedFolder && m_watcher && !m_watcher->directories().isEmpty())
        return;
    if (!now) {
        showFolderNotices({QCoreApplication::translate("Printer", "Directorul pentru bonuri noi %1 nu mai există. "
                                                                  "Comenzile nu pot fi primite până când nu este "
                                                                  "refăcut.")
                               .arg(QDir::toNativeSeparators(m_newOrderDirectory)),
                           m_folderNotices.warnings});
        return;
    }
    qInfo() << "[TQ_FILE] The new-orders folder was made again; watching it anew" << m_newOrderDirectory;
    // The new watch is set before the scan is asked for: a file that comes in between is seen by
    // one or the other.
    watchOrderFolder();
    showFolderNotices({QString(), m_folderNotices.warnings});
    onDirectoryChanged(m_newOrderDirectory);
}

// Notices replace the previous ones in the printer's lists; the lists of a result drop them, so they are
// shown again after each.
void Printer::showFolderNotices(FolderNotices notices)
{
    // The argument is a copy, so m_folderNotices itself can be passed, as publishResult does. An
    // unchanged error isn't removed first, which avoids a flicker of two signals.
    if (!m_folderNotices.error.isEmpty() && m_folderNotices.error != notices.error)
        removeError(m_folderNotices.error);
    if (!notices.error.isEmpty())
        showFileError(notices.error);
    if (!m_folderNotices.warnings.isEmpty() || !notices.warnings.isEmpty()) {
        // Works on a copy of the list and sets it once, so views see the old notices replaced in
        // one step. Warnings of a printer result stay in it.
        QStringList warnings = m_warnings;
        for (const QString& warning : std::as_const(m_folderNotices.warnings))
            warnings.removeAll(warning);
        for (const QString& warning : std::as_const(notices.warnings)) {
            if (!warnings.contains(warning))
                warnings.append(warning);
        }
        setWarnings(warnings);
        setHasWarnings(!warnings.isEmpty());
    }
    // Last, because the old notices are needed above to find what has to be taken out.
    m_folderNotices = std::move(notices);
}

void Printer::onDirectoryChanged(QString path)
{
    Q_UNUSED(path);
    qDebug() << "DIRECTORY CHANGED";
    if (!m_quietTimer)
        return;
    // Every change starts the quiet time again, but a folder that keeps changing is still read.
    const qint64 now = nowMs();
    // Notes when a burst of changes began; filesReadyToProcess sets it back to 0.
    if (m_burstStartMs == 0)
        m_burstStartMs = now;
    const qint64 left = m_burstStartMs + m_timings.longestQuietMs - now;
    // The timer runs for the quiet time but not past the end of the longest wait. With 500 and
    // 3000 ms, a change 2800 ms into the burst waits just 200, and one after 3000 ms doesn't wait.
    m_quietTimer->start(int(std::clamp<qint64>(left, 0, m_timings.quietTimeMs)));
}

void Printer::filesReadyToProcess()
{
    qDebug() << "Files ready to process";
    // Cleared even when editing stops the scan, so that the next change begins a new burst.
    // setIsEdited asks for a scan when the editing ends.
    m_burstStartMs = 0;
    if (m_isEdited)
        return;
    QMetaObject::invokeMethod(this, &Printer::processFiles, Qt::QueuedConnection);
}

// Lists the folder, sorts it and hands the names to print. Its early return is what keeps orders
// in sequence: no new list is made during a batch or while an order is held. Whoever ends those
// states has to ask for a new scan.
void Printer::processFiles()
{
    qDebug() << "Process Files";
    checkOrderFolderWatch();
    if (m_isEdited || m_printingFiles || m_lastOrder.onHold || m_orderFolderHeld)
        return;
    m_printingList.clear();
    QList<std::pair<QFileInfo, QDateTime>> timed = listOrderFiles();
    sortOrderFiles(timed);
    m_printingList = namesToSend(timed);
    // With a print operation still queued or active the batch isn't started; the end of that
    // operation brings the next scan.
    if (m_noPrintOperation)
        print();
}

// Plain files of the new-orders folder with the order extension, each with its modification time.
QList<std::pair<QFileInfo, QDateTime>> Printer::listOrderFiles() const
{
    QFileInfoList entries;
    // QDir takes an empty path for the current directory, so without a folder set nothing is
    // listed.
    if (!m_newOrderDirectory.trimmed().isEmpty())
        entries = QDir(m_newOrderDirectory)
                      .entryInfoList(QStringList{QStringLiteral("*.%1").arg(m_fileExtension)},
                                     QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    // The time is read once for each file and kept beside it, so the sort compares fixed values
    // even if a file is written meanwhile.
    QList<std::pair<QFileInfo, QDateTime>> timed;
    for (const QFileInfo& info : entries) {
        if (isRegularFile(info.filePath()))
            timed.append({info, info.lastModified()});
    }
    return timed;
}

// Oldest first; equal times in natural name order.
void Printer::sortOrderFiles(QList<std::pair<QFileInfo, QDateTime>>& timed) const
{
    // The C locale's collator ignores numeric mode, which natural name order needs.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Romanian, QLocale::Romania);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const bool fiscalNet = m_fileType == QLatin1String("fiscalNet");
    // For fiscalNet the prefixes nf_ and display_ mark the kind of order and don't take part in
    // the sequence: nf_12.txt sorts as 12.txt.
    const auto stripped = [fiscalNet](const QString& name) {
        if (!fiscalNet)
            return name;
        if (name.startsWith(QLatin1String("nf_"), Qt::CaseInsensitive))
            return name.mid(3);
        if (name.startsWith(QLatin1String("display_"), Qt::CaseInsensitive))
            return name.mid(8);
        return name;
    };
    // Numeric mode puts bon2 before bon10. Names that are equal without their prefix are compared
    // whole, so 12.txt and nf_12.txt come out in the same order on each scan.
    std::stable_sort(timed.begin(), timed.end(), [&](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second < b.second;
        const int byName = collator.compare(stripped(a.first.fileName()), stripped(b.first.fileName()));
        if (byName != 0)
            return byName < 0;
        return collator.compare(a.first.fileName(), b.first.fileName()) < 0;
    });
}

// Status files first, each group in sorted order; a status file that could not be answered is asked
// again only at the poll pace.
QStringList Printer::namesToSend(const QList<std::pair<QFileInfo, QDateTime>>& timed)
{
    // One moment serves for the whole scan, so all files are judged against the same time.
    const qint64 now = nowMs();
    qint64 nextStatusRetry = 0;
    QStringList statusFiles;
    QStringList orders;
    qint64 settleIn = 0;
    QStringList warnings;
    forgetFilesNotIn(timed);
    for (const auto& entry : timed) {
        const QString name = entry.first.fileName();
        if (!startsWithStatusPrefix(name, Qt::CaseInsensitive)) {
            // A file still being written is left for a later scan.
            bool heldOpen = false;
            // The scan comes back for the file that settles first: waits of 300 and 1200 ms give a
            // rescan in 300 ms, and that one works out the wait of the other.
            if (const qint64 wait = unsettledFor(entry.first, now, &heldOpen); wait > 0)
                settleIn = settleIn == 0 ? wait : qMin(settleIn, wait);
            else
                orders.append(name);
            if (heldOpen)
                warnings.append(QCoreApplication::translate("Printer", "Fișierul %1 este încă deschis de programul "
                                                                       "care îl scrie. Va fi tipărit după ce "
                                                                       "programul îl închide.")
                                    .arg(name));
            continue;
        }
        // A status file whose answer failed is passed over until its time has come. The earliest
        // such time starts the rescan timer, because nothing in the folder changes to cause a
        // scan.
        const qint64 retryAt = m_statusFileRetryAfterMs.value(name, 0);
        if (retryAt > now) {
            nextStatusRetry = nextStatusRetry == 0 ? retryAt : qMin(nextStatusRetry, retryAt);
            continue;
        }
        statusFiles.append(name);
    }
    if (nextStatusRetry > 0)
        m_statusFileRescanTimer.start(int(qMax<qint64>(1, nextStatusRetry - now)));
    if (settleIn > 0)
        rescanIn(settleIn);
    for (const QString& name : namesNotInUtf8(m_newOrderDirectory, m_fileExtension))
        warnings.append(QCoreApplication::translate("Printer", "Fișierul %1 din Bonuri Noi are un nume care nu este "
                                                               "scris în UTF-8 și nu poate fi deschis; nu va fi "
                                                               "tipărit. Redenumiți-l fără diacritice.")
                            .arg(name));
    // The warnings of this scan replace those of the last, so the one about an open file goes once
    // the file is closed. The error about a missing folder belongs to checkOrderFolderWatch and is
    // passed on unchanged.
    showFolderNotices({m_folderNotices.error, warnings});
    return statusFiles + orders;
}

void Printer::forgetFilesNotIn(const QList<std::pair<QFileInfo, QDateTime>>& timed)
{
    // A file that left and comes back under the same name is judged as new, not by the size and
    // time of its predecessor.
    QSet<QString> present;
    for (const auto& entry : timed)
        present.insert(entry.first.fileName());
    for (auto it = m_seenFiles.begin(); it != m_seenFiles.end();)
        it = present.contains(it.key()) ? std::next(it) : m_seenFiles.erase(it);
}

// How long the file must still stay unchanged before it is taken, 0 when it can be taken now. A file is
// taken once it has been unchanged for the quiet time and no program has it open for writing: what a
// writer still holds open may be half an order. heldOpenTooLong tells when that has lasted past the limit.
qint64 Printer::unsettledFor(const QFileInfo& info, qint64 now, bool* heldOpenTooLong)
{
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    auto seen = m_seenFiles.find(info.fileName());
    // At first sight the change is dated by the file's own time, at most now: an old file found at
    // program start counts as settled. When size or time differ from the last look, the change is
    // dated now.
    if (seen == m_seenFiles.end())
        seen = m_seenFiles.insert(info.fileName(), SeenFile{size, modified, qMin(now, modified)});
    else if (seen->size != size || seen->modifiedMs != modified)
        *seen = SeenFile{size, modified, now};
    const qint64 quiet = m_timings.quietTimeMs;
    // Two waits are worked out and the longer one counts, one from the changes seen here, one from
    // the file's own time. With a quiet time of 500 ms, a file first seen 200 ms after its last
    // write waits 300.
    qint64 wait = qMax<qint64>(0, quiet - (now - seen->changedAtMs));
    // A time in the future (a share with another clock) says nothing about recent writes.
    if (modified <= now)
        wait = qMax(wait, quiet - (now - modified));
    if (wait == 0 && m_writeWatch && m_writeWatch->isBeingWritten(info.fileName())) {
        qDebug() << "[TQ_FILE] Order file is still open for writing; waiting" << info.fileName();
        // Its close is reported; the limit only tells when to warn.
        const qint64 writerWait = m_timings.openWriterWaitMs - (now - seen->changedAtMs);
        if (writerWait <= 0 && heldOpenTooLong)
            *heldOpenTooLong = true;
        // The result stays above 0 while the writer has the file open, even past the limit;
        // passing the limit adds the warning and doesn't release the file.
        wait = writerWait > 0 ? writerWait : m_timings.openWriterWaitMs;
    }
    return wait;
}

// Brings the scan forward but doesn't put it off: a timer that fires sooner is left running. A
// delay of 0 becomes 1 ms.
void Printer::rescanIn(qint64 ms)
{
    if (!m_quietTimer)
        return;
    const int delay = int(std::clamp<qint64>(ms, 1, INT_MAX));
    if (m_quietTimer->isActive() && m_quietTimer->remainingTime() <= delay)
        return;
    m_quietTimer->start(delay);
}

// Takes the next name of the batch, reads the file and queues it as a print operation. It is
// called again by the outcome handlers and the retry timer, so one file after the other goes
// through; an empty list ends the batch.
void Printer::print()
{
    QString name;
    OrderFileRead read;
    // Files that are gone or still being written are passed over.
    for (OrderFileRead::Result result = OrderFileRead::NotReady; result == OrderFileRead::NotReady;) {
        if (m_printingList.isEmpty() || m_lastOrder.onHold) {
            setPrintingFiles(false);
            setPrinterBusy(false);
            return;
        }
        name = m_printingList.takeFirst();
        read = OrderFileRead();
        result = readOrderFile(name, &read);
        // The file couldn't be opened and may be locked by its writer for a moment. Its name goes
        // back to the front, so later orders don't overtake it, and the same step is tried again
        // after a pause.
        if (result == OrderFileRead::Locked) {
            m_printingList.prepend(name);
            QTimer::singleShot(m_timings.openRetryIntervalMs, this, &Printer::print);
            return;
        }
        if (result == OrderFileRead::WithThePrinter) {
            holdInterruptedOrder(name, read);
            return;
        }
    }
    const QString command =
        startsWithStatusPrefix(name, Qt::CaseInsensitive) ? QStringLiteral("statusFile") : QStringLiteral("printFile");
    // The bytes read now travel with the action. What is printed is the order as it was read, even
    // when the file under that name changes before its turn.
    const int requestId = enqueueOperation(PrinterOperationType::Print, PrinterOperationOrigin::File,
                                           PrinterOperationPriority::High, command, true,
                                           [this, name, read](int id) { runPrintAction(id, name, read); });
    // The queue was full. The name is put back so that the next call of print starts with it.
    if (requestId == 0)
        m_printingList.prepend(name);
}

// Reads an order file whole. A file that is gone or still changing is not taken now (a later scan takes
// it once it has settled); an order still marked as with the printer when the program stopped is held.
Printer::OrderFileRead::Result Printer::readOrderFile(const QString& name, OrderFileRead* read)
{
    const QString path = m_newOrderDirectory + QLatin1Char('/') + name;
    const bool statusFile = startsWithStatusPrefix(name, Qt::CaseInsensitive);
    const QFileInfo before(path);
    if (!before.exists()) {
        qInfo() << "[TQ_FILE] Order file is gone before it was read" << path;
        m_openRetryCounts.remove(path);
        return OrderFileRead::NotReady;
    }
    // Checked again although the scan did so, because the file may have been rewritten while
    // earlier orders of the batch were printing. Status files aren't checked for settling.
    if (!statusFile && unsettledFor(before, nowMs()) > 0) {
        rescanIn(m_timings.quietTimeMs);
        return OrderFileRead::NotReady;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Failures are counted by path over the repeated calls of print. After the last attempt
        // the count is removed, and a file without a mark goes on with opened still false, which
        // runPrintAction answers as an error.
        const int failures = m_openRetryCounts.value(path, 0) + 1;
        m_openRetryCounts.insert(path, failures);
        if (failures < m_timings.openAttempts)
            return OrderFileRead::Locked;
        m_openRetryCounts.remove(path);
        // Unread, the order cannot be told from a marked one; a marked file is held, never sent.
        return !statusFile && m_journal.hasMark(path) ? OrderFileRead::WithThePrinter : OrderFileRead::Ready;
    }
    m_openRetryCounts.remove(path);
    read->content = file.readAll();
    file.close();
    const QFileInfo after(path);
    // Size and time are compared after reading: a writer at work in the meantime could have left
    // the first half of one version with the second of another.
    if (after.size() != read->content.size() || after.lastModified() != before.lastModified()) {
        qInfo() << "[TQ_FILE] Order file changed while it was read; taking it once it has settled" << path;
        rescanIn(m_timings.quietTimeMs);
        return OrderFileRead::NotReady;
    }
    read->opened = true;
    // The file counts as taken, so its record goes; an order written later under the same name
    // starts with a record of its own.
    m_seenFiles.remove(name);
    // Content and modification time identify this order among others of the same name. The journal
    // mark and the check after archiving both compare with it.
    read->identity = OrderJournal::Identity::of(read->content, before.lastModified().toMSecsSinceEpoch());
    // Status files are just read from the printer and get no mark, so asking again does no harm.
    if (statusFile)
        return OrderFileRead::Ready;
    if (m_journal.isMarked(path, read->identity))
        return OrderFileRead::WithThePrinter;
    return OrderFileRead::Ready;
}

// The program stopped while this order was with the printer: it may have been printed, so it is held
// like an order whose link died and goes to "Bonuri Eronate" unsent once the printer answers cleanly.
void Printer::holdInterruptedOrder(const QString& fileName, const OrderFileRead& read)
{
    qWarning() << "[TQ_FILE] Order was with the printer when the program stopped; holding it" << fileName;
    m_printingList.clear();
    m_lastOrder = LastOrder();
    // The true marks the order as sent, which makes releaseHeldFile answer it as uncertain instead
    // of letting the next scan print it.
    m_lastOrder.order = OrderInFlight{fileName, read.identity, true};
    // The content is kept because the audit entry and the archive need the order as it was read.
    m_lastOrder.content = read.content;
    m_lastOrder.onHold = true;
    showFileError(QCoreApplication::translate("Printer", "Fisierul %1 era in curs de tiparire cand programul s-a "
                                                         "oprit. Rezultatul bonului este incert; fisierul nu va fi "
                                                         "retrimis automat.")
                      .arg(fileName));
    setPrintingFiles(false);
    setPrinterBusy(false);
    // A clean status settles the hold; ask for one now rather than at the next heartbeat.
    enqueueOperation(PrinterOperationType::Status, PrinterOperationOrigin::Background, PrinterOperationPriority::Low,
                     QStringLiteral("pollStatus"), false, [this](int requestId) {
                         if (m_worker)
                             m_worker->status(true, requestId);
                     });
}

// The action of a file operation. It gives the order to m_active and starts with a status reading;
// the order itself is sent later by dispatchActivePrintPayload, if the reading allows it.
void Printer::runPrintAction(int requestId, const QString& fileName, const OrderFileRead& read)
{
    m_active->order = OrderInFlight{fileName, read.identity};
    // The pending flag is still set from the start of the operation, so the result for an
    // unreadable file is answered and archived like that of other files.
    if (!read.opened) {
        if (m_worker)
            m_worker->InvalidFile(
                {QCoreApplication::translate("Printer", "Fisierul %1 nu a putut fi deschis.").arg(fileName)}, m_name,
                requestId);
        return;
    }
    m_active->payload = read.content;
    m_active->fileOutcomePending = true;
    setPrintingFiles(true);
    // For a status file the reading is already the outcome, so the pending flag stays on. For an
    // order it is a check beforehand: with the flag off its result goes to
    // onBeforePrintStatusDone.
    if (fileName.toLower().startsWith(StatusFilePrefix)) {
        setStep(OperationStep::ReadingStatusFile);
    } else {
        setStep(OperationStep::StatusBeforeFile);
        m_active->fileOutcomePending = false;
    }
    if (m_worker)
        m_worker->status(false, requestId);
}

void Printer::showFileError(const QString& message)
{
    setHasErrors(true);
    addError(message);
}

// Takes out one text and leaves the others. The error state is cleared when no error is left, and
// stays when a printer error is still shown.
void Printer::removeError(const QString& message)
{
    if (m_errors.removeAll(message) == 0)
        return;
    emit errorsChanged();
    if (m_errors.isEmpty())
        setHasErrors(false);
}

// stat follows links, so a link to a folder gives the identity of its target, and a link turned to
// another folder is noticed too. Nothing is returned for a blank path, a missing entry or
// something other than a folder.
std::optional<Printer::FolderId> Printer::folderIdOf(const QString& path)
{
    struct stat st;
    if (path.trimmed().isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderId{quint64(st.st_dev), quint64(st.st_ino)};
}

// The order of the active operation comes first; once that has been answered or has none, the last
// order counts, which may be on hold.
const Printer::OrderInFlight& Printer::currentOrder() const
{
    if (m_active && !m_active->order.fileName.isEmpty())
        return m_active->order;
    return m_lastOrder.order;
}

void Printer::writeResponse(FPCommunicationStatus status, bool noHold)
{
    // The order of the active operation is answered now; from here on it is the last order.
    if (m_active && !m_active->order.fileName.isEmpty()) {
        // Starts from a fresh record, so nothing of the previous order remains. The exchange
        // empties the active order: a second answer in the same operation works on the last order
        // and doesn't copy it again.
        m_lastOrder = LastOrder();
        m_lastOrder.order = std::exchange(m_active->order, OrderInFlight());
        m_lastOrder.content = m_active->payload;
    }
    const QString fileName = m_lastOrder.order.fileName;
    // Without a file there is nothing to hold; a hold without a file could never be released.
    if (fileName.isEmpty())
        return;
    const QString orderPath = m_newOrderDirectory + QLatin1Char('/') + fileName;
    const bool statusFile = startsWithStatusPrefix(fileName, Qt::CaseSensitive);
    // Decides on archiving before the answer is written, because the text of the answer depends on
    // it: an order that stays in the folder says so.
    const bool move = holdForUncertainOutcome(fileName, statusFile, status, noHold);
    // Nothing was sent and the hold keeps the file for printing. An order that was sent isn't
    // promised this, since its release answers it as uncertain.
    if (!move && m_lastOrder.onHold && !m_lastOrder.order.dispatched)
        sayOrderStaysQueued(status);
    auditFileAnswer(fileName, orderPath, status);
    QString target;
    const QByteArray answer = answerText(fileName, status, &target);
    // Everything the rest needs, put in one record: paths, the answer bytes and the archive name
    // with its stamp. A later try uses the same values and doesn't depend on settings changed
    // since.
    PendingFinish finish{fileName,
                         target,
                         answer,
                         orderPath,
                         status.hasErrors ? m_errOrderDirectory : m_issueOrderDirectory,
                         m_addDateTimeToMovedFiles ? stampedName(fileName) : fileName};
    // What does not go through holds the folder until a release finishes it; the order is never sent again.
    if (!writeAnswerFile(finish, statusFile)) {
        // The outcome is known but its answer isn't written, so the file stays and the folder is
        // held; otherwise the next scan would print the order again. A status file isn't held, as
        // writeAnswerFile has set a time for its retry.
        if (move && !statusFile) {
            m_lastOrder.onHold = true;
            m_lastOrder.finish = finish;
        }
        return;
    }
    if (!move || archiveOrder(finish, statusFile) || statusFile)
        return;
    // The answer is out and the move failed. Emptying the answer tells finishPending to repeat the
    // move alone.
    finish.answerPath.clear();
    finish.answer.clear();
    m_lastOrder.onHold = true;
    m_lastOrder.finish = finish;
}

// Nothing of the order reached the printer and it stays in the folder: the answer says it will still be
// printed, so that the billing program does not send it again.
void Printer::sayOrderStaysQueued(FPCommunicationStatus& status) const
{
    status.errors.append(
        isCommunicationError(status)
            ? sourceText(QT_TRANSLATE_NOOP("Printer", "Imprimanta nu raspunde. Fisierul ramane in Bonuri Noi si va fi "
                                                      "tiparit cand imprimanta revine."))
            : sourceText(QT_TRANSLATE_NOOP("Printer", "Fisierul ramane in Bonuri Noi si va fi tiparit cand imprimanta "
                                                      "este din nou pregatita.")));
}

// An uncertain outcome keeps the order in the folder: an order holds the folder, a status file is asked
// again later. Returns whether the order is archived now.
bool Printer::holdForUncertainOutcome(const QString& fileName, bool statusFile,
                                      const FPCommunicationStatus& status, bool noHold)
{
    // An uncertain order file holds the whole folder, because the orders behind it mustn't print
    // before its outcome is settled. An uncertain status file gets a retry time and lets the
    // others pass. noHold comes from the release, where the doubt has already been dealt with.
    const bool uncertain = isUncertain(status);
    bool move = true;
    if (!noHold && uncertain) {
        move = false;
        if (statusFile) {
            m_statusFileRetryAfterMs.insert(fileName, nowMs() + m_timings.statusFileRetryMs);
        } else {
            m_lastOrder.onHold = true;
            // Keeps the cause for describeUnconfirmedOrder, as the reading that releases the hold
            // no longer shows the paper fault.
            m_lastOrder.paperUncertain = status.paperOut || status.coverOpen || status.error == 11;
        }
    }
    // A clear outcome ends the retries of this name, so a new status file under it is answered
    // without delay.
    if (!uncertain)
        m_statusFileRetryAfterMs.remove(fileName);
    return move;
}

void Printer::auditFileAnswer(const QString& fileName, const QString& orderPath,
                              const FPCommunicationStatus& status) const
{
    AuditService* audit = AuditService::instance();
    if (!audit)
        return;
    // An answer may be written outside an operation, for example in later use of the last order;
    // the ids are then 0.
    const quint64 operationId = m_active ? m_active->op.operationId : 0;
    const int requestId = m_active ? m_active->op.requestId : 0;
    QString commandJson;
    if (m_fileType == QLatin1String("json")) {
        // The order as it was read: the file under its name may already be the next order.
        QByteArray bytes = m_lastOrder.content;
        QFile order(orderPath);
        if (bytes.isEmpty() && order.open(QIODevice::ReadOnly))
            bytes = order.readAll();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        // Content that isn't valid JSON is recorded as plain text, so the entry still shows what
        // was received.
        commandJson =
            error.error == QJsonParseError::NoError ? AuditService::compactJson(doc) : QString::fromUtf8(bytes);
    }
    audit->record(QVariantMap{
        {"correlation_id", m_active ? m_active->op.correlationId : AuditService::newCorrelationId()},
        {"printer_uuid", m_uuid},
        {"printer_name", m_name},
        {"operation_id", QVariant::fromValue<quint64>(operationId)},
        {"request_id", requestId},
        {"origin", QStringLiteral("file")},
        {"category", QStringLiteral("json-exchange")},
        {"action", QStringLiteral("file.command.completed")},
        {"status", resultWord(status)},
        {"summary", QCoreApplication::translate("Printer", "Fișierul %1 a fost procesat pentru imprimanta %2.")
                        .arg(fileName, m_name)},
        {"command_json", commandJson},
        {"response_json",
         AuditService::compactJson(QJsonDocument(numberedAnswer(status, m_name, operationId, requestId)))},
        {"details_json",
         AuditService::compactJson(QJsonDocument(QJsonObject{{"fileName", fileName}, {"fileType", m_fileType}}))},
    });
}

// The answer in the layout of the file type, and the file it goes to.
QByteArray Printer::answerText(const QString& fileName, const FPCommunicationStatus& status, QString* target) const
{
    // The json layout has one file for success and failure alike; the errors are inside the
    // object.
    if (m_fileType == QLatin1String("json")) {
        *target = m_answerFile;
        return QJsonDocument(answerObject(status, m_name)).toJson(QJsonDocument::Indented);
    }
    // With the separator ";" a failure reads bon.txt;ERR;message, with further errors as further
    // fields. The name stands in front when the setting asks for it; without it the line starts
    // with ERR.
    if (status.hasErrors) {
        *target = m_writeErrInDifferentFile ? m_errFile : m_answerFile;
        QStringList fields;
        if (m_addFileNameToErrorMessage)
            fields.append(answerField(fileName));
        fields.append(QStringLiteral("ERR"));
        for (const QString& error : status.errors)
            fields.append(answerField(error));
        return fields.join(m_fieldSeparator).toUtf8();
    }
    *target = m_answerFile;
    // Document, report and receipt number follow OK at fixed places, for example OK;12;3;45, and
    // an unknown number leaves its field empty. The values are put in with one call, so a percent
    // sign in one of them isn't taken for a place.
    return QStringLiteral("OK%1%2%1%3%1%4")
        .arg(m_fieldSeparator, answerField(status.docNumber), answerField(status.zNumber),
             answerField(status.receiptNumber))
        .toUtf8();
}

// False when the answer could not be written.
bool Printer::writeAnswerFile(const PendingFinish& finish, bool statusFile)
{
    // A blank path counts as a failed write: without an answer the billing program wouldn't learn
    // the outcome.
    const bool written = !finish.answerPath.trimmed().isEmpty() && m_fileSystem->writeFile(finish.answerPath, finish.answer);
    refreshLastFileError();
    if (written)
        return true;
    qWarning() << "[TQ_FILE] Failed to write answer file" << finish.answerPath << "for" << finish.orderPath;
    showFileError(QCoreApplication::translate("Printer", "Raspunsul pentru fisierul %1 nu a putut fi scris in "
                                                         "%2.")
                      .arg(finish.fileName, finish.answerPath));
    // An order is held by the caller, while a status file gets a time for its next try.
    if (statusFile)
        m_statusFileRetryAfterMs.insert(finish.fileName, nowMs() + m_timings.statusFileRetryMs);
    return false;
}

// Moves the last order into its archive, but only that order: billing programs write their next order
// under the same name as soon as the answer changes, or even while the last one prints. A file that has
// taken the name is a new order and stays for the next scan, and the archive gets the bytes that were
// printed. False when the order could not be moved.
bool Printer::archiveOrder(const PendingFinish& finish, bool statusFile)
{
    // Looked up at the time of the move and not when the answer was made, since a file of that
    // name may have been archived in between.
    const QString archivePath = clashFreePath(finish.archiveDirectory, finish.archiveName);
    if (!m_fileSystem->rename(finish.orderPath, archivePath)) {
        // The move also fails when someone has taken the file away. There is nothing left to do
        // then, and holding the folder for it would have no end.
        if (orderFileGone(finish.orderPath))
            return true;
        qWarning() << "[TQ_FILE] Failed to archive processed file" << finish.orderPath << "to" << archivePath;
        if (statusFile) {
            m_statusFileRetryAfterMs.insert(finish.fileName, nowMs() + m_timings.statusFileRetryMs);
            return false;
        }
        showFileError(QCoreApplication::translate("Printer", "Fisierul %1 nu a putut fi mutat in %2. Comanda nu va fi "
                                                             "retrimisa; urmatoarele fisiere asteapta mutarea lui.")
                          .arg(finish.fileName, finish.archiveDirectory));
        return false;
    }
    // The mark is cleared after the file has left the folder. If the program stops earlier, the
    // mark is still there and the order is held at the next start instead of printed again.
    m_journal.clear(finish.orderPath);
    // Checked after the move: a check before it could be overtaken by a new order written between
    // the two steps.
    if (isTheLastOrder(archivePath))
        return true;
    qInfo() << "[TQ_FILE] Another order took the name of the one answered; it stays for the next scan"
            << finish.orderPath;
    // The file just moved is the next order. It goes back under its name, and the freed archive
    // path takes the printed bytes. If it can't go back, the printed order needs another free
    // name, or it would overwrite it.
    QString printedPath = archivePath;
    if (!m_fileSystem->rename(archivePath, finish.orderPath)) {
        qWarning() << "[TQ_FILE] Order under a reused name could not be put back; it stays in" << archivePath;
        printedPath = clashFreePath(finish.archiveDirectory, finish.archiveName);
    }
    if (!m_lastOrder.content.isEmpty() && !m_fileSystem->writeFile(printedPath, m_lastOrder.content))
        qWarning() << "[TQ_FILE] Failed to archive the printed order" << finish.fileName << "to" << printedPath;
    return true;
}

// Whether the file at path is the last order as it was read; an order read without its identity counts
// as the same.
bool Printer::isTheLastOrder(const QString& path) const
{
    // The journal can't compare an order whose file was never read, so it counts as the same and
    // its file is archived.
    const OrderJournal::Identity& read = m_lastOrder.order.identity;
    return !read.known() || OrderJournal::Identity::ofFile(path) == read;
}

// An order file taken away after it was answered leaves nothing to move: its mark goes, and the
// folder goes on.
bool Printer::orderFileGone(const QString& orderPath)
{
    // A link whose target is missing still counts as present, because the entry itself is in the
    // folder.
    if (QFileInfo::exists(orderPath) || QFileInfo(orderPath).isSymLink())
        return false;
    qWarning() << "[TQ_FILE] Order file is gone before it was archived; nothing left to move" << orderPath;
    m_journal.clear(orderPath);
    return true;
}

// The steps of an answered order that did not go through: its answer, then its move.
bool Printer::finishPending()
{
    PendingFinish& finish = m_lastOrder.finish;
    if (!finish.active())
        return true;
    // The answer comes first and is done once. After a success its fields are emptied, so a
    // further try for the move doesn't write the answer again over what is in the file by then.
    if (!finish.answer.isEmpty()) {
        if (!writeAnswerFile(finish, false))
            return false;
        finish.answerPath.clear();
        finish.answer.clear();
    }
    if (!archiveOrder(finish, false))
        return false;
    // An empty record tells releaseHeldFile and the next reading that nothing is due any more.
    m_lastOrder.finish = PendingFinish();
    return true;
}

void Printer::setLastFileError(const QString& value)
{
    if (m_lastFileError == value)
        return;
    m_lastFileError = value;
    emit lastFileErrorChanged();
}

// Works out the text about the last failed file from the answer file itself, so it is there after
// a restart too. When no condition applies the text is empty, which clears an earlier one.
void Printer::refreshLastFileError()
{
    QString value;
    // Used for printer type 2 with errors written into the answer file; with a separate error file
    // the answer file wouldn't hold them.
    if (m_fiscalPrinterType == 2 && !m_writeErrInDifferentFile) {
        QFile file(m_answerFile);
        if (!m_answerFile.isEmpty() && file.open(QIODevice::ReadOnly)) {
            const QByteArray content = file.read(8192);
            // A fingerprint equal to the acknowledged one means the user has dismissed this very
            // answer.
            if (fileResponseFingerprint(file, content) != m_acknowledgedFileResponseFingerprint) {
                const QString text = QString::fromUtf8(content).trimmed();
                QString name;
                QString message;
                // A json answer gives its first error and its request id as the name. An answer
                // without errors leaves the message empty.
                if (text.startsWith(QLatin1Char('{'))) {
                    const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
                    if (answer.value("hasErrors").toBool()) {
                        message = answer.value("errors").toArray().at(0).toString();
                        name = answer.value("requestId").toVariant().toString();
                    }
                } else {
                    // Two text forms are known, with and without the file name: ERR;message and
                    // bon.txt;ERR;message when the separator is ";". Text before the first ERR is
                    // taken as the name.
                    const QString prefix = QStringLiteral("ERR") + m_fieldSeparator;
                    const QString infix = m_fieldSeparator + QStringLiteral("ERR") + m_fieldSeparator;
                    if (text.startsWith(prefix)) {
                        message = text.mid(prefix.size());
                    } else if (const qsizetype at = text.indexOf(infix); at >= 0) {
                        name = text.left(at);
                        message = text.mid(at + infix.size());
                    }
                }
                if (!message.isEmpty()) {
                    value = QCoreApplication::translate("Printer", "Ultimul fișier %1 a eșuat: %2.")
                                .arg(name.isEmpty() ? QCoreApplication::translate("Printer", "Partener") : name,
                                     message);
                    // After these device messages the receipt may have been left half done, so the
                    // text adds a warning against sending it again.
                    if (message.contains(QLatin1String("Functie interzisa"), Qt::CaseInsensitive) ||
                        message.contains(QLatin1String("nu a confirmat inchiderea"), Qt::CaseInsensitive) || // no-tr: device message
                        message.contains(QLatin1String("Lipsa hartie"), Qt::CaseInsensitive))
                        value += QCoreApplication::translate(
                            "Printer", " Bonul poate fi încă deschis sau plata poate fi neconfirmată. Verificați "
                                       "aparatul și documentul tipărit înainte de altă imprimare; nu retrimiteți bonul "
                                       "integral.");
                }
            }
        }
    }
    setLastFileError(value);
}

// The caller passes the text the user saw. If a newer answer has replaced it in the file, nothing
// is acknowledged and false is returned, so an unseen error can't be dismissed.
bool Printer::acknowledgeLastFileError(QString expectedError)
{
    refreshLastFileError();
    if (m_lastFileError.isEmpty() || m_lastFileError != expectedError)
        return false;
    QFile file(m_answerFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The same 8192 bytes as in refreshLastFileError; another length would give another
    // fingerprint for longer files.
    const QByteArray content = file.read(8192);
    setAcknowledgedFileResponseFingerprint(fileResponseFingerprint(file, content));
    refreshLastFileError();
    // True when the error is gone after the refresh. The file may have been written again between
    // the two reads, and then the new error stays.
    return m_lastFileError.isEmpty();
}

namespace {

// Integration value of a payment kind's base number for an order-file format.
QString integrationValue(int base, const QString& fileType)
{
    if (fileType == QLatin1String("fiscalNet"))
        return QString::number(base + 1);
    if (fileType == QLatin1String("fprint"))
        return QString::number(base > 3 ? base + 1 : base);
    return QString::number(base);
}

} // namespace

void Printer::setVatValue(int idx, QString val)
{
    if (!m_vats)
        return;
    if (QOrvaneFiscalPrinter::Vat* vat = m_vats->getVat(idx))
        vat->setValue(val.trimmed());
}

// A method the printer forbids keeps its value, and an unknown index is ignored.
void Printer::setPayMethodValue(int idx, QString val)
{
    if (!m_payMethods)
        return;
    QOrvaneFiscalPrinter::PayMethod* method = m_payMethods->getPayMethod(idx);
    if (method && !method->interzis())
        method->setValue(val.trimmed());
}

// Adds the missing methods 0 to 8 for printer type 1 and leaves existing ones alone, so it can be
// called again. Returns whether anything changed, which includes naming a default method.
bool Printer::ensureDatecsPaymentMethodDefaults()
{
    if (m_fiscalPrinterType != 1 || !m_payMethods)
        return false;
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("Printer", "Numerar"),          QT_TRANSLATE_NOOP("Printer", "Card"),
        QT_TRANSLATE_NOOP("Printer", "Credit"),           QT_TRANSLATE_NOOP("Printer", "Tichete de masă"),
        QT_TRANSLATE_NOOP("Printer", "Tichete valorice"), QT_TRANSLATE_NOOP("Printer", "Voucher"),
        QT_TRANSLATE_NOOP("Printer", "Plată modernă"),    QT_TRANSLATE_NOOP("Printer", "Avans în numerar"),
        QT_TRANSLATE_NOOP("Printer", "Alte metode de plată"),
    };
    bool changed = false;
    for (int index = 0; index < 9; ++index) {
        if (m_payMethods->getPayMethod(index))
            continue;
        // A value already used by another method isn't given out twice, since an order file names
        // a method by this value; that index is then left out.
        const QString value = integrationValue(index, m_fileType);
        const QList<QOrvaneFiscalPrinter::PayMethod*> methods = m_payMethods->getPayMethods();
        if (std::any_of(methods.begin(), methods.end(),
                        [&value](QOrvaneFiscalPrinter::PayMethod* m) { return m && m->value() == value; }))
            continue;
        m_payMethods->addPayMethod(new QOrvaneFiscalPrinter::PayMethod(
            QCoreApplication::translate("Printer", names[index]), index, value, false, index == 0, m_payMethods));
        changed = true;
    }
    // With no default method set, method 0 becomes it. This path resets the model itself and
    // returns, so views aren't reset twice.
    if (m_payMethods->getIndexOfImplicitPaymentMethod() < 0 && m_payMethods->getPayMethod(0)) {
        m_payMethods->makeImplicitPaymentMethod(0);
        ModelResetAccess::reset(m_payMethods);
        return true;
    }
    if (changed)
        ModelResetAccess::reset(m_payMethods);
    return changed;
}

void Printer::setPremadePayMethods_Partner()
{
    struct Row
    {
        const char* name;
        int index;
        int base;
    };
    // The second column is the index on this printer, the third the base number that
    // integrationValue turns into the code for order files. Cash has index 3 and base 0: its value
    // is "1" for fiscalNet and "0" for fprint.
    static const Row rows[] = {{"Card", 1, 1},
                               {"Avans Numerar", 2, 7}, // no-tr: stored method name
                               {"Cash", 3, 0},
                               {"Tichete de Masa", 4, 3},
                               {"Tichete Valorice", 5, 4},
                               {"Voucher", 6, 5},
                               {"Credit", 7, 2},
                               {"Metode Moderne de Plata", 8, 6}, // no-tr: stored method name
                               {"Alte Metode de Plata", 9, 8}}; // no-tr: stored method name
    auto* methods = new PayMethods();
    for (const Row& row : rows)
        methods->addPayMethod(new QOrvaneFiscalPrinter::PayMethod(QString::fromUtf8(row.name), row.index,
                                                                  integrationValue(row.base, m_fileType), false,
                                                                  row.base == 0, methods));
    // Made without a parent, so it is recorded as owned before the swap. The old list is released
    // last, when nothing here points to it any more.
    m_ownedLists.append(methods);
    PayMethods* old = m_payMethods;
    setPayMethods(methods);
    ModelResetAccess::reset(m_payMethods);
    releaseReplacedList(old, methods);
}

void Printer::setPremadeVats_Partner()
{
    static const char* const names[] = {"19%", "9%", "5%", "0%", "Scutit", "Alte", "3%", "7%"};
    auto* vats = new Vats();
    // The code counts from 1 and serves as index and value at once: the first name gets "1", the
    // eighth "8".
    for (int i = 0; i < 8; ++i) {
        const QString code = QString::number(i + 1);
        vats->addVat(new QOrvaneFiscalPrinter::Vat(QString::fromUtf8(names[i]), code, code, false, vats));
    }
    m_ownedLists.append(vats);
    Vats* old = m_vats;
    setVats(vats);
    ModelResetAccess::reset(m_vats);
    releaseReplacedList(old, vats);
}

// Isn't critical and has no order file, so its result falls to onOtherCommandDone and reaches the
// HTTP side through the completion.
int Printer::enqueueHttpStatus(Completion completion, Accepted accepted)
{
    return enqueueOperation(
        PrinterOperationType::Status, PrinterOperationOrigin::Http, PrinterOperationPriority::Normal,
        QStringLiteral("httpStatus"), false,
        [this](int requestId) {
            if (m_worker)
                m_worker->status(false, requestId);
        },
        std::move(completion), std::move(accepted));
}

namespace {

// Reads the type field of a payload. Invalid JSON and JSON that isn't an object give an empty text
// and isObject false; an object whose type is missing or not a string gives an empty text and
// isObject true.
QString payloadType(const QByteArray& payload, bool* isObject = nullptr)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    const bool object = error.error == QJsonParseError::NoError && doc.isObject();
    if (isObject)
        *isObject = object;
    if (!object)
        return {};
    const QJsonValue type = doc.object().value(QStringLiteral("type"));
    return type.isString() ? type.toString() : QString();
}

} // namespace

// Most payloads get a status reading first, which turns an open receipt into an error. Z, VD and
// CN go out without it, so an open receipt doesn't keep them back. A payload that can't be read
// gets the reading as well.
bool Printer::httpPayloadRequiresStatusPreflight(const QByteArray& payload)
{
    bool object = false;
    const QString type = payloadType(payload, &object).trimmed().toUpper();
    if (!object)
        return true;
    return type != QLatin1String("Z") && type != QLatin1String("VD") && type != QLatin1String("CN");
}

int Printer::enqueueHttpPrint(QByteArray payload, Completion completion, Accepted accepted)
{
    // The command decides who handles the first result: beforeHttpPrintStatus goes to
    // onHttpPreflightDone, the two others straight to onHttpPrintDone.
    const bool preflight = httpPayloadRequiresStatusPreflight(payload);
    const QString untrimmed = payloadType(payload).toUpper();
    const bool recovery = untrimmed == QLatin1String("VD") || untrimmed == QLatin1String("CN");
    const QString command = recovery    ? QStringLiteral("httpRecovery")
                            : preflight ? QStringLiteral("beforeHttpPrintStatus")
                                        : QStringLiteral("http");
    return enqueueOperation(
        PrinterOperationType::Print, PrinterOperationOrigin::Http, PrinterOperationPriority::High, command, true,
        [this, payload, preflight](int requestId) {
            m_active->payload = payload;
            if (!m_worker)
                return;
            if (preflight) {
                m_worker->status(false, requestId);
                return;
            }
            const quint64 operationId = m_active->op.operationId;
            // Sent from the event loop, so startNextOperation has returned by then. Both ids are
            // checked, as the operation may have ended and another one taken its place.
            QTimer::singleShot(0, this, [this, requestId, operationId] {
                if (!isActiveOperationCompletion(requestId) || !stillActive(operationId))
                    return;
                QByteArray text = m_active->payload;
                QTextStream stream(&text, QIODevice::ReadOnly);
                printFileData_json(&stream, requestId);
            });
        },
        std::move(completion), std::move(accepted));
}

int Printer::enqueueFileExample(QByteArray content, QString fileName, Completion completion, Accepted accepted)
{
    return enqueueOperation(
        PrinterOperationType::Print, PrinterOperationOrigin::Ui, PrinterOperationPriority::High,
        QStringLiteral("beforeFileExampleStatus"), false,
        [this, content, fileName](int requestId) {
            // A held order that reached the printer, or whose answer or move is still due, stays held
            // through the example, or the next scan would send it again; any other hold ends here.
            if (!(m_lastOrder.onHold && (m_lastOrder.order.dispatched || m_lastOrder.finish.active())))
                m_lastOrder = LastOrder();
            // The name is passed on to the parser, which may judge the layout by it. The order
            // stays without an identity and isn't marked in the journal.
            m_active->order = OrderInFlight();
            m_active->order.fileName = fileName;
            m_active->payload = content;
            m_active->fileOutcomePending = false;
            if (m_worker)
                m_worker->status(false, requestId);
        },
        std::move(completion), std::move(accepted));
}

// Sends the order after a good status reading. From here its outcome counts as that of the file,
// and an uncertain end can no longer lead to a second print.
void Printer::dispatchActivePrintPayload(int requestId)
{
    if (!m_active || m_active->op.type != PrinterOperationType::Print)
        return;
    OrderInFlight& order = m_active->order;
    const bool orderFile = m_active->op.origin == PrinterOperationOrigin::File;
    // Files may be in an old code page and are converted for the parsers. The payload itself stays
    // as read, because the archive and the audit need the original bytes.
    QByteArray text = orderFile ? orderFileText(m_active->payload, order.fileName) : m_active->payload;
    QBuffer buffer(&text);
    if (buffer.open(QIODevice::ReadOnly)) {
        m_active->fileOutcomePending = true;
        // The order is noted as sent and marked in the journal before the first command goes out.
        // If the program stops during printing, the next start finds the mark and holds the order.
        order.dispatched = true;
        if (orderFile && !order.fileName.isEmpty())
            m_journal.mark(m_newOrderDirectory + QLatin1Char('/') + order.fileName, order.identity);
        QTextStream stream(&buffer);
        QString fileName = order.fileName;
        printFileData(&stream, &fileName, requestId);
        return;
    }
    if (m_worker)
        m_worker->InvalidFile({QCoreApplication::translate("Printer", "Continutul fisierului %1 nu a putut fi citit.")
                                   .arg(order.fileName)},
                              m_name, requestId);
}

// A copy of the settings and lists the parsers need, so they work without access to the printer
// and its objects. Null entries in the lists are left out.
OrderContext Printer::orderContext() const
{
    OrderContext context;
    context.printerName = m_name;
    context.fiscalPrinterType = m_fiscalPrinterType;
    context.fileType = m_fileType;
    context.fpOperator = m_fpOperator;
    context.fpPassword = m_fpPassword;
    context.fieldSeparator = m_fieldSeparator;
    context.maxCharactersPerLine = m_maxCharactersPerLine;
    context.splitNonFiscalText = m_splitNonFiscalText;
    context.useImplicitPaymentMethod = m_useImplicitPaymentMethod;
    context.fillPayDifferenceWithCash = m_fillPayDifferenceWithCash;
    if (m_vats) {
        for (QOrvaneFiscalPrinter::Vat* vat : m_vats->getVats()) {
            if (vat)
                context.vats.append({vat->name(), vat->index(), vat->value(), vat->disabled()});
        }
    }
    if (m_payMethods) {
        for (QOrvaneFiscalPrinter::PayMethod* method : m_payMethods->getPayMethods()) {
            if (method)
                context.payMethods.append({method->name(), method->index(), method->value(), method->interzis(),
                                           method->implicitPaymentMethod()});
        }
    }
    return context;
}

// The general entry: parseOrder gets the content, the file name and the context with the file
// type. The variants below call the parser of one layout directly.
void Printer::printFileData(QTextStream* stream, QString* fileName, int requestId)
{
    if (!stream)
        return;
    sendOrderRequest(parseOrder(*stream, fileName ? *fileName : QString(), orderContext()), requestId);
}

void Printer::printFileData_tallomer(QTextStream* stream, int requestId)
{
    if (stream)
        sendOrderRequest(parseTallomerOrder(*stream, orderContext()), requestId);
}

void Printer::printFileData_fprint(QTextStream* stream, int requestId)
{
    if (stream)
        sendOrderRequest(parseFPrintOrder(*stream, orderContext()), requestId);
}

void Printer::printFileData_fiscalNet(QTextStream* stream, QString* fileName, int requestId)
{
    if (stream)
        sendOrderRequest(parseFiscalNetOrder(*stream, fileName ? *fileName : QString(), orderContext()), requestId);
}

void Printer::printFileData_succesDRV(QTextStream* stream, int requestId)
{
    if (stream)
        sendOrderRequest(parseSuccessDrvOrder(*stream, orderContext()), requestId);
}

// HTTP payloads come through here, so they are read as json whatever file type is set for the
// folder.
void Printer::printFileData_json(QTextStream* stream, int requestId)
{
    if (stream)
        sendOrderRequest(parseJsonOrder(*stream, orderContext()), requestId);
}

// Turns a parsed order into the one worker call for its kind. The result comes back through
// printDone under the same request id. Without a worker nothing is sent, and the operation ends at
// its deadline.
void Printer::sendOrderRequest(const OrderRequest& request, int requestId)
{
    using QOrvaneFiscalPrinter::Enums;
    using QOrvaneFiscalPrinter::FiscalPrinter;
    qDebug() << "[TQ] order request printer=" << m_name << "requestId=" << requestId
             << "kind=" << OrderRequest::kindName(request.kind);
    PrinterWorker* worker = m_worker;
    if (!worker)
        return;
    // Noted before the call, so a timeout during it can tell whether a fiscal receipt may be open.
    if (m_active)
        m_active->sent = request.kind;
    switch (request.kind) {
    case OrderRequest::Kind::Invalid:
        // A rejected order also goes through the worker, and a request without messages gets a
        // general one, so the answer names at least one error.
        worker->InvalidFile(request.errors.isEmpty()
                                ? QList<QString>{QCoreApplication::translate("Printer", "Comanda nu a putut fi citita.")}
                                : QList<QString>(request.errors),
                            m_name, requestId);
        return;
    case OrderRequest::Kind::Report:
        // Marks the operation as a daily report before it is sent. The handlers follow such a
        // report with a status reading; other reports end with their own result.
        if (request.reportType == Enums::Z)
            setStep(OperationStep::DailyReport);
        worker->post(&FiscalPrinter::PrintFiscalReport, Enums::FiscalReportType(request.reportType), requestId);
        return;
    case OrderRequest::Kind::ReportInterval:
        worker->post(&FiscalPrinter::PrintFiscalReportInterval, Enums::FiscalReportIntervalType(request.intervalType),
                     request.from, request.to, requestId);
        return;
    case OrderRequest::Kind::Cash:
        worker->Monetar(request.amount, request.description, request.operatorCode, request.operatorPassword,
                        requestId);
        return;
    case OrderRequest::Kind::CancelFiscalReceipt:
        worker->post(&FiscalPrinter::CancelFiscalBill, requestId);
        return;
    case OrderRequest::Kind::CloseNonFiscalReceipt:
        worker->post(&FiscalPrinter::CloseNonFiscalBill, true, requestId);
        return;
    case OrderRequest::Kind::FiscalReceipt:
        worker->PrintFiscalBill(request.fiscalReceipt ? &request.fiscalReceipt->bill : nullptr, requestId);
        return;
    case OrderRequest::Kind::NonFiscalReceipt:
        worker->PrintNonFiscalBill(request.nonFiscalReceipt ? &request.nonFiscalReceipt->bill : nullptr, requestId);
        return;
    }
}

bool Printer::completePaymentDifferenceWithCash(FiscalBill* bill, bool hasPayment, bool hasRestPayment,
                                                QList<QString>& errors) const
{
    if (!bill)
        return true;
    // The code says what to do: -2 means the payments can't be completed and the messages are in
    // errors, another negative value means there is nothing to add, and 0 or more is the payment
    // type of the cash line.
    const int code = orderContext().paymentDifferenceCashCode(*bill, hasPayment, hasRestPayment, errors);
    if (code == -2)
        return false;
    if (code >= 0) {
        // The new line belongs to the bill's owner like its other lines.
        auto* item = new Item;
        item->type = 1;
        item->fiscalPayment = new FiscalPayment;
        item->fiscalPayment->paymentType = code;
        bill->items.append(item);
    }
    return true;
}

// A call during a scan is ignored; its caller is served by the receivedSerialPorts of the scan
// under way.
void Printer::getAllSerialPorts()
{
    if (m_serialPortScanActive)
        return;
    m_serialPortScanActive = true;
    emit serialPortScanActiveChanged();
    SerialPortScan::start(this, [this](QVariantList result) {
        // Cleared before the result is announced, so a slot that receives the list can start
        // another scan.
        m_serialPortScanActive = false;
        emit serialPortScanActiveChanged();
        emit receivedSerialPorts(result);
    });
}

// The settings of a printer as the audit stores them. Both passwords are written as stars, so the
// entry shows the fields without their values. Null gives an empty object.
QJsonObject printerAuditConfig(const Printer* printer)
{
    if (!printer)
        return {};
    return QJsonObject{{"uuid", printer->uuid()},
                       {"index", printer->index()},
                       {"name", printer->name()},
                       {"fiscalPrinterType", printer->fiscalPrinterType()},
                       {"connectionType", printer->connectionType()},
                       {"serialPortName", printer->serialPortName()},
                       {"baudRate", printer->baudRate()},
                       {"ip", printer->ip()},
                       {"port", printer->port()},
                       {"lanPassword", QStringLiteral("***")},
                       {"fpOperator", printer->fpOperator()},
                       {"fpPassword", QStringLiteral("***")},
                       {"mainDirectory", printer->mainDirectory()},
                       {"newOrderDirectory", printer->newOrderDirectory()},
                       {"issueOrderDirectory", printer->issueOrderDirectory()},
                       {"errOrderDirectory", printer->errOrderDirectory()}};
}

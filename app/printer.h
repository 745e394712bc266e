#pragma once

#include "fpcommunicationstatus.h"
#include "ordercontext.h"
#include "orderjournal.h"
#include "orderrequest.h"
#include "paymethods.h"
#include "printerfilesystem.h"
#include "printertimings.h"
#include "vats.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <QVariantList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class OrderWriteWatch;
class PrinterWorker;
class QFileSystemWatcher;

enum class PrinterOperationType : int {
    Status = 0,
    Print = 1,
    Report = 2,
    Monetar = 3,
    VatRates = 4,
    PayMethods = 5,
    Test = 6,
    Maintenance = 7,
};

enum class PrinterOperationOrigin : int {
    Background = 0,
    Ui = 1,
    File = 2,
    Http = 3,
    Setup = 4,
};

// Higher runs first; first come first served among equals.
enum class PrinterOperationPriority : int {
    Low = 0,
    Normal = 1,
    High = 2,
};

QString printerOperationTypeWord(PrinterOperationType type);
QString printerOperationOriginWord(PrinterOperationOrigin origin);

// One configured fiscal printer on the GUI thread: its settings as properties, one queue for the work of
// every origin, the result dispatch, the watched order folders with their answer files, and its audit.
// It reaches the device only through its PrinterWorker.
class Printer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(QString uuid READ uuid WRITE setUuid NOTIFY uuidChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString mainDirectory READ mainDirectory WRITE setMainDirectorySilent NOTIFY mainDirectoryChanged)
    Q_PROPERTY(QString newOrderDirectory READ newOrderDirectory WRITE setNewOrderDirectory NOTIFY newOrderDirectoryChanged)
    Q_PROPERTY(QString issueOrderDirectory READ issueOrderDirectory WRITE setIssueOrderDirectory NOTIFY issueOrderDirectoryChanged)
    Q_PROPERTY(QString errOrderDirectory READ errOrderDirectory WRITE setErrOrderDirectory NOTIFY errOrderDirectoryChanged)
    Q_PROPERTY(QString anafDirectory READ anafDirectory WRITE setAnafDirectory NOTIFY anafDirectoryChanged)
    Q_PROPERTY(QString answerFile READ answerFile WRITE setAnswerFile NOTIFY answerFileChanged)
    Q_PROPERTY(bool writeErrInDifferentFile READ writeErrInDifferentFile WRITE setWriteErrInDifferentFile NOTIFY writeErrInDifferentFileChanged)
    Q_PROPERTY(bool addFileNameToErrorMessage READ addFileNameToErrorMessage WRITE setAddFileNameToErrorMessage NOTIFY addFileNameToErrorMessageChanged)
    Q_PROPERTY(QString errFile READ errFile WRITE setErrFile NOTIFY errFileChanged)
    Q_PROPERTY(bool addDateTimeToMovedFiles READ addDateTimeToMovedFiles WRITE setAddDateTimeToMovedFiles NOTIFY addDateTimeToMovedFilesChanged)
    Q_PROPERTY(bool printOrdersAtStartUp READ printOrdersAtStartUp WRITE setPrintOrdersAtStartUp NOTIFY printOrdersAtStartUpChanged)
    Q_PROPERTY(bool fillPayDifferenceWithCash READ fillPayDifferenceWithCash WRITE setFillPayDifferenceWithCash NOTIFY fillPayDifferenceWithCashChanged)
    Q_PROPERTY(int fiscalPrinterType READ fiscalPrinterType WRITE setFiscalPrinterType NOTIFY fiscalPrinterTypeChanged)
    Q_PROPERTY(int connectionType READ connectionType WRITE setConnectionType NOTIFY connectionTypeChanged)
    Q_PROPERTY(bool useImplicitPaymentMethod READ useImplicitPaymentMethod WRITE setUseImplicitPaymentMethod NOTIFY useImplicitPaymentMethodChanged)
    Q_PROPERTY(QString fileType READ fileType WRITE setFileType NOTIFY fileTypeChanged)
    Q_PROPERTY(QString fileExtension READ fileExtension WRITE setFileExtension NOTIFY fileExtensionChanged)
    Q_PROPERTY(int fpOperator READ fpOperator WRITE setFpOperator NOTIFY fpOperatorChanged)
    Q_PROPERTY(int fpPassword READ fpPassword WRITE setFpPassword NOTIFY fpPasswordChanged)
    Q_PROPERTY(QString fieldSeparator READ fieldSeparator WRITE setFieldSeparator NOTIFY fieldSeparatorChanged)
    Q_PROPERTY(bool isEdited READ isEdited WRITE setIsEdited NOTIFY isEditedChanged)
    Q_PROPERTY(bool isStatusViewed READ isStatusViewed WRITE setIsStatusViewed NOTIFY isStatusViewedChanged)
    Q_PROPERTY(bool printAtStartup READ printAtStartup WRITE setPrintAtStartup NOTIFY printAtStartupChanged)
    Q_PROPERTY(int maxCharactersPerLine READ maxCharactersPerLine WRITE setMaxCharactersPerLine NOTIFY maxCharactersPerLineChanged)
    Q_PROPERTY(bool splitNonFiscalText READ splitNonFiscalText WRITE setSplitNonFiscalText NOTIFY splitNonFiscalTextChanged)
    Q_PROPERTY(QOrvaneFiscalPrinter::Vats* vats READ vats WRITE setVats NOTIFY vatsChanged)
    Q_PROPERTY(QOrvaneFiscalPrinter::PayMethods* payMethods READ payMethods WRITE setPayMethods NOTIFY payMethodsChanged)
    Q_PROPERTY(bool hasErrors READ hasErrors WRITE setHasErrors NOTIFY hasErrorsChanged)
    Q_PROPERTY(QStringList errors READ errors WRITE setErrors NOTIFY errorsChanged)
    Q_PROPERTY(QString lastFileError READ lastFileError NOTIFY lastFileErrorChanged)
    Q_PROPERTY(QString acknowledgedFileResponseFingerprint READ acknowledgedFileResponseFingerprint WRITE setAcknowledgedFileResponseFingerprint NOTIFY acknowledgedFileResponseFingerprintChanged)
    Q_PROPERTY(bool hasWarnings READ hasWarnings WRITE setHasWarnings NOTIFY hasWarningsChanged)
    Q_PROPERTY(QStringList warnings READ warnings WRITE setWarnings NOTIFY warningsChanged)
    Q_PROPERTY(bool hasInfo READ hasInfo WRITE setHasInfo NOTIFY hasInfoChanged)
    Q_PROPERTY(QStringList infos READ infos WRITE setInfos NOTIFY infosChanged)
    Q_PROPERTY(bool configurationIncomplete READ configurationIncomplete NOTIFY configurationErrorsChanged)
    Q_PROPERTY(QStringList configurationErrors READ configurationErrors WRITE setConfigurationErrors NOTIFY configurationErrorsChanged)
    Q_PROPERTY(bool printerBusy READ printerBusy WRITE setPrinterBusy NOTIFY printerBusyChanged)
    Q_PROPERTY(bool paperRecoveryPending READ paperRecoveryPending NOTIFY paperRecoveryPendingChanged)
    Q_PROPERTY(bool serialPortScanActive READ serialPortScanActive NOTIFY serialPortScanActiveChanged)
    Q_PROPERTY(bool statusRequestBusy READ statusRequestBusy NOTIFY statusRequestBusyChanged)
    Q_PROPERTY(QString serialPortName READ serialPortName WRITE setSerialPortName NOTIFY serialPortNameChanged)
    Q_PROPERTY(int baudRate READ baudRate WRITE setBaudRate NOTIFY baudRateChanged)
    Q_PROPERTY(int dataBits READ dataBits WRITE setDataBits NOTIFY dataBitsChanged)
    Q_PROPERTY(int parity READ parity WRITE setParity NOTIFY parityChanged)
    Q_PROPERTY(int stopBits READ stopBits WRITE setStopBits NOTIFY stopBitsChanged)
    Q_PROPERTY(QString ip READ ip WRITE setIp NOTIFY ipChanged)
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString lanPassword READ lanPassword WRITE setLanPassword NOTIFY lanPasswordChanged)
    Q_PROPERTY(QString usbPath READ usbPath WRITE setUsbPath NOTIFY usbPathChanged)
    Q_PROPERTY(QString bluetoothAddress READ bluetoothAddress WRITE setBluetoothAddress NOTIFY bluetoothAddressChanged)
    Q_PROPERTY(QString bluetoothUuid READ bluetoothUuid WRITE setBluetoothUuid NOTIFY bluetoothUuidChanged)
    Q_PROPERTY(int bluetoothPort READ bluetoothPort WRITE setBluetoothPort NOTIFY bluetoothPortChanged)
    Q_PROPERTY(QString bluetoothSerialPort READ bluetoothSerialPort WRITE setBluetoothSerialPort NOTIFY bluetoothSerialPortChanged)
    Q_PROPERTY(bool bluetoothConnectionValidated READ bluetoothConnectionValidated WRITE setBluetoothConnectionValidated NOTIFY bluetoothConnectionValidatedChanged)
    Q_PROPERTY(bool bluetoothPairValidated READ bluetoothPairValidated WRITE setBluetoothPairValidated NOTIFY bluetoothPairValidatedChanged)

public:
    using Status = QOrvaneFiscalPrinter::FPCommunicationStatus;
    using Action = std::function<void(int requestId)>;
    using Completion = std::function<void(const QOrvaneFiscalPrinter::FPCommunicationStatus&)>;
    using Accepted = std::function<void(int requestId)>;

    static constexpr int MaxPendingOperations = 64;
    static inline const QString StatusFilePrefix = QStringLiteral("!!!status!!!");

    // One queued operation; moved into and out of the queue, never copied.
    struct PrinterOperation
    {
        quint64 operationId = 0;
        QString correlationId;
        int requestId = -1;
        PrinterOperationType type = PrinterOperationType::Maintenance;
        PrinterOperationOrigin origin = PrinterOperationOrigin::Ui;
        PrinterOperationPriority priority = PrinterOperationPriority::Normal;
        QString command;
        bool critical = false;
        qint64 deadlineMs = 0;
        qint64 startedAtMs = 0;
        Action action;
        Completion completion;

        PrinterOperation() = default;
        PrinterOperation(PrinterOperation&&) = default;
        PrinterOperation& operator=(PrinterOperation&&) = default;
        PrinterOperation(const PrinterOperation&) = delete;
        PrinterOperation& operator=(const PrinterOperation&) = delete;

        bool isBackgroundStatus() const
        {
            return type == PrinterOperationType::Status && origin == PrinterOperationOrigin::Background;
        }
    };

    explicit Printer(QObject* parent = nullptr);
    ~Printer() override;

    // Timings and file operations of this printer; printers made later take the process-wide defaults.
    void setTimings(const PrinterTimings& timings);
    const PrinterTimings& timings() const { return m_timings; }
    static void setDefaultTimings(const PrinterTimings& timings);
    static PrinterTimings defaultTimings();
    void setFileSystem(std::shared_ptr<PrinterFileSystem> fileSystem);

    // Properties.
    int index() const { return m_index; }
    void setIndex(int value);
    QString uuid() const { return m_uuid; }
    void setUuid(QString value);
    QString name() const { return m_name; }
    QString mainDirectory() const { return m_mainDirectory; }
    QString newOrderDirectory() const { return m_newOrderDirectory; }
    QString issueOrderDirectory() const { return m_issueOrderDirectory; }
    QString errOrderDirectory() const { return m_errOrderDirectory; }
    QString anafDirectory() const { return m_anafDirectory; }
    QString answerFile() const { return m_answerFile; }
    bool writeErrInDifferentFile() const { return m_writeErrInDifferentFile; }
    bool addFileNameToErrorMessage() const { return m_addFileNameToErrorMessage; }
    QString errFile() const { return m_errFile; }
    bool addDateTimeToMovedFiles() const { return m_addDateTimeToMovedFiles; }
    bool printOrdersAtStartUp() const { return m_printOrdersAtStartUp; }
    bool fillPayDifferenceWithCash() const { return m_fillPayDifferenceWithCash; }
    int fiscalPrinterType() const { return m_fiscalPrinterType; }
    int connectionType() const { return m_connectionType; }
    bool useImplicitPaymentMethod() const { return m_useImplicitPaymentMethod; }
    QString fileType() const { return m_fileType; }
    QString fileExtension() const { return m_fileExtension; }
    int fpOperator() const { return m_fpOperator; }
    int fpPassword() const { return m_fpPassword; }
    QString fieldSeparator() const { return m_fieldSeparator; }
    bool isEdited() const { return m_isEdited; }
    bool isStatusViewed() const { return m_isStatusViewed; }
    bool printAtStartup() const { return m_printAtStartup; }
    int maxCharactersPerLine() const { return m_maxCharactersPerLine; }
    bool splitNonFiscalText() const { return m_splitNonFiscalText; }
    QOrvaneFiscalPrinter::Vats* vats() const { return m_vats; }
    void setVats(QOrvaneFiscalPrinter::Vats* value);
    QOrvaneFiscalPrinter::PayMethods* payMethods() const { return m_payMethods; }
    void setPayMethods(QOrvaneFiscalPrinter::PayMethods* value);
    bool hasErrors() const { return m_hasErrors; }
    QStringList errors() const { return m_errors; }
    QString lastFileError() const { return m_lastFileError; }
    QString acknowledgedFileResponseFingerprint() const { return m_acknowledgedFileResponseFingerprint; }
    bool hasWarnings() const { return m_hasWarnings; }
    QStringList warnings() const { return m_warnings; }
    bool hasInfo() const { return m_hasInfo; }
    QStringList infos() const { return m_infos; }
    bool configurationIncomplete() const { return !m_configurationErrors.isEmpty(); }
    QStringList configurationErrors() const { return m_configurationErrors; }
    bool printerBusy() const { return m_printerBusy; }
    bool paperRecoveryPending() const { return m_paperRecoveryPending; }
    void setPaperRecoveryPending(bool value);
    bool serialPortScanActive() const { return m_serialPortScanActive; }
    bool statusRequestBusy() const { return m_statusRequestBusy; }
    QString serialPortName() const { return m_serialPortName; }
    int baudRate() const { return m_baudRate; }
    int dataBits() const { return m_dataBits; }
    int parity() const { return m_parity; }
    int stopBits() const { return m_stopBits; }
    QString ip() const { return m_ip; }
    int port() const { return m_port; }
    QString lanPassword() const { return m_lanPassword; }
    QString usbPath() const { return m_usbPath; }
    void setUsbPath(QString value);
    QString bluetoothAddress() const { return m_bluetoothAddress; }
    QString bluetoothUuid() const { return m_bluetoothUuid; }
    int bluetoothPort() const { return m_bluetoothPort; }
    QString bluetoothSerialPort() const { return m_bluetoothSerialPort; }
    bool bluetoothConnectionValidated() const { return m_bluetoothConnectionValidated; }
    void setBluetoothConnectionValidated(bool value);
    bool bluetoothPairValidated() const { return m_bluetoothPairValidated; }
    void setBluetoothPairValidated(bool value);

    void copyDataFromPrinter(Printer* source);
    int printerBarcodeType(int requested) const;
    bool shouldEmitGotConnectionResponse() const { return m_shouldEmitGotConnectionResponse; }

    // Worker binding and results.
    void setFiscalPrinter(QPointer<PrinterWorker> worker);
    QPointer<PrinterWorker> fiscalPrinter() const { return m_worker; }

    // The queue. The return value is the request id (> 0), the id of the background poll a new one was
    // merged into, or 0 when refused (then nothing is called back). accepted runs before the operation
    // can start; completion runs exactly once for an accepted operation unless it is cancelled, possibly
    // before enqueueOperation returns.
    int enqueueOperation(PrinterOperationType type, PrinterOperationOrigin origin, PrinterOperationPriority priority,
                         const QString& command, bool critical, Action action, Completion completion = {},
                         Accepted accepted = {});
    void startNextOperation();
    void completeActiveOperation(const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    // Only a waiting operation can be cancelled; its completion is never called.
    bool cancelPendingOperation(int requestId);
    void setActiveOperationCommand(const QString& command);
    bool isActiveOperationCompletion(int id) const;
    bool statusPollingAllowed() const;
    void blockStatusPollingFor(int ms);
    bool hasCriticalOperation() const;
    void refreshOperationState();
    QString activeCommand() const { return m_active ? m_active->command() : QString(); }
    bool hasActiveOperation() const { return m_active.has_value(); }
    int activeRequestId() const { return m_active ? m_active->op.requestId : -1; }
    int pendingOperationCount() const { return m_pendingOperations.size(); }
    QStringList pendingCommands() const;

    // True while any operation of any origin is queued or running, or an order-file run is in progress:
    // quitting or updating waits for it. startedPrinting and finishedPrinting announce its edges.
    bool hasOperationActivity() const { return m_activityAnnounced; }

    // HTTP and example requests (the same return value as enqueueOperation).
    int enqueueHttpStatus(Completion completion, Accepted accepted = {});
    int enqueueHttpPrint(QByteArray payload, Completion completion, Accepted accepted = {});
    int enqueueFileExample(QByteArray content, QString fileName, Completion completion, Accepted accepted = {});
    static bool httpPayloadRequiresStatusPreflight(const QByteArray& payload);
    void dispatchActivePrintPayload(int requestId);

    // Orders: printFileData chooses the parser by fileType; every parser member builds the request with
    // the pure parser of its format and hands it to sendOrderRequest, which makes the one worker request.
    void printFileData(QTextStream* stream, QString* fileName, int requestId);
    void printFileData_tallomer(QTextStream* stream, int requestId);
    void printFileData_fprint(QTextStream* stream, int requestId);
    void printFileData_fiscalNet(QTextStream* stream, QString* fileName, int requestId);
    void printFileData_succesDRV(QTextStream* stream, int requestId);
    void printFileData_json(QTextStream* stream, int requestId);
    void sendOrderRequest(const OrderRequest& request, int requestId);
    OrderContext orderContext() const;

    // Payments.
    bool completePaymentDifferenceWithCash(FiscalBill* bill, bool hasPayment, bool hasRestPayment,
                                           QList<QString>& errors) const;

    // Answer and error files.
    void writeResponse(QOrvaneFiscalPrinter::FPCommunicationStatus status, bool noHold);
    QString currentOrderFile() const { return currentOrder().fileName; }
    bool fileOnHold() const { return m_lastOrder.onHold; }
    // Set by the printer list while the stored folders clash: the orders stay in the new-orders folder.
    void setOrderFolderHeld(bool held) { m_orderFolderHeld = held; }
    bool orderFolderHeld() const { return m_orderFolderHeld; }
    QStringList printingList() const { return m_printingList; }

    // Last file error.
    void refreshLastFileError();
    bool acknowledgeLastFileError(QString expectedError);

    void logStatusPollSummaryIfDue();

    struct PollCounters
    {
        quint64 polls = 0;
        quint64 suppressedCommunicationErrors = 0;
        quint64 recovered = 0;
        quint64 finalErrors = 0;
    };
    PollCounters pollCounters() const { return m_pollCounters; }
    int consecutivePollFailures() const { return m_consecutivePollFailures; }
    // Texts of a result as the screen shows them; the result itself keeps the Romanian that answers carry.
    QStringList shownTexts(const QStringList& texts) const;

public slots:
    void setName(QString value);
    void setMainDirectory(QString newMainDirectory, bool _isSilent = false);
    void setMainDirectorySilent(QString newMainDirectory) { setMainDirectory(newMainDirectory, true); }
    void setDefaultMainDirectory();
    void setNewOrderDirectory(QString newNewOrderDirectory);
    void setIssueOrderDirectory(QString value);
    void setErrOrderDirectory(QString value);
    void setAnafDirectory(QString value);
    void setAnswerFile(QString value);
    void setWriteErrInDifferentFile(bool value);
    void setAddFileNameToErrorMessage(bool value);
    void setErrFile(QString value);
    void setAddDateTimeToMovedFiles(bool value);
    void setPrintOrdersAtStartUp(bool value);
    void setFillPayDifferenceWithCash(bool value);
    void setFiscalPrinterType(int value);
    void setConnectionType(int value);
    void setUseImplicitPaymentMethod(bool value);
    void setFileType(QString value);
    void setFileExtension(QString value);
    void setFpOperator(int value);
    void setFpPassword(int value);
    void setFieldSeparator(QString value);
    void setPrintAtStartup(bool value);
    void setMaxCharactersPerLine(int value);
    void setSplitNonFiscalText(bool value);
    void setAcknowledgedFileResponseFingerprint(QString value);
    void setSerialPortName(QString value);
    void setBaudRate(int value);
    void setDataBits(int value);
    void setParity(int value);
    void setStopBits(int value);
    void setIp(QString value);
    void setPort(int value);
    void setLanPassword(QString value);
    void setBluetoothAddress(QString value);
    void setBluetoothUuid(QString value);
    void setBluetoothPort(int value);
    void setBluetoothSerialPort(QString value);
    void unblockSignals();

    void setStatus(QOrvaneFiscalPrinter::FPCommunicationStatus status);
    void setHasErrors(bool value);
    void setErrors(QStringList value);
    void setHasWarnings(bool value);
    void setWarnings(QStringList value);
    void setHasInfo(bool value);
    void setInfos(QStringList value);
    void setConfigurationErrors(QStringList value);
    void addError(QString message);
    void setIsEdited(bool value);
    void setIsStatusViewed(bool value);
    void setShouldEmitGotConnectionResponse(bool value);

    void setStatusRequestBusy(bool busy);
    void setPrinterBusy(bool busy);
    bool getPrintingFiles() const { return m_printingFiles; }
    void setPrintingFiles(bool _value);
    void handleOperationDeadline();

    void onPrintDone(QOrvaneFiscalPrinter::FPCommunicationStatus status, QString printerName, int id = -1);

    void onDirectoryChanged(QString path);
    void filesReadyToProcess();
    void processFiles();

    void setVatValue(int idx, QString val);
    void setPayMethodValue(int idx, QString val);
    bool ensureDatecsPaymentMethodDefaults();
    void setPremadePayMethods_Partner();
    void setPremadeVats_Partner();

    void getAllSerialPorts();

signals:
    void indexChanged();
    void uuidChanged();
    void nameChanged();
    void newOrderDirectoryChanged();
    void issueOrderDirectoryChanged();
    void anafDirectoryChanged();
    void answerFileChanged();
    void writeErrInDifferentFileChanged();
    void addFileNameToErrorMessageChanged();
    void errFileChanged();
    void addDateTimeToMovedFilesChanged();
    void printOrdersAtStartUpChanged();
    void fillPayDifferenceWithCashChanged();
    void errOrderDirectoryChanged();
    void fiscalPrinterTypeChanged();
    void serialPortNameChanged();
    void baudRateChanged();
    void connectionTypeChanged();
    void dataBitsChanged();
    void parityChanged();
    void stopBitsChanged();
    void ipChanged();
    void portChanged();
    void lanPasswordChanged();
    void hasErrorsChanged(QString _printerName = QString());
    void errorsChanged();
    void lastFileErrorChanged();
    void acknowledgedFileResponseFingerprintChanged();
    void manualConnectionTestFinished(bool success);
    void printerErrorNotification(QString _printerName, QStringList _errors);
    void hasWarningsChanged();
    void warningsChanged();
    void hasInfoChanged();
    void infosChanged();
    void configurationErrorsChanged();
    void vatsChanged();
    void payMethodsChanged();
    void fileTypeChanged();
    void fileExtensionChanged();
    void fpOperatorChanged();
    void fpPasswordChanged();
    void fieldSeparatorChanged();
    void mainDirectoryChanged();
    void useImplicitPaymentMethodChanged();
    void isEditedChanged();
    void printAtStartupChanged();
    void vatRatesDone(bool hasError);
    void payMethodsDone(bool hasError);
    void fiscalDayClosureRequired(QString details);
    void gotConnectionResponse();
    void backgroundStatusRequestFinished();
    void startedPrinting();
    void finishedPrinting();
    void receivedSerialPorts(QVariantList _result);
    void serialPortScanActiveChanged();
    void usbPathChanged();
    void bluetoothAddressChanged();
    void bluetoothUuidChanged();
    void bluetoothPortChanged();
    void bluetoothSerialPortChanged();
    void bluetoothConnectionValidatedChanged();
    void maxCharactersPerLineChanged();
    void bluetoothPairValidatedChanged();
    void isStatusViewedChanged();
    void splitNonFiscalTextChanged();
    void printerDoneInitializing();
    void printerBusyChanged();
    void statusRequestBusyChanged();
    void paperRecoveryPendingChanged();
    // Declared for the printer list; the printer never emits them.
    void printerBecameBusy();
    void printerBecameIdle();

private slots:
    void print();

private:
    // Tests reach the counters that production code never sets directly.
    friend struct PrinterTestAccess;

private:
    // The step an operation is at; each has the command word that the logs, the audit and the result
    // dispatch know it by.
    enum class OperationStep {
        Queued,            // the first step, under the word the operation was queued with
        StatusBeforeFile,  // "beforePrintStatus": the status reading before an order file
        PrintingFile,      // "printFile"
        ReadingStatusFile, // "getStatusFile"
        PrintingHttp,      // "http"
        PrintingExample,   // "fileExample"
        DailyReport,       // "Z"
        StatusAfterReport, // "getStatus"
    };
    static QString stepWord(OperationStep step);

    // An order file (or an example) from its reading until it is answered.
    struct OrderInFlight
    {
        QString fileName;
        OrderJournal::Identity identity;
        // Its content was handed to the parser for printing: from now on a failure leaves its outcome
        // uncertain.
        bool dispatched = false;
    };

    // The running operation and everything that lives exactly as long as it does.
    struct ActiveOperation
    {
        PrinterOperation op;
        OperationStep step = OperationStep::Queued;
        // The worker may number the request itself; results come back under either number.
        int dispatchedRequestId = -1;
        // The next result is the outcome of the order file (taken from the operation's critical flag).
        bool fileOutcomePending = false;
        // The bytes of the order it prints, and the kind of request the parser made of them.
        QByteArray payload;
        std::optional<OrderRequest::Kind> sent;
        OrderInFlight order;
        // A daily report printed inside an HTTP order, kept while the status reading after it runs.
        std::optional<QOrvaneFiscalPrinter::FPCommunicationStatus> zResult;

        QString command() const { return step == OperationStep::Queued ? op.command : stepWord(step); }
    };

    // What the result dispatch needs of the operation whose result arrived.
    struct DoneContext
    {
        QString command;
        OperationStep step = OperationStep::Queued;
        PrinterOperationType type = PrinterOperationType::Maintenance;
        PrinterOperationOrigin origin = PrinterOperationOrigin::Ui;
        int requestId = -1;
        quint64 operationId = 0;
        bool background = false;
        bool httpPrint = false;
        bool exampleRun = false;
    };
    // The steps of onPrintDone, in order.
    bool acceptsCompletion(const QString& printerName, int id) const;
    DoneContext activeDoneContext() const;
    void checkPayMethodsComplete(const DoneContext& done, QOrvaneFiscalPrinter::FPCommunicationStatus& status) const;
    bool closeForDayClosure(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    bool countPoll(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void addConnectionHints(QOrvaneFiscalPrinter::FPCommunicationStatus& status) const;
    void addOpenReceiptNotes(const DoneContext& done, QOrvaneFiscalPrinter::FPCommunicationStatus& status) const;
    void addUncertainPrintNotes(const DoneContext& done, QOrvaneFiscalPrinter::FPCommunicationStatus& status) const;
    void publishResult(const DoneContext& done, QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void dispatchResult(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    // The rows of the result dispatch.
    void onHttpPreflightDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onHttpPrintDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onExampleDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onFileOutcome(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onTestDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onInitializationDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onBluetoothTestDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onVatRatesDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onPayMethodsDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onStatusReadDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onBeforePrintStatusDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onLogoUploadDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void onOtherCommandDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    void finishDone(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& result);
    void announceThenFinish(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& result);
    bool stillActive(quint64 operationId) const;

    void initializeOperationCoordinator();
    int waitingBackgroundPoll() const;
    void announceActivity();
    void scheduleStartNext(int delayMs);
    void onPaperRecoveryChanged(bool waiting, int requestId);
    void setStep(OperationStep step);
    const OrderInFlight& currentOrder() const;
    void sayOrderStaysQueued(QOrvaneFiscalPrinter::FPCommunicationStatus& status) const;
    void releaseHeldFile(QOrvaneFiscalPrinter::FPCommunicationStatus status);
    void describeUnconfirmedOrder(QOrvaneFiscalPrinter::FPCommunicationStatus& status) const;
    void mergePayMethods(const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    // One order file as read for sending.
    struct OrderFileRead
    {
        enum Result { Ready, Locked, NotReady, WithThePrinter };
        QByteArray content;
        OrderJournal::Identity identity; // of an order, not of a status file
        bool opened = false;
    };
    OrderFileRead::Result readOrderFile(const QString& name, OrderFileRead* read);
    void runPrintAction(int requestId, const QString& fileName, const OrderFileRead& read);
    qint64 unsettledFor(const QFileInfo& info, qint64 now, bool* heldOpenTooLong = nullptr);
    void rescanIn(qint64 ms);
    bool orderFileGone(const QString& orderPath);
    bool isTheLastOrder(const QString& path) const;
    void watchOrderFolder();
    void checkOrderFolderWatch();
    bool receiptMayBeOpen() const;
    QStringList publishedWarnings(const DoneContext& done, const QOrvaneFiscalPrinter::FPCommunicationStatus& status);
    QString sourceText(const char* source, const QStringList& args = {}) const;
    QString sourceText(const char* answer, const char* screen) const;
    void rememberShown(const QString& romanian, const QString& shown) const;
    void holdInterruptedOrder(const QString& fileName, const OrderFileRead& read);
    void setLastFileError(const QString& value);
    void resumeDeadline();
    void expireActiveOperation();
    void showFileError(const QString& message);
    void removeError(const QString& message);
    qint64 nowMs() const;

    PrinterTimings m_timings;
    std::shared_ptr<PrinterFileSystem> m_fileSystem;
    OrderJournal m_journal;

    int m_index = 0;
    QString m_uuid;
    QString m_name;
    QString m_mainDirectory;
    QString m_newOrderDirectory;
    QString m_issueOrderDirectory;
    QString m_errOrderDirectory;
    QString m_anafDirectory;
    QString m_answerFile;
    bool m_writeErrInDifferentFile = false;
    bool m_addFileNameToErrorMessage = true;
    QString m_errFile;
    bool m_addDateTimeToMovedFiles = true;
    bool m_printOrdersAtStartUp = false;
    bool m_fillPayDifferenceWithCash = false;
    int m_fiscalPrinterType = 0;
    int m_connectionType = 1;
    bool m_useImplicitPaymentMethod = false;
    QString m_fileType = QStringLiteral("tallomer");
    QString m_fileExtension = QStringLiteral("bon");
    int m_fpOperator = 1;
    int m_fpPassword = 1;
    QString m_fieldSeparator = QStringLiteral(";");
    bool m_isEdited = false;
    bool m_isStatusViewed = false;
    bool m_printAtStartup = false;
    int m_maxCharactersPerLine = 30;
    bool m_splitNonFiscalText = false;
    QOrvaneFiscalPrinter::Vats* m_vats = nullptr;
    QOrvaneFiscalPrinter::PayMethods* m_payMethods = nullptr;
    bool m_hasErrors = false;
    QStringList m_errors;
    QString m_lastFileError;
    QString m_acknowledgedFileResponseFingerprint;
    bool m_hasWarnings = false;
    QStringList m_warnings;
    bool m_hasInfo = false;
    QStringList m_infos;
    QStringList m_configurationErrors;
    bool m_printerBusy = false;
    bool m_paperRecoveryPending = false;
    bool m_serialPortScanActive = false;
    bool m_statusRequestBusy = false;
    QString m_serialPortName;
    int m_baudRate = 115200;
    int m_dataBits = 8;
    int m_parity = 0;
    int m_stopBits = 1;
    QString m_ip;
    int m_port = 3999;
    QString m_lanPassword;
    QString m_usbPath;
    QString m_bluetoothAddress;
    QString m_bluetoothUuid;
    int m_bluetoothPort = 0;
    QString m_bluetoothSerialPort;
    bool m_bluetoothConnectionValidated = false;
    bool m_bluetoothPairValidated = false;

    // Parentless lists this printer made; freed once replaced or with the printer.
    QList<QPointer<QObject>> m_ownedLists;
    void releaseReplacedList(QObject* old, QObject* current);

    QStringList m_lastNotifiedErrors;
    bool m_shouldEmitGotConnectionResponse = false;

    QPointer<PrinterWorker> m_worker;
    QList<QMetaObject::Connection> m_workerConnections;

    std::deque<PrinterOperation> m_pendingOperations;
    std::optional<ActiveOperation> m_active;
    quint64 m_nextOperationId = 1;
    int m_nextRequestId = 1;
    QTimer m_operationDeadlineTimer;
    QTimer m_paperWaitTimer;
    QTimer m_heldPollTimer;
    qint64 m_statusPollingBlockedUntilMs = 0;
    bool m_printingFiles = false;
    bool m_noPrintOperation = true;
    bool m_activityAnnounced = false;

    QPointer<QFileSystemWatcher> m_watcher;
    QPointer<QTimer> m_quietTimer;
    QPointer<OrderWriteWatch> m_writeWatch;
    // The watched new-orders folder as it was when its watch began: a folder removed and made again is
    // another folder under the same name, and the watch of the old one is gone.
    struct FolderId
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FolderId&) const = default;
    };
    std::optional<FolderId> m_watchedFolder;
    static std::optional<FolderId> folderIdOf(const QString& path);
    // The first change of a burst of folder changes; the folder is read no later than the longest quiet
    // time after it.
    qint64 m_burstStartMs = 0;
    // What the cashier must be told about the new-orders folder, shown for as long as it holds.
    struct FolderNotices
    {
        QString error;        // the folder is gone
        QStringList warnings; // files that cannot be taken
    };
    FolderNotices m_folderNotices;
    void showFolderNotices(FolderNotices notices);
    // Size and time of each order file when last looked at, and since when it has had them.
    struct SeenFile
    {
        qint64 size = 0;
        qint64 modifiedMs = 0;
        qint64 changedAtMs = 0;
    };
    QHash<QString, SeenFile> m_seenFiles;
    bool m_receiptUncertain = false;
    // Romanian text of an answer to its translation on the screen.
    mutable QHash<QString, QString> m_shownTexts;
    // The Romanian messages behind the errors or warnings shown last, for the details of the audit.
    QStringList m_publishedMessages;
    QStringList m_printingList;
    QHash<QString, int> m_openRetryCounts;
    QHash<QString, qint64> m_statusFileRetryAfterMs;
    bool m_orderFolderHeld = false;
    // An answered order whose answer or archive move did not go through: the folder stays held and a
    // release only finishes these steps, it never sends the order again.
    struct PendingFinish
    {
        QString fileName;
        QString answerPath;
        QByteArray answer; // empty once written
        QString orderPath;
        QString archiveDirectory;
        QString archiveName;
        bool active() const { return !fileName.isEmpty(); }
    };
    // What of an order file outlives its operation: the last order answered, and while it holds the
    // folder (an uncertain outcome, or an answer or move that did not go through) no other order file is
    // taken.
    struct LastOrder
    {
        OrderInFlight order;
        // The bytes that were read: what goes into the archive when another order has taken the name.
        QByteArray content;
        bool onHold = false;
        // The uncertain outcome that holds it involves paper.
        bool paperUncertain = false;
        PendingFinish finish;
    };
    LastOrder m_lastOrder;
    bool finishPending();
    // The steps of writeResponse.
    bool holdForUncertainOutcome(const QString& fileName, bool statusFile,
                                 const QOrvaneFiscalPrinter::FPCommunicationStatus& status, bool noHold);
    void auditFileAnswer(const QString& fileName, const QString& orderPath,
                         const QOrvaneFiscalPrinter::FPCommunicationStatus& status) const;
    QByteArray answerText(const QString& fileName, const QOrvaneFiscalPrinter::FPCommunicationStatus& status,
                          QString* target) const;
    bool writeAnswerFile(const PendingFinish& finish, bool statusFile);
    bool archiveOrder(const PendingFinish& finish, bool statusFile);
    // The steps of processFiles.
    QList<std::pair<QFileInfo, QDateTime>> listOrderFiles() const;
    void sortOrderFiles(QList<std::pair<QFileInfo, QDateTime>>& timed) const;
    QStringList namesToSend(const QList<std::pair<QFileInfo, QDateTime>>& timed);
    void forgetFilesNotIn(const QList<std::pair<QFileInfo, QDateTime>>& timed);
    QTimer m_statusFileRescanTimer;

    int m_consecutivePollFailures = 0;
    PollCounters m_pollCounters;
    qint64 m_lastPollSummaryMs = 0;
};

// Configuration snapshot of a printer for the printer list's audit records; passwords masked.
QJsonObject printerAuditConfig(const Printer* printer);

// Reduces a result to one category key for log lines.
QString statusErrorCategory(const QOrvaneFiscalPrinter::FPCommunicationStatus& status);

#pragma once

#include "decimal.h"
#include "enums.h"
#include "fiscalstornoreference.h"
#include "fpcommunicationstatus.h"
#include "printerconnectiontype.h"

#include "qorvaneconnectioninfo.h"

#include <QAbstractSocket>
#include <QBluetoothSocket>
#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <QVariantMap>

namespace QOrvaneFiscalPrinter {

class PayMethods;
class Vats;

// Driver of one Datecs fiscal printer: the queue of device commands of the current run, the run's
// result, the link state, the transport and its timers, and the device error table. Lives on the
// printer's worker thread and is touched only there.
class Datecs : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool printStarted READ printStarted WRITE setPrintStarted NOTIFY printStartedChanged)

public:
    // The CMD byte of a request frame.
    enum Command : int {
        CLEAR_DISPLAY = 0x21,
        DISPLAY_LOWER_LINE = 0x23,
        OPEN_NONFISCAL_RECEIPT = 0x26,
        CLOSE_NONFISCAL_RECEIPT = 0x27,
        PRINT_NONFISCAL_TEXT = 0x2A,
        DISPLAY_UPPER_LINE = 0x2F,
        OPEN_FISCAL_RECEIPT = 0x30,
        REGISTER_SALE = 0x31,
        READ_VAT_RATES = 0x32,
        SUBTOTAL = 0x33,
        PAYMENT_TOTAL = 0x35,
        PRINT_FISCAL_TEXT = 0x36,
        CLOSE_FISCAL_RECEIPT = 0x38,
        CANCEL_FISCAL_RECEIPT = 0x3C,
        DAILY_REPORT = 0x45,
        CASH_IN_OUT = 0x46,
        READ_STATUS = 0x4A,
        PRINT_BARCODE = 0x54,
        DIAGNOSTIC_INFO = 0x5A,
        FISCAL_MEMORY_REPORT_BY_DATE = 0x5E,
        LOGO = 0xCA,
        PROGRAMMING = 0xFF,
    };

    enum EngineState {
        IDLE = 0,
        CONNECTING = 1,
        TRANSMITTING = 2,
        AWAITING_RESPONSE = 3,
        RETRANSMITTING = 4,
        FINISHING = 5,
        CLOSED = 6,
    };

    // One queue entry holds exactly one pair {command: payload}.
    using CommandEntry = QHash<Command, QString>;

    // Fixed waits of the run control; the defaults are the device's rules, only tests shorten them.
    struct Timing
    {
        int connectAttemptMs = 10000;
        int responseTimeoutMs = 10000;   // one frame's answer
        int paperRecoveryPollMs = 1000;
        qint64 paperRecoveryLimitMs = 900000;
        qint64 pollSummaryWindowMs = 300000;
    };

    static const QStringList Models;
    static const QMap<QString, int> MaxNonFiscalTextList;

    Datecs(QString printerName, QOrvaneConnectionInfo::SerialConnectionInfo info, int maxNonFiscalTextLength,
           QObject* parent);
    Datecs(QString printerName, QOrvaneConnectionInfo::BluetoothConnectionInfo info, int maxNonFiscalTextLength,
           QObject* parent);
    Datecs(QString printerName, QOrvaneConnectionInfo::LanConnectionInfo info, int maxNonFiscalTextLength,
           QObject* parent);
    // Inert: a Datecs printer has no direct USB link.
    Datecs(QString printerName, QOrvaneConnectionInfo::UsbConnectionInfo info, int maxNonFiscalTextLength,
           QObject* parent);
    ~Datecs() override;

    // Replaces the fixed waits; m_connectTimeoutMs follows connectAttemptMs.
    void setTiming(const Timing& timing);

    // ORVANE_FISCAL_FRAME_DUMP equal to 1, read once per process.
    static bool frameDumpEnabled();
    // A command code as the logs write it, "0x4a".
    static QString commandText(int command);

    bool printStarted() const;
    void setPrintStarted(bool printStarted);

    // Reports and cash.
    void PrintFiscalReport(Enums::FiscalReportType type);
    void PrintFiscalReportInterval(Enums::FiscalReportIntervalType type, QDate firstDay, QDate lastDay);
    void Monetar(dec::decimal<10, dec::half_up_round_policy> value, QString text);

    // Reads, displays and receipt control.
    void GetPrinterStatus();
    void PollPrinterStatus();
    void GetTVARates();
    void GetPayMethods();
    void ClearExternalDisplay();
    void TopTextExternalDisplay(QString text, bool clearFirst);
    void BottomTextExternalDisplay(QString text, bool clearFirst);
    void ShowSubtotalOnDisplay(QString upperText, QString lowerText);
    void CancelFiscalBill();
    void CloseNonFiscalBill(bool printFooter);
    void ForceClose();
    void ForcePay();

    // Run control and paper-out recovery.
    // Every operation and receipt starts here: nothing of an earlier run is left to be sent or to
    // colour the new run's replies.
    void beginRun();
    void discardRunState();
    // A run is between its first command and its result (a paper-out wait included).
    bool runInProgress() const;
    void print();
    void Continue();
    bool handlePaperRecoveryResponse();
    void schedulePaperRecoveryPoll();
    bool isCurrentZReport() const;
    void logStatusPollSummaryIfDue();

    void UploadLogo(QByteArray data);

    // The caller owns the returned model.
    Vats* MakeVatsFromInfo(QList<QString> info);
    PayMethods* MakePayMethodsFromInfo(QList<QString> info);

    // Connection lifecycle.
    void initializeRuntime();
    void getConnectionStatus();
    void openSerial();
    // Cancels the run and releases the link; only what Continue may resume survives it.
    void CloseConnection();
    // Releases the link and nothing else, for the reply time-out that keeps its run for Continue.
    void closeLink();
    void handleConnectionTimeout();
    bool openBluetoothSocket();

    // Link engine.
    bool writeCommand(Command command, QString payload);
    bool transmitCurrentFrame();
    bool queueRemainingFrameBytes();
    qint64 writeFrameToTransport(const QByteArray& bytes);
    void processIncomingBytes(const QByteArray& bytes);
    bool retryCurrentFrame(int failureReason);
    // A complete reply frame that failed its checks: category from the parser's kind, then a retry.
    void rejectReply(int parseErrorCode);
    void setEngineState(EngineState state);
    void resetResponseParser();

    // UTF-8 DATA bytes of the command in hand, at most 213; an over-long text line is cut and its
    // further segments are put at the head of m_commands. False with m_payloadError set.
    bool preparePayload(Command command, QString payload, QByteArray& encoded);

    // Sequence numbers kept on disk per printer name.
    int getNextSequence();
    QString sequenceFilePath() const;

    // Reply interpretation.
    void getErrorStatus();
    void getCommErrorStatus();
    void finishCurrentCommandWithError(const QString& message);
    // Reply interpretation, one step each.
    void readStatusFlags();
    void readStatusBits();
    void readDeviceErrorCode();
    void readCommandFields();
    void readDocumentNumbers(const QStringList& fields);
    void readVatRates(const QStringList& fields);
    void readCloseNumbers(const QStringList& fields);
    void readDailyReport(const QStringList& fields);
    void readDiagnostic(const QStringList& fields);
    void readLogoChecksum(const QStringList& fields);
    void readPayMethod(const QStringList& fields);
    void trackReceipt();
    void keepRestForContinue();
    // The opening of a fiscal receipt went out in the run now active or the run it resumes.
    bool receiptOpeningSent() const;

    // Receipt validation and sequencing, instantiated by the program for its owned receipt records;
    // defined with the receipt code.
    template <typename BarCodeRecord>
    bool ValidateBarCode(int line, BarCodeRecord* code);
    template <typename FiscalTextRecord>
    bool ValidateFiscalText(int line, FiscalTextRecord* text);
    template <typename FiscalDiscountRecord>
    dec::decimal<10, dec::half_up_round_policy> ValidateFiscalDiscount(
        int line, dec::decimal<10, dec::half_up_round_policy> subtotal, FiscalDiscountRecord* discount);
    template <typename FiscalItemRecord>
    dec::decimal<10, dec::half_up_round_policy> ValidateFiscalItem(int line, FiscalItemRecord* item);
    template <typename OwnedFiscalBill>
    void ValidateFiscalBill(OwnedFiscalBill* bill);
    template <typename OwnedFiscalBill>
    void PrintFiscalBill(OwnedFiscalBill* bill, const FiscalStornoReference* storno);
    template <typename OwnedNonFiscalBill>
    void PrintNonFiscalBill(OwnedNonFiscalBill* bill);

signals:
    void printStartedChanged();
    void printBegin();
    void printCompleted(FPCommunicationStatus status, QString printerName, int id);
    void paperRecoveryChanged(bool waiting, int requestId);
    void printerConnected(bool ok);
    void protocolTrace(QVariantMap event);

public slots:
    void handleSocketError(QAbstractSocket::SocketError error);
    void handleBluetoothSocketError(QBluetoothSocket::SocketError error);
    void handleSerialError(QSerialPort::SerialPortError error);
    void handleTimeout();
    void handleBytesWritten(qint64 bytes);
    void handleReadyRead();
    void onPrinterConnected(bool connected);
    void openSocket();
    void startConnectSocketAttempts();
    void startConnectBluetoothAttempts();
    void abortLANConnectionAttempt();
    void connectBluetooth();
    void bluetoothStateChanged(QBluetoothSocket::SocketState state);
    void scheduleBluetoothReconnect(QString reason = QString());

public:
    // The front object and the receipt code work on these directly, on the driver's thread.
    QHash<int, QString> m_deviceErrors;
    PrinterConnectionType::ConnType m_connectionType = PrinterConnectionType::SERIAL;
    QOrvaneConnectionInfo::SerialConnectionInfo m_serialInfo;
    QOrvaneConnectionInfo::LanConnectionInfo m_lanInfo;
    QOrvaneConnectionInfo::BluetoothConnectionInfo m_bluetoothInfo;
    QList<CommandEntry> m_commands;
    QList<CommandEntry> m_continueCommands;
    QString m_separator = QStringLiteral("\t");
    Command m_currentCommand = static_cast<Command>(0);
    QString m_currentPayload;
    FPCommunicationStatus m_status;
    bool m_zeroTotalBill = false;
    QPointer<QTcpSocket> m_tcpSocket;
    QPointer<QSerialPort> m_serialPort;
    QPointer<QBluetoothSocket> m_bluetoothSocket;
    QPointer<QTimer> m_responseTimer;
    QPointer<QTimer> m_paperRecoveryTimer;
    QElapsedTimer m_paperRecoveryClock;
    QList<CommandEntry> m_paperRecoveryCommands;
    bool m_paperRecoveryWaiting = false;
    // A reply time-out closed the link while a paper-out recovery waited.
    bool m_paperRecoveryInterrupted = false;
    // A fiscal receipt was opened by this run (or the run Continue resumes) and is not known closed.
    bool m_fiscalReceiptOpened = false;
    // The opening of a fiscal receipt went out in this run or the run Continue resumes.
    bool m_receiptOpeningSent = false;
    // The link failed inside that receipt: what the device printed is not known.
    bool m_receiptUncertain = false;
    int m_paperRecoveryStatusBits = 0;
    QPointer<QTimer> m_connectTimer;
    QByteArray m_currentFrame;
    qint64 m_frameBytesWritten = 0;
    int m_frameAttempt = 0;
    bool m_resendHeldFrame = false;
    bool m_frameFailed = false;
    qint64 m_frameBytesConfirmed = 0;
    bool m_awaitingReply = false;
    int m_lastCompletedSequence = -1;
    int m_lastCompletedCommand = 0;
    QByteArray m_rxFrame;
    QByteArray m_statusBytes;
    int m_interByteTimeoutMs = 500;
    int m_connectTimeoutMs = 10000;
    bool m_rxInFrame = false;
    int m_failureReason = 0;
    int m_sequence = 32;
    QString m_responseData;
    QString m_printerName;
    QString m_model;
    QFile* m_sequenceFile = nullptr;
    QString m_payloadError;
    QString m_malformedReason;
    QString m_lastConnectionError;
    int m_commError = FPCommunicationError::NoError;
    EngineState m_engineState = IDLE;
    bool m_closing = false;
    bool m_connectInProgress = false;
    bool m_reconnectPending = false;
    quint64 m_connectionGeneration = 1;
    qint64 m_transmitStartedMs = 0;
    quint64 m_statusPolls = 0;
    quint64 m_statusPollRetries = 0;
    quint64 m_statusPollFinalErrors = 0;
    qint64 m_pollSummaryStartMs = 0;
    int m_maxNonFiscalTextLength = 42;
    int m_maxItemNameLength = 72;
    QList<QString> m_validationWarnings;
    int m_connectAttempt = 1;
    int m_maxConnectAttempts = 5;
    int m_requestId = -1;
    bool m_protocolTracing = false;
    bool m_printStarted = false;
    QList<QString> m_payMethodInfo;
    bool m_payMethodReadActive = false;
    int m_logoChecksum = 0;
    Timing m_timing;

private:
    void resetReceiptTracking();
};

} // namespace QOrvaneFiscalPrinter

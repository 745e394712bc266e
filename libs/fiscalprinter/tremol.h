#pragma once

#include "decimal.h"
#include "enums.h"
#include "fpcommunicationstatus.h"
#include "tremolprotocol.h"

#include "qorvaneconnectioninfo.h"

#include <QAbstractSocket>
#include <QBluetoothSocket>
#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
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

namespace QOrvaneFiscalPrinter {

class PayMethods;
class Vats;

// Driver of one Tremol fiscal printer: the command list of the current run, the ping-before-command link
// engine, the transport and its timers, and the run's result. Lives on the printer's worker thread and is
// touched only there.
class Tremol : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool printStarted READ printStarted WRITE setPrintStarted NOTIFY printStartedChanged)

public:
    // The value is the protocol command byte; PING and RAW_LINE are never framed.
    enum Command : int {
        PING = 0x09,
        READ_STATUS = 0x20,
        READ_MODEL = 0x21,
        PAPER_FEED = 0x2B,
        OPEN_NONFISCAL_RECEIPT = 0x2E,
        CLOSE_NONFISCAL_RECEIPT = 0x2F,
        OPEN_FISCAL_RECEIPT = 0x30,
        REGISTER_SALE = 0x31,
        SUBTOTAL = 0x33,
        PAYMENT = 0x35,
        PRINT_TEXT = 0x37,
        CLOSE_FISCAL_RECEIPT = 0x38,
        CANCEL_FISCAL_RECEIPT = 0x39,
        CASH_IN_OUT = 0x3B,
        PRINT_BARCODE = 0x51,
        READ_VAT_RATES = 0x62,
        READ_PAYMENT_NAMES = 0x64,
        DAILY_REPORT = 0x7C,
        GROUP_REPORT = 0x7E,
        RAW_LINE = 0xFF,
    };
    Q_ENUM(Command)

    // One list entry holds exactly one pair {command: data text}.
    using CommandEntry = QHash<Command, QString>;

    // Fixed waits of the link; the defaults are the device's rules, only tests shorten them.
    struct Timing
    {
        int responseTimeoutMs = 5000;    // a command frame; also one TCP connect attempt and the Bluetooth wait
        int pingTimeoutMs = 1000;        // one ping
        int busyRepingMs = 100;          // re-ping after a busy answer
        int lanIdleDisconnectMs = 5000;  // LAN link kept open after a run
        int lanAbortCheckMs = 250;       // then aborted when it did not close
        int replyLimitMs = 120000;       // one command, however often the device says it is still working
    };

    static const QStringList Models;
    static const QMap<QString, int> MaxNonFiscalTextList;

    Tremol(QString printerName, QOrvaneConnectionInfo::SerialConnectionInfo info, int maxNonFiscalTextLength,
           QObject* parent);
    Tremol(QString printerName, QOrvaneConnectionInfo::BluetoothConnectionInfo info, int maxNonFiscalTextLength,
           QObject* parent);
    Tremol(QString printerName, QOrvaneConnectionInfo::LanConnectionInfo info, int maxNonFiscalTextLength,
           QObject* parent);
    // Inert: a Tremol printer is reached over its virtual serial port, never directly over USB.
    Tremol(QString printerName, QOrvaneConnectionInfo::UsbConnectionInfo info, int maxNonFiscalTextLength,
           QObject* parent);
    ~Tremol() override;

    bool printStarted() const;
    void setPrintStarted(bool printStarted);

    void setTiming(const Timing& timing);
    const Timing& timing() const;

    // Operations; each ends in exactly one printCompleted.
    void GetPrinterStatus();
    void PrintFiscalReport(Enums::FiscalReportType type);
    void PrintFiscalReportInterval(Enums::FiscalReportIntervalType type, QDate firstDay, QDate lastDay);
    void Monetar(dec::decimal<10, dec::half_up_round_policy> value, QString text, int operatorCode,
                 int operatorPassword);
    void CancelFiscalBill();
    void CloseNonFiscalBill();
    void ForceClose();
    void ForcePay();
    void GetTVARates();
    void GetPayMethods();
    void Continue();

    // The caller owns the returned model.
    Vats* MakeVatsFromInfo(QList<QString> fields);
    PayMethods* MakePayMethodsFromInfo(QList<QString> fields);

    // Barcode capability, learned from the model name.
    bool prepareBarcodeCapability(bool billHasBarcode);
    void updateBarcodeCapability(const QString& replyText);
    void setBarcodeUnsupportedError();

    // Every operation and receipt starts here: nothing of an earlier run is sent or reported with it.
    void beginRun();
    // The opening of a fiscal receipt went out in the run now active or the run it resumes.
    bool receiptOpeningSent() const;

    // Link engine.
    void print();
    int getNextSequence();
    bool writeCommand(Command command, QString data);

    // Reply decoding.
    void getErrorStatus();
    void getCommErrorStatus();

    // Connection lifecycle.
    void getConnectionStatus();
    void openSocket();
    void startConnectSocketAttempts();
    void resetLanSocket();
    void abortLANConnectionAttempt();
    void scheduleLanIdleDisconnect();
    void CloseConnection();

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
    void PrintFiscalBill(OwnedFiscalBill* bill);
    template <typename OwnedNonFiscalBill>
    void PrintNonFiscalBill(OwnedNonFiscalBill* bill);

signals:
    void printerConnected(bool ok);
    void printBegin();
    void printCompleted(QOrvaneFiscalPrinter::FPCommunicationStatus status, QString printerName, int id);
    void printStartedChanged();

public slots:
    void handleSocketError(QAbstractSocket::SocketError error);
    void handleBluetoothSocketError(QBluetoothSocket::SocketError error);
    void handleSerialError(QSerialPort::SerialPortError error);
    void handleTimeout();
    void handleBytesWritten(qint64 bytes);
    void handleReadyRead();
    void onPrinterConnected(bool connected);
    void openSerial();

public:
    // The one answer the link waits for: a ping or the LAN password line is answered by a single byte, a
    // framed command by its acknowledgement or data frame with the same sequence number.
    enum class Awaiting { Nothing, Ping, RawLine, Frame };
    // How an incoming answer relates to what is on the wire.
    enum class AnswerFit { Fits, StillWorking, Ignore, Refused };

    // The front object and the receipt code work on these directly, on the driver's thread.
    int m_connectionKind = 1;
    QOrvaneConnectionInfo::SerialConnectionInfo m_serialInfo;
    QOrvaneConnectionInfo::BluetoothConnectionInfo m_bluetoothInfo;
    QOrvaneConnectionInfo::LanConnectionInfo m_lanInfo;
    QString m_printerName;
    int m_requestId = -1;
    FPCommunicationStatus m_status;
    QStringList m_validationWarnings;
    QList<CommandEntry> m_commands;
    QList<CommandEntry> m_savedCommands;
    QString m_separator = QStringLiteral(";");
    int m_barcodeCapability = 0;
    QString m_modelName;
    QStringList m_vatLetters{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                             QStringLiteral("E")};
    int m_maxNonFiscalTextLength = 48;
    int m_maxItemNameLength = 36;
    int m_lanConnectAttempt = 1;
    int m_lanConnectAttemptLimit = 5;
    uint m_lanGeneration = 0;

    Command m_currentCommand = PING;
    QString m_currentData;
    int m_sequence = 32;
    QByteArray m_lastFrame;
    qint64 m_bytesWritten = 0;
    QByteArray m_rxBuffer;
    QByteArray m_replyBytes;
    QString m_replyText;
    bool m_lastReplyWasAck = false;
    bool m_lastReplyWasStatus = false;
    int m_replyCode = 0;
    int m_responseTimeout = 5000;
    int m_busyPingCount = 0;
    int m_timeoutPingCount = 0;
    bool m_printStarted = false;
    Awaiting m_awaiting = Awaiting::Nothing;
    int m_awaitedSequence = -1;
    // The first kept command was on the wire when the link failed: the device may have carried it out.
    bool m_savedOutcomeUnknown = false;
    // A fiscal receipt was opened by this run (or the run Continue resumes) and is not known closed.
    bool m_fiscalReceiptOpened = false;
    // The opening of a fiscal receipt went out in this run or the run Continue resumes.
    bool m_receiptOpeningSent = false;
    // The link failed inside that receipt: what the device printed is not known.
    bool m_receiptUncertain = false;
    // Continue left out a command of that receipt, so the receipt may be short or still open.
    bool m_commandLeftOut = false;
    // The resumed run reads the device's status at its end, and is reading it.
    bool m_statusCheckDue = false;
    bool m_checkingStatus = false;
    // The answer that failed the frame was a plain NAK: the device refused the frame without taking it.
    bool m_refusedByNak = false;
    // The numbers of the resumed receipt's close, kept across the status read that follows it.
    QStringList m_checkedNumbers;

    QPointer<QSerialPort> m_serialPort;
    QPointer<QTcpSocket> m_tcpSocket;
    QPointer<QBluetoothSocket> m_bluetoothSocket;
    QPointer<QTimer> m_responseTimer;
    QPointer<QTimer> m_connectTimer;
    QElapsedTimer m_commandClock;
    Timing m_timing;

private:
    // Counts runs, so that a delayed step armed in one run does nothing in a later one.
    quint64 m_runSerial = 0;

    void initialize(QString printerName, int kind, int maxNonFiscalTextLength);
    void startResponseTimer();
    void queue(Command command, const QString& data = QString());
    void refuse(const QString& error);
    void resetReceiptTracking();
    QIODevice* transport() const;

    AnswerFit answerFit(const TremolProtocol::Response& response, int* replyCode) const;
    AnswerFit frameAnswerFit(uchar sequence, bool fitsOtherwise, int* replyCode) const;
    bool isEarlierSequence(uchar sequence) const;
    void finishRun();
    void startStatusCheck();
    void endStatusCheck();

    // Reply decoding, one step each.
    void readStatusBytes();
    void readAcknowledgement();
    void applyPrinterCondition(char condition);
    bool readCommandReply();
    bool readModelReply();
    bool readCloseReply();
    bool readVatRatesReply();
    bool readPaymentNamesReply();
    void trackReceipt();
    void goOnAfterReply(bool runStopped);
    void takeAnswer(const TremolProtocol::Response& response);
    void takeSingleByteAnswer(uchar byte);
    bool extendWait();
    void failLink(int replyCode, bool refusedByNak = false);
    // Reads may go to the device twice; everything else must not.
    static bool changesDevice(Command command);
};

} // namespace QOrvaneFiscalPrinter

#pragma once

#include "decimal.h"
#include "enums.h"
#include "fpcommunicationstatus.h"
#include "partnerhidapi.h"

#include "qorvaneconnectioninfo.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace QOrvaneFiscalPrinter {

// Driver of one Partner 200/600 printer: JSON commands over SLIP-framed serial, USB HID reports or
// HTTP. Lives on the printer's worker thread and is touched only there.
class Partner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool printStarted READ printStarted WRITE setPrintStarted NOTIFY printStartedChanged)

public:
    // The command byte of a frame and the key of the HTTP route table.
    enum class Command : int {
        CASH_IN_OUT = 'A',
        SUBTOTAL = 'B',
        CUSTOMER = 'C',
        DISCOUNT = 'D',
        FREE_LINE = 'F',
        PAYMENT = 'P',
        PRINT_REPORT = 'R',
        SELL = 'S',
        STATUS = 'T',
        ALL_VOID = 'V',
    };
    Q_ENUM(Command)

    // Only RetryAutomatically is told apart: the others keep the rest of the run for Continue.
    enum class RecoveryPolicy : int {
        RetryAutomatically = 0,
        KeepBillLine = 1,
        KeepPayment = 2,
        KeepDefault = 3,
    };
    Q_ENUM(RecoveryPolicy)

    struct PendingCommand
    {
        Command command = static_cast<Command>(0);
        QByteArray payload = QByteArrayLiteral("{}");
        RecoveryPolicy policy = RecoveryPolicy::KeepDefault;
        // "0" on a PAYMENT marks the final payment of a receipt.
        QString label;
    };

    // Long waits of the link; the defaults are the device's rules, only tests shorten them.
    struct Timing
    {
        int responseTimeoutMs = 10000;
        // The n-th automatic resend waits n times this.
        int retryStepMs = 200;
        // A reply that keeps trickling in is cut off after this long on any transport.
        int replyLimitMs = 30000;
    };

    // Largest reply accepted on any transport, head and framing included.
    static constexpr int MaxReplyBytes = 65536;
    // How many frames back an answer's sequence byte may be to count as a late answer of an earlier frame.
    static constexpr int LateAnswerWindow = 16;

    static const QStringList Models;
    static const QMap<QString, int> MaxNonFiscalTextList;

    Partner(QString printerName, QOrvaneConnectionInfo::SerialConnectionInfo info, int maxNonFiscalTextLength,
            QObject* parent);
    // Every run fails: there is no Bluetooth link for this family.
    Partner(QString printerName, QOrvaneConnectionInfo::BluetoothConnectionInfo info, int maxNonFiscalTextLength,
            QObject* parent);
    Partner(QString printerName, QOrvaneConnectionInfo::LanConnectionInfo info, int maxNonFiscalTextLength,
            QObject* parent);
    Partner(QString printerName, QOrvaneConnectionInfo::UsbConnectionInfo info, int maxNonFiscalTextLength,
            QObject* parent);
    ~Partner() override;

    bool printStarted() const;
    void setPrintStarted(bool printStarted);

    // Only tests call these, before the first run.
    void setTiming(const Timing& timing);
    void setHidApi(std::shared_ptr<PartnerHidApi> api);

    // Operations of the front object; each ends in exactly one printCompleted.
    void GetPrinterStatus();
    void PrintFiscalReport(Enums::FiscalReportType type);
    void PrintFiscalReportInterval(Enums::FiscalReportIntervalType type, QDate from, QDate to);
    void Monetar(dec::decimal<10, dec::half_up_round_policy> value, QString text);
    void CancelFiscalBill();
    void ForceClose();
    void ForcePay();
    void Continue();
    void CloseConnection();

    // Command queue of the current run.
    void enqueueCommand(Command command, const QJsonObject& object, RecoveryPolicy policy, const QString& label);
    void print();
    quint8 getNextSequence();
    QByteArray getCheckSum(QByteArray bytes);

    // Pump, retries and recovery.
    void printNext();
    void getConnectionStatus();
    void getCommErrorStatus(FPCommunicationError code, const QString& text);
    void retryOrPreserveCurrent(FPCommunicationError code, const QString& text);
    void restorePendingForContinue();
    // The first line of a fiscal receipt went out in the run now active or the run it resumes.
    bool receiptOpeningSent() const;

    // Replies.
    void getErrorStatus();
    void finishWithDeviceError(int code);
    bool checkCrc();

    // Transports.
    bool writeCommand(Command command, const QByteArray& payload);
    bool openSerial();
    bool writeSerial(Command command, const QByteArray& payload);
    bool openHid();
    bool writeHid(Command command, const QByteArray& payload);
    void closeHid();
    bool writeLan(Command command, const QByteArray& payload);
    void handleLanReadyRead();
    void handleLanDisconnected();
    void handleLanError(QAbstractSocket::SocketError error);
    bool finishLanResponse(bool closed);
    void disposeLanSocket();

    // Receipt validation and sequencing, instantiated by the program for its owned receipt records;
    // defined with the receipt code.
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
    void printCompleted(FPCommunicationStatus status, QString printerName, int id);
    void printBegin();
    void printStartedChanged();

public slots:
    void handleSerialError(QSerialPort::SerialPortError error);
    void handleTimeout();
    void handleBytesWritten(qint64 bytes);
    void handleReadyRead();
    void onPrinterConnected(bool connected);

public:
    // The front object and the receipt code work on these directly, on the driver's thread.
    QHash<int, QString> m_deviceErrors;
    QHash<Command, QString> m_routes;
    int m_maxNonFiscalTextLength = 48;
    int m_maxItemNameLength = 22;
    int m_connectionType = 0;
    QOrvaneConnectionInfo::SerialConnectionInfo m_serialInfo;
    QOrvaneConnectionInfo::BluetoothConnectionInfo m_bluetoothInfo;
    QOrvaneConnectionInfo::LanConnectionInfo m_lanInfo;
    QOrvaneConnectionInfo::UsbConnectionInfo m_usbInfo;
    PartnerHidApi::Handle m_hidDevice = nullptr;
    std::shared_ptr<PartnerHidApi> m_hidApi;
    QSerialPort* m_serialPort = nullptr;
    QTcpSocket* m_lanSocket = nullptr;
    QByteArray m_lanBuffer;
    bool m_lanFinished = true;
    QTimer* m_responseTimer = nullptr;
    QString m_printerName;
    QList<QString> m_validationWarnings;
    FPCommunicationStatus m_status;
    QList<PendingCommand> m_pending;
    QList<PendingCommand> m_kept;
    quint8 m_sequence = 255;
    PendingCommand m_current;
    QByteArray m_txFrame;
    qint64 m_txQueued = 0;
    qint64 m_txWritten = 0;
    QByteArray m_rxBuffer;
    int m_responseTimeout = 10000;
    int m_retryCount = 0;
    bool m_resultUncertain = false;
    // A fiscal receipt was opened by this run (or the run Continue resumes) and is not known closed.
    bool m_fiscalReceiptOpened = false;
    // The first line of a fiscal receipt went out in this run or the run Continue resumes.
    bool m_receiptOpeningSent = false;
    // The link failed inside that receipt: what the device printed is not known.
    bool m_receiptUncertain = false;
    // Continue left out a command of that receipt, so the receipt may be short or still open.
    bool m_commandLeftOut = false;
    int m_requestId = -1;
    bool m_printStarted = false;
    Timing m_timing;
    // Bumped by CloseConnection: a pump step or resend scheduled before it does nothing.
    quint64 m_runGeneration = 0;
    // Runs from the write of the command in hand; bounds a reply that keeps trickling in.
    QElapsedTimer m_replyClock;

private:
    void initialize(QString printerName, int maxNonFiscalTextLength, int connectionType);
    void startClean();
    void resetReceiptTracking();
    void refuse(const QString& text);
    void recordDeviceError(int code, const QString& text);
    void dumpFrame(const char* tag, QByteArrayView bytes);
    void schedulePump(int delayMs);
    void restartResponseTimer();
    void concludeLan();
    void finishRun();
    void reportFrameError(const QByteArray& candidate);
    bool isLateAnswer(const QByteArray& candidate) const;
};

} // namespace QOrvaneFiscalPrinter

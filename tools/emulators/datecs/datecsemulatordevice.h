#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One command as the device printed it inside a receipt.
struct DatecsEmulatorReceiptLine
{
    QString command;
    QStringList fields;
};

struct DatecsEmulatorReceipt
{
    bool fiscal = true;
    bool cancelled = false;
    int documentNumber = 0;
    int receiptNumber = 0; // fiscal receipts only
    int zNumber = 0;
    qint64 totalCents = 0;
    qint64 paidCents = 0;
    QList<DatecsEmulatorReceiptLine> lines;
};

// What a printer remembers between commands.
struct DatecsEmulatorState
{
    QString model = QStringLiteral("FP-700");
    QString firmwareRevision = QStringLiteral("1.00RO");
    QString firmwareDate = QStringLiteral("01-01-24");
    QString firmwareTime = QStringLiteral("12:00");
    QString checksum = QStringLiteral("ABCD");
    QString switchMask = QStringLiteral("00000000");
    QString serialNumber = QStringLiteral("DT000001");
    QString fiscalMemoryNumber = QStringLiteral("4000000001");

    bool fiscalReceiptOpen = false;
    bool nonFiscalReceiptOpen = false;
    DatecsEmulatorReceipt openReceipt;

    int documentNumber = 0;  // last document printed (receipts and reports)
    int receiptNumber = 0;   // last fiscal receipt
    int zNumber = 0;         // last Z report
    qint64 cashInDrawerCents = 0; // cash out beyond it is refused
    qint64 cashInCents = 0;
    qint64 cashOutCents = 0;

    // Groups 1-7 as the device reports them; "100.02" marks a group not in use.
    QStringList vatRates = {QStringLiteral("19.00"), QStringLiteral("9.00"), QStringLiteral("5.00"),
                            QStringLiteral("0.00"), QStringLiteral("100.00"), QStringLiteral("100.01"),
                            QStringLiteral("100.02")};
    // Methods 0-8: "0" allowed, "1" forbidden; method 8 is the programmable one.
    QStringList paymentForbidden = QStringList(9, QStringLiteral("0"));
    QString programmablePaymentName = QStringLiteral("Bon valoric");
    // Other parameters written with PROGRAMMING, keyed "name/index".
    QHash<QString, QString> parameters;

    bool logoUploading = false;
    QByteArray logoPending;
    quint32 logoChecksum = 0;
    QByteArray logo;

    QString displayUpper;
    QString displayLower;

    bool paperOut = false;
    bool coverOpen = false;

    QList<DatecsEmulatorReceipt> receipts;
};

// The printer's command set on its own: a command and its fields in, the reply DATA and what it did
// out. No framing, no timing.
class DatecsEmulatorDevice
{
public:
    struct Result
    {
        QByteArray data;       // reply DATA, fields each followed by a tab
        bool executed = false; // the command changed or read the device (counted)
        bool unknown = false;  // the command code is not one the device knows
    };

    static constexpr int paperOutCode = -111548;

    Result execute(int command, const QByteArray &payload);
    // 6 or 8 status bytes describing the present state; bit 7 of each byte is always set.
    QByteArray statusBytes(int count) const;

    static bool isReceiptCommand(int command);

    DatecsEmulatorState state;
    // Paper-out script: receipt commands left before the paper runs out (0 = off).
    int paperOutCountdown = 0;
    bool paperOutExecutes = false;

private:
    Result fiscalCommand(int command, const QStringList &fields);
    Result nonFiscalCommand(int command, const QStringList &fields);
    Result report(const QStringList &fields);
    Result cash(const QStringList &fields);
    Result programming(const QStringList &fields);
    Result logoStep(const QStringList &fields);
};

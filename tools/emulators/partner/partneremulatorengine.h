#pragma once

#include "faultscript.h"
#include "framelog.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <optional>

// The Partner 200/600 printer behind every transport: one JSON command in, one JSON reply out. It
// keeps the receipt state, the receipt and Z numbers and the cash in the drawer, and logs every
// command that arrives (direction "rx", command letter, sequence, JSON, attempt) and every reply the
// fronts send ("tx").
//
// Commands: "A" cash in/out ("RA"/"PO"), "B" subtotal, "C" customer, "D" discount, "F" free line,
// "P" payment, "R" report ("x mode"/"z mode"), "S" sale, "T" status, "V" void. Replies always carry
// "err"; "T" adds "fisNum", "fisCode", "fisMode"; "R" in Z mode adds "Z1Count"; the payment that
// covers the total closes the receipt and adds "All Receipt No" and "Fiscal Receipt No".
//
// Faults are keyed by the command letter and the attempt (1-based per command, 0 = every attempt).
// Device kinds, handled here:
//   "deviceError"  the reply {"err": args["code"]} (a number, or a string when args["asText"] is true);
//                  nothing is carried out
//   "reply"        args["body"] (QByteArray) is sent instead of the reply: malformed replies, odd keys
//   "dropKey"      the normal reply without the key args["key"]
// Every other kind belongs to the transport front (see PartnerEmulatorSerial, PartnerEmulatorHttp,
// PartnerEmulatorHid). Except for "deviceError" the command is carried out, as a printer does with a
// frame it read; args["execute"] false makes it a command lost on the way in.
//
// Every public function may be called from any thread.
class PartnerEmulatorEngine
{
public:
    struct Exchange
    {
        int attempt = 0;
        // A transport fault the front must apply; the reply is what the device would have said.
        std::optional<EmulatorFault> fault;
        QByteArray reply;
    };

    struct State
    {
        bool receiptOpen = false;
        int itemCount = 0;
        qint64 totalCents = 0;
        qint64 paidCents = 0;
        QString customer;
        QStringList receiptLines;    // free lines inside the open or last fiscal receipt
        QStringList saleNames;       // product names sold on the open receipt
        QList<QStringList> closedReceiptSales; // product names of every fiscal receipt closed, in order
        QStringList nonFiscalLines;  // free lines outside a fiscal receipt
        int allReceiptNo = 0;
        int fiscalReceiptNo = 0;
        int zCount = 0;
        int xCount = 0;
        int voidCount = 0;
        qint64 cashCents = 0;
    };

    PartnerEmulatorEngine();

    // One command from a front; sequence is -1 on HTTP.
    Exchange exchange(quint8 command, int sequence, const QByteArray &json);
    void logReply(quint8 command, int sequence, const QByteArray &bytes, int attempt, const QString &note = {});

    FaultScript &faults() { return m_faults; }
    FrameLog &log() { return m_log; }

    // Identity sent with "T"; defaults "4000123456", "PT0600012345", 1.
    void setIdentity(const QJsonValue &fisNum, const QJsonValue &fisCode, const QJsonValue &fisMode);
    void setNumbers(int allReceiptNo, int fiscalReceiptNo, int zCount);
    // While out of paper every command but "T" answers err 224.
    void setPaperOut(bool paperOut);
    void setCashCents(qint64 cents);

    State state() const;
    // How many times a command letter has arrived.
    int arrivals(quint8 command) const;
    void reset();

private:
    QJsonObject execute(quint8 command, const QJsonObject &in);
    QJsonObject sale(const QJsonObject &in);
    QJsonObject discount(const QJsonObject &in);
    QJsonObject payment(const QJsonObject &in);
    QJsonObject report(const QJsonObject &in);
    QJsonObject cash(const QJsonObject &in);

    mutable QRecursiveMutex m_mutex;
    FaultScript m_faults;
    FrameLog m_log;
    QHash<quint8, int> m_arrivals;
    State m_state;
    QJsonValue m_fisNum;
    QJsonValue m_fisCode;
    QJsonValue m_fisMode;
    bool m_paperOut = false;
    qint64 m_lastLineCents = 0;
    bool m_lastLineReturn = false;
    bool m_subtotalSeen = false;
};

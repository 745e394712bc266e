#pragma once

#include "faultscript.h"
#include "framelog.h"
#include "tremolemulatordevice.h"

#include <QByteArray>
#include <QHash>
#include <QRecursiveMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class EmulatorLink;
class EmulatorThread;
class TcpLink;

// A Tremol fiscal printer on the far end of a pseudo-terminal or a TCP port. It checks the host's
// frames, answers pings, acknowledges or replies with data, keeps the receipt open/closed state and
// the close numbers, and can be told to misbehave through a fault script keyed by command name
// ("PING", "READ_STATUS", "RAW_LINE", ...) and attempt (1-based, per command; 0 = every attempt).
//
// Data replies: READ_STATUS (six bytes; byte 2 bit 1 while a fiscal receipt is open, bit 0 while a
// non-fiscal one is), READ_MODEL (the model text), READ_VAT_RATES, READ_PAYMENT_NAMES and
// CLOSE_FISCAL_RECEIPT ("total;document;Z;receipt"). Every other command is acknowledged, with the
// printer-condition and command error characters set when the device refuses it. On TCP with a
// password, pings are answered "P" until the line "<password>\n\t" arrives, then 0x40 or "p".
//
// Fault kinds (EmulatorFault::kind, arguments in EmulatorFault::args):
//   "silence"        no answer at all
//   "nak"            the single byte 0x15
//   "byte"           the single byte args["byte"] (int) instead of the answer, e.g. 0x42 paper out
//   "busy"           "A" (0x41) instead of the answer
//   "syn"            args["count"] (default 1) bytes args["byte"] (default 0x16), args["intervalMs"]
//                    (default 0) apart, then the normal answer
//   "ackError"       an acknowledgement with args["printer"] and args["command"] (one-character
//                    strings, default "0") instead of carrying the command out
//   "wrongSequence"  the answer carries the next sequence number
//   "wrongCommand"   a data reply carrying the next command code
//   "badChecksum"    the answer's checksum is wrong
//   "badTerminator"  the answer ends with 0x0D instead of 0x0A
//   "badLength"      a data reply whose LEN byte is 0x10
//   "shortStatus"    a READ_STATUS reply with args["bytes"] (default 5) status bytes
//   "split"          the answer in two writes, cut at args["at"] (default half), args["delayMs"]
//                    (default 50) apart
//   "delay"          the normal answer after args["delayMs"]
//   "lateDuplicate"  first a copy of the last answer it gave a frame, with that frame's sequence number,
//                    then the normal answer args["delayMs"] (default 50) later
//   "drop"           the link is dropped instead of answering
//   "raw"            the bytes args["bytes"] (QByteArray) instead of the answer, args["repeat"]
//                    (default 1) times, args["intervalMs"] (default 0) apart: stray bytes, chatter
// args["execute"] true carries the command out before the fault (a reply lost after the work was
// done); by default a faulted command changes nothing.
//
// The object lives on the emulator thread; every public function may be called from any thread.
class TremolEmulator : public QObject
{
    Q_OBJECT
public:
    explicit TremolEmulator(QObject *parent = nullptr);
    ~TremolEmulator() override;

    // Made on the emulator thread, parented to its context; null when the link cannot be opened.
    static TremolEmulator *createOnPty(EmulatorThread &thread, QString *error = nullptr);
    static TremolEmulator *createOnTcp(EmulatorThread &thread, quint16 port = 0);

    // On the emulator's own thread: serve on a new link owned by the emulator, or on a given one.
    bool startOnPty(QString *error = nullptr);
    bool startOnTcp(quint16 port = 0);
    void attach(EmulatorLink *link);

    QString slavePath() const;
    quint16 port() const;

    // Device set-up; defaults: no status bits, model "S25", VAT "19.00%" "9.00%" "5.00%" "0.00%"
    // "0.00%" "0.00%", the nine usual payment names, no LAN password.
    void setStatusBits(const QByteArray &sixBytes); // OR-ed with the tracked receipt bits
    void setModel(const QString &modelReply);
    void setVatRates(const QStringList &fields);
    void setPaymentNames(const QStringList &names);
    // A non-empty password locks every new TCP connection until the password line matches.
    void setLanPassword(const QString &password);
    void setState(const TremolEmulatorState &state);

    void setFault(const QString &command, int attempt, const EmulatorFault &fault);
    void setFault(const QString &command, int attempt, const QString &kind, const QVariantMap &args = {});
    void clearFaults();
    // TCP only: while refusing, nothing listens on the port.
    void setRefuseConnections(bool refuse);
    // Drops the current peer now, as a pulled cable or a closed socket does.
    void dropLink();

    TremolEmulatorState state() const;
    QByteArray statusBytes() const;
    // Frames and pings received, counted whether or not they were faulted (the attempt numbers).
    int receivedCount(const QString &command) const;
    // Commands actually carried out.
    int executedCount(const QString &command) const;
    QList<FrameLogEntry> log() const;
    // The commands received, in order, pings included ("PING", "READ_STATUS", ...).
    QStringList receivedCommands() const;
    // The data texts received for one command, decoded, in order.
    QStringList dataTexts(const QString &command) const;
    // What the host did wrong: frames that fail their checks, commands without a ping answered
    // "ready" before them, repeated sequence numbers, control characters inside data, ...
    QStringList violations() const;
    // Also starts the attempt numbers of the fault script again from 1.
    void clearLog();

    static QString commandName(int code);
    static int commandCode(const QString &name);

private:
    using Reply = TremolEmulatorDevice::Reply;

    void onReceived(const QByteArray &bytes);
    void onPeerConnected();
    void onPeerDisconnected();
    void handlePing();
    bool handleLockedBytes();
    void handleFrame(int sequence, int command, const QByteArray &data);
    static bool isShapingFault(const QString &kind);
    static Reply applyFault(const EmulatorFault &fault, Reply reply, int sequence);
    void send(const QString &command, int sequence, Reply reply, int attempt, const std::optional<EmulatorFault> &fault);
    void writeNow(const QString &command, int sequence, const QByteArray &bytes, const QString &note, int attempt);
    void violation(const QString &text);
    void runOnOwnThread(const std::function<void()> &work);

    mutable QRecursiveMutex m_mutex;
    FaultScript m_faults;
    FrameLog m_log;
    QPointer<EmulatorLink> m_link;
    QPointer<TcpLink> m_tcp;
    QString m_slavePath;
    quint16 m_port = 0;
    QByteArray m_rx;
    QString m_lanPassword;
    TremolEmulatorDevice m_device;
    QHash<QString, int> m_received;
    QHash<QString, int> m_executed;
    QStringList m_violations;
    bool m_readyGiven = false;
    int m_lastSequence = -1;
    QByteArray m_lastFrameReply;
    int m_lastFrameReplySequence = -1;
};

#pragma once

#include "datecsemulatordevice.h"
#include "faultscript.h"
#include "framelog.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class EmulatorLink;
class EmulatorThread;
class QTimer;

// A request the device refused at the framing level (answered with NAK), or a protocol slip it noticed
// while answering; a driver under test should cause none.
struct DatecsViolation
{
    qint64 elapsedMs = 0;
    // Refused with NAK: "bad-len", "bad-bcc", "data-too-long", "bad-nibble", "no-postamble".
    // Noted only: "incomplete-frame" (a request stopped arriving for 500 ms), "bad-seq-range"
    // (SEQ outside 0x20-0x7F), "unknown-command" (answered with the unknown-command status bit).
    QString kind;
    QByteArray frame;
    QString detail;
};

// A Datecs fiscal printer on the far end of an EmulatorLink: frames, link rules, device state and a
// script of faults. It lives on the link's thread; every public accessor may be called from any thread.
//
// Fault kinds understood by setFault (command is a name such as "REGISTER_SALE", "NAME#n" for the n-th
// new frame of that command only, or "*" for every command; attempt counts the transmissions of one
// frame from 1, 0 meaning every transmission):
//   "nak"                 answer NAK, execute nothing
//   "silence"             answer nothing; args "execute" (bool) runs the command first
//   "syn"                 send SYN every args "intervalMs" (100) for args "durationMs" (1000), then answer
//   "split"               answer in args "pieces" (3) pieces args "gapMs" (100) apart; a new request
//                         meanwhile (the host gave up waiting) cancels the pieces not yet sent
//   "late-duplicate"      send a copy of the previous command's reply first, then the answer
//                         args "delayMs" (0) later
//   "stray"               send args "bytes" (QByteArray, "\x00\x7f\xff") before the answer, or
//                         right after it with args "after" true
//   "drop"                drop the connection instead of answering; args "execute" (bool)
//   "device-error"        answer with device error args "code" (-111000), execute nothing
//   "status-bits"         answer normally with args "mask" or-ed into status byte args "byte"
//   "data"                execute (unless args "execute" is false), but answer with args "data"
//                         (QByteArray) as the reply DATA, verbatim
//   "logo-checksum"       a LOGO piece is stored but its reply carries a wrong checksum
//   "paper-out"           the paper runs out before this command (a receipt command is refused), or
//                         with args "execute" true just after it; out until loadPaper()
//   "short", "no-preamble", "no-terminator", "no-postamble", "bad-nibble", "bad-len", "bad-seq",
//   "bad-cmd", "cmd-too-big", "no-status-separator", "bad-status-count", "bad-bcc"
//                         execute, cache the sound reply and send one broken in that one way
// A malformed reply, a split reply, silence with execution or a dropped connection after execution
// leave the sound reply cached, so the retry with the same sequence number gets it without a second
// execution. The frame log notes each reply with its fault kind, "cached" for a repeated one, "nak",
// "syn" and "silence" for what stood in for a reply.
class DatecsEmulator : public QObject
{
    Q_OBJECT
public:
    enum class PaperOutMode {
        Refuse,          // the receipt command is refused with a paper-out code and not executed
        ExecuteThenFlag, // the receipt command is executed, its reply already shows paper out
    };

    explicit DatecsEmulator(EmulatorLink *link, QObject *parent = nullptr);
    ~DatecsEmulator() override;

    // Builds the emulator on the thread (started if needed) serving a fresh pseudo-terminal or a TCP
    // port on 127.0.0.1 (0 picks a free one). Null on failure, with the reason in error.
    static DatecsEmulator *startOnPty(EmulatorThread &thread, QString *slavePath, QString *error = nullptr);
    static DatecsEmulator *startOnTcp(EmulatorThread &thread, quint16 *port, quint16 wanted = 0, QString *error = nullptr);

    // Command name as the fault script and the frame log spell it, "0x4a" style for unknown codes.
    static QString commandName(int code);
    static int commandCode(const QString &name);

    // 6 or 8 status bytes in every reply (8 by default).
    void setStatusByteCount(int count);
    int statusByteCount() const;
    // How long the device works on a command before it answers, sending SYN every 100 ms meanwhile.
    void setBusyTime(const QString &command, int ms);

    void setFault(const QString &command, int attempt, const QString &kind, const QVariantMap &args = {});
    void setFault(const QString &command, int attempt, const EmulatorFault &fault);
    void clearFaults();

    // From the n-th receipt command on (counting from this call, 1 = the next one) the paper is out
    // until loadPaper(); receipt commands are refused meanwhile.
    void setPaperOutAt(int nthReceiptCommand, PaperOutMode mode = PaperOutMode::Refuse);
    void loadPaper();
    void setCoverOpen(bool open);

    // While refusing, a TCP link accepts no connection; on a pseudo-terminal it does nothing.
    void setRefuseConnections(bool refuse);
    // Drops the current peer now, as a cable pull does.
    void dropConnection();
    // Pseudo-terminal only: closes the one being served, so a port open on it fails as an unplugged
    // adapter does, and serves a fresh one; returns its slave path (empty on failure or on TCP).
    QString replacePseudoTerminal();

    // A copy of the device state; setState replaces it (a test can open a receipt or fill the drawer).
    DatecsEmulatorState state() const;
    void setState(const DatecsEmulatorState &state);
    QByteArray logo() const;
    QList<DatecsEmulatorReceipt> receipts() const;

    // Commands the device carried out (answered with code 0); a cached repeat or a refusal is not one.
    int executionCount(const QString &command) const;
    QHash<QString, int> executionCounts() const;
    // Requests that repeated the last sequence number and got the cached reply.
    int cachedReplies() const;

    QList<FrameLogEntry> frameLog() const;
    // Frames received for a command (every transmission, repeated ones included).
    int receivedCount(const QString &command) const;
    QList<DatecsViolation> violations() const;
    // Empties the frame log and the violations and sets the counts back to 0; device state stays.
    void clearLog();

signals:
    // Queued to any thread that watches; tests wait on these instead of polling.
    void requestReceived(const QString &command, int sequence, int attempt);
    void violationRecorded(const QString &kind);

private:
    void onReceived(const QByteArray &bytes);
    void onPeerDisconnected();
    void feed(char byte);
    void resetAssembler();
    void handleFrame(const QByteArray &frame);
    void refuseFrame(const QString &kind, const QByteArray &frame, const QString &detail);
    void recordViolation(const QString &kind, const QByteArray &frame, const QString &detail);
    void sendReply(const QString &command, int sequence, int attempt, const QByteArray &reply,
                   const QByteArray &data, const std::optional<EmulatorFault> &fault, int busyMs, bool cached);
    void sendAt(int delayMs, const QByteArray &bytes, const QString &command, int sequence, int attempt,
                const QByteArray &payload, const QString &note);
    void logTx(const QString &command, int sequence, int attempt, const QByteArray &payload, const QString &note);
    void runOnOwnThread(const std::function<void()> &work);
    std::optional<EmulatorFault> faultFor(const QString &command, int frameIndex, int attempt);

    QPointer<EmulatorLink> m_link;
    QTimer *m_gapTimer = nullptr;

    // Only the emulator thread touches the assembler and the reply cache.
    QByteArray m_rx;
    int m_expected = -1;
    quint64 m_generation = 0; // a new request or a lost peer cancels replies still scheduled
    QByteArray m_lastRequest;
    int m_lastAttempt = 0;
    int m_lastSeq = -1;
    int m_lastCmd = -1;
    QByteArray m_lastReply;
    QByteArray m_previousReply;
    QHash<int, int> m_framesPerCommand;

    mutable QMutex m_mutex;
    DatecsEmulatorDevice m_device;
    int m_statusBytes = 8;
    QHash<int, int> m_busyMs;
    QHash<int, int> m_executions;
    int m_cached = 0;
    QList<DatecsViolation> m_violations;
    QElapsedTimer m_clock;
    FaultScript m_faults;
    FrameLog m_log;
};

#pragma once

#include "partneremulatorengine.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

class EmulatorLink;
class EmulatorThread;

// The serial front: SLIP frames on a pseudo-terminal. A frame that does not decode, is too short or
// has wrong check bytes is logged (note "bad frame") and not answered, as the printer does.
//
// Transport fault kinds (see PartnerEmulatorEngine for the device kinds):
//   "silence"        no answer
//   "noise"          args["bytes"] (default 01 02 03) in front of the reply frame
//   "wrongSequence"  the reply carries the next sequence byte
//   "wrongCommand"   the reply carries the next command byte
//   "badChecksum"    the reply's check bytes are wrong
//   "badEscape"      the reply ends in 0xDB 0x41 before its 0xC0
//   "leadingEnd"     a 0xC0 in front of the reply frame
//   "split"          the reply in two writes, cut at args["at"] (default half), args["delayMs"] (default 50) apart
//   "joined"         the reply frame and a second frame (args["second"] JSON, default {"err":0}) in one write
//   "delay"          the reply after args["delayMs"]
//   "raw"            args["bytes"] instead of the reply
//   "closeMaster"    the pseudo-terminal's master is closed instead of answering
class PartnerEmulatorSerial : public QObject
{
    Q_OBJECT
public:
    explicit PartnerEmulatorSerial(std::shared_ptr<PartnerEmulatorEngine> engine, QObject *parent = nullptr);

    // Made on the emulator thread, parented to its context; null when no pseudo-terminal opens.
    static PartnerEmulatorSerial *createOnPty(EmulatorThread &thread, std::shared_ptr<PartnerEmulatorEngine> engine,
                                              QString *error = nullptr);

    // On the front's own thread.
    bool startOnPty(QString *error = nullptr);
    void attach(EmulatorLink *link);

    QString slavePath() const;
    PartnerEmulatorEngine &engine() const { return *m_engine; }

    // Bytes kept while waiting for a 0xC0; beyond it the buffer is dropped.
    static constexpr int MaxPendingBytes = 4096;

private:
    void onReceived(const QByteArray &bytes);
    void handleFrame(const QByteArray &body);
    void send(const QByteArray &bytes);

    std::shared_ptr<PartnerEmulatorEngine> m_engine;
    QPointer<EmulatorLink> m_link;
    QString m_slavePath;
    QByteArray m_buffer;
};

/*
 * Carries one command frame at a time over a serial, TCP or Bluetooth device and waits for the
 * reply. transmitCurrentFrame() sends m_currentFrame and starts the response timer,
 * handleBytesWritten() pushes out what the device did not take at once, and handleReadyRead()
 * feeds a parser that keeps its state between calls. A good reply leads to getErrorStatus(); a
 * NAK, a rejected reply or a timeout goes through retryCurrentFrame(), which sends again or gives
 * up, and then getCommErrorStatus() is called. While m_awaitingReply is false, write confirmations
 * and received bytes are ignored.
 */
#include "datecs.h"

#include "statustext.h"

#include "datecsprotocolcodec.h"
#include "framedumpswitch.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaEnum>

namespace QOrvaneFiscalPrinter {

namespace {

// Counts the first send as well, so a frame is repeated at most twice.
constexpr int MaxTransmissions = 3;
// LEN can announce at most 4122, that is a frame of 4096 bytes; anything longer is not a reply.
constexpr int MaxReplyFrame = 4096;
// Single bytes the device may send outside a frame: SYN prolongs the wait, NAK refuses the frame.
constexpr char Syn = 0x16;
constexpr char Nak = 0x15;

// Form used in the log, with a bar between bytes: 0x01 0x30 becomes "01|30". The protocol trace
// takes the unseparated form of hexPlain().
QString hexJoined(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex('|'));
}

QString hexPlain(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// A LEN character carries four bits as 0x30 plus the value, so ':' (0x3A) is 10 and '?' (0x3F) is
// 15; hexadecimal letters are not valid here.
bool isNibbleChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x30 && u <= 0x3F;
}

// Expected length of the frame being assembled, or -1 while LEN is not yet known.
int expectedFrameLength(const QByteArray& frame)
{
    // Byte 0 is the preamble and bytes 1 to 4 are LEN, so nothing can be said before five bytes
    // are in.
    if (frame.size() < 5)
        return -1;
    int len = 0;
    for (int i = 1; i <= 4; ++i) {
        if (!isNibbleChar(frame.at(i)))
            return -1;
        // Most significant digit first: the characters 0x30 0x30 0x33 0x31 give 0x31, that is 49,
        // and so a frame of 23 bytes, the shortest one accepted.
        len = (len << 4) | (static_cast<unsigned char>(frame.at(i)) - 0x30);
    }
    // Out-of-range lengths give the same -1 as an incomplete LEN, so a positive result is one the
    // caller can compare with directly.
    if (len < 49 || len > 4122)
        return -1;
    return len - 26;
}

// The enum's key as text for log lines; a value without a key gives an empty string.
QString connTypeKey(PrinterConnectionType::ConnType type)
{
    return QString::fromLatin1(QMetaEnum::fromType<PrinterConnectionType::ConnType>().valueToKey(type));
}

} // namespace

bool Datecs::frameDumpEnabled()
{
    return FrameDumpSwitch::enabled();
}

QString Datecs::commandText(int command)
{
    // Only the low byte is shown, padded to two digits: 74 becomes 0x4a and 5 becomes 0x05.
    return QStringLiteral("0x%1").arg(command & 0xFF, 2, 16, QLatin1Char('0'));
}

// Used for the first send and for each retry alike. False means the frame could not be handed to
// the transport; m_failureReason is then 24 and reporting is left to the caller.
bool Datecs::transmitCurrentFrame()
{
    if (m_currentFrame.isEmpty() || !m_responseTimer) {
        m_failureReason = 24;
        return false;
    }
    resetResponseParser();
    // A retry sends the whole frame again, so the write offset goes back to the first byte.
    m_frameBytesWritten = 0;
    m_frameAttempt += 1;
    // Set before any byte goes out and not taken back if the write fails, because the device may
    // have opened the receipt without its reply ever arriving.
    if (m_currentCommand == OPEN_FISCAL_RECEIPT) {
        m_fiscalReceiptOpened = true;
        m_receiptOpeningSent = true;
    }
    // Has to be true before the write, since handleBytesWritten() and processIncomingBytes() drop
    // whatever reaches them while it is false.
    m_awaitingReply = true;
    setEngineState(m_frameAttempt == 1 ? TRANSMITTING : RETRANSMITTING);
    m_transmitStartedMs = QDateTime::currentMSecsSinceEpoch();

    const QString command = commandText(m_currentCommand);
    qInfo() << "[DATECS_FRAME]" << "state=transmitting" << "printer=" << m_printerName << "requestId=" << m_requestId
            << "command=" << command << "sequence=" << m_sequence << "attempt=" << m_frameAttempt
            << "maxAttempts=" << MaxTransmissions;
    if (m_protocolTracing) {
        QVariantMap event{{QStringLiteral("action"), QStringLiteral("datecs.frame.tx")},
                          {QStringLiteral("direction"), QStringLiteral("tx")},
                          {QStringLiteral("request_id"), m_requestId},
                          {QStringLiteral("command"), command},
                          {QStringLiteral("sequence"), m_sequence},
                          {QStringLiteral("attempt"), m_frameAttempt}};
        // The opening of a fiscal receipt carries the operator's password; its bytes are shown only
        // under the frame dump switch.
        if (m_currentCommand != OPEN_FISCAL_RECEIPT || frameDumpEnabled())
            event.insert(QStringLiteral("frame_hex"), hexPlain(m_currentFrame));
        emit protocolTrace(event);
    }

    // Started before the write so that a transport that never confirms its bytes also ends in a
    // timeout. Once the whole frame is confirmed, handleBytesWritten() restarts it with the
    // inter-byte time.
    m_responseTimer->start(m_timing.responseTimeoutMs);
    if (frameDumpEnabled())
        qDebug() << "[DATECS_FRAME_DUMP] tx=" << hexJoined(m_currentFrame);

    // The waiting state is undone here, so late signals for this frame are ignored.
    if (!queueRemainingFrameBytes()) {
        if (m_responseTimer)
            m_responseTimer->stop();
        m_awaitingReply = false;
        m_commError = FPCommunicationError::TransportWrite;
        m_failureReason = 24;
        return false;
    }
    return true;
}

// Offers the unsent rest until the device has taken it all or takes nothing more. True means that
// no error occurred, not that the frame is complete: after a write of 0 bytes,
// handleBytesWritten() calls this again and it goes on from m_frameBytesWritten.
bool Datecs::queueRemainingFrameBytes()
{
    while (m_frameBytesWritten < m_currentFrame.size()) {
        const QByteArray rest = m_currentFrame.mid(m_frameBytesWritten);
        const qint64 written = writeFrameToTransport(rest);
        // A count above what was offered would move the offset past the end of the frame, so it is
        // treated as an error too.
        if (written < 0 || written > rest.size())
            return false;
        if (written == 0)
            return true;
        m_frameBytesWritten += written;
    }
    return true;
}

// An unsupported connection type and a missing device both give -1, the value QIODevice::write()
// uses for errors, so the caller needs just one failure test.
qint64 Datecs::writeFrameToTransport(const QByteArray& bytes)
{
    QIODevice* device = nullptr;
    switch (m_connectionType) {
    case PrinterConnectionType::SERIAL: device = m_serialPort.data(); break;
    case PrinterConnectionType::LAN: device = m_tcpSocket.data(); break;
    case PrinterConnectionType::BLUETOOTH: device = m_bluetoothSocket.data(); break;
    default: qWarning() << "Datecs transport is not supported" << connTypeKey(m_connectionType); return -1;
    }
    if (!device)
        return -1;
    return device->write(bytes);
}

void Datecs::handleBytesWritten(qint64 bytes)
{
    // A direct call has no sender and is let through; a signal from an object that is none of the
    // current devices, such as one already replaced, must not add to the count.
    if (QObject* from = sender()) {
        if (from != m_serialPort.data() && from != m_tcpSocket.data() && from != m_bluetoothSocket.data())
            return;
    }
    if (!m_awaitingReply)
        return;
    // Bytes accepted by the device and bytes reported as sent are counted apart. A 60-byte frame
    // confirmed as 40 and then 20 counts as sent only on the second call.
    m_frameBytesConfirmed += bytes;

    if (m_frameBytesWritten < m_currentFrame.size()) {
        if (!queueRemainingFrameBytes()) {
            if (m_responseTimer)
                m_responseTimer->stop();
            m_awaitingReply = false;
            m_commError = FPCommunicationError::TransportWrite;
            m_failureReason = 24;
            // A write that breaks off at this point is not retried, and there is no caller to hand
            // a false to, so the error is reported directly.
            getCommErrorStatus();
            return;
        }
    }
    if (m_frameBytesConfirmed < m_currentFrame.size())
        return;
    // An excess is only logged; the frame still counts as sent.
    if (m_frameBytesConfirmed > m_currentFrame.size()) {
        qWarning() << "Datecs transport reported more written bytes than the current frame"
                   << "printer=" << m_printerName << "reported=" << m_frameBytesConfirmed
                   << "frameSize=" << m_currentFrame.size();
    }

    m_frameBytesConfirmed = 0;
    // The confirmation can come an event-loop turn after the bytes left, so a fast device's reply may
    // already be under way; it began after this transmission did and is kept.
    if (!m_rxInFrame) {
        m_rxFrame.clear();
        m_statusBytes.clear();
    }
    setEngineState(AWAITING_RESPONSE);
    // From here on the timer measures the silence of the device, not the time needed to send.
    if (m_responseTimer)
        m_responseTimer->start(m_interByteTimeoutMs);
}

void Datecs::handleReadyRead()
{
    QIODevice* device = nullptr;
    switch (m_connectionType) {
    case PrinterConnectionType::SERIAL: device = m_serialPort.data(); break;
    case PrinterConnectionType::LAN: device = m_tcpSocket.data(); break;
    case PrinterConnectionType::BLUETOOTH: device = m_bluetoothSocket.data(); break;
    default: qWarning() << "Datecs received data for an unsupported transport" << connTypeKey(m_connectionType); return;
    }
    if (!device)
        return;
    // Only the device of the current connection type is read, whichever object sent the signal.
    if (QObject* from = sender(); from && from != device)
        return;
    processIncomingBytes(device->readAll());
}

// Assembles the reply byte by byte; m_rxInFrame and m_rxFrame outlive the call, so a reply may
// arrive split over several signals. Once a reply is accepted or rejected, or a NAK ends the
// attempt, the rest of the chunk is dropped, because a retry may already have sent the frame again
// with a reset parser.
void Datecs::processIncomingBytes(const QByteArray& bytes)
{
    if (!m_awaitingReply) {
        if (!bytes.isEmpty()) {
            qWarning() << "Datecs ignored bytes received without an in-flight frame" << "printer=" << m_printerName
                       << "bytes=" << bytes.size();
        }
        return;
    }

    const QString command = commandText(m_currentCommand);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes.at(i);
        // Between frames only the preamble, SYN and NAK have a meaning; other bytes are skipped
        // and do not restart the timer.
        if (!m_rxInFrame) {
            if (b == DatecsProtocolCodec::Preamble) {
                m_rxInFrame = true;
                m_rxFrame = QByteArray(1, b);
                m_responseTimer->start(m_interByteTimeoutMs);
            } else if (b == Syn) {
                // SYN uses up no attempt. It restarts the wait, so a device that repeats it before
                // the timer runs out can work for longer than one timeout.
                m_failureReason = 22;
                setEngineState(AWAITING_RESPONSE);
                m_responseTimer->start(m_interByteTimeoutMs);
                if (m_protocolTracing) {
                    emit protocolTrace(QVariantMap{{QStringLiteral("action"), QStringLiteral("datecs.syn")},
                                                   {QStringLiteral("direction"), QStringLiteral("rx")},
                                                   {QStringLiteral("request_id"), m_requestId},
                                                   {QStringLiteral("command"), command},
                                                   {QStringLiteral("sequence"), m_sequence},
                                                   {QStringLiteral("attempt"), m_frameAttempt}});
                }
            } else if (b == Nak) {
                m_commError = FPCommunicationError::DeviceNak;
                // False means that no further attempt is under way, so the failure has to be
                // reported now.
                if (!retryCurrentFrame(21))
                    getCommErrorStatus();
                return;
            }
            continue;
        }

        const int expected = expectedFrameLength(m_rxFrame);
        // The terminator counts only at the place LEN announces; elsewhere the same value is
        // stored like other bytes. With LEN 49 it is accepted when 22 bytes are already held.
        if (b == DatecsProtocolCodec::Terminator && expected > 0 && m_rxFrame.size() + 1 == expected) {
            m_rxFrame.append(b);
            m_responseTimer->stop();
            m_rxInFrame = false;
            const DatecsProtocolCodec::ResponseFrame reply =
                DatecsProtocolCodec::parseResponseFrame(m_rxFrame, m_sequence, m_currentCommand);
            if (reply.errorCode == 0) {
                m_awaitingReply = false;
                m_commError = FPCommunicationError::NoError;
                // Kept so that a second copy of this reply can be recognised while a later command
                // is waiting.
                m_lastCompletedSequence = reply.sequence;
                m_lastCompletedCommand = reply.command;
                m_responseData = QString::fromUtf8(reply.data);
                m_statusBytes = reply.statusBytes;
                qint64 duration = 0;
                // Measured from the latest attempt, not the first. The wall clock can be set back
                // in between, hence the floor of zero.
                if (m_transmitStartedMs > 0)
                    duration = qMax<qint64>(0, QDateTime::currentMSecsSinceEpoch() - m_transmitStartedMs);
                if (m_currentCommand == READ_STATUS) {
                    m_statusPolls += 1;
                    logStatusPollSummaryIfDue();
                }
                qInfo() << "[DATECS_FRAME]" << "state=" << (m_frameAttempt >= 2 ? "recovered" : "completed")
                        << "printer=" << m_printerName
                        << "requestId=" << m_requestId << "command=" << command << "sequence=" << m_sequence
                        << "attempt=" << m_frameAttempt << "durationMs=" << duration << "dataBytes=" << reply.data.size()
                        << "status=" << hexJoined(m_statusBytes) << "frameBytes=" << m_rxFrame.size();
                if (m_protocolTracing) {
                    emit protocolTrace(QVariantMap{{QStringLiteral("action"), QStringLiteral("datecs.frame.rx")},
                                                   {QStringLiteral("direction"), QStringLiteral("rx")},
                                                   {QStringLiteral("request_id"), m_requestId},
                                                   {QStringLiteral("command"), command},
                                                   {QStringLiteral("sequence"), m_sequence},
                                                   {QStringLiteral("attempt"), m_frameAttempt},
                                                   {QStringLiteral("duration_ms"), duration},
                                                   {QStringLiteral("data"), m_responseData},
                                                   {QStringLiteral("status_hex"), hexPlain(m_statusBytes)},
                                                   {QStringLiteral("frame_hex"), hexPlain(m_rxFrame)}});
                }
                m_failureReason = 0;
                // Called last, when the members already hold this reply and the frame no longer
                // counts as in flight.
                getErrorStatus();
                return;
            }

            // Parsed again without the expected sequence and command, to see whether this is a
            // repeat of the last completed reply. That happens when a command was sent twice after
            // a timeout and the device answered both: the second answer arrives during the next
            // command and must not cost it an attempt.
            const DatecsProtocolCodec::ResponseFrame loose = DatecsProtocolCodec::parseResponseFrame(m_rxFrame, -1, -1);
            if (loose.errorCode == 0 && loose.sequence == m_lastCompletedSequence
                && loose.command == m_lastCompletedCommand) {
                qInfo() << "Datecs ignored duplicate response from the completed frame" << "printer=" << m_printerName
                        << "sequence=" << loose.sequence << "command=" << commandText(loose.command);
                m_rxInFrame = false;
                m_rxFrame.clear();
                m_statusBytes.clear();
                setEngineState(AWAITING_RESPONSE);
                m_responseTimer->start(m_interByteTimeoutMs);
                // Unlike the other outcomes, this one reads on, as the awaited reply may follow in
                // the same chunk.
                continue;
            }

            // Set before the call, because rejectReply() writes it to the log.
            m_malformedReason = reply.errorText;
            rejectReply(reply.errorCode);
            return;
        }

        // A frame with an invalid LEN never meets the terminator test, and each byte restarts the
        // timer, so this limit is what ends it. A valid frame of 4096 bytes still passes: it holds
        // 4095 when its terminator comes.
        if (m_rxFrame.size() >= MaxReplyFrame) {
            m_responseTimer->stop();
            m_rxInFrame = false;
            m_malformedReason = QString::fromUtf8(
                QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raspunsul depaseste lungimea maxima a unui cadru Datecs."));
            // 0 is no parser error and therefore falls into the default category,
            // MalformedResponse.
            rejectReply(0);
            return;
        }
        m_rxFrame.append(b);
        m_responseTimer->start(m_interByteTimeoutMs);
    }
}

// Turns the parser's error into a communication error and tries again. m_commError must be set
// before retryCurrentFrame(25), which leaves the category alone for that code.
void Datecs::rejectReply(int parseErrorCode)
{
    switch (static_cast<DatecsProtocolCodec::ResponseError>(parseErrorCode)) {
    case DatecsProtocolCodec::ResponseError::SequenceMismatch: m_commError = FPCommunicationError::SequenceMismatch; break;
    case DatecsProtocolCodec::ResponseError::BadBcc: m_commError = FPCommunicationError::ResponseCrc; break;
    default: m_commError = FPCommunicationError::MalformedResponse; break;
    }
    m_failureReason = 25;
    qWarning() << "Datecs rejected malformed response" << "command=" << commandText(m_currentCommand)
               << "reason=" << m_malformedReason << "frameBytes=" << m_rxFrame.size();
    if (!retryCurrentFrame(25))
        getCommErrorStatus();
}

// Returns true when the frame is on its way again and false when the caller has to report the
// failure. The codes used here are 21 for a NAK, 24 for a failed write and 25 for a rejected
// reply; others, such as the -1 of handleTimeout(), count as a timeout.
bool Datecs::retryCurrentFrame(int failureReason)
{
    m_failureReason = failureReason;
    m_frameFailed = true;
    if (failureReason == 21)
        m_commError = FPCommunicationError::DeviceNak;
    else if (failureReason == 24)
        m_commError = FPCommunicationError::TransportWrite;
    else if (failureReason != 25)
        m_commError = FPCommunicationError::ResponseTimeout;
    if (m_responseTimer)
        m_responseTimer->stop();

    const QString command = commandText(m_currentCommand);
    // A Z report closes the fiscal day and must not be sent twice: a missing reply does not tell
    // whether the device has already made it. This comes before the attempt limit, so even the
    // first failure is final, and it is reported as a timeout whatever its cause.
    if (isCurrentZReport()) {
        m_commError = FPCommunicationError::ResponseTimeout;
        m_awaitingReply = false;
        qWarning() << "[DATECS_FRAME] state=uncertain-no-retry" << "printer=" << m_printerName
                   << "requestId=" << m_requestId << "command=" << "Z" << "sequence=" << m_sequence
                   << "failureCode=" << failureReason;
        return false;
    }

    // m_frameAttempt is the number of sends already made: failures of the first and second send go
    // on to a retry, that of the third ends here.
    if (m_frameAttempt >= MaxTransmissions) {
        m_awaitingReply = false;
        if (m_currentCommand == READ_STATUS) {
            m_statusPollFinalErrors += 1;
            logStatusPollSummaryIfDue();
        }
        qWarning() << "[DATECS_FRAME]" << "state=failed" << "printer=" << m_printerName << "requestId=" << m_requestId
                   << "command=" << command << "sequence=" << m_sequence << "attempts=" << m_frameAttempt
                   << "failureCode=" << failureReason << "errorCategory="
                   << (failureReason == 25 ? "protocol" : "communication");
        if (m_protocolTracing) {
            emit protocolTrace(QVariantMap{{QStringLiteral("action"), QStringLiteral("datecs.frame.failed")},
                                           {QStringLiteral("request_id"), m_requestId},
                                           {QStringLiteral("command"), command},
                                           {QStringLiteral("sequence"), m_sequence},
                                           {QStringLiteral("attempt"), m_frameAttempt},
                                           {QStringLiteral("failure_code"), failureReason}});
        }
        return false;
    }

    if (m_currentCommand == READ_STATUS)
        m_statusPollRetries += 1;
    qInfo() << "[DATECS_FRAME]" << "state=retrying" << "printer=" << m_printerName << "requestId=" << m_requestId
            << "command=" << command << "sequence=" << m_sequence << "nextAttempt=" << m_frameAttempt + 1
            << "failureCode=" << failureReason;
    if (m_protocolTracing) {
        emit protocolTrace(QVariantMap{{QStringLiteral("action"), QStringLiteral("datecs.frame.retry")},
                                       {QStringLiteral("request_id"), m_requestId},
                                       {QStringLiteral("command"), command},
                                       {QStringLiteral("sequence"), m_sequence},
                                       {QStringLiteral("attempt"), m_frameAttempt},
                                       {QStringLiteral("next_attempt"), m_frameAttempt + 1},
                                       {QStringLiteral("failure_code"), failureReason}});
    }
    // The identical frame goes out, sequence included, so a late reply to the earlier attempt is
    // accepted as well.
    return transmitCurrentFrame();
}

// When no retry follows, the link is closed before the error is reported, which a NAK or a
// rejected reply does not do here. For a Z report this happens on the first timeout.
void Datecs::handleTimeout()
{
    qDebug() << "Timeout";
    m_commError = FPCommunicationError::ResponseTimeout;
    if (!retryCurrentFrame(-1)) {
        // Closing ends a paper-out wait; the result must still tell of the receipt left unfinished.
        m_paperRecoveryInterrupted = m_paperRecoveryWaiting;
        // Only the link goes: the rest of the run is kept for Continue by the failure path.
        closeLink();
        getCommErrorStatus();
    }
}

} // namespace QOrvaneFiscalPrinter

/*
 * Exchanges command frames with the printer over a serial port, driven by Qt signals instead of
 * blocking reads. openSerial() must succeed before writeSerial(), which queues one frame and
 * starts the wait for its answer. handleBytesWritten() sends what the port did not accept at once,
 * and handleReadyRead() gathers bytes up to an End byte and looks for a frame that fits m_sequence
 * and m_current. A good payload goes to getErrorStatus(), failures go to getCommErrorStatus().
 */
#include "partner.h"

#include "statustext.h"

#include "partnerprotocolcodec.h"
#include "serialportsetup.h"

#include <QDebug>

namespace QOrvaneFiscalPrinter {

bool Partner::openSerial()
{
    // The port object is made once and reused after a close, so the settings from m_serialInfo are
    // applied at its creation and not at each opening.
    if (!m_serialPort) {
        m_serialPort = new QSerialPort(this);
        applySerialSettings(*m_serialPort, m_serialInfo);
        if (!m_responseTimer) {
            m_responseTimer = new QTimer(this);
            m_responseTimer->setSingleShot(true);
        }
        // The timer may already exist when the port is made; UniqueConnection keeps a second
        // connect from running its handler twice per timeout.
        connect(m_serialPort, &QSerialPort::errorOccurred, this, &Partner::handleSerialError, Qt::UniqueConnection);
        connect(m_responseTimer, &QTimer::timeout, this, &Partner::handleTimeout, Qt::UniqueConnection);
        connect(m_serialPort, &QSerialPort::bytesWritten, this, &Partner::handleBytesWritten, Qt::UniqueConnection);
        connect(m_serialPort, &QSerialPort::readyRead, this, &Partner::handleReadyRead, Qt::UniqueConnection);
    }
    if (m_serialPort->isOpen())
        return true;
    if (!m_serialPort->open(QIODevice::ReadWrite)) {
        m_status.errors.append(
            StatusText::withDetails(
                QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare la deschiderea portului serial %1: %2"))
                .arg(m_serialInfo.portName, m_serialPort->errorString()));
        return false;
    }
    // QSerialPort accepts the line states only on an open port, so they follow open().
    m_serialPort->setDataTerminalReady(m_serialInfo.dataTerminalReady);
    m_serialPort->setRequestToSend(m_serialInfo.requestToSend);
    return true;
}

// True means that the frame was queued, not that the printer has received or answered it.
bool Partner::writeSerial(Command command, const QByteArray& payload)
{
    if (!m_serialPort || !m_serialPort->isOpen())
        return false;
    const quint8 sequence = getNextSequence();
    const QByteArray frame = PartnerProtocolCodec::buildFrame(sequence, quint8(command), payload);
    dumpFrame("tx", frame);
    // The frame is kept because write() may accept only part of it; handleBytesWritten() continues
    // from m_txQueued.
    m_txFrame = frame;
    m_txWritten = 0;
    m_txQueued = m_serialPort->write(frame);
    if (m_txQueued < 0)
        return false;
    // This clock starts once per frame, while the response timer is restarted again by sent and
    // received bytes.
    m_replyClock.start();
    restartResponseTimer();
    return true;
}

void Partner::handleBytesWritten(qint64 bytes)
{
    m_txWritten += bytes;
    // The rest is written once the port has emptied its own buffer. If 40 bytes of a 60-byte frame
    // were accepted, mid(40) sends the last 20. A negative m_txQueued marks a failed write and is
    // left alone.
    if (m_txQueued >= 0 && m_txQueued < m_txFrame.size() && m_serialPort && m_serialPort->bytesToWrite() == 0) {
        const qint64 written = m_serialPort->write(m_txFrame.mid(m_txQueued));
        if (written < 0) {
            getCommErrorStatus(FPCommunicationError::TransportWrite,
                               QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                                   "Scrierea pe portul serial Partner a esuat.")));
            return;
        }
        m_txQueued += written;
    }
    // The wait for the answer is counted anew from the moment the whole frame has left, so a slow
    // line does not use up the printer's time.
    if (printStarted() && m_txWritten >= m_txFrame.size())
        restartResponseTimer();
}

void Partner::handleReadyRead()
{
    if (!m_serialPort)
        return;
    // The port is read even when no command runs, so that stray bytes are gone before the next one
    // starts.
    const QByteArray bytes = m_serialPort->readAll();
    // Bytes with no command waiting for them would start a reply timer that fails a run not yet begun.
    if (!printStarted())
        return;
    m_rxBuffer.append(bytes);
    restartResponseTimer();

    const qsizetype end = m_rxBuffer.indexOf(char(PartnerProtocolCodec::End));
    if (end < 0) {
        // The limit is checked while no End byte has come, which keeps endless noise from growing
        // the buffer.
        if (m_rxBuffer.size() > MaxReplyBytes)
            getCommErrorStatus(
                FPCommunicationError::MalformedResponse,
                StatusText::withDetails(
                    QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raspunsul imprimantei Partner depaseste %1 octeti."))
                    .arg(MaxReplyBytes));
        return;
    }
    // The candidate includes its End byte: with End at position 9 it is 10 bytes long.
    const QByteArray candidate = m_rxBuffer.left(end + 1);
    m_rxBuffer.remove(0, end + 1);

    const auto sequence = m_sequence;
    const auto command = quint8(m_current.command);
    // A frame can start only where its first byte decodes to the sequence byte; other starts are noise.
    const bool escapedSequence = sequence == PartnerProtocolCodec::End || sequence == PartnerProtocolCodec::Escape;
    // Noise can contain the sequence value by chance, so a start that fails to parse is not the
    // end of the search. With sequence 0x25 and the bytes 00 25 25, position 1 is tried first and
    // then position 2.
    for (qsizetype start = 0; start < candidate.size(); ++start) {
        const auto first = static_cast<quint8>(candidate[start]);
        if (escapedSequence ? first != PartnerProtocolCodec::Escape : first != sequence)
            continue;
        const PartnerProtocolCodec::ParsedFrame parsed =
            PartnerProtocolCodec::parseFrame(candidate.sliced(start), sequence, command);
        if (parsed.error == PartnerProtocolCodec::None) {
            // The timer is stopped before getErrorStatus(), which calls print(); stopping it
            // afterwards could end the wait of a command sent from there.
            if (m_responseTimer)
                m_responseTimer->stop();
            m_rxBuffer = parsed.payload;
            getErrorStatus();
            return;
        }
    }
    // Such an answer is no failure of the current command, whose response timer was restarted
    // above and keeps running.
    if (isLateAnswer(candidate)) {
        qInfo() << "Partner left aside a late answer of an earlier frame" << "printer=" << m_printerName
                << "sequence=" << sequence;
        return;
    }
    reportFrameError(candidate);
}

// The complete answer of a frame sent a little earlier, which came after its time.
bool Partner::isLateAnswer(const QByteArray& candidate) const
{
    // The End byte is cut off before decoding, and the whole candidate is decoded as one frame,
    // without the search past leading noise that handleReadyRead() makes.
    QByteArray decoded;
    if (candidate.size() < 2 || !PartnerProtocolCodec::slipDecode(QByteArrayView(candidate).chopped(1), &decoded)
        || decoded.size() < 4)
        return false;
    // The distance wraps at 256: with m_sequence 2 and an answer numbered 254 it is (2 - 254 +
    // 256) % 256 = 4. A distance of 0 is the current frame and therefore not late.
    const int back = (int(m_sequence) - int(quint8(decoded.at(0))) + 256) % 256;
    if (back < 1 || back > LateAnswerWindow)
        return false;
    // The last two decoded bytes must match the checksum of those before them, so damaged bytes
    // are not taken for a late answer.
    return PartnerProtocolCodec::checksum(decoded.chopped(2)) == decoded.right(2);
}

// Says what was wrong with the answer, under the code of that kind of fault.
void Partner::reportFrameError(const QByteArray& candidate)
{
    // The candidate is parsed once more from its first byte, because the search in
    // handleReadyRead() keeps no reason for its failed starts.
    const auto error = PartnerProtocolCodec::parseFrame(candidate, m_sequence, quint8(m_current.command)).error;
    const auto code = static_cast<FPCommunicationError>(PartnerProtocolCodec::reportedCode(error));
    const QString text = frameErrorText(error);
    getCommErrorStatus(code, text.isEmpty() ? frameErrorText(PartnerProtocolCodec::TooShort) : text);
}

void Partner::handleSerialError(QSerialPort::SerialPortError error)
{
    // Only the loss of the device during a running command is handled here; other port errors are
    // left to the write results and the response timer.
    if (error != QSerialPort::ResourceError || !m_serialPort || !printStarted())
        return;
    const QString text =
        StatusText::withDetails(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Conexiunea seriala Partner s-a inchis: %1"))
            .arg(m_serialPort->errorString());
    // The error text is built before this call because closing a QIODevice clears it. Once closed,
    // the same port object can be opened again by openSerial().
    m_serialPort->close();
    getCommErrorStatus(FPCommunicationError::ConnectionFailed, text);
}

} // namespace QOrvaneFiscalPrinter

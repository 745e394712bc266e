/*
 * Carries out a whole command exchange over USB HID inside one blocking call. openHid() provides
 * the handle; writeHid() then clears old input, sends the frame in fixed-size reports, joins the
 * chunks of the answer and parses them as one frame. The payload goes through m_rxBuffer to
 * getErrorStatus(), and failures go to getCommErrorStatus(). Failed transfers and timeouts also
 * close the handle, so that the next openHid() starts afresh.
 */
#include "partner.h"

#include "statustext.h"

#include "partnerprotocolcodec.h"

#include <QElapsedTimer>

namespace QOrvaneFiscalPrinter {

namespace {
// Input reports left from an earlier exchange are read away before a new command, up to this many.
constexpr int MaxStaleReports = 64;
} // namespace

// Returns at once if a device is already open. A stored path is used in preference to the vendor
// and product ids.
bool Partner::openHid()
{
    if (m_hidDevice)
        return true;
    if (!m_hidApi || m_hidApi->init() != 0) {
        m_status.errors.append(
            QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Nu s-a putut initializa libraria USB HID.")));
        return false;
    }
    PartnerHidApi::Handle device = nullptr;
    if (!m_usbInfo.path.isEmpty()) {
        device = m_hidApi->openPath(m_usbInfo.path.toUtf8());
    } else {
        // Without a path the ids must name one device, or a command could reach another printer.
        const int count = m_hidApi->countDevices(m_usbInfo.vendorId, m_usbInfo.productId);
        // With no match, device stays null and the general message below is used; with several,
        // nothing is opened and the count is reported.
        if (count == 1)
            device = m_hidApi->open(m_usbInfo.vendorId, m_usbInfo.productId);
        else if (count > 1)
            m_status.errors.append(
                StatusText::withDetails(
                    QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                      "Exista %1 dispozitive USB HID cu aceleasi identificatoare. Selectati "
                                      "dispozitivul USB al imprimantei Partner."))
                    .arg(count));
    }
    if (!device) {
        // The general text is added only if no error is listed yet, so it does not follow the more
        // exact one about several devices.
        if (m_status.errors.isEmpty())
            m_status.errors.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
                "FPCommunicationStatus", "Nu s-a putut deschide imprimanta Partner prin USB HID. Verificati conexiunea "
                                         "sau selectati din nou dispozitivul USB.")));
        return false;
    }
    // Blocking mode is chosen, but writeHid() gives each read its own time limit.
    m_hidApi->setNonblocking(device, 0);
    m_hidDevice = device;
    return true;
}

void Partner::closeHid()
{
    if (m_hidDevice && m_hidApi)
        m_hidApi->close(m_hidDevice);
    // Clearing the handle makes a second call harmless and lets openHid() open the device again.
    m_hidDevice = nullptr;
}

// False means that there was no open device and nothing was sent. True means that the outcome,
// good or bad, has already been reported, so the caller must not report it again.
bool Partner::writeHid(Command command, const QByteArray& payload)
{
    if (!m_hidDevice || !m_hidApi)
        return false;
    const quint8 sequence = getNextSequence();
    const QByteArray frame = PartnerProtocolCodec::buildFrame(sequence, quint8(command), payload);
    dumpFrame("tx", frame);

    unsigned char report[PartnerProtocolCodec::HidInputSize];
    const auto readError = [this]() {
        // The error text is fetched before closeHid(), since it is asked for by the handle that is
        // about to be closed.
        const QString detail = m_hidApi->error(m_hidDevice);
        const QString text =
            detail.isEmpty()
                ? QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Citirea USB HID Partner a esuat."))
                : StatusText::withDetails(
                      QT_TRANSLATE_NOOP("FPCommunicationStatus", "Citirea USB HID Partner a esuat: %1"))
                      .arg(PartnerProtocolCodec::withoutControlCharacters(detail));
        closeHid();
        getCommErrorStatus(FPCommunicationError::ConnectionFailed, text);
    };

    // A late answer to an earlier command must not be taken for the answer to this one.
    for (int i = 0; i < MaxStaleReports; ++i) {
        // A timeout of 0 only takes what is already waiting. The bound on the loop keeps a device
        // that sends without pause from blocking the command for ever.
        const int stale = m_hidApi->readTimeout(m_hidDevice, report, sizeof report, 0);
        if (stale < 0) {
            readError();
            return true;
        }
        if (stale == 0)
            break;
        dumpFrame("hid-rx", QByteArrayView(reinterpret_cast<const char*>(report), stale));
    }

    for (const QByteArray& out : PartnerProtocolCodec::buildHidReports(frame)) {
        const int written =
            m_hidApi->write(m_hidDevice, reinterpret_cast<const unsigned char*>(out.constData()), out.size());
        // A report counts as sent only at its full size; a short write is treated like a failed
        // one.
        if (written != PartnerProtocolCodec::HidReportSize) {
            const QString detail = m_hidApi->error(m_hidDevice);
            const QString text =
                detail.isEmpty()
                    ? StatusText::withDetails(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                                "Scrierea USB HID Partner a esuat (%1 din %2 octeti)."))
                          .arg(written)
                          .arg(PartnerProtocolCodec::HidReportSize)
                    : StatusText::withDetails(
                          QT_TRANSLATE_NOOP("FPCommunicationStatus", "Scrierea USB HID Partner a esuat: %1"))
                          .arg(PartnerProtocolCodec::withoutControlCharacters(detail));
            closeHid();
            getCommErrorStatus(FPCommunicationError::TransportWrite, text);
            return true;
        }
    }

    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Two limits apply: each read waits at most m_responseTimeout, and the whole answer must
        // fit into replyLimitMs. With limits of 3000 and 10000 ms and 9500 ms gone, the next read
        // waits 500 ms.
        const qint64 left = m_timing.replyLimitMs - clock.elapsed();
        const int wait = int(qBound<qint64>(0, left, qint64(m_responseTimeout)));
        // Once the total time is used up, wait is 0 and no read is made; the result 0 then leads
        // to the same timeout branch as a silent device.
        const int got = wait > 0 ? m_hidApi->readTimeout(m_hidDevice, report, sizeof report, wait) : 0;
        if (got < 0) {
            readError();
            return true;
        }
        if (got == 0) {
            // The handle is given up after silence, and a later command has to open the device
            // again.
            closeHid();
            getCommErrorStatus(
                FPCommunicationError::ResponseTimeout,
                StatusText::withDetails(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                          "Imprimanta Partner nu a raspuns prin USB HID in %1 ms."))
                    .arg(m_responseTimeout));
            return true;
        }
        const int size = qMin(got, PartnerProtocolCodec::HidInputSize);
        dumpFrame("hid-rx", QByteArrayView(reinterpret_cast<const char*>(report), size));
        // An input report starts with a marker byte and two length bytes, so anything under three
        // bytes cannot be read. Here and in the other malformed cases the device stays open;
        // reports that still arrive are read away before the next command.
        if (size <= 2) {
            getCommErrorStatus(FPCommunicationError::MalformedResponse,
                               QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                                   "Pachetul USB HID Partner este prea scurt.")));
            return true;
        }
        // The length is stored high byte first: the bytes 1 and 4 would mean 260.
        const int length = report[1] * 256 + report[2];
        // The announced data must lie within the bytes really received: a length of 20 needs at
        // least 23. Without this check the append below could read past the report or take in old
        // bytes.
        if (length > PartnerProtocolCodec::HidChunkSize || length + 3 > size) {
            getCommErrorStatus(FPCommunicationError::MalformedResponse,
                               QString::fromUtf8(QT_TRANSLATE_NOOP(
                                   "FPCommunicationStatus", "Lungimea pachetului USB HID Partner este invalida.")));
            return true;
        }
        // Only the announced bytes are taken, which leaves out any padding at the end of the
        // report.
        reply.append(reinterpret_cast<const char*>(report) + 3, length);
        // Bounds an answer whose final report does not come.
        if (reply.size() > MaxReplyBytes) {
            getCommErrorStatus(
                FPCommunicationError::MalformedResponse,
                StatusText::withDetails(
                    QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raspunsul imprimantei Partner depaseste %1 octeti."))
                    .arg(MaxReplyBytes));
            return true;
        }
        // 0xFF marks the last report of an answer; with any other marker the loop goes on to the
        // next chunk.
        if (report[0] != 0xFF)
            continue;
        // The joined answer must be one exact frame from its first byte; unlike on the serial
        // line, no search past noise is made.
        const PartnerProtocolCodec::ParsedFrame parsed =
            PartnerProtocolCodec::parseFrame(reply, sequence, quint8(command));
        if (parsed.error != PartnerProtocolCodec::None) {
            getCommErrorStatus(static_cast<FPCommunicationError>(PartnerProtocolCodec::reportedCode(parsed.error)),
                               frameErrorText(parsed.error));
            return true;
        }
        // The payload must be in place before this call, because getErrorStatus() reads it from
        // m_rxBuffer and not from an argument.
        m_rxBuffer = parsed.payload;
        getErrorStatus();
        return true;
    }
}

} // namespace QOrvaneFiscalPrinter

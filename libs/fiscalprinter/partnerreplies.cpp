/*
 * Turns the JSON payload of a printer answer into fields of m_status and then lets the command
 * queue go on. The transports put the payload, already freed of its framing, into m_rxBuffer and
 * call getErrorStatus(). A non-zero error code goes through recordDeviceError(), which empties
 * m_pending and keeps the commands in m_kept; a good answer is read according to
 * m_current.command. Both ways end in print(), while a payload that is not a JSON object is handed
 * to getCommErrorStatus() and ends there.
 */
#include "partner.h"

#include "statustext.h"

#include "partnerdeviceerrors.h"
#include "partnerprotocolcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace QOrvaneFiscalPrinter {

namespace {

// An absent key, a null or any other type gives an empty text, which callers take as "no value".
// Numbers are written without exponent or decimals, so 12345678 becomes "12345678" and not
// "1.23457e+07".
QString jsonString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    return QString();
}

// An integer error code from a JSON number or a text that holds one.
bool readInteger(const QJsonValue& value, int* code)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The range is checked before the cast because converting an out-of-range double to int is
        // undefined. 3.5, infinity and 2147483648 are refused, and *code then stays as it was.
        if (!std::isfinite(d) || std::floor(d) != d || d < -2147483648.0 || d > 2147483647.0)
            return false;
        *code = int(d);
        return true;
    }
    if (value.isString()) {
        bool ok = false;
        // Spaces around the digits are accepted, so " 12 " gives 12, while "1.5" and an empty text
        // fail.
        const int parsed = value.toString().trimmed().toInt(&ok);
        if (ok)
            *code = parsed;
        return ok;
    }
    return false;
}

// True for 0 and "0"; an absent, null or unreadable value does not count as zero.
bool isZero(const QJsonValue& value)
{
    int code = -1;
    return readInteger(value, &code) && code == 0;
}

} // namespace

// Expects the bare payload in m_rxBuffer. An absent "err" field counts as success, just like a
// zero one.
void Partner::getErrorStatus()
{
    const PartnerProtocolCodec::ParsedJson parsed = PartnerProtocolCodec::parseJsonObject(m_rxBuffer);
    if (!parsed.ok) {
        getCommErrorStatus(FPCommunicationError::MalformedResponse,
                           StatusText::withDetails(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                                     "Raspuns JSON Partner invalid: %1. Continut: %2"))
                               .arg(parsed.errorText, PartnerProtocolCodec::quotedText(m_rxBuffer, 300)));
        return;
    }
    const QJsonObject& reply = parsed.object;
    const auto err = reply.constFind(QStringLiteral("err"));
    if (err != reply.constEnd()) {
        int code = 0;
        if (!readInteger(err.value(), &code)) {
            // An error field that is no number cannot be taken for success.
            QString raw = QString::fromUtf8(QJsonDocument(QJsonArray{err.value()}).toJson(QJsonDocument::Compact));
            raw = raw.mid(1, raw.size() - 2);
            // A text is shown as it came, without its JSON quotes and escapes.
            if (err.value().isString())
                raw = err.value().toString();
            // There is no number to look up, so code 1 stands in for it and the text carries the
            // raw value, cut to 100 characters.
            recordDeviceError(1, PartnerDeviceErrors::unknownText(
                                     PartnerProtocolCodec::withoutControlCharacters(raw).left(100)));
        } else if (code != 0) {
            finishWithDeviceError(code);
        }
    }
    // Fields are read only while the status holds no error, so a refused command leaves no
    // document numbers behind.
    if (!m_status.hasErrors) {
        switch (m_current.command) {
        case Command::PRINT_REPORT:
            m_status.zNumber = jsonString(reply, QStringLiteral("Z1Count"));
            break;
        case Command::STATUS: {
            m_status.fiscalMemoryNumber = jsonString(reply, QStringLiteral("fisNum"));
            m_status.serialNumber = jsonString(reply, QStringLiteral("fisCode"));
            const auto mode = reply.constFind(QStringLiteral("fisMode"));
            // The warning needs fisMode to be present and zero; an answer without the field gives
            // none.
            if (mode != reply.constEnd() && isZero(mode.value())) {
                m_status.hasWarnings = true;
                m_status.warnings.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
                    "FPCommunicationStatus",
                    "Casa Partner raporteaza fisMode=0 si nu are identificatori fiscali programati. Comenzile "
                    "pot functiona in regim de test, dar documentele tiparite nu trebuie considerate fiscale "
                    "pana la confirmarea fiscalizarii.")));
            }
            break;
        }
        case Command::PAYMENT:
            m_status.docNumber = jsonString(reply, QStringLiteral("All Receipt No"));
            m_status.receiptNumber = jsonString(reply, QStringLiteral("Fiscal Receipt No"));
            // For label "0" an answer without an error code is not enough: one of the two numbers
            // must be there. With both empty the outcome is open, so the success is turned into an
            // error.
            if (m_current.label == QLatin1String("0") && m_status.docNumber.isEmpty()
                && m_status.receiptNumber.isEmpty()) {
                m_status.hasErrors = true;
                m_status.error = FPCommunicationError::Validation;
                m_status.errors.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
                    "FPCommunicationStatus",
                    "Partner nu a confirmat inchiderea bonului: plata finala a fost trimisa, dar raspunsul nu "
                    "contine numarul bonului. Verificati pe aparat suma ramasa si documentul tiparit. Nu "
                    "trimiteti un bon nou si nu retransmiteti plata fara verificare.")));
                // Both lists are emptied, unlike in recordDeviceError(), so neither this payment
                // nor the commands after it remain there to be sent again.
                m_pending.clear();
                m_kept.clear();
            }
            break;
        default:
            break;
        }
        // The final payment closes the receipt (its numbers prove it), a void cancels it.
        if (m_current.command == Command::ALL_VOID
            || (m_current.command == Command::PAYMENT && !m_status.docNumber.isEmpty()))
            m_fiscalReceiptOpened = false;
        m_retryCount = 0;
        // With nothing left to send the run is complete, and the commands kept from an earlier
        // failure are no longer needed.
        if (m_pending.isEmpty())
            m_kept.clear();
    }
    // The mark of a running command is dropped before print() decides what comes next; while it is
    // off, handleReadyRead() throws incoming bytes away.
    setPrintStarted(false);
    print();
}

void Partner::finishWithDeviceError(int code)
{
    recordDeviceError(code, PartnerDeviceErrors::text(m_deviceErrors, code));
}

// Setting hasErrors here is also what stops getErrorStatus() from reading the other fields of the
// same answer.
void Partner::recordDeviceError(int code, const QString& text)
{
    const bool paperOut = code == PartnerDeviceErrors::PaperOut;
    m_status.hasErrors = true;
    m_status.paperOut = paperOut;
    m_status.error = paperOut ? FPCommunicationError::PaperOut : FPCommunicationError::DeviceNak;
    m_status.errors.append(text);
    if (paperOut) {
        m_status.hasInfo = true;
        m_status.info.append(QString::fromUtf8(
            QT_TRANSLATE_NOOP("FPCommunicationStatus",
                              "Schimbati rola de hartie si verificati bonul: Partner poate continua singur "
                              "tiparirea. Tallomer nu va retransmite automat comanda cu rezultat incert, pentru a "
                              "evita dublarea.")));
    }
    // The refused command goes back in front of those that waited: with B current and C, D
    // pending, m_kept becomes B, C, D. The copy must be taken before m_pending is cleared.
    m_kept = m_pending;
    m_kept.prepend(m_current);
    m_pending.clear();
    // The device did answer, so the fate of the command is known even though it failed.
    m_resultUncertain = false;
}

// Expects the frame in m_rxBuffer without its End byte, which is added to a temporary copy for the
// parser. On success the payload replaces the frame, so a second call would no longer find a
// frame; on failure the buffer is unchanged.
bool Partner::checkCrc()
{
    if (m_rxBuffer.size() < 4)
        return false;
    const PartnerProtocolCodec::ParsedFrame parsed = PartnerProtocolCodec::parseFrame(
        m_rxBuffer + char(PartnerProtocolCodec::End), m_sequence, quint8(m_current.command));
    if (parsed.error != PartnerProtocolCodec::None)
        return false;
    m_rxBuffer = parsed.payload;
    return true;
}

} // namespace QOrvaneFiscalPrinter

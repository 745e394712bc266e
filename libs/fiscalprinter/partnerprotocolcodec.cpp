/*
 * Builds and checks the byte frames exchanged with the printer, and cuts frames into USB reports.
 * buildFrame joins sequence, command, payload and check bytes, then escapes the whole; parseFrame
 * undoes this in reverse and compares the reply with the sequence and command of the request. The
 * functions share no state, so they can be called in any order, and errors come back as values
 * that reportedCode and frameErrorText turn into a code and a message.
 */
#include "partnerprotocolcodec.h"

#include "statustext.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace QOrvaneFiscalPrinter {

// The End byte must appear only at the end of a frame, so inside it 0xC0 becomes DB DC and 0xDB
// becomes DB DD. Thus 01 C0 is sent as 01 DB DC C0.
QByteArray PartnerProtocolCodec::slipEncode(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (const char c : bytes) {
        const auto b = static_cast<quint8>(c);
        if (b == End) {
            out.append(char(Escape));
            out.append(char(EscapedEnd));
        } else if (b == Escape) {
            out.append(char(Escape));
            out.append(char(EscapedEscape));
        } else {
            out.append(c);
        }
    }
    out.append(char(End));
    return out;
}

// Expects the bytes without their final End, since an unescaped End is copied like any other byte.
// Returns false for a null out, an Escape as the last byte or an unknown byte after Escape; out
// may then hold part of the data.
bool PartnerProtocolCodec::slipDecode(QByteArrayView bytes, QByteArray* out)
{
    if (!out)
        return false;
    out->clear();
    out->reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<quint8>(bytes[i]);
        if (b != Escape) {
            out->append(char(b));
            continue;
        }
        if (i + 1 >= bytes.size())
            return false;
        const auto next = static_cast<quint8>(bytes[++i]);
        if (next == EscapedEnd)
            out->append(char(End));
        else if (next == EscapedEscape)
            out->append(char(Escape));
        else
            return false;
    }
    return true;
}

// Two running sums modulo 255: a adds the bytes, b adds each value of a, which makes b depend on
// the order of the bytes. For 01 02, a goes 1, 3 and b goes 1, 4, so the result is 04 03, with b
// first.
QByteArray PartnerProtocolCodec::checksum(QByteArrayView bytes)
{
    unsigned a = 0;
    unsigned b = 0;
    for (const char c : bytes) {
        a = (a + static_cast<quint8>(c)) % 255;
        b = (b + a) % 255;
    }
    // A zero sum goes on the wire as 0xFF, so a check byte is never 0x00.
    QByteArray out(2, '\0');
    out[0] = char(b == 0 ? 0xFF : b);
    out[1] = char(a == 0 ? 0xFF : a);
    return out;
}

QByteArray PartnerProtocolCodec::buildFrame(quint8 sequence, quint8 command, QByteArrayView payload)
{
    QByteArray raw;
    raw.reserve(payload.size() + 4);
    raw.append(char(sequence));
    raw.append(char(command));
    raw.append(payload.data(), payload.size());
    // The check bytes cover sequence, command and payload before escaping, and are then escaped
    // with the rest. Sequence 1, command 2 and no payload give 01 02 04 03 C0.
    raw.append(checksum(raw));
    return slipEncode(raw);
}

PartnerProtocolCodec::ParsedFrame PartnerProtocolCodec::parseFrame(const QByteArray& frame, quint8 sequence,
                                                                   quint8 command)
{
    ParsedFrame result;
    // The shortest frame has five bytes: sequence, command, two check bytes and End. This test
    // also keeps back() off an empty array.
    if (frame.size() <= 4) {
        result.error = TooShort;
        return result;
    }
    if (static_cast<quint8>(frame.back()) != End) {
        result.error = NoTerminator;
        return result;
    }
    QByteArray decoded;
    if (!slipDecode(QByteArrayView(frame).first(frame.size() - 1), &decoded)) {
        result.error = BadEscape;
        return result;
    }
    // Escapes shrink when decoded, so the length is tested again. Four bytes are needed for the
    // header and the check bytes not to overlap.
    if (decoded.size() <= 3) {
        result.error = TooShort;
        return result;
    }
    // Sequence and command are compared before the checksum, so a frame damaged in one of these
    // bytes is reported as a mismatch and not as BadChecksum.
    if (static_cast<quint8>(decoded[0]) != sequence) {
        result.error = WrongSequence;
        return result;
    }
    if (static_cast<quint8>(decoded[1]) != command) {
        result.error = WrongCommand;
        return result;
    }
    const QByteArrayView body = QByteArrayView(decoded).first(decoded.size() - 2);
    if (checksum(body) != QByteArrayView(decoded).last(2)) {
        result.error = BadChecksum;
        return result;
    }
    // Drops sequence and command; a reply without data gives an empty payload and no error.
    result.payload = body.sliced(2).toByteArray();
    return result;
}

QByteArray PartnerProtocolCodec::compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

PartnerProtocolCodec::ParsedJson PartnerProtocolCodec::parseJsonObject(QByteArrayView text)
{
    ParsedJson result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError) {
        result.errorText = error.errorString();
        return result;
    }
    // Valid JSON with an array at the top is refused too, because callers read named members.
    if (!document.isObject()) {
        result.errorText =
            QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raspunsul JSON nu este un obiect."));
        return result;
    }
    result.ok = true;
    result.object = document.object();
    return result;
}

// Layout of each 65-byte report: byte 0 is the report id 0, byte 1 the index or 0xFF on the last
// report, byte 2 stays 0, byte 3 is the data length, and up to 61 data bytes follow. A frame of
// 100 bytes gives two reports, with index 0 and length 61, then 0xFF and length 39.
QList<QByteArray> PartnerProtocolCodec::buildHidReports(QByteArrayView frame)
{
    QList<QByteArray> reports;
    qsizetype offset = 0;
    int index = 0;
    // The body runs at least once, so an empty frame still gives one closing report of length 0.
    do {
        const qsizetype length = qMin<qsizetype>(HidChunkSize, frame.size() - offset);
        const bool last = offset + length >= frame.size();
        QByteArray report(HidReportSize, '\0');
        report[1] = char(last ? 0xFF : index);
        report[3] = char(length);
        // Replaces exactly as many zero bytes as it inserts, which keeps the report at its fixed
        // size.
        if (length > 0)
            report.replace(4, length, frame.sliced(offset, length).toByteArray());
        reports.append(report);
        offset += length;
        ++index;
    } while (offset < frame.size());
    return reports;
}

// Damaged content gives 2 and an answer to another request gives 3; the rest, None included, gives
// 7, so call it only for a real error.
int PartnerProtocolCodec::reportedCode(FrameError error)
{
    switch (error) {
    case BadEscape:
    case BadChecksum:
        return 2;
    case WrongSequence:
    case WrongCommand:
        return 3;
    default:
        return 7;
    }
}

QString PartnerProtocolCodec::quotedText(QByteArrayView bytes, int maxBytes)
{
    // The cut counts bytes and may split a multi-byte character, which then reads as a replacement
    // character.
    return withoutControlCharacters(QString::fromUtf8(bytes.first(qMin<qsizetype>(bytes.size(), maxBytes))));
}

QString PartnerProtocolCodec::withoutControlCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        // Line breaks and tabs are control characters as well, so they vanish without a space in
        // their place, and so do invisible direction marks.
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        out.append(c);
    }
    return out;
}

// Gives an empty string for None.
QString frameErrorText(PartnerProtocolCodec::FrameError error)
{
    switch (error) {
    case PartnerProtocolCodec::TooShort:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raspunsul protocolului este prea scurt."));
    case PartnerProtocolCodec::NoTerminator:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Lipseste terminatorul SLIP din raspuns."));
    case PartnerProtocolCodec::BadEscape:
        return QString::fromUtf8(
            QT_TRANSLATE_NOOP("FPCommunicationStatus", "Secventa de escapare SLIP este invalida."));
    case PartnerProtocolCodec::WrongSequence:
        return QString::fromUtf8(
            QT_TRANSLATE_NOOP("FPCommunicationStatus", "Numarul de secventa din raspuns este diferit."));
    case PartnerProtocolCodec::WrongCommand:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Comanda din raspuns este diferita."));
    case PartnerProtocolCodec::BadChecksum:
        return QString::fromUtf8(
            QT_TRANSLATE_NOOP("FPCommunicationStatus", "Suma de control a raspunsului este invalida."));
    default:
        return QString();
    }
}

} // namespace QOrvaneFiscalPrinter

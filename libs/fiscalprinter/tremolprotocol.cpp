/*
 * Builds the frames sent to a Tremol printer and cuts its replies out of the receive buffer. A
 * command goes through encodeText, gets a length byte, a sequence number and a checksum, and comes
 * back as one complete frame. In the other direction takeResponse removes one reply at a time from
 * the front of the caller's buffer, which is the only state and belongs to the caller. The same
 * checksum routine serves both directions.
 */
#include "tremolprotocol.h"

#include "windows1252codec.h"

#include <QCoreApplication>

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("QOrvaneFiscalPrinter::Tremol", text);
}

// Covers the cedilla and the comma-below forms of S and T, so U+015E and U+0218 both become 'S'.
// The other Romanian letters exist in Windows-1252 and pass through unchanged.
char16_t foldRomanian(char16_t unit)
{
    switch (unit) {
    case 0x0102: return u'A';
    case 0x0103: return u'a';
    case 0x015E:
    case 0x0218: return u'S';
    case 0x015F:
    case 0x0219: return u's';
    case 0x0162:
    case 0x021A: return u'T';
    case 0x0163:
    case 0x021B: return u't';
    default: return unit;
    }
}

bool isSingleByteAnswer(uchar byte)
{
    switch (byte) {
    case 0x0E: case 0x15: case 0x16:
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45:
    case 0x48: case 0x49: case 0x50: case 0x60: case 0x70:
        return true;
    default:
        return false;
    }
}

} // namespace

// An unencodable unit becomes '?' and is not dropped, so padded columns keep their width. A
// character stored as a surrogate pair takes two bytes.
QByteArray TremolProtocol::encodeText(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int byte = Windows1252Codec::encodeUnit(foldRomanian(c.unicode()));
        bytes.append(byte < 0 ? '?' : char(byte));
    }
    return bytes;
}

QString TremolProtocol::decodeText(const QByteArray& bytes)
{
    return Windows1252Codec::decode(bytes);
}

// An XOR of 0xAF gives ":?", because nibbles above 9 run on into the characters after '9'.
QByteArray TremolProtocol::checksum(const QByteArray& bytes)
{
    uchar sum = 0;
    for (const char c : bytes)
        sum ^= static_cast<uchar>(c);
    QByteArray out(2, '\0');
    out[0] = char(0x30 + (sum >> 4));
    out[1] = char(0x30 + (sum & 0x0F));
    return out;
}

// With sequence 0x20 and no data, command 0x20 has the body 23 20 20, whose XOR is 0x23, and the
// frame 02 23 20 20 32 33 0A. The longest data, 124 bytes, brings the length byte to 159.
QByteArray TremolProtocol::encodeCommand(uchar sequence, uchar command, const QString& data)
{
    const QByteArray encoded = encodeText(data);
    if (sequence < 0x20 || sequence > 0x9F || command < 0x20 || command > 0x7F || encoded.size() > MaxDataLength)
        return {};
    QByteArray body;
    body.reserve(3 + encoded.size());
    body.append(char(0x20 + 3 + encoded.size()));
    body.append(char(sequence));
    body.append(char(command));
    body.append(encoded);
    QByteArray frame;
    frame.reserve(body.size() + 4);
    frame.append('\x02');
    frame.append(body);
    frame.append(checksum(body));
    frame.append('\x0A');
    return frame;
}

// Kind None means the reply is not complete: the buffer is left as it was, and the call has to be
// repeated once more bytes have arrived.
TremolProtocol::Response TremolProtocol::takeResponse(QByteArray& buffer)
{
    Response response;
    if (buffer.isEmpty())
        return response;
    const uchar lead = static_cast<uchar>(buffer.at(0));
    response.leadByte = lead;

    if (lead == 0x06) {
        if (buffer.size() < 7)
            return response;
        const QByteArray ack = buffer.left(7);
        // The bytes leave the buffer before they are checked, so a damaged acknowledgement is not
        // parsed again.
        buffer.remove(0, 7);
        if (ack.at(6) != '\x0A' || checksum(ack.mid(1, 3)) != ack.mid(4, 2)) {
            response.kind = ResponseKind::ProtocolError;
            response.message = translated("Raspuns ACK Tremol cu format sau checksum invalid.");
            return response;
        }
        response.kind = ResponseKind::Ack;
        response.sequence = static_cast<uchar>(ack.at(1));
        response.printerErrorChar = static_cast<uchar>(ack.at(2));
        response.commandErrorChar = static_cast<uchar>(ack.at(3));
        return response;
    }

    if (lead == 0x02) {
        if (buffer.size() < 2)
            return response;
        const int len = static_cast<uchar>(buffer.at(1));
        if (len < 35 || len > 159) {
            // Just the lead byte is dropped, since with a bad length the end of the frame is
            // unknown and a good reply may start right behind it.
            buffer.remove(0, 1);
            response.kind = ResponseKind::ProtocolError;
            response.message = translated("Lungime invalida in raspunsul Tremol.");
            return response;
        }
        // The length byte is 35 plus the data size and a frame has 7 bytes around its data, hence
        // 28: a length of 40 means 5 data bytes and 12 bytes in all.
        const int total = len - 28;
        if (buffer.size() < total)
            return response;
        const QByteArray frame = buffer.left(total);
        buffer.remove(0, total);
        if (frame.at(total - 1) != '\x0A' || checksum(frame.mid(1, len - 32)) != frame.mid(total - 3, 2)) {
            response.kind = ResponseKind::ProtocolError;
            response.message = translated("Raspuns Tremol cu format sau checksum invalid.");
            return response;
        }
        response.kind = ResponseKind::Data;
        response.sequence = static_cast<uchar>(frame.at(2));
        response.command = static_cast<uchar>(frame.at(3));
        response.data = frame.mid(4, len - 35);
        return response;
    }

    buffer.remove(0, 1);
    if (isSingleByteAnswer(lead)) {
        response.kind = ResponseKind::SingleByte;
        return response;
    }
    response.kind = ResponseKind::ProtocolError;
    response.message = translated("Octet neasteptat in raspunsul Tremol: 0x%1.")
                           .arg(QString::number(lead, 16).rightJustified(2, QLatin1Char('0')));
    return response;
}

QString TremolProtocol::freeText(const QString& text)
{
    // Replacing one for one keeps the padding intact. The test is on Unicode values before
    // encoding, so the euro sign, byte 0x80 in Windows-1252, is kept.
    QString clean = text;
    for (QChar& c : clean) {
        const char16_t u = c.unicode();
        if (u == u';' || u == u'@' || u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || u == 0x2028
            || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return clean;
}

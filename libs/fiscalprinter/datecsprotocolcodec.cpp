/*
 * Builds checksummed request frames and takes reply frames apart. Length, command and checksum
 * travel as four characters from 0x30 to 0x3F, each carrying four bits, so these fields cannot
 * contain a marker byte. A request gets its length before its checksum, because the checksum
 * covers the length. A reply must pass its marker, length, sequence, command and checksum checks
 * before its data and status are copied out; the first failure ends parsing.
 */
#include "datecsprotocolcodec.h"

namespace QOrvaneFiscalPrinter {
namespace DatecsProtocolCodec {

namespace {

char nibble(unsigned value)
{
    return static_cast<char>(0x30 + (value & 0x0F));
}

bool isNibbleChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x30 && u <= 0x3F;
}

// Reads four nibble characters as a 16-bit value; false when one is not a nibble character.
bool decodeWord(QByteArrayView chars, unsigned& value)
{
    value = 0;
    for (const char c : chars) {
        if (!isNibbleChar(c))
            return false;
        value = (value << 4) | (static_cast<unsigned char>(c) - 0x30u);
    }
    return true;
}

ResponseFrame reject(ResponseError kind)
{
    ResponseFrame r;
    r.errorCode = static_cast<int>(kind);
    switch (kind) {
    case ResponseError::FrameTooShort: r.errorText = QStringLiteral("Cadrul Datecs este prea scurt."); break;
    case ResponseError::MissingPreamble: r.errorText = QStringLiteral("Marcajul BEG lipseste."); break;
    case ResponseError::MissingTerminator: r.errorText = QStringLiteral("Marcajul TER lipseste."); break;
    case ResponseError::BadLenOrCmd: r.errorText = QStringLiteral("Campurile LEN sau CMD nu sunt codificate corect."); break;
    case ResponseError::LenMismatch: r.errorText = QStringLiteral("LEN nu corespunde dimensiunii cadrului."); break;
    case ResponseError::MisplacedPostamble: r.errorText = QStringLiteral("Marcajul END nu este in pozitia asteptata."); break;
    case ResponseError::MissingStatusSeparator: r.errorText = QStringLiteral("Separatorul de status 0x04 lipseste."); break;
    case ResponseError::UnsupportedStatusLength:
        r.errorText = QStringLiteral("Raspunsul contine un numar neacceptat de bytes de status.");
        break;
    case ResponseError::SequenceMismatch: r.errorText = QStringLiteral("SEQ nu corespunde comenzii active."); break;
    case ResponseError::CommandMismatch: r.errorText = QStringLiteral("CMD nu corespunde comenzii active."); break;
    case ResponseError::BadBcc: r.errorText = QStringLiteral("BCC invalid."); break;
    }
    return r;
}

} // namespace

bool isRequestPayloadSizeValid(QByteArrayView payload)
{
    return payload.size() <= MaxRequestPayload;
}

quint16 calculateBcc(QByteArrayView bytes)
{
    unsigned sum = 0;
    // Bytes are added as 0 to 255; as a signed char, 0xFF would count as -1 and change the sum.
    for (const char c : bytes)
        sum += static_cast<unsigned char>(c);
    return static_cast<quint16>(sum & 0xFFFFu);
}

QByteArray encodeByte(unsigned char value)
{
    // The two high digits stay '0', since a byte has no bits for them: 0x3A becomes "003:".
    QByteArray out(4, '\x30');
    out[2] = nibble(value >> 4);
    out[3] = nibble(value);
    return out;
}

QByteArray encodeBcc(unsigned short value)
{
    QByteArray out(4, '\0');
    // Highest four bits first: 0x01F4 becomes "01?4".
    out[0] = nibble(value >> 12);
    out[1] = nibble(value >> 8);
    out[2] = nibble(value >> 4);
    out[3] = nibble(value);
    return out;
}

bool isBccValid(QByteArrayView coveredBytes, QByteArrayView receivedBcc)
{
    if (receivedBcc.size() != 4)
        return false;
    return receivedBcc == QByteArrayView(encodeBcc(calculateBcc(coveredBytes)));
}

QByteArray buildRequestFrame(unsigned char command, QByteArrayView data, unsigned char sequence)
{
    QByteArray frame;
    frame.reserve(data.size() + 16);
    frame.append(Preamble);
    frame.append(4, '\0');
    frame.append(static_cast<char>(sequence));
    frame.append(encodeByte(command));
    frame.append(data);
    frame.append(Postamble);
    // LEN counts the bytes after the preamble through the postamble, plus 32. With N data bytes
    // the size here is 11 + N, so LEN is 42 + N: 213 bytes give 255, the largest value before the
    // modulo wraps. The caller has to keep data within that limit.
    const auto len = static_cast<unsigned char>((frame.size() + 31) % 256);
    frame.replace(1, 4, encodeByte(len));
    frame.append(encodeBcc(calculateBcc(QByteArrayView(frame).sliced(1))));
    frame.append(Terminator);
    return frame;
}

ResponseFrame parseResponseFrame(QByteArrayView p, int expectedSequence, int expectedCommand)
{
    const qsizetype L = p.size();
    // The minimum of 23 is a frame with no data and six status bytes, and it keeps the fixed
    // indexes below in range.
    if (L < MinResponseFrame)
        return reject(ResponseError::FrameTooShort);
    if (p[0] != Preamble)
        return reject(ResponseError::MissingPreamble);
    if (p[L - 1] != Terminator)
        return reject(ResponseError::MissingTerminator);
    if (p[L - 6] != Postamble)
        return reject(ResponseError::MisplacedPostamble);

    unsigned len = 0;
    unsigned cmd = 0;
    if (!decodeWord(p.sliced(1, 4), len) || !decodeWord(p.sliced(6, 4), cmd) || cmd > 0xFF)
        return reject(ResponseError::BadLenOrCmd);
    // L - 6 bytes run from LEN through the postamble, and 32 more gives L + 26; a 23-byte frame
    // must carry 49.
    if (static_cast<qsizetype>(len) != L + 26)
        return reject(ResponseError::LenMismatch);

    const auto seq = static_cast<unsigned char>(p[5]);
    // A negative expected value turns the check off. Both checks run before the checksum, so a
    // damaged SEQ or CMD is reported as a mismatch, not as BadBcc.
    if (expectedSequence >= 0 && seq != static_cast<unsigned char>(expectedSequence & 0xFF))
        return reject(ResponseError::SequenceMismatch);
    if (expectedCommand >= 0 && cmd != static_cast<unsigned>(expectedCommand & 0xFF))
        return reject(ResponseError::CommandMismatch);

    const QByteArrayView bcc = p.sliced(L - 5, 4);
    for (const char c : bcc) {
        if (!isNibbleChar(c))
            return reject(ResponseError::BadBcc);
    }
    if (!isBccValid(p.sliced(1, L - 6), bcc))
        return reject(ResponseError::BadBcc);

    qsizetype separator = -1;
    qsizetype statusCount = 0;
    // Status ends just before the postamble at L - 6, so its separator is at L - 15 for eight
    // bytes or L - 13 for six. The bound keeps it past CMD, which ends at index 9.
    if (L - 15 > 9 && p[L - 15] == StatusSeparator) {
        separator = L - 15;
        statusCount = 8;
    } else if (p[L - 13] == StatusSeparator) {
        separator = L - 13;
        statusCount = 6;
    } else {
        // The scan only chooses the error: a separator elsewhere means an unsupported status
        // length, none at all means it is missing.
        for (qsizetype j = 10; j <= L - 7; ++j) {
            if (p[j] == StatusSeparator)
                return reject(ResponseError::UnsupportedStatusLength);
        }
        return reject(ResponseError::MissingStatusSeparator);
    }

    ResponseFrame r;
    r.sequence = seq;
    r.command = static_cast<uchar>(cmd);
    r.data = p.sliced(10, separator - 10).toByteArray();
    r.statusBytes = p.sliced(separator + 1, statusCount).toByteArray();
    return r;
}

} // namespace DatecsProtocolCodec
} // namespace QOrvaneFiscalPrinter

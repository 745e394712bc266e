/*
 * Packs and unpacks frames: check bytes are computed over the plain sequence, command and payload,
 * and the whole is then escaped, so 0xC0 appears only as the end of a built frame. Parsing
 * reverses this, unescaping before it compares the check bytes.
 */
#include "partneremulatorframe.h"

namespace {
constexpr char End = char(0xC0);
constexpr char Esc = char(0xDB);
constexpr char EscEnd = char(0xDC);
constexpr char EscEsc = char(0xDD);
}

QByteArray PartnerEmulatorFrame::slipEncode(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 8);
    // Bytes 41 C0 DB leave as 41 DB DC DB DD C0.
    for (char b : bytes) {
        if (b == End)
            out.append(Esc).append(EscEnd);
        else if (b == Esc)
            out.append(Esc).append(EscEsc);
        else
            out.append(b);
    }
    out.append(End);
    return out;
}

bool PartnerEmulatorFrame::slipDecode(QByteArrayView bytes, QByteArray *out)
{
    out->clear();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        if (b != Esc) {
            out->append(b);
            continue;
        }
        // An escape in last place has no partner. On failure out keeps what was decoded so far.
        if (i + 1 >= bytes.size())
            return false;
        const char next = bytes[++i];
        if (next == EscEnd)
            out->append(End);
        else if (next == EscEsc)
            out->append(Esc);
        else
            return false;
    }
    return true;
}

QByteArray PartnerEmulatorFrame::checkBytes(QByteArrayView bytes)
{
    unsigned a = 0;
    unsigned b = 0;
    for (char c : bytes) {
        // The second sum adds up the first, which makes byte order count: 01 02 gives a = 3 and b
        // = 4, sent as 04 03.
        a = (a + quint8(c)) % 255;
        b = (b + a) % 255;
    }
    QByteArray out(2, '\0');
    // Zero is sent as 0xFF, its equal modulo 255, so neither check byte is ever 0.
    out[0] = char(b == 0 ? 0xFF : b);
    out[1] = char(a == 0 ? 0xFF : a);
    return out;
}

QByteArray PartnerEmulatorFrame::build(quint8 sequence, quint8 command, QByteArrayView payload)
{
    QByteArray raw;
    raw.append(char(sequence)).append(char(command)).append(payload.data(), payload.size());
    raw.append(checkBytes(raw));
    return slipEncode(raw);
}

QByteArray PartnerEmulatorFrame::buildWithBadCheck(quint8 sequence, quint8 command, QByteArrayView payload)
{
    QByteArray raw;
    raw.append(char(sequence)).append(char(command)).append(payload.data(), payload.size());
    QByteArray check = checkBytes(raw);
    // Any other value than the right one will do.
    check[1] = char(quint8(check[1]) == 0x01 ? 0x02 : 0x01);
    raw.append(check);
    return slipEncode(raw);
}

PartnerEmulatorFrame::Request PartnerEmulatorFrame::parse(QByteArrayView body)
{
    Request r;
    QByteArray raw;
    if (!slipDecode(body, &raw)) {
        r.error = QStringLiteral("bad escape");
        return r;
    }
    // Four bytes are a frame with an empty payload; the test also keeps the indexing below in
    // range.
    if (raw.size() < 4) {
        r.error = QStringLiteral("too short");
        return r;
    }
    const QByteArray head = raw.left(raw.size() - 2);
    if (checkBytes(head) != raw.right(2)) {
        r.error = QStringLiteral("bad check bytes");
        return r;
    }
    r.ok = true;
    r.sequence = quint8(raw[0]);
    r.command = quint8(raw[1]);
    r.payload = raw.mid(2, raw.size() - 4);
    return r;
}

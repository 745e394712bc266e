/*
 * Converts between Windows-1252 bytes and UTF-16 units. Only 0x80 to 0x9F need the table;
 * elsewhere byte and unit have the same number.
 */
#include "windows1252codec.h"

namespace {

// 0x80 to 0x9F; 0 marks the five undefined bytes.
constexpr char16_t kHighTable[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

int Windows1252Codec::encodeUnit(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    if (unit <= 0x9F)
        return -1;
    // The unit is above 0xFF here, so the zero entries cannot match. U+20AC is found at 0 and
    // gives 0x80; a surrogate half finds nothing.
    for (int i = 0; i < 32; ++i) {
        if (kHighTable[i] == unit)
            return 0x80 + i;
    }
    return -1;
}

QChar Windows1252Codec::decodeByte(uchar byte)
{
    if (byte < 0x80 || byte >= 0xA0)
        return QChar(byte);
    const char16_t mapped = kHighTable[byte - 0x80];
    // Byte 0x81 has a zero entry and becomes U+0081, which encodeUnit does not turn back into a
    // byte.
    return QChar(mapped ? mapped : char16_t(byte));
}

QString Windows1252Codec::decode(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes)
        text.append(decodeByte(static_cast<uchar>(c)));
    return text;
}

/*
 * Converts between QString and the printer's single-byte text, one UTF-16 unit to one byte and
 * back. Encoding tries ASCII and the Latin-1 range first, then the Romanian folding, then the
 * 0x80-0x9F table, which decoding reads in the other direction. A round trip can lose text: folded
 * letters come back as plain ASCII and replaced ones as "?".
 */
#include "tremolemulatortext.h"

namespace {

// Windows-1252 0x80-0x9F; 0 marks the five undefined bytes.
constexpr char16_t kHighPage[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

char foldRomanian(char16_t u)
{
    switch (u) {
    case 0x0102: return 'A'; // Ă
    case 0x0103: return 'a'; // ă
    case 0x015E: case 0x0218: return 'S'; // Ş Ș
    case 0x015F: case 0x0219: return 's'; // ş ș
    case 0x0162: case 0x021A: return 'T'; // Ţ Ț
    case 0x0163: case 0x021B: return 't'; // ţ ț
    default: return 0;
    }
}

} // namespace

QByteArray TremolEmulatorText::encode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        if (const char folded = foldRomanian(u)) {
            out.append(folded);
            continue;
        }
        char byte = '?';
        // Units 0x80-0x9F skip the search and stay "?", and the table's zeros can never match.
        // U+0160 sits at index 10 and becomes 0x8A.
        if (u > 0xFF) {
            for (int i = 0; i < 32; ++i) {
                if (kHighPage[i] == u) {
                    byte = char(0x80 + i);
                    break;
                }
            }
        }
        out.append(byte);
    }
    return out;
}

QString TremolEmulatorText::decode(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would compare as
        // negative.
        const auto b = uchar(c);
        if (b >= 0x80 && b <= 0x9F && kHighPage[b - 0x80] != 0)
            out.append(QChar(kHighPage[b - 0x80]));
        else
            out.append(QChar(char16_t(b)));
    }
    return out;
}

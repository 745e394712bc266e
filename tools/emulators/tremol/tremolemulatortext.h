#pragma once

#include <QByteArray>
#include <QString>

// The printer's Windows-1252 text, kept apart from the driver's table so that a shared mistake
// cannot hide: Romanian letters with breve, cedilla or comma fold to ASCII, the rest of 0x80-0x9F
// maps to its code page byte, anything else becomes "?".
class TremolEmulatorText
{
public:
    static QByteArray encode(const QString &text);
    // The five bytes the code page leaves undefined decode to the code points of the same value.
    static QString decode(const QByteArray &bytes);
};

#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252 by our own table: Qt 6 carries no codec for it.
class Windows1252Codec
{
public:
    // The code page's byte for a UTF-16 unit, or -1 when the page has none. The C1 controls U+0080 to
    // U+009F have none: their bytes mean other characters on this page.
    static int encodeUnit(char16_t unit);
    // One character per byte; the five bytes the page leaves undefined keep their own value.
    static QChar decodeByte(uchar byte);
    static QString decode(const QByteArray& bytes);
};

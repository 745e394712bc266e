#pragma once

#include <QByteArray>
#include <QString>

// Tremol frames and texts: pure functions, no I/O, no state.
class TremolProtocol
{
public:
    enum class ResponseKind { None = 0, Ack = 1, Data = 2, SingleByte = 3, ProtocolError = 4 };

    struct Response
    {
        ResponseKind kind = ResponseKind::None;
        quint8 leadByte = 0;
        quint8 sequence = 0;
        quint8 command = 0;
        quint8 printerErrorChar = 0;
        quint8 commandErrorChar = 0;
        QByteArray data;
        QString message;
    };

    static constexpr int MaxDataLength = 124;

    // One byte per UTF-16 unit: Windows-1252, Romanian letters outside it folded to ASCII, the rest "?".
    static QByteArray encodeText(const QString& text);
    static QString decodeText(const QByteArray& bytes);
    // 0x30 + high nibble, 0x30 + low nibble of the XOR of all bytes.
    static QByteArray checksum(const QByteArray& bytes);
    // Empty when the sequence, the command or the data length is out of range.
    static QByteArray encodeCommand(uchar sequence, uchar command, const QString& data);
    // At most one reply, or one bad byte, taken from the front of the buffer.
    static Response takeResponse(QByteArray& buffer);
    // Free text made safe inside a data text: the field separators ";" and "@" and every control character
    // (line feeds included) become spaces, so outside text cannot add fields or end the frame's data.
    static QString freeText(const QString& text);
};

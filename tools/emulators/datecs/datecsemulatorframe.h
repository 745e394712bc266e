#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The device side of the Datecs wire format, kept apart from the driver's codec so that a mistake in
// one cannot hide in the other.
class DatecsEmulatorFrame
{
public:
    enum class RequestCheck {
        Ok,
        BadNibble,   // LEN, CMD or BCC not made of 0x30-0x3F characters
        BadLen,      // LEN does not fit the frame: no terminator where it points
        DataTooLong, // LEN announces more than 213 DATA bytes
        NoPostamble,
        BadBcc,
    };

    struct Request
    {
        RequestCheck check = RequestCheck::Ok;
        int sequence = -1;
        int command = -1;
        QByteArray data;
    };

    static constexpr char preamble = 0x01;
    static constexpr char terminator = 0x03;
    static constexpr char statusSeparator = 0x04;
    static constexpr char postamble = 0x05;
    static constexpr char nak = 0x15;
    static constexpr char syn = 0x16;
    static constexpr int maxRequestData = 213;

    static quint16 checksum(QByteArrayView bytes);
    // Four characters 0x30 + nibble, most significant first.
    static QByteArray nibbles(quint16 value);
    // -1 unless all four bytes are 0x30-0x3F.
    static int readNibbles(QByteArrayView four);

    static Request parseRequest(QByteArrayView frame);

    static QByteArray request(int command, QByteArrayView data, int sequence);
    static QByteArray reply(int sequence, int command, QByteArrayView data, QByteArrayView status);
};

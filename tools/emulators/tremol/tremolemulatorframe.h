#pragma once

#include <QByteArray>

// The printer's side of the Tremol framing: request frames it checks, acknowledgements and data
// frames it builds.
class TremolEmulatorFrame
{
public:
    enum class Check { Incomplete, Good, BadLength, BadFrame };

    struct Parsed
    {
        Check check = Check::Incomplete;
        int consumed = 0; // bytes taken from the front of the buffer
        int sequence = -1;
        int command = -1;
        QByteArray data;
    };

    // Two bytes: 0x30 + high nibble, 0x30 + low nibble of the XOR of the bytes.
    static QByteArray checksum(const QByteArray &bytes);
    // Looks at a buffer starting with STX; a bad LEN byte consumes only the STX.
    static Parsed parseRequest(const QByteArray &buffer);
    static QByteArray ack(int sequence, char printerError, char commandError);
    static QByteArray data(int sequence, int command, const QByteArray &payload);
};

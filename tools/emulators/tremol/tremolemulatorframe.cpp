/*
 * Splits host requests off the front of a byte buffer and builds the two kinds of answer, keeping
 * nothing between calls. Requests and data frames share one layout: STX, length, sequence,
 * command, payload, two checksum bytes and 0x0A. The consumed count tells how many bytes to drop;
 * it stays 0 while a frame is Incomplete and more input is needed.
 */
#include "tremolemulatorframe.h"

namespace {
constexpr char kStx = 0x02;
constexpr char kAck = 0x06;
constexpr char kEnd = 0x0A;
constexpr int kLenBias = 0x20 + 3;
constexpr int kMaxData = 124;
} // namespace

QByteArray TremolEmulatorFrame::checksum(const QByteArray &bytes)
{
    uchar x = 0;
    for (const char c : bytes)
        x ^= uchar(c);
    QByteArray out(2, '\0');
    out[0] = char(0x30 + (x >> 4));
    out[1] = char(0x30 + (x & 0x0F));
    return out;
}

TremolEmulatorFrame::Parsed TremolEmulatorFrame::parseRequest(const QByteArray &buffer)
{
    Parsed p;
    if (buffer.size() < 2)
        return p;
    const int len = uchar(buffer.at(1));
    if (len < kLenBias || len > kLenBias + kMaxData) {
        p.check = Check::BadLength;
        p.consumed = 1;
        return p;
    }
    // A frame is its payload plus 7 bytes while the length byte is the payload plus 35, hence 28:
    // length 0x2D means 10 payload bytes and 17 in total.
    const int total = len - 28;
    if (buffer.size() < total)
        return p;
    // Set before the checks below, so a frame with a wrong checksum is consumed whole as BadFrame.
    p.consumed = total;
    const QByteArray body = buffer.mid(1, total - 4);
    const int seq = uchar(buffer.at(2));
    const int cmd = uchar(buffer.at(3));
    const bool good = buffer.at(total - 1) == kEnd && buffer.mid(total - 3, 2) == checksum(body)
        && seq >= 0x20 && seq <= 0x9F && cmd >= 0x20 && cmd <= 0x7F;
    p.check = good ? Check::Good : Check::BadFrame;
    p.sequence = seq;
    p.command = cmd;
    p.data = buffer.mid(4, len - kLenBias);
    return p;
}

QByteArray TremolEmulatorFrame::ack(int sequence, char printerError, char commandError)
{
    QByteArray body;
    body.append(char(sequence)).append(printerError).append(commandError);
    QByteArray out(1, kAck);
    out += body;
    out += checksum(body);
    out.append(kEnd);
    return out;
}

QByteArray TremolEmulatorFrame::data(int sequence, int command, const QByteArray &payload)
{
    QByteArray body;
    body.append(char(kLenBias + payload.size())).append(char(sequence)).append(char(command)).append(payload);
    QByteArray out(1, kStx);
    out += body;
    out += checksum(body);
    out.append(kEnd);
    return out;
}

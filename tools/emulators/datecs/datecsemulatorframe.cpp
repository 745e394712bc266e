/*
 * Builds request and reply frames and takes received requests apart. Numbers travel as four bytes
 * of 0x30 plus a hex digit, and both directions use the same checksum over everything after the
 * preamble up to and including the postamble. parseRequest stops at the first failed check and
 * fills in sequence, command and data only when all have passed.
 */
#include "datecsemulatorframe.h"

quint16 DatecsEmulatorFrame::checksum(QByteArrayView bytes)
{
    quint32 sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    return quint16(sum & 0xFFFF);
}

// The highest digit goes first and values above 9 are not letters: 0x01AF becomes 0x30 0x31 0x3A
// 0x3F.
QByteArray DatecsEmulatorFrame::nibbles(quint16 value)
{
    QByteArray out(4, '0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(0x30 + ((value >> (12 - 4 * i)) & 0x0F));
    return out;
}

// -1 marks a wrong size or byte and cannot be mistaken for a value, which lies in 0 to 0xFFFF.
int DatecsEmulatorFrame::readNibbles(QByteArrayView four)
{
    if (four.size() != 4)
        return -1;
    int value = 0;
    for (char c : four) {
        const quint8 b = quint8(c);
        if (b < 0x30 || b > 0x3F)
            return -1;
        value = (value << 4) | (b - 0x30);
    }
    return value;
}

DatecsEmulatorFrame::Request DatecsEmulatorFrame::parseRequest(QByteArrayView frame)
{
    Request r;
    const int len = frame.size() >= 5 ? readNibbles(frame.sliced(1, 4)) : -1;
    if (len < 0) {
        r.check = RequestCheck::BadNibble;
        return r;
    }
    if (len - 42 > maxRequestData) {
        r.check = RequestCheck::DataTooLong;
        return r;
    }
    const int n = len - 42;
    // The data plus 16 fixed bytes must match the frame size exactly; the positions read below
    // rely on it.
    if (n < 0 || frame.size() != n + 16) {
        r.check = RequestCheck::BadLen;
        return r;
    }
    // With the terminator elsewhere it is LEN that points to the wrong place.
    if (frame.at(frame.size() - 1) != terminator) {
        r.check = RequestCheck::BadLen;
        return r;
    }
    if (frame.at(10 + n) != postamble) {
        r.check = RequestCheck::NoPostamble;
        return r;
    }
    const int cmd = readNibbles(frame.sliced(6, 4));
    const int bcc = readNibbles(frame.sliced(11 + n, 4));
    if (cmd < 0 || cmd > 0xFF || bcc < 0) {
        r.check = RequestCheck::BadNibble;
        return r;
    }
    if (bcc != checksum(frame.sliced(1, 10 + n))) {
        r.check = RequestCheck::BadBcc;
        return r;
    }
    r.sequence = quint8(frame.at(5));
    r.command = cmd;
    r.data = frame.sliced(10, n).toByteArray();
    return r;
}

QByteArray DatecsEmulatorFrame::request(int command, QByteArrayView data, int sequence)
{
    QByteArray f;
    f.append(preamble);
    f.append(nibbles(quint16((data.size() + 42) & 0xFF)));
    f.append(char(sequence));
    f.append(nibbles(quint16(command & 0xFF)));
    f.append(data.data(), data.size());
    f.append(postamble);
    f.append(nibbles(checksum(QByteArrayView(f).sliced(1))));
    f.append(terminator);
    return f;
}

QByteArray DatecsEmulatorFrame::reply(int sequence, int command, QByteArrayView data, QByteArrayView status)
{
    QByteArray f;
    f.append(preamble);
    // Total length: 1 + 4 + 1 + 4 + d + 1 + s + 1 + 4 + 1.
    const int total = int(data.size() + status.size()) + 17;
    // LEN counts from itself through the postamble, plus 0x20. With 3 data and 8 status bytes
    // total is 28 and the counted part 22, and 22 + 32 = 54 = total + 26.
    f.append(nibbles(quint16(total + 26)));
    f.append(char(sequence));
    f.append(nibbles(quint16(command)));
    f.append(data.data(), data.size());
    f.append(statusSeparator);
    f.append(status.data(), status.size());
    f.append(postamble);
    f.append(nibbles(checksum(QByteArrayView(f).sliced(1))));
    f.append(terminator);
    return f;
}

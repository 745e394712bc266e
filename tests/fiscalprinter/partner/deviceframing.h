#pragma once

#include <QByteArray>

// The device side of the Partner framing, written apart from the driver's codec so that a shared
// mistake cannot hide.
namespace DeviceFraming {

inline QByteArray checkBytes(const QByteArray& raw)
{
    int a = 0;
    int b = 0;
    for (const char c : raw) {
        a = (a + quint8(c)) % 255;
        b = (b + a) % 255;
    }
    QByteArray out;
    out.append(char(b ? b : 0xFF));
    out.append(char(a ? a : 0xFF));
    return out;
}

inline QByteArray frame(quint8 sequence, quint8 command, const QByteArray& json)
{
    QByteArray raw;
    raw.append(char(sequence));
    raw.append(char(command));
    raw.append(json);
    raw.append(checkBytes(raw));
    QByteArray out;
    for (const char c : raw) {
        if (quint8(c) == 0xC0)
            out.append("\xDB\xDC", 2);
        else if (quint8(c) == 0xDB)
            out.append("\xDB\xDD", 2);
        else
            out.append(c);
    }
    out.append(char(0xC0));
    return out;
}

// Sequence, command and JSON of one request frame without its terminator; false when it is no frame.
inline bool split(const QByteArray& escaped, quint8* sequence, quint8* command, QByteArray* json)
{
    QByteArray raw;
    for (int i = 0; i < escaped.size(); ++i) {
        if (quint8(escaped[i]) != 0xDB) {
            raw.append(escaped[i]);
            continue;
        }
        if (++i >= escaped.size())
            return false;
        raw.append(quint8(escaped[i]) == 0xDC ? char(0xC0) : char(0xDB));
    }
    if (raw.size() < 4 || checkBytes(raw.left(raw.size() - 2)) != raw.right(2))
        return false;
    *sequence = quint8(raw[0]);
    *command = quint8(raw[1]);
    *json = raw.mid(2, raw.size() - 4);
    return true;
}

} // namespace DeviceFraming

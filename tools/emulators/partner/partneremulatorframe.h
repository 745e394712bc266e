#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The device's own framing: SLIP around sequence, command, JSON and two check bytes.
class PartnerEmulatorFrame
{
public:
    struct Request
    {
        bool ok = false;
        QString error;
        quint8 sequence = 0;
        quint8 command = 0;
        QByteArray payload;
    };

    static QByteArray slipEncode(QByteArrayView bytes);
    // False on a 0xDB that is not followed by 0xDC or 0xDD.
    static bool slipDecode(QByteArrayView bytes, QByteArray *out);
    static QByteArray checkBytes(QByteArrayView bytes);
    // Sequence, command, payload and check bytes, SLIP-encoded, ending in 0xC0.
    static QByteArray build(quint8 sequence, quint8 command, QByteArrayView payload);
    // Same, but with check bytes that do not match.
    static QByteArray buildWithBadCheck(quint8 sequence, quint8 command, QByteArrayView payload);
    // One frame without its final 0xC0.
    static Request parse(QByteArrayView body);
};

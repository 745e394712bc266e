#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace QOrvaneFiscalPrinter {

// Turns the text payload of one Datecs command into the DATA bytes of its frame: UTF-8, at most
// 213 bytes, with over-long lines of the two text-printing commands cut into several commands.
class DatecsPayload
{
public:
    struct Prepared
    {
        bool ok = false;
        QByteArray encoded;        // DATA bytes of the command in hand
        QString payload;           // the text those bytes encode (the first segment of a split line)
        QList<QString> followUps;  // payloads of the further segments, in text order
        QString error;             // why the command cannot be sent, when !ok
    };

    static constexpr int MaxDataBytes = 213;

    static bool isSplittable(int command);
    static Prepared prepare(int command, const QString& payload, const QString& separator);

    // A free text made safe to stand as one payload field: a tab or any other control character
    // would shift the fields after it, so each becomes a space.
    static QString textField(const QString& text);
};

} // namespace QOrvaneFiscalPrinter

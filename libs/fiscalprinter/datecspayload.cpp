/*
 * Fits the text of one Datecs command into the DATA limit of a frame. A payload that fits as UTF-8
 * passes through unchanged. A longer one is accepted only for the two splittable commands, where
 * the text before the first separator is cut into segments and each segment gets the full
 * parameter tail. A command that cannot be sent comes back with ok false and an error text.
 */
#include "datecspayload.h"

#include "datecsprotocolcodec.h"

#include <QCoreApplication>

namespace QOrvaneFiscalPrinter {

namespace {

constexpr int PrintNonFiscalText = 0x2A;
constexpr int PrintFiscalText = 0x36;
// Leaves at least one byte of text per segment: a 212-byte tail gives a budget of 1, a longer one
// is refused.
constexpr int MaxTailBytes = DatecsPayload::MaxDataBytes - 1;

QString trDatecs(const char* text)
{
    return QCoreApplication::translate("QOrvaneFiscalPrinter::Datecs", text);
}

DatecsPayload::Prepared refuse(const QString& error)
{
    DatecsPayload::Prepared r;
    r.error = error;
    return r;
}

} // namespace

bool DatecsPayload::isSplittable(int command)
{
    return command == PrintFiscalText || command == PrintNonFiscalText;
}

DatecsPayload::Prepared DatecsPayload::prepare(int command, const QString& payload, const QString& separator)
{
    Prepared result;
    result.encoded = payload.toUtf8();
    if (DatecsProtocolCodec::isRequestPayloadSizeValid(result.encoded)) {
        result.ok = true;
        result.payload = payload;
        return result;
    }

    const qsizetype cut = separator.isEmpty() ? -1 : payload.indexOf(separator);
    // A cut of -1 means no separator and 0 means no text before it; neither leaves anything to
    // divide.
    if (!isSplittable(command) || cut <= 0) {
        return refuse(trDatecs("Payload-ul Datecs pentru comanda 0x%1 are %2 bytes; limita este %3 bytes.")
                          .arg(command & 0xFF, 2, 16, QLatin1Char('0'))
                          .arg(result.encoded.size())
                          .arg(MaxDataBytes));
    }

    const QStringView text = QStringView(payload).first(cut);
    const QString tail = payload.mid(cut);
    const qsizetype tailBytes = tail.toUtf8().size();
    if (tailBytes > MaxTailBytes)
        return refuse(trDatecs("Parametrii comenzii Datecs depasesc limita protocolului."));
    // With an 11-byte tail the budget is 202, so 250 ASCII characters become segments of 202 and
    // 48.
    const qsizetype budget = MaxDataBytes - tailBytes;

    // Greedy fill to the byte budget, never cutting inside a code point.
    QList<QString> segments;
    QString current;
    qsizetype currentBytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const QStringView codePoint = text.sliced(i, units);
        const qsizetype n = codePoint.toUtf8().size();
        if (n > budget)
            return refuse(trDatecs("Un caracter din payload nu poate fi reprezentat in limita Datecs."));
        if (!current.isEmpty() && currentBytes + n > budget) {
            segments.append(current);
            current.clear();
            currentBytes = 0;
        }
        current.append(codePoint);
        currentBytes += n;
        i += units;
    }
    // Since cut is above 0, current holds text here, so first() below has an element to return.
    segments.append(current);

    result.ok = true;
    result.payload = segments.first() + tail;
    result.encoded = result.payload.toUtf8();
    for (qsizetype k = 1; k < segments.size(); ++k)
        result.followUps.append(segments.at(k) + tail);
    return result;
}

QString DatecsPayload::textField(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    return out;
}

} // namespace QOrvaneFiscalPrinter

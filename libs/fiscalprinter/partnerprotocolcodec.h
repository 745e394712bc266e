#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace QOrvaneFiscalPrinter {

// Pure functions of the Partner wire format: SLIP frames with a sequence byte and two check bytes,
// compact JSON, and the cutting of a frame into USB HID output reports.
class PartnerProtocolCodec
{
public:
    enum FrameError : int {
        None = 0,
        TooShort = 1,
        NoTerminator = 2,
        BadEscape = 3,
        WrongSequence = 4,
        WrongCommand = 5,
        BadChecksum = 6,
    };

    struct ParsedFrame
    {
        FrameError error = FrameError::None;
        QByteArray payload;
    };

    struct ParsedJson
    {
        bool ok = false;
        QJsonObject object;
        QString errorText;
    };

    static constexpr quint8 End = 0xC0;
    static constexpr quint8 Escape = 0xDB;
    static constexpr quint8 EscapedEnd = 0xDC;
    static constexpr quint8 EscapedEscape = 0xDD;
    static constexpr int HidReportSize = 65;
    static constexpr int HidChunkSize = 61;
    static constexpr int HidInputSize = 64;

    static QByteArray slipEncode(QByteArrayView bytes);
    static bool slipDecode(QByteArrayView bytes, QByteArray* out);
    static QByteArray checksum(QByteArrayView bytes);
    static QByteArray buildFrame(quint8 sequence, quint8 command, QByteArrayView payload);
    static ParsedFrame parseFrame(const QByteArray& frame, quint8 sequence, quint8 command);
    static QByteArray compactJson(const QJsonObject& object);
    static ParsedJson parseJsonObject(QByteArrayView text);
    static QList<QByteArray> buildHidReports(QByteArrayView frame);
    // The FPCommunicationError code under which a transport reports a frame error.
    static int reportedCode(FrameError error);
    // Device bytes fit to quote in a message: the first maxBytes read as UTF-8, control characters removed.
    static QString quotedText(QByteArrayView bytes, int maxBytes);
    static QString withoutControlCharacters(const QString& text);
};

QString frameErrorText(PartnerProtocolCodec::FrameError error);

} // namespace QOrvaneFiscalPrinter

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace QOrvaneFiscalPrinter {

// Byte-level framing of the Datecs link: request frames out, reply frames checked and split.
// Stateless and reentrant; knows nothing of transports, timers or command meanings.
namespace DatecsProtocolCodec {

inline constexpr char Preamble = 0x01;
inline constexpr char StatusSeparator = 0x04;
inline constexpr char Postamble = 0x05;
inline constexpr char Terminator = 0x03;
inline constexpr int MaxRequestPayload = 213;
inline constexpr int MinResponseFrame = 23;

struct ResponseFrame
{
    int errorCode = 0; // 0 or a ResponseError value
    QString errorText;
    uchar sequence = 0;
    uchar command = 0;
    QByteArray data;
    QByteArray statusBytes;
};

// Reply rejection kinds; the order of the checks is not the numeric order.
enum class ResponseError : int {
    FrameTooShort = 1,
    MissingPreamble = 2,
    MissingTerminator = 3,
    BadLenOrCmd = 4,
    LenMismatch = 5,
    MisplacedPostamble = 6,
    MissingStatusSeparator = 7,
    UnsupportedStatusLength = 8,
    SequenceMismatch = 9,
    CommandMismatch = 10,
    BadBcc = 11,
};

bool isRequestPayloadSizeValid(QByteArrayView payload);
quint16 calculateBcc(QByteArrayView bytes);
QByteArray encodeByte(unsigned char value);
QByteArray encodeBcc(unsigned short value);
bool isBccValid(QByteArrayView coveredBytes, QByteArrayView receivedBcc);
QByteArray buildRequestFrame(unsigned char command, QByteArrayView data, unsigned char sequence);
ResponseFrame parseResponseFrame(QByteArrayView frame, int expectedSequence, int expectedCommand);

} // namespace DatecsProtocolCodec

} // namespace QOrvaneFiscalPrinter

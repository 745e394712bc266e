#pragma once

#include <QByteArray>
#include <QString>

namespace QOrvaneFiscalPrinter {

// Reads one HTTP/1.1 reply from the bytes received so far: status line, then a chunked,
// length-delimited or close-delimited body. No I/O; the driver feeds it after every read.
class PartnerHttpResponse
{
public:
    enum Outcome { NeedMore, Complete, Failed };

    struct Result
    {
        Outcome outcome = NeedMore;
        int status = 0;
        QByteArray content;
        // FPCommunicationError code and text when Failed.
        int code = 0;
        QString errorText;
    };

    // closed: the peer has closed the connection or the socket failed, so no more bytes will come.
    static Result parse(const QByteArray& buffer, bool closed);
};

} // namespace QOrvaneFiscalPrinter

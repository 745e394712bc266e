// libFuzzer target for the Partner reply parsers: the SLIP frame, the JSON answer inside it and the HTTP
// reply of the network models. Traps on any accepted reply that our own encoder could not have built.
#include "partnerhttpresponse.h"
#include "partnerprotocolcodec.h"

#include <cstddef>
#include <cstdint>

using QOrvaneFiscalPrinter::PartnerHttpResponse;
using Codec = QOrvaneFiscalPrinter::PartnerProtocolCodec;

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void checkFrame(const QByteArray& frame, quint8 sequence, quint8 command)
{
    const Codec::ParsedFrame parsed = Codec::parseFrame(frame, sequence, command);
    if (parsed.error != Codec::None) {
        check(parsed.payload.isEmpty());
        check(!QOrvaneFiscalPrinter::frameErrorText(parsed.error).isEmpty());
        const int code = Codec::reportedCode(parsed.error);
        check(code == 2 || code == 3 || code == 7);
        return;
    }
    // Accepted: re-encoding the payload gives the same frame, byte for byte. The transports cut frames at
    // every END byte, so a frame with one inside never reaches the parser and is left out here.
    if (frame.count(char(Codec::End)) == 1)
        check(Codec::buildFrame(sequence, command, parsed.payload) == frame);
    check(Codec::parseFrame(Codec::buildFrame(sequence, command, parsed.payload), sequence, command).payload
          == parsed.payload);
    const Codec::ParsedJson json = Codec::parseJsonObject(parsed.payload);
    check(json.ok == json.errorText.isEmpty());
}

void checkHttp(const QByteArray& buffer)
{
    for (const bool closed : {false, true}) {
        const PartnerHttpResponse::Result r = PartnerHttpResponse::parse(buffer, closed);
        switch (r.outcome) {
        case PartnerHttpResponse::Complete:
            check(r.content.size() <= buffer.size());
            check(r.code == 0 && r.errorText.isEmpty());
            break;
        case PartnerHttpResponse::Failed:
            check(r.code != 0 && !r.errorText.isEmpty() && r.content.isEmpty());
            break;
        case PartnerHttpResponse::NeedMore:
            // Once the peer is gone there is nothing more to wait for, unless no head ever came.
            if (closed)
                check(!buffer.contains("\r\n\r\n"));
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    checkFrame(input, 0x20, 0x30);
    if (size >= 3) {
        // The sequence and command the frame itself carries, so that the checksum path is reached.
        QByteArray decoded;
        if (Codec::slipDecode(QByteArrayView(input).first(input.size() - 1), &decoded) && decoded.size() >= 2)
            checkFrame(input, static_cast<quint8>(decoded.at(0)), static_cast<quint8>(decoded.at(1)));
    }

    QByteArray decoded;
    if (Codec::slipDecode(input, &decoded)) {
        const QByteArray encoded = Codec::slipEncode(decoded);
        check(encoded.back() == char(Codec::End) && encoded.count(char(Codec::End)) == 1);
    }
    const Codec::ParsedJson json = Codec::parseJsonObject(input);
    check(json.ok == json.errorText.isEmpty());
    if (json.ok)
        check(Codec::parseJsonObject(Codec::compactJson(json.object)).object == json.object);

    const QList<QByteArray> reports = Codec::buildHidReports(input);
    qsizetype carried = 0;
    for (const QByteArray& report : reports) {
        check(report.size() == Codec::HidReportSize);
        carried += static_cast<uchar>(report.at(3));
    }
    check(carried == input.size());

    check(Codec::quotedText(input, 64).size() <= 64);
    checkHttp(input);
    return 0;
}

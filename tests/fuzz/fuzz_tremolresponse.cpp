// libFuzzer target for the Tremol reply parser. Besides crashes and sanitizer reports it traps on any
// accepted reply that breaks the frame layout, and on a parser that stops eating its buffer.
#include "tremolprotocol.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool waitsForMore(const QByteArray& buffer)
{
    const uchar lead = static_cast<uchar>(buffer.at(0));
    if (lead == 0x06)
        return buffer.size() < 7;
    if (lead == 0x02) {
        if (buffer.size() < 2)
            return true;
        const int len = static_cast<uchar>(buffer.at(1));
        return len >= 35 && len <= 159 && buffer.size() < len - 28;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    QByteArray buffer(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    while (!buffer.isEmpty()) {
        const QByteArray before = buffer;
        const TremolProtocol::Response r = TremolProtocol::takeResponse(buffer);
        if (r.kind == TremolProtocol::ResponseKind::None) {
            // Nothing taken: only a reply that is still arriving may be left whole.
            check(buffer == before);
            check(waitsForMore(buffer));
            break;
        }
        check(buffer.size() < before.size());
        check(before.endsWith(buffer));
        const QByteArray taken = before.first(before.size() - buffer.size());
        check(r.leadByte == static_cast<uchar>(taken.at(0)));
        switch (r.kind) {
        case TremolProtocol::ResponseKind::Ack:
            check(taken.size() == 7 && taken.at(0) == 0x06 && taken.at(6) == 0x0A);
            check(TremolProtocol::checksum(taken.mid(1, 3)) == taken.mid(4, 2));
            check(r.sequence == static_cast<uchar>(taken.at(1)));
            break;
        case TremolProtocol::ResponseKind::Data: {
            const int len = static_cast<uchar>(taken.at(1));
            check(taken.at(0) == 0x02 && len >= 35 && len <= 159 && taken.size() == len - 28);
            check(taken.back() == 0x0A);
            check(r.data.size() == len - 35 && r.data == taken.mid(4, len - 35));
            check(r.sequence == static_cast<uchar>(taken.at(2)) && r.command == static_cast<uchar>(taken.at(3)));
            // A reply the parser accepts is one our own encoder could have framed.
            check(TremolProtocol::checksum(taken.mid(1, len - 32)) == taken.mid(taken.size() - 3, 2));
            break;
        }
        case TremolProtocol::ResponseKind::SingleByte:
            check(taken.size() == 1);
            break;
        case TremolProtocol::ResponseKind::ProtocolError:
            check(!r.message.isEmpty());
            check(r.data.isEmpty());
            break;
        case TremolProtocol::ResponseKind::None:
            break;
        }
    }

    // Texts from the input survive the code page and free-text cleaning within their length.
    const QString text = TremolProtocol::decodeText(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    check(text.size() == qsizetype(size));
    const QString clean = TremolProtocol::freeText(text);
    check(clean.size() == text.size());
    check(!clean.contains(QLatin1Char(';')) && !clean.contains(QLatin1Char('@')) && !clean.contains(QLatin1Char('\n')));
    check(TremolProtocol::encodeText(clean).size() == clean.size());
    if (size >= 2) {
        const QByteArray frame = TremolProtocol::encodeCommand(bytes[0], bytes[1], clean.left(TremolProtocol::MaxDataLength));
        if (!frame.isEmpty()) {
            check(frame.front() == 0x02 && frame.back() == 0x0A);
            check(frame.size() == static_cast<uchar>(frame.at(1)) - 0x20 + 4);
        }
    }
    return 0;
}

// libFuzzer target for the Datecs reply parser. Besides crashes and sanitizer reports it traps on
// any accepted frame that breaks the frame layout.
#include "datecsprotocolcodec.h"

#include <cstddef>
#include <cstdint>

namespace Codec = QOrvaneFiscalPrinter::DatecsProtocolCodec;

namespace {

void check(bool ok)
{
    // A trap stops the run in builds where assert is compiled out, so the fuzzer saves the input
    // that broke the rule.
    if (!ok)
        __builtin_trap();
}

void checkParse(QByteArrayView frame, int expectedSequence, int expectedCommand)
{
    const Codec::ResponseFrame r = Codec::parseResponseFrame(frame, expectedSequence, expectedCommand);
    if (r.errorCode != 0) {
        check(r.errorCode >= 1 && r.errorCode <= 11);
        check(!r.errorText.isEmpty());
        check(r.data.isEmpty() && r.statusBytes.isEmpty() && r.sequence == 0 && r.command == 0);
        return;
    }
    const qsizetype L = frame.size();
    check(L >= 23);
    check(r.statusBytes.size() == 6 || r.statusBytes.size() == 8);
    // An accepted frame has 10 bytes before the data, one separator, 6 or 8 status bytes and 6
    // closing bytes. With no data and 6 status bytes that is 10 + 0 + 1 + 6 + 6 = 23, the minimum
    // checked above.
    check(10 + r.data.size() + 1 + r.statusBytes.size() + 6 == L);
    check(frame[10 + r.data.size()] == Codec::StatusSeparator);
    check(r.sequence == static_cast<uchar>(frame[5]));
    if (expectedSequence >= 0)
        check(r.sequence == static_cast<uchar>(expectedSequence));
    if (expectedCommand >= 0)
        check(r.command == static_cast<uchar>(expectedCommand));
    // The checksum covers byte 1 up to the four checksum bytes, leaving out the first and last
    // byte of the frame.
    check(Codec::isBccValid(frame.sliced(1, L - 6), frame.sliced(L - 5, 4)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    checkParse(input, -1, -1);
    // Expectations taken from the frame itself let well-formed input pass the sequence and command
    // comparisons. Bytes 0x34 0x3A give 0x4A.
    if (size >= 10)
        checkParse(input, bytes[5], bytes[9] - 0x30 + ((bytes[8] - 0x30) << 4));

    // Requests built from the input as DATA always have the documented layout.
    const QByteArrayView data = input.first(qMin<qsizetype>(input.size(), Codec::MaxRequestPayload));
    const QByteArray request = Codec::buildRequestFrame(size ? bytes[0] : 0, data, size > 1 ? bytes[1] : 0x20);
    check(request.size() == data.size() + 16);
    check(request.front() == Codec::Preamble && request.back() == Codec::Terminator);
    // With 213 data bytes the sum is 255, the most one byte holds.
    check(request.mid(1, 4) == Codec::encodeByte(static_cast<unsigned char>(data.size() + 42)));
    return 0;
}

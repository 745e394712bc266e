/*
 * Times four parts of the Datecs codec without a printer: building a sale frame, parsing a reply,
 * splitting a long text and reserving a sequence number on disk. Each part runs in a loop and its
 * mean time per call is printed. The sale frame left by the first part is also the yardstick for
 * the reservation at the end.
 */
#include "datecspayload.h"
#include "datecsprotocolcodec.h"
#include "datecssequencestore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace QOrvaneFiscalPrinter;
namespace Codec = QOrvaneFiscalPrinter::DatecsProtocolCodec;

// Per-command costs of the pure half of the Datecs driver, against the wire time of the same
// bytes at 115200 baud (10 bits per byte): frame building, reply parsing, payload preparation
// and the on-disk sequence reservation that every new frame makes.
namespace {

double wireMicros(qsizetype bytes)
{
    // 100 bytes are 1000 bits, which take about 8681 microseconds.
    return bytes * 10.0 / 115200.0 * 1e6;
}

template <typename F>
double microsPerCall(int rounds, F&& f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        f(i);
    return t.nsecsElapsed() / 1000.0 / rounds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 200000;
    QTextStream out(stdout);

    const QByteArray sale("Apa plata 0,5 l\t1\t2.50\t2\t0\t\t1\tBUC\t");
    QByteArray frame;
    const double build = microsPerCall(rounds, [&](int i) {
        // The last argument cycles through 93 values, 0x20 to 0x7C, so consecutive frames differ.
        frame = Codec::buildRequestFrame(0x31, sale, uchar(0x20 + i % 93));
    });
    out << "build REGISTER_SALE frame (" << frame.size() << " bytes): " << build << " us, wire "
        << wireMicros(frame.size()) << " us, ratio " << build / wireMicros(frame.size()) << Qt::endl;

    // A CLOSE_FISCAL_RECEIPT reply with numbers and 8 status bytes.
    QByteArray reply;
    {
        const QByteArray body = QByteArray("0\t123\t45\t678\t") + '\x04' + QByteArray(8, '\x80');
        // The body has 13 bytes of data, the 0x04 and 8 status bytes, 22 in all, so len is 10 + 22
        // + 6 + 26 = 64.
        const int len = 10 + int(body.size()) + 6 + 26;
        reply = QByteArray(1, '\x01') + Codec::encodeBcc(quint16(len)) + '\x30' + Codec::encodeBcc(0x38) + body + '\x05';
        // The checksum covers everything after the leading 0x01 up to and including 0x05, so it is
        // computed before the last bytes are appended.
        reply += Codec::encodeBcc(Codec::calculateBcc(QByteArrayView(reply).sliced(1))) + '\x03';
    }
    int accepted = 0;
    const double parse = microsPerCall(rounds, [&](int) {
        // Counting accepted replies shows whether the full parse was timed; a rejected frame could
        // return early and look fast.
        accepted += Codec::parseResponseFrame(reply, 0x30, 0x38).errorCode == 0;
    });
    out << "parse reply (" << reply.size() << " bytes): " << parse << " us, wire " << wireMicros(reply.size())
        << " us, ratio " << parse / wireMicros(reply.size()) << (accepted == rounds ? "" : "  (REJECTED!)")
        << Qt::endl;

    const QString longText = QString(500, QChar(0x0103)) + QStringLiteral("\t");
    const double split = microsPerCall(rounds / 10, [&](int) {
        (void)DatecsPayload::prepare(0x2A, longText, QStringLiteral("\t"));
    });
    out << "prepare a 1000-byte text line (5 commands): " << split << " us" << Qt::endl;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.seq"));
    int seq = 0;
    // At most 500 rounds, as each one works on a file.
    const int reservations = qMin(rounds, 500);
    const double reserve = microsPerCall(reservations, [&](int) { DatecsSequenceStore::reserveNext(path, seq); });
    out << "reserve a sequence number (lock, read, atomic replace): " << reserve << " us, against "
        << wireMicros(frame.size()) << " us of wire time for the sale frame" << Qt::endl;
    return 0;
}

// An emulated Datecs printer on 127.0.0.1 that writes down every receipt it prints, for the demonstration.
#include "datecsemulator.h"
#include "emulatorthread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

namespace {

// Whole units and cents are split by integer division, so 1205 becomes 12 and 5, and the padding
// to two digits gives 12.05. qAbs keeps a second minus sign out of the cents: -1205 gives -12.05.
QString amount(qint64 cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(qAbs(cents % 100), 2, 10, QLatin1Char('0'));
}

void printReceipt(QTextStream &out, const DatecsEmulatorReceipt &receipt)
{
    out << "[emulator] " << (receipt.fiscal ? "fiscal receipt" : "non-fiscal receipt");
    if (receipt.fiscal)
        out << " no. " << receipt.receiptNumber;
    out << ", document " << receipt.documentNumber << (receipt.cancelled ? ", cancelled" : "") << "\n";
    for (const DatecsEmulatorReceiptLine &line : receipt.lines)
        out << "[emulator]   " << line.command << "  " << line.fields.join(QStringLiteral(" | ")) << "\n";
    if (receipt.fiscal)
        out << "[emulator]   total " << amount(receipt.totalCents) << ", paid " << amount(receipt.paidCents) << "\n";
    // The stream buffers, so without the flush a receipt could stay unseen while the program waits
    // for the next one.
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Serve on 127.0.0.1 at <port> (0: any free port)."),
                           QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(tcp);
    parser.process(app);

    QTextStream out(stdout);
    bool ok = false;
    const uint wanted = parser.value(tcp).toUInt(&ok);
    // The range is checked before the narrowing to quint16, where 65536 would wrap to 0 and mean
    // any free port.
    if (!ok || wanted > 65535) {
        QTextStream(stderr) << "not a port: " << parser.value(tcp) << "\n";
        return 1;
    }
    EmulatorThread thread;
    quint16 port = 0;
    QString error;
    DatecsEmulator *emulator = DatecsEmulator::startOnTcp(thread, &port, quint16(wanted), &error);
    if (!emulator) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    out << "tcp=127.0.0.1:" << port << Qt::endl;

    // Count of receipts already printed, kept across timer ticks. With 2 shown and 5 in the list,
    // a tick prints indexes 2 to 4.
    qsizetype shown = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&]() {
        const QList<DatecsEmulatorReceipt> receipts = emulator->receipts();
        for (; shown < receipts.size(); ++shown)
            printReceipt(out, receipts.at(shown));
    });
    watch.start(100);
    const int code = QCoreApplication::exec();
    // The event loop has ended, so no further tick can use the emulator while its thread shuts
    // down.
    thread.stop();
    return code;
}

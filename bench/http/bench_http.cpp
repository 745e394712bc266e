// Load on the local HTTP API: wrk against /state and /status at 64 connections, then the time an
// HTTP /print adds over what the same device work takes when the worker is driven directly. Both
// paths talk to a Datecs emulator over TCP on 127.0.0.1. Prints figures only.
#include "auditservice.h"
#include "benchwait.h"
#include "datecsemulator.h"
#include "emulatorthread.h"
#include "paymethod.h"
#include "paymethods.h"
#include "printer.h"
#include "printerlist.h"
#include "printerworker.h"
#include "producerreceipt.h"
#include "server.h"
#include "settings.h"
#include "usbmodel.h"
#include "validation.h"
#include "vat.h"
#include "vats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace QOrvaneFiscalPrinter;

namespace {

// Sets up two emulated devices on one thread and an HTTP server on the main thread, then measures
// in two stages. runWrk() first loads the server from outside; after that main() sends receipts
// through timedPost() and repeats the same device work on a separate worker. Server, client socket
// and measuring code share one thread, so waits for an answer go through waitUntil(), which lets
// the server work meanwhile. The bearer token, the printer name and the VAT name link the requests
// to the environment and to makePrinter(), and must agree.
const QByteArray kToken = QByteArrayLiteral("bench-token-0123456789abcdef");
constexpr int Prints = 100;

// The name must be the one makePrinter() sets, and vatId "A" the name of the VAT it adds. Adjacent
// literals join into one line of JSON.
const QByteArray kReceipt = R"({"printerName":"Casa 1","data":{"type":"BF","commands":[)"
                            R"({"type":"P","productName":"Paine","price":"5","quantity":"2","vatId":"A"},)"
                            R"({"type":"MP","paymentValue":"0"}]}})";

// runWrk() and main() share one buffered stream, so their text comes out in the order written;
// flush() is what shows a result before the next long step.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

double percentile(QList<double> values, double p)
{
    // Reached when no print succeeded: the lists are then empty and the last index would be -1.
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype at = std::min<qsizetype>(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5));
    return values.at(at);
}

// wrk is a separate process, which keeps the cost of making requests off the server's thread. Its
// four threads carry 16 connections apiece; method, body and headers come from the script.
void runWrk(const QString &path, const QString &script, quint16 port, int seconds)
{
    QProcess wrk;
    wrk.setProcessChannelMode(QProcess::MergedChannels);
    wrk.start(QStringLiteral("wrk"), {QStringLiteral("-t4"), QStringLiteral("-c64"), QStringLiteral("-d%1s").arg(seconds),
                                      QStringLiteral("--latency"), QStringLiteral("-s"), script,
                                      QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    if (!wrk.waitForStarted(5000)) {
        out() << "wrk did not start (install the package wrk)\n";
        return;
    }
    // The server lives on this thread: keep its event loop turning while wrk runs.
    waitUntil([&] { return wrk.state() == QProcess::NotRunning; }, (seconds + 30) * 1000);
    // A timeout ends up here too, with whatever wrk had printed by then; QProcess kills a child
    // that is still running when it is destroyed.
    out() << "== wrk POST " << path << " (64 connections, " << seconds << " s)\n" << wrk.readAll() << "\n";
    out().flush();
}

// One keep-alive connection; returns the time of one exchange in milliseconds, or -1.
double timedPost(QTcpSocket &socket, const QByteArray &path, const QByteArray &body, QByteArray *answer)
{
    const QByteArray request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken
                               + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                               + "\r\n\r\n" + body;
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    socket.write(request);
    // Runs again on each pass of the wait and adds what has arrived, so an answer split over
    // several reads is put together. A header ending at offset 150 with a Content-Length of 20 is
    // complete at 150 + 4 + 20 = 174 bytes.
    const bool done = waitUntil([&] {
        received += socket.readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        // Header names are case-insensitive, hence the lowered copy; lowering keeps the offsets,
        // so they hold in the original as well. 15 is the length of "content-length:".
        const qsizetype lengthAt = received.toLower().indexOf("content-length:");
        const qsizetype length = received.mid(lengthAt + 15, received.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toLongLong();
        return received.size() >= end + 4 + length;
    }, 60000);
    const double ms = clock.nsecsElapsed() / 1e6;
    *answer = received;
    return done ? ms : -1;
}

// Builds the printer in memory. The name is set before GetFiscalPrinter(), which is handed it. The
// worker's connection type and the 48 match those of the direct worker in main(), so the two paths
// differ by the HTTP part and not by the device set-up.
Printer *makePrinter(Printers &printers, quint16 emulatorPort)
{
    auto *printer = new Printer(&printers);
    printer->setName(QStringLiteral("Casa 1"));
    printer->setFiscalPrinterType(FiscalPrinterType::DATECS);
    printer->setFpOperator(1);
    printer->setFpPassword(1);
    printer->vats()->addVat(new Vat(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("A"), false, printer));
    printer->payMethods()->addPayMethod(new PayMethod(QStringLiteral("Numerar"), 0, QStringLiteral("numerar"), false, true, printer));
    printer->setFiscalPrinter(PrinterWorker::GetFiscalPrinter(
        printer->name(), FiscalPrinterType::DATECS,
        QOrvaneConnectionInfo::LanConnectionInfo{QStringLiteral("127.0.0.1"), emulatorPort, QString()}, 48, printer));
    printers.printers << printer;
    return printer;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the server is created, with the same bytes that timedPost() and the wrk script
    // send.
    qputenv("TALLOMER_HTTP_TOKEN", kToken);
    // Log lines per request would measure the terminal, not the server.
    qSetMessagePattern(QString());
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtCriticalMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    const int seconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 5;

    // Declared ahead of audit, so it is destroyed later and the directory is removed after the
    // audit service has gone.
    QTemporaryDir dir;
    Settings::GetInstance(QString(), dir.filePath(QStringLiteral("cfg/Tallomer.config.ini")));
    Validation::GetInstance();
    AuditService audit;
    audit.initialize(dir.filePath(QStringLiteral("data")));

    EmulatorThread emulatorThread;
    emulatorThread.start();
    quint16 servedPort = 0;
    quint16 directPort = 0;
    // A device for each path keeps the direct worker from sharing one with the server's printer.
    // The port chosen is written through the pointer.
    DatecsEmulator *served = DatecsEmulator::startOnTcp(emulatorThread, &servedPort);
    DatecsEmulator *direct = DatecsEmulator::startOnTcp(emulatorThread, &directPort);
    if (!served || !direct) {
        out() << "emulators did not start\n";
        return 1;
    }

    Printers printers;
    makePrinter(printers, servedPort);
    Server server;
    server.SetPrintersManagerReference(&printers);
    // Port 0 lets the system choose a free port; the probe has to close before the server can bind
    // that number.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    server.CreateServer(port);
    if (!server.isListening()) {
        out() << "server did not start\n";
        return 1;
    }

    // wrk opens this by name from another process, so it must be closed, and thereby flushed,
    // before the first run.
    QFile script(dir.filePath(QStringLiteral("post.lua")));
    script.open(QIODevice::WriteOnly);
    script.write("wrk.method = \"POST\"\nwrk.body = '{\"printerName\":\"Casa 1\"}'\n"
                 "wrk.headers[\"Content-Type\"] = \"application/json\"\n"
                 "wrk.headers[\"Authorization\"] = \"Bearer " + kToken + "\"\n");
    script.close();

    runWrk(QStringLiteral("/state"), script.fileName(), port, seconds);
    runWrk(QStringLiteral("/status"), script.fileName(), port, seconds);
    // Requests left over from wrk would otherwise still be worked off during the first timed
    // prints and lengthen them.
    if (!waitUntil([&] { return server.pendingRequestCount() == 0; }, 60000))
        out() << "requests still waiting after wrk\n";

    // Alternating, so that both paths see the same load of the machine: HTTP (request in, status
    // reading and receipt on the device, answer out), then the same status reading and receipt
    // through a worker of its own.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The kernel completes the connection from the listen queue, so this blocking call can succeed
    // although the server lives on the waiting thread.
    socket.waitForConnected(5000);
    PrinterWorker *worker = PrinterWorker::GetFiscalPrinter(
        QStringLiteral("Direct"), FiscalPrinterType::DATECS,
        QOrvaneConnectionInfo::LanConnectionInfo{QStringLiteral("127.0.0.1"), directPort, QString()}, 48, nullptr);
    int answered = 0;
    // With app as the context object the lambda runs on the main thread, so answered needs no
    // lock. It refers to a local, hence the worker is deleted before main() ends.
    QObject::connect(worker, &PrinterWorker::printDone, &app, [&](FPCommunicationStatus, QString, int) { ++answered; });
    QList<double> httpMs;
    QList<double> directMs;
    QList<double> addedMs;
    int failures = 0;
    for (int i = 0; i < Prints; ++i) {
        QByteArray answer;
        const double ms = timedPost(socket, "/print", kReceipt, &answer);
        const bool httpOk = ms >= 0 && answer.startsWith("HTTP/1.1 200") && answer.contains("\"code\":\"ok\"");

        QElapsedTimer clock;
        clock.start();
        answered = 0;
        // The ids stay distinct over the run: 1 and 2 in the first round, 3 and 4 in the second.
        // The receipt goes out after the status has answered, because both report through
        // printDone and are told apart by the count alone.
        worker->status(false, 2 * i + 1);
        if (!waitUntil([&] { return answered == 1; }, 60000))
            break;
        ProducerFiscalReceipt receipt(QStringLiteral("1"), 0);
        worker->PrintFiscalBill(receipt.bill, 2 * i + 2);
        receipt.free();
        if (!waitUntil([&] { return answered == 2; }, 60000))
            break;
        const double direct = clock.nsecsElapsed() / 1e6;
        // A failed print drops the whole pair, so the three lists stay equally long.
        if (!httpOk) {
            ++failures;
            continue;
        }
        httpMs << ms;
        directMs << direct;
        // Taken per round, because percentiles do not subtract: 12 ms over HTTP against 10.5 ms
        // directly adds 1.5 ms, whatever the other rounds showed.
        addedMs << ms - direct;
    }
    delete worker;

    out() << "== /print added latency (" << Prints << " receipts each way, alternating, keep-alive)\n";
    out() << QStringLiteral("HTTP /print     p50 %1 ms  p99 %2 ms  failures %3\n")
                 .arg(percentile(httpMs, 0.5), 0, 'f', 2).arg(percentile(httpMs, 0.99), 0, 'f', 2).arg(failures);
    out() << QStringLiteral("device directly p50 %1 ms  p99 %2 ms\n")
                 .arg(percentile(directMs, 0.5), 0, 'f', 2).arg(percentile(directMs, 0.99), 0, 'f', 2);
    out() << QStringLiteral("added           p50 %1 ms  p99 %2 ms  (of the pairwise differences)\n")
                 .arg(percentile(addedMs, 0.5), 0, 'f', 2).arg(percentile(addedMs, 0.99), 0, 'f', 2);
    out().flush();

    server.DestroyServer();
    emulatorThread.stop();
    return 0;
}

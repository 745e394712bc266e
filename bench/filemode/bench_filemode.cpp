// File mode end to end against the Datecs emulator on a pseudo-terminal: the time from an order file
// landing in "Bonuri Noi" to the first request the printer receives and to its answer file, then a
// burst of orders dropped at once, beside the rate the worker and emulator reach without the printer
// core. Prints figures only.
#include "datecsemulator.h"
#include "emulatorthread.h"
#include "printer.h"
#include "printerworker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

// One time base for the whole program, so that stamps taken in the emulator's thread and in main
// can be subtracted from each other.
QElapsedTimer clock_;

qint64 nowNs()
{
    return clock_.nsecsElapsed();
}

// Stands in for the printer's file access and notes when an answer is written and when a file is
// moved, so the bench need not poll the folders. The counters are plain integers that main reads
// in its waiting loops, so the calls must come from that same thread.
class TimedFileSystem : public PrinterFileSystem
{
public:
    bool writeFile(const QString& path, const QByteArray& content) override
    {
        bool ok = false;
        // With BENCH_PLAIN_WRITES set, the answer is written straight into its file, which gives a
        // figure to compare with the base class's way of writing.
        if (plainWrites) {
            QFile file(path);
            ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
        } else {
            ok = PrinterFileSystem::writeFile(path, content);
        }
        // Stamped after the write, so its cost is included. A failed write also counts as an
        // answer.
        lastAnswerNs = nowNs();
        ++answers;
        return ok;
    }
    bool rename(const QString& from, const QString& to) override
    {
        const bool ok = PrinterFileSystem::rename(from, to);
        // Only moves that succeeded count, because the burst is over when this number has grown by
        // its size.
        if (ok)
            ++moves;
        return ok;
    }
    bool plainWrites = qEnvironmentVariableIsSet("BENCH_PLAIN_WRITES");
    qint64 lastAnswerNs = 0;
    int answers = 0;
    int moves = 0;
};

// One sale and one payment, using the VAT id 1 and payment type 0 that main registers on the
// printer. The number in the product name tells the orders apart.
QByteArray order(int n)
{
    return QStringLiteral(R"({"type":"BF","commands":[{"type":"P","productName":"Produs %1","price":"3.25",
                          "quantity":1,"vatId":"1"},{"type":"MP","paymentType":"0"}]})")
        .arg(n)
        .toUtf8();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Serves the timers and signals of this thread while waiting. The call returns as soon as
        // nothing is pending, so the loop does not sleep and adds little to the measured times.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void drop(const QString& staging, const QString& folder, const QString& name, const QByteArray& content)
{
    const QString from = staging + QLatin1Char('/') + name;
    QFile file(from);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    file.close();
    // The order is written in full elsewhere and then renamed into the folder, so a half-written
    // file is not seen there. Both folders lie in one temporary directory, which lets the rename
    // work without copying.
    QFile::rename(from, folder + QLatin1Char('/') + name);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // The list comes by value, so the caller's order is kept, and an empty one gives 0. For 15
    // values this is index 7, the middle one.
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    QTextStream out(stdout);
    const int burst = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000;
    // Must start before the emulator, whose request handler reads the clock.
    clock_.start();

    EmulatorThread thread;
    QString slave;
    QString error;
    DatecsEmulator* emulator = DatecsEmulator::startOnPty(thread, &slave, &error);
    if (!emulator) {
        out << "emulator did not start: " << error << '\n';
        return 1;
    }
    // Written in the emulator's thread and read or reset in main, hence atomic.
    std::atomic<qint64> firstRequestNs{0};
    std::atomic<int> requests{0};
    QObject::connect(
        emulator, &DatecsEmulator::requestReceived, emulator,
        [&](const QString&, int, int) {
            // The direct connection runs this in the thread that emits the signal, so the stamp
            // holds no delay from main's event queue. fetch_add returns the old count, so only the
            // first request after a reset is stamped.
            if (requests.fetch_add(1) == 0)
                firstRequestNs = nowNs();
        },
        Qt::DirectConnection);

    QTemporaryDir dir;
    const QString staging = dir.filePath(QStringLiteral("staging"));
    QDir().mkpath(staging);
    auto files = std::make_shared<TimedFileSystem>();
    {
        // The printer lives in this block so that it is gone before the second part opens the same
        // terminal.
        Printer printer;
        printer.setFileSystem(files);
        printer.setName(QStringLiteral("Bench"));
        printer.setIndex(1);
        printer.setFiscalPrinterType(1);
        printer.setFileType(QStringLiteral("json"));
        printer.setFileExtension(QStringLiteral("json"));
        printer.vats()->addVat(new QOrvaneFiscalPrinter::Vat("19%", "1", "1", false, printer.vats()));
        printer.payMethods()->addPayMethod(
            new QOrvaneFiscalPrinter::PayMethod("Numerar", 0, "0", false, true, printer.payMethods()));
        printer.setMainDirectory(dir.path(), false);
        // The folder names follow from the main directory set just above, so the folders can only
        // be made now.
        for (const QString& f : {printer.newOrderDirectory(), printer.issueOrderDirectory(), printer.errOrderDirectory()})
            QDir().mkpath(f);
        printer.setNewOrderDirectory(printer.newOrderDirectory());
        const QOrvaneConnectionInfo::SerialConnectionInfo info{slave, 115200, 8, 0, 1, true, true};
        printer.setFiscalPrinter(PrinterWorker::GetFiscalPrinter(
            printer.name(), QOrvaneFiscalPrinter::FiscalPrinterType::DATECS, info, 48, nullptr));
        // Subtracted from the medians below, to show the delay beyond the wait that the printer is
        // set to: a median of 520 ms with a quiet time of 500 ms leaves 20 ms.
        const int quietMs = printer.timings().quietTimeMs;

        // Single orders, one at a time, each with the full quiet time.
        constexpr int Singles = 15;
        QList<double> toRequest;
        QList<double> toAnswer;
        for (int i = 0; i < Singles; ++i) {
            // The printer must be idle, or a late request of the previous order would be stamped
            // as the first one of this order.
            waitFor([&] { return !printer.hasOperationActivity(); }, 10000);
            // A zero count arms the handler for the next request.
            requests = 0;
            firstRequestNs = 0;
            const int answersBefore = files->answers;
            // Taken before drop, so writing and renaming the order file is part of both times.
            const qint64 landed = nowNs();
            drop(staging, printer.newOrderDirectory(), QStringLiteral("single%1.json").arg(i), order(i));
            // answers keeps growing over the whole program, so the wait compares it with the value
            // from before the drop.
            if (!waitFor([&] { return files->answers > answersBefore; }, 30000)) {
                out << "single order " << i << " was not answered\n";
                return 1;
            }
            if (i == 0 && qEnvironmentVariableIsSet("BENCH_SHOW_ANSWER")) {
                QFile answer(printer.answerFile());
                answer.open(QIODevice::ReadOnly);
                out << answer.readAll() << '\n';
            }
            toRequest.append((firstRequestNs - landed) / 1e6);
            toAnswer.append((files->lastAnswerNs - landed) / 1e6);
        }
        out << "single orders: " << Singles << ", quiet time " << quietMs << " ms\n";
        out << "  landing -> first printer request: median " << QString::number(median(toRequest), 'f', 1)
            << " ms (" << QString::number(median(toRequest) - quietMs, 'f', 1) << " ms beyond the quiet time)\n";
        out << "  landing -> answer file written:   median " << QString::number(median(toAnswer), 'f', 1) << " ms ("
            << QString::number(median(toAnswer) - quietMs, 'f', 1) << " ms beyond the quiet time)\n";

        // A burst dropped at once.
        waitFor([&] { return !printer.hasOperationActivity(); }, 10000);
        const int receiptsBefore = emulator->receipts().size();
        const int movesBefore = files->moves;
        const int answersBefore = files->answers;
        const qint64 start = nowNs();
        for (int i = 0; i < burst; ++i)
            drop(staging, printer.newOrderDirectory(), QStringLiteral("burst%1.json").arg(i, 4, 10, QLatin1Char('0')),
                 order(i));
        const qint64 dropped = nowNs();
        // The burst ends when as many files have been moved as were dropped. The limit grows with
        // it, one second for each order.
        if (!waitFor([&] { return files->moves - movesBefore >= burst; }, burst * 1000)) {
            out << "burst: only " << files->moves - movesBefore << " of " << burst << " archived\n";
            return 1;
        }
        const double seconds = (nowNs() - start) / 1e9;
        // The emulator still holds the receipts of the single orders, so only the growth since the
        // burst began counts.
        const int printed = emulator->receipts().size() - receiptsBefore;
        // The 15 single orders lie in the same folder and are taken off.
        const int archived = QDir(printer.issueOrderDirectory()).entryList(QDir::Files).size() - Singles;
        out << "burst of " << burst << " orders (dropping took " << QString::number((dropped - start) / 1e6, 'f', 0)
            << " ms):\n";
        out << "  printed " << printed << ", answered " << files->answers - answersBefore << ", archived " << archived
            << ", left in Bonuri Noi " << QDir(printer.newOrderDirectory()).entryList(QDir::Files).size() << '\n';
        out << "  " << QString::number(burst / seconds, 'f', 1) << " orders/s (" << QString::number(seconds, 'f', 2)
            << " s)\n";
    }
    // Carries out pending deleteLater calls now. No event loop runs between the two blocks, so an
    // object waiting for deletion could otherwise still hold the terminal.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The same receipts straight through the worker: the rate of the worker, driver and emulator alone.
    {
        std::unique_ptr<PrinterWorker> worker(PrinterWorker::GetFiscalPrinter(
            QStringLiteral("Bench"), QOrvaneFiscalPrinter::FiscalPrinterType::DATECS,
            QOrvaneConnectionInfo::SerialConnectionInfo{slave, 115200, 8, 0, 1, true, true}, 48, nullptr));
        int done = 0;
        // Counts status jobs and receipts alike, whatever their result, so one order adds two.
        QObject::connect(worker.get(), &PrinterWorker::printDone, [&](auto, auto, auto) { ++done; });
        constexpr int Direct = 200;
        const auto sendReceipt = [&](int i) {
            OrderRequest::FiscalReceipt receipt;
            receipt.bill.userId = 1;
            receipt.bill.userPassword = 1;
            FiscalItem& p = receipt.addProduct();
            p.productName = QStringLiteral("Produs %1").arg(i);
            p.vatId = QStringLiteral("1");
            p.price = dec::fromString("3.25");
            p.quantity = dec::decimal<10>(1);
            p.departmentId = 1;
            p.measuringUnit = QStringLiteral("BUC");
            receipt.addPayment();
            worker->PrintFiscalBill(&receipt.bill, 2 * i + 2);
        };
        qint64 start = nowNs();
        for (int i = 0; i < Direct; ++i) {
            // Order i uses the numbers 2i + 1 for its status and 2i + 2 for its receipt: 1 and 2
            // for the first order, 3 and 4 for the second.
            worker->status(false, 2 * i + 1);
            sendReceipt(i);
        }
        // 200 orders are complete at 400 finished jobs.
        waitFor([&] { return done >= 2 * Direct; }, 600000);
        double seconds = (nowNs() - start) / 1e9;
        out << "worker and emulator alone, " << Direct << " orders (status + receipt):\n";
        out << "  queued back to back:        " << QString::number(Direct / seconds, 'f', 1) << " orders/s\n";
        // Reset after the first pass has been waited for, so that its signals do not count in the
        // second.
        done = 0;
        start = nowNs();
        for (int i = 0; i < Direct; ++i) {
            worker->status(false, 2 * i + 1);
            // Nothing else is queued in this pass: for i = 3 the status is done at 7 and the
            // receipt at 8.
            waitFor([&] { return done >= 2 * i + 1; }, 10000);
            sendReceipt(i);
            waitFor([&] { return done >= 2 * i + 2; }, 10000);
        }
        seconds = (nowNs() - start) / 1e9;
        out << "  each step after the last:   " << QString::number(Direct / seconds, 'f', 1) << " orders/s\n";
    }
    // The worker ended with its block, so it no longer uses the terminal when the emulator's
    // thread stops.
    thread.stop();
    return 0;
}

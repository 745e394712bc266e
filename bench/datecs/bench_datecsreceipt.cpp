// Time the driver takes per command of a 10-line fiscal receipt against the Datecs emulator on a
// pseudo-terminal, beside the time the same bytes need on a 115200 baud line. Prints figures only.
#include "datecs.h"
#include "datecsemulator.h"
#include "emulatorthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

using namespace QOrvaneFiscalPrinter;

namespace {

constexpr int Receipts = 30;
constexpr int Lines = 10;
constexpr double BitsPerByte = 10.0; // start, 8 data, stop
constexpr double Baud = 115200.0;

// Gives 13 commands: one to open, ten sales, the payment and one to close.
QList<Datecs::CommandEntry> receipt()
{
    QList<Datecs::CommandEntry> commands{
        Datecs::CommandEntry{{Datecs::OPEN_FISCAL_RECEIPT, QStringLiteral("1\t0001\t1\t\t\t")}}};
    for (int i = 1; i <= Lines; ++i) {
        commands.append(Datecs::CommandEntry{
            {Datecs::REGISTER_SALE, QStringLiteral("Produs de test %1\t1\t3.25\t1.000\t0\t\t1\tBUC\t").arg(i)}});
    }
    // Ten lines at 3.25 make 32.50, so the payment equals the sum of the sales.
    commands.append(Datecs::CommandEntry{{Datecs::PAYMENT_TOTAL, QStringLiteral("0\t%1\t").arg(Lines * 3.25, 0, 'f', 2)}});
    commands.append(Datecs::CommandEntry{{Datecs::CLOSE_FISCAL_RECEIPT, QString()}});
    return commands;
}

} // namespace

int main(int argc, char** argv)
{
    // Frame bytes are counted from the trace, which shows every frame only under the dump switch.
    qputenv("ORVANE_FISCAL_FRAME_DUMP", "1");
    QCoreApplication app(argc, argv);
    // Test mode moves the standard paths to separate folders, so files kept there do not mix with
    // the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    QTextStream out(stdout);

    EmulatorThread thread;
    QString slave;
    QString error;
    if (!DatecsEmulator::startOnPty(thread, &slave, &error)) {
        out << "emulator did not start: " << error << '\n';
        return 1;
    }
    QObject owner;
    // owner is the parent and deletes the driver when main returns early. The normal path deletes
    // it by hand, while the emulator still runs.
    auto* driver = new Datecs(QStringLiteral("Bench"),
                              QOrvaneConnectionInfo::SerialConnectionInfo{slave, 115200, 8, 0, 1, false, false}, 48,
                              &owner);
    driver->m_protocolTracing = true;
    qint64 wireBytes = 0;
    QObject::connect(driver, &Datecs::protocolTrace, [&](const QVariantMap& e) {
        const QString action = e.value(QStringLiteral("action")).toString();
        // Requests and replies both count. The frame is traced as hex with two characters per
        // byte, so 40 characters add 20 bytes.
        if (action == QLatin1String("datecs.frame.tx") || action == QLatin1String("datecs.frame.rx"))
            wireBytes += e.value(QStringLiteral("frame_hex")).toString().size() / 2;
    });

    QList<double> perCommandMs;
    QList<double> ratios;
    int commandsPerReceipt = 0;
    // 31 rounds give 30 figures, because round 0 runs in full but is not recorded.
    for (int n = 0; n < Receipts + 1; ++n) {
        driver->m_status.reset();
        driver->m_commands = receipt();
        commandsPerReceipt = driver->m_commands.size();
        // Cleared for each receipt, so that the bytes and the elapsed time belong to the same
        // round.
        wireBytes = 0;
        QEventLoop loop;
        bool failed = false;
        // The lambda refers to locals of this round, so the connection is made anew each time and
        // cut before they go out of scope.
        const auto c = QObject::connect(driver, &Datecs::printCompleted, &loop, [&](FPCommunicationStatus s, QString, int) {
            failed = s.hasErrors;
            loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        // print is started from inside the loop. Called directly, it could finish before exec, the
        // quit would have no effect and the loop would not end.
        QTimer::singleShot(0, driver, [driver] { driver->print(); });
        loop.exec();
        const double elapsedMs = clock.nsecsElapsed() / 1e6;
        QObject::disconnect(c);
        if (failed) {
            out << "receipt " << n << " failed: " << driver->m_status.errors.join(QStringLiteral("; ")) << '\n';
            return 1;
        }
        if (n == 0)
            continue; // opens the port
        // 1152 bytes are 11520 bits, which take 100 ms at this rate.
        const double wireMs = wireBytes * BitsPerByte / Baud * 1000.0;
        // The time of the whole receipt is shared out evenly: 26 ms over 13 commands gives 2 ms
        // each.
        perCommandMs.append(elapsedMs / commandsPerReceipt);
        // Below 1, driver and emulator together took less time than the line itself would need for
        // these bytes.
        ratios.append(elapsedMs / wireMs);
        if (n == 1)
            out << "bytes on the wire per receipt: " << wireBytes << ", at 115200 baud "
                << QString::number(wireMs, 'f', 2) << " ms\n";
    }
    std::sort(perCommandMs.begin(), perCommandMs.end());
    std::sort(ratios.begin(), ratios.end());
    // Expects a sorted, non-empty list. With 30 values it takes index 15, the upper of the two in
    // the middle.
    auto median = [](const QList<double>& v) { return v.at(v.size() / 2); };
    out << "receipts: " << Receipts << ", commands each: " << commandsPerReceipt << '\n';
    out << "driver time per command (pty, ms): median " << QString::number(median(perCommandMs), 'f', 3) << ", min "
        << QString::number(perCommandMs.first(), 'f', 3) << ", max " << QString::number(perCommandMs.last(), 'f', 3)
        << '\n';
    out << "ratio of driver time to 115200-baud wire time: median " << QString::number(median(ratios), 'f', 2)
        << ", min " << QString::number(ratios.first(), 'f', 2) << ", max " << QString::number(ratios.last(), 'f', 2)
        << '\n';
    delete driver;
    thread.stop();
    return 0;
}

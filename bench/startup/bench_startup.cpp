// Start-up of the real program with 10 printers on emulated Datecs devices: time until the main window
// is shown and every printer has answered its first status reading, then resident memory and CPU while
// the program sits idle and polls.
// Usage: bench_startup [printers=10] [idle-seconds=30]
#include "datecsemulator.h"
#include "emulatorthread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUuid>

#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// Runs the built program as a child process against emulated devices and watches it from outside.
// main() starts an emulator per printer, writes a throwaway configuration holding their ports,
// launches the program and polls its output and the emulators' command counters until both
// start-up marks are reached. If the program is still running, the counters and two files under
// /proc then give the idle figures. The devices must be up before the configuration is written,
// since it needs their ports, and stay up until the program has ended.
struct Device
{
    // A thread for each device lets printers asked at the same moment be served side by side, and
    // keeps the bench's own blocking waits from holding them up.
    std::unique_ptr<EmulatorThread> thread;
    DatecsEmulator *emulator = nullptr;
    quint16 port = 0;
};

// A running total over two command names; the idle phase takes it twice and uses the difference.
int statusReadings(const Device &device)
{
    return device.emulator->executionCount(QStringLiteral("READ_STATUS"))
           + device.emulator->executionCount(QStringLiteral("GET_STATUS"));
}

// True once the device has executed any command at all, not just a status reading.
bool answered(const Device &device)
{
    const QHash<QString, int> counts = device.emulator->executionCounts();
    for (int n : counts)
        if (n > 0)
            return true;
    return false;
}

// User plus system time in clock ticks since the process began, or -1 if it can't be read. It
// becomes a load figure as a difference between two moments.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may itself hold spaces or brackets, so the split starts after the last
    // closing one. The 2 steps over that bracket and the space: in "42 (my app) S 1" the first
    // piece is "S", field 3 of the line, which puts field 14 at index 11.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the command name.
    return fields.size() > 13 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

// Looks for a line such as "VmRSS: 51200 kB": cutting six characters and trimming leaves "51200
// kB", and its first word gives 51200, which main() prints as 50 MiB.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The probe closes on return, which releases the port for the program to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One entry of the printer list in the configuration. The port sends each printer to its own
// emulator, and the index is also part of the name: 3 becomes "Casa 3". VAT and payment entries
// are the same for every printer.
QJsonObject printerRecord(int index, quint16 port)
{
    return {{QStringLiteral("index"), index},
            {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), QStringLiteral("Casa %1").arg(index)},
            {QStringLiteral("fiscalPrinterType"), 1},
            {QStringLiteral("connectionType"), 2},
            {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("port"), int(port)},
            {QStringLiteral("useImplicitPaymentMethod"), true},
            {QStringLiteral("vats"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("A")},
                                                            {QStringLiteral("index"), QStringLiteral("1")},
                                                            {QStringLiteral("value"), QStringLiteral("19")},
                                                            {QStringLiteral("disabled"), false}}}},
            {QStringLiteral("payMethods"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Numerar")},
                                                                  {QStringLiteral("index"), 0},
                                                                  {QStringLiteral("value"), QStringLiteral("cash")},
                                                                  {QStringLiteral("interzis"), false},
                                                                  {QStringLiteral("implicitPaymentMethod"), true}}}}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    // Zero, a negative number, or text that toInt() reads as 0 becomes 1, so there is at least one
    // device to wait for.
    const int count = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 10;
    const int idleSeconds = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 30;

    // Sized once and not grown later: startOnTcp() is given the address of an element's port, and
    // growing would move the elements.
    std::vector<Device> devices(count);
    QJsonArray records;
    for (int i = 0; i < count; ++i) {
        devices[i].thread = std::make_unique<EmulatorThread>();
        QString error;
        devices[i].emulator = DatecsEmulator::startOnTcp(*devices[i].thread, &devices[i].port, 0, &error);
        if (!devices[i].emulator) {
            out << "emulator " << i + 1 << ": " << error << Qt::endl;
            return 1;
        }
        records.append(printerRecord(i + 1, devices[i].port));
    }

    // HOME and the XDG directories are pointed in here, so the program finds this configuration
    // and not the user's.
    QTemporaryDir home;
    const QDir root(home.path());
    root.mkpath(QStringLiteral(".config/Tallomer"));
    root.mkpath(QStringLiteral("run"));
    // The XDG rules ask for a runtime directory that its owner alone can access, and Qt checks the
    // mode.
    QFile::setPermissions(root.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        // QSettings writes its file when destroyed at the latest; the block makes that happen
        // before the program starts.
        QSettings ini(root.filePath(QStringLiteral(".config/Tallomer/Tallomer.config.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("App/CommunicationType"), QStringLiteral("server"));
        ini.setValue(QStringLiteral("App/HttpPort"), freePort());
        // The whole printer list travels as JSON text inside a single ini value.
        ini.setValue(QStringLiteral("App/Printers"), QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact)));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    // The process id makes the value differ between benches running at the same time.
    env.insert(QStringLiteral("TALLOMER_INSTANCE_ID"), QStringLiteral("tallomer-bench-%1").arg(::getpid()));
    // Without an X display, Qt's offscreen platform still lets the window be created and shown.
    if (!env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Matters in an AddressSanitizer build, where it turns off the leak check at exit.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    QProcess program;
    program.setProcessEnvironment(env);
    // With one stream the start-up mark is found whether it is written to stdout or stderr.
    program.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    // Started before the process is, so creating it and loading the binary count as start-up time.
    clock.start();
    program.start(QStringLiteral(TALLOMER_BINARY), QStringList());
    if (!program.waitForStarted()) {
        out << "Tallomer did not start" << Qt::endl;
        return 1;
    }

    QByteArray output;
    qint64 windowShownMs = -1;
    qint64 allAnsweredMs = -1;
    std::vector<qint64> firstAnswer(count, -1);
    QDeadlineTimer deadline(60000);
    // Ends when both marks are known, when the program exits, or after 60 s. The 5 ms read wait
    // sets roughly how finely the moments are resolved.
    while (!deadline.hasExpired() && program.state() == QProcess::Running && (windowShownMs < 0 || allAnsweredMs < 0)) {
        program.waitForReadyRead(5);
        output += program.readAll();
        // Searches everything read so far, because the mark can be split between two reads.
        if (windowShownMs < 0 && output.contains("[STARTUP] main window shown"))
            windowShownMs = clock.elapsed();
        int done = 0;
        for (int i = 0; i < count; ++i) {
            // A device keeps the time at which its first command was noticed. done gains 1 for
            // each device that has one, so with 10 printers the mark is set when the tenth
            // answers.
            if (firstAnswer[i] < 0 && answered(devices[i]))
                firstAnswer[i] = clock.elapsed();
            done += firstAnswer[i] >= 0;
        }
        if (allAnsweredMs < 0 && done == count)
            allAnsweredMs = clock.elapsed();
    }

    out << "printers: " << count << " Datecs on 127.0.0.1 (emulated)" << Qt::endl;
    out << "window shown after: " << (windowShownMs < 0 ? QStringLiteral("never") : QString::number(windowShownMs) + QStringLiteral(" ms")) << Qt::endl;
    int answeredCount = 0;
    for (qint64 t : firstAnswer)
        answeredCount += t >= 0;
    out << "every printer answered its first status request after: "
        << (allAnsweredMs < 0 ? QStringLiteral("not reached (%1 of %2 printers were asked)").arg(answeredCount).arg(count)
                              : QString::number(allAnsweredMs) + QStringLiteral(" ms"))
        << Qt::endl;

    if (program.state() == QProcess::Running) {
        // Keeps work that trails the start-up out of the idle figures.
        QThread::sleep(3);
        const qint64 pid = program.processId();
        int pollsBefore = 0;
        for (const Device &device : devices)
            pollsBefore += statusReadings(device);
        const qint64 ticksBefore = cpuTicks(pid);
        QElapsedTimer idle;
        idle.start();
        // Reading goes on because a full pipe would block the program at its next write and
        // falsify the load. Output ends a wait early, so the loop tests the clock and not the
        // number of passes.
        while (idle.elapsed() < idleSeconds * 1000) {
            program.waitForReadyRead(200);
            output += program.readAll();
        }
        const qint64 ticks = cpuTicks(pid) - ticksBefore;
        int pollsAfter = 0;
        for (const Device &device : devices)
            pollsAfter += statusReadings(device);
        // Ticks divided by ticks per second give CPU seconds, set against the time really elapsed,
        // which can run a little past idleSeconds. At 100 ticks per second, 45 ticks over 30 s are
        // 0.45 s, or 1.5 %. Several busy threads can bring it above 100 %.
        const double cpuPercent = 100.0 * double(ticks) / double(::sysconf(_SC_CLK_TCK)) / (idle.elapsed() / 1000.0);
        out << "resident memory when idle: " << residentKiB(pid) / 1024.0 << " MiB" << Qt::endl;
        out << "CPU while idle and polling: " << QString::number(cpuPercent, 'f', 2) << " % of one core over "
            << idleSeconds << " s (" << pollsAfter - pollsBefore << " status readings)" << Qt::endl;
        // Ends the program without its own shutdown, and waits for that before the emulators stop.
        program.kill();
        program.waitForFinished();
    } else {
        out << "Tallomer ended early with code " << program.exitCode() << ":\n" << output << Qt::endl;
    }
    for (Device &device : devices)
        device.thread->stop();
    return 0;
}

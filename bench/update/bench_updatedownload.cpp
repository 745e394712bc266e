// How long the local HTTP API keeps a billing client waiting while an update package of some hundred
// MiB finishes downloading and is checked once more before the hand-over. A thread of its own asks
// /state over and over while the service, the HTTP server and the package's download share the
// program's thread, as they do in the program; a second thread serves the package from memory.
// Prints figures only.
//
//   bench_updatedownload [MiB]   (256 unless told)
#include "apppaths.h"
#include "benchwait.h"
#include "printer.h"
#include "printerlist.h"
#include "server.h"
#include "settings.h"
#include "updateservice.h"
#include "usbmodel.h"
#include "validation.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Plays a complete update inside one process and notes how long other requests wait meanwhile.
// PackageServer offers a manifest and a generated package; main() takes UpdateService, joined to
// the HTTP server through Host, from check to download to hand-over. StateProber stamps its
// answers with the clock that main() also reads at the borders of the phases, and slowest() picks
// the samples of one phase by those times. Work that blocks the main thread shows up as a long
// answer, which is why the prober has its own thread and plain sockets. Both helper threads must
// be stopped before main() returns.
const QByteArray kToken = QByteArrayLiteral("bench-token-0123456789abcdef");

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Serves GET requests from memory on a thread of its own, so that serving does not load the
// program's thread that is measured.
class PackageServer : public QThread
{
public:
    // Keyed by request path. main() fills it after the thread has started, as the manifest needs
    // the port, but before the first request is made. No lock guards it, so it must not change
    // once requests arrive.
    QHash<QByteArray, QByteArray> bodies;
    // Written before m_ready is set, so it may be read from another thread once ready() has
    // returned true.
    quint16 port = 0;

    // The server is created in here so that it and its sockets belong to this thread. The
    // PackageServer object itself belongs to the thread that made it, hence the sockets, not this,
    // are the context of the connections below.
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        m_ready.store(true);
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // Collects the request of one connection and lives as long as its socket, which
                // deletes itself after disconnecting.
                auto *buffer = new QByteArray;
                QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // A request can arrive in pieces; nothing is answered before the blank line
                    // that ends its header.
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // In "GET /stable.json HTTP/1.1" the second word is the path. The buffer is
                    // emptied afterwards so that the next request on the connection starts afresh.
                    const QByteArray path = buffer->split(' ').value(1);
                    buffer->clear();
                    // Shares the stored bytes instead of copying the package; an unknown path
                    // gives an empty body of length 0.
                    const QByteArray body = bodies.value(path);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n");
                    // Piece by piece as the socket drains, not copied whole into its buffer.
                    auto sent = std::make_shared<qsizetype>(0);
                    // Holds its own reference to the body and a shared offset, so both outlive
                    // this handler and every call carries on where the last one stopped.
                    auto more = [socket, body, sent] {
                        // Tops the socket up to about 4 MiB in pieces of at most 1 MiB. The last
                        // piece is what remains: a body of 2.5 MiB goes out as 1, 1 and 0.5 MiB.
                        while (*sent < body.size() && socket->bytesToWrite() < 4 * 1024 * 1024) {
                            const qsizetype piece = qMin<qsizetype>(1024 * 1024, body.size() - *sent);
                            socket->write(body.constData() + *sent, piece);
                            *sent += piece;
                        }
                    };
                    // Stays connected for the life of the socket. Once its body is out, the offset
                    // equals the size and further calls write nothing.
                    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
                    more();
                });
            }
        });
        // Serves until quit() is called; the local server is then destroyed on the thread it
        // belongs to.
        exec();
    }
    bool ready() const { return m_ready.load(); }

private:
    std::atomic<bool> m_ready{false};
};

// The service's view of the program. Printers count as idle, so they give no reason to put the
// update off, while maintenance mode goes through to the real server and can affect what /state
// answers.
class Host : public UpdateHost
{
public:
    explicit Host(Server *server) : m_server(server) {}
    bool printersBusy() const override { return false; }
    void setMaintenanceMode(bool enabled, const QString &message) override { m_server->setMaintenanceMode(enabled, message); }
    // Left empty so that the bench outlives the hand-over and can still print its figures.
    void closeApplication() override {}

private:
    // Not owned; the server must outlive the host, which the order of declaration in main()
    // ensures.
    Server *m_server;
};

// Asks /state on one kept-alive connection, again and again, and notes when each answer came and how
// long it took.
class StateProber
{
public:
    struct Sample
    {
        // When the answer was complete, on the clock shared with main(). Subtracting ms gives the
        // moment of asking, as slowest() does.
        qint64 atMs;
        double ms;
    };

    // The clock must already run and must not be restarted or destroyed before stop(), as the
    // thread reads it through the pointer.
    void start(quint16 port, const QElapsedTimer *clock)
    {
        m_thread = std::thread([this, port, clock] { run(port, clock); });
    }
    // The server it asks lives on the calling thread: that thread's events go on until the prober is done.
    void stop()
    {
        // Joining straight away could hang: the prober may be blocked in recv() for an answer that
        // this very thread has to produce.
        m_stop = true;
        while (!m_done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_thread.join();
    }
    // Returns a copy made under the lock, so it can be called while the prober is still adding
    // samples.
    std::vector<Sample> samples() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples;
    }

private:
    void run(quint16 port, const QElapsedTimer *clock)
    {
        const QByteArray body = "{\"printerName\":\"Casa 1\"}";
        const QByteArray request = "POST /state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken
                                   + "\r\nContent-Type: application/json\r\nContent-Length: "
                                   + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        // -1 stands for no connection. Every failure below closes the socket and returns to this
        // value, so the next round connects again.
        int fd = -1;
        while (!m_stop) {
            if (fd < 0) {
                fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(port);
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
                    ::close(fd);
                    fd = -1;
                    // Keeps refused connections from turning the loop into a busy one.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
            }
            // Taken after connecting, so setting up a connection is not part of the measured time.
            const qint64 sentAt = clock->nsecsElapsed();
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE would end the process. A partial send is treated as a failure too.
            if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
                ::close(fd);
                fd = -1;
                continue;
            }
            QByteArray answer;
            char buffer[4096];
            bool whole = false;
            // recv() blocks without a timeout, so a stalled server yields one long sample, not a
            // gap. 0 or less means closed or failed and leaves whole false.
            while (!whole) {
                const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                answer.append(buffer, got);
                const qsizetype end = answer.indexOf("\r\n\r\n");
                const qsizetype at = answer.toLower().indexOf("content-length:");
                // The length is read once the header is complete. If it ends at offset 120 and
                // announces 30 bytes, the answer is whole at 154.
                if (end >= 0 && at >= 0) {
                    const qint64 length = answer.mid(at + 15, answer.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                    whole = answer.size() >= end + 4 + length;
                }
            }
            // An exchange that broke off leaves no sample, and its connection is not used again.
            if (!whole) {
                ::close(fd);
                fd = -1;
                continue;
            }
            const qint64 doneAt = clock->nsecsElapsed();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Nanoseconds become whole milliseconds for the moment and fractional ones for the
                // duration: sent at 1,230,500,000 and done at 1,234,000,000 gives 1234 and 3.5.
                m_samples.push_back(Sample{doneAt / 1000000, (doneAt - sentAt) / 1e6});
            }
            // Leaves the server idle time between questions, so the prober samples the delay
            // without saturating the thread it measures.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (fd >= 0)
            ::close(fd);
        // Set last, as stop() ends its event loop on it and then joins.
        m_done = true;
    }

    // Empty until start(), by which time the members declared after it exist. Destroying it
    // unjoined would terminate the program, so stop() has to follow start() on every path.
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    // Mutable because the const samples() has to lock it.
    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples;
};

// The slowest answer between two moments, and how many answers came then.
QPair<double, int> slowest(const std::vector<StateProber::Sample> &samples, qint64 fromMs, qint64 toMs)
{
    // A phase without answers gives 0 and a count of 0. For a window of 1000 to 2000, an answer at
    // 2500 that took 700 ms was asked at 1800 and counts; one that took 300 ms was asked at 2200
    // and does not.
    double worst = 0;
    int count = 0;
    for (const StateProber::Sample &sample : samples) {
        // An answer that came after the window but was asked within it waited through it.
        if (sample.atMs - qint64(sample.ms) > toMs || sample.atMs < fromMs)
            continue;
        worst = std::max(worst, sample.ms);
        ++count;
    }
    return {worst, count};
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Set before the application and its paths are used, so configuration and data land in the
    // temporary directory.
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
    qputenv("TALLOMER_HTTP_TOKEN", kToken);
    QCoreApplication app(argc, argv);
    // Lower than the version in the manifest, so that the service has an update to offer.
    QCoreApplication::setApplicationVersion(QStringLiteral("3.5"));
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtCriticalMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    const qint64 mib = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 256;

    QByteArray package(mib * 1024 * 1024, Qt::Uninitialized);
    // Gives each byte a fixed, varied value: index 1 gives 7919 >> 3 = 989, whose low byte is 221.
    // The 64-bit index matters, since the product passes 32 bits long before the end of the
    // package.
    for (qsizetype i = 0; i < package.size(); ++i)
        package[i] = char((i * 7919) >> 3);
    PackageServer packages;
    packages.start();
    // The port goes into the package address and the settings, so nothing below can be built
    // before it is known.
    while (!packages.ready())
        QThread::msleep(5);
    const QString packageUrl = QStringLiteral("http://127.0.0.1:%1/Tallomer-3.6.zip").arg(packages.port);
    // Hash and size are computed from the bytes that are served, and the target comes from the
    // service itself, so the manifest matches both package and platform.
    const QJsonObject manifest{{QStringLiteral("product"), QStringLiteral("Tallomer")},
                               {QStringLiteral("version"), QStringLiteral("3.6")},
                               {QStringLiteral("packageType"), QStringLiteral("files")},
                               {QStringLiteral("downloadUrl"), packageUrl},
                               {QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex())},
                               {QStringLiteral("target"), UpdateService::expectedUpdateTarget()},
                               {QStringLiteral("size"), double(package.size())}};
    packages.bodies.insert("/stable.json", QJsonDocument(manifest).toJson(QJsonDocument::Compact));
    packages.bodies.insert("/Tallomer-3.6.zip", package);

    QDir().mkpath(QFileInfo(AppPaths::configFilePath()).absolutePath());
    {
        // The block destroys QSettings, and so writes the file, before Settings is given its path.
        QSettings ini(AppPaths::configFilePath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Update/ManifestUrl"), QStringLiteral("http://127.0.0.1:%1/stable.json").arg(packages.port));
    }
    Settings::GetInstance(QString(), AppPaths::configFilePath());
    Validation::GetInstance();

    Printers printers;
    // Has a name but no worker attached; the name is the one the prober sends.
    auto *printer = new Printer(&printers);
    printer->setName(QStringLiteral("Casa 1"));
    printers.printers << printer;
    Server server;
    server.SetPrintersManagerReference(&printers);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    server.CreateServer(port);

    QTemporaryDir appDir;
    // A temporary directory plays the program's folder, so the hand-over is pointed away from a
    // real installation.
    UpdateService::Installation installation;
    installation.applicationDir = appDir.path();
    installation.applicationPath = appDir.filePath(QStringLiteral("Tallomer"));
    installation.processId = QCoreApplication::applicationPid();
    installation.updateBaseUrl = QStringLiteral("https://updates.tallomer.invalid/updates");
    {
        QFile updater(appDir.filePath(QStringLiteral("TallomerUpdater")));
        updater.open(QIODevice::WriteOnly);
        updater.write("#!/bin/sh\nexit 0\n");
        updater.close();
        updater.setPermissions(updater.permissions() | QFile::ExeOwner);
    }
    Host host(&server);
    UpdateService::Timing timing;
    UpdateService service(&host, timing, installation);

    QElapsedTimer clock;
    clock.start();
    StateProber prober;
    // Probing starts ahead of the update, so the samples also cover quiet time and the median
    // reflects ordinary answers.
    prober.start(port, &clock);

    service.checkForUpdates(true);
    if (!waitUntil([&] { return service.state() == QLatin1String("available"); }, 30000)) {
        out() << "no update was offered: " << service.state() << " " << service.statusMessage() << "\n";
        // Both threads have to end on this path as well: destroying a joinable std::thread or a
        // running QThread aborts the program.
        prober.stop();
        packages.quit();
        packages.wait();
        return 1;
    }
    const qint64 downloadFrom = clock.elapsed();
    service.downloadUpdate();
    if (!waitUntil([&] { return service.state() != QLatin1String("downloading"); }, 600000))
        out() << "the download did not end; progress " << service.downloadProgress() << "\n";
    const qint64 downloadTo = clock.elapsed();
    // Kept now, because installUpdate() moves the service on to another state.
    const QString downloaded = service.state();
    QElapsedTimer pause;
    pause.start();
    // The download window reaches 100 ms past its end; a gap of over 300 ms keeps it from
    // overlapping the window of the check.
    waitUntil([&] { return pause.elapsed() > 300; }, 1000);
    const qint64 installFrom = clock.elapsed();
    service.installUpdate();
    waitUntil([&] { return service.state() == QLatin1String("installing") || service.state() == QLatin1String("error"); },
              600000);
    const qint64 installTo = clock.elapsed();
    pause.restart();
    // Gives answers due within 100 ms after the check time to arrive before probing stops.
    waitUntil([&] { return pause.elapsed() > 200; }, 1000);
    prober.stop();
    packages.quit();
    packages.wait();

    const std::vector<StateProber::Sample> samples = prober.samples();
    std::vector<double> all;
    for (const StateProber::Sample &sample : samples)
        all.push_back(sample.ms);
    std::sort(all.begin(), all.end());
    // A download ending at 9000 is judged from 7000 to 9100; the extra 100 ms catch requests made
    // just after the state changed.
    const auto [endWorst, endCount] = slowest(samples, downloadTo - 2000, downloadTo + 100);
    const auto [checkWorst, checkCount] = slowest(samples, installFrom, installTo + 100);
    out() << "== update package of " << mib << " MiB: download " << (downloadTo - downloadFrom) << " ms, ended "
          << downloaded << "; check before the hand-over " << (installTo - installFrom) << " ms, ended "
          << service.state() << "\n";
    // The middle of the sorted durations; for an even number it is the upper of the two, index 2
    // of 4.
    out() << "/state answers: " << all.size() << ", median " << (all.empty() ? 0 : all[all.size() / 2]) << " ms\n";
    out() << "slowest /state answer in the last 2 s of the download and its end: " << endWorst << " ms (" << endCount
          << " answers)\n";
    out() << "slowest /state answer during the check before the hand-over: " << checkWorst << " ms (" << checkCount
          << " answers)\n";
    out().flush();
    return 0;
}

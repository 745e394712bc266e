// libFuzzer target for the HTTP server's request checks, driven over a real loopback socket: the head
// check that refuses a declared oversized body, the token, the JSON body and the printer name. The first
// input byte picks how the request is framed; the rest is the body, or the whole raw request.
// Traps when a request the harness framed completely gets no answer, or an answer that breaks the
// order of the checks.
#include "printerlist.h"
#include "server.h"
#include "settings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstddef>
#include <cstdint>

namespace {

const QByteArray kToken = QByteArrayLiteral("fuzz-token-0123456789abcdef");

struct Harness
{
    QCoreApplication *app = nullptr;
    QTemporaryDir *dir = nullptr;
    Printers *printers = nullptr;
    Server *server = nullptr;
    quint16 port = 0;
};

Harness g;

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

int statusOf(const QByteArray &answer)
{
    if (!answer.startsWith("HTTP/1.1 ") || answer.size() < 12)
        return -1;
    bool ok = false;
    const int status = answer.mid(9, 3).toInt(&ok);
    return ok ? status : -1;
}

// Sends the bytes and reads until the server has sent a whole answer or closed; false on the guard.
bool exchange(const QByteArray &request, bool expectAnswer, QByteArray *answer)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, g.port);
    if (!socket.waitForConnected(2000))
        __builtin_trap();
    socket.write(request);
    if (!expectAnswer) {
        // Let the server see the bytes, then go away in the middle of whatever it was reading.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        socket.abort();
        QCoreApplication::processEvents();
        return true;
    }
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] { timedOut = true; loop.quit(); });
    auto complete = [&] {
        const qsizetype headEnd = answer->indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QByteArray head = answer->left(headEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        if (at < 0)
            return false;
        const qsizetype end = head.indexOf('\r', at);
        const qint64 length = head.mid(at + 15, end < 0 ? -1 : end - at - 15).trimmed().toLongLong();
        return answer->size() >= headEnd + 4 + length;
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        answer->append(socket.readAll());
        if (complete())
            loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    guard.start(3000);
    loop.exec();
    answer->append(socket.readAll());
    socket.abort();
    QCoreApplication::processEvents();
    return !timedOut;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TALLOMER_HTTP_TOKEN", kToken);
    qunsetenv("TALLOMER_HTTP_BIND_ADDRESS");
    g.app = new QCoreApplication(*argc, *argv);
    g.dir = new QTemporaryDir;
    qputenv("HOME", g.dir->path().toUtf8());
    Settings::GetInstance(QString(), g.dir->filePath(QStringLiteral("cfg/Tallomer.config.ini")));
    g.printers = new Printers;
    g.server = new Server;
    g.server->SetPrintersManagerReference(g.printers);
    g.port = freePort();
    g.server->CreateServer(g.port);
    check(g.server->isListening());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size == 0)
        return 0;
    const uchar mode = bytes[0];
    const QByteArray rest(reinterpret_cast<const char *>(bytes + 1), qsizetype(size - 1));

    if ((mode & 0x07) == 7) {
        // Raw bytes, possibly half a request, from a client that then disconnects.
        QByteArray answer;
        exchange(rest, false, &answer);
        check(g.server->isListening());
        return 0;
    }

    static const QByteArray paths[] = {"/status", "/state", "/print", "/nowhere"};
    const QByteArray path = paths[(mode >> 3) & 0x03];
    const int tokenMode = (mode >> 5) & 0x03;
    const bool oversized = (mode & 0x07) == 6;
    QByteArray request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    switch (tokenMode) {
    case 0: request += "Authorization: Bearer " + kToken + "\r\n"; break;
    case 1: request += "X-Tallomer-Token: " + kToken + "\r\n"; break;
    case 2: request += "Authorization: Bearer " + kToken.left(kToken.size() - 1) + "x\r\n"; break;
    default: break;
    }
    const QByteArray declared = oversized ? QByteArray::number(Server::MaxBodyBytes + 1 + rest.size())
                                          : QByteArray::number(rest.size());
    request += "Content-Length: " + declared + "\r\nConnection: close\r\n\r\n";
    if (!oversized)
        request += rest;

    QByteArray answer;
    check(exchange(request, true, &answer));
    const int status = statusOf(answer);
    // The declared size is judged from the head, before the route.
    if (oversized) {
        check(status == 413);
    } else if (path == "/nowhere") {
        check(status == 404);
    } else if (tokenMode >= 2) {
        check(status == 401);
    } else {
        // Right token, whole body: the body decides, never the framing. No printer is configured, so a
        // well-formed order can only end as not found.
        check(status == 400 || status == 404);
        check(answer.contains("\"code\""));
    }
    check(g.server->pendingRequestCount() == 0);
    return 0;
}

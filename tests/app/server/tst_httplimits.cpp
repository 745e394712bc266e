#include "serverfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

namespace {

const QByteArray kState = "{\"printerName\":\"Casa 1\"}";
const QByteArray kReceipt = R"({"printerName":"Casa 1","data":{"type":"BF","commands":[
    {"type":"P","productName":"Paine","price":"5","quantity":"2","vatId":"A"},
    {"type":"MP","paymentValue":"0"}]}})";

// Descriptors of this process: a desktop login's usual 1024, with room for the attack's own
// client sockets, which live in this process too.
constexpr rlim_t kDescriptors = 1600;

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// A client on a plain descriptor that streams a request as fast as the server reads it, from fixed
// buffers, so that the only memory that grows in this process is the server's. It stops sending as
// soon as an answer arrives, as ordinary clients do.
class StreamingClient
{
public:
    enum class Filler { Chunks, Bytes, HeaderLines };

    explicit StreamingClient(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~StreamingClient() { ::close(m_fd); }

    bool connected() const { return m_connected; }
    qint64 sent() const { return m_sent; }
    qint64 peakGrowthKiB() const { return m_peakKiB - m_startKiB; }
    QByteArray received() const { return m_received; }

    // Sends `first`, lets the server read it on its own, then `then` and filler up to `total` bytes.
    void run(const QByteArray &first, const QByteArray &then, Filler filler, qint64 total)
    {
        m_startKiB = m_peakKiB = residentKiB();
        sendAll(first);
        QTest::qWait(200);
        sendAll(then);
        const QByteArray &piece = fillerPiece(filler);
        QElapsedTimer clock;
        clock.start();
        qsizetype offset = 0;
        int rounds = 0;
        while (m_sent < total && !m_closed && m_received.isEmpty() && clock.elapsed() < 60000) {
            const ssize_t written = ::send(m_fd, piece.constData() + offset, size_t(piece.size() - offset),
                                           MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written > 0) {
                m_sent += written;
                offset = (offset + written) % piece.size();
                continue;
            }
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            receive();
            if (++rounds % 8 == 0)
                m_peakKiB = qMax(m_peakKiB, residentKiB());
        }
        // The answer, then the end of the stream.
        while (!m_closed && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            receive();
        }
        m_peakKiB = qMax(m_peakKiB, residentKiB());
    }

    RawHttpClient::Answer answer() const { return RawHttpClient::parse(m_received); }

private:
    static const QByteArray &fillerPiece(Filler filler)
    {
        static const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'a') + "\r\n";
        static const QByteArray bytes(0x10000, 'a');
        static const QByteArray line = "X-Filler: " + QByteArray(1000, 'a') + "\r\n";
        switch (filler) {
        case Filler::Chunks:
            return chunk;
        case Filler::Bytes:
            return bytes;
        case Filler::HeaderLines:
            return line;
        }
        return bytes;
    }

    void sendAll(const QByteArray &bytes)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const ssize_t written = ::send(m_fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written > 0) {
                at += written;
                m_sent += written;
            } else if (written < 0 && errno != EAGAIN) {
                return;
            } else {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
    }

    void receive()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (got > 0) {
                m_received.append(buffer, got);
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                m_closed = true;
            return;
        }
    }

    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    qint64 m_sent = 0;
    qint64 m_startKiB = 0;
    qint64 m_peakKiB = 0;
    QByteArray m_received;
};

// Many connections from one address, each with half a head that it goes on trickling; with
// reconnect set, each one closed is replaced at once by a new one from the same address.
class HalfSentConnections
{
public:
    void open(quint16 port, const QHostAddress &source, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->bind(source);
            QTcpSocket *raw = socket.get();
            QObject::connect(raw, &QTcpSocket::connected, raw, [raw] {
                raw->write("POST /state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
            });
            QObject::connect(raw, &QTcpSocket::readyRead, raw, [this, raw] { m_answers[raw] += raw->readAll(); });
            QObject::connect(raw, &QTcpSocket::disconnected, raw, [this, port, source] {
                if (!m_reconnect)
                    return;
                ++m_reconnections;
                QTimer::singleShot(0, &m_context, [this, port, source] {
                    if (m_reconnect)
                        open(port, source, 1);
                });
            });
            raw->connectToHost(QHostAddress::LocalHost, port);
            m_sockets.push_back(std::move(socket));
        }
    }
    void setReconnect(bool reconnect) { m_reconnect = reconnect; }
    int reconnections() const { return m_reconnections; }
    void trickle()
    {
        for (const auto &socket : m_sockets) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write("x");
        }
    }
    int count(QAbstractSocket::SocketState state) const
    {
        int n = 0;
        for (const auto &socket : m_sockets)
            n += socket->state() == state;
        return n;
    }
    int size() const { return int(m_sockets.size()); }
    // Closed by the server with the answer for a connection past the cap.
    int refused() const
    {
        int n = 0;
        for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
            n += it.value().startsWith("HTTP/1.1 429 ");
        return n;
    }
    int answered() const { return int(m_answers.size()); }
    void closeAll()
    {
        m_reconnect = false;
        m_sockets.clear();
    }
    ~HalfSentConnections() { closeAll(); }

private:
    QObject m_context;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    QHash<QTcpSocket *, QByteArray> m_answers;
    bool m_reconnect = false;
    int m_reconnections = 0;
};

// The billing program as a process of its own: connects, writes its request at once, waits for the
// whole answer, and again, a new connection each time; on a thread of its own, so that the server's
// thread only serves.
class BillingClient
{
public:
    BillingClient(quint16 port, const QByteArray &request, int tries)
        : m_thread([this, port, request, tries] { run(port, request, tries); })
    {
    }
    ~BillingClient() { m_thread.join(); }
    bool done() const { return m_done; }
    int answered() const { return m_answered; }

private:
    void run(quint16 port, const QByteArray &request, int tries)
    {
        for (int i = 0; i < tries; ++i)
            m_answered += exchange(port, request) == 200;
        m_done = true;
    }

    static int exchange(quint16 port, const QByteArray &request)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const timeval wait{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QByteArray received;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
            && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
            char buffer[4096];
            while (!RawHttpClient::parse(received).complete) {
                const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                received.append(buffer, got);
            }
        }
        ::close(fd);
        const RawHttpClient::Answer answer = RawHttpClient::parse(received);
        return answer.complete ? answer.status : 0;
    }

    std::atomic<bool> m_done{false};
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};

} // namespace

// What one client can make the server hold, and for how long: request sizes judged while they
// arrive, deadlines for slow and idle connections, caps on open connections, and how often such
// refusals reach the audit log. Over real sockets, with a printer on the emulated Datecs device.
class HttpLimitsTest : public QObject, EmulatedTillFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void oversizedRequestsAreCutWhileArriving_data();
    void oversizedRequestsAreCutWhileArriving();
    void oversizedHeadsFromOneClientAreAuditedOncePerWindow();
    void stalledConnectionsAreClosed_data();
    void stalledConnectionsAreClosed();
    void connectionsPastTheCapAreRefusedAndCounted();
    void connectionsWithoutRequestMakeRoom();
    void halfSentConnectionsCannotStarveTheServer();
    void halfSentConnectionsDoNotKeepOutAClientWithRequests_data();
    void halfSentConnectionsDoNotKeepOutAClientWithRequests();

private:
    bool m_descriptorsSet = false;
};

void HttpLimitsTest::initTestCase()
{
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= kDescriptors) {
        limit.rlim_cur = kDescriptors;
        m_descriptorsSet = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }

    openEnvironment();
}

void HttpLimitsTest::cleanupTestCase()
{
    m_env.reset();
}

void HttpLimitsTest::init()
{
    startTill();
}

void HttpLimitsTest::cleanup()
{
    stopTill();
}

void HttpLimitsTest::oversizedRequestsAreCutWhileArriving_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<int>("filler");
    QTest::addColumn<QString>("message");

    const QString body = QStringLiteral("Corpul cererii depaseste limita de 1048576 bytes.");
    QTest::newRow("chunked body")
        << "POST /state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken
               + "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
        << QByteArray() << int(StreamingClient::Filler::Chunks) << body;
    QTest::newRow("request line alone, the length later, no token")
        << QByteArray("POST /state HTTP/1.1\r\n")
        << QByteArray("Host: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 209715200\r\n\r\n")
        << int(StreamingClient::Filler::Bytes) << body;
    QTest::newRow("head that never ends")
        << QByteArray("POST /state HTTP/1.1\r\n") << QByteArray("Host: 127.0.0.1\r\n")
        << int(StreamingClient::Filler::HeaderLines) << QStringLiteral("Antetul cererii depaseste limita de 16384 bytes.");
}

void HttpLimitsTest::oversizedRequestsAreCutWhileArriving()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, then);
    QFETCH(int, filler);
    QFETCH(QString, message);
    startServer(Server::Timing());

    const qint64 attempt = 48ll * 1024 * 1024;
    StreamingClient client(m_port);
    QVERIFY(client.connected());
    client.run(first, then, StreamingClient::Filler(filler), attempt);
    const RawHttpClient::Answer answer = client.answer();
    qInfo() << "sent" << client.sent() << "bytes; resident memory grew by at most" << client.peakGrowthKiB() << "KiB";
    QVERIFY2(answer.complete, client.received().left(200).constData());
    QCOMPARE(answer.status, 413);
    QCOMPARE(answer.code(), QStringLiteral("payload-too-large"));
    QCOMPARE(answer.firstError(), message);
    // Cut where the limit was passed, not after the whole request was taken in.
    QVERIFY2(client.sent() < attempt / 2, qPrintable(QString::number(client.sent())));
    QVERIFY2(client.peakGrowthKiB() < 16 * 1024, qPrintable(QString::number(client.peakGrowthKiB())));

    RawHttpClient after(m_port);
    QCOMPARE(after.exchange("/state", kState, bearer()).status, 200);
}

void HttpLimitsTest::oversizedHeadsFromOneClientAreAuditedOncePerWindow()
{
    qputenv("TALLOMER_HTTP_BIND_ADDRESS", "0.0.0.0");
    Server::Timing timing;
    timing.rateWindowMs = 600000;
    startServer(timing);
    qunsetenv("TALLOMER_HTTP_BIND_ADDRESS");

    const QByteArray head = "POST /status HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Content-Length: 2000000\r\n\r\n";
    QMap<int, int> statuses;
    for (int i = 0; i < 500; ++i) {
        RawHttpClient client(m_port, QHostAddress(QStringLiteral("127.0.0.1")));
        QVERIFY(client.sendRaw(head));
        QVERIFY(client.waitForAnswer());
        ++statuses[client.answer().status];
        if (i == 499)
            QCOMPARE(client.answer().code(), QStringLiteral("busy"));
        QVERIFY(client.waitForClose());
    }
    // The rate limit counts them like any request: 120 in the window, then 429.
    QCOMPARE(statuses.value(413), timing.rateLimitPerWindow);
    QCOMPARE(statuses.value(429), 500 - timing.rateLimitPerWindow);

    // One row for the first of each kind; the rest wait for the window's summary.
    QList<QVariantMap> rejected = m_env->takeAuditEvents(QStringLiteral("http.request.rejected"));
    QStringList summaries;
    for (const QVariantMap &event : rejected)
        summaries << event.value("summary").toString();
    QCOMPARE(summaries, (QStringList{QStringLiteral("Corpul cererii depaseste limita de 1048576 bytes."),
                                     QStringLiteral("Limita temporara de cereri HTTP a fost depasita.")}));

    m_server->DestroyServer();
    rejected = m_env->takeAuditEvents(QStringLiteral("http.request.rejected"));
    QCOMPARE(rejected.size(), 1);
    const QJsonObject details = QJsonDocument::fromJson(rejected.first().value("details_json").toString().toUtf8()).object();
    QCOMPARE(details.value("clientAddress").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(details.value("refusedOnArrival").toInt(), timing.rateLimitPerWindow);
    QCOMPARE(details.value("refusedRequests").toInt(), 500 - timing.rateLimitPerWindow);
    QVERIFY(rejected.first().value("summary").toString().contains(QStringLiteral("refuzate la primire: 120")));
}

void HttpLimitsTest::stalledConnectionsAreClosed_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("reason");

    QTest::newRow("nothing sent") << QByteArray() << false << "idle";
    QTest::newRow("half a head, trickled") << QByteArray("POST /state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")
                                           << false << "head-deadline";
    QTest::newRow("head without all its body")
        << "POST /state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken
               + "\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"printerName\""
        << false << "body-deadline";
    QTest::newRow("kept alive after its answer") << RawHttpClient::request("/state", kState, bearer()) << true
                                                 << "idle";
}

void HttpLimitsTest::stalledConnectionsAreClosed()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, answered);
    QFETCH(QString, reason);
    Server::Timing timing;
    timing.headTimeoutMs = 600;
    timing.bodyTimeoutMs = 600;
    timing.idleTimeoutMs = 600;
    startServer(timing);

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("\\[HTTP\\] connection closed by the server reason= \"?"
                                                       + reason + "\"? remoteAddress= \"127.0.0.1\""));
    RawHttpClient client(m_port);
    QVERIFY(client.connectToServer());
    if (!sent.isEmpty())
        QVERIFY(client.sendRaw(sent));
    QTimer trickle;
    if (sent.endsWith(": ")) {
        QObject::connect(&trickle, &QTimer::timeout, [&client] { client.socket()->write("x"); });
        trickle.start(100);
    }
    QVERIFY(client.waitForClose(10000));
    QCOMPARE(client.hasAnswer(), answered);
    if (answered)
        QCOMPARE(client.answer().status, 200);
    QVERIFY(QTest::qWaitFor([this] { return m_server->openConnectionCount() == 0; }, 5000));
}

void HttpLimitsTest::connectionsPastTheCapAreRefusedAndCounted()
{
    Server::Timing timing;
    timing.maxConnections = 6;
    timing.maxConnectionsPerClient = 4;
    startServer(timing);
    // Every connection holds a request that waits for the printer: none of them can make room.
    m_emulator->setBusyTime(QStringLiteral("READ_STATUS"), 600000);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[HTTP\\] connection refused: too many open connections "
                                                          "remoteAddress= \"127.0.0.2\""));
    std::vector<std::unique_ptr<RawHttpClient>> waiting;
    const auto wait = [&](const QString &source) {
        waiting.push_back(std::make_unique<RawHttpClient>(m_port, QHostAddress(source)));
        return waiting.back()->post("/status", kState, bearer());
    };
    for (int i = 0; i < 4; ++i)
        QVERIFY(wait(QStringLiteral("127.0.0.2")));
    for (int i = 0; i < 2; ++i)
        QVERIFY(wait(QStringLiteral("127.0.0.3")));
    QVERIFY(QTest::qWaitFor([this] { return m_server->pendingRequestCount() == 6; }, 10000));
    QCOMPARE(m_server->openConnectionCount(), 6);

    // Past its own slots, and past the cap in all, a client is refused at once.
    for (const QString &source : {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.4"), QStringLiteral("127.0.0.4")}) {
        RawHttpClient blocked(m_port, QHostAddress(source));
        const RawHttpClient::Answer busy = blocked.exchange("/state", kState, bearer());
        QCOMPARE(busy.status, 429);
        QCOMPARE(busy.code(), QStringLiteral("busy"));
        QCOMPARE(busy.firstError(), QStringLiteral("Prea multe conexiuni HTTP deschise. Incercati din nou peste cateva secunde."));
        QVERIFY(blocked.waitForClose());
    }
    QCOMPARE(m_server->openConnectionCount(), 6);
    for (const auto &client : waiting)
        QVERIFY(!client->hasAnswer());
    // A refusal is no request: nothing reaches the audit log.
    QCOMPARE(m_env->takeAuditEvents(QStringLiteral("http.request.rejected")).size(), 0);

    // Once a connection ends, the next is let in.
    waiting.erase(waiting.begin() + 4);
    QVERIFY(QTest::qWaitFor([this] { return m_server->openConnectionCount() == 5; }, 10000));
    RawHttpClient admitted(m_port, QHostAddress(QStringLiteral("127.0.0.4")));
    QCOMPARE(admitted.exchange("/state", kState, bearer()).status, 200);

    QTest::ignoreMessage(QtInfoMsg, "[HTTP] further connections refused past the cap count= 2");
    m_server.reset();
}

void HttpLimitsTest::connectionsWithoutRequestMakeRoom()
{
    Server::Timing timing;
    timing.maxConnections = 6;
    timing.maxConnectionsPerClient = 4;
    timing.maxConnectionsWithoutRequestPerClient = 2;
    startServer(timing);

    // Half-sent heads, opened one at a time so that which is the oldest is known.
    HalfSentConnections a2;
    HalfSentConnections a3;
    HalfSentConnections a5;
    const auto open = [&](HalfSentConnections &connections, const char *source, int open) {
        connections.open(m_port, QHostAddress(QString::fromLatin1(source)), 1);
        return QTest::qWaitFor([&] { return m_server->openConnectionCount() == open; }, 5000);
    };
    QVERIFY(open(a2, "127.0.0.2", 1));
    QVERIFY(open(a2, "127.0.0.2", 2));
    QVERIFY(open(a3, "127.0.0.3", 3));
    QVERIFY(open(a3, "127.0.0.3", 4));

    // Past its share, a client's own oldest connection without a request gives way to its newest.
    QVERIFY(open(a3, "127.0.0.3", 4));
    QVERIFY(QTest::qWaitFor([&] { return a3.refused() == 1; }, 5000));
    QCOMPARE(a2.refused(), 0);
    QVERIFY(open(a5, "127.0.0.5", 5));
    QVERIFY(open(a5, "127.0.0.5", 6));

    // At the cap, the oldest connection without a request gives way to one with a request...
    RawHttpClient other(m_port, QHostAddress(QStringLiteral("127.0.0.4")));
    QCOMPARE(other.exchange("/state", kState, bearer()).status, 200);
    QVERIFY(QTest::qWaitFor([&] { return a2.refused() == 1; }, 5000));
    // ... and from the half-sent ones' own address as well.
    RawHttpClient own(m_port, QHostAddress(QStringLiteral("127.0.0.3")));
    QCOMPARE(own.exchange("/state", kState, bearer()).status, 200);
    QVERIFY(QTest::qWaitFor([&] { return a3.refused() == 2; }, 5000));
    QCOMPARE(a2.refused(), 1);
    QCOMPARE(a5.refused(), 0);
    QCOMPARE(m_server->openConnectionCount(), 6);
    QCOMPARE(m_env->takeAuditEvents(QStringLiteral("http.request.rejected")).size(), 0);
}

void HttpLimitsTest::halfSentConnectionsCannotStarveTheServer()
{
    if (!m_descriptorsSet)
        QSKIP("the descriptor limit of this session cannot be set to what the attack needs");
    Server::Timing timing;
    timing.headTimeoutMs = 3000;
    startServer(timing);

    // Two hosts of the network, 550 connections each, every one a head that never ends.
    HalfSentConnections attack;
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&attack] { attack.trickle(); });
    trickle.start(500);
    int highest = 0;
    for (int batch = 0; batch < 22; ++batch) {
        const QHostAddress source(batch % 2 ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.3"));
        attack.open(m_port, source, 50);
        QVERIFY(QTest::qWaitFor([&] { return attack.count(QAbstractSocket::ConnectingState) == 0; }, 20000));
        highest = qMax(highest, m_server->openConnectionCount());
    }
    QCOMPARE(attack.size(), 1100);

    // While they hang on, the billing host is served and the printer prints.
    {
        RawHttpClient state(m_port);
        QCOMPARE(state.exchange("/state", kState, bearer()).status, 200);
        const int receiptsBefore = m_emulator->receipts().size();
        RawHttpClient print(m_port);
        QVERIFY(print.post("/print", kReceipt, bearer()));
        QVERIFY(print.waitForAnswer(30000));
        QVERIFY2(print.answer().code() == QLatin1String("ok"), print.answer().body.constData());
        QCOMPARE(m_emulator->receipts().size(), receiptsBefore + 1);
    }
    QVERIFY(attack.refused() > 0);

    // Every one of them is let go by the server (closed to make room, or at its deadline), not by its client.
    QVERIFY(QTest::qWaitFor([&] { return attack.count(QAbstractSocket::UnconnectedState) == attack.size(); }, 30000));
    highest = qMax(highest, m_server->openConnectionCount());
    qInfo() << attack.refused() << "refused at once; at most" << highest << "open at a time";
    QVERIFY2(highest <= 2 * timing.maxConnectionsPerClient + 2, qPrintable(QString::number(highest)));
    QVERIFY(QTest::qWaitFor([&] { return m_server->openConnectionCount() == 0; }, 5000));
    RawHttpClient after(m_port);
    QCOMPARE(after.exchange("/state", kState, bearer()).status, 200);
}

void HttpLimitsTest::halfSentConnectionsDoNotKeepOutAClientWithRequests_data()
{
    QTest::addColumn<QStringList>("attackers");
    QTest::addColumn<int>("perAttacker");
    QTest::addColumn<bool>("lan");

    const QStringList four{QStringLiteral("127.0.0.20"), QStringLiteral("127.0.0.21"), QStringLiteral("127.0.0.22"),
                           QStringLiteral("127.0.0.23")};
    QTest::newRow("four other addresses") << four << 96 << false;
    QTest::newRow("four other addresses, LAN switch on") << four << 96 << true;
    QTest::newRow("the client's own address") << QStringList{QStringLiteral("127.0.0.1")} << 400 << false;
}

void HttpLimitsTest::halfSentConnectionsDoNotKeepOutAClientWithRequests()
{
    QFETCH(QStringList, attackers);
    QFETCH(int, perAttacker);
    QFETCH(bool, lan);
    if (!m_descriptorsSet)
        QSKIP("the descriptor limit of this session cannot be set to what the attack needs");
    if (lan)
        qputenv("TALLOMER_HTTP_BIND_ADDRESS", "0.0.0.0");
    startServer(Server::Timing());
    qunsetenv("TALLOMER_HTTP_BIND_ADDRESS");

    // Heads that never end, trickled so that no deadline of the head closes them, and every one that
    // is closed opened again at once.
    HalfSentConnections attack;
    attack.setReconnect(true);
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&attack] { attack.trickle(); });
    trickle.start(500);
    // Every connection closed is opened again at once, so the attack never settles: it runs a while.
    for (const QString &address : attackers)
        attack.open(m_port, QHostAddress(address), perAttacker);
    QTest::qWait(1000);

    // The billing program on 127.0.0.1 asks for the state again and again.
    const int tries = 40;
    BillingClient billing(m_port, RawHttpClient::request("/state", kState, bearer()), tries);
    QVERIFY(QTest::qWaitFor([&] { return billing.done(); }, 240000));
    const int answered = billing.answered();
    qInfo() << answered << "of" << tries << "answered while" << attack.count(QAbstractSocket::ConnectedState)
            << "half-sent connections were open;" << attack.reconnections() << "were opened again";
    QVERIFY2(answered >= tries * 9 / 10, qPrintable(QString::number(answered)));

    // A receipt gets through as well.
    const int receiptsBefore = m_emulator->receipts().size();
    BillingClient print(m_port, RawHttpClient::request("/print", kReceipt, bearer()), 1);
    QVERIFY(QTest::qWaitFor([&] { return print.done(); }, 30000));
    QCOMPARE(print.answered(), 1);
    QCOMPARE(m_emulator->receipts().size(), receiptsBefore + 1);
    attack.closeAll();
}

QTEST_GUILESS_MAIN(HttpLimitsTest)
#include "tst_httplimits.moc"

/*
 * Starts a real Server on a test port and judges it from outside, by raw socket requests, the
 * validation panel, the log and the audit events. init() builds new Printers and a new Server for
 * each test, while one ServerEnvironment with the settings lives through them all, so cleanup()
 * has to put the settings and the panel back. A test first sets settings, environment variables or
 * timing, and then starts the server. The status of a request tells how far it got: 401 means the
 * token was refused, 404 that it was accepted and only the printer is unknown.
 */
#include "serverfixture.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// init() adds only "Casa 1", so this name is not found. A request with a good token ends in 404
// without needing a printer device.
const QByteArray kNobody = "{\"printerName\":\"Nimic\"}";

// Sets an environment variable for one scope.
class ScopedEnv
{
public:
    // The old value is read before the new one is set. qgetenv() gives an empty array both for an
    // unset and for an empty variable, so m_had keeps the two apart for the destructor.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

// Every log line written while it lives, passed on to the test framework as well.
class LogRecorder
{
public:
    // Lines of an earlier recorder are dropped before the handler goes in. One recorder at a time:
    // a second would save handle() itself as s_previous, and each message would then call it
    // without end.
    LogRecorder() { s_lines.clear(); s_previous = qInstallMessageHandler(&LogRecorder::handle); }
    ~LogRecorder() { qInstallMessageHandler(s_previous); }
    static QStringList lines() { return s_lines; }

private:
    // Qt takes a plain function pointer as message handler, so this and the data it uses are
    // static. Passing the message on keeps QTest::ignoreMessage() working while a recorder is
    // installed.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        s_lines << message;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

// When the server listens, where, with which token, and how it stops.
class HttpLifecycleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void refusedStarts_data();
    void refusedStarts();
    void communicationTypeStartsAndStops();
    void loopbackOverrideNeedsNoTokenAndHasNoRateLimit();
    void explicitTokenOf16CharactersOpensTheNetwork();
    void environmentTokenWinsOverTheSetting();
    void portInUseIsReportedAndALaterSaveTriesAgain();
    void blankTokensNeverMatch();
    void maintenanceSurvivesARestart();
    void rateLimitCountsPerClient();
    void curlIsAnsweredLikeAnyClient_data();
    void curlIsAnsweredLikeAnyClient();

private:
    // In these tests an entry is ": " followed by the message, hence the leading colon in the
    // expected texts.
    QStringList panel() const { return m_env->validation()->errors(); }

    // Members are destroyed from the last to the first, so the server goes before the printers it
    // was built with, the same order as in cleanup().
    std::unique_ptr<ServerEnvironment> m_env;
    std::unique_ptr<Printers> m_printers;
    std::unique_ptr<Server> m_server;
    quint16 m_port = 0;
};

void HttpLifecycleTest::initTestCase()
{
    // Values inherited from the shell would override the settings that the tests rely on.
    qunsetenv("TALLOMER_HTTP_TOKEN");
    qunsetenv("TALLOMER_HTTP_BIND_ADDRESS");
    m_env = std::make_unique<ServerEnvironment>();
}

void HttpLifecycleTest::cleanupTestCase()
{
    m_env.reset();
}

void HttpLifecycleTest::init()
{
    m_printers = std::make_unique<Printers>();
    addTestPrinter(*m_printers, QStringLiteral("Casa 1"));
    m_server = makeTestServer(*m_printers, m_port);
    // Comes last, so that nothing reported during the setup counts as an error of the test.
    m_env->validation()->reset();
}

void HttpLifecycleTest::cleanup()
{
    m_server.reset();
    m_printers.reset();
    // The settings outlive the test; an explicit token or an open LAN switch left here would
    // change how the next one starts.
    m_env->settings()->setHttpLanEnabled(false);
    m_env->settings()->setHttpAuthToken(QString());
    m_env->validation()->reset();
}

void HttpLifecycleTest::refusedStarts_data()
{
    QTest::addColumn<bool>("lan");
    QTest::addColumn<QByteArray>("bindAddress");
    QTest::addColumn<QString>("settingToken");
    // -1 stands for the free test port, which is not known yet when the rows are built; 0 is
    // passed on as it is.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("message");

    const QString needsToken = QStringLiteral("Pentru expunerea serverului HTTP in retea trebuie configurat un token de minimum 16 caractere.");
    QTest::newRow("port 0") << false << QByteArray() << QString() << 0 << "Portul serverului HTTP nu poate fi 0.";
    QTest::newRow("LAN without a configured token") << true << QByteArray() << QString() << -1 << needsToken;
    // One character short of the minimum; explicitTokenOf16CharactersOpensTheNetwork() covers the
    // other side of the limit.
    QTest::newRow("LAN with a 15-character token") << true << QByteArray() << QString("123456789012345") << -1 << needsToken;
    // The LAN switch is off here, so the address alone is enough to demand a token.
    QTest::newRow("network override without a token") << false << QByteArray("0.0.0.0") << QString() << -1 << needsToken;
    // The expected message holds the name without its spaces: the value is trimmed before it is
    // judged and reported.
    QTest::newRow("override that is no address") << false << QByteArray("  casa.local  ") << QString() << -1
                                                 << "Adresa TALLOMER_HTTP_BIND_ADDRESS nu este valida: casa.local";
}

void HttpLifecycleTest::refusedStarts()
{
    QFETCH(bool, lan);
    QFETCH(QByteArray, bindAddress);
    QFETCH(QString, settingToken);
    QFETCH(int, port);
    QFETCH(QString, message);

    m_env->settings()->setHttpLanEnabled(lan);
    m_env->settings()->setHttpAuthToken(settingToken);
    // A generated token exists in every row, so the refusals for a missing token show that it does
    // not count as a configured one.
    QVERIFY(!m_env->settings()->httpApiToken().isEmpty());
    // Held by pointer because only some rows set the variable, and it must stay set until the
    // server has read it.
    std::unique_ptr<ScopedEnv> env;
    if (!bindAddress.isEmpty())
        env = std::make_unique<ScopedEnv>("TALLOMER_HTTP_BIND_ADDRESS", bindAddress);
    m_server->CreateServer(port < 0 ? m_port : quint16(port));
    QVERIFY(!m_server->isListening());
    QVERIFY(m_env->validation()->hasError());
    // The whole list is compared, so a second message for the same failure would fail the test
    // too.
    QCOMPARE(panel(), QStringList{": " + message});
    // With port 0 the server was not asked to use m_port, so a probe there would prove nothing.
    if (port != 0) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(!probe.waitForConnected(2000));
    }
}

void HttpLifecycleTest::communicationTypeStartsAndStops()
{
    const QByteArray token = m_env->settings()->httpApiToken().toUtf8();
    // The test fails if this line is not logged. "authentication= false" tells only that no
    // explicit token is set: requests still need the generated one, as blankTokensNeverMatch()
    // shows.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("\\[HTTP\\] server started address= \"127.0.0.1\" port= %1 authentication= false").arg(m_port)));
    m_server->reactToCommunicationTypeChange(QStringLiteral("server"), m_port);
    QVERIFY(m_server->isListening());
    RawHttpClient client(m_port);
    QCOMPARE(client.exchange("/state", kNobody, bearer(token)).status, 404);

    // Compared exactly: anything but "server" stops the listener.
    m_server->reactToCommunicationTypeChange(QStringLiteral("Server"), m_port);
    QVERIFY(!m_server->isListening());
    RawHttpClient refused(m_port);
    QVERIFY(!refused.connectToServer());
    // The same object must be able to listen again after a stop.
    m_server->reactToCommunicationTypeChange(QStringLiteral("server"), m_port);
    QVERIFY(m_server->isListening());
    m_server->reactToCommunicationTypeChange(QStringLiteral("file"), m_port);
    QVERIFY(!m_server->isListening());
    QVERIFY(!m_env->validation()->hasError());
}

void HttpLifecycleTest::loopbackOverrideNeedsNoTokenAndHasNoRateLimit()
{
    // With this switch alone and no token the start is refused, as in refusedStarts(); the
    // loopback override below takes precedence over it.
    m_env->settings()->setHttpLanEnabled(true);
    ScopedEnv env("TALLOMER_HTTP_BIND_ADDRESS", " 127.0.0.1 ");
    Server::Timing timing;
    // If loopback clients were counted, the third of the five requests would get 429 instead of
    // 404.
    timing.rateLimitPerWindow = 2;
    m_server->setTiming(timing);
    m_server->CreateServer(m_port);
    QVERIFY(m_server->isListening());
    const QByteArray token = m_env->settings()->httpApiToken().toUtf8();
    for (int i = 0; i < 5; ++i) {
        RawHttpClient client(m_port);
        QCOMPARE(client.exchange("/state", kNobody, bearer(token)).status, 404);
    }
}

void HttpLifecycleTest::explicitTokenOf16CharactersOpensTheNetwork()
{
    m_env->settings()->setHttpLanEnabled(true);
    // 20 characters with the spaces, exactly 16 without them. The client sends the trimmed form,
    // so both the length check and the comparison use the trimmed token.
    m_env->settings()->setHttpAuthToken(QStringLiteral("  1234567890123456  "));
    m_server->CreateServer(m_port);
    QVERIFY(m_server->isListening());
    QVERIFY(!m_env->validation()->hasError());
    RawHttpClient client(m_port);
    QCOMPARE(client.exchange("/state", kNobody, bearer("1234567890123456")).status, 404);
    // The generated token does not open a server that has an explicit one.
    RawHttpClient generated(m_port);
    QCOMPARE(generated.exchange("/state", kNobody, bearer(m_env->settings()->httpApiToken().toUtf8())).status, 401);
}

void HttpLifecycleTest::environmentTokenWinsOverTheSetting()
{
    m_env->settings()->setHttpAuthToken(QStringLiteral("token-from-the-settings"));
    ScopedEnv env("TALLOMER_HTTP_TOKEN", "  token-from-the-environment \t");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("\\[HTTP\\] server started .*authentication= true"));
    // Installed before the start and read after DestroyServer(), so that the start, the refused
    // request and the stop are all searched for tokens.
    LogRecorder log;
    m_server->CreateServer(m_port);
    QVERIFY(m_server->isListening());
    RawHttpClient fromEnv(m_port);
    QCOMPARE(fromEnv.exchange("/state", kNobody, bearer("token-from-the-environment")).status, 404);
    RawHttpClient fromSettings(m_port);
    QCOMPARE(fromSettings.exchange("/state", kNobody, bearer("token-from-the-settings")).status, 401);

    // Captured at start: a changed setting waits for the next start.
    m_env->settings()->setHttpAuthToken(QStringLiteral("changed-later"));
    RawHttpClient again(m_port);
    QCOMPARE(again.exchange("/state", kNobody, bearer("token-from-the-environment")).status, 404);
    m_server->DestroyServer();

    // With an empty log the loop below would pass without having checked anything.
    QVERIFY(!LogRecorder::lines().isEmpty());
    // "token-from" begins both the environment token and the first settings token, so one search
    // finds either.
    for (const QString &line : LogRecorder::lines())
        QVERIFY2(!line.contains(QStringLiteral("token-from")) && !line.contains(QStringLiteral("changed-later")), qPrintable(line));
}

void HttpLifecycleTest::portInUseIsReportedAndALaterSaveTriesAgain()
{
    auto blocker = std::make_unique<QTcpServer>();
    // Takes the loopback address, where the server listens by default, so its own attempt must
    // fail.
    QVERIFY(blocker->listen(QHostAddress::LocalHost, m_port));
    m_server->reactToCommunicationTypeChange(QStringLiteral("server"), m_port);
    QVERIFY(!m_server->isListening());
    QCOMPARE(panel().size(), 1);
    // Only the start is compared, since the reason after it comes from the system; the next check
    // makes sure that there is one.
    QVERIFY2(panel().first().startsWith(QStringLiteral(": Serverul HTTP nu a putut porni pe 127.0.0.1:%1: ").arg(m_port)),
             qPrintable(panel().first()));
    QVERIFY(panel().first().size() > QStringLiteral(": Serverul HTTP nu a putut porni pe 127.0.0.1:%1: ").arg(m_port).size());
    blocker.reset();
    // The type is the same as before, yet it must lead to a new attempt: a failed start does not
    // count as running.
    m_server->reactToCommunicationTypeChange(QStringLiteral("server"), m_port);
    QVERIFY(m_server->isListening());
}

void HttpLifecycleTest::blankTokensNeverMatch()
{
    // A blank explicit token counts as none, and an empty or bare header never matches.
    ScopedEnv env("TALLOMER_HTTP_TOKEN", "   ");
    const QString generated = m_env->settings()->httpApiToken();
    m_server->CreateServer(m_port);
    QVERIFY(m_server->isListening());
    // No header, a scheme with an empty token, an empty token header, and a scheme without even
    // the space: each must give 401, although the configured token is blank as well.
    for (const Headers &headers : {Headers{}, Headers{{"Authorization", "Bearer "}}, Headers{{"X-Tallomer-Token", ""}},
                                   Headers{{"Authorization", "Bearer"}}}) {
        RawHttpClient client(m_port);
        const RawHttpClient::Answer answer = client.exchange("/state", kNobody, headers);
        QCOMPARE(answer.status, 401);
    }
    QVERIFY(!generated.isEmpty());
}

void HttpLifecycleTest::maintenanceSurvivesARestart()
{
    QTest::ignoreMessage(QtInfoMsg, "[HTTP] maintenance mode enabled \"Tallomer se pregătește pentru actualizare.\"");
    // Set before the first start, so the mode has to outlast two starts and the stop between them.
    m_server->setMaintenanceMode(true, QStringLiteral("Tallomer se pregătește pentru actualizare."));
    m_server->CreateServer(m_port);
    m_server->DestroyServer();
    m_server->CreateServer(m_port);
    RawHttpClient client(m_port);
    // Sent without a token: 503 shows that maintenance is answered ahead of the token check. The
    // same request gets 401 once the mode is off.
    const RawHttpClient::Answer answer = client.exchange("/status", kNobody, {});
    QCOMPARE(answer.status, 503);
    QCOMPARE(answer.code(), QStringLiteral("maintenance"));
    QCOMPARE(answer.firstError(), QStringLiteral("Tallomer se pregătește pentru actualizare."));
    m_server->setMaintenanceMode(false);
    RawHttpClient after(m_port);
    QCOMPARE(after.exchange("/status", kNobody, {}).status, 401);
}

void HttpLifecycleTest::rateLimitCountsPerClient()
{
    const QByteArray token("lan-token-0123456789");
    ScopedEnv env("TALLOMER_HTTP_TOKEN", token);
    // The limit does not apply on a loopback override, so the server listens on all addresses,
    // which in turn needs the explicit token of at least 16 characters.
    ScopedEnv bind("TALLOMER_HTTP_BIND_ADDRESS", "0.0.0.0");
    Server::Timing timing;
    timing.rateLimitPerWindow = 3;
    // Ten minutes, so that the window cannot end and reset the count during the test.
    timing.rateWindowMs = 600000;
    m_server->setTiming(timing);
    m_server->CreateServer(m_port);
    QVERIFY(m_server->isListening());
    // Discards what was recorded so far, so that the counts below cover only these requests.
    m_env->takeAuditEvents();

    const QHostAddress first(QStringLiteral("127.0.0.1"));
    const QHostAddress second(QStringLiteral("127.0.0.2"));
    QList<int> statuses;
    // Wrong tokens count too.
    for (int i = 0; i < 6; ++i) {
        RawHttpClient client(m_port, first);
        statuses << client.exchange("/state", kNobody, bearer(i == 0 ? QByteArray("wrong") : token)).status;
    }
    // The wrong token takes the first of three places and two good requests the others; from the
    // fourth on even the right token gets 429.
    QCOMPARE(statuses, (QList<int>{401, 404, 404, 429, 429, 429}));
    // The seventh request goes to another path and is still refused: the count belongs to the
    // client, not to the path.
    RawHttpClient refused(m_port, first);
    const RawHttpClient::Answer answer = refused.exchange("/status", kNobody, bearer(token));
    QCOMPARE(answer.code(), QStringLiteral("busy"));
    QCOMPARE(answer.firstError(), QStringLiteral("Limita temporara de cereri HTTP a fost depasita."));

    // Another client is not locked out by the first.
    RawHttpClient other(m_port, second);
    QCOMPARE(other.exchange("/state", kNobody, bearer(token)).status, 404);

    // One row for the first refusal; the rest are summed when the window is let go.
    QList<QVariantMap> rejected = m_env->takeAuditEvents(QStringLiteral("http.request.rejected"));
    // One row for the wrong token, two for the unknown printer, one for the first refusal over the
    // limit, and one for the second client's unknown printer.
    QCOMPARE(rejected.size(), 1 + 2 + 1 + 1);
    int busyRows = 0;
    for (const QVariantMap &event : rejected)
        busyRows += event.value("summary").toString() == QLatin1String("Limita temporara de cereri HTTP a fost depasita.");
    QCOMPARE(busyRows, 1);
    // Stopping lets go of the window and so writes its summary, without waiting ten minutes.
    m_server->DestroyServer();
    rejected = m_env->takeAuditEvents(QStringLiteral("http.request.rejected"));
    QCOMPARE(rejected.size(), 1);
    // Three refusals in the loop and one on /status. The first is counted again here although it
    // already had its own row.
    QVERIFY(rejected.first().value("summary").toString().contains(QStringLiteral("de 4 ori")));
    QVERIFY(rejected.first().value("details_json").toString().contains(QStringLiteral("\"refusedRequests\":4")));
}

void HttpLifecycleTest::curlIsAnsweredLikeAnyClient_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("plain") << QStringList();
    // Asks to switch to HTTP/2 on plain http; the answer comes over HTTP/1.1.
    QTest::newRow("--http2") << QStringList{QStringLiteral("--http2")};
}

void HttpLifecycleTest::curlIsAnsweredLikeAnyClient()
{
    QFETCH(QStringList, options);
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        QSKIP("curl is not installed");
    ScopedEnv env("TALLOMER_HTTP_TOKEN", kToken);
    m_server->CreateServer(m_port);
    QProcess curl;
    // "-w" prints the status on a line of its own after the body, so the output splits into the
    // JSON first and the code last.
    curl.start(QStringLiteral("curl"), options + QStringList{
                                        QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("15"),
                                        QStringLiteral("-w"), QStringLiteral("\n%{http_code}"),
                                        QStringLiteral("-X"), QStringLiteral("POST"),
                                        QStringLiteral("http://127.0.0.1:%1/state").arg(m_port),
                                        QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + QString::fromLatin1(kToken),
                                        QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                                        QStringLiteral("-d"), QStringLiteral("{\"printerName\": \"Nimic\"}")});
    // Waits with the event loop running, because the server answers from this process; a blocking
    // wait would keep it from doing so. The 20 seconds exceed curl's own limit of 15, so curl
    // gives up first.
    QVERIFY(QTest::qWaitFor([&] { return curl.state() == QProcess::NotRunning; }, 20000));
    const QList<QByteArray> lines = curl.readAllStandardOutput().split('\n');
    QCOMPARE(lines.last(), QByteArray("404"));
    // Tells a missing printer from any other 404, such as one for an unknown path.
    QCOMPARE(QJsonDocument::fromJson(lines.first()).object().value("code").toString(), QStringLiteral("printer-not-found"));
}

QTEST_GUILESS_MAIN(HttpLifecycleTest)
#include "tst_httplifecycle.moc"

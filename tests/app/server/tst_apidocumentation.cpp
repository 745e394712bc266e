/*
 * Drives ApiDocumentationController as a caller would: send() with an endpoint, a JSON text and a
 * port, a wait until busy() turns false, then a look at the status code, response text and error
 * text. A small recording peer shows the exact bytes that go out, and the program's own Server
 * shows that the tokens sent are accepted. The peer lives on the test's own thread, so its answer
 * comes only while a QTRY wait spins the event loop. One environment serves the whole case, so a
 * test that changes a setting has to put it back itself.
 */
#include "apidocumentationcontroller.h"
#include "serverfixture.h"

#include <QTcpServer>

namespace {

// A peer that records one request and answers it with a fixed reply.
class RecordingPeer : public QObject
{
public:
    // Listens on a loopback port chosen by the system; port() tells which one. The peer is also
    // the context object of both connections, so no handler runs after it is destroyed.
    explicit RecordingPeer(QByteArray reply) : m_reply(std::move(reply))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // A request can arrive in several reads, so the bytes are added up and judged
                // again each time. Nothing is answered until the blank line that ends the head is
                // in.
                received += socket->readAll();
                const qsizetype end = received.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const RawHttpClient::Answer head{0, received.left(end), {}, false};
                // The 4 is the CRLF CRLF after the head. With a head of 150 bytes and a
                // Content-Length of 43, the reply waits until 197 bytes have come.
                if (received.size() - end - 4 < head.header("content-length").toLongLong())
                    return;
                socket->write(m_reply);
                // disconnectFromHost() lets the written reply go out before the socket closes, in
                // keeping with the Connection: close of the reply.
                socket->disconnectFromHost();
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // Like header() and body(), this has meaning only once the head has arrived; the tests call
    // them after the controller is no longer busy.
    QByteArray requestLine() const { return received.left(received.indexOf("\r\n")); }
    QByteArray header(const QByteArray &name) const
    {
        return RawHttpClient::Answer{0, received.left(received.indexOf("\r\n\r\n")), {}, false}.header(name);
    }
    QByteArray body() const { return received.mid(received.indexOf("\r\n\r\n") + 4); }

    // Shared by all connections to the peer: a second request would be appended here and show up
    // as extra bytes in body().
    QByteArray received;

private:
    QTcpServer m_server;
    QByteArray m_reply;
};

// The body is 9 bytes long, as declared, and does not parse as JSON, so the controller has nothing
// to indent.
const QByteArray kPlainReply("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnu e JSON");

} // namespace

class ApiDocumentationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedInputs_data();
    void refusedInputs();
    void sendsCompactBodyToTheNormalisedPath_data();
    void sendsCompactBodyToTheNormalisedPath();
    void ignoresSendWhileBusy();
    void clearAlwaysNotifies();
    void nothingListening();
    void ownServerAnswersWithTheGeneratedToken();
    void ownServerAnswersWithTheExplicitToken();
    void refusalOfTheServerIsShownIndented();

private:
    std::unique_ptr<ServerEnvironment> m_env;
};

// Removes the token from the environment so that the generated one in the settings is in force.
// Both tokens must be non-empty, or the header comparisons further down would prove nothing.
void ApiDocumentationTest::initTestCase()
{
    qunsetenv("TALLOMER_HTTP_TOKEN");
    m_env = std::make_unique<ServerEnvironment>();
    QVERIFY(!m_env->settings()->httpApiToken().isEmpty());
    QVERIFY(!m_env->settings()->internalHttpUiToken().isEmpty());
}

void ApiDocumentationTest::cleanupTestCase()
{
    m_env.reset();
}

void ApiDocumentationTest::refusedInputs_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("error");

    // The expected text is built from the same parser the program links, so it does not depend on
    // Qt's wording or offset.
    QJsonParseError parse;
    QJsonDocument::fromJson("{\"printerName\": }", &parse);
    QTest::newRow("does not parse") << "{\"printerName\": }" << 8080
                                    << QStringLiteral("JSON invalid la pozitia %1: %2").arg(parse.offset).arg(parse.errorString());
    QTest::newRow("array") << "[]" << 8080
                           << "JSON invalid la pozitia 0: Radacina documentului trebuie sa fie un obiect JSON.";
    // The port column is an int so that 65536 can be passed at all; a quint16 would turn it into
    // 0.
    QTest::newRow("port 0") << "{}" << 0 << "Portul HTTP trebuie sa fie intre 1 si 65535.";
    QTest::newRow("port 65536") << "{}" << 65536 << "Portul HTTP trebuie sa fie intre 1 si 65535.";
    // Both inputs are bad. The empty error makes refusedInputs() compare only the start of the
    // text, with position 1, the end of the one-character input.
    QTest::newRow("JSON checked before the port") << "[" << 0 << QString();
}

void ApiDocumentationTest::refusedInputs()
{
    QFETCH(QString, payload);
    QFETCH(int, port);
    QFETCH(QString, error);

    ApiDocumentationController controller;
    QSignalSpy busy(&controller, &ApiDocumentationController::busyChanged);
    QSignalSpy result(&controller, &ApiDocumentationController::resultChanged);
    controller.send(QStringLiteral("/state"), payload, port);
    // A refusal is complete when send() returns: one result, and busy never raised, so no request
    // was started.
    QCOMPARE(result.size(), 1);
    QCOMPARE(busy.size(), 0);
    QCOMPARE(controller.statusCode(), 0);
    QCOMPARE(controller.responseText(), QString());
    if (error.isEmpty())
        QVERIFY(controller.errorText().startsWith(QStringLiteral("JSON invalid la pozitia 1: ")));
    else
        QCOMPARE(controller.errorText(), error);
}

void ApiDocumentationTest::sendsCompactBodyToTheNormalisedPath_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("without slash") << "status";
    QTest::newRow("with spaces") << "  /status \n";
}

void ApiDocumentationTest::sendsCompactBodyToTheNormalisedPath()
{
    QFETCH(QString, endpoint);
    RecordingPeer peer(kPlainReply);
    ApiDocumentationController controller;
    QSignalSpy busy(&controller, &ApiDocumentationController::busyChanged);
    QSignalSpy result(&controller, &ApiDocumentationController::resultChanged);
    controller.send(endpoint, QStringLiteral("{\n   \"printerName\" :  \"Casa 1\",\n \"data\": { \"type\": \"X\" }\n}"),
                    peer.port());
    // The first resultChanged comes from within send(), before any answer, and the second with the
    // answer. busyChanged also fires twice, at the start and at the end.
    QCOMPARE(result.size(), 1);
    QVERIFY(controller.busy());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(busy.size(), 2);
    QCOMPARE(result.size(), 2);

    QCOMPARE(peer.requestLine(), QByteArray("POST /status HTTP/1.1"));
    // QJsonObject keeps its keys sorted, so data precedes printerName although the text given has
    // them the other way round.
    QCOMPARE(peer.body(), QByteArray(R"({"data":{"type":"X"},"printerName":"Casa 1"})"));
    QCOMPARE(peer.header("content-type"), QByteArray("application/json"));
    QCOMPARE(peer.header("authorization"), "Bearer " + m_env->settings()->httpApiToken().toUtf8());
    QCOMPARE(peer.header("x-tallomer-internal-ui"), m_env->settings()->internalHttpUiToken().toUtf8());
    // An answer that is not JSON is shown as it came.
    QCOMPARE(controller.statusCode(), 200);
    QCOMPARE(controller.responseText(), QStringLiteral("nu e JSON"));
    QCOMPARE(controller.errorText(), QString());
}

void ApiDocumentationTest::ignoresSendWhileBusy()
{
    RecordingPeer peer(kPlainReply);
    ApiDocumentationController controller;
    controller.send(QStringLiteral("/state"), QStringLiteral("{\"n\":1}"), peer.port());
    QVERIFY(controller.busy());
    // Created after the first send(), so it counts only what the two ignored calls emit.
    QSignalSpy result(&controller, &ApiDocumentationController::resultChanged);
    controller.send(QStringLiteral("/print"), QStringLiteral("{\"n\":2}"), peer.port());
    // An idle controller would report an error for this array and port; silence shows that busy is
    // checked before the input.
    controller.send(QStringLiteral("/print"), QStringLiteral("[]"), 0);
    QCOMPARE(result.size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(peer.requestLine(), QByteArray("POST /state HTTP/1.1"));
    QCOMPARE(peer.body(), QByteArray("{\"n\":1}"));
}

void ApiDocumentationTest::clearAlwaysNotifies()
{
    ApiDocumentationController controller;
    QSignalSpy result(&controller, &ApiDocumentationController::resultChanged);
    controller.clear();
    controller.clear();
    QCOMPARE(result.size(), 2);
    controller.setResult(404, QStringLiteral("x"), QStringLiteral("y"));
    controller.clear();
    QCOMPARE(controller.statusCode(), 0);
    QCOMPARE(controller.responseText(), QString());
    QCOMPARE(controller.errorText(), QString());
}

void ApiDocumentationTest::nothingListening()
{
    ApiDocumentationController controller;
    // freeLocalPort() closes its probe before it returns, so nothing accepts the connection.
    // Without an HTTP answer the status stays 0 and only the error text tells what happened.
    controller.send(QStringLiteral("/state"), QStringLiteral("{}"), freeLocalPort());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.statusCode(), 0);
    QVERIFY(!controller.errorText().isEmpty());
}

// The page must work with the program's own server whichever token it runs with.
void ApiDocumentationTest::ownServerAnswersWithTheGeneratedToken()
{
    Printers printers;
    addTestPrinter(printers, QStringLiteral("Casa 1"));
    Server server;
    server.SetPrintersManagerReference(&printers);
    const quint16 port = freeLocalPort();
    server.CreateServer(port);
    QVERIFY(server.isListening());

    ApiDocumentationController controller;
    controller.send(QStringLiteral("state"), QStringLiteral("{\"printerName\":\"Casa 1\"}"), port);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.statusCode(), 200);
    QCOMPARE(controller.errorText(), QString());
    const QJsonObject json = QJsonDocument::fromJson(controller.responseText().toUtf8()).object();
    QCOMPARE(json.value("code").toString(), QStringLiteral("ok"));
    QCOMPARE(json.value("printerName").toString(), QStringLiteral("Casa 1"));
    // Indented, as the page shows it.
    QVERIFY(controller.responseText().contains(QStringLiteral("\n    \"code\": \"ok\"")));
}

void ApiDocumentationTest::ownServerAnswersWithTheExplicitToken()
{
    // Controller and server have to treat the surrounding spaces alike, or the answer would be
    // 401.
    m_env->settings()->setHttpAuthToken(QStringLiteral("  explicit-token-for-the-page  "));
    Printers printers;
    addTestPrinter(printers, QStringLiteral("Casa 1"));
    Server server;
    server.SetPrintersManagerReference(&printers);
    const quint16 port = freeLocalPort();
    // A message announced to ignoreMessage() must really come, so this also checks that the server
    // starts with authentication on.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("\\[HTTP\\] server started .*authentication= true"));
    server.CreateServer(port);

    ApiDocumentationController controller;
    controller.send(QStringLiteral("/state"), QStringLiteral("{\"printerName\":\"Casa 1\"}"), port);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    // Put back before the comparisons, because a failed QCOMPARE returns at once and would leave
    // the token to later tests. The running server still refuses the generated token below, so it
    // does not follow this change.
    m_env->settings()->setHttpAuthToken(QString());
    QCOMPARE(controller.statusCode(), 200);

    // The generated token no longer opens the server while an explicit one is configured.
    RawHttpClient client(port);
    const RawHttpClient::Answer answer = client.exchange(
        "/state", "{\"printerName\":\"Casa 1\"}", bearer(m_env->settings()->httpApiToken().toUtf8()));
    QCOMPARE(answer.status, 401);
}

// The printer list is empty, so the name cannot be found. The refusal has to fill both texts: the
// error for the reader and the server's JSON as the response.
void ApiDocumentationTest::refusalOfTheServerIsShownIndented()
{
    Printers printers;
    Server server;
    server.SetPrintersManagerReference(&printers);
    const quint16 port = freeLocalPort();
    server.CreateServer(port);
    ApiDocumentationController controller;
    controller.send(QStringLiteral("/status"), QStringLiteral("{\"printerName\":\"Nimic\"}"), port);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.statusCode(), 404);
    QVERIFY(!controller.errorText().isEmpty());
    QVERIFY(controller.responseText().contains(QStringLiteral("\"code\": \"printer-not-found\"")));
}

QTEST_GUILESS_MAIN(ApiDocumentationTest)
#include "tst_apidocumentation.moc"

/*
 * Sends requests over real sockets to a server in the same process and compares the complete
 * answer: status, error code, message, the 13-field JSON body and, in several tests, the audit
 * events. init() builds a new printer list and server for each test function and each data row,
 * while the environment and the emulated device last for the whole case. Of the two printers,
 * "Casa 1" is attached to the emulator and "Depozit" has no device. Some rows change process-wide
 * state, such as the token variable and the random source, and cleanup() restores it even after a
 * failure.
 */
#include "localdataprotection.h"
#include "serverfixture.h"

#include <QJsonArray>
#include <QJsonParseError>

#include <memory>
#include <vector>

using namespace QOrvaneFiscalPrinter;

namespace {

// The state refusals() puts the server in before it sends the row's request. Maintenance is
// switched on in the running server, whereas NoTokenInForce needs a new server started after the
// tokens are gone.
enum class Setup { Plain, Maintenance, MaintenanceMessage, NoTokenInForce };

// The name goes into the JSON text unescaped, so it must not contain quotes or backslashes. Spaces
// are kept: a name of three blanks gives a printerName of three blanks.
QByteArray printerBody(const QByteArray &name) { return "{\"printerName\":\"" + name + "\"}"; }

// A random source that leaves the buffer untouched and returns 0. With it installed,
// regenerateHttpApiToken() is expected to leave the settings with an empty token.
int failingRandom(unsigned char *, int)
{
    return 0;
}

// Builds the expected message by parsing the same bytes with the same Qt parser, so neither the
// offset nor Qt's error wording is written down in the rows.
QString parseErrorText(const QByteArray &body)
{
    QJsonParseError error;
    QJsonDocument::fromJson(body, &error);
    return QStringLiteral("JSON invalid la pozitia %1: %2").arg(error.offset).arg(error.errorString());
}

} // namespace

// Data columns carry their values through Qt's metatype system, which needs to know Setup. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Setup)

// Every refusal of the order of checks, seen by a client over a real socket.
class HttpChecksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void refusals_data();
    void refusals();
    void refusalsAreAuditedWithoutTheToken();
    void wrongTokensAreAuditedOncePerWindow();
    void requestIdsIncreaseWhateverTheOutcome();
    void bodyAtTheLimitIsParsed();
    void declaredOversizedBodyIsRefusedBeforeItIsSent();
    void chunkedOversizedBodyIsRefused();
    void noPrinterListIsAnInternalError();
    void stateReportsThePrintersMessages_data();
    void stateReportsThePrintersMessages();
    void webSocketUpgradeIsRefusedAndLoggedOncePerClient();
    void everyUpgradeHeaderIsAnswered_data();
    void everyUpgradeHeaderIsAnswered();
    void refusedWhileArriving_data();
    void refusedWhileArriving();
    void otherMethodsAndPathsFindNoRoute();

private:
    // Opens a new connection for each request, so a connection closed by an earlier refusal does
    // not matter. The right token is sent unless the caller passes other headers; an empty list
    // sends none.
    RawHttpClient::Answer post(const QByteArray &path, const QByteArray &body, const Headers &headers = bearer())
    {
        RawHttpClient client(m_port);
        return client.exchange(path, body, headers);
    }

    std::unique_ptr<ServerEnvironment> m_env;
    EmulatorThread m_emulatorThread;
    DatecsEmulator *m_emulator = nullptr;
    quint16 m_emulatorPort = 0;
    std::unique_ptr<Printers> m_printers;
    std::unique_ptr<Server> m_server;
    // Both printers are children of m_printers and die with it, so these pointers are valid only
    // between init() and cleanup().
    Printer *m_casa = nullptr;
    Printer *m_depozit = nullptr;
    quint16 m_port = 0;
};

// The emulated device is started once and shared by all tests; m_emulatorPort is filled here and
// used by each init() to attach "Casa 1".
void HttpChecksTest::initTestCase()
{
    qputenv("TALLOMER_HTTP_TOKEN", kToken);
    m_env = std::make_unique<ServerEnvironment>();
    QVERIFY(m_env->auditAvailable());
    m_emulatorThread.start();
    QString error;
    m_emulator = DatecsEmulator::startOnTcp(m_emulatorThread, &m_emulatorPort, 0, &error);
    QVERIFY2(m_emulator, qPrintable(error));
}

void HttpChecksTest::cleanupTestCase()
{
    m_emulatorThread.stop();
    m_env.reset();
}

// Runs before each test function and each data row, so maintenance mode, refusal counts and
// printer messages do not carry over from one to the next.
void HttpChecksTest::init()
{
    m_printers = std::make_unique<Printers>();
    m_casa = addTestPrinter(*m_printers, QStringLiteral("Casa 1"));
    attachEmulatedDatecs(m_casa, m_emulatorPort);
    m_depozit = addTestPrinter(*m_printers, QStringLiteral("Depozit"));
    m_server = makeTestServer(*m_printers, m_port);
    m_server->CreateServer(m_port);
    QVERIFY(m_server->isListening());
    // Drops what was recorded so far, so that the tests can compare exact numbers of events.
    m_env->takeAuditEvents();
}

void HttpChecksTest::cleanup()
{
    // The server holds a pointer to the printer list, so it goes first.
    m_server.reset();
    m_printers.reset();
    qputenv("TALLOMER_HTTP_TOKEN", kToken);
    // The normal random source has to be back before the token is regenerated below, or the new
    // token would be empty again and the following tests would run without one.
    LocalDataProtection::setRandomSourceForTesting(nullptr);
    if (m_env->settings()->httpApiToken().isEmpty())
        m_env->settings()->regenerateHttpApiToken();
    m_env->validation()->reset();
}

// Many rows break more than one rule, and the expected code shows which check speaks first. The
// first row has maintenance and a wrong token and expects 503, not 401; a later /print row has an
// unknown printer and no data and expects 404, not 400.
void HttpChecksTest::refusals_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    const QString unauthorized = QStringLiteral("Token HTTP absent sau invalid.");
    const QString noName = QStringLiteral("Proprietatea printerName trebuie sa fie un text nevid.");
    const QString noData = QStringLiteral("Proprietatea data trebuie sa fie un obiect JSON.");
    const QString noType = QStringLiteral("Proprietatea data.type trebuie sa fie un text nevid.");
    const QString notAvailable = QStringLiteral("Imprimanta fiscala nu este disponibila.");
    const Headers none;

    QTest::newRow("maintenance before a wrong token")
        << Setup::Maintenance << QByteArray("/status") << bearer("wrong") << printerBody("Casa 1") << 503
        << "maintenance" << QStringLiteral("Tallomer este temporar în mentenanță.");
    QTest::newRow("maintenance with its message on /state")
        << Setup::MaintenanceMessage << QByteArray("/state") << bearer() << printerBody("Casa 1") << 503
        << "maintenance" << QStringLiteral("Tallomer se pregătește pentru actualizare.");
    // Neither a token nor a body is sent, and maintenance still answers first.
    QTest::newRow("maintenance on /print") << Setup::Maintenance << QByteArray("/print") << none << QByteArray()
                                           << 503 << "maintenance"
                                           << QStringLiteral("Tallomer este temporar în mentenanță.");

    QTest::newRow("no token") << Setup::Plain << QByteArray("/status") << none << printerBody("Casa 1") << 401
                              << "unauthorized" << unauthorized;
    // Without a token in the environment or the settings, a generated token that could not be sealed is
    // empty: nothing, not even an empty token, is let in then.
    QTest::newRow("no token in force, none sent") << Setup::NoTokenInForce << QByteArray("/status") << none
                                                  << printerBody("Casa 1") << 401 << "unauthorized" << unauthorized;
    QTest::newRow("no token in force, an empty X-Tallomer-Token")
        << Setup::NoTokenInForce << QByteArray("/state") << Headers{{"X-Tallomer-Token", ""}} << printerBody("Casa 1")
        << 401 << "unauthorized" << unauthorized;
    // Has the same length as kToken and differs only in the last character, 8 instead of 9, so a
    // comparison that stops early would let it in.
    QTest::newRow("wrong token") << Setup::Plain << QByteArray("/print") << bearer("tallomer-test-token-0123456788")
                                 << printerBody("Casa 1") << 401 << "unauthorized" << unauthorized;
    // The first 10 characters of the right token: a match of the beginning is not enough.
    QTest::newRow("token prefix only") << Setup::Plain << QByteArray("/state") << bearer(kToken.left(10))
                                       << printerBody("Casa 1") << 401 << "unauthorized" << unauthorized;
    // The scheme name is matched with its case, so the right token behind "bearer" is refused.
    QTest::newRow("lower-case bearer")
        << Setup::Plain << QByteArray("/state") << Headers{{"Authorization", "bearer " + kToken}}
        << printerBody("Casa 1") << 401 << "unauthorized" << unauthorized;
    QTest::newRow("bare token in authorization")
        << Setup::Plain << QByteArray("/state") << Headers{{"Authorization", kToken}} << printerBody("Casa 1")
        << 401 << "unauthorized" << unauthorized;
    // Past the token check, the next check answers: the token was accepted.
    QTest::newRow("bearer with trailing spaces passes")
        << Setup::Plain << QByteArray("/state") << Headers{{"Authorization", "Bearer " + kToken + "   "}}
        << printerBody("Nimic") << 404 << "printer-not-found"
        << QStringLiteral("Imprimanta cu numele Nimic nu a fost gasita.");
    // X-Tallomer-Token is preferred when both headers are present, and the spaces before its value
    // do not count. Reaching the printer lookup, with 404, proves that the token was accepted.
    QTest::newRow("x-tallomer-token beats a wrong authorization")
        << Setup::Plain << QByteArray("/state")
        << Headers{{"Authorization", "Bearer wrong"}, {"X-Tallomer-Token", "  " + kToken}} << printerBody("Nimic")
        << 404 << "printer-not-found" << QStringLiteral("Imprimanta cu numele Nimic nu a fost gasita.");

    QTest::newRow("empty body") << Setup::Plain << QByteArray("/status") << bearer() << QByteArray() << 400
                                << "invalid-json" << QStringLiteral("Corpul cererii nu poate fi gol.");
    // A body of white space alone gets the same answer as an empty one, not a parser error.
    QTest::newRow("white space body") << Setup::Plain << QByteArray("/print") << bearer() << QByteArray(" \r\n\t ")
                                      << 400 << "invalid-json" << QStringLiteral("Corpul cererii nu poate fi gol.");
    // The comma before the closing brace is the syntax error. The same bytes are sent and given to
    // parseErrorText(), so the offsets agree.
    const QByteArray broken("{\"printerName\": \"Casa 1\",}");
    QTest::newRow("syntax error names the offset") << Setup::Plain << QByteArray("/state") << bearer() << broken
                                                   << 400 << "invalid-json" << parseErrorText(broken);
    QTest::newRow("array root") << Setup::Plain << QByteArray("/status") << bearer() << QByteArray("[1,2]") << 400
                                << "invalid-json"
                                << QStringLiteral("Radacina documentului trebuie sa fie un obiect JSON.");

    QTest::newRow("printerName missing") << Setup::Plain << QByteArray("/status") << bearer() << QByteArray("{}")
                                         << 400 << "invalid-json" << noName;
    QTest::newRow("printerName a number") << Setup::Plain << QByteArray("/state") << bearer()
                                          << QByteArray("{\"printerName\":7}") << 400 << "invalid-json" << noName;
    QTest::newRow("printerName blank") << Setup::Plain << QByteArray("/print") << bearer() << printerBody("   ")
                                       << 400 << "invalid-json" << noName;
    // The message names the printer without the spaces around it, so the name is trimmed before
    // the lookup.
    QTest::newRow("unknown printer") << Setup::Plain << QByteArray("/status") << bearer() << printerBody(" Nimic ")
                                     << 404 << "printer-not-found"
                                     << QStringLiteral("Imprimanta cu numele Nimic nu a fost gasita.");
    // Printer names are compared with their case: "casa 1" does not find "Casa 1".
    QTest::newRow("name differs in case") << Setup::Plain << QByteArray("/state") << bearer()
                                          << printerBody("casa 1") << 404 << "printer-not-found"
                                          << QStringLiteral("Imprimanta cu numele casa 1 nu a fost gasita.");
    QTest::newRow("print: unknown printer before missing data")
        << Setup::Plain << QByteArray("/print") << bearer() << printerBody("Nimic") << 404 << "printer-not-found"
        << QStringLiteral("Imprimanta cu numele Nimic nu a fost gasita.");

    QTest::newRow("print: data missing") << Setup::Plain << QByteArray("/print") << bearer()
                                         << printerBody("Casa 1") << 400 << "invalid-json" << noData;
    // The object inside the array would be valid data by itself; the array around it is what is
    // refused.
    QTest::newRow("print: data an array")
        << Setup::Plain << QByteArray("/print") << bearer()
        << QByteArray("{\"printerName\":\"Casa 1\",\"data\":[{\"type\":\"X\"}]}") << 400 << "invalid-json" << noData;
    QTest::newRow("print: type missing") << Setup::Plain << QByteArray("/print") << bearer()
                                         << QByteArray("{\"printerName\":\"Casa 1\",\"data\":{}}") << 400
                                         << "invalid-json" << noType;
    QTest::newRow("print: type a number")
        << Setup::Plain << QByteArray("/print") << bearer()
        << QByteArray("{\"printerName\":\"Casa 1\",\"data\":{\"type\":2}}") << 400 << "invalid-json" << noType;
    QTest::newRow("print: type blank")
        << Setup::Plain << QByteArray("/print") << bearer()
        << QByteArray("{\"printerName\":\"Casa 1\",\"data\":{\"type\":\"  \"}}") << 400 << "invalid-json" << noType;

    // "Depozit" is in the list but was never given a fiscal printer, so the lookup succeeds and
    // the answer is 503 instead of 404.
    QTest::newRow("status: printer without a worker") << Setup::Plain << QByteArray("/status") << bearer()
                                                      << printerBody("Depozit") << 503 << "printer-not-available"
                                                      << notAvailable;
    QTest::newRow("print: printer without a worker")
        << Setup::Plain << QByteArray("/print") << bearer()
        << QByteArray("{\"printerName\":\"Depozit\",\"data\":{\"type\":\"X\"}}") << 503 << "printer-not-available"
        << notAvailable;
}

void HttpChecksTest::refusals()
{
    QFETCH(Setup, setup);
    QFETCH(QByteArray, path);
    QFETCH(Headers, headers);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);

    // The server from init() was started with the environment's token in force, so it cannot serve
    // this case. The variable is removed, the generated token is made empty, and only then is a
    // new server started. makeTestServer() also changes m_port, so post() reaches the new one.
    if (setup == Setup::NoTokenInForce) {
        qunsetenv("TALLOMER_HTTP_TOKEN");
        LocalDataProtection::setRandomSourceForTesting(&failingRandom);
        m_env->settings()->regenerateHttpApiToken();
        QVERIFY(m_env->settings()->httpApiToken().isEmpty());
        m_server = makeTestServer(*m_printers, m_port);
        m_server->CreateServer(m_port);
        QVERIFY(m_server->isListening());
    }
    if (setup == Setup::Maintenance)
        m_server->setMaintenanceMode(true);
    else if (setup == Setup::MaintenanceMessage)
        m_server->setMaintenanceMode(true, QStringLiteral("Tallomer se pregătește pentru actualizare."));

    const RawHttpClient::Answer answer = post(path, body, headers);
    QVERIFY(answer.complete);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.header("content-type"), QByteArray("application/json"));
    const QJsonObject json = answer.json();
    // Refusals have the same 13 fields as a successful answer, so a client can read both in one
    // way.
    QCOMPARE(json.size(), 13);
    QCOMPARE(json.value("code").toString(), code);
    QCOMPARE(json.value("errors").toArray(), QJsonArray{message});
    QCOMPARE(json.value("hasErrors").toBool(), true);
    // The printer name stays empty in a refusal even where the request named a known printer, as
    // in the row without data.
    QCOMPARE(json.value("printerName").toString(), QString());
    QCOMPARE(json.value("operationId").toInt(), 0);
    // The id travels as text, because a JSON number read as a double cannot hold every 64-bit
    // integer exactly.
    QVERIFY(json.value("requestId").toString().toULongLong() > 0);
    // A refused request must not stay behind in the server's count of pending ones.
    QCOMPARE(m_server->pendingRequestCount(), 0);
}

// Makes one refusal after the token check and one at it, then compares the audit events with what
// the client received.
void HttpChecksTest::refusalsAreAuditedWithoutTheToken()
{
    const RawHttpClient::Answer answer = post("/status", printerBody("Nimic"), bearer());
    QCOMPARE(answer.status, 404);
    // The wrong token contains the right one, so recording even the refused token would be noticed
    // by the search below.
    const RawHttpClient::Answer wrong = post("/status", printerBody("Casa 1"), bearer("guess-" + kToken));
    QCOMPARE(wrong.status, 401);

    const QList<QVariantMap> events = m_env->takeAuditEvents(QStringLiteral("http.request.rejected"));
    QCOMPARE(events.size(), 2);
    const QVariantMap first = events.first();
    QCOMPARE(first.value("origin").toString(), QStringLiteral("http"));
    QCOMPARE(first.value("category").toString(), QStringLiteral("http"));
    QCOMPARE(first.value("status").toString(), QStringLiteral("error"));
    QCOMPARE(first.value("summary").toString(), QStringLiteral("Imprimanta cu numele Nimic nu a fost gasita."));
    QCOMPARE(first.value("request_id").toULongLong(), answer.json().value("requestId").toString().toULongLong());
    // The stored response is compared as JSON with the answer sent, so layout and key order do not
    // matter, but each field does.
    QCOMPARE(QJsonDocument::fromJson(first.value("response_json").toString().toUtf8()).object(), answer.json());
    QCOMPARE(events.at(1).value("summary").toString(), QStringLiteral("Token HTTP absent sau invalid."));
    for (const QVariantMap &event : events) {
        for (const QVariant &value : event)
            QVERIFY(!value.toString().contains(QString::fromLatin1(kToken)));
    }
}

// Checks that a flood of wrong tokens yields one audit event at once and one summary later,
// instead of an event for each request.
void HttpChecksTest::wrongTokensAreAuditedOncePerWindow()
{
    // 3000 guesses from one local process, pipelined over ten kept-alive connections.
    const QByteArray guess = RawHttpClient::request("/status", printerBody("Casa 1"), bearer("guess-" + kToken));
    std::vector<std::unique_ptr<RawHttpClient>> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(std::make_unique<RawHttpClient>(m_port));
        QByteArray burst;
        for (int j = 0; j < 300; ++j)
            burst += guess;
        // All ten bursts are sent before any answer is awaited, so the connections are busy at the
        // same time: 10 times 300 makes the 3000 refusals counted below.
        QVERIFY(clients.back()->sendRaw(burst));
    }
    for (const auto &client : clients) {
        // The 120000 ms apply to each client in turn. On a timeout the failure text gives the
        // number of answers that did arrive.
        QVERIFY2(client->waitForAnswers(300, 120000), qPrintable(QString::number(client->completeAnswers())));
        for (const RawHttpClient::Answer &answer : client->answers())
            QCOMPARE(answer.status, 401);
    }
    // A request that passes the token keeps its own row.
    QCOMPARE(post("/status", printerBody("Nimic")).status, 404);

    QList<QVariantMap> rejected = m_env->takeAuditEvents(QStringLiteral("http.request.rejected"));
    QStringList summaries;
    for (const QVariantMap &event : rejected)
        summaries << event.value("summary").toString();
    // The whole list is compared, so a second token event or a different order fails. The extra
    // parentheses keep the preprocessor from taking the comma inside the braces for a macro
    // argument separator.
    QCOMPARE(summaries, (QStringList{QStringLiteral("Token HTTP absent sau invalid."),
                                     QStringLiteral("Imprimanta cu numele Nimic nu a fost gasita.")}));

    // The others are counted in the window's summary row.
    m_server->DestroyServer();
    rejected = m_env->takeAuditEvents(QStringLiteral("http.request.rejected"));
    QCOMPARE(rejected.size(), 1);
    const QJsonObject details = QJsonDocument::fromJson(rejected.first().value("details_json").toString().toUtf8()).object();
    QCOMPARE(details.value("clientAddress").toString(), QStringLiteral("127.0.0.1"));
    // The total includes the refusal that already had its own event: 3000, not 2999.
    QCOMPARE(details.value("refusedUnauthorized").toInt(), 3000);
    QVERIFY(rejected.first().value("summary").toString().contains(QStringLiteral("token absent sau invalid: 3000")));
}

void HttpChecksTest::requestIdsIncreaseWhateverTheOutcome()
{
    // Collects ids from an accepted request, one without a token, one in maintenance and one with
    // an array body. They have to be consecutive: if the first is 5, the others are 6, 7 and 8, so
    // a refusal uses up an id like any other request.
    QList<quint64> ids;
    ids << post("/state", printerBody("Casa 1")).json().value("requestId").toString().toULongLong();
    ids << post("/status", printerBody("Casa 1"), {}).json().value("requestId").toString().toULongLong();
    m_server->setMaintenanceMode(true);
    ids << post("/print", QByteArray()).json().value("requestId").toString().toULongLong();
    m_server->setMaintenanceMode(false);
    ids << post("/state", "[]").json().value("requestId").toString().toULongLong();
    QVERIFY(ids.first() > 0);
    for (int i = 1; i < ids.size(); ++i)
        QCOMPARE(ids.at(i), ids.first() + i);
}

void HttpChecksTest::bodyAtTheLimitIsParsed()
{
    QByteArray body = printerBody("Casa 1");
    // Spaces after the opening brace keep the JSON valid. The object itself has 24 bytes, so with
    // a limit of 1048576 bytes 1048552 spaces are added. The limit itself is still accepted.
    body.insert(1, QByteArray(Server::MaxBodyBytes - body.size(), ' '));
    QCOMPARE(body.size(), Server::MaxBodyBytes);
    const RawHttpClient::Answer answer = post("/state", body);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.code(), QStringLiteral("ok"));
}

void HttpChecksTest::declaredOversizedBodyIsRefusedBeforeItIsSent()
{
    RawHttpClient client(m_port);
    // Only the head goes out: the answer must come without the body.
    QVERIFY(client.sendRaw("POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken
                           + "\r\nContent-Type: application/json\r\nContent-Length: 1048577\r\n\r\n{"));
    QVERIFY(client.waitForAnswer());
    const RawHttpClient::Answer answer = client.answer();
    QCOMPARE(answer.status, 413);
    QCOMPARE(answer.code(), QStringLiteral("payload-too-large"));
    QCOMPARE(answer.firstError(), QStringLiteral("Corpul cererii depaseste limita de 1048576 bytes."));
    // The connection has to be closed, because the announced body would otherwise be expected on
    // it before the next request.
    QVERIFY(client.waitForClose());
    QCOMPARE(m_env->takeAuditEvents(QStringLiteral("http.request.rejected")).size(), 1);

    // The server goes on serving.
    QCOMPARE(post("/state", printerBody("Casa 1")).status, 200);
}

void HttpChecksTest::chunkedOversizedBodyIsRefused()
{
    // Without a declared length the chunks are added up as they come.
    QByteArray body = printerBody("Casa 1");
    // One byte over the limit. Cut into pieces of 65536, it makes 16 full chunks, which add up to
    // exactly the limit, and a last chunk of 1 byte that exceeds it.
    body.insert(1, QByteArray(Server::MaxBodyBytes + 1 - body.size(), ' '));
    QByteArray request = "POST /status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken
                         + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0; at < body.size(); at += 65536) {
        const QByteArray piece = body.mid(at, 65536);
        // A chunk is its size in hexadecimal, CRLF, the bytes and CRLF: a full piece is announced
        // as 10000. The chunk of size 0 after the loop ends the body.
        request += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    request += "0\r\n\r\n";
    RawHttpClient client(m_port);
    QVERIFY(client.sendRaw(request));
    QVERIFY(client.waitForAnswer());
    QCOMPARE(client.answer().status, 413);
    QCOMPARE(client.answer().code(), QStringLiteral("payload-too-large"));
}

void HttpChecksTest::noPrinterListIsAnInternalError()
{
    // Frees m_port so that the local server can listen on it. That server is never given a printer
    // list, so a request with a valid token and body ends in 500.
    m_server.reset();
    Server server;
    server.CreateServer(m_port);
    QVERIFY(server.isListening());
    RawHttpClient client(m_port);
    const RawHttpClient::Answer answer = client.exchange("/status", printerBody("Casa 1"), bearer());
    QCOMPARE(answer.status, 500);
    QCOMPARE(answer.code(), QStringLiteral("internal-error"));
    QCOMPARE(answer.firstError(), QStringLiteral("Managerul imprimantelor nu este initializat."));
}

void HttpChecksTest::stateReportsThePrintersMessages_data()
{
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("code");

    QTest::newRow("idle without errors") << QStringList() << false << "ok";
    QTest::newRow("idle with errors") << QStringList{"Capac deschis", "Hârtie terminată"} << false << "printer-error";
    // The printer is busy and has errors at once: busy decides the code, while the errors are
    // still listed in the answer.
    QTest::newRow("busy with errors") << QStringList{"Capac deschis"} << true << "pending";
}

// Sets the messages directly on "Depozit" and reads them back through /state. A printer with
// errors still gives status 200; only the code and the lists tell its condition.
void HttpChecksTest::stateReportsThePrintersMessages()
{
    QFETCH(QStringList, errors);
    QFETCH(bool, busy);
    QFETCH(QString, code);

    m_depozit->setErrors(errors);
    // The flag is set beside the list so that the two agree, as the comparison of hasErrors
    // further down expects.
    m_depozit->setHasErrors(!errors.isEmpty());
    m_depozit->setWarnings({QStringLiteral("Memorie fiscală aproape plină")});
    m_depozit->setInfos({QStringLiteral("Sertar deschis"), QStringLiteral("Z neemis")});
    m_depozit->setPrinterBusy(busy);

    // No worker needed, and the name comes back as the printer spells it.
    const RawHttpClient::Answer answer = post("/state", printerBody("  Depozit "));
    QCOMPARE(answer.status, 200);
    const QJsonObject json = answer.json();
    QCOMPARE(json.value("code").toString(), code);
    QCOMPARE(json.value("printerName").toString(), QStringLiteral("Depozit"));
    QCOMPARE(json.value("errors").toArray(), QJsonArray::fromStringList(errors));
    QCOMPARE(json.value("hasErrors").toBool(), !errors.isEmpty());
    QCOMPARE(json.value("warnings").toArray(), QJsonArray{"Memorie fiscală aproape plină"});
    QCOMPARE(json.value("hasWarnings").toBool(), true);
    QCOMPARE(json.value("info").toArray(), (QJsonArray{"Sertar deschis", "Z neemis"}));
    QCOMPARE(json.value("hasInfo").toBool(), true);
    QCOMPARE(json.value("operationId").toInt(), 0);
    QCOMPARE(json.value("docNumber").toString(), QString());
    // No action is named, so events of any kind count: a /state request that succeeds leaves no
    // trace in the audit.
    QCOMPARE(m_env->takeAuditEvents().size(), 0);
}

void HttpChecksTest::webSocketUpgradeIsRefusedAndLoggedOncePerClient()
{
    const Headers upgrade{{"Upgrade", "websocket"},
                          {"Connection", "Upgrade"},
                          {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                          {"Sec-WebSocket-Version", "13"},
                          {"User-Agent", "casa-test"}};
    // The first warning is swallowed here and must show the port, path and user agent. A second
    // one would meet failOnWarning() and fail the test, so three upgrades may log only once.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("WebSocket upgrade rejected; Tallomer is HTTP-only.*"
                                                          "remotePort= [1-9].*path= \"/status\".*casa-test"));
    QTest::failOnWarning(QRegularExpression("WebSocket upgrade rejected"));
    // An ordinary request before and another after the three upgrades make the ids comparable: a
    // difference of exactly 1 means that the upgrades took none.
    quint64 before = post("/state", printerBody("Casa 1")).json().value("requestId").toString().toULongLong();
    for (int i = 0; i < 3; ++i) {
        const RawHttpClient::Answer answer = post("/status", printerBody("Casa 1"), bearer() + upgrade);
        QCOMPARE(answer.status, 400);
        // This refusal is plain text, unlike the JSON of the others.
        QCOMPARE(answer.body, QByteArray("Tallomer supports HTTP only. Use POST /status or POST /print."));
    }
    // Refused upgrades take no request id.
    QCOMPARE(post("/state", printerBody("Casa 1")).json().value("requestId").toString().toULongLong(), before + 1);
    // The repeats are not lost: when the server stops, it logs how many upgrades were refused and
    // from how many clients.
    QTest::ignoreMessage(QtInfoMsg, "[HTTP] rejected WebSocket upgrade summary count= 3 uniqueClients= 1");
    m_server->DestroyServer();
}

// HTTP lets a server ignore an upgrade it does not offer and answer in the protocol at hand. The
// rows expect that for h2c and TLS, while a request for a websocket is refused.
void HttpChecksTest::everyUpgradeHeaderIsAnswered_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("webSocketRefusal");

    // What curl --http2 and several runtimes' clients send on plain http.
    QTest::newRow("h2c as curl --http2 asks")
        << QByteArray("POST")
        << Headers{{"Connection", "Upgrade, HTTP2-Settings"}, {"Upgrade", "h2c"}, {"HTTP2-Settings", "AAMAAABkAARAAAAAAAIAAAAA"}}
        << 200 << false;
    QTest::newRow("TLS/1.0") << QByteArray("POST") << Headers{{"Connection", "Upgrade"}, {"Upgrade", "TLS/1.0"}}
                             << 200 << false;
    QTest::newRow("h2c without Connection") << QByteArray("POST") << Headers{{"Upgrade", "h2c"}} << 200 << false;
    // The Upgrade header alone is enough for the refusal; Connection need not mention it.
    QTest::newRow("websocket without Connection") << QByteArray("POST") << Headers{{"Upgrade", "websocket"}} << 400
                                                  << true;
    // The websocket is found among several protocols, in any position, whatever its case and with
    // a version behind it.
    QTest::newRow("websocket among other protocols")
        << QByteArray("POST") << Headers{{"Connection", "Upgrade"}, {"Upgrade", "h2c, WebSocket/13"}} << 400 << true;
    QTest::newRow("h2c on a method without a route")
        << QByteArray("GET") << Headers{{"Connection", "Upgrade, HTTP2-Settings"}, {"Upgrade", "h2c"}} << 404 << false;
}

void HttpChecksTest::everyUpgradeHeaderIsAnswered()
{
    QFETCH(QByteArray, method);
    QFETCH(Headers, headers);
    QFETCH(int, status);
    QFETCH(bool, webSocketRefusal);

    // Announced only for the rows that log it, since an expected message that never comes fails
    // the test.
    if (webSocketRefusal)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("WebSocket upgrade rejected; Tallomer is HTTP-only"));
    RawHttpClient client(m_port);
    QVERIFY(client.sendRaw(RawHttpClient::request("/state", printerBody("Casa 1"), bearer() + headers, method)));
    QVERIFY2(client.waitForAnswer(), client.answer().head.constData());
    const RawHttpClient::Answer answer = client.answer();
    QCOMPARE(answer.status, status);
    // The answer stays in HTTP/1.1 and no other protocol is spoken. The 404 row is checked no
    // further than this.
    QVERIFY2(answer.head.startsWith("HTTP/1.1 "), answer.head.constData());
    if (webSocketRefusal) {
        QCOMPARE(answer.body, QByteArray("Tallomer supports HTTP only. Use POST /status or POST /print."));
    } else if (status == 200) {
        QCOMPARE(answer.json().size(), 13);
        QCOMPARE(answer.code(), QStringLiteral("ok"));
        QCOMPARE(answer.json().value("printerName").toString(), QStringLiteral("Casa 1"));
    }
    // The server goes on answering ordinary requests.
    QCOMPARE(post("/state", printerBody("Casa 1")).status, 200);
}

// Each row is sent as raw bytes, and several stop before the request is complete, so the server
// has to decide from what it has so far. Apart from the row about header fields no token is sent,
// and the answer is still about size or form, not 401.
void HttpChecksTest::refusedWhileArriving_data()
{
    QTest::addColumn<bool>("maintenance");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    const QByteArray start = "POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    const QString body = QStringLiteral("Corpul cererii depaseste limita de 1048576 bytes.");
    const QByteArray declared = start + "Content-Length: 2000000\r\n\r\n{";
    QTest::newRow("declared length, no token") << false << declared << 413 << "payload-too-large" << body;
    // The same oversized declaration as above, but maintenance is answered before the size.
    QTest::newRow("declared length in maintenance")
        << true << declared << 503 << "maintenance" << QStringLiteral("Tallomer este temporar în mentenanță.");
    // Only plain digits make a length; 1e9 is refused with the answer for a body that is too
    // large.
    QTest::newRow("length that is no number") << false << start + "Content-Length: 1e9\r\n\r\n" << 413
                                              << "payload-too-large" << body;
    // Chunk sizes are hexadecimal: 100001 is 1048577, one over the limit. The announcement is
    // enough, as only one byte of the chunk follows.
    QTest::newRow("chunk announcing more than the limit")
        << false << start + "Transfer-Encoding: chunked\r\n\r\n100001\r\n{" << 413 << "payload-too-large" << body;
    // The length of 10 is within the limit, but the chunks are what counts: one of 16 bytes
    // (hexadecimal 10) passes, and the next announces 2097152.
    QTest::newRow("length over chunked is not believed")
        << false << start + "Content-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n200000\r\n"
        << 413 << "payload-too-large" << body;
    // The filler alone has 16384 bytes, so together with the lines before it the head exceeds the
    // limit, and its closing blank line never comes.
    QTest::newRow("head past 16 KiB")
        << false << start + "X-Filler: " + QByteArray(16384, 'x') << 413 << "payload-too-large"
        << QStringLiteral("Antetul cererii depaseste limita de 16384 bytes.");

    // What the HTTP library cannot read is refused before it, with its reason, instead of being
    // misread or left without an answer.
    QByteArray fields;
    for (int i = 0; i < 100; ++i)
        fields += "X-Field-" + QByteArray::number(i) + ": x\r\n";
    // With Host, Content-Type, Authorization and Content-Length there are 104 fields, over the
    // limit of 100. The right token does not help.
    QTest::newRow("about 100 header fields with the right token")
        << false << start + "Authorization: Bearer " + kToken + "\r\n" + fields + "Content-Length: 2\r\n\r\n{}" << 431
        << "payload-too-large" << QStringLiteral("Antetul cererii are prea multe campuri; limita este de 100.");
    const QString coding = QStringLiteral("Codificarea de transfer a cererii nu este acceptata; se accepta doar chunked.");
    // The name contains "chunked" but is another coding, so it has to be compared as a whole. The
    // valid length beside it does not rescue the request.
    QTest::newRow("a transfer coding that is not chunked, with a length")
        << false << start + "Transfer-Encoding: xchunked\r\nContent-Length: 2\r\n\r\n{}" << 400 << "invalid-json" << coding;
    // The body is chunked correctly, but chunked has to be the last coding for the end of the body
    // to be known.
    QTest::newRow("chunked that is not the last coding")
        << false << start + "Transfer-Encoding: chunked, gzip\r\n\r\n2\r\n{}\r\n0\r\n\r\n" << 400 << "invalid-json"
        << coding;
    const QString chunks = QStringLiteral("Corpul chunked al cererii nu respecta formatul: linii terminate cu CRLF "
                                          "si fara campuri dupa ultimul fragment.");
    QTest::newRow("chunk lines ending in LF only")
        << false << start + "Transfer-Encoding: chunked\r\n\r\n2\n{}\n0\n\n" << 400 << "invalid-json" << chunks;
    // HTTP allows fields after the last chunk; this server refuses them.
    QTest::newRow("trailer fields after the last chunk")
        << false << start + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Trailer: 1\r\n\r\n" << 400
        << "invalid-json" << chunks;
    // The three bytes sent would satisfy either length, so the refusal comes from the
    // contradiction and not from a body that is too short.
    QTest::newRow("two different lengths")
        << false << start + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{} " << 400 << "invalid-json"
        << QStringLiteral("Cererea declara lungimi diferite ale corpului (Content-Length).");
    // A tab stands where the space after the method belongs; the rest of the request is well
    // formed.
    QTest::newRow("a request line the library cannot read")
        << false << QByteArray("POST\t/print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}") << 400
        << "invalid-json" << QStringLiteral("Linia de cerere HTTP nu poate fi citita.");
    QTest::newRow("a header line without a name")
        << false << start + ": x\r\nContent-Length: 2\r\n\r\n{}" << 400 << "invalid-json"
        << QStringLiteral("Antetul cererii contine o linie care nu este un camp valid.");
}

void HttpChecksTest::refusedWhileArriving()
{
    QFETCH(bool, maintenance);
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);

    // Set for every row, so the rows without maintenance also state it explicitly.
    m_server->setMaintenanceMode(maintenance);
    RawHttpClient client(m_port);
    QVERIFY(client.sendRaw(head));
    QVERIFY(client.waitForAnswer());
    const RawHttpClient::Answer answer = client.answer();
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.header("content-type"), QByteArray("application/json"));
    QCOMPARE(answer.json().size(), 13);
    QCOMPARE(answer.code(), code);
    QCOMPARE(answer.firstError(), message);
    // These early refusals take a request id and are audited once, unlike the refused websocket
    // upgrades, which take no id.
    QVERIFY(answer.json().value("requestId").toString().toULongLong() > 0);
    QVERIFY(client.waitForClose());
    const QList<QVariantMap> audited = m_env->takeAuditEvents(QStringLiteral("http.request.rejected"));
    QCOMPARE(audited.size(), 1);
    QCOMPARE(audited.first().value("summary").toString(), message);
    // Switched off first, or the request that shows the server still working would get 503 in the
    // maintenance row.
    m_server->setMaintenanceMode(false);
    QCOMPARE(post("/state", printerBody("Casa 1")).status, 200);
}

// A known path with the wrong method and an unknown path both give 404. "/printer" begins with
// "/print", so a route matched only by its beginning would be noticed.
void HttpChecksTest::otherMethodsAndPathsFindNoRoute()
{
    RawHttpClient get(m_port);
    QVERIFY(get.sendRaw(RawHttpClient::request("/status", QByteArray(), bearer(), "GET")));
    QVERIFY(get.waitForAnswer());
    QCOMPARE(get.answer().status, 404);
    QCOMPARE(post("/printer", printerBody("Casa 1")).status, 404);
}

// Runs the tests under a QCoreApplication, which gives the sockets an event loop without a
// display. The moc output is included below because the class with Q_OBJECT is defined in a source
// file.
QTEST_GUILESS_MAIN(HttpChecksTest)
#include "tst_httpchecks.moc"

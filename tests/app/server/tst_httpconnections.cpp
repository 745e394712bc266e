/*
 * Runs raw HTTP requests over real sockets against a started server and checks three records of
 * each request: the bytes the client got back, the receipts held by the emulator, and the audit
 * events. The environment is opened once for the whole run, while the till and server are started
 * before every test function and data row. Tests stretch the emulator's busy time so that requests
 * overlap in a known way, then compare receipt counts with a figure taken at the start.
 */
#include "serverfixture.h"

#include <QJsonArray>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

const QByteArray kState = "{\"printerName\":\"Casa 1\"}";
// One sale line and one payment. Each such request that is carried out adds exactly one entry to
// the emulator's receipts, which is what the tests count.
const QByteArray kReceipt = R"({"printerName":"Casa 1","data":{"type":"BF","commands":[
    {"type":"P","productName":"Paine","price":"5","quantity":"2","vatId":"A"},
    {"type":"MP","paymentValue":"0"}]}})";
// Refused by the route at once: the command has no type.
const QByteArray kBlankType = R"({"printerName":"Casa 1","data":{"type":"  "}})";

// Only builds the bytes and sends nothing, so several requests can be joined and written to a
// socket in one go.
QByteArray post(const QByteArray &path, const QByteArray &body) { return RawHttpClient::request(path, body, bearer()); }

// The details are stored in the event as JSON text. Missing or malformed text yields an empty
// object, so later lookups give their default values instead of failing.
QJsonObject detailsOf(const QVariantMap &event)
{
    return QJsonDocument::fromJson(event.value(QStringLiteral("details_json")).toString().toUtf8()).object();
}

int countAbandoned(const QList<QVariantMap> &events)
{
    // A true flag adds 1 and a false one 0. An event without the flag counts as not abandoned.
    int n = 0;
    for (const QVariantMap &event : events)
        n += detailsOf(event).value(QStringLiteral("abandoned")).toBool();
    return n;
}

} // namespace

// How one client connection carries its requests: one at a time and answered in order, kept alive or
// closed as the client asked, and what becomes of a request whose client half-closes or leaves while
// it waits for the printer. Over real sockets, with a printer on the emulated Datecs device.
class HttpConnectionsTest : public QObject, EmulatedTillFixture
{
    Q_OBJECT

private slots:
    // Qt Test recognises these four by name: the first two run once around the whole class, the
    // other two around every test function and every data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the test of the same name, which then runs once
    // per row.
    void pipelinedRequestsAreAnsweredInOrder_data();
    void pipelinedRequestsAreAnsweredInOrder();
    void aQueuedPrintKeepsItsConnection();
    void closeIsHonouredAfterTheAnswer_data();
    void closeIsHonouredAfterTheAnswer();
    void halfClosedClientGetsItsAnswer();
    void halfClosingClientsAreEachAnsweredOnce();
    void departedClientsPrintOnlyWhatHadStarted_data();
    void departedClientsPrintOnlyWhatHadStarted();

};

void HttpConnectionsTest::initTestCase()
{
    openEnvironment();
}

void HttpConnectionsTest::cleanupTestCase()
{
    m_env.reset();
}

void HttpConnectionsTest::init()
{
    startTill();
    startServer();
}

void HttpConnectionsTest::cleanup()
{
    stopTill();
}

void HttpConnectionsTest::pipelinedRequestsAreAnsweredInOrder_data()
{
    // Both lists run in parallel, one status per request. Every row needs a single receipt, placed
    // first, and at least two requests, because the test indexes the second status and expects one
    // new receipt.
    QTest::addColumn<QByteArrayList>("requests");
    QTest::addColumn<QList<int>>("statuses");

    QTest::newRow("a receipt, then a request refused at once")
        << QByteArrayList{post("/print", kReceipt), post("/print", kBlankType)} << QList<int>{200, 400};
    QTest::newRow("print, state, status, state")
        << QByteArrayList{post("/print", kReceipt), post("/state", kState), post("/status", kState), post("/state", kState)}
        << QList<int>{200, 200, 200, 200};
}

void HttpConnectionsTest::pipelinedRequestsAreAnsweredInOrder()
{
    QFETCH(QByteArrayList, requests);
    QFETCH(QList<int>, statuses);
    // The receipt takes longer than the answers that need no printer.
    m_emulator->setBusyTime(QStringLiteral("CLOSE_FISCAL_RECEIPT"), 400);
    const int receiptsBefore = m_emulator->receipts().size();

    RawHttpClient client(m_port);
    // All requests go out in one write, before any answer is read. In the first row the refusal
    // could be ready long before the receipt is finished, so an answer sent as soon as it was
    // ready would arrive first and give 400, 200.
    QVERIFY(client.sendRaw(requests.join()));
    QVERIFY2(client.waitForAnswers(requests.size(), 30000), client.received().constData());
    const QList<RawHttpClient::Answer> answers = client.answers();
    QCOMPARE(answers.size(), requests.size());

    // HTTP/1.1 matches answers to requests by their order alone.
    QList<int> got;
    for (const RawHttpClient::Answer &answer : answers)
        got << answer.status;
    QCOMPARE(got, statuses);
    QCOMPARE(answers.first().code(), QStringLiteral("ok"));
    QCOMPARE(answers.first().json().value("docNumber").toString().toInt(), m_emulator->receipts().last().documentNumber);
    // Ids must rise strictly from one answer to the next. They are compared as numbers, since as
    // text "10" would sort before "9"; a later answer without an id converts to 0 and fails.
    for (int i = 1; i < answers.size(); ++i) {
        QVERIFY2(answers.at(i).json().value("requestId").toString().toULongLong()
                     > answers.at(i - 1).json().value("requestId").toString().toULongLong(),
                 client.received().constData());
    }
    if (statuses.at(1) == 400)
        QCOMPARE(answers.at(1).firstError(), QStringLiteral("Proprietatea data.type trebuie sa fie un text nevid."));
    QCOMPARE(m_emulator->receipts().size(), receiptsBefore + 1);
    QCOMPARE(client.socket()->state(), QAbstractSocket::ConnectedState);
}

void HttpConnectionsTest::aQueuedPrintKeepsItsConnection()
{
    Server::Timing timing;
    // The deadline is deliberately shorter than the printing of one receipt. With two receipts of
    // 500 ms ahead, the third request waits for roughly 1000 ms, over three times the 300 ms
    // allowed to an idle connection.
    timing.idleTimeoutMs = 300;
    startServer(timing);
    m_emulator->setBusyTime(QStringLiteral("CLOSE_FISCAL_RECEIPT"), 500);
    const int receiptsBefore = m_emulator->receipts().size();

    // Two receipts of other tills of the shop are ahead in the queue.
    RawHttpClient first(m_port);
    RawHttpClient second(m_port);
    QVERIFY(first.post("/print", kReceipt, bearer()));
    // Waiting for the count to reach 1 and then 2 fixes the queue order before the till sends
    // anything. It also relies on the busy time: the first request must still be pending when the
    // second arrives, or the count would never show 2.
    QVERIFY(QTest::qWaitFor([this] { return m_server->pendingRequestCount() == 1; }, 10000));
    QVERIFY(second.post("/print", kReceipt, bearer()));
    QVERIFY(QTest::qWaitFor([this] { return m_server->pendingRequestCount() == 2; }, 10000));

    // A state reading and the till's own receipt on one kept-alive connection: the receipt waits far
    // longer than the idle deadline.
    RawHttpClient till(m_port);
    QVERIFY(till.sendRaw(post("/state", kState) + post("/print", kReceipt)));
    QVERIFY2(till.waitForAnswers(2, 30000), till.received().constData());
    // Index 1 is the receipt, as the state reading was sent first on this connection.
    const RawHttpClient::Answer receipt = till.answers().at(1);
    QCOMPARE(receipt.status, 200);
    QCOMPARE(receipt.code(), QStringLiteral("ok"));
    QVERIFY(!receipt.json().value("docNumber").toString().isEmpty());
    QVERIFY(first.waitForAnswer(30000));
    QVERIFY(second.waitForAnswer(30000));
    QCOMPARE(m_emulator->receipts().size(), receiptsBefore + 3);

    // Idle once nothing is outstanding, the connection is closed by its deadline.
    QVERIFY(till.waitForClose(10000));
}

void HttpConnectionsTest::closeIsHonouredAfterTheAnswer_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<bool>("closes");
    // The expected header is in lower case because the test lowers the received one before
    // comparing. Empty is expected where HTTP/1.1 keeps the connection by default.
    QTest::addColumn<QByteArray>("connectionHeader");

    QTest::newRow("HTTP/1.1 with Connection: close") << QByteArray("HTTP/1.1")
                                                     << Headers{{"Connection", "close"}} << true << QByteArray("close");
    // Connection holds a comma-separated list whose options ignore case, so "Close" has to be
    // found after "TE".
    QTest::newRow("Connection: close among other options")
        << QByteArray("HTTP/1.1") << Headers{{"Connection", "TE, Close"}} << true << QByteArray("close");
    QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0") << Headers{} << true << QByteArray("close");
    QTest::newRow("HTTP/1.0 with keep-alive") << QByteArray("HTTP/1.0") << Headers{{"Connection", "keep-alive"}}
                                              << false << QByteArray("keep-alive");
    QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1") << Headers{} << false << QByteArray();
}

void HttpConnectionsTest::closeIsHonouredAfterTheAnswer()
{
    QFETCH(QByteArray, version);
    QFETCH(Headers, headers);
    QFETCH(bool, closes);
    QFETCH(QByteArray, connectionHeader);

    QByteArray request = RawHttpClient::request("/state", kState, bearer() + headers);
    // Swaps the version in the request line; for the HTTP/1.1 rows the text stays the same.
    request.replace("HTTP/1.1\r\n", version + "\r\n");
    RawHttpClient client(m_port);
    QVERIFY(client.sendRaw(request));
    QVERIFY(client.waitForAnswer());
    QCOMPARE(client.answer().status, 200);
    QCOMPARE(client.answer().header("connection").toLower(), connectionHeader);
    if (closes) {
        // Closed right after the answer, not at the idle deadline of 15 s.
        QVERIFY(client.waitForClose(5000));
        QCOMPARE(client.completeAnswers(), 1);
        return;
    }
    // Kept alive: the next request goes over the same connection.
    QVERIFY(client.sendRaw(request));
    // The count covers the whole connection, so 2 means the earlier answer plus the new one.
    QVERIFY(client.waitForAnswers(2));
    QCOMPARE(client.answers().at(1).status, 200);
    QCOMPARE(client.socket()->state(), QAbstractSocket::ConnectedState);
}

void HttpConnectionsTest::halfClosedClientGetsItsAnswer()
{
    const int receiptsBefore = m_emulator->receipts().size();
    RawHttpClient client(m_port);
    QVERIFY(client.connectToServer());
    QVERIFY(client.post("/print", kReceipt, bearer()));
    // All said: the client ends its sending half and reads.
    client.shutdownWrite();
    QVERIFY2(client.waitForAnswer(30000), client.received().constData());
    QCOMPARE(client.answer().status, 200);
    QCOMPARE(client.answer().code(), QStringLiteral("ok"));
    QCOMPARE(client.answer().json().value("docNumber").toString().toInt(), m_emulator->receipts().last().documentNumber);
    QCOMPARE(m_emulator->receipts().size(), receiptsBefore + 1);
    // Nothing more can come from it: the server ends the connection after the answer.
    QVERIFY(client.waitForClose(5000));

    // The event is waited for, as receiving the answer does not prove that it has been recorded
    // yet.
    const QList<QVariantMap> events = m_env->waitForAuditEvents(QStringLiteral("http.request.completed"), 1);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().value("status").toString(), QStringLiteral("success"));
    QCOMPARE(events.first().value("summary").toString(), QStringLiteral("Cererea /print pentru Casa 1 s-a încheiat cu HTTP 200."));
    QCOMPARE(detailsOf(events.first()).value("answerDelivered").toBool(), true);
}

void HttpConnectionsTest::halfClosingClientsAreEachAnsweredOnce()
{
    m_emulator->setBusyTime(QStringLiteral("CLOSE_FISCAL_RECEIPT"), 300);
    const int receiptsBefore = m_emulator->receipts().size();
    std::vector<std::unique_ptr<RawHttpClient>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<RawHttpClient>(m_port));
        QVERIFY(clients.back()->connectToServer());
        QVERIFY(clients.back()->post("/print", kReceipt, bearer()));
        clients.back()->shutdownWrite();
    }
    // How many receipts start in time depends on scheduling, so the split is counted rather than
    // fixed. If 3 were printed, 17 must be withdrawn, with 3 new receipts and 17 events marked
    // abandoned.
    int printed = 0;
    int withdrawn = 0;
    for (const auto &client : clients) {
        QVERIFY2(client->waitForAnswer(60000), client->received().constData());
        QVERIFY(client->waitForClose(10000));
        QCOMPARE(client->completeAnswers(), 1);
        const RawHttpClient::Answer answer = client->answer();
        if (answer.status == 200) {
            QCOMPARE(answer.code(), QStringLiteral("ok"));
            ++printed;
            continue;
        }
        // A client that ended its side before its receipt was started is told that it was not sent.
        QCOMPARE(answer.status, 429);
        QCOMPARE(answer.code(), QStringLiteral("busy"));
        QCOMPARE(answer.firstError(), QStringLiteral("Clientul a inchis conexiunea inainte ca operatia sa inceapa; "
                                                      "operatia a fost scoasa din coada si nu a fost trimisa imprimantei."));
        ++withdrawn;
    }
    QVERIFY(printed >= 1);
    QCOMPARE(printed + withdrawn, 20);
    QCOMPARE(m_emulator->receipts().size(), receiptsBefore + printed);

    const QList<QVariantMap> events = m_env->waitForAuditEvents(QStringLiteral("http.request.completed"), 20);
    QCOMPARE(events.size(), 20);
    // Withdrawn requests are marked abandoned, yet their answers still count as delivered: these
    // clients closed only their sending half and went on reading.
    QCOMPARE(countAbandoned(events), withdrawn);
    for (const QVariantMap &event : events)
        QCOMPARE(detailsOf(event).value("answerDelivered").toBool(), true);
}

void HttpConnectionsTest::departedClientsPrintOnlyWhatHadStarted_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("clients that close") << false;
    QTest::newRow("clients that reset") << true;
}

void HttpConnectionsTest::departedClientsPrintOnlyWhatHadStarted()
{
    QFETCH(bool, reset);
    // About a second a receipt: the first keeps the printer while the others wait behind it.
    m_emulator->setBusyTime(QStringLiteral("CLOSE_FISCAL_RECEIPT"), 1000);
    const int receiptsBefore = m_emulator->receipts().size();
    std::vector<std::unique_ptr<RawHttpClient>> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(std::make_unique<RawHttpClient>(m_port));
        RawHttpClient *client = clients.back().get();
        QVERIFY(client->connectToServer());
        QVERIFY(client->post("/print", kReceipt, bearer()));
        // The socket is the timer's context, so the call is dropped if the socket is destroyed
        // first. The captured pointer stays valid when the vector grows, since only the owning
        // pointers move, not the clients.
        QTimer::singleShot(50, client->socket(), [client, reset] {
            if (reset)
                client->abort();
            else
                client->socket()->close();
        });
    }
    const QList<QVariantMap> events = m_env->waitForAuditEvents(QStringLiteral("http.request.completed"), 10, 60000);
    QCOMPARE(events.size(), 10);
    // Receipts are counted only after the server and the till have both run dry; a receipt still
    // printing would make the total too low.
    QVERIFY(QTest::qWaitFor([this] { return m_server->pendingRequestCount() == 0; }, 30000));
    QVERIFY(QTest::qWaitFor([this] { return !m_casa->hasActiveOperation(); }, 30000));

    // Nobody waits for those that had not started: they were taken out of the queue, unprinted.
    const int abandoned = countAbandoned(events);
    const int printed = m_emulator->receipts().size() - receiptsBefore;
    qInfo() << printed << "printed," << abandoned << "taken out of the queue";
    // Clients leave about 50 ms after posting while a receipt takes about 1000 ms, so at most two
    // of the ten may have started. With 9 abandoned, exactly 1 receipt must have been printed.
    QVERIFY2(abandoned >= 8, qPrintable(QString::number(abandoned)));
    QCOMPARE(printed, 10 - abandoned);
    QCOMPARE(m_casa->pendingOperationCount(), 0);
    for (const QVariantMap &event : events) {
        // The delivery flag is read below with a default of true, so an event lacking it fails the
        // check instead of passing as undelivered.
        const QJsonObject details = detailsOf(event);
        // Their clients are gone: no answer reached anybody.
        QCOMPARE(details.value("answerDelivered").toBool(true), false);
        if (details.value("abandoned").toBool()) {
            QCOMPARE(event.value("status").toString(), QStringLiteral("error"));
            QVERIFY(event.value("summary").toString().contains(QStringLiteral("abandonată de client")));
        } else {
            // A receipt that had started is finished and recorded with HTTP 200 even though its
            // client has left; the summary adds that the answer did not arrive.
            QCOMPARE(event.value("summary").toString(),
                     QStringLiteral("Cererea /print pentru Casa 1 s-a încheiat cu HTTP 200. Răspunsul nu a ajuns la client."));
        }
    }

    // The server goes on answering.
    RawHttpClient after(m_port);
    QCOMPARE(after.exchange("/state", kState, bearer()).status, 200);
}

// Supplies an event loop without a GUI, which sockets and timers need. The .moc include after it
// is required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(HttpConnectionsTest)
#include "tst_httpconnections.moc"

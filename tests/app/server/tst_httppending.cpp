/*
 * Sends print and status requests over sockets and holds them open by giving one emulated command
 * a busy time far longer than the test, so that the moment each request ends is under control. The
 * tests look at one request from several sides: the client's answer, the server's count of pending
 * requests, the printer's own operation queue, the emulator's receipts and the audit log. The
 * environment with that log is opened once for the run, while the till and the server are started
 * before each test. The order of requests matters: a test waits for the pending count to rise
 * before it sends the next one or breaks something.
 */
#include "serverfixture.h"

#include <QJsonArray>

#include <memory>
#include <vector>

namespace {

// The name goes into the JSON as it is, so it must hold no quote or backslash.
QByteArray statusBody(const QByteArray &name = "Casa 1") { return "{\"printerName\":\"" + name + "\"}"; }

// Two pieces at 5 make a total of 10, which the print test expects as 1000 cents. Only the "data"
// object is expected in the audit log as the command.
const QByteArray kReceipt = R"({"printerName":"Casa 1","data":{"type":"BF","commands":[
    {"type":"P","productName":"Paine","price":"5","quantity":"2","vatId":"A"},
    {"type":"MP","paymentValue":"0"}]}})";

} // namespace

// Requests that wait for their printer: answered once, by the result, the queue, the time-out or the
// server stop, over real sockets against a printer on the emulated Datecs device.
class HttpPendingTest : public QObject, EmulatedTillFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void printAnswersWithTheDocumentNumber();
    void statusAnswersWithItsOperation();
    void the65thWaitingRequestIsRefused();
    void fullPrinterQueueRefusesTheRequest();
    void timeoutAnswers504AndCancelsTheQueuedOperation();
    void stoppingTheServerAnswersEveryWaitingRequest();
    void clientThatHangsUpLeavesTheServerHealthy();
    void printerDeletedWhileWaiting();

private:
    // Runs the event loop until the count is exactly the given one, and returns false after 20
    // seconds. A posted request is counted only once the server has read it, so this wait also
    // fixes the order in which requests reach the printer.
    bool waitForPending(int count)
    {
        return QTest::qWaitFor([&] { return m_server->pendingRequestCount() == count; }, 20000);
    }

};

void HttpPendingTest::initTestCase()
{
    openEnvironment();
}

void HttpPendingTest::cleanupTestCase()
{
    m_env.reset();
}

void HttpPendingTest::init()
{
    startTill();
    startServer();
}

void HttpPendingTest::cleanup()
{
    stopTill();
}

void HttpPendingTest::printAnswersWithTheDocumentNumber()
{
    // Receipts are compared by growth over this number, so ones already in the emulator do no
    // harm.
    const int receiptsBefore = m_emulator->receipts().size();
    RawHttpClient client(m_port);
    QVERIFY(client.post("/print", kReceipt, bearer()));
    QVERIFY(client.waitForAnswer(30000));
    const RawHttpClient::Answer answer = client.answer();
    QCOMPARE(answer.status, 200);
    const QJsonObject json = answer.json();
    QVERIFY2(json.value("code").toString() == QLatin1String("ok"), answer.body.constData());
    QCOMPARE(json.value("printerName").toString(), QStringLiteral("Casa 1"));
    QVERIFY(json.value("operationId").toInt() > 0);

    const QList<DatecsEmulatorReceipt> receipts = m_emulator->receipts();
    QCOMPARE(receipts.size(), receiptsBefore + 1);
    QVERIFY(receipts.last().fiscal && !receipts.last().cancelled);
    QCOMPARE(receipts.last().totalCents, 1000);
    // The answer carries the number as text. toInt() gives 0 for text that is no number, so the
    // next check is needed too: without it an empty docNumber would match a receipt numbered 0.
    QCOMPARE(json.value("docNumber").toString().toInt(), receipts.last().documentNumber);
    QVERIFY(receipts.last().documentNumber > 0);
    // One closing command means the receipt was not sent to the device a second time.
    QCOMPARE(m_emulator->executionCount(QStringLiteral("CLOSE_FISCAL_RECEIPT")), 1);

    const QList<QVariantMap> events = m_env->waitForAuditEvents(QStringLiteral("http.request.completed"), 1);
    QCOMPARE(events.size(), 1);
    const QVariantMap event = events.first();
    QCOMPARE(event.value("status").toString(), QStringLiteral("success"));
    QCOMPARE(event.value("category").toString(), QStringLiteral("json-exchange"));
    QCOMPARE(event.value("endpoint").toString(), QStringLiteral("/print"));
    QCOMPARE(event.value("operation_id").toInt(), json.value("operationId").toInt());
    QCOMPARE(event.value("summary").toString(), QStringLiteral("Cererea /print pentru Casa 1 s-a încheiat cu HTTP 200."));
    // Both sides are parsed first, so spacing and key order cannot make the comparison fail.
    QCOMPARE(QJsonDocument::fromJson(event.value("command_json").toString().toUtf8()).object(),
             QJsonDocument::fromJson(kReceipt).object().value("data").toObject());
    QCOMPARE(QJsonDocument::fromJson(event.value("response_json").toString().toUtf8()).object(), json);
}

void HttpPendingTest::statusAnswersWithItsOperation()
{
    RawHttpClient first(m_port);
    const RawHttpClient::Answer a = first.exchange("/status", statusBody(), bearer());
    // exchange() has returned the first answer by now, so the two requests run one after the other
    // and nothing else takes an identifier in between. Both identifiers must then grow by exactly
    // 1.
    RawHttpClient second(m_port);
    const RawHttpClient::Answer b = second.exchange("/status", statusBody(), bearer());
    QCOMPARE(a.status, 200);
    QCOMPARE(a.code(), QStringLiteral("ok"));
    QCOMPARE(b.json().value("operationId").toInt(), a.json().value("operationId").toInt() + 1);
    // requestId is text in the answer, unlike operationId, hence the conversion before the sum.
    QCOMPARE(b.json().value("requestId").toString().toULongLong(), a.json().value("requestId").toString().toULongLong() + 1);
    const QList<QVariantMap> events = m_env->waitForAuditEvents(QStringLiteral("http.request.completed"), 2);
    QCOMPARE(events.size(), 2);
    // A status request has no "data" object, so its record has no command.
    QCOMPARE(events.first().value("command_json").toString(), QString());
    QCOMPARE(m_server->pendingRequestCount(), 0);
}

void HttpPendingTest::the65thWaitingRequestIsRefused()
{
    // The device works on the first status reading for as long as the test needs.
    m_emulator->setBusyTime(QStringLiteral("READ_STATUS"), 600000);
    // The clients must outlive the loop: each socket has to stay open until its answer is checked
    // after the stop.
    std::vector<std::unique_ptr<RawHttpClient>> clients;
    for (int i = 0; i < Server::MaxPendingRequests; ++i) {
        clients.push_back(std::make_unique<RawHttpClient>(m_port));
        QVERIFY(clients.back()->connectToServer());
        QVERIFY(clients.back()->post("/status", statusBody(), bearer()));
        // Let the server take it, so that the listening socket's queue never fills.
        QCoreApplication::processEvents();
    }
    // The extra request may go only when every place is taken. Sent earlier, it could get the last
    // place and wait for the busy printer instead of being refused.
    QVERIFY(waitForPending(Server::MaxPendingRequests));
    for (const auto &client : clients)
        QVERIFY(!client->hasAnswer());

    RawHttpClient extra(m_port);
    const RawHttpClient::Answer refused = extra.exchange("/status", statusBody(), bearer());
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.code(), QStringLiteral("busy"));
    QCOMPARE(refused.firstError(), QStringLiteral("Serverul proceseaza deja numarul maxim de cereri."));
    // The refused request was never added, and it pushed none of the waiting ones out.
    QCOMPARE(m_server->pendingRequestCount(), Server::MaxPendingRequests);

    // Stopping answers all 64, each exactly once, each flushed before its socket closes.
    m_server->DestroyServer();
    for (const auto &client : clients) {
        QVERIFY(client->waitForAnswer());
        QCOMPARE(client->answer().status, 503);
        QCOMPARE(client->answer().code(), QStringLiteral("server-stopped"));
        // An identifier above 0 shows that the request had already been given an operation on the
        // printer when the server stopped.
        QVERIFY(client->answer().json().value("operationId").toInt() > 0);
    }
    QCOMPARE(m_server->pendingRequestCount(), 0);
}

void HttpPendingTest::fullPrinterQueueRefusesTheRequest()
{
    m_emulator->setBusyTime(QStringLiteral("READ_STATUS"), 600000);
    // Fill the printer's own queue from another origin, up to its first refusal.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("operation queue full for \"Casa 1\" command= \"getStatus\""));
    // The queue's limit is not written here; the loop finds it by counting until
    // enqueueOperation() returns no positive identifier. The bound of 100 ends the loop if no
    // refusal comes, and the check after it then fails.
    int queued = 0;
    while (queued < 100 && m_casa->enqueueOperation(PrinterOperationType::Status, PrinterOperationOrigin::Ui,
                                                    PrinterOperationPriority::Normal, QStringLiteral("getStatus"), false,
                                                    [this](int id) { m_casa->fiscalPrinter()->status(false, id); }) > 0)
        ++queued;
    QVERIFY(queued < 100);
    // Each ignoreMessage() call covers one warning and fails the test if that warning never comes.
    // The first belongs to the refusal that ends the loop, this one to the HTTP request, and both
    // must be set before the message is written.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("operation queue full for \"Casa 1\" command= \"httpStatus\""));
    RawHttpClient client(m_port);
    const RawHttpClient::Answer answer = client.exchange("/status", statusBody(), bearer());
    QCOMPARE(answer.status, 429);
    QCOMPARE(answer.code(), QStringLiteral("busy"));
    QCOMPARE(answer.firstError(), QStringLiteral("Coada imprimantei este plina."));
    // No operation was created, so the identifier stays 0, yet the printer's name is filled in.
    QCOMPARE(answer.json().value("operationId").toInt(), 0);
    QCOMPARE(answer.json().value("printerName").toString(), QStringLiteral("Casa 1"));
    QCOMPARE(m_server->pendingRequestCount(), 0);
}

void HttpPendingTest::timeoutAnswers504AndCancelsTheQueuedOperation()
{
    Server::Timing timing;
    // 300 ms against a busy time of 600000 ms: the time-out is sure to come before the device
    // finishes.
    timing.pendingTimeoutMs = 300;
    m_server->setTiming(timing);
    // The receipt is with the printer when its time runs out; the status reading still waits.
    m_emulator->setBusyTime(QStringLiteral("CLOSE_FISCAL_RECEIPT"), 600000);

    RawHttpClient running(m_port);
    QVERIFY(running.post("/print", kReceipt, bearer()));
    QVERIFY(waitForPending(1));
    // The printer must have started on the receipt before the status request is sent. Otherwise
    // both could still be in the queue at the time-out and the two different warnings could not be
    // told apart.
    QVERIFY(QTest::qWaitFor([this] { return m_casa->hasActiveOperation(); }, 10000));
    RawHttpClient waiting(m_port);
    QVERIFY(waiting.post("/status", statusBody(), bearer()));
    QVERIFY(waitForPending(2));
    // Only the difference from this count is checked later, so it does not matter whether the
    // count includes the running operation.
    const int queuedBefore = m_casa->pendingOperationCount();
    QVERIFY(queuedBefore >= 1);

    QVERIFY(running.waitForAnswer());
    QVERIFY(waiting.waitForAnswer());
    for (RawHttpClient *client : {&running, &waiting}) {
        QCOMPARE(client->answer().status, 504);
        QCOMPARE(client->answer().code(), QStringLiteral("timeout"));
        QCOMPARE(client->answer().firstError(), QStringLiteral("Cererea HTTP a depasit timpul maxim de asteptare."));
        QVERIFY(client->answer().json().value("operationId").toInt() > 0);
        QCOMPARE(client->answer().json().value("hasWarnings").toBool(), true);
    }
    // Each says whether its receipt may have been issued.
    QCOMPARE(running.answer().json().value("warnings").toArray(),
             QJsonArray{QStringLiteral("Operatia incepuse: bonul poate fi emis.")});
    QCOMPARE(waiting.answer().json().value("warnings").toArray(),
             QJsonArray{QStringLiteral("Operatia a fost scoasa din coada si nu a fost trimisa imprimantei.")});
    // The one still waiting in the printer's queue was taken out; the running one goes on.
    QCOMPARE(m_casa->pendingOperationCount(), queuedBefore - 1);
    QVERIFY(m_casa->hasActiveOperation());
    const QList<QVariantMap> events = m_env->waitForAuditEvents(QStringLiteral("http.request.completed"), 2);
    QCOMPARE(events.size(), 2);
    // A time-out is logged as an error even for the receipt that is still running on the printer.
    QCOMPARE(events.first().value("status").toString(), QStringLiteral("error"));
}

void HttpPendingTest::stoppingTheServerAnswersEveryWaitingRequest()
{
    m_emulator->setBusyTime(QStringLiteral("READ_STATUS"), 600000);
    RawHttpClient a(m_port);
    RawHttpClient b(m_port);
    QVERIFY(a.post("/status", statusBody(), bearer()));
    // Request a must arrive first, so that it occupies the printer and b stays behind it in the
    // queue.
    QVERIFY(waitForPending(1));
    QVERIFY(b.post("/print", kReceipt, bearer()));
    QVERIFY(waitForPending(2));
    const int queuedBefore = m_casa->pendingOperationCount();

    // A save of the settings restarts the listener.
    m_server->reactToCommunicationTypeChange(QStringLiteral("server"), m_port);
    // Checked with no wait in between, so the restart must be complete when the call above
    // returns.
    QVERIFY(m_server->isListening());
    for (RawHttpClient *client : {&a, &b}) {
        QVERIFY(client->waitForAnswer());
        QCOMPARE(client->answer().status, 503);
        QCOMPARE(client->answer().code(), QStringLiteral("server-stopped"));
        QCOMPARE(client->answer().firstError(), QStringLiteral("Serverul HTTP a fost oprit."));
    }
    // Only b's print leaves the queue. The status reading of a is already with the printer and is
    // not taken back.
    QCOMPARE(m_casa->pendingOperationCount(), queuedBefore - 1);
    QCOMPARE(m_server->pendingRequestCount(), 0);
    // The new listener answers.
    RawHttpClient after(m_port);
    // The long busy time for READ_STATUS is still set, so this 200 cannot depend on a finished
    // status reading.
    QCOMPARE(after.exchange("/state", statusBody(), bearer()).status, 200);
}

void HttpPendingTest::clientThatHangsUpLeavesTheServerHealthy()
{
    const int receiptsBefore = m_emulator->receipts().size();
    {
        RawHttpClient client(m_port);
        QVERIFY(client.post("/print", kReceipt, bearer()));
        // Hanging up before the server has counted the request would test a broken connection, not
        // a waiting request.
        QVERIFY(waitForPending(1));
        client.abort();
    }
    // The receipt had started: it still prints, and its result still reaches the audit log.
    QVERIFY(QTest::qWaitFor([&] { return m_server->pendingRequestCount() == 0; }, 30000));
    QCOMPARE(m_emulator->receipts().size(), receiptsBefore + 1);
    const QList<QVariantMap> events = m_env->waitForAuditEvents(QStringLiteral("http.request.completed"), 1);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().value("status").toString(), QStringLiteral("success"));
    // The answer is still built in full, document number included, though there is no client left
    // to receive it.
    QVERIFY(!QJsonDocument::fromJson(events.first().value("response_json").toString().toUtf8())
                 .object().value("docNumber").toString().isEmpty());

    // Several more hang up at once, every one of them while its request waits; the server goes on answering.
    m_emulator->setBusyTime(QStringLiteral("READ_STATUS"), 500);
    {
        std::vector<std::unique_ptr<RawHttpClient>> clients;
        for (int i = 0; i < 8; ++i) {
            clients.push_back(std::make_unique<RawHttpClient>(m_port));
            QVERIFY(clients.back()->post("/status", statusBody(), bearer()));
        }
        QVERIFY(waitForPending(8));
        for (const auto &client : clients)
            client->abort();
    }
    QVERIFY(QTest::qWaitFor([&] { return m_server->pendingRequestCount() == 0; }, 30000));
    m_emulator->setBusyTime(QStringLiteral("READ_STATUS"), 0);
    // Each of them reached its end, in the audit log too: the one that had started with its result,
    // the others taken out of the queue.
    const QList<QVariantMap> left = m_env->waitForAuditEvents(QStringLiteral("http.request.completed"), 8);
    QCOMPARE(left.size(), 8);
    int started = 0;
    for (const QVariantMap &event : left) {
        const QJsonObject details = QJsonDocument::fromJson(event.value("details_json").toString().toUtf8()).object();
        // The default of true makes a record without this key fail, since a missing key must not
        // pass as "not delivered".
        QCOMPARE(details.value("answerDelivered").toBool(true), false);
        if (details.value("abandoned").toBool()) {
            QCOMPARE(event.value("status").toString(), QStringLiteral("error"));
            continue;
        }
        QCOMPARE(event.value("status").toString(), QStringLiteral("success"));
        ++started;
    }
    // Two are accepted because the first reading can end while the hang-ups are still being
    // handled, which lets the next one start before it is taken out.
    QVERIFY(started >= 1 && started <= 2);
    RawHttpClient healthy(m_port);
    const RawHttpClient::Answer answer = healthy.exchange("/status", statusBody(), bearer());
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.code(), QStringLiteral("ok"));
}

void HttpPendingTest::printerDeletedWhileWaiting()
{
    Server::Timing timing;
    // The deleted printer can no longer deliver a result, so a short time-out limits how long the
    // request can wait.
    timing.pendingTimeoutMs = 500;
    m_server->setTiming(timing);
    m_emulator->setBusyTime(QStringLiteral("READ_STATUS"), 600000);
    // Copied now, because the printer no longer exists when the audit record is compared with it.
    const QString uuid = m_casa->uuid();
    RawHttpClient client(m_port);
    QVERIFY(client.post("/status", statusBody(), bearer()));
    QVERIFY(waitForPending(1));
    // The list lets go of the printer before it is deleted, so it never holds a pointer to a freed
    // object. Clearing m_casa afterwards does the same for the fixture.
    m_printers->printers.removeAll(m_casa);
    delete m_casa;
    m_casa = nullptr;

    // Answered once, with the name and identifier captured when the request was accepted.
    QVERIFY(client.waitForAnswer());
    QCOMPARE(client.answer().json().value("printerName").toString(), QStringLiteral("Casa 1"));
    QVERIFY(waitForPending(0));
    const QList<QVariantMap> events = m_env->waitForAuditEvents(QStringLiteral("http.request.completed"), 1);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().value("printer_uuid").toString(), uuid);
    QCOMPARE(events.first().value("printer_name").toString(), QStringLiteral("Casa 1"));
    RawHttpClient after(m_port);
    // The same name is no longer found once the printer has left the list.
    QCOMPARE(after.exchange("/state", statusBody(), bearer()).status, 404);
}

// The sockets and timers need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(HttpPendingTest)
#include "tst_httppending.moc"

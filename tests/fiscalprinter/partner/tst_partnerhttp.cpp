/*
 * Runs the Partner driver over real loopback TCP against a scripted server and checks both the
 * bytes it sends and the status it reports. Each test scripts a reply, builds a driver on the
 * server's port and passes one operation to runOnce, which turns the asynchronous printCompleted
 * signal into a returned status. The assertions then compare that status with the requests the
 * server recorded. Reply framing is covered through chunked, length-delimited and close-delimited
 * bodies, and the failures through refused hosts, refused connections, HTTP errors, unreadable
 * JSON and oversized replies.
 */
#include "partner.h"
#include "scriptedhttpserver.h"

#include <QSignalSpy>
#include <QTest>

using namespace QOrvaneFiscalPrinter;
using Reply = ScriptedHttpServer::Reply;

namespace {

// Serves both as an expected text and as a marker: replies() recognises this exact string and then
// accepts a second wording as well, so a row that uses it gets a looser check than the others.
const QString closedEarly =
    QStringLiteral("Conexiunea HTTP Partner s-a inchis inainte de primirea unui raspuns complet.");
const QString uncertainInfo =
    QStringLiteral("Nu se poate stabili sigur daca ultima comanda a fost executata. Verificati bonul si starea "
                   "imprimantei inainte de Continua, pentru a evita dublarea comenzii.");

// The caller owns the returned driver, which has no parent; the tests put it in a unique_ptr. The
// password is a recognisable string so that a request can be searched for it. The timing is set
// before any operation starts.
Partner* makeDriver(quint16 port, const QString& host = QStringLiteral("127.0.0.1"))
{
    QOrvaneConnectionInfo::LanConnectionInfo info;
    info.host = host;
    info.port = port;
    info.password = QStringLiteral("never-sent");
    auto* driver = new Partner(QStringLiteral("Casa LAN"), info, 48, nullptr);
    Partner::Timing timing;
    // Long enough that a reply the driver should finish early never reaches it.
    timing.responseTimeoutMs = 3000;
    timing.retryStepMs = 10;
    driver->setTiming(timing);
    return driver;
}

// The spy must exist before the operation runs, or an early signal would be missed.
// QSignalSpy::wait counts only emissions that arrive while it waits, so this relies on the driver
// reporting from the event loop and not from inside the call.
FPCommunicationStatus runOnce(Partner* driver, const std::function<void()>& operation)
{
    QSignalSpy done(driver, &Partner::printCompleted);
    operation();
    // Ten seconds is well above the 3000 ms response timeout set in makeDriver, so a driver that
    // times out still delivers its own error here instead of ending as an empty status.
    if (!done.wait(10000))
        return {};
    // One result per run: nothing else arrives on the next turns of the event loop.
    QTest::qWait(30);
    if (done.size() != 1)
        qWarning("printCompleted emitted %d times", int(done.size()));
    // With two or more emissions the first result is not returned either: the caller gets a
    // default status, and the warning above gives the count.
    return done.size() == 1 ? done.first().at(0).value<FPCommunicationStatus>() : FPCommunicationStatus();
}

} // namespace

class TestPartnerHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void requestBytesAreExact();
    void replies_data();
    void replies();
    void contentLengthBodyCompletesWithoutClose();
    void hostWithControlCharactersIsRefused_data();
    void hostWithControlCharactersIsRefused();
    void refusedConnectionIsReported();
    void oversizedReplyIsCutOff();
};

void TestPartnerHttp::initTestCase()
{
    // The status travels through the spy as a QVariant, and runOnce takes it out again with
    // value<FPCommunicationStatus>().
    qRegisterMetaType<FPCommunicationStatus>();
}

void TestPartnerHttp::requestBytesAreExact()
{
    // The same body answers each request of both runs below. fisNum is a JSON number here, yet the
    // status must carry it as the string 12345; the replies() rows also send it as a string.
    ScriptedHttpServer server([](const QByteArray&, int) {
        return ScriptedHttpServer::ok(R"({"err":0,"fisNum":12345,"fisCode":"AB123","fisMode":1})");
    });
    std::unique_ptr<Partner> driver(makeDriver(server.port()));
    const FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->GetPrinterStatus(); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(status.fiscalMemoryNumber, QStringLiteral("12345"));
    QCOMPARE(status.serialNumber, QStringLiteral("AB123"));
    QCOMPARE(server.requests().size(), 1);
    // The whole request is compared, so header order, letter case and the port in Host are all
    // pinned. The empty command still has a body, {}, which gives Content-Length 2.
    const QByteArray expected = "POST /cgi/status HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port())
        + "\r\nContent-Type: application/json\r\nAccept: application/json\r\nConnection: close\r\n"
          "Content-Length: 2\r\n\r\n{}";
    QCOMPARE(server.requests().first(), expected);

    // A body with content: the length counts bytes, and the route follows the command.
    const FPCommunicationStatus cash = runOnce(driver.get(), [&]() {
        // The raw value has ten decimal places, so -123450000000 is -12.345. It goes out under PO
        // without its sign and rounded to 12.35, and {"PO":"12.35"} is 14 bytes long.
        driver->Monetar(dec::decimal<10>::fromRaw(qint64(-123450000000)), QStringLiteral("text not sent"));
    });
    QVERIFY(!cash.hasErrors);
    // One request came from the status run, so the cash run made two. The cash command is the last
    // of them, at index 2.
    QCOMPARE(server.requests().size(), 3);
    const QByteArray cashRequest = server.requests().at(2);
    QCOMPARE(ScriptedHttpServer::route(cashRequest), QByteArray("/cgi/proc/rapo"));
    QVERIFY(cashRequest.contains("\r\nContent-Length: 14\r\n\r\n{\"PO\":\"12.35\"}"));
    QVERIFY(!cashRequest.contains("never-sent"));
}

// Each row gives the reply pieces, whether the server closes afterwards, the expected error code
// and the expected text. Code 6 goes with a broken connection or an HTTP error status, 7 with a
// reply that cannot be read, 1 with an error the device itself reports. Where closeAfter is false,
// the driver has to recognise the end of the reply by itself.
void TestPartnerHttp::replies_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("chunked 7 + 2, header in any case, connection kept open")
        << QList<QByteArray>{ok + "TRANSFER-Encoding: Chunked\r\n\r\n7\r\n{\"err\":\r\n", "2\r\n0}\r\n0\r\n\r\n"}
        << false << 0 << QString();
    // 1a is hexadecimal for 26, the length of the JSON text that follows; the part after the
    // semicolon must not disturb the number. The closing zero chunk comes in a piece of its own.
    QTest::newRow("chunk size in hex with an extension")
        << QList<QByteArray>{ok + "Transfer-Encoding: chunked\r\n\r\n1a;name=x\r\n{\"err\":0,\"fisNum\":\"12345\"}\r\n",
                             "0\r\n\r\n"}
        << false << 0 << QString();
    QTest::newRow("chunked cut short, then close")
        << QList<QByteArray>{ok + "Transfer-Encoding: chunked\r\n\r\n7\r\n{\"err\":\r\n"} << true << 7
        << QStringLiteral("Corpul chunked al raspunsului HTTP Partner este incomplet.");
    QTest::newRow("close-delimited body")
        << QList<QByteArray>{ok + "Content-Type: application/json\r\n\r\n{\"err\":", "0}"} << true << 0 << QString();
    // The body has 9 of the 20 announced bytes. Although those 9 are valid JSON with err 0, the
    // reply must count as incomplete and not as a success.
    QTest::newRow("length body cut short, then close")
        << QList<QByteArray>{ok + "Content-Length: 20\r\n\r\n{\"err\":0}"} << true << 7
        << QStringLiteral("Corpul raspunsului HTTP Partner este incomplet.");
    QTest::newRow("bytes beyond the length are ignored")
        << QList<QByteArray>{ok + "Content-Length: 9\r\n\r\n{\"err\":0}garbage"} << false << 0 << QString();
    QTest::newRow("status 500 with a body")
        << QList<QByteArray>{"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops"} << true << 6
        << QStringLiteral("Eroare HTTP Partner (status 500). Raspuns: oops");
    QTest::newRow("status 404 without a body")
        << QList<QByteArray>{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"} << true << 6
        << QStringLiteral("Eroare HTTP Partner (status 404)");
    // Carriage return, line feed and escape are dropped from the quoted body, while the printable
    // rest of the escape sequence, [1m, stays.
    QTest::newRow("error body with control characters")
        << QList<QByteArray>{"HTTP/1.1 503 x\r\nContent-Length: 9\r\n\r\nno\r\n\x1b[1mt\x07"} << true << 6
        << QStringLiteral("Eroare HTTP Partner (status 503). Raspuns: no[1mt");
    QTest::newRow("status line with only the version")
        << QList<QByteArray>{"HTTP/1.1\r\nContent-Length: 9\r\n\r\n{\"err\":0}"} << false << 7
        << QStringLiteral("Raspunsul HTTP Partner nu contine un cod de stare valid.");
    // Qt reports the close as an error or as a disconnect; either way the run fails with code 6.
    QTest::newRow("close before the head") << QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-"} << true << 6
                                           << closedEarly;
    // %1 stands for the parser's own message, which replies() does not compare; only the text
    // before and after it is fixed.
    QTest::newRow("reply is not JSON")
        << QList<QByteArray>{ok + "Content-Length: 8\r\n\r\nnot\x01json"} << true << 7
        << QStringLiteral("Raspuns JSON Partner invalid: %1. Continut: notjson");
    QTest::newRow("long reply that is not JSON: 300 bytes quoted")
        << QList<QByteArray>{ok + "Content-Length: 400\r\n\r\n" + QByteArray(400, 'x')} << true << 7
        << QStringLiteral("Raspuns JSON Partner invalid: %1. Continut: ") + QString(300, QLatin1Char('x'));
    // HTTP succeeded and the JSON is readable, so the nonzero err decides: 17 becomes this text
    // under code 1, not a transport code.
    QTest::newRow("device error in a 200 reply")
        << QList<QByteArray>{ok + "Content-Length: 10\r\n\r\n{\"err\":17}"} << true << 1
        << QStringLiteral("Depasire suma R/A");
}

// Plays one row against a fresh server and driver. The order of the checks matters for reading a
// failure: first that exactly one request went to the void route, then the code, then the text,
// and last what the driver keeps and warns about.
void TestPartnerHttp::replies()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, closeAfter);
    QFETCH(int, code);
    QFETCH(QString, error);

    ScriptedHttpServer server([&](const QByteArray&, int) {
        Reply reply;
        reply.pieces = pieces;
        reply.closeAfter = closeAfter;
        return reply;
    });
    std::unique_ptr<Partner> driver(makeDriver(server.port()));
    // A voided receipt is never resent, so each reply is seen exactly once.
    const FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->CancelFiscalBill(); });
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(ScriptedHttpServer::route(server.requests().first()), QByteArray("/cgi/proc/allvoid"));
    QCOMPARE(int(status.error), code);
    QCOMPARE(status.hasErrors, code != 0);
    if (code == 0) {
        QVERIFY(status.errors.isEmpty());
        // Success must leave nothing in m_kept, whereas each failing row, the device error
        // included, must leave exactly one entry there.
        QVERIFY(driver->m_kept.isEmpty());
        return;
    }
    QCOMPARE(status.errors.size(), 1);
    // Splitting at %1 gives the fixed start and the fixed end. The end is searched from the back
    // of the actual text, so the length of the parser's message does not matter.
    if (error.contains(QLatin1String("%1"))) {
        const QStringList parts = error.split(QStringLiteral("%1"));
        QVERIFY2(status.errors.first().startsWith(parts.first()), qPrintable(status.errors.first()));
        const QString& text = status.errors.first();
        QCOMPARE(text.mid(text.lastIndexOf(QStringLiteral(". Continut: "))), parts.last());
    } else if (error == closedEarly) {
        QVERIFY2(status.errors.first() == closedEarly
                     || status.errors.first().startsWith(QStringLiteral("Eroare HTTP Partner: ")),
                 qPrintable(status.errors.first()));
    } else {
        QCOMPARE(status.errors.first(), error);
    }
    QCOMPARE(driver->m_kept.size(), 1);
    // Only a failure that may have reached the device warns about repeating it; a garbled answer came from
    // a device that took the request.
    QCOMPARE(status.info.contains(uncertainInfo), code == 6 || code == 7);
}

void TestPartnerHttp::contentLengthBodyCompletesWithoutClose()
{
    // The body comes in two reads and the server never closes: only the length can end the reply.
    ScriptedHttpServer server([](const QByteArray&, int) {
        Reply reply;
        // The length of 13 is 10 bytes in the first piece plus 3 in the second. A driver that
        // parsed after the first read would see broken JSON, and one that waited for the close
        // would run into its timeout.
        reply.pieces << "HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n{\"Z1Count\"" << ":7}";
        reply.gapMs = 100;
        reply.closeAfter = false;
        return reply;
    });
    std::unique_ptr<Partner> driver(makeDriver(server.port()));
    const FPCommunicationStatus status =
        runOnce(driver.get(), [&]() { driver->PrintFiscalReport(Enums::Z); });
    QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
    QCOMPARE(status.zNumber, QStringLiteral("7"));
    QCOMPARE(server.requests().size(), 1);
}

// Apart from the empty row, each host begins with the address the server listens on. A driver that
// trimmed or cut the host instead of refusing it would therefore connect and be noticed.
void TestPartnerHttp::hostWithControlCharactersIsRefused_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("header injected") << QStringLiteral("127.0.0.1\r\nX-Injected: 1");
    QTest::newRow("blank") << QStringLiteral("127.0.0.1 x");
    QTest::newRow("tab") << QStringLiteral("127.0.0.1\t");
    QTest::newRow("nul") << QStringLiteral("127.0.0.1") + QChar(0);
    QTest::newRow("empty") << QString();
}

void TestPartnerHttp::hostWithControlCharactersIsRefused()
{
    QFETCH(QString, host);
    ScriptedHttpServer server([](const QByteArray&, int) { return ScriptedHttpServer::ok("{}"); });
    std::unique_ptr<Partner> driver(makeDriver(server.port(), host));
    const FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->CancelFiscalBill(); });
    QCOMPARE(int(status.error), 6);
    QCOMPARE(status.errors,
             QStringList{QStringLiteral("Adresa imprimantei Partner este goala sau contine spatii ori caractere de "
                                        "control.")});
    // Leaves time for a late connection to show up. Connections are counted, not requests, so even
    // a socket opened without sending anything fails the test.
    QTest::qWait(50);
    QCOMPARE(server.connections(), 0);
}

void TestPartnerHttp::refusedConnectionIsReported()
{
    quint16 port = 0;
    {
        // Listening on port 0 lets the system choose a free port. The probe closes at the end of
        // this block, before the driver is made, so the connection meets a port with no listener.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    std::unique_ptr<Partner> driver(makeDriver(port));
    const FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->CancelFiscalBill(); });
    QCOMPARE(int(status.error), 6);
    QCOMPARE(status.errors.size(), 1);
    QVERIFY2(status.errors.first().startsWith(QStringLiteral("Eroare HTTP Partner: ")),
             qPrintable(status.errors.first()));
    // The warning is expected here too, although the connection was refused: a code 6 transport
    // failure is reported as uncertain.
    QVERIFY(status.info.contains(uncertainInfo));
}

void TestPartnerHttp::oversizedReplyIsCutOff()
{
    ScriptedHttpServer server([](const QByteArray&, int) {
        Reply reply;
        // No Content-Length and no close, so neither can end this body; only the size limit can.
        // The body alone is 10 bytes over MaxReplyBytes, and the reply must be reported as too
        // long, not as invalid JSON or a timeout.
        reply.pieces << "HTTP/1.1 200 OK\r\n\r\n" << QByteArray(Partner::MaxReplyBytes + 10, 'x');
        reply.closeAfter = false;
        return reply;
    });
    std::unique_ptr<Partner> driver(makeDriver(server.port()));
    const FPCommunicationStatus status = runOnce(driver.get(), [&]() { driver->CancelFiscalBill(); });
    QCOMPARE(int(status.error), 7);
    QCOMPARE(status.errors, QStringList{QStringLiteral("Raspunsul imprimantei Partner depaseste 65536 octeti.")});
}

QTEST_GUILESS_MAIN(TestPartnerHttp)
#include "tst_partnerhttp.moc"

/*
 * Exercises the pieces that device emulators share: two byte links, a fault script, a frame log
 * and a worker thread. The link tests put a real QSerialPort or QTcpSocket at one end and the link
 * at the other, both on the test's own thread. The link therefore moves on when a QTRY_ macro runs
 * the event loop, not while a waitFor call blocks on one socket. The script, log and thread tests
 * call their object directly and check its state between calls.
 */
#include "emulatorthread.h"
#include "faultscript.h"
#include "framelog.h"
#include "ptylink.h"
#include "tcplink.h"

#include <QLockFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

class TestEmulatorHarness : public QObject
{
    Q_OBJECT
private slots:
    void ptyCarriesBytesBothWays();
    void ptySurvivesDriverReopen();
    void ptyAvoidsANumberStillLockedByAnotherPort();
    void tcpServesOnePeerAndRefusesOnDemand();
    void tcpTakesTheNextPeerRightAfterTheLastHungUp_data();
    void tcpTakesTheNextPeerRightAfterTheLastHungUp();
    void faultScriptTakesOnceButKeepsEveryAttempt();
    void frameLogCounts();
    void threadRunsWorkOnItsOwnThread();
};

void TestEmulatorHarness::ptyCarriesBytesBothWays()
{
    PtyLink link;
    QString error;
    QVERIFY2(link.open(&error), qPrintable(error));
    QSerialPort port(link.slavePath());
    QVERIFY(port.open(QIODevice::ReadWrite));
    QSignalSpy received(&link, &EmulatorLink::received);
    // The length is passed because the literal holds a zero byte; without it QByteArray would stop
    // after two bytes.
    const QByteArray request("\x01\x02\x00\xff\x03", 5);
    port.write(request);
    QVERIFY(port.waitForBytesWritten(1000));
    QByteArray got;
    // The bytes may arrive in several signals, so each poll rebuilds the total from the spy's
    // whole list.
    QTRY_VERIFY_WITH_TIMEOUT((got = [&] { QByteArray all; for (const auto &a : received) all += a.at(0).toByteArray(); return all; }()) == request, 5000);

    link.write(QByteArray("\x06\x15", 2));
    QByteArray answer;
    QTRY_VERIFY_WITH_TIMEOUT((answer += port.readAll()) == QByteArray("\x06\x15", 2), 5000);
}

void TestEmulatorHarness::ptySurvivesDriverReopen()
{
    PtyLink link;
    QVERIFY(link.open());
    {
        // The inner scope closes the first port before the second opens. On Linux the master side
        // sees a hang-up when its last slave closes, and the link has to outlive that.
        QSerialPort first(link.slavePath());
        QVERIFY(first.open(QIODevice::ReadWrite));
    }
    QSerialPort second(link.slavePath());
    QVERIFY(second.open(QIODevice::ReadWrite));
    QSignalSpy received(&link, &EmulatorLink::received);
    second.write("again");
    QVERIFY(second.waitForBytesWritten(1000));
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 5000);
    QCOMPARE(received.first().first().toByteArray(), QByteArray("again"));
}

// A port that closes frees its pseudo-terminal a moment before it removes its serial lock; a link opened
// in that moment gets the same number, and the driver must still be able to open it.
void TestEmulatorHarness::ptyAvoidsANumberStillLockedByAnotherPort()
{
    PtyLink freed;
    QVERIFY(freed.open());
    const QString number = freed.slavePath();
    // The lock is taken while the number is still in use and held to the end of the test, so
    // closing the link leaves a free number whose serial lock is taken.
    QLockFile lock(PtyLink::serialLockPath(number));
    QVERIFY2(lock.tryLock(0), qPrintable(PtyLink::serialLockPath(number)));
    freed.close();

    PtyLink link;
    QVERIFY(link.open());
    QSerialPort port(link.slavePath());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(number + QLatin1String(": ") + port.errorString()));
    port.close();
}

void TestEmulatorHarness::tcpServesOnePeerAndRefusesOnDemand()
{
    TcpLink link;
    QVERIFY(link.listen());
    QVERIFY(link.port() != 0);

    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, link.port());
    QVERIFY(first.waitForConnected(2000));
    QTRY_VERIFY(link.hasPeer());

    // The system completes the handshake before the link decides, so the second caller first
    // counts as connected and is then hung up on, while the first stays.
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, link.port());
    QVERIFY(second.waitForConnected(2000));
    QTRY_COMPARE(second.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(first.state(), QAbstractSocket::ConnectedState);

    QSignalSpy gone(&link, &EmulatorLink::peerDisconnected);
    link.disconnectPeer();
    QTRY_COMPARE(first.state(), QAbstractSocket::UnconnectedState);
    QTRY_VERIFY(!link.hasPeer());

    // Here the connect itself has to fail, unlike the second caller above, which got through and
    // was dropped.
    link.setRefuseConnections(true);
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, link.port());
    QVERIFY(!refused.waitForConnected(2000));
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);

    link.setRefuseConnections(false);
    QTcpSocket back;
    back.connectToHost(QHostAddress::LocalHost, link.port());
    QVERIFY(back.waitForConnected(2000));
}

void TestEmulatorHarness::tcpTakesTheNextPeerRightAfterTheLastHungUp_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("session closed") << false;
    // A program killed with an answer unread resets the connection instead of closing it.
    QTest::newRow("program killed with an answer unread") << true;
}

// A driver that closes its session and opens a new one at once is served: the hang-up and the new
// caller may reach the device in either order.
void TestEmulatorHarness::tcpTakesTheNextPeerRightAfterTheLastHungUp()
{
    QFETCH(bool, killed);
    TcpLink link;
    QVERIFY(link.listen());
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, link.port());
    QVERIFY(first.waitForConnected(2000));
    QTRY_VERIFY(link.hasPeer());

    if (killed) {
        link.write("answer");
        first.abort();
    } else {
        first.disconnectFromHost();
    }
    // No event loop runs between the hang-up and this connect, so the link has had no chance to
    // notice either; it meets both in the QTRY_ below.
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, link.port());
    QVERIFY(second.waitForConnected(2000));
    QSignalSpy received(&link, &EmulatorLink::received);
    second.write("next");
    QVERIFY(second.waitForBytesWritten(1000));
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 5000);
    QCOMPARE(received.first().first().toByteArray(), QByteArray("next"));
    QCOMPARE(second.state(), QAbstractSocket::ConnectedState);
}

void TestEmulatorHarness::faultScriptTakesOnceButKeepsEveryAttempt()
{
    FaultScript script;
    // Attempt 2 matches that attempt alone and is used up by it. Attempt 0 matches whichever
    // attempt is asked for and stays, so the script is not empty after the five takes.
    script.add(QStringLiteral("READ_STATUS"), 2, {QStringLiteral("nak"), {}});
    script.add(QStringLiteral("DAILY_REPORT"), 0, {QStringLiteral("silence"), {}});
    QVERIFY(!script.take(QStringLiteral("READ_STATUS"), 1));
    QCOMPARE(script.take(QStringLiteral("READ_STATUS"), 2)->kind, QStringLiteral("nak"));
    QVERIFY(!script.take(QStringLiteral("READ_STATUS"), 2));
    QCOMPARE(script.take(QStringLiteral("DAILY_REPORT"), 1)->kind, QStringLiteral("silence"));
    QCOMPARE(script.take(QStringLiteral("DAILY_REPORT"), 7)->kind, QStringLiteral("silence"));
    QVERIFY(!script.isEmpty());
    script.clear();
    QVERIFY(script.isEmpty());
}

void TestEmulatorHarness::frameLogCounts()
{
    FrameLog log;
    log.append({0, QStringLiteral("rx"), QStringLiteral("A"), 32, "x", 1, {}});
    log.append({0, QStringLiteral("tx"), QStringLiteral("A"), 32, "y", 1, {}});
    log.append({0, QStringLiteral("rx"), QStringLiteral("A"), 33, "z", 1, {}});
    // Three entries carry command A, yet the count without a direction is 2, the number of rx
    // entries; tx has to be asked for.
    QCOMPARE(log.count(QStringLiteral("A")), 2);
    QCOMPARE(log.count(QStringLiteral("A"), QStringLiteral("tx")), 1);
    QCOMPARE(log.entries().at(2).sequence, 33);
    log.clear();
    QVERIFY(log.entries().isEmpty());
}

void TestEmulatorHarness::threadRunsWorkOnItsOwnThread()
{
    EmulatorThread thread;
    thread.start();
    QThread *ran = nullptr;
    thread.runBlocking([&ran] { ran = QThread::currentThread(); });
    QVERIFY(ran);
    QVERIFY(ran != QThread::currentThread());
    QCOMPARE(thread.context()->thread(), ran);

    QPointer<QObject> child;
    // A child must be created on its parent's thread, hence the second call. stop() has to destroy
    // the context with its children before it returns, which clears the QPointer.
    thread.runBlocking([&] { child = new QObject(thread.context()); });
    thread.stop();
    QVERIFY(child.isNull());
}

QTEST_GUILESS_MAIN(TestEmulatorHarness)
#include "tst_emulatorharness.moc"

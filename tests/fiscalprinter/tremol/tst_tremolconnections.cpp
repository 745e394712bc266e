/*
 * Drives a Tremol driver through link failures and recoveries and checks the results, error codes
 * and texts, the commands the emulator received and some of the driver's own members. Most tests
 * set a password, fault or timing on a TremolRig and use rig.run(), which spins the event loop
 * until a result lands in rig.results. Tests that must act in the middle of a run start the
 * operation without run() and wait for the emulator or driver to reach the wanted point. Custom
 * timings have to be set after start() or adopt(), because adopt() installs the fast ones.
 */
#include "tremolrig.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace QOrvaneFiscalPrinter;

// Opening, keeping and closing the link: the LAN password, refused and idle connections, ports that
// cannot be opened, transport errors between and during runs, and CloseConnection.
class TremolConnectionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<FPCommunicationStatus>();
    }

    void lanPasswordAccepted()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Lan, QString::fromUtf8("Parolă1")));
        rig.emulator->setLanPassword(QString::fromUtf8("Parolă1"));
        const FPCommunicationStatus first = rig.run([&] { rig.driver->GetPrinterStatus(); }).status;
        QVERIFY2(!first.hasErrors, qPrintable(first.errors.join("|")));
        // The first ping meets the password request, the password goes out as a raw line, and a
        // second ping comes before the real command.
        QCOMPARE(rig.emulator->receivedCommands(), (QStringList{"PING", "RAW_LINE", "PING", "READ_STATUS"}));
        // The accented letter is sent as a plain "a", and the emulator accepts that although its
        // password was set with the accent.
        QCOMPARE(rig.emulator->dataTexts("RAW_LINE"), QStringList{"Parola1"});
        QCOMPARE(rig.emulator->violations(), QStringList());

        // The unlocked connection is kept: the next run needs no password.
        rig.emulator->clearLog();
        QVERIFY(!rig.run([&] { rig.driver->GetPrinterStatus(); }).status.hasErrors);
        QCOMPARE(rig.emulator->receivedCommands(), (QStringList{"PING", "READ_STATUS"}));
        QCOMPARE(rig.emulator->state().connections, 1);
    }

    void continueOnLockedConnection()
    {
        // Continue opens a new connection and pings first; the device asks for the password, so the kept
        // frame goes after the password line and its ping.
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Lan, QStringLiteral("1234")));
        rig.emulator->setLanPassword(QStringLiteral("1234"));
        Tremol::Timing timing = TremolRig::fastTiming();
        // Only the silenced READ_STATUS has to run into this limit, so 300 ms keeps the failing
        // first run short.
        timing.responseTimeoutMs = 300;
        rig.driver->setTiming(timing);
        rig.emulator->setFault("READ_STATUS", 1, "silence");
        QCOMPARE(int(rig.run([&] { rig.driver->GetPrinterStatus(); }).status.error), 4);
        // The emulator must have seen the disconnect before the log is cleared. Otherwise Continue
        // would not be tested on a new, locked connection.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.emulator->state().peerConnected, 10000);

        rig.emulator->clearLog();
        TremolEmulatorState state;
        // The receipt is opened on the device only after the failed run, so the state 2 and the
        // error text checked below can come only from the READ_STATUS that Continue sends again.
        state.receipt = TremolEmulatorState::FiscalOpen;
        rig.emulator->setState(state);
        const FPCommunicationStatus status = rig.run([&] { rig.driver->Continue(); }).status;
        QCOMPARE(rig.emulator->receivedCommands(), (QStringList{"PING", "RAW_LINE", "PING", "READ_STATUS"}));
        QCOMPARE(rig.emulator->executedCount("READ_STATUS"), 1);
        QCOMPARE(rig.emulator->violations(), QStringList());
        QCOMPARE(int(status.receiptState), 2);
        QCOMPARE(status.errors, QStringList{"Bon fiscal deschis"});
    }

    void lanPasswordRefused()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Lan, QStringLiteral("gresit")));
        rig.emulator->setLanPassword(QStringLiteral("1234"));
        const TremolRig::Result result = rig.run([&] { rig.driver->GetPrinterStatus(); });
        QCOMPARE(rig.results.size(), 1);
        QCOMPARE(int(result.status.error), 1);
        QCOMPARE(result.status.errors,
                 QStringList{"Parola conexiunii LAN/WiFi pentru imprimanta Tremol este incorecta."});
        // Unlike an accepted password, a refused one is not followed by a second ping, and the
        // status command is never sent.
        QCOMPARE(rig.emulator->receivedCommands(), (QStringList{"PING", "RAW_LINE"}));
        QCOMPARE(rig.emulator->receivedCount("READ_STATUS"), 0);
        // A failed run drops the socket at once.
        QCOMPARE(rig.driver->m_tcpSocket->state(), QAbstractSocket::UnconnectedState);
    }

    void refusedConnectionEndsAtOnce()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Lan));
        rig.emulator->setRefuseConnections(true);
        // Each connect attempt would last a minute: only the refusal itself can end the run in time.
        Tremol::Timing timing = TremolRig::fastTiming();
        timing.responseTimeoutMs = 60000;
        rig.driver->setTiming(timing);
        // The expected warning has to be registered before the run that prints it. The test also
        // fails if the warning never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Tremol socket error.*ConnectionRefusedError"));
        // The 20 second wait is shorter than the 60 second attempt. If the refusal were not acted
        // on, run() would return the id -100 and the next check would fail.
        const TremolRig::Result result = rig.run([&] { rig.driver->GetPrinterStatus(); }, 7, 20000);
        QCOMPARE(result.id, 7);
        QCOMPARE(int(result.status.error), 6);
        QCOMPARE(result.status.errors, QStringList{"Eroare de comunicatie.(SER)"});
        QCOMPARE(rig.results.size(), 1);
        // A connect timer left running could still fire during the next run.
        QVERIFY(!rig.driver->m_connectTimer->isActive());
        // The commands of a run that never got connected stay saved instead of being discarded
        // with the failure.
        QCOMPARE(rig.driver->m_savedCommands.size(), 2);

        rig.emulator->setRefuseConnections(false);
        QVERIFY(!rig.run([&] { rig.driver->GetPrinterStatus(); }).status.hasErrors);
    }

    void silentHostFiveAttempts()
    {
        // A loopback port whose accept queue is full: the kernel drops further SYNs, as a host that is
        // switched off would.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // On Linux a backlog of 0 still leaves room for one waiting connection, so the queue has
        // to be filled before connects go unanswered. Nothing here ever calls accept().
        QCOMPARE(::listen(listener, 0), 0);
        socklen_t length = sizeof(address);
        // The address was zero-initialised, so bind() was given port 0 and the kernel picked a
        // free one. getsockname() tells which.
        QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        const quint16 port = ntohs(address.sin_port);
        QList<QTcpSocket*> fillers;
        for (int i = 0; i < 3; ++i) {
            auto* filler = new QTcpSocket(this);
            filler->connectToHost(QHostAddress::LocalHost, port);
            // The outcome is ignored on purpose: once the queue is full, the later fillers are
            // expected to hang.
            filler->waitForConnected(200);
            fillers.append(filler);
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        // Confirms with a separate socket that a connect really gets no answer. Where it does
        // connect, the attempts could not be counted, so the test is skipped.
        const bool silent = !probe.waitForConnected(300);
        probe.abort();
        if (!silent) {
            qDeleteAll(fillers);
            ::close(listener);
            QSKIP("this kernel accepts beyond the listen backlog");
        }

        QOrvaneConnectionInfo::LanConnectionInfo info{QStringLiteral("127.0.0.1"), port, QString()};
        TremolRig rig;
        rig.adopt(new Tremol(QStringLiteral("Casa 5"), info, 48, nullptr));
        Tremol::Timing timing = TremolRig::fastTiming();
        // This limit also bounds each connect attempt, so five of them take roughly a second, well
        // within the 20 seconds allowed below.
        timing.responseTimeoutMs = 200;
        rig.driver->setTiming(timing);
        int attempts = 0;
        rig.driver->m_requestId = 3;
        rig.driver->GetPrinterStatus();
        QVERIFY(rig.driver->m_tcpSocket);
        // The count follows this one socket object, so it relies on the driver reusing it for its
        // retries. Four further entries into ConnectingState plus the first attempt make five.
        connect(rig.driver->m_tcpSocket, &QAbstractSocket::stateChanged, this, [&](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::ConnectingState)
                ++attempts;
        });
        // The first attempt was already under way when the count started.
        ++attempts;
        QTRY_COMPARE_WITH_TIMEOUT(rig.results.size(), 1, 20000);
        QCOMPARE(attempts, 5);
        QCOMPARE(int(rig.results.first().status.error), 6);
        QCOMPARE(rig.results.first().status.errors, QStringList{"Eroare de comunicatie.(SER)"});
        // The attempt counter is back at 1 once the run has failed, so a later run does not start
        // with its attempts used up.
        QCOMPARE(rig.driver->m_lanConnectAttempt, 1);
        qDeleteAll(fillers);
        ::close(listener);
    }

    void lanLinkKeptBetweenRuns()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Lan));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!rig.run([&] { rig.driver->GetPrinterStatus(); }).status.hasErrors);
        // One connection after three runs shows that the later two reused the first socket.
        QCOMPARE(rig.emulator->state().connections, 1);
        QVERIFY(rig.emulator->state().peerConnected);
    }

    void lanIdleLinkClosed()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Lan));
        Tremol::Timing timing = TremolRig::fastTiming();
        // Replaces the rig's 60000 ms, so that the idle close happens within the test.
        timing.lanIdleDisconnectMs = 200;
        rig.driver->setTiming(timing);
        QVERIFY(!rig.run([&] { rig.driver->GetPrinterStatus(); }).status.hasErrors);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.emulator->state().peerConnected, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.driver->m_tcpSocket->state(), QAbstractSocket::UnconnectedState, 10000);
        // Closing an idle link is not a failure of any run, so it must not add a result.
        QCOMPARE(rig.results.size(), 1);

        // The next run connects again.
        QVERIFY(!rig.run([&] { rig.driver->GetPrinterStatus(); }).status.hasErrors);
        QCOMPARE(rig.emulator->state().connections, 2);
    }

    void serialPortMissing()
    {
        QOrvaneConnectionInfo::SerialConnectionInfo info;
        info.portName = QStringLiteral("/dev/tallomer-no-such-port");
        info.baudRate = 9600;
        info.dataBits = 8;
        info.stopBits = 1;
        TremolRig rig;
        // There is no emulator behind this driver, so start() is skipped and rig.emulator stays
        // null.
        rig.adopt(new Tremol(QStringLiteral("Casa 2"), info, 48, nullptr));
        const TremolRig::Result result = rig.run([&] { rig.driver->GetPrinterStatus(); });
        QCOMPARE(int(result.status.error), 6);
        QCOMPARE(result.status.errors, QStringList{"Eroare de comunicatie.(SER)"});
        QCOMPARE(result.printerName, QStringLiteral("Casa 2"));
        QCOMPARE(rig.results.size(), 1);
    }

    void usbIsInert()
    {
        TremolRig rig;
        // Registered before the driver is built, so that a warning from its constructor is caught
        // as well.
        QTest::ignoreMessage(QtWarningMsg,
                             "Tremol direct USB connection is not supported; use the virtual serial port.");
        rig.adopt(new Tremol(QStringLiteral("Casa 3"), QOrvaneConnectionInfo::UsbConnectionInfo{}, 48, nullptr));
        const TremolRig::Result result = rig.run([&] { rig.driver->GetTVARates(); });
        // The code is 4, as for a device that does not answer, and not the 6 of a link that fails
        // to open. The run still ends with exactly one result.
        QCOMPARE(int(result.status.error), 4);
        QCOMPARE(result.status.errors,
                 QStringList{"Eroare de comunicatie. Imprimanta Tremol nu a raspuns in timpul alocat."});
        QCOMPARE(rig.results.size(), 1);
    }

    void bluetoothNotConnecting()
    {
        QOrvaneConnectionInfo::BluetoothConnectionInfo info;
        info.address = QStringLiteral("00:11:22:33:44:55");
        info.uuid = QStringLiteral("00001101-0000-1000-8000-00805f9b34fb");
        TremolRig rig;
        rig.adopt(new Tremol(QStringLiteral("Casa 4"), info, 48, nullptr));
        Tremol::Timing timing = TremolRig::fastTiming();
        timing.responseTimeoutMs = 300;
        rig.driver->setTiming(timing);
        const TremolRig::Result result = rig.run([&] { rig.driver->GetPrinterStatus(); });
        QCOMPARE(int(result.status.error), 6);
        QCOMPARE(result.status.errors, QStringList{"Eroare de comunicatie.(SER)"});
        QCOMPARE(rig.results.size(), 1);
        // run() had set the id to 7. Once the result is reported it goes back to -1, whereas
        // CloseConnection leaves it alone (see closeConnectionDuringRun).
        QCOMPARE(rig.driver->m_requestId, -1);
    }

    void serialErrorWhileIdle()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        QVERIFY(!rig.run([&] { rig.driver->GetPrinterStatus(); }).status.hasErrors);
        QVERIFY(rig.driver->m_serialPort->isOpen());

        // The device went away between runs: the port is let go, and nothing is left for Continue, which
        // refuses without sending anything.
        rig.driver->handleSerialError(QSerialPort::ResourceError);
        QVERIFY(!rig.driver->m_serialPort->isOpen());
        // Gives a result emitted late the chance to show up before the count is checked.
        QTest::qWait(50);
        QCOMPARE(rig.results.size(), 1);
        QVERIFY(rig.driver->m_savedCommands.isEmpty());
        const TremolRig::Result continued = rig.run([&] { rig.driver->Continue(); });
        QCOMPARE(continued.status.errors,
                 QStringList{QStringLiteral("Nu exista nicio comanda Tremol care poate fi continuata.")});
        // These are still the commands of the first run, which proves that the refused Continue
        // put nothing on the line.
        QCOMPARE(rig.emulator->receivedCommands(), (QStringList{"PING", "READ_STATUS"}));

        // The next run opens the port again.
        QVERIFY(!rig.run([&] { rig.driver->GetPrinterStatus(); }).status.hasErrors);
        QVERIFY(rig.driver->m_serialPort->isOpen());
    }

    void serialErrorDuringRun()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        rig.emulator->setFault("READ_STATUS", 1, "silence");
        rig.driver->m_requestId = 5;
        rig.driver->GetPrinterStatus();
        // Waits until the device holds the command but stays silent, so that the error strikes
        // while a reply is outstanding.
        QTRY_COMPARE_WITH_TIMEOUT(rig.emulator->receivedCount("READ_STATUS"), 1, 10000);
        QVERIFY(rig.results.isEmpty());
        rig.driver->handleSerialError(QSerialPort::ResourceError);
        // Checked without spinning the event loop: the result has to be emitted from within
        // handleSerialError() itself.
        QCOMPARE(rig.results.size(), 1);
        QCOMPARE(rig.results.first().id, 5);
        QCOMPARE(int(rig.results.first().status.error), 6);
        // The command that got no reply stays at the head of the saved list, so it is not lost
        // with the port.
        QVERIFY(rig.driver->m_savedCommands.first().contains(Tremol::READ_STATUS));
    }

    void closeConnectionDuringRun()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Lan));
        // The reply is held back for 1000 ms. The connection is closed within that time, and the
        // 1300 ms wait further down outlasts it.
        rig.emulator->setFault("READ_STATUS", 1, "delay", {{"delayMs", 1000}});
        rig.driver->m_requestId = 11;
        rig.driver->GetPrinterStatus();
        QTRY_COMPARE_WITH_TIMEOUT(rig.emulator->receivedCount("READ_STATUS"), 1, 10000);
        rig.driver->CloseConnection();
        // CloseConnection ends the run silently: the socket and response timer are gone at once
        // and no result is emitted. The request id keeps its value until the next run overwrites
        // it.
        QVERIFY(!rig.driver->printStarted());
        QVERIFY(rig.driver->m_tcpSocket.isNull());
        QVERIFY(rig.driver->m_responseTimer.isNull());
        QCOMPARE(rig.driver->m_requestId, 11);
        // The late reply and every timer of the dropped run come to nothing.
        QTest::qWait(1300);
        QVERIFY(rig.results.isEmpty());

        const TremolRig::Result next = rig.run([&] { rig.driver->GetPrinterStatus(); }, 12);
        QVERIFY(!next.status.hasErrors);
        QCOMPARE(next.id, 12);
        // The only result is that of request 12. Anything still arriving from request 11 would
        // show up as an extra entry.
        QCOMPARE(rig.results.size(), 1);
        // The emulator counts connections on its own thread, so the second one is polled for.
        QTRY_COMPARE_WITH_TIMEOUT(rig.emulator->state().connections, 2, 10000);
    }

    void closeConnectionDuringBusyPings()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        Tremol::Timing timing = TremolRig::fastTiming();
        // The rig's 1 ms would let the second ping go out before the test could close the
        // connection. 1000 ms leaves time for that, and the 1300 ms wait below runs past the
        // moment it was due.
        timing.busyRepingMs = 1000;
        rig.driver->setTiming(timing);
        rig.emulator->setFault("PING", 1, "busy");
        rig.driver->GetPrinterStatus();
        // Closed while the re-ping after the busy answer is pending: it must never go out.
        QTRY_VERIFY_WITH_TIMEOUT(rig.driver->m_busyPingCount == 1, 10000);
        rig.driver->CloseConnection();
        QTest::qWait(1300);
        QCOMPARE(rig.emulator->receivedCount("PING"), 1);
        QVERIFY(rig.results.isEmpty());
    }
};

QTEST_MAIN(TremolConnectionsTest)
#include "tst_tremolconnections.moc"

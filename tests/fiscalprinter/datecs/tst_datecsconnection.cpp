/*
 * Checks how the driver behaves when paper or the connection fails during a run, and that it can
 * work again afterwards. The paper and link tests use the rig: they set a fault or a state on the
 * emulator, start a run, wait for its single result and then compare the driver's members with the
 * emulator's counters. The serial-open, USB and Bluetooth tests need no device, so they build a
 * bare driver and watch its completion signal themselves. Faults and timing are set before the run
 * they are meant for, except where a test changes the device in the middle of a run.
 */
#include "datecsrig.h"

using namespace QOrvaneFiscalPrinter;
using namespace QOrvaneConnectionInfo;

namespace {

// Each sale is 1.00, so the amount paid equals the number of sales: receipt(4) gives seven
// commands, the opening, four sales, a payment of 4 and the closing. The payment has to follow
// sales if that number changes, or the receipt no longer adds up.
QList<Datecs::CommandEntry> receipt(int sales)
{
    QList<Datecs::CommandEntry> commands{
        Datecs::CommandEntry{{Datecs::OPEN_FISCAL_RECEIPT, QStringLiteral("1\t0001\t1\t\t\t")}}};
    for (int i = 1; i <= sales; ++i) {
        commands.append(Datecs::CommandEntry{
            {Datecs::REGISTER_SALE, QStringLiteral("Articol %1\t1\t1.00\t1\t0\t\t1\tBUC\t").arg(i)}});
    }
    commands.append(Datecs::CommandEntry{{Datecs::PAYMENT_TOTAL, QStringLiteral("0\t%1\t").arg(sales)}});
    commands.append(Datecs::CommandEntry{{Datecs::CLOSE_FISCAL_RECEIPT, QString()}});
    return commands;
}

// Shortens the waits so that failure tests end quickly: five connection attempts of 150 ms each
// take at most about 750 ms. Fields not set here keep the driver's defaults.
Datecs::Timing fastTiming()
{
    Datecs::Timing t;
    t.connectAttemptMs = 150;
    t.paperRecoveryPollMs = 30;
    return t;
}

} // namespace

// Paper-out recovery, the connection lifecycle and the Bluetooth paths that need no adapter.
class TestDatecsConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepareDatecsTestData(); }

    void paperOutResumes_data()
    {
        // The two modes differ in whether the device carried out the command that met the paper
        // end. Resuming must send it again in the first case and must not in the second.
        QTest::addColumn<int>("mode");
        QTest::newRow("refused") << int(DatecsEmulator::PaperOutMode::Refuse);
        QTest::newRow("executed then flagged") << int(DatecsEmulator::PaperOutMode::ExecuteThenFlag);
    }

    void paperOutResumes()
    {
        QFETCH(int, mode);
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        r.driver->setTiming(fastTiming());
        r.emulator->setPaperOutAt(3, DatecsEmulator::PaperOutMode(mode));
        // These tests fill the queue by hand, so the status, the commands and the request number
        // must all be in place before print() starts the run.
        r.driver->m_status.reset();
        r.driver->m_commands = receipt(4);
        r.driver->m_requestId = 11;
        r.driver->print();

        QVERIFY(QTest::qWaitFor([&] { return r.recovery->count() == 1; }, 10000));
        // The signal carries the waiting flag and the request number, so a listener can tell which
        // run is held up.
        QCOMPARE(r.recovery->at(0), (QList<QVariant>{true, 11}));
        // Several polls find the paper still out; none of them ends the run.
        QVERIFY(QTest::qWaitFor([&] { return r.emulator->receivedCount(QStringLiteral("READ_STATUS")) >= 3; }, 10000));
        QCOMPARE(r.completed->count(), 0);
        r.emulator->loadPaper();

        const FPCommunicationStatus s = r.result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(r.completed->at(0).at(2).toInt(), 11);
        QCOMPARE(r.recovery->count(), 2);
        QCOMPARE(r.recovery->at(1), (QList<QVariant>{false, 11}));
        // Four is the proof for both modes: a refused sale that was skipped would leave three, and
        // an executed sale sent again would make five.
        QCOMPARE(r.emulator->executionCount(QStringLiteral("REGISTER_SALE")), 4);
        QCOMPARE(r.emulator->executionCount(QStringLiteral("CLOSE_FISCAL_RECEIPT")), 1);
        const QList<DatecsEmulatorReceipt> receipts = r.emulator->receipts();
        QCOMPARE(receipts.size(), 1);
        int sales = 0;
        for (const DatecsEmulatorReceiptLine& line : receipts.first().lines)
            sales += line.command == QLatin1String("REGISTER_SALE");
        QCOMPARE(sales, 4);
    }

    void paperOutFailures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("error");
        // The paper is still out: its status text stands in for the recovery text.
        QTest::newRow("time limit") << QStringLiteral("limit") << int(FPCommunicationError::PaperOut);
        // Error code 0 does not mean success in this row. The run still has to report hasErrors,
        // which is why the test checks the flag and the code separately.
        QTest::newRow("receipt closed meanwhile") << QStringLiteral("closed") << 0;
        QTest::newRow("link lost while waiting") << QStringLiteral("link") << int(FPCommunicationError::ResponseTimeout);
    }

    void paperOutFailures()
    {
        QFETCH(QString, how);
        QFETCH(int, error);
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        Datecs::Timing t = fastTiming();
        // With a poll every 30 ms, a limit of 200 ms leaves room for about six polls before the
        // driver gives up.
        if (how == QLatin1String("limit"))
            t.paperRecoveryLimitMs = 200;
        r.driver->setTiming(t);
        r.emulator->setPaperOutAt(2);
        r.driver->m_status.reset();
        r.driver->m_commands = receipt(3);
        r.driver->print();
        QVERIFY(QTest::qWaitFor([&] { return r.recovery->count() == 1; }, 10000));

        if (how == QLatin1String("closed")) {
            // Both flags change in one setState call, so no poll can see the paper back while the
            // receipt still looks open. The driver finds paper again but no receipt to go on with,
            // and must fail instead of resuming.
            DatecsEmulatorState st = r.emulator->state();
            st.fiscalReceiptOpen = false;
            st.paperOut = false;
            r.emulator->setState(st);
        } else if (how == QLatin1String("link")) {
            // Attempt 0 applies the fault to each transmission, so repeating the status poll does
            // not help and the wait ends in a timeout.
            r.emulator->setFault(QStringLiteral("READ_STATUS"), 0, QStringLiteral("silence"));
        }
        const FPCommunicationStatus s = r.result();
        QVERIFY(s.hasErrors);
        QCOMPARE(int(s.error), error);
        const QString failure = how == QLatin1String("limit") ? QStringLiteral("S-a terminat rola.")
                                                              : QStringLiteral("Recuperarea bonului intrerupt nu a putut fi finalizata in siguranta.");
        QVERIFY2(s.errors.contains(failure), qPrintable(s.errors.join('|')));
        QCOMPARE(s.info.last(),
                 QStringLiteral("Verificati bonul la imprimanta. Nu retrimiteti bonul integral: unele comenzi pot fi deja executate."));
        // The second signal, with false, must come on failure too, otherwise a listener would go
        // on showing that the printer waits for paper.
        QCOMPARE(r.recovery->count(), 2);
        QCOMPARE(r.recovery->at(1).at(0).toBool(), false);
        // The paper ran out before a sale was carried out, and none of the three failures may lead
        // the driver to send the rest of the receipt.
        QCOMPARE(r.emulator->executionCount(QStringLiteral("REGISTER_SALE")), 0);
    }

    void tcpRefusedGivesFiveAttempts()
    {
        DatecsRig r(DatecsRig::Tcp);
        QVERIFY(r.ok());
        r.driver->setTiming(fastTiming());
        r.emulator->setRefuseConnections(true);
        r.driver->PollPrinterStatus();
        const FPCommunicationStatus s = r.result();
        QCOMPARE(s.error, FPCommunicationError::ConnectionFailed);
        QCOMPARE(s.errors, QStringList{QStringLiteral("Eroare de comunicație. Nu am primit niciun răspuns de la imprimantă.")});
        // The counter keeps its last value after the cycle has failed, so it can still be read
        // here.
        QCOMPARE(r.driver->m_connectAttempt, 5);

        // The socket stays for the next run, which connects once the printer listens again.
        r.emulator->setRefuseConnections(false);
        r.driver->PollPrinterStatus();
        const FPCommunicationStatus again = r.result();
        QVERIFY2(!again.hasErrors, qPrintable(again.errors.join('|')));
    }

    // The printer drops the connection after doing the command: the driver reconnects, sends the
    // same frame again and the device answers it from its cache.
    void tcpDropMidRun()
    {
        DatecsRig r(DatecsRig::Tcp);
        QVERIFY(r.ok());
        r.driver->setTiming(fastTiming());
        // With execute set, the device carries the command out before it drops the connection. The
        // driver cannot know that, and only the unchanged sequence number keeps the repeat from
        // booking the cash twice.
        r.emulator->setFault(QStringLiteral("CASH_IN_OUT"), 1, QStringLiteral("drop"), {{"execute", true}});
        r.driver->Monetar(dec::decimal<10>(9), QString());
        const FPCommunicationStatus s = r.result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(r.emulator->executionCount(QStringLiteral("CASH_IN_OUT")), 1);
        const QList<int> seqs = r.sequencesOf(QStringLiteral("CASH_IN_OUT"));
        QCOMPARE(seqs.size(), 2);
        QCOMPARE(seqs.at(0), seqs.at(1));
        // 9 is 900 cents; a second execution would have made it 1800.
        QCOMPARE(r.emulator->state().cashInCents, qint64(900));
    }

    void wrongSerialPort()
    {
        // The owner is declared before the driver, so it is destroyed after it. In the reverse
        // order it would delete a child that lives on the stack.
        QObject owner;
        Datecs d(QStringLiteral("W"), SerialConnectionInfo{QStringLiteral("/nonexistent/ttyDatecs"), 115200, 8, 0, 1, false, false}, 48, &owner);
        QSignalSpy spy(&d, &Datecs::printCompleted);
        d.GetPrinterStatus();
        // wait() counts only signals that arrive while it runs. It therefore also checks that the
        // driver reports from the event loop and not from inside the call above, where a caller
        // might not be ready for the result.
        QVERIFY(spy.wait(5000));
        const FPCommunicationStatus s = spy.at(0).at(0).value<FPCommunicationStatus>();
        QCOMPARE(s.error, FPCommunicationError::ConnectionFailed);
        QCOMPARE(s.errors.size(), 1);
        QVERIFY2(s.errors.first().startsWith(QStringLiteral("Eroare la deschiderea portului serial /nonexistent/ttyDatecs: ")),
                 qPrintable(s.errors.first()));
        // The stored error text has moved into the result and must not linger, or a later failure
        // could show it again. Both commands of the status query stay queued for Continue.
        QVERIFY(d.m_lastConnectionError.isEmpty());
        QCOMPARE(d.m_continueCommands.size(), 2);
    }

    // The pseudo-terminal goes away under an open port, as an unplugged adapter does.
    void portLostMidRun()
    {
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        r.driver->PollPrinterStatus();
        QVERIFY(!r.result().hasErrors);
        // A QPointer clears itself when the port is deleted, so a new port that happens to get the
        // same address is not taken for the old one.
        QPointer<QSerialPort> first = r.driver->m_serialPort;
        QVERIFY(first && first->isOpen());

        const QString fresh = r.emulator->replacePseudoTerminal();
        QVERIFY(!fresh.isEmpty());
        r.driver->PollPrinterStatus();
        const FPCommunicationStatus lost = r.result();
        QVERIFY(lost.hasErrors);
        QCOMPARE(lost.error, FPCommunicationError::ConnectionFailed);
        QVERIFY(r.driver->m_serialPort.isNull());
        QVERIFY(!r.driver->m_awaitingReply);

        // The next run builds a fresh port; it must not be hurt by the frame the lost one left.
        r.driver->m_serialInfo.portName = fresh;
        r.driver->PollPrinterStatus();
        const FPCommunicationStatus back = r.result();
        QVERIFY2(!back.hasErrors, qPrintable(back.errors.join('|')));
        QVERIFY(r.driver->m_serialPort && r.driver->m_serialPort != first);
    }

    void closeMidAttemptLeavesNothing()
    {
        DatecsRig r(DatecsRig::Tcp);
        QVERIFY(r.ok());
        Datecs::Timing t = fastTiming();
        t.connectAttemptMs = 300;
        r.driver->setTiming(t);
        r.emulator->setRefuseConnections(true);
        r.driver->PollPrinterStatus();
        // The attempt must already be under way when PollPrinterStatus returns, because the close
        // below is meant to hit it midway.
        QVERIFY(r.driver->m_connectInProgress);
        QTest::qWait(50);
        const quint64 generation = r.driver->m_connectionGeneration;
        r.driver->CloseConnection();
        // All of this is checked without going back to the event loop: closing has to take effect
        // at once, not when a pending timer or socket event is delivered.
        QCOMPARE(r.driver->m_connectionGeneration, generation + 1);
        QVERIFY(r.driver->m_tcpSocket.isNull());
        QCOMPARE(r.driver->m_engineState, Datecs::IDLE);
        // Long enough for every attempt of the abandoned cycle to have come due.
        QTest::qWait(1000);
        // A closed run reports nothing. A stray completion here would be taken by the next
        // result() as the answer to the new poll.
        QCOMPARE(r.completed->count(), 0);

        r.emulator->setRefuseConnections(false);
        r.driver->PollPrinterStatus();
        const FPCommunicationStatus s = r.result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
    }

    void usbEndsAtOnce()
    {
        QObject owner;
        Datecs d(QStringLiteral("U"), UsbConnectionInfo{}, 48, &owner);
        QSignalSpy spy(&d, &Datecs::printCompleted);
        d.PrintFiscalReport(Enums::X);
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<FPCommunicationStatus>().error, FPCommunicationError::ConnectionFailed);
    }

    void bluetoothAddressChecked()
    {
        QObject owner;
        // An address made of blanks counts as empty. Trying again cannot cure that, so the cycle
        // ends at attempt 1 instead of going on to five.
        Datecs d(QStringLiteral("B"), BluetoothConnectionInfo{QStringLiteral("  "), QString(), {}, 0, QString()}, 48, &owner);
        QSignalSpy spy(&d, &Datecs::printCompleted);
        d.PollPrinterStatus();
        QVERIFY(spy.wait(5000));
        const FPCommunicationStatus s = spy.at(0).at(0).value<FPCommunicationStatus>();
        QCOMPARE(s.error, FPCommunicationError::ConnectionFailed);
        QCOMPARE(s.errors, QStringList{QStringLiteral("Adresa Bluetooth Datecs este goală sau invalidă.")});
        QCOMPARE(d.m_connectAttempt, 1);
    }

    // Without an adapter every attempt ends in a socket error; the cycle counts five and reports the
    // last error's text.
    void bluetoothAttemptsCountSocketErrors()
    {
        QObject owner;
        Datecs d(QStringLiteral("B"),
                 BluetoothConnectionInfo{QStringLiteral("00:11:22:33:44:55"), QStringLiteral("not-a-uuid"), {}, 0, QString()},
                 48, &owner);
        d.setTiming(fastTiming());
        QSignalSpy spy(&d, &Datecs::printCompleted);
        d.PollPrinterStatus();
        // Text that is no UUID is replaced by a fixed one before the call returns, so the attempts
        // that follow work with a usable value.
        QCOMPARE(d.m_bluetoothInfo.uuid, QStringLiteral("00001101-0000-1000-8000-00805f9b34fb"));
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.count(), 1);
        const FPCommunicationStatus s = spy.at(0).at(0).value<FPCommunicationStatus>();
        QCOMPARE(s.error, FPCommunicationError::ConnectionFailed);
        QCOMPARE(d.m_connectAttempt, 5);
        QCOMPARE(s.errors.size(), 1);
        QVERIFY2(s.errors.first().startsWith(QStringLiteral("Conexiunea Bluetooth")), qPrintable(s.errors.first()));
    }
};

// The main function creates a QCoreApplication only, so the tests run without a display. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDatecsConnection)
#include "tst_datecsconnection.moc"

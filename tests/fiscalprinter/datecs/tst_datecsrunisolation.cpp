#include "datecsrig.h"
#include "fiscalprinterbills.h"
#include "fiscalprinterfactory.h"
#include "receiptbuilder.h"
#include "receiptoutcome.h"

using namespace QOrvaneFiscalPrinter;

namespace {

// Four sales of 1, 2, 3 and 4, paid in cash.
const QString FourSales = QStringLiteral("P a 1 1 1 | P b 1 2 1 | P c 1 3 1 | P d 1 4 1 | M 0 0");

// The frames the device received, a retransmission (same command, same sequence) counted once: a reply
// the device sent towards a closed port may still be read by the next one and make the driver retry.
QStringList receivedCommands(const DatecsEmulator& emulator)
{
    QStringList out;
    int lastSequence = -1;
    for (const FrameLogEntry& e : emulator.frameLog()) {
        if (e.direction != QLatin1String("rx"))
            continue;
        if (!out.isEmpty() && out.last() == e.command && e.sequence == lastSequence)
            continue;
        out.append(e.command);
        lastSequence = e.sequence;
    }
    return out;
}

int salesOf(const DatecsEmulatorReceipt& receipt)
{
    int sales = 0;
    for (const DatecsEmulatorReceiptLine& line : receipt.lines)
        sales += line.command == QLatin1String("REGISTER_SALE");
    return sales;
}

// The front object the program drives, on a Datecs emulator served over a pseudo-terminal.
struct FrontRig
{
    EmulatorThread thread;
    DatecsEmulator* emulator = nullptr;
    QString slavePath;
    QObject owner;
    FiscalPrinter* printer = nullptr;
    std::unique_ptr<QSignalSpy> done;
    int handled = 0;

    FrontRig()
    {
        emulator = DatecsEmulator::startOnPty(thread, &slavePath);
        if (!emulator)
            return;
        printer = FiscalPrinter::GetFiscalPrinter(
            QStringLiteral("Front"), FiscalPrinterType::DATECS,
            QOrvaneConnectionInfo::SerialConnectionInfo{slavePath, 115200, 8, 0, 1, true, true}, 48, &owner);
        if (printer)
            done = std::make_unique<QSignalSpy>(printer, &FiscalPrinter::printDone);
    }

    ~FrontRig()
    {
        delete printer;
        thread.stop();
    }

    bool ok() const { return emulator && printer; }

    // The next printDone, and none after it.
    FPCommunicationStatus result(int timeoutMs = 20000)
    {
        const int before = handled;
        if (!QTest::qWaitFor([&] { return done->count() > before; }, timeoutMs))
            return DatecsRig::failed(QStringLiteral("no printDone"));
        QTest::qWait(20);
        handled = done->count();
        if (handled != before + 1)
            return DatecsRig::failed(QStringLiteral("more than one printDone"));
        return done->at(before).at(0).value<FPCommunicationStatus>();
    }

    int lastId() const { return done->at(handled - 1).at(2).toInt(); }
};

} // namespace

// Whatever ends a run (the front object's close, a time-out, a refusal by the device), the next operation
// sends only its own commands, and nothing a run leaves behind changes how the next one is judged.
class TestDatecsRunIsolation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepareDatecsTestData(); }

    void nextOperationSendsNothingOfTheEarlier_data()
    {
        QTest::addColumn<QString>("end");     // how the first receipt ends
        QTest::addColumn<QString>("next");    // the operation after it
        QTest::addColumn<int>("firstError");  // code of the first receipt's answer
        QTest::addColumn<QStringList>("sent");

        const QStringList poll{QStringLiteral("READ_STATUS")};
        QTest::newRow("closed while the device works, then a poll") << "close-busy" << "poll" << 10 << poll;
        QTest::newRow("closed while the device is silent, then a poll") << "close-silent" << "poll" << 10 << poll;
        QTest::newRow("timed out, then a poll") << "timeout" << "poll" << 4 << poll;
        QTest::newRow("refused by the device, then a poll") << "device-error" << "poll" << 0 << poll;
        QTest::newRow("closed, then a bill refused by validation")
            << "close-busy" << "invalid-bill" << 10 << QStringList{};
    }

    void nextOperationSendsNothingOfTheEarlier()
    {
        QFETCH(QString, end);
        QFETCH(QString, next);
        QFETCH(int, firstError);
        QFETCH(QStringList, sent);

        FrontRig r;
        QVERIFY(r.ok());
        if (end == QLatin1String("close-busy"))
            r.emulator->setBusyTime(QStringLiteral("REGISTER_SALE"), 400);
        else if (end == QLatin1String("close-silent") || end == QLatin1String("timeout"))
            r.emulator->setFault(QStringLiteral("REGISTER_SALE#2"), 0, QStringLiteral("silence"));
        else
            r.emulator->setFault(QStringLiteral("REGISTER_SALE#2"), 0, QStringLiteral("device-error"), {{"code", -111000}});

        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        r.printer->PrintFiscalBill(&bill, 21);
        if (end.startsWith(QLatin1String("close"))) {
            QVERIFY(QTest::qWaitFor([&] { return r.emulator->receivedCount(QStringLiteral("REGISTER_SALE")) >= 2; }, 10000));
            r.printer->CloseConnection();
        }
        const FPCommunicationStatus first = r.result();
        QVERIFY(first.hasErrors);
        QCOMPARE(int(first.error), firstError);
        QCOMPARE(r.lastId(), 21);
        // Let a busy device finish the sale it was given before the link went.
        QTest::qWait(end == QLatin1String("close-busy") ? 600 : 50);
        r.emulator->clearFaults();
        r.emulator->setBusyTime(QStringLiteral("REGISTER_SALE"), 0);
        r.emulator->clearLog();

        if (next == QLatin1String("poll")) {
            r.printer->PollPrinterStatus(22);
            const FPCommunicationStatus s = r.result();
            QCOMPARE(r.lastId(), 22);
            QCOMPARE(s.docNumber, QString());
            QCOMPARE(int(s.receiptState), 2);
        } else {
            OwnedBill<FiscalBill> invalid(builder.fiscal(FourSales, 31));
            r.printer->PrintFiscalBill(&invalid, 23);
            const FPCommunicationStatus s = r.result();
            QCOMPARE(r.lastId(), 23);
            QCOMPARE(s.errors, QStringList{QStringLiteral("Codul operatorului trebuie sa fie in intervalul 1 - 30")});
        }
        QCOMPARE(receivedCommands(*r.emulator), sent);
        // The interrupted receipt is still open on the device with what it got, and nothing closed it.
        QVERIFY(r.emulator->receipts().isEmpty());
        QVERIFY(r.emulator->state().fiscalReceiptOpen);
        QVERIFY(salesOf(r.emulator->state().openReceipt) <= 2);
        QCOMPARE(r.emulator->executionCount(QStringLiteral("CLOSE_FISCAL_RECEIPT")), 0);
    }

    // The time-out closes the link but keeps the rest of the receipt: Continue resends the lost frame
    // (the device answers it from its cache) and sends the rest, each command carried out once.
    void continueAfterTimeoutResumesTheRestOnce()
    {
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        r.emulator->setFault(QStringLiteral("REGISTER_SALE#2"), 0, QStringLiteral("silence"), {{"execute", true}});
        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        r.driver->PrintFiscalBill(&bill, nullptr);
        FPCommunicationStatus s = r.result();
        QCOMPARE(s.error, FPCommunicationError::ResponseTimeout);
        QVERIFY(r.driver->m_serialPort.isNull());
        QCOMPARE(r.driver->m_continueCommands.size(), 5);

        r.emulator->clearFaults();
        r.driver->Continue();
        s = r.result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QVERIFY(!s.docNumber.isEmpty());
        QCOMPARE(r.emulator->executionCount(QStringLiteral("REGISTER_SALE")), 4);
        QCOMPARE(r.emulator->executionCount(QStringLiteral("CLOSE_FISCAL_RECEIPT")), 1);
        const QList<DatecsEmulatorReceipt> receipts = r.emulator->receipts();
        QCOMPARE(receipts.size(), 1);
        QCOMPARE(salesOf(receipts.first()), 4);
        QCOMPARE(receipts.first().totalCents, qint64(1000));
        QVERIFY2(r.violations().isEmpty(), qPrintable(r.violations().join('|')));
    }

    // A payment-method read the front object cut short leaves no read state: the next receipt and a logo
    // upload are judged as themselves.
    void cutPaymentReadLeavesNoState_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("receipt") << "receipt";
        QTest::newRow("logo upload") << "logo";
    }

    void cutPaymentReadLeavesNoState()
    {
        QFETCH(QString, next);
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        r.emulator->setBusyTime(QStringLiteral("PROGRAMMING"), 300);
        r.driver->GetPayMethods();
        QVERIFY(QTest::qWaitFor([&] { return r.emulator->receivedCount(QStringLiteral("PROGRAMMING")) >= 3; }, 10000));
        r.driver->CloseConnection();
        QTest::qWait(400);
        QCOMPARE(r.completed->count(), 0);
        QVERIFY(!r.driver->m_payMethodReadActive);
        r.emulator->setBusyTime(QStringLiteral("PROGRAMMING"), 0);
        r.emulator->clearLog();

        if (next == QLatin1String("receipt")) {
            ReceiptBuilder builder;
            OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
            r.driver->PrintFiscalBill(&bill, nullptr);
        } else {
            r.driver->UploadLogo(QByteArray(100, '\x33').toBase64());
        }
        const FPCommunicationStatus s = r.result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QVERIFY(!s.hasInfo);
        QCOMPARE(r.emulator->receivedCount(QStringLiteral("PROGRAMMING")), next == QLatin1String("logo") ? 1 : 0);
        if (next == QLatin1String("receipt")) {
            QCOMPARE(r.emulator->receipts().size(), 1);
            QVERIFY(!s.docNumber.isEmpty());
        } else {
            QCOMPARE(r.emulator->logo(), QByteArray(100, '\x33'));
        }
    }

    // A zero-total receipt's flag belongs to that receipt: the cancel that follows its cancellation is an
    // ordinary cancel and closes nothing.
    void zeroTotalFlagEndsWithItsReceipt()
    {
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        r.emulator->setBusyTime(QStringLiteral("REGISTER_SALE"), 300);
        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(QStringLiteral("P a 1 10 1 2 100 | P b 1 10 1 2 100")));
        r.driver->PrintFiscalBill(&bill, nullptr);
        QVERIFY(r.driver->m_zeroTotalBill);
        QVERIFY(QTest::qWaitFor([&] { return r.emulator->receivedCount(QStringLiteral("REGISTER_SALE")) >= 1; }, 10000));
        r.driver->CloseConnection();
        QTest::qWait(400);
        r.emulator->setBusyTime(QStringLiteral("REGISTER_SALE"), 0);
        r.emulator->setFault(QStringLiteral("CANCEL_FISCAL_RECEIPT"), 0, QStringLiteral("device-error"), {{"code", -111066}});
        r.emulator->clearLog();

        r.driver->CancelFiscalBill();
        const FPCommunicationStatus s = r.result();
        QVERIFY(s.hasErrors);
        QCOMPARE(s.errors.first(), QStringLiteral("Fiscal printer: Operatiunea 'void' este executata. Inchideti bonul"));
        QCOMPARE(receivedCommands(*r.emulator), QStringList{QStringLiteral("CANCEL_FISCAL_RECEIPT")});
        QCOMPARE(r.emulator->executionCount(QStringLiteral("CLOSE_FISCAL_RECEIPT")), 0);
    }

    // A link lost between runs is only let go: no answer goes out and nothing is kept for Continue, which
    // then refuses without sending anything.
    void idleLinkLossAnswersNothing()
    {
        DatecsRig r(DatecsRig::Tcp);
        QVERIFY(r.ok());
        Datecs::Timing t;
        t.connectAttemptMs = 100;
        r.driver->setTiming(t);
        r.driver->m_requestId = 5;
        r.driver->Monetar(dec::decimal<10>(12), QString());
        FPCommunicationStatus s = r.result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(r.emulator->state().cashInCents, qint64(1200));

        // The printer stays away longer than a whole cycle of connection attempts.
        r.emulator->setRefuseConnections(true);
        r.emulator->dropConnection();
        QTest::qWait(1000);
        QCOMPARE(r.completed->count(), 1);
        QVERIFY(r.driver->m_continueCommands.isEmpty());
        r.emulator->setRefuseConnections(false);

        r.emulator->clearLog();
        r.driver->Continue();
        s = r.result();
        QCOMPARE(s.errors, QStringList{QStringLiteral("Nu exista nicio comanda Datecs care poate fi continuata.")});
        QCOMPARE(s.error, FPCommunicationError::Validation);
        QVERIFY(receivedCommands(*r.emulator).isEmpty());
        r.driver->PollPrinterStatus();
        s = r.result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(receivedCommands(*r.emulator), QStringList{QStringLiteral("READ_STATUS")});
        QCOMPARE(r.emulator->executionCount(QStringLiteral("CASH_IN_OUT")), 0);
    }

    // A receipt interrupted by the link after it was opened may have been finished by the device; the
    // answer says its outcome is uncertain. A link failure outside a receipt says nothing of the kind.
    void interruptedReceiptIsUncertain_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("execute");
        QTest::addColumn<bool>("uncertain");
        QTest::addColumn<int>("error");
        QTest::newRow("silent on a sale") << int(DatecsRig::Pty) << "REGISTER_SALE#2" << "silence" << false << true << 4;
        QTest::newRow("silent on the opening it carried out")
            << int(DatecsRig::Pty) << "OPEN_FISCAL_RECEIPT" << "silence" << true << true << 4;
        QTest::newRow("silent on the close it carried out")
            << int(DatecsRig::Pty) << "CLOSE_FISCAL_RECEIPT" << "silence" << true << true << 4;
        QTest::newRow("link dropped after the payment")
            << int(DatecsRig::Tcp) << "PAYMENT_TOTAL" << "drop" << true << true << 4;
        QTest::newRow("silent before the opening") << int(DatecsRig::Pty) << "READ_STATUS" << "silence" << false << false << 4;
        QTest::newRow("nak on a sale") << int(DatecsRig::Pty) << "REGISTER_SALE#2" << "nak" << false << true << 1;
    }

    void interruptedReceiptIsUncertain()
    {
        QFETCH(int, link);
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(bool, execute);
        QFETCH(bool, uncertain);
        QFETCH(int, error);
        DatecsRig r{DatecsRig::Link(link)};
        QVERIFY(r.ok());
        r.emulator->setFault(command, 0, kind, {{"execute", execute}});
        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        r.driver->PrintFiscalBill(&bill, nullptr);
        const FPCommunicationStatus s = r.result(40000);
        QVERIFY(s.hasErrors);
        QCOMPARE(int(s.error), error);
        QCOMPARE(s.errors.size(), 1);
        QCOMPARE(s.warnings.contains(ReceiptOutcome::uncertainWarning()), uncertain);
        QCOMPARE(s.hasWarnings, !s.warnings.isEmpty());
        if (command == QLatin1String("CLOSE_FISCAL_RECEIPT")) {
            // What the warning is for: the device did close the receipt the answer reports as failed.
            QCOMPARE(r.emulator->receipts().size(), 1);
            QVERIFY(!r.emulator->state().fiscalReceiptOpen);
        }

        // The warning is about that receipt only.
        r.emulator->clearFaults();
        r.driver->PollPrinterStatus();
        const FPCommunicationStatus poll = r.result();
        QVERIFY(!poll.warnings.contains(ReceiptOutcome::uncertainWarning()));
    }

    // A device refusal whose code the table leaves open is named by its subject and its code, never by a
    // guessed cause: a receipt already open on the device once came back as an invalid measuring unit.
    void deviceRefusalNamesNoGuessedCause_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("opening refused")
            << "OPEN_FISCAL_RECEIPT" << -111015 << "Operatiune de vanzare sau de bon refuzata de imprimanta (cod -111015)";
        QTest::newRow("general fault") << "OPEN_FISCAL_RECEIPT" << -5 << "Eroare generala a imprimantei (cod -5)";
        QTest::newRow("quoted text kept") << "REGISTER_SALE" << -17 << "Comanda incorecta";
    }

    void deviceRefusalNamesNoGuessedCause()
    {
        QFETCH(QString, command);
        QFETCH(int, code);
        QFETCH(QString, text);
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        r.emulator->setFault(command, 0, QStringLiteral("device-error"), {{"code", code}});
        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        r.driver->PrintFiscalBill(&bill, nullptr);
        const FPCommunicationStatus s = r.result();
        QCOMPARE(s.errors, QStringList{text});
        QCOMPARE(s.error, FPCommunicationError::NoError);
        QCOMPARE(r.emulator->receivedCount(command), 1);
    }

    // The result is the last thing the driver does: a receiver of printCompleted may start the next run
    // at once, or destroy the driver.
    void printCompletedReceiverMayStartTheNextRun()
    {
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        bool started = false;
        QObject::connect(r.driver, &Datecs::printCompleted, r.driver, [&] {
            if (started)
                return;
            started = true;
            r.driver->m_requestId = 42;
            r.driver->PollPrinterStatus();
        });
        r.driver->m_requestId = 41;
        r.driver->GetPrinterStatus();
        QVERIFY(QTest::qWaitFor([&] { return r.completed->count() >= 2; }, 10000));
        QTest::qWait(50);
        QCOMPARE(r.completed->count(), 2);
        QCOMPARE(r.completed->at(0).at(2).toInt(), 41);
        QCOMPARE(r.completed->at(1).at(2).toInt(), 42);
        const FPCommunicationStatus s = r.completed->at(1).at(0).value<FPCommunicationStatus>();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(r.driver->m_engineState, Datecs::IDLE);
        QCOMPARE(r.emulator->receivedCount(QStringLiteral("READ_STATUS")), 2);
    }

    void printCompletedReceiverMayDestroyTheDriver()
    {
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        int results = 0;
        QObject::connect(r.driver, &Datecs::printCompleted, &r.owner, [&] {
            ++results;
            delete r.driver;
            r.driver = nullptr;
        });
        r.driver->PollPrinterStatus();
        QVERIFY(QTest::qWaitFor([&] { return results > 0; }, 10000));
        QTest::qWait(50);
        QCOMPARE(results, 1);
        QVERIFY(r.driver == nullptr);
    }
};

QTEST_GUILESS_MAIN(TestDatecsRunIsolation)
#include "tst_datecsrunisolation.moc"

#include "receiptbuilder.h"
#include "receiptoutcome.h"
#include "tremolreceipt.h"
#include "tremolrig.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;

namespace {

// Four sales of 1, 2, 3 and 4, paid in cash.
const QString FourSales = QStringLiteral("P a A 1 1 | P b A 2 1 | P c A 3 1 | P d A 4 1 | M 0 10");

const QString CommandUncertain = QStringLiteral(
    "Nu se poate stabili sigur daca ultima comanda a fost executata. Verificati bonul si starea imprimantei "
    "inainte de Continua, pentru a evita dublarea comenzii.");

} // namespace

// What one Tremol run leaves behind never reaches the next, and no late answer passes for the current one.
class TremolRunIsolationTest : public QObject
{
    Q_OBJECT

private slots:
    void nextOperationSendsNothingOfTheEarlier_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("firstError");
        QTest::newRow("closed while the device works") << "close" << -1;
        QTest::newRow("timed out") << "timeout" << 4;
        QTest::newRow("refused by the device") << "refused" << 1;
        QTest::newRow("link lost") << "drop" << 6;
    }

    void nextOperationSendsNothingOfTheEarlier()
    {
        QFETCH(QString, end);
        QFETCH(int, firstError);
        TremolRig rig;
        QVERIFY(rig.start(end == QLatin1String("drop") ? TremolRig::Lan : TremolRig::Serial));
        Tremol::Timing timing = TremolRig::fastTiming();
        timing.responseTimeoutMs = 300;
        rig.driver->setTiming(timing);
        if (end == QLatin1String("close"))
            rig.emulator->setFault("REGISTER_SALE", 2, "delay", {{"delayMs", 400}});
        else if (end == QLatin1String("timeout"))
            rig.emulator->setFault("REGISTER_SALE", 2, "silence");
        else if (end == QLatin1String("refused"))
            rig.emulator->setFault("REGISTER_SALE", 2, "ackError", {{"command", "2"}});
        else
            rig.emulator->setFault("REGISTER_SALE", 2, "drop");

        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        if (end == QLatin1String("close")) {
            rig.driver->m_requestId = 31;
            rig.driver->PrintFiscalBill(&bill);
            QTRY_VERIFY_WITH_TIMEOUT(rig.emulator->receivedCount("REGISTER_SALE") >= 2, 10000);
            rig.driver->CloseConnection();
            QTest::qWait(600);
            QCOMPARE(rig.results.size(), 0);
        } else {
            const TremolRig::Result first = rig.run([&] { rig.driver->PrintFiscalBill(&bill); }, 31);
            QCOMPARE(first.id, 31);
            QCOMPARE(int(first.status.error), firstError);
        }
        rig.emulator->clearFaults();
        rig.emulator->clearLog();

        const TremolRig::Result poll = rig.run([&] { rig.driver->GetPrinterStatus(); }, 32);
        QCOMPARE(poll.id, 32);
        QCOMPARE(rig.emulator->receivedCommands(), (QStringList{"PING", "READ_STATUS"}));
        QCOMPARE(int(poll.status.receiptState), 2);
        QVERIFY(!poll.status.warnings.contains(ReceiptOutcome::uncertainWarning()));
        const TremolEmulatorState state = rig.emulator->state();
        QCOMPARE(state.receipt, TremolEmulatorState::FiscalOpen);
        QVERIFY(state.sales <= 2);
        QCOMPARE(state.closedReceipts, 0);
    }

    // An answer of the previous frame, with its lower number, comes in while the next frame waits for its
    // own: it is left aside and the frame's own answer is taken, although both are status answers and
    // only their content tells them apart.
    void answerOfTheFrameBeforeNeverPassesForTheCurrentOne()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        const TremolRig::Result before = rig.run([&] { rig.driver->GetPrinterStatus(); });
        QVERIFY2(!before.status.hasErrors, qPrintable(before.status.errors.join("|")));
        QCOMPARE(int(before.status.receiptState), 1);

        TremolEmulatorState open = rig.emulator->state();
        open.receipt = TremolEmulatorState::FiscalOpen;
        rig.emulator->setState(open);
        rig.emulator->clearLog();
        rig.emulator->setFault("READ_STATUS", 1, "lateDuplicate", {{"delayMs", 100}});
        const TremolRig::Result after = rig.run([&] { rig.driver->GetPrinterStatus(); });
        QCOMPARE(int(after.status.receiptState), 2);
        QCOMPARE(after.status.errors, QStringList{QStringLiteral("Bon fiscal deschis")});

        int awaited = -1;
        int late = -1;
        for (const FrameLogEntry& entry : rig.emulator->log()) {
            if (entry.direction == QLatin1String("rx") && entry.command == QLatin1String("READ_STATUS"))
                awaited = entry.sequence;
            if (entry.note == QLatin1String("late duplicate"))
                late = entry.sequence;
        }
        QVERIFY2(late >= 32 && late < awaited, qPrintable(QStringLiteral("late %1, awaited %2").arg(late).arg(awaited)));
        QCOMPARE(rig.emulator->violations(), QStringList());
    }

    // Two pings answered late (ping time-out 400 ms), each after the next one went out: the second late
    // "ready" arrives while the close is on the wire and must not pass for its answer.
    void lateReadyNeverPassesForAFrame()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        TremolEmulatorState open;
        open.receipt = TremolEmulatorState::FiscalOpen;
        open.totalCents = 500;
        open.paidCents = 500;
        open.sales = 1;
        open.payments = 1;
        rig.emulator->setState(open);
        rig.emulator->setFault("PING", 1, "delay", {{"delayMs", 600}});
        rig.emulator->setFault("PING", 2, "delay", {{"delayMs", 700}});
        // The printer takes its time over the close, so the second late "ready" comes first.
        rig.emulator->setFault("CLOSE_FISCAL_RECEIPT", 1, "delay", {{"delayMs", 900}});

        const TremolRig::Result closed = rig.run([&] { rig.driver->ForceClose(); });
        QVERIFY2(!closed.status.hasErrors, qPrintable(closed.status.errors.join("|")));
        QVERIFY(!closed.status.docNumber.isEmpty());
        QVERIFY(!closed.status.receiptNumber.isEmpty());
        QCOMPARE(rig.emulator->executedCount("CLOSE_FISCAL_RECEIPT"), 1);
        QCOMPARE(rig.emulator->state().receipt, TremolEmulatorState::NoReceipt);
        QCOMPARE(rig.emulator->state().closedReceipts, 1);
        QCOMPARE(rig.emulator->violations(), QStringList());

        // The link is in step for the next run too.
        const TremolRig::Result status = rig.run([&] { rig.driver->GetPrinterStatus(); });
        QVERIFY2(!status.status.hasErrors, qPrintable(status.status.errors.join("|")));
        QCOMPARE(int(status.status.receiptState), 1);
    }

    // The device carried the sale out but its answer was lost: Continue pings, leaves that sale out and
    // finishes the receipt, which the device closes with each sale counted once. Lacking a command, the
    // resumed run reads the device's status and ends with an error that sends the cashier to the printer.
    void continueAfterALostAnswerDoesNotRepeatTheSale_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("error");
        QTest::newRow("answer lost") << int(TremolRig::Serial) << "silence" << 4;
        QTest::newRow("link dropped after the work") << int(TremolRig::Lan) << "drop" << 6;
    }

    void continueAfterALostAnswerDoesNotRepeatTheSale()
    {
        QFETCH(int, link);
        QFETCH(QString, fault);
        QFETCH(int, error);
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Link(link)));
        Tremol::Timing timing = TremolRig::fastTiming();
        timing.responseTimeoutMs = 300;
        rig.driver->setTiming(timing);
        rig.emulator->setFault("REGISTER_SALE", 2, fault, {{"execute", true}});
        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));

        const TremolRig::Result failed = rig.run([&] { rig.driver->PrintFiscalBill(&bill); }, 40);
        QCOMPARE(int(failed.status.error), error);
        QVERIFY(failed.status.info.contains(CommandUncertain));
        QVERIFY(failed.status.warnings.contains(ReceiptOutcome::uncertainWarning()));
        QCOMPARE(rig.emulator->executedCount("REGISTER_SALE"), 2);
        QCOMPARE(rig.emulator->violations(), QStringList());

        rig.emulator->clearLog();
        const TremolRig::Result resumed = rig.run([&] { rig.driver->Continue(); }, 41);
        QCOMPARE(int(resumed.status.error), int(FPCommunicationError::Validation));
        QCOMPARE(resumed.status.errors.size(), 1);
        QCOMPARE(resumed.status.errors.first(),
                 QStringLiteral("Continuarea a lasat deoparte o comanda al carei rezultat nu se cunoaste, deci bonul "
                                "poate fi incomplet. Verificati bonul pe imprimanta inainte de a trimite alte comenzi."));
        QVERIFY(resumed.status.warnings.contains(ReceiptOutcome::uncertainWarning()));
        QVERIFY(!resumed.status.docNumber.isEmpty());
        QCOMPARE(rig.emulator->receivedCommands().first(), QStringLiteral("PING"));
        QCOMPARE(rig.emulator->receivedCommands().last(), QStringLiteral("READ_STATUS"));
        QCOMPARE(rig.emulator->executedCount("REGISTER_SALE"), 2);
        QCOMPARE(rig.emulator->violations(), QStringList());
        const TremolEmulatorState state = rig.emulator->state();
        QCOMPARE(state.receipt, TremolEmulatorState::NoReceipt);
        QCOMPARE(state.closedReceipts, 1);

        // The next receipt finds no receipt left open.
        OwnedBill<FiscalBill> next(builder.fiscal(QStringLiteral("P e A 5 1 | M 0 5")));
        const TremolRig::Result after = rig.run([&] { rig.driver->PrintFiscalBill(&next); }, 42);
        QVERIFY2(!after.status.hasErrors, qPrintable(after.status.errors.join("|")));
        QCOMPARE(rig.emulator->state().closedReceipts, 2);
    }

    // Every command of a receipt is checked against the frame before anything goes out: a barcode too long
    // for one frame is left out with a warning, anything else refuses the receipt.
    void unsendableReceipt_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("message");
        QTest::newRow("barcode of 130 digits")
            << QStringLiteral("P a A 1 1 | B 0 %1 | M 0 1").arg(QString(130, QLatin1Char('7'))) << true
            << "Codul de bare de la pozitia 2 este prea lung pentru o comanda Tremol. Acesta nu va fi imprimat";
        QTest::newRow("text line wider than a frame")
            << QStringLiteral("P a A 1 1 | T %1 0 150 | M 0 1").arg(QString(150, QLatin1Char('t'))) << false
            << "Elementul de la linia 2 depaseste lungimea unei comenzi Tremol; bonul nu a fost trimis imprimantei.";
    }

    void unsendableReceipt()
    {
        QFETCH(QString, elements);
        QFETCH(bool, printed);
        QFETCH(QString, message);
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        rig.emulator->setModel(QStringLiteral("FP-01"));
        rig.driver->m_maxNonFiscalTextLength = 200;
        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(elements));
        const TremolRig::Result result = rig.run([&] { rig.driver->PrintFiscalBill(&bill); });
        QCOMPARE(rig.results.size(), 1);
        if (printed) {
            QVERIFY2(!result.status.hasErrors, qPrintable(result.status.errors.join("|")));
            QCOMPARE(result.status.warnings, QStringList{message});
            QCOMPARE(rig.emulator->receivedCount("PRINT_BARCODE"), 0);
            QCOMPARE(rig.emulator->state().closedReceipts, 1);
        } else {
            QCOMPARE(result.status.errors, QStringList{message});
            QCOMPARE(int(result.status.error), int(FPCommunicationError::Validation));
            QCOMPARE(rig.emulator->receivedCommands(), QStringList());
        }
        QCOMPARE(rig.emulator->state().receipt, TremolEmulatorState::NoReceipt);
    }

    // A receiver of printCompleted may start the next run at once.
    void printCompletedReceiverMayStartTheNextRun()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        bool started = false;
        QObject::connect(rig.driver.get(), &Tremol::printCompleted, rig.driver.get(), [&] {
            if (started)
                return;
            started = true;
            rig.driver->m_requestId = 52;
            rig.driver->GetPrinterStatus();
        });
        rig.run([&] { rig.driver->GetPrinterStatus(); }, 51);
        QTRY_COMPARE_WITH_TIMEOUT(rig.results.size(), 2, 10000);
        QCOMPARE(rig.results.at(0).id, 51);
        QCOMPARE(rig.results.at(1).id, 52);
        QVERIFY(!rig.results.at(1).status.hasErrors);
    }
};

QTEST_GUILESS_MAIN(TremolRunIsolationTest)
#include "tst_tremolrunisolation.moc"

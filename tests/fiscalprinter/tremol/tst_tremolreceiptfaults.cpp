#include "receiptbuilder.h"
#include "receiptfaultverdict.h"
#include "tremolreceipt.h"
#include "tremolrig.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;

namespace {

// Four sales of 1, 2, 3 and 4, paid in cash.
const QString FourSales = QStringLiteral("P a A 1 1 | P b A 2 1 | P c A 3 1 | P d A 4 1 | M 0 10");
const QStringList AllSales{"a", "b", "c", "d"};

// A lost answer is given up on quickly; the ping that follows it, quicker still.
void useShortTimeouts(TremolRig& rig)
{
    Tremol::Timing timing = TremolRig::fastTiming();
    timing.responseTimeoutMs = 400;
    timing.pingTimeoutMs = 150;
    rig.driver->setTiming(timing);
}

} // namespace

// A four-sale receipt on the emulated printer over a pseudo-terminal, with one answer late, garbled or lost
// at each of its steps, then Continue twice. By the printer's own record no sale is carried out twice, no
// answer calls a receipt printed that is open or short, and once the opening went out every failed answer
// warns that the receipt must be checked.
class TremolReceiptFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<FPCommunicationStatus>(); }

    void faultThenContinue_data()
    {
        // The close is followed by the status read of the first Continue.
        const QList<FaultStep> steps{{"open", "OPEN_FISCAL_RECEIPT", 1}, {"sale 1", "REGISTER_SALE", 1},
                                {"sale 2", "REGISTER_SALE", 2},     {"sale 3", "REGISTER_SALE", 3},
                                {"sale 4", "REGISTER_SALE", 4},     {"payment", "PAYMENT", 1},
                                {"close", "CLOSE_FISCAL_RECEIPT", 1}, {"status", "READ_STATUS", 2}};
        // The answer time is 400 ms. A late answer comes while the device takes its time over the next
        // frame, the first that Continue sends after its ping.
        const QList<FaultKind> faults{{"late", "delay", {{"delayMs", 650}}},
                                  {"bad checksum", "badChecksum", {{"execute", true}}},
                                  {"wrong sequence", "wrongSequence", {{"execute", true}}},
                                  {"bad terminator", "badTerminator", {{"execute", true}}},
                                  {"lost after the work", "silence", {{"execute", true}}},
                                  {"lost before the work", "silence", {}}};
        addFaultRows(steps, faults);
    }

    void faultThenContinue()
    {
        QFETCH(QString, command);
        QFETCH(int, attempt);
        QFETCH(QString, kind);
        QFETCH(QVariantMap, args);
        QFETCH(QString, nextCommand);
        QFETCH(int, nextAttempt);

        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        useShortTimeouts(rig);
        rig.emulator->setFault(command, attempt, kind, args);
        if (kind == QLatin1String("delay"))
            rig.emulator->setFault(nextCommand, nextAttempt, "delay", {{"delayMs", 300}});

        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        const QList<std::pair<const char*, std::function<void()>>> runs{
            {"receipt", [&] { rig.driver->PrintFiscalBill(&bill); }},
            {"first Continue", [&] { rig.driver->Continue(); }},
            {"second Continue", [&] { rig.driver->Continue(); }}};
        int id = 60;
        for (const auto& [what, operation] : runs) {
            const TremolRig::Result result = rig.run(operation, ++id);
            QVERIFY2(result.id == id, what);
            checkDevice(rig, what, result.status);
            if (QTest::currentTestFailed())
                return;
        }
        QTest::qWait(400);
        QCOMPARE(rig.results.size(), 3);
    }

    // The receipt is left open on the printer with two or three of its sales, and Continue finds nothing
    // kept, since the link was closed while sale 3 was on the wire. Continue refuses, sends nothing, and
    // warns about the receipt. (A status read that finds the receipt open keeps itself for Continue.)
    void continueWithNothingKept_data()
    {
        QTest::addColumn<bool>("saleCarriedOut");
        QTest::newRow("link closed while sale 3 is on the wire") << false;
        QTest::newRow("link closed with sale 3 carried out, its answer on the way") << true;
    }

    void continueWithNothingKept()
    {
        QFETCH(bool, saleCarriedOut);

        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        useShortTimeouts(rig);
        rig.emulator->setFault(QStringLiteral("REGISTER_SALE"), 3, QStringLiteral("silence"),
                               {{"execute", saleCarriedOut}});

        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        rig.driver->m_requestId = 61;
        rig.driver->PrintFiscalBill(&bill);
        QTRY_COMPARE(rig.emulator->receivedCount(QStringLiteral("REGISTER_SALE")), 3);
        rig.driver->CloseConnection();
        rig.emulator->clearFaults();
        QTest::qWait(100);
        rig.emulator->clearLog();

        const int before = int(rig.results.size());
        const TremolRig::Result continued = rig.run([&] { rig.driver->Continue(); }, 63);
        QCOMPARE(continued.id, 63);
        const FPCommunicationStatus& status = continued.status;
        QCOMPARE(status.errors, QStringList{QStringLiteral("Nu exista nicio comanda Tremol care poate fi continuata.")});
        QVERIFY(status.hasErrors);
        QCOMPARE(status.error, FPCommunicationError::Validation);
        QVERIFY(status.warnings.contains(ReceiptOutcome::uncertainWarning()));
        QCOMPARE(rig.emulator->receivedCommands(), QStringList());

        const TremolEmulatorState state = rig.emulator->state();
        QCOMPARE(state.receipt, TremolEmulatorState::FiscalOpen);
        QCOMPARE(state.saleNames, saleCarriedOut ? (QStringList{"a", "b", "c"}) : (QStringList{"a", "b"}));
        QVERIFY(state.closedReceiptSales.isEmpty());
        checkDevice(rig, "Continue", status);
        QTest::qWait(100);
        QCOMPARE(rig.resultsSince(before), 1);
    }

private:
    static void checkDevice(TremolRig& rig, const char* what, const FPCommunicationStatus& status)
    {
        const TremolEmulatorState state = rig.emulator->state();
        ReceiptRecord record;
        recordSales(record, state.saleNames, state.closedReceiptSales);
        record.receiptOpen = state.receipt != TremolEmulatorState::NoReceipt;
        record.openingReceived = rig.emulator->receivedCount(QStringLiteral("OPEN_FISCAL_RECEIPT")) > 0;
        record.deviceLog = rig.emulator->receivedCommands().join(QLatin1Char(','));
        checkReceiptRecord(record, AllSales, what, status);
    }
};

QTEST_GUILESS_MAIN(TremolReceiptFaultsTest)
#include "tst_tremolreceiptfaults.moc"

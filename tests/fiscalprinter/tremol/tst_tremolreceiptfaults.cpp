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
        Tremol::Timing timing = TremolRig::fastTiming();
        timing.responseTimeoutMs = 400;
        timing.pingTimeoutMs = 150;
        rig.driver->setTiming(timing);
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

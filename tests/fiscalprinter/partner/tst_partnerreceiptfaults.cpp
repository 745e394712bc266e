#include "partnerreceipt.h"
#include "partnerrig.h"
#include "receiptbuilder.h"
#include "receiptfaultverdict.h"

#include <QTest>

#include <functional>

using namespace QOrvaneFiscalPrinter;

namespace {

// Four sales of 1, 2, 3 and 4, the rest in cash.
const QString FourSales = QStringLiteral("P a 1 1 1 | P b 1 2 1 | P c 1 3 1 | P d 1 4 1 | M 3 0");
const QStringList AllSales{"a", "b", "c", "d"};

} // namespace

// A four-sale receipt on the emulated Partner printer over a pseudo-terminal, with one answer late, garbled
// or lost at each of its steps, then Continue twice. By the printer's own record no sale is carried out
// twice, no answer calls a receipt printed that is open or short, and once the first sale went out every
// failed answer warns that the receipt must be checked.
class TestPartnerReceiptFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<FPCommunicationStatus>(); }

    void faultThenContinue_data()
    {
        const QList<FaultStep> steps{{"sale 1", "S", 1}, {"sale 2", "S", 2}, {"sale 3", "S", 3},
                                {"sale 4", "S", 4}, {"payment", "P", 1},    {"status", "T", 2}};
        // The answer time is 400 ms. A late answer comes while the device takes its time over the next frame
        // that Continue sends after its status read.
        const QList<FaultKind> faults{{"late", "delay", {{"delayMs", 650}}},
                                  {"bad checksum", "badChecksum", {}},
                                  {"wrong sequence", "wrongSequence", {}},
                                  {"bad escape", "badEscape", {}},
                                  {"lost after the work", "silence", {}},
                                  {"lost before the work", "silence", {{"execute", false}}}};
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

        PartnerRig rig(400);
        QVERIFY2(rig.serial, qPrintable(rig.error));
        rig.engine->faults().add(command, attempt, EmulatorFault{kind, args});
        if (kind == QLatin1String("delay"))
            rig.engine->faults().add(nextCommand, nextAttempt, EmulatorFault{kind, {{"delayMs", 250}}});

        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        const QList<std::pair<const char*, std::function<void()>>> runs{
            {"receipt", [&] { rig.driver->PrintFiscalBill(&bill); }},
            {"first Continue", [&] { rig.driver->Continue(); }},
            {"second Continue", [&] { rig.driver->Continue(); }}};
        for (const auto& [what, operation] : runs) {
            const int before = int(rig.done->size());
            operation();
            const FPCommunicationStatus status = rig.result(before);
            QVERIFY2(!status.errors.value(0).startsWith(QLatin1String("RIG:")),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what), status.errors.value(0))));
            checkDevice(rig, what, status);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The receipt is left open on the printer with two or three of its sales, and Continue finds nothing
    // kept: the link was closed while sale 3 was on the wire, or a status read came between the failed
    // receipt and Continue. Continue refuses, sends nothing, and warns about the receipt when the run it
    // follows was that receipt.
    void continueWithNothingKept_data()
    {
        addNothingKeptRows();
    }

    void continueWithNothingKept()
    {
        QFETCH(QString, between);
        QFETCH(bool, saleCarriedOut);
        QFETCH(bool, warns);

        PartnerRig rig(400);
        QVERIFY2(rig.serial, qPrintable(rig.error));
        rig.engine->faults().add(QStringLiteral("S"), 3, EmulatorFault{QStringLiteral("silence"), {{"execute", saleCarriedOut}}});

        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        int before = int(rig.done->size());
        rig.driver->PrintFiscalBill(&bill);
        if (between == QLatin1String("close")) {
            QTRY_COMPARE(rig.received().count(QStringLiteral("S")), 3);
            rig.driver->CloseConnection();
        } else {
            QVERIFY(rig.result(before).hasErrors);
            before = int(rig.done->size());
            rig.driver->GetPrinterStatus();
            QVERIFY2(!rig.result(before).errors.value(0).startsWith(QLatin1String("RIG:")), "status read");
        }
        rig.engine->faults().clear();
        QTest::qWait(100);
        rig.engine->log().clear();

        before = int(rig.done->size());
        rig.driver->Continue();
        const FPCommunicationStatus status = rig.result(before);
        QCOMPARE(status.errors, QStringList{QStringLiteral("Nu exista nicio comanda Partner care poate fi continuata.")});
        QCOMPARE(status.error, FPCommunicationError::Validation);
        QCOMPARE(status.warnings.contains(ReceiptOutcome::uncertainWarning()), warns);
        QCOMPARE(rig.received(), QStringList());

        const PartnerEmulatorEngine::State state = rig.engine->state();
        QVERIFY(state.receiptOpen);
        QCOMPARE(state.saleNames, saleCarriedOut ? (QStringList{"a", "b", "c"}) : (QStringList{"a", "b"}));
        QVERIFY(state.closedReceiptSales.isEmpty());
        if (warns)
            checkDevice(rig, "Continue", status);
    }

private:
    static void checkDevice(const PartnerRig& rig, const char* what, const FPCommunicationStatus& status)
    {
        const PartnerEmulatorEngine::State state = rig.engine->state();
        ReceiptRecord record;
        recordSales(record, state.saleNames, state.closedReceiptSales);
        record.receiptOpen = state.receiptOpen;
        const QStringList received = rig.received();
        record.openingReceived = received.contains(QStringLiteral("S"));
        record.deviceLog = received.join(QLatin1Char(','));
        checkReceiptRecord(record, AllSales, what, status);
    }
};

QTEST_GUILESS_MAIN(TestPartnerReceiptFaults)
#include "tst_partnerreceiptfaults.moc"

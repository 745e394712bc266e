#include "datecsreceipt.h"
#include "datecsrig.h"
#include "receiptbuilder.h"
#include "receiptfaultverdict.h"

using namespace QOrvaneFiscalPrinter;

namespace {

// Four sales of 1, 2, 3 and 4, the rest in cash.
const QString FourSales = QStringLiteral("P a 1 1 1 | P b 1 2 1 | P c 1 3 1 | P d 1 4 1 | M 0 0");
const QStringList AllSales{"a", "b", "c", "d"};

QStringList soldOn(const DatecsEmulatorReceipt& receipt)
{
    QStringList out;
    for (const DatecsEmulatorReceiptLine& line : receipt.lines)
        if (line.command == QLatin1String("REGISTER_SALE"))
            out.append(line.fields.value(0).trimmed());
    return out;
}

// A lost answer is given up on quickly, and a closed link opened again at once.
void useShortTimeouts(DatecsRig& r)
{
    Datecs::Timing timing;
    timing.connectAttemptMs = 1000;
    timing.responseTimeoutMs = 300;
    r.driver->setTiming(timing);
}

} // namespace

// A four-sale receipt on the emulated Datecs printer over TCP, with one answer late, garbled or lost at
// each of its steps, then Continue twice; a fault that lasts also spoils the first Continue, which then
// comes after the connection was closed and opened again. By the
// printer's own record no sale is carried out twice, no answer calls a receipt printed that is open or
// short, and once the opening went out every failed answer warns that the receipt must be checked.
class TestDatecsReceiptFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepareDatecsTestData(); }

    void faultThenContinue_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<int>("faultyRuns");

        struct Step
        {
            const char* name;
            const char* command;
        };
        struct Fault
        {
            const char* name;
            const char* kind;
            QVariantMap args;
            int runs;
        };
        const QList<Step> steps{{"open", "OPEN_FISCAL_RECEIPT#1"}, {"sale 1", "REGISTER_SALE#1"},
                                {"sale 2", "REGISTER_SALE#2"},     {"sale 3", "REGISTER_SALE#3"},
                                {"sale 4", "REGISTER_SALE#4"},     {"payment", "PAYMENT_TOTAL#1"},
                                {"close", "CLOSE_FISCAL_RECEIPT#1"}};
        const QList<Fault> faults{{"late", "late-duplicate", {}, 1},
                                  {"bad checksum", "bad-bcc", {}, 1},
                                  {"bad checksum, closed, through the first Continue", "bad-bcc", {}, 2},
                                  {"lost after the work", "silence", {{"execute", true}}, 1},
                                  {"lost after the work, closed, through the first Continue", "silence", {{"execute", true}}, 2},
                                  {"lost before the work", "silence", {}, 1},
                                  {"lost before the work, closed, through the first Continue", "silence", {}, 2},
                                  {"refused by the device", "device-error", {{"code", -111008}}, 1}};
        for (const Step& step : steps) {
            for (const Fault& fault : faults)
                QTest::addRow("%s %s", step.name, fault.name)
                    << QString::fromLatin1(step.command) << QString::fromLatin1(fault.kind) << fault.args << fault.runs;
        }
    }

    void faultThenContinue()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(QVariantMap, args);
        QFETCH(int, faultyRuns);

        DatecsRig r(DatecsRig::Tcp);
        QVERIFY2(r.ok(), qPrintable(r.startError));
        useShortTimeouts(r);
        r.emulator->setFault(command, 0, kind, args);

        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        const QList<std::pair<const char*, std::function<void()>>> runs{
            {"receipt", [&] { r.driver->PrintFiscalBill(&bill, nullptr); }},
            {"first Continue", [&] { r.driver->Continue(); }},
            {"second Continue", [&] { r.driver->Continue(); }}};
        int run = 0;
        for (const auto& [what, operation] : runs) {
            if (run == 1 && faultyRuns > 1)
                r.driver->CloseConnection();
            if (run++ == faultyRuns)
                r.emulator->clearFaults();
            operation();
            const FPCommunicationStatus status = r.result(30000);
            QVERIFY2(!status.errors.value(0).startsWith(QLatin1String("RIG:")), what);
            const bool refused = run == 1 && kind == QLatin1String("device-error");
            if (refused)
                checkRefused(r, command, status);
            checkDevice(r, what, status, refused);
            if (QTest::currentTestFailed())
                return;
        }
        // A refused frame is not sent again under its number, which would only fetch the refusal back.
        if (kind == QLatin1String("device-error"))
            QCOMPARE(r.emulator->cachedReplies(), 0);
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

        DatecsRig r(DatecsRig::Tcp);
        QVERIFY2(r.ok(), qPrintable(r.startError));
        useShortTimeouts(r);
        r.emulator->setFault(QStringLiteral("REGISTER_SALE#3"), 0, QStringLiteral("silence"),
                             {{"execute", saleCarriedOut}});

        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        r.driver->PrintFiscalBill(&bill, nullptr);
        if (between == QLatin1String("close")) {
            QTRY_COMPARE(r.emulator->receivedCount(QStringLiteral("REGISTER_SALE")), 3);
            r.driver->CloseConnection();
        } else {
            QVERIFY(r.result(30000).hasErrors);
            r.driver->GetPrinterStatus();
            const FPCommunicationStatus read = r.result(30000);
            QVERIFY2(!read.errors.value(0).startsWith(QLatin1String("RIG:")), qPrintable(read.errors.value(0)));
            QCOMPARE(int(read.receiptState), 2);
        }
        r.emulator->clearFaults();
        QTest::qWait(100);
        r.emulator->clearLog();

        r.driver->Continue();
        const FPCommunicationStatus status = r.result(30000);
        QCOMPARE(status.errors, QStringList{QStringLiteral("Nu exista nicio comanda Datecs care poate fi continuata.")});
        QVERIFY(status.hasErrors);
        QCOMPARE(status.error, FPCommunicationError::Validation);
        QCOMPARE(status.warnings.contains(ReceiptOutcome::uncertainWarning()), warns);
        QVERIFY2(r.emulator->frameLog().isEmpty(), "Continue sent a command");

        const DatecsEmulatorState state = r.emulator->state();
        QVERIFY(state.fiscalReceiptOpen);
        QCOMPARE(soldOn(state.openReceipt),
                 saleCarriedOut ? (QStringList{"a", "b", "c"}) : (QStringList{"a", "b"}));
        QVERIFY(r.emulator->receipts().isEmpty());
        if (warns)
            checkDevice(r, "Continue", status, false);
    }

private:
    // The refusal is the answer, and the refused command did nothing: the device carried out only the
    // frames of that command before it.
    static void checkRefused(DatecsRig& r, const QString& command, const FPCommunicationStatus& status)
    {
        QVERIFY(status.hasErrors);
        QVERIFY2(status.errors.join(QLatin1Char('|')).contains(QLatin1String("-111008")),
                 qPrintable(status.errors.join(QLatin1Char('|'))));
        const QStringList nameAndFrame = command.split(QLatin1Char('#'));
        QCOMPARE(r.emulator->executionCount(nameAndFrame.first()), nameAndFrame.last().toInt() - 1);
    }

    static void checkDevice(DatecsRig& r, const char* what, const FPCommunicationStatus& status, bool refused)
    {
        const DatecsEmulatorState state = r.emulator->state();
        const QList<DatecsEmulatorReceipt> receipts = r.emulator->receipts();
        ReceiptRecord record;
        if (state.fiscalReceiptOpen)
            record.sold = soldOn(state.openReceipt);
        for (const DatecsEmulatorReceipt& receipt : receipts)
            record.sold += soldOn(receipt);
        if (!receipts.isEmpty())
            record.lastClosed = soldOn(receipts.last());
        record.receiptOpen = state.fiscalReceiptOpen;
        record.openingReceived = r.emulator->receivedCount(QStringLiteral("OPEN_FISCAL_RECEIPT")) > 0;
        record.refusedByTheDevice = refused;
        checkReceiptRecord(record, AllSales, what, status);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(r.violations().isEmpty(), qPrintable(r.violations().join(QLatin1Char('|'))));
    }
};

QTEST_GUILESS_MAIN(TestDatecsReceiptFaults)
#include "tst_datecsreceiptfaults.moc"

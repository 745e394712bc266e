/*
 * Breaks a four-sale receipt in the middle, or loses the answer to its payment, and checks what
 * the driver reports and what the following status request puts on the wire. PartnerRig joins the
 * driver, the emulator engine and the completed results: a test plants a fault in the engine,
 * prints, reads the result by its index, then inspects the engine's log and receipt state. Faults
 * and log are cleared between the two operations, or the second check would still see the first
 * one's traffic.
 */
#include "partnerreceipt.h"
#include "partnerrig.h"
#include "receiptbuilder.h"
#include "receiptoutcome.h"

#include <QTest>

using namespace QOrvaneFiscalPrinter;

namespace {

// Four sales of 1, 2, 3 and 4, the rest in cash.
const QString FourSales = QStringLiteral("P a 1 1 1 | P b 1 2 1 | P c 1 3 1 | P d 1 4 1 | M 3 0");

} // namespace

// Whatever ends a Partner receipt, the next operation sends only its own commands; an interrupted
// receipt's answer says that its outcome is uncertain.
class TestPartnerRunIsolation : public QObject
{
    Q_OBJECT

private slots:
    void nextOperationSendsNothingOfTheEarlier_data()
    {
        QTest::addColumn<QString>("end");
        // Numeric error of the broken receipt. In the close row -1 is a filler: no result is
        // delivered there, so neither this column nor the next is compared.
        QTest::addColumn<int>("firstError");
        QTest::addColumn<bool>("uncertain");
        QTest::newRow("closed while the device is silent") << "close" << -1 << false;
        QTest::newRow("timed out on a sale") << "timeout" << 4 << true;
        QTest::newRow("sale refused by the device") << "refused" << 1 << false;
    }

    void nextOperationSendsNothingOfTheEarlier()
    {
        QFETCH(QString, end);
        QFETCH(int, firstError);
        QFETCH(bool, uncertain);
        PartnerRig rig;
        QVERIFY2(rig.serial, qPrintable(rig.error));
        if (end == QLatin1String("refused"))
            rig.engine->faults().add(QStringLiteral("S"), 2, EmulatorFault{QStringLiteral("deviceError"), {{"code", 1}}});
        else
            rig.engine->faults().add(QStringLiteral("S"), 2, EmulatorFault{QStringLiteral("silence"), {}});

        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        rig.driver->PrintFiscalBill(&bill);
        int before = 0;
        if (end == QLatin1String("close")) {
            // Closing waits until two S commands have arrived, so the receipt is cut off with
            // sales still unsent.
            QVERIFY(QTest::qWaitFor([&] { return rig.engine->arrivals('S') >= 2; }, 10000));
            rig.driver->CloseConnection();
            QTest::qWait(500);
            QCOMPARE(rig.done->size(), 0);
        } else {
            const FPCommunicationStatus first = rig.result(0);
            QCOMPARE(int(first.error), firstError);
            QCOMPARE(first.warnings.contains(ReceiptOutcome::uncertainWarning()), uncertain);
            // Results are read by index: after a reported failure the status reading is result 1,
            // after a close it is result 0.
            before = 1;
        }
        rig.engine->faults().clear();
        rig.engine->log().clear();

        rig.driver->GetPrinterStatus();
        const FPCommunicationStatus status = rig.result(before);
        QVERIFY2(!status.hasErrors, qPrintable(status.errors.join('|')));
        QVERIFY(!status.warnings.contains(ReceiptOutcome::uncertainWarning()));
        // An S or P left over from the broken receipt would show up here beside the T.
        QCOMPARE(rig.received(), QStringList{QStringLiteral("T")});
        const PartnerEmulatorEngine::State state = rig.engine->state();
        // The status request leaves the device's receipt as it was: still open, without the later
        // sales, and with number 0 because none was closed.
        QVERIFY(state.receiptOpen);
        QVERIFY(state.itemCount <= 2);
        QCOMPARE(state.fiscalReceiptNo, 0);
    }

    // The receipt's last payment carried out, its answer lost: the device closed the receipt the answer
    // reports as failed, and the answer says the outcome must be checked on the printer.
    void lostAnswerOfTheClosingPaymentIsUncertain()
    {
        PartnerRig rig;
        QVERIFY2(rig.serial, qPrintable(rig.error));
        rig.engine->faults().add(QStringLiteral("P"), 0, EmulatorFault{QStringLiteral("silence"), {}});
        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(FourSales));
        rig.driver->PrintFiscalBill(&bill);
        const FPCommunicationStatus s = rig.result(0);
        QCOMPARE(s.error, FPCommunicationError::ResponseTimeout);
        QCOMPARE(s.warnings, QStringList{ReceiptOutcome::uncertainWarning()});
        // The silence fault drops the answer, not the work: the receipt got number 1 and is closed
        // although the driver reports a time-out.
        QCOMPARE(rig.engine->state().fiscalReceiptNo, 1);
        QVERIFY(!rig.engine->state().receiptOpen);

        // A status reading outside a receipt never says so.
        rig.engine->faults().clear();
        rig.engine->faults().add(QStringLiteral("T"), 0, EmulatorFault{QStringLiteral("silence"), {}});
        rig.driver->GetPrinterStatus();
        const FPCommunicationStatus poll = rig.result(1);
        QCOMPARE(poll.error, FPCommunicationError::ResponseTimeout);
        QVERIFY(poll.warnings.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPartnerRunIsolation)
#include "tst_partnerrunisolation.moc"

/*
 * Prints whole receipts through a Tremol driver into an emulator listening on TCP, then compares
 * the emulator's recorded state, data texts and command counts with the expected figures. A new
 * emulator thread and device are set up before each test function and dropped after it, so no
 * counts carry over. Each test builds a bill, passes run() a lambda that starts the print, and
 * checks the returned status before looking at the device, so a driver error is reported with its
 * own text.
 */
#include "emulatorthread.h"
#include "receiptbuilder.h"
#include "tremolemulator.h"
#include "tremolreceipt.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;

// Receipts printed by the real driver on the emulated Tremol printer over TCP: the device must end up with
// the receipt closed, paid to the cent and the change it would give.
class TestTremolReceiptDevice : public QObject
{
    Q_OBJECT

    EmulatorThread* m_thread = nullptr;
    TremolEmulator* m_device = nullptr;

    FPCommunicationStatus run(const std::function<void(Tremol&)>& start)
    {
        Tremol driver(QStringLiteral("T1"),
                      QOrvaneConnectionInfo::LanConnectionInfo{QStringLiteral("127.0.0.1"), m_device->port(), QString()},
                      48, nullptr);
        QSignalSpy completed(&driver, &Tremol::printCompleted);
        start(driver);
        // A result emitted inside start() is already in the spy. wait() reacts only to a further
        // signal, so calling it then would use up the full 30 seconds.
        if (completed.isEmpty())
            completed.wait(30000);
        // On failure QCOMPARE executes a plain return, which a function returning a status cannot
        // contain. The lambda absorbs it, so execution goes on and the next line must cope with an
        // empty spy.
        [&] { QCOMPARE(completed.size(), 1); }();
        return completed.isEmpty() ? FPCommunicationStatus() : completed.first().at(0).value<FPCommunicationStatus>();
    }

private slots:
    void init()
    {
        qRegisterMetaType<FPCommunicationStatus>();
        m_thread = new EmulatorThread;
        m_thread->start();
        m_device = TremolEmulator::createOnTcp(*m_thread);
        QVERIFY(m_device);
    }

    void cleanup()
    {
        m_thread->stop();
        delete m_thread;
        m_thread = nullptr;
        m_device = nullptr;
    }

    void fiscalReceiptIsPaidToTheCent()
    {
        ReceiptBuilder builder;
        // A return line, a halved 1.05 the device values at 0.52, the card paying what the cash leaves.
        OwnedBill<FiscalBill> bill(builder.fiscal(
            QStringLiteral("M 0 5 | P a A 20 1 | P b A -5 1 | P c A 1.05 1 2 50 | T multumim | M 1 0")));
        const FPCommunicationStatus result = run([&](Tremol& d) { d.PrintFiscalBill(&bill); });
        QVERIFY2(!result.hasErrors, qPrintable(result.errors.join(QLatin1Char('\n'))));
        const TremolEmulatorState state = m_device->state();
        QCOMPARE(state.closedReceipts, 1);
        QCOMPARE(state.receipt, TremolEmulatorState::NoReceipt);
        QCOMPARE(state.cashCents, qint64(500));
        // The sales come to 20 - 5 + 0.52 = 15.52. Cash covers 5.00 and the card the other 10.52,
        // and the card payment is sent first although the bill lists cash first.
        QCOMPARE(m_device->dataTexts(QStringLiteral("PAYMENT")), (QStringList{"1;0;10.52;1", "0;0;5;1"}));
        // The return line is registered as a sale too, hence three.
        QCOMPARE(m_device->executedCount(QStringLiteral("REGISTER_SALE")), 3);
        QCOMPARE(m_device->executedCount(QStringLiteral("CLOSE_FISCAL_RECEIPT")), 1);
        QCOMPARE(m_device->violations(), QStringList());
    }

    void nonFiscalReceipt()
    {
        ReceiptBuilder builder;
        OwnedBill<NonFiscalBill> bill(builder.nonFiscal(QStringLiteral("T Comanda_12 1 | T ___")));
        const FPCommunicationStatus result = run([&](Tremol& d) { d.PrintNonFiscalBill(&bill); });
        QVERIFY2(!result.hasErrors, qPrintable(result.errors.join(QLatin1Char('\n'))));
        QCOMPARE(m_device->executedCount(QStringLiteral("OPEN_NONFISCAL_RECEIPT")), 1);
        QCOMPARE(m_device->executedCount(QStringLiteral("CLOSE_NONFISCAL_RECEIPT")), 1);
        // The underscore in the first text is printed as a space, and the text made only of
        // underscores produces no PRINT_TEXT at all.
        QCOMPARE(m_device->dataTexts(QStringLiteral("PRINT_TEXT")),
                 QStringList{QString(13, QLatin1Char(' ')) + QStringLiteral("Comanda 12")});
        QCOMPARE(m_device->state().receipt, TremolEmulatorState::NoReceipt);
        QCOMPARE(m_device->violations(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestTremolReceiptDevice)
#include "tst_tremolreceiptdevice.moc"

/*
 * Sends receipts through a PrinterWorker to emulated printers over a pseudo-terminal, TCP and
 * HTTP, and checks both the worker's answers and what the emulator recorded. Before each test init
 * starts a fresh thread that the emulators are created with, which leaves the test thread free to
 * run its event loop and receive answers. Answers collects the worker's signals, and
 * expectOneAnswer waits for a single result and empties the collection for the next receipt.
 * Receipts are freed right after they are handed over, so the worker has to live on its own copy.
 */
#include "datecsemulator.h"
#include "emulatorthread.h"
#include "partneremulatorengine.h"
#include "partneremulatorhttp.h"
#include "printerworker.h"
#include "producerreceipt.h"
#include "tremolemulator.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace QOrvaneFiscalPrinter;
using namespace QOrvaneConnectionInfo;

namespace {

// One printDone signal together with the thread its slot ran on, so tests can prove that answers
// reach the caller's thread.
struct Result
{
    FPCommunicationStatus status;
    QString name;
    int id = 0;
    QThread* thread = nullptr;
};

// Collects the worker's answers on the thread that receives them.
class Answers : public QObject
{
public:
    explicit Answers(PrinterWorker* worker)
    {
        // Passing this as context makes Qt run the slot on the thread of Answers, queued if the
        // worker emits elsewhere. The lists are then touched by one thread and need no lock.
        connect(worker, &PrinterWorker::printDone, this, [this](FPCommunicationStatus status, QString name, int id) {
            results.append({status, name, id, QThread::currentThread()});
            events.append(QStringLiteral("done %1").arg(id));
        });
        connect(worker, &PrinterWorker::operationStarted, this, [this](qulonglong, int id, QString name) {
            events.append(QStringLiteral("started %1 %2").arg(id).arg(name));
        });
    }
    QList<Result> results;
    // Starts and ends share one list, so their relative order can be compared, as tremolOverTcp
    // does.
    QStringList events;
};

} // namespace

class EndToEndReceiptsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void datecsOverPty();
    void tremolOverTcp();
    void partnerOverHttp();
    void closeWhileCancellationReceiverResubmits();

private:
    Result expectOneAnswer(Answers& answers, int id);
    EmulatorThread* m_emulatorThread = nullptr;
};

void EndToEndReceiptsTest::init()
{
    m_emulatorThread = new EmulatorThread;
    m_emulatorThread->start();
}

// Qt Test calls this after a failed test as well, so an early return in a test body does not leave
// the thread running.
void EndToEndReceiptsTest::cleanup()
{
    m_emulatorThread->stop();
    delete m_emulatorThread;
    m_emulatorThread = nullptr;
}

Result EndToEndReceiptsTest::expectOneAnswer(Answers& answers, int id)
{
    Result none;
    // The QTest macros leave with a plain return on failure, which a function returning Result
    // does not allow, so they sit in a lambda. After a failure the caller gets the default Result
    // and has to ask currentTestFailed itself.
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(!answers.results.isEmpty(), 30000);
        // Give a second answer of the same request the chance to show up.
        QTest::qWait(50);
        QCOMPARE(answers.results.size(), 1);
        const Result& result = answers.results.first();
        QCOMPARE(result.id, id);
        QCOMPARE(result.thread, QThread::currentThread());
        QVERIFY2(!result.status.hasErrors, qPrintable(result.status.errors.join(QLatin1Char('\n'))));
        none = result;
    }();
    // Without this the next call would see the old answer at once and report the wrong id.
    answers.results.clear();
    return none;
}

void EndToEndReceiptsTest::datecsOverPty()
{
    QString slavePath;
    QString error;
    DatecsEmulator* emulator = DatecsEmulator::startOnPty(*m_emulatorThread, &slavePath, &error);
    QVERIFY2(emulator, qPrintable(error));
    // startOnPty fills slavePath, so the connection can only be described after the emulator is
    // up.
    const SerialConnectionInfo info{slavePath, 115200, 8, 0, 1, true, true};
    std::unique_ptr<PrinterWorker> worker(
        PrinterWorker::GetFiscalPrinter(QStringLiteral("Casa D"), FiscalPrinterType::DATECS, info, 48, nullptr));
    // Declared after the worker so that it is destroyed first and its connections go with it.
    Answers answers(worker.get());

    // Has to be registered before the call that logs. It also fails the test if the message does
    // not appear.
    QTest::ignoreMessage(QtDebugMsg, "Fiscal Printer -> Printing fiscal bill false");
    {
        ProducerFiscalReceipt receipt(QStringLiteral("1"), 0);
        worker->PrintFiscalBill(receipt.bill, 11);
        receipt.free();
    }
    const Result fiscal = expectOneAnswer(answers, 11);
    // A failed check inside expectOneAnswer only left that helper, so the test has to stop here by
    // itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(emulator->executionCount("OPEN_FISCAL_RECEIPT"), 1);
    QCOMPARE(emulator->executionCount("REGISTER_SALE"), 1);
    QVERIFY(emulator->executionCount("PAYMENT_TOTAL") >= 1);
    QCOMPARE(emulator->executionCount("CLOSE_FISCAL_RECEIPT"), 1);
    QList<DatecsEmulatorReceipt> receipts = emulator->receipts();
    QCOMPARE(receipts.size(), 1);
    QVERIFY(receipts.first().fiscal);
    QVERIFY(!receipts.first().cancelled);
    // Price 5 times quantity 2 is 10.00, or 1000 cents. The payment was given no value, yet it
    // covers the whole total.
    QCOMPARE(receipts.first().totalCents, qint64(1000));
    QCOMPARE(receipts.first().paidCents, qint64(1000));
    QCOMPARE(fiscal.status.docNumber, QString::number(receipts.first().documentNumber));

    {
        ProducerNonFiscalReceipt receipt;
        worker->PrintNonFiscalBill(receipt.bill, 12);
        receipt.free();
    }
    expectOneAnswer(answers, 12);
    QCOMPARE(emulator->executionCount("OPEN_NONFISCAL_RECEIPT"), 1);
    QCOMPARE(emulator->executionCount("PRINT_NONFISCAL_TEXT"), 1);
    QCOMPARE(emulator->executionCount("CLOSE_NONFISCAL_RECEIPT"), 1);
    receipts = emulator->receipts();
    QCOMPARE(receipts.size(), 2);
    QVERIFY(!receipts.last().fiscal);
    // Still 1: the non-fiscal receipt must not have opened or repeated a fiscal one.
    QCOMPARE(emulator->executionCount("OPEN_FISCAL_RECEIPT"), 1);
    QVERIFY(emulator->violations().isEmpty());
    worker->CloseConnection();
}

void EndToEndReceiptsTest::tremolOverTcp()
{
    TremolEmulator* emulator = TremolEmulator::createOnTcp(*m_emulatorThread);
    QVERIFY(emulator);
    LanConnectionInfo info;
    info.host = QStringLiteral("127.0.0.1");
    // The emulator knows which port it listens on, so it is asked instead of fixing a number here.
    info.port = emulator->port();
    std::unique_ptr<PrinterWorker> worker(
        PrinterWorker::GetFiscalPrinter(QStringLiteral("Casa T"), FiscalPrinterType::TREMOL, info, 48, nullptr));
    Answers answers(worker.get());

    // Both receipts are handed over back to back; the second waits for the first in the front object.
    QTest::ignoreMessage(QtDebugMsg, "Fiscal Printer -> Printing fiscal bill true");
    {
        ProducerFiscalReceipt fiscal(QStringLiteral("A"), 0);
        ProducerNonFiscalReceipt nonFiscal;
        worker->PrintFiscalBill(fiscal.bill, 21);
        fiscal.free();
        worker->PrintNonFiscalBill(nonFiscal.bill, 22);
        nonFiscal.free();
    }
    QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), 2, 30000);
    QTest::qWait(50);
    // Equality of the whole list shows that receipt 22 starts only after 21 is done, although both
    // were handed over before either was answered.
    QCOMPARE(answers.events, (QStringList{"started 21 PrintFiscalBill", "done 21", "started 22 PrintNonFiscalBill",
                                          "done 22"}));
    for (const Result& result : answers.results) {
        QCOMPARE(result.thread, QThread::currentThread());
        QCOMPARE(result.name, QStringLiteral("Casa T"));
        QVERIFY2(!result.status.hasErrors, qPrintable(result.status.errors.join(QLatin1Char('\n'))));
    }
    QVERIFY(!answers.results.first().status.docNumber.isEmpty());
    QCOMPARE(emulator->executedCount("OPEN_FISCAL_RECEIPT"), 1);
    QCOMPARE(emulator->executedCount("REGISTER_SALE"), 1);
    QCOMPARE(emulator->executedCount("PAYMENT"), 1);
    QCOMPARE(emulator->executedCount("CLOSE_FISCAL_RECEIPT"), 1);
    QCOMPARE(emulator->dataTexts("REGISTER_SALE").size(), 1);
    // The sale text ends with the VAT letter, then price and quantity. In the payment text below,
    // 10 is their product.
    QVERIFY(emulator->dataTexts("REGISTER_SALE").first().endsWith(QStringLiteral(";A;5*2")));
    // The rest of the receipt is paid in full.
    QCOMPARE(emulator->dataTexts("PAYMENT"), QStringList{QStringLiteral("0;0;10;1")});
    QCOMPARE(emulator->executedCount("OPEN_NONFISCAL_RECEIPT"), 1);
    QCOMPARE(emulator->dataTexts("PRINT_TEXT"), QStringList{QStringLiteral("Multumim")});
    QCOMPARE(emulator->executedCount("CLOSE_NONFISCAL_RECEIPT"), 1);
    QCOMPARE(emulator->executedCount("OPEN_FISCAL_RECEIPT"), 1);
    QVERIFY2(emulator->violations().isEmpty(), qPrintable(emulator->violations().join(QLatin1Char('\n'))));
    worker->CloseConnection();
}

void EndToEndReceiptsTest::partnerOverHttp()
{
    // The engine is shared with the HTTP front, so the test can read its state directly while the
    // front serves requests.
    auto engine = std::make_shared<PartnerEmulatorEngine>();
    PartnerEmulatorHttp* http = PartnerEmulatorHttp::createOnTcp(*m_emulatorThread, engine);
    QVERIFY(http);
    LanConnectionInfo info;
    info.host = QStringLiteral("127.0.0.1");
    info.port = http->port();
    std::unique_ptr<PrinterWorker> worker(
        PrinterWorker::GetFiscalPrinter(QStringLiteral("Casa P"), FiscalPrinterType::PARTNER, info, 48, nullptr));
    Answers answers(worker.get());
    // The receipt counter need not start at zero, so later checks compare with this value plus
    // one.
    const int receiptsBefore = engine->state().fiscalReceiptNo;

    {
        ProducerFiscalReceipt receipt(QStringLiteral("1"), 3);
        worker->PrintFiscalBill(receipt.bill, 31);
        receipt.free();
    }
    expectOneAnswer(answers, 31);
    // One sale and one payment were submitted; a repeated request would raise these counts.
    QCOMPARE(engine->arrivals('S'), 1);
    QCOMPARE(engine->arrivals('P'), 1);
    QCOMPARE(engine->state().fiscalReceiptNo, receiptsBefore + 1);
    QVERIFY(!engine->state().receiptOpen);
    QCOMPARE(engine->state().paidCents, qint64(1000));

    {
        ProducerNonFiscalReceipt receipt;
        worker->PrintNonFiscalBill(receipt.bill, 32);
        receipt.free();
    }
    expectOneAnswer(answers, 32);
    QCOMPARE(engine->state().nonFiscalLines.count(QStringLiteral("Multumim")), 1);
    QCOMPARE(engine->state().fiscalReceiptNo, receiptsBefore + 1);
    QCOMPARE(engine->arrivals('S'), 1);
    QVERIFY2(http->requestErrors().isEmpty(), qPrintable(http->requestErrors().join(QLatin1Char('\n'))));
    worker->CloseConnection();
}

void EndToEndReceiptsTest::closeWhileCancellationReceiverResubmits()
{
    // A status read that a synchronous receiver of the cancellation resubmits reaches the reopened
    // device and is answered once.
    QString slavePath;
    QString error;
    DatecsEmulator* emulator = DatecsEmulator::startOnPty(*m_emulatorThread, &slavePath, &error);
    QVERIFY2(emulator, qPrintable(error));
    const SerialConnectionInfo info{slavePath, 115200, 8, 0, 1, true, true};
    std::unique_ptr<PrinterWorker> worker(
        PrinterWorker::GetFiscalPrinter(QStringLiteral("Casa D"), FiscalPrinterType::DATECS, info, 48, nullptr));
    Answers answers(worker.get());
    // Installs the hook on the executor's thread, where the device object is used. The blocking
    // call guarantees that it is in place before the status request and that the captured
    // reference is still valid. It would deadlock if the executor lived on the test thread.
    QMetaObject::invokeMethod(
        worker->executor,
        [&worker] {
            FiscalPrinter* printer = worker->state->printer;
            QObject::connect(printer, &FiscalPrinter::printDone, printer,
                             [printer](FPCommunicationStatus status, QString, int) {
                                 // Only a cancelled answer resubmits. The successful answer to 77
                                 // passes by, so the exchange ends.
                                 if (status.error == FPCommunicationError::Cancelled)
                                     printer->GetPrinterStatus(77);
                             });
        },
        Qt::BlockingQueuedConnection);
    worker->status(false, 76);
    // Closing directly after the request catches 76 before it is served, so it ends as Cancelled
    // and fires the hook from within the close.
    worker->CloseConnection();
    QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), 2, 20000);
    QTest::qWait(50);
    QCOMPARE(answers.results.size(), 2);
    QCOMPARE(answers.results.at(0).id, 76);
    QCOMPARE(answers.results.at(0).status.error, FPCommunicationError::Cancelled);
    QCOMPARE(answers.results.at(1).id, 77);
    QVERIFY2(!answers.results.at(1).status.hasErrors,
             qPrintable(answers.results.at(1).status.errors.join(QLatin1Char('\n'))));
    QVERIFY(emulator->executionCount("READ_STATUS") >= 1);
    // Request 77 opened the device again after the first close, so it is closed a second time.
    worker->CloseConnection();
}

QTEST_MAIN(EndToEndReceiptsTest)
#include "tst_endtoendreceipts.moc"

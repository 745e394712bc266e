/*
 * Tests how PrinterWorker passes requests to its worker thread and how that thread ends. Requests
 * leave from the test thread, and the answers come back as printDone signals that are counted once
 * the event loop runs. One helper makes a worker the factory refuses, which shows the answers
 * given without a driver. The other makes a worker with a driver whose network printer cannot be
 * reached, which shows queueing, cancelling and shutdown during a request. To show that no further
 * answer comes, some tests measure how long an unreachable device takes and wait longer than that.
 */
#include "fiscalbill.h"
#include "nonfiscalbill.h"
#include "printerworker.h"
#include "workertesting.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace QOrvaneFiscalPrinter;
using namespace QOrvaneConnectionInfo;

namespace {

const QString NoDriver = QStringLiteral("Conexiunea imprimantei nu a putut fi creată.");

// The family NONE is what makes the factory refuse. The worker gets no parent, so the caller owns
// it.
PrinterWorker* refusedWorker(const QString& name)
{
    SerialConnectionInfo info;
    info.portName = QStringLiteral("/dev/tallomer-no-such-port");
    return PrinterWorker::GetFiscalPrinter(name, FiscalPrinterType::NONE, info, 48, nullptr);
}

PrinterWorker* lanWorker(FiscalPrinterType::FpType type, const QString& name)
{
    LanConnectionInfo info;
    info.host = QStringLiteral("127.0.0.1");
    info.port = 9;
    return PrinterWorker::GetFiscalPrinter(name, type, info, 48, nullptr);
}

// How long a request takes to be answered by a worker of this family whose device cannot be reached: an
// answer that should not come, from a request that went on to the device, would come no sooner.
template <typename Info>
int unreachableAnswerMs(FiscalPrinterType::FpType type, const Info& info)
{
    std::unique_ptr<PrinterWorker> probe(PrinterWorker::GetFiscalPrinter(QStringLiteral("Proba"), type, info, 48, nullptr));
    QSignalSpy done(probe.get(), &PrinterWorker::printDone);
    QElapsedTimer clock;
    clock.start();
    probe->status(false, 1);
    // Without an answer within 60 seconds the limit itself is returned, so waitOutAnswers then
    // waits about two minutes rather than too short a time.
    if (!done.wait(60000))
        return 60000;
    return int(clock.elapsed());
}

// Waits twice as long as such an answer takes, then lets every answer the worker thread has sent arrive.
void waitOutAnswers(PrinterWorker* worker, int answerMs)
{
    // An answer time of 40 ms gives 2 * 40 + 100 = 180 ms. The fixed 100 ms keep a useful wait
    // when the answer comes almost at once.
    QTest::qWait(2 * answerMs + 100);
    // The empty call returns only after the worker thread has run what was queued for the executor
    // before it. Answers posted by that work are then delivered by sendPostedEvents, which would
    // miss them if it came first.
    onWorkerThread(worker, [] {});
    QCoreApplication::sendPostedEvents();
}

// A heap receipt as a parser builds it: the bill and every record belong to the producer.
struct ProducerReceipt
{
    FiscalBill* bill = new FiscalBill;
    ProducerReceipt()
    {
        auto* line = new Item;
        line->type = Enums::FISCAL_ITEM;
        line->fiscalItem = new FiscalItem;
        line->fiscalItem->productName = QStringLiteral("Paine");
        line->fiscalItem->vatId = QStringLiteral("1");
        line->fiscalItem->price = dec::decimal<10>(5);
        line->fiscalItem->quantity = dec::decimal<10>(1);
        bill->items.append(line);
    }
    // An explicit call instead of a destructor lets a test free the receipt at a chosen moment. It
    // works from the inside out: each fiscalItem goes before the Item that points to it, and the
    // items go before the bill that lists them.
    void free()
    {
        for (Item* item : bill->items) {
            delete item->fiscalItem;
            delete item;
        }
        delete bill;
        bill = nullptr;
    }
};

} // namespace

class PrinterWorkerTest : public QObject
{
    Q_OBJECT

private slots:
    void everyRequestWithoutDriverGetsOneAnswer();
    void invalidFileWithoutDriverReportsTheConnection();
    void renameWithoutDriverKeepsTheOldName();
    void receiptFreedAfterHandOverOnNoDriverWorker();
    void nullReceiptWithDriverGoesThroughTheQueue();
    void closeConnectionWaitsForEarlierRequests();
    void parseHandsTheListOver();
    void destroyingAWorkerThatPrintsEndsItsThread();
    void stopAllEndsEveryWorkerAndDropsLaterWork();
    void aWorkerThatDoesNotStopIsLeftAtTheDeadline();
};

void PrinterWorkerTest::everyRequestWithoutDriverGetsOneAnswer()
{
    std::unique_ptr<PrinterWorker> worker(refusedWorker(QStringLiteral("Casa")));
    QSignalSpy done(worker.get(), &PrinterWorker::printDone);
    FiscalBill bill;
    NonFiscalBill nonFiscal;
    // Of these ten calls, eight carry an id, 1 to 8, and get an answer in that order. The rename
    // and CloseConnection have no id and must stay silent, so a ninth answer would be an error.
    worker->status(true, 1);
    worker->status(false, 2);
    worker->Monetar(dec::decimal<10>(10), QStringLiteral("x"), 1, 1, 3);
    worker->post(&FiscalPrinter::PrintFiscalReportInterval, Enums::DETALIAT, QDate(2026, 1, 1), QDate(2026, 1, 2), 4);
    worker->post(&FiscalPrinter::CloseNonFiscalBill, true, 5);
    worker->post(&FiscalPrinter::UploadLogo, QByteArray("logo"), 6);
    worker->PrintFiscalBill(&bill, 7);
    worker->PrintNonFiscalBill(&nonFiscal, 8);
    worker->post(&FiscalPrinter::ChangePrinterName, QStringLiteral("Alt nume"));
    worker->CloseConnection();
    QTRY_COMPARE(done.count(), 8);
    // No later answer either, such as one after an attempt to open the port.
    SerialConnectionInfo port;
    port.portName = QStringLiteral("/dev/tallomer-no-such-port");
    waitOutAnswers(worker.get(), unreachableAnswerMs(FiscalPrinterType::DATECS, port));
    QCOMPARE(done.count(), 8);
    for (int i = 0; i < done.count(); ++i) {
        const auto status = done.at(i).at(0).value<FPCommunicationStatus>();
        QCOMPARE(status.errors, QStringList{NoDriver});
        QVERIFY(status.hasErrors);
        QCOMPARE(status.error, FPCommunicationError::NoError);
        QCOMPARE(status.receiptState, quint8(0));
        QCOMPARE(done.at(i).at(1).toString(), QStringLiteral("Casa"));
        QCOMPARE(done.at(i).at(2).toInt(), i + 1);
    }
    QVERIFY(!worker->parse(&FiscalPrinter::MakeVatsFromInfo, {QStringLiteral("19.00")}));
}

void PrinterWorkerTest::invalidFileWithoutDriverReportsTheConnection()
{
    std::unique_ptr<PrinterWorker> worker(refusedWorker(QStringLiteral("Casa")));
    QSignalSpy done(worker.get(), &PrinterWorker::printDone);
    worker->InvalidFile({QStringLiteral("Linia 3 nu are pret.")}, QStringLiteral("Casa"), 9);
    // Without a driver even a null receipt gets the NoDriver text. With a driver the same call
    // gives a Validation error about the receipt, as nullReceiptWithDriverGoesThroughTheQueue
    // checks.
    worker->PrintFiscalBill(static_cast<FiscalBill*>(nullptr), 10);
    QTRY_COMPARE(done.count(), 2);
    QCOMPARE(done.at(0).at(0).value<FPCommunicationStatus>().errors, QStringList{NoDriver});
    QCOMPARE(done.at(1).at(0).value<FPCommunicationStatus>().errors, QStringList{NoDriver});
    QCOMPARE(done.at(1).at(2).toInt(), 10);
}

void PrinterWorkerTest::renameWithoutDriverKeepsTheOldName()
{
    std::unique_ptr<PrinterWorker> worker(refusedWorker(QStringLiteral("Vechi")));
    QSignalSpy done(worker.get(), &PrinterWorker::printDone);
    worker->post(&FiscalPrinter::ChangePrinterName, QStringLiteral("Nou"));
    // Sent after the rename, so this answer would carry the name Nou if the rename had taken
    // effect.
    worker->status(false, 1);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Vechi"));
}

void PrinterWorkerTest::receiptFreedAfterHandOverOnNoDriverWorker()
{
    std::unique_ptr<PrinterWorker> worker(refusedWorker(QStringLiteral("Casa")));
    QSignalSpy done(worker.get(), &PrinterWorker::printDone);
    ProducerReceipt receipt;
    worker->PrintFiscalBill(receipt.bill, 11);
    // Freed before the answer is awaited: once PrintFiscalBill has returned, the worker must not
    // touch the receipt or its records again, because the producer may delete them at any time.
    receipt.free();
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(done.first().at(2).toInt(), 11);
}

void PrinterWorkerTest::nullReceiptWithDriverGoesThroughTheQueue()
{
    std::unique_ptr<PrinterWorker> worker(lanWorker(FiscalPrinterType::TREMOL, QStringLiteral("Casa T")));
    QSignalSpy done(worker.get(), &PrinterWorker::printDone);
    QSignalSpy started(worker.get(), &PrinterWorker::operationStarted);
    // This request has a text of its own, so the spy can show that the null receipts line up
    // behind it. Each null receipt becomes an InvalidFile operation with its own message, which is
    // why operationStarted names InvalidFile three times.
    worker->InvalidFile({QStringLiteral("primul")}, QStringLiteral("Casa T"), 1);
    worker->PrintFiscalBill(static_cast<FiscalBill*>(nullptr), 2);
    worker->PrintNonFiscalBill(static_cast<NonFiscalBill*>(nullptr), 3);
    QTRY_COMPARE(done.count(), 3);
    QCOMPARE(done.at(0).at(0).value<FPCommunicationStatus>().errors, QStringList{QStringLiteral("primul")});
    const auto fiscal = done.at(1).at(0).value<FPCommunicationStatus>();
    QCOMPARE(fiscal.errors, QStringList{QStringLiteral("Bonul fiscal nu poate fi null.")});
    QCOMPARE(fiscal.error, FPCommunicationError::Validation);
    QCOMPARE(done.at(1).at(1).toString(), QStringLiteral("Casa T"));
    QCOMPARE(done.at(2).at(0).value<FPCommunicationStatus>().errors,
             QStringList{QStringLiteral("Bonul nefiscal nu poate fi null.")});
    QCOMPARE(started.count(), 3);
    for (const auto& args : started)
        QCOMPARE(args.at(2).toString(), QStringLiteral("InvalidFile"));
}

void PrinterWorkerTest::closeConnectionWaitsForEarlierRequests()
{
    std::unique_ptr<PrinterWorker> worker(lanWorker(FiscalPrinterType::PARTNER, QStringLiteral("Casa P")));
    QSignalSpy started(worker.get(), &PrinterWorker::operationStarted);
    QSignalSpy done(worker.get(), &PrinterWorker::printDone);
    // Filled on the worker thread and read on this one without a lock. The comparison relies on
    // CloseConnection returning only after the worker thread has handled the three requests.
    QList<QString> reached;
    onWorkerThread(worker.get(), [&] {
        QObject::connect(worker->state->printer, &FiscalPrinter::operationQueued, worker->executor,
                         [&reached](quint64, int, QString name) { reached.append(name); });
    });
    worker->status(false, 1);
    worker->post(&FiscalPrinter::GetTVARates, 2);
    worker->post(&FiscalPrinter::PrintFiscalReport, Enums::X, 3);
    worker->CloseConnection();
    // All three reached the front object before the call returned.
    QCOMPARE(reached, (QList<QString>{"GetPrinterStatus", "GetTVARates", "PrintFiscalReport"}));
    // The active status read was cancelled; the two waiting ones get no answer.
    QTRY_COMPARE(done.count(), 1);
    const auto status = done.first().at(0).value<FPCommunicationStatus>();
    QCOMPARE(status.error, FPCommunicationError::Cancelled);
    QCOMPARE(done.first().at(2).toInt(), 1);
    // Sent on, either would be answered after its refused connection attempt.
    LanConnectionInfo lan;
    lan.host = QStringLiteral("127.0.0.1");
    lan.port = 9;
    waitOutAnswers(worker.get(), unreachableAnswerMs(FiscalPrinterType::PARTNER, lan));
    QCOMPARE(done.count(), 1);
}

void PrinterWorkerTest::parseHandsTheListOver()
{
    std::unique_ptr<PrinterWorker> tremol(lanWorker(FiscalPrinterType::TREMOL, QStringLiteral("T")));
    std::unique_ptr<Vats> vats(tremol->parse(&FiscalPrinter::MakeVatsFromInfo, {"19.00", "9.00"}));
    QVERIFY(vats);
    // The list is handed over for good: it must live in the calling thread and have no parent, so
    // that the unique_ptr can be its only owner. The Vat objects are its children and are deleted
    // with it.
    QCOMPARE(vats->thread(), QThread::currentThread());
    QVERIFY(!vats->parent());
    QCOMPARE(vats->getVats().size(), 2);
    for (Vat* vat : vats->getVats()) {
        QCOMPARE(vat->parent(), vats.get());
        QCOMPARE(vat->thread(), QThread::currentThread());
    }
    std::unique_ptr<PrinterWorker> partner(lanWorker(FiscalPrinterType::PARTNER, QStringLiteral("P")));
    QVERIFY(!partner->parse(&FiscalPrinter::MakeVatsFromInfo, {"19.00"}));
    QVERIFY(!partner->parse(&FiscalPrinter::MakePayMethodsFromInfo, {"Numerar"}));
}

void PrinterWorkerTest::destroyingAWorkerThatPrintsEndsItsThread()
{
    auto* worker = lanWorker(FiscalPrinterType::TREMOL, QStringLiteral("Casa"));
    int answers = 0;
    connect(worker, &PrinterWorker::printDone, this, [&answers] { ++answers; });
    QPointer<QThread> thread(worker->thread);
    QPointer<PrinterExecutor> executor(worker->executor);
    worker->status(false, 1);
    worker->status(false, 2);
    // Returns after the worker thread has taken both requests, so the delete below meets a worker
    // with work under way and not just a full queue.
    onWorkerThread(worker, [] {});
    delete worker;
    // A QPointer turns null when its object is deleted, so by now the thread must have ended and
    // its QThread must be gone.
    QVERIFY(thread.isNull());
    QTest::qWait(0);
    QCOMPARE(answers, 0);
}

void PrinterWorkerTest::stopAllEndsEveryWorkerAndDropsLaterWork()
{
    // Two drivers still trying to reach a printer that does not answer, and a worker without a driver.
    std::unique_ptr<PrinterWorker> datecs(lanWorker(FiscalPrinterType::DATECS, QStringLiteral("D")));
    std::unique_ptr<PrinterWorker> tremol(lanWorker(FiscalPrinterType::TREMOL, QStringLiteral("T")));
    std::unique_ptr<PrinterWorker> refused(refusedWorker(QStringLiteral("R")));
    datecs->status(false, 1);
    tremol->status(false, 1);
    // Taken before the stop, since stopAll must delete the threads while the three workers live on
    // and are used again below.
    const QList<QPointer<QThread>> threads{datecs->thread, tremol->thread, refused->thread};
    // The count covers the whole process, and aWorkerThatDoesNotStopIsLeftAtTheDeadline raises it,
    // so only the difference may be compared.
    const int abandonedBefore = PrinterWorker::abandonedCount();

    QCOMPARE(PrinterWorker::stopAll(QDeadlineTimer(20000)), 0);
    for (const QPointer<QThread>& thread : threads)
        QVERIFY(thread.isNull());
    QCOMPARE(PrinterWorker::abandonedCount(), abandonedBefore);

    // Nothing reaches a stopped worker, and nothing waits for it.
    int answers = 0;
    connect(datecs.get(), &PrinterWorker::printDone, this, [&answers] { ++answers; });
    datecs->status(false, 2);
    datecs->CloseConnection();
    QVERIFY(!datecs->parse(&FiscalPrinter::MakeVatsFromInfo, {"19.00"}));
    QTest::qWait(50);
    QCOMPARE(answers, 0);
    // A second stop succeeds even with a deadline that has already passed, as there is no thread
    // left to wait for.
    QVERIFY(datecs->stop(QDeadlineTimer(0)));
}

void PrinterWorkerTest::aWorkerThatDoesNotStopIsLeftAtTheDeadline()
{
    auto* worker = refusedWorker(QStringLiteral("Casa blocata"));
    QSemaphore entered;
    QSemaphore gate;
    // Blocks the worker thread on gate, like a driver call that hangs. Both semaphores are
    // captured by reference, so the lambda must have ended before this function returns; the wait
    // near the end sees to that.
    QMetaObject::invokeMethod(
        worker->executor, [&entered, &gate] {
            entered.release();
            gate.acquire();
        },
        Qt::QueuedConnection);
    // Without this, stop could run before the lambda has begun, while the thread is not blocked
    // yet.
    QVERIFY(entered.tryAcquire(1, 10000));
    QPointer<QThread> thread(worker->thread);
    const int abandonedBefore = PrinterWorker::abandonedCount();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("worker of printer \"Casa blocata\" did not stop in time"));
    // At the deadline the worker gives the thread up: stop returns false, the count rises by one
    // and worker->thread becomes null. The QPointer taken above is then the test's way to follow
    // the thread.
    QVERIFY(!worker->stop(QDeadlineTimer(200)));
    QCOMPARE(PrinterWorker::abandonedCount(), abandonedBefore + 1);
    QVERIFY(!worker->thread);
    // Deleting the worker does not wait for the abandoned thread a second time.
    delete worker;
    QVERIFY(thread && thread->isRunning());

    // Once the blocking call returns, the queued stop still ends the thread.
    gate.release();
    QVERIFY(thread->wait(10000));
    // The abandoned thread has no owner left, so the test deletes it. It has to be finished first,
    // since destroying a running QThread aborts the program.
    delete thread.data();
}

QTEST_MAIN(PrinterWorkerTest)
#include "tst_printerworker.moc"

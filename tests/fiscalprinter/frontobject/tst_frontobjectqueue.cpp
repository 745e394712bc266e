/*
 * Drives the front object's operation queue with a fake driver and checks what callers see. An
 * operation given to an idle printer starts inside the enqueue call; later ones wait in m_queue,
 * and a posted event starts the next one after a completion. Plain comparisons therefore check
 * what must hold before a call returns, while QTRY_COMPARE and processEvents let the posted start
 * run. The fake driver notes the request id of each run and leaves it pending until finish() is
 * called with that id. SignalLog keeps the emitted signals in order, so a test can compare whole
 * sequences.
 */
#include "fakedriver.h"
#include "fiscalprinter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <limits>

using namespace QOrvaneFiscalPrinter;

class FrontObjectQueueTest : public QObject
{
    Q_OBJECT

private slots:
    void fullQueueRefusesTheNextAtOnce();
    void everyAcceptedOperationEndsOnceInOrder();
    void requestIdsOfCallersAndInternalOnes();
    void internalCounterWrapsToMinusOne();
    void synchronousRefusalSignalsInOrderBeforeReturn();
    void resubmissionFromPrintDoneStartsAfterThePostedStart();
    void mismatchedAndIdleDriverResultsAreDropped();
    void closeConnectionCancelsOnlyTheActiveOperation();
    void closeConnectionWhileIdleEmitsNothing();
    void closeFromCancellationReceiverDoesNotStrandTheResubmission();
    void closeInsidePrintDoneKeepsOneAnswer();
    void repeatedDriverResultDuringPrintDoneIsNotASecondAnswer();
    void emptyActionEndsWithCode8();
    void borrowedOperationThatWouldWaitIsRefusedInOrder();
    void receiverDestroyingTheFrontObjectStopsCompletion();
};

// Fills the queue to its limit, then checks that one more call is answered with Busy during the
// call itself, and that its action neither runs nor takes a place in the queue.
void FrontObjectQueueTest::fullQueueRefusesTheNextAtOnce()
{
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    FakeDriver driver(&printer);
    SignalLog log(&printer);

    // Operation 0 becomes active at once and does not count as waiting, so it takes 1 +
    // MaxPendingOperations calls to fill the queue: 257 calls leave 256 waiting.
    for (int i = 0; i < 1 + FiscalPrinter::MaxPendingOperations; ++i)
        printer.enqueueOperation(QStringLiteral("Op"), i, driver.action());
    QCOMPARE(driver.runs, QList<int>{0});
    QCOMPARE(printer.m_queue.size(), 256);
    QVERIFY(log.done.isEmpty());

    // Counted beforehand because the accepted operations have logged their own queued lines; an
    // unchanged count shows that the refusal was never announced as queued.
    const int queuedBefore = int(log.lines.filter(QStringLiteral("queued")).size());
    bool ran = false;
    printer.enqueueOperation(QStringLiteral("Op"), 9999, [&ran] { ran = true; });
    // The refusal is there before the call returned.
    QCOMPARE(log.doneIds, QList<int>{9999});
    QCOMPARE(log.done.first().error, FPCommunicationError::Busy);
    QVERIFY(log.done.first().hasErrors);
    QCOMPARE(log.done.first().errors, QStringList{QStringLiteral("Coada pluginului fiscal este plina.")});
    QCOMPARE(log.lines.filter(QStringLiteral("queued")).size(), queuedBefore);
    QVERIFY(log.lines.filter(QStringLiteral("finished")).isEmpty());
    QCOMPARE(printer.m_queue.size(), 256);
    QVERIFY(!ran);
    // Ids taken by the refused call stay used.
    printer.enqueueOperation(QStringLiteral("Op"), -1, driver.action());
    // The negative id asks for an internal one. The answer carries -1 because this is the first
    // internal id this printer has handed out, and a refused call gets one as well.
    QCOMPARE(log.doneIds.last(), -1);
    // 257 accepted and 2 refused calls have used the ids 1 to 259, which leaves 260 as the next.
    QCOMPARE(printer.m_nextOperationId, quint64(260));
}

// Runs a full load through the queue, finishing one operation at a time, and checks that the
// answers come once per operation and in the order of the calls.
void FrontObjectQueueTest::everyAcceptedOperationEndsOnceInOrder()
{
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    FakeDriver driver(&printer);
    SignalLog log(&printer);

    const int total = 1 + FiscalPrinter::MaxPendingOperations;
    for (int i = 0; i < total; ++i)
        printer.enqueueOperation(QStringLiteral("Op"), i, driver.action());
    for (int i = 0; i < total; ++i) {
        // The next start is a posted event, so the event loop has to turn before the run shows up.
        // For i = 0 the run is already there.
        QTRY_COMPARE(driver.runs.size(), i + 1);
        QCOMPARE(driver.runs.last(), i);
        driver.finish(i);
        // The next one never starts inside the completion.
        QCOMPARE(driver.runs.size(), i + 1);
    }
    // Lets a start posted by the last completion run against the empty queue before the final
    // state is checked; it must not add a run or an answer.
    QCoreApplication::processEvents();
    QList<int> expected;
    for (int i = 0; i < total; ++i)
        expected.append(i);
    QCOMPARE(log.doneIds, expected);
    QVERIFY(!printer.m_busy);
    QCOMPARE(log.lines.filter(QStringLiteral("finished")).size(), total);
}

// Ids from 0 upwards are kept as the caller gave them. A negative id is replaced by the next
// internal one, counting down from -1, so -5 becomes -1 and the caller's own -1 becomes -2. The
// driver has to finish with the replaced id.
void FrontObjectQueueTest::requestIdsOfCallersAndInternalOnes()
{
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    FakeDriver driver(&printer);
    SignalLog log(&printer);

    printer.enqueueOperation(QStringLiteral("A"), 0, driver.action());
    printer.enqueueOperation(QStringLiteral("B"), -5, driver.action());
    printer.enqueueOperation(QStringLiteral("C"), -1, driver.action());
    driver.finish(0);
    QTRY_COMPARE(driver.runs.size(), 2);
    driver.finish(-1);
    QTRY_COMPARE(driver.runs.size(), 3);
    driver.finish(-2);
    QCOMPARE(driver.runs, (QList<int>{0, -1, -2}));
    QCOMPARE(log.doneIds, (QList<int>{0, -1, -2}));
}

// Internal ids count down and must not step below the smallest qint32. After that value has been
// handed out the counter starts again at -1, so it never overflows into the positive ids of
// callers.
void FrontObjectQueueTest::internalCounterWrapsToMinusOne()
{
    FiscalPrinter printer(FiscalPrinterType::SAPEL, nullptr);
    SignalLog log(&printer);
    // Setting the counter directly avoids two thousand million calls. ForcePay takes no request id
    // and so draws an internal one, and with this printer type it is answered before it returns.
    printer.m_nextInternalRequestId = std::numeric_limits<qint32>::min();
    printer.ForcePay();
    printer.ForcePay();
    QCOMPARE(log.doneIds, (QList<int>{std::numeric_limits<qint32>::min(), -1}));
}

// A request refused without any driver work still passes through queued, started, finished and
// done, all before the call returns. Code 8 is the validation error.
void FrontObjectQueueTest::synchronousRefusalSignalsInOrderBeforeReturn()
{
    FiscalPrinter printer(FiscalPrinterType::SAPEL, nullptr);
    SignalLog log(&printer);
    printer.GetPrinterStatus(7);
    QCOMPARE(log.lines, (QStringList{QStringLiteral("queued 7 GetPrinterStatus"),
                                     QStringLiteral("started 7 GetPrinterStatus"),
                                     QStringLiteral("finished 7 GetPrinterStatus 8"), QStringLiteral("done 7 8")}));
    QCOMPARE(log.done.first().errors, QStringList{QStringLiteral("Tipul imprimantei fiscale nu este valid.")});
    // The printer must be idle again by now, or the second request would wait for the event loop
    // instead of being answered inside its call.
    QVERIFY(!printer.m_busy);
    // Idle again: the next one also answers before the call returns, and the posted start finds nothing.
    printer.GetPrinterStatus(8);
    QCOMPARE(log.doneIds, (QList<int>{7, 8}));
    QCoreApplication::processEvents();
    QCOMPARE(log.doneIds, (QList<int>{7, 8}));
}

// An operation enqueued by a printDone receiver has to wait for the posted start. Starting it
// right there would run new driver work while the previous completion is still on the stack.
void FrontObjectQueueTest::resubmissionFromPrintDoneStartsAfterThePostedStart()
{
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    FakeDriver driver(&printer);
    SignalLog log(&printer);
    bool resubmitted = false;
    connect(&printer, &FiscalPrinter::printDone, &printer, [&](FPCommunicationStatus, QString, int id) {
        // Without the id check and the flag, the answer to operation 2 would enter this branch too
        // and enqueue without end.
        if (id == 1 && !resubmitted) {
            resubmitted = true;
            printer.enqueueOperation(QStringLiteral("Again"), 2, driver.action());
            // Still inside the completion of 1, so the new operation may be queued but must not
            // have run.
            QCOMPARE(driver.runs.size(), 1);
        }
    });
    printer.enqueueOperation(QStringLiteral("First"), 1, driver.action());
    driver.finish(1);
    QCOMPARE(driver.runs, QList<int>{1});
    QTRY_COMPARE(driver.runs, (QList<int>{1, 2}));
    driver.finish(2);
    QCOMPARE(log.doneIds, (QList<int>{1, 2}));
}

// A driver result counts only if an operation is active and the ids agree. Anything else is logged
// and dropped, and the active operation goes on waiting for its own result.
void FrontObjectQueueTest::mismatchedAndIdleDriverResultsAreDropped()
{
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    FakeDriver driver(&printer);
    SignalLog log(&printer);

    // The expected warning has to be announced before the call that logs it. QTest also fails the
    // test if the message never comes, so this line checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FiscalPrinter ignored completion without an active operation.*driverRequestId=3"));
    driver.finish(3);
    printer.enqueueOperation(QStringLiteral("Op"), 4, driver.action());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FiscalPrinter ignored mismatched driver request id.*expectedRequestId=4 driverRequestId=3"));
    driver.finish(3);
    QVERIFY(log.done.isEmpty());
    QVERIFY(printer.m_busy);
    // The dropped result must not have used up the active operation: the matching id still
    // completes it, and its info text arrives.
    driver.finish(4, QStringLiteral("ok"));
    QCOMPARE(log.doneIds, QList<int>{4});
    QCOMPARE(log.done.first().info, QStringList{QStringLiteral("ok")});
}

// Closing answers the active operation with Cancelled (code 10) and discards the waiting ones
// without any signal. Here 1 is active and 2 to 4 wait, so callers of 2 to 4 hear nothing.
void FrontObjectQueueTest::closeConnectionCancelsOnlyTheActiveOperation()
{
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    FakeDriver driver(&printer);
    for (int i = 1; i <= 4; ++i)
        printer.enqueueOperation(QStringLiteral("Op"), i, driver.action());
    // Created after the enqueue calls so that the log holds only what CloseConnection emits: a
    // single done line, with no finished line before it.
    SignalLog log(&printer);
    printer.CloseConnection();
    QCOMPARE(log.lines, QStringList{QStringLiteral("done 1 10")});
    QCOMPARE(log.done.first().errors,
             QStringList{QStringLiteral("Operatia fiscala a fost anulata la inchiderea conexiunii.")});
    QVERIFY(log.done.first().hasErrors);
    QVERIFY(printer.m_queue.isEmpty());
    QVERIFY(!printer.m_busy);

    // Gives any start that is still posted a chance to run; the discarded operations must not come
    // back to life through it.
    QCoreApplication::processEvents();
    QCOMPARE(driver.runs, QList<int>{1});
    // The interrupted run's late result finds nothing to answer.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without an active operation"));
    driver.finish(1);
    QCOMPARE(log.done.size(), 1);

    // Still usable: the next operation starts at once.
    printer.enqueueOperation(QStringLiteral("Next"), 5, driver.action());
    QCOMPARE(driver.runs, (QList<int>{1, 5}));
    driver.finish(5);
    QCOMPARE(log.doneIds, (QList<int>{1, 5}));
}

void FrontObjectQueueTest::closeConnectionWhileIdleEmitsNothing()
{
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    SignalLog log(&printer);
    printer.CloseConnection();
    QCoreApplication::processEvents();
    QVERIFY(log.lines.isEmpty());
}

void FrontObjectQueueTest::closeFromCancellationReceiverDoesNotStrandTheResubmission()
{
    // A real driver drops whatever run it holds when it is closed; an operation that the cancellation's
    // receiver resubmits must therefore start after the close, not inside it.
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    FakeDriver driver(&printer);
    bool closing = false;
    QList<bool> startedWhileClosing;
    // Written by hand instead of using driver.action(), because each run must also record whether
    // CloseConnection was on the stack when it began.
    auto action = [&] {
        startedWhileClosing.append(closing);
        driver.runs.append(printer.m_activeOperation.requestId);
    };
    connect(&printer, &FiscalPrinter::printDone, &printer, [&](FPCommunicationStatus status, QString, int) {
        // Reacts only to the cancellation, so the successful answer to the retry does not enqueue
        // another one.
        if (status.error == FPCommunicationError::Cancelled)
            printer.enqueueOperation(QStringLiteral("Retry"), 2, action);
    });
    SignalLog log(&printer);
    printer.enqueueOperation(QStringLiteral("First"), 1, action);
    closing = true;
    printer.CloseConnection();
    closing = false;
    QTRY_COMPARE(driver.runs, (QList<int>{1, 2}));
    // One entry per run: the first started before the close and the retry after it, so neither saw
    // the flag set.
    QCOMPARE(startedWhileClosing, (QList<bool>{false, false}));
    driver.finish(2);
    QCOMPARE(log.doneIds, (QList<int>{1, 2}));
    QCOMPARE(log.done.last().error, FPCommunicationError::NoError);
}

// Closing from inside the answer to 1 must not cancel 1 a second time. It drops the waiting
// operation 2 silently, while 3, enqueued after the close, survives and starts from the event
// loop.
void FrontObjectQueueTest::closeInsidePrintDoneKeepsOneAnswer()
{
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    FakeDriver driver(&printer);
    SignalLog log(&printer);
    connect(&printer, &FiscalPrinter::printDone, &printer, [&](FPCommunicationStatus, QString, int id) {
        if (id == 1) {
            printer.CloseConnection();
            printer.enqueueOperation(QStringLiteral("After"), 3, driver.action());
        }
    });
    printer.enqueueOperation(QStringLiteral("First"), 1, driver.action());
    printer.enqueueOperation(QStringLiteral("Dropped"), 2, driver.action());
    driver.finish(1);
    QCOMPARE(log.doneIds, QList<int>{1});
    QTRY_COMPARE(driver.runs, (QList<int>{1, 3}));
    driver.finish(3);
    QCOMPARE(log.doneIds, (QList<int>{1, 3}));
}

// The driver reports the same id again while the first answer is still being delivered. The
// operation counts as ended by then, so the repeat produces neither a second finished nor a second
// done.
void FrontObjectQueueTest::repeatedDriverResultDuringPrintDoneIsNotASecondAnswer()
{
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    FakeDriver driver(&printer);
    SignalLog log(&printer);
    bool repeated = false;
    connect(&printer, &FiscalPrinter::printDone, &printer, [&](FPCommunicationStatus, QString, int id) {
        // Set before finish() is called again, so that a second answer would be recorded by the
        // log rather than recurse here without end.
        if (!repeated) {
            repeated = true;
            driver.finish(id);
        }
    });
    printer.enqueueOperation(QStringLiteral("Op"), 1, driver.action());
    driver.finish(1);
    QVERIFY(repeated);
    QCOMPARE(log.doneIds, QList<int>{1});
    QCOMPARE(log.lines.filter(QStringLiteral("finished")).size(), 1);
}

void FrontObjectQueueTest::emptyActionEndsWithCode8()
{
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    SignalLog log(&printer);
    printer.enqueueOperation(QStringLiteral("Empty"), 1, nullptr);
    QCOMPARE(log.doneIds, QList<int>{1});
    QCOMPARE(log.done.first().error, FPCommunicationError::Validation);
    QCOMPARE(log.done.first().errors, QStringList{QStringLiteral("Operatia fiscala nu are o actiune executabila.")});
}

// A borrowed bill operation refers to caller data that cannot be copied, so it may run only inside
// the enqueue call. If it would have to wait, it keeps its place in the order but ends with a
// validation error instead of running.
void FrontObjectQueueTest::borrowedOperationThatWouldWaitIsRefusedInOrder()
{
    FiscalPrinter printer(FiscalPrinterType::NONE, nullptr);
    FakeDriver driver(&printer);
    SignalLog log(&printer);
    bool borrowedRan = false;
    printer.enqueueBorrowedBillOperation(QStringLiteral("Now"), 1, driver.action());
    QCOMPARE(driver.runs, QList<int>{1});
    printer.enqueueBorrowedBillOperation(QStringLiteral("PrintFiscalBill"), 2, [&] { borrowedRan = true; });
    // The refusal of 2 must not overtake the answer to 1, which is still running.
    QVERIFY(log.done.isEmpty());
    driver.finish(1);
    QTRY_COMPARE(log.doneIds, (QList<int>{1, 2}));
    QVERIFY(!borrowedRan);
    QCOMPARE(log.done.last().errors,
             QStringList{QStringLiteral(
                 "Operatia PrintFiscalBill nu poate fi amanata deoarece tipul bonului nu poate fi copiat in siguranta.")});
    QCOMPARE(log.done.last().error, FPCommunicationError::Validation);
}

// A receiver may delete the printer while printDone is being emitted. Completion must then stop
// touching the object, and operation B neither runs nor gets an answer.
void FrontObjectQueueTest::receiverDestroyingTheFrontObjectStopsCompletion()
{
    auto* printer = new FiscalPrinter(FiscalPrinterType::NONE, nullptr);
    QPointer<FiscalPrinter> guard(printer);
    FakeDriver driver(printer);
    int answers = 0;
    // The context object is the test, not the printer, because the printer is destroyed inside
    // this lambda.
    connect(printer, &FiscalPrinter::printDone, this, [&](FPCommunicationStatus, QString, int) {
        ++answers;
        delete printer;
    });
    printer->enqueueOperation(QStringLiteral("A"), 1, driver.action());
    printer->enqueueOperation(QStringLiteral("B"), 2, driver.action());
    driver.finish(1);
    QVERIFY(guard.isNull());
    // Would deliver a start posted for the deleted printer if one were left; the counts below show
    // that nothing more happens.
    QCoreApplication::processEvents();
    QCOMPARE(answers, 1);
    QCOMPARE(driver.runs, QList<int>{1});
}

QTEST_GUILESS_MAIN(FrontObjectQueueTest)
#include "tst_frontobjectqueue.moc"

/*
 * Tests how a Printer queues, starts, times out and finishes operations, with the test giving the
 * replies a device worker would give. A test enqueues operations whose callbacks write to a
 * QueueLog, then ends the active one through onPrintDone or lets a timer end it. An idle printer
 * starts an operation inside enqueueOperation, whereas the one that follows an answer is awaited
 * through the event loop with the QTRY_ macros. Each test picks its PrinterTimings so that only
 * the timer under test can fire while it runs.
 */
#include "printertestaccess.h"

#include <QSignalSpy>
#include <QTest>

#include <climits>

using QOrvaneFiscalPrinter::FPCommunicationStatus;
using Type = PrinterOperationType;
using Origin = PrinterOperationOrigin;
using Priority = PrinterOperationPriority;

// Qt Test finds the private slots through the meta-object and runs them as tests, except cleanup,
// which it calls after each one. The helpers in the plain private section are not slots, so they
// are not run as tests.
class PrinterQueueTest : public QObject
{
    Q_OBJECT

private:
    // The name is part of what the tests check: it appears in the queue-full warning as "Casa 1",
    // and answer() hands it back to onPrintDone.
    std::unique_ptr<Printer> makePrinter(PrinterTimings timings = fastTimings())
    {
        auto printer = std::make_unique<Printer>();
        printer->setName(QStringLiteral("Casa 1"));
        printer->setIndex(1);
        printer->setTimings(timings);
        printer->setFiscalPrinter(idleWorker());
        return printer;
    }
    // Answers the active operation as the worker would.
    static void answer(Printer& printer, const FPCommunicationStatus& status = okStatus())
    {
        // The request id is read at the moment of the call, so this ends whatever is active now.
        // After one answer, wait until the next operation has started before answering again.
        printer.onPrintDone(status, printer.name(), printer.activeRequestId());
    }

private slots:
    // Objects released with deleteLater live until their deferred-delete event is delivered.
    // Delivering those events here destroys them between tests, so none reaches into the next one.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void priorityThenArrival()
    {
        auto printer = makePrinter();
        QueueLog log;
        // Takes the active slot, so the four operations below have to wait and can be ordered. It
        // starts synchronously, which is why the log is compared without waiting.
        printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "first", false, log.action("first"));
        QCOMPARE(log.started, QStringList{"first#1"});
        printer->enqueueOperation(Type::Status, Origin::Background, Priority::Low, "pollStatus", false,
                                  log.action("low"));
        printer->enqueueOperation(Type::Status, Origin::Ui, Priority::Normal, "getStatus", false, log.action("normal"));
        printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "printReport:1", false, log.action("high1"));
        printer->enqueueOperation(Type::Monetar, Origin::Ui, Priority::High, "monetar", false, log.action("high2"));
        // Priority decides first and arrival breaks ties: printReport:1 came before monetar, both
        // High, then the Normal read, then the Low poll, although the poll was enqueued first.
        QCOMPARE(printer->pendingCommands(),
                 (QStringList{"printReport:1", "monetar", "getStatus", "pollStatus"}));

        // No cooldown stands in the way of the background poll at the end.
        PrinterTimings t = fastTimings();
        t.pollCooldownMs = 0;
        printer->setTimings(t);
        // Each answer frees the slot for one more start, so after the first answer (i = 0) the log
        // holds 2 entries and after the last (i = 3) it holds 5.
        for (int i = 0; i < 4; ++i) {
            answer(*printer);
            QTRY_COMPARE(log.started.size(), i + 2);
        }
        // The number after # is the request id, given on arrival. low#2 has the smallest id of the
        // waiting four and still starts last.
        QCOMPARE(log.started, (QStringList{"first#1", "high1#4", "high2#5", "normal#3", "low#2"}));
    }

    // A background poll that finds another one active or waiting is not queued again.
    // enqueueOperation returns the id of the existing poll, and the callbacks of the new call are
    // dropped.
    void backgroundPollsMerge()
    {
        auto printer = makePrinter();
        QueueLog log;
        const int active = printer->enqueueOperation(Type::Status, Origin::Background, Priority::Low, "pollStatus",
                                                     false, log.action("poll"));
        QVERIFY(active > 0);
        // A status read raises statusRequestBusy and leaves printerBusy down, so the two flags
        // must not be treated as one.
        QVERIFY(printer->statusRequestBusy());
        QVERIFY(!printer->printerBusy());
        bool acceptedCalled = false;
        QCOMPARE(printer->enqueueOperation(Type::Status, Origin::Background, Priority::Low, "pollStatus", false,
                                           log.action("poll2"), log.completion("poll2"),
                                           [&](int) { acceptedCalled = true; }),
                 active);
        // accepted stays silent for a merged call, so a caller recognises a merge by the returned
        // id, not by a callback.
        QVERIFY(!acceptedCalled);
        QCOMPARE(printer->pendingOperationCount(), 0);

        // A poll waiting behind a print takes the next one in.
        answer(*printer);
        const int print = printer->enqueueOperation(Type::Print, Origin::Ui, Priority::High, "manualNonFiscalText",
                                                    false, log.action("print"));
        // The print was enqueued right after the answer, so its start is awaited. The poll below
        // has to find it active in order to be left waiting.
        QTRY_COMPARE(printer->activeRequestId(), print);
        PrinterTimings t = fastTimings();
        printer->setTimings(t);
        const int waiting = printer->enqueueOperation(Type::Status, Origin::Background, Priority::Low, "pollStatus",
                                                      false, log.action("poll3"));
        QCOMPARE(printer->enqueueOperation(Type::Status, Origin::Background, Priority::Low, "pollStatus", false,
                                           log.action("poll4")),
                 waiting);
        QCOMPARE(printer->pendingOperationCount(), 1);
        // The first poll has been answered by now, so an empty list also shows that the completion
        // passed with poll2 was not attached to the poll that was running.
        QCOMPARE(log.completed.size(), 0);
    }

    // The limit covers waiting operations only: one is active, 64 wait behind it, and the next one
    // is refused whatever its priority.
    void sixtyFifthOperationIsRefused()
    {
        auto printer = makePrinter();
        QueueLog log;
        printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "active", false, log.action("active"));
        for (int i = 0; i < 64; ++i)
            QVERIFY(printer->enqueueOperation(Type::Report, Origin::Ui, Priority::Normal, QString::number(i), false,
                                              log.action("x")) > 0);
        QCOMPARE(printer->pendingOperationCount(), 64);
        // Must be registered before the call that logs the warning. The test also fails if the
        // message never arrives, so this line is a check in itself.
        QTest::ignoreMessage(QtWarningMsg, "[TQ] operation queue full for \"Casa 1\" command= \"printReport:2\"");
        bool called = false;
        // A refusal returns 0, which is no valid request id. High priority does not push out one
        // of the waiting Normal operations.
        QCOMPARE(printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "printReport:2", false,
                                           log.action("refused"), log.completion("refused"),
                                           [&](int) { called = true; }),
                 0);
        QVERIFY(!called);
        QVERIFY(printer->hasErrors());
        QCOMPARE(printer->errors(),
                 QStringList{"Coada imprimantei este plina. Comanda printReport:2 nu a fost acceptata."});
        QCOMPARE(printer->pendingOperationCount(), 64);

        // A background poll is refused without a message on the printer.
        printer->setErrors({});
        QTest::ignoreMessage(QtWarningMsg, "[TQ] operation queue full for \"Casa 1\" command= \"pollStatus\"");
        QCOMPARE(printer->enqueueOperation(Type::Status, Origin::Background, Priority::Low, "pollStatus", false,
                                           log.action("poll")),
                 0);
        QVERIFY(printer->errors().isEmpty());
    }

    void deadlinePausedWhilePaperIsOut()
    {
        PrinterTimings t = fastTimings();
        // The paper limit is ten minutes, so within this test only the 150 ms deadline can end the
        // operation.
        t.operationDeadlineMs = 150;
        t.paperWaitLimitMs = 600000;
        auto printer = makePrinter(t);
        QueueLog log;
        const int id = printer->enqueueOperation(Type::Print, Origin::Ui, Priority::High, "manualNonFiscalText", false,
                                                 log.action("print"), log.completion("print"));
        QPointer<PrinterWorker> worker = printer->fiscalPrinter();
        // The signal carries the id of the operation it concerns. The flag is then awaited,
        // because the change may reach the printer through the event loop.
        emit worker->paperRecoveryChanged(true, id);
        QTRY_VERIFY(printer->paperRecoveryPending());
        // Well past the deadline the paused operation is still running.
        QTest::qWait(450);
        QVERIFY(log.completed.isEmpty());
        QCOMPARE(printer->activeRequestId(), id);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("state=deadline-expired"));
        // With the paper wait over, the deadline runs again. Nobody answers the print, so it
        // expires and the completion receives a status made for the timeout.
        emit worker->paperRecoveryChanged(false, id);
        QTRY_COMPARE(log.completed.size(), 1);
        const FPCommunicationStatus& s = log.completed.first();
        QCOMPARE(int(s.error), 4);
        QCOMPARE(s.errors.first(), QStringLiteral("Operatia manualNonFiscalText a depasit timpul maxim de executie."));
    }

    // A worker that reports the paper wait and never its end cannot hold the queue for ever.
    void paperWaitStaysBounded()
    {
        PrinterTimings t = fastTimings();
        // The reverse of the test above: the deadline is 100 seconds and the paper limit 200 ms,
        // so only the limit can end the operation.
        t.operationDeadlineMs = 100000;
        t.paperWaitLimitMs = 200;
        auto printer = makePrinter(t);
        QueueLog log;
        const int id = printer->enqueueOperation(Type::Print, Origin::Ui, Priority::High, "manualNonFiscalText", false,
                                                 log.action("print"), log.completion("print"));
        emit printer->fiscalPrinter()->paperRecoveryChanged(true, id);
        QTRY_VERIFY(printer->paperRecoveryPending());
        // Running out of paper time is reported just like a missed deadline, with the same log
        // state and the same error 4.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("state=deadline-expired"));
        QTRY_COMPARE(log.completed.size(), 1);
        QCOMPARE(int(log.completed.first().error), 4);
        // The pending flag has to fall together with the operation, since the worker never sends
        // the end of the wait.
        QVERIFY(!printer->paperRecoveryPending());
    }

    // Replacing the worker during a paper wait restarts the deadline the old worker can no longer resume.
    void workerReplacedDuringPaperWait()
    {
        PrinterTimings t = fastTimings();
        t.operationDeadlineMs = 150;
        t.paperWaitLimitMs = 600000;
        auto printer = makePrinter(t);
        QueueLog log;
        const int id = printer->enqueueOperation(Type::Print, Origin::Ui, Priority::High, "manualNonFiscalText", false,
                                                 log.action("print"), log.completion("print"));
        emit printer->fiscalPrinter()->paperRecoveryChanged(true, id);
        QTRY_VERIFY(printer->paperRecoveryPending());
        // The flag is cleared inside this call, as the next check runs without waiting. No end of
        // the paper wait is ever sent here, and the paper limit is ten minutes, so the completion
        // below can come only from the restarted 150 ms deadline.
        printer->setFiscalPrinter(idleWorker());
        QVERIFY(!printer->paperRecoveryPending());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("state=deadline-expired"));
        QTRY_COMPARE(log.completed.size(), 1);
    }

    void pollingHeldBackAfterOtherWork()
    {
        PrinterTimings t = fastTimings();
        t.pollCooldownMs = 300;
        auto printer = makePrinter(t);
        QueueLog log;
        printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "printReport:1", false,
                                  log.action("report"));
        answer(*printer);
        // The block starts as soon as the report's result comes in. A poll enqueued during it is
        // accepted, gets id 2 and waits.
        QVERIFY(!printer->statusPollingAllowed());
        printer->enqueueOperation(Type::Status, Origin::Background, Priority::Low, "pollStatus", false,
                                  log.action("poll"));
        // 20 ms is enough for an unblocked poll to start and far less than the 300 ms cooldown.
        QTest::qWait(20);
        QCOMPARE(log.started, QStringList{"report#1"});

        // A status read the user asked for does not wait for the block.
        printer->enqueueOperation(Type::Status, Origin::Ui, Priority::Normal, "getStatus", false, log.action("ui"));
        QTRY_COMPARE(log.started, (QStringList{"report#1", "ui#3"}));
        answer(*printer);
        // The poll starts once the block, lengthened by the UI read, is over.
        QTRY_COMPARE(log.started.size(), 3);
        QCOMPARE(log.started.last(), QStringLiteral("poll#2"));
        QVERIFY(printer->statusPollingAllowed());
        // A background poll does not block the next one.
        answer(*printer);
        QVERIFY(printer->statusPollingAllowed());
    }

    // Only a waiting operation can be cancelled. The call returns false for the active one and
    // also for an id that has already been removed, so cancelling twice does no harm.
    void cancellationBeforeStart()
    {
        auto printer = makePrinter();
        QueueLog log;
        const int active = printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "a", false,
                                                     log.action("a"), log.completion("a"));
        const int waiting = printer->enqueueOperation(Type::Print, Origin::Http, Priority::High, "http", true,
                                                      log.action("b"), log.completion("b"));
        QVERIFY(!printer->cancelPendingOperation(active));
        QVERIFY(printer->cancelPendingOperation(waiting));
        QVERIFY(!printer->cancelPendingOperation(waiting));
        QCOMPARE(printer->pendingOperationCount(), 0);
        answer(*printer);
        // Gives an operation wrongly left in the queue time to start before the logs are compared.
        QTest::qWait(20);
        // The completion of a cancelled operation is never called, so a caller that cancels must
        // do its own cleaning up.
        QCOMPARE(log.completedCommands, QStringList{"a"});
        QCOMPARE(log.started, QStringList{"a#1"});
        QVERIFY(!printer->printerBusy());
    }

    void requestIdsWrap()
    {
        auto printer = makePrinter();
        QueueLog log;
        // Ids go from INT_MAX to 1. A plain increment would overflow a signed int, and 0 is taken,
        // because enqueueOperation returns it for a refusal.
        PrinterTestAccess::setNextRequestId(*printer, INT_MAX);
        int accepted = 0;
        QCOMPARE(printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "a", false, log.action("a"), {},
                                           [&](int id) { accepted = id; }),
                 INT_MAX);
        QCOMPARE(accepted, INT_MAX);
        QCOMPARE(printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "b", false, log.action("b")), 1);
        QCOMPARE(printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "c", false, log.action("c")), 2);
    }

    // The completion may run before enqueueOperation returns; accepted always runs first.
    void completionInsideEnqueue()
    {
        // makePrinter is bypassed so that no worker is set. The operation is still accepted and
        // gets id 1, then fails at once instead of being refused with 0.
        auto printer = std::make_unique<Printer>();
        printer->setName(QStringLiteral("Fara driver"));
        QStringList order;
        const int id = printer->enqueueOperation(
            Type::Status, Origin::Ui, Priority::Normal, "getStatus", false, [&](int) { order.append("action"); },
            [&](const FPCommunicationStatus& s) { order.append("completion:" + s.errors.join(',')); },
            [&](int) { order.append("accepted"); });
        QCOMPARE(id, 1);
        // "action" is missing from the list: without a worker the operation goes straight from
        // accepted to its completion. Callers must therefore have everything the completion uses
        // ready before they enqueue.
        QCOMPARE(order, (QStringList{"accepted", "completion:Imprimanta fiscala nu mai este disponibila."}));
        QCOMPARE(printer->errors(), QStringList{"Imprimanta fiscala nu mai este disponibila."});
        QVERIFY(printer->hasErrors());
    }

    // startedPrinting and finishedPrinting frame a whole run of work, not each operation: two
    // reports in a row give one of each.
    void busyFlags()
    {
        auto printer = makePrinter();
        QueueLog log;
        QSignalSpy started(printer.get(), &Printer::startedPrinting);
        QSignalSpy finished(printer.get(), &Printer::finishedPrinting);
        printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "printReport:1", false, log.action("r"));
        printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "printReport:2", false, log.action("r"));
        // Has no effect while an operation is active; the flag follows the queue and cannot be
        // lowered from outside in the middle of a report.
        printer->setPrinterBusy(false);
        QVERIFY(printer->printerBusy());
        // Every kind of work keeps the quit and update handshake waiting, not only prints.
        QVERIFY(printer->hasOperationActivity());
        QCOMPARE(started.size(), 1);
        answer(*printer);
        QTRY_COMPARE(printer->activeCommand(), QStringLiteral("printReport:2"));
        // The second report is already active, so the end of the first must not be announced as
        // the end of the work.
        QCOMPARE(finished.size(), 0);
        answer(*printer);
        QTRY_VERIFY(!printer->hasOperationActivity());
        QCOMPARE(finished.size(), 1);
        QVERIFY(!printer->printerBusy());

        QSignalSpy statusBusy(printer.get(), &Printer::statusRequestBusyChanged);
        // No status read has run in this test, and the setter still emits its change signal once.
        printer->setStatusRequestBusy(false);
        QCOMPARE(statusBusy.size(), 1);
    }

    // getPrintingFiles is true while the print is under way. When it finishes, the flag drops and
    // the quiet timer, idle until then, is started.
    void lastPrintRescansFolder()
    {
        auto printer = makePrinter();
        QueueLog log;
        QSignalSpy finished(printer.get(), &Printer::finishedPrinting);
        printer->enqueueOperation(Type::Print, Origin::Ui, Priority::High, "manualNonFiscalText", false,
                                  log.action("p"));
        QVERIFY(printer->getPrintingFiles());
        QVERIFY(!PrinterTestAccess::quietTimer(*printer)->isActive());
        answer(*printer);
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!printer->getPrintingFiles());
        QVERIFY(PrinterTestAccess::quietTimer(*printer)->isActive());
    }
};

// QCoreApplication is enough: the tests need an event loop for timers and queued calls, but no
// window system.
QTEST_GUILESS_MAIN(PrinterQueueTest)
#include "tst_printerqueue.moc"

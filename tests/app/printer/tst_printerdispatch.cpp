/*
 * Checks how a printer queues operations, judges their results and reports them. The tests use a
 * worker that does not answer by itself: an operation is queued, its result is handed in by the
 * test, and the printer's lists, counters, signals and logged completions are compared. A result
 * counts only while its operation is active, so tests that queue again after an answer often let
 * the event loop run first. The last tests cover the choice of a status reading before an HTTP
 * print and the refusal when the queue is full.
 */
#include "printertestaccess.h"

#include "validation.h"

#include <QSignalSpy>
#include <QTest>

using QOrvaneFiscalPrinter::FPCommunicationStatus;
using Type = PrinterOperationType;
using Origin = PrinterOperationOrigin;
using Priority = PrinterOperationPriority;

namespace {

// Must match the driver's wording exactly, without diacritics: the same text is searched for in
// the result and then passed to shownTexts, which returns the version with diacritics.
const QString Uncertain = QStringLiteral(
    "Rezultatul imprimarii este incert: imprimanta poate sa fi executat ultima comanda fara ca raspunsul sa ajunga la "
    "driver. Restabiliti conexiunea si verificati bonul; nu il retrimiteti automat.");

} // namespace

// Keeps no members, so each test builds its own printer and log. The one thing the tests share is
// the Validation singleton, which init empties.
class PrinterDispatchTest : public QObject
{
    Q_OBJECT

private:
    // Index 1, the default, gives a saved printer. Index 0 gives the one being set up, whose
    // errors go to the Validation panel and which can ask for the fiscal day closure.
    std::unique_ptr<Printer> makePrinter(int index = 1)
    {
        auto printer = std::make_unique<Printer>();
        printer->setName(QStringLiteral("Casa 1"));
        printer->setIndex(index);
        printer->setFiscalPrinterType(1);
        printer->setSerialPortName(QStringLiteral("/dev/ttyS3"));
        PrinterTimings t = fastTimings();
        // The timings are a local copy, so removing the poll cooldown affects this printer alone.
        t.pollCooldownMs = 0;
        printer->setTimings(t);
        printer->setFiscalPrinter(idleWorker());
        return printer;
    }
    // The command also serves as the label for both log entries. The returned number is the
    // request id that a result must carry to be accepted.
    static int queue(Printer& printer, Type type, Origin origin, const QString& command, QueueLog& log)
    {
        return printer.enqueueOperation(type, origin, Priority::Normal, command, false, log.action(command),
                                        log.completion(command));
    }
    // Takes the printer's name and active request id at the moment of the call, so the result
    // matches whatever is active then. Call it only once the intended operation has become active.
    static void answer(Printer& printer, const FPCommunicationStatus& status)
    {
        printer.onPrintDone(status, printer.name(), printer.activeRequestId());
    }

private slots:
    // Errors left in the singleton by one test would make a later check for an empty panel fail.
    void init() { Validation::GetInstance()->reset(); }
    // Objects released with deleteLater are destroyed here, before the next test starts, instead
    // of waiting for an event loop.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A known code decides the category by itself; with code 0 the message text and the cover flag
    // decide. Without the error flag the code is ignored, so code 4 gives "none".
    void errorCategories_data()
    {
        QTest::addColumn<bool>("hasErrors");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("coverOpen");
        QTest::addColumn<QString>("category");
        QTest::newRow("no errors, code 4") << false << 4 << "" << false << "none";
        // The position is the code minus one: code 1 is "device-nak" at index 0, code 4 is
        // "response-timeout" at index 3 and code 11 is "paper-out" at index 10. Inserting a key
        // shifts every code after it.
        const char* keys[] = {"device-nak", "response-crc", "sequence-mismatch", "response-timeout",
                              "transport-write", "connection", "malformed-response", "validation", "busy",
                              "cancelled", "paper-out"};
        // Message and cover flag are the same in all eleven rows, so only the code can explain the
        // different categories.
        for (int code = 1; code <= 11; ++code)
            QTest::newRow(keys[code - 1]) << true << code << "protocol" << false << keys[code - 1];
        QTest::newRow("MALFORMAT") << true << 0 << "Raspuns MALFORMAT" << false << "protocol";
        // The cover is open here too, yet the expected category is "protocol": the wording of a
        // transmission error wins over the cover flag.
        QTest::newRow("bcc") << true << 0 << "bcc gresit" << true << "protocol";
        QTest::newRow("cover") << true << 0 << "Capac" << true << "hardware";
        QTest::newRow("fiscal") << true << 0 << "Memorie fiscala plina" << false << "fiscal";
        // A code outside the table is no error in itself; it ends in "fiscal", like a text that is
        // not recognised.
        QTest::newRow("unknown code") << true << 42 << "x" << false << "fiscal";
    }
    void errorCategories()
    {
        QFETCH(bool, hasErrors);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(bool, coverOpen);
        QFETCH(QString, category);
        FPCommunicationStatus s;
        s.hasErrors = hasErrors;
        s.error = QOrvaneFiscalPrinter::FPCommunicationError(code);
        s.errors = QStringList{message};
        s.coverOpen = coverOpen;
        QCOMPARE(statusErrorCategory(s), category);
    }

    // The general hints come first and last, with the advice for the connection type between them.
    // Type 9 is neither serial nor LAN, so only those two remain.
    void statusPublishesListsAndHints_data()
    {
        QTest::addColumn<int>("connectionType");
        QTest::addColumn<QStringList>("hints");
        const QString first = QStringLiteral("Verificați dacă imprimanta este pornită și nu afișează alte erori.");
        const QString last = QStringLiteral("După remediere, așteptați reverificarea automată a conexiunii.");
        // The port comes from makePrinter, but the speed is not set there, so this row also pins
        // the speed a new printer starts with.
        QTest::newRow("serial") << 1
                                << QStringList{first, "Verificați cablul de conectare și portul serial.",
                                               "Setări curente: port /dev/ttyS3, 115200 baud.", last};
        // Only the address is set by the test; port 3999 is what the printer holds without being
        // told.
        QTest::newRow("lan") << 2
                             << QStringList{first,
                                            "Verificați cablul sau rețeaua și dacă adresa imprimantei este accesibilă.",
                                            "Setări curente: 10.0.0.5:3999.", last};
        QTest::newRow("other") << 9 << QStringList{first, last};
    }
    void statusPublishesListsAndHints()
    {
        QFETCH(int, connectionType);
        QFETCH(QStringList, hints);
        auto printer = makePrinter();
        printer->setConnectionType(connectionType);
        printer->setIp(QStringLiteral("10.0.0.5"));
        QueueLog log;
        queue(*printer, Type::Status, Origin::Ui, "getStatus", log);
        // The spy has to exist before the answer, because the notification is sent while the
        // result is handled.
        QSignalSpy notified(printer.get(), &Printer::printerErrorNotification);
        answer(*printer, failedStatus("Nu raspunde", 4));
        QCOMPARE(printer->errors(), QStringList{"Nu raspunde"});
        QVERIFY(printer->hasErrors());
        QCOMPARE(printer->infos(), hints);
        QCOMPARE(log.completed.size(), 1);
        // The caller's completion receives the same hints as the printer's own list, although the
        // status handed in did not carry them.
        QCOMPARE(log.completed.first().info, hints);
        QCOMPARE(notified.size(), 1);
        // A saved printer outside the setup pages does not fill the error panel.
        QVERIFY(Validation::GetInstance()->errors().isEmpty());

        // A good answer clears the lists; the same error announces itself again later.
        queue(*printer, Type::Status, Origin::Ui, "getStatus", log);
        // The next operation may start only after the event loop has finished the previous one.
        // Answering earlier would use a request id that is not this operation's.
        QTRY_COMPARE(printer->activeCommand(), QStringLiteral("getStatus"));
        FPCommunicationStatus warned;
        warned.hasWarnings = true;
        warned.warnings = QStringList{"Hartie putina"};
        answer(*printer, warned);
        QVERIFY(!printer->hasErrors());
        QVERIFY(printer->errors().isEmpty());
        QCOMPARE(printer->warnings(), QStringList{"Hartie putina"});
        QVERIFY(printer->infos().isEmpty());
        queue(*printer, Type::Status, Origin::Ui, "getStatus", log);
        QTRY_COMPARE(printer->activeCommand(), QStringLiteral("getStatus"));
        answer(*printer, failedStatus("Nu raspunde", 4));
        // One notification for each failure. The answer with a warning between them added none,
        // but it made the repeated text count as new.
        QCOMPARE(notified.size(), 2);
    }

    // With index 0 the error goes to the shared panel, prefixed with the printer's name so that
    // the cashier knows which one failed.
    void setupPrinterErrorsGoToPanel()
    {
        auto printer = makePrinter(0);
        QueueLog log;
        queue(*printer, Type::Status, Origin::Ui, "getStatus", log);
        answer(*printer, failedStatus("Imprimanta nu raspunde"));
        QVERIFY(Validation::GetInstance()->hasError());
        QCOMPARE(Validation::GetInstance()->errors(), QStringList{"Casa 1: Imprimanta nu raspunde"});
    }

    // A single lost poll is counted but not shown, so a short interruption does not alarm the
    // cashier. The second failure in a row is shown, and a good answer then clears the error and
    // counts as a recovery.
    void backgroundFailuresShowFromTheSecond()
    {
        auto printer = makePrinter();
        QueueLog log;
        queue(*printer, Type::Status, Origin::Background, "pollStatus", log);
        answer(*printer, failedStatus("Timeout", 4));
        QVERIFY(!printer->hasErrors());
        QCOMPARE(printer->pollCounters().suppressedCommunicationErrors, 1u);
        // The sum is zero only when nothing is pending and nothing is active, so the next poll
        // starts from an idle printer.
        QTRY_COMPARE(printer->pendingOperationCount() + int(printer->hasActiveOperation()), 0);

        queue(*printer, Type::Status, Origin::Background, "pollStatus", log);
        answer(*printer, failedStatus("Timeout", 4));
        QVERIFY(printer->hasErrors());
        QCOMPARE(printer->pollCounters().finalErrors, 1u);
        QCOMPARE(printer->consecutivePollFailures(), 2);

        queue(*printer, Type::Status, Origin::Background, "pollStatus", log);
        answer(*printer, okStatus());
        QVERIFY(!printer->hasErrors());
        QCOMPARE(printer->pollCounters().recovered, 1u);
        // Two failed polls and one good one; the suppressed failure counts as a poll too.
        QCOMPARE(printer->pollCounters().polls, 3u);

        // A poll cancelled because the link was replaced leaves the printer as it was.
        printer->setErrors({"stare veche"});
        // Code 10 is "cancelled" in the category table. Such a result changes no list, and its
        // completion is delivered without an error.
        queue(*printer, Type::Status, Origin::Background, "pollStatus", log);
        answer(*printer, failedStatus("anulat", 10));
        QCOMPARE(printer->errors(), QStringList{"stare veche"});
        QVERIFY(!log.completed.last().hasErrors);
    }

    // The operation begins with the status reading made before an HTTP print. That reading
    // succeeds but reports an open receipt, so the printer ends the operation with an error of its
    // own and the order is not sent.
    void openReceiptRefusesPrint()
    {
        auto printer = makePrinter();
        QueueLog log;
        printer->enqueueOperation(Type::Print, Origin::Http, Priority::High, "beforeHttpPrintStatus", true,
                                  log.action("http"), log.completion("http"));
        FPCommunicationStatus open;
        open.receiptState = 2;
        answer(*printer, open);
        QCOMPARE(log.completed.size(), 1);
        const FPCommunicationStatus& s = log.completed.first();
        QVERIFY(s.hasErrors);
        QVERIFY(s.errors.first().startsWith("Fisierul nu a fost trimis: imprimanta are un bon fiscal deschis."));
        // The answer keeps the wording billing programs read; the screen writes it with diacritics.
        QVERIFY(s.info.first().startsWith("Exista un bon deschis."));
        QVERIFY(printer->shownTexts(s.info).first().startsWith(QStringLiteral("Există un bon deschis.")));
    }

    // Two ways a print can end in doubt: paper ran out (code 11) and the connection was lost (code
    // 6). Each adds its own advice to the result.
    void uncertainPrintAddsHints()
    {
        auto printer = makePrinter();
        QueueLog log;
        printer->enqueueOperation(Type::Print, Origin::Http, Priority::High, "http", true, log.action("http"),
                                  log.completion("http"));
        FPCommunicationStatus s = failedStatus("Hartie lipsa", 11);
        s.paperOut = true;
        // The repeated text checks that duplicates are removed: "x", "x" and the added hint come
        // out as two entries.
        s.info = QStringList{"x", "x"};
        answer(*printer, s);
        QCOMPARE(log.completed.first().info,
                 (QStringList{"x", "Recuperarea automată Datecs nu a putut fi confirmată. Verificați bonul tipărit și "
                                   "starea lui înainte de orice retrimitere."}));
        queue(*printer, Type::Print, Origin::Http, "http", log);
        QTRY_COMPARE(printer->activeCommand(), QStringLiteral("http"));
        answer(*printer, failedStatus("pierdut", 6));
        QVERIFY(log.completed.last().info.contains(Uncertain));
        QVERIFY(printer->shownTexts({Uncertain}).first().startsWith(QStringLiteral("Rezultatul imprimării este incert")));
    }

    // When the device refuses because 24 hours have passed since the last Z, the printer being set
    // up asks for the closure by signal, with the device's text unchanged. The saved printer shows
    // an error instead.
    void dayClosure()
    {
        auto setup = makePrinter(0);
        QueueLog log;
        QSignalSpy closure(setup.get(), &Printer::fiscalDayClosureRequired);
        queue(*setup, Type::Status, Origin::Ui, "getStatus", log);
        answer(*setup, failedStatus("Au trecut 24 de ORE de la ultimul raport Z"));
        QCOMPARE(closure.size(), 1);
        QCOMPARE(closure.first().first().toString(), QStringLiteral("Au trecut 24 de ORE de la ultimul raport Z"));
        QCOMPARE(log.completed.size(), 1);

        auto saved = makePrinter(1);
        QSignalSpy savedClosure(saved.get(), &Printer::fiscalDayClosureRequired);
        queue(*saved, Type::Status, Origin::Background, "pollStatus", log);
        answer(*saved, failedStatus("24 hours since Z"));
        QCOMPARE(savedClosure.size(), 0);
        // The error shows after the first background failure, unlike the timeouts with code 4,
        // which stay hidden until the second.
        QVERIFY(saved->hasErrors());
    }

    // A reply without an error flag can still be too short. The old table must then stay in place,
    // the signal must report failure and the printer must become free again.
    void payMethodReads()
    {
        auto printer = makePrinter();
        QueueLog log;
        QOrvaneFiscalPrinter::PayMethods* before = printer->payMethods();
        QSignalSpy done(printer.get(), &Printer::payMethodsDone);
        // Has to be registered before the reply is handled. The test also fails if the warning
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("TQ_PAY. Incomplete payment method response"));
        queue(*printer, Type::PayMethods, Origin::Ui, "getPayMethods", log);
        FPCommunicationStatus s;
        s.info = QStringList{"1", "1", "0", "1", "2", "0", "0", "0", "0", "1"};
        answer(*printer, s);
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().first().toBool(), true);
        QCOMPARE(printer->payMethods(), before);
        QVERIFY(printer->errors().last().startsWith("Citirea metodelor de plată este incompletă."));
        QVERIFY(!printer->printerBusy());
    }

    // A failed reading keeps the existing table, while a successful one replaces the whole object,
    // so a pointer kept from before must not be used afterwards. The signal's argument is true on
    // failure.
    void vatReads()
    {
        auto printer = makePrinter();
        QueueLog log;
        QOrvaneFiscalPrinter::Vats* before = printer->vats();
        QSignalSpy done(printer.get(), &Printer::vatRatesDone);
        queue(*printer, Type::VatRates, Origin::Ui, "getVatRates", log);
        answer(*printer, failedStatus("Eroare"));
        QCOMPARE(printer->vats(), before);
        // Taking the signal out leaves the spy empty, so the second reading is judged by its own
        // signal.
        QCOMPARE(done.takeFirst().first().toBool(), true);

        // The worker without a driver builds no table: an empty one replaces the old.
        queue(*printer, Type::VatRates, Origin::Ui, "getVatRates", log);
        QTRY_COMPARE(printer->activeCommand(), QStringLiteral("getVatRates"));
        FPCommunicationStatus s;
        s.info = QStringList{"A", "19.00"};
        answer(*printer, s);
        QVERIFY(printer->vats() != before);
        QCOMPARE(printer->vats()->rowCount(), 0);
        QCOMPARE(done.takeFirst().first().toBool(), false);
    }

    // The operation type travels through the table as an int and is cast back when the operation
    // is queued.
    void reportsAndCashEndWithTheirResult_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("command");
        QTest::newRow("report") << int(Type::Report) << "printReport:2";
        QTest::newRow("interval") << int(Type::Report) << "printReportInterval:1";
        QTest::newRow("cash") << int(Type::Monetar) << "monetar";
        QTest::newRow("cancel") << int(Type::Maintenance) << "cancelReceipt";
        QTest::newRow("receipt text") << int(Type::Print) << "manualNonFiscalText";
    }
    // Each of these operations must finish in one answer, hand the Z number on to the caller and
    // leave the printer free. One that waited for a further step would fail the count of
    // completions.
    void reportsAndCashEndWithTheirResult()
    {
        QFETCH(int, type);
        QFETCH(QString, command);
        auto printer = makePrinter();
        QueueLog log;
        printer->enqueueOperation(Type(type), Origin::Ui, Priority::High, command, false, log.action(command),
                                  log.completion(command));
        QVERIFY(printer->printerBusy());
        FPCommunicationStatus s;
        s.zNumber = QStringLiteral("17");
        answer(*printer, s);
        QCOMPARE(log.completed.size(), 1);
        QCOMPARE(log.completed.first().zNumber, QStringLiteral("17"));
        QVERIFY(!printer->printerBusy());
        QVERIFY(!printer->getPrintingFiles());
    }

    // The result is announced by signal, with false for a failed test. The request for the extra
    // connection signal serves once: it is sent with this answer and the flag is cleared.
    void connectionTestAnnounces()
    {
        auto printer = makePrinter();
        QueueLog log;
        QSignalSpy finished(printer.get(), &Printer::manualConnectionTestFinished);
        QSignalSpy got(printer.get(), &Printer::gotConnectionResponse);
        queue(*printer, Type::Status, Origin::Ui, "testConnection", log);
        printer->setShouldEmitGotConnectionResponse(true);
        answer(*printer, failedStatus("x"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(got.size(), 1);
        QVERIFY(!printer->shouldEmitGotConnectionResponse());
    }

    // A result is matched by printer name and request id. Replacing the worker does not end the
    // operation: it stays active and can still be completed by the new worker.
    void staleResultsAreDropped()
    {
        auto printer = makePrinter();
        QueueLog log;
        QPointer<PrinterWorker> old = printer->fiscalPrinter();
        const int id = queue(*printer, Type::Status, Origin::Ui, "getStatus", log);
        QPointer<PrinterWorker> fresh = idleWorker();
        printer->setFiscalPrinter(fresh);
        // The old worker is not deleted inside the replacement call; the pointer turns null once
        // the event loop has run the deletion.
        QTRY_VERIFY(old.isNull());

        // The replaced worker's relay is gone; a result from another printer name or request is ignored.
        printer->onPrintDone(okStatus(), QStringLiteral("Alta casa"), id);
        // The pattern expects active id 1, the first request of a new printer, so queueing
        // anything earlier in this test would break it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("completion ignored: no matching active operation.*"
                                                              "receivedRequestId= 99 activeRequestId= 1"));
        printer->onPrintDone(okStatus(), printer->name(), 99);
        QVERIFY(log.completed.isEmpty());

        // The worker may number the request itself; results under that number count.
        emit fresh->operationStarted(5, 4242, printer->name());
        emit fresh->printDone(okStatus(), printer->name(), 4242);
        // The worker's signals reach the printer through the event loop, so the completion is
        // waited for.
        QTRY_COMPARE(log.completed.size(), 1);
    }

    // The answer is already on its way when the worker is replaced. It must be dropped, or it
    // would complete an operation that now belongs to the new worker.
    void replacedWorkerResultNeverArrives()
    {
        auto printer = makePrinter();
        QueueLog log;
        QPointer<PrinterWorker> old = printer->fiscalPrinter();
        const int id = queue(*printer, Type::Status, Origin::Ui, "getStatus", log);
        // The old worker answers while it is still alive, just before being replaced.
        emit old->printDone(okStatus(), printer->name(), id);
        printer->setFiscalPrinter(idleWorker());
        // Gives a late result time to arrive. Absence cannot be polled for, so the wait is fixed.
        QTest::qWait(30);
        QVERIFY(log.completed.isEmpty());
        QCOMPARE(printer->activeRequestId(), id);
    }

    // A Z inside an HTTP print is followed by a status reading whose failure does not undo the Z.
    void httpZStatusFailureKeepsZ()
    {
        auto printer = makePrinter();
        QueueLog log;
        printer->enqueueOperation(Type::Print, Origin::Http, Priority::High, "http", true, log.action("http"),
                                  log.completion("http"));
        // Puts the running print at its Z step without a driver, so the next answer is treated as
        // the result of the Z.
        printer->setActiveOperationCommand(QStringLiteral("Z"));
        FPCommunicationStatus z;
        z.zNumber = QStringLiteral("42");
        answer(*printer, z);
        // The operation goes on with a status reading and the caller hears nothing yet. The second
        // answer completes it, with the Z number kept from the first and the failure turned into a
        // warning.
        QCOMPARE(printer->activeCommand(), QStringLiteral("getStatus"));
        QVERIFY(log.completed.isEmpty());
        answer(*printer, failedStatus("Capac deschis"));
        QCOMPARE(log.completed.size(), 1);
        const FPCommunicationStatus& s = log.completed.first();
        QVERIFY(!s.hasErrors);
        QCOMPARE(s.zNumber, QStringLiteral("42"));
        QVERIFY(s.hasWarnings);
        QCOMPARE(s.warnings, QStringList{"Capac deschis"});
    }

    // Z, VD and CN go without the status reading; receipts and payloads that cannot be understood
    // get it. Case is ignored throughout, but a leading blank matters for the command: "vd" is
    // queued as "httpRecovery", while " VD" is queued as "http".
    void httpPreflightDecision_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("preflight");
        QTest::addColumn<QString>("command");
        QTest::newRow("z lower with blanks") << QByteArray(R"({"type":" z "})") << false << "http";
        QTest::newRow("vd lower") << QByteArray(R"({"type":"vd"})") << false << "httpRecovery";
        QTest::newRow("VD leading blank") << QByteArray(R"({"type":" VD"})") << false << "http";
        QTest::newRow("CN") << QByteArray(R"({"type":"CN"})") << false << "httpRecovery";
        QTest::newRow("BF") << QByteArray(R"({"type":"BF"})") << true << "beforeHttpPrintStatus";
        QTest::newRow("array") << QByteArray(R"([1])") << true << "beforeHttpPrintStatus";
        QTest::newRow("not json") << QByteArray("{") << true << "beforeHttpPrintStatus";
    }
    void httpPreflightDecision()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, preflight);
        QFETCH(QString, command);
        QCOMPARE(Printer::httpPayloadRequiresStatusPreflight(payload), preflight);
        auto printer = makePrinter();
        // Something active keeps the print waiting, so its command can be read.
        QueueLog log;
        printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "hold", false, log.action("hold"));
        QVERIFY(printer->enqueueHttpPrint(payload, [](const FPCommunicationStatus&) {}) > 0);
        // The active "hold" is not among the pending commands, so the list contains the HTTP print
        // alone.
        QCOMPARE(printer->pendingCommands(), QStringList{command});
    }

    // A refused request returns 0 and calls neither callback, so the HTTP side must answer its
    // client from the return value.
    void httpQueueFullAnswersZero()
    {
        auto printer = makePrinter();
        QueueLog log;
        printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "hold", false, log.action("hold"));
        // The active operation does not count towards the limit, so exactly MaxPendingOperations
        // more fill the queue and the next request is the first one refused.
        for (int i = 0; i < Printer::MaxPendingOperations; ++i)
            printer->enqueueOperation(Type::Report, Origin::Ui, Priority::Low, "x", false, log.action("x"));
        bool called = false;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("operation queue full"));
        QCOMPARE(printer->enqueueHttpStatus([&](const FPCommunicationStatus&) { called = true; },
                                            [&](int) { called = true; }),
                 0);
        QVERIFY(!called);
    }
};

// Runs with a core application and no display, which still provides the event loop that the waits
// need.
QTEST_GUILESS_MAIN(PrinterDispatchTest)
#include "tst_printerdispatch.moc"

#include "emulatedprinter.h"
#include "orderjournal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using QOrvaneFiscalPrinter::FPCommunicationStatus;

namespace {

constexpr int Wait = 20000;

} // namespace

class PrinterFilesTest : public QObject
{
    Q_OBJECT

    // An order printed while "Bonuri Emise" is missing: answered "ok" and held in its folder.
    static void printWithoutTheArchiveFolder(EmulatedPrinter& rig)
    {
        QVERIFY(QDir(rig.issued()).removeRecursively());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[TQ_FILE\\] Failed to archive processed file"));
        rig.drop(QStringLiteral("bon.json"), receiptOrder("Paine"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.printer->fileOnHold(), Wait);
        QCOMPARE(answerJson(rig.answer()).value("code").toString(), QStringLiteral("ok"));
    }

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // One JSON order dropped into the folder: read once after the quiet time, printed, answered in the
    // JSON layout and archived with its time stamp.
    void orderIsPrintedAnsweredAndArchived()
    {
        PrinterTimings t = fastTimings();
        t.quietTimeMs = 300;
        EmulatedPrinter rig(QStringLiteral("json"), t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        QVERIFY(rig.printer->answerFile().endsWith(QStringLiteral("/Casa D/Fisier Raspuns.json")));
        QSignalSpy started(rig.printer.get(), &Printer::startedPrinting);

        rig.drop(QStringLiteral("bon1.json"), receiptOrder(QStringLiteral("Paine")));
        QTRY_VERIFY_WITH_TIMEOUT(PrinterTestAccess::quietTimer(*rig.printer)->isActive(), Wait);
        QTRY_VERIFY_WITH_TIMEOUT(rig.entries(rig.newOrders()).isEmpty(), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);

        const QList<DatecsEmulatorReceipt> receipts = rig.emulator->receipts();
        QCOMPARE(receipts.size(), 1);
        QCOMPARE(rig.emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 1);
        QVERIFY(rig.emulator->executionCount(QStringLiteral("READ_STATUS")) >= 1);
        QCOMPARE(receipts.first().totalCents, 500);

        const QByteArray raw = rig.answer();
        QVERIFY(raw.endsWith("}\n"));
        QVERIFY(raw.contains("\n    \"code\": \"ok\""));
        const QJsonObject answer = answerJson(raw);
        QCOMPARE(answer.keys(), (QStringList{"code", "docNumber", "errors", "hasErrors", "hasInfo", "hasWarnings",
                                             "info", "operationId", "printerName", "receiptNumber", "requestId",
                                             "warnings", "zNumber"}));
        QCOMPARE(answer.value("printerName").toString(), QStringLiteral("Casa D"));
        QCOMPARE(answer.value("hasErrors").toBool(), false);
        QCOMPARE(answer.value("docNumber").toString(), QString::number(receipts.first().documentNumber));
        QCOMPARE(answer.value("requestId").toString(), QString());

        const QString archived = rig.entries(rig.issued()).first();
        QVERIFY2(QRegularExpression(QStringLiteral("^bon1_\\d{2}\\.\\d{2}\\.\\d{4}_\\d{6}_\\d{3}\\.json$"))
                     .match(archived)
                     .hasMatch(),
                 qPrintable(archived));
        QCOMPARE(rig.files->writes.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QCOMPARE(started.size(), 1);
        QVERIFY(!rig.printer->printerBusy());
    }

    // A burst is taken in modification-time order, then natural name order, status files first.
    void burstOrder()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        rig.printer->setAddDateTimeToMovedFiles(false);
        rig.printer->setIsEdited(true);
        const QDateTime base = QDateTime::currentDateTime().addSecs(-60);
        rig.drop(QStringLiteral("a.json"), receiptOrder("A"), base.addSecs(5));
        rig.drop(QStringLiteral("b.json"), receiptOrder("B"), base);
        rig.drop(QStringLiteral("file10.json"), receiptOrder("F10"), base.addSecs(10));
        rig.drop(QStringLiteral("file2.json"), receiptOrder("F2"), base.addSecs(10));
        rig.drop(QStringLiteral("!!!STATUS!!!casa.json"), "{}", base.addSecs(20));
        rig.printer->setIsEdited(false);

        QTRY_COMPARE_WITH_TIMEOUT(rig.files->moves.size(), 5, Wait);
        QCOMPARE(rig.files->moves, (QStringList{"!!!STATUS!!!casa.json", "b.json", "a.json", "file2.json",
                                                "file10.json"}));
        QCOMPARE(rig.emulator->receipts().size(), 4);
        QCOMPARE(rig.entries(rig.issued()).size(), 5);
    }

    // Links, folders and pipes in the folder are no orders.
    void plainFilesOnly()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        rig.printer->setIsEdited(true);
        const QString outside = rig.dir.filePath(QStringLiteral("outside.json"));
        QFile target(outside);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(receiptOrder("Link"));
        target.close();
        QVERIFY(QFile::link(outside, rig.newOrders() + QStringLiteral("/link.json")));
        QVERIFY(QFile::link(rig.dir.filePath("missing"), rig.newOrders() + QStringLiteral("/dead.json")));
        QVERIFY(QDir().mkdir(rig.newOrders() + QStringLiteral("/folder.json")));
        QCOMPARE(::mkfifo(QFile::encodeName(rig.newOrders() + QStringLiteral("/pipe.json")).constData(), 0600), 0);
        rig.drop(QStringLiteral("real.json"), receiptOrder("Real"));
        rig.printer->setIsEdited(false);

        QTRY_COMPARE_WITH_TIMEOUT(rig.files->moves, QStringList{"real.json"}, Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        // Another scan after the run changes nothing.
        rig.printer->onDirectoryChanged(rig.newOrders());
        QTest::qWait(300);
        QCOMPARE(rig.files->moves, QStringList{"real.json"});
        QCOMPARE(rig.emulator->receipts().size(), 1);
        QCOMPARE(rig.entries(rig.newOrders()), (QStringList{"dead.json", "link.json", "pipe.json"}));
    }

    // The link dies in the middle of a receipt: the outcome is uncertain, the file stays and holds the
    // folder; once the printer answers a clean status the file goes to "Bonuri Eronate" unsent.
    void deadLinkHoldsTheFolder()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        QString freshPort;
        QVERIFY(rig.dropOrderAndCutTheLinkAtTheSale(freshPort));
        QVERIFY(!freshPort.isEmpty());
        QCOMPARE(rig.entries(rig.newOrders()), QStringList{"bon.json"});
        QVERIFY(rig.printer->fileOnHold());

        // New orders wait while the folder is held.
        rig.drop(QStringLiteral("next.json"), receiptOrder("Apa"));
        QTest::qWait(300);
        QCOMPARE(rig.entries(rig.newOrders()), (QStringList{"bon.json", "next.json"}));

        // The cable is back and the open receipt was dealt with on the device.
        rig.restoreLink(freshPort);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(rig.poll() > 0);

        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.failed()).size(), 1, Wait);
        QVERIFY(rig.entries(rig.failed()).first().startsWith(QStringLiteral("bon_")));
        // The held order was not sent again; the next one was printed after the release.
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QCOMPARE(rig.emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 2);
        QCOMPARE(rig.files->moves, (QStringList{"bon.json", "next.json"}));
        QVERIFY(!rig.printer->fileOnHold());
    }

    // The link comes back after the cut with the receipt still open on the printer: a reading that says
    // so keeps the order held; once the cashier has cancelled that receipt on the printer, the next
    // reading sends the order to "Bonuri Eronate", unsent.
    void openReceiptKeepsTheOrderHeld()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        QString freshPort;
        QVERIFY(rig.dropOrderAndCutTheLinkAtTheSale(freshPort));
        QVERIFY(rig.printer->fileOnHold());
        QVERIFY(rig.emulator->state().fiscalReceiptOpen);

        rig.reconnect(freshPort);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        const int readings = rig.emulator->executionCount(QStringLiteral("READ_STATUS"));
        QVERIFY(rig.poll() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.emulator->executionCount(QStringLiteral("READ_STATUS")) > readings
                                     && !rig.printer->hasOperationActivity(),
                                 Wait);
        QVERIFY(rig.emulator->state().fiscalReceiptOpen);
        QVERIFY(rig.printer->fileOnHold());
        QCOMPARE(rig.entries(rig.newOrders()), QStringList{"bon.json"});
        QVERIFY(rig.entries(rig.failed()).isEmpty());

        rig.cancelOpenReceipt();
        QVERIFY(rig.poll() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.failed()).size(), 1, Wait);
        QVERIFY(rig.entries(rig.failed()).first().startsWith(QStringLiteral("bon_")));
        QVERIFY(rig.entries(rig.newOrders()).isEmpty());
        QVERIFY(!rig.printer->fileOnHold());
        QCOMPARE(rig.emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 1);
    }

    // The program was killed while this order was with the printer: at the next start it is held, not
    // sent again, and goes to "Bonuri Eronate" unsent once the printer answers cleanly. A normal order
    // leaves no mark behind.
    void orderWithThePrinterAtACrashIsNotSentAgain()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[TQ_FILE\\] Order was with the printer"));
        OrderJournal journal;
        rig.printer->setIsEdited(true);
        const QString path = rig.drop(QStringLiteral("bon.json"), receiptOrder("Lapte"));
        const OrderJournal::Identity identity = identityOf(path);
        QVERIFY(!identity.sha256.isEmpty());
        QVERIFY(journal.mark(path, identity));
        rig.printer->setIsEdited(false);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.entries(rig.failed()).isEmpty(), Wait);
        QCOMPARE(rig.emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 0);
        QVERIFY(answerJson(rig.answer()).value("hasErrors").toBool());

        // The status reading the hold asks for settles it without waiting for the heartbeat.
        rig.drop(QStringLiteral("next.json"), receiptOrder("Apa"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.failed()).size(), 1, Wait);
        QVERIFY(rig.entries(rig.failed()).first().startsWith(QStringLiteral("bon_")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QCOMPARE(rig.emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 1);
        QVERIFY(!journal.hasMark(rig.newOrders() + QStringLiteral("/bon.json")));
        QVERIFY(!journal.hasMark(rig.newOrders() + QStringLiteral("/next.json")));
    }

    // A printed order whose file cannot be moved is never sent again: the folder stays held, with the
    // error shown, until the move succeeds.
    void printedOrderIsNeverPrintedTwice()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        printWithoutTheArchiveFolder(rig);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(rig.printer->hasErrors());
        QVERIFY(rig.printer->errors().last().startsWith(QStringLiteral("Fisierul bon.json nu a putut fi mutat")));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);

        // Clean status readings retry the move only; the answer stays "ok".
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[TQ_FILE\\] Failed to archive processed file"));
        rig.poll();
        QTRY_COMPARE_WITH_TIMEOUT(rig.files->moves.size(), 2, Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(rig.printer->fileOnHold());
        QCOMPARE(rig.entries(rig.newOrders()), QStringList{"bon.json"});
        QCOMPARE(answerJson(rig.answer()).value("code").toString(), QStringLiteral("ok"));
        QVERIFY(rig.printer->hasErrors());

        QVERIFY(QDir().mkpath(rig.issued()));
        rig.poll();
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(!rig.printer->fileOnHold());
        QCOMPARE(rig.emulator->receipts().size(), 1);
        QCOMPARE(rig.emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 1);
        QCOMPARE(answerJson(rig.answer()).value("code").toString(), QStringLiteral("ok"));
        QVERIFY(rig.entries(rig.failed()).isEmpty());
    }

    // The program is started again while "Bonuri Emise" is still missing: the order it printed and could
    // not archive is not sent a second time.
    void printedOrderIsNotPrintedAgainAfterARestart()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        printWithoutTheArchiveFolder(rig);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QCOMPARE(rig.emulator->receipts().size(), 1);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[TQ_FILE\\] Order was with the printer"));
        rig.restartPrinter();
        QVERIFY(!QFileInfo::exists(rig.issued()));
        // Settled either way: set aside unsent, or printed again.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.entries(rig.failed()).isEmpty() || rig.emulator->receipts().size() > 1, Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QCOMPARE(rig.emulator->receipts().size(), 1);
        QCOMPARE(rig.emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 1);
        QCOMPARE(rig.entries(rig.newOrders()), QStringList());
    }

    // The billing program writes its next order over a held one before the hold is released: the held
    // order gets its answer and its archive holds it, the new order stays and is printed after it.
    void heldOrderReplacedBeforeItsRelease_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<int>("receiptsOpened");
        QTest::newRow("the program stopped while it printed") << "restart" << 1;
        QTest::newRow("the link died while it printed") << "link" << 2;
        QTest::newRow("its archive folder was missing") << "archive" << 2;
    }

    void heldOrderReplacedBeforeItsRelease()
    {
        QFETCH(QString, hold);
        QFETCH(int, receiptsOpened);
        PrinterTimings t = fastTimings();
        t.pollCooldownMs = 0;
        EmulatedPrinter rig(QStringLiteral("json"), t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        const QByteArray held = receiptOrder(QStringLiteral("Lapte"), QStringLiteral("7.00"));
        const QByteArray next = receiptOrder(QStringLiteral("Paine"), QStringLiteral("4.00"));
        QStringList answers;
        rig.files->afterWrite = [&](const QString& path, const QByteArray& content) {
            if (path == rig.printer->answerFile())
                answers.append(QString::fromUtf8(content));
        };
        QString freshPort;
        if (hold == QLatin1String("restart")) {
            // Until the new order is written, the printer does not answer the reading that would release
            // the held one.
            rig.emulator->setFault(QStringLiteral("READ_STATUS"), 0, QStringLiteral("device-error"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[TQ_FILE\\] Order was with the printer"));
            rig.printer->setIsEdited(true);
            const QString path = rig.drop(QStringLiteral("bon.json"), held);
            QVERIFY(OrderJournal().mark(path, identityOf(path)));
            rig.printer->setIsEdited(false);
        } else if (hold == QLatin1String("link")) {
            rig.cutLinkAt(QStringLiteral("REGISTER_SALE"), freshPort);
            rig.drop(QStringLiteral("bon.json"), held);
        } else {
            QVERIFY(QDir(rig.issued()).removeRecursively());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[TQ_FILE\\] Failed to archive processed file"));
            rig.drop(QStringLiteral("bon.json"), held);
        }
        // After a restart nothing is answered before the release; otherwise the answer is there.
        QTRY_VERIFY_WITH_TIMEOUT(rig.printer->fileOnHold() && (hold == QLatin1String("restart") || !answers.isEmpty()),
                                 40000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);

        // The billing program writes its next order under the same name.
        rig.writeInPlace(QStringLiteral("bon.json"), next);
        if (hold == QLatin1String("restart"))
            rig.emulator->clearFaults();
        else if (hold == QLatin1String("link"))
            rig.restoreLink(freshPort);
        else
            QVERIFY(QDir().mkpath(rig.issued()));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(rig.poll() > 0);

        QTRY_VERIFY_WITH_TIMEOUT(rig.entries(rig.newOrders()).isEmpty() && !rig.printer->hasOperationActivity(),
                                 Wait);
        QVERIFY(!rig.printer->fileOnHold());
        QCOMPARE(rig.emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), receiptsOpened);
        QCOMPARE(rig.emulator->receipts().last().totalCents, qint64(400));
        if (hold == QLatin1String("archive")) {
            QCOMPARE(rig.contents(rig.issued()), EmulatedPrinter::sortedBytes({held, next}));
        } else {
            QCOMPARE(rig.contents(rig.failed()), QList<QByteArray>{held});
            QCOMPARE(rig.contents(rig.issued()), QList<QByteArray>{next});
            QVERIFY2(answers.join('\n').contains(QStringLiteral("Rezultatul bonului este incert")),
                     qPrintable(answers.join('\n')));
        }
        QCOMPARE(answerJson(answers.last().toUtf8()).value("code").toString(), QStringLiteral("ok"));
    }

    // "Bonuri Noi" removed and made again, as a clean-up script or a share mounted again does: the
    // printer watches the new folder and prints what arrives there; while it is gone, it says so.
    void removedOrderFolderIsWatchedAgain()
    {
        PrinterTimings t = fastTimings();
        t.pollCooldownMs = 0;
        EmulatedPrinter rig(QStringLiteral("json"), t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        const auto folderMissing = [&] {
            return rig.printer->errors().join(QLatin1Char('\n')).contains(rig.newOrders());
        };
        // The watcher reports the removal and the folder is read once more; the new folder comes after.
        QVERIFY(QDir(rig.newOrders()).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(PrinterTestAccess::quietTimer(*rig.printer)->isActive(), Wait);
        QVERIFY(QDir().mkpath(rig.newOrders()));
        QTRY_VERIFY_WITH_TIMEOUT(!PrinterTestAccess::quietTimer(*rig.printer)->isActive(), Wait);
        rig.drop(QStringLiteral("bon1.json"), receiptOrder(QStringLiteral("Paine")));
        QVERIFY(rig.poll() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);

        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(QDir(rig.newOrders()).removeRecursively());
        QVERIFY(rig.poll() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(folderMissing(), Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(rig.poll() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(folderMissing());

        QVERIFY(QDir().mkpath(rig.newOrders()));
        rig.drop(QStringLiteral("bon2.json"), receiptOrder(QStringLiteral("Apa"), QStringLiteral("3.00")));
        QVERIFY(rig.poll() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 2, Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(!folderMissing());
        QCOMPARE(rig.emulator->receipts().size(), 2);
    }

    // A folder that never stops changing (a lock file made and removed every 200 ms) is still read.
    void folderThatKeepsChangingIsStillRead()
    {
        PrinterTimings t = fastTimings();
        t.quietTimeMs = 500;
        EmulatedPrinter rig(QStringLiteral("json"), t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        const QString lock = rig.newOrders() + QStringLiteral("/casa.lck");
        QTimer churn;
        churn.setInterval(200);
        QObject::connect(&churn, &QTimer::timeout, [&] {
            QFile file(lock);
            if (file.exists())
                file.remove();
            else if (file.open(QIODevice::WriteOnly))
                file.close();
        });
        churn.start();
        rig.drop(QStringLiteral("bon.json"), receiptOrder(QStringLiteral("Paine")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QVERIFY(churn.isActive());
        churn.stop();
        QCOMPARE(rig.emulator->receipts().size(), 1);
    }

    // A file name that is not UTF-8 cannot be opened under the name the folder listing gives: the
    // cashier is told which file it is, and the other orders go on.
    void orderWithANameThatIsNotUtf8IsShown()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        const QByteArray raw = QFile::encodeName(rig.newOrders()) + "/bon\xE2.json";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        // The temporary folder cannot remove what it cannot name.
        const auto unlink = qScopeGuard([&] { ::unlink(raw.constData()); });
        const QByteArray order = receiptOrder(QStringLiteral("Paine"));
        QCOMPARE(::write(fd, order.constData(), order.size()), ssize_t(order.size()));
        ::close(fd);
        rig.drop(QStringLiteral("next.json"), receiptOrder(QStringLiteral("Apa"), QStringLiteral("3.00")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QTRY_VERIFY_WITH_TIMEOUT(rig.printer->warnings().join(QLatin1Char('\n')).contains(QStringLiteral("bonâ.json")),
                                 Wait);
        QCOMPARE(rig.emulator->receipts().size(), 1);
    }

    // An answer that cannot be written leaves the order unarchived and the folder held; nothing is
    // printed again, and the answer is written once it can be.
    void unwritableAnswerHoldsTheOrder()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        QVERIFY(QDir().mkpath(rig.printer->answerFile()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[TQ_FILE\\] Failed to write answer file"));
        rig.drop(QStringLiteral("bon.json"), receiptOrder("Paine"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.printer->fileOnHold(), Wait);
        QCOMPARE(rig.entries(rig.newOrders()), QStringList{"bon.json"});
        QVERIFY(rig.files->moves.isEmpty());
        QVERIFY(rig.printer->errors().last().startsWith(QStringLiteral("Raspunsul pentru fisierul bon.json nu a "
                                                                       "putut fi scris")));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);

        QVERIFY(QDir(rig.printer->answerFile()).removeRecursively());
        rig.poll();
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QCOMPARE(answerJson(rig.answer()).value("code").toString(), QStringLiteral("ok"));
        QCOMPARE(rig.emulator->receipts().size(), 1);
    }

    // A status file of a printer that does not answer stays for later, but is not asked again at
    // every folder change.
    void offlineStatusFileIsNotHammered()
    {
        PrinterTimings t = fastTimings();
        t.statusFileRetryMs = 600000;
        EmulatedPrinter rig(QStringLiteral("json"), t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        rig.connectWorker(QStringLiteral("/nonexistent/ttyCasa"));
        rig.drop(QStringLiteral("!!!status!!!.json"), "{}");
        QTRY_COMPARE_WITH_TIMEOUT(rig.files->writes.size(), 1, Wait);
        QCOMPARE(answerJson(rig.answer()).value("hasErrors").toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(!rig.printer->fileOnHold());
        for (int i = 0; i < 3; ++i) {
            rig.printer->onDirectoryChanged(rig.newOrders());
            QTest::qWait(150);
        }
        QCOMPARE(rig.files->writes.size(), 1);
        QCOMPARE(rig.entries(rig.newOrders()), QStringList{"!!!status!!!.json"});
    }

    void httpPrintReachesTheDevice()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        QList<FPCommunicationStatus> results;
        int accepted = 0;
        const int id = rig.printer->enqueueHttpPrint(
            receiptOrder("Cafea", "7.50"), [&](const FPCommunicationStatus& s) { results.append(s); },
            [&](int n) { accepted = n; });
        QCOMPARE(accepted, id);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, Wait);
        QVERIFY2(!results.first().hasErrors, qPrintable(results.first().errors.join('|')));
        QCOMPARE(results.first().docNumber, QString::number(rig.emulator->receipts().first().documentNumber));
        QCOMPARE(rig.emulator->receipts().first().totalCents, 750);

        // Validation errors of the order come back as the result.
        rig.printer->enqueueHttpPrint(R"({"type":"BF","commands":[]})",
                                      [&](const FPCommunicationStatus& s) { results.append(s); });
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, Wait);
        QCOMPARE(results.last().errors, QStringList{"Proprietatea \"commands\" nu poate fi goala"});
        QCOMPARE(int(results.last().error), 8);
    }

    // A daily report over HTTP whose following status reading fails still reports the printed Z.
    void httpZReportStandsWhenStatusFails()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        QObject::connect(rig.emulator, &DatecsEmulator::requestReceived, rig.printer.get(),
                         [&](const QString& command, int, int) {
                             if (command == QLatin1String("DAILY_REPORT"))
                                 rig.emulator->setFault(QStringLiteral("READ_STATUS"), 0, QStringLiteral("device-error"));
                         });
        QList<FPCommunicationStatus> results;
        rig.printer->enqueueHttpPrint(R"({"type":"Z"})", [&](const FPCommunicationStatus& s) { results.append(s); });
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, Wait);
        QCOMPARE(rig.emulator->executionCount(QStringLiteral("DAILY_REPORT")), 1);
        QVERIFY2(!results.first().hasErrors, qPrintable(results.first().errors.join('|')));
        QVERIFY(results.first().hasWarnings);
        QVERIFY(!results.first().warnings.isEmpty());
    }
};

QTEST_GUILESS_MAIN(PrinterFilesTest)
#include "tst_printerfiles.moc"

#include "emulatedprinter.h"
#include "enums.h"
#include "fiscalprinter.h"
#include "markingtranslator.h"
#include "orderjournal.h"
#include "receiptoutcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>

using QOrvaneFiscalPrinter::FPCommunicationStatus;
using QOrvaneFiscalPrinter::ReceiptOutcome;

namespace {

constexpr int Wait = 30000;

QStringList texts(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& entry : value.toArray())
        out.append(entry.toString());
    return out;
}

// Everything the device was asked to print on a receipt, one command per line.
QString printedLines(const DatecsEmulatorReceipt& receipt)
{
    QStringList lines;
    for (const DatecsEmulatorReceiptLine& line : receipt.lines)
        lines.append(line.command + QLatin1Char(' ') + line.fields.join(QLatin1Char('|')));
    return lines.join(QLatin1Char('\n'));
}

// An order for a printer on a serial port that does not exist, answered with the failure and settled.
void orderToMissingPort(EmulatedPrinter& rig)
{
    QVERIFY2(rig.ok(), qPrintable(rig.error));
    rig.connectWorker(QStringLiteral("/nonexistent/ttyCasa"));
    rig.drop(QStringLiteral("bon.json"), receiptOrder("Paine"));
    QTRY_VERIFY_WITH_TIMEOUT(answerJson(rig.answer()).value("hasErrors").toBool(), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
}

} // namespace

// Order files the way billing programs write them: in place and slowly, under one reused name, in the
// code page of their time, and taken away again while they print.
class BillingWritesTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The order file is created in the folder and written in two bursts; the pause is longer than the
    // quiet time. It is printed once, whole.
    void orderWrittenInPlaceIsPrintedWhole_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("two bursts 1.5 s apart")
            << QByteArray("BF;1;1;1\r\nP;Paine;1;9.00;1;0;0;1\r\n")
            << QByteArray("P;Lapte;1;55.00;1;0;0;1\r\nMP;1;64.00\r\n") << 1500;
        QTest::newRow("cut in the middle of a line") << QByteArray("BF;1;1;1\r\nP;Paine;1;9.00;1;0;0;1\r\nP;Lap")
                                                     << QByteArray("te;1;55.00;1;0;0;1\r\nMP;1;64.00\r\n") << 800;
    }

    void orderWrittenInPlaceIsPrintedWhole()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, rest);
        QFETCH(int, pauseMs);
        PrinterTimings t = fastTimings();
        t.quietTimeMs = 500;
        EmulatedPrinter rig(QStringLiteral("tallomer"), t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        // The part read first would be completed with the implicit method and sold as it is.
        rig.printer->setUseImplicitPaymentMethod(true);

        QFile order(rig.newOrders() + QStringLiteral("/bon.bon"));
        QVERIFY(order.open(QIODevice::WriteOnly));
        QCOMPARE(order.write(first), first.size());
        QVERIFY(order.flush());
        QTest::qWait(pauseMs);
        QCOMPARE(order.write(rest), rest.size());
        order.close();

        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size() + rig.entries(rig.failed()).size(), 1, Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        const QList<DatecsEmulatorReceipt> receipts = rig.emulator->receipts();
        QCOMPARE(receipts.size(), 1);
        QVERIFY2(receipts.first().totalCents == 6400, qPrintable(printedLines(receipts.first())));
        QCOMPARE(receipts.first().paidCents, qint64(6400));
        QCOMPARE(rig.entries(rig.issued()).size(), 1);
        QVERIFY2(rig.answer().startsWith("OK;"), rig.answer().constData());
        QCOMPARE(rig.emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 1);
    }

    // The cashier or the billing program takes the order file away while its receipt prints: the receipt
    // is answered, and the orders behind it still print.
    void orderDeletedWhileItPrintsDoesNotStallTheFolder()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        rig.printer->setIsEdited(true);
        const QDateTime base = QDateTime::currentDateTime().addSecs(-30);
        const QString first = rig.drop(QStringLiteral("bon.json"), receiptOrder("Paine"), base);
        rig.drop(QStringLiteral("next.json"), receiptOrder("Apa", "3.00"), base.addSecs(1));
        QObject::connect(
            rig.emulator, &DatecsEmulator::requestReceived, rig.emulator,
            [first](const QString& command, int, int) {
                if (command == QLatin1String("REGISTER_SALE"))
                    QFile::remove(first);
            },
            Qt::DirectConnection);
        rig.printer->setIsEdited(false);

        QTRY_COMPARE_WITH_TIMEOUT(rig.emulator->receipts().size(), 2, Wait);
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QVERIFY(rig.entries(rig.issued()).first().startsWith(QStringLiteral("next")));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(!rig.printer->fileOnHold());
        QCOMPARE(rig.emulator->receipts().last().totalCents, qint64(300));
        QCOMPARE(answerJson(rig.answer()).value("code").toString(), QStringLiteral("ok"));
        QVERIFY(rig.entries(rig.newOrders()).isEmpty());
        QVERIFY(!OrderJournal().hasMark(first));
    }

    // The program died while an earlier order under the same name was with the printer; the file now
    // in the folder is a new order and prints. The order that was with the printer is still held.
    void newOrderUnderAReusedNamePrintsAfterARestart()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        const QString path = rig.newOrders() + QStringLiteral("/bon.json");
        const QByteArray earlier = receiptOrder("Lapte");
        OrderJournal journal;
        QVERIFY(journal.mark(path, OrderJournal::Identity::of(
                                       earlier, QDateTime::currentDateTime().addSecs(-600).toMSecsSinceEpoch())));
        rig.drop(QStringLiteral("bon.json"), receiptOrder("Paine", "4.00"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QCOMPARE(rig.emulator->receipts().size(), 1);
        QCOMPARE(rig.emulator->receipts().first().totalCents, qint64(400));
        QVERIFY(rig.entries(rig.failed()).isEmpty());
        QCOMPARE(answerJson(rig.answer()).value("code").toString(), QStringLiteral("ok"));
        QVERIFY(!journal.hasMark(path));

        // The same name again, now the very order that was with the printer when the program died.
        rig.printer->setIsEdited(true);
        rig.drop(QStringLiteral("bon.json"), earlier);
        QVERIFY(journal.mark(path, identityOf(path)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[TQ_FILE\\] Order was with the printer"));
        rig.printer->setIsEdited(false);
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.failed()).size(), 1, Wait);
        QCOMPARE(rig.emulator->receipts().size(), 1);
        QVERIFY(!journal.hasMark(path));
    }

    // Romanian billing programs of the Windows era write their files in Windows-1250.
    void orderTextReachesThePrinterWithItsDiacritics_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::newRow("windows-1250") << QByteArray("BF;1;1;1\r\nP;P\xE2ine;1;5.00;1;0;0;1\r\n"
                                                    "P;Br\xE2nz\xE3 \xBA\xFE;1;5.00;1;0;0;1\r\nMP;0;10\r\n");
        QTest::newRow("utf-8") << QStringLiteral("BF;1;1;1\r\nP;Pâine;1;5.00;1;0;0;1\r\n"
                                                 "P;Brânză șț;1;5.00;1;0;0;1\r\nMP;0;10\r\n")
                                      .toUtf8();
        QTest::newRow("utf-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("BF;1;1;1\r\nP;Pâine;1;5.00;1;0;0;1\r\n"
                                                           "P;Brânză şţ;1;5.00;1;0;0;1\r\nMP;0;10\r\n")
                                                .toUtf8();
    }

    void orderTextReachesThePrinterWithItsDiacritics()
    {
        QFETCH(QByteArray, order);
        EmulatedPrinter rig(QStringLiteral("tallomer"));
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        rig.drop(QStringLiteral("bon.bon"), order);
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QCOMPARE(rig.emulator->receipts().size(), 1);
        const QString printed = printedLines(rig.emulator->receipts().first());
        QVERIFY2(printed.contains(QStringLiteral("Pâine")), qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("Brânză")), qPrintable(printed));
        QVERIFY2(!printed.contains(QChar(0xFFFD)), qPrintable(printed));
    }

    // A fiscal receipt that outlives the operation deadline may have been opened: its answer says so.
    // Other runs cannot leave a fiscal receipt open and carry no such doubt. Either way the order is held.
    void deadlineAnswerCarriesTheUncertainWarningOfAFiscalReceiptOnly_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("uncertain");
        QTest::newRow("fiscal receipt") << receiptOrder("Lapte") << QStringLiteral("REGISTER_SALE") << true;
        QTest::newRow("X report") << QByteArray(R"({"type":"X"})") << QStringLiteral("DAILY_REPORT") << false;
        QTest::newRow("cash in") << QByteArray(R"({"type":"ADD","value":100,"description":"Fond"})")
                                 << QStringLiteral("CASH_IN_OUT") << false;
        QTest::newRow("non-fiscal receipt")
            << QByteArray(R"({"type":"BN","printHeader":true,"printFooter":true,"commands":[{"type":"TN","value":"Voucher"}]})")
            << QStringLiteral("OPEN_NONFISCAL_RECEIPT") << false;
    }

    void deadlineAnswerCarriesTheUncertainWarningOfAFiscalReceiptOnly()
    {
        QFETCH(QByteArray, order);
        QFETCH(QString, command);
        QFETCH(bool, uncertain);
        PrinterTimings t = fastTimings();
        t.operationDeadlineMs = 3000;
        EmulatedPrinter rig(QStringLiteral("json"), t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        // The device says it is busy for longer than the deadline.
        rig.emulator->setFault(command, 0, EmulatorFault{QStringLiteral("syn"), {{QStringLiteral("durationMs"), 8000}}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("state=deadline-expired"));
        rig.drop(QStringLiteral("bon.json"), order);
        QTRY_VERIFY_WITH_TIMEOUT(answerJson(rig.answer()).value("hasErrors").toBool(), Wait);
        const QJsonObject answer = answerJson(rig.answer());
        QVERIFY2(texts(answer.value("errors")).join(' ').contains(QStringLiteral("a depasit timpul maxim")),
                 rig.answer().constData());
        QVERIFY2(texts(answer.value("warnings")).contains(ReceiptOutcome::uncertainWarning()) == uncertain,
                 rig.answer().constData());
        QCOMPARE(answer.value("hasWarnings").toBool(), uncertain);
        QCOMPARE(rig.entries(rig.newOrders()), QStringList{"bon.json"});
        QVERIFY(rig.printer->fileOnHold());
        QCOMPARE(rig.printer->warnings().contains(ReceiptOutcome::uncertainWarning()), uncertain);
    }

    // A deadline of a status reading opened no receipt: no warning.
    void deadlineAnswerOfAStatusFileHasNoUncertainWarning()
    {
        PrinterTimings t = fastTimings();
        t.operationDeadlineMs = 1500;
        EmulatedPrinter rig(QStringLiteral("json"), t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        rig.emulator->setFault(QStringLiteral("READ_STATUS"), 0,
                               EmulatorFault{QStringLiteral("syn"), {{QStringLiteral("durationMs"), 6000}}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("state=deadline-expired"));
        rig.drop(QStringLiteral("!!!status!!!.json"), "{}");
        QTRY_VERIFY_WITH_TIMEOUT(answerJson(rig.answer()).value("hasErrors").toBool(), Wait);
        const QJsonObject answer = answerJson(rig.answer());
        QVERIFY2(texts(answer.value("errors")).join(' ').contains(QStringLiteral("a depasit timpul maxim")),
                 rig.answer().constData());
        QVERIFY2(!texts(answer.value("warnings")).contains(ReceiptOutcome::uncertainWarning()),
                 rig.answer().constData());
    }

    // The link is cut after the receipt was opened: the uncertain warning stays on the status page through
    // a failed X report while the printer stays away, and through a status reading cut off when the
    // connection is closed under it; it goes only once a status reading answers.
    void uncertainWarningStaysUntilTheStatusAnswers_data()
    {
        QTest::addColumn<bool>("readingCutOff");
        QTest::newRow("X report on the cut link") << false;
        QTest::newRow("status reading cut off by CloseConnection") << true;
    }

    void uncertainWarningStaysUntilTheStatusAnswers()
    {
        QFETCH(bool, readingCutOff);
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        QString freshPort;
        QVERIFY(rig.dropOrderAndCutTheLinkAtTheSale(freshPort));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY2(rig.printer->warnings().contains(ReceiptOutcome::uncertainWarning()),
                 qPrintable(rig.printer->warnings().join('|')));

        QList<FPCommunicationStatus> failed;
        if (readingCutOff) {
            // The printer is back but does not answer the reading; the connection is closed while it waits.
            rig.reconnect(freshPort);
            rig.emulator->setFault(QStringLiteral("READ_STATUS"), 0, EmulatorFault{QStringLiteral("silence"), {}});
            QSignalSpy asked(rig.emulator, &DatecsEmulator::requestReceived);
            QVERIFY(rig.printer->enqueueHttpStatus([&](const FPCommunicationStatus& s) { failed.append(s); }) > 0);
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(asked.cbegin(), asked.cend(),
                                                 [](const QList<QVariant>& request) {
                                                     return request.first().toString() == QLatin1String("READ_STATUS");
                                                 }),
                                     Wait);
            rig.printer->fiscalPrinter()->CloseConnection();
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, Wait);
            QCOMPARE(int(failed.first().error), int(QOrvaneFiscalPrinter::FPCommunicationError::Cancelled));
        } else {
            QVERIFY(rig.xReport([&](const FPCommunicationStatus& s) { failed.append(s); }) > 0);
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, Wait);
        }
        QVERIFY(failed.first().hasErrors);
        QCOMPARE(rig.printer->errors(), failed.first().errors);
        QVERIFY2(rig.printer->warnings().contains(ReceiptOutcome::uncertainWarning()),
                 qPrintable(rig.printer->warnings().join('|')));
        QVERIFY(rig.printer->hasWarnings());

        rig.restoreLink(freshPort);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(rig.poll() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->warnings().contains(ReceiptOutcome::uncertainWarning()), Wait);
        QVERIFY(!rig.printer->hasErrors() || rig.printer->errors() != failed.first().errors);
    }

    // A billing program writes every order under one name, and the next one the moment the answer
    // changes: each order is printed once and answered, and each archive holds the order printed.
    void fixedNameWriterWritesTheNextOrderAtTheAnswer_data()
    {
        QTest::addColumn<bool>("renamedIn");
        QTest::newRow("written in place") << false;
        QTest::newRow("renamed over the name") << true;
    }

    void fixedNameWriterWritesTheNextOrderAtTheAnswer()
    {
        QFETCH(bool, renamedIn);
        constexpr int Orders = 15;
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        QList<QByteArray> orders;
        for (int i = 0; i < Orders; ++i)
            orders.append(receiptOrder(QStringLiteral("Produs %1").arg(i), QStringLiteral("%1.00").arg(i + 1)));
        const auto write = [&](const QByteArray& order) {
            renamedIn ? rig.renameOver(QStringLiteral("bon.json"), order)
                      : rig.writeInPlace(QStringLiteral("bon.json"), order);
        };
        QList<QByteArray> answers;
        rig.files->afterWrite = [&](const QString& path, const QByteArray& content) {
            if (path != rig.printer->answerFile())
                return;
            answers.append(content);
            if (answers.size() < Orders)
                write(orders.at(answers.size()));
        };
        write(orders.first());

        // Either every order is answered, or the chain broke: nothing left to print and nothing running.
        QTRY_VERIFY_WITH_TIMEOUT(answers.size() == Orders || (rig.entries(rig.newOrders()).isEmpty() &&
                                                               !rig.printer->hasOperationActivity()),
                                 Wait * 2);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        const QList<DatecsEmulatorReceipt> receipts = rig.emulator->receipts();
        QCOMPARE(receipts.size(), Orders);
        for (int i = 0; i < Orders; ++i)
            QCOMPARE(receipts.at(i).totalCents, qint64(100 * (i + 1)));
        QCOMPARE(answers.size(), Orders);
        for (const QByteArray& answer : answers)
            QCOMPARE(answerJson(answer).value("code").toString(), QStringLiteral("ok"));
        QCOMPARE(rig.contents(rig.issued()), EmulatedPrinter::sortedBytes(orders));
        QVERIFY(rig.entries(rig.newOrders()).isEmpty());
        QVERIFY(rig.entries(rig.failed()).isEmpty());
    }

    // The next order is renamed over the one still printing: both print, each once, and each archive
    // holds the order printed.
    void orderRenamedOverOneStillPrintingIsPrintedNext()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        const QByteArray first = receiptOrder(QStringLiteral("Paine"), QStringLiteral("4.00"));
        const QByteArray second = receiptOrder(QStringLiteral("Lapte"), QStringLiteral("7.00"));
        std::atomic<bool> replaced{false};
        QObject::connect(
            rig.emulator, &DatecsEmulator::requestReceived, rig.emulator,
            [&](const QString& command, int, int) {
                if (command == QLatin1String("REGISTER_SALE") && !replaced.exchange(true))
                    rig.renameOver(QStringLiteral("bon.json"), second);
            },
            Qt::DirectConnection);
        rig.drop(QStringLiteral("bon.json"), first);

        QTRY_VERIFY_WITH_TIMEOUT(rig.emulator->receipts().size() == 2 ||
                                     (replaced && rig.entries(rig.newOrders()).isEmpty() &&
                                      !rig.printer->hasOperationActivity()),
                                 Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        const QList<DatecsEmulatorReceipt> receipts = rig.emulator->receipts();
        QCOMPARE(receipts.size(), 2);
        QCOMPARE(receipts.at(0).totalCents, qint64(400));
        QCOMPARE(receipts.at(1).totalCents, qint64(700));
        QCOMPARE(rig.contents(rig.issued()), EmulatedPrinter::sortedBytes({first, second}));
        QVERIFY(rig.entries(rig.newOrders()).isEmpty());
        QCOMPARE(answerJson(rig.answer()).value("code").toString(), QStringLiteral("ok"));
    }

    // A status poll is still running when the next order arrives under the name of the last one: that
    // order is answered once, after its receipt, and nothing goes to the archive unprinted.
    void orderArrivingWhileAPollRunsIsAnsweredOnce()
    {
        PrinterTimings t = fastTimings();
        t.pollCooldownMs = 0;
        EmulatedPrinter rig(QStringLiteral("json"), t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        QList<int> receiptsAtAnswer;
        rig.files->afterWrite = [&](const QString& path, const QByteArray&) {
            if (path == rig.printer->answerFile())
                receiptsAtAnswer.append(rig.emulator->receipts().size());
        };
        const QByteArray first = receiptOrder(QStringLiteral("Paine"), QStringLiteral("4.00"));
        const QByteArray second = receiptOrder(QStringLiteral("Lapte"), QStringLiteral("7.00"));
        rig.drop(QStringLiteral("bon.json"), first);
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);

        // The device takes its time over the poll's status reading.
        const int readings = rig.emulator->receivedCount(QStringLiteral("READ_STATUS"));
        rig.emulator->setFault(QStringLiteral("READ_STATUS"), 0,
                               EmulatorFault{QStringLiteral("syn"), {{QStringLiteral("durationMs"), 3000}}});
        QVERIFY(rig.poll() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.emulator->receivedCount(QStringLiteral("READ_STATUS")) > readings, Wait);
        rig.emulator->clearFaults();
        rig.drop(QStringLiteral("bon.json"), second);
        QTRY_COMPARE_WITH_TIMEOUT(rig.printer->pendingOperationCount(), 1, Wait);
        QVERIFY(rig.printer->statusRequestBusy());

        QTRY_COMPARE_WITH_TIMEOUT(rig.emulator->receipts().size(), 2, Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QCOMPARE(receiptsAtAnswer, (QList<int>{1, 2}));
        QCOMPARE(rig.contents(rig.issued()), EmulatedPrinter::sortedBytes({first, second}));
    }

    // The printer does not answer: the order stays, and its answer says so, in the layout of its
    // format; it prints once the printer is back.
    void orderForAnUnreachablePrinterStaysAndSaysSo_data()
    {
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<QByteArray>("order");
        QTest::newRow("json") << QStringLiteral("json") << receiptOrder(QStringLiteral("Paine"));
        QTest::newRow("text") << QStringLiteral("tallomer") << QByteArray("BF;1;1;1\r\nP;Paine;1;5.00;1;0;0;1\r\nMP;0;5\r\n");
    }

    void orderForAnUnreachablePrinterStaysAndSaysSo()
    {
        QFETCH(QString, fileType);
        QFETCH(QByteArray, order);
        PrinterTimings t = fastTimings();
        t.pollCooldownMs = 0;
        EmulatedPrinter rig(fileType, t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        const QString name = fileType == QLatin1String("json") ? QStringLiteral("bon.json") : QStringLiteral("bon.bon");
        const QString stays = QStringLiteral("Imprimanta nu raspunde. Fisierul ramane in Bonuri Noi si va fi tiparit "
                                             "cand imprimanta revine.");
        rig.connectWorker(QStringLiteral("/nonexistent/ttyCasa"));
        rig.drop(name, order);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.answer().isEmpty(), Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        const QByteArray answer = rig.answer();
        if (fileType == QLatin1String("json")) {
            const QJsonObject json = answerJson(answer);
            QCOMPARE(json.value("code").toString(), QStringLiteral("printer-error"));
            QVERIFY(json.value("hasErrors").toBool());
            QVERIFY2(texts(json.value("errors")).contains(stays), answer.constData());
        } else {
            QVERIFY2(answer.startsWith((name + QStringLiteral(";ERR;")).toUtf8()), answer.constData());
            QVERIFY2(answer.endsWith(QByteArray(";") + stays.toUtf8()), answer.constData());
        }
        QCOMPARE(rig.entries(rig.newOrders()), QStringList{name});
        QVERIFY(rig.emulator->receipts().isEmpty());

        rig.connectWorker(rig.slavePath);
        QVERIFY(rig.poll() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QCOMPARE(rig.emulator->receipts().size(), 1);
        QVERIFY2(fileType == QLatin1String("json") ? answerJson(rig.answer()).value("code").toString() == "ok"
                                                   : rig.answer().startsWith("OK;"),
                 rig.answer().constData());
    }

    // A program that keeps its order file open is waited for however long it takes: nothing of the file
    // prints before it is closed, and past the limit the cashier is told which file waits.
    void orderFileHeldOpenIsNeverPrintedUnfinished_data()
    {
        QTest::addColumn<int>("writtenFirst");
        QTest::newRow("part of it written") << 34;
        QTest::newRow("nothing written yet") << 0;
    }

    void orderFileHeldOpenIsNeverPrintedUnfinished()
    {
        QFETCH(int, writtenFirst);
        const QByteArray whole = "BF;1;1;1\r\nP;Paine;1;9.00;1;0;0;1\r\nP;Lapte;1;55.00;1;0;0;1\r\nMP;1;64.00\r\n";
        const QByteArray first = whole.left(writtenFirst);
        const QByteArray rest = whole.mid(writtenFirst);
        PrinterTimings t = fastTimings();
        t.quietTimeMs = 200;
        t.openWriterWaitMs = 1000;
        EmulatedPrinter rig(QStringLiteral("tallomer"), t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        rig.printer->setUseImplicitPaymentMethod(true);
        const auto warned = [&] {
            return rig.printer->warnings().join(QLatin1Char('\n')).contains(QStringLiteral("bon.bon"));
        };

        QFile order(rig.newOrders() + QStringLiteral("/bon.bon"));
        QVERIFY(order.open(QIODevice::WriteOnly));
        QCOMPARE(order.write(first), first.size());
        QVERIFY(order.flush());
        QTRY_VERIFY_WITH_TIMEOUT(warned() || !rig.files->writes.isEmpty(), Wait);
        QVERIFY2(rig.files->writes.isEmpty(), rig.answer().constData());
        QVERIFY(rig.emulator->receipts().isEmpty());
        QCOMPARE(rig.entries(rig.newOrders()), QStringList{"bon.bon"});

        QCOMPARE(order.write(rest), rest.size());
        order.close();
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QCOMPARE(rig.emulator->receipts().size(), 1);
        QCOMPARE(rig.emulator->receipts().first().totalCents, qint64(6400));
        QVERIFY2(rig.answer().startsWith("OK;"), rig.answer().constData());
        QVERIFY(!warned());
    }

    // The in-flight mark must survive a power cut during the receipt: it is on the disk before the
    // device gets the first command of the order.
    void inFlightMarkIsOnDiskBeforeTheOrderGoesOut()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        std::atomic<int> syncsAtOpen{-1};
        QObject::connect(
            rig.emulator, &DatecsEmulator::requestReceived, rig.emulator,
            [&](const QString& command, int, int) {
                if (command == QLatin1String("OPEN_FISCAL_RECEIPT") && syncsAtOpen < 0)
                    syncsAtOpen = rig.files->syncs.load();
            },
            Qt::DirectConnection);
        rig.drop(QStringLiteral("bon.json"), receiptOrder(QStringLiteral("Paine")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.entries(rig.issued()).size(), 1, Wait);
        QVERIFY2(syncsAtOpen >= 1, qPrintable(QString::number(syncsAtOpen)));
    }

    // Under another language the status page shows the printer's hints translated, while the answer the
    // billing program reads keeps them in Romanian.
    void hintsAreTranslatedOnScreenOnly()
    {
        MarkingTranslator translator("Printer");
        QCoreApplication::installTranslator(&translator);
        const auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        EmulatedPrinter rig;
        orderToMissingPort(rig);
        if (QTest::currentTestFailed())
            return;
        const QString hint = QStringLiteral("Verificați dacă imprimanta este pornită și nu afișează alte erori.");
        const QString settings = QStringLiteral("Setări curente: port , 115200 baud.");
        const QStringList answered = texts(answerJson(rig.answer()).value("info"));
        QVERIFY2(answered.contains(hint) && answered.contains(settings), qPrintable(answered.join('|')));
        QVERIFY(!answered.join('|').contains(QStringLiteral("EN ")));
        const QStringList shown = rig.printer->infos();
        QVERIFY2(shown.contains(QStringLiteral("EN ") + hint), qPrintable(shown.join('|')));
        QVERIFY2(shown.contains(QStringLiteral("EN ") + settings), qPrintable(shown.join('|')));
        QVERIFY(!shown.contains(hint));
    }

    // The driver library's texts, too, are shown translated, details and all, while the answer keeps them
    // in Romanian: here the error of a serial port that does not exist, which names the port.
    void driverTextsAreTranslatedOnScreenOnly()
    {
        MarkingTranslator translator("FPCommunicationStatus");
        QCoreApplication::installTranslator(&translator);
        const auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        EmulatedPrinter rig;
        orderToMissingPort(rig);
        if (QTest::currentTestFailed())
            return;
        const QString opening = QStringLiteral("Eroare la deschiderea portului serial /nonexistent/ttyCasa: ");
        const QStringList answered = texts(answerJson(rig.answer()).value("errors"));
        // The order never reached the printer and stays queued, which the answer's last text says.
        QVERIFY2(answered.size() == 2 && answered.first().startsWith(opening) &&
                     answered.last().startsWith(QStringLiteral("Imprimanta nu raspunde.")),
                 qPrintable(answered.join('|')));
        const QStringList shown = rig.printer->errors();
        QCOMPARE(shown, QStringList{QStringLiteral("EN Eroare la deschiderea portului serial /nonexistent/ttyCasa: ")
                                    + answered.first().mid(opening.size())});
    }
};

QTEST_GUILESS_MAIN(BillingWritesTest)
#include "tst_billingwrites.moc"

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

    // A receipt that outlives the operation deadline may have been opened: its answer says so.
    void deadlineAnswerOfAReceiptCarriesTheUncertainWarning()
    {
        PrinterTimings t = fastTimings();
        t.operationDeadlineMs = 3000;
        EmulatedPrinter rig(QStringLiteral("json"), t);
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        // The device says it is busy for longer than the deadline.
        rig.emulator->setFault(QStringLiteral("REGISTER_SALE"), 0,
                               EmulatorFault{QStringLiteral("syn"), {{QStringLiteral("durationMs"), 8000}}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("state=deadline-expired"));
        rig.drop(QStringLiteral("bon.json"), receiptOrder("Lapte"));
        QTRY_VERIFY_WITH_TIMEOUT(answerJson(rig.answer()).value("hasErrors").toBool(), Wait);
        const QJsonObject answer = answerJson(rig.answer());
        QVERIFY2(texts(answer.value("errors")).join(' ').contains(QStringLiteral("a depasit timpul maxim")),
                 rig.answer().constData());
        QVERIFY2(texts(answer.value("warnings")).contains(ReceiptOutcome::uncertainWarning()),
                 rig.answer().constData());
        QVERIFY(answer.value("hasWarnings").toBool());
        QCOMPARE(rig.entries(rig.newOrders()), QStringList{"bon.json"});
        QVERIFY(rig.printer->fileOnHold());
        QVERIFY(rig.printer->warnings().contains(ReceiptOutcome::uncertainWarning()));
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

    // The link is cut after the receipt was opened and the printer stays away: the uncertain warning
    // stays on the status page through a failed X report and goes only once a status reading answers.
    void uncertainWarningStaysUntilTheStatusAnswers()
    {
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        QString freshPort;
        rig.cutLinkAt(QStringLiteral("REGISTER_SALE"), freshPort);
        rig.drop(QStringLiteral("bon.json"), receiptOrder("Lapte"));
        QTRY_VERIFY_WITH_TIMEOUT(answerJson(rig.answer()).value("hasErrors").toBool(), 40000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY2(rig.printer->warnings().contains(ReceiptOutcome::uncertainWarning()),
                 qPrintable(rig.printer->warnings().join('|')));

        QList<FPCommunicationStatus> report;
        const int id = rig.printer->enqueueOperation(
            PrinterOperationType::Report, PrinterOperationOrigin::Ui, PrinterOperationPriority::High,
            QStringLiteral("printReport:1"), true,
            [p = rig.printer.get()](int requestId) {
                if (p->fiscalPrinter())
                    p->fiscalPrinter()->post(&QOrvaneFiscalPrinter::FiscalPrinter::PrintFiscalReport,
                                             QOrvaneFiscalPrinter::Enums::X, requestId);
            },
            [&](const FPCommunicationStatus& s) { report.append(s); });
        QVERIFY(id > 0);
        QTRY_COMPARE_WITH_TIMEOUT(report.size(), 1, Wait);
        QVERIFY(report.first().hasErrors);
        QCOMPARE(rig.printer->errors(), report.first().errors);
        QVERIFY2(rig.printer->warnings().contains(ReceiptOutcome::uncertainWarning()),
                 qPrintable(rig.printer->warnings().join('|')));
        QVERIFY(rig.printer->hasWarnings());

        rig.restoreLink(freshPort);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        QVERIFY(rig.poll() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->warnings().contains(ReceiptOutcome::uncertainWarning()), Wait);
        QVERIFY(!rig.printer->hasErrors() || rig.printer->errors() != report.first().errors);
    }

    // Under another language the status page shows the printer's hints translated, while the answer the
    // billing program reads keeps them in Romanian.
    void hintsAreTranslatedOnScreenOnly()
    {
        MarkingTranslator translator("Printer");
        QCoreApplication::installTranslator(&translator);
        const auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        rig.connectWorker(QStringLiteral("/nonexistent/ttyCasa"));
        rig.drop(QStringLiteral("bon.json"), receiptOrder("Paine"));
        QTRY_VERIFY_WITH_TIMEOUT(answerJson(rig.answer()).value("hasErrors").toBool(), Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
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
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        rig.connectWorker(QStringLiteral("/nonexistent/ttyCasa"));
        rig.drop(QStringLiteral("bon.json"), receiptOrder("Paine"));
        QTRY_VERIFY_WITH_TIMEOUT(answerJson(rig.answer()).value("hasErrors").toBool(), Wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.printer->hasOperationActivity(), Wait);
        const QString opening = QStringLiteral("Eroare la deschiderea portului serial /nonexistent/ttyCasa: ");
        const QStringList answered = texts(answerJson(rig.answer()).value("errors"));
        QVERIFY2(answered.size() == 1 && answered.first().startsWith(opening), qPrintable(answered.join('|')));
        const QStringList shown = rig.printer->errors();
        QCOMPARE(shown, QStringList{QStringLiteral("EN Eroare la deschiderea portului serial /nonexistent/ttyCasa: ")
                                    + answered.first().mid(opening.size())});
    }
};

QTEST_GUILESS_MAIN(BillingWritesTest)
#include "tst_billingwrites.moc"

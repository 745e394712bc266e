/*
 * Closes the connection of a front object while an emulated printer is holding back its answer,
 * and checks the single reply the caller gets. The data table chooses the family, the command that
 * is slowed and whether a receipt or a status read is running. The test sets up the matching
 * emulator on a pseudo-terminal, starts the operation, waits until the slow command has arrived
 * and closes only then.
 */
#include "datecsemulator.h"
#include "datecssequencestore.h"
#include "emulatorthread.h"
#include "fiscalprinterbills.h"
#include "fiscalprinterfactory.h"
#include "partneremulatorengine.h"
#include "partneremulatorserial.h"
#include "receiptbuilder.h"
#include "receiptoutcome.h"
#include "tremolemulator.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace QOrvaneFiscalPrinter;

// The front object closed while a printer works on a command: the one answer is "cancelled", and inside a
// fiscal receipt whose opening went out it also says that the receipt may have printed.
class TestFrontObjectClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<FPCommunicationStatus>();
        // Must come before the directory is asked for: test mode moves standard paths to test
        // locations, and the next line deletes a whole directory.
        QStandardPaths::setTestModeEnabled(true);
        QDir(DatecsSequenceStore::directory()).removeRecursively();
    }

    void cancelledAnswer_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("command");  // the command the printer is slow over
        QTest::addColumn<bool>("receipt");     // a receipt is printed, not a status read
        QTest::addColumn<bool>("uncertain");
        const QList<std::pair<const char*, FiscalPrinterType::FpType>> families{
            {"datecs", FiscalPrinterType::DATECS}, {"tremol", FiscalPrinterType::TREMOL},
            {"partner", FiscalPrinterType::PARTNER}};
        for (const auto& [name, family] : families) {
            const bool partner = family == FiscalPrinterType::PARTNER;
            const bool datecs = family == FiscalPrinterType::DATECS;
            QTest::addRow("%s close on the wire", name)
                << int(family) << (partner ? "P" : "CLOSE_FISCAL_RECEIPT") << true << true;
            QTest::addRow("%s sale on the wire", name) << int(family) << (partner ? "S" : "REGISTER_SALE") << true << true;
            // Slowing the status read that precedes the opening cuts the run off before the
            // receipt was opened, so no warning is expected. Partner has no such row, which gives
            // it three rows and the others four.
            if (!partner)
                QTest::addRow("%s status read before the opening", name)
                    << int(family) << (datecs ? "DIAGNOSTIC_INFO" : "READ_STATUS") << true << false;
            QTest::addRow("%s status reading", name) << int(family) << (partner ? "T" : "READ_STATUS") << false << false;
        }
    }

    void cancelledAnswer()
    {
        QFETCH(int, family);
        QFETCH(QString, command);
        QFETCH(bool, receipt);
        QFETCH(bool, uncertain);

        EmulatorThread thread;
        thread.start();
        QObject owner;
        FiscalPrinter* printer = nullptr;
        // Counts how often the slowed command has reached the emulator, whichever family is used.
        std::function<int()> arrived;
        QString receiptText;
        QString error;
        auto engine = std::make_shared<PartnerEmulatorEngine>();
        if (family == FiscalPrinterType::DATECS) {
            QString slavePath;
            DatecsEmulator* emulator = DatecsEmulator::startOnPty(thread, &slavePath, &error);
            QVERIFY2(emulator, qPrintable(error));
            // Two seconds without an answer keep the command open long enough for the close below
            // to fall into it.
            emulator->setBusyTime(command, 2000);
            arrived = [emulator, command] { return emulator->receivedCount(command); };
            printer = FiscalPrinter::GetFiscalPrinter(
                QStringLiteral("Front"), FiscalPrinterType::DATECS,
                QOrvaneConnectionInfo::SerialConnectionInfo{slavePath, 115200, 8, 0, 1, true, true}, 48, &owner);
            receiptText = QStringLiteral("P a 1 1 1 | P b 1 2 1 | M 0 0");
        } else if (family == FiscalPrinterType::TREMOL) {
            TremolEmulator* emulator = TremolEmulator::createOnPty(thread, &error);
            QVERIFY2(emulator, qPrintable(error));
            emulator->setFault(command, 0, "delay", {{"delayMs", 2000}});
            arrived = [emulator, command] { return emulator->receivedCount(command); };
            printer = FiscalPrinter::GetFiscalPrinter(
                QStringLiteral("Front"), FiscalPrinterType::TREMOL,
                QOrvaneConnectionInfo::SerialConnectionInfo{emulator->slavePath(), 115200, 8, 0, 1, true, true}, 48,
                &owner);
            receiptText = QStringLiteral("P a A 1 1 | P b A 2 1 | M 0 3");
        } else {
            PartnerEmulatorSerial* serial = PartnerEmulatorSerial::createOnPty(thread, engine, &error);
            QVERIFY2(serial, qPrintable(error));
            engine->faults().add(command, 0, EmulatorFault{QStringLiteral("delay"), {{"delayMs", 2000}}});
            // The engine counts arrivals by command letter, so the first character of the column
            // is enough: "P" for the close, "S" for the sale.
            const quint8 letter = quint8(command.at(0).toLatin1());
            arrived = [engine, letter] { return engine->arrivals(letter); };
            printer = FiscalPrinter::GetFiscalPrinter(
                QStringLiteral("Front"), FiscalPrinterType::PARTNER,
                QOrvaneConnectionInfo::SerialConnectionInfo{serial->slavePath(), 115200, 8, 0, 1, false, false}, 48,
                &owner);
            receiptText = QStringLiteral("P a 1 1 1 | P b 1 2 1 | M 3 0");
        }
        QVERIFY(printer);
        QSignalSpy done(printer, &FiscalPrinter::printDone);

        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(receiptText));
        if (receipt)
            printer->PrintFiscalBill(&bill, 71);
        else
            printer->GetPrinterStatus(71);
        // Closing earlier could hit a run that has not sent the command yet and change the
        // expected warning.
        QVERIFY(QTest::qWaitFor([&] { return arrived() >= 1; }, 10000));
        printer->CloseConnection();

        // Read without returning to the event loop: the cancelled answer has to be out before
        // CloseConnection() returns.
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().at(2).toInt(), 71);
        const FPCommunicationStatus status = done.first().at(0).value<FPCommunicationStatus>();
        QCOMPARE(status.error, FPCommunicationError::Cancelled);
        QCOMPARE(status.errors, QStringList{"Operatia fiscala a fost anulata la inchiderea conexiunii."});
        // Compared with uncertain instead of merely searched for, so the rows without an opened
        // receipt fail if the warning does appear.
        QCOMPARE(status.warnings.contains(ReceiptOutcome::uncertainWarning()), uncertain);
        QCOMPARE(status.hasWarnings, uncertain);

        // A later answer of the cut-off run reaches no one.
        QTest::qWait(300);
        QCOMPARE(done.size(), 1);
        // The front object goes before the thread that serves its other end. On an early return
        // the order is the same, since owner is declared after thread.
        delete printer;
        thread.stop();
    }
};

QTEST_GUILESS_MAIN(TestFrontObjectClose)
#include "tst_frontobjectclose.moc"

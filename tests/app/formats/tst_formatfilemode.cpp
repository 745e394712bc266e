/*
 * Runs a Printer and its PrinterWorker against a Datecs emulator on a pseudo-terminal, from a
 * dropped or bundled order to the receipt the emulator records. Both test functions start an
 * emulator on the thread made by init(), build a printer with one VAT rate and a cash and a card
 * method, attach the worker and wait for an outcome. The data-driven one follows files out of
 * "Bonuri Noi" and reads the answer file; the other goes through FileExamples and a callback. The
 * communication type is set once before both, and cleanup() ends the thread after each function or
 * data row.
 */
#include "datecsemulator.h"
#include "fileexamples.h"
#include "orderdump.h"
#include "emulatorthread.h"
#include "paymethod.h"
#include "paymethods.h"
#include "printer.h"
#include "printerworker.h"
#include "settings.h"
#include "vat.h"
#include "vats.h"

#include <QtTest>

#include <memory>

using namespace QOrvaneFiscalPrinter;

// One order of each line format dropped into "Bonuri Noi" of a printer in file mode, printed on the
// Datecs emulator and answered; a malformed one answered with its error and archived with nothing printed.
class FormatFileModeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ordersInFileMode_data();
    void ordersInFileMode();
    void exampleRunsOnTheEmulator();

private:
    // Allocated in init() and deleted in cleanup(). Qt Test calls that pair around every data row,
    // so a row never meets the receipts or counters of the row before it.
    EmulatorThread* m_thread = nullptr;
};

namespace {

// True only when the file opened and took the whole content. Empty content counts as success: 0
// bytes written equals size 0, which is how the empty display_2.txt gets created.
bool write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content) == content.size();
}

// Plain files only, sorted by name. A folder that does not exist gives an empty list, so the polls
// on it keep waiting instead of failing at once.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that cannot be opened reads as empty, so the failure surfaces in the caller's check of
// the content.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds fiscal and non-fiscal openings, so the same expected value of 1 fits the receipt rows and
// the nf_ row.
int deviceReceipts(DatecsEmulator* emulator)
{
    return emulator->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")) +
           emulator->executionCount(QStringLiteral("OPEN_NONFISCAL_RECEIPT"));
}

} // namespace

void FormatFileModeTest::initTestCase()
{
    Settings::GetInstance()->setCommunicationType(QStringLiteral("file"));
}

void FormatFileModeTest::init()
{
    m_thread = new EmulatorThread;
    m_thread->start();
}

void FormatFileModeTest::cleanup()
{
    // Qt Test runs cleanup() even when a check has left the test function early, so the thread is
    // stopped before its object is deleted on failed rows too.
    m_thread->stop();
    delete m_thread;
    m_thread = nullptr;
}

void FormatFileModeTest::ordersInFileMode_data()
{
    // The names must match the QFETCH calls below. The message column leaves out the "ERR" and
    // separator in front of it, because the separator differs between rows.
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<QString>("orderName");
    QTest::addColumn<QByteArray>("malformed");
    QTest::addColumn<QString>("malformedName");
    QTest::addColumn<QString>("message");

    QTest::newRow("tallomer") << "tallomer" << "bon" << ";"
                              << QByteArray("BF;1;1;1\r\nP;Paine de casa;1;8.50;1;0;0;1\r\nMP;0;10\r\n") << "bon1.bon"
                              << QByteArray("BF;1;1;1\r\nP;Paine de casa;1;8,50;1;0;0;1\r\n") << "bon2.bon"
                              << "Valoarea \"8,50\" de pe linia 2 nu este un număr valid.";
    QTest::newRow("fprint") << "fprint" << "inp" << ";" << QByteArray("S;Paine de casa;8.50;1;1;1\r\nT;0;10\r\n")
                            << "bon1.inp" << QByteArray("S;Paine de casa;8.50\r\n") << "bon2.inp"
                            << "Comanda S are obligatoriu 6 parametri. S-au trimis 3 parametri.";
    // This format writes amounts as whole numbers: 850 is 8.50 and a quantity of 1000 is 1. The
    // malformed order is a payment with no product before it, so it fails on its first command.
    QTest::newRow("fiscalNet") << "fiscalNet" << "txt" << "^"
                               << QByteArray("S^Paine de casa^850^1000^1^1\r\nP^1^1000\r\n") << "bon1.txt"
                               << QByteArray("P^1^1000\r\n") << "bon2.txt"
                               << "Comanda Eronata. Bonul Fiscal poate incepe doar cu comenzile S si CF";
    // Here the file name picks the reading: nf_ makes a non-fiscal receipt, while display_ accepts
    // display commands alone, so even an empty display_ file is answered with an error.
    QTest::newRow("fiscalNet non-fiscal") << "fiscalNet" << "txt" << "^" << QByteArray("TL^Multumim!\r\n")
                                          << "nf_bon1.txt" << QByteArray("") << "display_2.txt"
                                          << "Fisierul de tip display_ poate contine doar comenzi de afisare "
                                             "\"MD^Rand1^Rand2\"";
    QTest::newRow("succesDRV") << "succesDRV" << "txt" << ";"
                               << QByteArray("0;1;1;0\r\n1;Paine de casa;;1;850;1000\r\n5;1000;0\r\n") << "bon1.txt"
                               << QByteArray("25;3;10\r\n") << "bon2.txt"
                               << "Comanda 25 are o direcție necunoscută (3): folosiți 1 pentru extragere sau 2 "
                                  "pentru adăugare de numerar.";
}

void FormatFileModeTest::ordersInFileMode()
{
    QFETCH(QString, fileType);
    QFETCH(QString, extension);
    QFETCH(QString, separator);
    QFETCH(QByteArray, order);
    QFETCH(QString, orderName);
    QFETCH(QByteArray, malformed);
    QFETCH(QString, malformedName);
    QFETCH(QString, message);

    QString slavePath;
    QString error;
    // Fills slavePath with the terminal the worker opens further down as its serial port. A null
    // result is reported with the text left in error.
    DatecsEmulator* emulator = DatecsEmulator::startOnPty(*m_thread, &slavePath, &error);
    QVERIFY2(emulator, qPrintable(error));

    // Declared before the printer and the worker, so it is destroyed after them and the folders
    // still exist while those two go away.
    QTemporaryDir root;
    const QString base = root.filePath(QStringLiteral("Casa"));
    for (const char* folder : {"Bonuri Noi", "Bonuri Emise", "Bonuri Eronate", "ANAF"})
        QVERIFY(QDir().mkpath(base + QLatin1Char('/') + QLatin1String(folder)));

    Printer printer;
    PrinterTimings timings;
    // Short waits keep the rows quick. The 30 s operation deadline is longer than the 20 s polls
    // below, so a stalled order fails at the poll first.
    timings.quietTimeMs = 50;
    timings.openRetryIntervalMs = 10;
    timings.operationDeadlineMs = 30000;
    printer.setTimings(timings);
    printer.setName(QStringLiteral("Casa"));
    printer.setFiscalPrinterType(1);
    printer.setFileType(fileType);
    printer.setFileExtension(extension);
    printer.setFieldSeparator(separator);
    printer.setFpOperator(1);
    printer.setFpPassword(1);
    auto* vats = new Vats();
    vats->addVat(new Vat(QStringLiteral("19%"), QStringLiteral("1"), QStringLiteral("1"), false));
    printer.setVats(vats);
    auto* methods = new PayMethods();
    // The third argument is the value by which an order names the method. It is looked up for the
    // row's format, so the payment line in the order finds the cash method.
    methods->addPayMethod(new PayMethod(QStringLiteral("Numerar"), 0, paymentIntegration(0, fileType), false, true));
    methods->addPayMethod(new PayMethod(QStringLiteral("Card"), 1, paymentIntegration(1, fileType), false, false));
    printer.setPayMethods(methods);
    printer.setMainDirectory(root.path());
    // Proves that the folder the test writes to is the one the printer uses: main directory, then
    // printer name, then "Bonuri Noi".
    QCOMPARE(printer.newOrderDirectory(), base + QStringLiteral("/Bonuri Noi"));

    const QOrvaneConnectionInfo::SerialConnectionInfo info{slavePath, 115200, 8, 0, 1, true, true};
    std::unique_ptr<PrinterWorker> worker(
        PrinterWorker::GetFiscalPrinter(QStringLiteral("Casa"), FiscalPrinterType::DATECS, info, 48, nullptr));
    // The printer gets a plain pointer; the unique_ptr here stays the owner.
    printer.setFiscalPrinter(worker.get());

    const QString answerPath = printer.answerFile();
    // Dropping the file is the whole trigger. The printer has to notice it by itself while the
    // poll below keeps the event loop running.
    QVERIFY(write(base + QStringLiteral("/Bonuri Noi/") + orderName, order));
    // Archived names may carry the time of the move.
    const QString baseName = QFileInfo(orderName).completeBaseName();
    // The checks after this one do not wait, so they rely on the answer being written and the
    // order gone from "Bonuri Noi" once the archived file shows up.
    QTRY_COMPARE_WITH_TIMEOUT(entries(base + QStringLiteral("/Bonuri Emise")).size(), 1, 20000);
    QVERIFY(entries(base + QStringLiteral("/Bonuri Emise")).first().startsWith(baseName));
    QCOMPARE(entries(base + QStringLiteral("/Bonuri Noi")), QStringList());
    const QByteArray answer = read(answerPath);
    QVERIFY2(answer.startsWith(QByteArray("OK") + separator.toUtf8()), answer.constData());
    // Three separators mean four fields, "OK" being the first.
    QCOMPARE(answer.count(separator.toUtf8()), 3);
    QCOMPARE(deviceReceipts(emulator), 1);
    const QList<DatecsEmulatorReceipt> printed = emulator->receipts();
    QCOMPARE(printed.size(), 1);
    QVERIFY(!printed.first().cancelled);

    // The same printer and worker take the bad order, so the row also covers an error that follows
    // a successful receipt.
    QVERIFY(write(base + QStringLiteral("/Bonuri Noi/") + malformedName, malformed));
    QTRY_COMPARE_WITH_TIMEOUT(entries(base + QStringLiteral("/Bonuri Eronate")).size(), 1, 20000);
    QVERIFY(entries(base + QStringLiteral("/Bonuri Eronate")).first().startsWith(QFileInfo(malformedName).completeBaseName()));
    QCOMPARE(entries(base + QStringLiteral("/Bonuri Noi")), QStringList());
    const QString errorAnswer = QString::fromUtf8(read(answerPath));
    // Uses contains, not startsWith, so text in front of ERR does not matter.
    QVERIFY2(errorAnswer.contains(QStringLiteral("ERR") + separator + message), qPrintable(errorAnswer));
    // Still 1 after the bad order: it was refused before a receipt was opened on the device.
    QCOMPARE(deviceReceipts(emulator), 1);
    QCOMPARE(emulator->receipts().size(), 1);
    QVERIFY(emulator->violations().isEmpty());
    worker->CloseConnection();
}

// The example runner sends the adapted example through the printer's queue and reports the outcome once.
void FormatFileModeTest::exampleRunsOnTheEmulator()
{
    QString slavePath;
    QString error;
    DatecsEmulator* emulator = DatecsEmulator::startOnPty(*m_thread, &slavePath, &error);
    QVERIFY2(emulator, qPrintable(error));
    Printer printer;
    printer.setName(QStringLiteral("Casa"));
    printer.setFiscalPrinterType(1);
    printer.setFileType(QStringLiteral("succesDRV"));
    printer.setFieldSeparator(QStringLiteral(";"));
    printer.setFpOperator(1);
    printer.setFpPassword(1);
    auto* vats = new Vats();
    vats->addVat(new Vat(QStringLiteral("19%"), QStringLiteral("1"), QStringLiteral("1"), false));
    printer.setVats(vats);
    // The example names cash "1"; this printer's cash method has the value "N".
    auto* methods = new PayMethods();
    methods->addPayMethod(new PayMethod(QStringLiteral("Numerar"), 0, QStringLiteral("N"), false, true));
    // Card holds the value "1", the very text the example uses for cash. Sent unadapted, the
    // example would name the card method, which the payment mode check below would show.
    methods->addPayMethod(new PayMethod(QStringLiteral("Card"), 1, QStringLiteral("1"), false, false));
    printer.setPayMethods(methods);
    const QOrvaneConnectionInfo::SerialConnectionInfo info{slavePath, 115200, 8, 0, 1, true, true};
    std::unique_ptr<PrinterWorker> worker(
        PrinterWorker::GetFiscalPrinter(QStringLiteral("Casa"), FiscalPrinterType::DATECS, info, 48, nullptr));
    printer.setFiscalPrinter(worker.get());

    // The callback writes to these locals by reference, so the function must not return before the
    // callback has run; the poll on calls sees to that.
    int calls = 0;
    bool success = false;
    QStringList errors;
    QVERIFY(FileExamples::runFileExample(
        &printer, QStringLiteral(":/Exemple/SuccessDRV/Bonuri Fiscale/Bon Simplu Cu Metoda De Plata Cash cu Rest.txt"),
        [&](bool ok, QStringList e, QStringList, QStringList) {
            ++calls;
            success = ok;
            errors = e;
        }));
    // Polls the number of calls rather than success, so a failed run ends the wait and its error
    // texts get shown.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
    QVERIFY2(success, qPrintable(errors.join(QLatin1Char('\n'))));
    const QList<DatecsEmulatorReceipt> printed = emulator->receipts();
    QCOMPARE(printed.size(), 1);
    // The totals are in cents: 23.00 due and 50.00 paid, which leaves 27.00 in change.
    QCOMPARE(printed.first().totalCents, qint64(2300));
    QCOMPARE(printed.first().paidCents, qint64(5000));
    QStringList paymentModes;
    for (const DatecsEmulatorReceiptLine& line : printed.first().lines)
        if (line.command == QLatin1String("PAYMENT_TOTAL"))
            paymentModes << line.fields.value(0);
    QCOMPARE(paymentModes, QStringList{QStringLiteral("0")});
    // Runs the event loop a little longer, so that a second, late call of the callback would be
    // counted.
    QTest::qWait(50);
    QCOMPARE(calls, 1);
    worker->CloseConnection();
}

QTEST_MAIN(FormatFileModeTest)
#include "tst_formatfilemode.moc"

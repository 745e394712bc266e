/*
 * Runs the printer code against emulated devices over a pseudo-terminal, TCP and USB HID, and
 * checks both what the interface is told and what the device received. Most tests start an
 * emulator on the thread made in init(), give its port to a stored or wizard printer, call
 * Printers as a page would, and wait for a signal or for settle() before reading the emulator. The
 * emulator has to come first because its port is known only once it runs. The USB test instead
 * builds its device in the test body and hands it to the worker.
 */
#include "datecsemulator.h"
#include "emulatorthread.h"
#include "fakehiddevicesource.h"
#include "logoprocessor.h"
#include "partneremulatorengine.h"
#include "partneremulatorhid.h"
#include "printersfixture.h"
#include "printerworker.h"
#include "serialportscan.h"
#include "tremolemulator.h"
#include "usbdevicediscovery.h"
#include "usbmodel.h"

#include <QPainter>
#include <QSignalSpy>

#include <algorithm>

namespace {

// An upper limit, not a delay: a wait ends as soon as its signal or condition arrives, so only a
// failing test spends the full 30 seconds.
constexpr int DeviceWaitMs = 30000;

QJsonObject datecsSerial(int index, const QString &name, const QString &port)
{
    // The uuid is new on each call, so two records never share one. The 32 characters per line are
    // what nonFiscalTextIsSplitIntoLines() bases its expected line lengths on.
    return {{"index", index}, {"name", name}, {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"fiscalPrinterType", 1}, {"connectionType", 1}, {"serialPortName", port}, {"baudRate", 115200},
            {"dataBits", 8}, {"parity", 0}, {"stopBits", 1}, {"fpOperator", 1}, {"fpPassword", 1},
            {"maxCharactersPerLine", 32}};
}

// The saved Datecs printer "Casa D" on the serial port, loaded as the program loads it at start.
Printers *loadDatecs(PrintersFixture &fixture, const QString &port, const QJsonObject &extra = {})
{
    // Both presets are written before load(), which builds the printers from them.
    fixture.presetCommunicationType("server");
    QJsonObject record = datecsSerial(1, "Casa D", port);
    // insert() replaces a key that is already there, so an extra value wins over the default of
    // the same name; a new key is simply added.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        record.insert(it.key(), it.value());
    fixture.presetPrinters({record});
    return fixture.load(true);
}

QJsonObject tremolLan(int index, const QString &name, quint16 port)
{
    return {{"index", index}, {"name", name}, {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"fiscalPrinterType", 3}, {"connectionType", 2}, {"ip", "127.0.0.1"}, {"port", port},
            {"fpOperator", 1}, {"fpPassword", 0}};
}

// Runs fn on the thread of the worker's executor and blocks until it has finished, so fn can touch
// the worker's state without a race and can capture the caller's locals by reference. It must not
// be called from that same thread, where a blocking queued call deadlocks, and it needs that
// thread's event loop to be running.
template <typename Fn>
void onWorkerThread(PrinterWorker *worker, Fn fn)
{
    QMetaObject::invokeMethod(worker->executor, fn, Qt::BlockingQueuedConnection);
}

// Waits until the printer has no operation left.
bool settle(Printer *printer)
{
    // qWaitFor() keeps the event loop turning, so results queued from the worker thread can be
    // delivered meanwhile. Both conditions are needed: between two operations none is active
    // although one is still pending. A timeout returns false, so callers wrap the call in QVERIFY.
    return QTest::qWaitFor([printer] { return !printer->hasActiveOperation() && printer->pendingOperationCount() == 0; },
                           DeviceWaitMs);
}

} // namespace

class PrinterDevicesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void serialDiscoveryListsThePseudoTerminal();
    void connectionTestOfASavedPrinterOverThePseudoTerminal();
    void wizardPrinterTestedAndSavedOverTcp();
    void leavingACopyTestGivesTheSavedPrinterItsLinkBack();
    void renamedPrinterStillAnswers();
    void interfaceOperationsReachTheDevice();
    void closeWaitsForAReportOrCashOnTheWire_data();
    void closeWaitsForAReportOrCashOnTheWire();
    void nonFiscalTextIsSplitIntoLines();
    void logoFromAnImageFileReachesTheDevice();
    void testReceiptOverUsb();

private:
    // Replaced for each test. Emulators started on it can answer while the test body is busy on
    // the main thread.
    EmulatorThread *m_thread = nullptr;
};

void PrinterDevicesTest::initTestCase()
{
    // The meta-type system has to know the pointer type before it can be carried in a QVariant or
    // a queued signal.
    qRegisterMetaType<UsbModel *>();
    // Starts from the current defaults so that only the poll cooldown changes. This runs once,
    // before the first test makes a printer.
    PrinterTimings timings = Printer::defaultTimings();
    timings.pollCooldownMs = 0;
    Printer::setDefaultTimings(timings);
}

void PrinterDevicesTest::init()
{
    // Validation is a singleton that outlives a test, so errors left by one would reach the next;
    // the wizard test, for one, requires that there are none.
    Validation::GetInstance()->reset();
    m_thread = new EmulatorThread;
    m_thread->start();
}

void PrinterDevicesTest::cleanup()
{
    // Qt Test also calls cleanup() after a failed test, so the thread and the replaced sources are
    // dealt with here and not at the end of the test bodies. By now the test's locals, including
    // its fixture and printers, are gone.
    m_thread->stop();
    delete m_thread;
    m_thread = nullptr;
    SerialPortScan::setSource({});
    SerialPortScan::setTiming({});
    UsbDeviceDiscovery::setSource(nullptr);
}

void PrinterDevicesTest::serialDiscoveryListsThePseudoTerminal()
{
    QString slave;
    QString error;
    DatecsEmulator *emulator = DatecsEmulator::startOnPty(*m_thread, &slave, &error);
    QVERIFY2(emulator, qPrintable(error));
    // A pseudo-terminal is not in the system's port list; it stands in for a USB serial adapter there.
    const QString portName = slave.mid(QStringLiteral("/dev/").size());
    // The port name is captured by value because the source stays installed until cleanup(), after
    // this function's locals have ended. The real ports stay in the list, so the emulated one has
    // to be found among whatever the machine has.
    SerialPortScan::setSource([portName] {
        QList<SerialPortScan::Port> ports = SerialPortScan::systemPorts();
        ports.append({portName, QStringLiteral("Datecs emulat")});
        return ports;
    });
    SerialPortScan::setTiming({2, 1});
    QObject context;
    QVariantList ports;
    bool done = false;
    // The result comes through the callback, which writes to locals; the test stays in this
    // function, turning the event loop, until done is set.
    SerialPortScan::start(&context, [&](QVariantList result) {
        ports = result;
        done = true;
    });
    QTRY_VERIFY(done);
    QVariantMap entry;
    // Searched by value, not by position, since the machine's own ports may come before it. If
    // nothing matches, entry stays empty and the text comparison fails.
    for (const QVariant &port : std::as_const(ports)) {
        if (port.toMap().value("value").toString() == portName)
            entry = port.toMap();
    }
    // The label is the description, a dash and the port name without "/dev/": a slave named
    // /dev/pts/3 would give "Datecs emulat — pts/3".
    QCOMPARE(entry.value("text").toString(), QStringLiteral("Datecs emulat \u2014 ") + portName);

    // The port as the page stores it opens the emulated printer.
    PrintersFixture fixture;
    Printers *printers = loadDatecs(fixture, entry.value("value").toString());
    Printer *printer = printers->printers.first();
    QSignalSpy finished(printer, &Printer::manualConnectionTestFinished);
    printers->testConnection("Casa D");
    // wait() only counts an emission that comes while it is waiting. The result therefore has to
    // arrive through the event loop, not from inside testConnection().
    QVERIFY(finished.wait(DeviceWaitMs));
    QVERIFY2(finished.first().first().toBool(), qPrintable(printer->errors().join('\n')));
}

void PrinterDevicesTest::connectionTestOfASavedPrinterOverThePseudoTerminal()
{
    QString slave;
    QString error;
    DatecsEmulator *emulator = DatecsEmulator::startOnPty(*m_thread, &slave, &error);
    QVERIFY2(emulator, qPrintable(error));
    PrintersFixture fixture;
    Printers *printers = loadDatecs(fixture, slave);
    Printer *printer = printers->printers.first();
    QSignalSpy finished(printer, &Printer::manualConnectionTestFinished);
    printers->testConnection("Casa D");
    QVERIFY(finished.wait(DeviceWaitMs));
    QVERIFY(finished.first().first().toBool());
    // Either command proves that the device was really asked, so the test does not depend on which
    // of the two the connection test sends.
    QVERIFY(emulator->receivedCount("STATUS") + emulator->receivedCount("DIAGNOSTIC_INFO") > 0);

    // A name that has no worker queues nothing.
    printers->testConnection("Nimeni");
    // Comparing the whole list also requires that no other message is in the panel, not even from
    // the successful test above.
    QCOMPARE(panelMessages(), QStringList{"Nimeni: Imprimanta nu mai există in setările aplicatiei"});
}

void PrinterDevicesTest::wizardPrinterTestedAndSavedOverTcp()
{
    TremolEmulator *emulator = TremolEmulator::createOnTcp(*m_thread);
    QVERIFY(emulator);
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    Printers *printers = fixture.load(true);
    Printer *wizard = printers->newPrinter();
    wizard->setName("Casa T");
    wizard->setFiscalPrinterType(3);
    wizard->setConnectionType(2);
    wizard->setIp("127.0.0.1");
    wizard->setPort(emulator->port());
    // Called once the wizard's type, connection and address are set; it leaves the worker that the
    // connection test is expected to use.
    printers->resetTemporaryFiscalPrinter();
    // A QPointer becomes null if the worker is deleted, so the comparisons after the save never
    // use a dangling address.
    QPointer<PrinterWorker> temporary = printers->temporaryFiscalPrinter();
    QVERIFY(temporary);
    QSignalSpy response(wizard, &Printer::gotConnectionResponse);
    printers->testNewPrinterConnection();
    QVERIFY(response.wait(DeviceWaitMs));
    QVERIFY2(!validation()->hasError(), qPrintable(validation()->errors().join('\n')));
    QCOMPARE(wizard->fiscalPrinter(), temporary);

    QSignalSpy saved(printers, &Printers::printerSaved);
    printers->savePrinter();
    // The spy is read without a wait, so printerSaved has to be emitted before savePrinter()
    // returns.
    QCOMPARE(saved.first().first().toBool(), true);
    QCOMPARE(printers->count(), 1);
    // The list takes the wizard's own object, not a copy, which is why the wizard pointer can
    // still be used for the checks that follow.
    QCOMPARE(printers->printers.first(), wizard);
    // The saved printer keeps the tested connection; the wizard no longer holds it.
    QCOMPARE(wizard->fiscalPrinter(), temporary);
    QVERIFY(!printers->temporaryFiscalPrinter());
    QVERIFY(settle(wizard));
    QVERIFY(!wizard->hasErrors());
}

void PrinterDevicesTest::leavingACopyTestGivesTheSavedPrinterItsLinkBack()
{
    TremolEmulator *emulator = TremolEmulator::createOnTcp(*m_thread);
    QVERIFY(emulator);
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({tremolLan(1, "Casa T", emulator->port())});
    Printers *printers = fixture.load(true);
    Printer *saved = printers->printers.first();
    printers->setCurrentPrinter(saved);
    // Remembered so the test can show that the copy gets another worker and that this one is back
    // in place afterwards.
    QPointer<PrinterWorker> savedWorker = saved->fiscalPrinter();
    printers->testCopyPrinterConnection();
    Printer *copy = printers->currentPrinterCopy();
    QVERIFY(copy);
    // While the copy is being tested the saved printer stays silent, so its listeners hear nothing
    // from it until the copy is given up.
    QVERIFY(saved->signalsBlocked());
    QSignalSpy response(copy, &Printer::gotConnectionResponse);
    QVERIFY(response.wait(DeviceWaitMs));
    QVERIFY(copy->fiscalPrinter());
    QVERIFY(copy->fiscalPrinter() != savedWorker);

    // The user goes back without saving.
    printers->discardCurrentPrinterCopy();
    printers->destroyTemporaryFiscalPrinter();
    // This has to hold before the next step: with its signals still blocked, the saved printer
    // could never deliver manualConnectionTestFinished and the wait below would run into its
    // timeout.
    QVERIFY(!saved->signalsBlocked());
    QCOMPARE(saved->fiscalPrinter(), savedWorker);
    QSignalSpy finished(saved, &Printer::manualConnectionTestFinished);
    printers->testConnection("Casa T");
    QVERIFY(finished.wait(DeviceWaitMs));
    QVERIFY2(finished.first().first().toBool(), qPrintable(saved->errors().join('\n')));
}

void PrinterDevicesTest::renamedPrinterStillAnswers()
{
    TremolEmulator *emulator = TremolEmulator::createOnTcp(*m_thread);
    QVERIFY(emulator);
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({tremolLan(1, "Vechi", emulator->port())});
    Printers *printers = fixture.load(true);
    printers->setCurrentPrinter(1);
    printers->copyCurrentPrinter();
    printers->currentPrinterCopy()->setName("Nou");
    QSignalSpy saved(printers, &Printers::printerSaved);
    printers->savePrinter();
    QCOMPARE(saved.first().first().toBool(), true);
    // Fetched from the list again after the save, so the test does not rely on the renamed printer
    // being the same object as before.
    Printer *renamed = printers->printers.first();
    QCOMPARE(renamed->name(), QStringLiteral("Nou"));
    QVERIFY(renamed->fiscalPrinter());
    // The worker's thread carries the printer's name, so a rename has to reach the worker side as
    // well as the settings.
    QCOMPARE(renamed->fiscalPrinter()->thread->objectName(), QStringLiteral("FiscalPrinter-Nou"));
    QSignalSpy finished(renamed, &Printer::manualConnectionTestFinished);
    // Printers are looked up by name here, so the call only reaches the device if the new name
    // leads to a working connection.
    printers->testConnection("Nou");
    QVERIFY(finished.wait(DeviceWaitMs));
    QVERIFY2(finished.first().first().toBool(), qPrintable(renamed->errors().join('\n')));
}

void PrinterDevicesTest::interfaceOperationsReachTheDevice()
{
    QString slave;
    QString error;
    DatecsEmulator *emulator = DatecsEmulator::startOnPty(*m_thread, &slave, &error);
    QVERIFY2(emulator, qPrintable(error));
    // The emulator's state is read, changed and written back as a whole. The drawer starts with
    // 100000 cents, or 1000.00, which covers the cash-out of 100 made below.
    DatecsEmulatorState state = emulator->state();
    state.cashInDrawerCents = 100000;
    emulator->setState(state);
    PrintersFixture fixture;
    Printers *printers = loadDatecs(fixture, slave);
    Printer *printer = printers->printers.first();

    printers->printReport(1, "Casa D");
    QVERIFY(settle(printer));
    QVERIFY2(!printer->hasErrors(), qPrintable(printer->errors().join('\n')));
    // Exactly one: a report sent again after a slow or lost answer would be counted twice.
    QCOMPARE(emulator->executionCount("DAILY_REPORT"), 1);

    QSignalSpy monetar(printers, &Printers::monetarCompleted);
    // The amount is typed text with blanks around it. They are ignored and 12.5 becomes 1250
    // cents; the later "100" becomes 10000 cents.
    printers->monetar(true, " 12.5 ", "depunere", "Casa D");
    // Read without a wait, so monetarCompleted must come before monetar() returns. What the device
    // did is checked separately, after settle().
    QCOMPARE(monetar.first().first().toBool(), true);
    QVERIFY(settle(printer));
    printers->monetar(false, "100", "", "Casa D");
    QVERIFY(settle(printer));
    QVERIFY2(!printer->hasErrors(), qPrintable(printer->errors().join('\n')));
    QCOMPARE(emulator->state().cashInCents, qint64(1250));
    QCOMPARE(emulator->state().cashOutCents, qint64(10000));

    QSignalSpy vats(printer, &Printer::vatRatesDone);
    printers->getVatRates(1);
    QVERIFY(vats.wait(DeviceWaitMs));
    // Here false is the expected first argument, as it is for payMethodsDone below, while
    // manualConnectionTestFinished reports success with true.
    QCOMPARE(vats.first().first().toBool(), false);
    QSignalSpy methods(printer, &Printer::payMethodsDone);
    QVERIFY(printers->getPayMethods(0));
    QVERIFY(methods.wait(DeviceWaitMs));
    QCOMPARE(methods.first().first().toBool(), false);

    // Read again because the operations above have changed the emulator; writing back the copy
    // taken at the start would undo their cash totals.
    state = emulator->state();
    state.fiscalReceiptOpen = true;
    emulator->setState(state);
    printers->cancelRecepit();
    QVERIFY(settle(printer));
    QVERIFY(!emulator->state().fiscalReceiptOpen);

    printers->printReportInterval(0, QDate(2026, 1, 1), QDate(2026, 1, 31));
    QVERIFY(settle(printer));
    QVERIFY(emulator->executionCount("FISCAL_MEMORY_REPORT_BY_DATE") >= 1);
}

void PrinterDevicesTest::closeWaitsForAReportOrCashOnTheWire_data()
{
    // The emulator's command name does double duty: it selects which page operation is started and
    // is the request looked for on the wire.
    QTest::addColumn<QString>("command");
    QTest::newRow("X report from the status page") << "DAILY_REPORT";
    QTest::newRow("cash-in from the status page") << "CASH_IN_OUT";
}

// The cashier closes the program while the status page's X report or cash-in is with the printer, which
// takes its time over it: the program ends only once the printer has answered.
void PrinterDevicesTest::closeWaitsForAReportOrCashOnTheWire()
{
    QFETCH(QString, command);
    QString slave;
    QString error;
    DatecsEmulator *emulator = DatecsEmulator::startOnPty(*m_thread, &slave, &error);
    QVERIFY2(emulator, qPrintable(error));
    PrintersFixture fixture;
    Printers *printers = loadDatecs(fixture, slave);
    Printer *printer = printers->printers.first();
    // Lets the traffic that follows loading finish first, so that the operation under test is the
    // one that meets the busy device.
    QVERIFY(settle(printer));
    // Two seconds of work keep the command unfinished while the close is requested, which is the
    // case this test is about.
    emulator->setBusyTime(command, 2000);
    QSignalSpy received(emulator, &DatecsEmulator::requestReceived);
    if (command == QLatin1String("DAILY_REPORT"))
        printers->printReport(1, "Casa D");
    else
        printers->monetar(true, "12.5", "depunere", "Casa D");
    // Closing before the request has arrived would test an operation that is still queued, not one
    // the printer is already working on. The first argument of requestReceived is the command
    // name.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(received.cbegin(), received.cend(),
                                         [&](const QList<QVariant> &request) { return request.first().toString() == command; }),
                             DeviceWaitMs);

    QSignalSpy ended(printers, &Printers::allPrintersDonePrinting);
    // Starts as true so that the check fails if the slot never runs. The value is taken at the
    // moment of the signal, because looking after the wait could find a printer that became idle
    // only later.
    bool busyAtTheEnd = true;
    connect(printers, &Printers::allPrintersDonePrinting, this, [&] { busyAtTheEnd = printer->printerBusy(); });
    printers->setAppAboutToClose(true);
    QVERIFY(ended.wait(DeviceWaitMs));
    QVERIFY2(!busyAtTheEnd, "the program ended while the printer was still at work");
    // Closing announces the end once, and the command is neither dropped nor sent again because of
    // it.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(emulator->executionCount(command), 1);
    QVERIFY2(!printer->hasErrors(), qPrintable(printer->errors().join('\n')));
    if (command == QLatin1String("CASH_IN_OUT"))
        QCOMPARE(emulator->state().cashInCents, qint64(1250));
}

void PrinterDevicesTest::nonFiscalTextIsSplitIntoLines()
{
    QString slave;
    QString error;
    DatecsEmulator *emulator = DatecsEmulator::startOnPty(*m_thread, &slave, &error);
    QVERIFY2(emulator, qPrintable(error));
    PrintersFixture fixture;
    Printers *printers = loadDatecs(fixture, slave, {{"splitNonFiscalText", true}});
    Printer *printer = printers->printers.first();
    printers->setCurrentPrinter(printer);
    const QString longLine(70, QLatin1Char('x'));
    // The text holds a blank line between "a" and "b", and a last line of 70 characters that is
    // too long for the printer's 32.
    QVERIFY(printers->printNonFiscalText("a\r\n\r\nb\r\n" + longLine, 7, false, false, false, false, true, true));
    QVERIFY(settle(printer));
    QVERIFY2(!printer->hasErrors(), qPrintable(printer->errors().join('\n')));
    const QList<DatecsEmulatorReceipt> receipts = emulator->receipts();
    QCOMPARE(receipts.size(), 1);
    QStringList printed;
    // Only the text commands are collected, so other commands recorded in the same receipt do not
    // count as lines. Trimming removes the blanks around the text before it is compared.
    for (const DatecsEmulatorReceiptLine &line : receipts.first().lines) {
        if (line.command == QLatin1String("PRINT_NONFISCAL_TEXT"))
            printed << line.fields.value(0).trimmed();
    }
    // The blank line is printed as a line of its own, and 70 characters split into 32 + 32 + 6.
    // That makes "a", blank, "b" and three pieces: six lines, with the last piece at position 5.
    QCOMPARE(printed.size(), 6);
    QCOMPARE(printed.at(0), QStringLiteral("a"));
    QCOMPARE(printed.at(2), QStringLiteral("b"));
    QCOMPARE(printed.at(3), QString(32, QLatin1Char('x')));
    QCOMPARE(printed.at(5), QString(6, QLatin1Char('x')));
}

void PrinterDevicesTest::logoFromAnImageFileReachesTheDevice()
{
    QString slave;
    QString error;
    DatecsEmulator *emulator = DatecsEmulator::startOnPty(*m_thread, &slave, &error);
    QVERIFY2(emulator, qPrintable(error));
    PrintersFixture fixture;
    Printers *printers = loadDatecs(fixture, slave);
    Printer *printer = printers->printers.first();
    printers->setCurrentPrinter(printer);

    // A logo with a white frame around a black bar and a black square.
    QImage source(600, 300, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white has to be painted first. The two shapes then
    // span x 50 to 550 and y 40 to 250, which is the 500 x 210 content left when the border is
    // removed.
    source.fill(Qt::white);
    QPainter painter(&source);
    painter.fillRect(QRect(50, 40, 500, 60), Qt::black);
    painter.fillRect(QRect(250, 150, 100, 100), Qt::black);
    // Painting has to end before the image is saved, while the painter still refers to it.
    painter.end();
    const QString file = fixture.folder("logo.png");
    QVERIFY(source.save(file, "PNG"));

    QSignalSpy done(printers, &Printers::logoProcessingDone);
    printers->setLogoToProcessPath(file);
    printers->resetLogoProcessingParameters();
    printers->setLogoRemoveBordersAndFill(true);
    printers->setLogoMaxHeight(384);
    printers->setLogoMaxWidth(384);
    // The settings are processed before the setters return, as no wait is made. Earlier emissions
    // may belong to a partial set of settings, so last() is the one that counts.
    QVERIFY(!done.isEmpty());
    // The 500 x 210 content fills the width: 384 x 161.
    QCOMPARE(done.last().first().toInt(), 161);
    // Loaded into memory now because uploadLogo() removes the file, and the preview is still
    // needed to compare with what the device received.
    const QImage preview(printers->logoPreviewPath());
    QCOMPARE(preview.size(), QSize(384, 161));

    printers->uploadLogo();
    QVERIFY(!QFileInfo::exists(printers->logoPreviewPath()));
    QVERIFY(settle(printer));
    QVERIFY2(!printer->hasErrors(), qPrintable(printer->errors().join('\n')));
    const QByteArray received = emulator->logo();
    QCOMPARE(received, LogoProcessor::monoBmp(preview));
    const QImage bitmap = QImage::fromData(received, "BMP");
    QCOMPARE(bitmap.size(), QSize(384, 161));
    QCOMPARE(bitmap.depth(), 1);
    // The scale is 384 / 500 = 0.768. The bar covers rows 0 to 46, so (192, 10) is black; the
    // square covers about x 154 to 230 from row 84 down, so (192, 120) is black too and (10, 100),
    // to its left and below the bar, is white.
    QCOMPARE(bitmap.pixelColor(192, 10).red(), 0);
    QCOMPARE(bitmap.pixelColor(10, 100).red(), 255);
    QCOMPARE(bitmap.pixelColor(192, 120).red(), 0);
}

void PrinterDevicesTest::testReceiptOverUsb()
{
    // Shared ownership lets the worker hold the emulated device as well as the test, whichever
    // lets go of it last.
    auto engine = std::make_shared<PartnerEmulatorEngine>();
    auto hid = std::make_shared<PartnerEmulatorHid>(engine);
    UsbDeviceDiscovery::setSource(std::make_shared<FakeHidDeviceSource>(
        QList<HidDeviceEntry>{{"/dev/hidraw-partner", 0x0483, 0x5750, QStringLiteral("Partner FP")}}));
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    Printers *printers = fixture.load(true);
    Printer *wizard = printers->newPrinter();
    wizard->setName("Casa P");
    wizard->setFiscalPrinterType(2);
    wizard->setConnectionType(4);
    QSignalSpy ready(printers, &Printers::usbModelReady);
    printers->getUSBs();
    QVERIFY(ready.wait(DeviceWaitMs));
    QCOMPARE(printers->usbModel()->rowCount(), 1);

    QSignalSpy finished(printers, &Printers::usbTestFinished);
    // Rows count from 0 and the list has one, so row 1 does not exist. The refusal comes before
    // the call returns, which is why the count is checked without a wait.
    printers->tryPrintTestReceiptOnUSB(1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(2).toString(),
             QStringLiteral("Dispozitivul USB selectat nu mai este disponibil. Reîncărcați lista."));

    // The test's connection answers through the emulated HID device in hidapi's place.
    wizard->setUsbPath("/dev/hidraw-partner");
    printers->resetTemporaryFiscalPrinter();
    PrinterWorker *worker = printers->temporaryFiscalPrinter();
    QVERIFY(worker);
    // The wizard is given this very worker, so that the emulated device installed in it below is
    // the one the receipt test talks to.
    wizard->setFiscalPrinter(QPointer<PrinterWorker>(worker));
    // The worker's printer object may not exist yet when the worker is handed out. It is therefore
    // polled, and looked at only on the worker's own thread.
    QTRY_VERIFY([&] {
        bool ready = false;
        onWorkerThread(worker, [&] { ready = worker->state->printer && worker->state->printer->m_partner; });
        return ready;
    }());
    // Has to happen before the first receipt, or the connection would look for a real device at
    // the made-up path.
    onWorkerThread(worker, [&] { worker->state->printer->m_partner->setHidApi(hid); });

    printers->tryPrintTestReceiptOnUSB(0);
    QVERIFY(finished.wait(DeviceWaitMs));
    QCOMPARE(finished.count(), 2);
    QCOMPARE(finished.last().at(0).toBool(), true);
    QCOMPARE(finished.last().at(2).toString(),
             QStringLiteral("Bonul de test a fost tipărit, iar imprimanta a confirmat operația."));
    // The same worker must survive a successful test: the emulated device and the faults added
    // next belong to it.
    QCOMPARE(printers->temporaryFiscalPrinter(), worker);

    // The reply is lost: the receipt may be out, so the answer is uncertain and says not to repeat it.
    onWorkerThread(worker, [&] {
        // A reply that never comes is given up after 300 ms, so the lost answer shows well within
        // the test's own time limit. Set on the worker thread, which is the one that uses the
        // timing.
        QOrvaneFiscalPrinter::Partner::Timing timing;
        timing.responseTimeoutMs = 300;
        timing.retryStepMs = 5;
        worker->state->printer->m_partner->setTiming(timing);
    });
    hid->faults().add(QStringLiteral("read"), 0, {QStringLiteral("timeout"), {}});
    QVERIFY(settle(wizard));
    printers->tryPrintTestReceiptOnUSB(0);
    QVERIFY(finished.wait(DeviceWaitMs));
    QCOMPARE(finished.count(), 3);
    // False followed by true means not confirmed, yet possibly printed: the command went out and
    // only its answer was lost. This is why the message warns against repeating the test.
    QCOMPARE(finished.last().at(0).toBool(), false);
    QCOMPARE(finished.last().at(1).toBool(), true);
    // Only the beginning is compared, since more text may follow the blank line.
    QVERIFY2(finished.last().at(2).toString().startsWith(
                 "Comanda a fost trimisă, dar confirmarea imprimantei nu a ajuns la Tallomer. Dacă bonul a fost "
                 "tipărit, nu repetați automat testul. Salvarea va verifica separat starea conexiunii.\n\n"),
             qPrintable(finished.last().at(2).toString()));
}

QTEST_MAIN(PrinterDevicesTest)
#include "tst_printerdevices.moc"

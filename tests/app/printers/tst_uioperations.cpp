#include "printersfixture.h"
#include "printerworker.h"

#include <QSignalSpy>

#include <functional>

using Call = std::function<void(Printers *)>;
Q_DECLARE_METATYPE(Call)

namespace {

// A saved Datecs printer whose worker points at a port where nothing answers: refusals are decided
// before anything is queued.
QJsonObject lanPrinter(int index, const QString &name, int family = 1)
{
    return {{"index", index}, {"name", name}, {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"fiscalPrinterType", family}, {"connectionType", 2}, {"ip", "127.0.0.1"}, {"port", 9},
            {"maxCharactersPerLine", 32}};
}

int queued(Printer *printer)
{
    return printer->pendingOperationCount() + (printer->hasActiveOperation() ? 1 : 0);
}

} // namespace

class UiOperationsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { Validation::GetInstance()->reset(); }
    void refusals_data();
    void refusals();
    void withoutWorkerNothingIsQueued_data();
    void withoutWorkerNothingIsQueued();
    void bluetoothTestReceiptRefusals_data();
    void bluetoothTestReceiptRefusals();
    void runtimeOffRefusesSavedPrinterTests();
    void connectionCreation_data();
    void connectionCreation();
    void queuedWithAFakeWorker();
    void busyPrinterIsNeitherDeletedNorSaved();
};

// A worker without a driver answers every request at once with an error, like a printer that cannot
// be reached; what the printer queued, in which order, is what the interface asked for.
void UiOperationsTest::queuedWithAFakeWorker()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({lanPrinter(1, "Casa", 2)});
    Printers *printers = fixture.load(false);
    Printer *printer = printers->printers.first();
    auto *fake = new PrinterWorker(printer);
    fake->state->name = printer->name();
    printer->setFiscalPrinter(QPointer<PrinterWorker>(fake));
    printers->setCurrentPrinter(printer);

    QSignalSpy monetar(printers, &Printers::monetarCompleted);
    printers->getVatRates(0);
    QVERIFY(printers->getPayMethods(0));
    printers->printReport(2, "Casa");
    printers->monetar(true, "4999.99", "", "Casa");
    printers->cancelRecepit();
    printers->closeNonFiscalReceipt();
    printers->closeFiscalReceiptWithCash();
    printers->printReportInterval(1, QDate(2026, 1, 1), QDate(2026, 1, 2));
    QCOMPARE(monetar.count(), 1);
    QVERIFY(monetar.first().first().toBool());
    // The first reading runs; high priority goes before the waiting normal one, in arrival order.
    QStringList order = printer->pendingCommands();
    if (printer->hasActiveOperation())
        order.prepend(printer->activeCommand());
    QCOMPARE(order, (QStringList{"getVatRates", "printReport:2", "monetar", "cancelReceipt", "closeNonFiscalReceipt",
                                 "closeFiscalReceiptWithCash", "printReportInterval:1", "getPayMethods"}));
    QTRY_VERIFY(!printer->hasActiveOperation() && printer->pendingOperationCount() == 0);
    QVERIFY(printer->hasErrors());
    QVERIFY(printers->printNonFiscalText("a", 0, 0, 0, 0, 0, 1, 1));
    QTRY_VERIFY(!printer->hasActiveOperation() && printer->pendingOperationCount() == 0);
}

void UiOperationsTest::busyPrinterIsNeitherDeletedNorSaved()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({lanPrinter(1, "Casa", 2)});
    Printers *printers = fixture.load(false);
    Printer *printer = printers->printers.first();
    printer->setPrinterBusy(true);
    QSignalSpy changed(printers, &Printers::configurationChanged);
    printers->deletePrinter(1);
    QCOMPARE(printers->count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(validation()->errors(),
             QStringList{"Casa: Așteptați terminarea operației imprimantei înainte de ștergere."});
    QVERIFY(validation()->hasError());

    Validation::GetInstance()->reset();
    printers->setCurrentPrinter(1);
    printers->copyCurrentPrinter();
    QSignalSpy saved(printers, &Printers::printerSaved);
    printers->savePrinter();
    QCOMPARE(saved.first().first().toBool(), false);
    QCOMPARE(validation()->errors(),
             QStringList{"Casa: Așteptați terminarea operației imprimantei înainte de salvare."});
    QCOMPARE(printers->printers.first(), printer);
}

void UiOperationsTest::connectionCreation_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("connection");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("warning");
    QTest::newRow("Datecs serial") << 1 << 1 << true << QString();
    QTest::newRow("Tremol LAN") << 3 << 2 << true << QString();
    QTest::newRow("Datecs USB") << 1 << 4 << true << QString();
    QTest::newRow("Partner USB") << 2 << 4 << true << QString();
    QTest::newRow("Datecs Bluetooth") << 1 << 3 << true << QString();
    QTest::newRow("Tremol Bluetooth") << 3 << 3 << false
                                      << "[TQ] Bluetooth connection rejected for unsupported printer type 3";
    QTest::newRow("no connection type") << 1 << 0 << false
                                        << "NOT IMPLEMENTED__________________________________________________";
}

void UiOperationsTest::connectionCreation()
{
    QFETCH(int, family);
    QFETCH(int, connection);
    QFETCH(bool, created);
    QFETCH(QString, warning);
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    Printer *wizard = printers->newPrinter();
    wizard->setName("Nou");
    wizard->setFiscalPrinterType(family);
    wizard->setConnectionType(connection);
    wizard->setBluetoothAddress("00:11:22:33:44:55");
    wizard->setBluetoothUuid(DatecsSerialPortUuid.toString(QUuid::WithoutBraces));
    wizard->setBluetoothPort(70000);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    std::unique_ptr<PrinterWorker> worker(printers->createFiscalPrinterConnection(wizard));
    QCOMPARE(bool(worker), created);
    if (worker) {
        QCOMPARE(worker->parent(), wizard);
        QCOMPARE(worker->thread->objectName(), QStringLiteral("FiscalPrinter-Nou"));
        // Without the runtime no heartbeat is made.
        QVERIFY(!wizard->findChild<QTimer *>("printerHeartbeat"));
    }
}

void UiOperationsTest::refusals_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("monetarFalse");
    const QString missing = QStringLiteral("Nimeni: Imprimanta nu mai există in setările aplicatiei");
    QTest::newRow("report for an unknown printer, invalid type too")
        << Call([](Printers *p) { p->printReport(0, "Nimeni"); }) << QStringList{missing} << 0;
    QTest::newRow("report type 0") << Call([](Printers *p) { p->printReport(0, "Casa"); })
                                   << QStringList{"Tipul raportului fiscal nu este valid."} << 0;
    QTest::newRow("report type 6") << Call([](Printers *p) { p->printReport(6, "Casa"); })
                                   << QStringList{"Tipul raportului fiscal nu este valid."} << 0;
    QTest::newRow("interval type 2") << Call([](Printers *p) { p->printReportInterval(2, QDate(), QDate()); })
                                     << QStringList{"Tipul raportului fiscal periodic nu este valid."} << 0;
    QTest::newRow("interval type -1") << Call([](Printers *p) { p->printReportInterval(-1, QDate(), QDate()); })
                                      << QStringList{"Tipul raportului fiscal periodic nu este valid."} << 0;
    QTest::newRow("cash for an unknown printer") << Call([](Printers *p) { p->monetar(true, "10", "", "Nimeni"); })
                                                 << QStringList{missing} << 1;
    QTest::newRow("cash empty") << Call([](Printers *p) { p->monetar(true, "   ", "", "Casa"); })
                                << QStringList{"Casa: Vă rugam introduceți o valoare numerică"} << 1;
    QTest::newRow("cash zero") << Call([](Printers *p) { p->monetar(true, "0.00", "", "Casa"); })
                               << QStringList{"Casa: Vă rugam introduceți o valoare numerică diferită de zero"} << 1;
    QTest::newRow("cash letters") << Call([](Printers *p) { p->monetar(true, "abc", "", "Casa"); })
                                  << QStringList{"Casa: Vă rugam introduceți o valoare numerică diferită de zero"} << 1;
    QTest::newRow("cash negative") << Call([](Printers *p) { p->monetar(false, "-5", "", "Casa"); })
                                   << QStringList{"Casa: Valoarea trebuie sa fie pozitivă"} << 1;
    QTest::newRow("cash at the limit") << Call([](Printers *p) { p->monetar(true, "5000", "", "Casa"); })
                                       << QStringList{"Casa: Valoarea maximă trebuie sa fie mai mica decât 5000"} << 1;
    QTest::newRow("text blank") << Call([](Printers *p) { p->printNonFiscalText("\r\n\r\n", 0, 0, 0, 0, 0, 1, 1); })
                                << QStringList{"Introduceți cel puțin un rând de text."} << 0;
    QTest::newRow("text 4001 after line ends")
        << Call([](Printers *p) { p->printNonFiscalText(QString(3999, 'x') + "\r\n" + "y", 0, 0, 0, 0, 0, 1, 1); })
        << QStringList{"Textul poate avea cel mult 4000 de caractere."} << 0;
    QTest::newRow("close with cash on Datecs") << Call([](Printers *p) { p->closeFiscalReceiptWithCash(); })
                                               << QStringList{} << 0;
}

void UiOperationsTest::refusals()
{
    QFETCH(Call, call);
    QFETCH(QStringList, expected);
    QFETCH(int, monetarFalse);
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({lanPrinter(1, "Casa")});
    Printers *printers = fixture.load(true);
    Printer *printer = printers->printers.first();
    QVERIFY(printer->fiscalPrinter());
    printers->setCurrentPrinter(printer);
    Validation::GetInstance()->setHasError(true);
    Validation::GetInstance()->addError("an older message");
    Validation::GetInstance()->reset();
    QSignalSpy monetar(printers, &Printers::monetarCompleted);
    call(printers);
    QCOMPARE(panelMessages(), expected);
    QCOMPARE(validation()->hasError(), !expected.isEmpty());
    QCOMPARE(queued(printer), 0);
    QCOMPARE(monetar.count(), monetarFalse);
    if (monetarFalse)
        QCOMPARE(monetar.first().first().toBool(), false);
}

void UiOperationsTest::withoutWorkerNothingIsQueued_data()
{
    QTest::addColumn<Call>("call");
    QTest::newRow("interval") << Call([](Printers *p) { p->printReportInterval(0, QDate(), QDate()); });
    QTest::newRow("vat") << Call([](Printers *p) { p->getVatRates(0); });
    QTest::newRow("vat by index") << Call([](Printers *p) { p->getVatRates(1); });
    QTest::newRow("pay methods") << Call([](Printers *p) { QVERIFY(!p->getPayMethods(1)); });
    QTest::newRow("cancel") << Call([](Printers *p) { p->cancelRecepit(); });
    QTest::newRow("close non-fiscal") << Call([](Printers *p) { p->closeNonFiscalReceipt(); });
    QTest::newRow("close with cash") << Call([](Printers *p) { p->closeFiscalReceiptWithCash(); });
}

void UiOperationsTest::withoutWorkerNothingIsQueued()
{
    QFETCH(Call, call);
    PrintersFixture fixture;
    fixture.presetPrinters({lanPrinter(1, "Casa", 2)});
    Printers *printers = fixture.load(false);
    Printer *printer = printers->printers.first();
    QVERIFY(!printer->fiscalPrinter());
    printers->setCurrentPrinter(printer);
    call(printers);
    QCOMPARE(queued(printer), 0);
    QVERIFY(panelMessages().isEmpty());
    QVERIFY(!printers->printNonFiscalText("a", 0, 0, 0, 0, 0, 1, 1));
    QCOMPARE(panelMessages(), QStringList{"Imprimanta selectată nu este disponibilă."});
}

void UiOperationsTest::bluetoothTestReceiptRefusals_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<bool>("paired");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("inPanel");
    QTest::newRow("Tremol") << 3 << "00:11:22:33:44:55" << "x" << true
                            << "Conexiunea Bluetooth este disponibilă doar pentru imprimantele Datecs." << true;
    QTest::newRow("no address") << 1 << " " << "x" << true << "Selectați și asociați mai întâi imprimanta Bluetooth."
                                << false;
    QTest::newRow("no service") << 1 << "00:11:22:33:44:55" << "" << true
                                << "Selectați și asociați mai întâi imprimanta Bluetooth." << false;
    QTest::newRow("not paired") << 1 << "00:11:22:33:44:55" << "x" << false << "Asocierea Bluetooth nu a fost finalizată."
                                << true;
}

void UiOperationsTest::bluetoothTestReceiptRefusals()
{
    QFETCH(int, family);
    QFETCH(QString, address);
    QFETCH(QString, uuid);
    QFETCH(bool, paired);
    QFETCH(QString, message);
    QFETCH(bool, inPanel);
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    Printer *wizard = printers->newPrinter();
    wizard->setFiscalPrinterType(family);
    wizard->setConnectionType(3);
    wizard->setBluetoothAddress(address);
    wizard->setBluetoothUuid(uuid);
    wizard->setBluetoothPairValidated(paired);
    QSignalSpy finished(printers, &Printers::bluetoothTestFinished);
    printers->tryPrintTestReceiptOnBluetooth(0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).toBool(), false);
    QCOMPARE(finished.first().at(2).toString(), message);
    QCOMPARE(panelMessages(), inPanel ? QStringList{message} : QStringList{});
    QVERIFY(!printers->temporaryFiscalPrinter());
}

void UiOperationsTest::runtimeOffRefusesSavedPrinterTests()
{
    PrintersFixture fixture;
    fixture.presetPrinters({lanPrinter(1, "Casa")});
    Printers *printers = fixture.load(false);
    printers->setCurrentPrinter(1);
    QSignalSpy saved(printers, &Printers::printerSaved);
    printers->testCopyPrinterConnection();
    printers->testNewPrinterConnection();
    QCOMPARE(saved.count(), 2);
    QCOMPARE(panelMessages(), QStringList{"Testarea conexiunii este executată de serviciul Android. Salvați "
                                          "configurația pentru a reporni serviciul cu noile setări."});
    // The wizard's printer is still given a connection without the runtime.
    printers->newPrinter()->setConnectionType(2);
    printers->resetTemporaryFiscalPrinter();
    QVERIFY(printers->temporaryFiscalPrinter());
    QVERIFY(!printers->createFiscalPrinterConnection(printers->printers.first()));
    printers->destroyTemporaryFiscalPrinter();
    QVERIFY(!printers->temporaryFiscalPrinter());
}

QTEST_MAIN(UiOperationsTest)
#include "tst_uioperations.moc"

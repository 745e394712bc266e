/*
 * Checks how the front object chooses between running an operation, refusing it and reporting a
 * missing driver, and that these answers take their turn in the queue. A table crosses the
 * operations of one map with five families. The single tests use FakeDriver to keep the queue
 * occupied, or the factory to get a real driver that is then destroyed, while SignalLog supplies
 * the order of ids and the texts. The last two tests cover the static tables per family and the
 * relaying of protocol traces.
 */
#include "fakedriver.h"
#include "fiscalbill.h"
#include "fiscalprinter.h"
#include "fiscalprinterbills.h"
#include "fiscalprinterfactory.h"
#include "nonfiscalbill.h"
#include "ownedbill.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>

using namespace QOrvaneFiscalPrinter;

Q_DECLARE_METATYPE(FiscalPrinterType::FpType)

namespace {

using Call = std::function<void(FiscalPrinter&)>;

const QString T = QStringLiteral("Tipul imprimantei fiscale nu este valid.");
const QString R1 = QStringLiteral("Citirea cotelor TVA nu este implementata pentru imprimante Partner.");
const QString R2 = QStringLiteral("Citirea metodelor de plata nu este implementata pentru imprimante Partner.");
const QString R3 = QStringLiteral("Raportul periodic nu este implementat pentru imprimante Tremol.");
const QString R4 = QStringLiteral("Incarcarea logo-ului este implementata doar pentru imprimante Datecs.");
const QString R5 =
    QStringLiteral("Inchiderea separata a bonului nefiscal nu este disponibila pentru acest tip de imprimanta.");
const QString R6 = QStringLiteral("Afisajul extern nu este implementat pentru imprimante Tremol.");
const QString R7 = QStringLiteral("Afisajul extern nu este implementat pentru imprimante Partner.");
const QString Gone = QStringLiteral("Driverul imprimantei fiscale nu mai este disponibil.");

// Maps the operation name that the signals carry to the call that starts it, which is why
// "Continue" stands beside Contiune(). Calls that accept a request id get 1; the rest, such as
// ForcePay(), take none.
QMap<QString, Call> operations()
{
    return {
        {QStringLiteral("GetPrinterStatus"), [](FiscalPrinter& p) { p.GetPrinterStatus(1); }},
        {QStringLiteral("PollPrinterStatus"), [](FiscalPrinter& p) { p.PollPrinterStatus(1); }},
        {QStringLiteral("GetTVARates"), [](FiscalPrinter& p) { p.GetTVARates(1); }},
        {QStringLiteral("GetPayMethods"), [](FiscalPrinter& p) { p.GetPayMethods(1); }},
        {QStringLiteral("PrintFiscalReport"), [](FiscalPrinter& p) { p.PrintFiscalReport(Enums::X, 1); }},
        {QStringLiteral("PrintFiscalReportInterval"),
         [](FiscalPrinter& p) {
             p.PrintFiscalReportInterval(Enums::SCURT, QDate(2026, 1, 1), QDate(2026, 1, 31), 1);
         }},
        {QStringLiteral("Monetar"),
         [](FiscalPrinter& p) { p.Monetar(dec::decimal<10>(10), QString(), 1, 1, 1); }},
        {QStringLiteral("UploadLogo"), [](FiscalPrinter& p) { p.UploadLogo(QByteArray("x"), 1); }},
        {QStringLiteral("CancelFiscalBill"), [](FiscalPrinter& p) { p.CancelFiscalBill(1); }},
        {QStringLiteral("CloseNonFiscalBill"), [](FiscalPrinter& p) { p.CloseNonFiscalBill(true, 1); }},
        {QStringLiteral("ForceClose"), [](FiscalPrinter& p) { p.ForceClose(1); }},
        {QStringLiteral("ForcePay"), [](FiscalPrinter& p) { p.ForcePay(); }},
        {QStringLiteral("Continue"), [](FiscalPrinter& p) { p.Contiune(); }},
        {QStringLiteral("ClearExternalDisplay"), [](FiscalPrinter& p) { p.ClearExternalDisplay(); }},
        {QStringLiteral("ShowSubtotalOnDisplay"), [](FiscalPrinter& p) { p.ShowSubtotalOnDisplay("a", "b"); }},
        {QStringLiteral("TopTextExternalDisplay"), [](FiscalPrinter& p) { p.TopTextExternalDisplay("a", true); }},
        {QStringLiteral("BottomTextExternalDisplay"),
         [](FiscalPrinter& p) { p.BottomTextExternalDisplay("a", false); }},
    };
}

} // namespace

class FrontObjectDispatchTest : public QObject
{
    Q_OBJECT

private slots:
    void refusalsAndMissingDrivers_data();
    void refusalsAndMissingDrivers();
    void refusalWaitsItsTurn();
    void factoryDriverDestroyedLater();
    void invalidFileAnswersBehindTheRunningOperation();
    void nullBillsAreAnsweredAsInvalidFiles();
    void billOnFamilyWithoutReceiptPath();
    void staticTablesAndNames();
    void protocolTracingRelaysOnce();
};

void FrontObjectDispatchTest::refusalsAndMissingDrivers_data()
{
    QTest::addColumn<FiscalPrinterType::FpType>("family");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");

    // No driver is attached: operations a family supports end with the missing-driver text, refusals of
    // the table with their own words.
    const QMap<QString, QString> partner{{"GetTVARates", R1},
                                         {"GetPayMethods", R2},
                                         {"UploadLogo", R4},
                                         {"CloseNonFiscalBill", R5},
                                         {"ClearExternalDisplay", R7},
                                         {"ShowSubtotalOnDisplay", R7},
                                         {"TopTextExternalDisplay", R7},
                                         {"BottomTextExternalDisplay", R7}};
    // CloseNonFiscalBill is not listed, so for Tremol it is expected to get as far as the missing
    // driver.
    const QMap<QString, QString> tremol{{"PrintFiscalReportInterval", R3},
                                        {"UploadLogo", R4},
                                        {"ClearExternalDisplay", R6},
                                        {"ShowSubtotalOnDisplay", R6},
                                        {"TopTextExternalDisplay", R6},
                                        {"BottomTextExternalDisplay", R6}};
    // SAPEL and NONE answer T to everything in the map except these two, which keep their own
    // refusal.
    const QMap<QString, QString> other{{"UploadLogo", R4}, {"CloseNonFiscalBill", R5}};
    const auto names = operations().keys();
    for (const QString& name : names) {
        QTest::addRow("datecs %s", qPrintable(name)) << FiscalPrinterType::DATECS << name << Gone;
        // The second argument of value() is the text for operations the map does not list: for
        // partner, GetTVARates gives R1 and GetPrinterStatus gives Gone.
        QTest::addRow("partner %s", qPrintable(name)) << FiscalPrinterType::PARTNER << name << partner.value(name, Gone);
        QTest::addRow("tremol %s", qPrintable(name)) << FiscalPrinterType::TREMOL << name << tremol.value(name, Gone);
        QTest::addRow("sapel %s", qPrintable(name)) << FiscalPrinterType::SAPEL << name << other.value(name, T);
        QTest::addRow("none %s", qPrintable(name)) << FiscalPrinterType::NONE << name << other.value(name, T);
    }
}

void FrontObjectDispatchTest::refusalsAndMissingDrivers()
{
    QFETCH(FiscalPrinterType::FpType, family);
    QFETCH(QString, operation);
    QFETCH(QString, text);
    FiscalPrinter printer(family, nullptr);
    SignalLog log(&printer);
    operations().value(operation)(printer);
    // No event loop has run yet, so with an empty queue the answer must arrive during the call
    // itself.
    QCOMPARE(log.done.size(), 1);
    QCOMPARE(log.done.first().errors, QStringList{text});
    QCOMPARE(log.done.first().error, FPCommunicationError::Validation);
    // The first line has the form "word id name"; section(' ', 2) keeps everything from the third
    // field on, for example "UploadLogo" of "queued 1 UploadLogo".
    QCOMPARE(log.lines.first().section(' ', 2), operation);
    // Gives a second, queued answer the chance to show up.
    QCoreApplication::processEvents();
    QCOMPARE(log.done.size(), 1);
    // A front object left marked as busy would keep later operations waiting.
    QVERIFY(!printer.m_busy);
}

void FrontObjectDispatchTest::refusalWaitsItsTurn()
{
    FiscalPrinter printer(FiscalPrinterType::PARTNER, nullptr);
    FakeDriver driver(&printer);
    SignalLog log(&printer);
    // Stays open until finish(1), so the front object is occupied when the refused call comes in
    // and the refusal must not overtake it.
    printer.enqueueOperation(QStringLiteral("GetPrinterStatus"), 1, driver.action());
    printer.GetTVARates(2);
    QVERIFY(log.done.isEmpty());
    driver.finish(1);
    // Waits, since the next operation may start only after control returns to the event loop.
    QTRY_COMPARE(log.doneIds, (QList<int>{1, 2}));
    QCOMPARE(log.done.last().errors, QStringList{R1});
}

void FrontObjectDispatchTest::factoryDriverDestroyedLater()
{
    QOrvaneConnectionInfo::LanConnectionInfo lan;
    lan.host = QStringLiteral("127.0.0.1");
    lan.port = 9;
    FiscalPrinter* printer = FiscalPrinter::GetFiscalPrinter(QStringLiteral("Casa 1"), FiscalPrinterType::DATECS,
                                                             lan, 48, nullptr);
    QVERIFY(printer);
    QVERIFY(printer->m_datecs);
    QCOMPARE(printer->activePrinterName(), QStringLiteral("Casa 1"));
    printer->ChangePrinterName(QStringLiteral("Casa 2"));
    QCOMPARE(printer->activePrinterName(), QStringLiteral("Casa 2"));
    // Destroys the driver without telling the front object, which therefore has to notice through
    // m_datecs. Afterwards the name falls back to the default and a rename has no effect, because
    // there is no driver to hold it.
    delete printer->m_datecs.data();
    QCOMPARE(printer->activePrinterName(), QStringLiteral("Imprimanta"));
    printer->ChangePrinterName(QStringLiteral("Casa 3"));
    QCOMPARE(printer->activePrinterName(), QStringLiteral("Imprimanta"));
    QVERIFY(!printer->MakeVatsFromInfo({QStringLiteral("1")}));

    SignalLog log(printer);
    printer->GetPrinterStatus(1);
    printer->ForcePay();
    auto* empty = new FiscalBill;
    OwnedBill<FiscalBill> owned(*empty);
    // The original bill is gone before printing starts, so owned must not refer to it.
    delete empty;
    printer->PrintFiscalBill(&owned, 2);
    OwnedBill<NonFiscalBill> nonFiscal{NonFiscalBill{}};
    printer->PrintNonFiscalBill(&nonFiscal, 3);
    // ForcePay() takes no id and is answered with -1; its place after 1 shows that it is answered
    // in call order like the others.
    QTRY_COMPARE(log.doneIds, (QList<int>{1, -1, 2, 3}));
    for (const FPCommunicationStatus& status : log.done) {
        QCOMPARE(status.error, FPCommunicationError::Validation);
        QCOMPARE(status.errors, QStringList{Gone});
    }
    printer->CloseConnection();
    delete printer;
}

void FrontObjectDispatchTest::invalidFileAnswersBehindTheRunningOperation()
{
    FiscalPrinter printer(FiscalPrinterType::DATECS, nullptr);
    FakeDriver driver(&printer);
    SignalLog log(&printer);
    printer.enqueueOperation(QStringLiteral("PrintFiscalBill"), 1, driver.action());
    // Validation failures enter the same queue, so a caller sees answers in the order of its
    // requests.
    printer.InvalidFile({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("Casa"), 2);
    printer.InvalidFile({}, QStringLiteral("Casa"), 3);
    QVERIFY(log.done.isEmpty());
    driver.finish(1);
    QTRY_COMPARE(log.doneIds, (QList<int>{1, 2, 3}));
    QCOMPARE(log.done.at(1).errors, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(log.done.at(1).error, FPCommunicationError::Validation);
    // An empty list still counts as a failure: hasErrors is set although errors has no text, so a
    // caller must not judge by the list alone.
    QVERIFY(log.done.at(2).hasErrors);
    QVERIFY(log.done.at(2).errors.isEmpty());
    QCOMPARE(log.done.at(2).error, FPCommunicationError::Validation);
}

void FrontObjectDispatchTest::nullBillsAreAnsweredAsInvalidFiles()
{
    FiscalPrinter printer(FiscalPrinterType::DATECS, nullptr);
    FakeDriver driver(&printer);
    QList<QString> names;
    connect(&printer, &FiscalPrinter::printDone, this, [&](FPCommunicationStatus, QString name, int) { names << name; });
    SignalLog log(&printer);
    printer.enqueueOperation(QStringLiteral("Busy"), 1, driver.action());
    // A null bill is answered through the queue like any other request instead of being dropped;
    // the cast gives the null its bill type.
    printer.PrintFiscalBill(static_cast<OwnedBill<FiscalBill>*>(nullptr), 2);
    printer.PrintNonFiscalBill(static_cast<OwnedBill<NonFiscalBill>*>(nullptr), 3);
    driver.finish(1);
    QTRY_COMPARE(log.doneIds, (QList<int>{1, 2, 3}));
    QCOMPARE(log.done.at(1).errors, QStringList{QStringLiteral("Bonul fiscal nu poate fi null.")});
    QCOMPARE(log.done.at(2).errors, QStringList{QStringLiteral("Bonul nefiscal nu poate fi null.")});
    // mid(1) skips the name that came with request 1; both null bills carry the default name.
    QCOMPARE(names.mid(1), (QList<QString>{QStringLiteral("Imprimanta"), QStringLiteral("Imprimanta")}));
    // Listed as InvalidFile and not as PrintFiscalBill, so a listener that goes by the operation
    // name sees another one than was called.
    QVERIFY(log.lines.contains(QStringLiteral("started 2 InvalidFile")));
}

void FrontObjectDispatchTest::billOnFamilyWithoutReceiptPath()
{
    FiscalPrinter printer(FiscalPrinterType::SAPEL, nullptr);
    SignalLog log(&printer);
    OwnedBill<FiscalBill> bill{FiscalBill{}};
    printer.PrintFiscalBill(&bill, 4);
    OwnedBill<NonFiscalBill> nonFiscal{NonFiscalBill{}};
    printer.PrintNonFiscalBill(&nonFiscal, 5);
    QCOMPARE(log.doneIds, (QList<int>{4, 5}));
    QCOMPARE(log.done.at(0).errors, QStringList{T});
    QCOMPARE(log.done.at(1).errors, QStringList{T});
    // Unlike a null bill, a real bill for a family that cannot print it keeps the name of the
    // print operation.
    QVERIFY(log.lines.contains(QStringLiteral("started 4 PrintFiscalBill")));
    QVERIFY(log.lines.contains(QStringLiteral("started 5 PrintNonFiscalBill")));
}

void FrontObjectDispatchTest::staticTablesAndNames()
{
    // The tables are static and need no printer; SAPEL and NONE return empty lists, which callers
    // have to expect.
    QVERIFY(FiscalPrinter::GetModels(FiscalPrinterType::SAPEL).isEmpty());
    QVERIFY(FiscalPrinter::GetModels(FiscalPrinterType::NONE).isEmpty());
    QCOMPARE(FiscalPrinter::GetModels(FiscalPrinterType::TREMOL), Tremol::Models);
    QCOMPARE(FiscalPrinter::GetModels(FiscalPrinterType::PARTNER), Partner::Models);
    QCOMPARE(FiscalPrinter::GetModels(FiscalPrinterType::DATECS), Datecs::Models);
    QCOMPARE(FiscalPrinter::GetMaxNonFiscalTextList(FiscalPrinterType::PARTNER), Partner::MaxNonFiscalTextList);
    QVERIFY(FiscalPrinter::GetMaxNonFiscalTextList(FiscalPrinterType::SAPEL).isEmpty());
    FiscalPrinter none(FiscalPrinterType::NONE, nullptr);
    QCOMPARE(none.activePrinterName(), QStringLiteral("Imprimanta"));
    QVERIFY(!none.MakeVatsFromInfo({}));
    QVERIFY(!none.MakePayMethodsFromInfo({}));
    // Partner fails here as NONE does, in line with the refusal R1 for reading its VAT rates.
    FiscalPrinter partner(FiscalPrinterType::PARTNER, nullptr);
    QVERIFY(!partner.MakeVatsFromInfo({}));
}

void FrontObjectDispatchTest::protocolTracingRelaysOnce()
{
    QOrvaneConnectionInfo::LanConnectionInfo lan;
    lan.host = QStringLiteral("127.0.0.1");
    lan.port = 9;
    std::unique_ptr<FiscalPrinter> printer(
        FiscalPrinter::GetFiscalPrinter(QStringLiteral("Casa"), FiscalPrinterType::DATECS, lan, 48, nullptr));
    QVERIFY(printer);
    int relayed = 0;
    connect(printer.get(), &FiscalPrinter::protocolTrace, this, [&relayed](QVariantMap) { ++relayed; });
    // Emitted on the driver directly: as long as tracing is off, the front object must not pass it
    // on.
    emit printer->m_datecs->protocolTrace({});
    QCOMPARE(relayed, 0);
    printer->SetProtocolTracingEnabled(true);
    // Switching on twice must still leave one connection; a second would raise relayed to 2 with a
    // single trace.
    printer->SetProtocolTracingEnabled(true);
    QVERIFY(printer->m_datecs->m_protocolTracing);
    emit printer->m_datecs->protocolTrace({{QStringLiteral("event"), QStringLiteral("tx")}});
    QCOMPARE(relayed, 1);
    // One call switches tracing off although it was switched on twice, so the calls are not
    // counted against each other.
    printer->SetProtocolTracingEnabled(false);
    QVERIFY(!printer->m_datecs->m_protocolTracing);
}

QTEST_GUILESS_MAIN(FrontObjectDispatchTest)
#include "tst_frontobjectdispatch.moc"

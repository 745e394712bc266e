/*
 * Tests the list of printers as a whole: model roles, lookups, the current printer, the wizard and
 * copy objects, the counters for running jobs, and saving and deleting. Each test loads its own
 * Printers object from a PrintersFixture and mostly watches it through signal spies, because how
 * often a signal comes is part of what is promised. New printers follow a fixed path: newPrinter()
 * makes one outside the list, and savePrinter() gives it an index, adds it and answers with
 * printerSaved(). Objects that are replaced go away through a deferred delete, which the tests
 * have to trigger themselves.
 */
#include "printersfixture.h"

#include <QSignalSpy>

namespace {

// Uuid and answer file follow from the index, so a test can name them without looking them up:
// index 2 gives "uuid-2" and "/r/2.txt".
QJsonObject saved(int index, const QString &name)
{
    return {{"index", index}, {"name", name}, {"uuid", QStringLiteral("uuid-%1").arg(index)},
            {"answerFile", QStringLiteral("/r/%1.txt").arg(index)}, {"ip", QStringLiteral("10.0.0.%1").arg(index)}};
}

} // namespace

class PrinterListTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { Validation::GetInstance()->reset(); }
    void rolesAndInvalidIndexes();
    void lookupsByName();
    void currentPrinterSignals();
    void wizardPrinterGoesWhenAnotherBecomesCurrent();
    void busyCounterNeverBelowZero();
    void closeHandshake();
    void waitFinishPrintingWithNothingPrinting();
    void newPrintersTakeFreshIndexes();
    void failedPageCheckKeepsEverything();
    void deletingAnUnknownIndexStillSaves();
    void copyTwiceLeavesOneCopy();
    void unwritableConfigurationIsReportedAsAFailedSave();
    void auditOptionsAndRemoteStatus();
};

void PrinterListTest::rolesAndInvalidIndexes()
{
    PrintersFixture fixture;
    fixture.presetPrinters({saved(1, "Casa"), saved(2, "Depozit")});
    Printers *printers = fixture.load(false);
    QCOMPARE(printers->rowCount(), 2);
    // Two printers occupy rows 0 and 1, so row 2 is just past the end. This and a negative row
    // must give an invalid value, not a crash.
    QVERIFY(!printers->data(printers->index(2), Printers::NameRole).isValid());
    QVERIFY(!printers->data(printers->index(-1), Printers::NameRole).isValid());
    // The numbers on either side of the role range: named roles run from 257 to 289.
    QVERIFY(!printers->data(printers->index(0), 256).isValid());
    QVERIFY(!printers->data(printers->index(0), 290).isValid());
    // Role 264 still answers through data() but is missing from roleNames(), so it can be read by
    // number only. That is why 257 to 289, 33 numbers, give 32 names.
    QCOMPARE(printers->data(printers->index(0), 264).toString(), QStringLiteral("/r/1.txt"));
    const QHash<int, QByteArray> roles = printers->roleNames();
    QCOMPARE(roles.size(), 32);
    QVERIFY(!roles.contains(264));
    QCOMPARE(roles.value(257), QByteArray("index"));
    QCOMPARE(roles.value(289), QByteArray("printerObject"));
    QCOMPARE(printers->data(printers->index(1), 278).toString(), QStringLiteral("10.0.0.2"));
    // Two ways of counting meet here. A list id is the position from 0, a printer id is the stored
    // index: list id 1 is "Depozit", whose printer id is 2.
    QCOMPARE(printers->getPrinterByListId(1)->name(), QStringLiteral("Depozit"));
    QVERIFY(!printers->getPrinterByListId(2));
    QCOMPARE(printers->getListIdByPrinterId(2), 1);
    // An unknown printer gives -1, which can't be mistaken for a position.
    QCOMPARE(printers->getListIdByPrinterId(7), -1);
    QCOMPARE(printers->printerNames(), (QStringList{"Casa", "Depozit"}));
}

// The lookups treat letter case differently: getPrinter() ignores it, containsPrinter() and
// getFiscalPrinter() don't. getFiscalPrinter() also changes the current printer, but only if the
// name matches.
void PrinterListTest::lookupsByName()
{
    PrintersFixture fixture;
    fixture.presetPrinters({saved(1, "Casa"), saved(2, "Depozit")});
    Printers *printers = fixture.load(false);
    printers->setCurrentPrinter(2);
    QCOMPARE(printers->getPrinter("casa")->name(), QStringLiteral("Casa"));
    QVERIFY(!printers->containsPrinter("casa"));
    QVERIFY(printers->containsPrinter("Casa"));
    // Null because no printer is called exactly "casa", so "Depozit" stays current. The later call
    // with "Casa" returns null as well, but for want of a worker, and does switch.
    QVERIFY(!printers->getFiscalPrinter("casa"));
    QCOMPARE(printers->currentPrinter()->name(), QStringLiteral("Depozit"));
    // A printer without a worker still becomes current.
    QVERIFY(!printers->getFiscalPrinter("Casa"));
    QCOMPARE(printers->currentPrinter()->name(), QStringLiteral("Casa"));
}

void PrinterListTest::currentPrinterSignals()
{
    PrintersFixture fixture;
    fixture.presetPrinters({saved(1, "Casa"), saved(2, "Depozit")});
    Printers *printers = fixture.load(false);
    QSignalSpy changed(printers, &Printers::currentPrinterChanged);
    // Passing the printer that is already current is silent, whereas passing its index below emits
    // the signal even though nothing changes.
    printers->setCurrentPrinter(printers->currentPrinter());
    QCOMPARE(changed.count(), 0);
    printers->setCurrentPrinter(printers->currentPrinter()->index());
    QCOMPARE(changed.count(), 1);
    // An unknown index doesn't keep the old printer: the current one becomes null, and that is
    // signalled.
    printers->setCurrentPrinter(42);
    QVERIFY(!printers->currentPrinter());
    QCOMPARE(changed.count(), 2);
}

void PrinterListTest::wizardPrinterGoesWhenAnotherBecomesCurrent()
{
    PrintersFixture fixture;
    fixture.presetPrinters({saved(1, "Casa")});
    Printers *printers = fixture.load(false);
    // QPointer turns null when the object is destroyed, which makes the moment of deletion
    // visible.
    QPointer<Printer> wizard = printers->newPrinter();
    // Index 0 marks a printer not saved yet; savePrinter() hands out the real one.
    QCOMPARE(wizard->index(), 0);
    QVERIFY(wizard->isEdited());
    printers->setCurrentPrinter(printers->printers.first());
    // Still alive at this point: the printer is deleted later, not within the call, so code that
    // is still using it isn't left with a dangling pointer.
    QVERIFY(wizard);
    // No event loop runs in the test, so the pending deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!wizard);
    QCOMPARE(printers->count(), 1);
}

// The application is busy while the counter is above zero, and the signal comes only when that
// changes: once at the first increment and once at the return to zero, so twice for five calls.
void PrinterListTest::busyCounterNeverBelowZero()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    QSignalSpy busy(fixture.settings(), &Settings::appBusyChanged);
    printers->incrementPrintersBusy();
    printers->incrementPrintersBusy();
    QVERIFY(fixture.settings()->appBusy());
    printers->decrementPrintersBusy();
    QVERIFY(fixture.settings()->appBusy());
    printers->decrementPrintersBusy();
    // One more decrement than increments. The counter stays at 0; at -1 the next increment would
    // only bring it back to 0, and the application would not look busy.
    printers->decrementPrintersBusy();
    QCOMPARE(printers->printersBusyCount(), 0);
    QVERIFY(!fixture.settings()->appBusy());
    QCOMPARE(busy.count(), 2);
}

// Closing waits for running jobs. allPrintersDonePrinting comes when closing was asked for and the
// last job ends, or at once if nothing is printing.
void PrinterListTest::closeHandshake()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    QSignalSpy done(printers, &Printers::allPrintersDonePrinting);
    QSignalSpy closing(printers, &Printers::appAboutToCloseChanged);
    printers->printerStartedPrinting();
    printers->printerStartedPrinting();
    printers->setAppAboutToClose(true);
    QCOMPARE(closing.count(), 1);
    QCOMPARE(done.count(), 0);
    // The first of two jobs ends, so one is still running and nothing may be announced yet.
    printers->printerFinishedPrinting();
    QCOMPARE(done.count(), 0);
    printers->printerFinishedPrinting();
    QCOMPARE(done.count(), 1);
    // Setting the same value again is not a change and gives no second signal.
    printers->setAppAboutToClose(true);
    QCOMPARE(closing.count(), 1);

    PrintersFixture idle;
    // Releases the first fixture's Printers before the second is loaded; the pointer taken from it
    // above must not be used after this.
    fixture.printers.reset();
    Printers *other = idle.load(false);
    QSignalSpy order(other, &Printers::allPrintersDonePrinting);
    QStringList seen;
    // Both connections write to one list, because separate spies would show how often the signals
    // came but not which came first.
    connect(other, &Printers::appAboutToCloseChanged, this, [&] { seen << "changed"; });
    connect(other, &Printers::allPrintersDonePrinting, this, [&] { seen << "done"; });
    other->setAppAboutToClose(true);
    QCOMPARE(seen, (QStringList{"changed", "done"}));
}

// With nothing printing, the answer comes during the call itself. With one job started, the call
// returns without a signal, so the count stays at 1.
void PrinterListTest::waitFinishPrintingWithNothingPrinting()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    QSignalSpy done(printers, &Printers::allPrintersDonePrinting);
    printers->waitFinishPrinting();
    QCOMPARE(done.count(), 1);
    printers->printerStartedPrinting();
    printers->waitFinishPrinting();
    QCOMPARE(done.count(), 1);
}

// Indexes go up from the highest one loaded and are not used again: after 4 come 5 and 6, and once
// 5 is deleted the next printer still gets 7.
void PrinterListTest::newPrintersTakeFreshIndexes()
{
    PrintersFixture fixture;
    // In server mode the folder and answer file steps report nothing, so a printer with just a
    // name can be saved.
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({saved(4, "Patru")});
    Printers *printers = fixture.load(false);
    // From here on this spy hides the helper function of the same name, so the records have to be
    // built before it.
    QSignalSpy saved(printers, &Printers::printerSaved);
    QSignalSpy count(printers, &Printers::canAddNewPrinterChanged);
    printers->newPrinter()->setName("Unu");
    printers->savePrinter();
    printers->newPrinter()->setName("Doi");
    printers->savePrinter();
    QCOMPARE(saved.count(), 2);
    QVERIFY(saved.at(0).first().toBool() && saved.at(1).first().toBool());
    QCOMPARE(printers->getPrinter("Unu")->index(), 5);
    QCOMPARE(printers->getPrinter("Doi")->index(), 6);
    QVERIFY(!printers->getPrinter("Unu")->isEdited());
    printers->deletePrinter(5);
    printers->newPrinter()->setName("Trei");
    printers->savePrinter();
    QCOMPARE(printers->getPrinter("Trei")->index(), 7);
    QCOMPARE(printers->printerNames(), (QStringList{"Patru", "Doi", "Trei"}));
    QCOMPARE(fixture.storedArray().size(), 3);
    // Three saves and one deletion, each with one signal.
    QCOMPARE(count.count(), 4);
}

// A failed save must leave no trace: no printer in the list, no index used up, nothing written. It
// is still answered with one printerSaved(false), so that whoever waits for the signal gets a
// result.
void PrinterListTest::failedPageCheckKeepsEverything()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    printers->newPrinter()->setName("");
    // Returns true for a problem, here the empty name.
    QVERIFY(printers->validateSetupStep_General());
    QSignalSpy saved(printers, &Printers::printerSaved);
    printers->savePrinter();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().first().toBool(), false);
    QCOMPARE(printers->count(), 0);
    QCOMPARE(printers->minAvailablePrinterIndex(), 1u);
    QVERIFY(fixture.storedText().isEmpty());
}

void PrinterListTest::deletingAnUnknownIndexStillSaves()
{
    PrintersFixture fixture;
    fixture.presetPrinters({saved(1, "Casa")});
    Printers *printers = fixture.load(false);
    QSignalSpy configuration(printers, &Printers::configurationChanged);
    QSignalSpy count(printers, &Printers::canAddNewPrinterChanged);
    // Empties the stored list behind the model's back. One record found there at the end then
    // proves that deletePrinter() wrote the model out, although it had nothing to delete.
    fixture.preset({{"App/Printers", "[]"}});
    printers->deletePrinter(9);
    QCOMPARE(printers->count(), 1);
    // Both signals come even though the list is unchanged.
    QCOMPARE(configuration.count(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(fixture.storedArray().size(), 1);
}

void PrinterListTest::copyTwiceLeavesOneCopy()
{
    PrintersFixture fixture;
    fixture.presetPrinters({saved(1, "Casa")});
    Printers *printers = fixture.load(false);
    printers->setCurrentPrinter(1);
    printers->copyCurrentPrinter();
    // A second copy replaces this one, which then goes away with the deferred delete;
    // discardCurrentPrinterCopy() at the end leaves no copy at all.
    QPointer<Printer> first = printers->currentPrinterCopy();
    printers->copyCurrentPrinter();
    QVERIFY(printers->currentPrinterCopy() != first);
    QVERIFY(printers->currentPrinterCopy()->isEdited());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    printers->discardCurrentPrinterCopy();
    QVERIFY(!printers->currentPrinterCopy());
}

void PrinterListTest::unwritableConfigurationIsReportedAsAFailedSave()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    Printers *printers = fixture.load(false);
    // Something that is not a file stands where the configuration file is written.
    QFile::remove(fixture.configPath());
    QVERIFY(QDir().mkpath(fixture.configPath()));
    QSignalSpy saved(printers, &Printers::printerSaved);
    printers->newPrinter()->setName("Casa");
    printers->savePrinter();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().first().toBool(), false);
    QVERIFY(validation()->hasError());
    // The message starts with the name of the printer being saved.
    QCOMPARE(validation()->errors(),
             QStringList{"Casa: Setările imprimantelor nu au putut fi salvate în fișierul de configurare."});
    // The folder is the test's own doing, so it is taken away again here.
    QDir(fixture.configPath()).removeRecursively();
}

void PrinterListTest::auditOptionsAndRemoteStatus()
{
    PrintersFixture fixture;
    fixture.presetPrinters({saved(1, "Casa"), saved(2, "Depozit")});
    Printers *printers = fixture.load(false);
    const QVariantList options = printers->auditPrinterOptions();
    // One entry for all printers, followed by one for each printer: 1 + 2 = 3, so "Depozit" is at
    // position 2.
    QCOMPARE(options.size(), 3);
    QCOMPARE(options.at(0).toMap().value("text").toString(), QStringLiteral("Toate imprimantele"));
    QCOMPARE(options.at(0).toMap().value("value").toString(), QString());
    QCOMPARE(options.at(2).toMap().value("value").toString(), QStringLiteral("uuid-2"));
    // Printers are found by uuid here, and an unknown one is answered with false.
    QVERIFY(!printers->applyRemoteStatus("nimeni", {"x"}, {}, {}));
    QVERIFY(printers->applyRemoteStatus("uuid-1", {"Eroare"}, {"Atentie"}, {}));
    Printer *casa = printers->getPrinter("Casa");
    QVERIFY(casa->hasErrors() && casa->hasWarnings() && !casa->hasInfo());
    // Each call replaces the previous status, so empty lists clear the error and the warning set
    // before.
    QVERIFY(printers->applyRemoteStatus("uuid-1", {}, {}, {}));
    QVERIFY(!casa->hasErrors() && !casa->hasWarnings());
}

QTEST_MAIN(PrinterListTest)
#include "tst_printerlist.moc"

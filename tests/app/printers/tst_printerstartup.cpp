/*
 * Checks what loading does with stored printers beyond reading them: sorting, numbering, filling
 * in missing values, starting workers and preparing folders. The communication type decides
 * whether folders are touched, so tests that depend on it preset it, together with the records,
 * before calling load. record() builds a small record without order folders or an answer file,
 * which leaves those paths for the loader to fill in. The last test switches the type on a loaded
 * Printers and follows the resulting error state through its signals.
 */
#include "apppaths.h"
#include "printersfixture.h"
#include "printerworker.h"

#include <QSignalSpy>

namespace {

// The uuid argument tells null from blank. The default is a null string and gets a generated uuid,
// while a blank string such as "  " is not null and goes into the record as it is, which
// blankUuidIsReplacedAndSaved needs.
QJsonObject record(int index, const QString &name, const QString &mainDirectory, const QString &uuid = QString())
{
    QJsonObject object{{"index", index},
                       {"name", name},
                       {"uuid", uuid.isNull() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : uuid},
                       {"fiscalPrinterType", 3},
                       {"connectionType", 2},
                       {"ip", "127.0.0.1"},
                       {"port", 1},
                       {"fileType", "tallomer"},
                       {"fileExtension", "bon"},
                       {"mainDirectory", mainDirectory}};
    return object;
}

QList<int> indexes(Printers *printers)
{
    QList<int> out;
    for (Printer *printer : printers->printers)
        out << printer->index();
    return out;
}

} // namespace

class PrinterStartupTest : public QObject
{
    Q_OBJECT

private slots:
    void noStoredPrinters();
    void restoresInIndexOrderWithOneWorkerEach();
    void fileModePreparesTheFolders();
    void serverModePreparesNothing();
    void blankUuidIsReplacedAndSaved();
    void storedIndexZeroGetsAFreshIndex();
    void communicationTypeChange();
};

// With nothing stored, the first free index is 1, there is no current printer, and loading must
// not write a setting of its own accord.
void PrinterStartupTest::noStoredPrinters()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(true);
    QCOMPARE(printers->count(), 0);
    QCOMPARE(printers->minAvailablePrinterIndex(), 1u);
    QVERIFY(!printers->currentPrinter());
    QVERIFY(fixture.storedText().isEmpty());
    QVERIFY(!QFileInfo::exists(AppPaths::printersRoot() + "/x"));
}

// The records are stored as 5, 2, 9 and must come out as 2, 5, 9. The next free index is then 9 +
// 1 = 10, and the current printer is the one with the highest index.
void PrinterStartupTest::restoresInIndexOrderWithOneWorkerEach()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({record(5, "Cinci", fixture.root()), record(2, "Doi", fixture.root()),
                            record(9, "Noua", fixture.root())});
    Printers *printers = fixture.load(true);
    QCOMPARE(indexes(printers), (QList<int>{2, 5, 9}));
    QCOMPARE(printers->minAvailablePrinterIndex(), 10u);
    QVERIFY(printers->currentPrinter());
    QCOMPARE(printers->currentPrinter()->index(), 9);
    // A set keeps one entry per distinct pointer, so a worker shared by two printers would leave
    // fewer than three entries.
    QSet<PrinterWorker *> workers;
    for (Printer *printer : printers->printers) {
        PrinterWorker *worker = printer->fiscalPrinter();
        QVERIFY2(worker, qPrintable(printer->name()));
        QCOMPARE(worker->parent(), printer);
        // Here thread is a data member of the worker, not a call to QObject::thread().
        QCOMPARE(worker->thread->objectName(), QStringLiteral("FiscalPrinter-%1").arg(printer->name()));
        // Looks among direct children alone, so a timer of that name owned by the worker or
        // another nested object would not count.
        QVERIFY(printer->findChild<QTimer *>("printerHeartbeat", Qt::FindDirectChildrenOnly));
        workers.insert(worker);
        QCOMPARE(printer->parent(), printers);
    }
    QCOMPARE(workers.size(), 3);
    // The model rows must follow the sorted order, not the stored one: row 0 is Doi with index 2,
    // and row 2 is the printer with index 9.
    QCOMPARE(printers->rowCount(), 3);
    QCOMPARE(printers->data(printers->index(0), Printers::NameRole).toString(), QStringLiteral("Doi"));
    QCOMPARE(printers->data(printers->index(2), Printers::PrinterObjectRole).value<Printer *>(),
             printers->printers.at(2));
}

// In file mode, loading fills in the missing paths, creates the folders and saves the result. A
// folder that the record already names must be kept.
void PrinterStartupTest::fileModePreparesTheFolders()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("file");
    QJsonObject named = record(3, "A/B:C.", fixture.root());
    QJsonObject kept = record(4, "Depozit", fixture.root());
    kept.insert("newOrderDirectory", fixture.folder("proprii/noi"));
    fixture.presetPrinters({named, kept});
    Printers *printers = fixture.load(true);
    QCOMPARE(printers->count(), 2);
    Printer *first = printers->printers.at(0);
    // The printer name "A/B:C." is turned into a usable folder name: the slash and the colon
    // become underscores and the dot at the end is dropped.
    const QString folder = fixture.folder("A_B_C");
    QCOMPARE(first->newOrderDirectory(), folder + "/Bonuri Noi");
    QCOMPARE(first->issueOrderDirectory(), folder + "/Bonuri Emise");
    QCOMPARE(first->errOrderDirectory(), folder + "/Bonuri Eronate");
    QCOMPARE(first->anafDirectory(), folder + "/ANAF");
    QCOMPARE(first->answerFile(), folder + "/Fisier Raspuns.txt");
    // The getters above show the paths that were set; this loop shows that the directories exist
    // on disk.
    for (const char *sub : {"Bonuri Noi", "Bonuri Emise", "Bonuri Eronate", "ANAF"})
        QVERIFY2(QFileInfo(folder + "/" + QLatin1String(sub)).isDir(), sub);
    QVERIFY(first->configurationErrors().isEmpty());
    QCOMPARE(printers->printers.at(1)->newOrderDirectory(), fixture.folder("proprii/noi"));
    QVERIFY(QFileInfo(fixture.folder("proprii/noi")).isDir());
    // The filled-in paths are stored at once.
    QCOMPARE(fixture.storedArray().at(0).toObject().value("newOrderDirectory").toString(), folder + "/Bonuri Noi");
    QVERIFY(!printers->hasFileConfigurationErrors());
}

void PrinterStartupTest::serverModePreparesNothing()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({record(1, "Casa", fixture.root())});
    // The record already has an index and a uuid, so loading has nothing to number or fill in.
    // Identical text afterwards shows that server mode adds no paths to the record.
    const QString before = fixture.storedText();
    Printers *printers = fixture.load(true);
    QCOMPARE(printers->count(), 1);
    QVERIFY(printers->printers.first()->newOrderDirectory().isEmpty());
    QVERIFY(!QFileInfo::exists(fixture.folder("Casa")));
    QCOMPARE(fixture.storedText(), before);
}

// A uuid of spaces counts as missing. The new one has 36 characters, 32 hex digits and 4 hyphens
// without braces, and must be in storage although the test does not call save.
void PrinterStartupTest::blankUuidIsReplacedAndSaved()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({record(1, "Casa", fixture.root(), QStringLiteral("  "))});
    Printers *printers = fixture.load(false);
    const QString uuid = printers->printers.first()->uuid();
    QCOMPARE(uuid.size(), 36);
    QCOMPARE(fixture.storedArray().first().toObject().value("uuid").toString(), uuid);
}

// Index 0 is not kept. The printer gets one more than the highest stored index, 3 + 1 = 4, and
// therefore sorts after Trei although it was stored first.
void PrinterStartupTest::storedIndexZeroGetsAFreshIndex()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({record(0, "Fara index", fixture.root()), record(3, "Trei", fixture.root())});
    Printers *printers = fixture.load(true);
    QCOMPARE(indexes(printers), (QList<int>{3, 4}));
    // QPointer turns null when its object is destroyed, which lets the test ask below whether the
    // printer is still alive.
    QPointer<Printer> renumbered = printers->printers.at(1);
    QCOMPARE(renumbered->name(), QStringLiteral("Fara index"));
    printers->setCurrentPrinter(printers->printers.at(0));
    // Lets the event loop run and then delivers pending deferred deletions explicitly. If moving
    // the current printer away had scheduled the renumbered one for deletion, it would be gone by
    // the next check.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(renumbered);
    QCOMPARE(printers->count(), 2);
    QCOMPARE(printers->minAvailablePrinterIndex(), 5u);
    QCOMPARE(fixture.storedArray().at(1).toObject().value("index").toInt(), 4);
}

// Loads in server mode, where the bad folder goes unnoticed, then switches to file mode and back.
// The error must appear with the first switch and vanish with the second.
void PrinterStartupTest::communicationTypeChange()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    // A regular file takes the place where the order folder should be, so no directory can be
    // created at that path.
    QFile blocker(fixture.folder("fisier"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QJsonObject broken = record(1, "Casa", fixture.root());
    broken.insert("newOrderDirectory", fixture.folder("fisier"));
    fixture.presetPrinters({broken});
    Printers *printers = fixture.load(true);
    // The spies are attached after loading, so their counts cover just the two mode changes.
    QSignalSpy finished(printers, &Printers::fileModePreparationFinished);
    QSignalSpy flag(printers, &Printers::hasFileConfigurationErrorsChanged);
    fixture.settings()->setCommunicationType("file", true);
    QCOMPARE(finished.count(), 1);
    // The signal carries the names of the printers whose preparation failed, here the single one.
    QCOMPARE(finished.first().first().toStringList(), QStringList{"Casa"});
    QVERIFY(printers->hasFileConfigurationErrors());
    QCOMPARE(flag.count(), 1);
    fixture.settings()->setCommunicationType("server", true);
    QVERIFY(printers->printers.first()->configurationErrors().isEmpty());
    QVERIFY(!printers->hasFileConfigurationErrors());
    // One change to true and one back to false make two signals in total.
    QCOMPARE(flag.count(), 2);
}

QTEST_MAIN(PrinterStartupTest)
#include "tst_printerstartup.moc"

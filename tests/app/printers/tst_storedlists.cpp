/*
 * Loads stored printer lists that are damaged, repeated or written by hand through a real settings
 * file and checks what the program makes of them. A typical test builds records with record(),
 * presets them in a PrintersFixture, calls load(), and then compares the live Printer objects as
 * well as the text written back. Records are matched by their uuid, because indexes may change
 * while loading. Passwords go in clear and come back sealed, so comparisons go through opened() or
 * withSealsOpened(). Problems meant for the user are read from the shared validation() object,
 * which some tests reset between two phases.
 */
#include "datecssequencestore.h"
#include "localdataprotection.h"
#include "paymethod.h"
#include "paymethods.h"
#include "printerfoldername.h"
#include "printersfixture.h"
#include "vat.h"
#include "vats.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <QSignalSpy>

using QOrvaneFiscalPrinter::DatecsSequenceStore;

namespace {

// A Tremol printer on the network with fields of its own, so that a record taken from another shows.
QJsonObject record(int index, const QString &tag, const QString &mainDirectory)
{
    // The tag makes most values distinct: "unu" gives the name "Casa unu", the LAN password
    // "lan-unu" and the operator password 3 * 1000 + 117 = "3117", while "doi" gives "3100". The
    // operator password is stored as a JSON string here, which matters to tests that compare whole
    // texts. The uuid is random, so two calls with the same arguments give different records; keep
    // the returned object if it is to be found again later.
    return {{"index", index},
            {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"name", "Casa " + tag},
            {"fiscalPrinterType", 3},
            {"connectionType", 2},
            {"ip", "127.0.0.1"},
            {"port", 1},
            {"lanPassword", "lan-" + tag},
            {"fpPassword", QString::number(tag.size() * 1000 + tag.at(0).unicode())},
            {"bluetoothAddress", "00:11:22:33:44:" + tag.left(2).toUpper().rightJustified(2, '0')},
            {"printAtStartup", tag == QLatin1String("doi")},
            {"fileType", "tallomer"},
            {"fileExtension", "bon"},
            {"mainDirectory", mainDirectory},
            {"vats", QJsonArray{QJsonObject{{"disabled", false}, {"index", "1"}, {"name", "A"}, {"value", "tva-" + tag}}}},
            {"payMethods", QJsonArray{QJsonObject{{"implicitPaymentMethod", true},
                                                  {"index", 0},
                                                  {"interzis", false},
                                                  {"name", "Numerar"},
                                                  {"value", "plata-" + tag}}}}};
}

// One record of its own for each index, in the order given.
QJsonArray recordsWithIndexes(const QList<int> &indexes, const QString &mainDirectory)
{
    // There are three tags, so a list of at most three indexes can be built; a fourth would run
    // past the end in tags.at(i).
    const QStringList tags{"unu", "doi", "trei"};
    QJsonArray records;
    for (int i = 0; i < indexes.size(); ++i)
        records.append(record(indexes.at(i), tags.at(i), mainDirectory));
    return records;
}

// Looks a printer up by uuid and not by index, since the tests feed in repeated indexes and
// loading replaces some of them. Gives nullptr when no printer bears the uuid.
Printer *byUuid(Printers *printers, const QString &uuid)
{
    for (Printer *printer : printers->printers)
        if (printer->uuid() == uuid)
            return printer;
    return nullptr;
}

// The counterpart of byUuid() for the records in the settings file. A missing uuid gives an empty
// object, which is how the tests recognise that a deleted record is gone.
QJsonObject storedByUuid(const QJsonArray &stored, const QString &uuid)
{
    for (const QJsonValue &value : stored)
        if (value.toObject().value("uuid").toString() == uuid)
            return value.toObject();
    return {};
}

// Undoes the two layers of a stored password: the JSON string is Base64 text, and the bytes inside
// are what LocalDataProtection sealed. The result is read as UTF-8, so an operator password comes
// back as its digits and not as a number.
QString opened(const QJsonValue &sealed)
{
    return QString::fromUtf8(LocalDataProtection::unprotect(QByteArray::fromBase64(sealed.toString().toLatin1())));
}

// The fields a printer takes from its record, as the record holds them.
void verifyOwnFields(Printer *printer, const QJsonObject &stored)
{
    // In a helper, a failing QVERIFY or QCOMPARE leaves the helper and not the test that called
    // it. This check comes first so that a null printer ends the helper before it is dereferenced;
    // a caller that goes on to use the printer has to ask QTest::currentTestFailed().
    QVERIFY(printer);
    QCOMPARE(printer->name(), stored.value("name").toString());
    QCOMPARE(printer->lanPassword(), stored.value("lanPassword").toString());
    QCOMPARE(printer->fpPassword(), stored.value("fpPassword").toString().toInt());
    QCOMPARE(printer->bluetoothAddress(), stored.value("bluetoothAddress").toString());
    QCOMPARE(printer->printAtStartup(), stored.value("printAtStartup").toBool());
    // The size is compared before first() is called, because first() on an empty list is
    // undefined. A size of 1 also shows that rows of another record were not added to this
    // printer.
    QCOMPARE(printer->vats()->getVats().size(), 1);
    QCOMPARE(printer->vats()->getVats().first()->value(),
             stored.value("vats").toArray().first().toObject().value("value").toString());
    QCOMPARE(printer->payMethods()->getPayMethods().size(), 1);
    QCOMPARE(printer->payMethods()->getPayMethods().first()->value(),
             stored.value("payMethods").toArray().first().toObject().value("value").toString());
}

// The text with every password this account sealed opened again, as a JSON string.
QString withSealsOpened(QString text)
{
    // Base64 turns the bytes "TQX", the start of a sealed blob, into "VFFY". Three bytes map to
    // exactly four characters, so the prefix is the same whatever follows it.
    static const QRegularExpression sealed(QStringLiteral("\"(VFFY[A-Za-z0-9+/=]*)\""));
    // The matches are taken from a copy, because text changes length inside the loop. Each
    // replacement looks for the matched string itself and not for its position, so earlier
    // replacements do not disturb later ones. Working on plain text instead of parsed JSON lets
    // this serve lists that no parser accepts.
    for (QRegularExpressionMatchIterator it = sealed.globalMatch(QString(text)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text.replace(match.captured(0), QLatin1Char('"') + opened(match.captured(1)) + QLatin1Char('"'));
    }
    return text;
}

// A blob of the sealed form that no key of this machine and account made.
QString foreignSeal(char fill)
{
    // The parts add up to 4 + 12 + 6 + 16 = 38 bytes. The fill byte is the one part that varies,
    // so two calls with different fills give different blobs, and a test can tell if the two
    // password fields were swapped.
    const QByteArray blob = QByteArray("TQX1") + QByteArray(12, fill) + QByteArray(6, '\x02') + QByteArray(16, '\x03');
    return QString::fromLatin1(blob.toBase64());
}

} // namespace

// Stored printer lists as real installations hold them (copied, edited by hand, written by scripts or
// older versions), read from a real INI file.
class StoredListsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for
    // every row defined there, the columns being read with QFETCH. A new test has to be declared
    // in this section of private slots to be run at all.
    void repeatedIndexes_data();
    void repeatedIndexes();
    void unreadableList_data();
    void unreadableList();
    void namesSharingAFolder_data();
    void namesSharingAFolder();
    void unopenableSealsAreWrittenBack_data();
    void unopenableSealsAreWrittenBack();
    void longNameGetsAFolderTheFileSystemTakes();
    void deletingRemovesTheDriversSequenceFile_data();
    void deletingRemovesTheDriversSequenceFile();
    void largestIndexLeavesPositiveFreshIndexes_data();
    void largestIndexLeavesPositiveFreshIndexes();
    void repeatedExactNameIsShownOnTheLaterPrinter_data();
    void repeatedExactNameIsShownOnTheLaterPrinter();
    void clearPasswordsAreSealedAtLoad_data();
    void clearPasswordsAreSealedAtLoad();
    void handWrittenList_data();
    void handWrittenList();
};

// Qt Test finds this slot by its name and calls it after every row, failed rows included, so each
// row starts with the same account name setting.
void StoredListsTest::cleanup()
{
    LocalDataProtection::setAccountNameForTesting(QByteArray());
}

// The first record with an index keeps it; a later repeat, or an index 0, gets a fresh one above
// the largest in use. For 7, 2, 7 the largest is 7, so the third record becomes 8 although 3 is
// free, and the next available index is 9. For 3, 0, 3 the second record becomes 4 and the third
// 5.
void StoredListsTest::repeatedIndexes_data()
{
    QTest::addColumn<QList<int>>("storedIndexes");
    QTest::addColumn<QList<int>>("loadedIndexes");
    QTest::addColumn<uint>("nextIndex");
    QTest::newRow("two records with index 1") << QList<int>{1, 1} << QList<int>{1, 2} << 3u;
    QTest::newRow("three records with index 4") << QList<int>{4, 4, 4} << QList<int>{4, 5, 6} << 7u;
    QTest::newRow("the repeat after a lower index") << QList<int>{7, 2, 7} << QList<int>{7, 2, 8} << 9u;
    QTest::newRow("a repeat and an index 0") << QList<int>{3, 0, 3} << QList<int>{3, 4, 5} << 6u;
}

// Works in two phases: first every record has to keep its own fields under its new index, both in
// memory and in the file, then editing and deleting the last record has to leave its former
// namesakes alone. Mixing up records by index would show in either phase, since no two records
// share a tag.
void StoredListsTest::repeatedIndexes()
{
    QFETCH(QList<int>, storedIndexes);
    QFETCH(QList<int>, loadedIndexes);
    QFETCH(uint, nextIndex);
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    const QJsonArray stored = recordsWithIndexes(storedIndexes, fixture.root());
    fixture.presetPrinters(stored);

    Printers *printers = fixture.load(false);
    QCOMPARE(printers->count(), stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        const QJsonObject own = stored.at(i).toObject();
        Printer *printer = byUuid(printers, own.value("uuid").toString());
        verifyOwnFields(printer, own);
        // verifyOwnFields() returns here even when it has failed, possibly on a null printer, so
        // the test has to stop before it calls printer->index().
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(printer->index(), loadedIndexes.at(i));
    }
    QCOMPARE(printers->minAvailablePrinterIndex(), nextIndex);
    // The fresh indexes are written back at once, each record still with its own rows.
    QJsonArray rewritten = fixture.storedArray();
    QCOMPARE(rewritten.size(), stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        const QJsonObject own = stored.at(i).toObject();
        const QJsonObject back = storedByUuid(rewritten, own.value("uuid").toString());
        QCOMPARE(back.value("index").toInt(), loadedIndexes.at(i));
        QCOMPARE(back.value("vats"), own.value("vats"));
        QCOMPARE(opened(back.value("lanPassword")), own.value("lanPassword").toString());
    }

    // Editing, saving and deleting the last of the repeated records touches it alone.
    const QJsonObject last = stored.last().toObject();
    // QPointer turns null once its object is destroyed. That lets the test see that the edited
    // printer was replaced by its copy, and that the other printers are still alive, without
    // touching freed memory.
    QPointer<Printer> target = byUuid(printers, last.value("uuid").toString());
    QList<QPointer<Printer>> others;
    for (Printer *printer : printers->printers)
        if (printer != target)
            others << printer;
    printers->setCurrentPrinter(target.data());
    printers->copyCurrentPrinter();
    printers->currentPrinterCopy()->setName("Casa schimbata");
    printers->currentPrinterCopy()->setIp("127.0.0.9");
    QSignalSpy saved(printers, &Printers::printerSaved);
    printers->savePrinter();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().first().toBool(), true);
    // Objects released with deleteLater() go away when their DeferredDelete event is delivered,
    // and the test function has no event loop running that would do it. Without this call target
    // would still be set at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!target);
    QCOMPARE(printers->count(), stored.size());
    // Every row is a live printer: reading each one would trip the sanitizer on a freed object.
    QStringList names;
    for (Printer *printer : printers->printers)
        names << printer->name();
    QVERIFY2(names.contains("Casa schimbata"), qPrintable(names.join(", ")));
    // The bound i + 1 < size leaves out the last record, which is the one being edited. With two
    // records the loop runs once, for the first.
    for (int i = 0; i + 1 < stored.size(); ++i) {
        const QJsonObject own = stored.at(i).toObject();
        QVERIFY(others.at(i));
        QVERIFY(printers->printers.contains(others.at(i).data()));
        verifyOwnFields(byUuid(printers, own.value("uuid").toString()), own);
        const QJsonObject back = storedByUuid(fixture.storedArray(), own.value("uuid").toString());
        QCOMPARE(back.value("name").toString(), own.value("name").toString());
        QCOMPARE(back.value("ip").toString(), QStringLiteral("127.0.0.1"));
    }
    const QJsonObject edited = storedByUuid(fixture.storedArray(), last.value("uuid").toString());
    QCOMPARE(edited.value("name").toString(), QStringLiteral("Casa schimbata"));
    QCOMPARE(edited.value("ip").toString(), QStringLiteral("127.0.0.9"));
    QCOMPARE(edited.value("vats"), last.value("vats"));

    // Deletion goes by the fresh index, not the stored one. In the row 1, 1 this passes 2; the
    // stored index 1 now belongs to the other printer, which has to survive.
    printers->deletePrinter(loadedIndexes.last());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(printers->count(), stored.size() - 1);
    QCOMPARE(fixture.storedArray().size(), stored.size() - 1);
    for (int i = 0; i + 1 < stored.size(); ++i) {
        QVERIFY(others.at(i));
        QVERIFY(!storedByUuid(fixture.storedArray(), stored.at(i).toObject().value("uuid").toString()).isEmpty());
    }
    QVERIFY(storedByUuid(fixture.storedArray(), last.value("uuid").toString()).isEmpty());
}

void StoredListsTest::unreadableList_data()
{
    QTest::addColumn<QString>("text");
    const QString valid = QString::fromUtf8(QJsonDocument(QJsonArray{record(1, "unu", "/srv/bonuri"),
                                                                      record(2, "doi", "/srv/bonuri")})
                                                .toJson(QJsonDocument::Compact));
    // The comma goes in before the closing bracket, turning [{...},{...}] into [{...},{...},],
    // which JSON does not allow.
    QString trailing = valid;
    trailing.insert(trailing.size() - 1, QLatin1Char(','));
    QTest::newRow("a stray trailing comma") << trailing;
    QTest::newRow("cut off") << valid.left(valid.size() / 2);
    // Skips the opening bracket and takes as many characters as the position of the first "},{",
    // which ends just on the brace that closes the first record. In "[{a},{b}]" the position is 3
    // and mid(1, 3) gives "{a}". The result is valid JSON of the wrong shape. The arrays inside a
    // record have one element each, so the pair is first found between the two records.
    QTest::newRow("an object, not an array") << valid.mid(1, valid.indexOf(QStringLiteral("},{")));
    QTest::newRow("a number") << QStringLiteral("12");
}

// Covers the life of a list that cannot be parsed: it must not be overwritten by loading or by the
// start-up steps, the user has to be told once, and the first deliberate save moves the old text
// to App/PrintersBackup.
void StoredListsTest::unreadableList()
{
    QFETCH(QString, text);
    PrintersFixture fixture;
    fixture.presetCommunicationType("file");
    fixture.preset({{"App/Printers", text}});
    // Makes sure the text went through the settings file unchanged, so that the same comparison
    // after loading says something about the program and not about INI escaping.
    QCOMPARE(fixture.storedText(), text);

    // ignoreMessage() has to be set before load(), and it also fails the test if the message does
    // not appear. The pattern is anchored at its end, so the message must close with the length of
    // the text.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("stored printer list could not be read.*characters= %1$")
                                                .arg(text.size())));
    Printers *printers = fixture.load(true);
    QCOMPARE(printers->count(), 0);
    // What the program does next at start-up: the stored communication type is announced again.
    fixture.settings()->setCommunicationType("file", true);
    printers->preparePrintersForFileMode();
    fixture.settings()->sync();
    QCOMPARE(fixture.storedText(), text);
    // QTRY_COMPARE runs the event loop until the error arrives or the time is up, so this also
    // holds when the error is shown after load() has returned.
    QTRY_COMPARE(validation()->errors().size(), 1);
    QVERIFY(validation()->hasError());
    QVERIFY2(validation()->errors().first().contains(QStringLiteral("Lista imprimantelor salvată nu a putut fi citită")),
             qPrintable(validation()->errors().first()));

    // The first save the user makes writes the new list and keeps the old text aside.
    validation()->reset();
    Printer *added = printers->newPrinter();
    added->setName("Casa noua");
    added->setMainDirectory(fixture.root(), false);
    printers->savePrinter();
    QCOMPARE(fixture.storedArray().size(), 1);
    QCOMPARE(fixture.storedArray().first().toObject().value("name").toString(), QStringLiteral("Casa noua"));
    // Kept as it was, but for its passwords, which are sealed now.
    const QString kept = QSettings(fixture.configPath(), QSettings::IniFormat).value("App/PrintersBackup").toString();
    QVERIFY(!kept.contains(QStringLiteral("lan-unu")));
    // Opening the seals gives back the exact old text here because record() stores both passwords
    // as strings. A password stored as a bare number would come back in quotes.
    QCOMPARE(withSealsOpened(kept), text);
}

// The folder column is the name both printers reduce to: "A:B" and "A/B" both become "A_B", and
// "Casa." loses its full stop. The first printer gets that folder and the second the same name
// with "_2" added, here "A_B_2".
void StoredListsTest::namesSharingAFolder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("folder");
    QTest::newRow("colon and slash") << "A:B" << "A/B" << "A_B";
    QTest::newRow("a trailing full stop") << "Casa" << "Casa." << "Casa";
    QTest::newRow("a trailing blank") << "Casa" << "Casa " << "Casa";
    QTest::newRow("question mark and asterisk") << "Bar?" << "Bar*" << "Bar_";
}

void StoredListsTest::namesSharingAFolder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, folder);
    PrintersFixture fixture;
    fixture.presetCommunicationType("file");
    QJsonObject one = record(1, "unu", fixture.root());
    one.insert("name", first);
    QJsonObject two = record(2, "doi", fixture.root());
    two.insert("name", second);
    fixture.presetPrinters({one, two});
    Printers *printers = fixture.load(false);
    printers->preparePrintersForFileMode();

    Printer *a = printers->printers.at(0);
    Printer *b = printers->printers.at(1);
    QCOMPARE(a->newOrderDirectory(), fixture.folder(folder + "/Bonuri Noi"));
    QCOMPARE(b->newOrderDirectory(), fixture.folder(folder + "_2/Bonuri Noi"));
    QCOMPARE(b->answerFile(), fixture.folder(folder + "_2/Fisier Raspuns.txt"));
    for (Printer *printer : {a, b}) {
        QVERIFY2(printer->configurationErrors().isEmpty(), qPrintable(printer->configurationErrors().join('\n')));
        QVERIFY(QFileInfo(printer->newOrderDirectory()).isDir());
    }
    // Stored, the two folders stay apart at the next start, which derives nothing.
    const QJsonArray stored = fixture.storedArray();
    QCOMPARE(stored.at(1).toObject().value("newOrderDirectory").toString(), b->newOrderDirectory());
    // Drops the first set of printers so that the next load() has to start from the stored text.
    // The pointers a and b belong to that first set and must not be used from here on.
    fixture.printers.reset();
    printers = fixture.load(false);
    printers->preparePrintersForFileMode();
    QCOMPARE(printers->printers.at(0)->newOrderDirectory(), fixture.folder(folder + "/Bonuri Noi"));
    QCOMPARE(printers->printers.at(1)->newOrderDirectory(), fixture.folder(folder + "_2/Bonuri Noi"));
}

// A null QString and the number 0 stand for a password the user did not type. The third row mixes
// both cases, which shows that each password is handled by itself: the LAN password is replaced
// while the old operator seal stays.
void StoredListsTest::unopenableSealsAreWrittenBack_data()
{
    QTest::addColumn<QString>("lanTyped");
    QTest::addColumn<int>("operatorTyped");
    QTest::newRow("nothing typed, another field edited") << QString() << 0;
    QTest::newRow("both passwords typed again") << QStringLiteral("parola-noua") << 4711;
    QTest::newRow("only the LAN password typed again") << QStringLiteral("parola-noua") << 0;
}

// A seal that cannot be opened here may still open elsewhere, so it must not be lost on a save.
// The printer shows an empty password and 0, yet the stored text has to return character for
// character until the user types a new value.
void StoredListsTest::unopenableSealsAreWrittenBack()
{
    QFETCH(QString, lanTyped);
    QFETCH(int, operatorTyped);
    PrintersFixture fixture;
    fixture.presetCommunicationType("file");
    QJsonObject stored = record(1, "unu", fixture.root());
    stored.insert("lanPassword", foreignSeal('\x11'));
    stored.insert("fpPassword", foreignSeal('\x22'));
    QJsonObject plain = record(2, "doi", fixture.root());
    fixture.presetPrinters({stored, plain});

    // A start in file mode saves the list at once.
    Printers *printers = fixture.load(true);
    Printer *printer = printers->printers.at(0);
    QCOMPARE(printer->lanPassword(), QString());
    QCOMPARE(printer->fpPassword(), 0);
    QJsonObject back = fixture.storedArray().at(0).toObject();
    QCOMPARE(back.value("lanPassword").toString(), stored.value("lanPassword").toString());
    QCOMPARE(back.value("fpPassword").toString(), stored.value("fpPassword").toString());
    // The second record went in with a clear password. Finding it sealed proves that the list
    // really was written again, and so that the seals compared above survived a write and were not
    // simply left untouched.
    QCOMPARE(opened(fixture.storedArray().at(1).toObject().value("lanPassword")), QStringLiteral("lan-doi"));
    QTRY_VERIFY(!validation()->errors().isEmpty());
    // Two passwords of this printer cannot be opened, but they are reported in a single error.
    QCOMPARE(validation()->errors().size(), 1);
    QVERIFY2(validation()->errors().first().startsWith(QStringLiteral("Casa unu: Parola salvată")),
             qPrintable(validation()->errors().first()));

    validation()->reset();
    printers->setCurrentPrinter(printer);
    printers->copyCurrentPrinter();
    // Changes an unrelated field, so the save has something to write even in the row where no
    // password is typed.
    printers->currentPrinterCopy()->setMaxCharactersPerLine(40);
    if (!lanTyped.isNull())
        printers->currentPrinterCopy()->setLanPassword(lanTyped);
    // In the rows without a typed operator password this sets 0, the value the loaded printer
    // already shows. It must count as nothing typed and leave the old seal in place.
    printers->currentPrinterCopy()->setFpPassword(operatorTyped);
    QSignalSpy saved(printers, &Printers::printerSaved);
    printers->savePrinter();
    QCOMPARE(saved.first().first().toBool(), true);
    back = fixture.storedArray().at(0).toObject();
    QCOMPARE(back.value("maxCharactersPerLine").toInt(), 40);
    if (lanTyped.isNull())
        QCOMPARE(back.value("lanPassword").toString(), stored.value("lanPassword").toString());
    else
        QCOMPARE(opened(back.value("lanPassword")), lanTyped);
    if (operatorTyped == 0)
        QCOMPARE(back.value("fpPassword").toString(), stored.value("fpPassword").toString());
    else
        QCOMPARE(opened(back.value("fpPassword")), QString::number(operatorTyped));
}

void StoredListsTest::longNameGetsAFolderTheFileSystemTakes()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("file");
    QJsonObject stored = record(1, "unu", fixture.root());
    // The name is 90 * 2 + 40 * 4 + 4 = 344 bytes in UTF-8 but just 174 UTF-16 units, so a limit
    // counted in characters would let through a name that common file systems, with 255 bytes for
    // one name, refuse. The blanks and full stops at the end test the trimming together with the
    // cut.
    stored.insert("name", QString(90, QChar(0x0102)) + QString::fromUtf8("\xF0\x9F\x96\xA8").repeated(40) + "  ..");
    fixture.presetPrinters({stored});
    Printers *printers = fixture.load(false);
    printers->preparePrintersForFileMode();
    Printer *printer = printers->printers.first();
    QVERIFY2(printer->configurationErrors().isEmpty(), qPrintable(printer->configurationErrors().join('\n')));
    // The path ends in <printer folder>/<new orders folder>, so path() drops the last part and
    // fileName() then gives the folder derived from the printer's name.
    const QString folderName = QFileInfo(QFileInfo(printer->newOrderDirectory()).path()).fileName();
    QVERIFY(QFileInfo(printer->newOrderDirectory()).isDir());
    QVERIFY(folderName.toUtf8().size() <= PrinterFolderName::MaxBytes);
    QVERIFY(folderName.startsWith(QString(90, QChar(0x0102))));
    // Whole characters only: the name converts back and forth unchanged.
    QCOMPARE(QString::fromUtf8(folderName.toUtf8()), folderName);
    QVERIFY(!folderName.endsWith(QLatin1Char(' ')) && !folderName.endsWith(QLatin1Char('.')));
}

void StoredListsTest::deletingRemovesTheDriversSequenceFile_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a name of its own") << QStringLiteral("Casa 1 / Bar") << QStringLiteral("Depozit") << true;
    // They shared one file once; each has its own now, and the other printer keeps its own.
    QTest::newRow("a name that shared a file with another printer")
        << QStringLiteral("Casa 1 / Bar") << QStringLiteral("Casa_1_Bar") << true;
    // Equal names lead to the same path, so file and keptFile are one file in this row. It must
    // stay, because the remaining printer still goes by it.
    QTest::newRow("a name another printer bears too") << QStringLiteral("Casa 1") << QStringLiteral("Casa 1") << false;
}

void StoredListsTest::deletingRemovesTheDriversSequenceFile()
{
    QFETCH(QString, deleted);
    QFETCH(QString, kept);
    QFETCH(bool, removed);
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    QJsonObject one = record(1, "unu", fixture.root());
    one.insert("name", deleted);
    one.insert("fiscalPrinterType", 1);
    QJsonObject two = record(2, "doi", fixture.root());
    two.insert("name", kept);
    two.insert("fiscalPrinterType", 1);
    fixture.presetPrinters({one, two});
    Printers *printers = fixture.load(false);

    const QString file = DatecsSequenceStore::filePathFor(deleted);
    QVERIFY(file.startsWith(QDir::homePath()) || file.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    QFile seq(file);
    QVERIFY(seq.open(QIODevice::WriteOnly));
    seq.write("57");
    seq.close();
    const QString keptFile = DatecsSequenceStore::filePathFor(kept);
    QFile keptSeq(keptFile);
    QVERIFY(keptSeq.open(QIODevice::WriteOnly));
    // Where both names are equal this overwrites the "57" written before. That does no harm, since
    // the checks below ask whether the files exist and not what they hold.
    keptSeq.write("88");
    keptSeq.close();
    printers->deletePrinter(1);
    QCOMPARE(printers->count(), 1);
    QCOMPARE(QFileInfo::exists(file), !removed);
    QVERIFY(QFileInfo::exists(keptFile));
    // Clears away what the test created. QFile::remove() merely returns false for a file that the
    // deletion has already taken.
    QFile::remove(file);
    QFile::remove(keptFile);
}

// One more than the largest int would overflow, so fresh indexes are expected from the lowest free
// positive number instead. With largest, 0, 2 the second record becomes 1, and the printer added
// afterwards gets 3 because 1 and 2 are taken.
void StoredListsTest::largestIndexLeavesPositiveFreshIndexes_data()
{
    QTest::addColumn<QList<int>>("storedIndexes");
    QTest::addColumn<QList<int>>("loadedIndexes");
    QTest::addColumn<int>("wizardIndex");
    const int largest = std::numeric_limits<int>::max();
    QTest::newRow("the largest index alone") << QList<int>{largest} << QList<int>{largest} << 1;
    QTest::newRow("the largest index twice") << QList<int>{largest, largest} << QList<int>{largest, 1} << 2;
    QTest::newRow("an index 0 after the largest") << QList<int>{largest, 0, 2} << QList<int>{largest, 1, 2} << 3;
}

void StoredListsTest::largestIndexLeavesPositiveFreshIndexes()
{
    QFETCH(QList<int>, storedIndexes);
    QFETCH(QList<int>, loadedIndexes);
    QFETCH(int, wizardIndex);
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    const QJsonArray stored = recordsWithIndexes(storedIndexes, fixture.root());
    fixture.presetPrinters(stored);
    Printers *printers = fixture.load(false);
    for (int i = 0; i < stored.size(); ++i)
        QCOMPARE(byUuid(printers, stored.at(i).toObject().value("uuid").toString())->index(), loadedIndexes.at(i));

    Printer *added = printers->newPrinter();
    added->setName("Casa noua");
    printers->savePrinter();
    QCOMPARE(added->index(), wizardIndex);
    QSet<int> indexes;
    for (const QJsonValue &value : fixture.storedArray())
        indexes.insert(value.toObject().value("index").toInt());
    // A set keeps equal values once, so a repeated index would make it smaller than the number of
    // records. The next check then rules out zero and the negative values an overflow would give.
    QCOMPARE(indexes.size(), stored.size() + 1);
    QVERIFY(!indexes.contains(0) && *std::min_element(indexes.begin(), indexes.end()) > 0);
}

void StoredListsTest::repeatedExactNameIsShownOnTheLaterPrinter_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("warnings");
    // The repeat stands at positions 1 and 3 with another printer between them, so the numbers in
    // the expected message show that the earlier namesake is found and not merely the neighbour.
    QTest::newRow("one exact name twice") << QStringList{"Casa", "Depozit", "Casa"} << 1;
    QTest::newRow("names that differ in letter case") << QStringList{"Casa", "casa"} << 0;
}

void StoredListsTest::repeatedExactNameIsShownOnTheLaterPrinter()
{
    QFETCH(QStringList, names);
    QFETCH(int, warnings);
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    QJsonArray stored;
    const QStringList tags{"unu", "doi", "trei"};
    for (int i = 0; i < names.size(); ++i) {
        QJsonObject one = record(i + 1, tags.at(i), fixture.root());
        one.insert("name", names.at(i));
        stored.append(one);
    }
    fixture.presetPrinters(stored);
    Printers *printers = fixture.load(false);
    QCOMPARE(printers->count(), names.size());
    // Errors may arrive through the event queue. QTRY_COMPARE would not do for the row that
    // expects none, as it would succeed at once before a late error appeared. The second pass
    // handles events posted during the first.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QStringList shown = validation()->errors();
    QCOMPARE(shown.size(), warnings);
    if (warnings == 0)
        return;
    // The later printer of the two, the one a request by that name never reaches.
    QCOMPARE(shown.first(),
             QStringLiteral("Casa: Imprimanta Casa (numărul 3) are același nume ca imprimanta numărul 1; cererile HTTP "
                            "pentru acest nume ajung doar la prima. Redenumiți una dintre ele în setările imprimantei."));
}

void StoredListsTest::clearPasswordsAreSealedAtLoad_data()
{
    QTest::addColumn<bool>("keptAside");
    QTest::newRow("a record of an older version in server mode") << false;
    QTest::newRow("an unreadable list kept aside") << true;
}

// Clear passwords must disappear from the file by loading alone, with no save by the user. This
// holds for the list in use and for an unreadable text kept under App/PrintersBackup, where the
// passwords have to be found without parsing it.
void StoredListsTest::clearPasswordsAreSealedAtLoad()
{
    QFETCH(bool, keptAside);
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    QJsonObject older = record(1, "unu", fixture.root());
    older.insert("lanPassword", "parola-lan");
    // Stored as a JSON number, unlike in record(), so the sealing has to cope with a value that
    // has no quotes around it.
    older.insert("fpPassword", 4321);
    const QString text = QString::fromUtf8(QJsonDocument(QJsonArray{older}).toJson(QJsonDocument::Compact));
    if (keptAside) {
        // As the first save after an unreadable list keeps it.
        QString unreadable = text;
        unreadable.insert(unreadable.size() - 1, QLatin1Char(','));
        fixture.preset({{"App/PrintersBackup", unreadable}});
        fixture.presetPrinters({record(2, "doi", fixture.root())});
    } else {
        fixture.presetPrinters({older});
    }
    Printers *printers = fixture.load(false);
    QCOMPARE(printers->count(), 1);
    fixture.settings()->sync();

    const QString key = keptAside ? QStringLiteral("App/PrintersBackup") : QStringLiteral("App/Printers");
    const QString after = QSettings(fixture.configPath(), QSettings::IniFormat).value(key).toString();
    QVERIFY2(!after.contains("parola-lan") && !after.contains("4321"), qPrintable(after));
    // The text kept aside is not valid JSON, so the values are picked out by pattern. Both
    // patterns require quotes, which means that the operator password must have become a string.
    static const QRegularExpression lan(QStringLiteral("\"lanPassword\":\"([^\"]+)\""));
    static const QRegularExpression fp(QStringLiteral("\"fpPassword\":\"([^\"]+)\""));
    QCOMPARE(opened(lan.match(after).captured(1)), QStringLiteral("parola-lan"));
    QCOMPARE(opened(fp.match(after).captured(1)), QStringLiteral("4321"));
    if (keptAside) {
        // Everything else of the kept text stays as it was.
        QString expected = text;
        expected.insert(expected.size() - 1, QLatin1Char(','));
        // Sealing turned the number 4321 into a quoted string, and opening the seal leaves "4321"
        // in quotes. They are taken off again here so that the rest of the text can be compared
        // exactly.
        QCOMPARE(withSealsOpened(after).replace(QStringLiteral("\"fpPassword\":\"4321\""), QStringLiteral("\"fpPassword\":4321")),
                 expected);
    }
}

// These lines lack the quoting and escaping QSettings gives a value when it writes one, so it
// would split them at the commas or misread them. Indented JSON already ends with a newline, which
// is why one is added to the compact form but not to that one.
void StoredListsTest::handWrittenList_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("readable");
    const QJsonArray list{record(1, "unu", "/srv/bonuri"), record(2, "doi", "/srv/bonuri")};
    QTest::newRow("plain JSON on one line")
        << QByteArray("Printers=" + QJsonDocument(list).toJson(QJsonDocument::Compact) + "\n") << true;
    QTest::newRow("plain JSON over several lines")
        << QByteArray("Printers=" + QJsonDocument(list).toJson(QJsonDocument::Indented)) << true;
    QTest::newRow("neither JSON nor a quoted text") << QByteArray("Printers=[{index:1, name:Casa}]\n") << false;
}

void StoredListsTest::handWrittenList()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, readable);
    PrintersFixture fixture;
    // The list stands in the middle of its section and another section follows, so the later
    // checks on ThemeName and MonetarMaxExclusive show that repairing the list did not swallow or
    // shift what comes after it.
    const QByteArray original = "[App]\nCommunicationType=server\n" + line + "ThemeName=dark\n\n[Fiscal]\nMonetarMaxExclusive=700\n";
    {
        // The inner block closes the file, and so flushes it, before load() reads it.
        QFile file(fixture.configPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original);
    }
    if (!readable)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("stored printer list could not be read")));
    Printers *printers = fixture.load(false);
    fixture.settings()->sync();

    // The file as the user wrote it stays beside the settings, for the owner only.
    const QDir folder(QFileInfo(fixture.configPath()).absolutePath());
    const QStringList copies = folder.entryList({"Tallomer.config.ini.unreadable-*"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^Tallomer\\.config\\.ini\\.unreadable-\\d{8}T\\d{6}Z$")).match(copies.first()).hasMatch(),
             qPrintable(copies.first()));
    QFile copy(folder.filePath(copies.first()));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), original);
    // The copy repeats the file byte for byte, clear passwords included, so nobody but the owner
    // may have access. The mask gathers all rights of the group and of others, and none of them
    // may remain.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(copy.permissions() & others, QFileDevice::Permissions());

    QSettings ini(fixture.configPath(), QSettings::IniFormat);
    QCOMPARE(ini.value("App/ThemeName").toString(), QStringLiteral("dark"));
    QCOMPARE(ini.value("Fiscal/MonetarMaxExclusive").toInt(), 700);
    if (readable) {
        QCOMPARE(printers->count(), 2);
        QCOMPARE(printers->printers.at(1)->name(), QStringLiteral("Casa doi"));
        QCOMPARE(printers->printers.at(1)->lanPassword(), QStringLiteral("lan-doi"));
        // Written back as the program writes it, with no stray keys from the lines of the list.
        QCOMPARE(fixture.storedArray().size(), 2);
        // Left-over lines of an indented list would show up either as a format error, for lines
        // without an equals sign, or as keys containing quotes or braces.
        QCOMPARE(ini.status(), QSettings::NoError);
        for (const QString &stored : ini.allKeys())
            QVERIFY2(!stored.contains('"') && !stored.contains('{'), qPrintable(stored));
        return;
    }
    QCOMPARE(printers->count(), 0);
    QTRY_COMPARE(validation()->errors().size(), 1);
    // The error has to name the full path of the copy, written the way the platform writes paths,
    // so that the user can find the list and repair it.
    QVERIFY2(validation()->errors().first().contains(QDir::toNativeSeparators(folder.filePath(copies.first()))),
             qPrintable(validation()->errors().first()));
}

// The test class is declared in a source file and not in a header, so the code moc generates for
// its Q_OBJECT macro has to be included after it.
QTEST_MAIN(StoredListsTest)
#include "tst_storedlists.moc"

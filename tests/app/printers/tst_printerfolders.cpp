/*
 * Exercises how a printer's working folders are named, created, checked for clashes and written
 * back. Where a test needs stored settings, it presets them before fixture.load(), so that the
 * Printers model starts from them. Clashes are checked along two routes: the setup wizard calls
 * validateSetupStep_Folders() and leaves its messages in the panel, while
 * preparePrintersForFileMode() goes over the stored printers and puts messages on each one as
 * configuration errors. Both routes use the same four folders, but they word and count clashes
 * differently, so each has its own table of rows. Validation is one shared object, so it is reset
 * before each test.
 */
#include "datecssequencestore.h"
#include "apppaths.h"
#include "printersfixture.h"

#include <QSignalSpy>

namespace {

// The order of the members matters: the tests fill this with bare braces, and as all four are
// strings, a swapped pair would still compile and silently test something else.
struct Folders
{
    QString newOrders, issued, erroneous, anaf;
};

// Builds a record in the shape the configuration stores, with a new uuid on each call. It sets no
// main folder, answer file or error file; tests that depend on those insert them into the returned
// object.
QJsonObject savedPrinter(int index, const QString &name, const Folders &folders)
{
    return {{"index", index},
            {"name", name},
            {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"newOrderDirectory", folders.newOrders},
            {"issueOrderDirectory", folders.issued},
            {"errOrderDirectory", folders.erroneous},
            {"anafDirectory", folders.anaf}};
}

// The folders and files of a stored record, with "@" standing for the test's own folder.
struct StoredFolders
{
    Folders folders;
    // Compared between printers as a path, just like the folders.
    QString answerFile;
    // Empty means that the printer keeps no separate error file; storedFolderClashes() derives the
    // writeErrInDifferentFile flag from that.
    QString errFile;
};

// Overwrites all four folders, also with empty strings, so whatever defaults the printer came with
// are gone and a row's blank entry really reaches the check as a missing folder.
void setFolders(Printer *printer, const Folders &folders)
{
    printer->setNewOrderDirectory(folders.newOrders);
    printer->setIssueOrderDirectory(folders.issued);
    printer->setErrOrderDirectory(folders.erroneous);
    printer->setAnafDirectory(folders.anaf);
}

// Openings of the wizard's panel messages; the rows of clashes_data() append the reason. They are
// compared letter for letter with what the panel shows, diacritics included, so a change of
// wording in the application has to be made here too.
const QString NewLabel = QStringLiteral("Directorul pentru crearea bonurilor noi");
const QString IssuedLabel = QStringLiteral("Directorul pentru mutarea bonurilor emise");
const QString ErrLabel = QStringLiteral("Directorul pentru mutarea bonurilor eronate");
const QString AnafLabel = QStringLiteral("Directorul pentru descarcarea fișierelor ANAF");

} // namespace

// Needed for the structs to travel through QVariant in addColumn() and QFETCH. The macro has to
// stand outside any namespace, which is why it comes after the anonymous one is closed.
Q_DECLARE_METATYPE(Folders)
Q_DECLARE_METATYPE(StoredFolders)

class PrinterFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row. Without it,
    // messages left by one row would turn up in panelMessages() of the next.
    void init() { Validation::GetInstance()->reset(); }
    void folderNameRule_data();
    void folderNameRule();
    void defaultsUnderTheMainFolder();
    void jsonPrinterFiles();
    void problemsBecomeConfigurationErrors();
    void completePreparationStillSaves();
    void clashes_data();
    void clashes();
    void storedFolderClashes_data();
    void storedFolderClashes();
    void editedSavedPrinterIsNotComparedWithItself();
    void serverModeChecksNoFolders();
    void deletingRemovesOnlyTheDriversSequenceFile();
    void wizardDefaultFoldersStayUnderTheMainFolder();
};

// A name that looks like a path must not lead out of the main folder. Both slashes of "../../x"
// become underscores, which gives the single folder name ".._.._x" directly below /srv/bonuri.
void PrinterFoldersTest::wizardDefaultFoldersStayUnderTheMainFolder()
{
    Printer printer;
    printer.setName("../../x");
    printer.setIndex(0);
    // The name and index are already set here, and the paths are expected right afterwards,
    // without a call to ensureFileModeConfiguration().
    printer.setMainDirectory("/srv/bonuri", false);
    QCOMPARE(printer.newOrderDirectory(), QStringLiteral("/srv/bonuri/.._.._x/Bonuri Noi"));
    QCOMPARE(printer.answerFile(), QStringLiteral("/srv/bonuri/.._.._x/Fisier Raspuns.txt"));
    // Compared after cleanPath(), so a trailing or doubled separator in the ANAF path makes no
    // difference; the two paths above must match exactly.
    QCOMPARE(QDir::cleanPath(printer.anafDirectory()), QStringLiteral("/srv/bonuri/.._.._x/ANAF"));
}

void PrinterFoldersTest::folderNameRule_data()
{
    // The rule the rows pin down: each forbidden character becomes one underscore, blanks and dots
    // at the end are cut, and if nothing is left the name is "Imprimanta_" plus the index. So
    // "A/B:C." first gives "A_B_C." and then "A_B_C".
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "Casa 1" << 1 << "Casa 1";
    QTest::newRow("separators and a trailing dot") << "A/B:C." << 1 << "A_B_C";
    // Nine forbidden characters between ten letters give nine underscores; none is dropped or
    // merged with its neighbour.
    QTest::newRow("every forbidden character") << "a<b>c:d\"e/f\\g|h?i*j" << 1 << "a_b_c_d_e_f_g_h_i_j";
    // The index only matters in the fallback. Here everything is cut away, so index 3 shows up in
    // the result, while "Casa 1" ignores its index.
    QTest::newRow("dots and blanks only") << " . .. . " << 3 << "Imprimanta_3";
    QTest::newRow("empty") << "" << 7 << "Imprimanta_7";
    // Taken as it is, this would name the folder above; cutting the dots empties it and brings in
    // the fallback.
    QTest::newRow("parent folder") << ".." << 2 << "Imprimanta_2";
    // Dots at the start are kept. They are harmless once the slashes are gone, because
    // ".._.._etc_passwd" is an ordinary folder name.
    QTest::newRow("climbing out") << "../../etc/passwd" << 2 << ".._.._etc_passwd";
    QTest::newRow("trailing blanks and dots") << "Casa . ." << 1 << "Casa";
}

void PrinterFoldersTest::folderNameRule()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QTEST(Printers::folderNameFor(name, index), "folder");
    // Holds for every row whatever its expected value says: the result is used as one path
    // component, and a slash would turn it into several.
    QVERIFY(!Printers::folderNameFor(name, index).contains(QLatin1Char('/')));
}

// Only what is unset gets a default. The issued folder is chosen beforehand and has to survive,
// while the main folder and the other three are filled in from the cleaned printer name.
void PrinterFoldersTest::defaultsUnderTheMainFolder()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    Printers *printers = fixture.load(false);
    Printer printer;
    printer.setName("A/B:C.");
    printer.setIndex(3);
    printer.setIssueOrderDirectory(fixture.folder("emise"));
    // Fills in the missing paths and also creates the folders on disk, both the derived ones and
    // the one set by hand, as the isDir() checks below show.
    QVERIFY(printers->ensureFileModeConfiguration(&printer));
    QCOMPARE(printer.mainDirectory(), AppPaths::printersRoot());
    const QString folder = QDir(AppPaths::printersRoot()).filePath("A_B_C");
    QCOMPARE(printer.newOrderDirectory(), folder + "/Bonuri Noi");
    QCOMPARE(printer.issueOrderDirectory(), fixture.folder("emise"));
    QCOMPARE(printer.errOrderDirectory(), folder + "/Bonuri Eronate");
    QCOMPARE(printer.anafDirectory(), folder + "/ANAF");
    QCOMPARE(printer.answerFile(), folder + "/Fisier Raspuns.txt");
    // No separate error file was asked for, so its path stays empty; jsonPrinterFiles() covers the
    // other case.
    QVERIFY(printer.errFile().isEmpty());
    QVERIFY(QFileInfo(folder + "/Bonuri Noi").isDir());
    QVERIFY(QFileInfo(fixture.folder("emise")).isDir());
    // The answer file is only given a path. Its folder exists now, but the file itself must not be
    // created by the preparation.
    QVERIFY(!QFileInfo::exists(printer.answerFile()));
}

// The file type decides the extension of both derived files: "json" gives "Fisier Raspuns.json"
// where a printer left at its default gets ".txt".
void PrinterFoldersTest::jsonPrinterFiles()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    Printer printer;
    printer.setName("Json");
    printer.setMainDirectory(fixture.root(), true);
    printer.setFileType("json");
    // Without this flag errFile() would stay empty, as in defaultsUnderTheMainFolder().
    printer.setWriteErrInDifferentFile(true);
    QVERIFY(printers->ensureFileModeConfiguration(&printer));
    QCOMPARE(printer.answerFile(), fixture.folder("Json/Fisier Raspuns.json"));
    QCOMPARE(printer.errFile(), fixture.folder("Json/Fisier Erori.json"));
}

// A folder that can't be created must end up as a message on the printer and in the finished
// signal. The record is built to fail in several ways at once, so that the order of the messages
// is tested as well.
void PrinterFoldersTest::problemsBecomeConfigurationErrors()
{
    PrintersFixture fixture;
    // A plain file takes the name that the folders need. Creating a folder of that name fails, and
    // so does creating anything below it, which is what the answer file runs into.
    QFile file(fixture.folder("ocupat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Using the blocked path twice adds a clash between new and issued orders to the two creation
    // failures. The empty error and ANAF folders get defaults under the main folder and cause no
    // message.
    QJsonObject record = savedPrinter(1, "Casa", {fixture.folder("ocupat"), fixture.folder("ocupat"), "", ""});
    record.insert("mainDirectory", fixture.root());
    record.insert("answerFile", fixture.folder("ocupat/Fisier Raspuns.txt"));
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({record});
    Printers *printers = fixture.load(false);
    QSignalSpy finished(printers, &Printers::fileModePreparationFinished);
    printers->preparePrintersForFileMode();
    const QString path = QDir::toNativeSeparators(fixture.folder("ocupat"));
    // The whole list is compared, so order counts: failed folders first, then the answer file's
    // folder, then the clash, and last the general hint to check the settings.
    QCOMPARE(printers->printers.first()->configurationErrors(),
             (QStringList{"Setări incomplete: nu s-a putut crea directorul pentru bonuri noi: " + path,
                          "Setări incomplete: nu s-a putut crea directorul pentru bonuri emise: " + path,
                          "Setări incomplete: nu s-a putut crea directorul fișierului "
                              + QDir::toNativeSeparators(fixture.folder("ocupat/Fisier Raspuns.txt")) + ".",
                          "Setări incomplete: directorul pentru bonuri emise este același cu directorul pentru bonuri noi: "
                              + path,
                          "Verificați directoarele din setările imprimantei."}));
    QVERIFY(printers->printers.first()->configurationIncomplete());
    QCOMPARE(finished.count(), 1);
    // The signal carries the names of the printers that have problems, and comes once for the
    // whole run, not once per printer.
    QCOMPARE(finished.first().first().toStringList(), QStringList{"Casa"});
    QVERIFY(printers->hasFileConfigurationErrors());
    QCOMPARE(printers->data(printers->index(0), Printers::ConfigurationIncompleteRole).toBool(), true);
}

// The counterpart of problemsBecomeConfigurationErrors(): with nothing wrong the signal still
// comes, with an empty list, and the derived folders are saved.
void PrinterFoldersTest::completePreparationStillSaves()
{
    PrintersFixture fixture;
    QJsonObject record = savedPrinter(1, "Casa", {});
    record.insert("mainDirectory", fixture.root());
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({record});
    Printers *printers = fixture.load(false);
    QSignalSpy finished(printers, &Printers::fileModePreparationFinished);
    printers->preparePrintersForFileMode();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toStringList(), QStringList());
    // Read back from the stored configuration, not from the model. The record was preset with an
    // empty folder, so this value can only be there if the preparation saved it.
    QCOMPARE(fixture.storedArray().first().toObject().value("newOrderDirectory").toString(),
             fixture.folder("Casa/Bonuri Noi"));
}

// Within one printer a clash is reported from both sides, once for each folder involved. A clash
// with another printer gives one message, which names that printer and what it uses the folder
// for.
void PrinterFoldersTest::clashes_data()
{
    QTest::addColumn<Folders>("edited");
    QTest::addColumn<QStringList>("expected");
    // The saved printer "Depozit" uses /d/noi, /d/emise, /d/eronate and /d/anaf.
    QTest::newRow("distinct") << Folders{"/w/noi", "/w/emise", "/w/eronate", "/w/anaf"} << QStringList{};
    QTest::newRow("same folder twice on one printer")
        << Folders{"/w/x", "/w/x", "/w/eronate", "/w/anaf"}
        << QStringList{NewLabel + " nu poate fi același cu cel pentru bonuile emise",
                       IssuedLabel + " nu poate fi același cu cel pentru crearea bonurilor noi"};
    QTest::newRow("new orders in another printer's issued folder")
        << Folders{"/d/emise", "/w/emise", "/w/eronate", "/w/anaf"}
        << QStringList{NewLabel + " este folosit ca director pentru bonuile emise pentru imprimanta Depozit"};
    // Any pair of kinds clashes, not just equal ones: here the error folder meets the ANAF folder
    // of "Depozit".
    QTest::newRow("another printer's ANAF folder")
        << Folders{"/w/noi", "/w/emise", "/d/anaf", "/w/anaf"}
        << QStringList{ErrLabel + " este folosit ca director pentru descărcarea fișierelor ANAF pentru imprimanta Depozit"};
    // Paths are compared in cleaned form, so "/d/noi/" equals the stored "/d/noi"; the dot segment
    // in the next row is resolved the same way, "/w/./x" to "/w/x".
    QTest::newRow("a trailing separator names the same folder")
        << Folders{"/d/noi/", "/w/emise", "/w/eronate", "/w/anaf"}
        << QStringList{NewLabel + " este folosit ca director pentru crearea bonurilor noi pentru imprimanta Depozit"};
    QTest::newRow("a dot segment on one printer")
        << Folders{"/w/x", "/w/./x", "/w/eronate", "/w/anaf"}
        << QStringList{NewLabel + " nu poate fi același cu cel pentru bonuile emise",
                       IssuedLabel + " nu poate fi același cu cel pentru crearea bonurilor noi"};
    // The comparison is case sensitive: "/D/noi" and "/d/noi" count as two folders.
    QTest::newRow("letter case names another folder")
        << Folders{"/D/noi", "/D/emise", "/w/eronate", "/w/anaf"} << QStringList{};
    // Two empty folders are equal as strings, but must be reported as missing, not as clashing
    // with each other.
    QTest::newRow("missing folders")
        << Folders{"", "/w/emise", "", "/w/anaf"}
        << QStringList{"Vă rugam selectați directorul pentru crearea bonurilor noi",
                       "Vă rugam selectați directorul pentru mutarea bonurilor eronate"};
    // Each of the four folders clashes with the other three, so 4 x 3 = 12 messages, grouped by
    // folder in the order new, issued, erroneous, ANAF.
    QTest::newRow("all four the same")
        << Folders{"/w/x", "/w/x", "/w/x", "/w/x"}
        << QStringList{NewLabel + " nu poate fi același cu cel pentru bonuile emise",
                       NewLabel + " nu poate fi același cu cel pentru bonuile eronate",
                       NewLabel + " nu poate fi același cu cel pentru descărcarea fișierelor ANAF",
                       IssuedLabel + " nu poate fi același cu cel pentru crearea bonurilor noi",
                       IssuedLabel + " nu poate fi același cu cel pentru bonuile eronate",
                       IssuedLabel + " nu poate fi același cu cel pentru descărcarea fișierelor ANAF",
                       ErrLabel + " nu poate fi același cu cel pentru crearea bonurilor noi",
                       ErrLabel + " nu poate fi același cu cel pentru bonuile emise",
                       ErrLabel + " nu poate fi același cu cel pentru descărcarea fișierelor ANAF",
                       AnafLabel + " nu poate fi același cu cel pentru crearea bonurilor noi",
                       AnafLabel + " nu poate fi același cu cel pentru bonuile emise",
                       AnafLabel + " nu poate fi același cu cel pentru bonuile eronate"};
}

void PrinterFoldersTest::clashes()
{
    QFETCH(Folders, edited);
    QFETCH(QStringList, expected);
    PrintersFixture fixture;
    fixture.presetPrinters({savedPrinter(1, "Depozit", {"/d/noi", "/d/emise", "/d/eronate", "/d/anaf"})});
    Printers *printers = fixture.load(false);
    Printer *wizard = printers->newPrinter();
    setFolders(wizard, edited);
    // The validation step returns true when it found a problem, so the expected result is the
    // opposite of an empty list.
    QCOMPARE(printers->validateSetupStep_Folders(), !expected.isEmpty());
    QCOMPARE(panelMessages(), expected);
}

// Rows for printers that are already stored. Here a clash is reported once: within a printer on
// the later of the two folders, and between printers only on the second one, leaving the first
// without errors. The column clashingRow is the list position of the printer that gets the
// messages, or -1 if none does.
void PrinterFoldersTest::storedFolderClashes_data()
{
    QTest::addColumn<QList<StoredFolders>>("stored");
    QTest::addColumn<int>("clashingRow");
    QTest::addColumn<QStringList>("messages");
    const StoredFolders first{{"@/a/noi", "@/a/emise", "@/a/eronate", "@/a/anaf"}, "@/a/raspuns.txt", ""};
    // The second printer, by default with an answer file of its own and no error file, so a row
    // only spells out what clashes.
    const auto second = [](const Folders &folders, const QString &answer = "@/b/raspuns.txt",
                           const QString &errors = QString()) { return StoredFolders{folders, answer, errors}; };
    // Folders that clash with nothing, for the rows in which only the files do.
    const Folders own{"@/b/noi", "@/b/emise", "@/b/eronate", "@/b/anaf"};
    // Closes the list of messages whenever a clash was found.
    const QString check = "Verificați directoarele din setările imprimantei.";
    QTest::newRow("issued folder is the new-order folder")
        << QList<StoredFolders>{{{"@/a/noi", "@/a/noi", "@/a/eronate", "@/a/anaf"}, "@/a/raspuns.txt", ""}} << 0
        << QStringList{"Setări incomplete: directorul pentru bonuri emise este același cu directorul pentru bonuri noi: @/a/noi",
                       check};
    // The message shows the cleaned path: stored as "@/a/noi/", reported as "@/a/noi".
    QTest::newRow("error folder is the new-order folder with a trailing separator")
        << QList<StoredFolders>{{{"@/a/noi", "@/a/emise", "@/a/noi/", "@/a/anaf"}, "@/a/raspuns.txt", ""}} << 0
        << QStringList{"Setări incomplete: directorul pentru bonuri eronate este același cu directorul pentru bonuri noi: @/a/noi",
                       check};
    QTest::newRow("two printers, one new-order folder")
        << QList<StoredFolders>{first, second({"@/a/noi", "@/b/emise", "@/b/eronate", "@/b/anaf"})} << 1
        << QStringList{"Setări incomplete: directorul pentru bonuri noi @/a/noi este folosit și de imprimanta Casa 1.", check};
    QTest::newRow("two printers, one new-order folder with a trailing separator")
        << QList<StoredFolders>{first, second({"@/a/noi/", "@/b/emise", "@/b/eronate", "@/b/anaf"})} << 1
        << QStringList{"Setări incomplete: directorul pentru bonuri noi @/a/noi este folosit și de imprimanta Casa 1.", check};
    QTest::newRow("new orders in the other printer's issued folder")
        << QList<StoredFolders>{first, second({"@/a/emise", "@/b/emise", "@/b/eronate", "@/b/anaf"})} << 1
        << QStringList{"Setări incomplete: directorul pentru bonuri noi @/a/emise este folosit și de imprimanta Casa 1.", check};
    QTest::newRow("errors moved into the other printer's new-order folder")
        << QList<StoredFolders>{first, second({"@/b/noi", "@/b/emise", "@/a/noi", "@/b/anaf"})} << 1
        << QStringList{"Setări incomplete: directorul pentru bonuri eronate @/a/noi este folosit și de imprimanta Casa 1.", check};
    // The doubled slash in "@/a//raspuns.txt" is cleaned away before comparing, so both printers
    // would read the same answer file.
    QTest::newRow("one answer file")
        << QList<StoredFolders>{first, second(own, "@/a//raspuns.txt")} << 1
        << QStringList{"Setări incomplete: fișierul de răspuns @/a/raspuns.txt este folosit și de imprimanta Casa 1.", check};
    // Files clash across kinds too, as folders do: an error file may not be another printer's
    // answer file.
    QTest::newRow("an error file that is the other printer's answer file")
        << QList<StoredFolders>{first, second(own, "@/b/raspuns.txt", "@/a/raspuns.txt")} << 1
        << QStringList{"Setări incomplete: fișierul de erori @/a/raspuns.txt este folosit și de imprimanta Casa 1.", check};
    QTest::newRow("letter case makes another folder")
        << QList<StoredFolders>{first, second({"@/A/noi", "@/b/emise", "@/b/eronate", "@/b/anaf"})} << -1 << QStringList{};
}

void PrinterFoldersTest::storedFolderClashes()
{
    QFETCH(QList<StoredFolders>, stored);
    QFETCH(int, clashingRow);
    QFETCH(QStringList, messages);
    PrintersFixture fixture;
    // Puts the fixture's own folder in place of "@", in the records and in the expected messages
    // alike. An empty path stays empty, because there it means that nothing is set.
    const auto place = [&](QString path) {
        return path.isEmpty() ? path : path.replace(QLatin1Char('@'), fixture.root());
    };
    QJsonArray records;
    for (int i = 0; i < stored.size(); ++i) {
        const Folders &f = stored.at(i).folders;
        // Names and indexes count from 1, list positions from 0. The clashing second printer is
        // thus row 1, and its message names "Casa 1", the first.
        QJsonObject record = savedPrinter(i + 1, QStringLiteral("Casa %1").arg(i + 1),
                                          {place(f.newOrders), place(f.issued), place(f.erroneous), place(f.anaf)});
        record.insert("mainDirectory", fixture.root());
        record.insert("answerFile", place(stored.at(i).answerFile));
        record.insert("writeErrInDifferentFile", !stored.at(i).errFile.isEmpty());
        record.insert("errFile", place(stored.at(i).errFile));
        records.append(record);
    }
    fixture.presetCommunicationType("file");
    fixture.presetPrinters(records);
    Printers *printers = fixture.load(false);
    // Looks for the clashes and, as these paths lie under the fixture's root, can create the
    // folders without touching anything else.
    printers->preparePrintersForFileMode();

    // Goes over all printers, not just the clashing one, so an error reported on the wrong
    // printer, or on both, fails the test.
    for (int row = 0; row < printers->count(); ++row) {
        QStringList expected;
        if (row == clashingRow) {
            for (const QString &message : messages)
                expected << place(message);
        }
        QCOMPARE(printers->printers.at(row)->configurationErrors(), expected);
    }
    QCOMPARE(printers->hasFileConfigurationErrors(), clashingRow >= 0);
    // The record stays as the user wrote it, so that the user can correct it.
    const QJsonArray after = fixture.storedArray();
    QCOMPARE(after.size(), records.size());
    // Compared with the text as it was preset: a trailing or doubled separator that was cleaned
    // for the comparison must not be cleaned in the stored record.
    for (int i = 0; i < records.size(); ++i) {
        for (const char *key : {"newOrderDirectory", "issueOrderDirectory", "errOrderDirectory", "answerFile"})
            QCOMPARE(after.at(i).toObject().value(key), records.at(i).toObject().value(key));
    }
}

// A copy being edited has the same folders as the printer it came from. Those must not count as
// clashes, while folders of other printers still do.
void PrinterFoldersTest::editedSavedPrinterIsNotComparedWithItself()
{
    PrintersFixture fixture;
    fixture.presetPrinters({savedPrinter(1, "Depozit", {"/d/noi", "/d/emise", "/d/eronate", "/d/anaf"}),
                            savedPrinter(2, "Casa", {"/c/noi", "/c/emise", "/c/eronate", "/c/anaf"})});
    Printers *printers = fixture.load(false);
    // The copy is taken from the current printer, so this has to come first. The argument is the
    // printer's index, not its position in the list.
    printers->setCurrentPrinter(1);
    printers->copyCurrentPrinter();
    Printer *copy = printers->currentPrinterCopy();
    // The first three are Depozit's own folders and pass without a message; only the ANAF folder,
    // set to the new-order folder of "Casa", is reported.
    setFolders(copy, {"/d/noi", "/d/emise", "/d/eronate", "/c/noi"});
    QVERIFY(printers->validateSetupStep_Folders());
    QCOMPARE(panelMessages(),
             QStringList{AnafLabel + " este folosit ca director pentru crearea bonurilor noi pentru imprimanta Casa"});
}

// In server mode both steps return false, which means no error, and put nothing in the panel,
// although the test gives the new printer no folders or files.
void PrinterFoldersTest::serverModeChecksNoFolders()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    Printers *printers = fixture.load(false);
    printers->newPrinter();
    QVERIFY(!printers->validateSetupStep_Folders());
    QVERIFY(!printers->validateSetupStep_AnswerFiles());
    QVERIFY(panelMessages().isEmpty());
}

// Deleting a printer also deletes the driver's sequence file for it. With the name "../victima",
// joining name and folder directly would reach a file one level up, so one file is placed there
// and one where the driver really keeps it.
void PrinterFoldersTest::deletingRemovesOnlyTheDriversSequenceFile()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    fixture.presetPrinters({savedPrinter(1, "../victima", {})});
    // The file the Datecs driver numbers its frames in, named by the driver's own rule.
    const QString directory = QOrvaneFiscalPrinter::DatecsSequenceStore::directory();
    // Made by hand, since opening a file for writing doesn't create the folder it is in.
    QDir().mkpath(directory);
    const QString outside = QDir(directory).filePath("../victima.seq");
    const QString inside = QOrvaneFiscalPrinter::DatecsSequenceStore::filePathFor("../victima");
    // The driver's file has to lie directly in its folder; the slash of the name became an
    // underscore, hence ".._victima" at the start.
    QCOMPARE(QFileInfo(inside).absolutePath(), QFileInfo(directory).absoluteFilePath());
    QVERIFY(QFileInfo(inside).fileName().startsWith(".._victima"));
    // Both files must exist beforehand, or the checks after the deletion would prove nothing.
    for (const QString &path : {outside, inside}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("7");
    }
    Printers *printers = fixture.load(false);
    QSignalSpy changed(printers, &Printers::configurationChanged);
    printers->deletePrinter(1);
    QCOMPARE(printers->count(), 0);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!QFileInfo::exists(inside));
    QVERIFY(QFileInfo::exists(outside));
    // The deletion rightly left this file alone, so the test removes it itself.
    QFile::remove(outside);
    QCOMPARE(fixture.storedArray().size(), 0);
}

// Q_OBJECT is used in a .cpp here, so the generated .moc has to be included after the class.
QTEST_MAIN(PrinterFoldersTest)
#include "tst_printerfolders.moc"

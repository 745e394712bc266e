/*
 * Checks the validation steps of the printer setup: which messages they put on the panel, in which
 * order, and what they return. A step returns true when it found an error, not when the printer is
 * fine. The table-driven tests hand a Setup function to run(), which builds a valid new printer
 * beside two saved ones, lets the function spoil it, calls the step and compares the messages.
 * Messages and the error flag live in one shared Validation object, so they have to be reset
 * between checks.
 */
#include "paymethods.h"
#include "printersfixture.h"

#include <functional>

using Setup = std::function<void(Printer *)>;
// Lets a function be a column of test data. The rows wrap their lambdas in Setup(...) because the
// streamed type must be the same as the column type.
Q_DECLARE_METATYPE(Setup)

namespace {

// The index goes into the file paths, so printer 1 answers in /r/1/raspuns.txt. Just index 2
// writes its errors to a separate file, which the answer file rows depend on.
QJsonObject saved(int index, const QString &name)
{
    return {{"index", index}, {"name", name}, {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"answerFile", QStringLiteral("/r/%1/raspuns.txt").arg(index)},
            {"errFile", QStringLiteral("/r/%1/erori.txt").arg(index)}, {"writeErrInDifferentFile", index == 2}};
}

// A wizard printer that passes every step.
void complete(Printer *p)
{
    // As every field here is acceptable, a row that changes one field sees just the messages for
    // that field. By the row names below, printer types 1, 2 and 3 are Datecs, Partner and Tremol,
    // and connection types 1 to 4 are serial, LAN, Bluetooth and USB.
    p->setName("Nou");
    p->setFileExtension("bon");
    p->setMaxCharactersPerLine(32);
    p->setFiscalPrinterType(1);
    p->setFpOperator(1);
    p->setFpPassword(0);
    p->setConnectionType(1);
    p->setSerialPortName("ttyS0");
    p->setAnswerFile("/w/raspuns.txt");
    p->setErrFile("/w/erori.txt");
}

// The two flags stand side by side and are easily swapped in a call: the first marks the method as
// forbidden on the printer, the second as the default one.
void addMethod(Printer *p, const QString &name, int index, const QString &value, bool forbidden, bool implicit = false)
{
    p->payMethods()->addPayMethod(new QOrvaneFiscalPrinter::PayMethod(name, index, value, forbidden, implicit, p));
}

} // namespace

class SetupChecksTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and before each data row. Validation is a singleton, so
    // without the reset the messages of one row would be counted in the next.
    void init() { Validation::GetInstance()->reset(); }
    void general_data();
    void general();
    void connection_data();
    void connection();
    void answerFiles_data();
    void answerFiles();
    void paymentMethods_data();
    void paymentMethods();
    void savedPrinterKeepsItsOwnName();
    void withoutAnEditedPrinter();
    void vatStepAnswersAnEarlierError();
    void allStopsAtTheFirstFailingStep();

private:
    void run(const Setup &setup, bool (Printers::*step)(), const QString &communicationType = "file");
};

// Takes the step as a pointer to a member function. A failed check inside returns from run() but
// not from its caller, so the callers have nothing after this call.
void SetupChecksTest::run(const Setup &setup, bool (Printers::*step)(), const QString &communicationType)
{
    // Reads the column from the row that is current in the calling test, so each _data function
    // used with run() must have an "expected" column.
    QFETCH(QStringList, expected);
    PrintersFixture fixture;
    fixture.presetCommunicationType(communicationType);
    fixture.presetPrinters({saved(1, "Casa"), saved(2, "Depozit")});
    Printers *printers = fixture.load(false);
    // The order matters: complete() sets the valid values first, and setup() then overrides some
    // of them.
    Printer *wizard = printers->newPrinter();
    complete(wizard);
    setup(wizard);
    // The return value, the message list and the shared error flag must agree. An empty expected
    // list means that the step returns false, the panel is empty and no error is set.
    QCOMPARE((printers->*step)(), !expected.isEmpty());
    QCOMPARE(panelMessages(), expected);
    QCOMPARE(validation()->hasError(), !expected.isEmpty());
}

void SetupChecksTest::general_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("complete") << Setup([](Printer *) {}) << "file" << QStringList{};
    QTest::newRow("no name") << Setup([](Printer *p) { p->setName(""); }) << "file"
                             << QStringList{"Vă rugăm introduceți numele imprimantei"};
    // CASA clashes with the saved Casa, so names are compared without regard to case.
    QTest::newRow("name of a saved printer in other case") << Setup([](Printer *p) { p->setName("CASA"); }) << "file"
                                                           << QStringList{"Imprimanta cu acelasi nume deja inregistrata"};
    QTest::newRow("no extension in file mode") << Setup([](Printer *p) { p->setFileExtension(""); }) << "file"
                                               << QStringList{"Vă rugăm introduceți extensia fișierului"};
    // The extension is needed in file mode alone; the same empty value one row above, in file
    // mode, is an error.
    QTest::newRow("no extension in server mode") << Setup([](Printer *p) { p->setFileExtension(""); }) << "server"
                                                 << QStringList{};
    // The step does not stop at the first fault. The three messages must come in this order: name,
    // extension, characters per line.
    QTest::newRow("everything missing")
        << Setup([](Printer *p) {
               p->setName("");
               p->setFileExtension("");
               p->setMaxCharactersPerLine(0);
           })
        << "file"
        << QStringList{"Vă rugăm introduceți numele imprimantei", "Vă rugăm introduceți extensia fișierului",
                       "Vă rugăm introduceți numarul maxim de caractere"};
}

void SetupChecksTest::general()
{
    QFETCH(Setup, setup);
    QFETCH(QString, mode);
    run(setup, &Printers::validateSetupStep_General, mode);
}

void SetupChecksTest::connection_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("serial complete") << Setup([](Printer *) {}) << QStringList{};
    QTest::newRow("no family") << Setup([](Printer *p) { p->setFiscalPrinterType(0); })
                               << QStringList{"Vă rugăm selectați tipul imprimantei fiscale"};
    // Operator 0 is refused for type 1, while the next row shows type 2 accepting both operator 0
    // and the password -1.
    QTest::newRow("Datecs operator 0") << Setup([](Printer *p) { p->setFpOperator(0); })
                                       << QStringList{"Vă rugăm introduceți codul operatorului"};
    QTest::newRow("Partner operator 0") << Setup([](Printer *p) {
        p->setFiscalPrinterType(2);
        p->setFpOperator(0);
        p->setFpPassword(-1);
    }) << QStringList{};
    QTest::newRow("negative password") << Setup([](Printer *p) { p->setFpPassword(-1); })
                                       << QStringList{"Vă rugăm introduceți parola operatorului"};
    QTest::newRow("serial without port") << Setup([](Printer *p) { p->setSerialPortName(""); })
                                         << QStringList{"Vă rugăm selectați portul serial"};
    // The faults of one connection are reported together. A network password is asked for with
    // type 3, whereas type 1 passes without one two rows' worth of settings further on.
    QTest::newRow("Tremol LAN with nothing") << Setup([](Printer *p) {
        p->setFiscalPrinterType(3);
        p->setConnectionType(2);
        p->setIp("");
        p->setPort(0);
        p->setLanPassword("");
    }) << QStringList{"Vă rugăm introduceți IP-ul imprimantei", "Portul imprimantei trebuie sa fie in intervalul 1 - 65535",
                      "Vă rugăm introduceți parola pentru comunicația prin rețea"};
    // 65535 is the highest port accepted; the row after this one goes one above it and gets the
    // range message.
    QTest::newRow("Datecs LAN needs no password") << Setup([](Printer *p) {
        p->setConnectionType(2);
        p->setIp("127.0.0.1");
        p->setPort(65535);
        p->setLanPassword("");
    }) << QStringList{};
    QTest::newRow("LAN port above range") << Setup([](Printer *p) {
        p->setConnectionType(2);
        p->setIp("127.0.0.1");
        p->setPort(65536);
    }) << QStringList{"Portul imprimantei trebuie sa fie in intervalul 1 - 65535"};
    QTest::newRow("USB without device") << Setup([](Printer *p) {
        p->setFiscalPrinterType(2);
        p->setConnectionType(4);
        p->setUsbPath("");
    }) << QStringList{"Alegeti o imprimanta"};
    // The expected list holds the message about the printer family alone, although complete() sets
    // no Bluetooth address or service.
    QTest::newRow("Tremol on Bluetooth") << Setup([](Printer *p) {
        p->setFiscalPrinterType(3);
        p->setConnectionType(3);
    }) << QStringList{"Conexiunea Bluetooth este disponibilă doar pentru imprimantele Datecs."};
    // A uuid made of spaces counts as missing, so both the device and the service are reported.
    QTest::newRow("Datecs Bluetooth without device") << Setup([](Printer *p) {
        p->setConnectionType(3);
        p->setBluetoothAddress("");
        p->setBluetoothUuid("  ");
    }) << QStringList{"Alegeți o imprimantă Bluetooth",
                      "Serviciul serial Bluetooth (SPP) nu a fost identificat. Selectați din nou imprimanta."};
    QTest::newRow("no connection type") << Setup([](Printer *p) { p->setConnectionType(0); })
                                        << QStringList{"Vă rugăm selectați tipul conexiunii"};
}

void SetupChecksTest::connection()
{
    QFETCH(Setup, setup);
    run(setup, &Printers::validateSetupStep_Connection);
}

// Files are checked against each other within the edited printer and against those of both saved
// printers. The message names the other printer and says whether it uses the file for answers or
// for errors.
void SetupChecksTest::answerFiles_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("expected");
    // Casa answers in /r/1/raspuns.txt; Depozit in /r/2/raspuns.txt with its errors in /r/2/erori.txt.
    QTest::newRow("own files") << Setup([](Printer *) {}) << QStringList{};
    QTest::newRow("no answer file") << Setup([](Printer *p) { p->setAnswerFile(""); })
                                    << QStringList{"Vă rugam selectați fișierul de raspuns"};
    QTest::newRow("answer file of another printer") << Setup([](Printer *p) { p->setAnswerFile("/r/1/raspuns.txt"); })
                                                    << QStringList{"Fisierul de raspuns este folosit ca si fisier de raspuns pentru imprimanta Casa"};
    QTest::newRow("error file of another printer as answer file")
        << Setup([](Printer *p) { p->setAnswerFile("/r/2/erori.txt"); })
        << QStringList{"Fisierul de raspuns este folosit ca si fisier de erori pentru imprimanta Depozit"};
    // Casa has a path for errors stored, but its separate error file is switched off. The path is
    // therefore not in use, and another printer may take it.
    QTest::newRow("a printer without separate errors keeps its error file out")
        << Setup([](Printer *p) { p->setAnswerFile("/r/1/erori.txt"); }) << QStringList{};
    // The error file is looked at once the switch is on. complete() does not turn it on, so each
    // row about error files sets it first.
    QTest::newRow("same answer and error file") << Setup([](Printer *p) {
        p->setWriteErrInDifferentFile(true);
        p->setErrFile("/w/raspuns.txt");
    }) << QStringList{"Fisierul de raspuns nu poate fi același cu cel de erori"};
    QTest::newRow("no error file") << Setup([](Printer *p) {
        p->setWriteErrInDifferentFile(true);
        p->setErrFile("");
    }) << QStringList{"Vă rugam selectați fișierul de erori"};
    QTest::newRow("error file used elsewhere") << Setup([](Printer *p) {
        p->setWriteErrInDifferentFile(true);
        p->setErrFile("/r/2/erori.txt");
    }) << QStringList{"Fisierul de erori este folosit ca si fisier de erori pentru imprimanta Depozit"};
    // Clashes are also found across kinds: an error file may not be the answer file of another
    // printer, just as an answer file may not be its error file.
    QTest::newRow("error file is another answer file") << Setup([](Printer *p) {
        p->setWriteErrInDifferentFile(true);
        p->setErrFile("/r/1/raspuns.txt");
    }) << QStringList{"Fisierul de erori este folosit ca si fisier de raspuns pentru imprimanta Casa"};
    // Another text for one file is still that file.
    QTest::newRow("answer file of another printer written another way")
        << Setup([](Printer *p) { p->setAnswerFile("/r/./1//raspuns.txt"); })
        << QStringList{"Fisierul de raspuns este folosit ca si fisier de raspuns pentru imprimanta Casa"};
    // Paths are compared after being simplified: /w/../w/raspuns.txt becomes /w/raspuns.txt, which
    // is the answer file set by complete().
    QTest::newRow("same answer and error file written two ways") << Setup([](Printer *p) {
        p->setWriteErrInDifferentFile(true);
        p->setErrFile("/w/../w/raspuns.txt");
    }) << QStringList{"Fisierul de raspuns nu poate fi același cu cel de erori"};
    QTest::newRow("error file of another printer written another way") << Setup([](Printer *p) {
        p->setWriteErrInDifferentFile(true);
        p->setErrFile("/r/2/./erori.txt");
    }) << QStringList{"Fisierul de erori este folosit ca si fisier de erori pentru imprimanta Depozit"};
}

void SetupChecksTest::answerFiles()
{
    QFETCH(Setup, setup);
    run(setup, &Printers::validateSetupStep_AnswerFiles);
}

void SetupChecksTest::paymentMethods_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("expected");
    // Builds methods with indexes 0 to 8 and values "1" to "9". The first two are allowed, the
    // others forbidden, and the first is the default.
    const auto nine = [](Printer *p) {
        for (int i = 0; i < 9; ++i)
            addMethod(p, QStringLiteral("M%1").arg(i), i, QString::number(i + 1), i > 1, i == 0);
    };
    QTest::newRow("nine Datecs methods") << Setup(nine) << QStringList{};
    // Seven methods plus one make eight, one short of the nine in the row above. The list is
    // reported as incomplete and its values are checked all the same, so the blank value of Gol
    // gives a second message.
    QTest::newRow("Datecs list of eight, still checked") << Setup([](Printer *p) {
        for (int i = 0; i < 7; ++i)
            addMethod(p, QStringLiteral("M%1").arg(i), i, QString::number(i + 1), false);
        addMethod(p, "Gol", 7, " ", false);
    }) << QStringList{"Lista metodelor de plată Datecs este incompletă. Reîncercați citirea imprimantei înainte de salvare.",
                      "Valoarea de integrare pentru Gol nu poate fi goală."};
    // "1" and " 1 " are the same value once trimmed, and both methods are active. The empty value
    // of the forbidden Tichete draws no message, unlike the blank value of an active method in the
    // row above.
    QTest::newRow("values equal after trimming clash") << Setup([](Printer *p) {
        p->setFiscalPrinterType(3);
        addMethod(p, "Numerar", 0, "1", false);
        addMethod(p, "Card", 1, " 1 ", false);
        addMethod(p, "Tichete", 2, "", true);
        addMethod(p, "Interzis", 3, "1", true);
    }) << QStringList{"Valoarea de integrare 1 este folosită de mai multe metode active."};
    // The default method is switched on but no method is marked as default. That one omission
    // gives two messages, the second ending in the printer name.
    QTest::newRow("default method chosen nowhere") << Setup([](Printer *p) {
        p->setFiscalPrinterType(3);
        p->setUseImplicitPaymentMethod(true);
        addMethod(p, "Numerar", 0, "1", false);
    }) << QStringList{"Metoda de plată implicită trebuie să fie disponibilă pe imprimantă.",
                      "Metoda de plata implicita trebuie selectata Nou"};
    // The reserved value 4 is refused even on a forbidden method, so this check covers more
    // methods than the one for empty values.
    QTest::newRow("FPrint value 4, forbidden too") << Setup([](Printer *p) {
        p->setFiscalPrinterType(3);
        p->setFileType("fprint");
        addMethod(p, "Numerar", 0, "1", false);
        addMethod(p, "Interzis", 1, "4", true);
    }) << QStringList{"Pentru fisierele de tip FPrint valoarea 4 este rezervata pentru SubTotal. Nou"};
}

void SetupChecksTest::paymentMethods()
{
    QFETCH(Setup, setup);
    run(setup, &Printers::validateSetupStep_PaymentMethods);
}

// Editing a saved printer works on a copy, and the name check must not count the original as a
// second printer of that name.
void SetupChecksTest::savedPrinterKeepsItsOwnName()
{
    PrintersFixture fixture;
    fixture.presetPrinters({saved(1, "Casa"), saved(2, "Depozit")});
    Printers *printers = fixture.load(false);
    // The argument is the printer index, not the row: index 1 is Casa, while row 1 would be
    // Depozit.
    printers->setCurrentPrinter(1);
    QVERIFY(!printers->currentPrinterCopy());
    // The step makes the copy itself.
    printers->validateSetupStep_General();
    QVERIFY(printers->currentPrinterCopy());
    // The first call was made for its copy, and its result is ignored. The reset removes whatever
    // it reported, so that the checks below start with an empty panel.
    Validation::GetInstance()->reset();
    printers->currentPrinterCopy()->setName("Casa");
    printers->currentPrinterCopy()->setFileExtension("bon");
    printers->currentPrinterCopy()->setMaxCharactersPerLine(30);
    QVERIFY(!printers->validateSetupStep_General());
    // Differs from the saved Depozit in case alone and belongs to another printer, so it must be
    // refused.
    printers->currentPrinterCopy()->setName("depozit");
    QVERIFY(printers->validateSetupStep_General());
    QCOMPARE(panelMessages(), QStringList{"Imprimanta cu acelasi nume deja inregistrata"});
}

// With nothing stored and no new printer begun, the steps must report an error instead of reading
// a printer that is not there.
void SetupChecksTest::withoutAnEditedPrinter()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    // These four steps share one message. The payment step has its own text and is therefore
    // checked after the loop.
    for (auto step : {&Printers::validateSetupStep_General, &Printers::validateSetupStep_Connection,
                      &Printers::validateSetupStep_Folders, &Printers::validateSetupStep_AnswerFiles}) {
        // init() runs once for the whole function, so the loop has to clear the messages between
        // steps itself.
        Validation::GetInstance()->reset();
        QVERIFY((printers->*step)());
        QCOMPARE(panelMessages(), QStringList{"Nu s-au putut incarca setarile imprimantei"});
    }
    Validation::GetInstance()->reset();
    QVERIFY(printers->validateSetupStep_PaymentMethods());
    QCOMPARE(panelMessages(), QStringList{"Metodele de plată nu sunt disponibile. Reîncercați citirea imprimantei."});
}

// The step returns the error state that is already set: false on a clean Validation, true once
// setHasError(true) was called.
void SetupChecksTest::vatStepAnswersAnEarlierError()
{
    PrintersFixture fixture;
    Printers *printers = fixture.load(false);
    printers->newPrinter();
    // One call covers one message, so it is repeated before the second run of the step. The
    // pattern is anchored and asks for exactly 62 underscores, so the whole text must match.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^VAT VALIDATION NOT IMPLEMENTED_{62}$"));
    QVERIFY(!printers->validateSetupStep_Vat());
    Validation::GetInstance()->setHasError(true);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^VAT VALIDATION NOT IMPLEMENTED_{62}$"));
    QVERIFY(printers->validateSetupStep_Vat());
}

// Two faults are planted in two different steps: the characters per line belong to the general
// step, the serial port to the connection step. Just the first may be reported.
void SetupChecksTest::allStopsAtTheFirstFailingStep()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    Printers *printers = fixture.load(false);
    Printer *wizard = printers->newPrinter();
    complete(wizard);
    wizard->setSerialPortName("");
    wizard->setMaxCharactersPerLine(0);
    QVERIFY(printers->validateSetupStep_All());
    // The general step failed; the connection step did not run.
    QCOMPARE(panelMessages(), QStringList{"Vă rugăm introduceți numarul maxim de caractere"});
}

QTEST_MAIN(SetupChecksTest)
#include "tst_setupchecks.moc"

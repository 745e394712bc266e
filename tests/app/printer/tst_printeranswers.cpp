/*
 * Feeds hand-made statuses to writeResponse() and checks what lands on disk: the answer line or
 * JSON, the optional error file, and the folder the order ends up in. Most tests first call
 * order(), which writes an order into the new-order folder and makes it the current one; without a
 * current order, writeResponse() leaves no answer. init() empties the shared temporary folder and
 * builds a fresh printer before each test, so files and holds do not carry over. lastFileError()
 * goes the other way: it plants an answer file and checks the error text the printer derives from
 * it.
 */
#include "printertestaccess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using QOrvaneFiscalPrinter::FPCommunicationStatus;

namespace {

// A file that cannot be opened reads as "<missing>", so a test can tell an answer that was not
// written from one that is empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class PrinterAnswersTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Printer> m_printer;

    // The local QFile closes, and so flushes, when it goes out of scope, before the caller reaches
    // writeResponse(). A failed QVERIFY returns from this helper only: the calling test runs on,
    // without this order as the current one.
    void order(const QString& name, const QByteArray& content = "order")
    {
        QFile file(m_printer->newOrderDirectory() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        PrinterTestAccess::setCurrentOrderFile(*m_printer, name);
    }
    // Hidden is needed for names that start with a dot, such as the archived ".bon", which Unix
    // systems treat as hidden. Sorting by name gives the lists a fixed order to compare.
    QStringList entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // This deletes the folder itself as well as its content, so the path has to be created
        // again right after.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_printer = std::make_unique<Printer>();
        m_printer->setName(QStringLiteral("P1"));
        m_printer->setMainDirectory(m_dir.path(), false);
        for (const QString& folder :
             {m_printer->newOrderDirectory(), m_printer->issueOrderDirectory(), m_printer->errOrderDirectory()})
            QDir().mkpath(folder);
        // With stamps off, an archived order keeps its own name and tests can compare names
        // exactly; archiveNames() turns them on again.
        m_printer->setAddDateTimeToMovedFiles(false);
    }
    void cleanup() { m_printer.reset(); }

    void layout()
    {
        Printer p;
        p.setName(QStringLiteral("P1"));
        p.setMainDirectory(QStringLiteral("/data/"), false);
        // The main directory is joined as given: the closing slash of "/data/" stays and gives the
        // double slash.
        QCOMPARE(p.newOrderDirectory(), QStringLiteral("/data//P1/Bonuri Noi"));
        QCOMPARE(p.answerFile(), QStringLiteral("/data//P1/Fisier Raspuns.txt"));
        // The type is case-sensitive. "JSON" still yields .txt names and an error file, while
        // "json" below switches the answer to .json and leaves the error path empty.
        p.setFileType(QStringLiteral("JSON"));
        p.setMainDirectory(QStringLiteral("/d"), false);
        QCOMPARE(p.errFile(), QStringLiteral("/d/P1/Fisier Erori.txt"));
        p.setFileType(QStringLiteral("json"));
        QCOMPARE(p.answerFile(), QStringLiteral("/d/P1/Fisier Raspuns.json"));
        QVERIFY(p.errFile().isEmpty());
        // With true as the second argument the main directory changes, but the answer path stays
        // under /d, unlike the calls with false above.
        p.setMainDirectory(QStringLiteral("/elsewhere"), true);
        QCOMPARE(p.mainDirectory(), QStringLiteral("/elsewhere"));
        QCOMPARE(p.answerFile(), QStringLiteral("/d/P1/Fisier Raspuns.json"));
    }

    void textAnswers_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("withName");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QByteArray>("expected");
        // The fields after OK are docNumber 17, zNumber 5 and receiptNumber 120, in that order.
        QTest::newRow("ok") << ";" << true << QStringList() << QByteArray("OK;17;5;120");
        QTest::newRow("errors with name") << "|" << true << QStringList{"first", "second"}
                                          << QByteArray("a.bon|ERR|first|second");
        QTest::newRow("errors without name") << "|" << false << QStringList{"first", "second"}
                                             << QByteArray("ERR|first|second");
        // A line break in a message would start a second answer line.
        QTest::newRow("line breaks") << ";" << true << QStringList{"unu\r\ndoi", "trei\n"}
                                     << QByteArray("a.bon;ERR;unu  doi;trei ");
        // The separator is used whole, and a semicolon inside a message stays, since it does not
        // separate fields here.
        QTest::newRow("multi-character separator") << "::" << true << QStringList{"x;y"}
                                                   << QByteArray("a.bon::ERR::x;y");
    }
    void textAnswers()
    {
        QFETCH(QString, separator);
        QFETCH(bool, withName);
        QFETCH(QStringList, errors);
        QFETCH(QByteArray, expected);
        m_printer->setFieldSeparator(separator);
        m_printer->setAddFileNameToErrorMessage(withName);
        order(QStringLiteral("a.bon"));
        FPCommunicationStatus s;
        s.hasErrors = !errors.isEmpty();
        s.errors = errors;
        // The numbers are set for the failing rows too, whose expected answers show that an ERR
        // line leaves them out.
        s.docNumber = QStringLiteral("17");
        s.zNumber = QStringLiteral("5");
        s.receiptNumber = QStringLiteral("120");
        m_printer->writeResponse(s, false);
        QCOMPARE(readAll(m_printer->answerFile()), expected);
        // A failed order moves to the error folder and a successful one to the issued folder;
        // either way it must leave the new-order folder.
        QCOMPARE(entries(s.hasErrors ? m_printer->errOrderDirectory() : m_printer->issueOrderDirectory()),
                 QStringList{"a.bon"});
        QVERIFY(entries(m_printer->newOrderDirectory()).isEmpty());
    }

    void fileNameLineBreaks()
    {
        // Each break in the name becomes one space in the answer, so "x\ry\n.bon" is reported as
        // "x y .bon" on a single line. The file system must accept such names for order() to
        // succeed.
        order(QStringLiteral("x\ry\n.bon"));
        m_printer->writeResponse(failedStatus("e"), false);
        QCOMPARE(readAll(m_printer->answerFile()), QByteArray("x y .bon;ERR;e"));
    }

    void separateErrorFile()
    {
        m_printer->setWriteErrInDifferentFile(true);
        order(QStringLiteral("a.bon"));
        m_printer->writeResponse(failedStatus("rupt"), false);
        QCOMPARE(readAll(m_printer->errFile()), QByteArray("a.bon;ERR;rupt"));
        QCOMPARE(readAll(m_printer->answerFile()), QByteArray("<missing>"));
        // A later success goes to the answer file and must leave the earlier error in its own
        // file. Its status has no numbers, hence the three empty fields in "OK;;;".
        order(QStringLiteral("b.bon"));
        m_printer->writeResponse(okStatus(), false);
        QCOMPARE(readAll(m_printer->answerFile()), QByteArray("OK;;;"));
        QCOMPARE(readAll(m_printer->errFile()), QByteArray("a.bon;ERR;rupt"));
    }

    void jsonAnswerIgnoresErrorFile()
    {
        m_printer->setFileType(QStringLiteral("json"));
        m_printer->setWriteErrInDifferentFile(true);
        // Even with the separate file switched on and a path set by hand, a JSON error must go to
        // the answer file, and this path must not be created.
        m_printer->setErrFile(m_dir.filePath(QStringLiteral("erori.json")));
        order(QStringLiteral("a.json"), R"({"type":"X"})");
        FPCommunicationStatus s = failedStatus("fara hartie");
        m_printer->writeResponse(s, false);
        const QByteArray raw = readAll(m_printer->answerFile());
        // Comparing raw bytes pins the layout that parsing would hide: four-space indent and
        // "code" as the first key.
        QVERIFY(raw.startsWith("{\n    \"code\": \"printer-error\",\n"));
        const QJsonObject answer = QJsonDocument::fromJson(raw).object();
        QCOMPARE(answer.value("errors").toArray().first().toString(), QStringLiteral("fara hartie"));
        QCOMPARE(answer.value("operationId").toInt(), 0);
        QVERIFY(!QFile::exists(m_printer->errFile()));
    }

    void archiveNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        const QString stamp = QStringLiteral("\\d{2}\\.\\d{2}\\.\\d{4}_\\d{6}_\\d{3}");
        // The stamp goes before the last dot, so "a.b.bon" becomes "a.b_<stamp>.bon". A name
        // without a dot, or with its only dot in front, has no extension to keep and gets the
        // stamp at the end.
        QTest::newRow("extension") << "a.bon" << "^a_" + stamp + "\\.bon$";
        QTest::newRow("two dots") << "a.b.bon" << "^a\\.b_" + stamp + "\\.bon$";
        QTest::newRow("no dot") << "README" << "^README_" + stamp + "$";
        QTest::newRow("dot first") << ".bon" << "^\\.bon_" + stamp + "$";
    }
    void archiveNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        m_printer->setAddDateTimeToMovedFiles(true);
        order(name);
        m_printer->writeResponse(okStatus(), false);
        const QStringList archived = entries(m_printer->issueOrderDirectory());
        QCOMPARE(archived.size(), 1);
        QVERIFY2(QRegularExpression(pattern).match(archived.first()).hasMatch(), qPrintable(archived.first()));
    }

    void nameClashes()
    {
        // Three rounds archive the same two names. The first copy keeps its name, later ones get
        // _2 and _3 before the first dot, giving "a_2.tar.bon", whereas time stamps go before the
        // last dot.
        for (int i = 0; i < 3; ++i) {
            order(QStringLiteral("a.tar.bon"));
            m_printer->writeResponse(okStatus(), false);
            order(QStringLiteral("plain"));
            m_printer->writeResponse(okStatus(), false);
        }
        QCOMPARE(entries(m_printer->issueOrderDirectory()),
                 (QStringList{"a.tar.bon", "a_2.tar.bon", "a_3.tar.bon", "plain", "plain_2", "plain_3"}));
    }

    void uncertainResultHolds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("paperOut");
        QTest::addColumn<bool>("held");
        // A held order that never reached the printer is said to stay.
        QTest::addColumn<QString>("stays");
        // Each text starts with the separator because it is expected as one more field at the end
        // of the ERR line.
        const QString silent = ";Imprimanta nu raspunde. Fisierul ramane in Bonuri Noi si va fi tiparit cand "
                               "imprimanta revine.";
        const QString paper = ";Fisierul ramane in Bonuri Noi si va fi tiparit cand imprimanta este din nou pregatita.";
        QTest::newRow("timeout") << "a.bon" << 4 << false << true << silent;
        QTest::newRow("paper flag") << "a.bon" << 0 << true << true << paper;
        QTest::newRow("paper code") << "a.bon" << 11 << false << true << paper;
        QTest::newRow("device refusal") << "a.bon" << 1 << false << false << "";
        QTest::newRow("validation") << "a.bon" << 8 << false << false << "";
        // The lowercase status prefix prevents the hold even on code 4, and the answer gets no
        // extra field. The same prefix in capitals counts as an ordinary name and is held.
        QTest::newRow("status file") << "!!!status!!!a.bon" << 4 << false << false << "";
        QTest::newRow("status file in capitals") << "!!!STATUS!!!a.bon" << 4 << false << true << silent;
    }
    void uncertainResultHolds()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(bool, paperOut);
        QFETCH(bool, held);
        QFETCH(QString, stays);
        order(name);
        FPCommunicationStatus s = failedStatus("eroare", code);
        s.paperOut = paperOut;
        m_printer->writeResponse(s, false);
        QCOMPARE(readAll(m_printer->answerFile()), (name + ";ERR;eroare" + stays).toUtf8());
        QCOMPARE(m_printer->fileOnHold(), held);
        // Staying in the folder is not the same as being held: the lowercase status file with code
        // 4 is not on hold, yet it remains among the new orders. Codes 1 and 8 without the paper
        // flag let the file move.
        const bool uncertain = code == 4 || code == 11 || paperOut;
        QCOMPARE(entries(m_printer->newOrderDirectory()).contains(name), uncertain);

        // The final answer of a held file moves it without holding again.
        if (held) {
            m_printer->writeResponse(s, true);
            QCOMPARE(entries(m_printer->errOrderDirectory()), QStringList{name});
        }
    }

    // An example run while an order that reached the printer is held leaves that order held.
    void exampleKeepsDispatchedHold()
    {
        m_printer->setFiscalPrinter(idleWorker(m_printer->name()));
        order(QStringLiteral("a.bon"));
        // Code 6 is not among the codes the table above expects to be held; here the order is
        // marked as dispatched before the failure arrives.
        PrinterTestAccess::setPrintDispatched(*m_printer, true);
        m_printer->writeResponse(failedStatus("pierdut", 6), false);
        QVERIFY(m_printer->fileOnHold());
        int finished = 0;
        // A result above zero means the example was accepted. The callback writes to a local by
        // reference, so the test waits for it before going on.
        QVERIFY(m_printer->enqueueFileExample("X", QStringLiteral("exemplu.bon"),
                                              [&](const FPCommunicationStatus&) { ++finished; }) > 0);
        QTRY_COMPARE(finished, 1);
        QVERIFY(m_printer->fileOnHold());
        QCOMPARE(m_printer->currentOrderFile(), QStringLiteral("a.bon"));
        QVERIFY(PrinterTestAccess::printDispatched(*m_printer));
        QCOMPARE(entries(m_printer->newOrderDirectory()), QStringList{"a.bon"});
        // Objects released with deleteLater() are destroyed here, while the test still runs; an
        // event loop that is not running would leave them pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void nothingWithoutCurrentFile()
    {
        // Code 4 holds an ordinary current order, so the absence of a hold here comes from having
        // no current file.
        m_printer->writeResponse(failedStatus("x", 4), false);
        QCOMPARE(readAll(m_printer->answerFile()), QByteArray("<missing>"));
        QVERIFY(!m_printer->fileOnHold());
    }

    void lastFileError_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        const QString caution = QStringLiteral(" Bonul poate fi încă deschis sau plata poate fi neconfirmată. Verificați "
                                               "aparatul și documentul tipărit înainte de altă imprimare; nu retrimiteți "
                                               "bonul integral.");
        // The first field before ERR names the file. In the next two rows there is no name and
        // "Partener" takes its place; of several JSON errors only the first is shown.
        QTest::newRow("named") << 2 << QByteArray("A12.txt;ERR;Lipsa hartie") << ";"
                               << "Ultimul fișier A12.txt a eșuat: Lipsa hartie." + caution;
        QTest::newRow("unnamed") << 2 << QByteArray("ERR;Eroare de comunicatie") << ";"
                                 << "Ultimul fișier Partener a eșuat: Eroare de comunicatie.";
        QTest::newRow("json") << 2 << QByteArray(R"({"hasErrors":true,"errors":["x","y"],"requestId":""})") << ";"
                              << "Ultimul fișier Partener a eșuat: x.";
        QTest::newRow("ok") << 2 << QByteArray("OK;1;2;3") << ";" << "";
        // The answer is split with the configured separator, so a semicolon line read with "|" is
        // not recognised as an error. The last row shows that family 1 reports nothing for an
        // answer that family 2 reports.
        QTest::newRow("other separator") << 2 << QByteArray("A.txt;ERR;x") << "|" << "";
        QTest::newRow("datecs") << 1 << QByteArray("A12.txt;ERR;Lipsa hartie") << ";" << "";
    }
    void lastFileError()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, answer);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        m_printer->setFiscalPrinterType(family);
        m_printer->setFieldSeparator(separator);
        QFile file(m_printer->answerFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(answer);
        // Closing flushes the text to disk; the QFile is still in scope when
        // refreshLastFileError() reads the same path.
        file.close();
        m_printer->refreshLastFileError();
        QCOMPARE(m_printer->lastFileError(), expected);
        if (expected.isEmpty())
            return;
        // Only the exact text shown can be acknowledged. Doing so clears it, which is why the same
        // call fails the second time.
        QVERIFY(!m_printer->acknowledgeLastFileError(QStringLiteral("something else")));
        QVERIFY(m_printer->acknowledgeLastFileError(expected));
        QVERIFY(m_printer->lastFileError().isEmpty());
        QVERIFY(!m_printer->acknowledgeLastFileError(expected));
        QCOMPARE(m_printer->acknowledgedFileResponseFingerprint().size(), 64);
    }
};

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(PrinterAnswersTest)
#include "tst_printeranswers.moc"

/*
 * Checks how a Printer turns its answer file into a message about the last failed order, and how a
 * user's acknowledgement hides that message. The tests write an answer, call
 * refreshLastFileError() and compare lastFileError(). Acknowledging stores a fingerprint of the
 * file, so the message stays away until the file differs. The tests share one temporary folder and
 * one answer file, which means a test has to write its own answer before it reads.
 */
#include "printer.h"

#include <QtTest>

// The last failed order of a Partner printer, read back from its answer file until acknowledged.
class LastFileErrorTest : public QObject
{
    Q_OBJECT
private slots:
    void readsTheAnswer_data();
    void readsTheAnswer();
    void otherFamiliesStayEmpty();
    void acknowledgementLastsUntilTheFileChanges();
    void staleAcknowledgementIsRefused();

private:
    // Lives as long as the test object, so the answer file stays on disk between rows and tests
    // and is truncated by the next writeAnswer().
    QTemporaryDir m_dir;
    QString answerPath() const { return m_dir.filePath(QStringLiteral("raspuns.txt")); }
    // The file closes when the helper returns, so the content is on disk before the caller
    // refreshes. A failed QVERIFY in here leaves the helper, not the test that called it.
    void writeAnswer(const QByteArray& content)
    {
        QFile file(answerPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // Family 2 is the one that reads errors back. Errors must also go to the common answer file,
    // since the separate-file setting leaves the message empty.
    void setUp(Printer& p, int family = 2)
    {
        p.setFiscalPrinterType(family);
        p.setAnswerFile(answerPath());
        p.setWriteErrInDifferentFile(false);
    }
};

namespace {

// Starts with a space because it follows the full stop that closes the error text. It is added for
// certain error texts, whatever their letter case.
const QString kCaution = QStringLiteral(" Bonul poate fi încă deschis sau plata poate fi neconfirmată. Verificați aparatul "
                                        "și documentul tipărit înainte de altă imprimare; nu retrimiteți bonul integral.");

} // namespace

void LastFileErrorTest::readsTheAnswer_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");
    // The line ending of the answer is dropped before the full stop is added.
    QTest::newRow("named with caution") << ";" << QByteArray("A12.txt;ERR;Lipsa hartie\r\n")
                                        << "Ultimul fișier A12.txt a eșuat: Lipsa hartie." + kCaution;
    QTest::newRow("caution any case") << ";" << QByteArray("B.txt;ERR;FUNCTIE INTERZISA")
                                      << "Ultimul fișier B.txt a eșuat: FUNCTIE INTERZISA." + kCaution;
    // With no order name in front of ERR, the message says "Partener" instead.
    QTest::newRow("no name") << ";" << QByteArray("ERR;Eroare de comunicatie")
                             << "Ultimul fișier Partener a eșuat: Eroare de comunicatie.";
    // Everything after ERR belongs to the message, separators included.
    QTest::newRow("several errors keep separators") << ";" << QByteArray("C.txt;ERR;unu;doi")
                                                    << "Ultimul fișier C.txt a eșuat: unu;doi.";
    // Of several JSON errors the first is shown, and an empty requestId counts as no name.
    QTest::newRow("json first error") << ";" << QByteArray("{\"hasErrors\":true,\"errors\":[\"x\",\"y\"],\"requestId\":\"\"}")
                                      << "Ultimul fișier Partener a eșuat: x.";
    QTest::newRow("json named") << ";" << QByteArray("{\"hasErrors\":true,\"errors\":[\"Printer nu a confirmat inchiderea\"],"
                                                     "\"requestId\":\"b7.json\"}")
                                << "Ultimul fișier b7.json a eșuat: Printer nu a confirmat inchiderea." + kCaution;
    // hasErrors decides: with false, the listed error is ignored.
    QTest::newRow("json without errors") << ";" << QByteArray("{\"hasErrors\":false,\"errors\":[\"x\"]}") << "";
    QTest::newRow("broken json") << ";" << QByteArray("{\"hasErrors\":true,") << "";
    QTest::newRow("success") << ";" << QByteArray("OK;1;2;3") << "";
    // The answer is split at the printer's own separator, so a semicolon answer is no error to a
    // printer set to "|".
    QTest::newRow("other separator") << "|" << QByteArray("A.txt;ERR;x") << "";
    QTest::newRow("pipe separator") << "|" << QByteArray("A.txt|ERR|x") << "Ultimul fișier A.txt a eșuat: x.";
}

void LastFileErrorTest::readsTheAnswer()
{
    QFETCH(QString, separator);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    Printer p;
    setUp(p);
    p.setFieldSeparator(separator);
    writeAnswer(answer);
    // Made after the setup, so it counts the refreshes alone. The second refresh meets an
    // unchanged file and must not signal again.
    QSignalSpy changed(&p, &Printer::lastFileErrorChanged);
    p.refreshLastFileError();
    QCOMPARE(p.lastFileError(), expected);
    QCOMPARE(changed.count(), expected.isEmpty() ? 0 : 1);
    p.refreshLastFileError();
    QCOMPARE(changed.count(), expected.isEmpty() ? 0 : 1);
}

void LastFileErrorTest::otherFamiliesStayEmpty()
{
    writeAnswer("A12.txt;ERR;Lipsa hartie");
    for (int family : {1, 3}) {
        Printer p;
        setUp(p, family);
        p.refreshLastFileError();
        QCOMPARE(p.lastFileError(), QString());
    }
    Printer separate;
    setUp(separate);
    separate.setWriteErrInDifferentFile(true);
    separate.refreshLastFileError();
    QCOMPARE(separate.lastFileError(), QString());
    Printer missing;
    setUp(missing);
    missing.setAnswerFile(m_dir.filePath(QStringLiteral("lipsa.txt")));
    missing.refreshLastFileError();
    QCOMPARE(missing.lastFileError(), QString());
    // An empty text equals the empty message shown here, yet it is refused because there is no
    // error to acknowledge.
    QVERIFY(!missing.acknowledgeLastFileError(QString()));
}

void LastFileErrorTest::acknowledgementLastsUntilTheFileChanges()
{
    Printer p;
    setUp(p);
    writeAnswer("A12.txt;ERR;Eroare");
    p.refreshLastFileError();
    const QString shown = p.lastFileError();
    QVERIFY(!shown.isEmpty());
    QSignalSpy stored(&p, &Printer::acknowledgedFileResponseFingerprintChanged);
    QVERIFY(p.acknowledgeLastFileError(shown));
    QCOMPARE(stored.count(), 1);
    QCOMPARE(p.acknowledgedFileResponseFingerprint().size(), 64);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(p.acknowledgedFileResponseFingerprint()).hasMatch());
    QCOMPARE(p.lastFileError(), QString());
    // The message is already hidden, so acknowledging the same text a second time has nothing to
    // match.
    QVERIFY(!p.acknowledgeLastFileError(shown));
    const QFileInfo info(answerPath());
    // The fingerprint is the SHA-256 of absolute path, size, modification time in milliseconds and
    // content, joined by zero bytes. Saved fingerprints depend on this exact order; changing it
    // would bring acknowledged messages back.
    const QByteArray expected = QCryptographicHash::hash(info.absoluteFilePath().toUtf8() + '\0' +
                                                             QByteArray::number(info.size()) + '\0' +
                                                             QByteArray::number(info.lastModified().toMSecsSinceEpoch()) +
                                                             '\0' + QByteArray("A12.txt;ERR;Eroare"),
                                                         QCryptographicHash::Sha256)
                                    .toHex();
    QCOMPARE(p.acknowledgedFileResponseFingerprint(), QString::fromLatin1(expected));

    // A restored printer with the saved fingerprint keeps the message hidden.
    Printer restored;
    setUp(restored);
    restored.setAcknowledgedFileResponseFingerprint(p.acknowledgedFileResponseFingerprint());
    restored.refreshLastFileError();
    QCOMPARE(restored.lastFileError(), QString());

    // The same text written again is a new answer: a later modification time.
    QFile file(answerPath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Moves the modification time five seconds ahead instead of writing again, because a quick
    // rewrite could fall in the same millisecond and give the same fingerprint.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    p.refreshLastFileError();
    QCOMPARE(p.lastFileError(), shown);

    // A success answer replaces the error.
    writeAnswer("OK;1;2;3");
    p.refreshLastFileError();
    QCOMPARE(p.lastFileError(), QString());
}

void LastFileErrorTest::staleAcknowledgementIsRefused()
{
    Printer p;
    setUp(p);
    writeAnswer("A1.txt;ERR;Prima");
    p.refreshLastFileError();
    const QString seen = p.lastFileError();
    writeAnswer("A2.txt;ERR;A doua");
    // The file changed after the message was read, and no refresh is called in between. The
    // acknowledgement must compare with the file as it is now, so the user cannot dismiss an error
    // never shown.
    QVERIFY(!p.acknowledgeLastFileError(seen));
    QCOMPARE(p.acknowledgedFileResponseFingerprint(), QString());
    // The refused call leaves the newer error showing.
    QCOMPARE(p.lastFileError(), QStringLiteral("Ultimul fișier A2.txt a eșuat: A doua."));
}

QTEST_GUILESS_MAIN(LastFileErrorTest)
#include "tst_lastfileerror.moc"

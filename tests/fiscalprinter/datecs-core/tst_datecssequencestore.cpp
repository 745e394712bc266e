/*
 * Checks the store that hands out Datecs sequence numbers from a small text file per printer: how
 * a printer name becomes a file name, how the next number follows from the stored one, and how
 * failures and competing processes are handled. Numbers run from 32 to 124 and then start again at
 * 32. The cases about several processes start this same executable with a special first argument,
 * which main answers with a child mode instead of the tests; parent and child talk over standard
 * input and output. Test mode must be on before the store's folder is first asked for.
 */
#include "datecssequencestore.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <cstdio>
#include <cstring>

using namespace QOrvaneFiscalPrinter;

namespace {

// The marker for a file that cannot be opened keeps it apart from an empty file, which reads as an
// empty array.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QFile closes when it goes out of scope, so the bytes are on file before the caller reserves from
// it. The folder must already exist, as opening a file does not create one.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Child mode: takes the sequence lock and keeps it until a line arrives on standard input.
int holdLock(const QString& path)
{
    QLockFile lock(path + QStringLiteral(".lock"));
    // Exit code 2 tells the parent that the lock was not obtained within five seconds; nothing is
    // printed then.
    if (!lock.tryLock(5000))
        return 2;
    std::printf("locked\n");
    // Standard output is buffered when it is a pipe, so without the flush the parent would wait
    // for a line that stays in this process.
    std::fflush(stdout);
    char line[16];
    // Blocks until a line or the end of input. Either way the function returns, and the QLockFile
    // destructor releases the lock.
    if (!std::fgets(line, sizeof line, stdin)) {
        // Parent went away: release and leave.
    }
    return 0;
}

// Child mode: reserves `count` numbers and prints each; a refused reservation (lock busy for the
// whole wait) is retried, as only the uniqueness of the numbers handed out is under test.
int reserveMany(const QString& path, int count)
{
    for (int i = 0; i < count; ++i) {
        int seq = 0;
        int got = -1;
        // A negative result means no number was given out. After 50 refusals for the same number
        // the child gives up with exit code 3, which the parent's exit code check reports.
        for (int attempt = 0; attempt < 50 && got < 0; ++attempt)
            got = DatecsSequenceStore::reserveNext(path, seq);
        if (got < 0)
            return 3;
        std::printf("%d\n", got);
        std::fflush(stdout);
        // The pause of half a millisecond outside the lock lets the other process get its turn, so
        // that the two really interleave.
        QThread::usleep(500);
    }
    return 0;
}

} // namespace

class TestDatecsSequenceStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Files made through here live in the temporary folder, which is removed along with the test
    // object. Paths from filePathFor lie in the store's own folder instead.
    QString seqPath(const QString& name) const { return m_dir.filePath(name + QStringLiteral(".seq")); }

private slots:
    // Qt Test calls this before the other cases. Test mode redirects the standard data location,
    // so the cases that use the store's real folder do not touch the sequence files of the user
    // running them.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void plainNamesKeepTheirFile_data()
    {
        QTest::addColumn<QString>("printerName");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("underscores") << "Casa_1_Bar" << "Casa_1_Bar.seq";
        QTest::newRow("dot and hyphen") << "fp-700.a" << "fp-700.a.seq";
        QTest::newRow("letters and digits") << "P1" << "P1.seq";
        QTest::newRow("the word printer") << "printer" << "printer.seq";
    }

    void plainNamesKeepTheirFile()
    {
        QFETCH(QString, printerName);
        QFETCH(QString, fileName);
        QCOMPARE(DatecsSequenceStore::fileNameFor(printerName), fileName);
    }

    // The expected base is the name without surrounding blanks, with each run of characters other
    // than letters, digits, '_', '.' and '-' turned into one '_', and "printer" if nothing is
    // left. So " / " becomes a single '_', and 'ă' becomes one too.
    void otherNamesGetAFileOfTheirOwn_data()
    {
        QTest::addColumn<QString>("printerName");
        QTest::addColumn<QString>("sharedBase");
        // The second column is the file such names shared before: "Casa 1 / Bar" and "Casa_1_Bar" counted on one.
        QTest::newRow("words and slash") << "Casa 1 / Bar" << "Casa_1_Bar";
        QTest::newRow("a blank") << "Casa 1" << "Casa_1";
        QTest::newRow("two blanks") << "Casa  1" << "Casa_1";
        QTest::newRow("surrounding blanks") << "  P1\t" << "P1";
        QTest::newRow("only spaces") << "   " << "printer";
        QTest::newRow("empty") << "" << "printer";
        QTest::newRow("romanian letters") << "Bucătărie" << "Buc_t_rie";
        QTest::newRow("parent reference") << "../x" << ".._x";
        QTest::newRow("root") << "/" << "_";
        QTest::newRow("deep escape") << "../../etc/passwd" << ".._.._etc_passwd";
        QTest::newRow("backslash") << "..\\..\\x" << ".._.._x";
    }

    void otherNamesGetAFileOfTheirOwn()
    {
        QFETCH(QString, printerName);
        QFETCH(QString, sharedBase);
        const QString fileName = DatecsSequenceStore::fileNameFor(printerName);
        // The name must come out the same on each call, or a printer would lose its count.
        QCOMPARE(DatecsSequenceStore::fileNameFor(printerName), fileName);
        // The base is escaped because names such as ".._x" contain dots, which would otherwise
        // match any character. For "Casa 1" the pattern asks for Casa_1~, 16 lowercase hex digits
        // and .seq.
        const QRegularExpression keyed(QStringLiteral("^%1~[0-9a-f]{16}\\.seq$").arg(QRegularExpression::escape(sharedBase)));
        QVERIFY2(keyed.match(fileName).hasMatch(), qPrintable(fileName));
    }

    void noTwoNamesShareAFile()
    {
        // "Casa 1" and "Casa 1 " share the base Casa_1, so the hex digits must depend on the name
        // before trimming. Equal file names would merge in the set and make it smaller than the
        // list.
        const QStringList names{"Casa 1 / Bar", "Casa_1_Bar", "Casa 1", "Casa_1", "Casa  1", "Casa 1 ", "casa 1", "  P1\t",
                                "P1", "   ", "", "printer", "Bucătărie", "Buc_t_rie", "Bucătărie ", "../x", ".._x"};
        QSet<QString> files;
        for (const QString& name : names)
            files.insert(DatecsSequenceStore::fileNameFor(name));
        QCOMPARE(files.size(), names.size());
    }

    void ownFileContinuesTheNumberingOfTheSharedOne()
    {
        // An older start numbered "Casa 1" and "Casa_1" in one file; each now counts on from it apart.
        const QString shared = QDir(DatecsSequenceStore::directory()).filePath(QStringLiteral("Casa_1.seq"));
        QVERIFY(QDir().mkpath(DatecsSequenceStore::directory()));
        writeFile(shared, "57");
        const QString own = DatecsSequenceStore::filePathFor(QStringLiteral("Casa 1"));
        QVERIFY(own != shared);
        int seq = 0;
        // The printer's own file had no number yet, so it goes on from the shared 57. The shared
        // file must stay at 57, since the printer named Casa_1 still counts there.
        QCOMPARE(DatecsSequenceStore::reserveNext(own, seq), 58);
        QCOMPARE(readFile(shared), QByteArray("57"));
        QCOMPARE(readFile(own), QByteArray("58"));
        // The printer whose name is the file's keeps it where it is.
        QCOMPARE(DatecsSequenceStore::filePathFor(QStringLiteral("Casa_1")), shared);
        QCOMPARE(DatecsSequenceStore::reserveNext(shared, seq), 58);
        // Alternating between the two files shows that neither moves the other: each goes from 58
        // to 59 by itself.
        QCOMPARE(DatecsSequenceStore::reserveNext(own, seq), 59);
        QCOMPARE(DatecsSequenceStore::reserveNext(shared, seq), 59);
        // These files are in the store's folder, which outlives the run. A leftover own file
        // holding 59 would make the next run get 60 where it expects 58.
        QFile::remove(shared);
        QFile::remove(own);
    }

    void pathNeverLeavesItsFolder_data()
    {
        QTest::addColumn<QString>("printerName");
        QTest::newRow("../x") << "../x";
        QTest::newRow("/") << "/";
        // "." and ".." consist only of characters a plain name keeps, yet they must still end up
        // as files inside the folder.
        QTest::newRow("..") << "..";
        QTest::newRow(".") << ".";
        QTest::newRow("absolute") << "/tmp/evil";
        QTest::newRow("deep") << "../../../../root/.ssh/authorized_keys";
    }

    void pathNeverLeavesItsFolder()
    {
        QFETCH(QString, printerName);
        const QString dir = DatecsSequenceStore::directory();
        QVERIFY(dir.endsWith(QLatin1String("/Orvane/FiscalPrinter/DatecsSequence")));
        QVERIFY(dir.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        const QString path = DatecsSequenceStore::filePathFor(printerName);
        QVERIFY(QFileInfo(dir).isDir());
        const QFileInfo info(path);
        QCOMPARE(info.absolutePath(), QFileInfo(dir).absoluteFilePath());
        // An unchanged path after cleanPath has no "." or ".." segment left in it.
        QCOMPARE(QDir::cleanPath(path), path);
        QVERIFY(!info.fileName().contains(QLatin1Char('/')));

        int seq = 0;
        // Only the sign is checked, because the file may already hold a number from an earlier
        // run.
        QVERIFY(DatecsSequenceStore::reserveNext(path, seq) > 0);
        QVERIFY(QFileInfo(path).isFile());
        // Canonical paths resolve symbolic links but need an existing file, so this comparison has
        // to follow the reservation.
        QCOMPARE(QFileInfo(path).canonicalPath(), QFileInfo(dir).canonicalFilePath());
    }

    // A whole number from 32 to 124 leads to its successor, with 124 going to 32. Anything else is
    // treated like a missing file and gives 33, so 31 and 125 are not clamped and "57x" is not
    // read as 57.
    void nextAfterStored_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("next");
        QTest::newRow("124 wraps to 32") << QByteArray("124") << 32;
        QTest::newRow("32") << QByteArray("32") << 33;
        QTest::newRow("100") << QByteArray("100") << 101;
        QTest::newRow("surrounding white space") << QByteArray(" 57\n") << 58;
        QTest::newRow("125") << QByteArray("125") << 33;
        QTest::newRow("0") << QByteArray("0") << 33;
        QTest::newRow("-5") << QByteArray("-5") << 33;
        QTest::newRow("31") << QByteArray("31") << 33;
        QTest::newRow("letters") << QByteArray("abc") << 33;
        QTest::newRow("digits then letters") << QByteArray("57x") << 33;
        QTest::newRow("empty") << QByteArray() << 33;
        QTest::newRow("beyond int") << QByteArray("99999999999") << 33;
        // The explicit length keeps the zero byte, which would otherwise end the array after one
        // byte.
        QTest::newRow("binary") << QByteArray("\xFF\x00\x35", 3) << 33;
    }

    void nextAfterStored()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, next);
        const QString path = seqPath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        writeFile(path, stored);
        // -7 can never be a sequence number, so the later comparison proves that the argument was
        // written.
        int seq = -7;
        QCOMPARE(DatecsSequenceStore::reserveNext(path, seq), next);
        QCOMPARE(seq, next);
        QCOMPARE(readFile(path), QByteArray::number(next));
    }

    void missingFileStartsAt33AndCountsOnThroughTheWrap()
    {
        const QString path = seqPath(QStringLiteral("fresh"));
        QVERIFY(!QFile::exists(path));
        int seq = 0;
        QCOMPARE(DatecsSequenceStore::reserveNext(path, seq), 33);
        QCOMPARE(readFile(path), QByteArray("33"));
        int expected = 33;
        // The range 32 to 124 has 93 numbers, so 93 more reservations go once round: 91 steps
        // reach 124, the next gives 32 and the last is back at 33.
        for (int i = 0; i < 93; ++i) {
            expected = expected == 124 ? 32 : expected + 1;
            QCOMPARE(DatecsSequenceStore::reserveNext(path, seq), expected);
        }
        QCOMPARE(expected, 33);
        QCOMPARE(readFile(path), QByteArray("33"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    }

    void failedSaveReturnsMinusOneAndKeepsTheFile()
    {
        // A folder where the file should be: it cannot be read nor replaced.
        const QString path = seqPath(QStringLiteral("blocked"));
        QVERIFY(QDir().mkpath(path));
        int seq = 0;
        // Besides silencing the warning, this makes the test fail if it does not appear, which
        // shows that the save failed and not the lock.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Datecs sequence file could not be updated atomically"));
        QCOMPARE(DatecsSequenceStore::reserveNext(path, seq), -1);
        // The argument holds the candidate 33 even though the call failed, so a caller must go by
        // the returned value and not by this one.
        QCOMPARE(seq, 33);
        QVERIFY(QFileInfo(path).isDir());
    }

    void lockHeldByAnotherProcessIsRespected()
    {
        const QString path = seqPath(QStringLiteral("locked"));
        writeFile(path, "57");

        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), path});
        QVERIFY(holder.waitForStarted());
        // Reserving before the child reports its lock would be a race. The wait is longer than the
        // five seconds the child allows itself to get the lock.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

        int seq = 0;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Datecs sequence lock could not be acquired"));
        QCOMPARE(DatecsSequenceStore::reserveNext(path, seq), -1);
        QCOMPARE(readFile(path), QByteArray("57"));

        holder.write("release\n");
        holder.closeWriteChannel();
        // The child releases the lock on its way out, so the next reservation has to wait for its
        // end. It then gets 58, so the refused one used up no number.
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), 0);

        QCOMPARE(DatecsSequenceStore::reserveNext(path, seq), 58);
        QCOMPARE(readFile(path), QByteArray("58"));
    }

    void twoProcessesNeverShareANumber()
    {
        const QString path = seqPath(QStringLiteral("shared"));
        // Both children together take 80 numbers, 33 to 112. The checks below rely on no wrap,
        // which allows at most 46 per process, as 33 + 92 - 1 = 124.
        constexpr int perProcess = 40;
        QProcess a;
        QProcess b;
        const QStringList args{QStringLiteral("--reserve"), path, QString::number(perProcess)};
        a.start(QCoreApplication::applicationFilePath(), args);
        b.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);

        QList<int> all;
        for (QProcess* p : {&a, &b}) {
            const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
            int count = 0;
            int previous = 0;
            for (const QByteArray& line : lines) {
                // The output ends with a line break, so the split leaves an empty last piece.
                if (line.trimmed().isEmpty())
                    continue;
                const int n = line.trimmed().toInt();
                // Within one process the numbers only rise (no wrap in 80 reservations from 33).
                QVERIFY(n > previous);
                previous = n;
                all.append(n);
                ++count;
            }
            QCOMPARE(count, perProcess);
        }
        std::sort(all.begin(), all.end());
        QList<int> expected;
        for (int n = 33; n < 33 + 2 * perProcess; ++n)
            expected.append(n);
        // Equality with the full run shows two things at once: no number was given out twice and
        // none was skipped.
        QCOMPARE(all, expected);
        QCOMPARE(readFile(path), QByteArray::number(32 + 2 * perProcess));
    }
};

int main(int argc, char** argv)
{
    // The child modes must be handled before qExec, which would reject these arguments as unknown
    // test options.
    if (argc > 2 && std::strcmp(argv[1], "--hold-lock") == 0)
        return holdLock(QString::fromLocal8Bit(argv[2]));
    if (argc > 3 && std::strcmp(argv[1], "--reserve") == 0)
        return reserveMany(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    TestDatecsSequenceStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datecssequencestore.moc"

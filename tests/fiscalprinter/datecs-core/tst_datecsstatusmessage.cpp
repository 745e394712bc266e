/*
 * Checks how Datecs status bytes are turned into messages and flags, using a table that links a
 * byte and a bit to a text and marks it as error, warning or neither. GetError walks that table
 * and appends the texts of the set bits to the caller's lists, while the receipt, cover and paper
 * queries return plain values. The table is static and filled on first use, so whichever case runs
 * first in a process fills it for the rest. Its concurrent first use can therefore only be tested
 * in fresh processes, which main provides by running this executable in a child mode.
 */
#include "datecsstatusmessage.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

using namespace QOrvaneFiscalPrinter;

namespace {

// Takes ints so that values above 0x7F can be written in the braces without a cast at every use.
QByteArray status(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b;
}

// Child-process mode: several threads decode a status block at the same moment, each being the
// table's first use in this process. Prints the row count and whether every thread saw the full
// table.
int firstUseRace()
{
    constexpr int threads = 8;
    std::latch start(threads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            // No thread passes this point until all eight have arrived, so their first calls fall
            // as close together as possible.
            start.arrive_and_wait();
            QList<QString> errors;
            QList<QString> warnings;
            // 0xFF in byte 0 gives seven errors, as its bit 7 has no error row, and 0x21 in byte 4
            // gives two more, which makes nine. 0x02 in byte 2 is the single warning.
            const bool found = DatecsStatusMessage::GetError(status({0xFF, 0, 0x02, 0, 0x21, 0}), errors, warnings);
            if (!found || errors.size() != 9 || warnings != QList<QString>{QStringLiteral("Rola este pe terminate.")})
                ++wrong;
        });
    }
    // The threads use the latch, the counter and the status helper's results by reference to this
    // frame, so they must end before the function returns. Joining also makes the row count below
    // a read without competing writers.
    for (auto& t : pool)
        t.join();
    std::printf("rows=%d wrong=%d\n", int(DatecsStatusMessage::msgList.size()), wrong.load());
    // The verdict is in the printed line, not in the exit code; the parent compares that line as a
    // whole.
    return 0;
}

} // namespace

class TestDatecsStatusMessage : public QObject
{
    Q_OBJECT

private slots:
    void tableRowsInOrder()
    {
        // A single kind per row means that no row may be both error and warning.
        struct Expected { int byte; int bit; const char* message; char kind; };
        // e error, w warning, n neither
        static const Expected rows[] = {
            {0, 0, "Eroare de sintaxă comandă.", 'e'}, {0, 1, "Comandă necunoscută.", 'e'},
            {0, 2, "Ceasul trebuie setat.", 'e'}, {0, 3, "Lipsă afișaj client(SW2_OFF).", 'e'},
            {0, 4, "Eroare la mecanismul de printare.", 'e'}, {0, 5, "Eroare generală", 'e'},
            {0, 6, "Capacul imprimantei este deschis", 'e'}, {0, 7, "", 'n'},
            {1, 0, "Eroare de sintaxă comanda (Overflow).", 'e'},
            {1, 1, "Comanda nu se poate executa in starea actuală.", 'e'},
            {1, 2, "Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z.", 'e'},
            {1, 3, "", 'n'}, {1, 4, "", 'n'}, {1, 5, "", 'n'}, {1, 6, "", 'n'}, {1, 7, "", 'n'},
            {2, 0, "S-a terminat rola.", 'e'}, {2, 1, "Rola este pe terminate.", 'w'},
            {2, 2, "Jurnalul electronic este plin", 'e'}, {2, 3, "Bon fiscal deschis.", 'w'},
            {2, 4, "Jurnalul electronic este aproape plin.", 'w'}, {2, 5, "Bon nefiscal deschis.", 'w'},
            {2, 6, "", 'n'}, {2, 7, "", 'n'},
            {3, 0, "", 'n'}, {3, 1, "", 'n'}, {3, 2, "", 'n'}, {3, 3, "", 'n'},
            {3, 4, "", 'n'}, {3, 5, "", 'n'}, {3, 6, "", 'n'}, {3, 7, "", 'n'},
            {4, 5, "Eroare memorie fiscală.", 'e'}, {4, 0, "Eroare la scrierea în memoria fiscală.", 'e'},
            {4, 1, "CUI nesetat", 'n'}, {4, 2, "Lipsă memorie fiscală", 'n'},
            {4, 3, "Sunt mai putin de 60 de inregistrări libere in memoria fiscală.", 'w'},
            {4, 4, "Memorie fiscală plina.", 'e'}, {4, 6, "Memorie fiscală lipsă sau defectă", 'e'},
            {4, 7, "", 'n'},
            {5, 0, "", 'n'}, {5, 1, "Memoria fiscala a fost formatata", 'n'}, {5, 2, "", 'n'},
            {5, 3, "Imprimanta nu este fiscalizată", 'n'},
            {5, 4, "Cotele de tva au fost scrise cel putin o data.", 'n'},
            {5, 5, "", 'n'}, {5, 6, "", 'n'}, {5, 7, "", 'n'},
        };
        // The table may still be empty if this is the first case to use it, so it is filled before
        // being read.
        DatecsStatusMessage::getMessage();
        const auto& table = DatecsStatusMessage::msgList;
        // This must come before the loop: a table longer than the expected rows would make the
        // loop read past their end.
        QCOMPARE(table.size(), qsizetype(std::size(rows)));
        for (int i = 0; i < table.size(); ++i) {
            const QByteArray where = "row " + QByteArray::number(i + 1);
            QVERIFY2(table[i].byte == rows[i].byte, where);
            QVERIFY2(table[i].bit == rows[i].bit, where);
            QVERIFY2(table[i].message == QString::fromUtf8(rows[i].message), where);
            QVERIFY2(table[i].isError == (rows[i].kind == 'e'), where);
            QVERIFY2(table[i].isWarning == (rows[i].kind == 'w'), where);
        }
        // A second call must not append the rows again, which would make 96.
        DatecsStatusMessage::getMessage();
        QCOMPARE(table.size(), 48);
    }

    // The found column is true only if at least one error was reported; warnings alone leave it
    // false.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<bool>("found");

        QTest::newRow("six zero bytes") << QByteArray(6, '\0') << QStringList() << QStringList() << false;
        QTest::newRow("bytes 6 and 7 have no rows") << status({0, 0, 0, 0, 0, 0, 0xFF, 0xFF}) << QStringList()
                                                    << QStringList() << false;
        QTest::newRow("paper low is a warning") << status({0, 0, 0x02, 0, 0, 0}) << QStringList()
                                                << QStringList{"Rola este pe terminate."} << false;
        QTest::newRow("byte 0 all set")
            << status({0xFF, 0, 0, 0, 0, 0})
            << QStringList{"Eroare de sintaxă comandă.", "Comandă necunoscută.", "Ceasul trebuie setat.",
                           "Lipsă afișaj client(SW2_OFF).", "Eroare la mecanismul de printare.", "Eroare generală",
                           "Capacul imprimantei este deschis"}
            << QStringList() << true;
        // 0x21 sets bits 0 and 5, and the texts come out in table order, bit 5 first, not by
        // rising bit number.
        QTest::newRow("byte 4 bit 5 before bit 0")
            << status({0, 0, 0, 0, 0x21, 0})
            << QStringList{"Eroare memorie fiscală.", "Eroare la scrierea în memoria fiscală."} << QStringList()
            << true;
        // 0x28 is bits 3 and 5. Both warnings are listed here, unlike in receiptState, which must
        // settle on one.
        QTest::newRow("both receipt bits") << status({0, 0, 0x28, 0, 0, 0}) << QStringList()
                                           << QStringList{"Bon fiscal deschis.", "Bon nefiscal deschis."} << false;
        // 0x06 in byte 4 and 0x1A in byte 5 hit exactly the five rows that have a text but no
        // kind, so they must reach neither list.
        QTest::newRow("neither rows stay silent") << status({0, 0, 0, 0xFF, 0x06, 0x1A}) << QStringList()
                                                  << QStringList() << false;
        QTest::newRow("paper out") << status({0, 0, 0x01, 0, 0, 0, 0, 0}) << QStringList{"S-a terminat rola."}
                                   << QStringList() << true;
        // 0x15 in byte 2 is bits 0, 2 and 4: two errors and a warning. 0x58 in byte 4 is bits 3, 4
        // and 6: a warning and two errors. Each list keeps table order on its own.
        QTest::newRow("errors and warnings across bytes")
            << status({0x40, 0x04, 0x15, 0, 0x58, 0})
            << QStringList{"Capacul imprimantei este deschis",
                           "Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z.", "S-a terminat rola.",
                           "Jurnalul electronic este plin", "Memorie fiscală plina.", "Memorie fiscală lipsă sau defectă"}
            << QStringList{"Jurnalul electronic este aproape plin.",
                           "Sunt mai putin de 60 de inregistrări libere in memoria fiscală."}
            << true;
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, warnings);
        QFETCH(bool, found);
        QList<QString> gotErrors;
        QList<QString> gotWarnings;
        QCOMPARE(DatecsStatusMessage::GetError(bytes, gotErrors, gotWarnings), found);
        QCOMPARE(gotErrors, errors);
        QCOMPARE(gotWarnings, warnings);
    }

    // Fewer than six bytes are not decoded at all. The row with five bytes of 0xFF would otherwise
    // yield many messages instead of the single one about the malformed reply.
    void shortBlockIsOneMalformedError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("five, all set") << QByteArray(5, '\xFF');
        QTest::newRow("three") << status({0, 0, 0x02});
    }

    void shortBlockIsOneMalformedError()
    {
        QFETCH(QByteArray, bytes);
        QList<QString> errors;
        // The entry already present shows that a short block leaves the warnings as they were.
        QList<QString> warnings{QStringLiteral("earlier")};
        QVERIFY(DatecsStatusMessage::GetError(bytes, errors, warnings));
        QCOMPARE(errors,
                 QList<QString>{"Raspuns Datecs malformat: sunt necesari cel putin 6 bytes de status."});
        QCOMPARE(warnings, QList<QString>{"earlier"});
    }

    // GetError does not clear the lists, so a caller that reuses them between replies keeps the
    // old messages. 0x02 in byte 0 is bit 1, and 0x08 in byte 2 is bit 3.
    void listsAreOnlyAppended()
    {
        QList<QString> errors{QStringLiteral("first")};
        QList<QString> warnings{QStringLiteral("w0")};
        QVERIFY(DatecsStatusMessage::GetError(status({0x02, 0, 0x08, 0, 0, 0}), errors, warnings));
        // The extra parentheses are needed because braces do not shield a comma from the
        // preprocessor, which would split the list into two macro arguments.
        QCOMPARE(errors, (QList<QString>{"first", "Comandă necunoscută."}));
        QCOMPARE(warnings, (QList<QString>{"w0", "Bon fiscal deschis."}));
    }

    // The receipt state is 1 with neither receipt bit set, 2 for a fiscal receipt, 3 for a
    // non-fiscal one and 0 if the block is too short to tell.
    void statusFlags_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("receiptState");
        QTest::addColumn<bool>("coverOpen");
        QTest::addColumn<bool>("paperOut");

        QTest::newRow("nothing open") << QByteArray(6, '\0') << 1 << false << false;
        QTest::newRow("fiscal open") << status({0, 0, 0x08, 0, 0, 0}) << 2 << false << false;
        QTest::newRow("non-fiscal open") << status({0, 0, 0x20, 0, 0, 0}) << 3 << false << false;
        QTest::newRow("both bits: fiscal wins") << status({0, 0, 0x28, 0, 0, 0}) << 2 << false << false;
        QTest::newRow("cover open") << status({0x40, 0, 0, 0, 0, 0}) << 1 << true << false;
        // 0xBF is every bit except bit 6, the one that stands for the cover.
        QTest::newRow("other byte 0 bits are not the cover") << status({0xBF, 0, 0, 0, 0, 0}) << 1 << false << false;
        QTest::newRow("paper out, receipt open") << status({0, 0, 0x09, 0, 0, 0, 0, 0}) << 2 << false << true;
        QTest::newRow("paper low is not out") << status({0, 0xFF, 0x02, 0, 0, 0}) << 1 << false << false;
        // These queries look no further than byte 2, so three bytes are enough, where GetError
        // asks for six. 0x21 sets bit 0, paper out, and bit 5, non-fiscal receipt.
        QTest::newRow("three bytes are enough") << status({0x40, 0, 0x21}) << 3 << true << true;
        // The cover bit is set here and still reads as false, so false from a short block does not
        // mean that the cover is closed.
        QTest::newRow("two bytes report nothing") << status({0x40, 0}) << 0 << false << false;
    }

    void statusFlags()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, receiptState);
        QFETCH(bool, coverOpen);
        QFETCH(bool, paperOut);
        QCOMPARE(DatecsStatusMessage::receiptState(bytes), receiptState);
        QCOMPARE(DatecsStatusMessage::isCoverOpen(bytes), coverOpen);
        QCOMPARE(DatecsStatusMessage::isPaperOut(bytes), paperOut);
    }

    // Bits count from the lowest, so 0x10 is bit 4. A bit number outside 0 to 7 gives false even
    // when the whole byte is set.
    void statusBitOutsideByteIsClear()
    {
        const char all = char(0xFF);
        for (int bit = 0; bit < 8; ++bit)
            QVERIFY(DatecsStatusMessage::getStatusBit(&all, bit));
        QVERIFY(!DatecsStatusMessage::getStatusBit(&all, 8));
        QVERIFY(!DatecsStatusMessage::getStatusBit(&all, -1));
        const char one = 0x10;
        QVERIFY(DatecsStatusMessage::getStatusBit(&one, 4));
        QVERIFY(!DatecsStatusMessage::getStatusBit(&one, 3));
    }

    // A race may go well by chance, so the attempt is made ten times.
    void tableBuiltOnceUnderConcurrentFirstUse()
    {
        // Each child process starts with an empty table, so every run is a fresh first use.
        for (int run = 0; run < 10; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-use-race")});
            QVERIFY(child.waitForFinished(30000));
            // A child that crashed is told apart here from one that ended normally with a wrong
            // result.
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            // A table built twice would show more than 48 rows, and a thread that saw it half
            // filled would raise the wrong count.
            QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("rows=48 wrong=0"));
        }
    }
};

int main(int argc, char** argv)
{
    // Has to come before any test runs in this process, since an earlier decode would have filled
    // the table and left nothing to race for.
    if (argc > 1 && std::strcmp(argv[1], "--first-use-race") == 0)
        return firstUseRace();
    // applicationFilePath, which the race test uses to start the child, needs this object to
    // exist.
    QCoreApplication app(argc, argv);
    TestDatecsStatusMessage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datecsstatusmessage.moc"

/*
 * Pins down the table of device error codes and the lookup that turns a code into a message. The
 * table is checked as a whole, through its runs of consecutive codes, its repeated texts and the
 * characters used, and by sample through the two data-driven tests. Those pass the table and a
 * code to the lookup, one with codes that are present and one with codes that are absent. Every
 * test takes its own table, so none depends on another having run first.
 */
#include "datecsdeviceerrors.h"

#include <QtTest>

#include <climits>

using namespace QOrvaneFiscalPrinter;

class TestDatecsDeviceErrors : public QObject
{
    Q_OBJECT

private slots:
    // Comparing ranges instead of 545 separate keys keeps the expected value readable, yet a code
    // that is added, lost or mistyped still changes a run and fails the test.
    void codesFormTheKnownRuns()
    {
        const QHash<int, QString> table = DatecsDeviceErrors::table();
        QCOMPARE(table.size(), 545);

        // Rebuild the runs of consecutive codes from the keys and compare them as text.
        QList<int> codes = table.keys();
        // A QHash has no useful key order. Sorting from high to low puts -1 first and makes the
        // next code of a run exactly one less than the code before it.
        std::sort(codes.begin(), codes.end(), std::greater<int>());
        QStringList runs;
        for (qsizetype i = 0; i < codes.size();) {
            qsizetype j = i;
            // Moves j to the last code of the run that starts at i. From -23000 it stops at
            // -23007, giving "-23000..-23007". For -10500 it does not move, because -10501 is
            // absent, and the code is written alone.
            while (j + 1 < codes.size() && codes[j + 1] == codes[j] - 1)
                ++j;
            runs << (i == j ? QString::number(codes[i]) : QStringLiteral("%1..%2").arg(codes[i]).arg(codes[j]));
            i = j + 1;
        }
        const QString expected = QStringLiteral(
            "-1..-23 -10500 -10502..-10530 -23000..-23007 -33000..-33043 -100001..-100007 -100100..-100116 "
            "-100400..-100407 -100414 -100500..-100509 -101000..-101001 -101003..-101015 -101500 -102000..-102010 "
            "-103000..-103008 -104000..-104010 -105000..-105012 -106000..-106004 -107001..-107007 -109981..-109985 "
            "-110000..-110006 -110010..-110014 -110021..-110025 -110100..-110111 -110200..-110224 -110300..-110301 "
            "-110400..-110402 -110500..-110511 -110601 -110700..-110706 -110800..-110815 -110854..-110855 "
            "-111000..-111036 -111040..-111076 -111080..-111086 -111089..-111090 -111500..-111512 -111514..-111516 "
            "-111518..-111527 -111531..-111552 -111554..-111561 -111700..-111702 -111800..-111810 -112000..-112008 "
            "-112100..-112116 -112199..-112200 -112202..-112216 -112299 -112900 -112999..-113001 -114000 "
            "-114998..-115002 -116000 -117999..-118007 -170000..-170005");
        QCOMPARE(runs.size(), 55);
        QCOMPARE(runs.join(QLatin1Char(' ')), expected);
    }

    // QtTest calls this before quotedTexts and runs that test once for each row.
    void quotedTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << -1 << "Eroare generala.";
        QTest::newRow("paper out") << -100403 << "Lipsa hartie";
        QTest::newRow("cover open") << -100404 << "Capac deschis";
        QTest::newRow("zero total")
            << -111065 << "Fiscal printer: Suma bonului este 0. Executati operatiunea de anulare 'void'";
        QTest::newRow("void done") << -111066 << "Fiscal printer: Operatiunea 'void' este executata. Inchideti bonul";
        QTest::newRow("paper out at printer") << -111548 << "Lipsa hartie la imprimanta";
        QTest::newRow("printer paper out") << -112006 << "Lipsa hartie";
        QTest::newRow("printer cover open") << -112007 << "Capac deschis";
        QTest::newRow("last") << -170005 << "Eroare la dezarhivare fisier";
    }

    void quotedTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(DatecsDeviceErrors::message(DatecsDeviceErrors::table(), code), text);
    }

    // Turns the table round, from text to codes, and keeps the texts that belong to more than one
    // code. A wrong text copied from another row shows up here as an unexpected pair.
    void sharedTexts()
    {
        const QHash<int, QString> table = DatecsDeviceErrors::table();
        QHash<QString, QList<int>> byText;
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            byText[it.value()].append(it.key());
        QMap<QString, QList<int>> shared;
        for (auto it = byText.cbegin(); it != byText.cend(); ++it) {
            if (it.value().size() > 1) {
                QList<int> codes = it.value();
                // The codes were collected in hash order, which can differ between runs, so they
                // are sorted before being compared with the fixed lists.
                std::sort(codes.begin(), codes.end(), std::greater<int>());
                shared.insert(it.key(), codes);
            }
        }
        const QMap<QString, QList<int>> expected{
            {"Parametru incorect", {-9, -118002}},     {"Eroare memorie flash", {-12, -100502}},
            {"Comanda incorecta", {-17, -21}},         {"Lipsa hartie", {-100403, -112006}},
            {"Capac deschis", {-100404, -112007}},     {"Operatiune interzisa", {-104003, -118007}},
            {"Eroare comunicatie", {-110100, -115001}}, {"Timeout", {-111509, -115002}},
            {"Format cheie invalid", {-111522, -111533}},
        };
        QCOMPARE(shared, expected);
    }

    void textsArePlainSingleLines()
    {
        const QHash<int, QString> table = DatecsDeviceErrors::table();
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            // The code serves as the failure message, since the loop alone would not tell which
            // entry broke the rule.
            const QByteArray where = QByteArray::number(it.key());
            QVERIFY2(!it.value().trimmed().isEmpty(), where);
            QVERIFY2(!it.value().contains(QLatin1Char('\n')), where);
            // Only printable ASCII passes, 0x20 to 0x7E, so a Romanian letter with a diacritic
            // fails.
            for (const QChar c : it.value())
                QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7F, where);
            // The program looks for these words to recognise paper out.
            if (it.value().contains(QLatin1String("Lipsa hartie")))
                QVERIFY2(it.key() == -100403 || it.key() == -111548 || it.key() == -112006, where);
        }
        // A code that is absent yields an empty string, which has neither ending, so the checks
        // below also fail on a missing entry.
        const auto paramBlock = [&](int code) { return table.value(code); };
        QVERIFY(paramBlock(-10500).endsWith(QLatin1String("[INPUT]")));
        for (int code = -10502; code >= -10530; --code)
            QVERIFY(paramBlock(code).endsWith(QLatin1String("[INPUT]")) || paramBlock(code).endsWith(QLatin1String("[OUTPUT]")));
    }

    // Codes outside the table still give a text that contains the number. The rows take a gap
    // inside a block, the ends of blocks, a positive value and INT_MIN, whose negation does not
    // fit in an int.
    void unknownCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("gap after -10500") << -10501 << "Cod eroare necunoscut: -10501";
        QTest::newRow("below -100407") << -100408 << "Cod eroare necunoscut: -100408";
        QTest::newRow("positive") << 7 << "Cod eroare necunoscut: 7";
        QTest::newRow("below the last row") << -170006 << "Cod eroare necunoscut: -170006";
        QTest::newRow("int min") << INT_MIN << "Cod eroare necunoscut: -2147483648";
    }

    void unknownCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(DatecsDeviceErrors::message(DatecsDeviceErrors::table(), code), text);
    }
};

QTEST_GUILESS_MAIN(TestDatecsDeviceErrors)
#include "tst_datecsdeviceerrors.moc"

/*
 * Checks the lookup code that turns raw device answers into cashier texts, calling its static
 * functions directly with no printer, emulator or link. Qt Test runs a slot once for each row its
 * _data partner supplies, so the expected tables live in the _data methods and the slots only
 * compare. The six status bytes are tested for table content, for a single set bit, for combined
 * bits and for wrong lengths. Single answer characters and link reply codes are then mapped to
 * their text and, for link replies, to an error code as well.
 */
#include "tremolerrors.h"
#include "tremolstatusmessage.h"

#include <QtTest>

#include <thread>

using namespace QOrvaneFiscalPrinter;

// The status-bit table, the acknowledgement characters and the link failures, row by row.
class TremolTablesTest : public QObject
{
    Q_OBJECT

private slots:
    // Builds 48 rows, one for each bit of six bytes, from a shorter list of the positions that
    // carry a text. Positions missing from that list are still tested: they must exist in the
    // table with no text and must report nothing.
    void statusRows_data()
    {
        QTest::addColumn<int>("byteIndex");
        QTest::addColumn<int>("bitIndex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");

        // kind is E for a bit that must land in the errors, W for one that must land in the
        // warnings, and - for one that has a text but is reported in neither list.
        struct Row { int byte; int bit; const char* text; const char* kind; };
        const Row named[] = {
            {0, 0, "Memoria fiscala READONLY.", "E"},
            {0, 1, "Cadere tensiune in timpul bonului fiscal.", "E"},
            {0, 3, "Ceasul nu este setat", "E"},
            {0, 4, "Data nu este corecta", "E"},
            {0, 5, "Memoria RAM a fost resetata", "E"},
            {0, 6, "Eroare fizica data", "E"},
            {1, 1, "Inregistrare rapoarte peste limita", "E"},
            {1, 2, "Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z.", "E"},
            {1, 3, "Raport zilnic mai mare decat 0", "-"},
            {1, 4, "Raport articole mai mare decat 0", "-"},
            {2, 0, "Bon nefiscal deschis", "E"},
            {2, 1, "Bon fiscal deschis", "E"},
            {2, 5, "Jurnal electronic aproape plin", "W"},
            {2, 6, "Jurnal electronic plin", "E"},
            {3, 0, "Lipsa memorie fiscala", "E"},
            {3, 1, "Eroare memorie fiscala", "E"},
            {3, 2, "Memorie fiscala plina", "E"},
            {3, 3, "Memorie fiscala aproape plina", "W"},
            {3, 4, "Punct zecimal", "-"},
            {3, 5, "Memorie fiscala fiscalizata", "-"},
            {3, 6, "Memorie fiscala produsa", "-"},
            {4, 6, "Service jumper", "E"},
            {5, 0, "No Sec. IC", "E"},
            {5, 1, "No certificates", "E"},
            {5, 4, "No SD Card response", "E"},
            {5, 5, "Wrong SD Card", "E"},
        };
        for (int byte = 0; byte < 6; ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                QString text;
                QString kind = QStringLiteral("-");
                for (const Row& row : named) {
                    if (row.byte == byte && row.bit == bit) {
                        // The text is decoded as UTF-8 because one message holds the letter ț,
                        // which Latin-1 lacks.
                        text = QString::fromUtf8(row.text);
                        kind = QString::fromLatin1(row.kind);
                    }
                }
                // addRow formats its name like printf, so a failure reads for instance "byte 2 bit
                // 5".
                QTest::addRow("byte %d bit %d", byte, bit) << byte << bit << text << kind;
            }
        }
    }
    void statusRows()
    {
        QFETCH(int, byteIndex);
        QFETCH(int, bitIndex);
        QFETCH(QString, text);
        QFETCH(QString, kind);

        const QList<TremolStatusMessage>& table = TremolStatusMessage::msgList();
        // A failed QCOMPARE leaves the slot, so this size check also protects the at() below,
        // whose highest index is 5 * 8 + 7 = 47.
        QCOMPARE(table.size(), 48);
        // Rows must be stored byte by byte, lowest bit first: byte 2, bit 5 is expected at index 2
        // * 8 + 5 = 21. A reordered table fails on the two index comparisons that follow.
        const TremolStatusMessage& row = table.at(byteIndex * 8 + bitIndex);
        QCOMPARE(row.byteIndex, byteIndex);
        QCOMPARE(row.bitIndex, bitIndex);
        QCOMPARE(row.text, text);
        QCOMPARE(row.isError, kind == QLatin1String("E"));
        QCOMPARE(row.isWarning, kind == QLatin1String("W"));

        // The single bit set in six bytes reports exactly that row, in its list.
        QByteArray status(6, '\0');
        // Bit 0 is the lowest: bit 5 gives 1 << 5 = 0x20, the value used again for byte 2 in
        // statusCombinations.
        status[byteIndex] = char(1 << bitIndex);
        QStringList errors;
        QStringList warnings;
        // The result tells only whether an error was found. A warning bit fills its list and still
        // returns false.
        const bool failed = TremolStatusMessage::GetError(status, errors, warnings);
        QCOMPARE(failed, kind == QLatin1String("E"));
        QCOMPARE(errors, kind == QLatin1String("E") ? QStringList{text} : QStringList{});
        QCOMPARE(warnings, kind == QLatin1String("W") ? QStringList{text} : QStringList{});
    }

    void statusCombinations()
    {
        QStringList errors;
        QStringList warnings;
        // 0x20 in byte 2 is bit 5 and 0x08 in byte 3 is bit 3, both warnings. The length must be
        // passed, since the data starts with a zero byte that would otherwise end the string.
        QVERIFY(!TremolStatusMessage::GetError(QByteArray("\x00\x00\x20\x08\x00\x00", 6), errors, warnings));
        QVERIFY(errors.isEmpty());
        QCOMPARE(warnings, (QStringList{"Jurnal electronic aproape plin", "Memorie fiscala aproape plina"}));

        // GetError adds to the lists it is given, so both are emptied before the counts below are
        // taken.
        errors.clear();
        warnings.clear();
        // Every bit set, and a seventh byte that is ignored: all error rows in table order.
        QVERIFY(TremolStatusMessage::GetError(QByteArray(7, '\xFF'), errors, warnings));
        // 19 is the number of E rows in statusRows_data and 2 the number of W rows; changing a
        // kind there means changing these counts too.
        QCOMPARE(errors.size(), 19);
        QCOMPARE(errors.first(), QStringLiteral("Memoria fiscala READONLY."));
        QCOMPARE(errors.last(), QStringLiteral("Wrong SD Card"));
        QCOMPARE(warnings.size(), 2);

        // A status of five bytes is too short even though no bit is set: it must count as a
        // failure, and its message goes behind the entry already in the list.
        errors = QStringList{"kept"};
        warnings.clear();
        QVERIFY(TremolStatusMessage::GetError(QByteArray(5, '\0'), errors, warnings));
        QCOMPARE(errors, (QStringList{"kept", "Raspunsul detaliat de status Tremol este incomplet."}));
    }

    void statusBit()
    {
        // 0x05 is binary 101, so bits 0 and 2 are set and bit 1 is clear.
        const char byte = 0x05;
        QVERIFY(TremolStatusMessage::getStatusBit(&byte, 0));
        QVERIFY(!TremolStatusMessage::getStatusBit(&byte, 1));
        QVERIFY(TremolStatusMessage::getStatusBit(&byte, 2));
        // A bit number outside 0 to 7, or a null pointer, must answer false.
        QVERIFY(!TremolStatusMessage::getStatusBit(&byte, -1));
        QVERIFY(!TremolStatusMessage::getStatusBit(&byte, 8));
        QVERIFY(!TremolStatusMessage::getStatusBit(nullptr, 0));
        // Where char is signed, 0x80 is a negative value; the top bit must still be found.
        const char high = char(0x80);
        QVERIFY(TremolStatusMessage::getStatusBit(&high, 7));
    }

    void tableFromManyThreads()
    {
        // First use races on purpose: every thread must see the one complete table.
        std::vector<std::thread> threads;
        // The threads only count their successes, and the comparison is left to the test thread,
        // because a failing QVERIFY in a lambda would merely return from that lambda.
        std::atomic<int> good{0};
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&good] {
                if (TremolStatusMessage::msgList().size() == 48)
                    ++good;
            });
        // Joining comes before the count is read and before good goes out of scope, as the threads
        // hold a reference to it.
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(good.load(), 8);
    }

    void printerConditions_data()
    {
        QTest::addColumn<char>("character");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << '1' << "Lipsa hartie";
        QTest::newRow("2") << '2' << "Overflow";
        QTest::newRow("3") << '3' << "Eroare ceas sau data si ora incorecta";
        QTest::newRow("4") << '4' << "Bon fiscal deschis";
        QTest::newRow("5") << '5' << "Rest de plata";
        QTest::newRow("6") << '6' << "Bon nefiscal deschis";
        QTest::newRow("7") << '7' << "Plata inregistrata. Bonul nu a fost inchis";
        QTest::newRow("8") << '8' << "Eroare memorie fiscala";
        QTest::newRow("9") << '9' << "Parola incorecta";
        QTest::newRow(":") << ':' << "Lipsa afisor extern";
        QTest::newRow(";") << ';' << QString::fromUtf8("Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z.");
        QTest::newRow("<") << '<' << "Supraincalzire cap de printare";
        QTest::newRow("=") << '=' << "Intrerupere curent in timpul bonului fiscal";
        QTest::newRow(">") << '>' << "Overflow EJ";
        QTest::newRow("?") << '?' << "Conditii induficiente";
        QTest::newRow("A") << 'A' << "Lipsa certificate";
        QTest::newRow("B") << 'B' << "Eroare necunoscuta";
        // '@' lies between '?' and 'A' in ASCII, so a lookup by range must not take it for either
        // neighbour.
        QTest::newRow("@") << '@' << "Eroare necunoscuta";
    }
    void printerConditions()
    {
        QFETCH(char, character);
        QFETCH(QString, text);
        QCOMPARE(TremolErrors::printerConditionText(character), text);
    }

    // The same character means something else here than in printerConditions: '4' is a syntax
    // error in this table and an open fiscal receipt in that one.
    void commandErrors_data()
    {
        QTest::addColumn<char>("character");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << '1' << "Comanda invalida";
        QTest::newRow("2") << '2' << "Comanda ilegala";
        QTest::newRow("3") << '3' << "Raportul zilnic Z nu este 0";
        QTest::newRow("4") << '4' << "Eroare de sintaxa";
        QTest::newRow("5") << '5' << "Overflow inputs";
        QTest::newRow("6") << '6' << "Zero inputs";
        QTest::newRow("7") << '7' << "Tranzactie invalida pentru corectie";
        QTest::newRow("8") << '8' << "Valoare insuficienta";
        QTest::newRow("9") << '9' << "Nefolosit";
        QTest::newRow(":") << ':' << "Acces interzis";
        // ';' and 'A' have texts of their own as printer conditions, but as command errors they
        // must fall back to the unknown error.
        QTest::newRow(";") << ';' << "Eroare necunoscuta";
        QTest::newRow("A") << 'A' << "Eroare necunoscuta";
    }
    void commandErrors()
    {
        QFETCH(char, character);
        QFETCH(QString, text);
        QCOMPARE(TremolErrors::commandErrorText(character), text);
    }

    // Several replies share one outcome, for example 0x42 and 0x43 both report missing paper with
    // code 11. The shared texts are held once above the rows.
    void commFailures_data()
    {
        QTest::addColumn<int>("replyCode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        const QString nak = "Imprimanta Tremol a respins cadrul de comunicatie (NAK sau raspuns invalid).";
        const QString paper = "Imprimanta Tremol nu mai are hartie. Inlocuiti rola si reluati operatia.";
        const QString head = "Capul termic al imprimantei Tremol este supraincalzit. Asteptati racirea imprimantei si "
                             "reluati operatia.";
        const QString display = "Afisajul extern al imprimantei Tremol lipseste sau nu comunica.";
        const QString silent = "Eroare de comunicatie. Imprimanta Tremol nu a raspuns in timpul alocat.";
        // The digits in these row names are numeric values, not characters: 21 is 0x15, the ASCII
        // NAK, and the row named 6 passes the value 6 rather than '6', which is 0x36.
        QTest::newRow("21") << 21 << nak << 1;
        QTest::newRow("24") << 24 << "Eroare de comunicatie.(SER)" << 6;
        QTest::newRow("A") << 0x41
                           << "Imprimanta Tremol a ramas ocupata si nu a devenit disponibila in timpul alocat." << 9;
        QTest::newRow("B") << 0x42 << paper << 11;
        QTest::newRow("C") << 0x43 << paper << 11;
        QTest::newRow("D") << 0x44 << head << 1;
        QTest::newRow("E") << 0x45 << head << 1;
        QTest::newRow("H") << 0x48 << display << 1;
        QTest::newRow("I") << 0x49 << display << 1;
        QTest::newRow("grave") << 0x60 << "Imprimanta Tremol este folosita de o alta conexiune LAN/WiFi." << 9;
        QTest::newRow("p") << 0x70 << "Parola conexiunii LAN/WiFi pentru imprimanta Tremol este incorecta." << 1;
        // Zero, SYN and 6 name no failure of their own, so all three are reported as a printer
        // that did not answer in time, with code 4.
        QTest::newRow("0") << 0 << silent << 4;
        QTest::newRow("SYN") << 0x16 << silent << 4;
        QTest::newRow("6") << 6 << silent << 4;
    }
    void commFailures()
    {
        QFETCH(int, replyCode);
        QFETCH(QString, text);
        QFETCH(int, code);
        const TremolErrors::CommError failure = TremolErrors::commError(replyCode);
        QCOMPARE(failure.text, text);
        QCOMPARE(int(failure.code), code);
    }
};

// No application object is created, so there is no event loop; a test added here that needs timers
// or signals between threads would require another main macro.
QTEST_APPLESS_MAIN(TremolTablesTest)
#include "tst_tremoltables.moc"

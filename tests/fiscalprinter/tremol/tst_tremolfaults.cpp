/*
 * Runs the driver against an emulated printer over a serial or LAN link and makes the emulator
 * fail in a chosen way. A test starts the rig, sets shorter waits where needed, plants a fault on
 * a named command and then starts a driver operation through rig.run, which hands back the
 * reported status and request id. The checks compare that result with the emulator's log of
 * received commands and with the commands the driver kept. Timing and fault must be set before the
 * run starts, and the log is cleared between runs where only the later traffic matters.
 */
#include "tremolrig.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;

// Test data columns carry their values as meta types, so the enum has to be known as one before it
// can be a column.
Q_DECLARE_METATYPE(TremolRig::Link)

namespace {

// The same text serves a real NAK and a reply that cannot be accepted, so the rows below tell
// these cases apart by the fault, not by the message.
const char* const kNak = "Imprimanta Tremol a respins cadrul de comunicatie (NAK sau raspuns invalid).";
const char* const kSilent = "Eroare de comunicatie. Imprimanta Tremol nu a raspuns in timpul alocat.";

} // namespace

// A device that misbehaves, one way per row: the run still ends in exactly one result, with the text and
// code of its failure, and the failed command is kept for Continue.
class TremolFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before the first test. Registration lets the status travel as a signal
        // argument through queued connections.
        qRegisterMetaType<FPCommunicationStatus>();
    }

    // An attempt of 0 applies the fault each time the command arrives, 1 only to the first time.
    // Code 0 means the run must succeed, in which case the text and the kept command are empty. A
    // ping count of -1 is not checked.
    void faults_data()
    {
        QTest::addColumn<TremolRig::Link>("link");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keptFirst");
        QTest::addColumn<int>("pings");

        // Each fault in the loop runs over both links, since the driver's handling of a reply
        // should not depend on how the bytes arrive. Only the dropped link differs and has its own
        // rows.
        const QList<std::pair<const char*, TremolRig::Link>> links{{"serial", TremolRig::Serial},
                                                                   {"lan", TremolRig::Lan}};
        for (const auto& [name, link] : links) {
            auto row = [&](const char* what, const char* command, int attempt, const char* kind, QVariantMap args,
                           int code, QString text, const char* kept, int pings = -1) {
                QTest::addRow("%s %s", name, what) << link << QString::fromLatin1(command) << attempt
                                                   << QString::fromLatin1(kind) << args << code << text
                                                   << QString::fromLatin1(kept) << pings;
            };
            // An unanswered ping is repeated: the first one and three more make 4 before the run
            // gives up.
            row("silent device", "PING", 0, "silence", {}, 4, kSilent, "PING", 4);
            // A framed command is not repeated after silence, because the device may already have
            // carried it out. The single ping before it is the only one.
            row("silent after the ping", "READ_STATUS", 0, "silence", {}, 4, kSilent, "READ_STATUS", 1);
            // Busy answers are followed by new pings up to a limit: the first ping and 300 more
            // make 301.
            row("busy past the limit", "PING", 0, "busy", {}, 9,
                "Imprimanta Tremol a ramas ocupata si nu a devenit disponibila in timpul alocat.", "PING", 301);
            // Only the first ping is answered busy, so the second one gets through and the run
            // succeeds.
            row("busy once", "PING", 1, "busy", {}, 0, "", "", 2);
            row("nak", "READ_STATUS", 1, "nak", {}, 1, kNak, "READ_STATUS");
            row("bad checksum", "READ_STATUS", 1, "badChecksum", {}, 1, kNak, "READ_STATUS");
            row("bad terminator", "READ_STATUS", 1, "badTerminator", {}, 1, kNak, "READ_STATUS");
            row("bad length", "READ_STATUS", 1, "badLength", {}, 1, kNak, "READ_STATUS");
            // A reply with another sequence number or command code is refused even when it is
            // otherwise well formed, so an answer to one command is never taken for the answer to
            // another.
            row("wrong sequence", "READ_STATUS", 1, "wrongSequence", {}, 1, kNak, "READ_STATUS");
            row("wrong command", "READ_STATUS", 1, "wrongCommand", {}, 1, kNak, "READ_STATUS");
            // Five status bytes are too few to decode. The run must fail rather than report a
            // state built from half an answer.
            row("short status", "READ_STATUS", 1, "shortStatus", {{"bytes", 5}}, 1, kNak, "READ_STATUS");
            row("unexpected byte", "PING", 1, "raw", {{"bytes", QByteArray("\x07")}}, 1, kNak, "PING");
            // These rows answer the ping with a single byte. 0x42 and 0x43 both mean no paper and
            // share code 11, the one code for which faults() expects the paperOut flag.
            row("paper out", "PING", 1, "byte", {{"byte", 0x42}}, 11,
                "Imprimanta Tremol nu mai are hartie. Inlocuiti rola si reluati operatia.", "PING");
            row("paper out C", "PING", 1, "byte", {{"byte", 0x43}}, 11,
                "Imprimanta Tremol nu mai are hartie. Inlocuiti rola si reluati operatia.", "PING");
            row("head hot", "PING", 1, "byte", {{"byte", 0x44}}, 1,
                "Capul termic al imprimantei Tremol este supraincalzit. Asteptati racirea imprimantei si reluati "
                "operatia.",
                "PING");
            row("no display", "PING", 1, "byte", {{"byte", 0x49}}, 1,
                "Afisajul extern al imprimantei Tremol lipseste sau nu comunica.", "PING");
            // Shares code 9 with the busy limit but ends at once with its own text, since the
            // printer is held by another connection.
            row("held elsewhere", "PING", 1, "byte", {{"byte", 0x60}}, 9,
                "Imprimanta Tremol este folosita de o alta conexiune LAN/WiFi.", "PING");
            // Filler bytes ahead of an answer are skipped, whether they are 0x16 or 0x0E, and must
            // not count as a bad reply.
            row("syn then answer", "READ_STATUS", 1, "syn", {{"count", 3}}, 0, "", "");
            row("0x0e then answer", "READ_STATUS", 1, "syn", {{"count", 2}, {"byte", 0x0E}}, 0, "", "");
            row("syn syn ready", "PING", 1, "raw", {{"bytes", QByteArray("\x16\x16\x40")}}, 0, "", "");
            // The reply is cut after 3 bytes, so the driver has to keep the first part and wait
            // for the rest instead of judging what it has.
            row("split reply", "READ_STATUS", 1, "split", {{"at", 3}}, 0, "", "");
            // 3000 filler bytes sent 20 ms apart would go on for a minute. The limit on the whole
            // reply, 500 ms here, has to end the wait and is reported like silence.
            row("chatter past the limit", "READ_STATUS", 1, "raw",
                {{"bytes", QByteArray("\x16")}, {"repeat", 3000}, {"intervalMs", 20}}, 4, kSilent, "READ_STATUS");
            // The same filler byte, but 1500 at once: this fails on the amount received, not on
            // time, so it counts as a bad reply and logs a protocol error.
            row("flood", "READ_STATUS", 1, "raw", {{"bytes", QByteArray(1500, '\x16')}}, 1, kNak, "READ_STATUS");
        }
        // A dropped TCP link is a socket error; a pseudo-terminal stays open and goes silent.
        QTest::addRow("serial dropped link") << TremolRig::Serial << "READ_STATUS" << 1 << "drop" << QVariantMap{}
                                             << 4 << QString(kSilent) << "READ_STATUS" << -1;
        QTest::addRow("lan dropped link") << TremolRig::Lan << "READ_STATUS" << 1 << "drop" << QVariantMap{} << 6
                                          << "Eroare de comunicatie.(SER)" << "READ_STATUS" << -1;
    }

    void faults()
    {
        QFETCH(TremolRig::Link, link);
        QFETCH(QString, command);
        QFETCH(int, attempt);
        QFETCH(QString, kind);
        QFETCH(QVariantMap, args);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, keptFirst);
        QFETCH(int, pings);

        TremolRig rig;
        QVERIFY(rig.start(link));
        // Shortened waits keep the table quick, as a silent device costs several ping waits in
        // each row.
        Tremol::Timing timing = TremolRig::fastTiming();
        timing.pingTimeoutMs = 150;
        timing.responseTimeoutMs = 1000;
        timing.replyLimitMs = 500;
        // The emulator's coarse timers drift on long chatter: a wait longer than any drift keeps it a stream.
        if (args.contains("repeat"))
            timing.responseTimeoutMs = 5000;
        rig.driver->setTiming(timing);
        rig.emulator->setFault(command, attempt, kind, args);
        // ignoreMessage also demands the message: the test fails if the warning never comes. It is
        // therefore set only for rows that must log it.
        if (kind == "drop" && link == TremolRig::Lan)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Tremol socket error"));
        // Of the raw rows only those with code 1 are protocol errors. The one that ends in success
        // and the one that runs out of time log no such warning.
        const bool badBytes = kind == "badChecksum" || kind == "badTerminator" || kind == "badLength"
                              || (kind == "raw" && code == 1);
        if (badBytes)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Tremol protocol error:"));

        const TremolRig::Result result = rig.run([&] { rig.driver->GetPrinterStatus(); });
        QCOMPARE(result.id, 7);
        // A late timer or a second error signal could report the same failure twice; the count
        // would then be 2.
        QCOMPARE(rig.results.size(), 1);
        QCOMPARE(int(result.status.error), code);
        QCOMPARE(result.status.hasErrors, code != 0);
        QCOMPARE(result.status.errors, code ? QStringList{text} : QStringList{});
        QCOMPARE(result.status.paperOut, code == 11);
        QVERIFY(!rig.driver->printStarted());
        QCOMPARE(rig.driver->m_requestId, -1);
        if (pings >= 0)
            QCOMPARE(rig.emulator->receivedCount("PING"), pings);
        if (code) {
            QVERIFY(!rig.driver->m_savedCommands.isEmpty());
            // The kept list starts with the command that failed, not the one after it, so that
            // Continue can decide what to do with it.
            QVERIFY(rig.driver->m_savedCommands.first().contains(Tremol::Command(TremolEmulator::commandCode(keptFirst))));
        } else {
            // State 1 shows that the status reply was really decoded after the filler, the split
            // or the busy answer, not just that no error came up.
            QCOMPARE(int(result.status.receiptState), 1);
            QVERIFY(rig.driver->m_savedCommands.isEmpty());
        }
    }

    void strayAnswersBetweenRuns()
    {
        // Ready answers that come after the run has ended find nothing waiting and start nothing.
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        // The ready byte is sent three times, 300 ms apart. The first answers the ping and lets
        // the run finish; the other two reach an idle driver.
        rig.emulator->setFault("PING", 1, "raw", {{"bytes", QByteArray("\x40")}, {"repeat", 3}, {"intervalMs", 300}});
        const TremolRig::Result result = rig.run([&] { rig.driver->GetPrinterStatus(); });
        QVERIFY(!result.status.hasErrors);
        // Long enough for the last stray byte, due about 600 ms after the first.
        QTest::qWait(900);
        QCOMPARE(rig.results.size(), 1);
        QVERIFY(rig.driver->m_savedCommands.isEmpty());
        // A stray byte left in the buffer would be read as the start of the next reply, and the
        // following run would fail.
        QVERIFY(rig.driver->m_rxBuffer.isEmpty());
        QVERIFY(!rig.run([&] { rig.driver->GetPrinterStatus(); }).status.hasErrors);
        QCOMPARE(rig.results.size(), 2);
    }

    void busyAnswerToCommand()
    {
        // No re-ping is due for a framed command: the reply time ends the run as a silent one.
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        Tremol::Timing timing = TremolRig::fastTiming();
        // The end of this run depends on the reply wait alone, so a short one keeps the test
        // quick.
        timing.responseTimeoutMs = 300;
        rig.driver->setTiming(timing);
        rig.emulator->setFault("READ_STATUS", 1, "busy");
        const FPCommunicationStatus status = rig.run([&] { rig.driver->GetPrinterStatus(); }).status;
        QCOMPARE(int(status.error), 4);
        // A second ping here would mean that the busy answer was treated as if it had answered a
        // ping.
        QCOMPARE(rig.emulator->receivedCount("PING"), 1);
        QCOMPARE(rig.results.size(), 1);
    }

    // Continue pings first. A frame the device refused goes again; one whose answer never came may have
    // been carried out, so it is left out and the answers say so.
    void continueResumesAfterAPing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("uncertain");
        QTest::newRow("refused frame sent again")
            << "nak" << 1 << QStringList{"PING", "PRINT_TEXT", "PING", "CLOSE_NONFISCAL_RECEIPT"} << false;
        // The text is skipped and the receipt is closed, then a status read is added to learn how
        // the device was left.
        QTest::newRow("unanswered frame left out")
            << "silence" << 4 << QStringList{"PING", "CLOSE_NONFISCAL_RECEIPT", "PING", "READ_STATUS"} << true;
    }

    void continueResumesAfterAPing()
    {
        QFETCH(QString, fault);
        QFETCH(int, error);
        QFETCH(QStringList, sent);
        QFETCH(bool, uncertain);
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        Tremol::Timing timing = TremolRig::fastTiming();
        timing.responseTimeoutMs = 300;
        rig.driver->setTiming(timing);
        Tremol* d = rig.driver.get();
        rig.emulator->setFault("PRINT_TEXT", 1, fault);

        // The commands are queued by hand, so the expected traffic follows from this list alone.
        // Only the first ping is queued; the driver puts one before each later command by itself.
        d->m_commands.append(Tremol::CommandEntry{{Tremol::PING, QString()}});
        d->m_commands.append(Tremol::CommandEntry{{Tremol::READ_STATUS, QString()}});
        d->m_commands.append(Tremol::CommandEntry{{Tremol::OPEN_NONFISCAL_RECEIPT, QStringLiteral("1;0")}});
        d->m_commands.append(Tremol::CommandEntry{{Tremol::PRINT_TEXT, QStringLiteral("Multumim")}});
        d->m_commands.append(Tremol::CommandEntry{{Tremol::CLOSE_NONFISCAL_RECEIPT, QString()}});
        const FPCommunicationStatus failed = rig.run([&] { d->print(); }).status;
        QCOMPARE(int(failed.error), error);
        QCOMPARE(rig.emulator->receivedCommands(),
                 (QStringList{"PING", "READ_STATUS", "PING", "OPEN_NONFISCAL_RECEIPT", "PING", "PRINT_TEXT"}));
        // The failed text and the close after it are kept. What was already answered is gone, so
        // the receipt is not opened a second time.
        QCOMPARE(d->m_savedCommands.size(), 2);
        QCOMPARE(d->m_savedCommands.at(0).value(Tremol::PRINT_TEXT), QStringLiteral("Multumim"));
        QVERIFY(d->m_savedCommands.at(1).contains(Tremol::CLOSE_NONFISCAL_RECEIPT));
        QCOMPARE(failed.hasInfo, uncertain);
        // The receipt is still open on the device, so the resumed run must add to it or close it,
        // not begin a new one.
        QCOMPARE(rig.emulator->state().receipt, TremolEmulatorState::NonFiscalOpen);

        rig.emulator->clearLog();
        // A new id is used so that the result can be told from the failed run's, which had the
        // default 7.
        const TremolRig::Result resumed = rig.run([&] { d->Continue(); }, 8);
        // Without the command left out the run is never a plain success; the device's status closes it.
        QVERIFY2(resumed.status.hasErrors == uncertain, qPrintable(resumed.status.errors.join("|")));
        if (uncertain)
            QVERIFY(resumed.status.errors.first().startsWith(QStringLiteral("Continuarea a lasat deoparte o comanda")));
        QCOMPARE(resumed.id, 8);
        QCOMPARE(rig.emulator->receivedCommands(), sent);
        QCOMPARE(resumed.status.hasWarnings, uncertain);
        // The receipt ends closed in both rows, even where the unanswered text was left out.
        QCOMPARE(rig.emulator->state().receipt, TremolEmulatorState::NoReceipt);
        QCOMPARE(rig.emulator->violations(), QStringList());
        QVERIFY(d->m_savedCommands.isEmpty());

        // Kept commands are sent once: a second Continue has nothing left, so it refuses, or only reads the
        // status again of a receipt that lacks a command.
        rig.emulator->clearLog();
        const int begins = rig.begins;
        const TremolRig::Result again = rig.run([&] { d->Continue(); }, 9);
        QVERIFY(again.status.hasErrors);
        if (!uncertain)
            QCOMPARE(again.status.errors,
                     QStringList{QStringLiteral("Nu exista nicio comanda Tremol care poate fi continuata.")});
        QVERIFY(!again.status.hasWarnings);
        QCOMPARE(again.id, 9);
        // A refused Continue never starts a run, so the count of starts stays as it was. After an
        // uncertain command one run does start, to read the status.
        QCOMPARE(rig.begins, begins + (uncertain ? 1 : 0));
        QCOMPARE(rig.emulator->receivedCommands(), uncertain ? (QStringList{"PING", "READ_STATUS"}) : QStringList());
        // One result each for the failed run, the resumed one and the last Continue.
        QCOMPARE(rig.results.size(), 3);
    }

    void continueAfterFailedPing()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Lan));
        // The run fails at its opening ping, before the close command has gone out, so the device
        // cannot have acted on it and it may be sent in full later.
        rig.emulator->setFault("PING", 1, "nak");
        QVERIFY(rig.run([&] { rig.driver->ForceClose(); }).status.hasErrors);
        TremolEmulatorState state;
        // The emulator is given an open fiscal receipt so that the resumed close has something to
        // close.
        state.receipt = TremolEmulatorState::FiscalOpen;
        rig.emulator->setState(state);
        rig.emulator->clearLog();
        const FPCommunicationStatus status = rig.run([&] { rig.driver->Continue(); }).status;
        QVERIFY2(!status.hasErrors, qPrintable(status.errors.join("|")));
        // One ping, not two: the ping Continue starts with and the one that failed do not both go
        // out.
        QCOMPARE(rig.emulator->receivedCommands(), (QStringList{"PING", "CLOSE_FISCAL_RECEIPT"}));
        QCOMPARE(status.docNumber, QStringLiteral("1"));
    }

    // An answer carries one character for the printer and one for the command, and "0" means no
    // error. Code 11 is given only when missing paper is the sole error: with a syntax error
    // beside it the code is 1, though paperOut stays true. Printer characters 4 and 6 also reveal
    // an open receipt, which sets the receipt state to 2 or 3.
    void ackErrors_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("paperOut");
        QTest::addColumn<int>("receiptState");
        QTest::newRow("paper") << "1" << "0" << QStringList{"Lipsa hartie"} << 11 << true << 0;
        QTest::newRow("paper and syntax") << "1" << "4" << QStringList{"Lipsa hartie", "Eroare de sintaxa"} << 1
                                          << true << 0;
        QTest::newRow("fiscal open") << "4" << "0" << QStringList{"Bon fiscal deschis"} << 1 << false << 2;
        QTest::newRow("non-fiscal open") << "6" << "2" << QStringList{"Bon nefiscal deschis", "Comanda ilegala"} << 1
                                         << false << 3;
        QTest::newRow("unknown") << "Z" << "Z" << QStringList{"Eroare necunoscuta", "Eroare necunoscuta"} << 1 << false
                                 << 0;
        // The character after "9" is ":", so command errors go on past the ten digits.
        QTest::newRow("access") << "0" << ":" << QStringList{"Acces interzis"} << 1 << false << 0;
    }
    void ackErrors()
    {
        QFETCH(QString, printer);
        QFETCH(QString, command);
        QFETCH(QStringList, errors);
        QFETCH(int, code);
        QFETCH(bool, paperOut);
        QFETCH(int, receiptState);

        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        rig.emulator->setFault("CASH_IN_OUT", 1, "ackError", {{"printer", printer}, {"command", command}});
        const FPCommunicationStatus status =
            rig.run([&] { rig.driver->Monetar(dec::decimal<10>(5), QString(), 1, 0); }).status;
        // The printer's error comes first and the command's second, an order the two-error rows
        // rely on.
        QCOMPARE(status.errors, errors);
        QCOMPARE(int(status.error), code);
        QCOMPARE(status.paperOut, paperOut);
        QCOMPARE(int(status.receiptState), receiptState);
        // The device answered and refused, so the command was not carried out and stays available
        // for Continue.
        QCOMPARE(rig.driver->m_savedCommands.size(), 1);
        QVERIFY(rig.driver->m_savedCommands.first().contains(Tremol::CASH_IN_OUT));
    }
};

QTEST_MAIN(TremolFaultsTest)
#include "tst_tremolfaults.moc"

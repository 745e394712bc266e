/*
 * Runs the Tremol driver against an emulated printer and compares the frames the emulator
 * received, and the result the driver reported, with fixed expectations. A test starts a rig on
 * one link, sets the emulator's state where it matters, and hands a driver call to run(), which
 * returns the result. Some tests fill the driver's command queue by hand and call print(), to get
 * an exact order of commands. The refusal test calls the driver directly, because the answer is
 * already there when the call returns. A rig is local to its test function, so queue, sequence
 * number and log start fresh with a data row.
 */
#include "paymethods.h"
#include "tremolrig.h"
#include "vats.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;
using Dec = dec::decimal<10, dec::half_up_round_policy>;

// Test data columns keep their values in a QVariant, so the enum has to be a metatype before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(TremolRig::Link)

namespace {

// Builds an amount from decimal text. A binary double cannot hold 0.005 exactly, and the "cash
// rounded" row depends on that exact half.
Dec amount(const char* text)
{
    return dec::fromString<10, dec::half_up_round_policy>(text);
}

} // namespace

// Every operation against the emulated printer, over a pseudo-terminal and over TCP: what reached the
// device, command by command with its data text, and the one result of the run.
class TremolOperationsTest : public QObject
{
    Q_OBJECT

private:
    void addLinks()
    {
        QTest::addColumn<TremolRig::Link>("link");
    }

private slots:
    void initTestCase()
    {
        // Registers the status type at run time, which Qt needs before a value of it can pass
        // through a queued signal connection.
        qRegisterMetaType<FPCommunicationStatus>();
    }

    void operations_data()
    {
        QTest::addColumn<TremolRig::Link>("link");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("dataText");

        const QList<std::pair<const char*, TremolRig::Link>> links{{"serial", TremolRig::Serial},
                                                                   {"lan", TremolRig::Lan}};
        // The same expectations are added for both links, so a difference between the serial and
        // the TCP path shows up as one failing row of a pair.
        for (const auto& [name, link] : links) {
            // The operation text is also the key into the table of calls in operations(), so a new
            // row needs an entry there with the same spelling.
            auto row = [&](const char* op, QStringList commands, QString data) {
                QTest::addRow("%s %s", name, op) << link << QString::fromLatin1(op) << commands << data;
            };
            row("status", {"PING", "READ_STATUS"}, "");
            row("report X", {"PING", "DAILY_REPORT"}, "X");
            row("report Z", {"PING", "DAILY_REPORT"}, "Z");
            row("report G", {"PING", "GROUP_REPORT"}, "Z");
            // The data is the operator, the password padded with spaces to four characters, a 0,
            // the amount and, after '@', the text. The call passes " Fond;\nde@casa ": the ';',
            // the line feed and the '@' each turn into a space, which leaves two spaces after
            // "Fond", and the outer spaces are cut. 12.5 goes out with two decimals.
            row("cash in", {"PING", "CASH_IN_OUT"}, "1;1   ;0;12.50@Fond  de casa");
            // A whole amount is sent without decimals, and an empty text leaves out the '@' as
            // well. 20 and 9999 are the highest operator and password that pass validation.
            row("cash out", {"PING", "CASH_IN_OUT"}, "20;9999;0;-7");
            // 0.005 is rounded half up to 0.01. The text is made of spaces, so nothing is left
            // after trimming and the '@' is dropped.
            row("cash rounded", {"PING", "CASH_IN_OUT"}, "3;12  ;0;0.01");
            // Seven digits, the point and two decimals make exactly ten characters, the longest
            // amount that is accepted. The "eleven characters" row of the refusals covers the next
            // length.
            row("cash ten characters", {"PING", "CASH_IN_OUT"}, "1;0   ;0;1234567.89");
            row("cancel", {"PING", "CANCEL_FISCAL_RECEIPT"}, "");
            row("close non-fiscal", {"PING", "CLOSE_NONFISCAL_RECEIPT"}, "");
            row("force close", {"PING", "CLOSE_FISCAL_RECEIPT"}, "");
            // The data does not contain the 15.00 that is owed, so the paid sum is checked in the
            // emulator's state after the run.
            row("force pay", {"PING", "PAYMENT"}, "0;0;\";1");
            row("vat rates", {"PING", "READ_VAT_RATES"}, "");
            row("payment names", {"PING", "READ_PAYMENT_NAMES"}, "");
        }
    }

    void operations()
    {
        QFETCH(TremolRig::Link, link);
        QFETCH(QString, operation);
        QFETCH(QStringList, commands);
        QFETCH(QString, dataText);

        TremolRig rig;
        QVERIFY(rig.start(link));
        Tremol* d = rig.driver.get();
        TremolEmulatorState state;
        // Closing and paying need a receipt that is already open in the emulator. Operations not
        // named in this chain run on the default state.
        if (operation == "close non-fiscal") {
            state.receipt = TremolEmulatorState::NonFiscalOpen;
        } else if (operation == "force close") {
            state.receipt = TremolEmulatorState::FiscalOpen;
            state.docNumber = 41;
            state.zNumber = 12;
            state.receiptNumber = 6;
        } else if (operation == "force pay") {
            state.receipt = TremolEmulatorState::FiscalOpen;
            state.totalCents = 1500;
            state.sales = 1;
        }
        rig.emulator->setState(state);

        // Maps a row's operation to its driver call. A name that is not in the table yields an
        // empty function from value(), so rows and entries have to be kept in step.
        const QHash<QString, std::function<void()>> ops{
            {"status", [d] { d->GetPrinterStatus(); }},
            {"report X", [d] { d->PrintFiscalReport(Enums::X); }},
            {"report Z", [d] { d->PrintFiscalReport(Enums::Z); }},
            {"report G", [d] { d->PrintFiscalReport(Enums::G); }},
            {"cash in", [d] { d->Monetar(amount("12.5"), QStringLiteral(" Fond;\nde@casa "), 1, 1); }},
            {"cash out", [d] { d->Monetar(amount("-7"), QString(), 20, 9999); }},
            {"cash rounded", [d] { d->Monetar(amount("0.005"), QStringLiteral("   "), 3, 12); }},
            {"cash ten characters", [d] { d->Monetar(amount("1234567.89"), QString(), 1, 0); }},
            {"cancel", [d] { d->CancelFiscalBill(); }},
            {"close non-fiscal", [d] { d->CloseNonFiscalBill(); }},
            {"force close", [d] { d->ForceClose(); }},
            {"force pay", [d] { d->ForcePay(); }},
            {"vat rates", [d] { d->GetTVARates(); }},
            {"payment names", [d] { d->GetPayMethods(); }},
        };

        // 42 is the request id given to the run. It has to come back in the result, which shows
        // that the answer belongs to this request.
        const TremolRig::Result result = rig.run(ops.value(operation), 42);
        QCOMPARE(rig.results.size(), 1);
        QCOMPARE(rig.begins, 1);
        QCOMPARE(result.id, 42);
        QCOMPARE(result.printerName, QStringLiteral("Casa 1"));
        QVERIFY2(!result.status.hasErrors, qPrintable(result.status.errors.join(" | ")));
        QCOMPARE(int(result.status.error), 0);
        // After the result the driver must be idle again: no request id, no print in progress and
        // an empty queue. Anything left over would leak into the next operation.
        QCOMPARE(d->m_requestId, -1);
        QVERIFY(!d->printStarted());
        QVERIFY(d->m_commands.isEmpty());

        QCOMPARE(rig.emulator->receivedCommands(), commands);
        // The last command is the operation itself, after the PING. dataTexts() has one entry per
        // frame, so a command without data is expected as a list holding one empty text, which
        // also proves that it was sent once.
        QCOMPARE(rig.emulator->dataTexts(commands.last()), QStringList{dataText});
        QCOMPARE(rig.emulator->violations(), QStringList());

        if (operation == "status") {
            QCOMPARE(int(result.status.receiptState), 1);
        } else if (operation == "force close") {
            // The emulator started with document 41 and receipt 6, and closing the receipt moves
            // both on by one, to 42 and 7. The Z number stays at 12.
            QCOMPARE(result.status.docNumber, QStringLiteral("42"));
            QCOMPARE(result.status.zNumber, QStringLiteral("12"));
            QCOMPARE(result.status.receiptNumber, QStringLiteral("7"));
        } else if (operation == "force pay") {
            QCOMPARE(rig.emulator->state().paidCents, 1500);
        } else if (operation == "vat rates") {
            QVERIFY(result.status.hasInfo);
            // The first entry is a tag and the six rates follow it as plain numbers, without a
            // percent sign.
            QCOMPARE(result.status.info,
                     (QStringList{"TVA", "19.00", "9.00", "5.00", "0.00", "0.00", "0.00"}));
        } else if (operation == "payment names") {
            QVERIFY(result.status.hasInfo);
            // Only the number of entries is checked here; tablesFromReplies() looks at the names
            // themselves.
            QCOMPARE(result.status.info.size(), 9);
        }
    }

    // Checks that the sequence number goes on from one run to the next and wraps at the end of its
    // range. A run sends PING and READ_STATUS, yet the number grows by one per run, so PING does
    // not use one up.
    void sequenceAcrossRuns()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!rig.run([&] { rig.driver->GetPrinterStatus(); }).status.hasErrors);
        QList<int> sequences;
        for (const FrameLogEntry& entry : rig.emulator->log()) {
            // "rx" is seen from the emulator, so these are the frames that came from the driver.
            if (entry.direction == "rx" && entry.command == "READ_STATUS")
                sequences.append(entry.sequence);
        }
        QCOMPARE(sequences, (QList<int>{33, 34, 35}));

        // m_sequence holds the last number used and is raised before a frame is built. From 158
        // the next frame gets 159 (0x9F), the highest value allowed, and the one after it starts
        // again at 32 (0x20).
        rig.driver->m_sequence = 158;
        for (int i = 0; i < 3; ++i)
            QVERIFY(!rig.run([&] { rig.driver->GetPrinterStatus(); }).status.hasErrors);
        sequences.clear();
        for (const FrameLogEntry& entry : rig.emulator->log()) {
            if (entry.direction == "rx" && entry.command == "READ_STATUS")
                sequences.append(entry.sequence);
        }
        // The log still holds the three frames of the first loop, so they are skipped.
        QCOMPARE(sequences.mid(3), (QList<int>{159, 32, 33}));
    }

    void statusBits_data()
    {
        QTest::addColumn<int>("receipt");
        QTest::addColumn<QByteArray>("bits");
        QTest::addColumn<int>("receiptState");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("warnings");
        // All status bits are zero here, yet the open receipt alone is enough to make the status
        // an error. The receiptState values are 1 for no receipt, 2 for a fiscal and 3 for a
        // non-fiscal one.
        QTest::newRow("fiscal open") << int(TremolEmulatorState::FiscalOpen) << QByteArray(6, '\0') << 2
                                     << QStringList{"Bon fiscal deschis"} << QStringList{};
        QTest::newRow("non-fiscal open") << int(TremolEmulatorState::NonFiscalOpen) << QByteArray(6, '\0') << 3
                                         << QStringList{"Bon nefiscal deschis"} << QStringList{};
        // The length is passed explicitly because the bytes begin with a zero, which would
        // otherwise end the string at once. One bit in the third byte and one in the fourth give
        // two warnings and no error.
        QTest::newRow("nearly full") << int(TremolEmulatorState::NoReceipt) << QByteArray("\0\0\x20\x08\0\0", 6) << 1
                                     << QStringList{}
                                     << QStringList{"Jurnal electronic aproape plin", "Memorie fiscala aproape plina"};
        // This bit must stay silent: it produces neither an error nor a warning, and the receipt
        // state remains 1.
        QTest::newRow("daily report only") << int(TremolEmulatorState::NoReceipt) << QByteArray("\0\x08\0\0\0\0", 6)
                                           << 1 << QStringList{} << QStringList{};
    }
    void statusBits()
    {
        QFETCH(int, receipt);
        QFETCH(QByteArray, bits);
        QFETCH(int, receiptState);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, warnings);

        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        TremolEmulatorState state;
        state.receipt = TremolEmulatorState::Receipt(receipt);
        rig.emulator->setState(state);
        rig.emulator->setStatusBits(bits);
        const FPCommunicationStatus status = rig.run([&] { rig.driver->GetPrinterStatus(); }).status;
        QCOMPARE(int(status.receiptState), receiptState);
        QCOMPARE(status.errors, errors);
        // The flags have to agree with the lists, since a caller may look at one without the
        // other. With errors the code is 1, without them it is 0, even when there are warnings.
        QCOMPARE(status.hasErrors, !errors.isEmpty());
        QCOMPARE(int(status.error), errors.isEmpty() ? 0 : 1);
        QCOMPARE(status.warnings, warnings);
        QCOMPARE(status.hasWarnings, !warnings.isEmpty());
        QVERIFY(!status.hasInfo);
    }

    void deviceRefusal()
    {
        // A device error on a report: the acknowledgement's characters become the result.
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Lan));
        TremolEmulatorState state;
        state.receipt = TremolEmulatorState::FiscalOpen;
        rig.emulator->setState(state);
        const FPCommunicationStatus status = rig.run([&] { rig.driver->PrintFiscalReport(Enums::Z); }).status;
        QVERIFY(status.hasErrors);
        // The text for the printer's own state comes first and the one for the refused command
        // second. errorReplyEndsRun() sends the command error alone and gets just the second text.
        QCOMPARE(status.errors, (QStringList{"Bon fiscal deschis", "Comanda ilegala"}));
        QCOMPARE(int(status.error), 1);
        QCOMPARE(int(status.receiptState), 2);
        QCOMPARE(rig.results.size(), 1);
    }

    // Requests that the driver must turn down by itself. The checks cover the texts, the
    // Validation code and the fact that no byte, not even a PING, reaches the printer.
    void refusalsSendNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("report D") << "D" << QStringList{"Raportul nu este suportat"};
        QTest::newRow("report E") << "E" << QStringList{"Raportul nu este suportat"};
        QTest::newRow("interval")
            << "interval"
            << QStringList{"Protocolul Tremol vending nu defineste tiparirea raportului fiscal pe interval. Operatia "
                           "nu a fost trimisa imprimantei."};
        // Operator 0 and password 10000 are both out of range, and both messages are expected, so
        // validation must not stop at the first problem.
        QTest::newRow("operator and password")
            << "operator"
            << QStringList{"Codul operatorului trebuie sa fie in intervalul 1 - 20.",
                           "Parola operatorului trebuie sa fie in intervalul 0000 - 9999."};
        QTest::newRow("negative password")
            << "password" << QStringList{"Parola operatorului trebuie sa fie in intervalul 0000 - 9999."};
        QTest::newRow("zero") << "zero"
                              << QStringList{"Valoarea adaugarii sau retragerii trebuie sa fie diferita de zero!"};
        // 12345678.9 has ten characters as written, but it is sent with two decimals as
        // 12345678.90, which makes eleven. The length has to be judged on the formatted amount.
        QTest::newRow("eleven characters")
            << "long"
            << QStringList{"Valoarea adaugarii sau retragerii depaseste cele 10 caractere acceptate de imprimanta "
                           "Tremol."};
        // Uses the smallest raw value of the 64-bit integer, whose magnitude does not fit in the
        // same type. A length check that simply negates the amount would overflow here.
        QTest::newRow("largest amount")
            << "largest"
            << QStringList{"Valoarea adaugarii sau retragerii depaseste cele 10 caractere acceptate de imprimanta "
                           "Tremol."};
    }
    void refusalsSendNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, errors);

        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        Tremol* d = rig.driver.get();
        // A refusal is answered before the call returns.
        d->m_requestId = 9;
        // run() is not used, so the request id is set by hand and must turn up in the result. The
        // final else takes whatever name is left, so a new row without its own branch would
        // silently test the largest amount.
        if (operation == "D")
            d->PrintFiscalReport(Enums::D);
        else if (operation == "E")
            d->PrintFiscalReport(Enums::E);
        else if (operation == "interval")
            d->PrintFiscalReportInterval(Enums::SCURT, QDate(2026, 1, 1), QDate(2026, 1, 31));
        else if (operation == "operator")
            d->Monetar(amount("5"), QString(), 0, 10000);
        else if (operation == "password")
            d->Monetar(amount("5"), QString(), 1, -1);
        else if (operation == "zero")
            d->Monetar(Dec(), QStringLiteral("x"), 1, 0);
        else if (operation == "long")
            d->Monetar(amount("12345678.9"), QString(), 1, 0);
        else
            d->Monetar(Dec::fromRaw(std::numeric_limits<qint64>::min()), QString(), 1, 0);
        QCOMPARE(rig.results.size(), 1);
        const FPCommunicationStatus status = rig.results.first().status;
        QCOMPARE(rig.results.first().id, 9);
        QVERIFY(status.hasErrors);
        QCOMPARE(status.errors, errors);
        QCOMPARE(int(status.error), int(FPCommunicationError::Validation));
        // A refusal does not count as a started print: no begin is signalled, and the queue and
        // the request id are cleared as after a normal run.
        QCOMPARE(rig.begins, 0);
        QVERIFY(d->m_commands.isEmpty());
        QCOMPARE(d->m_requestId, -1);
        // Runs the event loop for a moment, so that a frame sent by mistake would have time to
        // reach the emulator before the list is checked.
        QTest::qWait(50);
        QCOMPARE(rig.emulator->receivedCommands(), QStringList());
    }

    // Checks that the cash text is cut to the line width. With a width of 12 the text keeps 10
    // characters, "Abcdefghij", so two places of the line are not available to it.
    void cashTextCutToLine()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        rig.driver->m_maxNonFiscalTextLength = 12;
        QVERIFY(!rig.run([&] { rig.driver->Monetar(amount("3"), QStringLiteral("Abcdefghijklmnop"), 2, 0); })
                     .status.hasErrors);
        QCOMPARE(rig.emulator->dataTexts("CASH_IN_OUT"), QStringList{"2;0   ;0;3@Abcdefghij"});
    }

    // Romanian letters that the printer's code page lacks are sent as their base letters, while î
    // and € belong to the page and arrive unchanged.
    void romanianTextFolded()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        QVERIFY(!rig.run([&] { rig.driver->Monetar(amount("1"), QString::fromUtf8("Ștefan țuică î€"), 1, 0); })
                     .status.hasErrors);
        QCOMPARE(rig.emulator->dataTexts("CASH_IN_OUT"), QStringList{QString::fromUtf8("1;0   ;0;1@Stefan tuica î€")});
    }

    // Warnings gathered while a print is being prepared go out with the next result and must then
    // be cleared, or the unrelated status request that follows would report them again.
    void validationWarningsOnce()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        rig.driver->m_validationWarnings = QStringList{"aliniere corectata"};
        // A queue entry maps a command to its data text; the inner braces are that single pair.
        rig.driver->m_commands.append(Tremol::CommandEntry{{Tremol::PING, QString()}});
        rig.driver->m_commands.append(Tremol::CommandEntry{{Tremol::READ_STATUS, QString()}});
        const FPCommunicationStatus first = rig.run([&] { rig.driver->print(); }).status;
        QCOMPARE(first.warnings, QStringList{"aliniere corectata"});
        QVERIFY(first.hasWarnings);
        const FPCommunicationStatus second = rig.run([&] { rig.driver->GetPrinterStatus(); }).status;
        QVERIFY(!second.hasWarnings);
        QVERIFY(second.warnings.isEmpty());
    }

    // The model reply decides whether a queue that needs barcodes may go on. A supported model
    // continues with READ_STATUS, after a second PING that the driver adds itself. An unknown or
    // empty model ends the run right after READ_MODEL.
    void barcodeModel_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("FP-2000") << "FP-2000;ZK123" << true << QStringList{"PING", "READ_MODEL", "PING", "READ_STATUS"};
        QTest::newRow("S25") << "S25;ZK1" << false << QStringList{"PING", "READ_MODEL"};
        QTest::newRow("empty") << "" << false << QStringList{"PING", "READ_MODEL"};
    }
    void barcodeModel()
    {
        QFETCH(QString, model);
        QFETCH(bool, supported);
        QFETCH(QStringList, commands);

        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        rig.emulator->setModel(model);
        Tremol* d = rig.driver.get();
        // On a fresh driver the model is not known yet, so the call must succeed and leave the
        // decision to the READ_MODEL reply.
        QVERIFY(d->prepareBarcodeCapability(true));
        d->m_commands.append(Tremol::CommandEntry{{Tremol::PING, QString()}});
        d->m_commands.append(Tremol::CommandEntry{{Tremol::READ_MODEL, QString()}});
        d->m_commands.append(Tremol::CommandEntry{{Tremol::READ_STATUS, QString()}});
        const FPCommunicationStatus status = rig.run([&] { d->print(); }).status;
        QCOMPARE(rig.emulator->receivedCommands(), commands);
        // The answer is remembered as 1 for supported and 2 for unsupported. Later calls that need
        // barcodes follow it, while a call that does not need them succeeds in both cases.
        QCOMPARE(d->m_barcodeCapability, supported ? 1 : 2);
        QCOMPARE(status.hasErrors, !supported);
        QCOMPARE(d->prepareBarcodeCapability(true), supported);
        QVERIFY(d->prepareBarcodeCapability(false));
        if (!supported) {
            QCOMPARE(int(status.error), 8);
            QCOMPARE(status.errors.size(), 1);
            QVERIFY(status.errors.first().startsWith(model.isEmpty() ? "Nu s-a putut identifica modelul Tremol."
                                                                     : "Modelul Tremol S25 nu suporta"));
            // Nothing is left to continue: the barcode would still be refused.
            QVERIFY(d->m_savedCommands.isEmpty());
        }
    }

    // A command error in the middle of a queue must end the run with one result and keep the rest
    // of the work for a later continuation.
    void errorReplyEndsRun_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("name");
        QTest::newRow("close receipt") << int(Tremol::CLOSE_FISCAL_RECEIPT) << "CLOSE_FISCAL_RECEIPT";
        QTest::newRow("vat rates") << int(Tremol::READ_VAT_RATES) << "READ_VAT_RATES";
        QTest::newRow("payment names") << int(Tremol::READ_PAYMENT_NAMES) << "READ_PAYMENT_NAMES";
    }
    void errorReplyEndsRun()
    {
        QFETCH(int, command);
        QFETCH(QString, name);

        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        // Printer character 0 adds no error text of its own, so the single message expected below
        // comes from command character 2.
        rig.emulator->setFault(name, 1, "ackError", {{"printer", "0"}, {"command", "2"}});
        Tremol* d = rig.driver.get();
        d->m_commands.append(Tremol::CommandEntry{{Tremol::PING, QString()}});
        d->m_commands.append(Tremol::CommandEntry{{Tremol::Command(command), QString()}});
        d->m_commands.append(Tremol::CommandEntry{{Tremol::READ_STATUS, QString()}});
        const TremolRig::Result result = rig.run([&] { d->print(); });
        QCOMPARE(rig.results.size(), 1);
        QVERIFY(result.status.hasErrors);
        QCOMPARE(result.status.errors, QStringList{"Comanda ilegala"});
        QCOMPARE(int(result.status.error), 1);
        QCOMPARE(rig.emulator->receivedCommands(), (QStringList{"PING", name}));
        // The refused command is saved together with the one that had not been sent, in their
        // original order. The PING was done and is not saved.
        QCOMPARE(d->m_savedCommands.size(), 2);
        QVERIFY(d->m_savedCommands.at(0).contains(Tremol::Command(command)));
        QVERIFY(d->m_savedCommands.at(1).contains(Tremol::READ_STATUS));
    }

    // Frames that cannot be encoded: 125 data bytes are one more than a frame can carry, and 0x80
    // is one above the highest command byte.
    void unsendableFrame_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("length");
        QTest::newRow("125 data bytes") << int(Tremol::PRINT_TEXT) << 125;
        QTest::newRow("command 0x80") << 0x80 << 0;
    }
    void unsendableFrame()
    {
        QFETCH(int, command);
        QFETCH(int, length);
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Serial));
        Tremol* d = rig.driver.get();
        d->m_commands.append(Tremol::CommandEntry{{Tremol::PING, QString()}});
        d->m_commands.append(Tremol::CommandEntry{{Tremol::Command(command), QString(length, QLatin1Char('x'))}});
        // This has to stand before the run. It swallows the expected warning and fails the test if
        // that exact text is not logged.
        QTest::ignoreMessage(QtWarningMsg, "Comanda Tremol nu poate fi codificata; datele sunt prea lungi sau comanda "
                                           "este invalida.");
        const FPCommunicationStatus status = rig.run([&] { d->print(); }).status;
        QCOMPARE(int(status.error), 6);
        QCOMPARE(status.errors, QStringList{"Eroare de comunicatie.(SER)"});
        QCOMPARE(rig.emulator->receivedCommands(), QStringList{"PING"});
        // The sequence number of the frame that could not be built is used up.
        QCOMPARE(d->m_sequence, 33);
        QCOMPARE(rig.results.size(), 1);
    }

    // Feeds the info lists of two real replies into the table builders. The builders return new
    // objects, which the test owns and deletes through unique_ptr.
    void tablesFromReplies()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Lan));
        rig.emulator->setVatRates({"21.00%", "11.00%", "x", "0.00%", "0.00%", "0.00%"});
        const FPCommunicationStatus vatStatus = rig.run([&] { rig.driver->GetTVARates(); }).status;
        std::unique_ptr<Vats> vats(rig.driver->MakeVatsFromInfo(vatStatus.info));
        // The third rate, "x", is not a number and gives no row. Letters follow the position in
        // the reply, so the row after B is D and not C. Renumbering the rows would tie a rate to
        // the wrong letter.
        QCOMPARE(vats->rowCount(), 4);
        QCOMPARE(vats->getVat(0)->name(), QStringLiteral("TVA 21.00%"));
        QCOMPARE(vats->getVat(1)->index(), QStringLiteral("B"));
        QCOMPARE(vats->getVat(2)->index(), QStringLiteral("D"));

        rig.emulator->setPaymentNames({"Bani", "", "  Tichet  "});
        const FPCommunicationStatus payStatus = rig.run([&] { rig.driver->GetPayMethods(); }).status;
        std::unique_ptr<PayMethods> methods(rig.driver->MakePayMethodsFromInfo(payStatus.info));
        // Nine rows are expected although just three names were set. The empty second name comes
        // out as "Card", and the spaces around "Tichet" are trimmed.
        QCOMPARE(methods->rowCount(), 9);
        QCOMPARE(methods->getPayMethod(0)->name(), QStringLiteral("Bani"));
        QCOMPARE(methods->getPayMethod(1)->name(), QStringLiteral("Card"));
        QCOMPARE(methods->getPayMethod(2)->name(), QStringLiteral("Tichet"));
    }
};

// The driver and the emulator talk through an event loop, so this test needs an application
// object.
QTEST_MAIN(TremolOperationsTest)
#include "tst_tremoloperations.moc"

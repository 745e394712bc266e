/*
 * Plays link and device faults against single commands and checks how often the driver transmits,
 * how often the device executes and what the result says. A data table drives most cases: a row
 * scripts the emulator, the test starts a cash movement or a Z report, and the counters are
 * compared with the row. The remaining tests follow a failure into the commands kept for Continue.
 * What ties them together is the sequence number: a repeat with the same number is answered from
 * the device's cache, while a new number makes the device carry the command out.
 */
#include "datecsrig.h"

using namespace QOrvaneFiscalPrinter;

namespace {

struct Fault
{
    QString command;
    // Attempt 1 spoils the first transmission only, so the retry gets through; 0 spoils each one,
    // so the retries run out.
    int attempt;
    QString kind;
    QVariantMap args;
};

} // namespace

// Lets the list travel through QVariant as a test column. The macro specializes a Qt template and
// so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Fault>)

// The link rules under every kind of fault the emulator can play.
class TestDatecsFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepareDatecsTestData(); }

    void faults_data()
    {
        // The report column tells the two operations apart by comparing with Enums::Z, so 0 must
        // not be the value of Z.
        QTest::addColumn<int>("report");          // 0 cash in, Enums::Z for a Z report
        QTest::addColumn<QList<Fault>>("script");
        QTest::addColumn<int>("error");           // FPCommunicationError of the result
        QTest::addColumn<QString>("firstError");  // start of the first error text, empty for success
        QTest::addColumn<int>("transmissions");   // frames of the faulted command the device received
        QTest::addColumn<int>("executions");      // times it carried the command out
        QTest::addColumn<bool>("linkClosed");

        const QString cash = QStringLiteral("CASH_IN_OUT");
        const QString z = QStringLiteral("DAILY_REPORT");
        const QString zText = QStringLiteral("Rezultatul raportului Z este incert.");
        // A NAK means the command was not carried out, so two transmissions give one execution.
        // When the NAKs go on, the driver stops after the third and the count stays 0, but the
        // port remains open.
        QTest::newRow("nak then success") << 0 << QList<Fault>{{cash, 1, "nak", {}}} << 0 << QString() << 2 << 1 << false;
        QTest::newRow("nak three times") << 0 << QList<Fault>{{cash, 0, "nak", {}}} << 1
                                         << QStringLiteral("Eroare de comunicatie.(NAK)") << 3 << 0 << false;
        // Silence is the fault that also costs the link: after three unanswered transmissions the
        // port is closed, while a spoiled or negative answer leaves it open.
        QTest::newRow("silence") << 0 << QList<Fault>{{cash, 0, "silence", {}}} << 4
                                 << QStringLiteral("Eroare de comunicație. Nu am primit") << 3 << 0 << true;
        // Here the reply is damaged, not the request. The device has executed the command by then,
        // so the count is 1 however many times the frame is repeated.
        QTest::newRow("bad bcc then cached reply")
            << 0 << QList<Fault>{{cash, 1, "bad-bcc", {}}} << 0 << QString() << 2 << 1 << false;
        QTest::newRow("bad bcc always") << 0 << QList<Fault>{{cash, 0, "bad-bcc", {}}} << 2
                                        << QStringLiteral("Raspuns Datecs malformat: BCC invalid.") << 3 << 1 << false;
        QTest::newRow("bad seq always") << 0 << QList<Fault>{{cash, 0, "bad-seq", {}}} << 3
                                        << QStringLiteral("Raspuns Datecs malformat: SEQ") << 3 << 1 << false;
        QTest::newRow("late duplicate ignored")
            << 0 << QList<Fault>{{cash, 1, "late-duplicate", {}}} << 0 << QString() << 1 << 1 << false;
        QTest::newRow("stray bytes") << 0 << QList<Fault>{{cash, 1, "stray", {}}} << 0 << QString() << 1 << 1 << false;
        // Four pieces 100 ms apart still count as one reply, while a pause of 700 ms makes the
        // driver send again. Its limit for a pause inside a reply thus lies between these values,
        // and changing it past either one breaks a row.
        QTest::newRow("split below gap") << 0 << QList<Fault>{{cash, 1, "split", {{"pieces", 4}, {"gapMs", 100}}}} << 0
                                         << QString() << 1 << 1 << false;
        QTest::newRow("split above gap") << 0 << QList<Fault>{{cash, 1, "split", {{"pieces", 2}, {"gapMs", 700}}}} << 0
                                         << QString() << 2 << 1 << false;
        // The device signals every 100 ms for 1.5 seconds that it is still working. The driver has
        // to go on waiting through it, since one transmission is expected.
        QTest::newRow("busy") << 0 << QList<Fault>{{cash, 1, "syn", {{"intervalMs", 100}, {"durationMs", 1500}}}} << 0
                              << QString() << 1 << 1 << false;
        // A Z report is sent once, whatever the fault. All three rows end with the same code and
        // the same text about an uncertain result, whether the device printed the report or not.
        QTest::newRow("z nak") << int(Enums::Z) << QList<Fault>{{z, 0, "nak", {}}} << 4 << zText << 1 << 0 << false;
        QTest::newRow("z silence after execution") << int(Enums::Z)
                                                   << QList<Fault>{{z, 0, "silence", {{"execute", true}}}} << 4 << zText
                                                   << 1 << 1 << true;
        QTest::newRow("z bad bcc") << int(Enums::Z) << QList<Fault>{{z, 0, "bad-bcc", {}}} << 4 << zText << 1 << 1
                                   << false;
    }

    void faults()
    {
        QFETCH(int, report);
        QFETCH(QList<Fault>, script);
        QFETCH(int, error);
        QFETCH(QString, firstError);
        QFETCH(int, transmissions);
        QFETCH(int, executions);
        QFETCH(bool, linkClosed);

        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        for (const Fault& f : script)
            r.emulator->setFault(f.command, f.attempt, f.kind, f.args);
        const QString command = script.first().command;
        if (report == int(Enums::Z))
            r.driver->PrintFiscalReport(Enums::Z);
        else
            r.driver->Monetar(dec::decimal<10>(25), QString());

        const FPCommunicationStatus s = r.result();
        QCOMPARE(int(s.error), error);
        if (firstError.isEmpty())
            QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        else
            QVERIFY2(!s.errors.isEmpty() && s.errors.first().startsWith(firstError), qPrintable(s.errors.join('|')));
        QCOMPARE(r.emulator->receivedCount(command), transmissions);
        QCOMPARE(r.emulator->executionCount(command), executions);
        // A closed link shows as a null port pointer, not merely as a port that is no longer open.
        QCOMPARE(r.driver->m_serialPort.isNull(), linkClosed);
        // Every transmission of one frame carries the same sequence number.
        const QList<int> seqs = r.sequencesOf(command);
        for (int seq : seqs)
            QCOMPARE(seq, seqs.first());
        // Nothing may be left for Continue after a failed Z report, or pressing it could print a
        // second one.
        if (report == int(Enums::Z))
            QVERIFY(r.driver->m_continueCommands.isEmpty());
        QVERIFY2(r.violations().isEmpty(), qPrintable(r.violations().join('|')));
    }

    // Continue resends the held frame with its sequence number; the device answers from its cache and
    // carries the cash movement out once.
    void continueResendsTheHeldFrame()
    {
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        r.emulator->setFault(QStringLiteral("CASH_IN_OUT"), 0, QStringLiteral("silence"), {{"execute", true}});
        r.driver->Monetar(dec::decimal<10>(40), QString());
        FPCommunicationStatus s = r.result();
        QCOMPARE(s.error, FPCommunicationError::ResponseTimeout);
        QCOMPARE(r.emulator->executionCount(QStringLiteral("CASH_IN_OUT")), 1);
        QCOMPARE(r.driver->m_continueCommands.size(), 1);
        // The frame must outlive the failed run, because its bytes hold the sequence number the
        // device already knows.
        const QByteArray held = r.driver->m_currentFrame;

        // Without this the resent frame would meet the same silence again.
        r.emulator->clearFaults();
        r.driver->Continue();
        s = r.result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(r.driver->m_currentFrame, held);
        const QList<int> seqs = r.sequencesOf(QStringLiteral("CASH_IN_OUT"));
        // Three transmissions of the failed run and one from Continue make four, yet there is one
        // execution and 40 is booked once, as 4000 cents.
        QCOMPARE(seqs.size(), 4);
        QCOMPARE(seqs.last(), seqs.first());
        QCOMPARE(r.emulator->executionCount(QStringLiteral("CASH_IN_OUT")), 1);
        QCOMPARE(r.emulator->state().cashInCents, qint64(4000));
    }

    // A device error is not a link failure: Continue sends the command as a new frame.
    void continueAfterDeviceErrorSendsANewFrame()
    {
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        r.emulator->setFault(QStringLiteral("CASH_IN_OUT"), 0, QStringLiteral("device-error"), {{"code", -111000}});
        r.driver->Monetar(dec::decimal<10>(3), QString());
        FPCommunicationStatus s = r.result();
        QVERIFY(s.hasErrors);
        // The error code stays at NoError because the link worked; only hasErrors and the texts
        // tell of the refusal.
        QCOMPARE(s.error, FPCommunicationError::NoError);
        r.emulator->clearFaults();
        r.driver->Continue();
        s = r.result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        const QList<int> seqs = r.sequencesOf(QStringLiteral("CASH_IN_OUT"));
        // Two frames in all show that the driver does not retry a refusal by itself. Their numbers
        // must differ, since under the old one the device would repeat its cached answer, the
        // error, and never run the command.
        QCOMPARE(seqs.size(), 2);
        QVERIFY(seqs.at(0) != seqs.at(1));
        QCOMPARE(r.emulator->executionCount(QStringLiteral("CASH_IN_OUT")), 1);
    }

    // A checksum the device does not confirm ends the upload with an error; Continue finishes it.
    void logoChecksumMismatchEndsTheRun()
    {
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        const QByteArray image(200, '\x5a');
        r.emulator->setFault(QStringLiteral("LOGO#3"), 0, QStringLiteral("logo-checksum"));
        r.driver->UploadLogo(image.toBase64());
        FPCommunicationStatus s = r.result();
        QVERIFY(s.hasErrors);
        QVERIFY2(s.errors.first().startsWith(QStringLiteral("Suma de control a logo-ului")), qPrintable(s.errors.join('|')));
        QVERIFY(!r.driver->m_continueCommands.isEmpty());
        // A queue entry maps a command to its data, so the key of its first element is the command
        // code. A logo step is still at the head, and the device has stored no image.
        QCOMPARE(r.driver->m_continueCommands.first().constBegin().key(), Datecs::LOGO);
        QVERIFY(r.emulator->logo().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDatecsFaults)
#include "tst_datecsfaults.moc"

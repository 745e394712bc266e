/*
 * Runs the driver's operations against a healthy emulator and compares the results with the
 * device's state. Most tests run twice, because their data functions share links(), and rig()
 * reads the current row to build the matching connection. A test then alternates between starting
 * one operation and calling result(), since the driver's members and the emulator's state are
 * settled only after that. Several runs share one rig within a test, so later expectations build
 * on the state left by earlier ones.
 */
#include "datecsrig.h"

#include "paymethod.h"
#include "paymethods.h"
#include "vat.h"
#include "vats.h"

using namespace QOrvaneFiscalPrinter;

// Every operation of the driver against the emulator, once over a pseudo-terminal and once over TCP.
class TestDatecsLink : public QObject
{
    Q_OBJECT

private:
    void links()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("pty") << int(DatecsRig::Pty);
        QTest::newRow("tcp") << int(DatecsRig::Tcp);
    }

    // QFETCH reads the row of the running test, so this works only in tests whose data function
    // calls links(). The rig holds QObjects and cannot be moved, hence the pointer. It is returned
    // even if the emulator did not start, and the caller has to check ok().
    std::unique_ptr<DatecsRig> rig()
    {
        QFETCH(int, link);
        auto r = std::make_unique<DatecsRig>(DatecsRig::Link(link));
        if (!r->ok())
            qWarning() << "emulator did not start:" << r->startError;
        return r;
    }

private slots:
    void initTestCase() { prepareDatecsTestData(); }

    void statusPairAndReports_data() { links(); }
    void statusPairAndReports()
    {
        auto r = rig();
        QVERIFY(r->ok());
        Datecs* d = r->driver;

        // The request number belongs to one run: it comes back as the signal's third argument and
        // is then reset to -1, so a later run cannot report under it.
        d->m_requestId = 7;
        d->GetPrinterStatus();
        FPCommunicationStatus s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(r->completed->at(0).at(2).toInt(), 7);
        QCOMPARE(d->m_requestId, -1);
        QCOMPARE(s.serialNumber, QStringLiteral("DT000001"));
        QCOMPARE(s.fiscalMemoryNumber, QStringLiteral("4000000001"));
        // State 1 is what the driver reports with no receipt open; cancelAndForcedClose sees it
        // change to 2 while one is.
        QCOMPARE(int(s.receiptState), 1);
        QCOMPARE(d->m_model, QStringLiteral("FP-700"));
        QCOMPARE(d->m_maxNonFiscalTextLength, 48);
        QCOMPARE(d->m_engineState, Datecs::IDLE);

        d->PrintFiscalReport(Enums::X);
        s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        // X and Z go out as the same command, so its count rises with both, from 1 to 2, but only
        // the Z report moves the Z number from 0 to 1.
        QCOMPARE(r->emulator->executionCount(QStringLiteral("DAILY_REPORT")), 1);
        QCOMPARE(r->emulator->state().zNumber, 0);

        d->PrintFiscalReport(Enums::Z);
        s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(r->emulator->state().zNumber, 1);
        QCOMPARE(s.zNumber, QStringLiteral("1"));
        QCOMPARE(r->emulator->executionCount(QStringLiteral("DAILY_REPORT")), 2);

        d->PrintFiscalReportInterval(Enums::DETALIAT, QDate(2024, 3, 1), QDate(2024, 3, 31));
        s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(r->emulator->executionCount(QStringLiteral("FISCAL_MEMORY_REPORT_BY_DATE")), 1);

        // Sequence numbers of consecutive frames follow each other; the emulator saw no protocol slip.
        const QList<int> seqs = r->sequencesOf(QStringLiteral("READ_STATUS"));
        QCOMPARE(seqs.size(), 3);
        QVERIFY(r->violations().isEmpty());
    }

    void cashInAndOut_data() { links(); }
    void cashInAndOut()
    {
        auto r = rig();
        QVERIFY(r->ok());
        r->driver->Monetar(dec::decimal<10>(100), QStringLiteral("sold"));
        FPCommunicationStatus s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        // The sign picks the direction. The device keeps two positive totals, so 100 and -12.5 end
        // as 10000 cents in and 1250 cents out, not as a balance of 8750.
        r->driver->Monetar(-dec::decimal<10>(12.5), QString());
        s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        const DatecsEmulatorState st = r->emulator->state();
        QCOMPARE(st.cashInCents, qint64(10000));
        QCOMPARE(st.cashOutCents, qint64(1250));
        QCOMPARE(r->emulator->executionCount(QStringLiteral("CASH_IN_OUT")), 2);
    }

    void tablesBecomeModels_data() { links(); }
    void tablesBecomeModels()
    {
        auto r = rig();
        QVERIFY(r->ok());
        r->driver->GetTVARates();
        FPCommunicationStatus s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        // The model comes back as a plain pointer that the caller has to delete, hence the
        // unique_ptr.
        std::unique_ptr<Vats> vats(r->driver->MakeVatsFromInfo(s.info));
        QCOMPARE(vats->getVats().size(), 7);
        QCOMPARE(vats->getVats().at(0)->property("name").toString(), QStringLiteral("TVA 19.00%"));
        QCOMPARE(vats->getVats().at(6)->property("disabled").toBool(), true);

        // The state is read, changed and written back as a whole, so the other fields keep their
        // values. Index 2 must then show up as the third method being forbidden while its
        // neighbour at index 1 stays allowed.
        DatecsEmulatorState st = r->emulator->state();
        st.paymentForbidden[2] = QStringLiteral("1");
        r->emulator->setState(st);
        r->driver->GetPayMethods();
        s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(s.info.size(), 10);
        std::unique_ptr<PayMethods> methods(r->driver->MakePayMethodsFromInfo(s.info));
        // Ten entries of the reply make nine methods, so the two sizes must not be assumed equal.
        QCOMPARE(methods->getPayMethods().size(), 9);
        QCOMPARE(methods->getPayMethods().at(8)->property("name").toString(), QStringLiteral("Bon valoric"));
        QCOMPARE(methods->getPayMethods().at(2)->property("interzis").toBool(), true);
        QCOMPARE(methods->getPayMethods().at(1)->property("interzis").toBool(), false);
        // A flag left set would make the driver treat a later run as part of the payment table
        // read.
        QVERIFY(!r->driver->m_payMethodReadActive);
    }

    void logoUpload_data() { links(); }
    void logoUpload()
    {
        auto r = rig();
        QVERIFY(r->ok());
        // Since 37 is odd, i * 37 runs through all 256 byte values before it repeats: 0, 37, 74
        // and, at i = 7, 259 - 256 = 3. The image thus holds zero and control bytes, and a lost or
        // swapped block shows up in the comparison.
        QByteArray image;
        for (int i = 0; i < 400; ++i)
            image.append(char((i * 37) & 0xFF));
        r->driver->UploadLogo(image.toBase64());
        const FPCommunicationStatus s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(r->emulator->logo(), image);
        // The upload also has to switch logo printing on, not just store the image.
        QCOMPARE(r->emulator->state().parameters.value(QStringLiteral("LogoPrint/0")), QStringLiteral("1"));
    }

    void displayTexts_data() { links(); }
    void displayTexts()
    {
        auto r = rig();
        QVERIFY(r->ok());
        // A tab inside a text must not become a field separator on the wire.
        r->driver->ShowSubtotalOnDisplay(QStringLiteral("  Total\t12.50 lei foarte lung  "), QStringLiteral("Multumim"));
        FPCommunicationStatus s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        DatecsEmulatorState st = r->emulator->state();
        // The outer blanks are dropped, the tab becomes a blank and the rest is cut to 20
        // characters, which ends the text after "foar".
        QCOMPARE(st.displayUpper, QStringLiteral("Total 12.50 lei foar"));
        QCOMPARE(st.displayLower, QStringLiteral("Multumim"));

        r->driver->BottomTextExternalDisplay(QStringLiteral("Jos"), false);
        s = r->result();
        QVERIFY(!s.hasErrors);
        QCOMPARE(r->emulator->state().displayLower, QStringLiteral("Jos"));
        // Writing the lower line must leave the upper one as it was.
        QCOMPARE(r->emulator->state().displayUpper, QStringLiteral("Total 12.50 lei foar"));

        r->driver->ClearExternalDisplay();
        s = r->result();
        QVERIFY(!s.hasErrors);
        QVERIFY(r->emulator->state().displayUpper.isEmpty());
    }

    void cancelAndForcedClose_data() { links(); }
    void cancelAndForcedClose()
    {
        auto r = rig();
        QVERIFY(r->ok());
        Datecs* d = r->driver;
        // Opens a receipt and sells one article without paying, so each caller gets a receipt that
        // is still open and has to cancel it or pay and close it.
        auto openReceipt = [&] {
            d->m_status.reset();
            d->m_commands = {Datecs::CommandEntry{{Datecs::OPEN_FISCAL_RECEIPT, QStringLiteral("1\t0001\t1\t\t\t")}},
                             Datecs::CommandEntry{{Datecs::REGISTER_SALE,
                                                   QStringLiteral("Paine\t1\t2.50\t2\t0\t\t1\tBUC\t")}}};
            d->print();
            return r->result();
        };
        d->m_protocolTracing = true;
        QSignalSpy trace(d, &Datecs::protocolTrace);
        FPCommunicationStatus s = openReceipt();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(int(s.receiptState), 2);
        // Tracing is turned off before the later runs, so the spy holds the frames of the first
        // receipt only.
        d->m_protocolTracing = false;
        // The opening frame carries the operator's password: its bytes stay out of the trace.
        QStringList hexOf;
        for (const QList<QVariant>& args : trace) {
            const QVariantMap e = args.at(0).toMap();
            // A plus marks a frame whose bytes were traced, a minus one that was only named. The
            // opening command 0x30 must give a minus and the sale 0x31 a plus, which shows that
            // the rule hides one command and not the whole trace.
            if (e.value("action") == QLatin1String("datecs.frame.tx"))
                hexOf << e.value("command").toString() + QLatin1Char(e.contains("frame_hex") ? '+' : '-');
        }
        QCOMPARE(hexOf, (QStringList{"0x30-", "0x31+"}));

        d->CancelFiscalBill();
        s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QCOMPARE(int(s.receiptState), 1);
        QVERIFY(!r->emulator->state().fiscalReceiptOpen);

        s = openReceipt();
        QVERIFY(!s.hasErrors);
        // The amount due is paid first and the receipt closed after it, as two runs that each need
        // their own result().
        d->ForcePay();
        s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        d->ForceClose();
        s = r->result();
        QVERIFY2(!s.hasErrors, qPrintable(s.errors.join('|')));
        QVERIFY(!s.docNumber.isEmpty());
        // The number in the result must be the one the device gave the receipt, not one counted by
        // the driver.
        QCOMPARE(s.receiptNumber, QString::number(r->emulator->state().receiptNumber));
        QVERIFY(!r->emulator->state().fiscalReceiptOpen);
    }

    // A device error ends the run with the table's text and keeps the rest for Continue.
    void deviceErrorKeepsTheRest()
    {
        DatecsRig r(DatecsRig::Pty);
        QVERIFY(r.ok());
        // No such receipt is open on a fresh emulator, so the device refuses the command. The
        // refused command itself stays in the queue, which is why one entry is left although
        // nothing was meant to follow it.
        r.driver->CloseNonFiscalBill(true);
        const FPCommunicationStatus s = r.result();
        QVERIFY(s.hasErrors);
        QCOMPARE(s.error, FPCommunicationError::NoError);
        QCOMPARE(r.driver->m_continueCommands.size(), 1);
        QCOMPARE(r.driver->m_continueCommands.first().constBegin().key(), Datecs::CLOSE_NONFISCAL_RECEIPT);
    }
};

QTEST_GUILESS_MAIN(TestDatecsLink)
#include "tst_datecslink.moc"

/*
 * Checks what a Datecs driver queues, refuses and makes of replies without a printer or an
 * emulator. Operations run on a driver that cannot connect, so the commands meant for the device
 * stay readable in its Continue list. Reply tests skip the link: they write one command, its
 * answer and status bytes into the driver's members, call getErrorStatus() and see whether the run
 * ended or moved on. The model tests feed string lists straight to the functions that build VAT
 * rates and payment methods. Each case or row builds its own driver, so no state passes between
 * them.
 */
#include "datecs.h"
#include "datecssequencestore.h"
#include "paymethod.h"
#include "paymethods.h"
#include "vat.h"
#include "vats.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace QOrvaneFiscalPrinter;
using namespace QOrvaneConnectionInfo;

namespace {

// A driver with no link: every run fails on the connection at once, and the commands the operation
// queued are left, in order, in m_continueCommands.
struct Unlinked
{
    Unlinked() : driver(QStringLiteral("U"), UsbConnectionInfo{}, 48, &owner), spy(&driver, &Datecs::printCompleted) {}

    // Gives each kept entry as command text, a space and the payload. An entry is a map read
    // through its first pair only. A command with an empty payload therefore ends in the space, as
    // in "0x4a ".
    QStringList queued() const
    {
        QStringList out;
        for (const Datecs::CommandEntry& e : driver.m_continueCommands)
            out.append(Datecs::commandText(e.constBegin().key()) + QLatin1Char(' ') + e.constBegin().value());
        return out;
    }

    FPCommunicationStatus waitResult()
    {
        // wait() only counts signals that arrive while it waits, so isEmpty() covers a result
        // emitted before the call. Such a result is still found, but only after the full 5
        // seconds.
        if (!spy.wait(5000) && spy.isEmpty())
            return {};
        // Taking the result off the spy lets a later count of 0 prove that no second one came.
        return spy.takeFirst().at(0).value<FPCommunicationStatus>();
    }

    // The order of these members matters. The owner must exist before the driver that gets it as
    // parent, and the driver before the spy that connects to it. Destruction runs backwards, so
    // the driver is gone before its parent could delete it.
    QObject owner;
    Datecs driver;
    QSignalSpy spy;
};

using Operation = std::function<void(Datecs&)>;

} // namespace

// QTest columns and QFETCH carry values by metatype, and a std::function has none until it is
// declared here.
Q_DECLARE_METATYPE(Operation)

class TestDatecsOperations : public QObject
{
    Q_OBJECT

private slots:
    void queuedCommands_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("expected");
        // These two commands go ahead of the reports, the cash operations and the logo. After a
        // cancel they come behind it instead, which is why that row adds them on the right.
        const QStringList pair{QStringLiteral("0x5a 1\t"), QStringLiteral("0x4a ")};
        QTest::newRow("X") << Operation([](Datecs& d) { d.PrintFiscalReport(Enums::X); })
                           << pair + QStringList{QStringLiteral("0x45 X\t")};
        // A failed Z report is never kept for Continue.
        QTest::newRow("Z") << Operation([](Datecs& d) { d.PrintFiscalReport(Enums::Z); }) << QStringList{};
        QTest::newRow("interval") << Operation([](Datecs& d) {
            d.PrintFiscalReportInterval(Enums::DETALIAT, QDate(2024, 3, 1), QDate(2024, 3, 31));
        }) << pair + QStringList{QStringLiteral("0x5e 1\t01-03-24\t31-03-24\t")};
        // The sign becomes the first field and the amount is sent without it: -12.50 gives "1" and
        // "12.50", while the positive amounts below give "0".
        QTest::newRow("cash out") << Operation([](Datecs& d) { d.Monetar(-dec::decimal<10>(12.5), QString()); })
                                  << pair + QStringList{QStringLiteral("0x46 1\t12.50\t")};
        // Half-up on the decimal value itself.
        QTest::newRow("cash 1.005") << Operation([](Datecs& d) {
            // Built from text because the double nearest to 1.005 lies just below it and could
            // round to 1.00. The decimal holds 1.005 exactly and gives 1.01.
            d.Monetar(dec::fromString<10>(std::string("1.005")), QString());
        }) << pair + QStringList{QStringLiteral("0x46 0\t1.01\t")};
        // Rounds down to 4999.99, so an amount just under the limit of 5000 is still accepted.
        QTest::newRow("cash 4999.994") << Operation([](Datecs& d) {
            d.Monetar(dec::fromString<10>(std::string("4999.994")), QString());
        }) << pair + QStringList{QStringLiteral("0x46 0\t4999.99\t")};
        // The outer spaces go, the tab and the control character each become a space, and the rest
        // is cut to 20 characters, ending at "r". The literal is split after \x01 because the "e"
        // and "f" that follow would otherwise be read as more hex digits.
        QTest::newRow("top text cut and cleaned")
            << Operation([](Datecs& d) { d.TopTextExternalDisplay(QStringLiteral("  ab\tcd\x01" "efghijklmnopqrstuvwxyz "), true); })
            << QStringList{QStringLiteral("0x21 "), QStringLiteral("0x2f ab cd efghijklmnopqr\t")};
        QTest::newRow("bottom blank") << Operation([](Datecs& d) { d.BottomTextExternalDisplay(QStringLiteral("   "), false); })
                                      << QStringList{QStringLiteral("0x23 \t")};
        QTest::newRow("cancel") << Operation([](Datecs& d) { d.CancelFiscalBill(); })
                                << QStringList{QStringLiteral("0x3c ")} + pair;
        QTest::newRow("force pay") << Operation([](Datecs& d) { d.ForcePay(); }) << QStringList{QStringLiteral("0x35 0\t\t")};
        QTest::newRow("non-fiscal close") << Operation([](Datecs& d) { d.CloseNonFiscalBill(false); })
                                          << QStringList{QStringLiteral("0x27 1\t")};
        // The 76 bytes go out in pieces of at most 72, so one full piece and one of 4 stand
        // between START and STOPP.
        QStringList logo = pair;
        logo << QStringLiteral("0xca START\t") << QStringLiteral("0xca ") + QString(72, 'A') + '\t'
             << QStringLiteral("0xca AAAA\t") << QStringLiteral("0xca STOPP\t") << QStringLiteral("0xff LogoPrint\t0\t1\t")
             << QStringLiteral("0xca UPDATE\t");
        QTest::newRow("logo 76 bytes") << Operation([](Datecs& d) { d.UploadLogo(QByteArray(76, 'A')); }) << logo;
        // Nine flag reads, indexes 0 to 8, and then one name read. The ten answers have the same
        // layout as the list payMethodModel_data() passes in.
        QStringList pay;
        for (int i = 0; i <= 8; ++i)
            pay << QStringLiteral("0xff Payment_forbidden\t%1\t\t").arg(i);
        pay << QStringLiteral("0xff PayNamePgmbl\t0\t\t");
        QTest::newRow("payment read") << Operation([](Datecs& d) { d.GetPayMethods(); }) << pay;
    }

    // Also: a USB driver ends every run with code 6 instead of never finishing.
    void queuedCommands()
    {
        QFETCH(Operation, operation);
        QFETCH(QStringList, expected);
        Unlinked u;
        operation(u.driver);
        const FPCommunicationStatus s = u.waitResult();
        QCOMPARE(s.error, FPCommunicationError::ConnectionFailed);
        QCOMPARE(u.queued(), expected);
        QCOMPARE(u.spy.count(), 0);
    }

    void refusals_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("dates") << Operation([](Datecs& d) {
            d.PrintFiscalReportInterval(Enums::SCURT, QDate(2024, 3, 2), QDate(2024, 3, 1));
        }) << QStringLiteral("Data de inceput trebuie sa fie mai mica decat cea de sfarsit");
        QTest::newRow("zero") << Operation([](Datecs& d) { d.Monetar(dec::decimal<10>(0), QString()); })
                              << QStringLiteral("Valoarea adaugarii sau retragerii trebuie sa fie diferita de zero!");
        // The limit applies to the amount without its sign and excludes 5000 itself, so a
        // withdrawal of exactly 5000 is refused.
        QTest::newRow("5000") << Operation([](Datecs& d) { d.Monetar(-dec::decimal<10>(5000), QString()); })
                              << QStringLiteral("Valoarea adaugarii sau retragerii trebuie sa fie mai mica decat 5000!");
    }

    void refusals()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, message);
        Unlinked u;
        operation(u.driver);
        // Refused before anything is queued: the result is there synchronously, with code 0.
        QCOMPARE(u.spy.count(), 1);
        const FPCommunicationStatus s = u.spy.at(0).at(0).value<FPCommunicationStatus>();
        QCOMPARE(s.errors, QStringList{message});
        QCOMPARE(s.error, FPCommunicationError::NoError);
    }

    // An empty "next" means the run must end at this reply, and only then are "errors", "error"
    // and "kept" compared. Where the run goes on, those columns have no effect.
    void replies_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("zeroTotal");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("next");   // what print() was left to send
        QTest::addColumn<int>("kept");           // entries kept for Continue
        // Eight status bytes with only the top bit set report no fault. The two variants add one
        // low bit each: bit 0 of byte 2 yields the paper message, bit 1 of byte 0 the unknown
        // command.
        const QByteArray clean(8, '\x80');
        QByteArray paperOut = clean;
        paperOut[2] = char(0x81);
        QByteArray unknownCommand = clean;
        unknownCommand[0] = char(0x82);
        const QString invalid = QStringLiteral("Raspuns comanda CURRENT_FISCAL invalid.");
        QTest::newRow("ok") << int(Datecs::READ_STATUS) << QString() << "0\t" << clean << false << QStringList{} << 0
                            << QStringList{QStringLiteral("0x38 ")} << 0;
        // Two entries are kept: the command that failed and the close queued behind it.
        QTest::newRow("unknown code") << int(Datecs::REGISTER_SALE) << "x\t" << "7\t" << clean << false
                                      << QStringList{QStringLiteral("Cod eroare necunoscut: 7")} << 0 << QStringList{} << 2;
        QTest::newRow("no code") << int(Datecs::READ_STATUS) << QString() << "abc" << clean << false
                                 << QStringList{invalid} << 0 << QStringList{} << 2;
        QTest::newRow("status bits win") << int(Datecs::READ_STATUS) << QString() << "-111066\t" << unknownCommand
                                         << true << QStringList{QStringLiteral("Comandă necunoscută.")} << 0
                                         << QStringList{} << 2;
        // With the zero-total flag set, -111066 on a cancel is no error and the queue goes on to
        // the close. Without the flag the same code is reported as a failure.
        QTest::newRow("zero-total void") << int(Datecs::CANCEL_FISCAL_RECEIPT) << QString() << "-111066\t" << clean
                                         << true << QStringList{} << 0 << QStringList{QStringLiteral("0x38 ")} << 0;
        QTest::newRow("paper out code 11") << int(Datecs::PRINT_BARCODE) << QString() << "-111548\t" << paperOut << false
                                           << QStringList{QStringLiteral("S-a terminat rola.")} << 11 << QStringList{}
                                           << 2;
        // The answer lacks the tab after its code, so it cannot be judged, yet the report may have
        // been printed. Nothing is kept, not even the queued close, so Continue cannot print a
        // second Z.
        QTest::newRow("Z without tab")
            << int(Datecs::DAILY_REPORT) << "Z\t" << "0" << clean << false
            << QStringList{QStringLiteral("Verificați numărul Z pe imprimantă înainte de a trimite alt raport Z; comanda "
                                          "nu va fi reluată automat."),
                           invalid, QStringLiteral("Raspuns Datecs malformat pentru raportul fiscal.")}
            << 0 << QStringList{} << 0;
        // The first field is the reply code, which leaves seven values, and that is refused as
        // malformed.
        QTest::newRow("VAT eight fields") << int(Datecs::READ_VAT_RATES) << QString() << "0\t1\t2\t3\t4\t5\t6\t7" << clean
                                          << false << QStringList{QStringLiteral("Raspuns Datecs malformat pentru cotele TVA.")}
                                          << 0 << QStringList{} << 2;
    }

    // One judged reply; the queue behind it holds one CLOSE_FISCAL_RECEIPT.
    void replies()
    {
        QFETCH(int, command);
        QFETCH(QString, payload);
        QFETCH(QString, data);
        QFETCH(QByteArray, status);
        QFETCH(bool, zeroTotal);
        QFETCH(QStringList, errors);
        QFETCH(int, error);
        QFETCH(QStringList, next);
        QFETCH(int, kept);
        Unlinked u;
        Datecs& d = u.driver;
        // Stands in for a command just answered: getErrorStatus() judges these members as if the
        // reply had come over the link.
        d.m_currentCommand = Datecs::Command(command);
        d.m_currentPayload = payload;
        d.m_responseData = data;
        d.m_statusBytes = status;
        d.m_zeroTotalBill = zeroTotal;
        d.m_commands = {Datecs::CommandEntry{{Datecs::CLOSE_FISCAL_RECEIPT, QString()}}};
        d.getErrorStatus();
        if (next.isEmpty()) {
            // The run ended at this reply.
            QCOMPARE(u.spy.count(), 1);
            const FPCommunicationStatus s = u.spy.at(0).at(0).value<FPCommunicationStatus>();
            QCOMPARE(s.errors, errors);
            QCOMPARE(s.hasErrors, !errors.isEmpty());
            QCOMPARE(int(s.error), error);
            QCOMPARE(d.m_continueCommands.size(), kept);
        } else {
            // The run goes on with the next command, which this driver cannot send.
            QCOMPARE(u.spy.count(), 0);
            // The queued close has moved from the queue to the current command, which is why the
            // queue must now be empty.
            QCOMPARE(Datecs::commandText(d.m_currentCommand) + QLatin1Char(' ') + d.m_currentPayload, next.first());
            QVERIFY(d.m_commands.isEmpty());
        }
    }

    void vatModel()
    {
        Unlinked u;
        // The special rates are recognised by their exact text: "100.02" is the inactive rate,
        // while "100.020", the same number, is an ordinary one shown as 100.02%. Text that is no
        // number, such as "x", gives 0.00%.
        std::unique_ptr<Vats> vats(u.driver.MakeVatsFromInfo(
            {"TVA", "19.00", "9", "100.00", "100.01", "100.02", "100.020", "x"}));
        QStringList names;
        QList<bool> disabled;
        for (Vat* v : vats->getVats()) {
            names << v->name();
            disabled << v->disabled();
        }
        QCOMPARE(names, (QStringList{"TVA 19.00%", "TVA 9.00%", "Cotă scutită", "Cotă neplătitor", "Cotă inactivă",
                                     "TVA 100.02%", "TVA 0.00%"}));
        QCOMPARE(disabled, (QList<bool>{false, false, false, false, true, false, false}));
        // The index counts from 1, so the third rate has "3".
        QCOMPARE(vats->getVats().at(2)->index(), QStringLiteral("3"));
    }

    void payMethodModel_data()
    {
        QTest::addColumn<QStringList>("info");
        QTest::addColumn<int>("rows");
        // Nine flags and then a name. The flag at position 0 belongs to the first method, and the
        // name goes to the ninth.
        const QStringList good{"1", "0", "1", "0", "0", "0", "0", "0", "0", "Tichet"};
        QTest::newRow("complete") << good << 9;
        // The model is all or nothing: a missing name or one flag that is not exactly "0" or "1",
        // even by a leading space, gives no methods instead of a partial list.
        QTest::newRow("nine lines") << good.mid(0, 9) << 0;
        QStringList bad = good;
        bad[4] = QStringLiteral(" 1");
        QTest::newRow("bad flag") << bad << 0;
    }

    void payMethodModel()
    {
        QFETCH(QStringList, info);
        QFETCH(int, rows);
        Unlinked u;
        std::unique_ptr<PayMethods> methods(u.driver.MakePayMethodsFromInfo(info));
        QCOMPARE(methods->getPayMethods().size(), rows);
        // The refused lists leave no elements to index, so the details are checked only for the
        // complete one.
        if (rows) {
            QVERIFY(methods->getPayMethods().at(0)->interzis());
            QVERIFY(methods->getPayMethods().at(0)->implicitPaymentMethod());
            QVERIFY(!methods->getPayMethods().at(1)->interzis());
            QCOMPARE(methods->getPayMethods().at(8)->name(), QStringLiteral("Tichet"));
        }
    }
};

// Runs without a GUI but still creates the application object, whose event loop the spy's wait()
// depends on.
QTEST_GUILESS_MAIN(TestDatecsOperations)
#include "tst_datecsoperations.moc"

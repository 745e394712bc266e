/*
 * Requests an update while the emulated printer is at work and checks when the updater starts. One
 * data-driven test runs for a receipt and for an X report. It stages a local package, starts the
 * print, asks for the install, and follows the service from ready through waiting to installing.
 * The updater is a shell script whose output file proves that it was launched, so the order of
 * printing and hand-over can be read from the disk.
 */
#include "emulatedprinter.h"
#include "updatefixture.h"

#include "printer.h"
#include "printerworker.h"
#include "usbmodel.h"
#include "printerlist.h"
#include "server.h"

#include <QProcess>

using QOrvaneFiscalPrinter::FPCommunicationStatus;

namespace {

// Writes one argument per line into args.txt beside the script. The path comes from $0, so the
// working directory it is started in doesn't matter.
const QByteArray kArgsRecorder = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";

} // namespace

// An update requested while a receipt prints, or the status page's X report runs, on the emulated Datecs
// printer waits for it: the hand-over waits by the rule the close after it keeps.
class TestUpdatePrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("3.5")); }

    void installWaitsUntilThePrinterIsDone_data()
    {
        QTest::addColumn<bool>("report");
        QTest::newRow("receipt over HTTP") << false;
        QTest::newRow("X report from the status page") << true;
    }

    void installWaitsUntilThePrinterIsDone()
    {
        QFETCH(bool, report);
        UpdateFixture fx;
        {
            QFile updater(fx.appDir.filePath(QStringLiteral("TallomerUpdater")));
            QVERIFY(updater.open(QIODevice::WriteOnly));
            updater.write(kArgsRecorder);
            updater.close();
            // A file created by QFile has no execute permission on Unix, and the script could not
            // be started without it.
            updater.setPermissions(updater.permissions() | QFile::ExeOwner | QFile::ExeUser);
        }
        const QString args = fx.appDir.filePath(QStringLiteral("args.txt"));
        QTemporaryDir chosen;
        const QString package = chosen.filePath(QStringLiteral("local.zip"));
        {
            QFile file(package);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("zip");
        }

        EmulatedPrinter rig;
        QVERIFY2(rig.ok(), qPrintable(rig.error));
        Printers printers(nullptr, false);
        printers.printers.append(rig.printer.get());
        Server server;
        // The real printer list and server take the place of the fixture's FakeUpdateHost here.
        UpdateService service(&printers, &server, fx.timing, fx.installation);
        service.installLocalPackage(QUrl::fromLocalFile(package));
        QCOMPARE(service.state(), QStringLiteral("ready"));

        QList<FPCommunicationStatus> results;
        QString stateWhenPrinted;
        // Starts as true, so the check below can pass only if the callback ran and found no
        // args.txt.
        bool updaterStartedBeforeTheAnswer = true;
        // Samples the state inside the callback, because the event loop may move the service on
        // before the test looks again.
        const auto done = [&](const FPCommunicationStatus &status) {
            results.append(status);
            stateWhenPrinted = service.state();
            updaterStartedBeforeTheAnswer = QFileInfo::exists(args);
        };
        if (report)
            rig.xReport(done);
        else
            rig.printer->enqueueHttpPrint(receiptOrder(QStringLiteral("Paine")), done);
        // The job must be in progress before the install is requested, otherwise nothing would
        // have to wait.
        QVERIFY(rig.printer->hasOperationActivity());

        service.installUpdate();
        QCOMPARE(service.state(), QStringLiteral("waiting"));
        QVERIFY(server.maintenanceMode());
        QCOMPARE(fx.auditActions().count(QStringLiteral("update.install.deferred")), 1);

        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
        QVERIFY2(!results.first().hasErrors, qPrintable(results.first().errors.join(QLatin1Char('|'))));
        QCOMPARE(stateWhenPrinted, QStringLiteral("waiting"));
        QVERIFY(!updaterStartedBeforeTheAnswer);
        if (report)
            QCOMPARE(rig.emulator->executionCount(QStringLiteral("DAILY_REPORT")), 1);
        else
            QCOMPARE(rig.emulator->receipts().size(), 1);

        QTRY_COMPARE_WITH_TIMEOUT(service.state(), QStringLiteral("installing"), 20000);
        QVERIFY(!rig.printer->hasOperationActivity());
        QVERIFY(server.maintenanceMode());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(args), 10000);
        // The rig owns the printer and the list only borrows the pointer, so it is dropped before
        // the locals are destroyed.
        printers.printers.clear();
    }
};

QTEST_GUILESS_MAIN(TestUpdatePrinting)
#include "tst_updateprinting.moc"

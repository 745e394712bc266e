/*
 * Runs three demonstration steps in turn, status, X report and fiscal receipt, and folds their
 * outcomes into one exit code. The first two share one DemoPrinter: each runs a driver operation,
 * lists the frames the device sent, then prints the driver's own verdict. The receipt step sets up
 * its own emulator and is handed only the output stream. A step that fails does not stop the ones
 * after it.
 */
#include "demoprinter.h"
#include "receiptstep.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTextStream>

using namespace QOrvaneFiscalPrinter;

namespace {

QTextStream& out()
{
    // One stream for the whole program, so text buffered here and in fiscalReceiptStep comes out
    // in order.
    static QTextStream stream(stdout);
    return stream;
}

void showDeviceReplies(DemoPrinter& printer)
{
    for (const FrameLogEntry& reply : printer.takeReplies()) {
        QString data = QString::fromUtf8(reply.payload);
        data.replace(QLatin1Char('\t'), QLatin1String(" | "));
        out() << "  device answered " << reply.command << " (seq " << reply.sequence << "): " << data << '\n';
    }
}

void showResult(const FPCommunicationStatus& s)
{
    out() << "  result: " << (s.hasErrors ? "error" : "ok") << ", code " << int(s.error) << '\n';
    for (const QString& e : s.errors)
        out() << "    error: " << e << '\n';
    for (const QString& w : s.warnings)
        out() << "    warning: " << w << '\n';
    if (!s.serialNumber.isEmpty())
        out() << "    serial number " << s.serialNumber << ", fiscal memory " << s.fiscalMemoryNumber << '\n';
    if (!s.zNumber.isEmpty())
        out() << "    Z number " << s.zNumber << '\n';
    out() << "    receipt state " << s.receiptState << ", paper out " << (s.paperOut ? "yes" : "no") << ", cover open "
          << (s.coverOpen ? "yes" : "no") << '\n';
}

bool statusStep(DemoPrinter& printer)
{
    out() << "Status reading\n";
    const FPCommunicationStatus s = printer.run([](Datecs& d) { d.GetPrinterStatus(); });
    // Taken right after run() returns, so the list holds this operation's frames and the next step
    // starts behind them.
    showDeviceReplies(printer);
    showResult(s);
    return !s.hasErrors;
}

bool xReportStep(DemoPrinter& printer)
{
    out() << "X report\n";
    const FPCommunicationStatus s = printer.run([](Datecs& d) { d.PrintFiscalReport(Enums::X); });
    showDeviceReplies(printer);
    showResult(s);
    return !s.hasErrors;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The demonstration printer keeps its sequence numbers apart from any real printer's.
    QStandardPaths::setTestModeEnabled(true);
    // The frame-by-frame log of the driver would drown what the device answered; warnings stay.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));

    DemoPrinter printer;
    QString error;
    if (!printer.start(&error)) {
        out() << "The Datecs emulator could not start: " << error << '\n';
        return 1;
    }
    out() << "Datecs emulator serving on " << printer.portName() << "\n\n";
    out().flush();

    bool ok = statusStep(printer);
    out() << '\n';
    // The call stands left of && so that it runs even when ok is already false; swapped, a failed
    // status reading would skip the X report.
    ok = xReportStep(printer) && ok;
    out() << '\n';
    ok = fiscalReceiptStep(out()) && ok;
    out().flush();
    return ok ? 0 : 1;
}

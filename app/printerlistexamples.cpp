/*
 * Serves example files through FileExamples and finds the printer by its uuid where one is given.
 * For an unknown uuid the lookups return an empty result, while runFileExample() hands the null
 * printer on and returns what FileExamples makes of it. The outcome of a run arrives in a
 * callback, which emits fileExampleTestFinished().
 */
#include "printerlist.h"

#include "fileexamples.h"
#include "printer.h"

#include <QPointer>

namespace {

Printer* printerWithUuid(const QList<Printer*>& printers, const QString& uuid)
{
    for (Printer* printer : printers)
        if (printer && printer->uuid() == uuid)
            return printer;
    return nullptr;
}

} // namespace

QVariantList Printers::fileExamples(QString fileType) const
{
    return FileExamples::fileExamples(fileType);
}

QVariantList Printers::fileExamplesForPrinter(QString printerUuid) const
{
    const Printer* printer = printerWithUuid(printers, printerUuid);
    if (!printer)
        return {};
    return FileExamples::fileExamplesForPrinter(printer->fileType(), printer->fiscalPrinterType());
}

QString Printers::fileExampleContent(QString resourcePath) const
{
    return FileExamples::fileExampleContent(resourcePath);
}

QString Printers::fileExampleContentForPrinter(QString printerUuid, QString resourcePath) const
{
    const Printer* printer = printerWithUuid(printers, printerUuid);
    return printer ? FileExamples::fileExampleContentForPrinter(*printer, resourcePath) : QString();
}

bool Printers::runFileExample(QString printerUuid, QString resourcePath)
{
    // The list and the printer are held by guarded pointers, because either may be deleted before
    // the callback runs. Without the list nothing is emitted.
    QPointer<Printers> self(this);
    Printer* printer = printerWithUuid(printers, printerUuid);
    QPointer<Printer> shownBy(printer);
    // The page shows the outcome as the status page shows the printer's messages, in the language in use.
    return FileExamples::runFileExample(
        printer, resourcePath,
        [self, shownBy, printerUuid](bool success, QStringList errors, QStringList warnings, QStringList info) {
            if (!self)
                return;
            // If the printer is gone, the texts are passed on as they came, still under the uuid
            // of the request.
            if (shownBy) {
                errors = shownBy->shownTexts(errors);
                warnings = shownBy->shownTexts(warnings);
                info = shownBy->shownTexts(info);
            }
            emit self->fileExampleTestFinished(printerUuid, success, errors, warnings, info);
        });
}

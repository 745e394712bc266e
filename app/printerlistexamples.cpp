#include "printerlist.h"

// The example orders of the file-format help page and their trial run live with the example catalogue;
// until it is in, there are no examples and a run is refused.

QVariantList Printers::fileExamples(QString) const
{
    return {};
}

QVariantList Printers::fileExamplesForPrinter(QString) const
{
    return {};
}

QString Printers::fileExampleContent(QString) const
{
    return {};
}

QString Printers::fileExampleContentForPrinter(QString, QString) const
{
    return {};
}

bool Printers::runFileExample(QString printerUuid, QString)
{
    emit fileExampleTestFinished(printerUuid, false, {tr("Exemplul nu este disponibil.")}, {}, {});
    return false;
}

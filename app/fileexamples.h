#pragma once

#include "ordercontext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class Printer;

// The example orders compiled under ":/Exemple/": listing them per format and per printer, reading them,
// adapting one to a printer's payment and VAT tables, and running one as a test through the printer's queue.
// Printers publishes these to the user interface.
class FileExamples
{
public:
    // success, errors, warnings, info of the example's outcome; also every refusal, with one error.
    using Finished = std::function<void(bool, QStringList, QStringList, QStringList)>;

    static QString exampleDirectoryForFileType(const QString& fileType);
    static QString normalizedExampleResourcePath(const QString& path);

    static QVariantList fileExamples(const QString& fileType);
    // The examples that fit a printer of that family and file type.
    static QVariantList fileExamplesForPrinter(const QString& fileType, int fiscalPrinterType);
    static QString fileExampleContent(const QString& resourcePath);

    static QString preferredPaymentValue(const OrderContext& printer, const QStringList& allowed);
    static QString adaptedExamplePaymentValue(const OrderContext& printer, const QString& value,
                                              const QStringList& allowed, const QString& preferred,
                                              const QString& exampleCash, const QString& printerCash);
    static void replaceUnknownIntegrationValue(QStringList& fields, int index, const QStringList& allowedVats,
                                               const QString& replacement);
    static QByteArray adaptedExamplePayload(const OrderContext& printer, const QByteArray& content);
    static QByteArray adaptedExamplePayload(const Printer& printer, const QByteArray& content);

    // The adapted text for the help page; empty for another format's example or an untested one.
    static QString fileExampleContentForPrinter(const Printer& printer, const QString& resourcePath);

    // Queues the adapted example on the printer (null: it no longer exists). False, with the refusal
    // reported through finished at once, when it was not queued; otherwise finished runs once when the
    // operation ends.
    static bool runFileExample(Printer* printer, const QString& resourcePath, const Finished& finished);

private:
    // The path inside the printer's own format folder, outside any "Netestate" folder; empty otherwise.
    static QString printerExamplePath(const QString& fileType, const QString& resourcePath);
};

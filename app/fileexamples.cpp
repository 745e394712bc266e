/*
 * Lists the built-in example order files, reads them and sends them to a printer as test orders.
 * Files come from a resource folder chosen by file type, and those under "Netestate" are kept out.
 * An example is first adapted: payment and VAT values the printer does not accept are exchanged
 * for ones it does, line by line or through the JSON tree. fileExampleContentForPrinter() previews
 * that result and runFileExample() queues it, both through printerExamplePath() and
 * adaptedExamplePayload(), so the preview and the order follow the same rules.
 */
#include "fileexamples.h"

#include "printer.h"
#include "printerworker.h"
#include "settings.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QVariantMap>

#include <algorithm>

namespace {

// The trailing slash is needed: folder names are appended directly, and prefix checks on the root
// rely on it to stop at a folder boundary.
const QString kRoot = QStringLiteral(":/Exemple/");

bool insideUntested(const QString& path)
{
    return path.contains(QLatin1String("/Netestate/"), Qt::CaseInsensitive);
}

// The example folders, named for the help page's category list; a folder not named here shows as it is.
const char* const kCategoryNames[] = {
    QT_TRANSLATE_NOOP("Printers", "Bonuri Fiscale"),
    QT_TRANSLATE_NOOP("Printers", "Bonuri Nefiscale"),
    QT_TRANSLATE_NOOP("Printers", "Comenzi"),
};

// The folder is relative to the file type's own folder, so "." means a file lying directly in it.
// Each level is translated by itself, and an unknown level keeps its name: "Comenzi/Test" becomes
// the translation of "Comenzi", a middle dot and "Test".
QString categoryFor(const QString& folder)
{
    if (folder == QLatin1String(".") || folder.isEmpty())
        return QCoreApplication::translate("Printers", "Alte exemple");
    QStringList parts = folder.split(QLatin1Char('/'));
    for (QString& part : parts) {
        for (const char* name : kCategoryNames) {
            if (part == QLatin1String(name))
                part = QCoreApplication::translate("Printers", name);
        }
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

// "text" and "name" hold the same string, the file name without its last suffix, so "a.b.txt"
// gives "a.b". fileExamples() sorts by "text", fileExamplesForPrinter() filters by "name", and
// "value" is the path to hand back when the example is opened or run.
QVariantMap entryFor(const QString& path, const QString& base)
{
    const QFileInfo info(path);
    const QString category = categoryFor(QDir(base).relativeFilePath(info.path()));
    return QVariantMap{{QStringLiteral("text"), info.completeBaseName()},
                       {QStringLiteral("value"), path},
                       {QStringLiteral("name"), info.completeBaseName()},
                       {QStringLiteral("category"), category},
                       {QStringLiteral("fileName"), info.fileName()}};
}

// Keeps the order of first appearance, which matters because callers take the first value as the
// fallback. " 1", "1" and "" give just "1".
QStringList dedupedTrimmed(const QStringList& values)
{
    QStringList out;
    for (const QString& value : values) {
        const QString v = value.trimmed();
        if (!v.isEmpty() && !out.contains(v))
            out.append(v);
    }
    return out;
}

// Forbidden methods are dropped before duplicates are merged, so a value shared by a forbidden and
// an allowed method stays in the list.
QStringList allowedPaymentValues(const OrderContext& printer)
{
    QStringList values;
    for (const OrderContext::PayMethod& m : printer.payMethods)
        if (!m.forbidden)
            values.append(m.value);
    return dedupedTrimmed(values);
}

QStringList allowedVatValues(const OrderContext& printer)
{
    QStringList values;
    for (const OrderContext::VatGroup& v : printer.vats)
        if (!v.disabled)
            values.append(v.value);
    return dedupedTrimmed(values);
}

// Brings strings and numbers to one form, so that 1 and "1" both compare equal to the printer's
// value "1". Null, arrays and objects give an empty text, which the callers leave unreplaced.
QString jsonText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return QString();
    }
}

// A replaced value keeps the JSON kind of the old one where it can.
QJsonValue replacedJson(const QJsonValue& old, const QString& text)
{
    if (old.isDouble()) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            return QJsonValue(number);
    }
    return QJsonValue(text);
}

} // namespace

// The match is case-sensitive. An unknown type gives an empty name, which callers must check
// before building a path, or they would address the whole example root.
QString FileExamples::exampleDirectoryForFileType(const QString& fileType)
{
    if (fileType == QLatin1String("tallomer"))
        return QStringLiteral("Tallomer");
    if (fileType == QLatin1String("fprint"))
        return QStringLiteral("FPrint");
    if (fileType == QLatin1String("fiscalNet"))
        return QStringLiteral("FiscalNet");
    if (fileType == QLatin1String("succesDRV"))
        return QStringLiteral("SuccessDRV");
    if (fileType == QLatin1String("json"))
        return QStringLiteral("JSON");
    return QString();
}

// Dropping the first four characters turns "qrc:/Exemple/a" into ":/Exemple/a", the form QFile
// opens. The path is cleaned before callers check its prefix, so ".." parts are resolved first:
// ":/Exemple/FPrint/../JSON/a" is judged as ":/Exemple/JSON/a".
QString FileExamples::normalizedExampleResourcePath(const QString& path)
{
    QString p = path;
    if (p.startsWith(QLatin1String("qrc:/")))
        p = QLatin1Char(':') + p.mid(4);
    return QDir::cleanPath(p);
}

QVariantList FileExamples::fileExamples(const QString& fileType)
{
    const QString folder = exampleDirectoryForFileType(fileType);
    if (folder.isEmpty())
        return {};
    const QString base = kRoot + folder;
    if (!QDir(base).exists())
        return {};
    QList<QVariantMap> entries;
    QDirIterator it(base, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir::cleanPath(it.next());
        // Only the part below the base folder is searched, and a file name containing the word is
        // left out as well as a folder.
        if (QDir(base).relativeFilePath(path).contains(QLatin1String("Netestate"), Qt::CaseInsensitive))
            continue;
        entries.append(entryFor(path, base));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as numbers, so "Bon 2" comes before "Bon 10".
    collator.setNumericMode(true);
    // The sort uses the translated category, so the order of the groups can change with the
    // interface language.
    std::sort(entries.begin(), entries.end(), [&](const QVariantMap& a, const QVariantMap& b) {
        const int byCategory = collator.compare(a.value(QStringLiteral("category")).toString(),
                                                b.value(QStringLiteral("category")).toString());
        if (byCategory != 0)
            return byCategory < 0;
        return collator.compare(a.value(QStringLiteral("text")).toString(),
                                b.value(QStringLiteral("text")).toString()) < 0;
    });
    QVariantList list;
    for (const QVariantMap& entry : entries)
        list.append(entry);
    return list;
}

// Filters by parts of the file name, so renaming an example can change where it is offered. Type 1
// keeps everything, type 3 loses all four reports named below, and other types lose the first two.
QVariantList FileExamples::fileExamplesForPrinter(const QString& fileType, int fiscalPrinterType)
{
    QVariantList kept;
    for (const QVariant& entry : fileExamples(fileType)) {
        const QString name = entry.toMap().value(QStringLiteral("name")).toString();
        const auto has = [&](const char* part) { return name.contains(QLatin1String(part), Qt::CaseInsensitive); };
        // no-tr: parts of the example files' names
        if (fiscalPrinterType != 1 && (has("Raport Z Interval") || has("Raport ECR")))
            continue;
        // no-tr: parts of the example files' names
        if (fiscalPrinterType == 3 && (has("Raport Grupe") || has("Raport Departamente")))
            continue;
        kept.append(entry);
    }
    return kept;
}

// Gives the file as stored, without adapting it to a printer, and accepts an example of any file
// type. A refused path and a file that fails to open both give an empty text, the same as an empty
// file.
QString FileExamples::fileExampleContent(const QString& resourcePath)
{
    const QString path = normalizedExampleResourcePath(resourcePath);
    if (!path.startsWith(kRoot) || insideUntested(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The first implicit method that is allowed and has a value wins, then the first allowed value.
// The result is empty only when the printer has no usable payment value.
QString FileExamples::preferredPaymentValue(const OrderContext& printer, const QStringList& allowed)
{
    for (const OrderContext::PayMethod& m : printer.payMethods)
        if (m.implicit && !m.forbidden && !m.value.trimmed().isEmpty())
            return m.value.trimmed();
    return allowed.isEmpty() ? QString() : allowed.first();
}

// The first rule that applies decides: cash, the type 3 exchange, a value the printer knows, then
// the preferred one. With example cash "0", printer cash "5", allowed "5" and "7", and preferred
// "7", on a type other than 3, "0" becomes "5", "7" stays and "9" becomes "7". An empty value
// gives an empty result, which callers read as "leave it alone".
QString FileExamples::adaptedExamplePaymentValue(const OrderContext& printer, const QString& value,
                                                 const QStringList& allowed, const QString& preferred,
                                                 const QString& exampleCash, const QString& printerCash)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return QString();
    // This comes before the check against the allowed values because "0" or "1" may name another
    // payment method on this printer, while in the example it stands for cash.
    if (v == exampleCash && !printerCash.isEmpty())
        return printerCash;
    if (printer.fiscalPrinterType == 3) {
        const auto named = std::find_if(printer.payMethods.cbegin(), printer.payMethods.cend(),
                                        [&](const auto& m) { return !m.forbidden && m.value.trimmed() == v; });
        // On type 3 a value belonging to the method with index 2 is exchanged for that of index 1,
        // even though it is allowed. Without a usable method of index 1 the value goes on to the
        // general rule and stays.
        if (named != printer.payMethods.cend() && named->index == 2) {
            for (const OrderContext::PayMethod& m : printer.payMethods)
                if (!m.forbidden && m.index == 1 && !m.value.trimmed().isEmpty())
                    return m.value.trimmed();
        }
    }
    if (allowed.contains(v) || preferred.isEmpty())
        return v;
    return preferred;
}

// Changes the field in place only if it is filled, unknown to the printer and a replacement
// exists. Short lines are tolerated through the range check, and a printer with no enabled VAT
// group leaves the example's value standing.
void FileExamples::replaceUnknownIntegrationValue(QStringList& fields, int index, const QStringList& allowedVats,
                                                  const QString& replacement)
{
    if (index < 0 || index >= fields.size())
        return;
    const QString v = fields.at(index).trimmed();
    if (!v.isEmpty() && !allowedVats.contains(v) && !replacement.isEmpty())
        fields[index] = replacement;
}

// The printer's file type selects both the syntax and the field positions. Values are replaced
// inside the existing structure, and a line with an unrecognised keyword passes through with its
// fields unchanged.
QByteArray FileExamples::adaptedExamplePayload(const OrderContext& printer, const QByteArray& content)
{
    const QStringList allowed = allowedPaymentValues(printer);
    const QString preferred = preferredPaymentValue(printer, allowed);
    // A printer without a named cash method pays the example's cash with its preferred method.
    QString printerCash = printer.namedCashPaymentValue();
    if (printerCash.isEmpty())
        printerCash = preferred;
    const QString& type = printer.fileType;
    // The examples write cash as "1" in these two formats and as "0" in the others.
    const QString exampleCash = type == QLatin1String("fiscalNet") || type == QLatin1String("succesDRV")
                                    ? QStringLiteral("1")
                                    : QStringLiteral("0");
    const QStringList vats = allowedVatValues(printer);
    const QString firstVat = vats.isEmpty() ? QString() : vats.first();
    const auto payment = [&](const QString& value) {
        return adaptedExamplePaymentValue(printer, value, allowed, preferred, exampleCash, printerCash);
    };

    if (type == QLatin1String("json")) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(content, &error);
        // Content that does not parse, or whose top level is not an object, is returned byte for
        // byte.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return content;
        QJsonObject root = document.object();
        if (root.contains(QLatin1String("commands"))) {
            QJsonArray commands = root.value(QLatin1String("commands")).toArray();
            for (qsizetype i = 0; i < commands.size(); ++i) {
                QJsonObject command = commands.at(i).toObject();
                const QString kind = jsonText(command.value(QLatin1String("type"))).trimmed().toUpper();
                if (kind == QLatin1String("P") && command.contains(QLatin1String("vatId"))) {
                    const QJsonValue old = command.value(QLatin1String("vatId"));
                    const QString v = jsonText(old).trimmed();
                    if (!v.isEmpty() && !vats.contains(v) && !firstVat.isEmpty())
                        command.insert(QStringLiteral("vatId"), replacedJson(old, firstVat));
                } else if (kind == QLatin1String("MP") && command.contains(QLatin1String("paymentType"))) {
                    const QJsonValue old = command.value(QLatin1String("paymentType"));
                    const QString v = jsonText(old).trimmed();
                    const QString a = payment(v);
                    // The comparison keeps an accepted value in its original JSON kind, and an
                    // empty one gives an empty result and stays as well.
                    if (a != v)
                        command.insert(QStringLiteral("paymentType"), replacedJson(old, a));
                }
                // command is a copy, and so is the array, so a change reaches the output only by
                // being stored back here and then into root below.
                commands[i] = command;
            }
            root.insert(QStringLiteral("commands"), commands);
        }
        // The document is written anew, so its layout and key order can differ from the example
        // even when no value changed.
        return QJsonDocument(root).toJson(QJsonDocument::Indented);
    }

    const QString separator = type == QLatin1String("fiscalNet") ? QStringLiteral("^") : QStringLiteral(";");
    // The range check lets an incomplete payment line through unchanged. An empty result also
    // leaves the field as it is, so no payment value is wiped out.
    const auto adaptPayment = [&](QStringList& fields, int index) {
        if (index >= fields.size())
            return;
        const QString a = payment(fields.at(index));
        if (!a.isEmpty())
            fields[index] = a;
    };
    QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // The carriage return is taken off first, or it would cling to the last field and spoil
        // the comparisons. It is put back after joining, so files with mixed line endings keep
        // them.
        const bool carriageReturn = line.endsWith(QLatin1Char('\r'));
        if (carriageReturn)
            line.chop(1);
        QStringList fields = line.split(separator);
        // split() gives at least one field even for an empty line, so reading the first is valid.
        // The keyword is normalised for comparison only; the line keeps its own spelling.
        const QString keyword = fields.at(0).trimmed().toUpper();
        if (type == QLatin1String("tallomer")) {
            if (keyword == QLatin1String("P"))
                replaceUnknownIntegrationValue(fields, 2, vats, firstVat);
            else if (keyword == QLatin1String("MP"))
                adaptPayment(fields, 1);
        } else if (type == QLatin1String("fprint")) {
            if (keyword == QLatin1String("S")) {
                // The VAT value is taken to be the last filled field, since lines may end in empty
                // ones: in "S;a;2;9;;" it is the 9 at index 3. Stopping at index 1 keeps the
                // keyword itself from being replaced.
                for (int i = int(fields.size()) - 1; i >= 1; --i) {
                    if (!fields.at(i).trimmed().isEmpty()) {
                        replaceUnknownIntegrationValue(fields, i, vats, firstVat);
                        break;
                    }
                }
            } else if (keyword == QLatin1String("T")) {
                // Exactly "T;4" stays as written, while "T;4;10" is adapted like other payment
                // lines.
                if (!(fields.size() == 2 && fields.at(1).trimmed() == QLatin1String("4")))
                    adaptPayment(fields, 1);
            }
        } else if (type == QLatin1String("fiscalNet")) {
            if (keyword == QLatin1String("S")) {
                // The VAT value is the last field but one, so "S^a^2^9^1" has it at index 3. With
                // fewer than three fields that position would be the keyword or lie before the
                // line.
                if (fields.size() >= 3)
                    replaceUnknownIntegrationValue(fields, int(fields.size()) - 2, vats, firstVat);
            } else if (keyword == QLatin1String("P")) {
                // In this format "P" is a payment line, whereas in the "tallomer" format it
                // carries a VAT value; the keywords are meaningful only together with the type.
                adaptPayment(fields, 1);
            } else if (keyword == QLatin1String("CB") && printer.fiscalPrinterType == 2) {
                const QString code = fields.size() > 1 ? fields.at(1).trimmed() : QString();
                // The whole line is replaced by a text line, so fields after the code are dropped:
                // "CB^123" becomes "TL^" followed by the message with 123 in it.
                fields = QStringList{
                    QStringLiteral("TL"),
                    code.isEmpty()
                        ? QCoreApplication::translate("Printers", "Cod de bare nesuportat de Partener")
                        : QCoreApplication::translate("Printers", "Cod: %1 (cod de bare nesuportat)").arg(code)};
            }
        } else if (type == QLatin1String("succesDRV")) {
            if (keyword == QLatin1String("1"))
                replaceUnknownIntegrationValue(fields, 3, vats, firstVat);
            else if (keyword == QLatin1String("5"))
                adaptPayment(fields, 2);
        }
        line = fields.join(separator);
        if (carriageReturn)
            line.append(QLatin1Char('\r'));
    }
    return lines.join(QLatin1Char('\n')).toUtf8();
}

// The file type and printer type are set from the printer itself, because the other overload bases
// its choice of format and its type-specific rules on them.
QByteArray FileExamples::adaptedExamplePayload(const Printer& printer, const QByteArray& content)
{
    OrderContext context = printer.orderContext();
    context.fileType = printer.fileType();
    context.fiscalPrinterType = printer.fiscalPrinterType();
    return adaptedExamplePayload(context, content);
}

// Returns the cleaned path only if it lies in the folder of the given file type, otherwise an
// empty text. The slash after the folder name keeps a sibling folder whose name merely starts the
// same from passing.
QString FileExamples::printerExamplePath(const QString& fileType, const QString& resourcePath)
{
    const QString folder = exampleDirectoryForFileType(fileType);
    if (folder.isEmpty())
        return QString();
    const QString path = normalizedExampleResourcePath(resourcePath);
    if (!path.startsWith(kRoot + folder + QLatin1Char('/')) || insideUntested(path))
        return QString();
    return path;
}

QString FileExamples::fileExampleContentForPrinter(const Printer& printer, const QString& resourcePath)
{
    const QString path = printerExamplePath(printer.fileType(), resourcePath);
    if (path.isEmpty())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(adaptedExamplePayload(printer, file.readAll()));
}

// Returns true once the order is queued, not once it is printed; the outcome comes later through
// finished. A refusal calls finished with the message before this function returns false, so a
// caller must be ready for the callback during the call. The callback may be empty.
bool FileExamples::runFileExample(Printer* printer, const QString& resourcePath, const Finished& finished)
{
    const auto refuse = [&](const QString& message) {
        if (finished)
            finished(false, {message}, {}, {});
        return false;
    };
    if (Settings::GetInstance()->communicationType() == QLatin1String("server"))
        return refuse(QCoreApplication::translate("Printers", "Exemplele de fișier pot fi testate numai când driverul "
                                                              "este în modul Fișiere."));
    // This must come before the first use of the pointer.
    if (!printer)
        return refuse(QCoreApplication::translate("Printers", "Imprimanta selectată nu mai există în configurația "
                                                              "aplicației."));
    if (!printer->fiscalPrinter())
        return refuse(QCoreApplication::translate("Printers", "Conexiunea imprimantei nu este disponibilă."));
    // A held order may still be open on the device: a test receipt now could let it be printed twice.
    if (printer->fileOnHold())
        return refuse(QCoreApplication::translate(
            "Printers", "Un fișier de comandă așteaptă verificarea stării imprimantei. Exemplul nu poate fi trimis "
                        "până când imprimanta nu confirmă că nu are un bon deschis."));
    const QString path = printerExamplePath(printer->fileType(), resourcePath);
    if (path.isEmpty())
        return refuse(QCoreApplication::translate("Printers", "Exemplul selectat nu aparține formatului configurat pe "
                                                              "această imprimantă."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QCoreApplication::translate("Printers", "Fișierul exemplu nu a putut fi deschis."));
    // The bytes are adapted now, so the queued order reflects the printer's settings at the time
    // of the request.
    const QByteArray payload = adaptedExamplePayload(*printer, file.readAll());
    if (payload.trimmed().isEmpty())
        return refuse(QCoreApplication::translate("Printers", "Fișierul exemplu este gol."));
    // finished is a reference to the caller's object, which may be gone when the printer answers,
    // so the queued callback holds its own copy.
    const Finished done = finished;
    const int requestId = printer->enqueueFileExample(
        payload, QFileInfo(path).fileName(), [done](const QOrvaneFiscalPrinter::FPCommunicationStatus& status) {
            if (done)
                done(!status.hasErrors, status.errors, status.warnings, status.info);
        });
    // A number of zero or below means that the queue did not take the order.
    if (requestId <= 0)
        return refuse(QCoreApplication::translate("Printers", "Coada imprimantei este plină. Exemplul nu a fost "
                                                              "acceptat."));
    return true;
}

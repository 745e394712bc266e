/*
 * Keeps the configured fiscal printers: it loads them from Settings, shows them as rows of a Qt
 * list model, gives them driver workers when m_runtime is set, and writes them back with sealed
 * passwords. A printer is edited either directly, while it is the unsaved wizard printer with
 * index 0, or through m_currentPrinterCopy, which replaces the listed object on save. The setup
 * steps collect their messages in the shared Validation object, and savePrinter refuses while an
 * error stands there. Device work is queued on a Printer and reaches its PrinterWorker when the
 * operation starts. In file mode, folders are prepared before the list is stored.
 */
#include "printerlist.h"

#include "apppaths.h"
#include "auditservice.h"
#include "datecssequencestore.h"
#include "fiscalprinter.h"
#include "logoprocessor.h"
#include "nonfiscalbill.h"
#include "orvaneserializer.h"
#include "paymethod.h"
#include "paymethods.h"
#include "printer.h"
#include "printerfoldername.h"
#include "printerworker.h"
#include "settings.h"
#include "usbdevicediscovery.h"
#include "usbmodel.h"
#include "validation.h"
#include "vat.h"
#include "vats.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using QOrvaneFiscalPrinter::FiscalPrinter;
using QOrvaneFiscalPrinter::FPCommunicationStatus;
using QOrvaneFiscalPrinter::PayMethod;
using QOrvaneFiscalPrinter::Vat;
using QOrvaneSerializer::OrvaneSerializer;

// The standard Bluetooth service identifier of the Serial Port Profile, the service that carries a
// serial link over Bluetooth.
const QUuid DatecsSerialPortUuid(QStringLiteral("00001101-0000-1000-8000-00805F9B34FB"));
// Vendor ids are kept as decimal text: 1155 is 0x0483, the number createFiscalPrinterConnection
// puts into the USB connection of type 2. The two places have to agree, or the device list would
// offer devices that the connection does not look for.
QHash<int, QString> Printers::m_vendorIdHash = {{2, QStringLiteral("1155")}};
// State of a running session that the serializer writes along with the settings. printerRecord
// removes these keys, so that an old error or busy flag does not come back as a setting at the
// next start. A new runtime property of Printer that is serialized needs its key here too.
const QStringList Printers::RuntimeRecordKeys = {
    QStringLiteral("hasErrors"), QStringLiteral("errors"), QStringLiteral("hasWarnings"), QStringLiteral("warnings"),
    QStringLiteral("hasInfo"), QStringLiteral("infos"), QStringLiteral("configurationIncomplete"),
    QStringLiteral("configurationErrors"), QStringLiteral("isEdited"), QStringLiteral("isStatusViewed"),
    QStringLiteral("bluetoothConnectionValidated"), QStringLiteral("printerBusy"), QStringLiteral("statusRequestBusy"),
    QStringLiteral("lastFileError"), QStringLiteral("printingFiles"), QStringLiteral("printersPrintingCount")};

namespace {

// Handed to the driver with each connection made in this code, whatever the type of the link.
constexpr int MaxNonFiscalTextLength = 48;
// The first bytes of a sealed blob, by which a stored password is told from one in clear. In the
// settings the blob is Base64 text, so a sealed value begins with VFFYM there.
const QByteArray SealMagic("TQX1");

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

// A stored password value: sealed blobs are opened, anything else is the password itself.
QString openStoredSecret(const QJsonValue &value, Settings *settings, bool *opened)
{
    *opened = true;
    // A record without a password gives an empty one and still counts as opened; it is no reason
    // to keep the stored value aside.
    if (value.isNull() || value.isUndefined())
        return QString();
    if (value.isString()) {
        // Being valid Base64 is not enough to be a seal. The password 1234 decodes without an
        // error to three bytes, but they do not start with SealMagic, so the text itself is
        // returned below.
        const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.startsWith(SealMagic)) {
            QString error;
            // An empty result is taken as a failure to open, as is a missing Settings object.
            // printerRecord matches this by storing an empty LAN password unsealed, so that an
            // empty password is not mistaken for a seal that does not open.
            const QByteArray plain = settings ? settings->unprotectLocalData(decoded.decoded, &error) : QByteArray();
            if (plain.isEmpty()) {
                *opened = false;
                return QString();
            }
            return QString::fromUtf8(plain);
        }
        return value.toString();
    }
    // A password stored as a JSON number is read as its digits: 1234 gives the text "1234".
    return value.toVariant().toString();
}

// Returns the Base64 text of the sealed password, or JSON null when it could not be sealed.
// Callers have to test for null before they write the value: storing it would replace the password
// with nothing. The error pointer must be valid, since it is written through without a check.
QJsonValue sealSecret(const QString &plain, Settings *settings, QString *error)
{
    if (!settings) {
        *error = QStringLiteral("no settings");
        return QJsonValue(QJsonValue::Null);
    }
    const QByteArray blob = settings->protectLocalData(plain.toUtf8(), error);
    if (blob.isEmpty())
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(QString::fromLatin1(blob.toBase64()));
}

// A stored password that is not a sealed blob: a number or plain text of an older record.
bool isClearSecret(const QJsonValue &value)
{
    // A sealed value is stored as text, so a number can be nothing but a password in clear.
    if (value.isDouble())
        return true;
    // An empty text holds nothing to seal. Counting it as clear would make applyStoredRecord ask
    // for a new save at every start, because printerRecord writes an empty LAN password back
    // unsealed.
    if (!value.isString() || value.toString().isEmpty())
        return false;
    // The same test as in openStoredSecret; the two must change together, or a value could be
    // opened as one kind and rewritten as the other.
    const auto decoded =
        QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return !(decoded && decoded.decoded.startsWith(SealMagic));
}

// A list kept aside because it does not read as JSON: its passwords, found by their keys, sealed in
// place; the rest of the text stays as it was. Null when a password could not be sealed.
QString sealPasswordsInText(const QString &text, Settings *settings)
{
    // The first group is the key with its colon, the second the value: a quoted text, in which a
    // backslash takes the next character with it, or a whole number. In "fpPassword": 1234 the
    // second group is 1234, and that stretch alone is replaced.
    static const QRegularExpression secret(
        QStringLiteral("(\"(?:lanPassword|fpPassword)\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|-?\\d+)"));
    QString out;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = secret.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString written = match.captured(2);
        // The quoted text is wrapped in a one-element array and read by the JSON reader, so that
        // escapes such as \" are resolved and the password itself is sealed, not its written form.
        const QJsonValue value = written.startsWith(QLatin1Char('"'))
                                     ? QJsonDocument::fromJson(QStringLiteral("[%1]").arg(written).toUtf8()).array().at(0)
                                     : QJsonValue(written.toDouble());
        if (!isClearSecret(value))
            continue;
        QString error;
        // For a number the digits as written are sealed, not the parsed double: 0012 stays 0012
        // instead of becoming 12.
        const QJsonValue sealed = sealSecret(value.isDouble() ? written : value.toString(), settings, &error);
        if (sealed.isNull())
            return QString();
        // Copies the untouched text between the previous value and this one, then the seal in
        // quotes. Base64 has no character that JSON needs escaped. A number thereby turns into a
        // text, which openStoredSecret reads as well.
        out += text.mid(done, match.capturedStart(2) - done);
        out += QLatin1Char('"') + sealed.toString() + QLatin1Char('"');
        done = match.capturedEnd(2);
    }
    // With nothing replaced, done is still 0 and the text comes back unchanged;
    // sealKeptAsidePasswords compares the two to see whether it has to write at all.
    return out + text.mid(done);
}

// One of the folders a printer works with, described once for the wizard checks, the defaults and
// the start-up checks. The getter and setter are member pointers, called as
// (printer->*kind.get)(), so code can loop over the folders without naming them.
struct FolderKind
{
    const char *key;
    // Read and write the folder on whichever printer is at hand: the edited one, a listed one or a
    // stored one being prepared.
    QString (Printer::*get)() const;
    void (Printer::*set)(QString);
    // Follows the label of the checked folder when this folder of the same printer has the same
    // path.
    const char *sameClash;
    // A full sentence where %1 is the label of the checked folder and %2 the name of the other
    // printer. It may be null; validateListPrintersFolder then puts the sentence together itself.
    const char *otherClash;
    // The name of the subfolder made under the printer's own folder when nothing is set. It is not
    // translated, so a change of language does not lead to a second set of folders.
    const char *defaultFolder;
    const char *label;
};

// The order matters: storedFolderClashes takes entry 0 as the folder orders are read from, and
// entries 1 and 2 as those they are moved to. Loops over the table accept a new entry at the end
// without further change.
const FolderKind FolderKinds[] = {
    {"newOrderDirectory", &Printer::newOrderDirectory, &Printer::setNewOrderDirectory,
     QT_TRANSLATE_NOOP("Printers", "nu poate fi același cu cel pentru crearea bonurilor noi"),
     QT_TRANSLATE_NOOP("Printers", "%1 este folosit ca director pentru crearea bonurilor noi pentru imprimanta %2"),
     "Bonuri Noi", QT_TRANSLATE_NOOP("Printers", "directorul pentru bonuri noi")}, // no-tr: folder name
    {"issueOrderDirectory", &Printer::issueOrderDirectory, &Printer::setIssueOrderDirectory,
     QT_TRANSLATE_NOOP("Printers", "nu poate fi același cu cel pentru bonuile emise"),
     QT_TRANSLATE_NOOP("Printers", "%1 este folosit ca director pentru bonuile emise pentru imprimanta %2"),
     "Bonuri Emise", QT_TRANSLATE_NOOP("Printers", "directorul pentru bonuri emise")}, // no-tr: folder name
    {"errOrderDirectory", &Printer::errOrderDirectory, &Printer::setErrOrderDirectory,
     QT_TRANSLATE_NOOP("Printers", "nu poate fi același cu cel pentru bonuile eronate"),
     QT_TRANSLATE_NOOP("Printers", "%1 este folosit ca director pentru bonuile eronate pentru imprimanta %2"),
     "Bonuri Eronate", QT_TRANSLATE_NOOP("Printers", "directorul pentru bonuri eronate")}, // no-tr: folder name
    {"anafDirectory", &Printer::anafDirectory, &Printer::setAnafDirectory,
     QT_TRANSLATE_NOOP("Printers", "nu poate fi același cu cel pentru descărcarea fișierelor ANAF"), nullptr, "ANAF",
     QT_TRANSLATE_NOOP("Printers", "directorul ANAF")},
};

// Two texts for one folder or file: "/x/a" and "/x/a/" name the same place.
bool samePlace(const QString &a, const QString &b)
{
    // Blank paths do not match anything, so two folders that are both unset are not reported as a
    // clash. The comparison is by text after cleaning: "/x/b/../a" equals "/x/a", while paths that
    // differ in letter case are taken as different.
    return !a.trimmed().isEmpty() && !b.trimmed().isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

// For messages alone: the cleaned path with the separators of the platform. Comparisons use the
// form with forward slashes.
QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// The bill of a non-fiscal text with everything it points to, freed together.
std::shared_ptr<NonFiscalBill> sharedNonFiscalBill(NonFiscalBill *bill)
{
    // The items and their texts are plain pointers, so the deleter frees them before the bill. A
    // closure that hands bill.get() to a worker has to capture the shared pointer too; the raw
    // pointer is valid while one of the copies lives.
    return std::shared_ptr<NonFiscalBill>(bill, [](NonFiscalBill *b) {
        for (NonFiscalItem *item : b->items) {
            delete item->fiscalText;
            delete item->barCode;
            delete item;
        }
        delete b;
    });
}

// Makes one line of text for a non-fiscal bill. The caller must append it to the items of a bill
// made by sharedNonFiscalBill, whose deleter then frees both the item and its text; an item left
// out of a bill has no owner.
NonFiscalItem *textItem(const QString &value, int alignment, bool bold, bool italic, bool underline,
                        bool doubleHeight, bool splitText)
{
    auto *item = new NonFiscalItem;
    item->type = 3;
    item->fiscalText = new FiscalText;
    item->fiscalText->value = value;
    item->fiscalText->alignment = alignment;
    item->fiscalText->bold = bold;
    item->fiscalText->italic = italic;
    item->fiscalText->underline = underline;
    item->fiscalText->doubleHeight = doubleHeight;
    item->fiscalText->splitText = splitText;
    item->fiscalText->lineWidth = 0;
    return item;
}

// The answer given in place of the printer's when an operation starts and its worker is gone. It
// carries an error, so the operation ends as failed and does not look like a printed one.
FPCommunicationStatus workerGoneStatus()
{
    FPCommunicationStatus status;
    status.hasErrors = true;
    status.errors = {
        QCoreApplication::translate("Printers", "Conexiunea imprimantei nu mai există; operația nu a fost trimisă.")};
    return status;
}

} // namespace

// ---- list model

Printers::Printers(QObject *parent, bool runtime) : QAbstractListModel(parent), m_runtime(runtime)
{
    qDebug() << "[TQ] ============================================================";
    qDebug() << "[TQ] Printers() CONSTRUCTOR starting";
    qDebug() << "[TQ] ============================================================";
    qRegisterMetaType<UsbModel *>();
    qRegisterMetaType<QList<UsbDeviceDescriptor>>();
    // Comes before the set-up calls below, since the poll timer and the sealing of passwords read
    // m_settings. The code further down still allows for it being null.
    m_settings = Settings::GetInstance(QString(), QString());
    m_logoPreviewPath = AppPaths::logoPreviewFilePath();
    setUpPollTimer();
    setUpCloseWatch();
    createBluetoothManager();
    m_validation = Validation::GetInstance();

    // Runs before the current list is read, and does not depend on it: the list kept aside can
    // hold passwords even when the current one loads well.
    sealKeptAsidePasswords();
    const QJsonArray stored = readStoredList();
    // Collects the reasons to write the list again at the end of start-up: a record without a
    // uuid, a password in clear, payment defaults that were added, or a changed index.
    bool resave = storedListLacksUuid(stored);
    qInfo() << "[TQ] loading configured printers" << "count=" << stored.size();
    // With no printers there is nothing to start, prepare or save. This is also the way out when
    // the stored text could not be read, which leaves that text in place.
    if (stored.isEmpty())
        return;
    QList<Printer *> loaded = restorePrinters(stored, &resave);
    if (loaded.isEmpty())
        return;
    // Must come before the sort and before the printers are started: the rows are ordered by
    // index, and a printer should be known by its final index from the start.
    renumberRepeatedIndexes(loaded, &resave);
    // The rows follow the index and not the order of the stored records. Indexes are unique by
    // now, so the order is fully determined.
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const Printer *a, const Printer *b) { return a->index() < b->index(); });
    printers = loaded;
    // m_currentPrinter ends up as the last row, because startRestoredPrinter makes each printer
    // current in turn.
    for (Printer *printer : std::as_const(printers))
        startRestoredPrinter(printer);
    warnAboutRepeatedNames();
    // After the printers are started and before the final save, so that default folders filled in
    // here are part of what may be written below.
    prepareFileModeAtStartup();
    logStartupSummary();
    if (resave)
        saveAutomatically();
}

// Sets the interval from the settings and connects the timer; it does not start it. Without
// m_runtime nothing is connected, so an instance used just for configuration neither polls
// printers nor reacts to a change of the communication type.
void Printers::setUpPollTimer()
{
    m_pollTimer.setSingleShot(false);
    if (m_settings)
        m_pollTimer.setInterval(m_settings->backgroundStatusPollIntervalMs());
    if (!m_runtime || !m_settings)
        return;
    connect(&m_pollTimer, &QTimer::timeout, this, &Printers::TryReconnectAll);
    connect(m_settings, &Settings::backgroundStatusPollIntervalMsChanged, this, &Printers::updateStatusPollInterval);
    connect(m_settings, &Settings::activeStatusPollIntervalMsChanged, this, &Printers::updateStatusPollInterval);
    connect(m_settings, &Settings::communicationTypeChanged, this, &Printers::onCommunicationTypeChanged);
}

// Returns the stored records, or an empty array when there are none or the text is no JSON array.
// In the second case the text is kept in m_unreadableStoredText, and from then on that string
// being non-null makes saveAutomatically refuse and savePrintersSettings put the text aside before
// it writes.
QJsonArray Printers::readStoredList()
{
    const QString text = m_settings ? m_settings->printersText() : QString();
    if (text.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // An object at the top level is valid JSON but no list of printers. It is treated like damaged
    // text, with "not an array" as the reason in the log.
    if (document.isArray())
        return document.array();
    // Nothing is loaded, and nothing may be written over what the user had until the user saves.
    m_unreadableStoredText = text;
    const QString reason = error.error != QJsonParseError::NoError
                               ? QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset)
                               : QStringLiteral("not an array");
    // Settings is not checked for null here: without it the text would have been empty and the
    // method would have returned above.
    const QString copy = m_settings->unreadableFileCopy();
    qCritical().noquote() << "[TQ] stored printer list could not be read and is kept unchanged:" << reason
                          << "copy=" << QDir::toNativeSeparators(copy) << "characters=" << text.size();
    // Qt's reader may have mangled the text already: what the user wrote is in the copy of the file.
    showDeferredError(copy.isEmpty()
                          ? tr("Lista imprimantelor salvată nu a putut fi citită; verificați fișierul de configurare "
                               "înainte de a salva o imprimantă.")
                          : tr("Lista imprimantelor salvată nu a putut fi citită. Fișierul de configurare, așa cum "
                               "era, a fost păstrat în %1; verificați-l înainte de a salva o imprimantă.")
                                .arg(QDir::toNativeSeparators(copy)),
                      QString());
    return {};
}

// True when at least one record has a missing or blank uuid. The constructor then writes the list
// again, so that the record is not without one at every start.
bool Printers::storedListLacksUuid(const QJsonArray &stored)
{
    for (const QJsonValue &element : stored) {
        if (element.toObject().value(QStringLiteral("uuid")).toString().trimmed().isEmpty())
            return true;
    }
    return false;
}

// Makes the printers from the records and completes them with applyStoredRecord. It also moves
// m_minAvailablePrinterIndex past the highest stored index and sets resave when a printer came out
// different from its record. Printers are matched to records by position, so the result must not
// be sorted or filtered before this loop is done.
QList<Printer *> Printers::restorePrinters(const QJsonArray &stored, bool *resave)
{
    const QList<Printer *> loaded = OrvaneSerializer::FromJson<Printer>(stored, this);
    // One printer per element, in the same order: each takes the rest of its own record, also when
    // another record carries the same index.
    for (qsizetype position = 0; position < loaded.size() && position < stored.size(); ++position) {
        Printer *printer = loaded.at(position);
        applyStoredRecord(printer, stored.at(position).toObject(), resave);
        const int index = printer->index();
        // The sum is made as uint, so the largest int, 2147483647, gives 2147483648 without
        // overflow; takeFreshIndex recognizes that value as used up. After the stored indexes 1, 5
        // and 3 the next free one is at least 6.
        if (index >= 1 && uint(index) >= m_minAvailablePrinterIndex)
            setMinAvailablePrinterIndex(uint(index) + 1);
        if (printer->uuid().trimmed().isEmpty())
            printer->setUuid(QString());
        if (printer->ensureDatecsPaymentMethodDefaults())
            *resave = true;
    }
    return loaded;
}

// Works in two passes: the first reserves the valid indexes, the second gives out new ones. Stored
// indexes 2, 2, 0, 3 reserve 2 and 3; the second and third printers then get new ones, 4 and 5 if
// the counter stood at 4. In a single pass a new index could take one that a later record rightly
// holds.
void Printers::renumberRepeatedIndexes(const QList<Printer *> &inStoredOrder, bool *resave)
{
    // Index 0 marks the wizard's unsaved printer, which leaves the list when another printer is made
    // current; and an index is how a save or a deletion finds its printer. A stored printer gets a free
    // index when its own is either.
    QSet<int> used;
    QList<Printer *> renumbered;
    for (Printer *printer : inStoredOrder) {
        const int stored = printer->index();
        // The first holder in stored order keeps its index; a later one with the same number is
        // the one that changes.
        if (stored >= 1 && !used.contains(stored))
            used.insert(stored);
        else
            renumbered << printer;
    }
    for (Printer *printer : std::as_const(renumbered)) {
        const int stored = printer->index();
        const int fresh = takeFreshIndex(used);
        qWarning() << "[TQ] STARTUP stored printer" << (stored >= 1 ? "repeats an index" : "has no valid index")
                   << "and gets index" << fresh << "name=" << printer->name() << "stored_index=" << stored;
        printer->setIndex(fresh);
        used.insert(fresh);
        *resave = true;
    }
}

// The next index after every one given out; once that would pass the largest int (a stored index of
// 2147483647), the lowest index of 1 or more that no printer holds.
int Printers::takeFreshIndex(const QSet<int> &used)
{
    // The counter is tried first, so the number of a deleted printer is normally not given out
    // again in the same session.
    const uint next = m_minAvailablePrinterIndex;
    if (next >= 1 && next <= uint(std::numeric_limits<int>::max()) && !used.contains(int(next))) {
        setMinAvailablePrinterIndex(next + 1);
        return int(next);
    }
    // The counter does not move on this path, so the caller has to add the result to its set
    // before it asks again. With 1, 2 and 4 in use the answer is 3. The loop ends because the set
    // is finite.
    int lowest = 1;
    while (used.contains(lowest))
        ++lowest;
    return lowest;
}

// A request names its printer: of two with one exact name the later is never reached.
void Printers::warnAboutRepeatedNames()
{
    // Compares each row with those before it. The comparison is by exact name, like the first pass
    // of getPrinter; names that differ in letter case can both be reached and give no warning
    // here.
    for (qsizetype row = 1; row < printers.size(); ++row) {
        Printer *later = printers.at(row);
        for (qsizetype earlier = 0; earlier < row; ++earlier) {
            if (printers.at(earlier)->name() != later->name())
                continue;
            qWarning() << "[TQ] STARTUP stored printer repeats the name of another; requests by name reach only the"
                       << "first" << "name=" << later->name() << "index=" << later->index()
                       << "first_index=" << printers.at(earlier)->index();
            showDeferredError(tr("Imprimanta %1 (numărul %2) are același nume ca imprimanta numărul %3; cererile "
                                 "HTTP pentru acest nume ajung doar la prima. Redenumiți una dintre ele în setările "
                                 "imprimantei.")
                                  .arg(later->name())
                                  .arg(later->index())
                                  .arg(printers.at(earlier)->index()),
                              later->name());
            // One warning for a later printer is enough, and it names the first holder, the one
            // requests reach. Of three printers with one name, the second and the third are each
            // reported against the first.
            break;
        }
    }
}

// Brings a loaded printer into a working state: clears flags, creates its worker in the runtime,
// makes it current and connects it to the list. The signals are connected last, so what the
// setters before emit does not reach the list's slots through these connections.
void Printers::startRestoredPrinter(Printer *printer)
{
    qDebug() << "[TQ] STARTUP creating fiscalPrinter for name=" << printer->name() << "index=" << printer->index()
             << "type=" << printer->fiscalPrinterType() << "connType=" << printer->connectionType()
             << "ip=" << printer->ip() << "port=" << printer->port() << "serial=" << printer->serialPortName();
    // A flag loaded as busy has no operation behind it that would ever clear it. Left set, it
    // would make savePrinter and deletePrinter refuse to touch this printer.
    if (printer->printerBusy() || printer->statusRequestBusy()) {
        qDebug() << "[TQ] STARTUP resetting stale runtime flags from settings.json — name=" << printer->name()
                 << "loaded_printerBusy=" << printer->printerBusy()
                 << "loaded_statusRequestBusy=" << printer->statusRequestBusy();
        printer->setPrinterBusy(false);
        printer->setStatusRequestBusy(false);
    }
    if (m_runtime) {
        // The worker comes back unattached and may be null, for example for an unknown connection
        // type. The printer then stays in the list without a worker, and the device methods test
        // for that.
        PrinterWorker *worker = createFiscalPrinterConnection(printer, QString());
        if (worker)
            printer->setFiscalPrinter(QPointer<PrinterWorker>(worker));
    }
    qDebug() << "[TQ] STARTUP fiscalPrinter created for name=" << printer->name()
             << "fp_null=" << boolText(!printerHasLiveWorker(printer));
    setCurrentPrinter(printer);
    printer->setPrintingFiles(false);
    connectPrinter(printer, true);
}

// In server mode no order folders are used, so nothing is prepared. In file mode the folders are
// made ready first; the orders already waiting are started afterwards, and just for printers whose
// folders are in order.
void Printers::prepareFileModeAtStartup()
{
    if (!m_runtime || !m_settings || m_settings->communicationType() == QLatin1String("server"))
        return;
    preparePrintersForFileMode();
    for (Printer *printer : std::as_const(printers)) {
        // Deferred to the event loop, so no order is processed while the constructor is still
        // running. The printer is the context object: if it is deleted before that, the call is
        // dropped.
        if (printer && printer->printAtStartup() && !printer->configurationIncomplete())
            QTimer::singleShot(0, printer, &Printer::filesReadyToProcess);
    }
}

// Writes the state of each loaded printer to the log and changes nothing. fp_null=true in these
// lines marks a printer that came up without a worker.
void Printers::logStartupSummary() const
{
    qDebug() << "[TQ] STARTUP final summary: total printers loaded=" << printers.size();
    for (Printer *printer : printers) {
        qDebug() << "[TQ] STARTUP printer name=" << printer->name() << "index=" << printer->index()
                 << "fp_null=" << boolText(!printerHasLiveWorker(printer)) << "printerBusy=" << printer->printerBusy()
                 << "statusRequestBusy=" << printer->statusRequestBusy();
    }
    qDebug() << "[TQ] ============================================================";
    qDebug() << "[TQ] Printers() CONSTRUCTOR done — initializePrinters() will run next from main";
    qDebug() << "[TQ] ============================================================";
}

// Reports an error that was found while the constructor runs. The texts are captured by value
// because the call happens after the caller has returned, and the list is the context object, so
// nothing runs once the list is destroyed.
void Printers::showDeferredError(const QString &message, const QString &printerName)
{
    // On the first turn of the event loop the main window exists and sees the error arrive.
    QTimer::singleShot(0, this, [this, message, printerName] {
        if (m_validation)
            m_validation->addErrors({message}, printerName, true);
        emit printerErrorNotification(printerName, {message});
    });
}

// For saves the user did not ask for, at start-up and after folders were prepared. It differs from
// savePrintersSettings in one point: an unreadable stored list blocks it, where a save by the user
// would put that list aside and replace it.
bool Printers::saveAutomatically()
{
    if (!m_unreadableStoredText.isNull()) {
        qWarning() << "[TQ] printer settings not saved automatically: the stored list could not be read"
                   << "characters=" << m_unreadableStoredText.size();
        return false;
    }
    return savePrintersSettings();
}

// The current printer is often a row of the list too and then gets deleteLater twice; Qt deletes
// an object once however often that was called. Deletion is deferred, so events already queued for
// these objects can still find them.
Printers::~Printers()
{
    for (Printer *printer : std::as_const(printers)) {
        if (printer)
            printer->deleteLater();
    }
    if (m_currentPrinter)
        m_currentPrinter->deleteLater();
    if (m_currentPrinterCopy)
        m_currentPrinterCopy->deleteLater();
    if (m_temporaryFiscalPrinter)
        m_temporaryFiscalPrinter->deleteLater();
    if (m_usbModel)
        m_usbModel->deleteLater();
    if (m_bluetoothModel)
        m_bluetoothModel->deleteLater();
}

int Printers::rowCount(const QModelIndex &) const
{
    return count();
}

// Answers for one row and role. Negative or too large rows and roles outside the enum's range give
// an empty value, so a view asking with an outdated index gets nothing instead of a wrong printer.
QVariant Printers::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // The range test relies on IndexRole being the first role and PrinterObjectRole the last. A
    // role added outside these two would be refused here even with a case below.
    if (row < 0 || row >= printers.size() || role < IndexRole || role > PrinterObjectRole)
        return {};
    Printer *p = printers.at(row);
    if (!p)
        return {};
    switch (Role(role)) {
    case IndexRole: return p->index();
    case UuidRole: return p->uuid();
    case NameRole: return p->name();
    case NewOrderDirectoryRole: return p->newOrderDirectory();
    case IssueOrderDirectoryRole: return p->issueOrderDirectory();
    case ErrOrderDirectoryRole: return p->errOrderDirectory();
    case AnafDirectoryRole: return p->anafDirectory();
    case AnswerFileRole: return p->answerFile();
    case WriteErrInDifferentFileRole: return p->writeErrInDifferentFile();
    case AddFileNameToErrorMessageRole: return p->addFileNameToErrorMessage();
    case ErrFileRole: return p->errFile();
    case AddDateTimeToMovedFilesRole: return p->addDateTimeToMovedFiles();
    case PrintOrdersAtStartUpRole: return p->printOrdersAtStartUp();
    case FillPayDifferenceWithCashRole: return p->fillPayDifferenceWithCash();
    case FiscalPrinterTypeRole: return p->fiscalPrinterType();
    case ConnectionTypeRole: return p->connectionType();
    case SerialPortNameRole: return p->serialPortName();
    case BaudRateRole: return p->baudRate();
    case DataBitsRole: return p->dataBits();
    case ParityRole: return p->parity();
    case StopBitsRole: return p->stopBits();
    case IpRole: return p->ip();
    case PortRole: return p->port();
    case LanPasswordRole: return p->lanPassword();
    case HasErrorsRole: return p->hasErrors();
    case ErrorsRole: return p->errors();
    case HasWarningsRole: return p->hasWarnings();
    case WarningsRole: return p->warnings();
    case HasInfoRole: return p->hasInfo();
    case InfosRole: return p->infos();
    case ConfigurationIncompleteRole: return p->configurationIncomplete();
    case ConfigurationErrorsRole: return p->configurationErrors();
    // Hands out the printer itself, so a delegate can bind to its properties. The pointer still
    // belongs to the list and is replaced when the printer is saved after an edit.
    case PrinterObjectRole: return QVariant::fromValue(p);
    }
    return {};
}

// Views ask by these names and data() receives the number. A new role therefore takes an enum
// value, a case in data() and an entry here before a delegate can use its name.
QHash<int, QByteArray> Printers::roleNames() const
{
    return {{IndexRole, "index"},
            {UuidRole, "uuid"},
            {NameRole, "name"},
            {NewOrderDirectoryRole, "newOrderDirectory"},
            {IssueOrderDirectoryRole, "issueOrderDirectory"},
            {ErrOrderDirectoryRole, "errOrderDirectory"},
            {AnafDirectoryRole, "anafDirectory"},
            {WriteErrInDifferentFileRole, "writeErrInDifferentFile"},
            {AddFileNameToErrorMessageRole, "addFileNameToErrorMessage"},
            {ErrFileRole, "errFile"},
            {AddDateTimeToMovedFilesRole, "addDateTimeToMovedFiles"},
            {PrintOrdersAtStartUpRole, "printOrdersAtStartUp"},
            {FillPayDifferenceWithCashRole, "fillPayDifferenceWithCash"},
            {FiscalPrinterTypeRole, "fiscalPrinterType"},
            {ConnectionTypeRole, "connectionType"},
            {SerialPortNameRole, "serialPortName"},
            {BaudRateRole, "baudRate"},
            {DataBitsRole, "dataBits"},
            {ParityRole, "parity"},
            {StopBitsRole, "stopBits"},
            {IpRole, "ip"},
            {PortRole, "port"},
            {LanPasswordRole, "lanPassword"},
            {HasErrorsRole, "hasErrors"},
            {ErrorsRole, "errors"},
            {HasWarningsRole, "hasWarnings"},
            {WarningsRole, "warnings"},
            {HasInfoRole, "hasInfo"},
            {InfosRole, "infos"},
            {ConfigurationIncompleteRole, "configurationIncomplete"},
            {ConfigurationErrorsRole, "configurationErrors"},
            {PrinterObjectRole, "printerObject"}};
}

Printer *Printers::currentPrinter() const
{
    return m_currentPrinter;
}

Printer *Printers::currentPrinterCopy() const
{
    return m_currentPrinterCopy;
}

PrinterWorker *Printers::temporaryFiscalPrinter() const
{
    return m_temporaryFiscalPrinter;
}

UsbModel *Printers::usbModel() const
{
    return m_usbModel;
}

// The printer that the setup pages write to. For the unsaved printer, index 0, that is the current
// printer itself; for a saved one it is the copy, so the listed printer stays as it was until the
// save. Null when a saved printer is current and no copy has been made.
Printer *Printers::editedPrinter() const
{
    if (m_currentPrinter && m_currentPrinter->index() == 0)
        return m_currentPrinter;
    return m_currentPrinterCopy;
}

// The argument is a row of the list, not the index stored in the printer; getListIdByPrinterId
// turns one into the other. A row outside the list gives null.
Printer *Printers::getPrinterByListId(int id)
{
    if (id < 0 || id >= printers.size())
        return nullptr;
    return printers.at(id);
}

// Finds the row of the printer with this index, or -1. After a deletion the two numbers drift
// apart: with the indexes 1, 3 and 4 left, index 3 is in row 1.
int Printers::getListIdByPrinterId(int id)
{
    for (int row = 0; row < printers.size(); ++row) {
        if (printers.at(row) && printers.at(row)->index() == id)
            return row;
    }
    return -1;
}

Printer *Printers::getPrinter(QString printerName)
{
    // A name from outside picks the printer of exactly that name when there is one: another printer
    // whose name differs only by letter case is a different fiscal printer.
    for (Printer *printer : std::as_const(printers)) {
        if (printer && printer->name() == printerName)
            return printer;
    }
    // Reached when no name fits exactly; the first name that fits without regard to letter case is
    // taken. With "Casa" and "CASA" in the list, "casa" gives the one in the lower row.
    const QString wanted = printerName.toLower();
    for (Printer *printer : std::as_const(printers)) {
        if (printer && printer->name().toLower() == wanted)
            return printer;
    }
    return nullptr;
}

// The exact comparison, without the fallback of getPrinter: a name for which this returns false
// may still be found there in another letter case.
bool Printers::containsPrinter(QString _printerName)
{
    for (Printer *printer : std::as_const(printers)) {
        if (printer && printer->name() == _printerName)
            return true;
    }
    return false;
}

// More than a getter: the printer found becomes the current one. It compares names exactly, so
// printReport and monetar, which also call getPrinter, refuse a name that fits just in another
// letter case. The result is null as well when the printer has no worker.
PrinterWorker *Printers::getFiscalPrinter(QString printerName)
{
    for (Printer *printer : std::as_const(printers)) {
        if (printer && printer->name() == printerName) {
            setCurrentPrinter(printer);
            return printer->fiscalPrinter();
        }
    }
    return nullptr;
}

QStringList Printers::printerNames() const
{
    QStringList names;
    for (Printer *printer : printers) {
        if (printer)
            names << printer->name();
    }
    return names;
}

// Makes a printer current, or none when given null. The unsaved printer has no owner but
// m_currentPrinter, so it is scheduled for deletion when another takes its place. Code that holds
// a pointer to it must not use it after the next turn of the event loop.
void Printers::setCurrentPrinter(Printer *newCurrentPrinter)
{
    Printer *previous = m_currentPrinter;
    qDebug() << "[TQ] setCurrentPrinter(Printer*) prev_name=" << (previous ? previous->name() : QStringLiteral("null"))
             << "prev_index=" << (previous ? previous->index() : -1)
             << "new_name=" << (newCurrentPrinter ? newCurrentPrinter->name() : QStringLiteral("null"))
             << "new_index=" << (newCurrentPrinter ? newCurrentPrinter->index() : -1)
             << "new_fp_null=" << boolText(!printerHasLiveWorker(newCurrentPrinter));
    // Setting the same printer again must not delete the wizard printer or emit the signal.
    if (previous && previous == newCurrentPrinter)
        return;
    // Both conditions are needed: a printer that is in the list must stay alive whatever its
    // index.
    if (previous && previous->index() == 0 && !printers.contains(previous)) {
        qDebug() << "[TQ] setCurrentPrinter(Printer*) — previous was index 0 (wizard), deleteLater()";
        previous->deleteLater();
    }
    m_currentPrinter = newCurrentPrinter;
    emit currentPrinterChanged();
}

// Chooses by the printer's index, not by row. Unlike the overload above, it emits the signal even
// when nothing changed and deletes nothing; with an unknown index there is no current printer
// afterwards.
void Printers::setCurrentPrinter(int idx)
{
    Printer *previous = m_currentPrinter;
    qDebug() << "[TQ] setCurrentPrinter(int) idx=" << idx
             << "prev_name=" << (previous ? previous->name() : QStringLiteral("null"))
             << "prev_index=" << (previous ? previous->index() : -1);
    m_currentPrinter = nullptr;
    for (Printer *printer : std::as_const(printers)) {
        if (printer && printer->index() == idx) {
            m_currentPrinter = printer;
            break;
        }
    }
    emit currentPrinterChanged();
}

void Printers::setAppInitializing(bool value)
{
    if (m_appInitializing == value)
        return;
    qDebug() << "[TQ] setAppInitializing:" << boolText(m_appInitializing) << "->" << boolText(value)
             << "printersInitializing=" << m_printersInitializing;
    m_appInitializing = value;
    emit appInitializingChanged();
}

// Counts busy printers and device searches. The application counts as busy while the number is
// above zero, so each call needs its decrementPrintersBusy later; getUSBs, for example, is
// balanced by receivedUsbModelData.
void Printers::incrementPrintersBusy()
{
    ++m_printersBusy;
    if (m_settings)
        m_settings->setAppBusy(true);
}

// With two busy printers the first call takes the count from 2 to 1 and leaves the application
// busy; the second takes it to 0 and clears the flag. A surplus call keeps the count at 0 and
// clears the flag again.
void Printers::decrementPrintersBusy()
{
    const int old = m_printersBusy;
    m_printersBusy = qMax(old - 1, 0);
    if (old <= 1 && m_settings)
        m_settings->setAppBusy(false);
}

// m_printing is true while the count is above zero; waitFinishPrinting reads the flag,
// setAppAboutToClose the count. The two must be changed together, as here and in
// printerFinishedPrinting.
void Printers::printerStartedPrinting()
{
    ++m_printingCount;
    m_printing = true;
}

void Printers::printerFinishedPrinting()
{
    // A finish without its start (a printer replaced while printing) must not make the count negative.
    m_printingCount = qMax(0, m_printingCount - 1);
    if (m_printingCount == 0) {
        m_printing = false;
        // The end of printing matters to others just while the application waits to close. The
        // watch is stopped first, so it cannot report the same end again.
        if (m_appAboutToClose) {
            m_closeWatch.stop();
            emit allPrintersDonePrinting();
        }
    }
}

// Answers at once when nothing is printing. Otherwise it does nothing itself: the signal comes
// from printerFinishedPrinting or the close watch, and both need setAppAboutToClose(true) to have
// been called.
void Printers::waitFinishPrinting()
{
    if (!m_printing)
        emit allPrintersDonePrinting();
}

// Starts or withdraws a close. With nothing printing the end is reported at once; otherwise the
// finish of the last print or the close watch reports it, whichever comes first. Withdrawing stops
// the watch, so a later idle moment does not end the application.
void Printers::setAppAboutToClose(bool newAppAboutToClose)
{
    if (m_appAboutToClose == newAppAboutToClose)
        return;
    m_appAboutToClose = newAppAboutToClose;
    emit appAboutToCloseChanged();
    if (!newAppAboutToClose) {
        m_closeWatch.stop();
        return;
    }
    if (m_printingCount == 0)
        emit allPrintersDonePrinting();
    else
        m_closeWatch.start();
}

// Asks the printers themselves and not the counter: true while one of them has a critical
// operation or is working through order files.
bool Printers::holdsWorkThatMustFinish() const
{
    return std::any_of(printers.cbegin(), printers.cend(), [](const Printer *printer) {
        return printer && (printer->hasCriticalOperation() || printer->getPrintingFiles());
    });
}

// Checks five times a second; the timer is started by setAppAboutToClose, not here.
void Printers::setUpCloseWatch()
{
    m_closeWatch.setInterval(200);
    connect(&m_closeWatch, &QTimer::timeout, this, &Printers::endCloseWhenIdle);
}

// The second way for a close to end. m_printingCount can stay above zero when a start was counted
// but the finish did not arrive, as with a printer replaced while printing, whose signals were
// disconnected. Then printerFinishedPrinting alone would not end the wait.
void Printers::endCloseWhenIdle()
{
    if (!m_appAboutToClose || holdsWorkThatMustFinish())
        return;
    qInfo("[SHUTDOWN] no printer holds a receipt, report or order file: ending");
    m_closeWatch.stop();
    emit allPrintersDonePrinting();
}

// No row is moved: the first printer with this name, in any letter case, has its row announced as
// changed. The empty role list tells the views to read all roles of that row again.
void Printers::movePrinterByHasError(QString _printerName)
{
    const QString wanted = _printerName.toUpper();
    for (int row = 0; row < printers.size(); ++row) {
        if (printers.at(row) && printers.at(row)->name().toUpper() == wanted) {
            emit dataChanged(index(row), index(row), {});
            return;
        }
    }
}

// Finds the row by the object, not by its name, so of two printers with one name the right row is
// refreshed. The wizard printer and an edited copy are not in the list; for them nothing happens.
void Printers::refreshPrinterRow(Printer *_printer)
{
    if (!_printer)
        return;
    const int row = int(printers.indexOf(_printer));
    if (row < 0)
        return;
    emit dataChanged(index(row), index(row), {});
}

// Ties a listed printer to the model. It is meant to be called once for a printer object: a second
// call would connect the slots again, and one printed receipt would then raise m_printingCount by
// two. With forwardWithLog set, errors are also written to the log before they are passed on.
void Printers::connectPrinter(Printer *printer, bool forwardWithLog)
{
    connect(printer, &Printer::hasErrorsChanged, this, &Printers::movePrinterByHasError, Qt::DirectConnection);
    connect(printer, &Printer::errorsChanged, this, [this, printer] { refreshPrinterRow(printer); });
    connect(printer, &Printer::warningsChanged, this, [this, printer] { refreshPrinterRow(printer); });
    connect(printer, &Printer::hasWarningsChanged, this, [this, printer] { refreshPrinterRow(printer); });
    if (forwardWithLog) {
        connect(printer, &Printer::printerErrorNotification, this, [this](QString name, QStringList errors) {
            qDebug() << "[Printers] forwarding printerErrorNotification" << name << errors;
            emit printerErrorNotification(name, errors);
        });
    } else {
        connect(printer, &Printer::printerErrorNotification, this, &Printers::printerErrorNotification);
    }
    // Direct connections, so the count has changed by the time the emit returns and a close asked
    // for right after sees it. Through an event queue it could still read zero while a print has
    // begun.
    connect(printer, &Printer::startedPrinting, this, &Printers::printerStartedPrinting, Qt::DirectConnection);
    connect(printer, &Printer::finishedPrinting, this, &Printers::printerFinishedPrinting, Qt::DirectConnection);
}

// Accepts null, so callers can test printer and worker in one go. The worker is held by a
// QPointer, so one that has been deleted counts as missing too.
bool Printers::printerHasLiveWorker(Printer *printer) const
{
    return printer && !printer->fiscalPrinter().isNull();
}

// ---- start-up

void Printers::applyStoredRecord(Printer *printer, const QJsonObject &record, bool *resave)
{
    // The rows of VAT rates and payment methods are taken from the record by hand and added to the
    // objects the printer already has. A printer without such an object skips its part.
    if (printer->vats()) {
        const QJsonArray vats = record.value(QStringLiteral("vats")).toArray();
        for (const QJsonValue &value : vats) {
            const QJsonObject row = value.toObject();
            // Going through toVariant accepts a value stored as text or as number: the index 3 and
            // the index "3" both give "3". For the flag just the JSON value true counts; a missing
            // key or the text "true" leaves the rate enabled.
            printer->vats()->addVat(new Vat(row.value(QStringLiteral("name")).toVariant().toString(),
                                            row.value(QStringLiteral("index")).toVariant().toString(),
                                            row.value(QStringLiteral("value")).toVariant().toString(),
                                            row.value(QStringLiteral("disabled")) == QJsonValue(true), printer));
        }
    }
    if (printer->payMethods()) {
        const QJsonArray methods = record.value(QStringLiteral("payMethods")).toArray();
        for (const QJsonValue &value : methods) {
            const QJsonObject row = value.toObject();
            printer->payMethods()->addPayMethod(
                new PayMethod(row.value(QStringLiteral("name")).toVariant().toString(),
                              row.value(QStringLiteral("index")).toVariant().toInt(),
                              row.value(QStringLiteral("value")).toVariant().toString(),
                              row.value(QStringLiteral("interzis")) == QJsonValue(true),
                              row.value(QStringLiteral("implicitPaymentMethod")) == QJsonValue(true), printer));
        }
    }
    printer->setBluetoothAddress(record.value(QStringLiteral("bluetoothAddress")).toVariant().toString());
    printer->setBluetoothUuid(record.value(QStringLiteral("bluetoothUuid")).toVariant().toString());
    printer->setBluetoothSerialPort(record.value(QStringLiteral("bluetoothSerialPort")).toVariant().toString());
    printer->setBluetoothPort(record.value(QStringLiteral("bluetoothPort")).toVariant().toInt());

    // The setting is read under two keys, and either of them being true switches it on.
    const bool printAtStartup = record.value(QStringLiteral("printAtStartup")) == QJsonValue(true)
                                || record.value(QStringLiteral("printOrdersAtStartUp")) == QJsonValue(true);
    printer->setPrintAtStartup(printAtStartup);

    // A seal that does not open here (another account, another machine) is not the user's choice of an
    // empty password: its text goes back into the record until the user types a new one.
    KeptSeals kept;
    // openStoredSecret sets this to true at its start, so one variable serves both passwords and
    // the second result does not depend on the first.
    bool opened = true;
    const QJsonValue storedLan = record.value(QStringLiteral("lanPassword"));
    const QJsonValue storedOperator = record.value(QStringLiteral("fpPassword"));
    // A record of an older version holds its passwords in clear: written back sealed at once, also in
    // server mode, where nothing else saves the list at start-up.
    if (isClearSecret(storedLan) || isClearSecret(storedOperator))
        *resave = true;
    const QString lanPassword = openStoredSecret(storedLan, m_settings, &opened);
    if (!opened) {
        qWarning() << "[TQ] stored LAN password could not be opened for printer" << printer->name();
        // The seal is kept as it was stored. The printer itself gets an empty password, so without
        // this copy the next save would overwrite a password that may still open under the right
        // account.
        kept.lanPassword = storedLan.toString();
    }
    printer->setLanPassword(lanPassword);
    const QString fpPassword = openStoredSecret(storedOperator, m_settings, &opened);
    if (!opened) {
        qWarning() << "[TQ] stored operator password could not be opened for printer" << printer->name();
        kept.fpPassword = storedOperator.toString();
    }
    // A text that is no number, and an empty one, give 0. forgetRetypedSeals relies on this: there
    // a value other than 0 means that the user has typed a new operator password.
    printer->setFpPassword(fpPassword.toInt());
    if (kept.lanPassword.isNull() && kept.fpPassword.isNull())
        return;
    // Keyed by the object and not by its index, since indexes may still be changed after this.
    // When the object is replaced, replaceSavedPrinter moves the entry to the new one.
    m_keptSeals.insert(printer, kept);
    showDeferredError(tr("Parola salvată a imprimantei nu a putut fi citită (a fost protejată pentru alt cont sau "
                         "alt calculator). Introduceți din nou parola în setările imprimantei."),
                      printer->name());
}

// Reacts to a change between server and file mode while the program runs. Folder problems have no
// meaning in server mode, so they are cleared; on the way back to file mode the folders are
// checked again from the start. The second argument is not used.
void Printers::onCommunicationTypeChanged(QString newCommunicationType, quint16)
{
    if (newCommunicationType == QLatin1String("server")) {
        // Taken before the loop clears the errors; afterwards there would be no telling whether
        // the signal is due.
        const bool hadErrors = hasFileConfigurationErrors();
        for (Printer *printer : std::as_const(printers)) {
            if (printer && printer->configurationIncomplete()) {
                printer->setConfigurationErrors({});
                refreshPrinterRow(printer);
            }
        }
        if (hadErrors)
            emit hasFileConfigurationErrorsChanged();
        return;
    }
    preparePrintersForFileMode();
}

// The second step of start-up, after the constructor: reads the last file error of the printers
// and asks them for their status. Without m_runtime there are no connections for the listed
// printers, so there is nothing to ask.
void Printers::initializePrinters()
{
    if (!m_runtime)
        return;
    for (Printer *printer : std::as_const(printers)) {
        if (printer)
            printer->refreshLastFileError();
    }
    getAllPrintersStatus({});
}

// ---- configuration record

QJsonObject Printers::printerRecord(Printer *printer, bool *sealed) const
{
    if (sealed)
        *sealed = true;
    // Starts from the serialized properties, then takes the runtime keys out, adds the rows and
    // replaces the passwords. At this point the record still holds the passwords in clear, so it
    // must not be logged or returned before the code below has run.
    QJsonObject record = OrvaneSerializer::serializeObject(printer);
    for (const QString &key : RuntimeRecordKeys)
        record.remove(key);
    // The rows of this very printer: another one may carry the same index.
    QJsonArray vats;
    QJsonArray payMethods;
    if (printer && printer->vats()) {
        for (Vat *vat : printer->vats()->getVats())
            vats.append(OrvaneSerializer::serializeObject(vat));
    }
    if (printer && printer->payMethods()) {
        for (PayMethod *method : printer->payMethods()->getPayMethods())
            payMethods.append(OrvaneSerializer::serializeObject(method));
    }
    record.insert(QStringLiteral("vats"), vats);
    record.insert(QStringLiteral("payMethods"), payMethods);

    // Empty for a printer whose seals opened. Where a seal was kept it goes back unchanged, in
    // place of the empty password the printer holds in memory.
    const KeptSeals kept = m_keptSeals.value(printer);
    QString error;
    const QJsonValue lan = record.value(QStringLiteral("lanPassword"));
    if (!kept.lanPassword.isNull()) {
        record.insert(QStringLiteral("lanPassword"), kept.lanPassword);
    } else if (!lan.isNull() && !lan.toString().isEmpty()) {
        const QJsonValue value = sealSecret(lan.toString(), m_settings, &error);
        if (value.isNull() && sealed)
            *sealed = false;
        record.insert(QStringLiteral("lanPassword"), value);
    }
    if (!kept.fpPassword.isNull()) {
        record.insert(QStringLiteral("fpPassword"), kept.fpPassword);
    } else {
        // The operator password is sealed even when it is 0: the text "0" is not empty, so it can
        // be told from a failed opening when it is read back.
        const QJsonValue operatorPassword = sealSecret(
            QString::number(record.value(QStringLiteral("fpPassword")).toVariant().toInt()), m_settings, &error);
        // The null goes into the record all the same. It is the flag that keeps
        // savePrintersSettings from writing such a record, so a caller that passes no pointer
        // cannot learn of the failure.
        if (operatorPassword.isNull() && sealed)
            *sealed = false;
        record.insert(QStringLiteral("fpPassword"), operatorPassword);
    }
    if (!error.isEmpty())
        qWarning() << "[TQ] printer password could not be sealed" << "printer=" << (printer ? printer->name() : QString())
                   << "reason=" << error;
    return record;
}

// Drops a kept seal once its password has been typed again; what the user typed must win over what
// could not be opened. The two passwords are judged separately: a new LAN password leaves a kept
// operator password in place.
void Printers::forgetRetypedSeals()
{
    for (auto it = m_keptSeals.begin(); it != m_keptSeals.end();) {
        Printer *printer = it.key();
        // Comes before the printer is used: the key of a printer no longer in the list may point
        // to an object that has been deleted.
        if (!printers.contains(printer)) {
            // erase returns the next entry, so the loop must not step on as well; the increment at
            // the end runs just for entries that stay.
            it = m_keptSeals.erase(it);
            continue;
        }
        if (!printer->lanPassword().isEmpty())
            it->lanPassword = QString();
        if (printer->fpPassword() != 0)
            it->fpPassword = QString();
        if (it->lanPassword.isNull() && it->fpPassword.isNull())
            it = m_keptSeals.erase(it);
        else
            ++it;
    }
}

// Goes over the list put aside earlier and seals the passwords still in clear in it. It writes
// just when something changed. A failure is logged and leaves the text as it was, so the next
// start tries again.
void Printers::sealKeptAsidePasswords()
{
    const QString kept = m_settings ? m_settings->printersBackupText() : QString();
    if (kept.isEmpty())
        return;
    const QString sealed = sealPasswordsInText(kept, m_settings);
    if (sealed.isNull())
        qWarning() << "[TQ] a password of the printer list kept aside could not be sealed";
    else if (sealed != kept && !m_settings->setPrintersBackup(sealed))
        qWarning() << "[TQ] the printer list kept aside could not be written back with its passwords sealed";
}

// Stores the unreadable list as a backup, with its passwords sealed, before a save replaces it.
// True means the save may go on, either because there was nothing to keep or because the backup
// was written.
bool Printers::keepUnreadableListAside()
{
    if (m_unreadableStoredText.isNull())
        return true;
    const QString sealed = sealPasswordsInText(m_unreadableStoredText, m_settings);
    if (sealed.isNull() || !m_settings || !m_settings->setPrintersBackup(sealed)) {
        qWarning() << "[TQ] printer settings not saved: the unreadable stored list could not be kept aside";
        return false;
    }
    qWarning() << "[TQ] unreadable stored printer list kept under App/PrintersBackup before the first save"
               << "characters=" << m_unreadableStoredText.size();
    // Cleared after the backup has been written and not before. This lifts the block in
    // saveAutomatically; on a failure the text stays, and the stored list remains protected from
    // being overwritten.
    m_unreadableStoredText = QString();
    return true;
}

// Writes the printers of the list, in row order, as one array. It is all or nothing: a failed
// backup, a password that could not be sealed or a failed write leaves the stored list unchanged
// and gives false. The wizard printer is not in the list and so is not written.
bool Printers::savePrintersSettings()
{
    if (!keepUnreadableListAside())
        return false;
    // Before the records are made, because printerRecord prefers a kept seal to the password in
    // the printer. Otherwise a newly typed password would be lost in this save.
    forgetRetypedSeals();
    QJsonArray array;
    bool allSealed = true;
    for (Printer *printer : std::as_const(printers)) {
        if (!printer)
            continue;
        bool sealed = true;
        array.append(printerRecord(printer, &sealed));
        allSealed = allSealed && sealed;
    }
    // Writing the record without a password that could not be sealed would lose it for good; the older
    // record keeps it until a save succeeds.
    if (!allSealed) {
        qWarning() << "[TQ] printer settings not saved: a password could not be sealed";
        return false;
    }
    if (!m_settings || !m_settings->setPrinters(QJsonDocument(array))) {
        qWarning() << "[TQ] printer settings could not be written"
                   << "file=" << (m_settings ? m_settings->configFilePath() : QString());
        return false;
    }
    return true;
}

// ---- driver connections

PrinterWorker *Printers::createFiscalPrinterConnection(Printer *_targetPrinter, QString usbPath)
{
    Q_UNUSED(usbPath)
    if (!_targetPrinter)
        return nullptr;
    // In the runtime the printer gets its heartbeat before the connection. In an instance used for
    // configuration just the unsaved printer, index 0, may have a connection, for the tests of the
    // wizard; a saved printer gets null.
    if (m_runtime)
        ensurePrinterHeartbeat(_targetPrinter);
    else if (_targetPrinter->index() != 0)
        return nullptr;
    Printer *p = _targetPrinter;
    qDebug() << "[TQ] createFiscalPrinterConnection name=" << p->name() << "type=" << p->fiscalPrinterType()
             << "connType=" << p->connectionType() << "ip=" << p->ip() << "port=" << p->port();
    const auto family = QOrvaneFiscalPrinter::FiscalPrinterType::FpType(p->fiscalPrinterType());
    // Chooses the link by number: 1 serial, 2 network, 3 Bluetooth, 4 USB. Each case fills the
    // connection type that picks the fitting overload of GetFiscalPrinter. The worker is returned
    // and not attached: the caller has to pass it to setFiscalPrinter, and has to expect null.
    switch (p->connectionType()) {
    case 1: {
        QOrvaneConnectionInfo::SerialConnectionInfo info;
        info.portName = p->serialPortName();
        info.baudRate = p->baudRate();
        info.dataBits = p->dataBits();
        info.parity = p->parity();
        info.stopBits = p->stopBits();
        info.dataTerminalReady = true;
        info.requestToSend = true;
        return PrinterWorker::GetFiscalPrinter(p->name(), family, info, MaxNonFiscalTextLength, p);
    }
    case 2: {
        QOrvaneConnectionInfo::LanConnectionInfo info;
        info.host = p->ip();
        info.port = p->port();
        info.password = p->lanPassword();
        return PrinterWorker::GetFiscalPrinter(p->name(), family, info, MaxNonFiscalTextLength, p);
    }
    case 4: {
        QOrvaneConnectionInfo::UsbConnectionInfo info;
        info.path = p->usbPath();
        info.productId = 0;
        // 0x0483 is 1155 in decimal, the value m_vendorIdHash holds for the same printer type. For
        // the other types no vendor is given.
        info.vendorId = p->fiscalPrinterType() == 2 ? 0x0483 : 0;
        return PrinterWorker::GetFiscalPrinter(p->name(), family, info, MaxNonFiscalTextLength, p);
    }
    case 3:
        // Bluetooth is tied to printer type 1, here as in validateSetupStep_Connection. A stored
        // record does not pass through the wizard, so the check is needed in both places.
        if (p->fiscalPrinterType() == 1) {
            QOrvaneConnectionInfo::BluetoothConnectionInfo info;
            info.address = p->bluetoothAddress();
            info.uuid = p->bluetoothUuid();
            info.reserved.fill(0);
            // The stored port is an int. It is held to the range of quint16 before the cast, which
            // would otherwise wrap: 65536 would become 0.
            info.port = quint16(qBound(0, p->bluetoothPort(), 65535));
            info.serialPort = p->bluetoothSerialPort();
            qDebug() << "||||||||||||||||||||" << info.address << info.uuid;
            return PrinterWorker::GetFiscalPrinter(p->name(), family, info, MaxNonFiscalTextLength, p);
        }
        qWarning() << "[TQ] Bluetooth connection rejected for unsupported printer type" << p->fiscalPrinterType();
        return nullptr;
    default:
        qWarning() << "NOT IMPLEMENTED__________________________________________________";
        return nullptr;
    }
}

// Closes the links of the printers connected by serial port and leaves those of other types open.
// The workers stay attached to their printers.
void Printers::releaseAllSerialConnections()
{
    for (Printer *printer : std::as_const(printers)) {
        if (printer && printer->connectionType() == 1 && printerHasLiveWorker(printer))
            printer->fiscalPrinter()->CloseConnection();
    }
}

// ---- setup wizard checks

void Printers::reportValidation(const QString &message)
{
    if (!m_validation)
        return;
    m_validation->setHasError(true);
    m_validation->addError(message, QString());
}

// For an action that was refused, as opposed to a field that is wrong: what was collected before
// is cleared, so this message stands alone.
void Printers::reportRefusal(const QString &message)
{
    if (!m_validation)
        return;
    m_validation->reset();
    m_validation->setHasError(true);
    m_validation->addError(message, QString(), false);
}

void Printers::resetValidation()
{
    if (m_validation)
        m_validation->reset();
}

// Gives a setup step the printer to check. When a saved printer is current and has no copy yet,
// one is made on request, so that the pages have something to write to. Null means that no printer
// is current, or that no copy exists and none was asked for.
Printer *Printers::editedPrinterForStep(bool makeCopy)
{
    Printer *edited = editedPrinter();
    if (!edited && makeCopy && m_currentPrinter && m_currentPrinter->index() != 0) {
        copyCurrentPrinter();
        edited = editedPrinter();
    }
    return edited;
}

// True means that the step is refused, as in the other setup steps. It checks the name, the file
// extension in file mode and the line length, and reports what it finds in one go instead of
// stopping at the first problem.
bool Printers::validateSetupStep_General()
{
    Printer *edited = editedPrinterForStep(true);
    if (!edited || !m_currentPrinter) {
        reportValidation(tr("Nu s-au putut incarca setarile imprimantei"));
        return true;
    }
    if (edited->name().isEmpty())
        reportValidation(tr("Vă rugăm introduceți numele imprimantei"));
    for (Printer *printer : std::as_const(printers)) {
        // The current printer is left out because it is the original of the copy and normally
        // carries the same name. Letter case is ignored, which is stricter than getPrinter needs
        // but keeps names apart that a user could confuse.
        if (printer && printer->name().toUpper() == edited->name().toUpper() && printer != m_currentPrinter)
            reportValidation(tr("Imprimanta cu acelasi nume deja inregistrata"));
    }
    // Without settings the stricter file mode is assumed.
    const bool fileMode = !m_settings || m_settings->communicationType() != QLatin1String("server");
    if (fileMode && edited->fileExtension().isEmpty())
        reportValidation(tr("Vă rugăm introduceți extensia fișierului"));
    if (edited->maxCharactersPerLine() == 0)
        reportValidation(tr("Vă rugăm introduceți numarul maxim de caractere"));
    return m_validation && m_validation->hasError();
}

// Checks the fields that the chosen printer type and link need. Fields of the other links are not
// looked at, so a value left over from an earlier choice does not stand in the way.
bool Printers::validateSetupStep_Connection()
{
    Printer *edited = editedPrinterForStep(true);
    if (!edited || !m_currentPrinter) {
        reportValidation(tr("Nu s-au putut incarca setarile imprimantei"));
        return true;
    }
    const int family = edited->fiscalPrinterType();
    if (family == 0)
        reportValidation(tr("Vă rugăm selectați tipul imprimantei fiscale"));
    // Printer type 2 is checked without an operator code and password; the other types need a code
    // above 0 and a password that is not negative.
    if (family != 2) {
        if (edited->fpOperator() <= 0)
            reportValidation(tr("Vă rugăm introduceți codul operatorului"));
        if (edited->fpPassword() < 0)
            reportValidation(tr("Vă rugăm introduceți parola operatorului"));
    }
    // Leaves early: asking for an address and a service would make no sense for a link that the
    // printer type does not have.
    if (edited->connectionType() == 3 && family != 1) {
        reportValidation(tr("Conexiunea Bluetooth este disponibilă doar pentru imprimantele Datecs."));
        return m_validation && m_validation->hasError();
    }
    switch (edited->connectionType()) {
    case 1:
        if (edited->serialPortName().isEmpty())
            reportValidation(tr("Vă rugăm selectați portul serial"));
        break;
    case 2:
        if (edited->ip().isEmpty())
            reportValidation(tr("Vă rugăm introduceți IP-ul imprimantei"));
        if (edited->port() < 1 || edited->port() > 65535)
            reportValidation(tr("Portul imprimantei trebuie sa fie in intervalul 1 - 65535"));
        // The network password is required for printer type 3 alone; for the others an empty one
        // is accepted.
        if (family == 3 && edited->lanPassword().isEmpty())
            reportValidation(tr("Vă rugăm introduceți parola pentru comunicația prin rețea"));
        break;
    case 4:
        if (edited->usbPath().isEmpty())
            reportValidation(tr("Alegeti o imprimanta"));
        break;
    case 3:
        if (edited->bluetoothAddress().isEmpty())
            reportValidation(tr("Alegeți o imprimantă Bluetooth"));
        if (edited->bluetoothUuid().trimmed().isEmpty())
            reportValidation(
                tr("Serviciul serial Bluetooth (SPP) nu a fost identificat. Selectați din nou imprimanta."));
        break;
    default:
        reportValidation(tr("Vă rugăm selectați tipul conexiunii"));
        break;
    }
    return m_validation && m_validation->hasError();
}

// Checks the order folders twice: against the other folders of the same printer and against those
// of the other printers. In server mode the folders are not used, and just the errors already
// collected decide.
bool Printers::validateSetupStep_Folders()
{
    if (m_settings && m_settings->communicationType() == QLatin1String("server"))
        return m_validation && m_validation->hasError();
    Printer *edited = editedPrinter();
    if (!edited) {
        reportValidation(tr("Nu s-au putut incarca setarile imprimantei"));
        return true;
    }
    struct Step
    {
        const char *key;
        QString value;
        const char *label;
        const char *missing;
    };
    const Step steps[] = {
        {"newOrderDirectory", edited->newOrderDirectory(),
         QT_TRANSLATE_NOOP("Printers", "Directorul pentru crearea bonurilor noi"),
         QT_TRANSLATE_NOOP("Printers", "Vă rugam selectați directorul pentru crearea bonurilor noi")},
        {"issueOrderDirectory", edited->issueOrderDirectory(),
         QT_TRANSLATE_NOOP("Printers", "Directorul pentru mutarea bonurilor emise"),
         QT_TRANSLATE_NOOP("Printers", "Vă rugam selectați directorul pentru mutarea bonurilor emise")},
        {"errOrderDirectory", edited->errOrderDirectory(),
         QT_TRANSLATE_NOOP("Printers", "Directorul pentru mutarea bonurilor eronate"),
         QT_TRANSLATE_NOOP("Printers", "Vă rugam selectați directorul pentru mutarea bonurilor eronate")},
        {"anafDirectory", edited->anafDirectory(),
         QT_TRANSLATE_NOOP("Printers", "Directorul pentru descarcarea fișierelor ANAF"),
         QT_TRANSLATE_NOOP("Printers", "Vă rugam selectați directorul pentru descarcarea fișierelor ANAF")},
    };
    for (const Step &step : steps) {
        // An unset folder is reported as missing and left out of the comparisons, which have
        // nothing to compare.
        if (step.value.isEmpty()) {
            reportValidation(tr(step.missing));
            continue;
        }
        validateCurrentPrinterFolder(QString::fromLatin1(step.key), step.value, tr(step.label));
        validateListPrintersFolder(step.value, tr(step.label));
    }
    return m_validation && m_validation->hasError();
}

// Checks the answer file and, when errors go to a file of their own, the error file. Neither may
// be the file of another printer, or two printers would write their answers over each other. An
// error file another printer has set but does not use is not counted.
bool Printers::validateSetupStep_AnswerFiles()
{
    if (m_settings && m_settings->communicationType() == QLatin1String("server"))
        return m_validation && m_validation->hasError();
    Printer *edited = editedPrinter();
    if (!edited) {
        reportValidation(tr("Nu s-au putut incarca setarile imprimantei"));
        return true;
    }
    const auto named = [](const char *text, Printer *other) {
        return QStringLiteral("%1 %2").arg(tr(text), other->name());
    };
    if (edited->answerFile().isEmpty()) {
        reportValidation(tr("Vă rugam selectați fișierul de raspuns"));
    } else {
        if (edited->writeErrInDifferentFile() && samePlace(edited->errFile(), edited->answerFile()))
            reportValidation(tr("Fisierul de raspuns nu poate fi același cu cel de erori"));
        for (Printer *other : std::as_const(printers)) {
            // A listed printer with the index of the edited one is the printer being edited, so
            // its own files are not held against it.
            if (!other || other->index() == edited->index())
                continue;
            if (samePlace(other->answerFile(), edited->answerFile()))
                reportValidation(named(QT_TR_NOOP("Fisierul de raspuns este folosit ca si fisier de raspuns pentru imprimanta"), other));
            if (other->writeErrInDifferentFile() && samePlace(other->errFile(), edited->answerFile()))
                reportValidation(named(QT_TR_NOOP("Fisierul de raspuns este folosit ca si fisier de erori pentru imprimanta"), other));
        }
    }
    if (edited->writeErrInDifferentFile()) {
        if (edited->errFile().isEmpty()) {
            reportValidation(tr("Vă rugam selectați fișierul de erori"));
        } else {
            for (Printer *other : std::as_const(printers)) {
                if (!other || other->index() == edited->index())
                    continue;
                if (samePlace(other->answerFile(), edited->errFile()))
                    reportValidation(named(QT_TR_NOOP("Fisierul de erori este folosit ca si fisier de raspuns pentru imprimanta"), other));
                if (other->writeErrInDifferentFile() && samePlace(other->errFile(), edited->errFile()))
                    reportValidation(named(QT_TR_NOOP("Fisierul de erori este folosit ca si fisier de erori pentru imprimanta"), other));
            }
        }
    }
    return m_validation && m_validation->hasError();
}

// Checks that the values by which orders name a payment method lead to one method each. Disabled
// methods are left out of that, except in the check for the fprint file type, which looks at the
// whole list.
bool Printers::validateSetupStep_PaymentMethods()
{
    Printer *edited = editedPrinter();
    if (!edited || !edited->payMethods()) {
        reportValidation(tr("Metodele de plată nu sunt disponibile. Reîncercați citirea imprimantei."));
        return true;
    }
    QOrvaneFiscalPrinter::PayMethods *methods = edited->payMethods();
    const QList<PayMethod *> list = methods->getPayMethods();
    // Printer type 1 has to show nine methods; another number means that reading them from the
    // printer was not completed.
    if (edited->fiscalPrinterType() == 1 && list.size() != 9)
        reportValidation(tr("Lista metodelor de plată Datecs este incompletă. Reîncercați citirea imprimantei înainte "
                            "de salvare."));
    QSet<QString> seen;
    for (PayMethod *method : list) {
        if (!method || method->interzis())
            continue;
        // Compared without blanks at the ends: " 1" and "1" are the same value and clash.
        const QString value = method->value().trimmed();
        if (value.isEmpty()) {
            reportValidation(tr("Valoarea de integrare pentru %1 nu poate fi goală.").arg(method->name()));
            continue;
        }
        if (seen.contains(value))
            reportValidation(tr("Valoarea de integrare %1 este folosită de mai multe metode active.").arg(value));
        seen.insert(value);
    }
    const QString currentName = m_currentPrinter ? m_currentPrinter->name() : QString();
    // Two separate conditions: the method at the implicit position must exist and be enabled, and
    // a method must be marked as implicit at all. Both messages can appear together.
    if (edited->useImplicitPaymentMethod()) {
        PayMethod *implicit = methods->getPayMethod(methods->getIndexOfImplicitPaymentMethod());
        if (!implicit || implicit->interzis())
            reportValidation(tr("Metoda de plată implicită trebuie să fie disponibilă pe imprimantă."));
        if (!methods->hasImplicit)
            reportValidation(QStringLiteral("%1 %2").arg(tr("Metoda de plata implicita trebuie selectata"), currentName));
    }
    if (edited->fileType() == QLatin1String("fprint")) {
        for (PayMethod *method : list) {
            if (method && method->value().trimmed() == QLatin1String("4"))
                reportValidation(QStringLiteral("%1 %2").arg(
                    tr("Pentru fisierele de tip FPrint valoarea 4 este rezervata pentru SubTotal."), currentName));
        }
    }
    return m_validation && m_validation->hasError();
}

bool Printers::validateSetupStep_Vat()
{
    qWarning().noquote() << QStringLiteral("VAT VALIDATION NOT IMPLEMENTED") + QString(62, QLatin1Char('_'));
    return m_validation && m_validation->hasError();
}

// Stops at the first step that is refused, so the user sees the messages of that step and not
// those of the later ones. The VAT step comes last and gives the result when the others pass.
bool Printers::validateSetupStep_All()
{
    if (validateSetupStep_General() || validateSetupStep_Connection() || validateSetupStep_Folders()
        || validateSetupStep_AnswerFiles() || validateSetupStep_PaymentMethods())
        return true;
    return validateSetupStep_Vat();
}

// ---- order folders and file mode

QString Printers::folderNameFor(const QString &name, int index)
{
    return PrinterFolderName::of(name, index);
}

// The state behind hasFileConfigurationErrorsChanged. Callers read it before and after their work
// and emit the signal when the answer differs.
bool Printers::hasFileConfigurationErrors() const
{
    for (Printer *printer : printers) {
        if (printer && printer->configurationIncomplete())
            return true;
    }
    return false;
}

// Compares one folder with the other folders of the edited printer. The key names the folder being
// checked, so it is not compared with itself. When two folders are the same, the step for each of
// them reports it, so the user gets two messages.
void Printers::validateCurrentPrinterFolder(QString key, QString path, QString label)
{
    Printer *edited = editedPrinter();
    if (!edited)
        return;
    for (const FolderKind &kind : FolderKinds) {
        if (key == QLatin1String(kind.key))
            continue;
        if (samePlace((edited->*kind.get)(), path))
            reportValidation(QStringLiteral("%1 %2").arg(label, tr(kind.sameClash)));
    }
}

// Compares one folder with the folders of the other printers, of whatever kind: even a shared
// folder for issued receipts is refused here. storedFolderClashes is milder with printers that are
// already stored.
void Printers::validateListPrintersFolder(QString path, QString label)
{
    const int currentIndex = m_currentPrinter ? m_currentPrinter->index() : 0;
    for (Printer *other : std::as_const(printers)) {
        if (!other || other->index() == currentIndex)
            continue;
        for (const FolderKind &kind : FolderKinds) {
            if (!samePlace((other->*kind.get)(), path))
                continue;
            // A kind without a ready sentence gets its message from three parts: the label, the
            // fixed text and the name of the other printer.
            if (kind.otherClash)
                reportValidation(tr(kind.otherClash).arg(label, other->name()));
            else
                reportValidation(QStringLiteral("%1 %2 %3")
                                     .arg(label,
                                          tr("este folosit ca director pentru descărcarea fișierelor ANAF pentru "
                                             "imprimanta"),
                                          other->name()));
        }
    }
}

// True when another printer has a folder or file at this place or below it. The folder has to be
// passed in cleaned form, since it is compared with cleaned paths as text.
bool Printers::folderUsedByOtherPrinter(const QString &folder, const Printer *printer) const
{
    // The slash keeps neighbours apart: "/o/Casa" is used by "/o/Casa/ANAF", but not by
    // "/o/Casa2/ANAF", which merely begins with the same letters.
    const QString inside = folder + QLatin1Char('/');
    for (Printer *other : printers) {
        if (!other || other == printer)
            continue;
        QStringList paths{other->answerFile(), other->errFile()};
        for (const FolderKind &kind : FolderKinds)
            paths << (other->*kind.get)();
        for (const QString &path : std::as_const(paths)) {
            const QString cleaned = QDir::cleanPath(path.trimmed());
            if (!path.trimmed().isEmpty() && (cleaned == folder || cleaned.startsWith(inside)))
                return true;
        }
    }
    return false;
}

QString Printers::printerFolderFor(Printer *printer, const QString &mainFolder) const
{
    // Names such as "A:B" and "A/B", or "Casa" and "Casa.", give one folder name; two printers watching
    // one folder would both print every order dropped there.
    const QString base = folderNameFor(printer->name(), printer->index());
    QString name = base;
    // Tries the plain name, then the name with the printer's index, then with a counter as well:
    // for "Casa" with index 7 these are Casa, Casa_7, Casa_7_2 and so on. The loop ends because
    // the other printers hold a finite number of paths.
    for (int attempt = 1; folderUsedByOtherPrinter(QDir::cleanPath(QDir(mainFolder).filePath(name)), printer);
         ++attempt) {
        name = base + QStringLiteral("_%1").arg(printer->index());
        if (attempt > 1)
            name += QStringLiteral("_%1").arg(attempt);
    }
    if (name != base)
        qWarning() << "[TQ] derived order folder" << base << "is used by another printer; using" << name
                   << "printer=" << printer->name() << "index=" << printer->index();
    return QDir(mainFolder).filePath(name);
}

// Makes a printer ready for file mode: fills in missing folders and files, creates the folders,
// looks for clashes and stores the problems found in the printer. True means that there are none.
// It can run again at any time, since paths that are set are kept and folders that exist are left
// as they are.
bool Printers::ensureFileModeConfiguration(Printer *printer)
{
    if (!printer)
        return false;
    QString mainFolder = printer->mainDirectory().trimmed();
    if (mainFolder.isEmpty()) {
        mainFolder = AppPaths::printersRoot();
        printer->setMainDirectory(mainFolder, true);
    }
    // The folder for defaults is worked out just when something is missing. Otherwise
    // printerFolderFor would be asked, and might log a warning, for a name that nobody uses.
    bool needsDefaults = printer->answerFile().trimmed().isEmpty()
                         || (printer->writeErrInDifferentFile() && printer->errFile().trimmed().isEmpty());
    for (const FolderKind &kind : FolderKinds)
        needsDefaults = needsDefaults || (printer->*kind.get)().trimmed().isEmpty();
    const QString printerFolder = needsDefaults ? printerFolderFor(printer, mainFolder) : QString();
    // Fills the gaps alone. The later loop still checks the result, so a folder that is blank
    // after this ends up as a message.
    for (const FolderKind &kind : FolderKinds) {
        if ((printer->*kind.get)().trimmed().isEmpty())
            (printer->*kind.set)(QDir(printerFolder).filePath(QString::fromLatin1(kind.defaultFolder)));
    }
    // The extension of the default answer and error files follows the order file type: json gives
    // .json, the other types give .txt.
    const QString extension = printer->fileType() == QLatin1String("json") ? QStringLiteral(".json")
                                                                            : QStringLiteral(".txt");
    // no-tr: file names the billing program is set up with
    if (printer->answerFile().trimmed().isEmpty())
        printer->setAnswerFile(QDir(printerFolder).filePath(QStringLiteral("Fisier Raspuns") + extension));
    // no-tr: file names the billing program is set up with
    if (printer->writeErrInDifferentFile() && printer->errFile().trimmed().isEmpty())
        printer->setErrFile(QDir(printerFolder).filePath(QStringLiteral("Fisier Erori") + extension));

    QStringList messages;
    for (const FolderKind &kind : FolderKinds) {
        const QString folder = QDir::cleanPath((printer->*kind.get)().trimmed());
        // "." is the current directory of the process. A folder that comes down to it would depend
        // on where the program was started, so it counts as missing.
        if (folder.isEmpty() || folder == QLatin1String(".")) {
            messages << tr("Setări incomplete: lipsește %1.").arg(tr(kind.label));
            continue;
        }
        const QFileInfo info(folder);
        // Two ways to fail: a file stands where the folder should be, or the folder does not exist
        // and cannot be created with its parents.
        if ((info.exists() && !info.isDir()) || (!info.exists() && !QDir().mkpath(folder)))
            messages << tr("Setări incomplete: nu s-a putut crea %1: %2")
                            .arg(tr(kind.label), QDir::toNativeSeparators(folder));
    }
    QStringList files{printer->answerFile()};
    if (printer->writeErrInDifferentFile())
        files << printer->errFile();
    for (const QString &file : std::as_const(files)) {
        if (file.trimmed().isEmpty()) {
            messages << tr("Setări incomplete: lipsește fișierul de răspuns sau de erori.");
            continue;
        }
        // The files themselves are not created here; what has to exist is the folder they are
        // written to.
        const QString parent = QFileInfo(file).absolutePath();
        const QFileInfo info(parent);
        if ((info.exists() && !info.isDir()) || (!info.exists() && !QDir().mkpath(parent)))
            messages << tr("Setări incomplete: nu s-a putut crea directorul fișierului %1.")
                            .arg(QDir::toNativeSeparators(file));
    }
    const QStringList clashes = storedFolderClashes(printer);
    messages << clashes;
    // The hold is set for clashes and not for the other problems. recheckHeldPrinters later picks
    // the printers by this flag, and with no clash found the hold is lifted here.
    printer->setOrderFolderHeld(!clashes.isEmpty());
    if (!clashes.isEmpty())
        qWarning().noquote() << QStringLiteral("[TQ] order folder not watched: printer=\"%1\" %2")
                                    .arg(printer->name(), clashes.join(QLatin1Char(' ')));
    // Before the closing advice is added: a missing answer file and a missing error file give the
    // same sentence, which should appear once. The advice follows just when there is something to
    // correct, so an empty list still means success below.
    messages.removeDuplicates();
    if (!messages.isEmpty())
        messages << tr("Verificați directoarele din setările imprimantei.");
    printer->setConfigurationErrors(messages);
    // The same path is set again, now that the folder exists and the hold has been decided.
    if (messages.isEmpty())
        printer->setNewOrderDirectory(printer->newOrderDirectory());
    refreshPrinterRow(printer);
    return messages.isEmpty();
}

// What the folder step of the wizard refuses, found in a stored record: orders moved into the folder they
// are read from, which prints them again and again, or a folder or file that an earlier printer of the
// list uses, which prints every order twice or mixes two printers' answers. The later printer yields.
QStringList Printers::storedFolderClashes(Printer *printer) const
{
    QStringList messages;
    const FolderKind &newOrders = FolderKinds[0];
    for (const FolderKind &kind : {FolderKinds[1], FolderKinds[2]}) {
        // Within one printer, the folder for issued and the folder for failed orders are each
        // compared with the one orders are read from. The two may be the same as each other
        // without a message.
        if (samePlace((printer->*kind.get)(), printer->newOrderDirectory()))
            messages << tr("Setări incomplete: %1 este același cu %2: %3")
                            .arg(tr(kind.label), tr(newOrders.label), shownPath(printer->newOrderDirectory()));
    }
    // The error file counts just when the printer writes errors to a file of its own; otherwise a
    // path left in that field would cause a clash that does not exist.
    const auto filesOf = [](const Printer *p) {
        return p->writeErrInDifferentFile() ? QStringList{p->answerFile(), p->errFile()} : QStringList{p->answerFile()};
    };
    for (Printer *earlier : printers) {
        // Stops at the printer itself, so just the rows before it are looked at. Of two printers
        // that share a folder the first therefore finds no clash and keeps working, while the
        // second is held.
        if (earlier == printer)
            break;
        if (!earlier)
            continue;
        const auto usedBy = [&](const char *label, const QString &path, const QStringList &theirs) {
            // At most one message for each call, even when the earlier printer uses the same path
            // for several purposes.
            for (const QString &their : theirs) {
                if (samePlace(path, their)) {
                    messages << tr("Setări incomplete: %1 %2 este folosit și de imprimanta %3.")
                                    .arg(tr(label), shownPath(path), earlier->name());
                    return;
                }
            }
        };
        // The folder orders are read from must not be one the earlier printer reads from or moves
        // files into. The other two folders are compared just with its folder for new orders, so
        // two stored printers may share a folder for issued receipts.
        usedBy(newOrders.label, printer->newOrderDirectory(),
               {earlier->newOrderDirectory(), earlier->issueOrderDirectory(), earlier->errOrderDirectory()});
        usedBy(FolderKinds[1].label, printer->issueOrderDirectory(), {earlier->newOrderDirectory()});
        usedBy(FolderKinds[2].label, printer->errOrderDirectory(), {earlier->newOrderDirectory()});
        usedBy(QT_TR_NOOP("fișierul de răspuns"), printer->answerFile(), filesOf(earlier));
        if (printer->writeErrInDifferentFile())
            usedBy(QT_TR_NOOP("fișierul de erori"), printer->errFile(), filesOf(earlier));
    }
    return messages;
}

// Repeats the preparation for printers held back by a clash. The exception is the printer that the
// caller has just prepared. A printer whose clash is gone loses its hold; the others stay as they
// were.
void Printers::recheckHeldPrinters(Printer *except)
{
    for (Printer *printer : std::as_const(printers)) {
        if (printer && printer != except && printer->orderFolderHeld())
            ensureFileModeConfiguration(printer);
    }
}

// Prepares the printers in row order, which is also the order in which clashes are decided, and
// then saves the defaults that were filled in. The finishing signal is emitted with an empty list
// too, so a listener learns of success as well as of failure.
void Printers::preparePrintersForFileMode()
{
    const bool hadErrors = hasFileConfigurationErrors();
    QStringList failed;
    for (Printer *printer : std::as_const(printers)) {
        if (printer && !ensureFileModeConfiguration(printer))
            failed << printer->name();
    }
    saveAutomatically();
    if (hasFileConfigurationErrors() != hadErrors)
        emit hasFileConfigurationErrorsChanged();
    emit fileModePreparationFinished(failed);
}

// ---- adding, editing and deleting

bool Printers::canAddNewPrinter() const
{
    qDebug() << "CAN ADD PRINTER True";
    return true;
}

void Printers::setMinAvailablePrinterIndex(uint value)
{
    if (m_minAvailablePrinterIndex == value)
        return;
    m_minAvailablePrinterIndex = value;
    emit minAvailablePrinterIndexChanged();
}

// Begins the wizard for a new printer. It is made current but not added to the list; index 0 marks
// it until insertWizardPrinter gives it a number. Calling this again before a save drops the
// earlier unsaved printer through setCurrentPrinter.
Printer *Printers::newPrinter()
{
    qDebug() << "[TQ] Printers::newPrinter() — creating wizard printer (index 0), previous m_currentPrinter name="
             << (m_currentPrinter ? m_currentPrinter->name() : QStringLiteral("null"))
             << "previous index=" << (m_currentPrinter ? m_currentPrinter->index() : -1);
    auto *printer = new Printer(this);
    setCurrentPrinter(printer);
    printer->setIsEdited(true);
    // Connected here because the printer can be busy with a connection test before it is in the
    // list.
    connect(printer, &Printer::printerBecameBusy, this, &Printers::incrementPrintersBusy);
    connect(printer, &Printer::printerBecameIdle, this, &Printers::decrementPrintersBusy);
    return m_currentPrinter;
}

// Makes the working copy on which a saved printer is edited; the changes reach the list when
// savePrinter puts the copy in its place. An earlier copy is discarded first, with its connection.
// The argument is not used.
void Printers::copyCurrentPrinter(bool)
{
    qDebug() << "[TQ] copyCurrentPrinter() source name="
             << (m_currentPrinter ? m_currentPrinter->name() : QStringLiteral("null"))
             << "index=" << (m_currentPrinter ? m_currentPrinter->index() : -1);
    discardCurrentPrinterCopy();
    auto *copy = new Printer(this);
    setCurrentPrinterCopy(copy);
    if (m_currentPrinter)
        copy->copyDataFromPrinter(m_currentPrinter);
    copy->setIsEdited(true);
    connect(copy, &Printer::printerBecameBusy, this, &Printers::incrementPrintersBusy);
    connect(copy, &Printer::printerBecameIdle, this, &Printers::decrementPrintersBusy);
}

// Changes the pointer and tells the views; the old copy is not deleted. Callers that replace one
// keep their own pointer to it and clean up afterwards.
void Printers::setCurrentPrinterCopy(Printer *copy)
{
    if (m_currentPrinterCopy == copy)
        return;
    m_currentPrinterCopy = copy;
    emit currentPrinterCopyChanged();
}

// Ends an edit without saving. The copy is taken out of view first, then silenced, then its
// connection is closed, and at last the saved printer gets its signals back. The object itself
// goes at the next turn of the event loop.
void Printers::discardCurrentPrinterCopy()
{
    Printer *copy = m_currentPrinterCopy;
    qDebug() << "[TQ] discardCurrentPrinterCopy() copy_null=" << boolText(!copy)
             << "copy_name=" << (copy ? copy->name() : QStringLiteral("n/a"));
    if (!copy)
        return;
    setCurrentPrinterCopy(nullptr);
    // While the signals are still connected, so an idle signal of the copy can reach
    // decrementPrintersBusy. After the disconnect below, a copy in the middle of a test would
    // leave the busy count one too high and the application shown as busy.
    copy->setPrinterBusy(false);
    copy->disconnect();
    // A connection test of the copy holds the device: free it before the saved printer is given back
    // its link and its signals.
    if (printerHasLiveWorker(copy)) {
        PrinterWorker *worker = copy->fiscalPrinter();
        // The copy and m_temporaryFiscalPrinter can name the same worker after a connection test.
        // The second pointer is cleared, so that destroyTemporaryFiscalPrinter does not close it
        // again.
        if (worker == m_temporaryFiscalPrinter)
            m_temporaryFiscalPrinter = nullptr;
        worker->disconnect();
        worker->CloseConnection();
    }
    restoreSuspendedPrinter();
    copy->deleteLater();
}

// Undoes what testCopyPrinterConnection did to the saved printer's signals. With no test made
// there is nothing to restore. The pointer is cleared first, so a second call does nothing.
void Printers::restoreSuspendedPrinter()
{
    Printer *saved = m_suspendedPrinter;
    m_suspendedPrinter = nullptr;
    if (!saved)
        return;
    saved->unblockSignals();
    qDebug() << "[TQ] saved printer given back its connection after a test of its copy name=" << saved->name();
}

// Takes the data over from the copy into the current printer, and not the other way round, then
// drops the copy with its connection. The object in the list stays the same and nothing is written
// to the settings, unlike with savePrinter.
void Printers::restoreCurrentPrinter()
{
    Printer *copy = m_currentPrinterCopy;
    if (!copy)
        return;
    if (m_currentPrinter)
        m_currentPrinter->copyDataFromPrinter(copy);
    setCurrentPrinterCopy(nullptr);
    if (printerHasLiveWorker(copy)) {
        copy->fiscalPrinter()->disconnect();
        copy->fiscalPrinter()->CloseConnection();
    }
    restoreSuspendedPrinter();
    copy->deleteLater();
}

// Saves the edited printer and answers with exactly one printerSaved signal on each path. The
// refusals come first and change nothing. After them the list is changed, the folders are
// prepared, and the settings are written last so that they include the default folders. A failed
// write gives printerSaved(false), but the list in memory keeps the change.
void Printers::savePrinter()
{
    Printer *current = m_currentPrinter;
    Printer *copy = m_currentPrinterCopy;
    if (!current || saveRefusedWhileBusy(current, copy) || saveRefusedByValidation(current, copy)) {
        emit printerSaved(false);
        return;
    }
    const bool isNew = current->index() == 0;
    if (!isNew && !copy) {
        emit printerSaved(false);
        return;
    }
    // Taken before the replacement, because the current printer is scheduled for deletion there
    // and the audit entry needs its old settings.
    const QJsonObject before = isNew ? QJsonObject() : printerAuditConfig(current);
    // Before the printer gets its index: destroyTemporaryFiscalPrinter finds the printer that
    // holds the test connection through editedPrinter, which knows the wizard printer by its index
    // 0.
    if (isNew && !m_runtime)
        destroyTemporaryFiscalPrinter();
    Printer *saved = isNew ? insertWizardPrinter(current) : replaceSavedPrinter(current, copy);
    prepareFoldersAfterChange(saved);
    releaseSetupLeftovers();
    const bool stored = savePrintersSettings();
    // Emitted whether or not the file could be written, since the list in memory has changed in
    // both cases.
    emit configurationChanged();
    recordPrinterSaved(saved, isNew, before, stored);
    finishSave(saved, stored);
}

// A saved printer is replaced by another object, and an answer still on its way would find the old
// one gone. So the save is refused while the listed printer is busy, and the reason is reported.
bool Printers::saveRefusedWhileBusy(Printer *current, Printer *copy)
{
    // The wizard printer (no copy) is saved whatever its busy state.
    if (!copy || !(current->printerBusy() || current->statusRequestBusy()))
        return false;
    if (m_validation) {
        m_validation->addErrors({tr("Așteptați terminarea operației imprimantei înainte de salvare.")},
                                current->name(), true);
        m_validation->setHasError(true);
    }
    return true;
}

// Does not run the setup steps; it looks at the errors they left in Validation. The steps have to
// be run before savePrinter for their result to count here.
bool Printers::saveRefusedByValidation(Printer *current, Printer *copy)
{
    qDebug().noquote() << QStringLiteral("[TQ] ") + QString(60, QLatin1Char('='));
    qDebug() << "[TQ] savePrinter() ENTRY m_currentPrinter name=" << current->name() << current->index()
             << "m_currentPrinterCopy name=" << (copy ? copy->name() : QStringLiteral("null"))
             << "copy_fp_null=" << boolText(!printerHasLiveWorker(copy))
             << "validation.hasError=" << boolText(m_validation && m_validation->hasError());
    qDebug().noquote() << QStringLiteral("[TQ] ") + QString(60, QLatin1Char('='));
    if (!m_validation || !m_validation->hasError())
        return false;
    qDebug() << "[TQ] savePrinter() ABORT: validation error";
    return true;
}

// Puts the copy in the place of the listed printer and returns it as the saved one. Pointers to
// the old object are no longer good after this; callers have to go on with the returned one.
Printer *Printers::replaceSavedPrinter(Printer *current, Printer *copy)
{
    qDebug() << "[TQ] savePrinter() branch=EXISTING (index!=0). About to disconnect ALL signals on m_currentPrinter "
                "(P_existing)";
    current->disconnect();
    qDebug() << "[TQ] savePrinter() after m_currentPrinter->disconnect() — all signal/slot connections to/from "
                "this Printer are gone";
    if (m_runtime)
        handOverConnection(current, copy);
    else
        qDebug() << "[TQ] savePrinter() configuration-only replacement";
    qDebug() << "[TQ] savePrinter() scheduling m_currentPrinter deleteLater (will run ~Printer asynchronously)";
    // The old printer will not come back from its test, so there is nothing to restore. Its
    // signals stay blocked until it is deleted.
    if (m_suspendedPrinter == current)
        m_suspendedPrinter = nullptr;
    current->deleteLater();
    // The row of this very printer: an index alone may name another one.
    const int row = int(printers.indexOf(current));
    if (row >= 0)
        printers[row] = copy;
    else
        printers.append(copy);
    // The seals are found by object. Left under the old one, they would be dropped by
    // forgetRetypedSeals, and the save that follows would write an empty password over one that
    // just cannot be opened here.
    if (m_keptSeals.contains(current))
        m_keptSeals.insert(copy, m_keptSeals.take(current));
    // Cleared first, so that setCurrentPrinter finds no previous printer and leaves the old
    // object, which is already scheduled for deletion, alone.
    m_currentPrinter = nullptr;
    setCurrentPrinter(copy);
    setCurrentPrinterCopy(nullptr);
    if (m_runtime && printerHasLiveWorker(copy)) {
        qDebug() << "[TQ] savePrinter() calling ChangePrinterName on fp to keep lib's printerName in sync with "
                    "QObject.name(). name="
                 << copy->name();
        // A connection made for the test carries the name the copy had at that time; the name may
        // have been edited since.
        copy->fiscalPrinter()->post(&FiscalPrinter::ChangePrinterName, copy->name());
    }
    copy->setIsEdited(false);
    // After the swap, and on the new object: the connections of the old one were removed with its
    // disconnect at the start.
    connectPrinter(copy, false);
    if (m_runtime)
        ensurePrinterHeartbeat(copy);
    refreshPrinterRow(copy);
    return copy;
}

// Decides which connection the saved printer works with. A worker from a connection test stays
// with the copy, and the old one just loses its signals. Without a test the old link is closed and
// a new one is made from the edited settings, since the old may point to another port or address.
void Printers::handOverConnection(Printer *current, Printer *copy)
{
    QPointer<PrinterWorker> old = current->fiscalPrinter();
    if (!printerHasLiveWorker(copy)) {
        // A printer deletes the worker it holds, and its results carry the name the worker was made
        // with: the copy gets a connection of its own under its own name, opened once the old one
        // has let go of the device.
        if (old) {
            QObject::disconnect(old, nullptr, current, nullptr);
            old->CloseConnection();
        }
        PrinterWorker *fresh = createFiscalPrinterConnection(copy, QString());
        if (fresh)
            copy->setFiscalPrinter(QPointer<PrinterWorker>(fresh));
        qDebug() << "[TQ] savePrinter() copy.fp==nullptr — new connection for the saved settings name="
                 << copy->name() << "fp_null=" << boolText(!fresh);
        return;
    }
    qDebug() << "[TQ] savePrinter() copy.fp!=nullptr — disconnect signals from current.fp (this is the path "
                "used after ConnectionSettings test). current.fp will then be destroyed with current.";
    if (old) {
        QObject::disconnect(old, nullptr, current, nullptr);
        old->disconnect();
    }
}

// Turns the wizard printer into a listed one: it gets an index, a row and the signal connections,
// and in the runtime a heartbeat and a first status request. The object stays the same, so a
// worker from the connection test stays with it.
Printer *Printers::insertWizardPrinter(Printer *printer)
{
    qDebug() << "[TQ] savePrinter() branch=NEW (index 0)";
    // The model has to announce the row before the list grows and to close the announcement after;
    // a view reading in between would otherwise see a row count that does not fit.
    beginInsertRows(QModelIndex(), int(printers.size()), int(printers.size()));
    // The new printer is not in the list yet, so its 0 is not among the used numbers. The set
    // guards against a counter that points to an index in use.
    QSet<int> used;
    for (const Printer *listed : std::as_const(printers)) {
        if (listed)
            used.insert(listed->index());
    }
    printer->setIndex(takeFreshIndex(used));
    printers.append(printer);
    connectPrinter(printer, true);
    printer->setIsEdited(false);
    if (m_runtime) {
        ensurePrinterHeartbeat(printer);
        requestPrinterStatus(printer, QStringLiteral("getStatus"), true, false);
    }
    endInsertRows();
    emit canAddNewPrinterChanged();
    return printer;
}

// Run after a save with the saved printer and after a deletion with null. The saved printer is
// checked first, then the held ones, because its new folders may free or occupy a place. In server
// mode or without m_runtime nothing is done.
void Printers::prepareFoldersAfterChange(Printer *saved)
{
    if (!m_runtime || !m_settings || m_settings->communicationType() == QLatin1String("server"))
        return;
    const bool hadErrors = hasFileConfigurationErrors();
    if (saved)
        ensureFileModeConfiguration(saved);
    // A printer that yielded its folder to a changed or deleted one may have it to itself now.
    recheckHeldPrinters(saved);
    if (hasFileConfigurationErrors() != hadErrors)
        emit hasFileConfigurationErrorsChanged();
}

// The worker is not closed here, since it goes on as the connection of the saved printer; just the
// pointer used for tests lets go of it. The USB list belonged to the setup pages and is deleted.
void Printers::releaseSetupLeftovers()
{
    // The saved printer now holds the temporary worker.
    m_temporaryFiscalPrinter = nullptr;
    if (m_usbModel)
        m_usbModel->deleteLater();
}

// Writes one audit entry with the settings before and after. For a new printer the part before is
// an empty object. A save that did not reach the file is recorded too, with the status failure.
// Without an audit service nothing is recorded.
void Printers::recordPrinterSaved(Printer *saved, bool isNew, const QJsonObject &before, bool stored)
{
    AuditService *audit = AuditService::instance();
    if (!audit)
        return;
    const QJsonObject after = printerAuditConfig(saved);
    QJsonObject details{{QStringLiteral("before"), before}, {QStringLiteral("after"), after}};
    audit->record({{QStringLiteral("correlation_id"), AuditService::newCorrelationId()},
                   {QStringLiteral("printer_uuid"), saved->uuid()},
                   {QStringLiteral("printer_name"), saved->name()},
                   {QStringLiteral("origin"), QStringLiteral("ui")},
                   {QStringLiteral("category"), QStringLiteral("configuration")},
                   {QStringLiteral("action"), isNew ? QStringLiteral("printer.created") : QStringLiteral("printer.updated")},
                   {QStringLiteral("status"), stored ? QStringLiteral("success") : QStringLiteral("failure")},
                   {QStringLiteral("summary"), (isNew ? tr("Imprimanta %1 a fost adăugată.")
                                                      : tr("Setările imprimantei %1 au fost actualizate."))
                                                   .arg(saved->name())},
                   {QStringLiteral("details_json"), AuditService::compactJson(QJsonDocument(details))}});
}

// The last step of a save: logs the state and sends the one signal the interface waits for. A
// failed write is also put into Validation, so the user learns why the page stays open.
void Printers::finishSave(Printer *saved, bool stored)
{
    qDebug() << "[TQ] savePrinter() DONE current name=" << saved->name()
             << "fp_null=" << boolText(!printerHasLiveWorker(saved)) << "printerBusy=" << saved->printerBusy()
             << "statusRequestBusy=" << saved->statusRequestBusy();
    if (!stored) {
        if (m_validation) {
            m_validation->addErrors({tr("Setările imprimantelor nu au putut fi salvate în fișierul de configurare.")},
                                    saved->name(), true);
            m_validation->setHasError(true);
        }
        emit printerSaved(false);
        return;
    }
    emit printerSaved(true);
}

// Removes the printer with this index, unless it is busy. The audit entry is made while its data
// is still at hand. An index that no printer has removes nothing, but the list is still saved and
// the signals are still sent.
void Printers::deletePrinter(int idx)
{
    Printer *printer = nullptr;
    for (Printer *candidate : std::as_const(printers)) {
        if (candidate && candidate->index() == idx) {
            printer = candidate;
            break;
        }
    }
    if (printer && (printer->printerBusy() || printer->statusRequestBusy())) {
        if (m_validation) {
            m_validation->addErrors({tr("Așteptați terminarea operației imprimantei înainte de ștergere.")},
                                    printer->name(), true);
            m_validation->setHasError(true);
        }
        return;
    }
    if (printer) {
        if (AuditService *audit = AuditService::instance()) {
            audit->record({{QStringLiteral("correlation_id"), AuditService::newCorrelationId()},
                           {QStringLiteral("printer_uuid"), printer->uuid()},
                           {QStringLiteral("printer_name"), printer->name()},
                           {QStringLiteral("origin"), QStringLiteral("ui")},
                           {QStringLiteral("category"), QStringLiteral("configuration")},
                           {QStringLiteral("action"), QStringLiteral("printer.deleted")},
                           {QStringLiteral("status"), QStringLiteral("success")},
                           {QStringLiteral("summary"), tr("Imprimanta %1 a fost ștearsă.").arg(printer->name())},
                           {QStringLiteral("details_json"),
                            AuditService::compactJson(QJsonDocument(printerAuditConfig(printer)))}});
        }
        const int row = int(printers.indexOf(printer));
        beginRemoveRows(QModelIndex(), row, row);
        printer->disconnect();
        // Needs the printer's name and the other rows, so it runs before the object is given up.
        removeDriverSequenceFile(printer);
        m_keptSeals.remove(printer);
        printer->deleteLater();
        printers.removeAt(row);
        endRemoveRows();
        // Before the save: another printer may have been held because of the deleted one and can
        // be set free now. Defaults it gets on the way are stored together with the deletion.
        prepareFoldersAfterChange(nullptr);
    }
    savePrintersSettings();
    emit configurationChanged();
    emit canAddNewPrinterChanged();
}

// Deletes the stored frame counter of a deleted printer. The file is found by the name derived
// from the printer's name, and two names can lead to one file, so the other printers are asked
// first. A missing file is no error.
void Printers::removeDriverSequenceFile(Printer *printer)
{
    using QOrvaneFiscalPrinter::DatecsSequenceStore;
    const QString fileName = DatecsSequenceStore::fileNameFor(printer->name());
    for (Printer *other : std::as_const(printers)) {
        // A number handed out again to a printer that still uses the file could repeat its last frame.
        if (other && other != printer && DatecsSequenceStore::fileNameFor(other->name()) == fileName) {
            qInfo() << "[TQ] sequence file kept: another printer uses it" << "file=" << fileName
                    << "printer=" << other->name();
            return;
        }
    }
    const QString path = QDir(DatecsSequenceStore::directory()).filePath(fileName);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        qWarning() << "[TQ] sequence file of a deleted printer could not be removed" << "file=" << path;
}

// ---- USB devices

QString Printers::getVendorIdForFiscalPrinterType(int type) const
{
    return m_vendorIdHash.value(type);
}

// Looks for devices on a pool thread, because the search may take time and would block the
// interface. The application counts as busy from here until receivedUsbModelData has the result.
void Printers::getUSBs()
{
    incrementPrintersBusy();
    // The printer type is read here, on the calling thread, and the vendor id is passed by value.
    // The job itself does not touch a printer.
    Printer *edited = editedPrinter();
    const QString vendorId = getVendorIdForFiscalPrinterType(edited ? edited->fiscalPrinterType() : 0);
    QPointer<Printers> self(this);
    QThreadPool::globalInstance()->start(
        [self, vendorId] {
            QList<UsbDeviceDescriptor> devices = UsbDeviceDiscovery::devicesOfVendor(vendorId);
            if (!self)
                return;
            // The result goes back through the event queue, so the model is changed on the thread
            // of the list. The pointer is tested once more there, since the list may have gone in
            // the meantime.
            QMetaObject::invokeMethod(
                self.data(),
                [self, devices] {
                    if (self)
                        self->receivedUsbModelData(devices);
                },
                Qt::QueuedConnection);
        },
        0);
}

// Takes the devices found and builds the list that the setup page offers. Devices already used by
// a listed printer are left out, so that one device does not serve two printers. The end of the
// search also ends the busy state begun in getUSBs.
void Printers::receivedUsbModelData(QList<UsbDeviceDescriptor> devicesInfo)
{
    decrementPrintersBusy();
    QSet<QString> used;
    for (Printer *printer : std::as_const(printers)) {
        if (printer)
            used.insert(printer->usbPath());
    }
    QString editedPath;
    if (m_currentPrinter && m_currentPrinter->index() != 0 && m_currentPrinterCopy)
        editedPath = m_currentPrinterCopy->usbPath();
    QList<UsbDeviceDescriptor> offered;
    for (const UsbDeviceDescriptor &device : std::as_const(devicesInfo)) {
        // The path of the printer being edited is also in the used set, because its original is
        // listed. The exception keeps it on offer: with two printers on paths A and B, editing the
        // first offers A and the unused ones, but not B.
        if (used.contains(device.path) && device.path != editedPath)
            continue;
        offered.append(device);
    }
    if (m_usbModel)
        m_usbModel->deleteLater();
    m_usbModel = new UsbModel(offered, this);
    if (!editedPath.isEmpty())
        m_usbModel->setCurrentUsbIndexByPath(editedPath);
    emit usbModelReady(m_usbModel);
}

// The argument is a position in the list offered last, not in the list of printers. When a new
// search has made that position invalid, nothing is assigned.
void Printers::assignUsbDevice(int _index)
{
    if (!m_usbModel)
        return;
    const UsbDeviceDescriptor *device = m_usbModel->getUsb(_index);
    Printer *edited = editedPrinter();
    if (!device || !edited)
        return;
    edited->setUsbPath(device->path);
}

// ---- device work asked for by the interface

int Printers::queueUiOperation(Printer *printer, int type, int priority, const QString &command,
                               std::function<void(PrinterWorker *, int)> call)
{
    return printer->enqueueOperation(
        PrinterOperationType(type), PrinterOperationOrigin::Ui, PrinterOperationPriority(priority), command, false,
        [printer, call](int requestId) {
            QPointer<PrinterWorker> worker = printer->fiscalPrinter();
            if (worker) {
                call(worker, requestId);
                return;
            }
            // Nothing will answer a request that was never sent; end the operation now, not at its deadline.
            QPointer<Printer> guard(printer);
            // Queued and not called directly, so the operation ends after the start function has
            // returned and not in the middle of it. The guard covers a printer deleted before the
            // event arrives.
            QMetaObject::invokeMethod(
                printer,
                [guard, requestId] {
                    if (guard)
                        guard->onPrintDone(workerGoneStatus(), guard->name(), requestId);
                },
                Qt::QueuedConnection);
        });
}

// Prints a report on the named printer and makes that printer current on the way, through
// getFiscalPrinter. Types 1 to 5 are accepted; other numbers are refused before the cast to the
// driver's enum.
void Printers::printReport(int repType, QString printerName)
{
    Printer *printer = getPrinter(printerName);
    PrinterWorker *worker = getFiscalPrinter(printerName);
    if (!printer || !worker) {
        reportRefusal(tr("%1: Imprimanta nu mai există in setările aplicatiei").arg(printerName));
        return;
    }
    if (repType < 1 || repType > 5) {
        reportRefusal(tr("Tipul raportului fiscal nu este valid."));
        return;
    }
    queueUiOperation(printer, int(PrinterOperationType::Report), int(PrinterOperationPriority::High),
                     QStringLiteral("printReport:%1").arg(repType), [repType](PrinterWorker *w, int requestId) {
                         w->post(&FiscalPrinter::PrintFiscalReport, QOrvaneFiscalPrinter::Enums::FiscalReportType(repType), requestId);
                     });
}

// Works on the current printer and ends without a message when it has no worker. The dates are
// passed to the driver as they are; they are not compared here.
void Printers::printReportInterval(int repType, QDate from, QDate to)
{
    Printer *printer = m_currentPrinter;
    if (!printerHasLiveWorker(printer))
        return;
    // The cast covers both ends of the range with one test: -1 becomes 4294967295 and is refused
    // like 2, so just 0 and 1 pass.
    if (uint(repType) > 1) {
        reportRefusal(tr("Tipul raportului fiscal periodic nu este valid."));
        return;
    }
    queueUiOperation(printer, int(PrinterOperationType::Report), int(PrinterOperationPriority::High),
                     QStringLiteral("printReportInterval:%1").arg(repType),
                     [repType, from, to](PrinterWorker *w, int requestId) {
                         w->post(&FiscalPrinter::PrintFiscalReportInterval,
                                 QOrvaneFiscalPrinter::Enums::FiscalReportIntervalType(repType), from, to, requestId);
                     });
}

// Puts cash into the drawer or takes it out. The amount is always entered as a positive number;
// isAdd decides on the sign. monetarCompleted is emitted on each path; with true it means that the
// request was queued, not that the printer has carried it out.
void Printers::monetar(bool isAdd, QString value, QString desc, QString printerName)
{
    Printer *printer = getPrinter(printerName);
    PrinterWorker *worker = getFiscalPrinter(printerName);
    const auto refuse = [this](const QString &message) {
        reportRefusal(message);
        emit monetarCompleted(false);
    };
    if (!printer || !worker)
        return refuse(tr("%1: Imprimanta nu mai există in setările aplicatiei").arg(printerName));
    const QString text = value.trimmed();
    if (text.isEmpty())
        return refuse(tr("%1: Vă rugam introduceți o valoare numerică").arg(printerName));
    // Decimal arithmetic with ten places, so an amount such as 0.10 is held exactly and the
    // comparisons below are not off by a rounding error of binary fractions.
    dec::decimal<10> amount = dec::fromQString<10>(text);
    if (amount == dec::decimal<10>(0))
        return refuse(tr("%1: Vă rugam introduceți o valoare numerică diferită de zero").arg(printerName));
    if (amount < dec::decimal<10>(0))
        return refuse(tr("%1: Valoarea trebuie sa fie pozitivă").arg(printerName));
    const int limit = m_settings ? m_settings->monetarMaxExclusive() : 5000;
    // The limit itself is already too much: with 5000 an amount of 4999.99 passes and 5000 is
    // refused.
    if (amount >= dec::decimal<10>(limit))
        return refuse(tr("%1: Valoarea maximă trebuie sa fie mai mica decât %2").arg(printerName).arg(limit));
    // A withdrawal is the same driver call with a negative amount: 100 becomes -100. The range
    // checks come before this, so they see the amount the user typed.
    if (!isAdd)
        amount = amount * dec::decimal<10>(-1);
    const int requestId = queueUiOperation(
        printer, int(PrinterOperationType::Monetar), int(PrinterOperationPriority::High), QStringLiteral("monetar"),
        [printer, amount, desc](PrinterWorker *w, int id) {
            // Operator and password are read when the operation starts, so a change made while it
            // waited in the queue is taken into account.
            w->Monetar(amount, desc, printer->fpOperator(), printer->fpPassword(), id);
        });
    emit monetarCompleted(requestId != 0);
}

// Prints free text on the current printer and returns true when the request was queued. The text
// is cut into lines that fit the paper, and each becomes an item of one non-fiscal bill. Earlier
// validation messages are cleared first, so a refusal stands alone.
bool Printers::printNonFiscalText(QString text, int alignment, bool bold, bool italic, bool underline,
                                  bool doubleHeight, bool printHeader, bool printFooter)
{
    if (m_validation)
        m_validation->reset();
    const auto refuse = [this](const QString &message) {
        if (m_validation) {
            m_validation->setHasError(true);
            m_validation->addError(message, QString(), false);
        }
        return false;
    };
    Printer *printer = m_currentPrinter;
    if (!printerHasLiveWorker(printer))
        return refuse(tr("Imprimanta selectată nu este disponibilă."));
    // Stricter than the other requests, which wait in the queue: the same text still waiting or
    // being printed refuses a new one, so a second click does not print it twice.
    if (printer->printerBusy() || printer->statusRequestBusy() || printer->getPrintingFiles()
        || printer->pendingCommands().contains(QStringLiteral("manualNonFiscalText"))
        || printer->activeCommand() == QLatin1String("manualNonFiscalText"))
        return refuse(tr("%1: Imprimanta este ocupată.").arg(printer->name()));
    QString normalized = text;
    // The pair has to go first. The other way round, "a\r\nb" would become "a\n\nb" and print an
    // empty line that the user did not type.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (normalized.trimmed().isEmpty())
        return refuse(tr("Introduceți cel puțin un rând de text."));
    if (normalized.size() > 4000)
        return refuse(tr("Textul poate avea cel mult 4000 de caractere."));
    // At least 1, because the loop below steps by this width and would not move on with 0.
    const int width = qMax(1, printer->maxCharactersPerLine());
    // Values outside 0 to 2 are moved to the nearest end of the range and not refused.
    const int align = qBound(0, alignment, 2);
    auto bill = sharedNonFiscalBill(new NonFiscalBill);
    bill->printHeader = printHeader;
    bill->printFooter = printFooter;
    bill->userId = printer->fpOperator();
    bill->userPassword = printer->fpPassword();
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        QStringList pieces;
        // An empty line becomes a single blank, so it keeps its place on the paper. With a width
        // of 10, a line of 25 characters gives pieces of 10, 10 and 5 when splitting is on, and
        // just its first 10 characters when it is off.
        if (line.isEmpty())
            pieces << QStringLiteral(" ");
        else if (line.size() <= width)
            pieces << line;
        else if (printer->splitNonFiscalText())
            for (int start = 0; start < line.size(); start += width)
                pieces << line.mid(start, width);
        else
            pieces << line.left(width);
        for (const QString &piece : std::as_const(pieces))
            bill->items.append(textItem(piece, align, bold, italic, underline, doubleHeight, true));
    }
    // The closure holds the shared bill, so the text outlives this method and is still there when
    // the operation starts.
    const int requestId = queueUiOperation(printer, int(PrinterOperationType::Print), int(PrinterOperationPriority::High),
                                           QStringLiteral("manualNonFiscalText"), [bill](PrinterWorker *w, int id) {
                                               w->PrintNonFiscalBill(bill.get(), id);
                                           });
    return requestId != 0;
}

// Asks a printer for its VAT rates. 0 means the current printer, another number the printer with
// that index, which then becomes current. An unknown index or a missing worker ends the call
// without a message.
void Printers::getVatRates(int idx)
{
    Printer *printer = nullptr;
    if (idx != 0) {
        const int row = getListIdByPrinterId(idx);
        printer = row >= 0 ? printers.at(row) : nullptr;
    } else {
        printer = m_currentPrinter;
    }
    if (!printerHasLiveWorker(printer))
        return;
    if (idx != 0)
        setCurrentPrinter(printer);
    queueUiOperation(printer, int(PrinterOperationType::VatRates), int(PrinterOperationPriority::Normal),
                     QStringLiteral("getVatRates"),
                     [](PrinterWorker *w, int id) { w->post(&FiscalPrinter::GetTVARates, id); });
}

// Chooses the printer as getVatRates does. The result says whether the request was queued; the
// methods themselves arrive later through the operation.
bool Printers::getPayMethods(int idx)
{
    Printer *printer = nullptr;
    if (idx != 0) {
        const int row = getListIdByPrinterId(idx);
        printer = row >= 0 ? printers.at(row) : nullptr;
    } else {
        printer = m_currentPrinter;
    }
    if (!printerHasLiveWorker(printer))
        return false;
    if (idx != 0)
        setCurrentPrinter(printer);
    return queueUiOperation(printer, int(PrinterOperationType::PayMethods), int(PrinterOperationPriority::Normal),
                            QStringLiteral("getPayMethods"),
                            [](PrinterWorker *w, int id) { w->post(&FiscalPrinter::GetPayMethods, id); })
           != 0;
}

// Asks the current printer to cancel the open fiscal receipt. It is queued with high priority,
// like the two methods after it, because an open receipt blocks further printing.
void Printers::cancelRecepit()
{
    Printer *printer = m_currentPrinter;
    if (!printerHasLiveWorker(printer))
        return;
    queueUiOperation(printer, int(PrinterOperationType::Maintenance), int(PrinterOperationPriority::High),
                     QStringLiteral("cancelReceipt"),
                     [](PrinterWorker *w, int id) { w->post(&FiscalPrinter::CancelFiscalBill, id); });
}

// Offered for printer type 2; for the other types the call does nothing.
void Printers::closeFiscalReceiptWithCash()
{
    Printer *printer = m_currentPrinter;
    if (!printerHasLiveWorker(printer) || printer->fiscalPrinterType() != 2)
        return;
    queueUiOperation(printer, int(PrinterOperationType::Maintenance), int(PrinterOperationPriority::High),
                     QStringLiteral("closeFiscalReceiptWithCash"),
                     [](PrinterWorker *w, int id) { w->post(&FiscalPrinter::ForceClose, id); });
}

void Printers::closeNonFiscalReceipt()
{
    Printer *printer = m_currentPrinter;
    if (!printerHasLiveWorker(printer))
        return;
    queueUiOperation(printer, int(PrinterOperationType::Maintenance), int(PrinterOperationPriority::High),
                     QStringLiteral("closeNonFiscalReceipt"),
                     [](PrinterWorker *w, int id) { w->post(&FiscalPrinter::CloseNonFiscalBill, true, id); });
}

// ---- connection tests and test receipts

void Printers::createTemporaryFiscalPrinter()
{
    qDebug() << "[TQ] createTemporaryFiscalPrinter() for m_currentPrinter name="
             << (m_currentPrinter ? m_currentPrinter->name() : QStringLiteral("null"));
    destroyTemporaryFiscalPrinter();
    Printer *p = m_currentPrinter;
    if (!p || (!m_runtime && p->index() != 0))
        return;
    QOrvaneConnectionInfo::SerialConnectionInfo info;
    info.portName = p->serialPortName();
    info.baudRate = p->baudRate();
    info.dataBits = p->dataBits();
    info.parity = p->parity();
    info.stopBits = p->stopBits();
    info.dataTerminalReady = true;
    info.requestToSend = true;
    m_temporaryFiscalPrinter = PrinterWorker::GetFiscalPrinter(
        p->name(), QOrvaneFiscalPrinter::FiscalPrinterType::FpType(p->fiscalPrinterType()), info,
        MaxNonFiscalTextLength, this);
}

// Ends the test connection, taking account of who holds it. If the edited printer has it, the
// printer is told to let go of it and the rest is left to the printer; otherwise it is closed and
// deleted here. Doing both would end one worker twice.
void Printers::destroyTemporaryFiscalPrinter()
{
    qDebug() << "[TQ] destroyTemporaryFiscalPrinter() temp_null=" << boolText(!m_temporaryFiscalPrinter);
    if (!m_temporaryFiscalPrinter) {
        m_temporaryFiscalPrinter = nullptr;
        return;
    }
    PrinterWorker *worker = m_temporaryFiscalPrinter;
    // Cleared before the clean-up, so that code running during it does not find a worker that is
    // about to go.
    m_temporaryFiscalPrinter = nullptr;
    worker->disconnect();
    Printer *edited = editedPrinter();
    if (!edited)
        edited = m_currentPrinterCopy;
    if (edited && edited->fiscalPrinter() == worker) {
        edited->setFiscalPrinter(QPointer<PrinterWorker>());
        return;
    }
    worker->CloseConnection();
    worker->deleteLater();
}

// Replaces the test connection with one made from the settings of the edited printer. The new
// worker is not attached yet; callers do that with setFiscalPrinter. With no edited printer just
// the old connection is ended.
void Printers::resetTemporaryFiscalPrinter()
{
    Printer *edited = editedPrinter();
    qDebug() << "[TQ] resetTemporaryFiscalPrinter() target name=" << (edited ? edited->name() : QStringLiteral("null"))
             << "target_index=" << (edited ? edited->index() : -1)
             << "target_connType=" << (edited ? edited->connectionType() : -1)
             << "target_ip=" << (edited ? edited->ip() : QString()) << "target_port=" << (edited ? edited->port() : 0)
             << "WARNING: this CREATES a new connection — should NOT be called on cancel/Back";
    // A Bluetooth link that has printed its test receipt is kept; making it anew would throw away
    // a connection already known to work.
    if (edited && edited->connectionType() == 3 && edited->bluetoothConnectionValidated())
        return;
    destroyTemporaryFiscalPrinter();
    m_temporaryFiscalPrinter = edited ? createFiscalPrinterConnection(edited, QString()) : nullptr;
}

// Tests the connection a listed printer already has, with a status request. No new connection is
// made and no settings are changed; for edited settings there is testCopyPrinterConnection.
void Printers::testConnection(QString printerName)
{
    PrinterWorker *worker = getFiscalPrinter(printerName);
    if (!worker) {
        reportRefusal(tr("%1: Imprimanta nu mai există in setările aplicatiei").arg(printerName));
        return;
    }
    requestPrinterStatus(getPrinter(printerName), QStringLiteral("testConnection"), true, false);
}

// Tests the wizard printer through m_temporaryFiscalPrinter, which must have been made before by
// one of the methods for temporary connections. Outside the runtime just the unsaved printer can
// be tested, since the connections of the saved ones belong to the service.
void Printers::testNewPrinterConnection()
{
    if (!m_runtime && !(m_currentPrinter && m_currentPrinter->index() == 0)) {
        reportRefusal(tr("Testarea conexiunii este executată de serviciul Android. Salvați configurația pentru a "
                         "reporni serviciul cu noile setări."));
        emit printerSaved(false);
        return;
    }
    Printer *edited = editedPrinter();
    if (!edited)
        return;
    // A Bluetooth printer that has passed its test already holds the right worker, so it is not
    // given another.
    if (edited->connectionType() != 3 || !edited->bluetoothConnectionValidated())
        edited->setFiscalPrinter(QPointer<PrinterWorker>(m_temporaryFiscalPrinter));
    requestPrinterStatus(edited, QStringLiteral("getStatus"), true, true);
}

// Tests the edited settings of a saved printer while the saved one gives way. The order matters:
// the old test connection is ended, the saved printer is silenced and its link closed, and then
// the new link is opened. A serial port, for one, cannot be opened while the saved printer still
// has it.
void Printers::testCopyPrinterConnection()
{
    if (!m_runtime) {
        reportRefusal(tr("Testarea conexiunii este executată de serviciul Android. Salvați configurația pentru a "
                         "reporni serviciul cu noile setări."));
        emit printerSaved(false);
        return;
    }
    if (!m_currentPrinter)
        return;
    if (!m_currentPrinterCopy)
        copyCurrentPrinter();
    Printer *copy = m_currentPrinterCopy;
    if (!copy)
        return;
    destroyTemporaryFiscalPrinter();
    Printer *saved = m_currentPrinter;
    // The loss of its link is wanted here and should not show up as an error in the list.
    // restoreSuspendedPrinter ends the block when the copy is given up; after a save the old
    // printer is deleted instead.
    saved->blockSignals(true);
    m_suspendedPrinter = saved;
    if (printerHasLiveWorker(saved))
        saved->fiscalPrinter()->CloseConnection();
    m_temporaryFiscalPrinter = createFiscalPrinterConnection(copy, QString());
    // A worker the copy had from before is ended here, before the new one is attached, so that two
    // connections do not compete for the device.
    if (printerHasLiveWorker(copy) && copy->fiscalPrinter() != m_temporaryFiscalPrinter) {
        PrinterWorker *own = copy->fiscalPrinter();
        own->CloseConnection();
        own->disconnect();
        own->deleteLater();
    }
    copy->setFiscalPrinter(QPointer<PrinterWorker>(m_temporaryFiscalPrinter));
    requestPrinterStatus(copy, QStringLiteral("getStatus"), true, true);
}

// Prints a short receipt on the chosen device and answers with usbTestFinished. Its first flag
// means printed and confirmed, the second that the receipt may have been printed without a
// confirmation; with both false the test has failed or was not started.
void Printers::tryPrintTestReceiptOnUSB(int _deviceInfoIndex)
{
    Printer *edited = editedPrinter();
    const UsbDeviceDescriptor *device = m_usbModel ? m_usbModel->getUsb(_deviceInfoIndex) : nullptr;
    if (!m_usbModel || !edited || !device) {
        emit usbTestFinished(false, false, tr("Dispozitivul USB selectat nu mai este disponibil. Reîncărcați lista."));
        return;
    }
    if (edited->printerBusy()) {
        emit usbTestFinished(false, false,
                             tr("O operație a imprimantei este deja în curs. Încercați din nou după finalizarea ei."));
        return;
    }
    // The connection is used again when it is the one the printer holds and the path is still the
    // same. Another device needs a new one, because the path is part of the connection.
    const bool keep = m_temporaryFiscalPrinter && edited->fiscalPrinter() == m_temporaryFiscalPrinter
                      && edited->usbPath() == device->path;
    if (!keep) {
        edited->setUsbPath(device->path);
        resetTemporaryFiscalPrinter();
        edited->setFiscalPrinter(QPointer<PrinterWorker>(m_temporaryFiscalPrinter));
    }
    auto bill = sharedNonFiscalBill(new NonFiscalBill);
    bill->printHeader = true;
    bill->printFooter = true;
    bill->userId = edited->fpOperator();
    bill->userPassword = edited->fpPassword();
    bill->items.append(textItem(QStringLiteral("test"), 0, false, false, false, false, false));
    QPointer<Printers> self(this);
    const int requestId = edited->enqueueOperation(
        PrinterOperationType::Test, PrinterOperationOrigin::Setup, PrinterOperationPriority::Normal,
        QStringLiteral("testUsb"), false,
        [edited, bill](int id) {
            if (QPointer<PrinterWorker> worker = edited->fiscalPrinter())
                worker->PrintNonFiscalBill(bill.get(), id);
        },
        [self, bill](const FPCommunicationStatus &status) {
            if (!self)
                return;
            if (!status.hasErrors) {
                emit self->usbTestFinished(true, false,
                                           tr("Bonul de test a fost tipărit, iar imprimanta a confirmat operația."));
                return;
            }
            // The error codes 2 to 7 are treated as sent but not confirmed. They get an answer of
            // their own, because repeating the test could print a second receipt.
            if (status.error >= 2 && status.error <= 7) {
                const QString details =
                    status.errors.isEmpty() ? QString() : QStringLiteral("\n\n") + status.errors.join(QLatin1Char('\n'));
                emit self->usbTestFinished(
                    false, true,
                    tr("Comanda a fost trimisă, dar confirmarea imprimantei nu a ajuns la Tallomer. Dacă bonul a fost "
                       "tipărit, nu repetați automat testul. Salvarea va verifica separat starea conexiunii.%1")
                        .arg(details));
                return;
            }
            emit self->usbTestFinished(false, false,
                                       status.errors.isEmpty() ? tr("Testul USB nu a putut fi finalizat.")
                                                               : status.errors.join(QLatin1Char('\n')));
        });
    // When the queue does not take the request the callback will not come, so the answer has to be
    // given here.
    if (requestId < 1)
        emit usbTestFinished(false, false, tr("Testul USB nu a putut fi pornit deoarece coada imprimantei este ocupată."));
}

// The same test over Bluetooth, with more conditions before it: printer type 1, an address and a
// service, and a finished pairing. A new connection is made for each test. The argument is not
// used, since the device is already stored in the edited printer.
void Printers::tryPrintTestReceiptOnBluetooth(int)
{
    Printer *edited = editedPrinter();
    if (!edited || edited->fiscalPrinterType() != 1) {
        const QString message = tr("Conexiunea Bluetooth este disponibilă doar pentru imprimantele Datecs.");
        reportValidation(message);
        emit bluetoothTestFinished(false, false, message);
        return;
    }
    if (edited->bluetoothAddress().trimmed().isEmpty() || edited->bluetoothUuid().trimmed().isEmpty()) {
        // Clears a busy state that may have been set while the device was chosen or paired; with
        // no operation started, nothing else would end it.
        edited->setPrinterBusy(false);
        emit bluetoothTestFinished(false, false, tr("Selectați și asociați mai întâi imprimanta Bluetooth."));
        return;
    }
    if (!edited->bluetoothPairValidated()) {
        const QString message = tr("Asocierea Bluetooth nu a fost finalizată.");
        reportValidation(message);
        edited->setPrinterBusy(false);
        emit bluetoothTestFinished(false, false, message);
        return;
    }
    destroyTemporaryFiscalPrinter();
    m_temporaryFiscalPrinter = createFiscalPrinterConnection(edited, QString());
    if (!m_temporaryFiscalPrinter) {
        edited->setPrinterBusy(false);
        emit bluetoothTestFinished(false, false, tr("Conexiunea temporară Bluetooth nu a putut fi creată."));
        return;
    }
    edited->setFiscalPrinter(QPointer<PrinterWorker>(m_temporaryFiscalPrinter));
    auto bill = sharedNonFiscalBill(new NonFiscalBill);
    bill->printHeader = true;
    bill->printFooter = true;
    bill->userId = edited->fpOperator();
    bill->userPassword = edited->fpPassword();
    bill->items.append(textItem(tr("Test conexiune Bluetooth"), 0, false, false, false, false, false));
    QPointer<Printers> self(this);
    // The printer may be discarded before the answer comes, so the callback reaches it through a
    // pointer that turns null on deletion.
    QPointer<Printer> target(edited);
    const int requestId = edited->enqueueOperation(
        PrinterOperationType::Test, PrinterOperationOrigin::Setup, PrinterOperationPriority::Normal,
        QStringLiteral("testBluetooth"), false,
        [edited, bill](int id) {
            if (QPointer<PrinterWorker> worker = edited->fiscalPrinter())
                worker->PrintNonFiscalBill(bill.get(), id);
        },
        [self, target, bill](const FPCommunicationStatus &status) {
            if (!self)
                return;
            if (!status.hasErrors) {
                if (target)
                    target->setBluetoothConnectionValidated(true);
                emit self->bluetoothTestFinished(
                    true, false, tr("Bonul de test a fost tipărit, iar imprimanta a confirmat conexiunea Bluetooth."));
                return;
            }
            if (status.error >= 2 && status.error <= 7) {
                const QString details =
                    status.errors.isEmpty() ? QString() : QStringLiteral("\n\n") + status.errors.join(QLatin1Char('\n'));
                emit self->bluetoothTestFinished(
                    false, true,
                    tr("Comanda a fost trimisă, dar confirmarea imprimantei nu a ajuns la Tallomer. Dacă bonul a fost "
                       "tipărit, nu repetați automat testul.%1")
                        .arg(details));
                return;
            }
            emit self->bluetoothTestFinished(false, false,
                                             status.errors.isEmpty() ? tr("Testul Bluetooth nu a putut fi finalizat.")
                                                                     : status.errors.join(QLatin1Char('\n')));
        });
    if (requestId < 1) {
        edited->setPrinterBusy(false);
        emit bluetoothTestFinished(false, false,
                                   tr("Testul Bluetooth nu a putut fi pornit deoarece coada imprimantei este ocupată."));
    }
}

// ---- logo

void Printers::addImageError()
{
    Printer *printer = m_currentPrinter;
    if (!printer)
        return;
    printer->setHasErrors(true);
    const QString message = tr("Imaginea nu a putut fi deschisa");
    QStringList errors = printer->errors();
    if (!errors.contains(message)) {
        errors << message;
        printer->setErrors(errors);
    }
}

// A changed parameter redraws the chosen image; with none chosen yet there is nothing to redraw, and
// trying would report an image error on the printer.
void Printers::reprocessChosenLogo()
{
    if (!m_logoToProcessPath.isEmpty())
        processLogo(m_logoToProcessPath);
}

// Stores the chosen image and announces it; the drawing starts with processLogo or with the next
// changed parameter that redraws.
void Printers::setLogoToProcessPath(QString value)
{
    m_logoToProcessPath = value;
    emit logoToProcessPathChanged();
}

// The pattern of the logo setters: the value is stored first, because processLogo reads the
// parameters from the fields, and the signal comes last, when the new preview is ready. An
// unchanged value does no work.
void Printers::setLogoMaxWidth(int value)
{
    if (m_logoMaxWidth == value)
        return;
    m_logoMaxWidth = value;
    reprocessChosenLogo();
    emit logoMaxWidthChanged();
}

// The new height is used by the next drawing and by the next setLogoScale, which derives the
// largest bottom padding from it.
void Printers::setLogoMaxHeight(int value)
{
    if (m_logoMaxHeight == value)
        return;
    m_logoMaxHeight = value;
    emit logoMaxHeightChanged();
}

void Printers::setLogoAlignment(int value)
{
    if (m_logoAlignment == value)
        return;
    m_logoAlignment = value;
    reprocessChosenLogo();
    emit logoAlignmentChanged();
}

void Printers::setLogoGreyscaleBeforeMono(bool value)
{
    if (m_logoGreyscaleBeforeMono == value)
        return;
    m_logoGreyscaleBeforeMono = value;
    reprocessChosenLogo();
    emit logoGreyscaleBeforeMonoChanged();
}

void Printers::setLogoGreyscaleThreshold(int value)
{
    if (m_logoGreyscaleThreshold == value)
        return;
    m_logoGreyscaleThreshold = value;
    reprocessChosenLogo();
    emit logoGreyscaleThresholdChanged();
}

void Printers::setLogoRemoveBordersAndFill(bool value)
{
    if (m_logoRemoveBordersAndFill == value)
        return;
    m_logoRemoveBordersAndFill = value;
    reprocessChosenLogo();
    emit logoRemoveBordersAndFillChanged();
}

// Rounds the scale to two places and then works out how much height is left for padding below the
// image. The rounding comes before the comparison, so tiny movements of a slider do not redraw the
// preview.
void Printers::setLogoScale(float value)
{
    double v = double(value) * 100.0;
    // Adding half a unit before the cast, which cuts off the fraction, rounds to the nearest:
    // 0.754 gives 75.4, then 75.9, then 75 and so 0.75. Negative values are moved the other way
    // for the same effect.
    v += v < 0 ? -0.5 : 0.5;
    const float rounded = float(double(qint64(v)) / 100.0);
    if (rounded == m_logoScale)
        return;
    m_logoScale = rounded;
    const float height = float(m_logoMaxHeight);
    // What the scaled image leaves free: a height of 96 at a scale of 0.75 takes up 72 and leaves
    // 24. This comes before the redraw, so a padding that has become too large is reduced first.
    setLogoMaxBottomPadding(int(std::floor(height - height * m_logoScale)));
    reprocessChosenLogo();
    emit logoScaleChanged();
}

void Printers::setLogoBottomPadding(int value)
{
    if (m_logoBottomPadding == value)
        return;
    m_logoBottomPadding = value;
    reprocessChosenLogo();
    emit logoBottomPaddingChanged();
}

// Sets the largest padding and brings the present one down to it when needed: with a padding of 30
// and a new limit of 24 it becomes 24, which also redraws the preview. A higher limit leaves the
// padding as it is.
void Printers::setLogoMaxBottomPadding(int value)
{
    if (m_logoMaxBottomPadding == value)
        return;
    m_logoMaxBottomPadding = value;
    if (value < m_logoBottomPadding)
        setLogoBottomPadding(value);
    emit logoMaxBottomPaddingChanged();
}

// Writes the fields directly and not through the setters, which would redraw the chosen image
// after each change with a mixture of old and new values. No preview is made here.
void Printers::resetLogoProcessingParameters()
{
    m_logoMaxWidth = 0;
    m_logoMaxHeight = 0;
    m_logoGreyscaleBeforeMono = false;
    m_logoGreyscaleThreshold = 128;
    m_logoRemoveBordersAndFill = false;
    m_logoScale = 1.0f;
    m_logoBottomPadding = 0;
    m_logoMaxBottomPadding = 0;
    emit logoBottomPaddingChanged();
    emit logoMaxBottomPaddingChanged();
}

// Draws the chosen image with the present parameters into the preview file. The signal at the end
// carries the height of the result, or 0 when the image could not be loaded or prepared.
void Printers::processLogo(QString _pathToImage)
{
    // The old preview goes first. uploadLogo sends whatever is in this file, so after a failed
    // drawing it must not find the picture made before.
    if (QFileInfo::exists(m_logoPreviewPath))
        QFile::remove(m_logoPreviewPath);
    QImage source;
    if (!source.load(_pathToImage)) {
        addImageError();
        emit logoProcessingDone(0);
        return;
    }
    LogoProcessor::Parameters parameters;
    parameters.maxWidth = m_logoMaxWidth;
    parameters.maxHeight = m_logoMaxHeight;
    parameters.alignment = m_logoAlignment;
    parameters.greyscaleBeforeMono = m_logoGreyscaleBeforeMono;
    parameters.greyscaleThreshold = m_logoGreyscaleThreshold;
    parameters.removeBordersAndFill = m_logoRemoveBordersAndFill;
    parameters.scale = m_logoScale;
    parameters.bottomPadding = m_logoBottomPadding;
    const QImage canvas = LogoProcessor::prepare(source, parameters);
    if (!canvas.isNull()) {
        // Saving an image does not create folders, so the one for the preview has to exist
        // beforehand.
        QDir().mkpath(QFileInfo(m_logoPreviewPath).absolutePath());
        canvas.save(m_logoPreviewPath, "BMP");
    }
    emit logoProcessingDone(canvas.isNull() ? 0 : canvas.height());
}

// Sends the preview, not the original image, so the printer gets what the user saw, converted to a
// monochrome bitmap. When the current printer has no worker the preview stays for another try.
void Printers::uploadLogo()
{
    QImage preview;
    if (!preview.load(m_logoPreviewPath)) {
        addImageError();
        return;
    }
    const QByteArray bmp = LogoProcessor::monoBmp(preview);
    Printer *printer = m_currentPrinter;
    if (!printerHasLiveWorker(printer))
        return;
    const QByteArray base64 = bmp.toBase64();
    queueUiOperation(printer, int(PrinterOperationType::Maintenance), int(PrinterOperationPriority::Normal),
                     QStringLiteral("uploadLogo"), [base64](PrinterWorker *w, int id) {
                         w->post(&FiscalPrinter::UploadLogo, base64, id);
                     });
    // The image has been captured by value as Base64 text, so the file is no longer needed once
    // the request has been handed to the queue.
    QFile::remove(m_logoPreviewPath);
}

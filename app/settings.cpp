/*
 * Keeps the program's settings in one INI file and hands them out through a single shared object.
 * GetInstance builds that object and then calls load, which fills in absent keys and passes most
 * stored values through the same setters the rest of the program uses, so file content and user
 * input meet the same checks. A typical setter compares, records the change for audit, updates its
 * member, queues the write and emits its signal. Queued writes reach the disk through flush, which
 * also narrows access to the file. The two HTTP tokens are stored sealed and held in clear in
 * memory.
 */
#include "settings.h"

#include "apppaths.h"
#include "auditservice.h"
#include "autostartentry.h"
#include "handwrittenprinterlist.h"
#include "localdataprotection.h"
#include "validation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkInterface>
#include <QRandomGenerator64>
#include <QUuid>

#include <optional>

// Used when GetInstance is given an existing folder and no explicit file path.
const QString Settings::CONFIGFILE = QStringLiteral("Tallomer.config.ini");
// Set by GetInstance and cleared by the destructor; a Settings built directly does not become the
// shared object.
Settings *Settings::currentSettings = nullptr;
// Points at the file of the most recently constructed Settings, which need not be the one
// GetInstance returns.
QSettings *Settings::settingsFile = nullptr;

namespace {

// These strings are the format of the stored file: the part before the slash becomes the INI
// section. Changing one makes the value saved under the old name invisible, and
// writeFirstRunDefaults then adds a default under the new one.
const QString kThemeName = QStringLiteral("App/ThemeName");
const QString kLng = QStringLiteral("App/Lng");
const QString kCommunicationType = QStringLiteral("App/CommunicationType");
const QString kHttpPort = QStringLiteral("App/HttpPort");
const QString kHttpLanEnabled = QStringLiteral("App/HttpLanEnabled");
// The word "token" in this key is what makes auditSettingChange hide the values, so a secret
// stored under a key without it would be written to the audit in clear.
const QString kHttpAuthToken = QStringLiteral("App/HttpAuthToken");
const QString kInternalHttpUiToken = QStringLiteral("Android/InternalHttpUiToken");
const QString kAidlEnabled = QStringLiteral("Android/AidlEnabled");
const QString kIntentEnabled = QStringLiteral("Android/IntentEnabled");
const QString kAndroidHttpEnabled = QStringLiteral("Android/HttpEnabled");
const QString kRunAppOnStartup = QStringLiteral("App/RunAppOnStartup");
const QString kRaiseAtInitialization = QStringLiteral("App/RaiseAppOnErrorAtInitialization");
const QString kRaiseOnError = QStringLiteral("App/RaiseAppOnError");
const QString kVirtualKeyboard = QStringLiteral("App/VirtualKeyboardEnabled");
const QString kCompactView = QStringLiteral("App/PrinterListCompactView");
const QString kBackgroundPoll = QStringLiteral("App/BackgroundStatusPollIntervalMs");
const QString kActivePoll = QStringLiteral("App/ActiveStatusPollIntervalMs");
const QString kMonetarMax = QStringLiteral("Fiscal/MonetarMaxExclusive");
// Holds the Base64 text of the sealed token, never the token itself.
const QString kApiTokenProtected = QStringLiteral("Security/HttpApiTokenProtected");
const QString kPrinters = QStringLiteral("App/Printers");
const QString kPrintersBackup = QStringLiteral("App/PrintersBackup");

// Separates text that is not Base64 (no value) from text that decodes to nothing (an empty array).
// Empty input is of the second kind.
std::optional<QByteArray> decodeBase64(const QByteArray &text)
{
    // Without the abort option Qt skips illegal characters and returns whatever is left, so a
    // token in clear containing a dash would still seem to decode.
    const auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded;
}

} // namespace

// Opens the file but reads no setting into the members; that is load's work. The hand-written list
// has to be taken before the QSettings member exists, because a later write through it would
// replace the original text.
Settings::Settings(const QString &configFilePath, QObject *parent)
    : QObject(parent)
    , m_configFilePath(configFilePath)
{
    const std::optional<QJsonArray> handWritten = keepHandWrittenPrinterList();
    m_file = new QSettings(configFilePath, QSettings::IniFormat, this);
    settingsFile = m_file;
    // Tests whether a list was obtained, not whether it has entries, so an empty hand-written list
    // is stored as well. Kept as one compact JSON string, it is a plain text value to QSettings.
    if (handWritten)
        m_file->setValue(kPrinters, QString::fromUtf8(QJsonDocument(*handWritten).toJson(QJsonDocument::Compact)));
}

// Runs before the first write, which would store the text as Qt's reader mangled it: the file as it is
// goes beside it first, and a list written as plain JSON is read from the file's own lines.
std::optional<QJsonArray> Settings::keepHandWrittenPrinterList()
{
    // On a first run there is no file and nothing to rescue. The temporary QSettings is gone
    // before the copy is made, and it has set no value that could be written back.
    if (!QFileInfo::exists(m_configFilePath)
        || !HandWrittenPrinterList::unreadable(QSettings(m_configFilePath, QSettings::IniFormat)))
        return std::nullopt;
    // The copy comes before takeOut gets the file. A failed copy is logged as critical but does
    // not stop the list from being read.
    m_unreadableFileCopy = HandWrittenPrinterList::keepCopy(m_configFilePath);
    if (m_unreadableFileCopy.isEmpty())
        qCritical("[SETTINGS] %s holds a printer list Qt cannot read, and no copy of the file could be made",
                  qUtf8Printable(QDir::toNativeSeparators(m_configFilePath)));
    else
        qWarning("[SETTINGS] %s holds a printer list Qt cannot read; the file as it was is kept in %s",
                 qUtf8Printable(QDir::toNativeSeparators(m_configFilePath)),
                 qUtf8Printable(QDir::toNativeSeparators(m_unreadableFileCopy)));
    std::optional<QJsonArray> list = HandWrittenPrinterList::takeOut(m_configFilePath);
    if (list)
        qWarning("[SETTINGS] the printer list was written by hand as plain JSON; it is read and stored in the "
                 "program's own form");
    return list;
}

// The file object is deleted by hand although it has a parent: QObject would delete it after this
// body had finished, and its last write would then come after the access rights were set.
Settings::~Settings()
{
    // Destroying the file object writes what is pending; the access rights are applied after that write.
    delete m_file;
    // A Settings created later may have put its own file here; that pointer must survive the end
    // of this object.
    if (settingsFile == m_file)
        settingsFile = nullptr;
    m_file = nullptr;
    // At shutdown a failure goes to the log and adds no validation error.
    restrictFileAccess(false);
    if (currentSettings == this)
        currentSettings = nullptr;
}

// The arguments count on the call that creates the object; later calls return the existing one and
// ignore them. An explicit file path wins, then an existing application folder, then the path from
// AppPaths.
Settings *Settings::GetInstance(const QString &applicationPath, const QString &configFilePath)
{
    if (currentSettings)
        return currentSettings;
    QString path = configFilePath;
    if (path.isEmpty()) {
        const QFileInfo app(applicationPath);
        path = (!applicationPath.isEmpty() && app.isDir()) ? QDir(applicationPath).filePath(CONFIGFILE)
                                                           : AppPaths::configFilePath();
    }
    // Assigned before load runs, so code reached from load that asks for the instance gets this
    // object instead of starting a second one.
    currentSettings = new Settings(path);
    currentSettings->load();
    return currentSettings;
}

QString Settings::configFilePath() const
{
    return m_configFilePath;
}

// Runs before load has touched the members, so the values written are mostly their initial ones.
// Afterwards load can read back from the file whatever was missing. The literals for the two raise
// switches reach the members by that same route.
void Settings::writeFirstRunDefaults()
{
    const QList<QPair<QString, QVariant>> defaults = {
        {kThemeName, m_themeName},
        {kLng, m_lng},
        {kCommunicationType, m_communicationType},
        {kHttpPort, m_httpPort},
        {kHttpLanEnabled, m_httpLanEnabled},
        {kHttpAuthToken, QString()},
        {kInternalHttpUiToken, QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {kAidlEnabled, m_androidAidlEnabled},
        {kIntentEnabled, m_androidIntentEnabled},
        {kAndroidHttpEnabled, m_androidHttpEnabled},
        {kRunAppOnStartup, m_runAppOnStartup},
        {kRaiseAtInitialization, true},
        {kRaiseOnError, false},
        {kVirtualKeyboard, m_virtualKeyboardEnabled},
        {kCompactView, m_printerListCompactView},
        {kBackgroundPoll, m_backgroundStatusPollIntervalMs},
        {kActivePoll, m_activeStatusPollIntervalMs},
        {kMonetarMax, m_monetarMaxExclusive},
    };
    for (const auto &entry : defaults) {
        // An existing key is left alone even when its value is unusable; load decides what to do
        // with it. This also keeps the internal UI token stable, since the fresh UUID in the list
        // is dropped when one is already stored.
        if (!m_file->contains(entry.first))
            m_file->setValue(entry.first, entry.second);
    }
}

// A stored value equal to the member's initial one passes through its setter without audit or
// signal, so loading a file of defaults is mostly silent. A differing value is treated like any
// other change.
void Settings::load()
{
    writeFirstRunDefaults();

    setThemeName(m_file->value(kThemeName, m_themeName).toString());
    setLng(m_file->value(kLng, m_lng).toString());
    // False means that an unchanged type does not emit the signal while loading.
    setCommunicationType(m_file->value(kCommunicationType, m_communicationType).toString(), false);
    // Text such as "abc" is read as 0, which setHttpPort refuses with a validation error; the
    // current port stays and so does the text in the file.
    setHttpPort(readInteger(*m_file, kHttpPort, m_httpPort));
    setHttpLanEnabled(readSwitch(*m_file, kHttpLanEnabled, m_httpLanEnabled));
    loadExplicitToken();
    // Assigned directly, without a setter, so it is neither audited nor announced.
    m_internalHttpUiToken = m_file->value(kInternalHttpUiToken, m_internalHttpUiToken).toString();
    setAndroidAidlEnabled(readSwitch(*m_file, kAidlEnabled, m_androidAidlEnabled));
    setAndroidIntentEnabled(readSwitch(*m_file, kIntentEnabled, m_androidIntentEnabled));
    setAndroidHttpEnabled(readSwitch(*m_file, kAndroidHttpEnabled, m_androidHttpEnabled));
    setRunAppOnStartup(readSwitch(*m_file, kRunAppOnStartup, m_runAppOnStartup));
    setShowAndRaiseAppOnErrorAtInitialization(
        readSwitch(*m_file, kRaiseAtInitialization, m_showAndRaiseAppOnErrorAtInitialization));
    setShowAndRaiseAppOnError(readSwitch(*m_file, kRaiseOnError, m_showAndRaiseAppOnError));
    setVirtualKeyboardEnabled(readSwitch(*m_file, kVirtualKeyboard, m_virtualKeyboardEnabled));
    loadOrCreateHttpApiToken();
    setPrinterListCompactView(readSwitch(*m_file, kCompactView, m_printerListCompactView));
    setBackgroundStatusPollIntervalMs(readInteger(*m_file, kBackgroundPoll, m_backgroundStatusPollIntervalMs));
    setActiveStatusPollIntervalMs(readInteger(*m_file, kActivePoll, m_activeStatusPollIntervalMs));
    setMonetarMaxExclusive(readInteger(*m_file, kMonetarMax, m_monetarMaxExclusive));

    // The first write creates the file; from then on its owner-only rights survive every rewrite.
    flush();
    // The status is meaningful here because flush has just tried to write. The program carries on
    // with the values in memory and tells the user they will be lost.
    if (m_file->status() == QSettings::AccessError) {
        qWarning("[SETTINGS] %s cannot be written; no setting is kept",
                 qUtf8Printable(QDir::toNativeSeparators(m_configFilePath)));
        Validation *validation = Validation::GetInstance();
        validation->setHasError(true);
        validation->addError(tr("Setările nu pot fi salvate: fișierul %1 nu poate fi scris. Modificările se pierd "
                                "la închiderea programului.")
                                 .arg(QDir::toNativeSeparators(m_configFilePath)));
    }
}

// Gives one of three results: the number, the fallback for a missing key or a number that is no
// int, or 0 for text that is no number. "7000" gives 7000 and "3000000000" overflows int but is a
// number, so it gives the fallback. "abc" gives 0, which a poll interval setter raises to 5000.
int Settings::readInteger(const QSettings &file, const QString &key, int fallback)
{
    const QVariant stored = file.value(key);
    if (!stored.isValid())
        return fallback;
    const QString text = stored.toString().trimmed();
    bool whole = false;
    const int value = text.toInt(&whole);
    if (whole)
        return value;
    bool number = false;
    text.toDouble(&number);
    if (!number)
        return 0;
    // "5000.00" would read as 0 and be clamped and written over: the default stays and so does the text.
    qWarning("[SETTINGS] %s holds \"%s\", which is not a whole number; the default %d is used", qUtf8Printable(key),
             qUtf8Printable(stored.toString()), fallback);
    return fallback;
}

// Accepts true, false, 1 and 0 with surrounding blanks and in either case, so " TRUE " is true.
bool Settings::readSwitch(const QSettings &file, const QString &key, bool fallback)
{
    const QVariant stored = file.value(key);
    if (!stored.isValid())
        return fallback;
    // A value set during this run can still be held as a bool, while one read from an INI file
    // arrives as text.
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    const QString text = stored.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    // "no", "off" or "nu" would read as true through QVariant: the default stays and so does the text.
    qWarning("[SETTINGS] %s holds \"%s\", which is not true, false, 1 or 0; the default %s is used",
             qUtf8Printable(key), qUtf8Printable(stored.toString()), fallback ? "true" : "false");
    return fallback;
}

// Tells a sealed token from one in clear and passes both to setHttpAuthToken, which seals what it
// stores. Blank text means that no explicit token is configured.
void Settings::loadExplicitToken()
{
    const QString stored = m_file->value(kHttpAuthToken, QString()).toString();
    if (stored.trimmed().isEmpty())
        return;
    const std::optional<QByteArray> blob = decodeBase64(stored.trimmed().toLatin1());
    // Decoding alone proves nothing: the 32 hex digits made by generateHttpAuthToken are also
    // valid Base64 and decode to 24 bytes. The check on the decoded bytes keeps such a token from
    // being taken for a sealed one.
    if (blob && LocalDataProtection::looksSealed(*blob)) {
        const QByteArray plain = unprotectLocalData(*blob);
        if (plain.isEmpty()) {
            // A seal made on another machine or for another user: there is no usable explicit token.
            qWarning("[SETTINGS] the stored HTTP token cannot be opened on this machine for this user; "
                     "no explicit token is configured");
            // Returns without writing, so the sealed text stays in the file and can still be
            // opened where it was made.
            return;
        }
        setHttpAuthToken(QString::fromUtf8(plain));
        return;
    }
    // A token in clear from an earlier version: taken as it is and stored sealed from now on.
    setHttpAuthToken(stored);
}

// Setters call this before they assign the member, because the member supplies the old value. It
// comes after validation and clamping, so the audit shows the value that takes effect, not the one
// asked for. Without an audit service the change still goes ahead, unrecorded.
void Settings::auditSettingChange(const QString &key, const QVariant &before, const QVariant &after)
{
    AuditService *audit = AuditService::instance();
    if (!audit)
        return;
    // Both sides are hidden, so the record shows that a token changed but not whether it was set,
    // replaced or cleared.
    const bool redact = key.contains(QLatin1String("token"), Qt::CaseInsensitive);
    const QString hidden = QStringLiteral("[redacted]");
    QJsonObject details;
    details.insert(QStringLiteral("key"), key);
    details.insert(QStringLiteral("before"), redact ? QJsonValue(hidden) : QJsonValue::fromVariant(before));
    details.insert(QStringLiteral("after"), redact ? QJsonValue(hidden) : QJsonValue::fromVariant(after));

    QVariantMap event;
    event.insert(QStringLiteral("correlation_id"), AuditService::newCorrelationId());
    event.insert(QStringLiteral("origin"), QStringLiteral("ui"));
    event.insert(QStringLiteral("category"), QStringLiteral("configuration"));
    event.insert(QStringLiteral("action"), QStringLiteral("setting.changed"));
    event.insert(QStringLiteral("status"), QStringLiteral("success"));
    event.insert(QStringLiteral("summary"), tr("Setarea %1 a fost modificată.").arg(key));
    event.insert(QStringLiteral("details_json"), AuditService::compactJson(QJsonDocument(details)));
    audit->record(event);
}

// Only queues the value in QSettings. A caller that needs it on disk at once must call flush
// afterwards, as setPrinterListCompactView does.
void Settings::writeValue(const QString &key, const QVariant &value)
{
    if (m_file)
        m_file->setValue(key, value);
}

// The rights are set after the sync because on a first run there is no file to restrict before it.
void Settings::flush()
{
    if (!m_file)
        return;
    m_file->sync();
    restrictFileAccess(true);
}

// Tries the file and its folder independently, so a failure on one does not skip the other. With
// report set, a failure also becomes a validation error the user can see; otherwise it is just
// logged.
void Settings::restrictFileAccess(bool report)
{
    // The sealing key comes from values any local user can read: the file itself must not be readable.
    QStringList failed;
    if (!AppPaths::restrictToOwner(m_configFilePath))
        failed << m_configFilePath;
    // A file kept beside the executable leaves the program's own folder as it was installed.
    const QString folder = QFileInfo(m_configFilePath).absolutePath();
    // The application folder can be asked for only while a QCoreApplication exists. Without one,
    // the folder is treated as separate from the program and restricted.
    const bool besideExecutable =
        QCoreApplication::instance() && folder == QDir(QCoreApplication::applicationDirPath()).absolutePath();
    if (!besideExecutable && !AppPaths::restrictToOwner(folder))
        failed << folder;
    for (const QString &path : std::as_const(failed)) {
        qWarning("[SETTINGS] could not restrict %s to its owner", qUtf8Printable(QDir::toNativeSeparators(path)));
        if (!report)
            continue;
        Validation *validation = Validation::GetInstance();
        validation->setHasError(true);
        validation->addError(tr("Accesul la %1 nu a putut fi restrâns la proprietar: alți utilizatori ai "
                                "calculatorului ar putea citi setările și tokenul API.")
                                 .arg(QDir::toNativeSeparators(path)));
    }
}

// Unknown names fall back to "blue" instead of being refused. The comparison is case-sensitive, so
// "Dark" also becomes "blue".
void Settings::setThemeName(QString newThemeName)
{
    const QString value = (newThemeName == QLatin1String("dark") || newThemeName == QLatin1String("light"))
                              ? newThemeName
                              : QStringLiteral("blue");
    if (value == m_themeName)
        return;
    auditSettingChange(kThemeName, m_themeName, value);
    m_themeName = value;
    writeValue(kThemeName, m_themeName);
    emit themeNameChanged();
}

void Settings::setLng(QString newLng)
{
    if (newLng == m_lng)
        return;
    auditSettingChange(kLng, m_lng, newLng);
    m_lng = newLng;
    writeValue(kLng, m_lng);
    emit lngChanged();
}

void Settings::setCurrentLng(const QString &language)
{
    m_currentLng = language;
}

// With the bypass set, an unchanged type is still written and announced, so listeners can be made
// to react again; no audit row is added, since nothing changed.
void Settings::setCommunicationType(QString newCommunicationType, bool bypassDifferentValueCheck)
{
    const bool differs = newCommunicationType != m_communicationType;
    if (!differs && !bypassDifferentValueCheck)
        return;
    if (differs)
        auditSettingChange(kCommunicationType, m_communicationType, newCommunicationType);
    m_communicationType = newCommunicationType;
    writeValue(kCommunicationType, m_communicationType);
    // The signal carries type and port together, the same pair
    // Server::reactToCommunicationTypeChange takes. The mask makes the narrowing explicit and
    // alters no port within 1..65535.
    emit communicationTypeChanged(m_communicationType, quint16(m_httpPort & 0xffff));
}

// An invalid port is refused, not clamped: moving 70000 to 65535 would open a port nobody chose.
void Settings::setHttpPort(int newHttpPort)
{
    if (newHttpPort < 1 || newHttpPort > 65535) {
        qWarning("[SETTINGS] HTTP port refused: %d is outside 1..65535", newHttpPort);
        Validation *validation = Validation::GetInstance();
        validation->setHasError(true);
        validation->addError(tr("Portul HTTP %1 nu este valid: alegeți un port între 1 și 65535.").arg(newHttpPort));
        return;
    }
    if (newHttpPort == m_httpPort)
        return;
    auditSettingChange(kHttpPort, m_httpPort, newHttpPort);
    m_httpPort = newHttpPort;
    writeValue(kHttpPort, m_httpPort);
    emit httpPortChanged();
    // The endpoint texts contain the port, so they change with it.
    emit httpLanEndpointsChanged();
}

void Settings::setHttpLanEnabled(bool enabled)
{
    if (enabled == m_httpLanEnabled)
        return;
    auditSettingChange(kHttpLanEnabled, m_httpLanEnabled, enabled);
    m_httpLanEnabled = enabled;
    writeValue(kHttpLanEnabled, m_httpLanEnabled);
    emit httpLanEnabledChanged();
}

// Sealing comes first, so a failure leaves the member, the file and the audit untouched and emits
// nothing. A blank token skips sealing and is stored as empty text, which clears the configured
// one.
void Settings::setHttpAuthToken(QString token)
{
    const QString value = token.trimmed();
    if (value == m_httpAuthToken)
        return;
    QString stored;
    if (!value.isEmpty()) {
        QString error;
        const QByteArray blob = protectLocalData(value.toUtf8(), &error);
        if (blob.isEmpty()) {
            // Keep the token that is on disk: a token that is not stored must not look saved.
            Validation *validation = Validation::GetInstance();
            validation->setHasError(true);
            validation->addError(error.isEmpty() ? tr("Datele locale nu au putut fi protejate.") : error);
            return;
        }
        stored = QString::fromLatin1(blob.toBase64());
    }
    auditSettingChange(kHttpAuthToken, m_httpAuthToken, value);
    m_httpAuthToken = value;
    // Writes the sealed text, while the member keeps the clear token for use at run time.
    writeValue(kHttpAuthToken, stored);
    emit httpAuthTokenChanged();
}

void Settings::setAndroidAidlEnabled(bool enabled)
{
    if (enabled == m_androidAidlEnabled)
        return;
    auditSettingChange(kAidlEnabled, m_androidAidlEnabled, enabled);
    m_androidAidlEnabled = enabled;
    writeValue(kAidlEnabled, m_androidAidlEnabled);
    emit androidAidlEnabledChanged();
}

void Settings::setAndroidIntentEnabled(bool enabled)
{
    if (enabled == m_androidIntentEnabled)
        return;
    auditSettingChange(kIntentEnabled, m_androidIntentEnabled, enabled);
    m_androidIntentEnabled = enabled;
    writeValue(kIntentEnabled, m_androidIntentEnabled);
    emit androidIntentEnabledChanged();
}

void Settings::setAndroidHttpEnabled(bool enabled)
{
    if (enabled == m_androidHttpEnabled)
        return;
    auditSettingChange(kAndroidHttpEnabled, m_androidHttpEnabled, enabled);
    m_androidHttpEnabled = enabled;
    writeValue(kAndroidHttpEnabled, m_androidHttpEnabled);
    emit androidHttpEnabledChanged();
}

// Only proposes a token of 32 hex digits, a 36-character UUID less its four dashes. Nothing
// changes until it is passed to setHttpAuthToken.
QString Settings::generateHttpAuthToken() const
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-'));
}

// Network addresses can change without any setting changing. The signal makes listeners read
// httpLanEndpoints again, which queries the interfaces anew.
void Settings::refreshHttpLanEndpoints()
{
    emit httpLanEndpointsChanged();
}

void Settings::sync()
{
    flush();
}

// State of the running program: it is neither stored nor audited.
void Settings::setAppBusy(bool newAppBusy)
{
    if (newAppBusy == m_appBusy)
        return;
    m_appBusy = newAppBusy;
    emit appBusyChanged();
}

// The autostart entry is changed before the setting, so a failure leaves the old value in place
// and the two do not drift apart. When the stored value equals the current one, the entry is not
// touched, also during load.
void Settings::setRunAppOnStartup(bool newRunAppOnStartup)
{
    if (newRunAppOnStartup == m_runAppOnStartup)
        return;
    const bool ok = newRunAppOnStartup ? AutostartEntry::write(QCoreApplication::applicationFilePath())
                                       : AutostartEntry::remove();
    if (!ok) {
        qWarning("Tallomer could not update the Linux desktop autostart entry");
        return;
    }
    auditSettingChange(kRunAppOnStartup, m_runAppOnStartup, newRunAppOnStartup);
    m_runAppOnStartup = newRunAppOnStartup;
    writeValue(kRunAppOnStartup, m_runAppOnStartup);
    emit runAppOnStartupChanged();
}

void Settings::setShowAndRaiseAppOnError(bool newShowAndRaiseAppOnError)
{
    if (newShowAndRaiseAppOnError == m_showAndRaiseAppOnError)
        return;
    auditSettingChange(kRaiseOnError, m_showAndRaiseAppOnError, newShowAndRaiseAppOnError);
    m_showAndRaiseAppOnError = newShowAndRaiseAppOnError;
    writeValue(kRaiseOnError, m_showAndRaiseAppOnError);
    emit showAndRaiseAppOnErrorChanged();
}

void Settings::setShowAndRaiseAppOnErrorAtInitialization(bool newShowAndRaiseAppOnErrorAtInitialization)
{
    if (newShowAndRaiseAppOnErrorAtInitialization == m_showAndRaiseAppOnErrorAtInitialization)
        return;
    auditSettingChange(kRaiseAtInitialization, m_showAndRaiseAppOnErrorAtInitialization,
                       newShowAndRaiseAppOnErrorAtInitialization);
    m_showAndRaiseAppOnErrorAtInitialization = newShowAndRaiseAppOnErrorAtInitialization;
    writeValue(kRaiseAtInitialization, m_showAndRaiseAppOnErrorAtInitialization);
    emit showAndRaiseAppOnErrorAtInitializationChanged();
}

void Settings::setVirtualKeyboardEnabled(bool newVirtualKeyboardEnabled)
{
    if (newVirtualKeyboardEnabled == m_virtualKeyboardEnabled)
        return;
    auditSettingChange(kVirtualKeyboard, m_virtualKeyboardEnabled, newVirtualKeyboardEnabled);
    m_virtualKeyboardEnabled = newVirtualKeyboardEnabled;
    writeValue(kVirtualKeyboard, m_virtualKeyboardEnabled);
    emit virtualKeyboardEnabledChanged();
}

// Replaces the API token with 32 random bytes, written as 43 URL-safe characters without padding.
// The signal comes after the flush, so listeners hear of a token that has already been handed to
// the file.
void Settings::regenerateHttpApiToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // The system generator draws on the operating system's secure random source; a seeded
    // generator could make the token predictable.
    QRandomGenerator *generator = QRandomGenerator64::system();
    for (char &byte : bytes)
        byte = char(generator->generate() & 0xffu);
    m_httpApiToken = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));

    QString error;
    const QByteArray blob = protectLocalData(m_httpApiToken.toUtf8(), &error);
    // A token that cannot be sealed would be lost at the next start, so it is dropped: the member
    // is left empty, and nothing is written or announced.
    if (blob.isEmpty()) {
        m_httpApiToken.clear();
        return;
    }
    writeValue(kApiTokenProtected, blob.toBase64());
    flush();
    emit httpApiTokenChanged();
}

// Text that is not Base64 and a blob that opens to nothing both end as an empty token, and a new
// one is generated in its place. A token that opens is used as it is, without being rewritten.
void Settings::loadOrCreateHttpApiToken()
{
    const std::optional<QByteArray> blob = decodeBase64(m_file->value(kApiTokenProtected).toByteArray());
    m_httpApiToken = blob ? QString::fromUtf8(unprotectLocalData(*blob)) : QString();
    if (m_httpApiToken.isEmpty())
        regenerateHttpApiToken();
}

void Settings::setPrinterListCompactView(bool compact)
{
    if (compact == m_printerListCompactView)
        return;
    auditSettingChange(kCompactView, m_printerListCompactView, compact);
    m_printerListCompactView = compact;
    writeValue(kCompactView, m_printerListCompactView);
    // Written out at once, before the signal, unlike the other switches, which leave their value
    // queued.
    flush();
    emit printerListCompactViewChanged();
}

void Settings::setBackgroundStatusPollIntervalMs(int newIntervalMs)
{
    // Clamped before the comparison: with 5000 in effect, a request for 1000 becomes 5000 and
    // changes nothing.
    const int value = qBound(5000, newIntervalMs, 300000);
    if (value == m_backgroundStatusPollIntervalMs)
        return;
    auditSettingChange(kBackgroundPoll, m_backgroundStatusPollIntervalMs, value);
    m_backgroundStatusPollIntervalMs = value;
    writeValue(kBackgroundPoll, m_backgroundStatusPollIntervalMs);
    emit backgroundStatusPollIntervalMsChanged();
}

void Settings::setActiveStatusPollIntervalMs(int newIntervalMs)
{
    // Same floor as the background interval but a lower ceiling: 120000 is accepted there and
    // becomes 60000 here.
    const int value = qBound(5000, newIntervalMs, 60000);
    if (value == m_activeStatusPollIntervalMs)
        return;
    auditSettingChange(kActivePoll, m_activeStatusPollIntervalMs, value);
    m_activeStatusPollIntervalMs = value;
    writeValue(kActivePoll, m_activeStatusPollIntervalMs);
    emit activeStatusPollIntervalMsChanged();
}

void Settings::setMonetarMaxExclusive(int newLimit)
{
    // The limit is exclusive and at least 1, so 0 or a negative number becomes 1. The upper bound
    // still fits an int.
    const int value = qBound(1, newLimit, 1000000000);
    if (value == m_monetarMaxExclusive)
        return;
    auditSettingChange(kMonetarMax, m_monetarMaxExclusive, value);
    m_monetarMaxExclusive = value;
    writeValue(kMonetarMax, m_monetarMaxExclusive);
    emit monetarMaxExclusiveChanged();
}

// Sets the value directly and returns whether QSettings reports no error after the flush, so the
// caller can tell a saved list from a lost one. No audit row or signal comes from here.
bool Settings::setPrinters(const QJsonDocument &doc)
{
    if (!m_file)
        return false;
    m_file->setValue(kPrinters, QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
    flush();
    return m_file->status() == QSettings::NoError;
}

// Text that does not parse gives a null document, as does empty text; printersText lets a caller
// see which of the two it was.
QJsonDocument Settings::getPrinters() const
{
    return QJsonDocument::fromJson(printersText().toUtf8());
}

QString Settings::printersText() const
{
    return m_file ? HandWrittenPrinterList::readText(*m_file) : QString();
}

QString Settings::printersBackupText() const
{
    return m_file ? m_file->value(kPrintersBackup).toString() : QString();
}

// Empty when no copy was needed and also when making one failed.
QString Settings::unreadableFileCopy() const
{
    return m_unreadableFileCopy;
}

// Takes the text as it is, without parsing it, so a list that is not valid JSON can be kept too.
// The result has the same meaning as that of setPrinters.
bool Settings::setPrintersBackup(const QString &text)
{
    if (!m_file)
        return false;
    m_file->setValue(kPrintersBackup, text);
    flush();
    return m_file->status() == QSettings::NoError;
}

QByteArray Settings::protectLocalData(const QByteArray &plain, QString *error) const
{
    return LocalDataProtection::protect(plain, error);
}

QByteArray Settings::unprotectLocalData(const QByteArray &blob, QString *error) const
{
    return LocalDataProtection::unprotect(blob, error);
}

// Works on the addresses it is given, so its result depends on nothing but its arguments. From one
// IPv6, one loopback, one link-local and one ordinary IPv4 address it makes a single line, for the
// last.
QString Settings::lanEndpointsFor(const QList<QHostAddress> &addresses, int port)
{
    QStringList urls;
    for (const QHostAddress &address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback())
            continue;
        const QString text = address.toString();
        // Link-local addresses are self-assigned when no address was obtained from the network,
        // and they are not routed beyond the local link.
        if (text.startsWith(QLatin1String("169.254.")))
            continue;
        urls << QStringLiteral("http://%1:%2").arg(text).arg(port);
    }
    urls.removeDuplicates();
    // Sorting keeps the text the same when the system lists its adapters in another order. The
    // order is that of text, so a host ending in 10 comes before one ending in 9.
    urls.sort(Qt::CaseInsensitive);
    return urls.join(QLatin1Char('\n'));
}

// Computed afresh on each call from the current interfaces and port, whether or not LAN access is
// enabled.
QString Settings::httpLanEndpoints() const
{
    return lanEndpointsFor(QNetworkInterface::allAddresses(), m_httpPort);
}

QVariantMap Settings::changelog() const
{
    QFile file(QStringLiteral(":/qml/changelog.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Could not open changelog resource: %s", qUtf8Printable(file.errorString()));
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON whose top level is an array passes the parser but cannot become a map, so it
    // gives an empty result like a parse error.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("Could not parse changelog resource: %s offset=%d", qUtf8Printable(error.errorString()), error.offset);
        return {};
    }
    return document.object().toVariantMap();
}

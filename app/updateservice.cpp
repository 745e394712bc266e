/*
 * Takes a program update from a remote manifest, or from a ZIP the user picks, to the start of a
 * separate updater process. A check parses the manifest and may start a download; a verified
 * package waits until no printer work is open, is hashed again on another thread, and is then
 * handed to the updater while the program closes. The outcome comes back through a result file
 * that the next start reads and reports once. The steps run on signals and timers and share one
 * state string, the current manifest and the path of the prepared package. Installations marked as
 * deb or rpm take none of these steps.
 */
#include "updateservice.h"

#include "apppaths.h"
#include "auditservice.h"
#include "printer.h"
#include "printerworker.h"
#include "usbmodel.h"
#include "printerlist.h"
#include "server.h"
#include "settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QVersionNumber>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

#include <limits>

namespace {

// Build constants: the update server's base address (the build setting TALLOMER_UPDATE_BASE_URL; empty
// builds a program without automatic updates) and the manifest address of the former support host.
#ifndef TALLOMER_UPDATE_BASE_URL
#define TALLOMER_UPDATE_BASE_URL ""
#endif
#ifndef TALLOMER_LEGACY_MANIFEST_URL
#define TALLOMER_LEGACY_MANIFEST_URL "https://support.tallomer.invalid/updates/tallomer/stable.json"
#endif

const QString kLegacyManifestUrl = QStringLiteral(TALLOMER_LEGACY_MANIFEST_URL);
// Earlier builds had this placeholder built in and saved addresses under it; none of them can answer.
const QString kFormerPlaceholderBaseUrl = QStringLiteral("https://updates.tallomer.invalid/updates");

const QString kKeyAutomaticCheck = QStringLiteral("Update/AutomaticCheck");
const QString kKeyAutomaticDownload = QStringLiteral("Update/AutomaticDownload");
const QString kKeyAutomaticInstall = QStringLiteral("Update/AutomaticInstall");
const QString kKeyInterval = QStringLiteral("Update/CheckIntervalHours");
const QString kKeyManifestUrl = QStringLiteral("Update/ManifestUrl");
const QString kKeyLastCheck = QStringLiteral("Update/LastCheck");
// Holds the SHA-256 of a result file that was reported but could not be removed, so that a later
// start recognises it.
const QString kKeyReportedResult = QStringLiteral("Update/ReportedResult");
// What is offered when the user picked a package: kept in Romanian and shown in the language in use.
const char kLocalPackage[] = QT_TRANSLATE_NOOP("UpdateService", "pachet local");

const QRegularExpression &twoPartVersion()
{
    static const QRegularExpression pattern(QStringLiteral("^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)$"));
    return pattern;
}

bool isTwoPartVersion(const QString &version)
{
    // The pattern accepts 3.6 and 0.10 but refuses 03.6, 3 and 3.6.1.
    if (!twoPartVersion().match(version).hasMatch())
        return false;
    qsizetype suffix = 0;
    // The pattern sets no upper limit on the digits and its end anchor tolerates a final newline.
    // Parsing must therefore also reach the end of the text, which fails for a part too large for
    // an int.
    const QVersionNumber number = QVersionNumber::fromString(version, &suffix);
    return !number.isNull() && suffix == version.size();
}

// One rule for the manifest address, the package address and redirect targets: HTTPS to a named
// host, or plain HTTP to this machine.
bool isSafeRemoteUrl(const QUrl &url)
{
    if (!url.isValid() || url.host(QUrl::FullyDecoded).isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme == QLatin1String("http")) {
        const QString host = url.host(QUrl::FullyDecoded);
        // Just these two spellings count as this machine; an IPv6 loopback address over plain HTTP
        // is refused.
        return host == QLatin1String("127.0.0.1") || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

// The result becomes part of the manifest path and of the expected target, so it has to match the
// server's spelling exactly. Without a readable ID line, Qt's own product name is used.
QString linuxDistribution()
{
    QFile file(QStringLiteral("/etc/os-release"));
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            // Matching from the start of the line keeps VERSION_ID= and ID_LIKE= out. A line
            // ID="debian" gives debian.
            if (line.startsWith("ID="))
                return QString::fromUtf8(line.mid(3)).remove(QLatin1Char('"')).toLower();
        }
    }
    return QSysInfo::productType().toLower();
}

// Reduces two spellings of the same processor family to one, since the name is compared as text.
// Other names pass through in lower case.
QString linuxArchitecture()
{
    const QString arch = QSysInfo::currentCpuArchitecture().toLower();
    if (arch == QLatin1String("amd64"))
        return QStringLiteral("x86_64");
    if (arch == QLatin1String("aarch64"))
        return QStringLiteral("arm64");
    return arch;
}

// Accepts notes as one string or as a list of strings. A value of another kind gives empty text,
// which selectedReleaseNotes treats as no notes in that language.
QString notesToText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().trimmed();
    if (!value.isArray())
        return QString();
    QStringList lines;
    const QJsonArray items = value.toArray();
    for (const QJsonValue &item : items) {
        const QString line = item.toString().trimmed();
        // A list item that is not a string reads as empty and is left out, so no bare bullet
        // appears.
        if (!line.isEmpty())
            lines << QStringLiteral("• ") + line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Tells whether a saved manifest address should give way to the one derived for this system.
// loadSettings replaces such an address; other saved addresses are kept as the user's own choice.
bool isForeignManifestUrl(const QString &url, const QString &baseUrl)
{
    // The slash at the end of the prefix keeps an address that merely begins with the same letters
    // from matching.
    if (baseUrl != kFormerPlaceholderBaseUrl && url.startsWith(kFormerPlaceholderBaseUrl + QLatin1Char('/')))
        return true;
    // Without a base address there are no platform addresses to compare with, so just the former
    // support host's manifest counts as foreign.
    if (baseUrl.isEmpty())
        return url == kLegacyManifestUrl;
    return url == baseUrl + QStringLiteral("/windows/stable.json")
           || url == baseUrl + QStringLiteral("/macos/stable.json")
           || url == baseUrl + QStringLiteral("/android/stable.json") || url == kLegacyManifestUrl;
}

// Name of a property set on the reply itself, because an aborted reply reports the same error
// whatever the reason for the abort was.
const char *const kRefusedRedirect = "tallomerRefusedRedirect";
// Serves both as the reply's read buffer and as the amount of new data after which writing to disk
// is started.
constexpr qint64 kPackagePieceBytes = 4 * 1024 * 1024;

// A manifest is a few hundred bytes; a reply past this is cut off instead of read into memory.
constexpr qint64 kMaxManifestBytes = 1048576;
const char *const kManifestTooLarge = "tallomerManifestTooLarge";

// Redirects are followed only to addresses that the safe-address rule accepts as well.
QNetworkRequest safeRequest(const QUrl &url, int transferTimeoutMs)
{
    QNetworkRequest request(url);
    // Under this policy a redirect stands still until redirectAllowed is emitted, so each request
    // made here also needs verifyRedirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    return request;
}

// Decides each redirect of a reply as it arrives. Call it right after the request is made, before
// the event loop can deliver the first redirect.
void verifyRedirects(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        const QUrl resolved = reply->url().resolved(target);
        // The general address rule would accept plain HTTP to this machine. A transfer that began
        // with HTTPS must not drop to it, so that step is tested separately.
        const bool downgrade = reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                               && resolved.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
        if (!downgrade && isSafeRemoteUrl(resolved)) {
            emit reply->redirectAllowed();
        } else {
            // The mark is set before the abort, because aborting leads to the finished handlers,
            // and those read it through replyErrorText.
            reply->setProperty(kRefusedRedirect, true);
            reply->abort();
        }
    });
}

} // namespace

// Describes the running program, so an application object must exist before it is called. The
// paths and the process id are later passed to the updater.
UpdateService::Installation UpdateService::Installation::current()
{
    Installation installation;
    installation.applicationDir = QCoreApplication::applicationDirPath();
    installation.applicationPath = QCoreApplication::applicationFilePath();
    installation.processId = QCoreApplication::applicationPid();
    installation.updateBaseUrl = QStringLiteral(TALLOMER_UPDATE_BASE_URL);
    return installation;
}

// The constructors differ in where timing, installation data and printer state come from. All of
// them end in construct(), which does the shared setup.
UpdateService::UpdateService(Printers *printers, Server *server, QObject *parent, bool)
    : QObject(parent)
    , printers(printers)
    , server(server)
    , m_installation(Installation::current())
    , checkTimer(this)
    , m_idleWaitTimer(this)
{
    construct();
}

UpdateService::UpdateService(Printers *printers, Server *server, const Timing &timing, const Installation &installation,
                             QObject *parent)
    : QObject(parent)
    , printers(printers)
    , server(server)
    , m_timing(timing)
    , m_installation(installation)
    , checkTimer(this)
    , m_idleWaitTimer(this)
{
    construct();
}

// With a host given, the questions about busy printers, the maintenance switch and the closing of
// the program go to the host instead of to the printer list and the server.
UpdateService::UpdateService(UpdateHost *host, const Timing &timing, const Installation &installation, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_timing(timing)
    , m_installation(installation)
    , checkTimer(this)
    , m_idleWaitTimer(this)
{
    construct();
}

UpdateService::~UpdateService()
{
    // Replies die with the network manager below; none of them may reach this object on the way.
    if (checkReply)
        checkReply->disconnect(this);
    if (downloadReply)
        downloadReply->disconnect(this);
    // A QSaveFile that is not committed leaves whatever was at the target path untouched, so an
    // interrupted download cannot pass for a complete package.
    if (packageFile)
        packageFile->cancelWriting();
    delete packageFile;
    packageFile = nullptr;
}

// The order matters: the settings come first because the manifest address decides whether updates
// are configured, and the last result is loaded before the closing branches, which look at the
// state it may have set.
void UpdateService::construct()
{
    m_state = QStringLiteral("idle");
    m_statusText = Text();
    m_downloadProgress = 0.0;
    m_checkIntervalHours = 24;
    m_manifest = Manifest();

    loadSettings();
    // The filter catches the language change event, on which the status text has to be read again.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);

    checkTimer.setObjectName(QStringLiteral("checkTimer"));
    checkTimer.setSingleShot(true);
    connect(&checkTimer, &QTimer::timeout, this, [this] { checkForUpdates(false); });

    m_idleWaitTimer.setObjectName(QStringLiteral("idleWaitTimer"));
    m_idleWaitTimer.setSingleShot(true);
    connect(&m_idleWaitTimer, &QTimer::timeout, this, &UpdateService::endIdleWait);
    connect(&m_downloadRateTimer, &QTimer::timeout, this, &UpdateService::checkDownloadRate);
    // The digest is calculated on another thread; the watcher's signal brings its result back to
    // this object's thread, where the members may be used.
    connect(&m_handOverCheck, &QFutureWatcher<HandOverCheck>::finished, this,
            [this] { handOverVerified(m_handOverCheck.result()); });

    if (Settings *settings = Settings::GetInstance())
        connect(settings, &Settings::appBusyChanged, this, &UpdateService::printingStateChanged);
    watchPrinters();

    removeUpdaterLeftovers();
    loadLastUpdateResult();

    // This comes after loading the last result on purpose: the result is still audited, but a
    // managed installation ends in the managed state whatever was reported.
    if (packageManagerManaged()) {
        resetAvailableUpdate();
        setState(QStringLiteral("managed"),
                 text(QT_TR_NOOP("Această instalare este administrată de managerul de pachete. Instalează o versiune "
                                 "nouă folosind pachetul .deb sau .rpm corespunzător; actualizarea din Tallomer este "
                                 "dezactivată.")));
    } else if (!updatesConfigured() && m_state == QLatin1String("idle")) {
        // Reached only while the state is still idle, so the notice does not cover the result of
        // the last update.
        reportNotConfigured();
    }
}

QString UpdateService::settingsFileName()
{
    return AppPaths::configFilePath();
}

QString UpdateService::packageDirectory()
{
    return AppPaths::updatePackageRoot();
}

// Builds the address from the base, the distribution and the architecture: on Debian with arm64
// the path after the base is debian/gui/arm64/stable.json. An empty base gives an empty address,
// which stands for updates not configured.
QString UpdateService::manifestUrlFor(const QString &baseUrl)
{
    if (baseUrl.trimmed().isEmpty())
        return QString();
    return QStringLiteral("%1/%2/gui/%3/stable.json").arg(baseUrl.trimmed(), linuxDistribution(), linuxArchitecture());
}

// A manifest address saved by the user is enough, even in a build without a base address.
bool UpdateService::updatesConfigured() const
{
    return !m_manifestUrl.isEmpty();
}

void UpdateService::reportNotConfigured()
{
    setState(QStringLiteral("idle"), text(QT_TR_NOOP("Actualizările automate nu sunt configurate.")));
}

// For example debian-gui-arm64. finishCheck requires the manifest to carry exactly this text, and
// the updater receives it too.
QString UpdateService::expectedUpdateTarget()
{
    return QStringLiteral("%1-gui-%2").arg(linuxDistribution(), linuxArchitecture());
}

// Replaces the switches, the interval, the manifest address and the time of the last check with
// what is on disk. It runs at construction and again from reloadAutomaticSettings.
void UpdateService::loadSettings()
{
    QSettings ini(settingsFileName(), QSettings::IniFormat);
    ini.sync();
    m_automaticCheck = Settings::readSwitch(ini, kKeyAutomaticCheck, true);
    m_automaticDownload = Settings::readSwitch(ini, kKeyAutomaticDownload, false);
    m_automaticInstall = Settings::readSwitch(ini, kKeyAutomaticInstall, false);
    // Text that is not a number reads as 0 and is then raised to the lower limit, so the timers
    // never get an interval of zero or less from a damaged file, as long as that limit is
    // positive.
    m_checkIntervalHours = qBound(MinCheckIntervalHours, ini.value(kKeyInterval, 24).toInt(), MaxCheckIntervalHours);
    QString url = ini.value(kKeyManifestUrl).toString().trimmed();
    // The base is trimmed here because manifestUrlFor trims it as well; otherwise a stray space
    // would keep saved platform addresses from being recognised.
    if (url.isEmpty() || isForeignManifestUrl(url, m_installation.updateBaseUrl.trimmed()))
        url = manifestUrlFor(m_installation.updateBaseUrl);
    m_manifestUrl = QUrl(url, QUrl::TolerantMode);
    const QDateTime last = ini.value(kKeyLastCheck).toDateTime();
    // Kept in UTC so that the elapsed time does not jump with the time zone. An invalid time means
    // that no check has succeeded yet.
    m_lastCheck = last.isValid() ? last.toUTC() : QDateTime();
    m_notifyWhenReady = false;
}

// The time of the last check is not written here; finishCheck stores it by itself when a manifest
// has been read.
void UpdateService::saveSettings() const
{
    QSettings ini(settingsFileName(), QSettings::IniFormat);
    ini.setValue(kKeyAutomaticCheck, m_automaticCheck);
    ini.setValue(kKeyAutomaticDownload, m_automaticDownload);
    ini.setValue(kKeyAutomaticInstall, m_automaticInstall);
    ini.setValue(kKeyInterval, m_checkIntervalHours);
    ini.setValue(kKeyManifestUrl, m_manifestUrl.toString());
    ini.sync();
}

QString UpdateService::currentVersion() const
{
    return QCoreApplication::applicationVersion();
}

QString UpdateService::releaseNotes() const
{
    return selectedReleaseNotes();
}

// English notes are chosen only when the interface is English and they exist. Otherwise Romanian
// comes first, with English as the last resort, so a manifest with notes in one language still
// shows them.
QString UpdateService::selectedReleaseNotes() const
{
    Settings *settings = Settings::GetInstance();
    if (settings && settings->lng() == QLatin1String("en") && !m_manifest.notesEn.isEmpty())
        return m_manifest.notesEn;
    if (!m_manifest.notesRo.isEmpty())
        return m_manifest.notesRo;
    return m_manifest.notesEn;
}

// The state string alone is not enough: while the package is hashed before the hand-over, the
// state still says ready or waiting, so the running check is asked separately.
bool UpdateService::busy() const
{
    return checkReply || downloadReply || m_state == QLatin1String("installing") || m_waitingForIdle
           || m_handOverCheck.isRunning();
}

QString UpdateService::availableVersion() const
{
    // The stored text doubles as the marker for a package the user picked. It is compared in its
    // Romanian form and translated only for display.
    return m_availableVersion == QLatin1String(kLocalPackage) ? tr(kLocalPackage) : m_availableVersion;
}

bool UpdateService::updateAvailable() const
{
    return !packageManagerManaged() && !m_availableVersion.isEmpty();
}

// Says that a file is present at the prepared path, not that its contents are right. The path is
// already set when a download begins, and the digest is tested again before the updater starts.
bool UpdateService::readyToInstall() const
{
    return !packageManagerManaged() && !m_preparedPackagePath.isEmpty() && QFileInfo::exists(m_preparedPackagePath);
}

// Reads the marker file at each call, so nothing is cached. A missing or unreadable marker, or
// content other than deb or rpm, means that the program updates itself.
bool UpdateService::packageManagerManaged() const
{
    QFile marker(QDir(m_installation.applicationDir).filePath(QStringLiteral("Tallomer.install-method")));
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = marker.readAll().trimmed();
    return content == "deb" || content == "rpm";
}

// The effective value: a managed installation shows the switch as off while the stored choice
// stays as it was. The download and install switches work the same way.
bool UpdateService::automaticCheckEnabled() const
{
    return !packageManagerManaged() && m_automaticCheck;
}

bool UpdateService::automaticDownloadEnabled() const
{
    return !packageManagerManaged() && m_automaticDownload;
}

bool UpdateService::automaticInstallEnabled() const
{
    return !packageManagerManaged() && m_automaticInstall;
}

QString UpdateService::lastCheckText() const
{
    if (!m_lastCheck.isValid())
        return tr("Niciodată");
    return QLocale().toString(m_lastCheck.toLocalTime(), QLocale::ShortFormat);
}

// State and text change together before the signal, so a listener never reads the new state with
// the old text. The states in use are idle, checking, available, downloading, ready, waiting,
// installing, success, error and managed.
void UpdateService::setState(const QString &state, const Text &message)
{
    m_state = state;
    m_statusText = message;
    emit updateStateChanged();
}

// Returns a function that translates at the moment it is called, so a stored message follows a
// later language change. Only the pointer to the source is kept, so pass a string literal.
UpdateService::Text UpdateService::text(const char *source, const QList<Text> &details)
{
    return [source, details] {
        QString made = tr(source);
        // Details are filled in one after the other. With more than one, a placeholder inside an
        // earlier detail would be replaced by a later one.
        for (const Text &detail : details)
            made = made.arg(detail());
        return made;
    };
}

// For texts that have no translation here, such as system error messages, numbers and versions.
UpdateService::Text UpdateService::plain(const QString &value)
{
    return [value] { return value; };
}

// The texts of the state are read again in the language a switch installed.
bool UpdateService::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too. Without the
    // comparison, the signal would repeat for each object that receives the language change.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit updateStateChanged();
    return QObject::eventFilter(watched, event);
}

// Forgets the offer and the prepared package, but deletes no file. The data of an installation
// that is already waiting lives in m_handOver and is not touched.
void UpdateService::resetAvailableUpdate()
{
    m_manifest = Manifest();
    m_availableVersion.clear();
    m_preparedPackagePath.clear();
    m_preparedPackageType.clear();
    m_localPackageSha256.clear();
    m_downloadProgress = 0.0;
    emit downloadProgressChanged();
}

// Continues the interval across restarts: with 24 hours set and the last check 20 hours ago, the
// timer is set to 4 hours, or 14,400,000 ms.
void UpdateService::startAutomaticChecks()
{
    if (packageManagerManaged() || !m_automaticCheck || !updatesConfigured())
        return;
    const qint64 intervalSeconds = qint64(m_checkIntervalHours) * 3600;
    if (!m_lastCheck.isValid()) {
        checkTimer.start(m_timing.firstCheckDelayMs);
        return;
    }
    const qint64 elapsed = m_lastCheck.secsTo(QDateTime::currentDateTimeUtc());
    // A negative value means the clock was set back since the last check. Waiting for it to catch
    // up could take arbitrarily long, so the check is made soon.
    if (elapsed < 0 || elapsed >= intervalSeconds) {
        checkTimer.start(m_timing.firstCheckDelayMs);
        return;
    }
    const qint64 rest = (intervalSeconds - elapsed) * 1000;
    // The timer takes an int of milliseconds, which ends at about 24.8 days. A longer rest is cut
    // to that, and the check then simply comes earlier.
    checkTimer.start(int(qMin<qint64>(rest, std::numeric_limits<int>::max())));
}

// Counts a full interval from now and replaces a pending timer. A failed check also waits this
// long, but since the time of the last check stays unchanged, a restart may check sooner.
void UpdateService::scheduleNextCheck()
{
    if (packageManagerManaged() || !m_automaticCheck || !updatesConfigured())
        return;
    const qint64 interval = qint64(m_checkIntervalHours) * 3600 * 1000;
    checkTimer.start(int(qMin<qint64>(interval, std::numeric_limits<int>::max())));
}

void UpdateService::checkForUpdates()
{
    checkForUpdates(true);
}

// Starts the request and returns at once; finishCheck handles the answer. The manual flag changes
// one thing: a network failure is audited only when the user asked for the check.
void UpdateService::checkForUpdates(bool manual)
{
    if (packageManagerManaged()) {
        setState(QStringLiteral("managed"),
                 text(QT_TR_NOOP("Actualizează Tallomer printr-un pachet .deb nou (de exemplu: sudo apt install "
                                 "./tallomer-gui_versiune_arm64.deb).")));
        return;
    }
    // One transfer at a time: the manifest must not be replaced while a download is still being
    // compared with it.
    if (checkReply || downloadReply)
        return;
    // A build without an update server asks nobody, and that is no error.
    if (!updatesConfigured()) {
        reportNotConfigured();
        return;
    }
    if (!isSafeRemoteUrl(m_manifestUrl)) {
        setState(QStringLiteral("error"), text(QT_TR_NOOP("Adresa manifestului de actualizare nu este configurată corect.")));
        return;
    }
    manualCheck = manual;
    QNetworkRequest request = safeRequest(m_manifestUrl, m_timing.transferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tallomer/%1").arg(currentVersion()));
    QNetworkReply *reply = networkManager.get(request);
    verifyRedirects(reply);
    // Signals of the reply are delivered by the event loop, after this method has returned, so
    // connecting them step by step below loses none.
    checkReply = reply;
    // Each arrival is looked at, so the reply never holds much more than the limit.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        // The announced length is tested as well, so a reply that declares too much is dropped at
        // its first piece. A reply without a length is caught by what has piled up.
        if (reply->bytesAvailable() > kMaxManifestBytes
            || reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxManifestBytes) {
            // Set before the abort so that finishCheck can tell this case from a time-out.
            reply->setProperty(kManifestTooLarge, true);
            reply->abort();
        }
    });
    setState(QStringLiteral("checking"), text(QT_TR_NOOP("Se verifică actualizările…")));
    connect(reply, &QNetworkReply::finished, this, &UpdateService::finishCheck);
}

UpdateService::Text UpdateService::replyErrorText(QNetworkReply *reply) const
{
    // A refused redirect also ends as a cancelled operation, so this test has to come before the
    // one for time-outs.
    if (reply->property(kRefusedRedirect).toBool())
        return text(QT_TR_NOOP("serverul a redirecționat cererea către o adresă nesigură"));
    // A transfer that made no progress within the limit ends as cancelled: say what happened instead.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        return text(QT_TR_NOOP("serverul nu a răspuns în timp util"));
    return plain(reply->errorString());
}

void UpdateService::finishCheck()
{
    QNetworkReply *reply = checkReply;
    // Cleared before anything else, so that listeners to the state change no longer see a check in
    // progress and a new one can be started.
    checkReply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();

    // Tested ahead of the network error, because the abort that enforces the limit leaves an error
    // on the reply too.
    if (reply->property(kManifestTooLarge).toBool()) {
        const Text reason = text(QT_TR_NOOP("Manifestul de actualizare depășește limita de %1 bytes."),
                                 {plain(QString::number(kMaxManifestBytes))});
        setState(QStringLiteral("error"), reason);
        audit(QStringLiteral("update.manifest.invalid"), QStringLiteral("error"), reason());
        scheduleNextCheck();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        const Text message = text(QT_TR_NOOP("Verificarea actualizărilor a eșuat: %1"), {replyErrorText(reply)});
        setState(QStringLiteral("error"), message);
        // An automatic check on a machine that is offline would otherwise add an audit entry at
        // each interval.
        if (manualCheck)
            audit(QStringLiteral("update.check.failed"), QStringLiteral("error"), message());
        scheduleNextCheck();
        return;
    }

    // Parsed into a local copy, so a broken answer leaves the earlier offer as it was.
    Manifest parsed;
    Text reason;
    if (!parseManifest(reply->readAll(), m_manifestUrl, &parsed, &reason)) {
        setState(QStringLiteral("error"), reason);
        audit(QStringLiteral("update.manifest.invalid"), QStringLiteral("error"), reason());
        scheduleNextCheck();
        return;
    }

    // From here on the check counts as made, even if the manifest turns out to be meant for
    // another system. The time is saved at once, so a restart keeps the rhythm.
    m_lastCheck = QDateTime::currentDateTimeUtc();
    {
        QSettings ini(settingsFileName(), QSettings::IniFormat);
        ini.setValue(kKeyLastCheck, m_lastCheck);
        ini.sync();
    }
    m_manifest = parsed;

    // parseManifest accepts the package types of other platforms as well. What this installation
    // can use is narrowed down here: a ZIP of files whose target matches exactly.
    const QString target = expectedUpdateTarget();
    if (m_manifest.packageType != QLatin1String("files")
        || !m_manifest.downloadUrl.path(QUrl::FullyDecoded).endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)
        || m_manifest.target != target) {
        const Text message = text(QT_TR_NOOP("Manifestul Linux trebuie să indice un ZIP pentru %1."), {plain(target)});
        setState(QStringLiteral("error"), message);
        audit(QStringLiteral("update.manifest.invalid"), QStringLiteral("error"), message());
        scheduleNextCheck();
        return;
    }

    // Parts are compared as numbers, so 3.10 is newer than 3.9. Normalising drops trailing zeros,
    // so an installed 3.6.0 equals an offered 3.6 and does not bring up an update.
    const QVersionNumber current = QVersionNumber::fromString(currentVersion()).normalized();
    const QVersionNumber offered = QVersionNumber::fromString(m_manifest.version).normalized();
    if (QVersionNumber::compare(offered, current) > 0) {
        m_availableVersion = m_manifest.version;
        const Text message = text(m_manifest.mandatory ? QT_TR_NOOP("Actualizarea obligatorie %1 este disponibilă.")
                                                       : QT_TR_NOOP("Versiunea %1 este disponibilă."),
                                  {plain(m_availableVersion)});
        setState(QStringLiteral("available"), message);
        emit updateAvailableNotification(m_availableVersion, releaseNotes());
        audit(QStringLiteral("update.available"), QStringLiteral("success"), message(),
              QJsonObject{{QStringLiteral("version"), m_manifest.version},
                          {QStringLiteral("packageType"), m_manifest.packageType},
                          {QStringLiteral("mandatory"), m_manifest.mandatory}});
        // When the download follows directly, the next check is left to finishDownload.
        if (automaticDownloadEnabled())
            downloadUpdate();
        else
            scheduleNextCheck();
        return;
    }

    // An equal or older version also withdraws an offer made by an earlier check.
    resetAvailableUpdate();
    setState(QStringLiteral("idle"), text(QT_TR_NOOP("Ai instalată cea mai recentă versiune.")));
    scheduleNextCheck();
}

// The variant for callers who want the reason as finished text. It is translated once, in the
// language in use now.
bool UpdateService::parseManifest(const QByteArray &data, const QUrl &manifestUrl, Manifest *out, QString *error)
{
    Text reason;
    const bool parsed = parseManifest(data, manifestUrl, out, &reason);
    // The reason stays empty when the call fails for lack of an output object, and calling an
    // empty function would throw.
    if (!parsed && error && reason)
        *error = reason();
    return parsed;
}

// Checks the fields in turn and stops at the first fault. The output is written only at the end,
// so after a failure the caller's object is unchanged.
bool UpdateService::parseManifest(const QByteArray &data, const QUrl &manifestUrl, Manifest *out, Text *error)
{
    if (!out)
        return false;
    auto fail = [error](const char *reason) {
        if (error)
            *error = text(reason);
        return false;
    };

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QT_TR_NOOP("Manifestul de actualizare nu este JSON valid."));
    const QJsonObject root = document.object();

    const QJsonValue product = root.value(QStringLiteral("product"));
    if (!product.isString() || product.toString() != QLatin1String("Tallomer"))
        return fail(QT_TR_NOOP("Pachetul nu este destinat aplicației Tallomer."));

    Manifest manifest;
    // The version has to be a JSON string. As a number, 3.10 would arrive as 3.1 and name another
    // version.
    const QJsonValue version = root.value(QStringLiteral("version"));
    manifest.version = version.isString() ? version.toString().trimmed() : QString();
    if (!version.isString() || !isTwoPartVersion(manifest.version))
        return fail(QT_TR_NOOP("Versiunea din manifest trebuie să aibă formatul major.minor, de exemplu 3.6."));

    const QJsonValue packageType = root.value(QStringLiteral("packageType"));
    // A missing type means files, while an unknown one is refused below. The requiresInstaller
    // switch overrides whatever type was named.
    manifest.packageType = packageType.isString() ? packageType.toString().toLower() : QStringLiteral("files");
    if (root.value(QStringLiteral("requiresInstaller")).toBool(false))
        manifest.packageType = QStringLiteral("installer");
    if (manifest.packageType != QLatin1String("files") && manifest.packageType != QLatin1String("installer")
        && manifest.packageType != QLatin1String("apk"))
        return fail(QT_TR_NOOP("Tipul pachetului de actualizare nu este acceptat."));

    const QJsonValue downloadUrl = root.value(QStringLiteral("downloadUrl"));
    // A relative address is resolved against the manifest's own, so a bare file name means a
    // package beside the manifest. The result must pass the same address rule as the manifest.
    if (downloadUrl.isString())
        manifest.downloadUrl = manifestUrl.resolved(QUrl(downloadUrl.toString(), QUrl::TolerantMode));
    else
        manifest.downloadUrl = manifestUrl;
    if (!isSafeRemoteUrl(manifest.downloadUrl))
        return fail(QT_TR_NOOP("Adresa pachetului de actualizare trebuie să folosească HTTPS."));

    const QJsonValue sha = root.value(QStringLiteral("sha256"));
    manifest.sha256 = sha.isString() ? sha.toString().trimmed().toLatin1().toLower() : QByteArray();
    // The digest is brought to lower case first, so that it can later be compared directly with
    // the hexadecimal text the hash functions return.
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex64.match(QString::fromLatin1(manifest.sha256)).hasMatch())
        return fail(QT_TR_NOOP("Manifestul nu conține un SHA-256 valid."));

    manifest.target = root.value(QStringLiteral("target")).toString().trimmed();
    const QJsonValue size = root.value(QStringLiteral("size"));
    // A fraction such as 1048576.5 becomes -1 here and no longer equals the original number, so it
    // is refused below. A size written as a string is refused too.
    manifest.size = size.isDouble() ? size.toInteger(-1) : -1;
    if (!size.isDouble() || size.toDouble() != double(manifest.size) || manifest.size < 1 || manifest.size > MaxPackageSize)
        return fail(QT_TR_NOOP("Dimensiunea pachetului din manifest este invalidă."));

    manifest.mandatory = root.value(QStringLiteral("mandatory")).toBool(false);
    const QJsonObject notes = root.value(QStringLiteral("releaseNotes")).toObject();
    manifest.notesRo = notesToText(notes.value(QStringLiteral("ro")));
    manifest.notesEn = notesToText(notes.value(QStringLiteral("en")));
    *out = manifest;
    return true;
}

// Starts the transfer for the current manifest and does nothing without one or while another
// download runs. The data then arrives in writePackageData, and finishDownload decides the
// outcome.
void UpdateService::downloadUpdate()
{
    if (packageManagerManaged())
        return;
    if (downloadReply || m_manifest.version.isEmpty())
        return;
    // The version becomes part of a file name: only a plain major.minor may reach the path.
    if (!isTwoPartVersion(m_manifest.version))
        return;
    const QString folder = packageDirectory();
    if (!QDir().mkpath(folder)) {
        setState(QStringLiteral("error"), text(QT_TR_NOOP("Directorul pentru actualizări nu poate fi creat.")));
        return;
    }
    // finishCheck lets only the files type through, so a manifest accepted there leads to the ZIP
    // name.
    QString fileName;
    if (m_manifest.packageType == QLatin1String("installer"))
        fileName = QStringLiteral("Tallomer-%1%2").arg(m_manifest.version, QStringLiteral(".exe"));
    else if (m_manifest.packageType == QLatin1String("apk"))
        fileName = QStringLiteral("Tallomer.apk");
    else
        fileName = QStringLiteral("Tallomer-%1%2").arg(m_manifest.version, QStringLiteral(".zip"));
    m_preparedPackagePath = QDir(folder).filePath(fileName);
    // An empty local digest makes beginInstallationWhenIdle take version, digest and size from the
    // manifest rather than from a package picked earlier.
    m_localPackageSha256.clear();

    delete packageFile;
    // Data goes to a temporary file, and commit moves it to the prepared path. Until then, a
    // package already at that path stays whole.
    packageFile = new QSaveFile(m_preparedPackagePath);
    if (!packageFile->open(QIODevice::WriteOnly)) {
        const Text message = text(QT_TR_NOOP("Pachetul nu poate fi salvat: %1"), {plain(packageFile->errorString())});
        delete packageFile;
        packageFile = nullptr;
        setState(QStringLiteral("error"), message);
        return;
    }
    // Counters, hash and flag belong to a single transfer. A leftover value would spoil the digest
    // or cut off the new download.
    m_downloadOversize = false;
    m_packageHash.reset();
    m_downloadedBytes = 0;
    m_syncedBytes = 0;
    // The clock starts before the request, so the time for connecting and for redirects counts in
    // the average rate.
    m_downloadClock.start();
    // Looks four times per grace period, but no more often than every 50 ms: a grace of 20,000 ms
    // gives 5,000 ms, one of 100 ms gives 50.
    m_downloadRateTimer.start(qMax(50, m_timing.downloadRateGraceMs / 4));
    m_downloadProgress = 0.0;
    emit downloadProgressChanged();

    QNetworkReply *reply = networkManager.get(safeRequest(m_manifest.downloadUrl, m_timing.transferTimeoutMs));
    // Taken in pieces: each piece is written and hashed at once, without holding the program's
    // thread for long.
    reply->setReadBufferSize(kPackagePieceBytes);
    verifyRedirects(reply);
    downloadReply = reply;
    setState(QStringLiteral("downloading"), text(QT_TR_NOOP("Se descarcă versiunea %1…"), {plain(m_manifest.version)}));
    connect(reply, &QNetworkReply::readyRead, this, &UpdateService::writePackageData);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // Without an announced length the total reported at the end is only what arrived: not progress.
        const bool known = total > 0 && reply->header(QNetworkRequest::ContentLengthHeader).isValid();
        m_downloadProgress = known ? double(received) / double(total) : 0.0;
        emit downloadProgressChanged();
    });
    connect(reply, &QNetworkReply::finished, this, &UpdateService::finishDownload);
}

// Runs for each arrival and once more from finishDownload. Writing, hashing and counting stay
// together here, so the digest always covers the same bytes that were handed to the file.
void UpdateService::writePackageData()
{
    if (!downloadReply || !packageFile || m_downloadOversize)
        return;
    // Hashed as it is written, so that the end of a large download takes no second pass over the file.
    const QByteArray bytes = downloadReply->readAll();
    // The return value is not needed: QSaveFile remembers a failed write, and commit then reports
    // failure.
    packageFile->write(bytes);
    m_packageHash.addData(bytes);
    m_downloadedBytes += bytes.size();
#ifdef Q_OS_LINUX
    // The written pieces start on their way to the disk now, so that the commit does not wait for
    // the whole package at once.
    if (m_downloadedBytes - m_syncedBytes >= kPackagePieceBytes && packageFile->flush()) {
        ::sync_file_range(packageFile->handle(), m_syncedBytes, m_downloadedBytes - m_syncedBytes, SYNC_FILE_RANGE_WRITE);
        // The next range begins where this one ended. If the flush fails, the mark stays and the
        // range is included in the next attempt; a tail below 4 MiB is left to the commit.
        m_syncedBytes = m_downloadedBytes;
    }
#endif
    // A server that sends more than the manifest announced is cut off instead of filling the disk.
    if (m_manifest.size > 0 && m_downloadedBytes > m_manifest.size) {
        // Set before the abort, since finishDownload reads it and further calls of this method
        // stop at it. With 1,000 bytes announced, the 1,001st triggers this, while exactly 1,000
        // passes.
        m_downloadOversize = true;
        downloadReply->abort();
    }
}

// Stops a transfer that is alive but far too slow. The request's own time-out does not catch it,
// because each small arrival starts that time again.
void UpdateService::checkDownloadRate()
{
    if (!downloadReply || m_downloadClock.elapsed() < m_timing.downloadRateGraceMs)
        return;
    // Compares the average since the start, multiplied out to avoid a division: at a minimum of
    // 10,000 bytes per second, 30,000 ms require at least 300,000 bytes.
    if (m_downloadedBytes * 1000 >= m_timing.minimumDownloadBytesPerSecond * m_downloadClock.elapsed())
        return;
    // Ends as a transfer without progress does, with the same time-out text.
    downloadReply->abort();
}

// Ends each download, whether complete, failed or aborted. Nothing is announced as ready before
// the length and the digest have both been compared with the manifest.
void UpdateService::finishDownload()
{
    QNetworkReply *reply = downloadReply;
    if (!reply || !packageFile) {
        downloadReply = nullptr;
        return;
    }
    // Takes what arrived after the last readyRead. It must happen while downloadReply is still
    // set, because writePackageData returns without it; an aborted reply is closed and has nothing
    // to give.
    if (reply->isOpen())
        writePackageData();
    downloadReply = nullptr;
    m_downloadRateTimer.stop();
    reply->deleteLater();

    // Asked before the network error, since the abort for excess data would otherwise be reported
    // as a time-out.
    if (m_downloadOversize) {
        packageFile->cancelWriting();
        delete packageFile;
        packageFile = nullptr;
        const Text message = text(QT_TR_NOOP("Dimensiunea pachetului descărcat nu corespunde manifestului."));
        setState(QStringLiteral("error"), message);
        audit(QStringLiteral("update.validation.failed"), QStringLiteral("error"), message());
        return;
    }

    if (reply->error() != QNetworkReply::NoError) {
        const Text message = text(QT_TR_NOOP("Descărcarea actualizării a eșuat: %1"), {replyErrorText(reply)});
        packageFile->cancelWriting();
        delete packageFile;
        packageFile = nullptr;
        setState(QStringLiteral("error"), message);
        audit(QStringLiteral("update.download.failed"), QStringLiteral("error"), message());
        return;
    }

    // The package appears at its final path only now, so the size test and the removals below work
    // on that path.
    const bool committed = packageFile->commit();
    delete packageFile;
    packageFile = nullptr;
    if (!committed) {
        const Text message = text(QT_TR_NOOP("Pachetul descărcat nu a putut fi finalizat."));
        setState(QStringLiteral("error"), message);
        audit(QStringLiteral("update.download.failed"), QStringLiteral("error"), message());
        return;
    }

    // Excess data was cut off during the transfer, so this mainly finds a package that is too
    // short. The size is asked of the file rather than taken from the counter.
    if (m_manifest.size > 0 && QFileInfo(m_preparedPackagePath).size() != m_manifest.size) {
        QFile::remove(m_preparedPackagePath);
        const Text message = text(QT_TR_NOOP("Dimensiunea pachetului descărcat nu corespunde manifestului."));
        setState(QStringLiteral("error"), message);
        audit(QStringLiteral("update.validation.failed"), QStringLiteral("error"), message());
        return;
    }

    const QByteArray digest = m_packageHash.result().toHex();
    // The digest was built up while writing, so the file is not read again here. It is read once
    // more before the updater starts.
    if (!m_manifest.sha256.isEmpty() && digest == m_manifest.sha256) {
        m_downloadProgress = 1.0;
        emit downloadProgressChanged();
        const Text message = text(QT_TR_NOOP("Versiunea %1 este pregătită pentru instalare."), {plain(m_manifest.version)});
        setState(QStringLiteral("ready"), message);
        audit(QStringLiteral("update.download.completed"), QStringLiteral("success"), message(),
              QJsonObject{{QStringLiteral("version"), m_manifest.version},
                          {QStringLiteral("sha256"), QString::fromLatin1(digest)}});
        // With automatic installation the program is about to close, so no further check is
        // scheduled on that path.
        if (automaticInstallEnabled())
            installUpdate();
        else
            scheduleNextCheck();
        return;
    }

    // Removed so that readyToInstall cannot find the rejected file.
    QFile::remove(m_preparedPackagePath);
    const Text message = text(QT_TR_NOOP("SHA-256 al pachetului nu corespunde manifestului."));
    setState(QStringLiteral("error"), message);
    audit(QStringLiteral("update.validation.failed"), QStringLiteral("error"), message());
}

// Reads the file through the hash in pieces and returns lower-case hexadecimal text. An empty
// result means failure, with the reason in error. It uses no members, so it can also run on the
// thread that checks the hand-over.
QByteArray UpdateService::fileSha256(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = tr("Fișierul descărcat nu poate fi citit: %1").arg(file.errorString());
        return QByteArray();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        if (error)
            *error = tr("Nu s-a putut calcula SHA-256 pentru pachet.");
        return QByteArray();
    }
    return hash.result().toHex();
}

void UpdateService::installLocalPackage(QUrl fileUrl)
{
    if (packageManagerManaged()) {
        setState(QStringLiteral("managed"),
                 text(QT_TR_NOOP("Această instalare se actualizează printr-un pachet .deb, nu printr-un ZIP local.")));
        return;
    }
    // An address that does not name a local file gives an empty path here, which the next test
    // refuses.
    const QFileInfo info(fileUrl.toLocalFile());
    if (fileUrl.toLocalFile().isEmpty() || !info.exists() || !info.isFile()) {
        setState(QStringLiteral("error"), text(QT_TR_NOOP("Pachetul local selectat nu există.")));
        return;
    }
    if (info.suffix().toLower() != QLatin1String("zip")) {
        setState(QStringLiteral("error"), text(QT_TR_NOOP("Selectează o arhivă ZIP pentru Linux.")));
        return;
    }
    // The digest taken now is checked again before the updater starts, so a file swapped in the
    // meantime is not installed.
    QString reason;
    const QByteArray digest = fileSha256(info.absoluteFilePath(), &reason);
    if (digest.isEmpty()) {
        setState(QStringLiteral("error"), plain(reason));
        return;
    }
    // Must come before the assignments below, because it clears the same fields. It also drops the
    // manifest, so nothing from a server offer mixes with the local package.
    resetAvailableUpdate();
    m_availableVersion = QString::fromUtf8(kLocalPackage);
    m_preparedPackagePath = info.absoluteFilePath();
    // A picked package has no manifest to name its type, so it is set here.
    m_preparedPackageType = QStringLiteral("files");
    m_localPackageSha256 = digest;
    setState(QStringLiteral("ready"), text(QT_TR_NOOP("Pachetul local este pregătit pentru instalare.")));
}

// Entry point for the user and for automatic installation. It does no work itself beyond refusing
// calls that come too early or twice.
void UpdateService::installUpdate()
{
    if (packageManagerManaged()) {
        setState(QStringLiteral("managed"), text(QT_TR_NOOP("Această instalare se actualizează printr-un pachet .deb.")));
        return;
    }
    // A second request is ignored without a message: the first one is waiting, being verified or
    // already handed over.
    if (m_waitingForIdle || m_state == QLatin1String("installing") || m_handOverCheck.isRunning())
        return;
    if (!readyToInstall()) {
        setState(QStringLiteral("error"), text(QT_TR_NOOP("Nu există un pachet pregătit pentru instalare.")));
        return;
    }
    beginInstallationWhenIdle();
}

// Two sources count: the busy flag of the settings and the open work of the printers. Either one
// holds the installation back.
bool UpdateService::applicationBusy() const
{
    Settings *settings = Settings::GetInstance();
    if (settings && settings->appBusy())
        return true;
    return m_host ? m_host->printersBusy() : printersBusy();
}

// The close that follows the hand-over waits by the same rule, so the updater is started only when
// that close can end the program at once.
bool UpdateService::printersBusy() const
{
    return printers && printers->holdsWorkThatMustFinish();
}

// Every printer's end of work is a reason to look again; queued, so that the printer list has counted
// it first. The list of printers is followed as printers are added and removed.
void UpdateService::watchPrinters()
{
    // The old connections go first, because this method runs again whenever the printer list
    // changes. Otherwise each run would add another call per finished job.
    for (const QMetaObject::Connection &connection : std::as_const(m_printerConnections))
        disconnect(connection);
    m_printerConnections.clear();
    if (m_host || !printers)
        return;
    // This connection is what calls the method again. It is removed and made anew each time along
    // with the others.
    m_printerConnections << connect(printers, &Printers::canAddNewPrinterChanged, this, &UpdateService::watchPrinters,
                                    Qt::QueuedConnection);
    m_printerConnections << connect(printers, &Printers::allPrintersDonePrinting, this,
                                    &UpdateService::printingStateChanged, Qt::QueuedConnection);
    for (Printer *printer : std::as_const(printers->printers)) {
        if (printer)
            m_printerConnections << connect(printer, &Printer::finishedPrinting, this,
                                            &UpdateService::printingStateChanged, Qt::QueuedConnection);
    }
}

// Whoever switches maintenance on must switch it off on each path that gives up: the time limit,
// the cancellation and the two fail helpers all do. After a successful start it stays on until the
// program ends.
void UpdateService::setMaintenance(bool enabled, const QString &message)
{
    if (m_host)
        m_host->setMaintenanceMode(enabled, message);
    else if (server)
        server->setMaintenanceMode(enabled, message);
}

void UpdateService::closeApplication()
{
    if (m_host) {
        m_host->closeApplication();
        return;
    }
    // With a printer list, the close goes through it, so that open printer work is finished first.
    // Quitting directly is left for the case without one.
    if (printers) {
        printers->setAppAboutToClose(true);
        return;
    }
    QCoreApplication::quit();
}

void UpdateService::beginInstallationWhenIdle()
{
    // What is handed over is fixed now: a check that runs while the installation waits may change the
    // offer, but not the package that is installed.
    m_handOver.package = m_preparedPackagePath;
    // A picked package brought its own type; after a download the field is normally empty and the
    // manifest's type counts.
    m_handOver.packageType = m_preparedPackageType.isEmpty() ? m_manifest.packageType : m_preparedPackageType;
    m_handOver.version = m_localPackageSha256.isEmpty() ? m_manifest.version : QString();
    m_handOver.sha256 = m_localPackageSha256.isEmpty() ? m_manifest.sha256 : m_localPackageSha256;
    // The size is unknown for a picked package, and -1 switches the size comparison off. An empty
    // version is passed to the updater as local.
    m_handOver.size = m_localPackageSha256.isEmpty() ? m_manifest.size : -1;

    // Switched on before the printers are asked, so it is already in force during the wait.
    setMaintenance(true, tr("Tallomer se pregătește pentru actualizare."));
    if (!applicationBusy()) {
        launchPreparedUpdate();
        return;
    }
    // Set before the state change, so that listeners asking busy() get the right answer, and so
    // that the next end of work can start the update.
    m_waitingForIdle = true;
    m_idleWaitTimer.start(m_timing.idleWaitLimitMs);
    const Text message = text(QT_TR_NOOP("Actualizarea așteaptă terminarea operațiilor fiscale în curs."));
    setState(QStringLiteral("waiting"), message);
    audit(QStringLiteral("update.install.deferred"), QStringLiteral("pending"), message());
}

// Called for each end of work and for changes of the busy flag. It acts only when an installation
// waits and the last work is done; the launch clears the flag first, so further queued signals
// start nothing twice.
void UpdateService::printingStateChanged()
{
    if (m_waitingForIdle && !applicationBusy())
        launchPreparedUpdate();
}

// The wait has a limit so that a printer that never finishes does not keep the program in
// maintenance. The prepared package is kept, and the installation can be requested again.
void UpdateService::endIdleWait()
{
    if (!m_waitingForIdle)
        return;
    m_waitingForIdle = false;
    setMaintenance(false, QString());
    setState(QStringLiteral("error"), text(QT_TR_NOOP("Imprimantele nu au terminat operațiile în timpul de așteptare; "
                                                      "actualizarea nu a fost instalată.")));
}

// Works only during the wait. Once the package is being verified or the updater has started, the
// call has no effect.
void UpdateService::cancelInstallation()
{
    if (!m_waitingForIdle)
        return;
    m_waitingForIdle = false;
    m_idleWaitTimer.stop();
    setMaintenance(false, QString());
    setState(QStringLiteral("ready"),
             text(QT_TR_NOOP("Instalarea a fost anulată; pachetul rămâne pregătit pentru instalare.")));
}

void UpdateService::launchPreparedUpdate()
{
    // Cleared first, because both signals and the timer lead here or to endIdleWait and must find
    // the wait already over.
    m_waitingForIdle = false;
    m_idleWaitTimer.stop();
    auto fail = [this](const Text &message) {
        setState(QStringLiteral("error"), message);
        setMaintenance(false, QString());
    };

    if (m_handOver.packageType != QLatin1String("files")) {
        fail(text(QT_TR_NOOP("Actualizarea Linux necesită o arhivă ZIP.")));
        return;
    }
    const QString appDir = m_installation.applicationDir;
    const QFileInfo dirInfo(appDir);
    // The conditions that cost little are tested before the package is read again, so a launch
    // that cannot succeed fails at once.
    if (!dirInfo.isDir() || !dirInfo.isWritable()) {
        fail(text(QT_TR_NOOP("Directorul aplicației nu poate fi modificat. Instalează actualizarea manual.")));
        return;
    }
    const QString updater = QDir(appDir).filePath(QStringLiteral("TallomerUpdater"));
    const QFileInfo updaterInfo(updater);
    if (!updaterInfo.isFile() || !updaterInfo.isExecutable()) {
        fail(text(QT_TR_NOOP("Componenta TallomerUpdater lipsește din aplicație.")));
        return;
    }
    if (m_handOver.sha256.isEmpty()) {
        handOverVerified(HandOverCheck());
        return;
    }
    // A package of up to 1 GiB is read again here: on a thread of its own, so that the program goes
    // on answering meanwhile.
    const HandOver handOver = m_handOver;
    // The task gets its own copy of the hand-over data and uses no member of this object, so
    // nothing is shared between the threads. Its result arrives in handOverVerified.
    m_handOverCheck.setFuture(QtConcurrent::run([handOver] {
        HandOverCheck check;
        const QByteArray digest = fileSha256(handOver.package, &check.reason);
        const bool sizeOff = handOver.size > 0 && QFileInfo(handOver.package).size() != handOver.size;
        // A file that could not be read gives an empty digest and fails here, with the reason
        // already filled in.
        check.passed = !sizeOff && !digest.isEmpty() && digest == handOver.sha256;
        return check;
    }));
}

// Last step, back on this object's thread: either starts the updater and closes the program, or
// reports the failure and ends maintenance.
void UpdateService::handOverVerified(const HandOverCheck &check)
{
    auto fail = [this](const Text &message) {
        setState(QStringLiteral("error"), message);
        setMaintenance(false, QString());
    };
    if (!check.passed) {
        // A reading error has its own text. A wrong size or digest leaves the reason empty and
        // gets the general message.
        fail(check.reason.isEmpty() ? text(QT_TR_NOOP("Pachetul pregătit nu mai trece verificarea de integritate."))
                                    : plain(check.reason));
        return;
    }
    const QString appDir = m_installation.applicationDir;
    const QString updater = QDir(appDir).filePath(QStringLiteral("TallomerUpdater"));

    // The updater learns everything from these arguments. Its answer comes back in the file named
    // after --result, which loadLastUpdateResult reads at the next start.
    QStringList arguments{QStringLiteral("--package"), m_handOver.package,
                          QStringLiteral("--target"), appDir,
                          QStringLiteral("--app"), m_installation.applicationPath,
                          QStringLiteral("--pid"), QString::number(m_installation.processId),
                          QStringLiteral("--result"), AppPaths::updateResultFilePath(),
                          QStringLiteral("--data-root"), AppPaths::dataRoot(),
                          QStringLiteral("--from-version"), currentVersion(),
                          QStringLiteral("--to-version"), m_handOver.version.isEmpty() ? QStringLiteral("local") : m_handOver.version,
                          QStringLiteral("--expected-target"), expectedUpdateTarget()};
    if (!m_handOver.sha256.isEmpty())
        arguments << QStringLiteral("--sha256") << QString::fromLatin1(m_handOver.sha256);

    // Started from an argument list, never through a shell.
    QProcess process;
    process.setProgram(updater);
    process.setArguments(arguments);
    process.setWorkingDirectory(appDir);
    // Detached, so the updater lives on after this program ends. Success here means that the
    // process was started, not that the update was applied.
    if (!process.startDetached()) {
        fail(text(QT_TR_NOOP("Procesul de actualizare nu a putut fi pornit.")));
        return;
    }

    const Text message = text(QT_TR_NOOP("Tallomer se închide pentru aplicarea actualizării."));
    // Set before closing: if the close has to wait, this state makes installUpdate ignore another
    // request.
    setState(QStringLiteral("installing"), message);
    audit(QStringLiteral("update.install.started"), QStringLiteral("pending"), message(),
          QJsonObject{{QStringLiteral("package"), m_handOver.package},
                      {QStringLiteral("version"), m_availableVersion}});
    closeApplication();
}

// Reports what the updater left behind, once per result. It also clears away the remembered digest
// when the file it belongs to is gone.
void UpdateService::loadLastUpdateResult()
{
    QFile file(AppPaths::updateResultFilePath());
    if (!file.exists()) {
        // Gone since it was reported: nothing is left to remember.
        QSettings ini(settingsFileName(), QSettings::IniFormat);
        if (ini.contains(kKeyReportedResult))
            ini.remove(kKeyReportedResult);
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    // Closed before the removals below, because some systems refuse to remove an open file.
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Content that cannot be parsed has nothing to report and would fail again at each start,
        // so it is removed without a message.
        QFile::remove(file.fileName());
        return;
    }
    // The digest covers the whole content, so a newer result with other content is reported even
    // if the old file could not be removed.
    const QString fingerprint = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    if (QSettings(settingsFileName(), QSettings::IniFormat).value(kKeyReportedResult).toString() == fingerprint) {
        // Reported at an earlier start while it could not be removed: it goes now if it can.
        if (QFile::remove(file.fileName())) {
            QSettings(settingsFileName(), QSettings::IniFormat).remove(kKeyReportedResult);
            qInfo("[UPDATE] the result file of the last update, reported at an earlier start, is removed now");
            return;
        }
        qInfo("[UPDATE] the result of the last update was reported at an earlier start; its file still cannot be "
              "removed: %s", qUtf8Printable(QDir::toNativeSeparators(file.fileName())));
        return;
    }
    // Reported first and forgotten afterwards: a program that ends in between reports the result
    // twice rather than losing it.
    reportUpdateResult(document.object());
    forgetUpdateResult(file.fileName(), fingerprint);
}

void UpdateService::reportUpdateResult(const QJsonObject &root)
{
    // Only the JSON value true counts as success. A missing field, or the text "true", is reported
    // as a failure.
    const QJsonValue successValue = root.value(QStringLiteral("success"));
    const bool success = successValue.isBool() && successValue.toBool();
    const QString fromVersion = root.value(QStringLiteral("fromVersion")).toString();
    const QString toVersion = root.value(QStringLiteral("toVersion")).toString();
    // The updater's own message is its text; otherwise the program's, in the language in use.
    const QString written = root.value(QStringLiteral("message")).toString().trimmed();
    // A message from the updater stays in the language it was written in, while the program's own
    // texts follow the language in use.
    const Text message = !written.isEmpty() ? plain(written)
                         : success ? text(QT_TR_NOOP("Actualizarea la versiunea %1 a fost aplicată cu succes."), {plain(toVersion)})
                                   : text(QT_TR_NOOP("Ultima actualizare nu a putut fi aplicată."));
    setState(success ? QStringLiteral("success") : QStringLiteral("error"), message);
    audit(success ? QStringLiteral("update.install.completed") : QStringLiteral("update.install.failed"),
          success ? QStringLiteral("success") : QStringLiteral("error"), message(),
          QJsonObject{{QStringLiteral("fromVersion"), fromVersion}, {QStringLiteral("toVersion"), toVersion}});
}

// A result file that cannot be removed is remembered by its content, so that it is reported only once.
void UpdateService::forgetUpdateResult(const QString &path, const QString &fingerprint)
{
    QSettings ini(settingsFileName(), QSettings::IniFormat);
    if (QFile::remove(path)) {
        // The remembered digest belonged to an earlier file and has no use once this one is gone.
        if (ini.contains(kKeyReportedResult))
            ini.remove(kKeyReportedResult);
        return;
    }
    qWarning("[UPDATE] the result file of the last update cannot be removed; it is not reported again: %s",
             qUtf8Printable(QDir::toNativeSeparators(path)));
    ini.setValue(kKeyReportedResult, fingerprint);
}

// Clears updater copies from the temporary directory. A file that cannot be removed now is tried
// again at the next start.
void UpdateService::removeUpdaterLeftovers()
{
    const QDir temp(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    const QStringList leftovers = temp.entryList({QStringLiteral("TallomerUpdater-*.exe")}, QDir::Files);
    for (const QString &name : leftovers)
        QFile::remove(temp.filePath(name));
}

// Writes one event to the audit service, or nothing when there is no service. The summary is plain
// text, fixed in the language in use at that moment.
void UpdateService::audit(const QString &action, const QString &status, const QString &summary,
                          const QJsonObject &details) const
{
    AuditService *service = AuditService::instance();
    if (!service)
        return;
    QVariantMap event;
    // Each event gets an id of its own, so the start and the outcome of an update are not linked
    // by it.
    event.insert(QStringLiteral("correlation_id"), AuditService::newCorrelationId());
    event.insert(QStringLiteral("origin"), QStringLiteral("application"));
    event.insert(QStringLiteral("category"), QStringLiteral("update"));
    event.insert(QStringLiteral("action"), action);
    event.insert(QStringLiteral("status"), status);
    event.insert(QStringLiteral("summary"), summary);
    event.insert(QStringLiteral("details_json"), AuditService::compactJson(QJsonDocument(details)));
    service->record(event);
}

void UpdateService::setAutomaticCheckEnabled(bool enabled)
{
    // The stored value is compared, not the effective one, and an unchanged value writes no file
    // and sends no signal.
    if (packageManagerManaged() || m_automaticCheck == enabled)
        return;
    m_automaticCheck = enabled;
    saveSettings();
    emit settingsChanged();
    // Switching on takes the last check into account, so it may lead to a check soon. Switching
    // off stops the timer but leaves a running check alone.
    if (enabled)
        startAutomaticChecks();
    else
        checkTimer.stop();
}

void UpdateService::setAutomaticDownloadEnabled(bool enabled)
{
    if (packageManagerManaged() || m_automaticDownload == enabled)
        return;
    m_automaticDownload = enabled;
    // Automatic installation needs a downloaded package, so it goes off together with the
    // download.
    if (!enabled)
        m_automaticInstall = false;
    saveSettings();
    emit settingsChanged();
}

void UpdateService::setAutomaticInstallEnabled(bool enabled)
{
    if (packageManagerManaged() || m_automaticInstall == enabled)
        return;
    m_automaticInstall = enabled;
    // The other half of the same rule: automatic installation switches the download on with it.
    if (enabled)
        m_automaticDownload = true;
    saveSettings();
    emit settingsChanged();
}

void UpdateService::setNotifyWhenReadyEnabled(bool enabled)
{
    if (m_notifyWhenReady == enabled)
        return;
    m_notifyWhenReady = enabled;
    saveSettings();
    emit settingsChanged();
}

void UpdateService::setCheckIntervalHours(int hours)
{
    // Limited before the comparison, so a value beyond a limit changes nothing when the interval
    // already stands at that limit.
    const int clamped = qBound(MinCheckIntervalHours, hours, MaxCheckIntervalHours);
    if (clamped == m_checkIntervalHours)
        return;
    m_checkIntervalHours = clamped;
    saveSettings();
    emit settingsChanged();
    // The new interval counts from now, not from the last check. With automatic checks off, this
    // starts no timer.
    scheduleNextCheck();
}

void UpdateService::handleAndroidInstallerCanceled()
{
}

void UpdateService::handleAndroidInstallPermissionGranted()
{
}

// Takes over settings that were changed on disk. A current offer, a running download and a waiting
// installation are left alone.
void UpdateService::reloadAutomaticSettings()
{
    loadSettings();
    emit settingsChanged();
    // Stopped in any case, because startAutomaticChecks may return without starting the timer and
    // an old deadline would then stay in force.
    checkTimer.stop();
    if (m_automaticCheck)
        startAutomaticChecks();
}

void UpdateService::refreshPreparedPackage()
{
}

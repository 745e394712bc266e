#include "androidservicecontroller.h"
#include "apppaths.h"
#include "auditservice.h"
#include "languageswitcher.h"
#include "settings.h"
#include "terminationsignals.h"
#include "thememanager.h"
#include "traymenupositioner.h"
#include "validation.h"

#include "apidocumentationcontroller.h"
#include "printerfilter.h"
#include "printerworker.h"
#include "usbmodel.h"
#include "printerlist.h"
#include "server.h"
#include "updateservice.h"

#include <fiscalprinter.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QSharedMemory>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

const QString kExpectedConfiguration = QStringLiteral("Release");
// Published in Romanian; the window translates it, so that it follows a change of language.
const QString kCopyright = QStringLiteral(QT_TRANSLATE_NOOP("main", "© 2026 Orvane. Toate drepturile rezervate."));
constexpr int kActivationWaitMs = 750;
// The running instance answers from its GUI thread, which a page opening or a blocking call can hold for
// longer than the connection wait.
constexpr int kActivationAnswerWaitMs = 3000;
// A closing instance waits for the receipt on the wire, each operation at most 120 s: a start made meanwhile
// waits for it a little longer than that.
constexpr int kClosingInstanceWaitMs = 150000;

struct StartOptions
{
    bool show = false;
    bool apiDocs = false;
    bool smokeTest = false;
};

// The objects of the shell that live on main's stack, parented to the application.
struct ShellObjects
{
    explicit ShellObjects(QApplication &app) : android(&app), trayMenu(&app), apiDocs(&app) {}
    AndroidServiceController android;
    TrayMenuPositioner trayMenu;
    ApiDocumentationController apiDocs;
};

enum class InstanceClaim { OnlyInstance, HandedOver, Unanswered, Closing };

// One fixed identifier per user: the shared-memory key and the socket live in places every user of the
// machine shares, and a second user must not be taken for a running instance of the first.
// TALLOMER_INSTANCE_ID replaces the fixed part so that instances started side by side by tests never meet.
QString applicationIdentifier()
{
    const QString base = qEnvironmentVariable("TALLOMER_INSTANCE_ID", QStringLiteral("ro.orvane.Tallomer"));
    return base + QLatin1Char('.') + QString::number(::getuid());
}

QString activationName()
{
    return applicationIdentifier() + QStringLiteral(".Activation");
}

void prepareProcessEnvironment()
{
    qputenv("QT_IM_MODULE", QByteArrayLiteral("qtvirtualkeyboard"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

void setProgramIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tallomer"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("orvane.ro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.5"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qml/icon/tallomer-app.png")));
}

StartOptions readStartOptions()
{
    const QStringList arguments = QCoreApplication::arguments();
    StartOptions options;
    options.show = arguments.contains(QStringLiteral("--show"));
    options.apiDocs = arguments.contains(QStringLiteral("--api-docs"));
    options.smokeTest = arguments.contains(QStringLiteral("--packaging-smoke-test"));
    return options;
}

// The packaging smoke test runs on a throwaway copy of the per-user locations: it must not open the
// configured printers, watch their folders, listen on the API port or write the user's settings and audit log.
std::unique_ptr<QTemporaryDir> enterSmokeTestSandbox()
{
    auto sandbox = std::make_unique<QTemporaryDir>();
    if (!sandbox->isValid()) {
        qCritical("Tallomer could not prepare the packaging smoke test's temporary folders.");
        return nullptr;
    }
    const QDir root(sandbox->path());
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")).toLocal8Bit());
    return sandbox;
}

// The running instance answers "closing" while it waits for its printers before it ends; any other answer,
// or none (an instance still starting answers once its window exists), hands the start over.
InstanceClaim handOverToRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(activationName(), QIODevice::ReadWrite);
    if (!socket.waitForConnected(kActivationWaitMs))
        return InstanceClaim::Unanswered;
    socket.write("show\n", 5);
    socket.waitForBytesWritten(kActivationWaitMs);
    QByteArray answer = socket.readAll();
    while (!answer.contains('\n') && socket.waitForReadyRead(kActivationAnswerWaitMs))
        answer += socket.readAll();
    // An instance that answered and closed at once leaves its answer behind the disconnection.
    answer += socket.readAll();
    socket.disconnectFromServer();
    if (answer.startsWith("closing"))
        return InstanceClaim::Closing;
    if (!answer.startsWith("shown"))
        qInfo("[STARTUP] the running instance took the request without answering yet");
    return InstanceClaim::HandedOver;
}

bool takeInstanceLock(QSharedMemory &instanceLock)
{
    if (instanceLock.create(1, QSharedMemory::ReadWrite))
        return true;
    // Detaching the last attachment removes a segment that a killed instance left behind.
    if (instanceLock.attach(QSharedMemory::ReadWrite))
        instanceLock.detach();
    return !instanceLock.isAttached() && instanceLock.create(1, QSharedMemory::ReadWrite);
}

// A start made while the running instance closes becomes the running instance once that one has ended.
bool waitForTheClosingInstance(QSharedMemory &instanceLock)
{
    qInfo("[STARTUP] the running instance is closing; waiting for it to end");
    QDeadlineTimer deadline(kClosingInstanceWaitMs);
    while (!deadline.hasExpired()) {
        if (takeInstanceLock(instanceLock))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The key needs nothing of the per-user folders, so the check comes before they are prepared: a second
// start during a long migration of an older layout only hands over to the first.
InstanceClaim claimSingleInstance(QSharedMemory &instanceLock, const StartOptions &options)
{
    const QString identifier = applicationIdentifier();
    instanceLock.setKey(options.smokeTest ? identifier + QStringLiteral(".PackagingSmoke.")
                                                + QString::number(QCoreApplication::applicationPid())
                                          : identifier);
    if (takeInstanceLock(instanceLock))
        return InstanceClaim::OnlyInstance;
    const InstanceClaim claim = handOverToRunningInstance();
    if (claim == InstanceClaim::Closing && waitForTheClosingInstance(instanceLock))
        return InstanceClaim::OnlyInstance;
    return claim;
}

// Listening starts before the long stages; the requests that arrive meanwhile wait in the socket's
// backlog and are answered once the window exists and the event loop runs.
void listenForActivation(QLocalServer &activationServer, const StartOptions &options)
{
    if (options.smokeTest)
        return;
    const QString name = activationName();
    QLocalServer::removeServer(name);
    activationServer.setSocketOptions(QLocalServer::UserAccessOption);
    if (!activationServer.listen(name)) {
        qWarning().noquote() << QStringLiteral("Could not start the Tallomer activation endpoint: \"%1\"")
                                    .arg(activationServer.errorString());
        return;
    }
}

void answerActivation(QLocalServer &activationServer, QQmlApplicationEngine &engine, const Printers *printers)
{
    if (!activationServer.isListening())
        return;
    QObject::connect(&activationServer, &QLocalServer::newConnection, &activationServer,
                     [&activationServer, &engine, printers]() {
        while (QLocalSocket *socket = activationServer.nextPendingConnection()) {
            // Any connection asks for the window; what it sent does not matter. While the close waits, the
            // window shows the notice, and the new start waits for this instance to end.
            socket->readAll();
            const QList<QObject *> roots = engine.rootObjects();
            if (!roots.isEmpty()) {
                qInfo("[STARTUP] activation request: showing the window");
                QMetaObject::invokeMethod(roots.first(), "showWindow", Qt::QueuedConnection);
            }
            socket->write(printers->appAboutToClose() ? "closing\n" : "shown\n");
            socket->flush();
            // The new start hangs up once it has the answer: closing first could lose the answer with its request.
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(4 * kActivationWaitMs, socket, [socket]() { socket->disconnectFromServer(); });
        }
    });
    // Said once requests are answered: tests and the proof runs take this line as "the program is up".
    qInfo().noquote() << QStringLiteral("[STARTUP] activation endpoint listening: name=%1").arg(activationServer.serverName());
}

bool preparePaths()
{
    if (AppPaths::ensureWritableDirectories())
        return true;
    qCritical().noquote() << QStringLiteral("Tallomer could not initialize its writable data directories: \"%1\"")
                                 .arg(AppPaths::dataRoot());
    return false;
}

bool checkLibraryIdentity()
{
    using QOrvaneFiscalPrinter::FiscalPrinter;
    const QString path = FiscalPrinter::LibraryFilePath();
    const QString version = FiscalPrinter::LibraryVersion();
    const QString configuration = FiscalPrinter::BuildConfiguration();
    const QString buildId = FiscalPrinter::BuildId();
    qInfo().noquote() << QStringLiteral("Tallomer startup: version=%1 configuration=%2")
                             .arg(QCoreApplication::applicationVersion(), kExpectedConfiguration);
    qInfo().noquote() << QStringLiteral("Fiscal printer library: path=%1 version=%2 configuration=%3 buildId=%4")
                             .arg(QDir::toNativeSeparators(path), version, configuration, buildId);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qCritical("Cannot identify the loaded fiscal printer library file.");
        return false;
    }
    if (version.isEmpty() || buildId.isEmpty()) {
        qCritical("The loaded fiscal printer library has incomplete build information.");
        return false;
    }
    if (configuration.compare(kExpectedConfiguration, Qt::CaseInsensitive) != 0) {
        qCritical().noquote() << QStringLiteral("Fiscal printer configuration mismatch: Tallomer=%1, plugin=%2.")
                                     .arg(kExpectedConfiguration, configuration);
        return false;
    }
    return true;
}

void setApplicationFont()
{
    QFont applicationFont(QStringLiteral("Segoe UI"), 10);
    // Debian ships no Segoe UI: the system's sans font stands in rather than whatever the font matcher picks.
    if (!QFontDatabase::hasFamily(applicationFont.family()))
        applicationFont.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QApplication::setFont(applicationFont);
}

void prepareEngine(QQmlApplicationEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/KeyboardStyle"));
    qputenv("QML2_IMPORT_PATH", QByteArrayLiteral("qrc:/KeyboardStyle"));
    qputenv("QT_VIRTUALKEYBOARD_LAYOUT_PATH", QByteArrayLiteral(":/KeyboardStyle/QtQuick/VirtualKeyboard/Layouts"));
}

void publishShell(QQmlContext *context, ShellObjects &shell, const StartOptions &options)
{
    context->setContextProperty(QStringLiteral("androidServiceController"), &shell.android);
    const bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    context->setContextProperty(QStringLiteral("startVisible"), !trayAvailable || options.show);
    context->setContextProperty(QStringLiteral("applicationDisplayName"), QStringLiteral("Tallomer"));
    context->setContextProperty(QStringLiteral("applicationVersion"), QCoreApplication::applicationVersion());
    context->setContextProperty(QStringLiteral("isAndroid"), false);
    context->setContextProperty(QStringLiteral("isIOS"), false);
    context->setContextProperty(QStringLiteral("isMacOS"), false);
    context->setContextProperty(QStringLiteral("isLinux"), true);
    context->setContextProperty(QStringLiteral("platformSupportsSystemTray"), trayAvailable);
    context->setContextProperty(QStringLiteral("applicationCopyright"), kCopyright);
    context->setContextProperty(QStringLiteral("openApiDocsAtStartup"), options.apiDocs);
    context->setContextProperty(QStringLiteral("themeManager"), new ThemeManager(QCoreApplication::instance()));
    context->setContextProperty(QStringLiteral("trayMenuPositioner"), &shell.trayMenu);
    context->setContextProperty(QStringLiteral("apiDocumentationController"), &shell.apiDocs);
}

Settings *loadSettings(QQmlContext *context, const QString &configFile)
{
    Settings *settings = Settings::GetInstance(QCoreApplication::applicationFilePath(), configFile);
    if (!settings->parent())
        settings->setParent(QCoreApplication::instance());
    context->setContextProperty(QStringLiteral("globalSettings"), settings);
    return settings;
}

void applyLanguage(LanguageSwitcher &languageSwitcher, Settings *settings)
{
    languageSwitcher.applyStoredLanguage();
    QObject::connect(settings, &Settings::lngChanged, QCoreApplication::instance(),
                     [&languageSwitcher]() { languageSwitcher.onLanguageChanged(); });
}

void loadWindow(QQmlApplicationEngine &engine, const QUrl &url)
{
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, QCoreApplication::instance(),
        [url](QObject *object, const QUrl &objectUrl) {
            if (!object && objectUrl == url)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    engine.load(url);
}

// A notice shown instead of the program, in the stored theme and language; a settings file that does
// not exist yet is not made here, because its absence is what starts the migration of an older layout
// in the instance that will prepare the folders. `publish` adds what the page shows, once the language is set.
int showStartupNotice(QApplication &app, const StartOptions &options, const QString &page,
                      const std::function<void(QQmlContext *)> &publish = {})
{
    QTemporaryDir throwaway;
    const QString configFile = QFileInfo::exists(AppPaths::configFilePath())
                                   ? AppPaths::configFilePath()
                                   : QDir(throwaway.path()).filePath(Settings::CONFIGFILE);
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    ShellObjects shell(app);
    publishShell(engine.rootContext(), shell, options);
    Settings *settings = loadSettings(engine.rootContext(), configFile);
    LanguageSwitcher languageSwitcher(settings, &engine);
    applyLanguage(languageSwitcher, settings);
    if (publish)
        publish(engine.rootContext());
    loadWindow(engine, QUrl(QStringLiteral("qrc:/qml/") + page));
    return QCoreApplication::exec();
}

// Another instance holds the lock but does not answer, or it is closing and did not end in the time this
// start waited for it.
int showAlreadyRunningNotice(QApplication &app, const StartOptions &options, bool closing)
{
    if (closing)
        qInfo("[STARTUP] the running instance did not end while this start waited; showing the notice");
    else
        qInfo("[STARTUP] another instance holds the instance lock but does not answer; showing the notice");
    return showStartupNotice(app, options, QStringLiteral("StartupMessageBox.qml"), [closing](QQmlContext *context) {
        context->setContextProperty(QStringLiteral("instanceClosing"), closing);
    });
}

// The migration of an older layout refused or could not copy an entry. The start ends, as before, so
// that the migration runs again once the entry is put right; but only after the user was shown which
// entry and what to do, also when the program was started by the desktop with nobody watching a log.
int showMigrationProblem(QApplication &app, const StartOptions &options, TerminationSignals *terminationSignals)
{
    if (terminationSignals)
        QObject::connect(terminationSignals, &TerminationSignals::closeRequested, &app, []() { QCoreApplication::exit(1); });
    const AppPaths::MigrationProblem problem = AppPaths::migrationProblem();
    showStartupNotice(app, options, QStringLiteral("MigrationProblemMessageBox.qml"), [problem](QQmlContext *context) {
        const QString text = AppPaths::migrationProblemText(problem);
        const QString fix = AppPaths::migrationProblemFix(problem);
        qWarning().noquote() << "[STARTUP] the older installation is not migrated; showing the notice:" << text << fix;
        context->setContextProperty(QStringLiteral("migrationProblem"), text);
        context->setContextProperty(QStringLiteral("migrationFix"), fix);
    });
    return 1;
}

// What was reported before the window existed (folders and settings that cannot be written or kept
// private); the printer list's page empties the error list when it first becomes current.
QStringList errorsRaisedSoFar(Validation *validation)
{
    return validation->hasError() ? validation->errors() : QStringList();
}

void showStartupErrors(QQmlApplicationEngine &engine, const QStringList &errors)
{
    if (errors.isEmpty())
        return;
    QTimer::singleShot(0, &engine, [&engine, errors]() {
        Validation *validation = Validation::GetInstance();
        QStringList shown = validation->errors();
        for (const QString &error : errors) {
            if (!shown.contains(error))
                shown.append(error);
        }
        validation->setErrors(shown);
        validation->setHasError(true);
        const QList<QObject *> roots = engine.rootObjects();
        if (!roots.isEmpty())
            QMetaObject::invokeMethod(roots.first(), "showStartupErrors");
    });
}

Validation *publishValidation(QQmlContext *context)
{
    Validation *validation = Validation::GetInstance();
    if (!validation->parent())
        validation->setParent(QCoreApplication::instance());
    context->setContextProperty(QStringLiteral("validation"), validation);
    return validation;
}

void startAudit(QQmlContext *context)
{
    auto *auditService = new AuditService(QCoreApplication::instance());
    auditService->initialize(AppPaths::dataRoot());
    context->setContextProperty(QStringLiteral("auditService"), auditService);
    QJsonObject details;
    details.insert(QStringLiteral("version"), QCoreApplication::applicationVersion());
    details.insert(QStringLiteral("executable"), QCoreApplication::applicationFilePath());
    auditService->record({{QStringLiteral("category"), QStringLiteral("application")},
                          {QStringLiteral("action"), QStringLiteral("application.started")},
                          {QStringLiteral("status"), QStringLiteral("success")},
                          {QStringLiteral("summary"), QObject::tr("Tallomer a pornit.")},
                          {QStringLiteral("details_json"), AuditService::compactJson(QJsonDocument(details))}});
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, auditService, [auditService]() {
        auditService->record({{QStringLiteral("category"), QStringLiteral("application")},
                              {QStringLiteral("action"), QStringLiteral("application.stopped")},
                              {QStringLiteral("status"), QStringLiteral("success")},
                              {QStringLiteral("summary"), QObject::tr("Tallomer s-a oprit.")}});
    });
}

Printers *createPrinterList(QQmlContext *context)
{
    auto *printers = new Printers(QCoreApplication::instance(), true);
    context->setContextProperty(QStringLiteral("printers"), printers);
    auto *printerFilter = new PrinterFilterModel(QCoreApplication::instance());
    printerFilter->setSourceModel(printers);
    context->setContextProperty(QStringLiteral("printerFilter"), printerFilter);
    return printers;
}

Server *startServer(Settings *settings, Printers *printers)
{
    auto *server = new Server(QCoreApplication::instance());
    server->SetPrintersManagerReference(printers);
    QObject::connect(settings, &Settings::communicationTypeChanged, server, &Server::reactToCommunicationTypeChange,
                     Qt::DirectConnection);
    settings->setCommunicationType(settings->communicationType(), true);
    return server;
}

UpdateService *createUpdateService(QQmlContext *context, Printers *printers, Server *server)
{
    auto *updateService = new UpdateService(printers, server, QCoreApplication::instance(), false);
    context->setContextProperty(QStringLiteral("updateService"), updateService);
    context->setContextProperty(QStringLiteral("ApplicationPath"), AppPaths::dataRoot());
    return updateService;
}

// The tray's close entry, the window without a tray, the update hand-over and SIGTERM or SIGINT all end
// the same way: the printer list says when no printer holds work that must not be cut, then the event loop ends.
void endWhenPrintersAreDone(Printers *printers, TerminationSignals *terminationSignals)
{
    QObject::connect(printers, &Printers::allPrintersDonePrinting, QCoreApplication::instance(),
                     []() { QCoreApplication::exit(0); });
    if (terminationSignals)
        QObject::connect(terminationSignals, &TerminationSignals::closeRequested, printers,
                         [printers]() { printers->setAppAboutToClose(true); });
}

void startPrinters(Printers *printers, const StartOptions &options)
{
    if (!options.smokeTest)
        printers->initializePrinters();
}

void scheduleUpdateChecks(UpdateService *updateService, const StartOptions &options)
{
    // No update server is asked during the smoke test.
    if (!options.smokeTest)
        QTimer::singleShot(0, updateService, &UpdateService::startAutomaticChecks);
}

void scheduleSmokeTestEnd(const StartOptions &options)
{
    if (!options.smokeTest)
        return;
    QTimer::singleShot(5000, Qt::CoarseTimer, QCoreApplication::instance(), []() {
        qInfo("Tallomer packaging smoke test completed");
        QCoreApplication::exit(0);
    });
}

// Runs while the application object still delivers events to the worker threads; objects parented
// to it are destroyed too late for a queued stop.
void stopPrinterWorkers()
{
    const int left = PrinterWorker::stopAll();
    if (left > 0)
        qWarning("[SHUTDOWN] %d printer worker(s) did not stop within %d ms; the program ends without them", left,
                 PrinterWorker::StopTimeoutMs);
}

// A worker thread left inside its driver must not meet the process's own teardown of its statics.
int endProcess(int code)
{
    if (PrinterWorker::abandonedCount() == 0)
        return code;
    std::fflush(nullptr);
    ::_exit(code);
}

int runProgram(int argc, char *argv[])
{
    // Declared before the application object so that the throwaway folders outlive everything written there.
    std::unique_ptr<QTemporaryDir> smokeSandbox;
    prepareProcessEnvironment();
    QApplication app(argc, argv);
    setProgramIdentity();
    const StartOptions options = readStartOptions();
    if (options.smokeTest && !(smokeSandbox = enterSmokeTestSandbox()))
        return 1;

    QSharedMemory instanceLock;
    switch (claimSingleInstance(instanceLock, options)) {
    case InstanceClaim::HandedOver:
        return 0;
    case InstanceClaim::Unanswered:
        return showAlreadyRunningNotice(app, options, false);
    case InstanceClaim::Closing:
        return showAlreadyRunningNotice(app, options, true);
    case InstanceClaim::OnlyInstance:
        break;
    }
    TerminationSignals *terminationSignals = TerminationSignals::install(&app);
    QLocalServer activationServer;
    listenForActivation(activationServer, options);

    if (!preparePaths()) {
        if (AppPaths::migrationProblem().kind != AppPaths::MigrationProblem::None)
            return showMigrationProblem(app, options, terminationSignals);
        return 1;
    }
    if (!checkLibraryIdentity())
        return 1;
    setApplicationFont();
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    ShellObjects shell(app);
    QQmlContext *context = engine.rootContext();
    publishShell(context, shell, options);
    Settings *settings = loadSettings(context, AppPaths::configFilePath());
    LanguageSwitcher languageSwitcher(settings, &engine);
    applyLanguage(languageSwitcher, settings);
    const QStringList startupErrors = errorsRaisedSoFar(publishValidation(context));

    startAudit(context);
    Printers *printers = createPrinterList(context);
    Server *server = startServer(settings, printers);
    UpdateService *updateService = createUpdateService(context, printers, server);
    endWhenPrintersAreDone(printers, terminationSignals);
    loadWindow(engine, QUrl(QStringLiteral("qrc:/qml/main.qml")));
    showStartupErrors(engine, startupErrors);
    answerActivation(activationServer, engine, printers);
    startPrinters(printers, options);
    scheduleUpdateChecks(updateService, options);
    scheduleSmokeTestEnd(options);

    const int code = QCoreApplication::exec();
    // From here nothing answers: a start made now must not hand over to an instance that is ending.
    activationServer.close();
    stopPrinterWorkers();
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    return endProcess(runProgram(argc, argv));
}

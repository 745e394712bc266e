#include "androidservicecontroller.h"
#include "apppaths.h"
#include "auditservice.h"
#include "languageswitcher.h"
#include "settings.h"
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
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QSharedMemory>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace {

const QString kExpectedConfiguration = QStringLiteral("Release");
// Published in Romanian; the window translates it, so that it follows a change of language.
const QString kCopyright = QStringLiteral(QT_TRANSLATE_NOOP("main", "© 2026 Orvane. Toate drepturile rezervate."));
constexpr int kActivationWaitMs = 750;

// One fixed identifier per user: the shared-memory key and the socket live in places every user of the
// machine shares, and a second user must not be taken for a running instance of the first.
// TALLOMER_INSTANCE_ID replaces the fixed part so that instances started side by side by tests never meet.
QString applicationIdentifier()
{
    const QString base = qEnvironmentVariable("TALLOMER_INSTANCE_ID", QStringLiteral("ro.orvane.Tallomer"));
    return base + QLatin1Char('.') + QString::number(::getuid());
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

void watchRootCreation(QQmlApplicationEngine &engine, const QUrl &url)
{
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, QCoreApplication::instance(),
        [url](QObject *object, const QUrl &objectUrl) {
            if (!object && objectUrl == url)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
}

// The packaging smoke test runs on a throwaway copy of the per-user locations: it must not open the
// configured printers, watch their folders, listen on the API port or write the user's settings and audit log.
std::unique_ptr<QTemporaryDir> enterSmokeTestSandbox()
{
    auto sandbox = std::make_unique<QTemporaryDir>();
    if (!sandbox->isValid())
        return nullptr;
    const QDir root(sandbox->path());
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")).toLocal8Bit());
    return sandbox;
}

} // namespace

int main(int argc, char *argv[])
{
    // Declared before the application object so that the throwaway folders outlive everything written there.
    std::unique_ptr<QTemporaryDir> smokeSandbox;

    qputenv("QT_IM_MODULE", QByteArrayLiteral("qtvirtualkeyboard"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QApplication app(argc, argv);

    QCoreApplication::setApplicationName(QStringLiteral("Tallomer"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("orvane.ro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.5"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qml/icon/tallomer-app.png")));

    const QStringList arguments = QCoreApplication::arguments();
    const bool showArgument = arguments.contains(QStringLiteral("--show"));
    const bool apiDocsArgument = arguments.contains(QStringLiteral("--api-docs"));
    const bool smokeTest = arguments.contains(QStringLiteral("--packaging-smoke-test"));

    if (smokeTest) {
        smokeSandbox = enterSmokeTestSandbox();
        if (!smokeSandbox) {
            qCritical("Tallomer could not prepare the packaging smoke test's temporary folders.");
            return 1;
        }
    }

    if (!AppPaths::ensureWritableDirectories()) {
        qCritical().noquote() << QStringLiteral("Tallomer could not initialize its writable data directories: \"%1\"")
                                     .arg(AppPaths::dataRoot());
        return 1;
    }

    if (!checkLibraryIdentity())
        return 1;
    QFont applicationFont(QStringLiteral("Segoe UI"), 10);
    // Debian ships no Segoe UI: the system's sans font stands in rather than whatever the font matcher picks.
    if (!QFontDatabase::hasFamily(applicationFont.family()))
        applicationFont.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QApplication::setFont(applicationFont);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/KeyboardStyle"));
    qputenv("QML2_IMPORT_PATH", QByteArrayLiteral("qrc:/KeyboardStyle"));
    qputenv("QT_VIRTUALKEYBOARD_LAYOUT_PATH", QByteArrayLiteral(":/KeyboardStyle/QtQuick/VirtualKeyboard/Layouts"));

    QQmlContext *context = engine.rootContext();
    AndroidServiceController androidServiceController(&app);
    context->setContextProperty(QStringLiteral("androidServiceController"), &androidServiceController);

    const bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    context->setContextProperty(QStringLiteral("startVisible"), !trayAvailable || showArgument);
    context->setContextProperty(QStringLiteral("applicationDisplayName"), QStringLiteral("Tallomer"));
    context->setContextProperty(QStringLiteral("applicationVersion"), QCoreApplication::applicationVersion());
    context->setContextProperty(QStringLiteral("isAndroid"), false);
    context->setContextProperty(QStringLiteral("isIOS"), false);
    context->setContextProperty(QStringLiteral("isMacOS"), false);
    context->setContextProperty(QStringLiteral("isLinux"), true);
    context->setContextProperty(QStringLiteral("platformSupportsSystemTray"), trayAvailable);
    context->setContextProperty(QStringLiteral("applicationCopyright"), kCopyright);
    context->setContextProperty(QStringLiteral("openApiDocsAtStartup"), apiDocsArgument);

    auto *themeManager = new ThemeManager(&app);
    context->setContextProperty(QStringLiteral("themeManager"), themeManager);
    TrayMenuPositioner trayMenuPositioner(&app);
    context->setContextProperty(QStringLiteral("trayMenuPositioner"), &trayMenuPositioner);
    ApiDocumentationController apiDocumentationController(&app);
    context->setContextProperty(QStringLiteral("apiDocumentationController"), &apiDocumentationController);
    Settings *settings = Settings::GetInstance(QCoreApplication::applicationFilePath(), AppPaths::configFilePath());
    if (!settings->parent())
        settings->setParent(&app);
    context->setContextProperty(QStringLiteral("globalSettings"), settings);

    LanguageSwitcher languageSwitcher(settings, &engine);
    languageSwitcher.applyStoredLanguage();
    QObject::connect(settings, &Settings::lngChanged, &app, [&languageSwitcher]() { languageSwitcher.onLanguageChanged(); });

    const QString identifier = applicationIdentifier();
    const QString activationName = identifier + QStringLiteral(".Activation");
    QSharedMemory instanceLock;
    instanceLock.setKey(smokeTest ? identifier + QStringLiteral(".PackagingSmoke.")
                                        + QString::number(QCoreApplication::applicationPid())
                                  : identifier);
    bool onlyInstance = instanceLock.create(1, QSharedMemory::ReadWrite);
    if (!onlyInstance) {
        // Detaching the last attachment removes a segment that a killed instance left behind.
        if (instanceLock.attach(QSharedMemory::ReadWrite))
            instanceLock.detach();
        if (!instanceLock.isAttached())
            onlyInstance = instanceLock.create(1, QSharedMemory::ReadWrite);
    }
    if (!onlyInstance) {
        QLocalSocket socket;
        socket.connectToServer(activationName, QIODevice::ReadWrite);
        if (socket.waitForConnected(kActivationWaitMs)) {
            socket.write("show\n", 5);
            socket.waitForBytesWritten(kActivationWaitMs);
            socket.disconnectFromServer();
            return 0;
        }
        qInfo("[STARTUP] another instance holds the instance lock but does not answer; showing the notice");
        const QUrl noticeUrl(QStringLiteral("qrc:/qml/StartupMessageBox.qml"));
        watchRootCreation(engine, noticeUrl);
        engine.load(noticeUrl);
        return QCoreApplication::exec();
    }

    Validation *validation = Validation::GetInstance();
    if (!validation->parent())
        validation->setParent(&app);
    context->setContextProperty(QStringLiteral("validation"), validation);

    auto *auditService = new AuditService(&app);
    auditService->initialize(AppPaths::dataRoot());
    context->setContextProperty(QStringLiteral("auditService"), auditService);
    {
        QJsonObject details;
        details.insert(QStringLiteral("version"), QCoreApplication::applicationVersion());
        details.insert(QStringLiteral("executable"), QCoreApplication::applicationFilePath());
        auditService->record({{QStringLiteral("category"), QStringLiteral("application")},
                              {QStringLiteral("action"), QStringLiteral("application.started")},
                              {QStringLiteral("status"), QStringLiteral("success")},
                              {QStringLiteral("summary"), QObject::tr("Tallomer a pornit.")},
                              {QStringLiteral("details_json"), AuditService::compactJson(QJsonDocument(details))}});
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, auditService, [auditService]() {
        auditService->record({{QStringLiteral("category"), QStringLiteral("application")},
                              {QStringLiteral("action"), QStringLiteral("application.stopped")},
                              {QStringLiteral("status"), QStringLiteral("success")},
                              {QStringLiteral("summary"), QObject::tr("Tallomer s-a oprit.")}});
    });

    auto *printers = new Printers(&app, true);
    context->setContextProperty(QStringLiteral("printers"), printers);
    auto *printerFilter = new PrinterFilterModel(&app);
    printerFilter->setSourceModel(printers);
    context->setContextProperty(QStringLiteral("printerFilter"), printerFilter);
    auto *server = new Server(&app);
    server->SetPrintersManagerReference(printers);
    QObject::connect(settings, &Settings::communicationTypeChanged, server, &Server::reactToCommunicationTypeChange,
                     Qt::DirectConnection);
    settings->setCommunicationType(settings->communicationType(), true);
    auto *updateService = new UpdateService(printers, server, &app, false);
    context->setContextProperty(QStringLiteral("updateService"), updateService);
    context->setContextProperty(QStringLiteral("ApplicationPath"), AppPaths::dataRoot());

    QObject::connect(printers, &Printers::allPrintersDonePrinting, &app, []() { QCoreApplication::exit(0); });

    const QUrl mainUrl(QStringLiteral("qrc:/qml/main.qml"));
    watchRootCreation(engine, mainUrl);
    engine.load(mainUrl);

    QLocalServer activationServer;
    if (!smokeTest) {
        QLocalServer::removeServer(activationName);
        activationServer.setSocketOptions(QLocalServer::UserAccessOption);
        if (!activationServer.listen(activationName)) {
            qWarning().noquote() << QStringLiteral("Could not start the Tallomer activation endpoint: \"%1\"")
                                        .arg(activationServer.errorString());
        } else {
            QObject::connect(&activationServer, &QLocalServer::newConnection, &app, [&activationServer, &engine]() {
                while (QLocalSocket *socket = activationServer.nextPendingConnection()) {
                    // Any connection asks for the window; what it sent does not matter.
                    socket->readAll();
                    const QList<QObject *> roots = engine.rootObjects();
                    if (!roots.isEmpty()) {
                        qInfo("[STARTUP] activation request: showing the window");
                        QMetaObject::invokeMethod(roots.first(), "showWindow", Qt::QueuedConnection);
                    }
                    socket->disconnectFromServer();
                    socket->deleteLater();
                }
            });
            qInfo().noquote() << QStringLiteral("[STARTUP] activation endpoint listening: name=%1").arg(activationName);
        }
    }

    if (!smokeTest)
        printers->initializePrinters();
    // No update server is asked during the smoke test.
    if (!smokeTest)
        QTimer::singleShot(0, updateService, &UpdateService::startAutomaticChecks);

    if (smokeTest) {
        QTimer::singleShot(5000, Qt::CoarseTimer, &app, []() {
            qInfo("Tallomer packaging smoke test completed");
            QCoreApplication::exit(0);
        });
    }

    return QCoreApplication::exec();
}

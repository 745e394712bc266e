/*
 * Runs the QML page tests against real settings, audit, printer and HTTP server objects, with an
 * emulated Datecs device at the far end and only the update service faked. Qt Quick Test calls the
 * slots of Setup: the style is chosen first, then each QML engine receives the context objects,
 * and cleanup follows the last test. The services are built once, for the first engine, and shared
 * by later ones, so state left by one test file is visible to the next. They depend on each other,
 * which fixes the order of both creation and shutdown.
 */
#include "fakeupdateservice.h"

#include "androidservicecontroller.h"
#include "apidocumentationcontroller.h"
#include "auditservice.h"
#include "datecsemulator.h"
#include "emulatorthread.h"
#include "paymethod.h"
#include "paymethods.h"
#include "printer.h"
#include "printerlist.h"
#include "printerworker.h"
#include "server.h"
#include "settings.h"
#include "thememanager.h"
#include "validation.h"
#include "vat.h"
#include "vats.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest>

using namespace QOrvaneFiscalPrinter;

// What the pages' tests need beyond the context objects: audit rows written through the real service,
// the clipboard and the folder of the screenshots.
class PageSupport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
    Q_PROPERTY(int serverPort MEMBER serverPort CONSTANT)

public:
    explicit PageSupport(AuditService *audit, QObject *parent = nullptr) : QObject(parent), m_audit(audit) {}

    // Filled in by createServices() before any engine sees the object, which is why the property
    // can be declared CONSTANT.
    int serverPort = 0;

    // An unset variable gives an empty string.
    QString screenshotDir() const { return qEnvironmentVariable("TALLOMER_SCREENSHOT_DIR"); }

    Q_INVOKABLE void recordAudit(const QVariantMap &event) { m_audit->record(event); }
    // Recorded rows are committed by the writer thread; the view reads them back from the file.
    Q_INVOKABLE bool waitStored()
    {
        // qWaitFor keeps the event loop running while it polls, so queued work in this thread
        // still gets done. It returns false after 10 seconds, and the caller has to check that
        // before relying on the rows.
        return QTest::qWaitFor([this] { return m_audit->pendingCount() == 0; }, 10000);
    }
    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void clearClipboard() const { QGuiApplication::clipboard()->clear(); }

private:
    // Not owned: Setup is the parent of both objects.
    AuditService *m_audit;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded, and this
    // slot runs before the first engine exists.
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Basic")); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // Qt Quick Test makes a new engine for each test file, so this slot runs repeatedly. A
        // null m_settings marks the first run; later engines get the same services again.
        if (!m_settings)
            createServices();
        // Each engine has its own root context, so the properties are set every time. The context
        // does not take ownership of the objects.
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("applicationDisplayName"), QStringLiteral("Tallomer"));
        context->setContextProperty(QStringLiteral("applicationVersion"), QStringLiteral("3.5"));
        // Fixed platform flags make the pages take their Linux branches whatever system runs the
        // tests.
        context->setContextProperty(QStringLiteral("isLinux"), true);
        context->setContextProperty(QStringLiteral("isAndroid"), false);
        context->setContextProperty(QStringLiteral("isIOS"), false);
        context->setContextProperty(QStringLiteral("isMacOS"), false);
        context->setContextProperty(QStringLiteral("themeManager"), m_themeManager);
        context->setContextProperty(QStringLiteral("globalSettings"), m_settings);
        context->setContextProperty(QStringLiteral("validation"), Validation::GetInstance());
        context->setContextProperty(QStringLiteral("auditService"), m_audit);
        context->setContextProperty(QStringLiteral("printers"), m_printers);
        context->setContextProperty(QStringLiteral("apiDocumentationController"), m_docs);
        context->setContextProperty(QStringLiteral("updateService"), m_update);
        context->setContextProperty(QStringLiteral("androidServiceController"), m_android);
        context->setContextProperty(QStringLiteral("pageSupport"), m_support);
    }

    // Shuts down while the application object still exists; the destructor of Setup runs only
    // after Qt Quick Test has returned.
    void cleanupTestCase() { shutDown(); }

public:
    // Covers a run that never reached cleanupTestCase(). After a normal run the pointers are
    // already null, and deleting null does nothing.
    ~Setup() override { shutDown(); }

private:
    // The printers go while their emulated device still answers, so none waits for a reconnection.
    void shutDown()
    {
        // The server goes first because it holds a reference to the printer list. Clearing each
        // pointer lets shutDown() run twice without a double delete.
        delete m_server;
        m_server = nullptr;
        delete m_printers;
        m_printers = nullptr;
        m_emulatorThread.stop();
    }

private:
    void createServices()
    {
        // A fresh settings file and audit store on every run.
        const QString root = m_dir.path();
        m_settings = Settings::GetInstance(QString(), QDir(root).filePath(QStringLiteral("cfg/Tallomer.config.ini")));
        m_themeManager = new ThemeManager(this);
        m_audit = new AuditService(this);
        m_audit->initialize(QDir(root).filePath(QStringLiteral("data")));
        // The store does not have to be open when initialize() returns, so this waits up to 10
        // seconds for it. A timeout only warns and the set-up carries on.
        if (!QTest::qWaitFor([this] { return m_audit->available(); }, 10000))
            qWarning("audit store did not open");
        m_docs = new ApiDocumentationController(this);
        m_update = new FakeUpdateService;
        // The fake has no constructor that takes a parent, so ownership is given here.
        m_update->setParent(this);
        m_android = new AndroidServiceController(this);

        // A Datecs printer on the emulated device, so an example goes all the way to a printer, and
        // printers of the other families whose examples the page filters.
        m_emulatorThread.start();
        // Receives the port of the emulator, which the connection of the first printer needs
        // below; the emulator therefore starts before that printer is built.
        quint16 emulatorPort = 0;
        QString error;
        if (!DatecsEmulator::startOnTcp(m_emulatorThread, &emulatorPort, 0, &error))
            qWarning("emulator did not start: %s", qPrintable(error));
        m_printers = new Printers(this);
        Printer *casa = addPrinter(QStringLiteral("Casa 1"), FiscalPrinterType::DATECS, 2);
        casa->setFpOperator(1);
        casa->setFpPassword(1);
        casa->vats()->addVat(new Vat(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("A"), false, casa));
        casa->payMethods()->addPayMethod(new PayMethod(QStringLiteral("Numerar"), 0, QStringLiteral("numerar"), false, true, casa));
        // Links this printer to the emulator over loopback. The three printers added after it get
        // no worker here and serve only as entries with a family and a connection type.
        casa->setFiscalPrinter(PrinterWorker::GetFiscalPrinter(
            casa->name(), FiscalPrinterType::DATECS,
            QOrvaneConnectionInfo::LanConnectionInfo{QStringLiteral("127.0.0.1"), emulatorPort, QString()}, 48, casa));
        addPrinter(QStringLiteral("Partner Serial"), FiscalPrinterType::PARTNER, 1);
        addPrinter(QStringLiteral("Partner LAN"), FiscalPrinterType::PARTNER, 2);
        addPrinter(QStringLiteral("Tremol USB"), FiscalPrinterType::TREMOL, 4);

        // The port must be known before the server starts, because it is stored in the settings
        // too. Listening on port 0 lets the system pick a free one, say 41327; the probe reads the
        // number and closes, so that the server can bind it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        m_settings->setHttpPort(port);
        m_settings->setCommunicationType(QStringLiteral("server"), true);
        // Settings are written out before the server is created, so the stored port is the one the
        // server is asked to use.
        m_settings->sync();
        m_server = new Server;
        // The list is handed over before listening starts, so a request cannot arrive ahead of it.
        m_server->SetPrintersManagerReference(m_printers);
        m_server->CreateServer(port);
        if (!m_server->isListening())
            qWarning("server is not listening on %d", port);
        m_support = new PageSupport(m_audit, this);
        m_support->serverPort = port;
    }

    // Needs m_printers to exist. The printer is appended straight to the list, which happens
    // before any page has been given that list.
    Printer *addPrinter(const QString &name, int type, int connection)
    {
        auto *printer = new Printer(m_printers);
        printer->setName(name);
        // Derives a repeatable identifier from the name: "Partner LAN" becomes "uuid-partner-lan".
        // Two printers with the same name would share one.
        printer->setUuid(QStringLiteral("uuid-") + name.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
        printer->setFiscalPrinterType(type);
        printer->setConnectionType(connection);
        m_printers->printers << printer;
        return printer;
    }

    QTemporaryDir m_dir;
    Settings *m_settings = nullptr;
    ThemeManager *m_themeManager = nullptr;
    AuditService *m_audit = nullptr;
    ApiDocumentationController *m_docs = nullptr;
    FakeUpdateService *m_update = nullptr;
    AndroidServiceController *m_android = nullptr;
    Printers *m_printers = nullptr;
    // Created without a parent, so shutDown() is the only place that deletes it.
    Server *m_server = nullptr;
    PageSupport *m_support = nullptr;
    EmulatorThread m_emulatorThread;
};

QUICK_TEST_MAIN_WITH_SETUP(tallomer_apppages, Setup)

#include "tst_apppages.moc"

/*
 * Runs the QML tests against the context properties that the main window reads. Qt Quick Test
 * calls the slots of Setup: the style is chosen once the application object exists, then the
 * properties are placed on the engine's root context before a test's QML is loaded. ThemeManager
 * and TrayMenuPositioner are parented to the engine and go with it, while Settings and Validation
 * come from GetInstance.
 */
#include "mockprinters.h"

#include <settings.h>
#include <thememanager.h>
#include <traymenupositioner.h>
#include <validation.h>

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QtQuickTest>

// Publishes what the main window reads, as start-up does: the shell's own objects and a printer list
// whose printing the tests control.
class Setup : public QObject
{
    Q_OBJECT

public slots:
    // The style has to be set before QML that imports Qt Quick Controls is loaded; a later call
    // would come too late.
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Basic")); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        const QString config = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                   .filePath(QStringLiteral("Tallomer/Tallomer.config.ini"));
        // The directory is made first, so that a settings file can be written there on a fresh
        // machine.
        QDir().mkpath(QFileInfo(config).absolutePath());
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("applicationDisplayName"), QStringLiteral("Tallomer"));
        context->setContextProperty(QStringLiteral("applicationVersion"), QStringLiteral("3.5"));
        context->setContextProperty(QStringLiteral("applicationCopyright"), QStringLiteral("© 2026 Orvane"));
        context->setContextProperty(QStringLiteral("startVisible"), false);
        // The platform flags are fixed, so the QML sees a Linux desktop without a system tray
        // whatever system runs the tests.
        context->setContextProperty(QStringLiteral("isLinux"), true);
        context->setContextProperty(QStringLiteral("isAndroid"), false);
        context->setContextProperty(QStringLiteral("isIOS"), false);
        context->setContextProperty(QStringLiteral("platformSupportsSystemTray"), false);
        context->setContextProperty(QStringLiteral("openApiDocsAtStartup"), false);
        context->setContextProperty(QStringLiteral("themeManager"), new ThemeManager(engine));
        context->setContextProperty(QStringLiteral("trayMenuPositioner"), new TrayMenuPositioner(engine));
        context->setContextProperty(QStringLiteral("globalSettings"), Settings::GetInstance(QString(), config));
        context->setContextProperty(QStringLiteral("validation"), Validation::GetInstance());
        context->setContextProperty(QStringLiteral("printers"), new MockPrinters);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tallomer_controls, Setup)

#include "tst_qmlcontrols.moc"

#include <thememanager.h>

#include <QDir>
#include <QLoggingCategory>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQuickTest>

namespace {

// The input method is chosen when the application object is made, so it is set before main runs.
const bool kEnvironmentReady = [] {
    qputenv("QT_IM_MODULE", QByteArrayLiteral("qtvirtualkeyboard"));
    qputenv("QT_VIRTUALKEYBOARD_LAYOUT_PATH", QByteArrayLiteral(":/KeyboardStyle/QtQuick/VirtualKeyboard/Layouts"));
    return true;
}();

} // namespace

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // The spell checker warns from its own thread that it has no Romanian dictionary; the test
        // logger crashes on a message from another thread while it moves to the next test function.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.virtualkeyboard.hunspell.warning=false"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        Q_ASSERT(kEnvironmentReady);
        engine->addImportPath(QStringLiteral("qrc:/KeyboardStyle"));
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("screenshotDir"), QStringLiteral(SCREENSHOT_DIR));
        context->setContextProperty(QStringLiteral("themeManager"), new ThemeManager(engine));
        context->setContextProperty(QStringLiteral("isAndroid"), false);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tallomer_keyboard, Setup)

#include "tst_keyboardstyle.moc"

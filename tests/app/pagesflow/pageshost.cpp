/*
 * Runs the real main.qml in a window and lets a test drive it by evaluating JavaScript and sending
 * mouse and key events. load builds the engine, sets the context properties and keeps the root
 * window; the other methods use m_engine and m_window unchecked, so they may be called only after
 * load has returned true. A test names an item by a JavaScript expression, which eval resolves and
 * centreOf turns into the point that click and hover use. The waiting methods process events
 * themselves, so the interface keeps running while a test waits.
 */
#include "pageshost.h"

#include <printerfilter.h>
#include <printerlist.h>
#include <settings.h>
#include <thememanager.h>
#include <traymenupositioner.h>
#include <validation.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QQuickItem>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// Put in front of the code given to eval. find searches depth first by objectName and also enters
// contentItem, since the items of a window or control may not be among its children. It returns
// null when nothing matches.
const char *kHelpers = R"(
    var find = function(item, name) {
        if (!item) return null;
        if (item.objectName === name) return item;
        var kids = item.children || [];
        for (var i = 0; i < kids.length; ++i) {
            var found = find(kids[i], name);
            if (found) return found;
        }
        if (item.contentItem && item.contentItem !== item) {
            var inContent = find(item.contentItem, name);
            if (inContent) return inContent;
        }
        return null;
    };
    var page = currentPage;
)";

} // namespace

PagesHost::PagesHost(bool runtime, QObject *parent) : QObject(parent), m_runtime(runtime) {}

PagesHost::~PagesHost()
{
    // Destroys the engine, and with it the window and the objects parented to it, while this
    // object is still whole. m_window and m_printers do not own what they point to.
    m_engine.reset();
}

bool PagesHost::load(QString *error)
{
    const QString config = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                               .filePath(QStringLiteral("Tallomer/Tallomer.config.ini"));
    QDir().mkpath(QFileInfo(config).absolutePath());
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // The properties are set before main.qml is loaded because its bindings are first evaluated
    // during the load.
    QQmlContext *context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("applicationDisplayName"), QStringLiteral("Tallomer"));
    context->setContextProperty(QStringLiteral("applicationVersion"), QStringLiteral("3.5"));
    context->setContextProperty(QStringLiteral("applicationCopyright"), QStringLiteral("© 2026 Orvane"));
    context->setContextProperty(QStringLiteral("startVisible"), true);
    context->setContextProperty(QStringLiteral("isLinux"), true);
    context->setContextProperty(QStringLiteral("isAndroid"), false);
    context->setContextProperty(QStringLiteral("isIOS"), false);
    context->setContextProperty(QStringLiteral("isMacOS"), false);
    context->setContextProperty(QStringLiteral("platformSupportsSystemTray"), false);
    context->setContextProperty(QStringLiteral("openApiDocsAtStartup"), false);
    context->setContextProperty(QStringLiteral("ApplicationPath"), QDir::tempPath());
    // A context property does not take ownership of its object, so the engine is made the parent
    // and deletes it.
    context->setContextProperty(QStringLiteral("themeManager"), new ThemeManager(m_engine.get()));
    context->setContextProperty(QStringLiteral("trayMenuPositioner"), new TrayMenuPositioner(m_engine.get()));
    context->setContextProperty(QStringLiteral("globalSettings"), Settings::GetInstance(QString(), config));
    context->setContextProperty(QStringLiteral("validation"), Validation::GetInstance());
    m_printers = new Printers(m_engine.get(), m_runtime);
    auto *filter = new PrinterFilterModel(m_engine.get());
    filter->setSourceModel(m_printers);
    context->setContextProperty(QStringLiteral("printers"), m_printers);
    context->setContextProperty(QStringLiteral("printerFilter"), filter);
    m_engine->load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    // A page from the resources loads synchronously, so an empty list at this point means that the
    // load failed.
    if (m_engine->rootObjects().isEmpty()) {
        if (error)
            *error = QStringLiteral("main.qml did not load");
        return false;
    }
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    if (!m_window) {
        if (error)
            *error = QStringLiteral("the root object is not a window");
        return false;
    }
    m_window->show();
    return true;
}

// Runs the code as the body of a function, so it needs its own return, and its variables are gone
// after the call. The window is the scope object, which is how currentPage is found. The error is
// written only on failure and otherwise left as it was.
QVariant PagesHost::eval(const QString &code, QString *error)
{
    QQmlExpression expression(m_engine->rootContext(), m_window,
                              QStringLiteral("(function() { %1\n %2 })()").arg(QString::fromLatin1(kHelpers), code));
    bool undefined = false;
    const QVariant value = expression.evaluate(&undefined);
    if (expression.hasError() && error)
        *error = expression.error().toString();
    return value;
}

// The condition is tried at least once, even with a timeout of zero. A script error counts as not
// yet true, so a condition may name an item still to be created; last then holds the error of the
// latest attempt, or is empty.
bool PagesHost::waitFor(const QString &condition, int timeoutMs, QString *last)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QString error;
        // Boolean turns a found item into true. Left as an object, it would give false in toBool.
        const QVariant value = eval(QStringLiteral("return Boolean(%1);").arg(condition), &error);
        if (last)
            *last = error;
        if (value.toBool())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

void PagesHost::settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool PagesHost::waitForFrame(int timeoutMs)
{
    // The scene graph may draw on a thread of its own.
    std::atomic<int> frames{0};
    // The direct connection counts in the thread that emits the signal, hence the atomic counter,
    // and does not wait for this thread's event loop.
    const QMetaObject::Connection counting =
        connect(m_window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; }, Qt::DirectConnection);
    // An idle scene draws nothing, so a frame has to be requested.
    m_window->update();
    QDeadlineTimer deadline(timeoutMs);
    while (frames.load() == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // The lambda refers to a local variable, so the connection must not outlive this call.
    disconnect(counting);
    return frames.load() > 0;
}

QImage PagesHost::grab()
{
    return m_window->grabWindow();
}

// Returns (-1, -1) when the expression gives no visible item. An item of 100 by 40 placed at (30,
// 10), unscaled, gives (80, 30) in scene coordinates, which are also those of the window's mouse
// events.
QPoint PagesHost::centreOf(const QString &item, QString *error)
{
    QQuickItem *target = qobject_cast<QQuickItem *>(eval(QStringLiteral("return %1;").arg(item), error).value<QObject *>());
    if (!target || !target->isVisible()) {
        // An error from the script says more than the general message and is kept. The caller's
        // string must be empty on entry for the general message to be set.
        if (error && error->isEmpty())
            *error = item + QStringLiteral(" names no visible item");
        return QPoint(-1, -1);
    }
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
}

bool PagesHost::click(const QString &item, QString *error)
{
    const QPoint centre = centreOf(item, error);
    if (centre.x() < 0)
        return false;
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre);
    return true;
}

bool PagesHost::hover(const QString &item, QString *error)
{
    const QPoint centre = centreOf(item, error);
    if (centre.x() < 0)
        return false;
    QTest::mouseMove(m_window, centre);
    return true;
}

// Sends one key click per character to the window, so the target field must already have the
// focus. toLatin1 gives zero for a letter outside Latin-1, such as "ș", so the text must stay
// within that set.
void PagesHost::type(const QString &text)
{
    for (const QChar character : text)
        QTest::keyClick(m_window, character.toLatin1());
}

void PagesHost::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window, key, modifiers);
}

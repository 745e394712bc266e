/*
 * Drives the application's QML window on a private X display and checks that its texts follow a
 * switch from Romanian to English. The same binary plays two roles: as the test it starts itself
 * again as a child process, and as the child it loads the window, saves a PNG per shot and
 * language and prints a "SHOT" line for each. The child writes the ini file first, then loads the
 * window, connects the language switcher and walks a table of shots. The test reads the printed
 * lines back, drops those whose image does not load, and compares the texts with the expected
 * ones. Standard output is thus the channel between the two, and the exit code tells whether the
 * run got to its end.
 */
#include "xvfbdisplay.h"
#include "pageshost.h"
#include "../../qml/apppages/fakeupdateservice.h"
#include "../startup/programrunner.h"

#include "datecsemulator.h"
#include "emulatorthread.h"

#include <languageswitcher.h>
#include <datecs.h>
#include <fiscalprinter.h>
#include <printer.h>
#include <printerexecutor.h>
#include <printerworker.h>
#include <printerlist.h>
#include <printertimings.h>
#include <settings.h>
#include <updateservice.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

// Bounds the waits for a window to show and for the printer list to come back. The wait for a
// shot's own condition has a longer limit, given where it is used.
const int kWaitMs = 20000;

// On Linux this location follows XDG_CONFIG_HOME, which runChild() points into a temporary home.
// The ini file written here and the one Settings opens must be the same, so both take the path
// from this function.
QString configPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tallomer/Tallomer.config.ini"));
}

// One entry of the App/Printers array. The index also makes the uuid, so index 2 gives "uuid-2",
// and two entries must not share one. Port 3999 is a filler that runPrinterTexts() replaces by
// inserting the same key again.
QJsonObject savedPrinter(int index, const QString &name, int family)
{
    const QJsonArray vats{QJsonObject{{"disabled", false}, {"index", "1"}, {"name", "TVA A"}, {"value", "19"}}};
    const QJsonArray pays{
        QJsonObject{{"implicitPaymentMethod", true}, {"index", 0}, {"interzis", false}, {"name", "Numerar"}, {"value", "1"}}};
    return {{"index", index}, {"name", name}, {"uuid", QStringLiteral("uuid-%1").arg(index)},
            {"fiscalPrinterType", family}, {"connectionType", 2}, {"ip", "127.0.0.1"}, {"port", 3999},
            {"fileType", "fprint"}, {"fileExtension", "inp"}, {"fieldSeparator", ";"}, {"maxCharactersPerLine", 42},
            {"useImplicitPaymentMethod", true}, {"vats", vats}, {"payMethods", pays}};
}

// Flushed line by line because standard output is a pipe in the child and would be buffered: what
// was reported stays readable even when the child is killed on timeout.
void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The 2 travels through takeShots() and main() to become the child's exit code. The line starts
// with "SHOTS", not "SHOT " with a space, so reportedTexts() does not take it for a report.
int fail(const QString &step, const QString &reason)
{
    say(QStringLiteral("SHOTS FAIL %1: %2").arg(step, reason));
    return 2;
}

// One row of a shot table. The strings are JavaScript run by PagesHost::eval(): open is a list of
// statements and may be empty when the printer list itself is the subject, while ready and check
// must be single expressions, since takeShots() appends to the one and puts "return" before the
// other.
struct Shot
{
    QString name;
    QString open;      // script that brings the page or popup up
    QString ready;     // condition that holds once it is up
    QString check;     // expression whose value is reported, one per language
    // What is done once it is up, before the shot; returns why it could not be done.
    std::function<QString(PagesHost &)> act = {};
};

// Wraps plain JavaScript as a Shot::act. The code is captured by value because the function object
// is kept in the table after this call returns. An empty error text means success.
std::function<QString(PagesHost &)> script(const QString &code)
{
    return [code](PagesHost &host) {
        QString error;
        host.eval(code, &error);
        return error;
    };
}

// Takes every shot in Romanian, then in English, each from the printer list, and reports what it shows.
int takeShots(PagesHost &host, const QList<Shot> &shots, const QString &dir,
              const std::function<QString(const QString &language)> &afterLanguage = {})
{
    QDir().mkpath(dir);
    // Animations advance only while the window renders: start once it is on the screen.
    if (!QTest::qWaitFor([&] { return host.window()->isExposed(); }, kWaitMs) || !host.waitForFrame(kWaitMs))
        return fail(QStringLiteral("window"), QStringLiteral("the window never showed"));
    // The first frames are slow (shaders, fonts); let them pass before the first shot's buttons animate.
    host.settle(1000);
    // Language is the outer loop, so the whole table runs in Romanian before the switch. State
    // that a shot leaves behind in the models or settings is therefore still there when the table
    // starts again in English.
    for (const QString &language : {QStringLiteral("ro"), QStringLiteral("en")}) {
        // Both callers connect Settings::lngChanged to a LanguageSwitcher before they get here;
        // without that connection the setting would change and the texts would not.
        host.eval(QStringLiteral("globalSettings.setLng('%1');").arg(language));
        for (const Shot &shot : shots) {
            // Drops the page of the previous shot and any printer copy being edited, so that each
            // shot opens its page afresh in the current language.
            host.eval(QStringLiteral("popToFirst(false); printers.discardCurrentPrinterCopy();"));
            // The page name alone is not enough: the stack can still be moving between pages, and
            // the next script would push onto it in the middle of that.
            if (!host.waitFor(QStringLiteral("currentPageName === 'PrintersView.qml' && !selectionStack.busy"), kWaitMs))
                return fail(shot.name, QStringLiteral("the list did not come back"));
            QString error;
            if (!shot.open.isEmpty())
                host.eval(shot.open, &error);
            // Holds what the last try gave, so that a timeout can say more than that the condition
            // was false.
            QString last;
            // A real printer that is switched off takes its connection attempts before it answers.
            if (!error.isEmpty() || !host.waitFor(shot.ready + QStringLiteral(" && !selectionStack.busy"), 60000, &last))
                return fail(shot.name, QStringLiteral("%1 never held (%2 %3)").arg(shot.ready, error, last));
            // The assignment inside the condition is meant: act's answer is stored and tested at
            // once, and any text other than an empty one ends the run with that text as the
            // reason.
            if (shot.act && !(error = shot.act(host)).isEmpty())
                return fail(shot.name, error);
            // A popup is "opened" once it has faded in, but buttons take 100 ms to change colour and nothing
            // says when they are done: let the frames of that time go by, then take the next one.
            host.settle(300);
            // The result is not looked at: a page where nothing moves may have no new frame to
            // draw, and then the picture on the screen is already the final one.
            host.waitForFrame(2000);
            // The "-ro" or "-en" at the end is exactly three characters, which reportedTexts()
            // cuts off again to get the shot's name.
            const QString file = QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(shot.name, language));
            if (!host.grab().save(file))
                return fail(shot.name, QStringLiteral("could not save ") + file);
            // The fields are separated by spaces and the free text comes last, so only the text
            // may contain spaces; the directory and the shot names must not. The text must also
            // stay on one line, because the reader splits the output at line ends.
            say(QStringLiteral("SHOT %1 %2 %3").arg(file, language,
                                                    host.eval(QStringLiteral("return %1;").arg(shot.check)).toString()));
            // Popups are closed by hand before the next round pops the page. Pages without a
            // monetarDialog are passed over by the test on s, and the last call takes back what
            // the closing-notice shot switched on.
            host.eval(QStringLiteral("var s = currentPage; if (s && s.monetarDialog) { s.monetarDialog.close();"
                                     " s.monetarDialog.clearText(); find(s.intervalDialog.contentItem, 'intervalStart').closePicker();"
                                     " s.intervalDialog.close(); }"
                                     " printers.setAppAboutToClose(false);"));
        }
        // Runs once per language, after the whole table and while that language is still set. An
        // empty function, the default, skips it.
        if (afterLanguage) {
            if (const QString problem = afterLanguage(language); !problem.isEmpty())
                return fail(QStringLiteral("after the shots in ") + language, problem);
        }
    }
    return 0;
}

// The notice of a start made while the running instance closes, which did not end in the time the start
// waited for it: a window of its own, as a second start shows it.
QString shootClosingStartNotice(QQmlEngine *mainEngine, const QString &dir, const QString &language)
{
    // A separate engine, as a second start of the program would have. It is local, so the notice
    // and its window go away when this function returns and do not cover the next language's
    // shots.
    QQmlApplicationEngine engine;
    // A new engine does not inherit the main engine's UI language, so it is given here, before the
    // QML is loaded.
    engine.setUiLanguage(language);
    QQmlContext *context = engine.rootContext();
    // Lends the main engine's objects to this one. They must be in the context before load(),
    // because the bindings of the notice are evaluated while it is created.
    for (const char *name : {"themeManager", "globalSettings", "applicationDisplayName"})
        context->setContextProperty(QString::fromLatin1(name), mainEngine->rootContext()->contextProperty(QString::fromLatin1(name)));
    context->setContextProperty(QStringLiteral("instanceClosing"), true);
    engine.load(QUrl(QStringLiteral("qrc:/qml/StartupMessageBox.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return QStringLiteral("the notice did not load");
    if (!QTest::qWaitFor([&] { return window->isExposed(); }, kWaitMs))
        return QStringLiteral("the notice never showed");
    // There is no PagesHost around this window, so a plain wait stands in for settle() and lets
    // the first frames pass.
    QTest::qWait(500);
    const QString file = QDir(dir).filePath(QStringLiteral("closing-start-notice-%1.png").arg(language));
    if (!window->grabWindow().save(file))
        return QStringLiteral("could not save ") + file;
    // Same line format as takeShots(), so the parent finds this notice under
    // "closing-start-notice" although it is in no shot table.
    say(QStringLiteral("SHOT %1 %2 %3").arg(file, language, window->title()));
    return QString();
}

// Child: the pages whose texts follow the language, in Romanian then in English, saved as PNG files.
// Each shot also reports one text it shows, so the parent can tell that the language really changed.
int runShots(const QString &dir)
{
    {
        // The block ends the life of the QSettings object before the window is loaded: the values
        // have to be in the file by the time the application reads it.
        QDir().mkpath(QFileInfo(configPath()).absolutePath());
        QSettings ini(configPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("App/CommunicationType"), QStringLiteral("file"));
        ini.setValue(QStringLiteral("App/Lng"), QStringLiteral("ro"));
        ini.setValue(QStringLiteral("App/ThemeName"), QStringLiteral("light"));
        const QJsonArray printers{savedPrinter(1, QStringLiteral("Casă 1"), 1), savedPrinter(2, QStringLiteral("Depozit Partener"), 2)};
        // The printer list is kept as one string value holding compact JSON, not as an ini array.
        ini.setValue(QStringLiteral("App/Printers"), QString::fromUtf8(QJsonDocument(printers).toJson(QJsonDocument::Compact)));
        ini.sync();
    }
    PagesHost host(false);
    QString error;
    if (!host.load(&error))
        return fail(QStringLiteral("load"), error);
    QQmlEngine *engine = qmlEngine(host.window());
    Settings *settings = Settings::GetInstance(QString(), configPath());
    LanguageSwitcher switcher(settings, engine);
    // Connected before the stored language is applied and before any shot calls setLng(), so no
    // change is missed. The switcher is a local declared after the host, hence destroyed before it
    // and before the engine it points to.
    QObject::connect(settings, &Settings::lngChanged, &switcher, &LanguageSwitcher::onLanguageChanged);
    switcher.applyStoredLanguage();
    FakeUpdateService update;
    engine->rootContext()->setContextProperty(QStringLiteral("updateService"), &update);
    engine->rootContext()->setContextProperty(QStringLiteral("applicationCopyright"),
                                              QStringLiteral("© 2026 Orvane. Toate drepturile rezervate."));

    // Expression for what the model holds in role 289 of its first row. The scripts put it in
    // place of %1 and use the result as a printer object, with setErrors(), uuid, name and
    // fileType.
    const QString first = QStringLiteral("printers.data(printers.index(0, 0), 289)");
    // The order matters, since some shots build on the one before. list-compact-all only resets
    // the status filter: the compact view and the empty search come from list-compact-one-error,
    // where one of the two saved printers has an error, so the count goes from 1 to 2.
    // app-settings switches the communication type to 'server' and interval-date-picker puts
    // 'file' back; closing-notice likewise restores the update service that
    // update-card-unconfigured changed, ready for the next language.
    const QList<Shot> shots = {
        {QStringLiteral("list-errors-filter"),
         QStringLiteral("var p = %1; p.setErrors([]); p.setHasErrors(false);"
                        "globalSettings.setPrinterListCompactView(false); printerFilter.searchText = '';"
                        "printerFilter.statusFilter = 1;").arg(first),
         QStringLiteral("find(page, 'emptyLabel').visible"), QStringLiteral("find(page, 'emptyLabel').text")},
        {QStringLiteral("list-search-errors"),
         QStringLiteral("var p = %1; p.setErrors([]); p.setHasErrors(false); printerFilter.statusFilter = 1;"
                        "find(page, 'searchField').txtText = 'Casă';").arg(first),
         QStringLiteral("find(page, 'emptyLabel').visible && printerFilter.searchText === 'Casă'"),
         QStringLiteral("find(page, 'emptyLabel').text")},
        {QStringLiteral("list-compact-one-error"),
         QStringLiteral("var p = %1; p.setErrors(['Eroare de comunicație cu imprimanta']); p.setHasErrors(true);"
                        "find(page, 'searchField').txtText = '';"
                        "globalSettings.setPrinterListCompactView(true); printerFilter.statusFilter = 1;").arg(first),
         QStringLiteral("printerFilter.count === 1 && find(page, 'printerGrid').cellHeight === 88"),
         QStringLiteral("find(page, 'resultCount').text")},
        {QStringLiteral("list-compact-all"),
         QStringLiteral("printerFilter.statusFilter = 0;"),
         QStringLiteral("printerFilter.count === 2"), QStringLiteral("find(page, 'resultCount').text")},
        {QStringLiteral("app-settings"),
         QStringLiteral("globalSettings.setPrinterListCompactView(false); globalSettings.setCommunicationType('server');"
                        "pushPage('AppSettings.qml');"),
         QStringLiteral("currentPageName === 'AppSettings.qml' && find(page, 'apiTokenField').visible"),
         QStringLiteral("copyrightText"),
         // The communication card, with the token the billing program uses, scrolled into view.
         script(QStringLiteral("var f = find(page, 'apiTokenField'); var v = f; while (v && v.contentY === undefined) v = v.parent;"
                        "v.contentY = Math.max(0, f.mapToItem(v.contentItem, 0, 0).y - 260);"))},
        {QStringLiteral("interval-date-picker"),
         QStringLiteral("globalSettings.setCommunicationType('file'); printers.setCurrentPrinter(1);"
                        "var s = pushPage('StatusPrinter.qml'); s.intervalDialog.open();"
                        "find(s.intervalDialog.contentItem, 'intervalStart').openPicker();"),
         QStringLiteral("currentPageName === 'StatusPrinter.qml' && page.intervalDialog.opened"
                        " && find(page.intervalDialog.contentItem, 'intervalStart').opened"),
         QStringLiteral("find(page.intervalDialog.contentItem, 'intervalStart').locale")},
        {QStringLiteral("monetar-refused"),
         QStringLiteral("printers.setCurrentPrinter(1); var s = pushPage('StatusPrinter.qml'); s.openMonetar(true);"
                        "s.monetarDialog.valueText = '25.50'; s.submitMonetar('25.50', '');"),
         QStringLiteral("currentPageName === 'StatusPrinter.qml' && page.monetarDialog.opened"
                        " && page.monetarDialog.errorText !== ''"),
         QStringLiteral("page.monetarDialog.title")},
        {QStringLiteral("file-format-docs"),
         QStringLiteral("var p = %1; pushPage('FileFormatDocs.qml', {initialPrinterUuid: p.uuid,"
                        " initialPrinterName: p.name, initialFileType: p.fileType});").arg(first),
         QStringLiteral("currentPageName === 'FileFormatDocs.qml' && page.categoryOptions.length > 0"),
         QStringLiteral("page.categoryOptions.map(function(c) { return c.text }).join(', ')")},
        {QStringLiteral("monetar-comma"),
         QStringLiteral("printers.setCurrentPrinter(1); var s = pushPage('StatusPrinter.qml'); s.openMonetar(true);"),
         QStringLiteral("currentPageName === 'StatusPrinter.qml' && page.monetarDialog.opened"
                        " && find(page.monetarDialog.contentItem, 'monetarValue').innerTextBox.activeFocus"),
         QStringLiteral("page.monetarDialog.valueText"),
         [](PagesHost &host) { host.type(QStringLiteral("12,50")); return QString(); }},
        {QStringLiteral("update-card-unconfigured"),
         QStringLiteral("updateService.updatesConfigured = false;"
                        "updateService.statusMessage = qsTranslate('UpdateService', 'Actualizările automate nu sunt configurate.');"
                        "updateService.notify(); pushPage('AppSettings.qml');"),
         QStringLiteral("currentPageName === 'AppSettings.qml'"),
         QStringLiteral("find(page, 'checkButton').text + (find(page, 'checkButton').enabled ? ' enabled' : ' disabled')")},
        {QStringLiteral("closing-notice"),
         QStringLiteral("updateService.updatesConfigured = true; updateService.reset(); printers.setAppAboutToClose(true);"),
         QStringLiteral("(function() { for (var i = 0; i < contentData.length; ++i) if (contentData[i].objectName === 'closingNotice')"
                        " return contentData[i].opened; return false })()"),
         QStringLiteral("(function() { for (var i = 0; i < contentData.length; ++i) if (contentData[i].objectName === 'closingNotice')"
                        " return contentData[i].message; return '' })()")},
    };
    // Capturing dir by reference works because takeShots() calls the lambda only while it is
    // running itself, and dir outlives that call.
    return takeShots(host, shots, dir,
                     [engine, &dir](const QString &language) { return shootClosingStartNotice(engine, dir, language); });
}

// Child: what a real printer reports, in Romanian then in English: one printer switched off, one with a
// receipt left open, the file-format help page's test on the first, and the update card after each switch.
int runPrinterTexts(const QString &dir)
{
    // The defaults are changed before the host creates its printers, starting from the existing
    // values so that only the poll cooldown differs.
    PrinterTimings timings = Printer::defaultTimings();
    timings.pollCooldownMs = 0;
    Printer::setDefaultTimings(timings);
    EmulatorThread thread;
    thread.start();
    quint16 port = 0;
    QString error;
    // On success port holds the emulator's port, which goes into the saved entry of the second
    // printer below. That is why the emulator has to be up before the ini file is written.
    DatecsEmulator *emulator = DatecsEmulator::startOnTcp(thread, &port, 0, &error);
    if (!emulator)
        return fail(QStringLiteral("emulator"), error);
    // The state is read, changed in one field and set as a whole, so the other fields keep the
    // emulator's own values.
    DatecsEmulatorState open = emulator->state();
    open.fiscalReceiptOpen = true;
    emulator->setState(open);
    {
        QDir().mkpath(QFileInfo(configPath()).absolutePath());
        QSettings ini(configPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("App/CommunicationType"), QStringLiteral("file"));
        ini.setValue(QStringLiteral("App/Lng"), QStringLiteral("ro"));
        ini.setValue(QStringLiteral("App/ThemeName"), QStringLiteral("light"));
        // An address no update server answers: the card has a state of its own to show.
        ini.setValue(QStringLiteral("Update/ManifestUrl"), QStringLiteral("http://updates.example.invalid/stable.json"));
        QJsonObject off = savedPrinter(1, QStringLiteral("Casa oprita"), 1);
        // Nothing is started on this port, so a connection to it is refused, as with a printer
        // that is switched off.
        off.insert(QStringLiteral("port"), int(freePort()));
        QJsonObject receipt = savedPrinter(2, QStringLiteral("Casa cu bon"), 1);
        receipt.insert(QStringLiteral("port"), int(port));
        ini.setValue(QStringLiteral("App/Printers"),
                     QString::fromUtf8(QJsonDocument(QJsonArray{off, receipt}).toJson(QJsonDocument::Compact)));
        ini.sync();
    }
    PagesHost host(true);
    if (!host.load(&error))
        return fail(QStringLiteral("load"), error);
    QQmlEngine *engine = qmlEngine(host.window());
    Settings *settings = Settings::GetInstance(QString(), configPath());
    LanguageSwitcher switcher(settings, engine);
    QObject::connect(settings, &Settings::lngChanged, &switcher, &LanguageSwitcher::onLanguageChanged);
    switcher.applyStoredLanguage();
    // A printer switched off refuses every connection; its attempts are shortened so that it answers soon.
    PrinterWorker *off = host.printers()->getFiscalPrinter(QStringLiteral("Casa oprita"));
    // The name is the key here, so it must match the one saved above; the shot scripts look for
    // the card under the same name.
    if (!off)
        return fail(QStringLiteral("printer"), QStringLiteral("the printer that is off has no worker"));
    // The lambda runs in the thread the executor lives in, and this thread waits until it is done,
    // so the new timing is in force before any shot opens a page. A blocking queued call would
    // deadlock if the executor lived in the calling thread.
    QMetaObject::invokeMethod(
        off->executor,
        [state = off->state] {
            // Starts from a default Timing and changes just the length of a connection attempt.
            // When there is no Datecs driver behind the printer the timing is left as it was.
            QOrvaneFiscalPrinter::Datecs::Timing timing;
            timing.connectAttemptMs = 200;
            if (state->printer && state->printer->m_datecs)
                state->printer->m_datecs->setTiming(timing);
        },
        Qt::BlockingQueuedConnection);
    UpdateService update(host.printers(), nullptr, nullptr, false);
    engine->rootContext()->setContextProperty(QStringLiteral("updateService"), &update);
    // Called here once, while the stored Romanian is in use. The update-card shot later reads the
    // status message in each language, so it also shows whether a message made earlier follows the
    // switch.
    update.checkForUpdates(true);

    // The page reads the printer when it opens: what it shows then was made in the language in use.
    const QString reported = QStringLiteral("currentPageName === 'StatusPrinter.qml' && !selectionStack.busy"
                                            " && page.lastOperationTime !== '—' && !printers.currentPrinter.printerBusy");
    // Each status page is taken as ready only when the printer has been read: an operation time is
    // shown, the printer is not busy, and the expected kind of message is in its list. The card
    // shot has no script to open anything, because the card is on the printer list where each shot
    // begins.
    const QList<Shot> shots = {
        {QStringLiteral("status-printer-off"), QStringLiteral("printers.setCurrentPrinter(1); pushPage('StatusPrinter.qml');"),
         reported + QStringLiteral(" && page.activeErrors.length > 0"),
         QStringLiteral("page.activeErrors[0] + ' | ' + page.activeInfo[0]")},
        {QStringLiteral("status-receipt-open"), QStringLiteral("printers.setCurrentPrinter(2); pushPage('StatusPrinter.qml');"),
         reported + QStringLiteral(" && page.activeWarnings.length > 0"),
         QStringLiteral("page.activeWarnings[0] + ' | ' + find(page, 'warningPanel').panelSubtitle"
                        " + ' | X report ' + (find(page, 'actionX').enabled ? 'enabled' : 'disabled')")},
        {QStringLiteral("card-printer-off"), QString(),
         QStringLiteral("find(page, 'printerCard_Casa oprita') !== null"),
         QStringLiteral("(function(c) { return page.badgeTooltip(c.model, c.printer) })(find(page, 'printerCard_Casa oprita'))"),
         [](PagesHost &host) {
             // The text is what counts for takeShots(), not the bool from hover(): empty means the
             // mouse is on the badge and the shot can be taken.
             QString error;
             host.hover(QStringLiteral("find(find(page, 'printerCard_Casa oprita'), 'cardBadge')"), &error);
             return error;
         }},
        {QStringLiteral("docs-example-outcome"),
         QStringLiteral("var p = printers.data(printers.index(0, 0), 289); pushPage('FileFormatDocs.qml', {initialPrinterUuid:"
                        " p.uuid, initialPrinterName: p.name, initialFileType: p.fileType});"),
         QStringLiteral("currentPageName === 'FileFormatDocs.qml' && !selectionStack.busy && page.canRun"),
         QStringLiteral("page.resultText.split('\\n').slice(0, 5).join(' / ')"),
         // The test runs the example on the printer that is switched off.
         [](PagesHost &host) {
             QString error;
             QString last;
             if (!host.click(QStringLiteral("find(page, 'runButton')"), &error))
                 return error;
             // Waits for the one result state the shot expects; a test that ends in another state
             // runs into the timeout and fails with the page's own text. The report then joins the
             // first five lines with " / ", so the empty third line between errors and information
             // shows up as "/  /".
             if (!host.waitFor(QStringLiteral("!page.testBusy && page.resultState === 3"), 60000, &last))
                 return QStringLiteral("the example's test did not end (%1): %2")
                     .arg(last, host.eval(QStringLiteral("return page.resultText;")).toString());
             return QString();
         }},
        {QStringLiteral("update-card"), QStringLiteral("pushPage('AppSettings.qml');"),
         QStringLiteral("currentPageName === 'AppSettings.qml' && !selectionStack.busy"),
         QStringLiteral("updateService.statusMessage")},
    };
    // The result is kept and returned last, so that the closing flag is set and given time to take
    // effect after a failed run too.
    const int result = takeShots(host, shots, dir);
    host.eval(QStringLiteral("printers.setAppAboutToClose(true);"));
    host.settle(200);
    return result;
}

// The shots' reports: name -> language -> the text the shot reported.
QHash<QString, QHash<QString, QString>> reportedTexts(const QString &out)
{
    // Filled from the child's whole output; other lines, such as log output or a failure message,
    // are passed over. If a name and language came twice, the later text would replace the earlier
    // one.
    QHash<QString, QHash<QString, QString>> texts;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("SHOT ")))
            continue;
        const QStringList parts = line.mid(5).split(QLatin1Char(' '));
        // The picture is really loaded, so a line whose file is missing or unreadable leaves no
        // entry, and expectShown() then fails on an empty text.
        if (parts.size() < 2 || QImage(parts.at(0)).isNull())
            continue;
        // For ".../closing-notice-ro.png" the base name is "closing-notice-ro", and without its
        // last three characters "closing-notice" remains.
        const QString name = QFileInfo(parts.at(0)).completeBaseName().chopped(3);
        // The text was split at its spaces along with the rest; joining the parts from the third
        // on with single spaces gives it back unchanged.
        texts[name][parts.at(1)] = parts.mid(2).join(QLatin1Char(' '));
        qInfo().noquote() << "screenshot:" << parts.at(0) << "shows" << parts.mid(2).join(QLatin1Char(' '));
    }
    return texts;
}

} // namespace

// The parent side of the test. Qt Test calls initTestCase() first and cleanupTestCase() last, so
// both test functions share one X display and one temporary directory, but each starts its own
// child with its own home below that directory and sees nothing of the other's settings.
class LanguageScreensTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void changedPagesInBothLanguages();
    void printerTextsInBothLanguages();

private:
    QString runChild(const QString &mode, const QString &home, int *exitCode);

    QTemporaryDir m_dir;
    XvfbDisplay m_xvfb;
};

void LanguageScreensTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A skip in initTestCase() skips all test functions of the class, so a machine without Xvfb
    // reports a skip and not a failure.
    if (!m_xvfb.start(410, 13))
        QSKIP("Xvfb is not installed or no display could be started");
}

void LanguageScreensTest::cleanupTestCase()
{
    m_xvfb.stop();
}

// Starts this same program in the given mode and returns its standard output. exitCode gets the
// child's own code, or -1 when it did not start, crashed or was killed on timeout, so 0 stands for
// a complete run only.
QString LanguageScreensTest::runChild(const QString &mode, const QString &home, int *exitCode)
{
    QDir().mkpath(home + QStringLiteral("/run"));
    // The XDG base directory rules want the runtime directory to be accessible to its owner alone.
    QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_xvfb.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    // With HOME and the XDG directories inside the temporary directory the child neither reads nor
    // overwrites the settings of the user who runs the tests.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    QProcess child;
    child.setProcessEnvironment(env);
    // main() recognises the mode as the first argument and takes the screenshot directory as the
    // second. The pictures go to that build-time directory, not to the temporary one, so they are
    // still there after the test.
    child.start(QCoreApplication::applicationFilePath(), {mode, QStringLiteral(SCREENSHOT_DIR)});
    if (!child.waitForStarted()) {
        *exitCode = -1;
        return QString();
    }
    if (!child.waitForFinished(240000)) {
        child.kill();
        // After kill() the process must be waited for, otherwise its exit status would not yet say
        // that it ended abnormally.
        child.waitForFinished();
    }
    *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // The test's own message is cut short: what the child said goes to the log whole.
    if (*exitCode != 0)
        qWarning().noquote() << out << QString::fromUtf8(child.readAllStandardError()).right(6000);
    return out;
}

namespace {

// A failed QCOMPARE returns from this helper only, so the calls after it still run and one pass
// can list several wrong texts. A shot with no report compares as an empty string and fails.
void expectShown(const QHash<QString, QHash<QString, QString>> &texts, const char *name, const char *romanian,
                 const char *english)
{
    const QString key = QString::fromLatin1(name);
    QCOMPARE(texts.value(key).value(QStringLiteral("ro")), QString::fromUtf8(romanian));
    QCOMPARE(texts.value(key).value(QStringLiteral("en")), QString::fromUtf8(english));
}

} // namespace

void LanguageScreensTest::changedPagesInBothLanguages()
{
    int exitCode = 0;
    const QString out = runChild(QStringLiteral("--shots"), m_dir.filePath(QStringLiteral("home")), &exitCode);
    // Ends the test function here when the child failed; the texts compared below would be
    // incomplete.
    QCOMPARE(exitCode, 0);
    const auto texts = reportedTexts(out);
    expectShown(texts, "list-errors-filter", "Nicio imprimantă nu are erori.", "No printer has errors.");
    expectShown(texts, "list-search-errors", "Nicio imprimantă cu erori nu corespunde căutării.",
                "No printer with errors matches the search.");
    expectShown(texts, "list-compact-one-error", "1 rezultat", "1 result");
    expectShown(texts, "list-compact-all", "2 rezultate", "2 results");
    expectShown(texts, "app-settings", "© 2026 Orvane. Toate drepturile rezervate.", "© 2026 Orvane. All rights reserved.");
    expectShown(texts, "interval-date-picker", "ro", "en");
    expectShown(texts, "monetar-refused", "Adăugare numerar — Casă 1", "Add cash — Casă 1");
    // The order of the categories is part of the check: in each language they are expected
    // alphabetically, so "Comenzi" comes last and "Commands" first.
    expectShown(texts, "file-format-docs", "Bonuri Fiscale, Bonuri Nefiscale, Comenzi",
                "Commands, Fiscal receipts, Non-fiscal receipts");
    // Typed text is not translated: the comma must come through the key presses unchanged in both
    // languages.
    expectShown(texts, "monetar-comma", "12,50", "12,50");
    expectShown(texts, "update-card-unconfigured", "Verifică acum disabled", "Check now disabled");
    expectShown(texts, "closing-notice", "Aplicația asteaptă ca imprimantele să termine de printat",
                "The application is waiting for the printers to finish printing");
    // Comes from shootClosingStartNotice() and compares the window title, not a text inside the
    // page.
    expectShown(texts, "closing-start-notice", "Tallomer se închide", "Tallomer is closing");
}

void LanguageScreensTest::printerTextsInBothLanguages()
{
    int exitCode = 0;
    const QString out = runChild(QStringLiteral("--printers"), m_dir.filePath(QStringLiteral("printers")), &exitCode);
    QCOMPARE(exitCode, 0);
    const auto texts = reportedTexts(out);
    expectShown(texts, "status-printer-off",
                "Eroare de comunicație. Nu am primit niciun răspuns de la imprimantă. | Verificați dacă imprimanta este "
                "pornită și nu afișează alte erori.",
                "Communication error. No reply was received from the printer. | Check that the printer is switched on "
                "and shows no other errors.");
    expectShown(texts, "status-receipt-open",
                "Bon fiscal deschis. | Bon deschis: verificați documentul înainte de o nouă operație. | X report disabled",
                "Fiscal receipt open. | Open receipt: check the document before a new operation. | X report disabled");
    expectShown(texts, "card-printer-off", "Eroare de comunicație. Nu am primit niciun răspuns de la imprimantă.",
                "Communication error. No reply was received from the printer.");
    // Five lines of the page's result joined by " / ", the third one empty, hence the two slashes
    // with nothing but spaces between them.
    expectShown(texts, "docs-example-outcome",
                "Erori: / • Eroare de comunicație. Nu am primit niciun răspuns de la imprimantă. /  / Informații: / "
                "• Verificați dacă imprimanta este pornită și nu afișează alte erori.",
                "Errors: / • Communication error. No reply was received from the printer. /  / Information: / "
                "• Check that the printer is switched on and shows no other errors.");
    expectShown(texts, "update-card", "Adresa manifestului de actualizare nu este configurată corect.",
                "The update manifest address is not configured correctly.");
}

// Chooses the role by the first argument. With a mode and a directory it is the child, whose
// return value becomes the exit code runChild() reads; otherwise it is the test itself.
int main(int argc, char **argv)
{
    if (argc >= 3 && (qstrcmp(argv[1], "--shots") == 0 || qstrcmp(argv[1], "--printers") == 0)) {
        // The Quick Controls style has to be set before any QML that imports the controls is
        // loaded; later it has no effect.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("Tallomer"));
        app.setApplicationVersion(QStringLiteral("3.5"));
        const QString dir = QString::fromLocal8Bit(argv[2]);
        return qstrcmp(argv[1], "--shots") == 0 ? runShots(dir) : runPrinterTexts(dir);
    }
    // The parent opens no application window of its own; the display it starts is handed to the
    // children through their environment.
    QGuiApplication app(argc, argv);
    LanguageScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languagescreens.moc"

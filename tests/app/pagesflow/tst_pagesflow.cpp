/*
 * Drives the application's pages in a real window on a private X display and checks what they
 * show, save and send to an emulated printer. The test binary runs itself again as a child
 * process: main() picks a child routine when the first argument names a mode, and runs the Qt Test
 * class otherwise. A child writes its settings file, loads the pages, steers them with scripts,
 * clicks and keys, and prints result lines to standard output. The parent starts the display
 * first, gives each mode its own home directory, and judges the child by its exit code, its
 * printed lines and the PNG files it saved.
 */
#include "xvfbdisplay.h"
#include "pageshost.h"
#include "../startup/programrunner.h"

#include "datecsemulator.h"
#include "emulatorthread.h"

#include <printer.h>
#include <printerlist.h>
#include <printertimings.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Upper limit for a single wait, not a fixed delay: the waits poll a condition and go on as soon
// as it holds. A routine has many waits, so their sum can far exceed this value; runChild() sets
// the limit for the whole child.
const int kWaitMs = 20000;

// GenericConfigLocation follows XDG_CONFIG_HOME, which childEnvironment() points into the
// temporary directory. With the home <tmp>/flow the result is
// <tmp>/flow/.config/Tallomer/Tallomer.config.ini. Called without that environment, it would name
// the user's own settings, and presetSettings() would overwrite them.
QString configPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tallomer/Tallomer.config.ini"));
}

// Must run before a PagesHost is created, so that the pages load with these settings in place. The
// printer list is stored as one compact JSON string under a single key, the same form that
// storedPrinter() parses. An empty array gives a start without printers, as runFlow() needs.
void presetSettings(const QString &communicationType, const QJsonArray &printers)
{
    QDir().mkpath(QFileInfo(configPath()).absolutePath());
    QSettings ini(configPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("App/CommunicationType"), communicationType);
    ini.setValue(QStringLiteral("App/Printers"), QString::fromUtf8(QJsonDocument(printers).toJson(QJsonDocument::Compact)));
    // Writes the file now, so that the settings are on disk before anything else opens them.
    ini.sync();
}

// Builds one entry of the App/Printers list. The uuid is derived from the index, so index 2 gives
// uuid-2, and entries stay distinct as long as their indexes do. The address is the local host;
// EmulatedSetup::start() replaces only the port with the one it wants.
QJsonObject savedPrinter(int index, const QString &name, int family)
{
    // One rate is enabled and one disabled, so the page has both states to draw. The values are
    // strings, and typedValuesAreSavedFromTheHeader() relies on this: it reads the first rate back
    // as the string 24 after it was typed over 19.
    const QJsonArray vats{QJsonObject{{"disabled", false}, {"index", "1"}, {"name", "TVA A"}, {"value", "19"}},
                          QJsonObject{{"disabled", true}, {"index", "2"}, {"name", "TVA B"}, {"value", "9"}}};
    const QJsonArray pays{
        QJsonObject{{"implicitPaymentMethod", true}, {"index", 0}, {"interzis", false}, {"name", "Numerar"}, {"value", "1"}},
        QJsonObject{{"implicitPaymentMethod", false}, {"index", 1}, {"interzis", true}, {"name", "Card"}, {"value", "2"}}};
    return {{"index", index}, {"name", name}, {"uuid", QStringLiteral("uuid-%1").arg(index)},
            {"fiscalPrinterType", family}, {"connectionType", 2}, {"ip", "127.0.0.1"}, {"port", 3999},
            {"fileType", "tallomer"}, {"fileExtension", "bon"}, {"fieldSeparator", ";"}, {"maxCharactersPerLine", 42},
            {"useImplicitPaymentMethod", true}, {"vats", vats}, {"payMethods", pays}};
}

void say(const QString &line)
{
    // One line per call is the protocol between child and parent, so the text itself must hold no
    // line break.
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // Standard output is a pipe here and would be buffered in blocks. Flushing after each line
    // lets the parent still see the finished steps when the child crashes or is killed on timeout.
    std::fflush(stdout);
}

// Returns the exit code that the caller passes on, so a routine can report and leave in one
// statement. Any nonzero code makes runChild() print the tail of the child's error output as well.
int fail(const QString &step, const QString &reason)
{
    say(QStringLiteral("FLOW FAIL %1: %2").arg(step, reason));
    return 2;
}

// Child: every page of the printers in both themes, saved as PNG files.
int runScreens(const QString &dir)
{
    // Two printers of different families, so the list page has more than one card. The non-ASCII
    // letter in the first name also sends text beyond ASCII through the settings file and onto the
    // page.
    presetSettings(QStringLiteral("file"), {savedPrinter(1, QStringLiteral("Casă 1"), 1),
                                            savedPrinter(2, QStringLiteral("Depozit Partener"), 2)});
    PagesHost host(false);
    QString error;
    if (!host.load(&error))
        return fail(QStringLiteral("load"), error);
    // Gives the first printer a warning before any picture is taken, so the pages that show it are
    // drawn in that state in both themes.
    host.eval(QStringLiteral("var p = printers.data(printers.index(0, 0), 289);"
                             "p.setWarnings(['Bon fiscal deschis']); p.setHasWarnings(true);"));
    // One picture: the name becomes part of the file name and, except for popups, also names the
    // page expected to be current. An empty open script means the first page is taken as it
    // stands. Entries that give two values keep the default ready condition, which adds nothing to
    // the page check.
    struct Shot
    {
        QString name;
        QString open;
        // What holds once the page or popup is fully shown, its transitions over.
        QString ready = QStringLiteral("true");
    };
    // The scripts assume the state left by the reset at the top of the loop: first page, no edited
    // copy. Thirteen entries in two themes give the 26 files that everyPageRendersInBothThemes()
    // counts, so adding or removing an entry means changing that number too.
    const QList<Shot> shots = {
        {QStringLiteral("PrintersView"), QString()},
        {QStringLiteral("StatusPrinter"), QStringLiteral("printers.setCurrentPrinter(1); pushPage('StatusPrinter.qml');")},
        {QStringLiteral("MonetarPopup"), QStringLiteral("printers.setCurrentPrinter(1); var s = pushPage('StatusPrinter.qml');"
                                                        "s.openMonetar(true);"),
         QStringLiteral("currentPage.monetarDialog.opened")},
        {QStringLiteral("ReceiptTextEditorPopup"), QStringLiteral("printers.setCurrentPrinter(1); var s = pushPage('StatusPrinter.qml');"
                                                                  "s.textEditorDialog.open(); s.textEditorDialog.text = 'Mulțumim pentru vizită!';"),
         QStringLiteral("currentPage.textEditorDialog.opened")},
        {QStringLiteral("IntervalReportPopup"), QStringLiteral("printers.setCurrentPrinter(1); var s = pushPage('StatusPrinter.qml');"
                                                               "s.intervalDialog.open();"),
         QStringLiteral("currentPage.intervalDialog.opened")},
        {QStringLiteral("LogoPopup"), QStringLiteral("printers.setCurrentPrinter(1); var s = pushPage('StatusPrinter.qml');"
                                                     "s.logoDialog.open();"),
         QStringLiteral("currentPage.logoDialog.opened")},
        {QStringLiteral("SettingsMenu"), QStringLiteral("printers.setCurrentPrinter(1); printers.currentPrinter.setIsEdited(true);"
                                                        "pushPage('SettingsMenu.qml');")},
        {QStringLiteral("GeneralSettings"), QStringLiteral("printers.newPrinter(); pushPage('GeneralSettings.qml');")},
        {QStringLiteral("ConnectionSettings"), QStringLiteral("printers.setCurrentPrinter(1); printers.copyCurrentPrinter();"
                                                              "pushPage('ConnectionSettings.qml');")},
        {QStringLiteral("FoldersSettings"), QStringLiteral("printers.setCurrentPrinter(1); printers.copyCurrentPrinter();"
                                                           "pushPage('FoldersSettings.qml');")},
        {QStringLiteral("PaymentMethodsSettings"), QStringLiteral("printers.setCurrentPrinter(1); printers.copyCurrentPrinter();"
                                                                  "pushPage('PaymentMethodsSettings.qml');")},
        {QStringLiteral("VatSettings"), QStringLiteral("printers.setCurrentPrinter(1); printers.copyCurrentPrinter();"
                                                       "pushPage('VatSettings.qml');")},
        {QStringLiteral("FileFormatDocs"), QStringLiteral("var p = printers.data(printers.index(0, 0), 289);"
                                                          "pushPage('FileFormatDocs.qml', {initialPrinterUuid: p.uuid,"
                                                          " initialPrinterName: p.name, initialFileType: p.fileType});")},
    };
    QDir().mkpath(dir);
    for (const char *theme : {"light", "dark"}) {
        host.eval(QStringLiteral("globalSettings.setThemeName('%1');").arg(QLatin1String(theme)));
        for (const Shot &shot : shots) {
            // Brings every shot back to the same start, whatever the one before it pushed or
            // copied. The wait that follows matters because a push made while the stack is still
            // busy could meet a page change that is not finished.
            host.eval(QStringLiteral("popToFirst(false); printers.discardCurrentPrinterCopy();"));
            if (!host.waitFor(QStringLiteral("!selectionStack.busy"), kWaitMs))
                return fail(shot.name, QStringLiteral("the first page did not come back"));
            if (!shot.open.isEmpty()) {
                host.eval(shot.open, &error);
                if (!error.isEmpty())
                    return fail(shot.name, error);
            }
            // Popups open on top of the status page and are no pages of their own. LogoPopup
            // therefore waits for StatusPrinter.qml to be current and for its own dialog to be
            // opened, while VatSettings waits for VatSettings.qml.
            const QString expected = shot.name.endsWith(QLatin1String("Popup")) ? QStringLiteral("StatusPrinter") : shot.name;
            if (!host.waitFor(QStringLiteral("currentPageName === '%1.qml' && !selectionStack.busy && (%2)")
                                  .arg(expected, shot.ready), kWaitMs))
                return fail(shot.name, QStringLiteral("the page did not become current"));
            // The conditions above tell what the page objects hold, not what has been painted.
            // Without a new frame the grab could still show the previous state.
            if (!host.waitForFrame())
                return fail(shot.name, QStringLiteral("the window drew no frame"));
            // Gives names such as VatSettings-dark.png. The parent pairs the themes by the -light
            // and -dark endings, so the form of the name must stay in step with it.
            const QString file = QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(shot.name, QLatin1String(theme)));
            if (!host.grab().save(file))
                return fail(shot.name, QStringLiteral("could not save ") + file);
            say(QStringLiteral("SHOT %1").arg(file));
            // Closes the popups before the next shot pops the page they belong to. Pages without
            // these dialogs fail the monetarDialog test and are left alone, so this can run after
            // any shot.
            host.eval(QStringLiteral("var s = currentPage; if (s && s.monetarDialog) { s.monetarDialog.close();"
                                     " s.textEditorDialog.close(); s.intervalDialog.close(); s.logoDialog.close(); }"));
        }
    }
    return 0;
}

// Child: a new Datecs printer on an emulated serial port, set up, tested, saved and asked for an X report.
int runFlow(const QString &dir)
{
    presetSettings(QStringLiteral("server"), {});
    PrinterTimings timings = Printer::defaultTimings();
    // Set as the default before the pages are loaded, so that printers created later start with
    // it. Without the cooldown between polls the flow spends its time on the steps rather than on
    // pauses.
    timings.pollCooldownMs = 0;
    Printer::setDefaultTimings(timings);
    // Declared before the host, so it is destroyed after it: the pages and their printers go away
    // while the emulator's thread still exists.
    EmulatorThread thread;
    thread.start();
    QString slave;
    QString error;
    DatecsEmulator *emulator = DatecsEmulator::startOnPty(thread, &slave, &error);
    if (!emulator)
        return fail(QStringLiteral("emulator"), error);
    // A pseudo-terminal is not among the system's ports: where the list lacks it, the port is entered as the
    // port box would store it.

    PagesHost host(true);
    if (!host.load(&error))
        return fail(QStringLiteral("load"), error);
    // One step runs a script and then polls a condition until it holds or kWaitMs has passed. A
    // failed step has already printed its FLOW FAIL line, so callers just return 2 and must not
    // report again. An empty action makes the step a pure wait.
    const auto step = [&](const QString &name, const QString &action, const QString &until) -> bool {
        QString evalError;
        if (!action.isEmpty()) {
            host.eval(action, &evalError);
            if (!evalError.isEmpty()) {
                fail(name, evalError);
                return false;
            }
        }
        QString last;
        if (!host.waitFor(until, kWaitMs, &last)) {
            // A condition that timed out says little by itself, so the page's validation errors,
            // the serial rows and the printer's state are collected while the window is still in
            // the failed state. The guards on currentPrinter keep this script working when there
            // is no printer yet.
            const QVariant errors = host.eval(QStringLiteral("return validation.errors.join(' | ') + ' on ' + currentPageName"
                                                             " + ' rows ' + JSON.stringify(page.serialRows)"
                                                             " + ' busy ' + (printers.currentPrinter && printers.currentPrinter.printerBusy)"
                                                             " + ' type ' + (printers.currentPrinter && printers.currentPrinter.connectionType);"));
            fail(name, QStringLiteral("%1 never held (%2) %3").arg(until, last, errors.toString()));
            return false;
        }
        say(QStringLiteral("FLOW STEP %1").arg(name));
        return true;
    };
    // Appended to the page conditions, because the name of the current page alone does not tell
    // that the transition is over. Starting the next action earlier could run into a busy stack.
    const QString settled = QStringLiteral(" && !selectionStack.busy");
    if (!step(QStringLiteral("add"), QStringLiteral("addPrinter();"),
              QStringLiteral("currentPageName === 'GeneralSettings.qml'") + settled))
        return 2;
    // The text is assigned by script, with no typing and no change of focus, so
    // orvaneEditingFinished() is called by hand. runTypedSave() covers the same field with real
    // keys.
    if (!step(QStringLiteral("general"),
              QStringLiteral("var f = find(page, 'nameField'); f.txtText = 'Casa Flux'; f.orvaneEditingFinished();"
                             "nextPageInSetup();"),
              QStringLiteral("currentPageName === 'ConnectionSettings.qml'") + settled))
        return 2;
    // The next step looks the port up in the list, so this one waits until the list has rows, the
    // port scan has ended and the printer is idle.
    if (!step(QStringLiteral("family and serial link"),
              QStringLiteral("find(page, 'familyBox').selectIndex(1);"
                             "var c = find(page, 'connectionBox'); c.selectIndex(c.indexOfValue('1'));"),
              QStringLiteral("page.serialRows.length > 0 && !printers.currentPrinter.serialPortScanActive"
                             " && !printers.currentPrinter.printerBusy")))
        return 2;
    // Every %1 in the script is replaced by the path of the emulator's terminal. If the box lists
    // that path, its row is selected; otherwise indexOfValue gives a negative number and the path
    // is set on both the box and the printer. Reaching the payment page shows that the setup
    // accepted the connection.
    if (!step(QStringLiteral("connection test"),
              QStringLiteral("var s = find(page, 'serialPortBox'); var i = s.indexOfValue('%1');"
                             "if (i >= 0) { s.selectIndex(i) } else { s.setValue('%1'); printers.currentPrinter.setSerialPortName('%1') }"
                             "nextPageInSetup();").arg(slave),
              QStringLiteral("currentPageName === 'PaymentMethodsSettings.qml'") + settled))
        return 2;
    if (!step(QStringLiteral("payment methods"), QStringLiteral("nextPageInSetup();"),
              QStringLiteral("currentPageName === 'VatSettings.qml' && printers.currentPrinter.vats.rowCount() > 0") + settled))
        return 2;
    host.grab().save(QDir(dir).filePath(QStringLiteral("flow-vat.png")));
    // Saving must lead to the list with exactly one printer, and its card is looked up by the name
    // typed in the general step. That name also forms the card's object name in the status step,
    // so the three places must change together.
    if (!step(QStringLiteral("save"), QStringLiteral("saveFromHeader();"),
              QStringLiteral("currentPageName === 'PrintersView.qml' && printers.count === 1"
                             " && find(page, 'printerCard_Casa Flux') !== null") + settled))
        return 2;
    host.waitForFrame();
    host.grab().save(QDir(dir).filePath(QStringLiteral("flow-list.png")));
    if (!step(QStringLiteral("status page"),
              QStringLiteral("var card = find(page, 'printerCard_Casa Flux'); page.openStatus(card.printer.index);"),
              QStringLiteral("currentPageName === 'StatusPrinter.qml' && page.actionsEnabled"
                             " && find(page, 'actionX').enabled") + settled))
        return 2;
    // Taken before the click, so that the check below counts what this click caused and not
    // reports that ran during setup.
    const int before = emulator->executionCount(QStringLiteral("DAILY_REPORT"));
    if (!step(QStringLiteral("X report"), QStringLiteral("find(page, 'actionX').clicked();"),
              QStringLiteral("page.lastOperationTime !== '—' && !printers.currentPrinter.printerBusy")))
        return 2;
    // The page can show the operation as done before the count is seen to rise, so the count is
    // polled while the window keeps running. The loop ends at the first increase; the check after
    // it demands exactly one, so with 0 before, 1 passes, and both 0 and 2 fail.
    QDeadlineTimer deadline(kWaitMs);
    while (emulator->executionCount(QStringLiteral("DAILY_REPORT")) <= before && !deadline.hasExpired())
        host.settle(20);
    if (emulator->executionCount(QStringLiteral("DAILY_REPORT")) != before + 1)
        return fail(QStringLiteral("emulator"), QStringLiteral("the X report did not reach the printer"));
    host.grab().save(QDir(dir).filePath(QStringLiteral("flow-status.png")));
    // The parent looks for this line with reports=1 and z=0: one daily report in the whole run,
    // and a Z counter still at zero because an X report does not close the fiscal day.
    say(QStringLiteral("FLOW OK reports=%1 z=%2").arg(emulator->executionCount(QStringLiteral("DAILY_REPORT")))
            .arg(emulator->state().zNumber));
    host.eval(QStringLiteral("printers.setAppAboutToClose(true);"));
    host.settle(200);
    return 0;
}


// Opens the settings afresh on each call and looks the printer up by its index field, not by its
// position in the array. An unknown index gives an empty object, whose fields then read as empty
// strings or 0, so a lost printer shows up as a wrong value in the report.
QJsonObject storedPrinter(int index)
{
    QSettings ini(configPath(), QSettings::IniFormat);
    const QJsonArray printers = QJsonDocument::fromJson(ini.value(QStringLiteral("App/Printers")).toString().toUtf8()).array();
    for (const QJsonValue &printer : printers)
        if (printer.toObject().value(QStringLiteral("index")).toInt() == index)
            return printer.toObject();
    return {};
}

// A saved Datecs printer on the emulator's port of 127.0.0.1 (or on another port), in the real window.
struct EmulatedSetup
{
    EmulatorThread thread;
    DatecsEmulator *emulator = nullptr;
    quint16 port = 0;
    std::unique_ptr<PagesHost> host;

    // A savedPort of 0 saves the printer with the port the emulator listens on, so the pages reach
    // it at once. Any other value is saved as it is, which leaves the printer pointing elsewhere
    // until the right port is typed. On failure the result is false and host may still be null.
    bool start(quint16 savedPort, QString *error)
    {
        PrinterTimings timings = Printer::defaultTimings();
        timings.pollCooldownMs = 0;
        Printer::setDefaultTimings(timings);
        thread.start();
        // Comes before the settings are written, because the port that goes into them is known
        // only once the emulator has started.
        emulator = DatecsEmulator::startOnTcp(thread, &port, 0, error);
        if (!emulator)
            return false;
        QJsonObject printer = savedPrinter(1, QStringLiteral("Casa 1"), 1);
        printer.insert(QStringLiteral("port"), savedPort ? int(savedPort) : int(port));
        presetSettings(QStringLiteral("server"), {printer});
        host = std::make_unique<PagesHost>(true);
        return host->load(error);
    }
};

// Child: amounts typed into the cash popup of the status page, as a cashier types them, and what the
// printer recorded for each.
int runCash()
{
    EmulatedSetup setup;
    QString error;
    if (!setup.start(0, &error))
        return fail(QStringLiteral("setup"), error);
    PagesHost &host = *setup.host;
    host.eval(QStringLiteral("printers.setCurrentPrinter(1); pushPage('StatusPrinter.qml');"));
    // The state in which a row may begin: status page shown, actions enabled, printer not busy and
    // the popup gone. It is awaited before the first amount and again after each one, so no row
    // starts on top of the previous operation.
    const QString idle = QStringLiteral("currentPageName === 'StatusPrinter.qml' && !selectionStack.busy && page.actionsEnabled"
                                        " && !printers.currentPrinter.printerBusy && !page.monetarDialog.visible");
    if (!host.waitFor(idle, kWaitMs))
        return fail(QStringLiteral("status page"), QStringLiteral("the actions never became available"));
    // The loop prints one line for each direction and amount, tagged like "out 1,5". These tags
    // must equal the row names in typedCashAmountReachesThePrinter_data(), or the row finds no
    // line and fails.
    const QStringList typed{QStringLiteral("12,50"), QStringLiteral("12.50"), QStringLiteral("1,5"), QStringLiteral("0,05")};
    for (const char *direction : {"in", "out"}) {
        const bool in = qstrcmp(direction, "in") == 0;
        for (const QString &amount : typed) {
            const QString row = QStringLiteral("%1 %2").arg(QLatin1String(direction), amount);
            if (!host.click(QStringLiteral("find(page, '%1')").arg(in ? QStringLiteral("actionCashIn") : QStringLiteral("actionCashOut")),
                            &error))
                return fail(row, error);
            // Keys go to the item that has the focus. Typing before the field has it would lose
            // the first characters, so an opened popup alone is not enough.
            if (!host.waitFor(QStringLiteral("page.monetarDialog.opened && find(page.monetarDialog.contentItem,"
                                             " 'monetarValue').innerTextBox.activeFocus"), kWaitMs))
                return fail(row, QStringLiteral("the amount field did not take the keyboard"));
            host.type(amount);
            // Read after typing and before the confirmation, so it is what the cashier would see
            // in the field.
            const QString shown = host.eval(QStringLiteral("return page.monetarDialog.valueText;")).toString();
            // The emulator's cash totals add up over the run, so each row measures the difference.
            // After 12,50 the total for cash in is 1250; 12.50 brings it to 2500, and the second
            // row still reports 1250.
            const DatecsEmulatorState before = setup.emulator->state();
            const auto recorded = [&] {
                const DatecsEmulatorState now = setup.emulator->state();
                return in ? now.cashInCents - before.cashInCents : now.cashOutCents - before.cashOutCents;
            };
            if (!host.click(QStringLiteral("find(page.monetarDialog.contentItem, 'monetarYes')"), &error))
                return fail(row, error);
            QDeadlineTimer deadline(kWaitMs);
            // Ends on the first of three events: the printer recorded money, the popup showed an
            // error, or the time ran out. A refused amount is therefore reported quickly, with its
            // message and 0 cents, and the remaining amounts are still tried.
            while (recorded() == 0 && !deadline.hasExpired() && host.eval(QStringLiteral("return page.monetarDialog.errorText;")).toString().isEmpty())
                host.settle(20);
            const QString refusal = host.eval(QStringLiteral("return page.monetarDialog.errorText;")).toString();
            say(QStringLiteral("CASH\t%1\t%2\t%3\t%4").arg(row, shown).arg(recorded()).arg(refusal));
            // Clears the text as well as closing the popup, so the next amount is not added to
            // this one.
            host.eval(QStringLiteral("page.monetarDialog.close(); page.monetarDialog.clearText();"));
            if (!host.waitFor(idle, kWaitMs))
                return fail(row, QStringLiteral("the printer did not come back"));
        }
    }
    host.eval(QStringLiteral("printers.setAppAboutToClose(true);"));
    return 0;
}

// Child: values typed into a printer's settings and saved at once with the header's Save, and a new
// printer's name typed and taken with the first press of the header's Next.
int runTypedSave()
{
    EmulatedSetup setup;
    QString error;
    // The saved port differs from the emulator's, so the port typed later is what has to make the
    // connection work.
    const quint16 stalePort = freePort();
    if (!setup.start(stalePort, &error))
        return fail(QStringLiteral("setup"), error);
    PagesHost &host = *setup.host;
    const QString settled = QStringLiteral(" && !selectionStack.busy");
    // Starts from the list each time, drops any copy left by an earlier section, marks the printer
    // as edited and enters the section through its menu entry with a real click. The section is
    // the QML file name, which serves both as the end of the menu item's name and as the page to
    // wait for.
    const auto openSection = [&](const QString &section) {
        host.eval(QStringLiteral("popToFirst(false); printers.discardCurrentPrinterCopy(); printers.setCurrentPrinter(1);"
                                 "printers.currentPrinter.setIsEdited(true); pushPage('SettingsMenu.qml');"));
        if (!host.waitFor(QStringLiteral("currentPageName === 'SettingsMenu.qml'") + settled, kWaitMs))
            return false;
        return host.click(QStringLiteral("find(page, 'menu_%1')").arg(section), &error)
               && host.waitFor(QStringLiteral("currentPageName === '%1'").arg(section) + settled, kWaitMs);
    };
    const auto retype = [&](const QString &field, const QString &text) {
        if (!host.click(field + QStringLiteral(".innerTextBox"), &error))
            return false;
        // Selects the old text, so that the typed characters replace it: 40 typed over 42 gives
        // 40, not a mix of both.
        host.press(Qt::Key_A, Qt::ControlModifier);
        host.type(text);
        return true;
    };
    const QString saved = QStringLiteral("currentPageName === 'PrintersView.qml'") + settled;
    // A refusal counts only once nothing is being tested any more, on the printer or on its edited
    // copy. The copy may be absent, and then just the printer is asked.
    const QString refused = QStringLiteral("validation.hasError && !printers.currentPrinter.printerBusy"
                                           " && (!printers.currentPrinterCopy || !printers.currentPrinterCopy.printerBusy)");

    // Each value is the last one typed before the header's Save: nothing else takes the focus from it first.
    const auto typeAndSave = [&](const QString &section, const QString &field, const QString &text) {
        return openSection(section) && retype(QStringLiteral("find(page, '%1')").arg(field), text)
               && host.click(QStringLiteral("find(contentItem, 'saveButton')"), &error);
    };
    if (!typeAndSave(QStringLiteral("GeneralSettings.qml"), QStringLiteral("nameField"), QStringLiteral("Casa Noua")))
        return fail(QStringLiteral("name"), error);
    // The result of this wait is not checked: the line printed next holds what is really stored. A
    // save that did not happen fails its own row in the parent's table, and the following values
    // are still tried.
    host.waitFor(saved, kWaitMs);
    say(QStringLiteral("TYPED\tname\t%1").arg(storedPrinter(1).value(QStringLiteral("name")).toString()));
    if (!typeAndSave(QStringLiteral("GeneralSettings.qml"), QStringLiteral("maxCharsField"), QStringLiteral("40")))
        return fail(QStringLiteral("maximum characters"), error);
    host.waitFor(saved, kWaitMs);
    say(QStringLiteral("TYPED\tmaxCharacters\t%1").arg(storedPrinter(1).value(QStringLiteral("maxCharactersPerLine")).toInt()));

    // Number of frames the emulator had seen before the save. A larger number afterwards shows
    // that the connection test used the typed port and not the one saved earlier.
    const int reachedBefore = int(setup.emulator->frameLog().size());
    if (!typeAndSave(QStringLiteral("ConnectionSettings.qml"), QStringLiteral("portField"), QString::number(setup.port)))
        return fail(QStringLiteral("port"), error);
    // Saving this section can run a connection test, so it gets longer than the usual wait and
    // ends on either outcome, a return to the list or a refusal.
    host.waitFor(QStringLiteral("(%1) || (%2)").arg(saved, refused), 60000);
    // The emulator's port can change from run to run, so a match is printed as fixed words that
    // the parent's table can hold. A mismatch prints the number found instead.
    say(QStringLiteral("TYPED\tport\t%1").arg(storedPrinter(1).value(QStringLiteral("port")).toInt() == setup.port
                                                  ? QStringLiteral("the emulator's")
                                                  : QString::number(storedPrinter(1).value(QStringLiteral("port")).toInt())));
    say(QStringLiteral("TYPED\tconnection test\t%1").arg(int(setup.emulator->frameLog().size()) > reachedBefore
                                                             ? QStringLiteral("reached the emulator") : QStringLiteral("missed it")));
    // Clears an error left by a refused port, so that it does not carry over into the next
    // section.
    host.eval(QStringLiteral("validation.reset();"));

    if (!typeAndSave(QStringLiteral("VatSettings.qml"), QStringLiteral("valueField"), QStringLiteral("24")))
        return fail(QStringLiteral("vat"), error);
    host.waitFor(saved, kWaitMs);
    say(QStringLiteral("TYPED\tvat\t%1").arg(storedPrinter(1).value(QStringLiteral("vats")).toArray().at(0).toObject()
                                                 .value(QStringLiteral("value")).toString()));

    host.eval(QStringLiteral("popToFirst(false); printers.discardCurrentPrinterCopy();"));
    if (!host.waitFor(saved, kWaitMs) || !host.click(QStringLiteral("find(contentItem, 'addPrinterButton')"), &error)
        || !host.waitFor(QStringLiteral("currentPageName === 'GeneralSettings.qml'") + settled, kWaitMs)
        || !retype(QStringLiteral("find(page, 'nameField')"), QStringLiteral("Casa Flux"))
        || !host.click(QStringLiteral("find(contentItem, 'nextButton')"), &error))
        return fail(QStringLiteral("wizard"), error);
    // The name field still has the focus when Next is clicked, and there is no second click. If
    // that one press only took the name over, the page would still be GeneralSettings.qml after
    // the wait, and the line below would report it.
    host.waitFor(QStringLiteral("currentPageName === 'ConnectionSettings.qml'") + settled, 3000);
    say(QStringLiteral("TYPED\tfirst next\t%1").arg(host.eval(QStringLiteral("return currentPageName;")).toString()));
    host.eval(QStringLiteral("printers.setAppAboutToClose(true);"));
    return 0;
}

} // namespace

// Each test reads the output of one child mode; the two table-driven ones share a single child run
// among all their rows. The objects kept here last for the whole run: the display, the temporary
// homes and the stored output.
class PagesFlowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyPageRendersInBothThemes();
    void newDatecsPrinterThroughTheWizardPrintsAnXReport();
    void typedCashAmountReachesThePrinter_data();
    void typedCashAmountReachesThePrinter();
    void typedValuesAreSavedFromTheHeader_data();
    void typedValuesAreSavedFromTheHeader();

private:
    bool startDisplay();
    QProcessEnvironment childEnvironment(const QString &home) const;
    QString runChild(const QStringList &arguments, const QString &home, int *exitCode);
    // The tab-separated fields after the tag of the child's line that starts with prefix and tag.
    QStringList reported(const QString &mode, const QString &prefix, const QString &tag);

    // Output of the table-driven children, keyed by mode argument such as --cash. It is filled on
    // first use and not refreshed.
    QHash<QString, QString> m_childOutput;

    QTemporaryDir m_dir;
    XvfbDisplay m_xvfb;
    QString m_display;
};

bool PagesFlowTest::startDisplay()
{
    if (!m_xvfb.start(950, 11))
        return false;
    m_display = m_xvfb.name();
    return true;
}

// Skipping here skips all the tests, since none of them can open a window without the display. The
// directory check comes first because the children's homes are made inside it.
void PagesFlowTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!startDisplay())
        QSKIP("Xvfb is not installed or no display could be started");
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
}

void PagesFlowTest::cleanupTestCase()
{
    m_xvfb.stop();
}

// Starts from the system environment and replaces what ties a child to the user's session:
// display, platform plugin, home and the XDG directories. The display name must be known by now,
// so startDisplay() has to have succeeded.
QProcessEnvironment PagesFlowTest::childEnvironment(const QString &home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QDir().mkpath(home + QStringLiteral("/run"));
    // XDG_RUNTIME_DIR is expected to be accessible to its owner alone, and Qt warns about other
    // permissions.
    QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    return env;
}

// Starts this same binary with a mode and a directory and returns its standard output. The exit
// code is the child's own after a normal end, and -1 when it could not be started, crashed, or was
// killed for running longer than four minutes. The output is returned on failure too, so that
// tests can show it.
QString PagesFlowTest::runChild(const QStringList &arguments, const QString &home, int *exitCode)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment(home));
    // Keeps Qt's warnings on standard error away from the result lines that the tests parse.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted()) {
        *exitCode = -1;
        return QString();
    }
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished();
    }
    *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    const QString err = QString::fromUtf8(child.readAllStandardError());
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // The error output is shown just for a failed child, and only its last 6000 characters, where
    // the cause is most likely to be.
    if (*exitCode != 0)
        qWarning().noquote() << err.right(6000);
    return out;
}

void PagesFlowTest::everyPageRendersInBothThemes()
{
    int exitCode = 0;
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    const QString out = runChild({QStringLiteral("--screens"), dir}, m_dir.filePath(QStringLiteral("screens")), &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(out));
    QStringList files;
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("SHOT ")))
            files << line.mid(5);
    // Catches a child that ended normally but took fewer pictures than expected: 13 shots in 2
    // themes.
    QCOMPARE(files.size(), 26);
    QHash<QString, QImage> byName;
    for (const QString &file : std::as_const(files)) {
        QImage image(file);
        QVERIFY2(!image.isNull(), qPrintable(file));
        QVERIFY2(image.width() >= 1000 && image.height() >= 700, qPrintable(file));
        // A page that rendered has text, cards and icons: far more than a few flat colours.
        QSet<QRgb> colours;
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        // Samples every fourth pixel in both directions and leaves out the top 110 and bottom 40
        // rows, so that what is drawn there cannot make up for an empty page. An image of 1000 by
        // 700 gives 138 rows of 250 samples.
        for (int y = 110; y < rgb.height() - 40; y += 4)
            for (int x = 0; x < rgb.width(); x += 4)
                colours.insert(rgb.pixel(x, y));
        QVERIFY2(colours.size() > 40, qPrintable(QStringLiteral("%1 has %2 colours").arg(file).arg(colours.size())));
        byName.insert(QFileInfo(file).completeBaseName(), rgb);
    }
    // The themes differ on every page: the dark page background is dark.
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (!it.key().endsWith(QLatin1String("-dark")))
            continue;
        // Removes the five characters of -dark, so VatSettings-dark looks for VatSettings-light.
        // The comparison then covers the whole image, and the two must not be identical.
        const QString lightName = it.key().left(it.key().size() - 5) + QStringLiteral("-light");
        QVERIFY2(byName.contains(lightName), qPrintable(lightName));
        QVERIFY2(it.value() != byName.value(lightName), qPrintable(it.key()));
    }
}

// The printed line is checked before the exit code, so a failed step shows the child's full
// output, with its FLOW FAIL line, in the test's message.
void PagesFlowTest::newDatecsPrinterThroughTheWizardPrintsAnXReport()
{
    int exitCode = 0;
    const QString out = runChild({QStringLiteral("--flow"), QStringLiteral(SCREENSHOT_DIR)},
                                 m_dir.filePath(QStringLiteral("flow")), &exitCode);
    QVERIFY2(out.contains(QLatin1String("FLOW OK reports=1 z=0")), qPrintable(out));
    QCOMPARE(exitCode, 0);
}

// Finds the line whose first two fields equal prefix and tag and returns the rest. "TYPED, vat,
// 24", separated by tabs, gives one field for the tag vat. When no line matches, the output is
// logged and the list is empty, which the callers must allow for.
QStringList PagesFlowTest::reported(const QString &mode, const QString &prefix, const QString &tag)
{
    // One child answers every row of a table.
    if (!m_childOutput.contains(mode)) {
        int exitCode = 0;
        // Dropping the two dashes makes the mode's home directory, so --cash runs in <tmp>/cash
        // and does not see the settings of another mode.
        const QString out = runChild({mode, QStringLiteral(SCREENSHOT_DIR)}, m_dir.filePath(mode.mid(2)), &exitCode);
        // A failed run is stored too, so it is not repeated for every row. Its output is kept
        // below the exit code, which means that rows the child reported before it failed can still
        // pass.
        m_childOutput.insert(mode, exitCode == 0 ? out : QStringLiteral("exit %1\n%2").arg(exitCode).arg(out));
    }
    const QString out = m_childOutput.value(mode);
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 2 && fields.at(0) == prefix && fields.at(1) == tag)
            return fields.mid(2);
    }
    qWarning().noquote() << out;
    return {};
}

// The row names double as the tags the child prints. The shown column keeps the separator as it
// was typed, while the cents are the same for comma and point; 0,05 checks that a leading zero and
// a small amount are not lost.
void PagesFlowTest::typedCashAmountReachesThePrinter_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("cents");
    // The Romanian keyboard's decimal comma and the point both mean the decimal separator.
    QTest::newRow("in 12,50") << QStringLiteral("12,50") << qint64(1250);
    QTest::newRow("in 12.50") << QStringLiteral("12.50") << qint64(1250);
    QTest::newRow("in 1,5") << QStringLiteral("1,5") << qint64(150);
    QTest::newRow("in 0,05") << QStringLiteral("0,05") << qint64(5);
    QTest::newRow("out 12,50") << QStringLiteral("12,50") << qint64(1250);
    QTest::newRow("out 12.50") << QStringLiteral("12.50") << qint64(1250);
    QTest::newRow("out 1,5") << QStringLiteral("1,5") << qint64(150);
    QTest::newRow("out 0,05") << QStringLiteral("0,05") << qint64(5);
}

void PagesFlowTest::typedCashAmountReachesThePrinter()
{
    QFETCH(QString, shown);
    QFETCH(qint64, cents);
    const QStringList fields = reported(QStringLiteral("--cash"), QStringLiteral("CASH"), QString::fromLatin1(QTest::currentDataTag()));
    // Checked first, because at() must not be called on the empty list of a missing row. The three
    // fields are the text shown, the cents recorded and the refusal. The refusal is normally
    // empty, but its tab still makes it count as a field.
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields.at(0), shown);
    // Compared before the cents, so that a refused amount fails with the printer page's message
    // and not just with 0.
    QCOMPARE(fields.at(2), QString());
    QCOMPARE(fields.at(1).toLongLong(), cents);
}

// The expected texts are the ones runTypedSave() prints, including its fixed phrases for the port
// and the connection test. Changing the wording on one side breaks the row.
void PagesFlowTest::typedValuesAreSavedFromTheHeader_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("name") << QStringLiteral("Casa Noua");
    QTest::newRow("maxCharacters") << QStringLiteral("40");
    QTest::newRow("port") << QStringLiteral("the emulator's");
    QTest::newRow("connection test") << QStringLiteral("reached the emulator");
    QTest::newRow("vat") << QStringLiteral("24");
    QTest::newRow("first next") << QStringLiteral("ConnectionSettings.qml");
}

void PagesFlowTest::typedValuesAreSavedFromTheHeader()
{
    QFETCH(QString, stored);
    const QStringList fields = reported(QStringLiteral("--typed-save"), QStringLiteral("TYPED"), QString::fromLatin1(QTest::currentDataTag()));
    // value(0) gives an empty string for a missing line, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(fields.value(0), stored);
}

int main(int argc, char **argv)
{
    // The routines below are picked by position in this list, so its order must match the
    // comparisons. Anything that is not one of these modes followed by a directory goes to Qt
    // Test, which keeps its own options and test names usable.
    static const QStringList modes{QStringLiteral("--screens"), QStringLiteral("--flow"), QStringLiteral("--cash"),
                                   QStringLiteral("--typed-save")};
    if (argc >= 3 && modes.contains(QString::fromLatin1(argv[1]))) {
        // Has to be set before any Qt Quick Controls are loaded; later calls have no effect.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QApplication app(argc, argv);
        // configPath() does not depend on this name, since it spells out its own folder below the
        // generic configuration directory.
        app.setApplicationName(QStringLiteral("Tallomer"));
        const QString mode = QString::fromLatin1(argv[1]);
        const QString dir = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(dir);
        if (mode == modes.at(0))
            return runScreens(dir);
        if (mode == modes.at(1))
            return runFlow(dir);
        if (mode == modes.at(2))
            return runCash();
        return runTypedSave();
    }
    // This object is created before initTestCase() starts the display, and only children get that
    // display in their environment. The parent therefore needs a platform that works in the
    // environment it was started from.
    QGuiApplication app(argc, argv);
    PagesFlowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagesflow.moc"

#include "xvfbdisplay.h"
#include "pageshost.h"
#include "../../qml/apppages/fakeupdateservice.h"

#include <languageswitcher.h>
#include <printerlist.h>
#include <settings.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

const int kWaitMs = 20000;

QString configPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tallomer/Tallomer.config.ini"));
}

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

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int fail(const QString &step, const QString &reason)
{
    say(QStringLiteral("SHOTS FAIL %1: %2").arg(step, reason));
    return 2;
}

struct Shot
{
    QString name;
    QString open;      // script that brings the page or popup up
    QString ready;     // condition that holds once it is up
    QString check;     // expression whose value is reported, one per language
    QString after = QString();  // script run once it is up, before the shot
};

// Child: the pages whose texts follow the language, in Romanian then in English, saved as PNG files.
// Each shot also reports one text it shows, so the parent can tell that the language really changed.
int runShots(const QString &dir)
{
    {
        QDir().mkpath(QFileInfo(configPath()).absolutePath());
        QSettings ini(configPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("App/CommunicationType"), QStringLiteral("file"));
        ini.setValue(QStringLiteral("App/Lng"), QStringLiteral("ro"));
        ini.setValue(QStringLiteral("App/ThemeName"), QStringLiteral("light"));
        const QJsonArray printers{savedPrinter(1, QStringLiteral("Casă 1"), 1), savedPrinter(2, QStringLiteral("Depozit Partener"), 2)};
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
    QObject::connect(settings, &Settings::lngChanged, &switcher, &LanguageSwitcher::onLanguageChanged);
    switcher.applyStoredLanguage();
    FakeUpdateService update;
    engine->rootContext()->setContextProperty(QStringLiteral("updateService"), &update);
    engine->rootContext()->setContextProperty(QStringLiteral("applicationCopyright"),
                                              QStringLiteral("© 2026 Orvane. Toate drepturile rezervate."));

    const QString first = QStringLiteral("printers.data(printers.index(0, 0), 289)");
    const QList<Shot> shots = {
        {QStringLiteral("list-errors-filter"),
         QStringLiteral("var p = %1; p.setErrors([]); p.setHasErrors(false);"
                        "globalSettings.setPrinterListCompactView(false); printerFilter.searchText = '';"
                        "printerFilter.statusFilter = 1;").arg(first),
         QStringLiteral("find(page, 'emptyLabel').visible"), QStringLiteral("find(page, 'emptyLabel').text")},
        {QStringLiteral("list-compact-one-error"),
         QStringLiteral("var p = %1; p.setErrors(['Eroare de comunicație cu imprimanta']); p.setHasErrors(true);"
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
         QStringLiteral("var f = find(page, 'apiTokenField'); var v = f; while (v && v.contentY === undefined) v = v.parent;"
                        "v.contentY = Math.max(0, f.mapToItem(v.contentItem, 0, 0).y - 260);")},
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
    };
    QDir().mkpath(dir);
    // Animations advance only while the window renders: start once it is on the screen.
    if (!QTest::qWaitFor([&] { return host.window()->isExposed(); }, kWaitMs) || !host.waitForFrame(kWaitMs))
        return fail(QStringLiteral("window"), QStringLiteral("the window never showed"));
    // The first frames are slow (shaders, fonts); let them pass before the first shot's buttons animate.
    host.settle(1000);
    for (const char *language : {"ro", "en"}) {
        host.eval(QStringLiteral("globalSettings.setLng('%1');").arg(QLatin1String(language)));
        for (const Shot &shot : shots) {
            host.eval(QStringLiteral("popToFirst(false); printers.discardCurrentPrinterCopy();"));
            if (!host.waitFor(QStringLiteral("currentPageName === 'PrintersView.qml' && !selectionStack.busy"), kWaitMs))
                return fail(shot.name, QStringLiteral("the list did not come back"));
            host.eval(shot.open, &error);
            if (!error.isEmpty())
                return fail(shot.name, error);
            QString last;
            if (!host.waitFor(shot.ready + QStringLiteral(" && !selectionStack.busy"), kWaitMs, &last))
                return fail(shot.name, QStringLiteral("%1 never held (%2)").arg(shot.ready, last));
            if (!shot.after.isEmpty()) {
                host.eval(shot.after, &error);
                if (!error.isEmpty())
                    return fail(shot.name, error);
            }
            // A popup is "opened" once it has faded in, but buttons take 100 ms to change colour and nothing
            // says when they are done: let the frames of that time go by, then take the next one.
            host.settle(300);
            host.waitForFrame(2000);
            const QString file = QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(shot.name, QLatin1String(language)));
            if (!host.grab().save(file))
                return fail(shot.name, QStringLiteral("could not save ") + file);
            say(QStringLiteral("SHOT %1 %2 %3").arg(file, QLatin1String(language),
                                                    host.eval(QStringLiteral("return %1;").arg(shot.check)).toString()));
            host.eval(QStringLiteral("var s = currentPage; if (s && s.monetarDialog) { s.monetarDialog.close();"
                                     " s.intervalDialog.close(); }"));
        }
    }
    return 0;
}

} // namespace

class LanguageScreensTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void changedPagesInBothLanguages();

private:
    QTemporaryDir m_dir;
    XvfbDisplay m_xvfb;
};

void LanguageScreensTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!m_xvfb.start(410, 13))
        QSKIP("Xvfb is not installed or no display could be started");
}

void LanguageScreensTest::cleanupTestCase()
{
    m_xvfb.stop();
}

void LanguageScreensTest::changedPagesInBothLanguages()
{
    const QString home = m_dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_xvfb.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--shots"), QStringLiteral(SCREENSHOT_DIR)});
    QVERIFY(child.waitForStarted());
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished();
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(out + QString::fromUtf8(child.readAllStandardError()).right(6000)));

    // name -> language -> the text the shot reported
    QHash<QString, QHash<QString, QString>> texts;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("SHOT ")))
            continue;
        const QStringList parts = line.mid(5).split(QLatin1Char(' '));
        QVERIFY(parts.size() >= 2);
        QVERIFY(QFileInfo(parts.at(0)).completeBaseName().size() > 3);
        QVERIFY2(!QImage(parts.at(0)).isNull(), qPrintable(parts.at(0)));
        const QString name = QFileInfo(parts.at(0)).completeBaseName().chopped(3);
        texts[name][parts.at(1)] = parts.mid(2).join(QLatin1Char(' '));
        qInfo().noquote() << "screenshot:" << parts.at(0) << "shows" << parts.mid(2).join(QLatin1Char(' '));
    }
    const auto expect = [&](const char *name, const char *romanian, const char *english) {
        const QString key = QString::fromLatin1(name);
        QCOMPARE(texts.value(key).value(QStringLiteral("ro")), QString::fromUtf8(romanian));
        QCOMPARE(texts.value(key).value(QStringLiteral("en")), QString::fromUtf8(english));
    };
    expect("list-errors-filter", "Nicio imprimantă nu are erori.", "No printer has errors.");
    expect("list-compact-one-error", "1 rezultat", "1 result");
    expect("list-compact-all", "2 rezultate", "2 results");
    expect("app-settings", "© 2026 Orvane. Toate drepturile rezervate.", "© 2026 Orvane. All rights reserved.");
    expect("interval-date-picker", "ro", "en");
    expect("monetar-refused", "Adăugare numerar — Casă 1", "Add cash — Casă 1");
    expect("file-format-docs", "Bonuri Fiscale, Bonuri Nefiscale, Comenzi", "Commands, Fiscal receipts, Non-fiscal receipts");
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--shots") == 0) {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("Tallomer"));
        return runShots(QString::fromLocal8Bit(argv[2]));
    }
    QGuiApplication app(argc, argv);
    LanguageScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languagescreens.moc"

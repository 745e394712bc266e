/*
 * Checks that the program's Romanian texts have an English translation and that a change of
 * language takes effect while the program runs. initTestCase parses the catalogue source once into
 * m_entries, which the tests of the catalogue and of its compiled form share. The run-time tests
 * store a language through loadSettings, connect a LanguageSwitcher to the resulting Settings and
 * call applyStoredLanguage before they read a text; cleanup then discards the settings object and
 * its ini file. The last two tests run an external Python checker, first on small made-up sources
 * and then on its defaults, and are skipped where its tools are not installed.
 */
#include "../audit/auditfixture.h"

#include <auditservice.h>
#include <fileexamples.h>
#include <languageswitcher.h>
#include <settings.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// One message of the catalogue source. The type is the attribute of its translation element and is
// empty for a finished message; "unfinished", "vanished" and "obsolete" are the values the tests
// treat apart.
struct Entry
{
    QString context;
    QString source;
    QString translation;
    QString type;
    bool numerus = false;
    bool hasComment = false;
};

// Reads the catalogue as a stream, keeping the current context and a half-filled entry between
// elements. The error is written only on failure, so the caller passes an empty string and tests
// it afterwards. After a parse error the entries read up to that point are still returned.
QList<Entry> readCatalogue(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<Entry> entries;
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("context")) {
            // Cleared at the start of a context, so that its messages cannot inherit the name of
            // the one before.
            context.clear();
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // A fresh entry per message keeps the comment flag and the plural flag of the previous
            // message from leaking into this one.
            entry = Entry();
            entry.context = context;
            entry.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (name == QLatin1String("source")) {
            entry.source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            entry.hasComment = true;
        } else if (name == QLatin1String("translation")) {
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            // A plural translation holds child elements. Without IncludeChildElements the reader
            // would raise an error on the first of them and end the loop early.
            entry.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // The translation element completes an entry, so the source and the comment have to
            // precede it within the message. A message without a translation element is not added
            // at all.
            entries << entry;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return entries;
}

// Returns the interpreter only if lupdate is found as well, so an empty result covers both missing
// tools and the callers need a single check. The fixed path is tried before the search path.
QString toolPython()
{
    const QString lupdate = QFile::exists(QStringLiteral("/usr/lib/qt6/bin/lupdate"))
                                ? QStringLiteral("/usr/lib/qt6/bin/lupdate")
                                : QStandardPaths::findExecutable(QStringLiteral("lupdate"));
    return lupdate.isEmpty() ? QString() : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// The texts of every Text item below an object, in tree order.
void collectTexts(QObject *object, QStringList *out, QSet<QObject *> *seen)
{
    // An item is often both a QObject child and a visual child of the same parent. The set keeps
    // its text from being listed twice and ends the recursion should the two trees lead back to an
    // object already visited.
    if (seen->contains(object))
        return;
    seen->insert(object);
    // The class is matched by name, which needs no private Qt Quick header and also accepts types
    // derived from it.
    if (object->inherits("QQuickText"))
        *out << object->property("text").toString();
    for (QObject *child : object->children())
        collectTexts(child, out, seen);
    // Visual children need a walk of their own, because an item's QObject parent may differ from
    // its visual parent, as with delegates made by a view.
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        for (QQuickItem *child : item->childItems())
            collectTexts(child, out, seen);
    }
}

QStringList textsBelow(QObject *object)
{
    QStringList out;
    QSet<QObject *> seen;
    collectTexts(object, &out, &seen);
    return out;
}

// Returns the numbered markers of a text in sorted order, so a translation may move them but not
// drop, add or repeat one. "%2: Eroare Conexiune Imprimanta: %1" and "%1 of %2" both give %1, %2,
// while "%1 %1" gives %1 twice and so differs from "%1".
QStringList placeholders(const QString &text)
{
    QStringList found;
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// A page of the interface, named like one so that its texts take the page's context.
const char *const kPage = R"(import QtQuick
QtObject {
    property string title: qsTr("Setări driver")
    property string fresh: qsTr("Text adăugat după catalog")
}
)";

} // namespace

// The settings file lives in m_dir, which is removed together with the test object, after the last
// test. Slots ending in _data supply the rows for the slot of the same name.
class TranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyMessageHasOneTranslation();
    void compiledCatalogueMatchesItsSource();
    void quotedRows_data();
    void quotedRows();
    void switchesBothWaysAtRunTime();
    void unknownLanguageFallsBackToRomanian_data();
    void unknownLanguageFallsBackToRomanian();
    void auditSummaryKeepsTheLanguageOfItsMoment();
    void textsBuiltInCodeAndPagesFollowTheLanguage();
    void findsTextsShownWithoutTheCatalogue_data();
    void findsTextsShownWithoutTheCatalogue();
    void listsTextsMissingFromTheCatalogue();

private:
    Settings *loadSettings(const QString &language);

    QList<Entry> m_entries;
    QTemporaryDir m_dir;
    QString m_configPath;
};

void TranslationsTest::initTestCase()
{
    QString error;
    m_entries = readCatalogue(QStringLiteral(CATALOGUE_SOURCE), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A lower bound on the size, since the loops over m_entries would pass without checking
    // anything if the list were empty.
    QVERIFY(m_entries.size() > 100);
    QVERIFY(m_dir.isValid());
    m_configPath = m_dir.filePath(QStringLiteral("cfg/Tallomer.config.ini"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("cfg")));
}

// Qt Test calls this after each test function and after each data row, also when one fails, so
// every run starts without the file of the run before. The object goes first, so that the file is
// removed last.
void TranslationsTest::cleanup()
{
    delete Settings::GetInstance(QString(), m_configPath);
    QFile::remove(m_configPath);
}

Settings *TranslationsTest::loadSettings(const QString &language)
{
    {
        // The inner block matters: QSettings writes its changes out when it is destroyed, which
        // has to happen before GetInstance is given the same path.
        QSettings ini(m_configPath, QSettings::IniFormat);
        ini.setValue(QStringLiteral("App/Lng"), language);
    }
    return Settings::GetInstance(QString(), m_configPath);
}

// Gathers all faults before failing, so that one run shows the whole list of messages to correct
// instead of the first one.
void TranslationsTest::everyMessageHasOneTranslation()
{
    QSet<QString> seen;
    QStringList faults;
    for (const Entry &e : std::as_const(m_entries)) {
        const QString where = e.context + QStringLiteral(" / ") + e.source;
        // Retired messages are passed over before the duplicate check, so an old entry may stand
        // beside an active one with the same context and source.
        if (e.type == QLatin1String("vanished") || e.type == QLatin1String("obsolete"))
            continue;
        if (e.type == QLatin1String("unfinished") || e.translation.trimmed().isEmpty())
            faults << QStringLiteral("untranslated: ") + where;
        // The lookups in these tests pass just a context and a source. A plural form or a
        // disambiguation would need a further argument to be found.
        if (e.numerus || e.hasComment)
            faults << QStringLiteral("plural form or disambiguation: ") + where;
        if (placeholders(e.source) != placeholders(e.translation))
            faults << QStringLiteral("placeholders differ: ") + where;
        // Compares whether there is a line break, not how many: "Adaugă\nNumerar" needs a break in
        // its English text, but two would pass as well.
        if (e.source.contains(QLatin1Char('\n')) != e.translation.contains(QLatin1Char('\n')))
            faults << QStringLiteral("line break lost: ") + where;
        // The key includes the context, so the same source may occur in two contexts, with a
        // translation for each.
        if (seen.contains(where))
            faults << QStringLiteral("twice: ") + where;
        seen.insert(where);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Looks up each catalogue message in the compiled resource, which shows a resource built from an
// older catalogue: a changed text differs, a new one comes back empty and a retired one is still
// found.
void TranslationsTest::compiledCatalogueMatchesItsSource()
{
    QVERIFY(QFile::exists(QStringLiteral(":/i18n/Tallomer_en.qm")));
    QTranslator translator;
    QVERIFY(translator.load(LanguageSwitcher::catalogueFor(QStringLiteral("en"))));
    QCOMPARE(translator.language(), QStringLiteral("en_US"));
    QFile compiled(QStringLiteral(":/i18n/Tallomer_en.qm"));
    QVERIFY(compiled.open(QIODevice::ReadOnly));
    static const char magic[16] = {'\x3C', '\xB8', '\x64', '\x18', '\xCA', '\xEF', '\x9C', '\x95',
                                   '\xCD', '\x21', '\x1C', '\xBF', '\x60', '\xA1', '\xBD', '\xDD'};
    // The length is given explicitly because the array has no terminating zero.
    QCOMPARE(compiled.read(16), QByteArray(magic, 16));

    int active = 0;
    for (const Entry &e : std::as_const(m_entries)) {
        // The temporary UTF-8 arrays live until the end of this statement, long enough for the
        // pointers handed to translate.
        const QString got = translator.translate(e.context.toUtf8().constData(), e.source.toUtf8().constData());
        if (e.type == QLatin1String("vanished") || e.type == QLatin1String("obsolete")) {
            QVERIFY2(got.isEmpty(), qPrintable(e.source));
            continue;
        }
        QVERIFY2(got == e.translation, qPrintable(e.context + QStringLiteral(": ") + e.source + QStringLiteral(" -> ") + got));
        ++active;
    }
    // Retired messages do not count here, so a catalogue made up mostly of them cannot pass on its
    // size alone.
    QVERIFY(active > 100);
    QVERIFY(translator.translate("main", "Text care nu există în catalog").isEmpty());
}

void TranslationsTest::quotedRows_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("english");
    // Takes plain literals and converts them from UTF-8, so that Romanian letters reach the
    // columns intact.
    const auto row = [](const char *tag, const char *context, const char *source, const char *english) {
        QTest::newRow(tag) << QString::fromUtf8(context) << QString::fromUtf8(source) << QString::fromUtf8(english);
    };
    row("setting changed", "Settings", "Setarea %1 a fost modificată.", "Setting %1 was changed.");
    // Here the markers stand in reverse order, which the sorted comparison of placeholders has to
    // accept.
    row("connection error", "Printer", "%2: Eroare Conexiune Imprimanta: %1", "%2: Printer connection error: %1");
    row("line break", "StatusPrinter", "Adaugă\nNumerar", "Add\nCash");
    row("unspecified printer", "HttpRequestContext", "imprimantă nespecificată", "unspecified printer");
    row("language", "AppLanguageSettings", "Limbă", "Language");
    row("http port", "AndroidChannelSettings", "Port HTTP", "HTTP port");
    row("settings title", "main", "Setări driver", "Driver settings");
}

// Holds chosen messages to their exact English wording, first in the catalogue source and then in
// the compiled form. The other catalogue tests would accept any non-empty translation whose
// markers and line breaks fit.
void TranslationsTest::quotedRows()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, english);
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                 [&](const Entry &e) { return e.context == context && e.source == source; });
    QVERIFY2(it != m_entries.cend(), "the row is not in the catalogue");
    QCOMPARE(it->translation, english);
    // A row whose page has not reached this branch yet waits in the catalogue, kept but not compiled.
    if (it->type == QLatin1String("vanished"))
        return;
    QTranslator translator;
    QVERIFY(translator.load(LanguageSwitcher::catalogueFor(QStringLiteral("en"))));
    QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()), english);
    QCOMPARE(placeholders(english), placeholders(source));
}

void TranslationsTest::switchesBothWaysAtRunTime()
{
    Settings *settings = loadSettings(QStringLiteral("en"));
    QCOMPARE(settings->lng(), QStringLiteral("en"));
    QQmlEngine engine;
    LanguageSwitcher switcher(settings, &engine);
    // The connection brings later setLng calls to the switcher. The language already in the file
    // is handled by the explicit applyStoredLanguage call below.
    connect(settings, &Settings::lngChanged, &switcher, &LanguageSwitcher::onLanguageChanged);

    switcher.applyStoredLanguage();
    QVERIFY(switcher.translatorInstalled());
    QCOMPARE(settings->currentLng(), QStringLiteral("en"));

    QQmlComponent component(&engine);
    component.setData(kPage, QUrl(QStringLiteral("qrc:/qml/NewPageForTheTest.qml")));
    std::unique_ptr<QObject> page(component.create());
    QVERIFY2(page, qPrintable(component.errorString()));
    // The context is the page's file, and the catalogue has no texts of a page it never saw.
    QCOMPARE(page->property("title").toString(), QString::fromUtf8("Setări driver"));
    QCOMPARE(page->property("fresh").toString(), QString::fromUtf8("Text adăugat după catalog"));

    // The same page text under the address of main.qml takes the context "main". There the title
    // is found and becomes "Driver settings", while the other text is in no catalogue and stays as
    // written.
    QQmlComponent mainWindow(&engine);
    mainWindow.setData(kPage, QUrl(QStringLiteral("qrc:/qml/main.qml")));
    std::unique_ptr<QObject> window(mainWindow.create());
    QVERIFY2(window, qPrintable(mainWindow.errorString()));
    QCOMPARE(window->property("title").toString(), QStringLiteral("Driver settings"));
    QCOMPARE(window->property("fresh").toString(), QString::fromUtf8("Text adăugat după catalog"));
    QCOMPARE(QCoreApplication::translate("Settings", "Setarea %1 a fost modificată."),
             QStringLiteral("Setting %1 was changed."));

    // The window is not created again: its existing binding has to be evaluated anew for the title
    // to change. Romanian is the language of the source texts, so it needs no translator.
    settings->setLng(QStringLiteral("ro"));
    QVERIFY(!switcher.translatorInstalled());
    QCOMPARE(settings->currentLng(), QStringLiteral("ro"));
    QCOMPARE(window->property("title").toString(), QString::fromUtf8("Setări driver"));
    QCOMPARE(QCoreApplication::translate("Settings", "Setarea %1 a fost modificată."),
             QString::fromUtf8("Setarea %1 a fost modificată."));

    settings->setLng(QStringLiteral("en"));
    QVERIFY(switcher.translatorInstalled());
    QCOMPARE(window->property("title").toString(), QStringLiteral("Driver settings"));
    // Reads the value through a separate QSettings object, to show that the choice was stored and
    // not just kept in the Settings object.
    QCOMPARE(QSettings(m_configPath, QSettings::IniFormat).value(QStringLiteral("App/Lng")).toString(),
             QStringLiteral("en"));
    // Ends in Romanian because an installed translator acts on the whole application, and so on
    // the tests that follow.
    settings->setLng(QStringLiteral("ro"));
}

void TranslationsTest::unknownLanguageFallsBackToRomanian_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("stored at start") << true;
    QTest::newRow("chosen at run time") << false;
}

// With atStart the file already holds "de" and applyStoredLanguage has to reject it; otherwise the
// run starts from "ro" and setLng brings "de" in. Both ways must end with "ro" in the object and
// in the file, so the unknown code does not return at the next start.
void TranslationsTest::unknownLanguageFallsBackToRomanian()
{
    QFETCH(bool, atStart);
    Settings *settings = loadSettings(atStart ? QStringLiteral("de") : QStringLiteral("ro"));
    QQmlEngine engine;
    LanguageSwitcher switcher(settings, &engine);
    connect(settings, &Settings::lngChanged, &switcher, &LanguageSwitcher::onLanguageChanged);
    switcher.applyStoredLanguage();
    if (!atStart)
        settings->setLng(QStringLiteral("de"));
    QVERIFY(!switcher.translatorInstalled());
    QCOMPARE(settings->lng(), QStringLiteral("ro"));
    QCOMPARE(settings->currentLng(), QStringLiteral("ro"));
    QCOMPARE(QSettings(m_configPath, QSettings::IniFormat).value(QStringLiteral("App/Lng")).toString(),
             QStringLiteral("ro"));
    QCOMPARE(QCoreApplication::translate("main", "Setări driver"), QString::fromUtf8("Setări driver"));
}

void TranslationsTest::auditSummaryKeepsTheLanguageOfItsMoment()
{
    const QString dataRoot = m_dir.filePath(QStringLiteral("data"));
    AuditService audit;
    audit.initialize(dataRoot);
    // The service becomes available some time after initialize returns, so the changes below wait
    // for it; one made earlier might not be recorded.
    QTRY_VERIFY_WITH_TIMEOUT(audit.available(), 10000);

    Settings *settings = loadSettings(QStringLiteral("ro"));
    LanguageSwitcher switcher(settings);
    connect(settings, &Settings::lngChanged, &switcher, &LanguageSwitcher::onLanguageChanged);
    switcher.applyStoredLanguage();

    // Theme and language are changed in turn, to a new value each time, which gives five records.
    // The theme changes show the language in force: Romanian for dark, English for light and
    // Romanian again for blue.
    settings->setThemeName(QStringLiteral("dark"));
    settings->setLng(QStringLiteral("en"));
    settings->setThemeName(QStringLiteral("light"));
    settings->setLng(QStringLiteral("ro"));
    settings->setThemeName(QStringLiteral("blue"));

    const QString file = auditFileIn(dataRoot);
    QList<QVariantMap> rows;
    // The assignment inside the condition keeps the rows of the last attempt for use below. The
    // file is read repeatedly because the records may arrive after the setters have returned.
    QTRY_VERIFY_WITH_TIMEOUT((rows = auditRows(file, QStringLiteral("action, summary"))).size() >= 5, 10000);
    QStringList summaries;
    for (const QVariantMap &row : std::as_const(rows))
        if (row.value(QStringLiteral("action")) == QLatin1String("setting.changed"))
            summaries << row.value(QStringLiteral("summary")).toString();
    // Each change of the language is recorded before the switch, in the language it leaves.
    const QStringList expected = {QString::fromUtf8("Setarea App/ThemeName a fost modificată."),
                                  QString::fromUtf8("Setarea App/Lng a fost modificată."),
                                  QStringLiteral("Setting App/ThemeName was changed."),
                                  QStringLiteral("Setting App/Lng was changed."),
                                  QString::fromUtf8("Setarea App/ThemeName a fost modificată.")};
    QCOMPARE(summaries, expected);
    audit.shutdown();
}

void TranslationsTest::textsBuiltInCodeAndPagesFollowTheLanguage()
{
    Settings *settings = loadSettings(QStringLiteral("en"));
    QQmlEngine engine;
    LanguageSwitcher switcher(settings, &engine);
    connect(settings, &Settings::lngChanged, &switcher, &LanguageSwitcher::onLanguageChanged);
    switcher.applyStoredLanguage();
    QCOMPARE(engine.uiLanguage(), QStringLiteral("en"));

    // Asks for the examples anew at each call, so the names come in the language of that moment.
    // Sorting makes the comparison independent of the list's order; it also puts "Commands" first
    // in English but "Comenzi" last in Romanian.
    const auto categories = [] {
        QStringList found;
        for (const QVariant &entry : FileExamples::fileExamples(QStringLiteral("fprint")))
            found << entry.toMap().value(QStringLiteral("category")).toString();
        found.removeDuplicates();
        found.sort();
        return found;
    };
    QCOMPARE(categories(), (QStringList{QStringLiteral("Commands"), QStringLiteral("Fiscal receipts"),
                                        QStringLiteral("Non-fiscal receipts")}));

    // The date picker: weekday initials from the catalogue, the month's name from the language's locale.
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/Controls/OrvaneDateTimePickerGrid.qml")));
    std::unique_ptr<QObject> picker(component.createWithInitialProperties(
        {{QStringLiteral("selectedDate"), QDateTime(QDate(2026, 3, 10), QTime(12, 0))}}));
    QVERIFY2(picker, qPrintable(component.errorString()));
    // A function written in QML takes its arguments as QVariant, so the date has to be wrapped for
    // the call to find it.
    QMetaObject::invokeMethod(picker.get(), "prepare", Q_ARG(QVariant, QDateTime(QDate(2026, 3, 10), QTime(12, 0))));
    auto *title = picker->findChild<QObject *>(QStringLiteral("monthTitle"));
    QVERIFY(title);
    QCOMPARE(title->property("text").toString(), QStringLiteral("March 2026"));
    QStringList texts = textsBelow(picker.get());
    const QStringList english = {QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"), QStringLiteral("Th"),
                                 QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su")};
    // Joining the texts with spaces and looking for "Mo Tu We Th Fr Sa Su" requires the seven
    // initials to be neighbours, in order and starting on Monday, whatever other texts the picker
    // shows.
    QVERIFY2(texts.join(QLatin1Char(' ')).contains(english.join(QLatin1Char(' '))), qPrintable(texts.join(QLatin1Char('|'))));

    settings->setLng(QStringLiteral("ro"));
    QCOMPARE(engine.uiLanguage(), QStringLiteral("ro"));
    QCOMPARE(title->property("text").toString(), QStringLiteral("martie 2026"));
    // The list holds copies of the texts, so it is collected again after the switch. The title
    // above is read from the same object as before.
    texts = textsBelow(picker.get());
    QVERIFY2(texts.join(QLatin1Char(' ')).contains(QStringLiteral("L Ma Mi J V S D")), qPrintable(texts.join(QLatin1Char('|'))));
    QCOMPARE(categories(), (QStringList{QStringLiteral("Bonuri Fiscale"), QStringLiteral("Bonuri Nefiscale"),
                                        QStringLiteral("Comenzi")}));
}

// Each row gives a file name, its content and the texts the checker must list, in order. An empty
// list means that the checker must accept the file.
void TranslationsTest::findsTextsShownWithoutTheCatalogue_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("listed");
    const auto row = [](const char *tag, const char *file, const char *code, QStringList listed) {
        QTest::newRow(tag) << QString::fromUtf8(file) << QString::fromUtf8(code) << listed;
    };
    row("literal", "a.cpp", "void f() { show(QStringLiteral(\"Imprimanta nu răspunde.\")); }\n",
        {QString::fromUtf8("Imprimanta nu răspunde.")});
    row("words without diacritics", "a.cpp", "QString f() { return QStringLiteral(\"Bonul nu a fost tiparit\"); }\n",
        {QStringLiteral("Bonul nu a fost tiparit")});
    // Adjacent literals form one string in C++, so the checker must list the joined text once and
    // not its two halves.
    row("literal over two lines", "a.cpp", "QString f() { return QStringLiteral(\"Verificați \"\n  \"cablul.\"); }\n",
        {QString::fromUtf8("Verificați cablul.")});
    row("tr", "a.cpp", "QString f() { return tr(\"Imprimanta nu răspunde.\"); }\n", {});
    row("translate over lines", "a.cpp",
        "QString f() {\n return QCoreApplication::translate(\"Printer\",\n \"Imprimanta nu răspunde.\"); }\n", {});
    row("marked for translation", "a.cpp",
        "const QString k = QStringLiteral(QT_TRANSLATE_NOOP(\"main\", \"Toate drepturile rezervate.\"));\n", {});
    row("log line", "a.cpp", "void f() { qWarning(\"imprimanta %s nu raspunde\", n); qInfo() << \"eroare la bon\"; }\n", {});
    row("key", "a.cpp", "const QString k = QStringLiteral(\"App/HttpAuthToken\");\n", {});
    row("exception marked", "a.cpp", "// no-tr: folder name\nconst char *d = \"Bonuri Eronate\";\n", {});
    // A marker at the end of a line excuses that line alone, so the text on the next one is still
    // listed. In the row before, the marker has a line of its own and covers the line below it.
    row("exception on the line", "a.cpp", "const char *d = \"Bonuri Eronate\"; // no-tr: folder name\nconst char *e = \"Bonuri Emise\";\n",
        {QStringLiteral("Bonuri Emise")});
    row("comment", "a.cpp", "// Imprimanta nu răspunde: nothing is shown here.\nint x;\n", {});
    row("page text", "qml/P.qml", "Item {\n    Text { text: \"Salvează\" }\n    Text { text: qsTr(\"Renunță\") }\n}\n",
        {QString::fromUtf8("Salvează")});
    row("english text property", "qml/P.qml", "Item {\n    property string okText: \"OK\"\n}\n", {QStringLiteral("OK")});
    row("marked page text", "qml/P.qml", "Item {\n    property string okText: \"OK\" // no-tr: the same in both\n}\n", {});
    row("model of texts", "qml/P.qml", "Repeater {\n    model: [\"L\", qsTr(\"Ma\")]\n}\n", {QStringLiteral("L")});
    row("ternary", "qml/P.qml", "Text {\n    text: busy\n          ? \"Se trimite\"\n          : qsTr(\"Trimite\")\n}\n",
        {QStringLiteral("Se trimite")});
    // None of these strings is shown as it stands: an object name, a value being compared, a
    // model's key and a colour. They share the page with texts that do go through qsTr.
    row("values and names", "qml/P.qml",
        "Item {\n    objectName: \"saveButton\"\n    text: mode === \"server\" ? qsTr(\"HTTP\") : qsTr(\"Fișier\")\n"
        "    property var rows: [{ value: \"file\", text: qsTr(\"Fișier\") }]\n    color: \"#F4FAFF\"\n}\n", {});
    row("romanian anywhere", "qml/P.qml", "Item {\n    function f() { return \"Nicio imprimantă\" }\n}\n",
        {QString::fromUtf8("Nicio imprimantă")});
}

// Writes the row's code into an otherwise empty tree and runs the checker on it, so the result
// depends on that one file.
void TranslationsTest::findsTextsShownWithoutTheCatalogue()
{
    QFETCH(QString, file);
    QFETCH(QString, code);
    QFETCH(QStringList, listed);
    const QString python = toolPython();
    if (python.isEmpty())
        QSKIP("lupdate or python3 is not installed");
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString path = tree.filePath(QStringLiteral("app/") + file);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile source(path);
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(code.toUtf8());
    // Closing flushes the buffered text to disk before another process reads it.
    source.close();

    QProcess tool;
    tool.start(python, {QStringLiteral(CHECK_TOOL), QStringLiteral("--root"), tree.path(), QStringLiteral("--sources-only")});
    QVERIFY(tool.waitForFinished(60000));
    const QString report = QString::fromUtf8(tool.readAllStandardOutput());
    // The exit code has to agree with the list: 0 when nothing is listed, 1 when something is.
    QCOMPARE(tool.exitCode(), listed.isEmpty() ? 0 : 1);
    QStringList found;
    // Matches report lines such as "  app/a.cpp:1: 'OK'" and captures OK. The multiline option
    // lets the anchors match at each line, and the greedy capture runs to the last quote, so a
    // text may itself contain an apostrophe.
    static const QRegularExpression line(QStringLiteral("^  app/\\S+:\\d+: '(.*)'$"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(report); it.hasNext();)
        found << it.next().captured(1);
    QCOMPARE(found, listed);
}

void TranslationsTest::listsTextsMissingFromTheCatalogue()
{
    // Every text of the program, built in C++ or in a page, has its English translation.
    const QString python = toolPython();
    if (python.isEmpty())
        QSKIP("lupdate or python3 is not installed");
    QProcess tool;
    // Without --root and --sources-only the checker works on its own defaults, unlike in the rows
    // above.
    tool.start(python, {QStringLiteral(CHECK_TOOL)});
    QVERIFY(tool.waitForFinished(60000));
    const QString report = QString::fromUtf8(tool.readAllStandardOutput());
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    // 0: nothing missing, 1: texts listed; anything else is the tool failing.
    QVERIFY2(tool.exitCode() == 0 || tool.exitCode() == 1, qPrintable(errors));
    QVERIFY2(tool.exitCode() == 0, qPrintable(QStringLiteral("texts shown by the program without English:\n") + report));
}

// The macro makes the application object which the translators, the QML engine and the event loop
// behind the waiting macros need. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TranslationsTest)

#include "tst_translations.moc"

/*
 * Checks the life of a setting in Settings: defaults written at first start, correction of stored
 * values on load, and setters that emit and audit only a real change. Most tests follow one path:
 * a SettingsFixture may preset the ini file, load() creates the Settings object, a setter or
 * property write acts on it, and sync() flushes it before the file is compared. Settings allows
 * one instance per process, so a test that needs a second start releases the first. Validation is
 * shared as well and keeps its errors, so tests that inspect it reset it first. Where auditing
 * matters, an AuditService is opened after loading and its write requests are counted.
 */
#include "autostartentry.h"
#include "settingsfixture.h"
#include "validation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void firstRunWritesEveryKey()
    {
        SettingsFixture f;
        Settings *s = f.load();
        QVERIFY(s);
        s->sync();
        const QList<QPair<QString, QString>> expected = {
            {"App/ThemeName", "blue"},
            {"App/Lng", "ro"},
            {"App/CommunicationType", "file"},
            {"App/HttpPort", "8080"},
            {"App/HttpLanEnabled", "false"},
            {"App/HttpAuthToken", ""},
            {"Android/AidlEnabled", "true"},
            {"Android/IntentEnabled", "true"},
            {"Android/HttpEnabled", "true"},
            {"App/RunAppOnStartup", "false"},
            {"App/RaiseAppOnErrorAtInitialization", "true"},
            {"App/RaiseAppOnError", "false"},
            {"App/VirtualKeyboardEnabled", "false"},
            {"App/PrinterListCompactView", "false"},
            {"App/BackgroundStatusPollIntervalMs", "15000"},
            {"App/ActiveStatusPollIntervalMs", "5000"},
            {"Fiscal/MonetarMaxExclusive", "5000"},
        };
        // The presence check comes first because a missing key reads as an empty string, which
        // would pass for App/HttpAuthToken, whose default is empty.
        for (const auto &entry : expected) {
            QVERIFY2(f.storedContains(entry.first), qPrintable(entry.first));
            QCOMPARE(f.stored(entry.first).toString(), entry.second);
        }
        const QString uiToken = f.stored("Android/InternalHttpUiToken").toString();
        // A UUID in lower case without braces. It is random, so only its form and its match with
        // the loaded value can be checked.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(uiToken).hasMatch());
        QCOMPARE(s->internalHttpUiToken(), uiToken);
        QVERIFY(f.storedContains("Security/HttpApiTokenProtected"));
        QVERIFY(!f.storedContains("App/Printers"));
        // The 17 keys of the table plus the UI token and the sealed API token. The exact count
        // makes a new setting fail here until it is added; App/Printers is not written before
        // printers are set.
        QCOMPARE(QSettings(f.path(), QSettings::IniFormat).allKeys().size(), 19);

        // A second start keeps what the first one wrote.
        const QString apiToken = s->httpApiToken();
        // Without the release, load() could not show that the tokens are read back from the file,
        // as the first instance still holds them in memory.
        f.release();
        Settings *again = f.load();
        QCOMPARE(again->internalHttpUiToken(), uiToken);
        QCOMPARE(again->httpApiToken(), apiToken);
    }

    // In these rows a corrected value goes back to the file only if it differs from the default. A
    // background poll of 400000 becomes 300000 in both places. An active poll of 1000 loads as
    // 5000, which is the default, so the file still says 1000. New rows need both columns worked
    // out this way.
    void storedValuesAreNormalisedOnLoad_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("loaded");
        QTest::addColumn<QString>("fileAfter");
        // Theme names are matched with their case, so "Dark" is unknown and falls back to the
        // default.
        QTest::newRow("theme in another case") << "App/ThemeName" << QVariant("Dark") << QByteArray("themeName") << QVariant("blue") << "Dark";
        QTest::newRow("theme light") << "App/ThemeName" << QVariant("light") << QByteArray("themeName") << QVariant("light") << "light";
        QTest::newRow("empty theme") << "App/ThemeName" << QVariant("") << QByteArray("themeName") << QVariant("blue") << "";
        QTest::newRow("active poll below range") << "App/ActiveStatusPollIntervalMs" << QVariant(1000) << QByteArray("activeStatusPollIntervalMs") << QVariant(5000) << "1000";
        QTest::newRow("background poll above range") << "App/BackgroundStatusPollIntervalMs" << QVariant(400000) << QByteArray("backgroundStatusPollIntervalMs") << QVariant(300000) << "300000";
        // Text without a number ends at the lower bound of 5000, not at the default of 15000. A
        // decimal such as 20000.0 is treated differently, see numbersWrittenWithDecimals_data().
        QTest::newRow("poll interval not a number") << "App/BackgroundStatusPollIntervalMs" << QVariant("fast") << QByteArray("backgroundStatusPollIntervalMs") << QVariant(5000) << "5000";
        QTest::newRow("cash limit zero") << "Fiscal/MonetarMaxExclusive" << QVariant(0) << QByteArray("monetarMaxExclusive") << QVariant(1) << "1";
        QTest::newRow("port in range") << "App/HttpPort" << QVariant(9090) << QByteArray("httpPort") << QVariant(9090) << "9090";
        // A port outside its range falls back to the default and is not clamped: 70000 gives 8080,
        // not 65535. The poll intervals and the cash limit are clamped.
        QTest::newRow("port above 65535") << "App/HttpPort" << QVariant(70000) << QByteArray("httpPort") << QVariant(8080) << "70000";
        QTest::newRow("port zero") << "App/HttpPort" << QVariant(0) << QByteArray("httpPort") << QVariant(8080) << "0";
        QTest::newRow("port not a number") << "App/HttpPort" << QVariant("http") << QByteArray("httpPort") << QVariant(8080) << "http";
        QTest::newRow("raise on error") << "App/RaiseAppOnError" << QVariant("true") << QByteArray("showAndRaiseAppOnError") << QVariant(true) << "true";
        QTest::newRow("language kept as given") << "App/Lng" << QVariant("en") << QByteArray("lng") << QVariant("en") << "en";
    }

    void storedValuesAreNormalisedOnLoad()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, loaded);
        QFETCH(QString, fileAfter);
        SettingsFixture f;
        f.preset({{key, stored}});
        Settings *s = f.load();
        s->sync();
        QCOMPARE(s->property(property.constData()), loaded);
        QCOMPARE(f.stored(key).toString(), fileAfter);
    }

    void numbersWrittenWithDecimals_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<int>("loaded");
        // A number that is no whole number keeps the default and stays in the file as written.
        QTest::newRow("cash limit with two decimals") << "Fiscal/MonetarMaxExclusive" << "5000.00" << QByteArray("monetarMaxExclusive") << 5000;
        // Shows that the text is neither rounded nor cut: 250 or 251 would be a valid limit, yet
        // the default of 5000 is loaded.
        QTest::newRow("a smaller cash limit with a decimal") << "Fiscal/MonetarMaxExclusive" << "250.5" << QByteArray("monetarMaxExclusive") << 5000;
        QTest::newRow("background poll with a decimal") << "App/BackgroundStatusPollIntervalMs" << "20000.0" << QByteArray("backgroundStatusPollIntervalMs") << 15000;
        // Read as a floating-point number this would be 6000, which lies in range, so a result of
        // 5000 proves that exponent form is not accepted.
        QTest::newRow("active poll in exponent form") << "App/ActiveStatusPollIntervalMs" << "6e3" << QByteArray("activeStatusPollIntervalMs") << 5000;
        QTest::newRow("port with a decimal") << "App/HttpPort" << "9090.0" << QByteArray("httpPort") << 8080;
        // Beyond the largest 32-bit integer, 2147483647. It is dropped in favour of the default
        // and not clamped to some upper limit.
        QTest::newRow("cash limit beyond the integers") << "Fiscal/MonetarMaxExclusive" << "99999999999" << QByteArray("monetarMaxExclusive") << 5000;
    }

    void numbersWrittenWithDecimals()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QByteArray, property);
        QFETCH(int, loaded);
        SettingsFixture f;
        f.preset({{key, stored}});
        // This class has no cleanup(), so errors of an earlier test could still be there and spoil
        // the last check.
        Validation::GetInstance()->reset();
        // Key and value are escaped because they go into a pattern, where the dot of 5000.00 would
        // match any character. The test fails if the warning is not logged.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[SETTINGS\\] %1 holds \"%2\", which is not a whole number")
                                                    .arg(QRegularExpression::escape(key), QRegularExpression::escape(stored))));
        Settings *s = f.load();
        s->sync();
        QCOMPARE(s->property(property.constData()).toInt(), loaded);
        QCOMPARE(f.stored(key).toString(), stored);
        // A bad number in the file is only logged; unlike a port refused by the setter, it is not
        // reported through Validation.
        QVERIFY(!Validation::GetInstance()->hasError());
    }

    // The accepted rows use true, 1, 0 and false in varying case, and the file then holds plain
    // "true" or "false". Other words are not interpreted, not even in the expected direction.
    void handWrittenSwitches_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("fileAfter");
        // Text that is not a switch value keeps the default and stays in the file as written.
        QTest::newRow("no") << "App/HttpLanEnabled" << "no" << QByteArray("httpLanEnabled") << false << "no";
        QTest::newRow("off") << "App/HttpLanEnabled" << "off" << QByteArray("httpLanEnabled") << false << "off";
        QTest::newRow("nu") << "App/RunAppOnStartup" << "nu" << QByteArray("runAppOnStartup") << false << "nu";
        QTest::newRow("yes") << "App/VirtualKeyboardEnabled" << "yes" << QByteArray("virtualKeyboardEnabled") << false << "yes";
        // The row that tells "not understood" from "read as false": under a default of true, the
        // word "no" still leaves the switch on.
        QTest::newRow("no under a true default") << "App/RaiseAppOnErrorAtInitialization" << "no" << QByteArray("showAndRaiseAppOnErrorAtInitialization") << true << "no";
        QTest::newRow("true") << "App/HttpLanEnabled" << "true" << QByteArray("httpLanEnabled") << true << "true";
        QTest::newRow("TRUE") << "App/PrinterListCompactView" << "TRUE" << QByteArray("printerListCompactView") << true << "true";
        QTest::newRow("1") << "App/RaiseAppOnError" << "1" << QByteArray("showAndRaiseAppOnError") << true << "true";
        QTest::newRow("0") << "App/RaiseAppOnErrorAtInitialization" << "0" << QByteArray("showAndRaiseAppOnErrorAtInitialization") << false << "false";
        QTest::newRow("False") << "App/RaiseAppOnErrorAtInitialization" << "False" << QByteArray("showAndRaiseAppOnErrorAtInitialization") << false << "false";
    }

    void handWrittenSwitches()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QByteArray, property);
        QFETCH(bool, loaded);
        QFETCH(QString, fileAfter);
        // The entry lies at a path that does not depend on the fixture, so it is removed before
        // and after each row to keep one row from influencing the next.
        QFile::remove(AutostartEntry::entryPath());
        SettingsFixture f;
        f.preset({{key, stored}});
        Settings *s = f.load();
        s->sync();
        QCOMPARE(s->property(property.constData()).toBool(), loaded);
        QCOMPARE(f.stored(key).toString(), fileAfter);
        // An entry may exist only when the autostart key itself loads as true. Among the present
        // rows that key occurs once, with "nu", which loads as false.
        QCOMPARE(QFileInfo::exists(AutostartEntry::entryPath()), key == "App/RunAppOnStartup" && loaded);
        QFile::remove(AutostartEntry::entryPath());
    }

    // An empty details text marks a row where nothing may change. The other texts are compared
    // literally, so they must be compact JSON with keys in alphabetical order, as QJsonObject
    // writes them, and with numbers and booleans unquoted.
    void settersEmitAndAuditOnlyOnChange_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("details");
        QTest::newRow("theme") << QByteArray("themeName") << QVariant("dark") << QVariant("dark")
                               << R"({"after":"dark","before":"blue","key":"App/ThemeName"})";
        QTest::newRow("unknown theme") << QByteArray("themeName") << QVariant("purple") << QVariant("blue") << QString();
        QTest::newRow("language") << QByteArray("lng") << QVariant("en") << QVariant("en")
                                  << R"({"after":"en","before":"ro","key":"App/Lng"})";
        QTest::newRow("communication type") << QByteArray("communicationType") << QVariant("server") << QVariant("server")
                                            << R"({"after":"server","before":"file","key":"App/CommunicationType"})";
        QTest::newRow("port") << QByteArray("httpPort") << QVariant(9090) << QVariant(9090)
                              << R"({"after":9090,"before":8080,"key":"App/HttpPort"})";
        QTest::newRow("LAN") << QByteArray("httpLanEnabled") << QVariant(true) << QVariant(true)
                             << R"({"after":true,"before":false,"key":"App/HttpLanEnabled"})";
        // The audit event must not carry the token, neither the old nor the new one, though it
        // still names the key. The value is trimmed before it is stored.
        QTest::newRow("explicit token") << QByteArray("httpAuthToken") << QVariant("  s3cret-token ") << QVariant("s3cret-token")
                                        << R"({"after":"[redacted]","before":"[redacted]","key":"App/HttpAuthToken"})";
        QTest::newRow("aidl") << QByteArray("androidAidlEnabled") << QVariant(false) << QVariant(false)
                              << R"({"after":false,"before":true,"key":"Android/AidlEnabled"})";
        QTest::newRow("intent") << QByteArray("androidIntentEnabled") << QVariant(false) << QVariant(false)
                                << R"({"after":false,"before":true,"key":"Android/IntentEnabled"})";
        QTest::newRow("android http") << QByteArray("androidHttpEnabled") << QVariant(false) << QVariant(false)
                                      << R"({"after":false,"before":true,"key":"Android/HttpEnabled"})";
        QTest::newRow("raise at start") << QByteArray("showAndRaiseAppOnErrorAtInitialization") << QVariant(false) << QVariant(false)
                                        << R"({"after":false,"before":true,"key":"App/RaiseAppOnErrorAtInitialization"})";
        QTest::newRow("raise on error") << QByteArray("showAndRaiseAppOnError") << QVariant(true) << QVariant(true)
                                        << R"({"after":true,"before":false,"key":"App/RaiseAppOnError"})";
        QTest::newRow("keyboard") << QByteArray("virtualKeyboardEnabled") << QVariant(true) << QVariant(true)
                                  << R"({"after":true,"before":false,"key":"App/VirtualKeyboardEnabled"})";
        QTest::newRow("compact view") << QByteArray("printerListCompactView") << QVariant(true) << QVariant(true)
                                      << R"({"after":true,"before":false,"key":"App/PrinterListCompactView"})";
        QTest::newRow("background poll") << QByteArray("backgroundStatusPollIntervalMs") << QVariant(20000) << QVariant(20000)
                                         << R"({"after":20000,"before":15000,"key":"App/BackgroundStatusPollIntervalMs"})";
        // 70000 is clamped to 60000, and the audit reports the value that was taken, not the one
        // asked for. The same goes for the cash limit below.
        QTest::newRow("active poll clamped") << QByteArray("activeStatusPollIntervalMs") << QVariant(70000) << QVariant(60000)
                                             << R"({"after":60000,"before":5000,"key":"App/ActiveStatusPollIntervalMs"})";
        QTest::newRow("cash limit clamped") << QByteArray("monetarMaxExclusive") << QVariant(0) << QVariant(1)
                                            << R"({"after":1,"before":5000,"key":"Fiscal/MonetarMaxExclusive"})";
    }

    void settersEmitAndAuditOnlyOnChange()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        QFETCH(QString, details);
        SettingsFixture f;
        Settings *s = f.load();
        auto audit = f.openAudit();
        QVERIFY(audit->available());
        // Attached after load(), so that only requests caused by the setter are counted.
        QSignalSpy events(audit.get(), &AuditService::writeRequested);
        // The property is looked up by name, so that one test body can serve each setting and find
        // its notify signal without naming it.
        const QMetaProperty meta = s->metaObject()->property(s->metaObject()->indexOfProperty(property.constData()));
        QVERIFY(meta.isValid() && meta.hasNotifySignal());
        QSignalSpy notify(s, meta.notifySignal());
        const int expectedChanges = details.isEmpty() ? 0 : 1;

        // A true result only means that the property exists and the type fits; a refused theme
        // returns true as well. Whether the value was taken shows in the comparison that follows.
        QVERIFY(s->setProperty(property.constData(), value));
        QCOMPARE(s->property(property.constData()), expected);
        QCOMPARE(notify.count(), expectedChanges);
        QCOMPARE(events.count(), expectedChanges);
        if (expectedChanges) {
            const QVariantMap event = events.at(0).at(0).toMap();
            QCOMPARE(event.value("action").toString(), QStringLiteral("setting.changed"));
            QCOMPARE(event.value("category").toString(), QStringLiteral("configuration"));
            QCOMPARE(event.value("origin").toString(), QStringLiteral("ui"));
            QCOMPARE(event.value("status").toString(), QStringLiteral("success"));
            // Taken from the expected details, so the rows need no column of their own for the
            // key.
            const QString key = QJsonDocument::fromJson(details.toUtf8()).object().value("key").toString();
            QCOMPARE(event.value("summary").toString(), QStringLiteral("Setarea %1 a fost modificată.").arg(key));
            QCOMPARE(event.value("details_json").toString(), details);
            QCOMPARE(event.value("correlation_id").toString().size(), 36);
            s->sync();
            // The file holds a seal with a random IV, so its text cannot be compared directly and
            // has to be opened first.
            if (property == "httpAuthToken") {
                const QString onDisk = f.stored(key).toString();
                QVERIFY(!onDisk.contains("s3cret"));
                QCOMPARE(s->unprotectLocalData(QByteArray::fromBase64(onDisk.toLatin1())), QByteArray("s3cret-token"));
            } else {
                QCOMPARE(f.stored(key).toString(), expected.toString());
            }
        }

        // The same value again changes nothing.
        QVERIFY(s->setProperty(property.constData(), value));
        // The counts are totals since the start, so they must not have grown. This covers clamped
        // values too: a second 70000 is clamped to 60000, which is already set, and is therefore
        // no change.
        QCOMPARE(notify.count(), expectedChanges);
        QCOMPARE(events.count(), expectedChanges);
    }

    void portSignalsEndpointsAfterThePort()
    {
        SettingsFixture f;
        Settings *s = f.load();
        QStringList order;
        connect(s, &Settings::httpPortChanged, this, [&] { order << "port"; });
        connect(s, &Settings::httpLanEndpointsChanged, this, [&] { order << "endpoints"; });
        // 8080 is the default, so this is no change and neither signal may come.
        s->setHttpPort(8080);
        QVERIFY(order.isEmpty());
        s->setHttpPort(9090);
        // Comparing the whole list checks the order and also that each signal came exactly once. A
        // listener that rebuilds the endpoints can therefore count on the port having been
        // announced.
        QCOMPARE(order, (QStringList{"port", "endpoints"}));
    }

    // Covers both edges of the range: 1 and 65535 are taken, while their neighbours 0 and 65536
    // are refused.
    void portOutsideItsRangeIsRefused_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("-1") << -1 << false;
        QTest::newRow("65536") << 65536 << false;
        QTest::newRow("70000") << 70000 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("65535") << 65535 << true;
    }

    void portOutsideItsRangeIsRefused()
    {
        QFETCH(int, port);
        QFETCH(bool, accepted);
        SettingsFixture f;
        Settings *s = f.load();
        Validation *validation = Validation::GetInstance();
        validation->reset();
        QSignalSpy changed(s, &Settings::httpPortChanged);
        // Announced only for refused ports, because an expected message that never comes fails the
        // test.
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("HTTP port refused"));
        s->setHttpPort(port);
        // A refused port leaves the previous one in place, here the default of a fresh file, and
        // emits no signal.
        QCOMPARE(s->httpPort(), accepted ? port : 8080);
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        s->sync();
        QCOMPARE(f.stored("App/HttpPort").toInt(), accepted ? port : 8080);
        // The settings page hears of the refusal, not only the log.
        QCOMPARE(validation->hasError(), !accepted);
        const QStringList expected = accepted ? QStringList()
                                              : QStringList{QStringLiteral(": Portul HTTP %1 nu este valid: alegeți un port "
                                                                           "între 1 și 65535.").arg(port)};
        QCOMPARE(validation->errors(), expected);
        validation->reset();
    }

    void failedRestrictionOfTheFileIsShown()
    {
        // A folder whose rights cannot be changed and where no file can be made, even by root.
        const QString fixed = QStringLiteral("/proc/%1/fdinfo").arg(QCoreApplication::applicationPid());
        const QString path = fixed + QStringLiteral("/Tallomer.config.ini");
        Validation *validation = Validation::GetInstance();
        validation->reset();
        // Three warnings are expected, for the file's rights, the folder's rights and the failed
        // write. They have to be registered before GetInstance(), which logs them while it starts.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[SETTINGS\\] could not restrict .*Tallomer.config.ini to its owner"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[SETTINGS\\] could not restrict .*fdinfo to its owner"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[SETTINGS\\] .*Tallomer.config.ini cannot be written"));
        // Released even when a check fails, so that the next test gets a singleton of its own.
        const std::unique_ptr<Settings> s(Settings::GetInstance(QString(), path));
        QVERIFY(validation->hasError());
        // The two folders' rights, and that nothing of the settings can be kept.
        QCOMPARE(validation->errors().size(), 3);
        for (const QString &error : validation->errors().mid(0, 2))
            QVERIFY2(error.contains(QStringLiteral("nu a putut fi restrâns la proprietar")), qPrintable(error));
        // The path includes the file name, so this message must be about the file; one that named
        // only the folder would not contain it.
        QVERIFY(validation->errors().at(0).contains(path));
        QCOMPARE(validation->errors().at(2),
                 QStringLiteral(": Setările nu pot fi salvate: fișierul %1 nu poate fi scris. Modificările se pierd la "
                                "închiderea programului.").arg(path));
        validation->reset();
    }

    void communicationTypeCanBeAnnouncedAgain()
    {
        SettingsFixture f;
        // The type is stored as "server" so that setting it again is no change, and the port is
        // out of range to see which number the signal carries.
        f.preset({{"App/CommunicationType", "server"}, {"App/HttpPort", 70000}});
        Settings *s = f.load();
        auto audit = f.openAudit();
        QSignalSpy events(audit.get(), &AuditService::writeRequested);
        QSignalSpy changed(s, &Settings::communicationTypeChanged);

        s->setCommunicationType("server");
        QCOMPARE(changed.count(), 0);
        // The second argument asks for the signal even though the type stays the same. The audit
        // is not affected by it: it records changes, and there is none here.
        s->setCommunicationType("server", true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("server"));
        // The out-of-range port in the file was never taken, so the server hears the default.
        QCOMPARE(changed.at(0).at(1).value<quint16>(), quint16(8080));
        QCOMPARE(events.count(), 0);

        // A real change with the same argument still gives a single signal, not one for the change
        // and another for the request, and now one audit event.
        s->setCommunicationType("file", true);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(events.count(), 1);
    }

    void appBusyIsNeitherStoredNorAudited()
    {
        SettingsFixture f;
        Settings *s = f.load();
        auto audit = f.openAudit();
        QSignalSpy events(audit.get(), &AuditService::writeRequested);
        QSignalSpy busy(s, &Settings::appBusyChanged);
        s->setAppBusy(true);
        // The repeated call is no change, so the count below stays at 1.
        s->setAppBusy(true);
        QCOMPARE(busy.count(), 1);
        QVERIFY(s->appBusy());
        s->sync();
        const QStringList keys = QSettings(f.path(), QSettings::IniFormat).allKeys();
        // Searches the names of all stored keys at once, whatever their group or case, so a busy
        // flag saved under another name containing that word is caught too.
        QVERIFY(!keys.join(',').contains("Busy", Qt::CaseInsensitive));
        QCOMPARE(events.count(), 0);
    }

    void currentLanguageIsOnlyRemembered()
    {
        SettingsFixture f;
        Settings *s = f.load();
        s->setCurrentLng("en");
        QCOMPARE(s->currentLng(), QStringLiteral("en"));
        // The current language and the stored one are separate values: changing the first leaves
        // lng() and the file as they were.
        QCOMPARE(s->lng(), QStringLiteral("ro"));
        s->sync();
        QCOMPARE(f.stored("App/Lng").toString(), QStringLiteral("ro"));
    }

    void oneInstancePerProcess()
    {
        SettingsFixture f;
        Settings *s = f.load();
        QTemporaryDir other;
        // Once an instance exists, the arguments are ignored: the same pointer comes back, the
        // path stays the first one, and no file appears at the second.
        QCOMPARE(Settings::GetInstance(other.path(), other.filePath("x.ini")), s);
        QCOMPARE(s->configFilePath(), f.path());
        QVERIFY(!QFileInfo::exists(other.filePath("x.ini")));
    }

    void applicationFolderHoldsTheFileWhenNoPathIsGiven()
    {
        QTemporaryDir dir;
        // Works only while no other instance exists, because GetInstance() would otherwise hand
        // that one back and ignore the folder.
        Settings *s = Settings::GetInstance(dir.path());
        QCOMPARE(s->configFilePath(), QDir(dir.path()).filePath(Settings::CONFIGFILE));
        // There is no fixture here to release the instance, so the test deletes it itself. The
        // file is checked afterwards, when anything pending has been written.
        delete s;
        QVERIFY(QFileInfo::exists(QDir(dir.path()).filePath(Settings::CONFIGFILE)));
    }

    void printersAreStoredAsCompactJson()
    {
        SettingsFixture f;
        Settings *s = f.load();
        // A null document means that no printers were ever stored.
        QVERIFY(s->getPrinters().isNull());
        const QJsonDocument doc(QJsonArray{QJsonObject{{"name", "Casa 1"}, {"port", 9100}}});
        QVERIFY(s->setPrinters(doc));
        // Read without a sync, so setPrinters() has to reach the file on its own. The text is
        // compact JSON on a single line.
        QCOMPARE(f.stored("App/Printers").toString(), QStringLiteral("[{\"name\":\"Casa 1\",\"port\":9100}]"));
        QCOMPARE(s->getPrinters(), doc);
        f.preset({{"App/Printers", "not json"}});
        f.release();
        // Text that is not JSON gives the same null document as a missing key, so a caller cannot
        // tell the two cases apart.
        QVERIFY(f.load()->getPrinters().isNull());
    }

    void fileAndFolderAreOwnerOnly()
    {
        SettingsFixture f;
        // Qt keeps one hexadecimal digit each for owner, user, group and others, so 0x7755 gives
        // the owner full rights and lets the rest read and enter. The 0x6644 used below lets the
        // rest read the file.
        QFile::setPermissions(f.folder(), QFileDevice::Permissions(0x7755)); // as a default umask leaves it
        Settings *s = f.load();
        QVERIFY(isOwnerOnly(f.path()));
        QVERIFY(isOwnerOnly(f.folder()));

        // Rights loosened behind the program's back are tightened at the next write.
        QVERIFY(QFile::setPermissions(f.path(), QFileDevice::Permissions(0x6644)));
        // Makes sure that the rights really were loosened; on a file system that ignores them the
        // next check would prove nothing.
        QVERIFY(!isOwnerOnly(f.path()));
        // The rights are checked directly after the setter, without a sync, so the write and the
        // tightening both have to happen within the call.
        s->setPrinterListCompactView(true);
        QVERIFY(isOwnerOnly(f.path()));
        QVERIFY(QFile::setPermissions(f.path(), QFileDevice::Permissions(0x6644)));
        s->setLng("en");
        // Covers the other way out: the change is followed straight by the end of the instance,
        // after which the file must be restricted again and still hold the new language.
        f.release();
        QVERIFY(isOwnerOnly(f.path()));
        QCOMPARE(f.stored("App/Lng").toString(), QStringLiteral("en"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"

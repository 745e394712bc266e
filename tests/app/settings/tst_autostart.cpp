/*
 * Checks the desktop entry that starts the program at login and the Settings property that writes
 * and removes it, then the list of addresses under which the program can be reached in the local
 * network. The property tests load Settings from a fixture, open an audit store and count signals:
 * a change that worked gives a stored value and one audit event, a failed one gives neither. The
 * entry itself lies in the standard autostart folder, outside the fixture, so init clears it
 * before each test.
 */
#include "autostartentry.h"
#include "settingsfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

QString autostartDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("autostart");
}

// A missing entry reads as empty, so a search for the Exec line in it fails.
QByteArray readEntry()
{
    QFile file(AutostartEntry::entryPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        // The path can hold a file, left by the test that blocks the folder, or a real folder. The
        // first call removes the one and the second the other.
        QFile::remove(autostartDir());
        QDir(autostartDir()).removeRecursively();
    }

    void execArgumentIsEscaped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/opt/Tallomer/Tallomer" << "\"/opt/Tallomer/Tallomer\"";
        QTest::newRow("blank") << "/opt/My Apps/Tallomer" << "\"/opt/My Apps/Tallomer\"";
        // A desktop entry is escaped twice: a reserved character gets a backslash for the quoted
        // argument, and each backslash is then doubled for the string value. A double quote thus
        // ends up behind two backslashes, and a single backslash becomes four. A percent sign is
        // doubled instead, since it would begin a field code.
        QTest::newRow("double quote") << "/opt/a\"b/T" << "\"/opt/a\\\\\"b/T\"";
        QTest::newRow("percent") << "/opt/100%/T" << "\"/opt/100%%/T\"";
        QTest::newRow("dollar and backtick") << "/opt/$HOME/`x`" << "\"/opt/\\\\$HOME/\\\\`x\\\\`\"";
        QTest::newRow("backslash") << "/opt/a\\b" << "\"/opt/a\\\\\\\\b\"";
    }

    void execArgumentIsEscaped()
    {
        QFETCH(QString, path);
        QFETCH(QString, quoted);
        QCOMPARE(AutostartEntry::quotedExecArgument(path), quoted);
    }

    void entryContent()
    {
        const QByteArray content = AutostartEntry::content("/opt/a\"b/100%/Tallomer");
        QCOMPARE(content,
                 QByteArray("[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tallomer\n"
                            "Comment=Driver pentru imprimante fiscale\n"
                            "Exec=\"/opt/a\\\\\"b/100%%/Tallomer\" --show\n"
                            "Icon=tallomer\nTerminal=false\nX-GNOME-Autostart-enabled=true\n"));
        QVERIFY(AutostartEntry::fileName().endsWith(".desktop"));
        // A line break in the path would end the Exec line and let the rest be read as a line of
        // its own, so such a path is refused and not escaped.
        QVERIFY(!AutostartEntry::write("/opt/a\nb"));
        QVERIFY(!AutostartEntry::write("/opt/a\rb"));
    }

    void enablingWritesTheEntryAndIsAudited()
    {
        SettingsFixture f;
        Settings *s = f.load();
        auto audit = f.openAudit();
        // The spy is set up after load and after the store has opened, so it counts only what the
        // setter records.
        QSignalSpy events(audit.get(), &AuditService::writeRequested);
        QSignalSpy changed(s, &Settings::runAppOnStartupChanged);
        QVERIFY(!QFileInfo::exists(autostartDir()));

        s->setRunAppOnStartup(true);
        QVERIFY(s->runAppOnStartup());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(events.count(), 1);
        QCOMPARE(events.at(0).at(0).toMap().value("details_json").toString(),
                 QStringLiteral("{\"after\":true,\"before\":false,\"key\":\"App/RunAppOnStartup\"}"));
        const QByteArray entry = readEntry();
        // The entry must start the running program by its full path, quoted in the same way as in
        // the tests above.
        QVERIFY(entry.contains("Exec=" + AutostartEntry::quotedExecArgument(QCoreApplication::applicationFilePath()).toUtf8()
                               + " --show\n"));
        s->sync();
        QCOMPARE(f.stored("App/RunAppOnStartup").toBool(), true);

        // Already on: a deleted entry is not looked at again until the next start.
        QVERIFY(QFile::remove(AutostartEntry::entryPath()));
        s->setRunAppOnStartup(true);
        QVERIFY(!QFileInfo::exists(AutostartEntry::entryPath()));
        f.release();
        // Loading reads the stored value, finds autostart on and writes the missing entry again.
        f.load();
        QVERIFY(QFileInfo::exists(AutostartEntry::entryPath()));
    }

    void disablingWithoutAnEntrySucceeds()
    {
        SettingsFixture f;
        f.preset({{"App/RunAppOnStartup", true}});
        Settings *s = f.load();
        // The entry was made by load because the preset value is on. Taking it away first shows
        // that a file already gone does not stop the switch from being turned off and audited.
        QVERIFY(QFile::remove(AutostartEntry::entryPath()));
        auto audit = f.openAudit();
        QSignalSpy events(audit.get(), &AuditService::writeRequested);
        s->setRunAppOnStartup(false);
        QVERIFY(!s->runAppOnStartup());
        QCOMPARE(events.count(), 1);
        s->sync();
        QCOMPARE(f.stored("App/RunAppOnStartup").toBool(), false);
    }

    void entryThatCannotBeWrittenChangesNothing()
    {
        SettingsFixture f;
        Settings *s = f.load();
        QFile blocker(autostartDir());
        // With a plain file at this path the folder cannot be created, which makes the write fail
        // for any account, root included.
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        auto audit = f.openAudit();
        QSignalSpy events(audit.get(), &AuditService::writeRequested);
        QSignalSpy changed(s, &Settings::runAppOnStartupChanged);
        QTest::ignoreMessage(QtWarningMsg, "Tallomer could not update the Linux desktop autostart entry");
        s->setRunAppOnStartup(true);
        // The entry is written before the value is taken over, so a failure leaves the property,
        // its signal, the audit and the stored value as they were. The last check also holds if
        // the key is absent, since an invalid value converts to false.
        QVERIFY(!s->runAppOnStartup());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(events.count(), 0);
        s->sync();
        QCOMPARE(f.stored("App/RunAppOnStartup").toBool(), false);
    }

    void lanEndpoints_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loopback, link-local and IPv6 left out")
            << QStringList{"127.0.0.1", "169.254.3.4", "192.168.1.20", "fe80::1", "::1"} << 8080
            << "http://192.168.1.20:8080";
        QTest::newRow("duplicates once, sorted, no trailing line feed")
            << QStringList{"192.168.1.20", "10.0.0.5", "192.168.1.20"} << 9100
            << "http://10.0.0.5:9100\nhttp://192.168.1.20:9100";
        QTest::newRow("none") << QStringList{"127.0.0.1"} << 8080 << "";
    }

    void lanEndpoints()
    {
        QFETCH(QStringList, addresses);
        QFETCH(int, port);
        QFETCH(QString, expected);
        // The addresses are passed in and not read from the machine, so the result does not depend
        // on its network.
        QList<QHostAddress> list;
        for (const QString &a : addresses)
            list << QHostAddress(a);
        QCOMPARE(Settings::lanEndpointsFor(list, port), expected);
    }

    void lanEndpointsFollowThePort()
    {
        SettingsFixture f;
        Settings *s = f.load();
        QSignalSpy changed(s, &Settings::httpLanEndpointsChanged);
        s->refreshHttpLanEndpoints();
        QCOMPARE(changed.count(), 1);
        // The list contains the port, so a new port has to announce the list as changed without
        // another refresh.
        s->setHttpPort(9321);
        QCOMPARE(changed.count(), 2);
        const QString endpoints = s->httpLanEndpoints();
        // A machine without a suitable address gives an empty text. Empty parts are skipped, so
        // the test passes there as well, with no line to check.
        for (const QString &line : endpoints.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(QRegularExpression("^http://\\d+\\.\\d+\\.\\d+\\.\\d+:9321$").match(line).hasMatch(), qPrintable(line));
        QVERIFY(!endpoints.contains("127.0.0.1"));
    }
};

// Creates a QCoreApplication without a display; the program path used in the entry needs that
// object.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"

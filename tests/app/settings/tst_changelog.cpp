/*
 * Checks what Settings::changelog() returns for the changelog resource of this build, where the
 * CHANGELOG_KIND macro picks the expected outcome: one parsed version, or an empty map with a
 * parse or open warning.
 */
#include "settingsfixture.h"

#include <QRegularExpression>

class TestChangelog : public QObject
{
    Q_OBJECT

private slots:
    void changelogFromResources()
    {
        SettingsFixture f;
        Settings *s = f.load();
        const QString kind = QStringLiteral(CHANGELOG_KIND);
        if (kind == "object") {
            const QVariantMap log = s->changelog();
            const QVariantList versions = log.value("versions").toList();
            QCOMPARE(versions.size(), 1);
            QCOMPARE(versions.at(0).toMap().value("version").toString(), QStringLiteral("3.5"));
            QCOMPARE(versions.at(0).toMap().value("changes").toStringList(), QStringList{"Jurnal de audit"});
        } else if (kind == "array") {
            // Set before the call, because the test fails if the warning never arrives; the
            // pattern also demands a numeric offset at the end.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not parse changelog resource: .* offset=\\d+$"));
            QVERIFY(s->changelog().isEmpty());
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not open changelog resource:"));
            QVERIFY(s->changelog().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestChangelog)
#include "tst_changelog.moc"

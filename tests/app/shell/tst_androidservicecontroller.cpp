/*
 * Checks how the controller behaves in a desktop build, where there is no Android service behind
 * it. Actions must return false and leave the state quiet, while integration test results still
 * pass through shared code that can be exercised here. The probe feeds such results in through a
 * private method, and signal spies count what the controller announces. Each test builds its own
 * controller, so no state passes from one to the next.
 */
#include "androidservicecontroller.h"

#include <QSignalSpy>
#include <QTest>

// Stands in for the platform side, which reports test progress through the private hook.
class AndroidServiceControllerProbe
{
public:
    // Fixes the backend, stage and error texts, so callers vary only the request id, the response
    // and the finished flag.
    static void report(AndroidServiceController &c, const QString &requestId, const QString &response, bool finished)
    {
        c.applyIntegrationTestResult(requestId, QStringLiteral("aidl"), QStringLiteral("done"), response,
                                     QStringLiteral("none"), finished);
    }
};

class TestAndroidServiceController : public QObject
{
    Q_OBJECT

private slots:
    void desktopStubsReportFailure()
    {
        AndroidServiceController c;
        QSignalSpy running(&c, &AndroidServiceController::runningChanged);
        QSignalSpy connected(&c, &AndroidServiceController::connectedChanged);
        QSignalSpy test(&c, &AndroidServiceController::integrationTestChanged);
        QVERIFY(!c.running());
        QVERIFY(!c.connected());
        QVERIFY(!c.start());
        QVERIFY(!c.restart());
        QVERIFY(!c.shareText("text", "title"));
        QVERIFY(!c.submitIntegrationTest("aidl", "{}", "token"));
        c.stop();
        c.refreshState();
        QVERIFY(!c.running());
        QVERIFY(!c.connected());
        QVERIFY(!c.integrationTestBusy());
        // Counts cannot be negative, so a zero sum proves that each of the three signals stayed
        // silent, even after stop() and refreshState().
        QCOMPARE(running.count() + connected.count() + test.count(), 0);
    }

    void clearAlwaysAnnounces()
    {
        AndroidServiceController c;
        QSignalSpy test(&c, &AndroidServiceController::integrationTestChanged);
        c.clearIntegrationTest();
        // One signal is expected although a new controller had nothing to clear.
        QCOMPARE(test.count(), 1);
        // No request was submitted, so the empty id is the one an idle controller accepts.
        AndroidServiceControllerProbe::report(c, QString(), "x", true);
        QCOMPARE(c.integrationTestResponse(), QStringLiteral("x"));
        c.clearIntegrationTest();
        QVERIFY(c.integrationTestResponse().isEmpty());
        QVERIFY(c.integrationTestStage().isEmpty());
        QVERIFY(c.integrationTestError().isEmpty());
    }

    void results_data()
    {
        QTest::addColumn<QString>("requestId");
        QTest::addColumn<QString>("response");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("shown");
        // An id that differs from the current, empty one must change nothing: no signal, no
        // response, no stage.
        QTest::newRow("another request") << "req-9" << "{\"a\":1}" << false << "";
        // A response that parses as JSON gains four-space indentation and a final newline; other
        // text stays byte for byte.
        QTest::newRow("compact JSON is indented") << "" << "{\"a\":1}" << true << "{\n    \"a\": 1\n}\n";
        QTest::newRow("text is shown as it is") << "" << "OK, not json" << true << "OK, not json";
    }

    void results()
    {
        QFETCH(QString, requestId);
        QFETCH(QString, response);
        QFETCH(bool, applied);
        QFETCH(QString, shown);
        AndroidServiceController c;
        QSignalSpy test(&c, &AndroidServiceController::integrationTestChanged);
        AndroidServiceControllerProbe::report(c, requestId, response, true);
        QCOMPARE(test.count(), applied ? 1 : 0);
        QCOMPARE(c.integrationTestResponse(), shown);
        QCOMPARE(c.integrationTestStage(), applied ? QStringLiteral("done") : QString());
    }
};

QTEST_GUILESS_MAIN(TestAndroidServiceController)
#include "tst_androidservicecontroller.moc"

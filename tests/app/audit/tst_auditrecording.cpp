/*
 * Checks what AuditService does to an event between record and the stored row: it stamps, redacts
 * and fills in the event, holds it while no store is ready, and passes it to a writer. What is
 * sent is seen through the writeRequested signal, and what was stored is read back from the file.
 * Writing happens after record returns, so a test either waits for the file or ends the service
 * with shutdown or destruction before reading. Tests that never call initialize use pendingCount
 * to see whether an event was kept.
 */
#include "auditfixture.h"
#include "auditservice.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestAuditRecording : public QObject
{
    Q_OBJECT

private slots:
    void identifiersAndCompactJson()
    {
        // The identifier is a UUID in lower case without braces, 36 characters counting its four
        // hyphens; sessionId has the same length.
        const QString id = AuditService::newCorrelationId();
        QVERIFY2(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch(),
                 qPrintable(id));
        QVERIFY(AuditService::newCorrelationId() != id);
        // Keys come out sorted because QJsonObject keeps them in order, blanks are removed and the
        // non-ASCII letter stays as it is instead of being escaped.
        QCOMPARE(AuditService::compactJson(QJsonDocument::fromJson("{ \"b\" : [1, 2],\n \"a\": \"ș\" }")),
                 QStringLiteral("{\"a\":\"ș\",\"b\":[1,2]}"));
        AuditService service;
        QCOMPARE(service.sessionId().size(), 36);
        QVERIFY(service.sessionId() != AuditService().sessionId());
    }

    // The static pointer is set while a service lives and goes back to null when it ends, so code
    // that uses instance must expect null outside that time.
    void instanceFollowsTheLivingService()
    {
        QVERIFY(!AuditService::instance());
        {
            AuditService service;
            QCOMPARE(AuditService::instance(), &service);
        }
        QVERIFY(!AuditService::instance());
    }

    // Expected texts list the keys in sorted order, upper case before lower, because the JSON is
    // rebuilt after redaction. Words such as token or password are masked wherever they occur in a
    // key, while the short ones, such as pin, count only as a separate part of it.
    void redactJson_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nested password and token")
            << "{\"Password\":\"x\",\"items\":[{\"token\":\"t\",\"qty\":2},{\"name\":\"a\"}],\"printerName\":\"P\"}"
            << "{\"Password\":\"***\",\"items\":[{\"qty\":2,\"token\":\"***\"},{\"name\":\"a\"}],\"printerName\":\"P\"}";
        QTest::newRow("word inside a longer key") << "{\"httpAuthTokenValue\":5}" << "{\"httpAuthTokenValue\":\"***\"}";
        // The whole value is replaced, whether object or array, so not even its structure or inner
        // keys remain.
        QTest::newRow("object under a secret key is replaced whole")
            << "{\"secret\":{\"a\":1},\"Authorization\":[1]}" << "{\"Authorization\":\"***\",\"secret\":\"***\"}";
        QTest::newRow("parola") << "{\"fpParola\":\"0000\"}" << "{\"fpParola\":\"***\"}";
        QTest::newRow("pin, pwd and apikey in any case")
            << "{\"PIN\":\"1234\",\"userPwd\":\"p\",\"ApiKey\":\"k\",\"x\":1}"
            << "{\"ApiKey\":\"***\",\"PIN\":\"***\",\"userPwd\":\"***\",\"x\":1}";
        // A part of a key may be set off by an underscore, hyphen, dot, digit or change of case.
        // In x-api-key the word itself is split by a hyphen and must still be recognised.
        QTest::newRow("pin, pwd and apikey as segments of a key")
            << "{\"card_pin\":1,\"printer-PIN-2\":2,\"pin2\":3,\"x-api-key\":4,\"APIKey\":5,\"db.pwd\":6}"
            << "{\"APIKey\":\"***\",\"card_pin\":\"***\",\"db.pwd\":\"***\",\"pin2\":\"***\",\"printer-PIN-2\":\"***\",\"x-api-key\":\"***\"}";
        // Without the rule on separate parts, mapping, shipping and spinner would all be masked,
        // as each contains the letters pin.
        QTest::newRow("pin, pwd and apikey inside ordinary words are kept")
            << "{\"mapping\":1,\"shipping\":[{\"spinner\":2}],\"pwdth\":3,\"apikeys\":4,\"Pinned\":5}"
            << "{\"Pinned\":5,\"apikeys\":4,\"mapping\":1,\"pwdth\":3,\"shipping\":[{\"spinner\":2}]}";
        QTest::newRow("numbers, booleans and nulls survive")
            << "{\"a\":1.5,\"b\":true,\"c\":null,\"d\":[1,\"x\",false],\"e\":{}}"
            << "{\"a\":1.5,\"b\":true,\"c\":null,\"d\":[1,\"x\",false],\"e\":{}}";
        QTest::newRow("top-level array") << "[{\"lanPassword\":\"x\"},3]" << "[{\"lanPassword\":\"***\"},3]";
        QTest::newRow("not JSON stays as given") << "  not json {" << "  not json {";
    }

    void redactJson()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(AuditService::redactJson(input), expected);
    }

    // The result must be null and not just empty, because a null text is what ends up as NULL in
    // the database column.
    void blankJsonIsNullText()
    {
        QVERIFY(AuditService::redactJson(QStringLiteral("   \n")).isNull());
        QVERIFY(AuditService::redactJson(QString()).isNull());
    }

    // Follows one event from record through the outgoing signal to the stored row. The time and
    // session given by the caller must be overwritten, so a caller cannot backdate an event or
    // place it in another session.
    void recordStampsRedactsAndDefaults()
    {
        QTemporaryDir dir;
        auto service = openAuditService(dir.path());
        QVERIFY(service->available());
        QSignalSpy writes(service.get(), &AuditService::writeRequested);

        QVariantMap event = auditEvent(QStringLiteral("setting.changed"));
        event.insert(QStringLiteral("timestamp_utc"), QStringLiteral("1999-01-01T00:00:00.000Z"));
        event.insert(QStringLiteral("session_id"), QStringLiteral("caller-session"));
        event.insert(QStringLiteral("details_json"), QStringLiteral("{\"token\":\"abc\"}"));
        event.insert(QStringLiteral("request_json"), QStringLiteral("   "));
        event.insert(QStringLiteral("response_json"), QStringLiteral("<xml/>"));
        event.insert(QStringLiteral("summary"), QStringLiteral("token abc")); // summaries are not redacted
        const QDateTime before = QDateTime::currentDateTimeUtc();
        service->record(event);

        QVariantMap emptyStatus = auditEvent(QStringLiteral("empty.status"));
        // QString("") is empty but not null. The difference matters here: this status must be
        // stored as an empty text, while the first event, for which the test sets none, gets info.
        emptyStatus.insert(QStringLiteral("status"), QString(""));
        service->record(emptyStatus);

        // Both signals have been sent by the time record returns, so no waiting is needed.
        QCOMPARE(writes.count(), 2);
        const QVariantMap sent = writes.at(0).at(0).toMap();
        const QString stamp = sent.value("timestamp_utc").toString();
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$").match(stamp).hasMatch(), qPrintable(stamp));
        QVERIFY(QDateTime::fromString(stamp, Qt::ISODateWithMs) >= before.addMSecs(-1));
        QCOMPARE(sent.value("session_id").toString(), service->sessionId());
        QCOMPARE(sent.value("details_json").toString(), QStringLiteral("{\"token\":\"***\"}"));
        QCOMPARE(sent.value("status").toString(), QStringLiteral("info"));
        // All four JSON keys must be present even when the event had no value for them.
        for (const char *key : {"request_json", "command_json", "response_json", "details_json"})
            QVERIFY2(sent.contains(key), key);
        // Destroying the service finishes the outstanding writes, so both rows are in the file
        // when it is read.
        service.reset();

        const QList<QVariantMap> rows = auditRows(auditFileIn(dir.path()));
        QCOMPARE(rows.size(), 2);
        // The blank request text has become NULL, just like the command text that was never given,
        // while the response that is not JSON is kept word for word.
        QVERIFY(rows[0].value("request_json").isNull());
        QVERIFY(rows[0].value("command_json").isNull());
        QCOMPARE(rows[0].value("response_json").toString(), QStringLiteral("<xml/>"));
        QCOMPARE(rows[0].value("summary").toString(), QStringLiteral("token abc"));
        QCOMPARE(rows[0].value("status").toString(), QStringLiteral("info"));
        QCOMPARE(rows[1].value("status").toString(), QString(""));
        QVERIFY(!rows[1].value("status").isNull());
    }

    // An event is dropped only if its origin is exactly background and its category is operation.
    // The origin is compared with regard to case, so Background is kept.
    void backgroundOperationsAreDropped_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("kept");
        QTest::newRow("background operation") << "background" << "operation" << false;
        QTest::newRow("background status") << "background" << "status" << true;
        QTest::newRow("ui operation") << "ui" << "operation" << true;
        QTest::newRow("Background in another case") << "Background" << "operation" << true;
    }

    void backgroundOperationsAreDropped()
    {
        QFETCH(QString, origin);
        QFETCH(QString, category);
        QFETCH(bool, kept);
        AuditService service;
        QVariantMap event = auditEvent(QStringLiteral("printer.operation.started"), category);
        event.insert(QStringLiteral("origin"), origin);
        service.record(event);
        // No store is opened, so a kept event stays in the queue and shows up as 1.
        QCOMPARE(service.pendingCount(), kept ? 1 : 0);
    }

    // A bad event must be refused on its own, without putting the store into an error state or
    // blocking the events behind it.
    void eventWithoutCategoryOrActionIsRefused_data()
    {
        QTest::addColumn<QVariantMap>("event");
        QTest::newRow("no category") << QVariantMap{{"action", "x.y"}};
        QTest::newRow("no action") << QVariantMap{{"category", "configuration"}};
        QTest::newRow("empty category") << QVariantMap{{"category", ""}, {"action", "x.y"}};
    }

    void eventWithoutCategoryOrActionIsRefused()
    {
        QFETCH(QVariantMap, event);
        QTemporaryDir dir;
        auto service = openAuditService(dir.path());
        QVERIFY(service->available());
        // Set up before the event is recorded, since the warning may come at any moment after
        // that. The test also fails if the warning never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[AUDIT\\] event refused"));
        service->record(event);
        service->record(auditEvent(QStringLiteral("marker")));
        // The marker is recorded after the refused event, so its row shows that the writer is past
        // the refusal; a size of 1 also shows that the bad event was not stored.
        QTRY_COMPARE(auditRows(auditFileIn(dir.path())).size(), 1);
        // Every report the writer sent before the marker's row is delivered now.
        QCoreApplication::processEvents();
        QVERIFY(service->available());
        QVERIFY(service->errorMessage().isEmpty());
        service->record(auditEvent(QStringLiteral("after.refusal")));
        // The refused event must leave the queue too, or this count would never reach zero.
        QTRY_COMPARE(service->pendingCount(), 0);
        QVERIFY(service->available());
        service->shutdown();
        const QList<QVariantMap> rows = auditRows(auditFileIn(dir.path()), QStringLiteral("action"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].value("action").toString(), QStringLiteral("after.refusal"));
    }

    // Events recorded before the store exists must keep their order and the time at which they
    // were recorded, not the time at which they are written.
    void pendingEventsAreWrittenInOrderOnceReady()
    {
        QTemporaryDir dir;
        AuditService service;
        QStringList stamps;
        for (int i = 0; i < 5; ++i) {
            QVariantMap e = auditEvent(QStringLiteral("pending.%1").arg(i));
            service.record(e);
        }
        QCOMPARE(service.pendingCount(), 5);
        QTest::qWait(20); // the recorded times must precede the opening of the store
        const QString openedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        QVERIFY(service.initialize(dir.path()));
        QTRY_VERIFY(service.available());
        QCOMPARE(service.pendingCount(), 0);
        service.record(auditEvent(QStringLiteral("after.ready")));
        // Called right after the last record, so it has to write what is still queued before it
        // returns.
        service.shutdown();

        const QList<QVariantMap> rows = auditRows(auditFileIn(dir.path()), QStringLiteral("action,timestamp_utc"));
        QCOMPARE(rows.size(), 6);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(rows[i].value("action").toString(), QStringLiteral("pending.%1").arg(i));
            // Comparing the texts is enough, because UTC stamps of fixed width sort in the order
            // of time.
            QVERIFY(rows[i].value("timestamp_utc").toString() < openedAt);
        }
        QCOMPARE(rows[5].value("action").toString(), QStringLiteral("after.ready"));
    }

    void pendingQueueKeepsTheNewest()
    {
        QTemporaryDir dir;
        AuditService service;
        // The bound is inclusive, so one event more than the queue holds is recorded and e.0, the
        // oldest, is pushed out.
        for (int i = 0; i <= AuditService::PendingLimit; ++i)
            service.record(auditEvent(QStringLiteral("e.%1").arg(i)));
        QCOMPARE(service.pendingCount(), AuditService::PendingLimit);
        QVERIFY(service.initialize(dir.path()));
        QTRY_VERIFY(service.available());
        service.shutdown();
        QCOMPARE(service.lostCount(), qint64(1));
        const QList<QVariantMap> rows = auditRows(auditFileIn(dir.path()), QStringLiteral("action,summary"));
        // The one event pushed out is not silently gone: the chain says so where it would have been.
        QCOMPARE(rows.size(), AuditService::PendingLimit + 1);
        // The loss report takes the place of e.0: one such row plus the events from e.1 to the
        // last make PendingLimit + 1 rows.
        QCOMPARE(rows.first().value("action").toString(), QStringLiteral("audit.events.lost"));
        QCOMPARE(rows.first().value("summary").toString(), QStringLiteral("Evenimente de audit pierdute: 1."));
        QCOMPARE(rows.at(1).value("action").toString(), QStringLiteral("e.1"));
        QCOMPARE(rows.last().value("action").toString(), QStringLiteral("e.%1").arg(AuditService::PendingLimit));
    }

    // A second shutdown must do no harm, and an event recorded afterwards is dropped instead of
    // waiting in a queue that nothing will empty.
    void shutDownServiceDiscardsEvents()
    {
        AuditService service;
        service.shutdown();
        service.shutdown();
        service.record(auditEvent(QStringLiteral("late")));
        QCOMPARE(service.pendingCount(), 0);
    }
};

// No test here needs a window or the clipboard, so a core application with its event loop is
// enough.
QTEST_GUILESS_MAIN(TestAuditRecording)
#include "tst_auditrecording.moc"

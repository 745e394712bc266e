/*
 * Checks the audit records a Printer emits for queued operations, background polls and order
 * files, and that passwords are masked in them. A signal spy on the audit service collects each
 * requested write, and records() drains it, so a check sees only what happened since the previous
 * drain. The worker is idle, so tests play its part: they enqueue or poll, then call answer(),
 * which completes the active operation with a chosen status. The service and the spy are shared by
 * all tests, while each test makes its own printer.
 */
#include "markingtranslator.h"
#include "printertestaccess.h"

#include "auditservice.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using QOrvaneFiscalPrinter::FPCommunicationStatus;
using Type = PrinterOperationType;
using Origin = PrinterOperationOrigin;
using Priority = PrinterOperationPriority;

namespace {

// Parsing lets tests compare content without depending on key order or spacing. Empty or invalid
// text gives an empty object.
QJsonObject json(const QVariant& text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

} // namespace

class PrinterAuditTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_data;
    // Owned by this test object through the Qt parent, so it is not deleted by hand.
    AuditService* m_audit = nullptr;
    std::unique_ptr<QSignalSpy> m_records;

    std::unique_ptr<Printer> makePrinter()
    {
        auto printer = std::make_unique<Printer>();
        printer->setName(QStringLiteral("Casa A"));
        printer->setIndex(2);
        PrinterTimings t = fastTimings();
        // Without a cooldown, tests can send one poll right after another and have each accepted.
        t.pollCooldownMs = 0;
        printer->setTimings(t);
        // This worker leaves operations unanswered, so one stays active until the test calls
        // answer().
        printer->setFiscalPrinter(idleWorker());
        return printer;
    }
    // Reading empties the spy. A call whose result is dropped therefore serves to discard the
    // records of a set-up phase.
    QList<QVariantMap> records()
    {
        QList<QVariantMap> out;
        for (const QList<QVariant>& call : *m_records)
            out.append(call.first().toMap());
        m_records->clear();
        return out;
    }
    // Stands in for the worker's reply. It uses the id of the active request, so an operation must
    // be active when it is called.
    static void answer(Printer& printer, const FPCommunicationStatus& status)
    {
        printer.onPrintDone(status, printer.name(), printer.activeRequestId());
    }
    // The background origin is what sets this apart from the status request in operationRecords():
    // the same operation type from the UI writes queued, started and finished records.
    static int poll(Printer& printer)
    {
        return printer.enqueueOperation(Type::Status, Origin::Background, Priority::Low, "pollStatus", false,
                                        [](int) {});
    }

private slots:
    void initTestCase()
    {
        m_audit = new AuditService(this);
        QVERIFY(m_audit->initialize(m_data.path()));
        // The service may become available only after initialize() has returned, so this waits on
        // the event loop. The spy is attached afterwards and does not see writes requested before
        // that point.
        QTRY_VERIFY(m_audit->available());
        m_records = std::make_unique<QSignalSpy>(m_audit, &AuditService::writeRequested);
    }
    void init() { m_records->clear(); }
    // Destroys objects released with deleteLater() between tests, since explicitly sending
    // DeferredDelete events does not depend on a running event loop.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void operationRecords()
    {
        auto printer = makePrinter();
        int id = 0;
        // The last callback delivers the request id, which is later compared with request_id in
        // all three records and with requestId in the response.
        printer->enqueueOperation(Type::Status, Origin::Ui, Priority::Normal, "getStatus", false, [](int) {}, {},
                                  [&](int n) { id = n; });
        FPCommunicationStatus s;
        // A status with warnings but no errors must end as "warning" in the finished record; the
        // queued and started records are still "pending".
        s.hasWarnings = true;
        s.warnings = QStringList{"Hartie putina"};
        s.docNumber = QStringLiteral("12");
        answer(*printer, s);
        const QList<QVariantMap> events = records();
        QCOMPARE(events.size(), 3);
        const QStringList states{"queued", "started", "finished"};
        const QStringList results{"pending", "pending", "warning"};
        QString correlation;
        for (int i = 0; i < 3; ++i) {
            const QVariantMap& e = events.at(i);
            QCOMPARE(e.value("action").toString(), "printer.operation." + states.at(i));
            QCOMPARE(e.value("category").toString(), QStringLiteral("operation"));
            QCOMPARE(e.value("origin").toString(), QStringLiteral("ui"));
            QCOMPARE(e.value("status").toString(), results.at(i));
            QCOMPARE(e.value("printer_uuid").toString(), printer->uuid());
            QCOMPARE(e.value("printer_name").toString(), QStringLiteral("Casa A"));
            QCOMPARE(e.value("request_id").toInt(), id);
            // A new printer counts its operations from 1, separately from the request id.
            QCOMPARE(e.value("operation_id").toULongLong(), 1u);
            QCOMPARE(e.value("summary").toString(),
                     QStringLiteral("Operația getStatus (status) pentru Casa A: %1.").arg(states.at(i)));
            QCOMPARE(json(e.value("details_json")),
                     (QJsonObject{{"command", "getStatus"}, {"type", "status"}, {"state", states.at(i)}}));
            QCOMPARE(e.value("correlation_id").toString().size(), 36);
            // The id of the first record is kept and compared with the later ones, because the
            // shared correlation id is what ties the three stages of one operation together.
            if (i == 0)
                correlation = e.value("correlation_id").toString();
            QCOMPARE(e.value("correlation_id").toString(), correlation);
        }
        // Only a finished operation has an answer to store. In that answer requestId is text,
        // while operationId is a number.
        QVERIFY(events.at(0).value("response_json").toString().isEmpty());
        const QJsonObject response = json(events.at(2).value("response_json"));
        QCOMPARE(response.value("requestId").toString(), QString::number(id));
        QCOMPARE(response.value("operationId").toInt(), 1);
        QCOMPARE(response.value("docNumber").toString(), QStringLiteral("12"));
        QCOMPARE(response.value("printerName").toString(), QStringLiteral("Casa A"));
    }

    void rejectedAndCancelled()
    {
        auto printer = makePrinter();
        // This operation becomes active and is not answered, so everything enqueued after it has
        // to wait. It does not count towards the pending limit, which is why the loop can add the
        // full MaxPendingOperations.
        printer->enqueueOperation(Type::Report, Origin::Ui, Priority::High, "hold", false, [](int) {});
        int cancel = 0;
        for (int i = 0; i < Printer::MaxPendingOperations; ++i) {
            const int id =
                printer->enqueueOperation(Type::Report, Origin::Ui, Priority::Normal, "printReport:1", false, [](int) {});
            if (i == 0)
                cancel = id;
        }
        // Drops the queued and started records of the set-up, so that the next read holds the
        // rejection alone.
        records();
        // Has to be registered before the call that logs the warning. The test also fails if the
        // message does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("operation queue full"));
        // High priority gives no way past a full queue. The refusal returns 0, and its record
        // carries 0 for both ids but still has a correlation id.
        QCOMPARE(printer->enqueueOperation(Type::Monetar, Origin::Ui, Priority::High, "monetar", false, [](int) {}), 0);
        QList<QVariantMap> events = records();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value("action").toString(), QStringLiteral("printer.operation.rejected"));
        QCOMPARE(events.first().value("status").toString(), QStringLiteral("error"));
        QCOMPARE(events.first().value("request_id").toInt(), 0);
        QCOMPARE(events.first().value("operation_id").toULongLong(), 0u);
        QCOMPARE(events.first().value("correlation_id").toString().size(), 36);

        // The id belongs to the first operation that was still waiting, not to the active one.
        QVERIFY(printer->cancelPendingOperation(cancel));
        events = records();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value("action").toString(), QStringLiteral("printer.operation.cancelled"));
        QCOMPARE(events.first().value("status").toString(), QStringLiteral("warning"));
    }

    // Background polls write no operation records, only changes of the printer's health.
    void backgroundTransitions()
    {
        auto printer = makePrinter();
        const auto pollWith = [&](const FPCommunicationStatus& s) {
            // The previous poll has to be finished first; otherwise answer() could complete that
            // one instead of the poll just sent.
            QTRY_VERIFY(!printer->hasActiveOperation());
            poll(*printer);
            answer(*printer, s);
        };
        FPCommunicationStatus failing;
        failing.hasErrors = true;
        // Messages are reduced to a sorted set before they are compared or shown: the empty entry
        // and the second "a" drop out, leaving "a; b" in the summary and ["a","b"] in the details.
        failing.errors = QStringList{"b", "a", "", "a"};
        pollWith(failing);
        QList<QVariantMap> events = records();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value("action").toString(), QStringLiteral("printer.status.error-detected"));
        QCOMPARE(events.first().value("origin").toString(), QStringLiteral("background"));
        QCOMPARE(events.first().value("category").toString(), QStringLiteral("status"));
        QCOMPARE(events.first().value("status").toString(), QStringLiteral("error"));
        QCOMPARE(events.first().value("summary").toString(),
                 QStringLiteral("Monitorizarea a detectat o problemă la imprimanta Casa A: a; b"));
        QCOMPARE(json(events.first().value("details_json")),
                 (QJsonObject{{"before", QJsonObject{{"severity", "healthy"}, {"messages", QJsonArray()}}},
                              {"after", QJsonObject{{"severity", "error"}, {"messages", QJsonArray{"a", "b"}}}}}));

        // After that reduction these messages equal the previous ones, so nothing has changed and
        // no record is written.
        failing.errors = QStringList{"a", "b"};
        pollWith(failing);
        QVERIFY(records().isEmpty());

        // The severity stays at error and only the message differs, which is recorded as "changed"
        // and not as a newly detected error.
        failing.errors = QStringList{"c"};
        pollWith(failing);
        events = records();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value("action").toString(), QStringLiteral("printer.status.changed"));
        QCOMPARE(events.first().value("summary").toString(), QStringLiteral("Starea imprimantei Casa A s-a modificat: c"));

        pollWith(okStatus());
        events = records();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value("action").toString(), QStringLiteral("printer.status.recovered"));
        QCOMPARE(events.first().value("status").toString(), QStringLiteral("success"));
        QCOMPARE(events.first().value("summary").toString(),
                 QStringLiteral("Imprimanta Casa A a revenit la starea funcțională."));

        // Coming from a healthy state, a warning is recorded as "warning-detected".
        FPCommunicationStatus warned;
        warned.hasWarnings = true;
        warned.warnings = QStringList{"Hartie putina"};
        pollWith(warned);
        events = records();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value("action").toString(), QStringLiteral("printer.status.warning-detected"));
        QCOMPARE(events.first().value("status").toString(), QStringLiteral("warning"));
    }

    // The summary is read on the screen, in its language; the details keep the Romanian the answers carry.
    void backgroundTransitionSummaryInTheScreensLanguage()
    {
        MarkingTranslator translator("FPCommunicationStatus");
        QCoreApplication::installTranslator(&translator);
        // The guard also runs when a failed check returns early, so the translator does not affect
        // the summaries of later tests. It is declared after the translator and is therefore
        // destroyed before it.
        const auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        auto printer = makePrinter();
        const auto pollWith = [&](const FPCommunicationStatus& s) {
            QTRY_VERIFY(!printer->hasActiveOperation());
            poll(*printer);
            answer(*printer, s);
        };
        const QString off = QStringLiteral("Eroare de comunicație. Nu am primit niciun răspuns de la imprimantă.");
        FPCommunicationStatus failing;
        failing.hasErrors = true;
        // The error kind decides the timing. The errors in backgroundTransitions() leave it unset
        // and are recorded after a single poll.
        failing.error = QOrvaneFiscalPrinter::FPCommunicationError::ResponseTimeout;
        failing.errors = QStringList{off};
        pollWith(failing);
        // A poll that fails once is held back; the second failure is shown.
        pollWith(failing);
        QList<QVariantMap> events = records();
        QCOMPARE(events.size(), 1);
        // The printer shows the translated text, and the summary uses it too. The "after" state in
        // the details must hold the untranslated message.
        QCOMPARE(printer->errors(), QStringList{QStringLiteral("EN ") + off});
        QCOMPARE(events.first().value("summary").toString(),
                 QStringLiteral("Monitorizarea a detectat o problemă la imprimanta Casa A: EN ") + off);
        QCOMPARE(json(events.first().value("details_json")),
                 (QJsonObject{{"before", QJsonObject{{"severity", "healthy"}, {"messages", QJsonArray()}}},
                              {"after", QJsonObject{{"severity", "error"}, {"messages", QJsonArray{off}}}}}));

        const QString open = QStringLiteral("Bon fiscal deschis.");
        FPCommunicationStatus warned;
        warned.hasWarnings = true;
        warned.warnings = QStringList{open};
        // Going from an error to a warning counts as a change of state, neither a recovery nor a
        // new warning. The "before" part must still hold the untranslated error.
        pollWith(warned);
        events = records();
        QCOMPARE(events.size(), 1);
        QCOMPARE(printer->warnings(), QStringList{QStringLiteral("EN ") + open});
        QCOMPARE(events.first().value("summary").toString(),
                 QStringLiteral("Starea imprimantei Casa A s-a modificat: EN ") + open);
        QCOMPARE(json(events.first().value("details_json")),
                 (QJsonObject{{"before", QJsonObject{{"severity", "error"}, {"messages", QJsonArray{off}}}},
                              {"after", QJsonObject{{"severity", "warning"}, {"messages", QJsonArray{open}}}}}));
    }

    void fileRecordAndPasswords()
    {
        QTemporaryDir dir;
        auto printer = makePrinter();
        printer->setFileType(QStringLiteral("json"));
        printer->setMainDirectory(dir.path(), false);
        for (const QString& folder : {printer->newOrderDirectory(), printer->issueOrderDirectory()})
            QDir().mkpath(folder);
        QFile order(printer->newOrderDirectory() + QStringLiteral("/casa.json"));
        QVERIFY(order.open(QIODevice::WriteOnly));
        order.write(R"({ "type": "ADD", "value": 5, "password": 1234 })");
        // The QFile stays in scope for the whole test, so it is closed by hand to put the order on
        // disk before writeResponse() runs.
        order.close();
        PrinterTestAccess::setCurrentOrderFile(*printer, QStringLiteral("casa.json"));
        FPCommunicationStatus s;
        s.docNumber = QStringLiteral("3");
        // The order is answered without going through the queue, so a single file record is
        // expected and no operation records.
        printer->writeResponse(s, false);
        const QList<QVariantMap> events = records();
        QCOMPARE(events.size(), 1);
        const QVariantMap& e = events.first();
        QCOMPARE(e.value("action").toString(), QStringLiteral("file.command.completed"));
        QCOMPARE(e.value("category").toString(), QStringLiteral("json-exchange"));
        QCOMPARE(e.value("origin").toString(), QStringLiteral("file"));
        QCOMPARE(e.value("status").toString(), QStringLiteral("success"));
        QCOMPARE(e.value("summary").toString(),
                 QStringLiteral("Fișierul casa.json a fost procesat pentru imprimanta Casa A."));
        // Masking keeps the key and the other fields. The numeric password 1234 becomes the string
        // "***", so its type changes as well.
        QCOMPARE(json(e.value("command_json")),
                 (QJsonObject{{"type", "ADD"}, {"value", 5}, {"password", "***"}}));
        QCOMPARE(json(e.value("details_json")), (QJsonObject{{"fileName", "casa.json"}, {"fileType", "json"}}));
        QCOMPARE(json(e.value("response_json")).value("docNumber").toString(), QStringLiteral("3"));

        printer->setLanPassword(QStringLiteral("secret-lan"));
        printer->setFpPassword(4321);
        const QJsonObject config = printerAuditConfig(printer.get());
        // The exact count means that adding or removing a configuration field requires a change
        // here, a prompt to decide whether the new field needs masking.
        QCOMPARE(config.size(), 16);
        QCOMPARE(config.value("lanPassword").toString(), QStringLiteral("***"));
        QCOMPARE(config.value("fpPassword").toString(), QStringLiteral("***"));
        // Searching the whole serialized text finds a password under whatever key it might appear,
        // which the two checks above would miss.
        QVERIFY(!QJsonDocument(config).toJson().contains("secret-lan"));
        QVERIFY(!QJsonDocument(config).toJson().contains("4321"));
        // A null printer is allowed and gives an empty object.
        QVERIFY(printerAuditConfig(nullptr).isEmpty());
    }
};

// Needs no display, as it runs on QCoreApplication; the event loop it offers is enough for the
// waits and deferred deletions above.
QTEST_GUILESS_MAIN(PrinterAuditTest)
#include "tst_printeraudit.moc"

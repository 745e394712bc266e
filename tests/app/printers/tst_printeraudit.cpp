/*
 * Takes one printer through adding, renaming and deleting, then reads the audit file back and
 * checks the three rows these steps leave. The audit service is opened on the fixture's data
 * folder before the printers are loaded and used, so each step finds it running. The rows are
 * compared by position, which makes the order of the three user steps part of what is tested.
 */
#include "../audit/auditfixture.h"
#include "printersfixture.h"

#include <QJsonDocument>

class PrinterAuditTest : public QObject
{
    Q_OBJECT

private slots:
    void createdUpdatedAndDeleted();
};

void PrinterAuditTest::createdUpdatedAndDeleted()
{
    PrintersFixture fixture;
    fixture.presetCommunicationType("server");
    const QString dataRoot = fixture.folder("data");
    std::unique_ptr<AuditService> audit = openAuditService(dataRoot);
    QVERIFY(audit);
    Printers *printers = fixture.load(false);
    Printer *wizard = printers->newPrinter();
    wizard->setName("Casa");
    wizard->setLanPassword("secret-lan");
    printers->savePrinter();
    // Read now because the printer has left the list by the time its first row is checked.
    const QString uuid = printers->printers.first()->uuid();
    printers->setCurrentPrinter(printers->printers.first());
    printers->copyCurrentPrinter();
    printers->currentPrinterCopy()->setName("Casa mare");
    printers->savePrinter();
    // The 1 addresses the only printer, although it sits at position 0 of the list.
    printers->deletePrinter(1);

    const QString file = auditFileIn(dataRoot);
    QList<QVariantMap> rows;
    // A row may reach the file after the call that caused it has returned, hence the polling for
    // up to 10 seconds. The lambda builds the list afresh on each poll and drops rows of other
    // categories and actions, which would otherwise shift the positions used below.
    QTRY_VERIFY_WITH_TIMEOUT((rows = [&] {
                                  QList<QVariantMap> configuration;
                                  for (const QVariantMap &row : auditRows(file))
                                      if (row.value("category") == "configuration"
                                          && row.value("action").toString().startsWith("printer."))
                                          configuration << row;
                                  return configuration;
                              }())
                                 .size()
                                 == 3,
                             10000);
    QCOMPARE(rows.at(0).value("action").toString(), QStringLiteral("printer.created"));
    QCOMPARE(rows.at(0).value("summary").toString(), QStringLiteral("Imprimanta Casa a fost adăugată."));
    QCOMPARE(rows.at(0).value("origin").toString(), QStringLiteral("ui"));
    QCOMPARE(rows.at(0).value("status").toString(), QStringLiteral("success"));
    QCOMPARE(rows.at(0).value("printer_uuid").toString(), uuid);
    const QJsonObject created = QJsonDocument::fromJson(rows.at(0).value("details_json").toByteArray()).object();
    // A new printer has no earlier state, so "before" is empty. A missing key would pass too,
    // since toObject() then also gives an empty object.
    QCOMPARE(created.value("before").toObject(), QJsonObject());
    QCOMPARE(created.value("after").toObject().value("name").toString(), QStringLiteral("Casa"));
    // Searching the whole JSON text finds the password whichever field it might land in.
    QVERIFY(!rows.at(0).value("details_json").toString().contains("secret-lan"));
    QCOMPARE(rows.at(1).value("action").toString(), QStringLiteral("printer.updated"));
    QCOMPARE(rows.at(1).value("summary").toString(), QStringLiteral("Setările imprimantei Casa mare au fost actualizate."));
    const QJsonObject updated = QJsonDocument::fromJson(rows.at(1).value("details_json").toByteArray()).object();
    QCOMPARE(updated.value("before").toObject().value("name").toString(), QStringLiteral("Casa"));
    QCOMPARE(updated.value("after").toObject().value("name").toString(), QStringLiteral("Casa mare"));
    QCOMPARE(rows.at(2).value("action").toString(), QStringLiteral("printer.deleted"));
    QCOMPARE(rows.at(2).value("summary").toString(), QStringLiteral("Imprimanta Casa mare a fost ștearsă."));
    // Adding and deleting are separate user actions, so their rows must not be tied together by
    // one id.
    QVERIFY(rows.at(0).value("correlation_id").toString() != rows.at(2).value("correlation_id").toString());
    // The printers go first, while the audit service is still open; only then is the service shut
    // down.
    fixture.printers.reset();
    audit->shutdown();
}

QTEST_MAIN(PrinterAuditTest)
#include "tst_printeraudit.moc"

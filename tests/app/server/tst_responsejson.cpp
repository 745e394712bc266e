/*
 * Checks the JSON object that answers HTTP requests: which fields it has, their defaults, and how
 * a printer result is carried into them. Expected objects start from defaults() and change only
 * what a case is about, and whole objects are compared, so a missing or an extra key fails as
 * well. The written text is checked apart from the object, because key order can be seen only
 * there. No printer or server takes part; status values are filled in by hand.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include "responsejson.h"

using QOrvaneFiscalPrinter::FPCommunicationStatus;

namespace {

// The 13 fields in alphabetical order, which is how QJsonObject writes its keys. A new field has
// to be put in at its sorted place and added to defaults() too.
const QStringList kSortedKeys = {
    "code", "docNumber", "errors", "hasErrors", "hasInfo", "hasWarnings", "info",
    "operationId", "printerName", "receiptNumber", "requestId", "warnings", "zNumber",
};

QJsonObject defaults(const QString &printerName)
{
    return QJsonObject{
        {"printerName", printerName}, {"code", "ok"}, {"requestId", ""}, {"operationId", 0},
        {"hasErrors", false}, {"errors", QJsonArray()}, {"hasWarnings", false},
        {"warnings", QJsonArray()}, {"hasInfo", false}, {"info", QJsonArray()},
        {"docNumber", ""}, {"zNumber", ""}, {"receiptNumber", ""},
    };
}

QStringList keysInText(const QByteArray &json)
{
    // Order as written, not as parsed back: the parser would sort them again.
    QStringList keys;
    // Finds a quoted word of letters only with a colon right after it. Message texts are followed
    // by a comma or bracket and so do not match, but a key with a digit or underscore would be
    // missed.
    const QRegularExpression key(QStringLiteral("\"([A-Za-z]+)\":"));
    auto it = key.globalMatch(QString::fromUtf8(json));
    while (it.hasNext())
        keys << it.next().captured(1);
    return keys;
}

} // namespace

class TestResponseJson : public QObject
{
    Q_OBJECT

private slots:
    void fromPrinterResult_data();
    void fromPrinterResult();
    void refusalWithOneMessage();
    void requestIdKeepsAllDigits();
    void errorsKeepTheirOrder();
    void constructorsStartFromAnEmptyObject();
};

void TestResponseJson::fromPrinterResult_data()
{
    // The column names must match the QFETCH names, and each row must give its values in this
    // order.
    QTest::addColumn<FPCommunicationStatus>("status");
    QTest::addColumn<QJsonObject>("expected");

    {
        FPCommunicationStatus s;
        s.hasErrors = true;
        s.errors = {"Hârtie terminată", "Capac deschis"};
        s.hasWarnings = true;
        s.warnings = {"Memorie fiscală aproape plină"};
        s.hasInfo = true;
        s.info = {"Bon emis"};
        s.docNumber = "118";
        s.zNumber = "42";
        s.receiptNumber = "7";
        // Not carried into the answer.
        s.fiscalMemoryNumber = "FM1234";
        s.serialNumber = "DT99";
        s.error = QOrvaneFiscalPrinter::PaperOut;
        s.receiptState = 2;
        s.paperOut = true;
        s.coverOpen = true;
        QJsonObject e = defaults("Casa 1");
        // The code comes from the error flag; warnings and info in the same result do not alter
        // it.
        e["code"] = "printer-error";
        e["hasErrors"] = true;
        e["errors"] = QJsonArray{"Hârtie terminată", "Capac deschis"};
        e["hasWarnings"] = true;
        e["warnings"] = QJsonArray{"Memorie fiscală aproape plină"};
        e["hasInfo"] = true;
        e["info"] = QJsonArray{"Bon emis"};
        e["docNumber"] = "118";
        e["zNumber"] = "42";
        e["receiptNumber"] = "7";
        QTest::newRow("errors, warnings and info") << s << e;
    }
    {
        FPCommunicationStatus s;
        s.hasWarnings = true;
        s.warnings = {"Hârtie pe terminate"};
        s.docNumber = "5";
        QJsonObject e = defaults("Casa 1");
        e["hasWarnings"] = true;
        e["warnings"] = QJsonArray{"Hârtie pe terminate"};
        e["docNumber"] = "5";
        QTest::newRow("warnings only stay ok") << s << e;
    }
    {
        FPCommunicationStatus s;
        s.hasInfo = true;
        s.info = {"Sertar deschis"};
        QJsonObject e = defaults("Casa 1");
        e["hasInfo"] = true;
        e["info"] = QJsonArray{"Sertar deschis"};
        QTest::newRow("info only stays ok") << s << e;
    }
    {
        // The flag alone is enough for "printer-error", and the list stays empty with no message
        // made up for it.
        FPCommunicationStatus s;
        s.hasErrors = true;
        QJsonObject e = defaults("Casa 1");
        e["code"] = "printer-error";
        e["hasErrors"] = true;
        QTest::newRow("error flag without messages") << s << e;
    }
    {
        // The opposite case: the flag is copied, not worked out from the list. One message with
        // the flag unset gives hasErrors false and the code "ok", while the message itself is
        // kept.
        FPCommunicationStatus s;
        s.errors = {"mesaj fără semnalizare"};
        QJsonObject e = defaults("Casa 1");
        e["errors"] = QJsonArray{"mesaj fără semnalizare"};
        QTest::newRow("messages without the flag keep the flag") << s << e;
    }
    QTest::newRow("empty result") << FPCommunicationStatus() << defaults("Casa 1");
}

void TestResponseJson::fromPrinterResult()
{
    QFETCH(FPCommunicationStatus, status);
    QFETCH(QJsonObject, expected);

    const ResponseJson reply(status, QStringLiteral("Casa 1"));
    // The cast gives both sides the same type, which QCOMPARE needs, and compares every key and
    // value.
    QCOMPARE(static_cast<const QJsonObject &>(reply), expected);

    const QByteArray compact = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    QCOMPARE(keysInText(compact), kSortedKeys);
    QCOMPARE(QJsonDocument::fromJson(compact).object(), expected);
    // Indented output has other spacing but must keep the same keys in the same order.
    QCOMPARE(keysInText(QJsonDocument(reply).toJson(QJsonDocument::Indented)), kSortedKeys);
}

void TestResponseJson::refusalWithOneMessage()
{
    ResponseJson reply;
    reply.setCode(QStringLiteral("busy"));
    // addError() also raises hasErrors, but the code stays the one set by hand.
    reply.addError(QStringLiteral("Prea multe cereri"));

    QJsonObject e = defaults(QString());
    e["code"] = "busy";
    e["hasErrors"] = true;
    e["errors"] = QJsonArray{"Prea multe cereri"};
    QCOMPARE(static_cast<const QJsonObject &>(reply), e);
    QCOMPARE(keysInText(QJsonDocument(reply).toJson(QJsonDocument::Compact)), kSortedKeys);

    const ResponseJson named(QStringLiteral("Casa 2"));
    QCOMPARE(static_cast<const QJsonObject &>(named), defaults("Casa 2"));
}

void TestResponseJson::requestIdKeepsAllDigits()
{
    ResponseJson reply;
    // The largest 64-bit value, 2^64 - 1. A double holds whole numbers exactly only up to 2^53, so
    // as a JSON number its last digits could be lost for a reader; as text all 20 survive.
    reply.setRequestId(std::numeric_limits<quint64>::max());
    QVERIFY(reply.value("requestId").isString());
    QCOMPARE(reply.value("requestId").toString(), QStringLiteral("18446744073709551615"));
    QVERIFY(QJsonDocument(reply).toJson(QJsonDocument::Compact).contains("\"requestId\":\"18446744073709551615\""));

    reply.setRequestId(0);
    // Zero is written as "0", which differs from the empty text of an identifier that was never
    // set.
    QCOMPARE(reply.value("requestId").toString(), QStringLiteral("0"));
}

void TestResponseJson::errorsKeepTheirOrder()
{
    FPCommunicationStatus s;
    s.hasErrors = true;
    s.errors = {"întâi"};
    ResponseJson reply(s, QStringLiteral("Casa 1"));
    // Later errors go after the printer's own, so the first message stays the printer's.
    reply.addError(QStringLiteral("al doilea"));
    reply.addError(QStringLiteral("al treilea"));
    // The extra brackets keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(reply.value("errors").toArray(), (QJsonArray{"întâi", "al doilea", "al treilea"}));
    QCOMPARE(reply.value("hasErrors").toBool(), true);
    // Adding errors changes existing fields and brings in no new key.
    QCOMPARE(reply.size(), 13);
}

void TestResponseJson::constructorsStartFromAnEmptyObject()
{
    // Users change the object directly; a later reply built in the same variable must not keep
    // the changes or any key a user added.
    ResponseJson reply(QStringLiteral("Casa 1"));
    reply["operationId"] = 77;
    reply["extra"] = true;
    // The assignment replaces the whole object: "extra" is gone, operationId falls from 77 to 0
    // and the name becomes "Casa 3".
    reply = ResponseJson(FPCommunicationStatus(), QStringLiteral("Casa 3"));
    QCOMPARE(static_cast<const QJsonObject &>(reply), defaults("Casa 3"));
    // A missing key would also read as 0 here; the comparison above is what proves that the field
    // is present.
    QCOMPARE(reply.value("operationId").toInteger(), 0);
}

// Nothing here needs an event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestResponseJson)
#include "tst_responsejson.moc"

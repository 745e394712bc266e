/*
 * Checks how a stored printer record turns into a Printer object and back into text. The tests put
 * JSON under the printers key through PrintersFixture, call load(false), and then look either at
 * the loaded objects or at what savePrintersSettings wrote. The order preset, load, save, read
 * matters, because each stage works on what the one before left behind. LegacyRecord serves as the
 * full starting record, and a test changes just the keys it is about. Sealed passwords come out
 * differently on every save, so withSealsMarked opens them and puts a fixed mark in their place
 * before text is compared.
 */
#include "paymethods.h"
#include "printersfixture.h"
#include "vats.h"

#include <QRegularExpression>

// Every stored key of a Tremol printer on the network, sorted, passwords in the clear as records written
// before sealing hold them.
static const char LegacyRecord[] =
    R"({"acknowledgedFileResponseFingerprint":null,"addDateTimeToMovedFiles":true,"addFileNameToErrorMessage":false,)"
    R"("anafDirectory":"/srv/bonuri/Casa 1/ANAF","answerFile":"/srv/bonuri/Casa 1/Fisier Raspuns.txt",)"
    R"("baudRate":9600,"bluetoothAddress":null,"bluetoothPairValidated":false,"bluetoothPort":0,)"
    R"("bluetoothSerialPort":null,"bluetoothUuid":null,"connectionType":2,"dataBits":8,)"
    R"("errFile":"/srv/bonuri/Casa 1/Fisier Erori.txt","errOrderDirectory":"/srv/bonuri/Casa 1/Bonuri Eronate",)"
    R"("fieldSeparator":";","fileExtension":"bon","fileType":"tallomer","fillPayDifferenceWithCash":true,)"
    R"("fiscalPrinterType":3,"fpOperator":2,"fpPassword":4321,"index":4,"ip":"127.0.0.1",)"
    R"("issueOrderDirectory":"/srv/bonuri/Casa 1/Bonuri Emise","lanPassword":"parolaLan",)"
    R"("mainDirectory":"/srv/bonuri","maxCharactersPerLine":32,"name":"Casa 1",)"
    R"("newOrderDirectory":"/srv/bonuri/Casa 1/Bonuri Noi","paperRecoveryPending":false,"parity":0,)"
    R"("payMethods":[{"implicitPaymentMethod":true,"index":0,"interzis":false,"name":"Numerar","value":"1"},)"
    R"({"implicitPaymentMethod":false,"index":1,"interzis":true,"name":"Card","value":null}],)"
    R"("port":8000,"printAtStartup":true,"printOrdersAtStartUp":true,"serialPortName":"ttyS0",)"
    R"("serialPortScanActive":false,"splitNonFiscalText":true,"stopBits":1,"usbPath":null,)"
    R"("useImplicitPaymentMethod":true,"uuid":"6b1f3c2e-8a34-4c55-9a0e-2f6d7e8a9b10",)"
    R"("vats":[{"disabled":false,"index":"1","name":"TVA A","value":"19"},)"
    R"({"disabled":true,"index":"2","name":null,"value":null}],"writeErrInDifferentFile":true})";

namespace {

// The sealed values differ on every save (random IV): each one is checked to open to the expected text
// and is then replaced by a mark, so the rest can be compared as text.
QString withSealsMarked(QString text, Settings *settings, const QStringList &expectedPlain)
{
    // Matches quoted values alone, so a null password or a bare number such as 4321 is left as it
    // stands and shows up in the text comparison. The mark put in later holds angle brackets,
    // which the character class does not admit, so marked text cannot match again.
    static const QRegularExpression sealed(QStringLiteral("\"(lanPassword|fpPassword)\":\"([A-Za-z0-9+/=]+)\""));
    // Values are collected in the order in which they stand in the text. The keys are stored
    // sorted, so fpPassword comes before lanPassword and callers must list "4321" ahead of
    // "parolaLan".
    QStringList opened;
    QRegularExpressionMatchIterator it = sealed.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QByteArray blob = QByteArray::fromBase64(match.captured(2).toLatin1());
        // A plain password made of Base64 letters, such as parolaLan, also fits the pattern. Its
        // decoded bytes do not start with the prefix, so it is not added to the list, and the
        // comparison with expectedPlain below then fails.
        if (blob.startsWith("TQX1"))
            opened << QString::fromUtf8(settings->unprotectLocalData(blob));
    }
    // The warning is the place where the two lists can be seen, since the caller just gets a null
    // string and reports a text mismatch.
    if (opened != expectedPlain)
        qWarning() << "sealed values open to" << opened << "expected" << expectedPlain;
    // \1 puts the key name back, so a sealed fpPassword becomes "fpPassword":"<sealed>" and the
    // two keys stay distinguishable.
    text.replace(sealed, QStringLiteral("\"\\1\":\"<sealed>\""));
    // In the golden test the null string cannot equal the expected text, which begins with a
    // bracket, so a seal that opens to the wrong value fails there.
    return opened == expectedPlain ? text : QString();
}

} // namespace

// Qt Test runs the private slots as tests, except those ending in _data, which supply rows to the
// slot of the same stem. A slot with rows runs once per row, and each run builds its own
// PrintersFixture.
class PrinterRecordTest : public QObject
{
    Q_OBJECT

private slots:
    // The expected and stored records are compared as text, so a lost key, a null that became an
    // empty string, a number that became a string or a changed key order all make the test fail.
    void goldenRecordThroughTheIniFile();
    void readingBackGivesTheSameRecord();
    void nullLanPasswordStaysNull();
    void printAtStartupFromEitherKey_data();
    void printAtStartupFromEitherKey();
    void vatRowsAsText();
    void malformedListsLoadEmpty_data();
    void malformedListsLoadEmpty();
    void recordCannotReplaceTheListModels();
    void duplicateIndexesKeepTheirOwnRows();
    void sealedValueFromElsewhereOpensEmpty();
    void unparsableRecordLoadsNothing();
};

// Loads a record with plain passwords and saves it unchanged. The result has to match the input
// character for character, apart from the two passwords, which go in as plain text and come out
// sealed.
void PrinterRecordTest::goldenRecordThroughTheIniFile()
{
    PrintersFixture fixture;
    fixture.presetPrinters(QJsonArray{parseObject(LegacyRecord)});
    Printers *printers = fixture.load(false);
    QCOMPARE(printers->count(), 1);
    Printer *printer = printers->printers.first();
    QCOMPARE(printer->lanPassword(), QStringLiteral("parolaLan"));
    QCOMPARE(printer->fpPassword(), 4321);
    QVERIFY(printers->savePrintersSettings());

    // The expectation is derived from the input instead of being written out twice. The fpPassword
    // replacement adds quotes, because the number 4321 becomes Base64 text once sealed.
    QString expected = QString::fromUtf8(LegacyRecord);
    expected.replace(QStringLiteral("\"fpPassword\":4321"), QStringLiteral("\"fpPassword\":\"<sealed>\""));
    expected.replace(QStringLiteral("\"lanPassword\":\"parolaLan\""), QStringLiteral("\"lanPassword\":\"<sealed>\""));
    const QString stored = fixture.storedText();
    // Checked on the raw stored text, before marking, because the marking step could hide a
    // password that was written in the clear.
    QVERIFY2(!stored.contains(QStringLiteral("parolaLan")), qPrintable(stored));
    // The record is wrapped in brackets because the setting holds an array of printers, here with
    // one element.
    QCOMPARE(withSealsMarked(stored, fixture.settings(), {QStringLiteral("4321"), QStringLiteral("parolaLan")}),
             QLatin1Char('[') + expected + QLatin1Char(']'));
}

// The first load reads plain passwords, the second reads the sealed ones that the first save
// wrote. Both must give the same values, and a second save must reproduce the first apart from the
// sealed bytes.
void PrinterRecordTest::readingBackGivesTheSameRecord()
{
    PrintersFixture fixture;
    fixture.presetPrinters(QJsonArray{parseObject(LegacyRecord)});
    fixture.load(false)->savePrintersSettings();
    const QString firstSave = withSealsMarked(fixture.storedText(), fixture.settings(), {"4321", "parolaLan"});
    // Drops the first Printers before loading again, so that the values checked below come from
    // the stored text and not from objects still in memory.
    fixture.printers.reset();

    Printers *again = fixture.load(false);
    Printer *printer = again->printers.first();
    QCOMPARE(printer->lanPassword(), QStringLiteral("parolaLan"));
    QCOMPARE(printer->fpPassword(), 4321);
    QCOMPARE(printer->vats()->getVats().size(), 2);
    QCOMPARE(printer->payMethods()->getPayMethods().size(), 2);
    QVERIFY(again->savePrintersSettings());
    QCOMPARE(withSealsMarked(fixture.storedText(), fixture.settings(), {"4321", "parolaLan"}), firstSave);
}

// A missing password loads as empty and must be written as JSON null, not as a sealed empty
// string. The key itself has to be present: value() on a missing key gives Undefined, for which
// isNull() is false.
void PrinterRecordTest::nullLanPasswordStaysNull()
{
    PrintersFixture fixture;
    QJsonObject record = parseObject(LegacyRecord);
    record.remove(QStringLiteral("lanPassword"));
    fixture.presetPrinters({record});
    Printers *printers = fixture.load(false);
    QVERIFY(printers->printers.first()->lanPassword().isEmpty());
    printers->savePrintersSettings();
    QVERIFY(fixture.storedArray().first().toObject().value(QStringLiteral("lanPassword")).isNull());
}

// Undefined stands for a key that is absent from the record. The rows amount to an OR of the two
// keys, with an absent key counting as false.
void PrinterRecordTest::printAtStartupFromEitherKey_data()
{
    QTest::addColumn<QJsonValue>("printAtStartup");
    QTest::addColumn<QJsonValue>("printOrdersAtStartUp");
    QTest::addColumn<bool>("expected");
    QTest::newRow("older key only") << QJsonValue(QJsonValue::Undefined) << QJsonValue(true) << true;
    QTest::newRow("new key wins over older false") << QJsonValue(true) << QJsonValue(false) << true;
    QTest::newRow("both false") << QJsonValue(false) << QJsonValue(false) << false;
    QTest::newRow("neither") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Undefined) << false;
}

// Both getters are held to the same expected value. With a new key of true and an older key of
// false, for instance, printOrdersAtStartUp() must also report true.
void PrinterRecordTest::printAtStartupFromEitherKey()
{
    QFETCH(QJsonValue, printAtStartup);
    QFETCH(QJsonValue, printOrdersAtStartUp);
    PrintersFixture fixture;
    QJsonObject record = parseObject(LegacyRecord);
    // LegacyRecord holds both keys as true. Unless both are removed first, the row "neither" would
    // find them there and load true.
    record.remove(QStringLiteral("printAtStartup"));
    record.remove(QStringLiteral("printOrdersAtStartUp"));
    if (!printAtStartup.isUndefined())
        record.insert(QStringLiteral("printAtStartup"), printAtStartup);
    if (!printOrdersAtStartUp.isUndefined())
        record.insert(QStringLiteral("printOrdersAtStartUp"), printOrdersAtStartUp);
    fixture.presetPrinters({record});
    Printer *printer = fixture.load(false)->printers.first();
    QTEST(printer->printAtStartup(), "expected");
    QTEST(printer->printOrdersAtStartUp(), "expected");
}

// A record may hold the index and value of a VAT row as numbers. They load as text, 2 as "2" and 9
// as "9", and are saved as text from then on.
void PrinterRecordTest::vatRowsAsText()
{
    PrintersFixture fixture;
    QJsonObject record = parseObject(LegacyRecord);
    record.insert(QStringLiteral("vats"), QJsonArray{parseObject(R"({"disabled":false,"index":2,"name":"B","value":9})")});
    fixture.presetPrinters({record});
    Printers *printers = fixture.load(false);
    const QList<QOrvaneFiscalPrinter::Vat *> vats = printers->printers.first()->vats()->getVats();
    QCOMPARE(vats.size(), 1);
    QCOMPARE(vats.first()->index(), QStringLiteral("2"));
    QCOMPARE(vats.first()->value(), QStringLiteral("9"));
    printers->savePrintersSettings();
    const QJsonObject row = fixture.storedArray().first().toObject().value("vats").toArray().first().toObject();
    // QJsonValue("2") is a JSON string and does not equal the number 2, so these comparisons check
    // the stored type as well as the digits.
    QCOMPARE(row.value("index"), QJsonValue("2"));
    QCOMPARE(row.value("value"), QJsonValue("9"));
}

// The rows cover values that are valid JSON but not arrays. The object row holds a key that a VAT
// row would have, so it also shows that a single row is not accepted in place of a list.
void PrinterRecordTest::malformedListsLoadEmpty_data()
{
    QTest::addColumn<QJsonValue>("vats");
    QTest::newRow("number") << QJsonValue(3);
    QTest::newRow("object") << QJsonValue(QJsonObject{{"index", "1"}});
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
}

// One malformed value is used for both lists, and the rest of the record stays good. The printer
// must still load, with list objects that exist and are empty.
void PrinterRecordTest::malformedListsLoadEmpty()
{
    QFETCH(QJsonValue, vats);
    PrintersFixture fixture;
    QJsonObject record = parseObject(LegacyRecord);
    record.insert(QStringLiteral("vats"), vats);
    record.insert(QStringLiteral("payMethods"), vats);
    fixture.presetPrinters({record});
    Printer *printer = fixture.load(false)->printers.first();
    // QVERIFY leaves the test when a pointer is null, so the calls through these pointers below
    // are not reached in that case.
    QVERIFY(printer->vats());
    QVERIFY(printer->payMethods());
    QCOMPARE(printer->vats()->getVats().size(), 0);
    QCOMPARE(printer->payMethods()->getPayMethods().size(), 0);
}

// Loading must fill the list objects that a Printer already owns, not swap them for null or for
// new ones, whatever the record holds under their keys.
void PrinterRecordTest::recordCannotReplaceTheListModels()
{
    PrintersFixture fixture;
    QJsonObject record = parseObject(LegacyRecord);
    record.insert(QStringLiteral("vats"), QJsonValue(QJsonValue::Null));
    record.insert(QStringLiteral("payMethods"), QJsonObject());
    fixture.presetPrinters({record});
    Printer *printer = fixture.load(false)->printers.first();
    // The printer keeps the lists it made itself.
    Printer fresh;
    QVERIFY(printer->vats());
    QVERIFY(printer->payMethods());
    QCOMPARE(printer->vats()->getVats().size(), 0);
    // The count is compared with that of a new Printer instead of a fixed number, so the test
    // holds however many PayMethods a Printer makes. An additional list left behind by loading
    // would raise the count on the loaded side.
    QCOMPARE(printer->findChildren<QOrvaneFiscalPrinter::PayMethods *>().size(),
             fresh.findChildren<QOrvaneFiscalPrinter::PayMethods *>().size());
}

// Two records share index 4 but differ in name, VAT rows and startup flags. Were the rows looked
// up by index while loading, one printer would end up with the data of the other.
void PrinterRecordTest::duplicateIndexesKeepTheirOwnRows()
{
    PrintersFixture fixture;
    QJsonObject first = parseObject(LegacyRecord);
    QJsonObject second = first;
    // The second record needs a uuid of its own, so that the shared index is the one clash between
    // the two.
    second.insert(QStringLiteral("uuid"), QStringLiteral("1f0c5d4e-0000-4000-8000-000000000002"));
    second.insert(QStringLiteral("name"), QStringLiteral("Casa 2"));
    second.insert(QStringLiteral("vats"), QJsonArray());
    second.insert(QStringLiteral("printAtStartup"), false);
    second.insert(QStringLiteral("printOrdersAtStartUp"), false);
    fixture.presetPrinters({first, second});
    Printers *printers = fixture.load(false);
    QCOMPARE(printers->count(), 2);
    QCOMPARE(printers->printers.at(0)->name(), QStringLiteral("Casa 1"));
    QCOMPARE(printers->printers.at(0)->vats()->getVats().size(), 2);
    QVERIFY(printers->printers.at(0)->printAtStartup());
    QCOMPARE(printers->printers.at(1)->name(), QStringLiteral("Casa 2"));
    // Index 4 is already taken by the first record, so the second is expected to move to the next
    // number, 5.
    QCOMPARE(printers->printers.at(1)->index(), 5);
    QCOMPARE(printers->printers.at(1)->vats()->getVats().size(), 0);
    QVERIFY(!printers->printers.at(1)->printAtStartup());
    printers->savePrintersSettings();
    // Looks at the stored form too: after the renumbering, two VAT rows must still belong to the
    // first record and none to the second, and the new index 5 must have been written.
    const QJsonArray stored = fixture.storedArray();
    QCOMPARE(stored.at(0).toObject().value("vats").toArray().size(), 2);
    QCOMPARE(stored.at(1).toObject().value("vats").toArray().size(), 0);
    QCOMPARE(stored.at(1).toObject().value("index").toInt(), 5);
}

// A password that cannot be opened must not stop the printer from loading. The text password
// becomes empty and the numeric one becomes 0.
void PrinterRecordTest::sealedValueFromElsewhereOpensEmpty()
{
    PrintersFixture fixture;
    QJsonObject record = parseObject(LegacyRecord);
    // A blob of the right form that this machine's key did not seal.
    const QByteArray foreign = QByteArray("TQX1") + QByteArray(12, '\x01') + QByteArray(8, '\x02') + QByteArray(16, '\x03');
    record.insert(QStringLiteral("lanPassword"), QString::fromLatin1(foreign.toBase64()));
    record.insert(QStringLiteral("fpPassword"), QString::fromLatin1(foreign.toBase64()));
    fixture.presetPrinters({record});
    Printer *printer = fixture.load(false)->printers.first();
    QCOMPARE(printer->lanPassword(), QString());
    QCOMPARE(printer->fpPassword(), 0);
}

// Covers two kinds of bad setting: text cut off in the middle, which is not JSON, and a
// well-formed object where an array is needed. Both must give an empty list of printers.
void PrinterRecordTest::unparsableRecordLoadsNothing()
{
    PrintersFixture fixture;
    fixture.preset({{QStringLiteral("App/Printers"), QStringLiteral("[{\"name\":")}});
    QCOMPARE(fixture.load(false)->count(), 0);
    // The first Printers is released before the setting changes, so the second count comes from a
    // new load.
    fixture.printers.reset();
    fixture.preset({{QStringLiteral("App/Printers"), QStringLiteral("{\"name\":\"x\"}")}});
    QCOMPARE(fixture.load(false)->count(), 0);
}

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included at the end of this
// same file, after the class is defined.
QTEST_MAIN(PrinterRecordTest)
#include "tst_printerrecord.moc"

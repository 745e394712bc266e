/*
 * Checks how objects turn into JSON and back. Most tests fill a Record or parse a JSON literal,
 * pass it through OrvaneSerializer and compare single values or compact text. Together they pin
 * down the edge cases that stored data depends on: null against absent, values of the wrong kind,
 * read-only keys, ownership of created objects and the method-name conventions of Steered. Objects
 * read without a parent are held in unique_ptr, while those read from an array belong to the given
 * parent.
 */
#include "orvaneserializer.h"
#include "serializerfixtures.h"

#include <QJsonDocument>
#include <QTest>

using QOrvaneSerializer::OrvaneSerializer;

namespace {

// Text that is not valid JSON gives an empty object and no error, so a typo in a literal shows up
// as defaults in the result.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// QJsonObject keeps its keys sorted, so the bytes do not depend on the order in which the keys
// were inserted.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class OrvaneSerializerTest : public QObject
{
    Q_OBJECT

private slots:
    void ownPropertiesOnly();
    void valuesAsJson();
    void dictionariesDropNullsListsKeepThem();
    void readingAppliesKeysInSortedOrder();
    void nullResetsToTheEmptyValue_data();
    void nullResetsToTheEmptyValue();
    void unknownAndReadOnlyKeysAreIgnored();
    void nonObjectElementGivesDefaultObject();
    void arraysOfTextAndNumbers();
    void nestedObjectBecomesChild();
    void listModelPointerIsNeverReplaced_data();
    void listModelPointerIsNeverReplaced();
    void namingConventions();
    void sharedStatics();
};

void OrvaneSerializerTest::ownPropertiesOnly()
{
    NoProperties empty;
    // The name is set on purpose: an inherited property that holds a value must still stay out of
    // the result.
    empty.setObjectName(QStringLiteral("not written"));
    QCOMPARE(OrvaneSerializer::serializeObject(&empty), QJsonObject());
}

void OrvaneSerializerTest::valuesAsJson()
{
    Record record;
    record.setNumber(-4);
    record.setFlag(false);
    record.setRatio(2.5);
    // 3000000000 fits in uint but not in a signed 32-bit int, where it wraps to 3000000000 -
    // 4294967296 = -1294967296. The wide value after it is too large for 32 bits and must come
    // through whole.
    record.setBig(3000000000u);
    record.setWide(Q_INT64_C(5000000000));
    record.setWords({QStringLiteral("a"), QStringLiteral("b")});
    record.setNumbers({1, 2});
    const QJsonObject json = OrvaneSerializer::serializeObject(&record);
    // Text was not set, so it is a null QString and is written as JSON null. Further down an empty
    // but non-null string is written as a string, which keeps the two apart.
    QVERIFY(json.value("text").isNull());
    QCOMPARE(json.value("number").toInt(), -4);
    QCOMPARE(json.value("flag"), QJsonValue(false));
    QCOMPARE(json.value("ratio").toDouble(), 2.5);
    // Through a signed 32-bit conversion, as stored records always had it.
    QCOMPARE(json.value("big").toInteger(), qint64(-1294967296));
    QCOMPARE(json.value("wide").toInteger(), Q_INT64_C(5000000000));
    QCOMPARE(json.value("words").toArray(), QJsonArray({"a", "b"}));
    QCOMPARE(json.value("numbers").toArray(), QJsonArray({1, 2}));
    // A null object pointer gives null, while the model pointer is set and gives an empty object.
    QVERIFY(json.value("leaf").isNull());
    QCOMPARE(json.value("rows").toObject(), QJsonObject());
    // A property without a setter is still written; it is on reading that it is passed over.
    QCOMPARE(json.value("readOnly").toString(), QStringLiteral("fixed"));
    QVERIFY(!json.contains("objectName"));

    record.setText(QStringLiteral(""));
    // The record is the parent, so the leaf is deleted with it; setLeaf itself takes no ownership.
    auto *leaf = new Leaf(&record);
    leaf->setLabel(QStringLiteral("frunza"));
    leaf->setWeight(3);
    record.setLeaf(leaf);
    const QJsonObject again = OrvaneSerializer::serializeObject(&record);
    QVERIFY(again.value("text").isString());
    QCOMPARE(again.value("text").toString(), QString(""));
    QCOMPARE(compact(again.value("leaf").toObject()), QByteArray(R"({"label":"frunza","weight":3})"));
}

// In a map or hash, an invalid QVariant and a null QString both remove their key. In a list the
// null stays, because dropping it would move later entries: {1, null, "t"} keeps "t" at position
// 2.
void OrvaneSerializerTest::dictionariesDropNullsListsKeepThem()
{
    Record record;
    record.setMap({{QStringLiteral("a"), 1}, {QStringLiteral("gone"), QVariant()},
                   {QStringLiteral("nullText"), QString()}});
    record.setHash({{QStringLiteral("b"), QStringLiteral("x")}, {QStringLiteral("gone"), QVariant()}});
    record.setList({1, QVariant(), QStringLiteral("t")});
    const QJsonObject json = OrvaneSerializer::serializeObject(&record);
    QCOMPARE(compact(json.value("map").toObject()), QByteArray(R"({"a":1})"));
    QCOMPARE(compact(json.value("hash").toObject()), QByteArray(R"({"b":"x"})"));
    QCOMPARE(json.value("list").toArray(), QJsonArray({1, QJsonValue(), "t"}));
}

void OrvaneSerializerTest::readingAppliesKeysInSortedOrder()
{
    // Stored text order differs from the key order; setters run in key order.
    const QJsonObject json = parse(R"({"text":"t","number":3,"flag":false})");
    std::unique_ptr<Record> record(OrvaneSerializer::deserializeObject<Record>(json, nullptr));
    // The literal starts with text, but the keys sort as flag, number, text. Code in one setter
    // that relies on another having run must go by that order.
    QCOMPARE(record->log(), QStringLiteral("flag;number;text;"));
    QCOMPARE(record->text(), QStringLiteral("t"));
    QCOMPARE(record->number(), 3);
    QCOMPARE(record->flag(), false);

    // Writing what was read gives the same values back.
    std::unique_ptr<Record> copy(
        OrvaneSerializer::deserializeObject<Record>(OrvaneSerializer::serializeObject(record.get()), nullptr));
    // The log is a readable property and so part of the compared text. The copies match only if
    // the same logging setters ran in the same order for both objects.
    QCOMPARE(compact(OrvaneSerializer::serializeObject(copy.get())),
             compact(OrvaneSerializer::serializeObject(record.get())));
}

void OrvaneSerializerTest::nullResetsToTheEmptyValue_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("flag");
    // Null overwrites the defaults 7 and true with 0 and false, whereas the next row shows that a
    // missing key leaves them in place.
    QTest::newRow("all null") << QByteArray(R"({"text":null,"number":null,"flag":null})") << QString() << 0 << false;
    QTest::newRow("absent keeps defaults") << QByteArray("{}") << QString() << 7 << true;
    // Text that is no number cannot be converted to int, so the property keeps its 7 and is not
    // reset to 0.
    QTest::newRow("number from text does not convert")
        << QByteArray(R"({"number":"abc"})") << QString() << 7 << true;
    // As a single property the number passes through a QVariant conversion, which rounds 2.9 to 3.
    // Elements of a number array are treated differently, see arraysOfTextAndNumbers.
    QTest::newRow("number 2.9 rounds as the property write converts") << QByteArray(R"({"number":2.9})") << QString() << 3 << true;
    QTest::newRow("text from number") << QByteArray(R"({"text":9})") << QStringLiteral("9") << 7 << true;
}

void OrvaneSerializerTest::nullResetsToTheEmptyValue()
{
    QFETCH(QByteArray, json);
    std::unique_ptr<Record> record(
        OrvaneSerializer::deserializeObject<Record>(QJsonDocument::fromJson(json).object(), nullptr));
    QTEST(record->text(), "text");
    QTEST(record->number(), "number");
    QTEST(record->flag(), "flag");
}

void OrvaneSerializerTest::unknownAndReadOnlyKeysAreIgnored()
{
    // The keys cover an unknown name, two properties without setters and the inherited objectName.
    // An empty log also shows that no logging setter was run by mistake.
    std::unique_ptr<Record> record(OrvaneSerializer::deserializeObject<Record>(
        parse(R"({"nobody":1,"readOnly":"changed","log":"x","objectName":"n"})"), nullptr));
    QCOMPARE(record->readOnly(), QStringLiteral("fixed"));
    QCOMPARE(record->log(), QString());
    QCOMPARE(record->objectName(), QString());
}

void OrvaneSerializerTest::nonObjectElementGivesDefaultObject()
{
    QObject parent;
    // Five elements must give five records, so that an index in the array is also an index in the
    // list. The entries 5, "x" and null become records with the default number 7.
    const QJsonArray array = QJsonDocument::fromJson(R"([{"number":1}, 5, "x", null, {"number":2}])").array();
    const QList<Record *> records = OrvaneSerializer::FromJson<Record>(array, &parent);
    QCOMPARE(records.size(), 5);
    QCOMPARE(records.at(0)->number(), 1);
    QCOMPARE(records.at(1)->number(), 7);
    QCOMPARE(records.at(3)->number(), 7);
    QCOMPARE(records.at(4)->number(), 2);
    // The parent owns the records and deletes them when it goes out of scope, so the test does not
    // free them.
    for (Record *record : records)
        QCOMPARE(record->parent(), &parent);
}

void OrvaneSerializerTest::arraysOfTextAndNumbers()
{
    std::unique_ptr<Record> record(OrvaneSerializer::deserializeObject<Record>(
        parse(R"({"words":["a",1,"c"],"numbers":[4,"5",2.5,-3]})"), nullptr));
    // The element 1 is not text and becomes an empty string instead of "1", unlike a single text
    // property, where 9 becomes "9".
    QCOMPARE(record->words(), (QStringList{"a", "", "c"}));
    // Elements that are not whole JSON numbers give 0: both the text "5" and 2.5. The list keeps
    // its length of four.
    QCOMPARE(record->numbers(), (QList<int>{4, 0, 0, -3}));
}

void OrvaneSerializerTest::nestedObjectBecomesChild()
{
    std::unique_ptr<Record> record(
        OrvaneSerializer::deserializeObject<Record>(parse(R"({"leaf":{"label":"L","weight":5,"x":1}})"), nullptr));
    QVERIFY(record->leaf());
    // The leaf did not exist before; the reader creates it with the record as parent, so releasing
    // the record also releases the leaf. The unknown key x inside it is ignored as at the top
    // level.
    QCOMPARE(record->leaf()->parent(), record.get());
    QCOMPARE(record->leaf()->label(), QStringLiteral("L"));
    QCOMPARE(record->leaf()->weight(), 5);
}

void OrvaneSerializerTest::listModelPointerIsNeverReplaced_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("object") << QByteArray(R"({"rows":{}})");
    QTest::newRow("null") << QByteArray(R"({"rows":null})");
    QTest::newRow("number") << QByteArray(R"({"rows":3})");
    QTest::newRow("array") << QByteArray(R"({"rows":[]})");
}

void OrvaneSerializerTest::listModelPointerIsNeverReplaced()
{
    QFETCH(QByteArray, json);
    // Qt Test fails a test when an expected message does not come, so the warning is announced for
    // the array row alone.
    if (json.contains('['))
        QTest::ignoreMessage(QtWarningMsg, "Failed to deserialize array with type: \"EmptyModel*\"");
    std::unique_ptr<Record> record(
        OrvaneSerializer::deserializeObject<Record>(QJsonDocument::fromJson(json).object(), nullptr));
    // Whatever the JSON holds, the model built by the constructor must survive. The count of one
    // child rules out a second model that was created and left behind.
    QVERIFY(record->rows());
    QCOMPARE(record->rows()->parent(), record.get());
    QCOMPARE(record->findChildren<EmptyModel *>().size(), 1);
}

void OrvaneSerializerTest::namingConventions()
{
    Steered steered;
    steered.setSecret(QStringLiteral("s"));
    steered.setShown(QStringLiteral("v"));
    steered.setRenamed(QStringLiteral("r"));
    const QJsonObject json = OrvaneSerializer::serializeObject(&steered);
    // A false answer from get_secret_serializable leaves the key out altogether; it is not written
    // as null.
    QVERIFY(!json.contains("secret"));
    QCOMPARE(json.value("shown").toString(), QStringLiteral("v"));
    // The alias takes the place of the property name on writing, and the same alias is the key
    // looked up on reading.
    QVERIFY(!json.contains("renamed"));
    QCOMPARE(json.value("aliasName").toString(), QStringLiteral("r"));

    std::unique_ptr<Steered> read(OrvaneSerializer::deserializeObject<Steered>(
        parse(R"({"aliasName":"from alias","leaves":[{"label":"a"},{"label":"b","weight":2}]})"), nullptr));
    QCOMPARE(read->renamed(), QStringLiteral("from alias"));
    // The leaves arrive through set_leaves_list, as the property has no setter. Their parent is
    // the object being read, although the list itself owns nothing.
    QCOMPARE(read->leaves().size(), 2);
    QCOMPARE(read->leaves().at(0)->label(), QStringLiteral("a"));
    QCOMPARE(read->leaves().at(1)->weight(), 2);
    QCOMPARE(read->leaves().at(1)->parent(), read.get());
}

void OrvaneSerializerTest::sharedStatics()
{
    QCOMPARE(QOrvaneSerializer::XmlTypeStrings[0], QStringLiteral("XmlNone"));
    QCOMPARE(QOrvaneSerializer::XmlTypeStrings[2], QStringLiteral("XmlAttribute"));
    // The first group is the container and the second the element type with its pointer star. Two
    // stars or a plain pointer type do not count as a list.
    const QRegularExpressionMatch match = OrvaneSerializer::m_arrayTypeRegex.match(QStringLiteral("QList<Leaf*>"));
    QVERIFY(match.hasMatch());
    QCOMPARE(match.captured(1), QStringLiteral("QList"));
    QCOMPARE(match.captured(2), QStringLiteral("Leaf*"));
    QVERIFY(!OrvaneSerializer::m_arrayTypeRegex.match(QStringLiteral("QList<Leaf**>")).hasMatch());
    QVERIFY(!OrvaneSerializer::m_arrayTypeRegex.match(QStringLiteral("QOrvaneFiscalPrinter::Vats*")).hasMatch());
}

QTEST_GUILESS_MAIN(OrvaneSerializerTest)
#include "tst_orvaneserializer.moc"

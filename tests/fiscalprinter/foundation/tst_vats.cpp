/*
 * Checks the VAT list model with real entries: what each role returns, how an entry is found by
 * row, designator or rate value, and what the model signals when its content changes. fillLetters
 * gives several tests the same five entries, together with an owner that decides who deletes them.
 * The later tests fix what happens to entries after they were added: a changed entry is read back
 * but not announced, a copied list shares nothing with its source, and a deleted entry leaves the
 * list with a row signal.
 */
#include "vats.h"

#include <QAbstractItemModelTester>
#include <QMetaProperty>
#include <QPointer>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

using namespace QOrvaneFiscalPrinter;

namespace {

// An index with any row, for asking a model about rows it does not have.
QModelIndex rowIndex(int row)
{
    static QStringListModel rows(QStringList(64, QString()));
    return row < 0 ? QModelIndex() : rows.index(row, 0);
}

} // namespace

namespace {

// A Tremol-style list: designators A to E.
void fillLetters(Vats &model, QObject *owner)
{
    const QList<QString> rates = {QStringLiteral("19"), QStringLiteral("9"), QStringLiteral("5"), QStringLiteral("0"),
                                  QStringLiteral("21")};
    // For i = 1 this adds the name "TVA 9%", designator "B" and value "9"; arg() replaces only %1
    // and leaves the last percent sign. The entry with i == 3, rate 0, is the single disabled one.
    for (int i = 0; i < rates.size(); ++i)
        model.addVat(new Vat(QStringLiteral("TVA %1%").arg(rates.at(i)), QString(QChar(u'A' + i)), rates.at(i), i == 3,
                             owner));
}

} // namespace

class TestVats : public QObject
{
    Q_OBJECT

private slots:
    void rolesFollowTheProperties()
    {
        Vats model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillLetters(model, &model);

        const QHash<int, QByteArray> roles = model.roleNames();
        QCOMPARE(roles.size(), 4);
        const QList<QByteArray> names = {"name", "index", "value", "disabled"};
        // Qt::UserRole is 256, so the roles run from 257 for name to 260 for disabled. Row 3 is
        // read because its disabled value is true; a role that fell back to false would go
        // unnoticed on the other rows.
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(roles.value(Qt::UserRole + 1 + i), names.at(i));
            QCOMPARE(model.data(model.index(3), Qt::UserRole + 1 + i),
                     model.getVats().at(3)->property(names.at(i).constData()));
        }
        QCOMPARE(model.data(model.index(0), 257).toString(), QStringLiteral("TVA 19%"));
        QCOMPARE(model.data(model.index(1), 258).toString(), QStringLiteral("B"));
        QCOMPARE(model.data(model.index(3), 260).typeId(), QMetaType::Bool);
        QVERIFY(model.data(model.index(3), 260).toBool());
    }

    void invalidRequests_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        QTest::newRow("row -1") << -1 << 257;
        // With five entries the last row is 4, so 5 is the first one missing; likewise 261 follows
        // the last role.
        QTest::newRow("row past the end") << 5 << 257;
        QTest::newRow("role 261") << 0 << 261;
        QTest::newRow("display role") << 0 << int(Qt::DisplayRole);
    }

    void invalidRequests()
    {
        QFETCH(int, row);
        QFETCH(int, role);
        Vats model;
        fillLetters(model, &model);
        // The index comes from another model, because model.index(5) would already be invalid and
        // would only repeat the case of row -1.
        QVERIFY(!model.data(rowIndex(row), role).isValid());
    }

    void designatorByValue()
    {
        Vats model;
        model.addVat(new Vat(QStringLiteral("TVA 19%"), QStringLiteral("1"), QStringLiteral("19"), false, &model));
        model.addVat(new Vat(QStringLiteral("TVA 9%"), QStringLiteral("2"), QStringLiteral("9"), false, &model));
        model.addVat(new Vat(QStringLiteral("TVA 9% bis"), QStringLiteral("3"), QStringLiteral("9"), false, &model));

        // Two entries hold the value 9; the first one added wins, so the answer is "2" and not
        // "3".
        QCOMPARE(model.getIndexByValue(QStringLiteral("9")), QStringLiteral("2"));
        QCOMPARE(model.getIndexByValue(QStringLiteral("19")), QStringLiteral("1"));
        // Has to be announced before the call; the test also fails if this message does not
        // appear.
        QTest::ignoreMessage(QtDebugMsg, "Vats in getIndexByValue() -> Could not find Vat with value 5");
        QCOMPARE(model.getIndexByValue(QStringLiteral("5")), QStringLiteral("-1"));
    }

    void valueMustMatchExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("other case") << "a19";
        QTest::newRow("leading blank") << " A19";
        QTest::newRow("trailing blank") << "A19 ";
        QTest::newRow("empty") << "";
    }

    void valueMustMatchExactly()
    {
        QFETCH(QString, value);
        Vats model;
        model.addVat(new Vat(QStringLiteral("TVA 19%"), QStringLiteral("1"), QStringLiteral("A19"), false, &model));
        // The value is printed unchanged after the blank that ends the fixed text, so " A19" gives
        // two blanks in a row and an empty value leaves one at the end.
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("Vats in getIndexByValue() -> Could not find Vat with value ") + value));
        QCOMPARE(model.getIndexByValue(value), QStringLiteral("-1"));
    }

    void lookupsByRowAndDesignator()
    {
        Vats model;
        fillLetters(model, &model);
        QCOMPARE(model.getVat(-1), nullptr);
        QCOMPARE(model.getVat(model.rowCount()), nullptr);
        QCOMPARE(model.getVat(0), model.getVats().at(0));
        QCOMPARE(model.getVat(QStringLiteral("B")), model.getVats().at(1));
        // Designators are case-sensitive, and F is the first letter not in use.
        QCOMPARE(model.getVat(QStringLiteral("b")), nullptr);
        QCOMPARE(model.getVat(QStringLiteral("F")), nullptr);
    }

    void itemChangesStayWithTheItem_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("newValue");
        QTest::newRow("name") << QByteArray("name") << QVariant(QStringLiteral("TVA 11%"));
        QTest::newRow("index") << QByteArray("index") << QVariant(QStringLiteral("Z"));
        QTest::newRow("value") << QByteArray("value") << QVariant(QStringLiteral("11"));
        QTest::newRow("disabled") << QByteArray("disabled") << QVariant(true);
    }

    void itemChangesStayWithTheItem()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, newValue);

        Vats model;
        fillLetters(model, &model);
        // Row 2 is "TVA 5%", "C", "5" and enabled, so every new value in the table is a real
        // change.
        Vat *vat = model.getVats().at(2);
        const QMetaProperty meta = vat->metaObject()->property(vat->metaObject()->indexOfProperty(property));
        QVERIFY(meta.isFinal() && meta.isWritable());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy notify(vat, meta.notifySignal());

        QVERIFY(vat->setProperty(property.constData(), newValue));
        // The same value a second time succeeds but must not notify again, hence the count of 1.
        QVERIFY(vat->setProperty(property.constData(), newValue));
        QCOMPARE(notify.count(), 1);
        // The model does not pass an entry's change on as dataChanged; the new value shows only
        // when data() is asked again, as below.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model.data(model.index(2), model.roleNames().key(property)), newValue);
    }

    void addingEmitsNoRowSignals()
    {
        Vats model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        fillLetters(model, &model);
        // A null entry is ignored and not counted.
        model.addVat(nullptr);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(reset.count(), 0);
        // Calls addVat() by name through the meta-object system, which works only while the method
        // is exposed to it.
        QVERIFY(QMetaObject::invokeMethod(&model, "addVat",
                                          Q_ARG(QOrvaneFiscalPrinter::Vat *, new Vat(QStringLiteral("TVA 0%"), QStringLiteral("F"), QStringLiteral("0"), false, &model))));
        QCOMPARE(model.rowCount(), 6);
    }

    void deepCopy()
    {
        // Declared before source and so destroyed after it; the entries do not belong to the list
        // that holds them.
        QObject owner;
        Vats source;
        fillLetters(source, &owner);
        QPointer<Vats> copy = new Vats(&source, &owner);
        QAbstractItemModelTester tester(copy.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        QCOMPARE(copy->rowCount(), 5);
        QList<QPointer<Vat>> copies;
        for (int row = 0; row < 5; ++row) {
            QVERIFY(copy->getVat(row) != source.getVat(row));
            QCOMPARE(copy->getVat(row)->parent(), copy.data());
            for (int role = 257; role <= 260; ++role)
                QCOMPARE(copy->data(copy->index(row), role), source.data(source.index(row), role));
            copies.append(copy->getVat(row));
        }

        // A shared entry would change the source as well, and the lookup of 9 there would fail.
        copy->getVat(1)->setValue(QStringLiteral("99"));
        QCOMPARE(source.getVat(1)->value(), QStringLiteral("9"));
        QCOMPARE(source.getIndexByValue(QStringLiteral("9")), QStringLiteral("B"));

        delete copy.data();
        for (const QPointer<Vat> &gone : copies)
            QVERIFY(gone.isNull());
        QCOMPARE(source.rowCount(), 5);
        QCOMPARE(source.getVat(4)->name(), QStringLiteral("TVA 21%"));
    }

    void deletedItemLeavesTheList()
    {
        Vats model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QObject owner;
        fillLetters(model, &owner);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        // B is in row 1. After its deletion A, C, D and E fill rows 0 to 3, so row 1 is C and row
        // 3 is E.
        delete model.getVat(QStringLiteral("B"));

        QCOMPARE(removed.count(), 1);
        // Argument 1 of rowsRemoved is the first removed row.
        QCOMPARE(removed.first().at(1).toInt(), 1);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.getVat(QStringLiteral("B")), nullptr);
        QCOMPARE(model.getVat(1)->index(), QStringLiteral("C"));
        QCOMPARE(model.getIndexByValue(QStringLiteral("21")), QStringLiteral("E"));
        QCOMPARE(model.data(model.index(3), 258).toString(), QStringLiteral("E"));
        // A deep copy visits the remaining entries, so a pointer left behind by the deleted one
        // would be followed here.
        const Vats copy(&model);
        QCOMPARE(copy.rowCount(), 4);
    }
};

QTEST_GUILESS_MAIN(TestVats)
#include "tst_vats.moc"

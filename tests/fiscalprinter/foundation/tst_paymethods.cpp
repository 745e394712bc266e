/*
 * Checks a list model of payment methods, in which each row is an object with its own properties
 * and one method at most is meant to be the default. Methods are made on the heap and added to the
 * model, and the tests then change them through the model or through the objects themselves.
 * Signal spies record which rows and roles are announced, and in several tests Qt's model tester
 * watches for broken model rules. Roles appear as plain numbers, 257 to 261, the first being
 * Qt::UserRole + 1. Device number and row are separate things that happen to agree in much of the
 * test data.
 */
#include "paymethods.h"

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
    // Static, because an index is usable only while its model exists. It has 64 rows, so a row
    // from 0 to 63 gives a valid index, and a negative one gives the invalid index on purpose.
    static QStringListModel rows(QStringList(64, QString()));
    return row < 0 ? QModelIndex() : rows.index(row, 0);
}

} // namespace

namespace {

// Methods 0 to 8 in rows 0 to 8; method 3 is forbidden, method 0 is the default.
void fillNine(PayMethods &model)
{
    // The constructor takes name, device number, value, forbidden flag, default flag and parent.
    // With the model as parent the objects are deleted along with it.
    for (int i = 0; i < 9; ++i)
        model.addPayMethod(new PayMethod(QStringLiteral("Metoda %1").arg(i), i, QStringLiteral("P%1").arg(i), i == 3,
                                         i == 0, &model));
}

// Collects the device numbers, not the rows, of the methods flagged as default. It returns a list
// so that two defaults at once, or none, can be told from the one that is expected.
QList<int> defaults(const PayMethods &model)
{
    QList<int> result;
    for (PayMethod *method : model.getPayMethods()) {
        if (method->implicitPaymentMethod())
            result.append(method->index());
    }
    return result;
}

// Turns the recorded dataChanged signals into the list of their rows. The signal's arguments are
// the first index, the last index and the roles; if one signal spans several cells or names other
// roles than the expected one, the result is -1 alone, which matches no expected list.
QList<int> changedRows(const QSignalSpy &spy, int role)
{
    QList<int> rows;
    for (const QList<QVariant> &signal : spy) {
        const QModelIndex topLeft = signal.at(0).toModelIndex();
        if (signal.at(1).toModelIndex() != topLeft || signal.at(2).value<QList<int>>() != QList<int>{role})
            return {-1};
        rows.append(topLeft.row());
    }
    return rows;
}

} // namespace

class TestPayMethods : public QObject
{
    Q_OBJECT

private slots:
    void rolesFollowTheProperties()
    {
        PayMethods model;
        // Stays attached while the model is used and reports a violation of the item model rules
        // as a failure of the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addPayMethod(new PayMethod(QStringLiteral("Card"), 1, QStringLiteral("CARD"), true, false, &model));
        model.addPayMethod(new PayMethod(QStringLiteral("Numerar"), 0, QStringLiteral("CASH"), false, true, &model));

        const QHash<int, QByteArray> roles = model.roleNames();
        QCOMPARE(roles.size(), 5);
        const QList<QByteArray> names = {"name", "index", "value", "interzis", "implicitPaymentMethod"};
        for (int i = 0; i < names.size(); ++i) {
            // Role numbers follow the order of the names: "name" is 256 + 1 = 257 and
            // "implicitPaymentMethod" is 256 + 1 + 4 = 261. Reordering the names would shift the
            // numbers that the other tests use.
            QCOMPARE(roles.value(Qt::UserRole + 1 + i), names.at(i));
            // Role names are the item's property names, so a view reads the same value either way.
            const QVariant viaModel = model.data(model.index(1), Qt::UserRole + 1 + i);
            QCOMPARE(viaModel, model.getPayMethods().at(1)->property(names.at(i).constData()));
        }
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0), 257).toString(), QStringLiteral("Card"));
        // The variants keep their native types, int and bool, so a view can use them without
        // converting from text.
        QCOMPARE(model.data(model.index(0), 258).typeId(), QMetaType::Int);
        QCOMPARE(model.data(model.index(0), 260).typeId(), QMetaType::Bool);
        QCOMPARE(model.data(model.index(0), 260).toBool(), true);
        QCOMPARE(model.data(model.index(1), 261).toBool(), true);
    }

    // Values just outside the valid ranges: with two rows the last is 1, so row 2 is one too far,
    // and roles 256 and 262 lie on either side of 257 to 261.
    void invalidRequests_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        QTest::newRow("row -1") << -1 << 257;
        QTest::newRow("row past the end") << 2 << 257;
        QTest::newRow("role 262") << 0 << 262;
        QTest::newRow("role 256") << 0 << 256;
        QTest::newRow("display role") << 0 << int(Qt::DisplayRole);
    }

    void invalidRequests()
    {
        QFETCH(int, row);
        QFETCH(int, role);
        PayMethods model;
        model.addPayMethod(new PayMethod(QStringLiteral("A"), 0, QStringLiteral("a"), false, false, &model));
        model.addPayMethod(new PayMethod(QStringLiteral("B"), 1, QStringLiteral("b"), false, false, &model));
        // The index is borrowed from another model so that row 2 arrives as a valid index and the
        // model's own range check has to refuse it.
        QVERIFY(!model.data(rowIndex(row), role).isValid());
    }

    void forbiddenMethodCannotBecomeDefault()
    {
        PayMethods model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillNine(model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // Method 3 is the forbidden one. The request is dropped as a whole: the earlier default
        // keeps its flag and no row is announced.
        model.makeImplicitPaymentMethod(3);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(defaults(model), QList<int>{0});
        QCOMPARE(model.getIndexOfImplicitPaymentMethod(), 0);
    }

    void makeImplicitLeavesOneDefault()
    {
        PayMethods model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillNine(model);
        // Creates a second default behind the model's back, so that rows 0 and 6 are both flagged
        // when the next call has to put things in order.
        model.getPayMethods().at(6)->setImplicitPaymentMethod_Silent(true);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.makeImplicitPaymentMethod(4);
        QCOMPARE(defaults(model), QList<int>{4});
        QCOMPARE(model.getIndexOfImplicitPaymentMethod(), 4);
        // Row 0 loses the flag, row 4 gains it and row 6 loses it, which makes three signals; the
        // other six rows were not flagged and stay quiet.
        QVERIFY(model.hasImplicit);
        // Only rows whose flag changed, in row order, for the default role only.
        QCOMPARE(changedRows(changed, 261), QList<int>({0, 4, 6}));

        // Asking again for the method that is already the only default changes no flag, so nothing
        // is announced.
        changed.clear();
        model.makeImplicitPaymentMethod(4);
        QCOMPARE(changed.count(), 0);
    }

    // A number without a method leaves everything as it was, in both states: without a default
    // there is still none, and an existing default is not cleared.
    void makeImplicitOfAnUnknownMethod()
    {
        PayMethods model;
        model.addPayMethod(new PayMethod(QStringLiteral("A"), 1, QStringLiteral("a"), false, false, &model));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.makeImplicitPaymentMethod(42);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!model.hasImplicit);
        QCOMPARE(model.getIndexOfImplicitPaymentMethod(), -1);

        model.makeImplicitPaymentMethod(1);
        QVERIFY(model.hasImplicit);
        model.makeImplicitPaymentMethod(42);
        QVERIFY(model.hasImplicit);
        QCOMPARE(model.getIndexOfImplicitPaymentMethod(), 1);
    }

    // Two methods share device number 5, and the first one added wins. It is also the one that
    // decides whether 5 is forbidden: the second method in the list is, the third is not, and the
    // answer is yes.
    void lookupsByDeviceNumber()
    {
        PayMethods model;
        auto *first = new PayMethod(QStringLiteral("A"), 1, QStringLiteral("a"), false, false, &model);
        auto *second = new PayMethod(QStringLiteral("B"), 5, QStringLiteral("b"), true, false, &model);
        auto *third = new PayMethod(QStringLiteral("C"), 5, QStringLiteral("c"), false, false, &model);
        model.addPayMethod(first);
        model.addPayMethod(second);
        model.addPayMethod(third);

        QCOMPARE(model.getPayMethod(5), second);
        QCOMPARE(model.getPayMethod(1), first);
        QCOMPARE(model.getPayMethod(2), nullptr);
        QVERIFY(model.isIndexInterzis(5));
        QVERIFY(!model.isIndexInterzis(1));
        // An unknown number counts as not forbidden, so this answer alone does not prove that the
        // method exists.
        QVERIFY(!model.isIndexInterzis(7));
    }

    // The match is exact, with regard to case and without trimming. The result is a device number,
    // or -1 for no match; "TICHET" belongs to methods 2 and 3 and gives 2, the first in the list.
    void lookupByValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        QTest::newRow("exact") << "CARD" << 1;
        QTest::newRow("first of two") << "TICHET" << 2;
        QTest::newRow("other case") << "card" << -1;
        QTest::newRow("surrounding blanks") << " CARD " << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void lookupByValue()
    {
        QFETCH(QString, value);
        QFETCH(int, index);
        PayMethods model;
        model.addPayMethod(new PayMethod(QStringLiteral("Numerar"), 0, QStringLiteral("CASH"), false, false, &model));
        model.addPayMethod(new PayMethod(QStringLiteral("Card"), 1, QStringLiteral("CARD"), false, false, &model));
        model.addPayMethod(new PayMethod(QStringLiteral("Tichet"), 2, QStringLiteral("TICHET"), false, false, &model));
        model.addPayMethod(new PayMethod(QStringLiteral("Tichet 2"), 3, QStringLiteral("TICHET"), false, false, &model));
        QCOMPARE(model.getPayMethodIndexByValue(value), index);
    }

    // The silent setter changes the flag without any signal. The index lookup still finds the
    // method, while hasImplicit stays false, so the two can disagree after such a call.
    void silentDefaultTellsNobody()
    {
        PayMethods plain;
        for (int i = 0; i < 4; ++i)
            plain.addPayMethod(new PayMethod(QString::number(i), i, QString::number(i), false, false, &plain));
        QCOMPARE(plain.getIndexOfImplicitPaymentMethod(), -1);

        QSignalSpy changed(&plain, &QAbstractItemModel::dataChanged);
        QSignalSpy flag(plain.getPayMethods().at(2), &PayMethod::implicitPaymentMethodChanged);
        plain.getPayMethods().at(2)->setImplicitPaymentMethod_Silent(true);
        QCOMPARE(plain.getIndexOfImplicitPaymentMethod(), 2);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(flag.count(), 0);
        QVERIFY(!plain.hasImplicit);
    }

    // Each new value differs from what method 4 starts with, such as 40 against 4 or true against
    // false; an equal value would emit nothing and the test would wait for a signal in vain.
    void itemChangesReachTheView_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("newValue");
        QTest::addColumn<int>("role");
        QTest::newRow("name") << QByteArray("name") << QVariant(QStringLiteral("Nou")) << 257;
        QTest::newRow("index") << QByteArray("index") << QVariant(40) << 258;
        QTest::newRow("value") << QByteArray("value") << QVariant(QStringLiteral("V")) << 259;
        QTest::newRow("interzis") << QByteArray("interzis") << QVariant(true) << 260;
        QTest::newRow("implicitPaymentMethod") << QByteArray("implicitPaymentMethod") << QVariant(true) << 261;
    }

    void itemChangesReachTheView()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, newValue);
        QFETCH(int, role);

        PayMethods model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillNine(model);
        PayMethod *method = model.getPayMethods().at(4);
        // Looks the property up by its name, so that one test body serves all five rows of data.
        const QMetaProperty meta = method->metaObject()->property(method->metaObject()->indexOfProperty(property));
        QVERIFY(meta.isFinal() && meta.isWritable() && meta.hasNotifySignal());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy notify(method, meta.notifySignal());

        QVERIFY(method->setProperty(property.constData(), newValue));
        // One change leads to two signals: the object's own notify signal and, from the model,
        // dataChanged for just that row and role.
        QCOMPARE(notify.count(), 1);
        QCOMPARE(changedRows(changed, role), QList<int>{4});
        QCOMPARE(model.data(model.index(4), role), newValue);

        // The same value again changes nothing.
        QVERIFY(method->setProperty(property.constData(), newValue));
        QCOMPARE(notify.count(), 1);
        QCOMPARE(changed.count(), 1);
    }

    // Calls the setter by name through the meta-object, which works only for slots and invokable
    // methods; a plain member function would make invokeMethod return false.
    void setValueIsASlot()
    {
        PayMethod method(QStringLiteral("Card"), 1, QString(), false, false);
        QVERIFY(QMetaObject::invokeMethod(&method, "setValue", Q_ARG(QString, QStringLiteral("CARD"))));
        QCOMPARE(method.value(), QStringLiteral("CARD"));
    }

    // Neither rowsInserted nor modelReset is emitted, so a view attached before the filling does
    // not learn of new rows from these signals. Adding a default method sets hasImplicit, and a
    // null pointer is ignored.
    void addingEmitsNoRowSignals()
    {
        PayMethods model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.addPayMethod(new PayMethod(QStringLiteral("A"), 0, QString(), false, false, &model));
        QVERIFY(!model.hasImplicit);
        model.addPayMethod(new PayMethod(QStringLiteral("B"), 1, QString(), false, true, &model));
        QVERIFY(model.hasImplicit);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(reset.count(), 0);
        model.addPayMethod(nullptr);
        QCOMPARE(model.rowCount(), 2);
    }

    // A copy has its own method objects, equal in all five roles and owned by the copy. Changes to
    // it must leave the source and its signals untouched.
    void deepCopy()
    {
        PayMethods source;
        fillNine(source);
        QSignalSpy sourceChanged(&source, &QAbstractItemModel::dataChanged);
        QObject owner;
        // The guarded pointer turns null when the copy is deleted. The parent given here frees the
        // copy if a check ends the test early.
        QPointer<PayMethods> copy = new PayMethods(&source, &owner);
        QAbstractItemModelTester tester(copy.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        QCOMPARE(copy->rowCount(), 9);
        QCOMPARE(copy->hasImplicit, source.hasImplicit);
        QList<QPointer<PayMethod>> copies;
        for (int row = 0; row < 9; ++row) {
            PayMethod *original = source.getPayMethods().at(row);
            PayMethod *duplicate = copy->getPayMethods().at(row);
            QVERIFY(original != duplicate);
            QCOMPARE(duplicate->parent(), copy.data());
            for (int role = 257; role <= 261; ++role)
                QCOMPARE(copy->data(copy->index(row), role), source.data(source.index(row), role));
            copies.append(duplicate);
        }

        QSignalSpy copyChanged(copy.data(), &QAbstractItemModel::dataChanged);
        copy->getPayMethods().at(2)->setName(QStringLiteral("Schimbat"));
        copy->makeImplicitPaymentMethod(5);
        // The renamed row 2 gives one signal; moving the default from 0 to 5 gives two, one for
        // each row whose flag changed.
        QCOMPARE(copyChanged.count(), 3);
        QCOMPARE(source.getPayMethods().at(2)->name(), QStringLiteral("Metoda 2"));
        QCOMPARE(source.getIndexOfImplicitPaymentMethod(), 0);
        QCOMPARE(sourceChanged.count(), 0);

        // Deleting the copy takes its children with it, so all nine guarded pointers must turn
        // null. It also detaches itself from its parent, which therefore does not delete it again.
        delete copy.data();
        for (const QPointer<PayMethod> &gone : copies)
            QVERIFY(gone.isNull());
        QCOMPARE(source.rowCount(), 9);
        QCOMPARE(source.getPayMethods().at(8)->name(), QStringLiteral("Metoda 8"));
    }

    // The methods belong to a separate owner here, so they can be deleted while the model still
    // lists them. The model has to drop the row itself, or its list would hold a dangling pointer.
    void deletedItemLeavesTheList()
    {
        PayMethods model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QObject owner;
        // Declared after the model, the owner is destroyed before it, so the remaining methods
        // also go while the model still exists.
        for (int i = 0; i < 4; ++i)
            model.addPayMethod(new PayMethod(QString::number(i), i, QStringLiteral("V%1").arg(i), false, i == 2, &owner));
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        delete model.getPayMethods().at(2);

        QCOMPARE(removed.count(), 1);
        // Argument 0 of rowsRemoved is the parent index and argument 1 the first removed row.
        QCOMPARE(removed.first().at(1).toInt(), 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.getPayMethod(2), nullptr);
        // Later rows move up: the method with device number 3 is now in row 2, yet it is still
        // found by its value and reports its own number.
        QCOMPARE(model.getPayMethodIndexByValue(QStringLiteral("V3")), 3);
        // The deleted method was the default, and no other takes its place until
        // makeImplicitPaymentMethod is called.
        QCOMPARE(model.getIndexOfImplicitPaymentMethod(), -1);
        QCOMPARE(model.data(model.index(2), 257).toString(), QStringLiteral("3"));
        model.makeImplicitPaymentMethod(3);
        QCOMPARE(model.getIndexOfImplicitPaymentMethod(), 3);
        // Copying walks the whole list and reads each object, so an entry left over from the
        // deleted method would be touched here.
        const PayMethods copy(&model);
        QCOMPARE(copy.rowCount(), 3);

        // Deleting everything else through the owner empties the model cleanly.
        delete model.getPayMethods().at(0);
        QCOMPARE(model.rowCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPayMethods)
#include "tst_paymethods.moc"

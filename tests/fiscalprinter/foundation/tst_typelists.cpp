/*
 * Checks the two ready-made lists, printer families and connection kinds, through the model
 * interface a view would use, and then the entry objects behind them. A shared template compares
 * every row with expected id and text pairs, so both lists are held to the same role numbers and
 * the same empty answers for bad requests. The other tests cover the enum metadata, the change
 * signals and the lifetime of the entries.
 */
#include "fiscalprintertypes.h"
#include "printerconnectiontypes.h"

#include <QAbstractItemModelTester>
#include <QMetaEnum>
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
    // Static because an index only points to its model and must not outlive it. Row 3 exists among
    // these 64 rows, so the index is valid in itself although the lists under test end at row 2.
    static QStringListModel rows(QStringList(64, QString()));
    return row < 0 ? QModelIndex() : rows.index(row, 0);
}

} // namespace

class TestTypeLists : public QObject
{
    Q_OBJECT

private:
    template <class Model>
    void checkRows(const QList<std::pair<int, QString>> &expected)
    {
        Model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{257, "id"}, {258, "display"}}));
        QCOMPARE(model.rowCount(), int(expected.size()));
        for (int row = 0; row < expected.size(); ++row) {
            const QVariant id = model.data(model.index(row), 257);
            // The type is checked first, because toInt() would also accept a number held as text
            // or as another integer type.
            QCOMPARE(id.typeId(), QMetaType::Int);
            QCOMPARE(id.toInt(), expected.at(row).first);
            QCOMPARE(model.data(model.index(row), 258).toString(), expected.at(row).second);
        }
        // 259 is the first number after the two roles; the next two requests use a role that
        // exists with a row that does not.
        QVERIFY(!model.data(model.index(0), 259).isValid());
        QVERIFY(!model.data(rowIndex(3), 257).isValid());
        QVERIFY(!model.data(rowIndex(-1), 258).isValid());
    }

private slots:
    void familyRows()
    {
        checkRows<FiscalPrinterTypes>(
            {{1, QStringLiteral("Datecs")}, {2, QStringLiteral("Partner")}, {3, QStringLiteral("Tremol")}});
    }

    void connectionRows()
    {
        // The literal is cut after \x9b because a hex escape takes in every hex digit that
        // follows, and the e and a of the next letters are such digits.
        checkRows<PrinterConnectionTypes>({{1, QStringLiteral("Port serial")},
                                           {2, QString::fromUtf8("Re\xc8\x9b" "ea local\xc4\x83")},
                                           {3, QStringLiteral("Bluetooth")}});
    }

    void familyKeyNames()
    {
        const QMetaObject &meta = FiscalPrinterType::staticMetaObject;
        const QMetaEnum fpType = meta.enumerator(meta.indexOfEnumerator("FpType"));
        QCOMPARE(fpType.valueToKey(3), "TREMOL");
        QVERIFY(!fpType.isScoped());
        QVERIFY(!fpType.isFlag());
        const QMetaProperty id = meta.property(meta.indexOfProperty("id"));
        QVERIFY(id.isEnumType());
        QVERIFY(id.isFinal());
    }

    void settersEmitOnlyOnChange()
    {
        FiscalPrinterType family(FiscalPrinterType::DATECS, QStringLiteral("Datecs"));
        QSignalSpy idChanged(&family, &FiscalPrinterType::idChanged);
        QSignalSpy displayChanged(&family, &FiscalPrinterType::displayChanged);
        family.setId(FiscalPrinterType::DATECS);
        family.setDisplay(QStringLiteral("Datecs"));
        QCOMPARE(idChanged.count(), 0);
        QCOMPARE(displayChanged.count(), 0);
        QVERIFY(family.setProperty("id", QVariant::fromValue(FiscalPrinterType::SAPEL)));
        family.setDisplay(QStringLiteral("Sapel"));
        QCOMPARE(idChanged.count(), 1);
        QCOMPARE(displayChanged.count(), 1);
        QCOMPARE(family.id(), FiscalPrinterType::SAPEL);

        PrinterConnectionType kind(PrinterConnectionType::LAN, QStringLiteral("LAN"));
        QSignalSpy kindChanged(&kind, &PrinterConnectionType::idChanged);
        kind.setId(PrinterConnectionType::LAN);
        QCOMPARE(kindChanged.count(), 0);
        kind.setId(PrinterConnectionType::USB);
        QCOMPARE(kindChanged.count(), 1);
        QCOMPARE(int(kind.id()), 4);
    }

    void entriesDieWithTheModel()
    {
        auto *families = new FiscalPrinterTypes;
        auto *kinds = new PrinterConnectionTypes;
        QCOMPARE(families->parent(), nullptr);
        // QPointer turns null when its object is destroyed, which makes the deletion visible
        // without touching freed memory.
        QList<QPointer<QObject>> entries;
        for (QObject *child : families->findChildren<FiscalPrinterType *>())
            entries.append(child);
        for (QObject *child : kinds->findChildren<PrinterConnectionType *>())
            entries.append(child);
        // Three entries from each list; without this count the final loop would pass on an empty
        // list.
        QCOMPARE(entries.size(), 6);
        delete families;
        delete kinds;
        for (const QPointer<QObject> &entry : entries)
            QVERIFY(entry.isNull());
    }
};

QTEST_GUILESS_MAIN(TestTypeLists)
#include "tst_typelists.moc"

/*
 * Checks which printers PrinterFilterModel lets through for a search text or a status, and when it
 * announces a change. init() refills the shared source model before each test and data row, so a
 * test may add, rename or remove rows freely. Each test puts its own filter over that source and
 * reads the result back through the filter, never from the source.
 */
#include "printerfilter.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// The flags come last and default to false, so a row names only what it needs: {"casa", QString(),
// "ttyUSB0", false, true} has a warning, no error and a complete configuration.
struct Row
{
    QString name;
    QString ip;
    QString serial;
    bool errors = false;
    bool warnings = false;
    bool incomplete = false;
};

void addRow(QStandardItemModel &model, const Row &row)
{
    auto *item = new QStandardItem;
    // The roles are filled before the item joins the model, so the filter sees one insertion of a
    // finished row and no data changes after it. appendRow() takes ownership of the item.
    item->setData(row.name, PrinterFilterModel::NameRole);
    item->setData(row.ip, PrinterFilterModel::IpRole);
    item->setData(row.serial, PrinterFilterModel::SerialPortNameRole);
    item->setData(row.errors, PrinterFilterModel::HasErrorsRole);
    item->setData(row.warnings, PrinterFilterModel::HasWarningsRole);
    item->setData(row.incomplete, PrinterFilterModel::ConfigurationIncompleteRole);
    model.appendRow(item);
}

// Reads in the filter's order, so the expected lists fix the order of the rows as well as their
// presence.
QStringList visibleNames(const PrinterFilterModel &filter)
{
    QStringList names;
    for (int row = 0; row < filter.rowCount(); ++row)
        names << filter.index(row, 0).data(PrinterFilterModel::NameRole).toString();
    return names;
}

} // namespace

class PrinterFilterTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void search_data();
    void search();
    void statusFilter_data();
    void statusFilter();
    void statusFilterIsClampedAndEmitsOnChangeOnly();
    void sameSearchTextEmitsNothing();
    void countFollowsTheSourceRows_data();
    void countFollowsTheSourceRows();

private:
    QStandardItemModel m_source;
};

void PrinterFilterTest::init()
{
    // The four rows cover no flag, a warning alone, an error with a warning, and an incomplete
    // configuration alone; two spellings of "casa" serve the search tests.
    m_source.clear();
    addRow(m_source, {QStringLiteral("Casă 1"), QStringLiteral("192.168.1.10"), QString()});
    addRow(m_source, {QStringLiteral("casa"), QString(), QStringLiteral("ttyUSB0"), false, true});
    addRow(m_source, {QStringLiteral("Casa 2"), QString(), QStringLiteral("ttyS1"), true, true});
    addRow(m_source, {QStringLiteral("Ștefan Depozit"), QString(), QString(), false, false, true});
}

void PrinterFilterTest::search_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("visible");
    const QStringList all{"Casă 1", "casa", "Casa 2", "Ștefan Depozit"};
    QTest::newRow("empty") << QString() << all;
    // Blanks alone hold no word to look for, so nothing is filtered out.
    QTest::newRow("blank") << QStringLiteral("   \t ") << all;
    // "1" is also found in the serial port ttyS1 of Casa 2.
    QTest::newRow("two words, many blanks") << QStringLiteral("  casa    1  ") << QStringList{"Casă 1", "Casa 2"};
    // Case and diacritics are dropped on both sides: "CASĂ" finds plain "casa", just as "casa"
    // finds "Casă 1".
    QTest::newRow("diacritics folded in the search") << QStringLiteral("CASĂ") << QStringList{"Casă 1", "casa", "Casa 2"};
    // The text is one word and has to be found whole; the blank in "Casa 2" keeps it from
    // matching.
    QTest::newRow("no split inside a word") << QStringLiteral("casa2") << QStringList{};
    QTest::newRow("comma s and cedilla fold to s") << QStringLiteral("stefan") << QStringList{"Ștefan Depozit"};
    QTest::newRow("by address") << QStringLiteral("168.1.10") << QStringList{"Casă 1"};
    QTest::newRow("by serial port") << QStringLiteral("ttyusb") << QStringList{"casa"};
    // Each word may match in a different field: "casa" is in the name and "ttys1" only in the
    // serial port. The row "casa" has just the first word and is hidden.
    QTest::newRow("words from name and port") << QStringLiteral("casa ttys1") << QStringList{"Casa 2"};
}

void PrinterFilterTest::search()
{
    QFETCH(QString, search);
    PrinterFilterModel filter;
    filter.setSourceModel(&m_source);
    filter.setSearchText(search);
    QTEST(visibleNames(filter), "visible");
    QCOMPARE(filter.count(), visibleNames(filter).size());
}

void PrinterFilterTest::statusFilter_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("visible");
    QTest::newRow("all") << 0 << QStringList{"Casă 1", "casa", "Casa 2", "Ștefan Depozit"};
    QTest::newRow("errors or incomplete configuration") << 1 << QStringList{"Casa 2", "Ștefan Depozit"};
    // Statuses overlap: "Casa 2" has an error and a warning, so it appears under both 1 and 2.
    QTest::newRow("warnings") << 2 << QStringList{"casa", "Casa 2"};
}

void PrinterFilterTest::statusFilter()
{
    QFETCH(int, status);
    PrinterFilterModel filter;
    filter.setSourceModel(&m_source);
    filter.setStatusFilter(status);
    QTEST(visibleNames(filter), "visible");
}

void PrinterFilterTest::statusFilterIsClampedAndEmitsOnChangeOnly()
{
    PrinterFilterModel filter;
    filter.setSourceModel(&m_source);
    QSignalSpy status(&filter, &PrinterFilterModel::statusFilterChanged);
    QSignalSpy count(&filter, &PrinterFilterModel::countChanged);
    // 5 is brought down to 2, the highest status. The rows shown drop from four to two, so
    // countChanged fires as well.
    filter.setStatusFilter(5);
    QCOMPARE(filter.statusFilter(), 2);
    QCOMPARE(status.count(), 1);
    QCOMPARE(count.count(), 1);
    filter.setStatusFilter(2);
    // 9 also becomes 2, which is already set. The comparison is made after clamping, so nothing is
    // emitted.
    filter.setStatusFilter(9);
    QCOMPARE(status.count(), 1);
    filter.setStatusFilter(-1);
    QCOMPARE(filter.statusFilter(), 0);
    QCOMPARE(status.count(), 2);
}

void PrinterFilterTest::sameSearchTextEmitsNothing()
{
    PrinterFilterModel filter;
    filter.setSourceModel(&m_source);
    QSignalSpy text(&filter, &PrinterFilterModel::searchTextChanged);
    QSignalSpy count(&filter, &PrinterFilterModel::countChanged);
    QStringList order;
    connect(&filter, &PrinterFilterModel::searchTextChanged, this, [&] { order << "search"; });
    connect(&filter, &PrinterFilterModel::countChanged, this, [&] { order << "count"; });
    // The filter starts with an empty text, so setting an empty one is no change.
    filter.setSearchText(QString());
    QCOMPARE(text.count(), 0);
    filter.setSearchText(QStringLiteral("casa"));
    filter.setSearchText(QStringLiteral("casa"));
    QCOMPARE(text.count(), 1);
    // "casa" narrows four rows to three, so both signals fire, the text before the count. Only the
    // last two entries are compared.
    QCOMPARE(order.mid(order.size() - 2), (QStringList{"search", "count"}));
}

void PrinterFilterTest::countFollowsTheSourceRows_data()
{
    // "count" is the number shown after the change and "emitted" how often countChanged may fire
    // for it. With the search "casa" the count starts at 3, otherwise at 4.
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("emitted");
    QTest::newRow("row added") << QString() << QStringLiteral("add Nou") << 5 << 1;
    // Both rows arrive in one insertion, so the count goes from 4 to 6 with a single signal.
    QTest::newRow("two rows added at once") << QString() << QStringLiteral("add two") << 6 << 1;
    QTest::newRow("row removed") << QString() << QStringLiteral("remove first") << 3 << 1;
    QTest::newRow("hidden row added") << QStringLiteral("casa") << QStringLiteral("add Depozit") << 3 << 0;
    // The last row is "Ștefan Depozit", which the search already hides.
    QTest::newRow("hidden row removed") << QStringLiteral("casa") << QStringLiteral("remove last") << 3 << 0;
    QTest::newRow("shown row renamed, still shown") << QString() << QStringLiteral("rename first") << 4 << 0;
    // After the rename to "Bar 1" neither the name nor the address contains "casa", so the count
    // falls from 3 to 2 without a row leaving the source.
    QTest::newRow("shown row renamed out of the search") << QStringLiteral("casa") << QStringLiteral("rename first") << 2 << 1;
    QTest::newRow("source cleared") << QString() << QStringLiteral("clear") << 0 << 1;
}

// One countChanged per change of the count, none when the source changes and the count stays, and the
// new count already readable when it fires.
void PrinterFilterTest::countFollowsTheSourceRows()
{
    QFETCH(QString, search);
    QFETCH(QString, change);
    QFETCH(int, count);
    QFETCH(int, emitted);
    PrinterFilterModel filter;
    filter.setSourceModel(&m_source);
    filter.setSearchText(search);
    // Taken after the search is set, and the slot is connected later still, so the signal caused
    // by the search itself is not counted.
    const int before = filter.count();
    QList<int> seen;
    connect(&filter, &PrinterFilterModel::countChanged, this, [&] { seen << filter.count(); });
    if (change == "add Nou")
        addRow(m_source, {QStringLiteral("Nou"), QString(), QString()});
    else if (change == "add two")
        m_source.insertRows(m_source.rowCount(), 2);
    else if (change == "add Depozit")
        addRow(m_source, {QStringLiteral("Depozit"), QString(), QString()});
    else if (change == "remove first")
        m_source.removeRow(0);
    else if (change == "remove last")
        m_source.removeRow(m_source.rowCount() - 1);
    else if (change == "rename first")
        m_source.item(0)->setData(QStringLiteral("Bar 1"), PrinterFilterModel::NameRole);
    else if (change == "clear")
        m_source.removeRows(0, m_source.rowCount());
    else
        QFAIL(qPrintable(change));
    QCOMPARE(filter.count(), count);
    QCOMPARE(seen.size(), emitted);
    if (emitted > 0) {
        // Guards the data table: a row that expects a signal must really change the count.
        QVERIFY(count != before);
        QCOMPARE(seen.last(), count);
    }
}

// Models work without a window system, so a core application is enough here.
QTEST_GUILESS_MAIN(PrinterFilterTest)
#include "tst_printerfilter.moc"

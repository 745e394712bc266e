#include "datecsemulatordevice.h"
#include "datecsreceipt.h"
#include "receiptbuilder.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;

namespace {

// The commands a receipt becomes, taken when the run starts (or after the template, while print() takes none).
struct Sequenced
{
    Datecs driver{QStringLiteral("D1"), QOrvaneConnectionInfo::SerialConnectionInfo{}, 48, nullptr};
    QList<Datecs::CommandEntry> commands;
    bool taken = false;

    Sequenced()
    {
        QObject::connect(&driver, &Datecs::printBegin, &driver, [this] {
            if (!taken)
                commands = driver.m_commands;
            taken = true;
        });
    }

    QList<Datecs::CommandEntry> sent() const { return taken ? commands : driver.m_commands; }
};

} // namespace

// Receipts sequenced by the templates and played on the emulated Datecs device's command set: every
// command is accepted and the receipt closes paid, with no card payment beyond the total.
class TestDatecsReceiptDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void fiscal_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<qint64>("totalCents");
        // Halving 1.05 on the device gives 0.52; halving the unit price and rounding the line gives 0.53.
        QTest::newRow("line percentage") << "P a 1 1.05 1 2 50 | M 1 0" << qint64(52);
        QTest::newRow("line percentage over quantity") << "P a 1 0.35 3 2 50 | M 1 0" << qint64(52);
        QTest::newRow("subtotal percentage") << "P a 1 1.05 1 | D 2 50 | M 1 0" << qint64(52);
        QTest::newRow("price sent with 2 decimals") << "P a 1 0.125 2 | M 1 0" << qint64(26);
        // Filled in walking order, the cash would pay all 30 and the card after the text be refused.
        QTest::newRow("rest before a later payment run") << "P a 1 30 1 | M 0 0 | T x | M 1 10" << qint64(3000);
        QTest::newRow("rest already covered") << "P a 1 20 1 | M 1 0 | T x | M 1 20" << qint64(2000);
        QTest::newRow("cash gives change") << "P a 1 20 1 | M 1 5 | M 0 50" << qint64(2000);
        QTest::newRow("texts and barcode") << "P a 1 2 1 | T hello 1 | B 2 1234567890123 | M 0 0" << qint64(200);
    }

    void fiscal()
    {
        QFETCH(QString, elements);
        QFETCH(qint64, totalCents);
        ReceiptBuilder builder;
        OwnedBill<FiscalBill> bill(builder.fiscal(elements));
        Sequenced run;
        run.driver.PrintFiscalBill(&bill, nullptr);
        QVERIFY2(!run.driver.m_status.hasErrors, qPrintable(run.driver.m_status.errors.join(QLatin1Char('\n'))));

        DatecsEmulatorDevice device;
        for (const auto& entry : run.sent()) {
            const auto reply = device.execute(entry.begin().key(), entry.begin().value().toUtf8());
            QVERIFY2(reply.data.startsWith("0\t"),
                     qPrintable(QStringLiteral("0x%1 %2 -> %3")
                                    .arg(int(entry.begin().key()), 0, 16)
                                    .arg(entry.begin().value(), QString::fromUtf8(reply.data))));
        }
        QCOMPARE(device.state.receipts.size(), 1);
        const DatecsEmulatorReceipt& receipt = device.state.receipts.first();
        QVERIFY(!receipt.cancelled);
        QCOMPARE(receipt.totalCents, totalCents);
        QVERIFY(receipt.paidCents >= receipt.totalCents);
        QVERIFY(!device.state.fiscalReceiptOpen);
    }

    void nonFiscal()
    {
        ReceiptBuilder builder;
        OwnedBill<NonFiscalBill> bill(builder.nonFiscal(QStringLiteral("T Comanda_12 1 | B 1 12345678")));
        Sequenced run;
        run.driver.PrintNonFiscalBill(&bill);
        DatecsEmulatorDevice device;
        for (const auto& entry : run.sent())
            QVERIFY(device.execute(entry.begin().key(), entry.begin().value().toUtf8()).data.startsWith("0\t"));
        QCOMPARE(device.state.receipts.size(), 1);
        QVERIFY(!device.state.receipts.first().fiscal);
        QVERIFY(!device.state.nonFiscalReceiptOpen);
    }
};

QTEST_GUILESS_MAIN(TestDatecsReceiptDevice)
#include "tst_datecsreceiptdevice.moc"

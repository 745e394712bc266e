/*
 * Checks how a list of serial ports is turned into text and value entries for display, and how the
 * scan behaves when it runs in the background. The tests feed in their own ports instead of asking
 * the system, either as an argument to scan() or through setSource() for start(). The source and
 * the timing are shared static settings, so the tests that change them put the defaults back
 * before they end.
 */
#include "serialportscan.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

using Port = SerialPortScan::Port;

// Lets a list of ports be stored in a QVariant, which the test data column and QFETCH rely on.
Q_DECLARE_METATYPE(QList<SerialPortScan::Port>)

namespace {

QStringList texts(const QVariantList &result)
{
    QStringList out;
    for (const QVariant &entry : result)
        out << entry.toMap().value("text").toString();
    return out;
}

QStringList values(const QVariantList &result)
{
    QStringList out;
    for (const QVariant &entry : result)
        out << entry.toMap().value("value").toString();
    return out;
}

} // namespace

class SerialPortScanTest : public QObject
{
    Q_OBJECT

private slots:
    void entries_data();
    void entries();
    void onlyTheLastPassCounts();
    void startRunsOffTheCallingThread();
    void noCompletionWhenTheContextIsGone();
};

void SerialPortScanTest::entries_data()
{
    QTest::addColumn<QList<Port>>("ports");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("none") << QList<Port>{} << QStringList{} << QStringList{};
    // Blanks around both parts are trimmed before they are joined, and the value holds the trimmed
    // port name alone.
    QTest::newRow("description first, em dash")
        << QList<Port>{{" ttyUSB0 ", " USB Serial "}} << QStringList{"USB Serial \u2014 ttyUSB0"}
        << QStringList{"ttyUSB0"};
    QTest::newRow("no description") << QList<Port>{{"ttyS0", ""}} << QStringList{"ttyS0"} << QStringList{"ttyS0"};
    QTest::newRow("blank name dropped") << QList<Port>{{"  ", "x"}, {"ttyS0", ""}} << QStringList{"ttyS0"}
                                        << QStringList{"ttyS0"};
    // Names are compared without regard to case, and the entry that is kept retains its own
    // spelling and description.
    QTest::newRow("same name in another case: first wins")
        << QList<Port>{{"ttyacm0", "first"}, {"TTYACM0", "second"}} << QStringList{"first \u2014 ttyacm0"}
        << QStringList{"ttyacm0"};
    // Digits are compared as characters, not as numbers, so ttyUSB10 comes before ttyUSB2 because
    // '1' sorts before '2'. Ignoring case, ttyacm0 comes before ttyACM1 because of the last digit.
    QTest::newRow("plain order without regard to case")
        << QList<Port>{{"ttyUSB2", ""}, {"ttyUSB10", ""}, {"ttyACM1", ""}, {"ttyacm0", ""}}
        << QStringList{"ttyacm0", "ttyACM1", "ttyUSB10", "ttyUSB2"}
        << QStringList{"ttyacm0", "ttyACM1", "ttyUSB10", "ttyUSB2"};
}

void SerialPortScanTest::entries()
{
    QFETCH(QList<Port>, ports);
    // The first timing value is the number of passes, as the test with nine passes below shows.
    const QVariantList result = SerialPortScan::scan([ports] { return ports; }, {2, 0});
    QTEST(texts(result), "texts");
    QTEST(values(result), "values");
    for (const QVariant &entry : result)
        QCOMPARE(entry.toMap().keys(), (QStringList{"text", "value"}));
}

// The source answers ttyGone in passes 1 to 8 and ttyLate in pass 9. The result must be ttyLate
// alone, so earlier passes are neither merged in nor used to end the scan early.
void SerialPortScanTest::onlyTheLastPassCounts()
{
    int pass = 0;
    const QVariantList result = SerialPortScan::scan(
        [&pass] {
            ++pass;
            if (pass < 9)
                return QList<Port>{{"ttyGone", ""}};
            return QList<Port>{{"ttyLate", ""}};
        },
        {9, 0});
    QCOMPARE(pass, 9);
    QCOMPARE(values(result), QStringList{"ttyLate"});
}

void SerialPortScanTest::startRunsOffTheCallingThread()
{
    // Written by the scanning thread and read by this one, hence the atomic.
    std::atomic<QThread *> scanThread{nullptr};
    SerialPortScan::setSource([&scanThread] {
        scanThread = QThread::currentThread();
        return QList<Port>{{"ttyS3", "Port"}};
    });
    SerialPortScan::setTiming({3, 1});
    QObject context;
    QVariantList result;
    bool called = false;
    QThread *completionThread = nullptr;
    // The completion must run in the thread that called start(), not in the scanning one, so the
    // plain local variables captured here need no locking.
    SerialPortScan::start(&context, [&](QVariantList list) {
        called = true;
        result = list;
        completionThread = QThread::currentThread();
    });
    // Keeps the event loop turning until the flag is set, which lets a completion queued to this
    // thread be delivered.
    QTRY_VERIFY(called);
    QVERIFY(scanThread.load() != QThread::currentThread());
    QCOMPARE(completionThread, QThread::currentThread());
    QCOMPARE(values(result), QStringList{"ttyS3"});
    // The source holds a reference to a local variable, so it must be taken out before this
    // function returns.
    SerialPortScan::setSource({});
    SerialPortScan::setTiming({});
}

void SerialPortScanTest::noCompletionWhenTheContextIsGone()
{
    std::atomic<bool> scanned{false};
    SerialPortScan::setSource([&scanned] {
        scanned = true;
        return QList<Port>{};
    });
    SerialPortScan::setTiming({2, 20});
    bool called = false;
    {
        // The context is destroyed at the end of this block, right after the scan was started,
        // while the completion is still to come.
        QObject context;
        SerialPortScan::start(&context, [&](QVariantList) { called = true; });
    }
    // First waits for proof that the scan did run, then leaves time for the remaining pass and for
    // a late completion. Without both waits, the flag could be false just because nothing had
    // happened yet.
    QTRY_VERIFY(scanned.load());
    QTest::qWait(100);
    QVERIFY(!called);
    SerialPortScan::setSource({});
    SerialPortScan::setTiming({});
}

// Makes a QCoreApplication without a GUI, which is enough for the event loop these tests wait on.
QTEST_GUILESS_MAIN(SerialPortScanTest)
#include "tst_serialportscan.moc"

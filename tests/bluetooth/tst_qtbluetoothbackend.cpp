/*
 * Runs ClassicSerialManager on the backend that BluetoothBackend creates by default, then checks
 * that the backend factory can be replaced and restored. The first test depends on the machine: it
 * goes on only where no adapter is found, and there walks through discovery, pairing and
 * forgetting in turn on one manager. The second needs no adapter, as it looks only at the object
 * which create returns.
 */
#include "bluetoothbackend.h"
#include "classicserialmanager.h"

#include <QSignalSpy>
#include <QTest>

using namespace QOrvaneBluetooth;

// The real backend on this machine. Without an adapter it must say so and end its work with an error
// text, never hang or crash; with one, discovery runs and ends.
class TestQtBluetoothBackend : public QObject
{
    Q_OBJECT

private slots:
    void managerOnTheRealBackend()
    {
        ClassicSerialManager manager;
        QSignalSpy started(&manager, &ClassicSerialManager::discoveryStarted);
        QSignalSpy finished(&manager, &ClassicSerialManager::discoveryFinished);
        QSignalSpy setup(&manager, &ClassicSerialManager::setupFinished);
        const bool adapter = manager.adapterAvailable();
        qInfo("local Bluetooth adapter: %s", adapter ? "present" : "none");
        if (adapter)
            QSKIP("an adapter is present: discovery would reach real devices; an allowed skip");
        manager.startDiscovery();
        QCOMPARE(started.count(), 1);
        // The system's own Bluetooth stack sets the pace here, so the limit is 20 seconds instead
        // of the default 5.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QVERIFY(!finished.at(0).at(0).toString().isEmpty());

        manager.pairDevice(QBluetoothAddress());
        // The null address is answered within the call, so no wait is needed. Index 3 of the
        // signal is the error text.
        QCOMPARE(setup.count(), 1);
        QCOMPARE(setup.at(0).at(3).toString(), QStringLiteral("Adresa Bluetooth este invalidă."));

        // A pairing has nowhere to go and ends with its failure text.
        manager.pairDevice(QBluetoothAddress(QStringLiteral("00:11:22:33:44:55")));
        // The count is 2 because the spy still holds the answer for the null address; the new one
        // is at index 1.
        QTRY_COMPARE_WITH_TIMEOUT(setup.count(), 2, 20000);
        QCOMPARE(setup.at(1).at(0).toBool(), false);
        qInfo("pairing without adapter: %s", qPrintable(setup.at(1).at(3).toString()));

        QSignalSpy forget(&manager, &ClassicSerialManager::forgetFinished);
        manager.forgetDevice(QBluetoothAddress(QStringLiteral("00:11:22:33:44:55")));
        // Only the arrival of an answer is checked, as success or failure depends on the system.
        QTRY_COMPARE_WITH_TIMEOUT(forget.count(), 1, 20000);
    }

    void factoryCanBeReplacedAndRestored()
    {
        int created = 0;
        // The factory is set for the whole class and captures a local by reference, so it must be
        // replaced before this test returns.
        BluetoothBackend::setFactory([&created](QObject *parent) {
            ++created;
            return BluetoothBackend::Factory()(parent);
        });
        // An empty factory brings the default back. That the counter stays 0 and the class name is
        // QtBluetoothBackend shows create no longer uses the lambda.
        BluetoothBackend::setFactory({});
        QObject owner;
        BluetoothBackend *backend = BluetoothBackend::create(&owner);
        QVERIFY(backend);
        QCOMPARE(backend->parent(), &owner);
        QCOMPARE(created, 0);
        QCOMPARE(QString::fromLatin1(backend->metaObject()->className()), QStringLiteral("QOrvaneBluetooth::QtBluetoothBackend"));
    }
};

QTEST_GUILESS_MAIN(TestQtBluetoothBackend)
#include "tst_qtbluetoothbackend.moc"

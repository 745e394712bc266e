/*
 * Pins down the status record that a fiscal printer call hands back, and the numbers and key names
 * of the library's public enumerations. A filled record is compared with a fresh one, with one
 * that was reset and with a copy, then sent by signal from a worker thread to the main thread. The
 * enumeration tests read Qt's meta-objects rather than the C++ names, so they see the same strings
 * and values as code that looks keys up at run time. Tests share no state: each builds its own
 * records through one helper.
 */
#include "enums.h"
#include "fiscalprintertype.h"
#include "fpcommunicationstatus.h"
#include "printerconnectiontype.h"
#include "utils.h"

#include <QMetaEnum>
#include <QTest>
#include <QThread>

using namespace QOrvaneFiscalPrinter;

namespace {

// Gives each field that the reset test checks a value other than its default, so a reset that
// forgets one of them shows up. A field added to the record needs a value here and a check in
// defaultAndResetReadAsSuccess.
FPCommunicationStatus filledStatus()
{
    FPCommunicationStatus status;
    status.hasErrors = true;
    status.errors = {QStringLiteral("Eroare 1"), QStringLiteral("Eroare 2")};
    status.hasWarnings = true;
    status.warnings = {QStringLiteral("Atenție")};
    status.hasInfo = true;
    status.info = {QStringLiteral("Info")};
    status.docNumber = QStringLiteral("12");
    status.zNumber = QStringLiteral("3");
    status.receiptNumber = QStringLiteral("45");
    status.fiscalMemoryNumber = QStringLiteral("FM1");
    status.serialNumber = QStringLiteral("SN1");
    status.error = FPCommunicationError::PaperOut;
    status.receiptState = 2;
    status.paperOut = true;
    status.coverOpen = true;
    return status;
}

} // namespace

// Emits the record by value. The object is moved to a worker thread, so the emission and the
// delivery happen on different threads.
class StatusSender : public QObject
{
    Q_OBJECT
signals:
    void finished(FPCommunicationStatus status);
};

// Keeps what arrives, together with the thread it arrived on. Both fields are written only in
// take(), which the queued connection runs in the thread this object lives in, so they need no
// lock.
class StatusReceiver : public QObject
{
    Q_OBJECT
public:
    QList<FPCommunicationStatus> received;
    Qt::HANDLE receivedOn = nullptr;
public slots:
    void take(FPCommunicationStatus status)
    {
        received.append(status);
        receivedOn = QThread::currentThreadId();
    }
};

class TestFpCommunicationStatus : public QObject
{
    Q_OBJECT

private slots:
    void defaultAndResetReadAsSuccess()
    {
        const FPCommunicationStatus fresh;
        FPCommunicationStatus reused = filledStatus();
        // Shows first that the comparison can tell the two apart; without this, an operator== that
        // is always true would let the comparison after the reset pass.
        QVERIFY(!(reused == fresh));
        reused.reset();

        QCOMPARE(reused, fresh);
        // The fields are also read one by one, for both records, because equality alone would hold
        // if the two shared the same wrong default.
        for (const FPCommunicationStatus &status : {fresh, reused}) {
            QVERIFY(!status.hasErrors);
            QVERIFY(!status.hasWarnings);
            QVERIFY(!status.hasInfo);
            QVERIFY(status.errors.isEmpty() && status.warnings.isEmpty() && status.info.isEmpty());
            QVERIFY(status.docNumber.isEmpty() && status.zNumber.isEmpty() && status.receiptNumber.isEmpty());
            QVERIFY(status.fiscalMemoryNumber.isEmpty() && status.serialNumber.isEmpty());
            QCOMPARE(int(status.error), 0);
            QCOMPARE(int(status.receiptState), 0);
            QVERIFY(!status.paperOut && !status.coverOpen);
        }
    }

    void resetLeavesACopyAlone()
    {
        FPCommunicationStatus driverRecord = filledStatus();
        const FPCommunicationStatus handedOut = driverRecord;
        driverRecord.reset();

        // Compares with a newly built record and not with driverRecord, which has been cleared by
        // now. The copy must keep its lists although reset() emptied those of the record it was
        // taken from.
        QCOMPARE(handedOut, filledStatus());
        QCOMPARE(handedOut.errors, QStringList({QStringLiteral("Eroare 1"), QStringLiteral("Eroare 2")}));
        QVERIFY(driverRecord.errors.isEmpty());
    }

    void errorCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected");
        // The expected numbers are written out by hand, so inserting or reordering an enumerator
        // fails here: a new entry placed before Busy, for instance, would turn its 9 into 10.
        QTest::newRow("NoError") << int(FPCommunicationError::NoError) << 0;
        QTest::newRow("DeviceNak") << int(FPCommunicationError::DeviceNak) << 1;
        QTest::newRow("ResponseCrc") << int(FPCommunicationError::ResponseCrc) << 2;
        QTest::newRow("SequenceMismatch") << int(FPCommunicationError::SequenceMismatch) << 3;
        QTest::newRow("ResponseTimeout") << int(FPCommunicationError::ResponseTimeout) << 4;
        QTest::newRow("TransportWrite") << int(FPCommunicationError::TransportWrite) << 5;
        QTest::newRow("ConnectionFailed") << int(FPCommunicationError::ConnectionFailed) << 6;
        QTest::newRow("MalformedResponse") << int(FPCommunicationError::MalformedResponse) << 7;
        QTest::newRow("Validation") << int(FPCommunicationError::Validation) << 8;
        QTest::newRow("Busy") << int(FPCommunicationError::Busy) << 9;
        QTest::newRow("Cancelled") << int(FPCommunicationError::Cancelled) << 10;
        QTest::newRow("PaperOut") << int(FPCommunicationError::PaperOut) << 11;
    }

    void errorCodes()
    {
        QFETCH(int, code);
        QFETCH(int, expected);
        QCOMPARE(code, expected);
    }

    void crossesThreadsInQueuedSignals()
    {
        // Signals of the library name the record without its namespace.
        QCOMPARE(QMetaType::fromName("FPCommunicationStatus"), QMetaType::fromType<FPCommunicationStatus>());

        StatusReceiver receiver;
        QThread worker;
        StatusSender sender;
        sender.moveToThread(&worker);
        // The string form of connect finds the argument type by its name at run time. A queued
        // connection has to store a copy of the argument, so connect returns false if that name is
        // not a known metatype.
        QVERIFY(connect(&sender, SIGNAL(finished(FPCommunicationStatus)), &receiver,
                        SLOT(take(FPCommunicationStatus)), Qt::QueuedConnection));
        worker.start();
        // The sender lives in the worker thread, so the lambda is posted to that thread's event
        // loop and the signal is emitted there, not in the test's thread.
        QMetaObject::invokeMethod(&sender, [&sender] { emit sender.finished(filledStatus()); });
        // Delivery needs the event loop of this thread to run; the macro keeps processing events
        // until the record is there or its time is up.
        QTRY_COMPARE(receiver.received.size(), 1);
        // The thread has to be finished before the locals go: a QThread must not be destroyed
        // while it runs, and the sender still belongs to it.
        worker.quit();
        worker.wait();

        // The slot ran in the test's own thread, which proves the record was queued across and not
        // handed over by a direct call in the worker.
        QCOMPARE(receiver.receivedOn, QThread::currentThreadId());
        QCOMPARE(receiver.received.first(), filledStatus());
    }

    void registeredKeyNames_data()
    {
        QTest::addColumn<QString>("enumeration");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("key");

        // One entry per enumeration, with its value and key pairs. The names are strings because
        // the test looks them up in the meta-object; each pair becomes a data row of its own, such
        // as "FileType 3" with the key "FiscalNET".
        const QList<std::pair<const char *, QList<std::pair<int, const char *>>>> tables = {
            {"FiscalReportType", {{1, "X"}, {2, "Z"}, {3, "D"}, {4, "E"}, {5, "G"}}},
            {"FiscalReportIntervalType", {{0, "SCURT"}, {1, "DETALIAT"}}},
            {"FiscalItemType",
             {{0, "FISCAL_ITEM"}, {1, "FISCAL_PAYMENT"}, {2, "FISCAL_DISCOUNT"}, {3, "FISCAL_TEXT"}, {4, "BAR_CODE"}}},
            {"Alignment", {{0, "Left"}, {1, "Center"}, {2, "Right"}}},
            {"DiscountType",
             {{0, "NO_DISCOUNT"},
              {1, "SURCHARGE_PERCENT"},
              {2, "DISCOUNT_PERCENT"},
              {3, "SURCHARGE_VALUE"},
              {4, "DISCOUNT_VALUE"}}},
            {"PrinterType", {{0, "Unknown"}, {1, "Datecs"}, {2, "Tremol"}, {3, "Partner"}}},
            {"FileType",
             {{0, "Unknown"}, {1, "Tallomer"}, {2, "FPrint"}, {3, "FiscalNET"}, {4, "SuccessDRV"}, {5, "JSON"}}},
            {"FpType", {{0, "NONE"}, {1, "DATECS"}, {2, "PARTNER"}, {3, "TREMOL"}, {4, "SAPEL"}}},
            {"ConnType", {{1, "SERIAL"}, {2, "LAN"}, {3, "BLUETOOTH"}, {4, "USB"}}},
        };
        for (const auto &[enumeration, keys] : tables) {
            for (const auto &[value, key] : keys)
                QTest::addRow("%s %d", enumeration, value)
                    << QString::fromLatin1(enumeration) << value << QString::fromLatin1(key);
        }
    }

    void registeredKeyNames()
    {
        QFETCH(QString, enumeration);
        QFETCH(int, value);
        QFETCH(QString, key);

        // Enums holds the enumerations of the table except two: FpType and ConnType are each
        // declared in a class of their own, so those names switch to another meta-object.
        const QMetaObject *holder = &Enums::staticMetaObject;
        if (enumeration == QLatin1String("FpType"))
            holder = &FiscalPrinterType::staticMetaObject;
        else if (enumeration == QLatin1String("ConnType"))
            holder = &PrinterConnectionType::staticMetaObject;
        const int at = holder->indexOfEnumerator(enumeration.toLatin1().constData());
        // indexOfEnumerator answers -1 for a name that is not registered, and the lookups below
        // would then work on an invalid enumerator.
        QVERIFY(at >= 0);
        const QMetaEnum meta = holder->enumerator(at);
        // Checked in both directions: value to key catches a renamed key, key to value a
        // renumbered one.
        QCOMPARE(QString::fromLatin1(meta.valueToKey(value)), key);
        QCOMPARE(meta.keyToValue(key.toLatin1().constData()), value);
    }

    void enumerationShapes()
    {
        // Counts the keys, which catches an added enumerator that the table above does not list
        // and so would not miss.
        const auto count = [](const QMetaObject &holder, const char *name) {
            return holder.enumerator(holder.indexOfEnumerator(name)).keyCount();
        };
        QCOMPARE(count(Enums::staticMetaObject, "FiscalReportType"), 5);
        QCOMPARE(count(Enums::staticMetaObject, "FileType"), 6);
        QCOMPARE(count(FiscalPrinterType::staticMetaObject, "FpType"), 5);
        // No connection kind has the value 0.
        QCOMPARE(count(PrinterConnectionType::staticMetaObject, "ConnType"), 4);
        // valueToKey returns a null pointer for a value without a key, so 0 can never be read as a
        // connection kind.
        QVERIFY(!PrinterConnectionType::staticMetaObject.enumerator(
                     PrinterConnectionType::staticMetaObject.indexOfEnumerator("ConnType"))
                     .valueToKey(0));

        // PrinterType is an enum class and DiscountType a plain enum; changing either kind would
        // alter how callers have to spell and convert the values.
        QVERIFY(Enums::staticMetaObject.enumerator(Enums::staticMetaObject.indexOfEnumerator("PrinterType")).isScoped());
        QVERIFY(!Enums::staticMetaObject.enumerator(Enums::staticMetaObject.indexOfEnumerator("DiscountType")).isScoped());
        // The seven are those the table above looks up in Enums, so an eighth has to be added
        // there as well.
        QCOMPARE(Enums::staticMetaObject.enumeratorCount(), 7);
        QCOMPARE(Utils::staticMetaObject.enumeratorCount(), 0);
        // methodCount includes inherited methods, so equality with QObject means Utils adds no
        // signal, slot or invokable method of its own.
        QCOMPARE(Utils::staticMetaObject.methodCount(), QObject::staticMetaObject.methodCount());
    }
};

// Supplies a QCoreApplication without a GUI, enough for the event loop that the queued signal
// needs.
QTEST_GUILESS_MAIN(TestFpCommunicationStatus)
#include "tst_fpcommunicationstatus.moc"

/*
 * Checks the Datecs driver without a printer, by building it for each kind of connection and
 * reading its state directly. The construction tests fix the starting values and what the driver
 * owns, and further tests fix its model tables, its property and its meta-object. The remaining
 * tests follow a command: the payload is checked and perhaps split, then a sequence number is
 * reserved in a file, then the frame is built. A command refused at either of the first two steps
 * must leave no frame and use no number. The sequence files outlive a driver, so they are deleted
 * before each test.
 */
#include "datecs.h"
#include "datecsprotocolcodec.h"
#include "datecssequencestore.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;
using namespace QOrvaneConnectionInfo;

namespace {

// No port with this name has to exist, because building a driver creates no serial port object.
SerialConnectionInfo serialInfo()
{
    return SerialConnectionInfo{QStringLiteral("/dev/ttyDatecs"), 115200, 8, 0, 1, true, true};
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // The marker tells a file that could not be opened from one that is empty, so a failed
    // comparison shows which it was.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestDatecsDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must come before init() first deletes the sequence directory. From here on
        // QStandardPaths answers with test locations in place of the user's own.
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        // Runs before every test function. Without it a counter left by one test would carry into
        // the next, and the tests that expect 33 as the first number would fail. The directory
        // goes too, which usbDriverIsInert relies on.
        QDir(DatecsSequenceStore::directory()).removeRecursively();
    }

    // Fixes the state of a new serial driver: nothing queued, nothing running, no transport
    // object, and the default limits and timeouts.
    void serialConstruction()
    {
        QObject owner;
        // Owned by the parent on the stack, which deletes the driver when the test ends or a
        // failed check returns early.
        auto* d = new Datecs(QStringLiteral("P1"), serialInfo(), 48, &owner);
        QCOMPARE(d->parent(), &owner);
        QCOMPARE(d->m_connectionType, PrinterConnectionType::SERIAL);
        QCOMPARE(d->m_serialInfo.portName, QStringLiteral("/dev/ttyDatecs"));
        QCOMPARE(d->m_serialInfo.baudRate, 115200);
        QCOMPARE(d->m_serialInfo.dataBits, 8);
        QCOMPARE(d->m_serialInfo.stopBits, 1);
        QVERIFY(d->m_serialInfo.dataTerminalReady && d->m_serialInfo.requestToSend);
        QCOMPARE(d->m_printerName, QStringLiteral("P1"));
        QCOMPARE(d->m_maxNonFiscalTextLength, 48);
        QCOMPARE(d->m_maxItemNameLength, 72);
        QCOMPARE(d->m_separator, QStringLiteral("\t"));
        // The counter starts one below the first number handed out, so the first command carries
        // 33.
        QCOMPARE(d->m_sequence, 32);
        QCOMPARE(d->m_requestId, -1);
        QCOMPARE(d->m_connectAttempt, 1);
        QCOMPARE(d->m_maxConnectAttempts, 5);
        QCOMPARE(d->m_connectionGeneration, quint64(1));
        QCOMPARE(d->m_lastCompletedSequence, -1);
        QCOMPARE(d->m_interByteTimeoutMs, 500);
        QCOMPARE(d->m_timing.responseTimeoutMs, 10000);
        QCOMPARE(d->m_connectTimeoutMs, 10000);
        QCOMPARE(d->m_engineState, Datecs::IDLE);
        QCOMPARE(int(d->m_currentCommand), 0);
        QCOMPARE(d->m_commError, 0);
        QVERIFY(!d->printStarted());
        QVERIFY(!d->m_protocolTracing);
        QVERIFY(d->m_commands.isEmpty() && d->m_continueCommands.isEmpty());
        QVERIFY(d->m_status == FPCommunicationStatus());
        QCOMPARE(d->m_deviceErrors.size(), 545);
        QVERIFY(d->m_serialPort.isNull() && d->m_tcpSocket.isNull() && d->m_bluetoothSocket.isNull());

        // The three timers are children of the driver, fire once per start and are idle until
        // something starts them.
        for (const QPointer<QTimer>& timer : {d->m_responseTimer, d->m_paperRecoveryTimer, d->m_connectTimer}) {
            QVERIFY(!timer.isNull());
            QCOMPARE(timer->parent(), d);
            QVERIFY(timer->isSingleShot());
            QVERIFY(!timer->isActive());
        }
        QVERIFY(d->m_sequenceFile);
        QCOMPARE(d->m_sequenceFile->parent(), d);
        // Construction picks the path and creates the directory but opens no file. The file
        // appears when the first number is reserved, as refusedPayloadUsesNoSequenceNumber shows.
        QVERIFY(!d->m_sequenceFile->isOpen());
        QCOMPARE(d->m_sequenceFile->fileName(), DatecsSequenceStore::filePathFor(QStringLiteral("P1")));
        QVERIFY(QFileInfo(DatecsSequenceStore::directory()).isDir());
    }

    // Deleting the parent must take the driver and its timers along. A QPointer turns null when
    // its object is destroyed, so both can be checked without touching freed memory.
    void destroyedWithItsParent()
    {
        auto* owner = new QObject;
        QPointer<Datecs> d(new Datecs(QStringLiteral("P1"), serialInfo(), 48, owner));
        QPointer<QTimer> timer(d->m_responseTimer);
        delete owner;
        QVERIFY(d.isNull());
        QVERIFY(timer.isNull());
    }

    // The other two connection types must get the same timers, sequence file and error table as a
    // serial driver, with their connection details stored as given.
    void lanAndBluetoothConstruction()
    {
        Datecs lan(QStringLiteral("L"), LanConnectionInfo{QStringLiteral("127.0.0.1"), 4999, QStringLiteral("pw")}, 48,
                   nullptr);
        QCOMPARE(lan.m_connectionType, PrinterConnectionType::LAN);
        QCOMPARE(lan.m_lanInfo.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(lan.m_lanInfo.port, 4999);
        QCOMPARE(lan.m_printerName, QStringLiteral("L"));
        QCOMPARE(lan.m_maxNonFiscalTextLength, 48);
        QVERIFY(lan.m_responseTimer && lan.m_connectTimer && lan.m_paperRecoveryTimer && lan.m_sequenceFile);

        BluetoothConnectionInfo bt;
        bt.address = QStringLiteral("00:11:22:33:44:55");
        // Not a valid UUID on purpose: construction keeps the text unchanged and does not reject
        // it.
        bt.uuid = QStringLiteral("not-a-uuid");
        bt.port = 3;
        Datecs blue(QStringLiteral("B"), bt, 40, nullptr);
        QCOMPARE(blue.m_connectionType, PrinterConnectionType::BLUETOOTH);
        QCOMPARE(blue.m_bluetoothInfo.address, bt.address);
        QCOMPARE(blue.m_bluetoothInfo.uuid, bt.uuid);
        QCOMPARE(blue.m_bluetoothInfo.port, quint16(3));
        QCOMPARE(blue.m_maxNonFiscalTextLength, 40);
        QVERIFY(blue.m_responseTimer && blue.m_connectTimer && blue.m_paperRecoveryTimer && blue.m_sequenceFile);
        QCOMPARE(blue.m_deviceErrors.size(), 545);
    }

    // A driver built for USB gets a connection type and the error table but no timers and no
    // sequence file. Name and width are not taken over either: the name stays empty and the width
    // is 42 although 48 was passed.
    void usbDriverIsInert()
    {
        // Has to be set before the constructor runs, since the warning comes from there. The test
        // also fails if the warning is not given.
        QTest::ignoreMessage(QtWarningMsg, "Datecs does not support USB Connection");
        Datecs d(QStringLiteral("P1"), UsbConnectionInfo{QStringLiteral("/dev/hidraw0"), 0, 0x0483}, 48, nullptr);
        QCOMPARE(d.m_connectionType, PrinterConnectionType::USB);
        QVERIFY(d.m_printerName.isEmpty());
        QCOMPARE(d.m_maxNonFiscalTextLength, 42);
        QVERIFY(d.m_responseTimer.isNull() && d.m_connectTimer.isNull() && d.m_paperRecoveryTimer.isNull());
        QVERIFY(!d.m_sequenceFile);
        QCOMPARE(d.m_deviceErrors.size(), 545);
        // With no sequence file there is no number to reserve, and -1 reports that. The check
        // after it proves that the attempt did not create the directory either.
        QCOMPARE(d.getNextSequence(), -1);
        QVERIFY(!QDir(DatecsSequenceStore::directory()).exists());
    }

    // The two tables spell their names differently: the model list has "DP05" and "FP800", while
    // the width table has "FP-800" and "SK1-21". A name from one is therefore not sure to be found
    // in the other.
    void modelTables()
    {
        QCOMPARE(Datecs::Models.size(), 9);
        QCOMPARE(Datecs::Models.first(), QString());
        QVERIFY(Datecs::Models.contains(QStringLiteral("DP05")));
        QVERIFY(!Datecs::Models.contains(QStringLiteral("DP-05")));
        QCOMPARE(Datecs::Models.last(), QStringLiteral("FP800"));

        QCOMPARE(Datecs::MaxNonFiscalTextList.size(), 13);
        int wide = 0;
        for (auto it = Datecs::MaxNonFiscalTextList.cbegin(); it != Datecs::MaxNonFiscalTextList.cend(); ++it) {
            const bool is48 = it.key() == QLatin1String("FP-700") || it.key() == QLatin1String("FP-700MX")
                              || it.key() == QLatin1String("FP-800");
            QCOMPARE(it.value(), is48 ? 48 : 42);
            wide += is48;
        }
        // The loop only judges keys that exist, so this count is what notices a missing 48-column
        // model.
        QCOMPARE(wide, 3);
        QVERIFY(!Datecs::MaxNonFiscalTextList.contains(QStringLiteral("FP700")));
        QVERIFY(Datecs::MaxNonFiscalTextList.contains(QStringLiteral("SK1-21")));
    }

    // The change signal follows a real change of value. Setting true twice gives one signal, and
    // setting false through the meta-object gives the second.
    void printStartedProperty()
    {
        Datecs d(QStringLiteral("P1"), serialInfo(), 48, nullptr);
        QSignalSpy spy(&d, &Datecs::printStartedChanged);
        d.setPrintStarted(true);
        QCOMPARE(spy.count(), 1);
        d.setPrintStarted(true);
        QCOMPARE(spy.count(), 1);
        QVERIFY(d.property("printStarted").toBool());
        QVERIFY(d.setProperty("printStarted", false));
        QCOMPARE(spy.count(), 2);
        QVERIFY(!d.printStarted());
    }

    // Fixes the interface that string-based connections and calls by index see. Renaming,
    // reordering or adding a signal or slot fails here.
    void metaObject()
    {
        const QMetaObject& mo = Datecs::staticMetaObject;
        QCOMPARE(QByteArray(mo.className()), QByteArray("QOrvaneFiscalPrinter::Datecs"));
        QCOMPARE(mo.superClass(), &QObject::staticMetaObject);
        // Subtracting the offset leaves out what QObject itself declares. The 21 entries are 6
        // signals and 15 slots, with the two forms of scheduleBluetoothReconnect counted
        // separately.
        QCOMPARE(mo.methodCount() - mo.methodOffset(), 21);
        QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 1);
        QCOMPARE(mo.classInfoCount() - mo.classInfoOffset(), 0);
        QCOMPARE(mo.enumeratorCount() - mo.enumeratorOffset(), 0);

        const QList<QByteArray> expected{
            "printStartedChanged()",
            "printBegin()",
            "printCompleted(FPCommunicationStatus,QString,int)",
            "paperRecoveryChanged(bool,int)",
            "printerConnected(bool)",
            "protocolTrace(QVariantMap)",
            "handleSocketError(QAbstractSocket::SocketError)",
            "handleBluetoothSocketError(QBluetoothSocket::SocketError)",
            "handleSerialError(QSerialPort::SerialPortError)",
            "handleTimeout()",
            "handleBytesWritten(qlonglong)",
            "handleReadyRead()",
            "onPrinterConnected(bool)",
            "openSocket()",
            "startConnectSocketAttempts()",
            "startConnectBluetoothAttempts()",
            "abortLANConnectionAttempt()",
            "connectBluetooth()",
            "bluetoothStateChanged(QBluetoothSocket::SocketState)",
            "scheduleBluetoothReconnect(QString)",
            "scheduleBluetoothReconnect()",
        };
        for (int i = 0; i < expected.size(); ++i) {
            const QMetaMethod m = mo.method(mo.methodOffset() + i);
            QCOMPARE(m.methodSignature(), expected[i]);
            // Signals come first in the meta-object, at indexes 0 to 5, and the slots follow.
            QCOMPARE(m.methodType(), i < 6 ? QMetaMethod::Signal : QMetaMethod::Slot);
            QCOMPARE(m.access(), QMetaMethod::Public);
        }
        const QMetaProperty p = mo.property(mo.propertyOffset());
        QCOMPARE(QByteArray(p.name()), QByteArray("printStarted"));
        QVERIFY(p.isReadable() && p.isWritable() && p.isDesignable() && p.isScriptable() && p.isStored());
        QCOMPARE(p.notifySignal().methodSignature(), QByteArray("printStartedChanged()"));

        Datecs d(QStringLiteral("P1"), serialInfo(), 48, nullptr);
        QVERIFY(d.qt_metacast("QOrvaneFiscalPrinter::Datecs") == &d);
        QVERIFY(d.qt_metacast("QObject") == static_cast<QObject*>(&d));
        // The lookup needs the name with its namespace, so the short class name must give null.
        QVERIFY(!d.qt_metacast("Datecs"));
        // Index 20 is the last entry, scheduleBluetoothReconnect without an argument. The direct
        // connection runs it inside this call, here on a serial driver.
        QVERIFY(mo.method(mo.methodOffset() + 20).invoke(&d, Qt::DirectConnection));
    }

    // The rest of a split text must be queued before the commands already waiting. Here the
    // waiting command closes the receipt, and it would otherwise run before the remaining text was
    // printed.
    void splitSegmentsGoAheadOfTheQueue()
    {
        Datecs d(QStringLiteral("P1"), serialInfo(), 48, nullptr);
        d.m_commands.append(Datecs::CommandEntry{{Datecs::CLOSE_NONFISCAL_RECEIPT, QStringLiteral("0\t")}});
        const QString text = QString(500, QLatin1Char('a')) + QStringLiteral("\t");
        QByteArray encoded;
        QVERIFY(d.preparePayload(Datecs::PRINT_NONFISCAL_TEXT, text, encoded));
        // The text and its tab are 501 bytes against a limit of 213. The tab is repeated in every
        // piece, which leaves 212 letters each: 212 are sent now, and 212 and 76 are queued.
        QCOMPARE(d.m_currentPayload, QString(212, QLatin1Char('a')) + QStringLiteral("\t"));
        QCOMPARE(encoded, d.m_currentPayload.toUtf8());
        QCOMPARE(d.m_commands.size(), 3);
        QCOMPARE(d.m_commands[0], (Datecs::CommandEntry{{Datecs::PRINT_NONFISCAL_TEXT, QString(212, QLatin1Char('a')) + "\t"}}));
        QCOMPARE(d.m_commands[1], (Datecs::CommandEntry{{Datecs::PRINT_NONFISCAL_TEXT, QString(76, QLatin1Char('a')) + "\t"}}));
        QCOMPARE(d.m_commands[2], (Datecs::CommandEntry{{Datecs::CLOSE_NONFISCAL_RECEIPT, QStringLiteral("0\t")}}));

        // A refusal leaves the queue and the payload in hand as they were.
        d.m_currentPayload = QStringLiteral("kept");
        // A sale is not split, so one byte over the limit is refused. The checks below show that
        // the refusal returns before the queue or the current payload is changed.
        QVERIFY(!d.preparePayload(Datecs::REGISTER_SALE, QString(214, QLatin1Char('x')), encoded));
        QCOMPARE(d.m_payloadError,
                 QStringLiteral("Payload-ul Datecs pentru comanda 0x31 are 214 bytes; limita este 213 bytes."));
        QCOMPARE(d.m_commands.size(), 3);
        QCOMPARE(d.m_currentPayload, QStringLiteral("kept"));
    }

    // The payload is checked before a number is reserved. If the order were reversed, each refusal
    // would leave a gap in the numbers and rewrite the file.
    void refusedPayloadUsesNoSequenceNumber()
    {
        Datecs d(QStringLiteral("P1"), serialInfo(), 48, nullptr);
        const QString path = d.m_sequenceFile->fileName();

        d.writeCommand(Datecs::REGISTER_SALE, QString(214, QLatin1Char('x')));
        QVERIFY(!d.m_payloadError.isEmpty());
        QVERIFY(d.m_currentFrame.isEmpty());
        // The refused command came first, so the sequence file does not even exist yet.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(d.m_sequence, 32);

        d.writeCommand(Datecs::READ_STATUS, QString());
        // An accepted command clears the error left by the one before, so the text describes the
        // latest command.
        QVERIFY(d.m_payloadError.isEmpty());
        QCOMPARE(d.m_sequence, 33);
        QCOMPARE(readFile(path), QByteArray("33"));
        QCOMPARE(d.m_currentFrame, DatecsProtocolCodec::buildRequestFrame(0x4A, QByteArray(), 33));

        // Text commands can be split, but this one has nothing before its first separator. The
        // payload of 1 + 300 = 301 bytes is therefore refused whole.
        d.writeCommand(Datecs::PRINT_FISCAL_TEXT, QStringLiteral("\t") + QString(300, QLatin1Char('y')));
        QCOMPARE(d.m_payloadError,
                 QStringLiteral("Payload-ul Datecs pentru comanda 0x36 are 301 bytes; limita este 213 bytes."));
        QCOMPARE(readFile(path), QByteArray("33"));

        d.writeCommand(Datecs::DIAGNOSTIC_INFO, QStringLiteral("1\t"));
        // The number follows 33 directly, although a command was refused in between.
        QCOMPARE(d.m_sequence, 34);
        QCOMPARE(readFile(path), QByteArray("34"));
        QCOMPARE(d.m_currentFrame, DatecsProtocolCodec::buildRequestFrame(0x5A, "1\t", 34));
    }

    // If the number cannot be reserved, the command must not go out with a guessed one. The
    // refusal uses the same error field as a bad payload.
    void lockedSequenceRefusesTheCommand()
    {
        Datecs d(QStringLiteral("P1"), serialInfo(), 48, nullptr);
        const QString path = d.m_sequenceFile->fileName();
        // Takes the lock file that guards the counter and keeps it until the test ends, so the
        // driver's own attempt fails as if another process were using it.
        QLockFile held(path + QStringLiteral(".lock"));
        QVERIFY(held.tryLock(0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Datecs sequence lock could not be acquired"));
        d.writeCommand(Datecs::READ_STATUS, QString());
        QCOMPARE(d.m_payloadError, QStringLiteral("Numarul de secventa Datecs nu a putut fi rezervat in siguranta."));
        QVERIFY(d.m_currentFrame.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void namesThatDifferOnlyInSeparatorsNumberApart()
    {
        // Taking turns on one counter, each printer could get the number of its own previous frame.
        Datecs a(QStringLiteral("Casa 1 / Bar"), serialInfo(), 48, nullptr);
        Datecs b(QStringLiteral("Casa_1_Bar"), serialInfo(), 48, nullptr);
        // Replacing spaces and slashes with underscores is not enough, as both names could then
        // end up as Casa_1_Bar. The plain name keeps the plain file, and the other must get a
        // different one.
        QVERIFY(a.m_sequenceFile->fileName() != b.m_sequenceFile->fileName());
        QVERIFY(b.m_sequenceFile->fileName().endsWith(QLatin1String("/Casa_1_Bar.seq")));
        QCOMPARE(a.getNextSequence(), 33);
        QCOMPARE(b.getNextSequence(), 33);
        // The second number for one printer must not move the other, which still stands at 33.
        QCOMPARE(a.getNextSequence(), 34);
        QCOMPARE(b.m_sequence, 33);

        // The file is fixed at construction.
        const QString file = a.m_sequenceFile->fileName();
        a.m_printerName = QStringLiteral("Other");
        QCOMPARE(a.m_sequenceFile->fileName(), file);
        // The count goes on from 34 after the name is changed, so renaming a live driver does not
        // restart its numbers.
        QCOMPARE(a.getNextSequence(), 35);
    }
};

QTEST_GUILESS_MAIN(TestDatecsDriver)
#include "tst_datecsdriver.moc"

#include "tremolrig.h"

#include <QtTest>

using namespace QOrvaneFiscalPrinter;

namespace {

QStringList g_lines;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        g_lines.append(message);
}

} // namespace

// With the dump switch on, what went over the wire is logged as hex, the password line without the
// password, and the decoding steps with their own tags.
class TremolFrameDumpTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The switch is read once, at first use: set before any driver code runs.
        qputenv("ORVANE_FISCAL_FRAME_DUMP", "1");
        qRegisterMetaType<FPCommunicationStatus>();
    }

    void dumps()
    {
        TremolRig rig;
        QVERIFY(rig.start(TremolRig::Lan, QStringLiteral("Zk9")));
        rig.emulator->setLanPassword(QStringLiteral("Zk9"));
        rig.emulator->setModel(QStringLiteral("FP-05;1"));
        Tremol* d = rig.driver.get();
        d->m_commands.append(Tremol::CommandEntry{{Tremol::PING, QString()}});
        d->m_commands.append(Tremol::CommandEntry{{Tremol::READ_MODEL, QString()}});
        d->m_commands.append(Tremol::CommandEntry{{Tremol::READ_STATUS, QString()}});
        g_lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        const FPCommunicationStatus status = rig.run([&] { d->print(); }).status;
        qInstallMessageHandler(previous);
        QVERIFY2(!status.hasErrors, qPrintable(status.errors.join("|")));

        QVERIFY(g_lines.contains("[TREMOL_FRAME_DUMP] tx= 09"));
        QVERIFY(g_lines.contains("[TREMOL_FRAME_DUMP] rx= 50"));
        QVERIFY(g_lines.contains("[TREMOL_FRAME_DUMP] rx= 40"));
        QVERIFY(g_lines.contains("[TREMOL_FRAME_DUMP] tx= <password 3 bytes>|0a|09"));
        // The password's bytes 5a 6b 39 appear nowhere.
        for (const QString& line : g_lines)
            QVERIFY2(!line.contains("5a|6b|39") && !line.contains("Zk9"), qPrintable(line));
        // STX, LEN 0x23, SEQ 0x21, "!" and the checksum of 23 21 21.
        QVERIFY(g_lines.contains("[TREMOL_FRAME_DUMP] tx= 02|23|21|21|32|33|0a"));
        QVERIFY(g_lines.contains("[TREMOL_CAPABILITIES] model= FP-05 barcode= true"));
        QVERIFY(g_lines.contains("[TREMOL_STATUS_DUMP] 000000000000"));
        QVERIFY(g_lines.contains("Tremol response for command 21 dataBytes= 7"));
    }
};

QTEST_MAIN(TremolFrameDumpTest)
#include "tst_tremolframedump.moc"

#include "datecsemulator.h"
#include "emulatorthread.h"
#include "localdataprotection.h"
#include "programrunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

const QByteArray kListening = "[STARTUP] activation endpoint listening";
const QByteArray kToken = "stored-lists-test-token-0123456789";

// A Datecs printer on the emulator's port, as the setup wizard stores one.
QJsonObject datecsRecord(int index, const QString &name, quint16 port, const QString &mainDirectory)
{
    return {{"index", index},
            {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"name", name},
            {"fiscalPrinterType", 1},
            {"connectionType", 2},
            {"ip", "127.0.0.1"},
            {"port", int(port)},
            {"fpOperator", 1},
            {"fpPassword", "1"},
            {"useImplicitPaymentMethod", true},
            {"fileType", "json"},
            {"fileExtension", "json"},
            {"mainDirectory", mainDirectory},
            {"vats", QJsonArray{QJsonObject{{"name", "19%"}, {"index", "1"}, {"value", "19"}, {"disabled", false}}}},
            {"payMethods", QJsonArray{QJsonObject{{"name", "Numerar"},
                                                  {"index", 0},
                                                  {"value", "cash"},
                                                  {"interzis", false},
                                                  {"implicitPaymentMethod", true}}}}};
}

QByteArray receipt()
{
    const QJsonObject item{{"type", "P"}, {"productName", "Proba"}, {"price", 3}, {"quantity", 1}, {"vatId", "19"}};
    const QJsonObject pay{{"type", "MP"}, {"paymentType", "cash"}, {"paymentValue", 3}};
    return QJsonDocument(QJsonObject{{"type", "BF"}, {"commands", QJsonArray{item, pay}}}).toJson(QJsonDocument::Compact);
}

QString sealed(const QByteArray &plain)
{
    return QString::fromLatin1(LocalDataProtection::protect(plain).toBase64());
}

QString opened(const QJsonValue &value)
{
    return QString::fromUtf8(LocalDataProtection::unprotect(QByteArray::fromBase64(value.toString().toLatin1())));
}

} // namespace

// Stored printer lists as real installations hold them, through the real program, its INI file and
// emulated printers.
class StoredPrinterListsTest : public QObject
{
    Q_OBJECT

public:
    enum Kind { UnreadableList, NamesSharingAFolder, CaseVariantNames, AnotherUser };
    Q_ENUM(Kind)

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void storedLists_data();
    void storedLists();

private:
    void writeIni(const QString &communicationType, const QString &printersText);
    QProcess *start(const QProcessEnvironment &env);
    bool waitFor(QProcess *process, const QByteArray &needle, int timeoutMs = 60000);
    void close(QProcess *process);
    QString printersText() const;
    QJsonArray storedArray() const { return QJsonDocument::fromJson(printersText().toUtf8()).array(); }

    void unreadableList(const QProcessEnvironment &env);
    void namesSharingAFolder(const QProcessEnvironment &env);
    void caseVariantNames(const QProcessEnvironment &env);
    void anotherUser(const QProcessEnvironment &env);

    EmulatorThread m_thread;
    DatecsEmulator *m_first = nullptr;
    DatecsEmulator *m_second = nullptr;
    quint16 m_firstPort = 0;
    quint16 m_secondPort = 0;
    QTemporaryDir m_dir;
    std::unique_ptr<ProgramRunner> m_runner;
    QString m_orders;
    quint16 m_httpPort = 0;
    QList<QProcess *> m_processes;
    QByteArray m_output;
};

void StoredPrinterListsTest::initTestCase()
{
    QVERIFY(QFileInfo::exists(QStringLiteral(TALLOMER_BINARY)));
    m_thread.start();
    QString error;
    m_first = DatecsEmulator::startOnTcp(m_thread, &m_firstPort, 0, &error);
    QVERIFY2(m_first, qPrintable(error));
    m_second = DatecsEmulator::startOnTcp(m_thread, &m_secondPort, 0, &error);
    QVERIFY2(m_second, qPrintable(error));
}

void StoredPrinterListsTest::cleanupTestCase()
{
    m_thread.stop();
}

void StoredPrinterListsTest::init()
{
    m_runner = std::make_unique<ProgramRunner>(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())),
                                               newInstanceId());
    m_orders = QDir(m_runner->root()).filePath(QStringLiteral("orders"));
    m_httpPort = freePort();
    m_output.clear();
    m_first->clearLog();
    m_second->clearLog();
}

void StoredPrinterListsTest::cleanup()
{
    killAll(m_processes);
    if (QTest::currentTestFailed())
        qWarning("%s", m_output.right(20000).constData());
}

void StoredPrinterListsTest::writeIni(const QString &communicationType, const QString &printersText)
{
    QDir().mkpath(QFileInfo(m_runner->configFile()).absolutePath());
    QSettings ini(m_runner->configFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("App/CommunicationType"), communicationType);
    ini.setValue(QStringLiteral("App/HttpPort"), m_httpPort);
    ini.setValue(QStringLiteral("App/Printers"), printersText);
    ini.sync();
}

QString StoredPrinterListsTest::printersText() const
{
    return QSettings(m_runner->configFile(), QSettings::IniFormat).value(QStringLiteral("App/Printers")).toString();
}

QProcess *StoredPrinterListsTest::start(const QProcessEnvironment &env)
{
    auto *process = new QProcess;
    m_processes.append(process);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(TALLOMER_BINARY), {});
    return process;
}

bool StoredPrinterListsTest::waitFor(QProcess *process, const QByteArray &needle, int timeoutMs)
{
    QByteArray seen;
    const bool found = m_output.contains(needle) || waitForOutput(*process, seen, needle, 1, timeoutMs);
    m_output += seen;
    return found;
}

void StoredPrinterListsTest::close(QProcess *process)
{
    process->terminate();
    QDeadlineTimer deadline(30000);
    while (process->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process->waitForFinished(100);
        m_output += process->readAll();
    }
    m_output += process->readAll();
}

void StoredPrinterListsTest::storedLists_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("user");
    QTest::newRow("unreadable list in file mode") << UnreadableList << QString();
    QTest::newRow("names that map to one folder") << NamesSharingAFolder << QString();
    QTest::newRow("case-variant names over HTTP") << CaseVariantNames << QString();
    QTest::newRow("a start under another USER") << AnotherUser << QStringLiteral("intrus");
    QTest::newRow("a start without USER") << AnotherUser << QStringLiteral("");
}

void StoredPrinterListsTest::storedLists()
{
    QFETCH(Kind, kind);
    QFETCH(QString, user);
    QProcessEnvironment env = m_runner->environment();
    env.insert(QStringLiteral("TALLOMER_HTTP_TOKEN"), QString::fromLatin1(kToken));
    if (!user.isNull()) {
        if (user.isEmpty())
            env.remove(QStringLiteral("USER"));
        else
            env.insert(QStringLiteral("USER"), user);
    }
    switch (kind) {
    case UnreadableList: unreadableList(env); break;
    case NamesSharingAFolder: namesSharingAFolder(env); break;
    case CaseVariantNames: caseVariantNames(env); break;
    case AnotherUser: anotherUser(env); break;
    }
}

void StoredPrinterListsTest::unreadableList(const QProcessEnvironment &env)
{
    // Two configured printers and one stray comma from a hand edit.
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray{datecsRecord(1, "Casa 1", m_firstPort, m_orders),
                                                              datecsRecord(2, "Casa 2", m_secondPort, m_orders)})
                                         .toJson(QJsonDocument::Compact));
    text.insert(text.size() - 1, QLatin1Char(','));
    writeIni(QStringLiteral("file"), text);

    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    QVERIFY(waitFor(process, "stored printer list could not be read"));
    QVERIFY(m_output.contains("characters= " + QByteArray::number(text.size())));
    QCOMPARE(printersText(), text);
    close(process);
    QCOMPARE(printersText(), text);
}

void StoredPrinterListsTest::namesSharingAFolder(const QProcessEnvironment &env)
{
    writeIni(QStringLiteral("file"),
             QString::fromUtf8(QJsonDocument(QJsonArray{datecsRecord(1, "A:B", m_firstPort, m_orders),
                                                        datecsRecord(2, "A/B", m_secondPort, m_orders)})
                                   .toJson(QJsonDocument::Compact)));
    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    const QDir first(QDir(m_orders).filePath(QStringLiteral("A_B")));
    const QDir second(QDir(m_orders).filePath(QStringLiteral("A_B_2")));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(first.filePath("Bonuri Noi")).isDir(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(second.filePath("Bonuri Noi")).isDir(), 10000);
    const QJsonArray stored = storedArray();
    QCOMPARE(stored.size(), 2);
    QVERIFY(stored.at(0).toObject().value("newOrderDirectory") != stored.at(1).toObject().value("newOrderDirectory"));

    // The billing program writes the order in place, in two goes.
    QFile order(first.filePath(QStringLiteral("Bonuri Noi/bon-1.json")));
    QVERIFY(order.open(QIODevice::WriteOnly));
    const QByteArray body = receipt();
    order.write(body.left(body.size() / 2));
    order.flush();
    QThread::msleep(300);
    order.write(body.mid(body.size() / 2));
    order.close();

    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(order.fileName()), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(first.filePath(QStringLiteral("Fisier Raspuns.json"))), 30000);
    // Room for a second printer watching the same folder to act on the same order.
    QTest::qWait(3000);
    QCOMPARE(m_first->executionCount(QStringLiteral("CLOSE_FISCAL_RECEIPT")), 1);
    QCOMPARE(m_second->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 0);
    QCOMPARE(m_first->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 1);
    QVERIFY(!QFileInfo::exists(second.filePath(QStringLiteral("Fisier Raspuns.json"))));
    close(process);
}

void StoredPrinterListsTest::caseVariantNames(const QProcessEnvironment &env)
{
    const QString upper = QStringLiteral("Casă Centrală");
    const QString lower = QStringLiteral("casă centrală");
    writeIni(QStringLiteral("server"),
             QString::fromUtf8(QJsonDocument(QJsonArray{datecsRecord(1, upper, m_firstPort, m_orders),
                                                        datecsRecord(2, lower, m_secondPort, m_orders)})
                                   .toJson(QJsonDocument::Compact)));
    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    QVERIFY(QTest::qWaitFor([&] { return !postJson(m_httpPort, "/status", {{"printerName", upper}}, kToken, 20000).isEmpty(); },
                            60000));

    // The name that sorts second first: the first case-insensitive match would be the other printer.
    const QJsonObject xReport{{"type", "X"}};
    for (const QString &name : {lower, upper}) {
        const QJsonObject answer = postJson(m_httpPort, "/print", {{"printerName", name}, {"data", xReport}}, kToken, 60000);
        QVERIFY2(!answer.isEmpty(), qPrintable(name));
        QVERIFY2(answer.value("code").toString() == QLatin1String("ok"),
                 QJsonDocument(answer).toJson(QJsonDocument::Compact).constData());
    }
    QCOMPARE(m_second->executionCount(QStringLiteral("DAILY_REPORT")), 1);
    QCOMPARE(m_first->executionCount(QStringLiteral("DAILY_REPORT")), 1);

    close(process);
}

void StoredPrinterListsTest::anotherUser(const QProcessEnvironment &env)
{
    // Sealed by this account, the one the program runs as.
    QJsonObject printer = datecsRecord(1, "Casa sigilata", m_firstPort, m_orders);
    printer.insert("lanPassword", sealed("parola-lan"));
    printer.insert("fpPassword", sealed("4321"));
    writeIni(QStringLiteral("file"), QString::fromUtf8(QJsonDocument(QJsonArray{printer}).toJson(QJsonDocument::Compact)));

    // A start in file mode writes the list back at once.
    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(m_orders).filePath("Casa sigilata/Bonuri Noi")).isDir(), 30000);
    close(process);
    QJsonObject stored = storedArray().first().toObject();
    QCOMPARE(stored.value("mainDirectory").toString(), m_orders);
    QCOMPARE(opened(stored.value("lanPassword")), QStringLiteral("parola-lan"));
    QCOMPARE(opened(stored.value("fpPassword")), QStringLiteral("4321"));

    // And under the usual environment the program opens them itself.
    m_output.clear();
    process = start(m_runner->environment());
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    // The list is read before the activation endpoint opens.
    close(process);
    QVERIFY2(!m_output.contains("password could not be opened"), "a stored password did not open");
    stored = storedArray().first().toObject();
    QCOMPARE(opened(stored.value("lanPassword")), QStringLiteral("parola-lan"));
    QCOMPARE(opened(stored.value("fpPassword")), QStringLiteral("4321"));
}

QTEST_MAIN(StoredPrinterListsTest)
#include "tst_storedprinterlists.moc"

/*
 * Writes printer lists into the INI file of the real program, starts it and compares what reaches
 * two emulated devices with what the program leaves in folders and settings. storedLists()
 * prepares the environment for a row and passes it to the scenario chosen by Kind. A scenario
 * writes its list, waits for the activation endpoint, acts through an order folder or the HTTP API
 * where it needs to, and closes the program before it reads the final settings. The emulators
 * serve the whole run, so init() clears their logs to make counts apply to one row; m_output
 * gathers the program's output in the same way.
 */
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
// Goes to the program through its environment and to postJson() with each request; the two must
// agree.
const QByteArray kToken = "stored-lists-test-token-0123456789";

// The first answer of the program's API: it listens a little after the activation endpoint opens.
QJsonObject firstAnswer(quint16 port, const QByteArray &path, const QJsonObject &body)
{
    // An empty object stands for no answer yet and leads to another try, for up to a minute. An
    // answer that reports an error ends the wait as well, so callers check its code. Because the
    // request may be sent more than once, it suits only requests that can be repeated.
    QJsonObject answer;
    const bool answered = QTest::qWaitFor([&] {
        answer = postJson(port, path, body, kToken, 20000);
        return !answer.isEmpty();
    }, 60000);
    return answered ? answer : QJsonObject();
}

// Compact form ends directly with the closing bracket, which unreadableList() relies on when it
// inserts its comma.
QString listText(const QJsonArray &printers)
{
    return QString::fromUtf8(QJsonDocument(printers).toJson(QJsonDocument::Compact));
}

// Sealed data is binary; Base64 makes it fit into a JSON string.
QString sealed(const QByteArray &plain)
{
    return QString::fromLatin1(LocalDataProtection::protect(plain).toBase64());
}

// Undoes sealed() in reverse order: Base64 first, then the protection.
QString opened(const QJsonValue &value)
{
    return QString::fromUtf8(LocalDataProtection::unprotect(QByteArray::fromBase64(value.toString().toLatin1())));
}

// The billing program writes its order in place, in two goes.
void writeOrderInPlace(const QString &path, const QByteArray &body)
{
    QFile order(path);
    // A failed check leaves only this helper, not the scenario that called it; the row is marked
    // as failed all the same.
    QVERIFY(order.open(QIODevice::WriteOnly));
    // For {"type":"NOPE"}, 15 bytes long, the first part is the 7 bytes {"type" and the second the
    // remaining 8.
    order.write(body.left(body.size() / 2));
    // Without the flush both halves would stay in the buffer and reach the disk together. The
    // pause then leaves time for the program to come across the incomplete JSON.
    order.flush();
    QThread::msleep(300);
    order.write(body.mid(body.size() / 2));
}

// The numbers of the frames a device received, a retransmission counted once.
QList<int> frameSequences(const DatecsEmulator *emulator)
{
    QList<int> sequences;
    for (const FrameLogEntry &entry : emulator->frameLog()) {
        // Only the last number taken is compared, so 101, 101, 102 becomes 101, 102, while a
        // number that returns after another one stays in the list. Entries with a negative number
        // are left out.
        if (entry.direction == QLatin1String("rx") && entry.sequence >= 0
            && (sequences.isEmpty() || sequences.last() != entry.sequence))
            sequences << entry.sequence;
    }
    return sequences;
}

} // namespace

// Stored printer lists as real installations hold them, through the real program, its INI file and
// emulated printers.
class StoredPrinterListsTest : public QObject
{
    Q_OBJECT

public:
    // Chooses the scenario in storedLists(). Some values share a method and differ only in its
    // argument. A new value needs a row in storedLists_data() and a case in the switch, which has
    // no default branch.
    enum Kind {
        UnreadableList,
        NamesSharingAFolder,
        CaseVariantNames,
        AnotherUser,
        IssuedIsNewFolder,
        ErrorIsNewFolder,
        SharedNewFolder,
        SharedNewFolderWithSlash,
        HandWrittenOnOneLine,
        HandWrittenOverLines,
        SequenceNamesApart,
    };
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
    // Gives an empty array when the text is not valid JSON, so unreadableList() compares the text
    // itself.
    QJsonArray storedArray() const { return QJsonDocument::fromJson(printersText().toUtf8()).array(); }

    void unreadableList(const QProcessEnvironment &env);
    void namesSharingAFolder(const QProcessEnvironment &env);
    void caseVariantNames(const QProcessEnvironment &env);
    void anotherUser(const QProcessEnvironment &env);
    void ownFolderClash(const QProcessEnvironment &env, const char *clashingKey);
    void sharedNewFolder(const QProcessEnvironment &env, const QString &secondFolderSuffix);
    void handWritten(const QProcessEnvironment &env, bool overLines);
    void sequenceNamesApart(const QProcessEnvironment &env);
    bool answered(const QString &printerFolder) const;

    // The emulators work in a thread of their own and can answer while the test thread is blocked
    // in a wait.
    EmulatorThread m_thread;
    // In the lists of this test the first record leads to m_first and the second, if there is one,
    // to m_second.
    DatecsEmulator *m_first = nullptr;
    DatecsEmulator *m_second = nullptr;
    quint16 m_firstPort = 0;
    quint16 m_secondPort = 0;
    QTemporaryDir m_dir;
    // New for each row, and with it the root folder, the settings file and the instance
    // identifier.
    std::unique_ptr<ProgramRunner> m_runner;
    QString m_orders;
    quint16 m_httpPort = 0;
    QList<QProcess *> m_processes;
    // Collects over more than one start within a row, so a scenario that looks for a line of its
    // second start has to clear it in between.
    QByteArray m_output;
};

void StoredPrinterListsTest::initTestCase()
{
    // Reports a missing program once, before any row runs.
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
    // Named after the row, so that rows do not find each other's settings and folders.
    m_runner = std::make_unique<ProgramRunner>(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())),
                                               newInstanceId());
    m_orders = QDir(m_runner->root()).filePath(QStringLiteral("orders"));
    m_httpPort = freePort();
    m_output.clear();
    // Without this, orders of earlier rows would count too, and a check for exactly one receipt
    // would not hold.
    m_first->clearLog();
    m_second->clearLog();
}

void StoredPrinterListsTest::cleanup()
{
    // Covers scenarios that a failed check ended before they reached close().
    killAll(m_processes);
    // The output is long, so only a failed row prints it, and then only its last 20000 bytes.
    if (QTest::currentTestFailed())
        qWarning("%s", m_output.right(20000).constData());
}

// Lets QSettings quote and escape the JSON, as the program expects it; handWritten() avoids this
// method for that reason.
void StoredPrinterListsTest::writeIni(const QString &communicationType, const QString &printersText)
{
    QDir().mkpath(QFileInfo(m_runner->configFile()).absolutePath());
    QSettings ini(m_runner->configFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("App/CommunicationType"), communicationType);
    ini.setValue(QStringLiteral("App/HttpPort"), m_httpPort);
    ini.setValue(QStringLiteral("App/Printers"), printersText);
    // The file has to be complete on disk before the program starts.
    ini.sync();
}

QString StoredPrinterListsTest::printersText() const
{
    // A new object for each call, so that it picks up what the program has written in the
    // meantime.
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
    return waitForLine(*process, m_output, needle, timeoutMs);
}

// The settings file is read after this call where a scenario needs its final state, because a
// running program may still write it.
void StoredPrinterListsTest::close(QProcess *process)
{
    closeCollecting(*process, m_output);
}

// The user column has three meanings: null leaves USER alone, an empty text removes it, and any
// other text replaces it.
void StoredPrinterListsTest::storedLists_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("user");
    QTest::newRow("unreadable list in file mode") << UnreadableList << QString();
    QTest::newRow("names that map to one folder") << NamesSharingAFolder << QString();
    QTest::newRow("case-variant names over HTTP") << CaseVariantNames << QString();
    QTest::newRow("a start under another USER") << AnotherUser << QStringLiteral("intrus");
    // Empty but not null. QString() in this place would leave USER as it is and test an ordinary
    // start.
    QTest::newRow("a start without USER") << AnotherUser << QStringLiteral("");
    QTest::newRow("issued folder is the new-order folder") << IssuedIsNewFolder << QString();
    QTest::newRow("error folder is the new-order folder") << ErrorIsNewFolder << QString();
    QTest::newRow("two printers, one new-order folder") << SharedNewFolder << QString();
    QTest::newRow("two printers, one new-order folder with a trailing slash") << SharedNewFolderWithSlash << QString();
    QTest::newRow("a hand-written list on one line") << HandWrittenOnOneLine << QString();
    QTest::newRow("a hand-written list over several lines") << HandWrittenOverLines << QString();
    QTest::newRow("Casa 1 beside Casa_1") << SequenceNamesApart << QString();
}

void StoredPrinterListsTest::storedLists()
{
    QFETCH(Kind, kind);
    QFETCH(QString, user);
    QProcessEnvironment env = m_runner->environment();
    env.insert(QStringLiteral("TALLOMER_HTTP_TOKEN"), QString::fromLatin1(kToken));
    // isNull() has to come before isEmpty(), because a null string is empty too and would
    // otherwise remove USER in most rows.
    if (!user.isNull()) {
        if (user.isEmpty())
            env.remove(QStringLiteral("USER"));
        else
            env.insert(QStringLiteral("USER"), user);
    }
    // A failed check inside a scenario returns to this point and not out of the test. Anything
    // added after the switch would still run then.
    switch (kind) {
    case UnreadableList: unreadableList(env); break;
    case NamesSharingAFolder: namesSharingAFolder(env); break;
    case CaseVariantNames: caseVariantNames(env); break;
    case AnotherUser: anotherUser(env); break;
    case IssuedIsNewFolder: ownFolderClash(env, "issueOrderDirectory"); break;
    case ErrorIsNewFolder: ownFolderClash(env, "errOrderDirectory"); break;
    case SharedNewFolder: sharedNewFolder(env, QString()); break;
    case SharedNewFolderWithSlash: sharedNewFolder(env, QStringLiteral("/")); break;
    case HandWrittenOnOneLine: handWritten(env, false); break;
    case HandWrittenOverLines: handWritten(env, true); break;
    case SequenceNamesApart: sequenceNamesApart(env); break;
    }
}

// The program must start without its printers, report the list and leave the text alone, so that
// the user can mend it.
void StoredPrinterListsTest::unreadableList(const QProcessEnvironment &env)
{
    // Two configured printers and one stray comma from a hand edit.
    QString text = listText(QJsonArray{datecsLanRecord(1, "Casa 1", m_firstPort, m_orders),
                                       datecsLanRecord(2, "Casa 2", m_secondPort, m_orders)});
    // Inserted before the last character: [{...},{...}] becomes [{...},{...},], which is not valid
    // JSON.
    text.insert(text.size() - 1, QLatin1Char(','));
    writeIni(QStringLiteral("file"), text);

    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    QVERIFY(waitFor(process, "stored printer list could not be read"));
    // The log gives the length of the text, which shows that the whole value was read and not a
    // part of it.
    QVERIFY(m_output.contains("characters= " + QByteArray::number(text.size())));
    QCOMPARE(printersText(), text);
    close(process);
    // Compared again after the end, since closing is another moment at which a list without
    // printers could be written over the text.
    QCOMPARE(printersText(), text);
}

// Neither ":" nor "/" is kept in a folder name, so "A:B" and "A/B" both become A_B. The second
// printer has to move to A_B_2, or both would watch one folder and could print the same order
// twice.
void StoredPrinterListsTest::namesSharingAFolder(const QProcessEnvironment &env)
{
    writeIni(QStringLiteral("file"),
             listText(QJsonArray{datecsLanRecord(1, "A:B", m_firstPort, m_orders),
                                 datecsLanRecord(2, "A/B", m_secondPort, m_orders)}));
    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    const QDir first(QDir(m_orders).filePath(QStringLiteral("A_B")));
    const QDir second(QDir(m_orders).filePath(QStringLiteral("A_B_2")));
    // The endpoint may open before the folders are made, so their appearance is awaited.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(first.filePath("Bonuri Noi")).isDir(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(second.filePath("Bonuri Noi")).isDir(), 10000);
    const QJsonArray stored = storedArray();
    QCOMPARE(stored.size(), 2);
    QVERIFY(stored.at(0).toObject().value("newOrderDirectory") != stored.at(1).toObject().value("newOrderDirectory"));

    // The billing program writes the order in place, in two goes.
    QFile order(first.filePath(QStringLiteral("Bonuri Noi/bon-1.json")));
    QVERIFY(order.open(QIODevice::WriteOnly));
    const QByteArray body = cashReceipt();
    order.write(body.left(body.size() / 2));
    order.flush();
    QThread::msleep(300);
    order.write(body.mid(body.size() / 2));
    order.close();

    // The order leaves its folder first and the answer file follows, so both are awaited in this
    // order.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(order.fileName()), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(first.filePath(QStringLiteral("Fisier Raspuns.json"))), 30000);
    // Room for a second printer watching the same folder to act on the same order.
    QTest::qWait(3000);
    // One closed receipt shows that the order was carried out to the end, and one opened receipt
    // that it was not started a second time. The other device must not have seen any.
    QCOMPARE(m_first->executionCount(QStringLiteral("CLOSE_FISCAL_RECEIPT")), 1);
    QCOMPARE(m_second->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 0);
    QCOMPARE(m_first->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 1);
    QVERIFY(!QFileInfo::exists(second.filePath(QStringLiteral("Fisier Raspuns.json"))));
    close(process);
}

// The names differ only in the case of their letters, so an exact match has to win over one that
// ignores case.
void StoredPrinterListsTest::caseVariantNames(const QProcessEnvironment &env)
{
    const QString upper = QStringLiteral("Casă Centrală");
    const QString lower = QStringLiteral("casă centrală");
    writeIni(QStringLiteral("server"),
             listText(QJsonArray{datecsLanRecord(1, upper, m_firstPort, m_orders),
                                 datecsLanRecord(2, lower, m_secondPort, m_orders)}));
    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    // Waits until the API answers. The print requests below are then sent once each, because a
    // repeated one could print a second report.
    QVERIFY(!firstAnswer(m_httpPort, "/status", {{"printerName", upper}}).isEmpty());

    // The name that sorts second first: the first case-insensitive match would be the other printer.
    const QJsonObject xReport{{"type", "X"}};
    for (const QString &name : {lower, upper}) {
        const QJsonObject answer = postJson(m_httpPort, "/print", {{"printerName", name}, {"data", xReport}}, kToken, 60000);
        QVERIFY2(!answer.isEmpty(), qPrintable(name));
        QVERIFY2(answer.value("code").toString() == QLatin1String("ok"),
                 QJsonDocument(answer).toJson(QJsonDocument::Compact).constData());
    }
    // One report on each device. Had both names led to the same printer, the counts would be 2 and
    // 0.
    QCOMPARE(m_second->executionCount(QStringLiteral("DAILY_REPORT")), 1);
    QCOMPARE(m_first->executionCount(QStringLiteral("DAILY_REPORT")), 1);

    close(process);
}

// The program starts with USER changed or missing and writes the list back. The passwords must
// still open afterwards, both for this test and for a later start under the usual environment, so
// the sealing must not depend on USER.
void StoredPrinterListsTest::anotherUser(const QProcessEnvironment &env)
{
    // Sealed by this account, the one the program runs as.
    QJsonObject printer = datecsLanRecord(1, "Casa sigilata", m_firstPort, m_orders);
    printer.insert("lanPassword", sealed("parola-lan"));
    printer.insert("fpPassword", sealed("4321"));
    writeIni(QStringLiteral("file"), listText(QJsonArray{printer}));

    // A start in file mode writes the list back at once.
    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    // The folder appears once the program has worked through the list.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(m_orders).filePath("Casa sigilata/Bonuri Noi")).isDir(), 30000);
    close(process);
    QJsonObject stored = storedArray().first().toObject();
    QCOMPARE(stored.value("mainDirectory").toString(), m_orders);
    // Opened by the test process under the same account, which shows that the write-back neither
    // lost the password nor sealed it in a way tied to USER.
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

// The answer file lies in the printer's main folder, not in the one for new orders. Scenarios also
// use its absence as a sign that a printer did nothing.
bool StoredPrinterListsTest::answered(const QString &printerFolder) const
{
    return QFileInfo::exists(QDir(printerFolder).filePath(QStringLiteral("Fisier Raspuns.json")));
}

// The printer must not watch such a folder, or an order it has dealt with would land in front of
// it again. The method covers the folder for issued orders and the one for errors; clashingKey
// says which of them is set to the folder for new orders.
void StoredPrinterListsTest::ownFolderClash(const QProcessEnvironment &env, const char *clashingKey)
{
    // A folder the printer moves its orders into is the one it reads them from; a second printer of
    // the same program shows when the first one would have acted.
    const QString folder = QDir(m_orders).filePath(QStringLiteral("Casa 1/Bonuri Noi"));
    QJsonObject clashing = datecsLanRecord(1, "Casa 1", m_firstPort, m_orders);
    clashing.insert("newOrderDirectory", folder);
    clashing.insert(QLatin1String(clashingKey), folder);
    const QJsonObject control = datecsLanRecord(2, "Casa 2", m_secondPort, m_orders);
    writeIni(QStringLiteral("file"),
             listText(QJsonArray{clashing, control}));
    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    const QString controlFolder = QDir(m_orders).filePath(QStringLiteral("Casa 2"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(controlFolder).filePath("Bonuri Noi")).isDir(), 30000);
    // Checked without a wait: the folders of the second record exist by now, so those of the first
    // are expected too.
    QVERIFY(QFileInfo(folder).isDir());

    // A receipt, or for the error folder an order the program refuses.
    const bool refused = QByteArray(clashingKey) == "errOrderDirectory";
    const QString order = QDir(folder).filePath(QStringLiteral("bon-1.json"));
    writeOrderInPlace(order, refused ? QByteArray("{\"type\":\"NOPE\"}") : cashReceipt());
    // Written after the order of the clashing printer. Once the control printer has answered, the
    // other one has had at least as much time, plus the two seconds below.
    writeOrderInPlace(QDir(controlFolder).filePath(QStringLiteral("Bonuri Noi/bon-1.json")), cashReceipt());
    QTRY_VERIFY_WITH_TIMEOUT(answered(controlFolder), 60000);
    QTest::qWait(2000);

    QCOMPARE(m_first->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 0);
    // Shows that the program did process orders during this time, without which the zero above
    // would mean little.
    QCOMPARE(m_second->executionCount(QStringLiteral("CLOSE_FISCAL_RECEIPT")), 1);
    QVERIFY2(!answered(QDir(m_orders).filePath(QStringLiteral("Casa 1"))), "the clashing printer answered an order");
    QVERIFY(QFileInfo::exists(order));
    QVERIFY(waitFor(process, "[TQ] order folder not watched: printer=\"Casa 1\""));
    // Takes the single line out of the log, so that the reason and the folder have to stand
    // together in it.
    const QByteArray line = m_output.mid(m_output.indexOf("[TQ] order folder not watched")).split('\n').first();
    QVERIFY2(line.contains("Setări incomplete:") && line.contains(folder.toUtf8()), line.constData());
    close(process);
    // The record stays as written, for the user to correct.
    const QJsonObject stored = storedArray().first().toObject();
    QCOMPARE(stored.value("newOrderDirectory").toString(), folder);
    QCOMPARE(stored.value(QLatin1String(clashingKey)).toString(), folder);
}

// Of two printers with one folder for new orders, the first in the list keeps it and the second is
// not watched.
void StoredPrinterListsTest::sharedNewFolder(const QProcessEnvironment &env, const QString &secondFolderSuffix)
{
    const QString shared = QDir(m_orders).filePath(QStringLiteral("Bonuri Noi"));
    QJsonObject first = datecsLanRecord(1, "Casa 1", m_firstPort, m_orders);
    first.insert("newOrderDirectory", shared);
    QJsonObject second = datecsLanRecord(2, "Casa 2", m_secondPort, m_orders);
    // With "/" as suffix the two paths differ as text but name the same folder, so a plain
    // comparison of the strings would miss the clash.
    second.insert("newOrderDirectory", shared + secondFolderSuffix);
    writeIni(QStringLiteral("file"), listText(QJsonArray{first, second}));
    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(shared).isDir(), 30000);
    // A folder of the second printer shows that its record has been dealt with too. Only then does
    // its silence about the order mean anything.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(m_orders).filePath("Casa 2/Bonuri Emise")).isDir(), 30000);

    const QString order = QDir(shared).filePath(QStringLiteral("bon-1.json"));
    writeOrderInPlace(order, cashReceipt());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(order), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(answered(QDir(m_orders).filePath(QStringLiteral("Casa 1"))), 30000);
    // Room for the second printer to act on the same order.
    QTest::qWait(3000);
    QCOMPARE(m_first->executionCount(QStringLiteral("CLOSE_FISCAL_RECEIPT")), 1);
    // Together with the one closed receipt above, this shows that the order went to the first
    // printer alone.
    QCOMPARE(m_second->executionCount(QStringLiteral("OPEN_FISCAL_RECEIPT")), 0);
    QVERIFY(!answered(QDir(m_orders).filePath(QStringLiteral("Casa 2"))));
    QVERIFY(waitFor(process, "[TQ] order folder not watched: printer=\"Casa 2\""));
    close(process);
    // The suffix has to come back as well: the program reports the clash but does not tidy the
    // path in the record.
    QCOMPARE(storedArray().at(1).toObject().value("newOrderDirectory").toString(), shared + secondFolderSuffix);
}

void StoredPrinterListsTest::handWritten(const QProcessEnvironment &env, bool overLines)
{
    // Written by an installer script: no quotes, and the JSON as it came.
    const QJsonArray list{datecsLanRecord(1, "Casa 1", m_firstPort, m_orders)};
    // Indented output spreads the value over many lines and ends with a line break; compact output
    // is one line without a break at its end.
    const QByteArray json = QJsonDocument(list).toJson(overLines ? QJsonDocument::Indented : QJsonDocument::Compact);
    // The break is added only for the compact form, so that ThemeName starts a line of its own in
    // both cases. It stands behind the list on purpose, to show whether the settings after it
    // survive.
    const QByteArray ini = "[App]\nCommunicationType=server\nHttpPort=" + QByteArray::number(m_httpPort) + "\nPrinters="
                           + json + (overLines ? "" : "\n") + "ThemeName=dark\n";
    // Written as raw bytes, because QSettings would add the quotes and escapes whose absence is
    // being tested.
    ProgramRunner::writeConfig(m_runner->configFile(), ini);

    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    // An "ok" for this name shows that the printer was taken from the unquoted text.
    const QJsonObject answer = firstAnswer(m_httpPort, "/status", {{"printerName", "Casa 1"}});
    QVERIFY2(answer.value("code").toString() == QLatin1String("ok"), QJsonDocument(answer).toJson().constData());
    close(process);

    const QDir folder(QFileInfo(m_runner->configFile()).absolutePath());
    // The program has to keep exactly one copy of the file as it found it, byte for byte, before
    // it replaces the text with a form that QSettings can read.
    const QStringList copies = folder.entryList({"Tallomer.config.ini.unreadable-*"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QFile copy(folder.filePath(copies.first()));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), ini);
    // Read back through QSettings, which succeeds only if the program has stored the list again
    // with proper quoting.
    QCOMPARE(storedArray().size(), 1);
    QCOMPARE(storedArray().first().toObject().value("name").toString(), QStringLiteral("Casa 1"));
    // The end of the list was found correctly, even over several lines: the setting behind it is
    // neither lost nor swallowed by it.
    QCOMPARE(QSettings(m_runner->configFile(), QSettings::IniFormat).value("App/ThemeName").toString(), QStringLiteral("dark"));
}

// "Casa 1" and "Casa_1" lead to the same file name once the blank is replaced. Each printer still
// needs a frame counter of its own, and the existing file has to stay with the printer that really
// bears its name.
void StoredPrinterListsTest::sequenceNamesApart(const QProcessEnvironment &env)
{
    // An older start left the file that both names were numbered in.
    const QString folder = QDir(m_runner->root()).filePath(QStringLiteral(".local/share/Orvane/FiscalPrinter/DatecsSequence"));
    QVERIFY(QDir().mkpath(folder));
    // The last number used, so the next frame of "Casa_1" must carry 101.
    ProgramRunner::writeConfig(QDir(folder).filePath(QStringLiteral("Casa_1.seq")), "100");
    writeIni(QStringLiteral("server"),
             listText(QJsonArray{datecsLanRecord(1, "Casa 1", m_firstPort, m_orders),
                                 datecsLanRecord(2, "Casa_1", m_secondPort, m_orders)}));
    QProcess *process = start(env);
    QVERIFY2(waitFor(process, kListening), "the program did not start");
    // The printers take turns. If they shared a counter, each device would see gaps, such as 101,
    // 103, 105.
    for (int round = 0; round < 3; ++round) {
        for (const QString &name : {QStringLiteral("Casa 1"), QStringLiteral("Casa_1")}) {
            const QJsonObject answer = firstAnswer(m_httpPort, "/status", {{"printerName", name}});
            QVERIFY2(answer.value("code").toString() == QLatin1String("ok"), QJsonDocument(answer).toJson().constData());
        }
    }
    // After this no more frames arrive and the number in the file is final, so the logs and the
    // file can be compared.
    close(process);

    // Each device sees its own numbers one after the other: no other printer takes one in between.
    for (const DatecsEmulator *emulator : {m_first, m_second}) {
        const QList<int> sequences = frameSequences(emulator);
        // At least one new number for each of the three rounds. It also keeps the loop below from
        // passing with nothing to compare.
        QVERIFY(sequences.size() >= 3);
        for (int i = 1; i < sequences.size(); ++i) {
            // Numbers run from 32 to 124 and then start over: 123 is followed by 124, and 124 by
            // 32.
            const int expected = sequences.at(i - 1) == 124 ? 32 : sequences.at(i - 1) + 1;
            QVERIFY2(sequences.at(i) == expected, qPrintable(QStringLiteral("%1 after %2").arg(sequences.at(i)).arg(sequences.at(i - 1))));
        }
        QCOMPARE(emulator->cachedReplies(), 0);
    }
    // The printer whose name the file bears counts on in it.
    QFile shared(QDir(folder).filePath(QStringLiteral("Casa_1.seq")));
    QVERIFY(shared.open(QIODevice::ReadOnly));
    // The file holds the last number that the second device received, so the program stored its
    // progress in the old file and not in a new one.
    QCOMPARE(shared.readAll().toInt(), frameSequences(m_second).last());
    // 101 follows the stored 100. Any other start would mean that the file was ignored or that the
    // other printer had used it first.
    QCOMPARE(frameSequences(m_second).first(), 101);
}

QTEST_MAIN(StoredPrinterListsTest)
#include "tst_storedprinterlists.moc"

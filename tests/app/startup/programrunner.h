#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

// Starts the real program in a home folder of its own, with an instance identifier of its own.
class ProgramRunner
{
public:
    ProgramRunner(const QString &root, const QString &instanceId) : m_root(root), m_instanceId(instanceId) {}

    QString root() const { return m_root; }
    QString configFile() const { return QDir(m_root).filePath(QStringLiteral(".config/Tallomer/Tallomer.config.ini")); }
    QString dataRoot() const { return QDir(m_root).filePath(QStringLiteral(".local/share/Tallomer")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QDir root(m_root);
        root.mkpath(QStringLiteral("run"));
        QFile::setPermissions(root.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("HOME"), m_root);
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("TALLOMER_INSTANCE_ID"), m_instanceId);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }

    static void writeConfig(const QString &path, const QByteArray &ini)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(ini);
    }

private:
    QString m_root;
    QString m_instanceId;
};

// Ends every program a test started that still runs, and forgets them.
inline void killAll(QList<QProcess *> &processes)
{
    for (QProcess *process : std::as_const(processes)) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
        delete process;
    }
    processes.clear();
}

// A loopback port nothing listens on at the moment of asking.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A JSON POST to the program's API with its bearer token, on a connection that closes after the answer.
inline QByteArray jsonPostRequest(const QByteArray &path, const QJsonObject &body, const QByteArray &token)
{
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
           + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
           + QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

// The JSON body of the answer on a socket the request was written to; empty when no whole answer came.
inline QJsonObject readJsonAnswer(QTcpSocket &socket, int timeoutMs)
{
    QByteArray answer;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (socket.waitForReadyRead(100))
            answer += socket.readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end >= 0 && QJsonDocument::fromJson(answer.mid(end + 4)).isObject())
            break;
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    answer += socket.readAll();
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QJsonObject() : QJsonDocument::fromJson(answer.mid(end + 4)).object();
}

// One POST over a fresh connection; the answer's JSON body, empty when none came.
inline QJsonObject postJson(quint16 port, const QByteArray &path, const QJsonObject &body, const QByteArray &token,
                            int timeoutMs, int connectTimeoutMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(connectTimeoutMs))
        return {};
    socket.write(jsonPostRequest(path, body, token));
    return readJsonAnswer(socket, timeoutMs);
}

// Reads a running program's merged output until a line appears, the program ends or the deadline passes.
inline bool waitForOutput(QProcess &process, QByteArray &seen, const QByteArray &needle, int times = 1,
                          int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (seen.count(needle) < times) {
        if (process.state() == QProcess::NotRunning) {
            seen += process.readAll();
            return seen.count(needle) >= times;
        }
        if (deadline.hasExpired())
            return false;
        process.waitForReadyRead(100);
        seen += process.readAll();
    }
    return true;
}

// A Datecs printer on the emulator's port, as the setup wizard stores one.
inline QJsonObject datecsLanRecord(int index, const QString &name, quint16 port, const QString &mainDirectory)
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

// A fiscal receipt of one item paid in cash, as a billing program writes it.
inline QByteArray cashReceipt()
{
    const QJsonObject item{{"type", "P"}, {"productName", "Proba"}, {"price", 3}, {"quantity", 1}, {"vatId", "19"}};
    const QJsonObject pay{{"type", "MP"}, {"paymentType", "cash"}, {"paymentValue", 3}};
    return QJsonDocument(QJsonObject{{"type", "BF"}, {"commands", QJsonArray{item, pay}}}).toJson(QJsonDocument::Compact);
}

// waitForOutput that keeps everything read in `output`; true at once when the line was read before.
inline bool waitForLine(QProcess &process, QByteArray &output, const QByteArray &needle, int timeoutMs = 60000)
{
    QByteArray seen;
    const bool found = output.contains(needle) || waitForOutput(process, seen, needle, 1, timeoutMs);
    output += seen;
    return found;
}

// Asks the program to end, as a SIGTERM from the session does, and keeps what it writes until it has.
inline void closeCollecting(QProcess &process, QByteArray &output, int timeoutMs = 30000)
{
    process.terminate();
    QDeadlineTimer deadline(timeoutMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process.waitForFinished(100);
        output += process.readAll();
    }
    output += process.readAll();
}

// A positive number from the environment, or the fallback: the long forms of the proof runs are set this way.
inline int envNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

inline QString newInstanceId()
{
    return QStringLiteral("tallomer-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

#pragma once

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

#include <memory>

// One HTTP/1.1 exchange over a socket of the test's own, so that tests can hold many requests
// open at once, send heads that no ordinary client sends, and hang up in the middle.
class RawHttpClient
{
public:
    struct Answer
    {
        int status = 0;
        QByteArray head;
        QByteArray body;
        bool complete = false;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
        QString code() const { return json().value(QStringLiteral("code")).toString(); }
        QString firstError() const
        {
            return json().value(QStringLiteral("errors")).toArray().first().toString();
        }
        QByteArray header(const QByteArray &name) const
        {
            for (const QByteArray &line : head.split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                    return line.mid(colon + 1).trimmed();
            }
            return QByteArray();
        }
    };

    explicit RawHttpClient(quint16 port, const QHostAddress &source = QHostAddress()) : m_port(port)
    {
        m_socket = std::make_unique<QTcpSocket>();
        if (!source.isNull())
            m_socket->bind(source);
        QObject::connect(m_socket.get(), &QTcpSocket::readyRead, [this] { m_received += m_socket->readAll(); });
    }

    static QByteArray request(const QByteArray &path, const QByteArray &body,
                              const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &method = "POST")
    {
        QByteArray out = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (const auto &header : headers)
            out += header.first + ": " + header.second + "\r\n";
        out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        return out + body;
    }

    bool connectToServer()
    {
        m_socket->connectToHost(QHostAddress::LocalHost, m_port);
        return m_socket->waitForConnected(5000);
    }

    // Does not block: the server under test runs on this thread and must go on accepting.
    bool sendRaw(const QByteArray &bytes)
    {
        if (m_socket->state() == QAbstractSocket::UnconnectedState || m_socket->state() == QAbstractSocket::BoundState) {
            QObject::connect(m_socket.get(), &QTcpSocket::connected, [this] {
                m_socket->write(m_unsent);
                m_unsent.clear();
            });
            m_socket->connectToHost(QHostAddress::LocalHost, m_port);
        }
        // Straight to the kernel, as a client that writes its request right after connecting.
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            m_socket->write(bytes);
            m_socket->flush();
        } else {
            m_unsent += bytes;
        }
        return true;
    }

    bool post(const QByteArray &path, const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        return sendRaw(request(path, body, headers));
    }

    // The answer in what has arrived so far of received.
    static Answer parse(const QByteArray &received) { return parseAt(received, 0, nullptr); }

    // Every answer in what has arrived, in the order they came; the last may be incomplete.
    static QList<Answer> parseAll(const QByteArray &received)
    {
        QList<Answer> answers;
        qsizetype at = 0;
        while (at < received.size()) {
            qsizetype next = 0;
            const Answer a = parseAt(received, at, &next);
            if (a.head.isEmpty())
                break;
            answers << a;
            if (!a.complete)
                break;
            at = next;
        }
        return answers;
    }

    // The answer as far as it has arrived.
    Answer answer() const { return parse(m_received); }
    QList<Answer> answers() const { return parseAll(m_received); }
    int completeAnswers() const
    {
        int n = 0;
        for (const Answer &a : answers())
            n += a.complete;
        return n;
    }
    bool waitForAnswers(int count, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this, count] { return completeAnswers() >= count; }, timeoutMs);
    }
    QByteArray received() const { return m_received; }

    bool hasAnswer() const { return answer().complete; }
    bool waitForAnswer(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this] { return hasAnswer(); }, timeoutMs);
    }
    bool waitForClose(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this] { return m_socket->state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    Answer exchange(const QByteArray &path, const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        if (!post(path, body, headers) || !waitForAnswer())
            return Answer();
        return answer();
    }

    void abort() { m_socket->abort(); }
    // Ends the sending half only, as a client does that has said all it will say and waits to read.
    void shutdownWrite()
    {
        m_socket->flush();
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    }
    QTcpSocket *socket() { return m_socket.get(); }

private:
    static Answer parseAt(const QByteArray &received, qsizetype at, qsizetype *next)
    {
        Answer a;
        const qsizetype end = received.indexOf("\r\n\r\n", at);
        if (end < 0)
            return a;
        a.head = received.mid(at, end - at);
        const QList<QByteArray> statusLine = a.head.left(a.head.indexOf("\r\n")).split(' ');
        a.status = statusLine.size() > 1 ? statusLine.at(1).toInt() : 0;
        const qsizetype length = a.header("content-length").toLongLong();
        a.body = received.mid(end + 4, length);
        a.complete = a.body.size() == length;
        if (next)
            *next = end + 4 + length;
        return a;
    }

    quint16 m_port;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_unsent;
    QByteArray m_received;
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "httprequestframer.h"

class HttpTcpServer;
class QSocketNotifier;
class QTcpSocket;

// One client connection of the HTTP API, between the client's socket and the HTTP library. It reads
// the client's bytes itself and judges each request while it arrives (size, deadlines, what the
// library could not read); it hands the library one complete request at a time, over a socket pair
// of its own, and the next one only once the answer to the one before has gone out, so that answers
// leave in the order of the requests. It closes after an answer when the request asked for it, goes
// on answering a client that has only ended its sending half, and tells whether each answer reached
// the client's host. Owned by its listener until the listener stops.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    HttpConnection(qintptr descriptor, const QString &clientAddress, HttpTcpServer *server);
    ~HttpConnection() override;

    // The connection a socket of the library belongs to; null for any other socket.
    static HttpConnection *of(const QObject *librarySocket);

    const QString &clientAddress() const { return m_clientAddress; }
    quint16 clientPort() const { return m_clientPort; }
    // The client ended its sending half or left: it sends nothing more.
    bool clientEnded() const { return m_clientEnded; }
    // A complete request of it waits for its answer. One that holds none keeps nobody waiting.
    bool holdsRequest() const;
    qint64 freeSinceMs() const { return m_freeSinceMs; }
    // The number by which answerSettled names the answer to the request given on the library's socket.
    quint64 exchangeOf(const QObject *librarySocket) const;

    // Takes in what the kernel already holds for it, so that a request that has arrived counts.
    void readNow();
    // Passes on at once what the library has just written on its socket, so that an answer written
    // as the program ends still reaches the client.
    void forwardNow(QTcpSocket *librarySocket);
    // Makes room for a newer connection: the answer, if the client takes it at once, and the end.
    void evict(const QByteArray &answer);
    // The listener stops: no request is taken any more; the answer in hand still goes out, then it closes.
    void finish();

signals:
    void clientSideEnded();
    void answerSettled(quint64 exchange, bool delivered);

private:
    enum class Arrival { None, Idle, Head, Body };

    struct Exchange
    {
        quint64 number = 0;
        QPointer<QTcpSocket> library;
        QPointer<QTcpSocket> ours;
        HttpRequestFramer::ConnectionOption connection = HttpRequestFramer::ConnectionOption::KeepAlive;
        QByteArray pending; // of the answer, not yet forwarded
        qint64 bodyLeft = -1; // -1 while the answer's head is still coming
        bool closes = false; // the answer said the connection closes after it
    };

    struct Settlement
    {
        quint64 exchange = 0;
        qint64 end = 0; // offset in what was queued for the client just past the answer
        qint64 writtenAtMs = 0;
    };

    void onReadable();
    void takeBytes(const char *data, qint64 size);
    void endClientSide(bool reset);
    void refuse(HttpRequestFramer::Verdict verdict, HttpRequestFramer::Malformation malformation);
    void writeRefusal();

    void handOverNext();
    void onLibraryBytes();
    bool takeAnswerHead();
    void onLibraryClosed();
    void finishAnswer();
    bool closesAfterAnswer() const;

    void queue(const QByteArray &bytes);
    void flush();
    void checkSettlements(bool again);
    void settleAll(bool delivered);

    void updateArrival(quint64 started, quint64 bodies);
    void refreshIdle();
    void startArrival(Arrival arrival, int timeoutMs);
    void onArrivalDeadline();
    void onAnswerDeadline();

    void closeWhenDone();
    void closeNow(bool reset);

    int m_descriptor = -1;
    QPointer<HttpTcpServer> m_server;
    QString m_clientAddress;
    quint16 m_clientPort = 0;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    HttpRequestFramer m_framer;

    // What the client sent and the library has not been given yet, from stream offset m_inboundStart.
    QByteArray m_inbound;
    qint64 m_inboundStart = 0;
    bool m_discardInput = false;
    bool m_refusalPending = false;
    HttpRequestFramer::Verdict m_refusal = HttpRequestFramer::Verdict::Fine;
    HttpRequestFramer::Malformation m_malformation = HttpRequestFramer::Malformation::None;

    Exchange m_exchange;
    quint64 m_exchanges = 0;

    QByteArray m_outbound;
    qint64 m_queued = 0;
    qint64 m_written = 0;
    QList<Settlement> m_settlements;
    QTimer m_settleTimer;
    int m_settleDelayMs = 5;

    Arrival m_arrival = Arrival::None;
    QTimer m_arrivalTimer;
    QTimer m_answerTimer;
    QTimer m_closingTimer;
    qint64 m_freeSinceMs = 0;
    bool m_clientEnded = false;
    bool m_closing = false;
    bool m_shutDown = false;
};

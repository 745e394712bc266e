#pragma once

#include "partneremulatorengine.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class EmulatorLink;
class EmulatorThread;

// The LAN front: one HTTP/1.1 POST per connection on 127.0.0.1. The request must be exactly
// "POST <route> HTTP/1.1", then Host, Content-Type, Accept, Connection and Content-Length in that order
// with the driver's values, then the body; anything else is answered 400 and noted in requestErrors().
// A route that names no command gets 404. Replies carry Content-Length unless a fault says otherwise,
// and the connection is closed after the reply.
//
// Transport fault kinds (see PartnerEmulatorEngine for the device kinds):
//   "silence"         nothing is sent and the connection stays open
//   "status"          status args["code"] (default 500) with body args["body"] (default empty)
//   "chunked"         chunked body in pieces of args["sizes"] (list of ints, default one piece); header
//                     written as args["header"] (default "Transfer-Encoding: chunked"); args["final"]
//                     false leaves out the zero-size chunk
//   "closeDelimited"  no length header; the close ends the body
//   "truncate"        Content-Length of the full reply but only args["bytes"] (default half) body bytes, then close
//   "split"           the reply in two writes cut at args["at"] (default: inside the body), args["delayMs"] (default 50) apart, no close in between
//   "extraBytes"      args["bytes"] after the declared body
//   "noStatus"        the status line is "HTTP/1.1" alone
//   "closeBeforeHead" the connection is closed before any reply byte (args["partial"] bytes of head first)
//   "keepOpen"        the reply is sent but the connection stays open
class PartnerEmulatorHttp : public QObject
{
    Q_OBJECT
public:
    explicit PartnerEmulatorHttp(std::shared_ptr<PartnerEmulatorEngine> engine, QObject *parent = nullptr);

    static PartnerEmulatorHttp *createOnTcp(EmulatorThread &thread, std::shared_ptr<PartnerEmulatorEngine> engine,
                                            quint16 port = 0);

    bool startOnTcp(quint16 port = 0);
    void attach(EmulatorLink *link);

    quint16 port() const;
    // The host part the Host header must carry; "127.0.0.1" by default.
    void setExpectedHost(const QString &host);
    QStringList requestErrors() const;
    // The raw bytes of every complete request, in arrival order.
    QList<QByteArray> requests() const;
    PartnerEmulatorEngine &engine() const { return *m_engine; }

    static constexpr int MaxRequestBytes = 65536;
    static QHash<QString, quint8> routes();

private:
    void onReceived(const QByteArray &bytes);
    void onPeerConnected();
    void handleRequest(const QByteArray &head, const QByteArray &body, const QByteArray &raw);
    void sendReply(int status, const QByteArray &body, bool close = true);
    void refuse(int status, const QString &why);

    std::shared_ptr<PartnerEmulatorEngine> m_engine;
    QPointer<EmulatorLink> m_link;
    quint16 m_port = 0;
    QString m_expectedHost = QStringLiteral("127.0.0.1");
    QByteArray m_buffer;
    bool m_answered = false;
    mutable QMutex m_mutex;
    QStringList m_requestErrors;
    QList<QByteArray> m_requests;
};

/*
 * Carries a Partner command to the printer as one HTTP POST on a new TCP connection and turns the
 * reply into a driver status. writeLan only starts the connection; the rest runs from the socket's
 * signals, which gather bytes in m_lanBuffer and let finishLanResponse judge after each read
 * whether the reply is whole. m_lanSocket and m_lanFinished are the shared guard: once an exchange
 * is concluded, the handlers return at once. An exchange is concluded before its result is
 * reported.
 */
#include "partner.h"

#include "statustext.h"

#include "partnerhttpresponse.h"
#include "partnerprotocolcodec.h"

#include <QPointer>

namespace QOrvaneFiscalPrinter {

// Returns false only when the command has no route, with the error already in m_status. True means
// that the connection attempt has begun; later failures arrive through the handlers below.
bool Partner::writeLan(Command command, const QByteArray& payload)
{
    const QString route = m_routes.value(command);
    if (route.isEmpty()) {
        m_status.errors.append(
            StatusText::withDetails(
                QT_TRANSLATE_NOOP("FPCommunicationStatus", "Ruta HTTP Partner nu este definita pentru comanda %1."))
                .arg(int(command)));
        return false;
    }
    // The old socket goes first, so that none of its late signals can put bytes into the buffer
    // cleared for the new request.
    disposeLanSocket();
    m_lanBuffer.clear();
    m_lanFinished = false;

    auto* socket = new QTcpSocket(this);
    m_lanSocket = socket;
    const QString host = m_lanInfo.host;
    const int port = m_lanInfo.port;
    connect(socket, &QTcpSocket::connected, this, [this, socket, route, payload, host, port]() {
        // The captured pointer ties the lambda to its own request: if writeLan has since replaced
        // the socket, this one must not send.
        if (socket != m_lanSocket || m_lanFinished)
            return;
        // Content-Length counts the bytes of the payload, not characters. Connection: close asks
        // the printer to end the connection after its reply, which also marks the end of a body
        // sent without a length.
        QByteArray request = "POST " + route.toUtf8() + " HTTP/1.1\r\nHost: " + host.toUtf8() + ':'
            + QByteArray::number(port)
            + "\r\nContent-Type: application/json\r\nAccept: application/json\r\nConnection: close\r\n"
              "Content-Length: "
            + QByteArray::number(payload.size()) + "\r\n\r\n" + payload;
        if (socket->write(request) < 0) {
            handleLanError(socket->error());
            return;
        }
        socket->flush();
    });
    connect(socket, &QTcpSocket::readyRead, this, &Partner::handleLanReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &Partner::handleLanDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &Partner::handleLanError);
    // Started before connecting, so the one time limit covers connection, sending and reply
    // together.
    if (m_responseTimer)
        m_responseTimer->start(m_responseTimeout);
    socket->connectToHost(host, quint16(port), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    return true;
}

void Partner::disposeLanSocket()
{
    if (!m_lanSocket)
        return;
    QTcpSocket* socket = m_lanSocket;
    m_lanSocket = nullptr;
    // Disconnecting comes before abort, which can emit signals itself and would otherwise re-enter
    // the handlers. deleteLater is needed because this may run inside a slot called by the same
    // socket.
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void Partner::concludeLan()
{
    m_lanFinished = true;
    if (m_responseTimer)
        m_responseTimer->stop();
    disposeLanSocket();
}

void Partner::handleLanReadyRead()
{
    if (!m_lanSocket || m_lanFinished)
        return;
    m_lanBuffer.append(m_lanSocket->readAll());
    finishLanResponse(false);
}

void Partner::handleLanDisconnected()
{
    if (!m_lanSocket || m_lanFinished)
        return;
    // Bytes may still wait in the socket at the close, so they are read before the reply is judged
    // for the last time.
    m_lanBuffer.append(m_lanSocket->readAll());
    if (finishLanResponse(true))
        return;
    concludeLan();
    getCommErrorStatus(
        FPCommunicationError::ConnectionFailed,
        QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Conexiunea HTTP Partner s-a inchis inainte de primirea unui raspuns complet.")));
}

void Partner::handleLanError(QAbstractSocket::SocketError error)
{
    if (!m_lanSocket || m_lanFinished)
        return;
    m_lanBuffer.append(m_lanSocket->readAll());
    // The peer's close is also reported as a socket error, so a full reply may already be here. It
    // wins over the error.
    if (finishLanResponse(true))
        return;
    // Copied now, because concludeLan clears m_lanSocket.
    const QString detail = m_lanSocket ? m_lanSocket->errorString() : QString();
    concludeLan();
    getCommErrorStatus(
        error == QAbstractSocket::SocketTimeoutError ? FPCommunicationError::ResponseTimeout
                                                     : FPCommunicationError::ConnectionFailed,
        StatusText::withDetails(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare HTTP Partner: %1")).arg(detail));
}

bool Partner::finishLanResponse(bool closed)
{
    if (m_lanFinished)
        return true;
    if (m_lanBuffer.size() > MaxReplyBytes) {
        concludeLan();
        getCommErrorStatus(
            FPCommunicationError::MalformedResponse,
            StatusText::withDetails(
                QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raspunsul imprimantei Partner depaseste %1 octeti."))
                .arg(MaxReplyBytes));
        return true;
    }
    // Each call parses the whole buffer again from its start, so no parser state is kept between
    // reads.
    const PartnerHttpResponse::Result result = PartnerHttpResponse::parse(m_lanBuffer, closed);
    if (result.outcome == PartnerHttpResponse::NeedMore)
        return false;
    concludeLan();
    if (result.outcome == PartnerHttpResponse::Failed) {
        getCommErrorStatus(static_cast<FPCommunicationError>(result.code), result.errorText);
        return true;
    }
    // For a 2xx status the body alone goes to m_rxBuffer, where getErrorStatus takes over.
    if (result.status >= 200 && result.status <= 299) {
        m_rxBuffer = result.content;
        getErrorStatus();
        return true;
    }
    // The quoted body is filled in last, so a %1 within the device's text is not replaced by the
    // status number.
    const QString text =
        result.content.trimmed().isEmpty()
            ? StatusText::withDetails(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare HTTP Partner (status %1)"))
                  .arg(result.status)
            : StatusText::withDetails(
                  QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare HTTP Partner (status %1). Raspuns: %2"))
                  .arg(result.status)
                  .arg(PartnerProtocolCodec::quotedText(result.content, 300));
    getCommErrorStatus(FPCommunicationError::ConnectionFailed, text);
    return true;
}

} // namespace QOrvaneFiscalPrinter

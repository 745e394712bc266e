/*
 * Opens, watches and closes the serial, TCP or Bluetooth link of a Datecs driver.
 * getConnectionStatus() creates the transport on demand, the outcome is announced through
 * printerConnected(), and onPrinterConnected() then sends the waiting command or ends in the
 * communication error path. LAN and Bluetooth share one attempt counter, one connect timer and one
 * in-progress flag, while serial is opened in a single synchronous step. closeLink() drops all
 * transports and raises the connection generation, which cancels Bluetooth reconnects still
 * queued.
 */
#include "datecs.h"

#include "statustext.h"

#include "serialportsetup.h"

#include <QBluetoothAddress>
#include <QBluetoothServiceInfo>
#include <QBluetoothUuid>
#include <QDebug>
#include <QMetaEnum>
#include <QUuid>

namespace QOrvaneFiscalPrinter {

namespace {

// Serial Port Profile, the service a Datecs printer offers over Bluetooth.
const QUuid DatecsSerialPortUuid(QStringLiteral("00001101-0000-1000-8000-00805F9B34FB"));

// valueToKey() returns null for a value the enum does not name, which gives an empty string here.
// The enum must be registered with Qt's meta-object system.
template <typename E>
QString enumKey(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

} // namespace

// A connect timer that is already running keeps its old interval; the new limit applies from the
// next attempt.
void Datecs::setTiming(const Timing& timing)
{
    m_timing = timing;
    m_connectTimeoutMs = timing.connectAttemptMs;
}

// Keeps a transport object that already exists and reports an open link at once instead of
// connecting again.
void Datecs::getConnectionStatus()
{
    // Must come before any printerConnected(true), because onPrinterConnected() ignores a success
    // in any state other than CONNECTING.
    setEngineState(CONNECTING);
    qDebug() << "Datecs going into Connection Status";

    switch (m_connectionType) {
    case PrinterConnectionType::SERIAL:
        if (!m_serialPort) {
            auto* port = new QSerialPort(this);
            // Applied only when the port object is created, so changed line settings take effect
            // after closeLink() or a resource error has dropped the old object.
            applySerialSettings(*port, m_serialInfo);
            connect(port, &QSerialPort::errorOccurred, this, &Datecs::handleSerialError, Qt::UniqueConnection);
            connect(port, &QSerialPort::bytesWritten, this, &Datecs::handleBytesWritten, Qt::UniqueConnection);
            connect(port, &QSerialPort::readyRead, this, &Datecs::handleReadyRead, Qt::UniqueConnection);
            m_serialPort = port;
        }
        if (m_serialPort->isOpen())
            emit printerConnected(true);
        else
            openSerial();
        return;

    case PrinterConnectionType::LAN:
        if (!m_tcpSocket) {
            auto* socket = new QTcpSocket(this);
            socket->setSocketOption(QAbstractSocket::KeepAliveOption, true);
            connect(socket, &QAbstractSocket::errorOccurred, this, &Datecs::handleSocketError, Qt::QueuedConnection);
            const QPointer<QTcpSocket> guarded(socket);
            connect(
                socket, &QAbstractSocket::connected, this,
                [this, guarded] {
                    // Delivery is queued, so the driver may have dropped or replaced this socket
                    // in the meantime; a late signal from the old one must not count as success
                    // for the new one.
                    if (m_closing || !guarded || guarded != m_tcpSocket)
                        return;
                    m_connectInProgress = false;
                    if (m_connectTimer)
                        m_connectTimer->stop();
                    emit printerConnected(true);
                },
                Qt::QueuedConnection);
            connect(socket, &QIODevice::bytesWritten, this, &Datecs::handleBytesWritten, Qt::QueuedConnection);
            connect(socket, &QIODevice::readyRead, this, &Datecs::handleReadyRead, Qt::QueuedConnection);
            m_tcpSocket = socket;
        }
        if (m_tcpSocket->state() == QAbstractSocket::ConnectedState)
            emit printerConnected(true);
        else
            startConnectSocketAttempts();
        return;

    case PrinterConnectionType::BLUETOOTH:
        if (!m_bluetoothSocket) {
            auto* socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this);
            connect(socket, &QBluetoothSocket::errorOccurred, this, &Datecs::handleBluetoothSocketError,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
            connect(socket, &QIODevice::bytesWritten, this, &Datecs::handleBytesWritten,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
            connect(socket, &QIODevice::readyRead, this, &Datecs::handleReadyRead,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
            m_bluetoothSocket = socket;
        }
        if (m_bluetoothSocket->state() == QBluetoothSocket::SocketState::ConnectedState)
            emit printerConnected(true);
        else
            startConnectBluetoothAttempts();
        return;

    default:
        // A driver built without runtime has no relay, so the failure is delivered directly, one
        // event-loop turn later, and the run still ends.
        if (!m_responseTimer) {
            QTimer::singleShot(0, this, [this] { onPrinterConnected(false); });
            return;
        }
        emit printerConnected(false);
        return;
    }
}

// Makes one attempt with no retry or timer, since open() returns its result directly.
void Datecs::openSerial()
{
    if (!m_serialPort)
        return;
    qDebug() << "Attempting to open serial";
    if (m_serialPort->open(QIODevice::ReadWrite)) {
        qDebug() << "SERIAL WAS OPPENED";
        // Refused on a pseudo-terminal; the port works without them.
        m_serialPort->setDataTerminalReady(m_serialInfo.dataTerminalReady);
        // Setting the first line can raise errorOccurred synchronously, and handleSerialError()
        // clears m_serialPort on a resource error, so the pointer is checked again.
        if (m_serialPort)
            m_serialPort->setRequestToSend(m_serialInfo.requestToSend);
        emit printerConnected(true);
        return;
    }
    qDebug() << "SERIAL ISSUE";
    m_lastConnectionError = StatusText::withDetails(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                                      "Eroare la deschiderea portului serial %1: %2"))
                                .arg(m_serialPort->portName(), m_serialPort->errorString());
    emit printerConnected(false);
}

// Only a resource error, such as an unplugged adapter, ends the link here. A failed open is
// reported by openSerial().
void Datecs::handleSerialError(QSerialPort::SerialPortError error)
{
    qDebug() << "Serial error" << enumKey(error);
    if (error != QSerialPort::ResourceError)
        return;
    if (QObject* from = sender(); from && from != m_serialPort.data())
        return;
    QSerialPort* port = m_serialPort.data();
    if (!port)
        return;
    // Cleared first so that the next getConnectionStatus() builds a new port. The old object is
    // deleted later because this handler can be running inside one of its own signals.
    m_serialPort.clear();
    port->disconnect(this);
    port->close();
    port->deleteLater();
    emit printerConnected(false);
}

void Datecs::startConnectSocketAttempts()
{
    m_connectAttempt = 0;
    m_connectInProgress = false;
    openSocket();
}

// Starts one attempt per call and lets the connect timer trigger the next. With a limit of 3 and
// 2000 ms per attempt, the fourth call finds the counter at 3 and reports failure after about 6
// seconds.
void Datecs::openSocket()
{
    if (m_closing || !m_tcpSocket)
        return;
    if (m_connectAttempt >= m_maxConnectAttempts) {
        m_connectInProgress = false;
        emit printerConnected(false);
        return;
    }
    m_connectAttempt += 1;
    // Set before abort() and connectToHost(), so that errors from this attempt are left to the
    // timer by handleSocketError().
    m_connectInProgress = true;
    qDebug() << "Datecs LAN connection attempt" << m_connectAttempt;
    m_tcpSocket->abort();
    // Restricted to IPv4: a host name that resolves only to IPv6 addresses cannot be reached.
    m_tcpSocket->connectToHost(m_lanInfo.host, static_cast<quint16>(m_lanInfo.port), QIODevice::ReadWrite,
                               QAbstractSocket::IPv4Protocol);
    if (m_connectTimer)
        m_connectTimer->start(m_connectTimeoutMs);
}

void Datecs::abortLANConnectionAttempt()
{
    if (m_tcpSocket)
        m_tcpSocket->abort();
}

// Ends an attempt that ran out of time; handleSocketError() also calls it to go on after a dropped
// link.
void Datecs::handleConnectionTimeout()
{
    if (m_closing)
        return;
    if (m_connectionType == PrinterConnectionType::LAN) {
        // The link may have come up while its queued connected signal is still waiting. Both then
        // report success, and onPrinterConnected() drops the second report once a reply is awaited
        // or the state has moved on.
        if (m_tcpSocket && m_tcpSocket->state() == QAbstractSocket::ConnectedState) {
            m_connectInProgress = false;
            emit printerConnected(true);
            return;
        }
        if (m_tcpSocket)
            m_tcpSocket->abort();
        openSocket();
        return;
    }
    if (m_connectionType == PrinterConnectionType::BLUETOOTH) {
        if (!m_bluetoothSocket)
            return;
        if (m_bluetoothSocket->state() == QBluetoothSocket::SocketState::ConnectedState) {
            m_connectInProgress = false;
            emit printerConnected(true);
            return;
        }
        // Set before abort(), whose change to the unconnected state would otherwise make
        // bluetoothStateChanged() schedule a second reconnect.
        m_reconnectPending = true;
        m_bluetoothSocket->abort();
        m_connectInProgress = false;
        // closeLink() raises the generation, so a reconnect queued before a close does nothing,
        // even if a new socket exists by then.
        const quint64 generation = m_connectionGeneration;
        QTimer::singleShot(0, this, [this, generation] {
            if (m_closing || generation != m_connectionGeneration || !m_bluetoothSocket)
                return;
            m_reconnectPending = false;
            connectBluetooth();
        });
    }
}

void Datecs::handleSocketError(QAbstractSocket::SocketError error)
{
    qDebug() << "Datecs LAN error" << enumKey(error);
    if (m_closing || !m_tcpSocket)
        return;
    if (QObject* from = sender(); from && from != m_tcpSocket.data())
        return;
    // On a link that is up, only a close by the remote side counts as a loss; other errors are
    // ignored here.
    if (m_tcpSocket->state() == QAbstractSocket::ConnectedState) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            return;
        m_tcpSocket->disconnectFromHost();
        m_tcpSocket->close();
        emit printerConnected(false);
        return;
    }
    // A refused attempt is not retried at once: the connect timer still runs its full time and
    // then starts the next one.
    if (m_connectInProgress)
        return;
    // Between runs the link is opened again by the next operation.
    if (!runInProgress())
        return;
    // A connection that was up and dropped: the next attempt of the cycle starts at once.
    if (m_connectTimer)
        m_connectTimer->stop();
    // Set before the queued call so that further errors arriving in between stop at the check
    // above. The attempt counter is not reset, so the retry uses up what is left of the limit.
    m_connectInProgress = true;
    QTimer::singleShot(0, this, [this] { handleConnectionTimeout(); });
}

void Datecs::onPrinterConnected(bool connected)
{
    qDebug() << "PRINTER CONNECTED SIGNAL EMMITED";
    if (!connected) {
        qDebug() << "Datecs in onPrinterConnected() -> printer not connected";
        // Between runs a lost link has nobody to answer and no command to keep: it is only let go.
        if (!runInProgress()) {
            qInfo() << "Datecs link lost while idle" << "printer=" << m_printerName;
            m_lastConnectionError.clear();
            return;
        }
        // A frame in flight died with its transport; its timer must not fire into the next run.
        if (m_responseTimer)
            m_responseTimer->stop();
        m_awaitingReply = false;
        resetResponseParser();
        m_commError = FPCommunicationError::ConnectionFailed;
        getCommErrorStatus();
        return;
    }
    // Without this check, a second success report for the same link would send the command twice.
    if (m_engineState != CONNECTING || m_awaitingReply) {
        qInfo() << "Datecs ignored duplicate connected callback" << "printer=" << m_printerName
                << "requestId=" << m_requestId;
        return;
    }
    bool sent = false;
    // A held frame goes out again as it was built, with its attempt count restarted; otherwise a
    // frame is made from the current command and payload.
    if (m_resendHeldFrame && !m_currentFrame.isEmpty()) {
        m_resendHeldFrame = false;
        m_frameAttempt = 0;
        sent = transmitCurrentFrame();
    } else {
        sent = writeCommand(m_currentCommand, m_currentPayload);
    }
    if (sent)
        return;
    // A payload error concerns the command and not the link, so it ends the command with its own
    // text instead of a communication error.
    if (!m_payloadError.isEmpty()) {
        finishCurrentCommandWithError(m_payloadError);
        return;
    }
    qDebug() << "Datecs in onPrinterConnected() -> Could not write command, getting comm error status";
    getCommErrorStatus();
}

void Datecs::CloseConnection()
{
    // Cut off inside a fiscal receipt, the printer may have done more of it than was answered.
    const bool receiptCut = m_fiscalReceiptOpened;
    closeLink();
    discardRunState();
    if (receiptCut)
        m_receiptUncertain = true;
}

// Leaves the driver reusable: it ends in IDLE without transport objects, and the next
// getConnectionStatus() creates new ones. Paper recovery is cancelled even when a close is already
// under way.
void Datecs::closeLink()
{
    if (m_paperRecoveryTimer)
        m_paperRecoveryTimer->stop();
    if (m_paperRecoveryWaiting)
        emit paperRecoveryChanged(false, m_requestId);
    m_paperRecoveryWaiting = false;
    m_paperRecoveryCommands.clear();

    if (m_closing)
        return;
    // Stops a nested close, and makes the connection handlers return early if they are reached
    // during the teardown.
    m_closing = true;
    setEngineState(CLOSED);
    m_connectionGeneration += 1;
    m_connectInProgress = false;
    m_reconnectPending = false;

    if (m_responseTimer)
        m_responseTimer->stop();
    if (m_connectTimer)
        m_connectTimer->stop();

    // Each transport is detached from its member and from the driver's slots before it is closed,
    // so that closing it is not taken for a lost link.
    if (QSerialPort* port = m_serialPort.data()) {
        m_serialPort.clear();
        port->disconnect(this);
        if (port->isOpen()) {
            // Unread and unsent bytes are discarded, so the rest of an old reply cannot be taken
            // for the answer to a later command.
            port->readAll();
            port->clear(QSerialPort::AllDirections);
            port->close();
        }
        port->deleteLater();
    }
    if (QTcpSocket* socket = m_tcpSocket.data()) {
        m_tcpSocket.clear();
        socket->disconnect(this);
        socket->abort();
        socket->close();
        socket->deleteLater();
    }
    if (QBluetoothSocket* socket = m_bluetoothSocket.data()) {
        m_bluetoothSocket.clear();
        socket->disconnect(this);
        if (socket->isOpen()) {
            socket->disconnectFromService();
            socket->close();
        }
        socket->deleteLater();
    }

    resetResponseParser();
    m_awaitingReply = false;
    m_frameBytesWritten = 0;
    m_closing = false;
    setEngineState(IDLE);
}

void Datecs::startConnectBluetoothAttempts()
{
    m_connectInProgress = false;
    m_reconnectPending = false;
    m_connectAttempt = 0;
    m_lastConnectionError.clear();
    if (m_bluetoothSocket) {
        // This runs for every connection cycle on the same socket; the unique connection keeps one
        // state change from being handled several times.
        connect(m_bluetoothSocket.data(), &QBluetoothSocket::stateChanged, this, &Datecs::bluetoothStateChanged,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    connectBluetooth();
}

void Datecs::connectBluetooth()
{
    if (m_closing || !m_bluetoothSocket)
        return;
    if (m_connectAttempt < m_maxConnectAttempts) {
        m_connectAttempt += 1;
        m_connectInProgress = true;
        m_reconnectPending = false;
        qInfo() << "Datecs Bluetooth connection attempt" << m_connectAttempt << "address=" << m_bluetoothInfo.address;
        if (m_connectTimer)
            m_connectTimer->start(m_connectTimeoutMs);
        // True means only that the request was issued. False means an unusable address or no
        // socket, which another attempt would not change, so failure is reported without using up
        // the remaining attempts.
        if (openBluetoothSocket())
            return;
        m_connectInProgress = false;
        if (m_connectTimer)
            m_connectTimer->stop();
        emit printerConnected(false);
        return;
    }
    m_connectInProgress = false;
    m_reconnectPending = false;
    // The general text is used only when no attempt left a more precise reason.
    if (m_lastConnectionError.isEmpty())
        m_lastConnectionError =
            StatusText::withDetails(
                QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                  "Conexiunea Bluetooth nu a putut fi stabilită după %1 încercări."))
                .arg(m_maxConnectAttempts);
    emit printerConnected(false);
}

bool Datecs::openBluetoothSocket()
{
    const QBluetoothAddress address(m_bluetoothInfo.address.trimmed());
    if (address.isNull()) {
        m_lastConnectionError = QString::fromUtf8(
            QT_TRANSLATE_NOOP("FPCommunicationStatus", "Adresa Bluetooth Datecs este goală sau invalidă."));
        return false;
    }
    QUuid uuid = QUuid::fromString(m_bluetoothInfo.uuid.trimmed());
    // An empty or malformed UUID falls back to the serial port service, and the value is written
    // back so that later attempts find it.
    if (uuid.isNull()) {
        uuid = DatecsSerialPortUuid;
        m_bluetoothInfo.uuid = uuid.toString(QUuid::WithoutBraces);
    }
    if (!m_bluetoothSocket)
        return false;
    if (m_bluetoothSocket->state() != QBluetoothSocket::SocketState::UnconnectedState)
        m_bluetoothSocket->abort();
    // A channel other than 0 is used directly; with 0 the service is looked up by its UUID.
    if (m_bluetoothInfo.port != 0) {
        qInfo() << "Datecs Bluetooth connecting directly to RFCOMM channel" << m_bluetoothInfo.port;
        m_bluetoothSocket->connectToService(address, m_bluetoothInfo.port, QIODevice::ReadWrite);
    } else {
        m_bluetoothSocket->connectToService(address, QBluetoothUuid(uuid), QIODevice::ReadWrite);
    }
    return true;
}

// One failure can arrive both as an error and as a change to the unconnected state;
// m_reconnectPending merges them into one new attempt. The reason is stored first, so it is kept
// even when a reconnect is already queued. Unlike on LAN, the retry does not wait for the timer.
void Datecs::scheduleBluetoothReconnect(QString reason)
{
    if (!reason.isEmpty())
        m_lastConnectionError = reason;
    if (m_closing || !m_bluetoothSocket || m_reconnectPending)
        return;
    if (m_connectTimer)
        m_connectTimer->stop();
    m_connectInProgress = false;
    m_reconnectPending = true;
    const quint64 generation = m_connectionGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (m_closing || generation != m_connectionGeneration || !m_bluetoothSocket)
            return;
        // The link may have come up before this queued call runs; aborting it then would destroy a
        // working connection.
        if (m_bluetoothSocket->state() == QBluetoothSocket::SocketState::ConnectedState) {
            m_connectInProgress = false;
            m_reconnectPending = false;
            emit printerConnected(true);
            return;
        }
        m_bluetoothSocket->abort();
        m_reconnectPending = false;
        connectBluetooth();
    });
}

void Datecs::bluetoothStateChanged(QBluetoothSocket::SocketState state)
{
    if (QObject* from = sender(); from && from != m_bluetoothSocket.data())
        return;
    qDebug() << "STATE CHANGED" << enumKey(state);
    if (state == QBluetoothSocket::SocketState::ConnectedState) {
        m_connectInProgress = false;
        m_reconnectPending = false;
        m_lastConnectionError.clear();
        if (m_connectTimer)
            m_connectTimer->stop();
        emit printerConnected(true);
        return;
    }
    // The counter is not reset on success, so a link that drops later is retried with the
    // remaining attempts: after success on the first of 3, two are left.
    if (state == QBluetoothSocket::SocketState::UnconnectedState && !m_closing && m_connectAttempt > 0)
        scheduleBluetoothReconnect();
}

void Datecs::handleBluetoothSocketError(QBluetoothSocket::SocketError error)
{
    const QString errorString = m_bluetoothSocket ? m_bluetoothSocket->errorString() : QString();
    qWarning() << "Datecs Bluetooth error" << enumKey(error) << errorString;
    if (m_closing || !m_bluetoothSocket)
        return;
    if (QObject* from = sender(); from && from != m_bluetoothSocket.data())
        return;
    const QString text = errorString.trimmed();
    // Prefers the socket's own error text and falls back to the numeric code when that text is
    // blank.
    const QString message =
        text.isEmpty() ? StatusText::withDetails(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                                   "Conexiunea Bluetooth Datecs a eșuat (cod %1)."))
                             .arg(static_cast<int>(error))
                       : StatusText::withDetails(
                             QT_TRANSLATE_NOOP("FPCommunicationStatus", "Conexiunea Bluetooth Datecs a eșuat: %1"))
                             .arg(text);
    scheduleBluetoothReconnect(message);
}

} // namespace QOrvaneFiscalPrinter

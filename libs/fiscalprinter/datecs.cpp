/*
 * Sets up a Datecs driver for its kind of link and turns a command with its payload into a
 * numbered request frame. A constructor stores the link settings and calls initializeRuntime,
 * which creates the timers, the sequence file object and the relay of connection results. For each
 * command writeCommand prepares the payload, reserves a sequence number, builds the frame, resets
 * the per-frame state and hands over to transmitCurrentFrame. Text too long for one frame returns
 * to the head of m_commands as further entries.
 */
#include "datecs.h"

#include "statustext.h"

#include "datecsdeviceerrors.h"
#include "datecspayload.h"
#include "datecsprotocolcodec.h"
#include "datecssequencestore.h"
#include "paymethods.h"
#include "vats.h"

#include <QDebug>

namespace QOrvaneFiscalPrinter {

namespace {

// The result and the socket error travel through queued connections under these names.
void registerQueuedTypes()
{
    // Registering a type again only returns its existing id, so each constructor can call this.
    qRegisterMetaType<FPCommunicationStatus>("FPCommunicationStatus");
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
}

} // namespace

// Spelled without the hyphen used in MaxNonFiscalTextList: DP150 here is DP-150 there, so a name
// from this list finds nothing in that map.
const QStringList Datecs::Models{
    QString(),           QStringLiteral("DP05"),  QStringLiteral("DP150"), QStringLiteral("WP50"),
    QStringLiteral("DP25"), QStringLiteral("WP500"), QStringLiteral("FP650"), QStringLiteral("FP700"),
    QStringLiteral("FP800"),
};

// Keyed by the model text the diagnostic reply reports.
const QMap<QString, int> Datecs::MaxNonFiscalTextList{
    {QStringLiteral("DP-05"), 42},  {QStringLiteral("DP-150"), 42},   {QStringLiteral("DP-150MX"), 42},
    {QStringLiteral("DP-25"), 42},  {QStringLiteral("DP-25MX"), 42},  {QStringLiteral("FP-650"), 42},
    {QStringLiteral("FP-700"), 48}, {QStringLiteral("FP-700MX"), 48}, {QStringLiteral("FP-800"), 48},
    {QStringLiteral("SK1-21"), 42}, {QStringLiteral("WP-50"), 42},    {QStringLiteral("WP-50MX"), 42},
    {QStringLiteral("WP-500"), 42},
};

Datecs::Datecs(QString printerName, QOrvaneConnectionInfo::SerialConnectionInfo info, int maxNonFiscalTextLength,
               QObject* parent)
    : QObject(parent), m_deviceErrors(DatecsDeviceErrors::table())
{
    registerQueuedTypes();
    m_connectionType = PrinterConnectionType::SERIAL;
    m_serialInfo = info;
    m_printerName = printerName;
    m_maxNonFiscalTextLength = maxNonFiscalTextLength;
    // Comes after m_printerName is set, because the path of the sequence file is derived from it.
    initializeRuntime();
}

Datecs::Datecs(QString printerName, QOrvaneConnectionInfo::BluetoothConnectionInfo info, int maxNonFiscalTextLength,
               QObject* parent)
    : QObject(parent), m_deviceErrors(DatecsDeviceErrors::table())
{
    registerQueuedTypes();
    m_connectionType = PrinterConnectionType::BLUETOOTH;
    m_bluetoothInfo = info;
    m_printerName = printerName;
    m_maxNonFiscalTextLength = maxNonFiscalTextLength;
    initializeRuntime();
}

Datecs::Datecs(QString printerName, QOrvaneConnectionInfo::LanConnectionInfo info, int maxNonFiscalTextLength,
               QObject* parent)
    : QObject(parent), m_deviceErrors(DatecsDeviceErrors::table())
{
    registerQueuedTypes();
    m_connectionType = PrinterConnectionType::LAN;
    m_lanInfo = info;
    m_printerName = printerName;
    m_maxNonFiscalTextLength = maxNonFiscalTextLength;
    initializeRuntime();
}

Datecs::Datecs(QString printerName, QOrvaneConnectionInfo::UsbConnectionInfo info, int maxNonFiscalTextLength,
               QObject* parent)
    : QObject(parent), m_deviceErrors(DatecsDeviceErrors::table())
{
    registerQueuedTypes();
    Q_UNUSED(printerName);
    Q_UNUSED(info);
    Q_UNUSED(maxNonFiscalTextLength);
    m_connectionType = PrinterConnectionType::USB;
    // initializeRuntime is not called here, so the timers and m_sequenceFile stay null, and
    // getNextSequence answers -1.
    qWarning() << "Datecs does not support USB Connection";
}

Datecs::~Datecs()
{
    qDebug() << "++++++++++++++++++++++++ DATECS DECONSTRUCTOR";
    // Runs while the timers still exist, since QObject deletes its children only after this
    // destructor body.
    CloseConnection();
}

bool Datecs::printStarted() const
{
    return m_printStarted;
}

void Datecs::setPrintStarted(bool printStarted)
{
    if (m_printStarted == printStarted)
        return;
    m_printStarted = printStarted;
    emit printStartedChanged();
}

void Datecs::initializeRuntime()
{
    // The timers and the file object are children of the driver, so they follow it when it is
    // moved to another thread and are deleted with it.
    m_paperRecoveryTimer = new QTimer(this);
    m_paperRecoveryTimer->setSingleShot(true);
    connect(m_paperRecoveryTimer, &QTimer::timeout, this, [this] {
        // A timeout that comes due after the wait has ended, or while the driver is closing, does
        // nothing.
        if (!m_paperRecoveryWaiting || m_closing)
            return;
        // Each poll is a new READ_STATUS command without payload. The old frame, its attempt count
        // and its resend flag are cleared so that nothing of the earlier command carries over into
        // the poll; the queue in m_commands is left as it is.
        m_currentCommand = READ_STATUS;
        m_currentPayload.clear();
        m_currentFrame.clear();
        m_frameAttempt = 0;
        m_resendHeldFrame = false;
        getConnectionStatus();
    });

    // Creating the QFile opens nothing; it holds the path that getNextSequence passes on.
    m_sequenceFile = new QFile(sequenceFilePath(), this);

    m_responseTimer = new QTimer(this);
    m_responseTimer->setSingleShot(true);
    connect(m_responseTimer, &QTimer::timeout, this, &Datecs::handleTimeout, Qt::UniqueConnection);

    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, &Datecs::handleConnectionTimeout, Qt::UniqueConnection);

    // The outcome of a connection reaches the run one event-loop turn later, and never once a
    // CloseConnection has ended that connection.
    connect(
        this, &Datecs::printerConnected, this,
        [this](bool ok) {
            // Read while the signal is being emitted, which the direct connection ensures. If the
            // generation has moved on by the time the zero timer fires, the result belongs to an
            // earlier connection and is dropped.
            const quint64 generation = m_connectionGeneration;
            QTimer::singleShot(0, this, [this, ok, generation] {
                if (!m_closing && m_connectionGeneration == generation)
                    onPrinterConnected(ok);
            });
        },
        Qt::DirectConnection);
}

// On a refusal only m_payloadError changes: the queue, m_currentPayload and encoded stay as they
// were.
bool Datecs::preparePayload(Command command, QString payload, QByteArray& encoded)
{
    const DatecsPayload::Prepared prepared = DatecsPayload::prepare(command, payload, m_separator);
    if (!prepared.ok) {
        m_payloadError = prepared.error;
        return false;
    }
    // The further segments go out next, in text order, ahead of everything already queued.
    for (qsizetype k = prepared.followUps.size() - 1; k >= 0; --k)
        m_commands.prepend(CommandEntry{{command, prepared.followUps.at(k)}});
    // May differ from the text passed in, because after a split it holds only the part sent now.
    m_currentPayload = prepared.payload;
    encoded = prepared.encoded;
    return true;
}

QString Datecs::sequenceFilePath() const
{
    return DatecsSequenceStore::filePathFor(m_printerName);
}

int Datecs::getNextSequence()
{
    // No file object means no place to keep the number; writeCommand takes any negative result as
    // a failed reservation.
    if (!m_sequenceFile)
        return -1;
    // The number comes from the store, keyed by the file's path, and not from a counter kept only
    // in memory.
    return DatecsSequenceStore::reserveNext(m_sequenceFile->fileName(), m_sequence);
}

// Sends the given command without touching m_currentCommand, which is the caller's to set. When
// false comes back with m_payloadError filled, the command was refused before a frame was built;
// the text is cleared at the start so that an old refusal cannot be mistaken for a new one.
bool Datecs::writeCommand(Command command, QString payload)
{
    m_payloadError.clear();
    m_malformedReason.clear();

    // A refused payload reserves no sequence number.
    QByteArray encoded;
    if (!preparePayload(command, payload, encoded))
        return false;
    // Reserved last among the steps that can refuse, and before the frame is built, because the
    // number is part of the frame.
    const int sequence = getNextSequence();
    if (sequence < 0) {
        m_payloadError = QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Numarul de secventa Datecs nu a putut fi rezervat in siguranta."));
        return false;
    }

    // The command and the sequence number each take one byte; the largest command code, 0xFF,
    // still fits.
    m_currentFrame = DatecsProtocolCodec::buildRequestFrame(static_cast<unsigned char>(command & 0xFF), encoded,
                                                            static_cast<unsigned char>(sequence));
    // The counters and flags describe the frame just built, so they must be reset before
    // transmission starts. An early return above leaves them, and the previous frame, unchanged.
    m_frameAttempt = 0;
    m_frameBytesWritten = 0;
    m_resendHeldFrame = false;
    m_frameFailed = false;
    m_commError = FPCommunicationError::NoError;
    return transmitCurrentFrame();
}

void Datecs::setEngineState(EngineState state)
{
    m_engineState = state;
}

void Datecs::resetResponseParser()
{
    // Drops a partly received frame together with the status bytes and the count of confirmed sent
    // bytes. The frame to send and its attempt count are not touched, so a retry can still use
    // them.
    m_rxInFrame = false;
    m_rxFrame.clear();
    m_statusBytes.clear();
    m_frameBytesConfirmed = 0;
}

} // namespace QOrvaneFiscalPrinter

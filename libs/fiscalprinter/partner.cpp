/*
 * Drives a Partner printer by turning a request into a list of commands and working through them
 * from the event loop. A request first runs startClean, then queues JSON payloads with
 * enqueueCommand, then calls print(), which schedules printNext through a timer. A rejected
 * argument takes the same last step through refuse, with the error in m_status and no command
 * queued. The four constructors differ only in the connection they record. CloseConnection raises
 * m_runGeneration, which makes timers already scheduled do nothing.
 */
#include "partner.h"

#include "statustext.h"

#include "partnerdeviceerrors.h"
#include "partnerprotocolcodec.h"

#include <QJsonObject>

namespace QOrvaneFiscalPrinter {

using namespace QOrvaneConnectionInfo;

const QStringList Partner::Models{QString(), QStringLiteral("200"), QStringLiteral("600")};
// Keys repeat the model names above, so a new model should get an entry in both.
const QMap<QString, int> Partner::MaxNonFiscalTextList{{QStringLiteral("200"), 32}, {QStringLiteral("600"), 32}};

Partner::Partner(QString printerName, SerialConnectionInfo info, int maxNonFiscalTextLength, QObject* parent)
    : QObject(parent)
{
    m_serialInfo = info;
    initialize(printerName, maxNonFiscalTextLength, 1);
}

Partner::Partner(QString printerName, BluetoothConnectionInfo info, int maxNonFiscalTextLength, QObject* parent)
    : QObject(parent)
{
    m_bluetoothInfo = info;
    initialize(printerName, maxNonFiscalTextLength, 3);
}

Partner::Partner(QString printerName, LanConnectionInfo info, int maxNonFiscalTextLength, QObject* parent)
    : QObject(parent)
{
    m_lanInfo = info;
    initialize(printerName, maxNonFiscalTextLength, 2);
}

Partner::Partner(QString printerName, UsbConnectionInfo info, int maxNonFiscalTextLength, QObject* parent)
    : QObject(parent)
{
    m_usbInfo = info;
    initialize(printerName, maxNonFiscalTextLength, 4);
}

Partner::~Partner()
{
    CloseConnection();
}

// Shared by the constructors and meant to run once: a second call would connect onPrinterConnected
// again and run it twice per signal. The connectionType values are 1 serial, 2 LAN, 3 Bluetooth
// and 4 USB, as the constructors pass them.
void Partner::initialize(QString printerName, int maxNonFiscalTextLength, int connectionType)
{
    m_deviceErrors = PartnerDeviceErrors::table();
    m_routes = {
        {Command::CASH_IN_OUT, QStringLiteral("/cgi/proc/rapo")},
        {Command::SUBTOTAL, QStringLiteral("/cgi/proc/subtotal")},
        {Command::CUSTOMER, QStringLiteral("/cgi/proc/customer")},
        {Command::DISCOUNT, QStringLiteral("/cgi/proc/discount")},
        {Command::FREE_LINE, QStringLiteral("/cgi/proc/freeline")},
        {Command::PAYMENT, QStringLiteral("/cgi/proc/payment")},
        {Command::PRINT_REPORT, QStringLiteral("/cgi/proc/printreport")},
        {Command::SELL, QStringLiteral("/cgi/proc/sell")},
        {Command::STATUS, QStringLiteral("/cgi/status")},
        {Command::ALL_VOID, QStringLiteral("/cgi/proc/allvoid")},
    };
    m_maxNonFiscalTextLength = maxNonFiscalTextLength;
    m_maxItemNameLength = 22;
    m_connectionType = connectionType;
    m_printerName = printerName;
    m_status = FPCommunicationStatus();
    // getNextSequence adds before it returns, so starting at 255 makes the first sequence number
    // 0.
    m_sequence = 255;
    m_current = PendingCommand();
    m_responseTimeout = m_timing.responseTimeoutMs;
    m_retryCount = 0;
    m_resultUncertain = false;
    m_requestId = -1;
    m_printStarted = false;
    m_hidApi = partnerSystemHidApi();
    // A direct connection runs the slot inside the emit, so it has finished before the emitting
    // code goes on.
    connect(this, &Partner::printerConnected, this, &Partner::onPrinterConnected, Qt::DirectConnection);
}

bool Partner::printStarted() const
{
    return m_printStarted;
}

void Partner::setPrintStarted(bool printStarted)
{
    if (m_printStarted == printStarted)
        return;
    m_printStarted = printStarted;
    emit printStartedChanged();
}

// Also refreshes m_responseTimeout, which initialize copied from the earlier timing and which
// would otherwise stay at the old value.
void Partner::setTiming(const Timing& timing)
{
    m_timing = timing;
    m_responseTimeout = timing.responseTimeoutMs;
}

// The HID connection is closed first, while the interface in use until now is still held. A null
// api brings back the system one.
void Partner::setHidApi(std::shared_ptr<PartnerHidApi> api)
{
    closeHid();
    m_hidApi = api ? std::move(api) : partnerSystemHidApi();
}

// Must come first in a request: it empties the queue and wipes m_status, so anything queued or
// refused before it would be lost.
void Partner::startClean()
{
    m_status.reset();
    m_validationWarnings.clear();
    m_pending.clear();
    m_kept.clear();
    m_retryCount = 0;
    resetReceiptTracking();
}

void Partner::resetReceiptTracking()
{
    m_fiscalReceiptOpened = false;
    m_receiptOpeningSent = false;
    m_receiptUncertain = false;
    m_commandLeftOut = false;
}

// Call after startClean and before any enqueueCommand, so that the run print() schedules has the
// error and no command. The caller must return afterwards.
void Partner::refuse(const QString& text)
{
    m_status.hasErrors = true;
    m_status.error = FPCommunicationError::Validation;
    m_status.errors.append(text);
    print();
}

void Partner::GetPrinterStatus()
{
    startClean();
    enqueueCommand(Command::STATUS, QJsonObject(), RecoveryPolicy::RetryAutomatically, QString());
    print();
}

void Partner::PrintFiscalReport(Enums::FiscalReportType type)
{
    startClean();
    QJsonObject object;
    switch (type) {
    case Enums::X:
        object.insert(QStringLiteral("x mode"), QStringLiteral("Daily"));
        break;
    case Enums::Z:
        object.insert(QStringLiteral("z mode"), QStringLiteral("Daily"));
        break;
    // D and G are sent as x mode reports too; only Z uses the z mode key.
    case Enums::D:
        object.insert(QStringLiteral("x mode"), QStringLiteral("Depart"));
        break;
    case Enums::G:
        object.insert(QStringLiteral("x mode"), QStringLiteral("Group"));
        break;
    default:
        refuse(QString::fromUtf8(
            QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raportul solicitat nu este suportat de Partner 200/600.")));
        return;
    }
    // A Z report closes the day by itself; the status read is left out on purpose.
    if (type != Enums::Z)
        enqueueCommand(Command::STATUS, QJsonObject(), RecoveryPolicy::RetryAutomatically, QString());
    enqueueCommand(Command::PRINT_REPORT, object, RecoveryPolicy::KeepDefault, QString());
    print();
}

void Partner::PrintFiscalReportInterval(Enums::FiscalReportIntervalType type, QDate from, QDate to)
{
    Q_UNUSED(type)
    Q_UNUSED(from)
    Q_UNUSED(to)
    startClean();
    refuse(QString::fromUtf8(QT_TRANSLATE_NOOP(
        "FPCommunicationStatus",
        "Raportul fiscal periodic pe interval de date nu este definit de protocolul Partner 200/600 FP "
        "V1.0.0.2.")));
}

void Partner::Monetar(dec::decimal<10, dec::half_up_round_policy> value, QString text)
{
    Q_UNUSED(text)
    startClean();
    const qint64 raw = value.raw();
    if (raw == 0) {
        refuse(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Valoarea adaugarii sau retragerii trebuie sa fie diferita de zero.")));
        return;
    }
    // raw() counts in units of 1/scale, so the limit of 5000 is scaled the same way; exactly 5000
    // or -5000 still passes.
    constexpr qint64 limit = qint64(5000) * decltype(value)::scale;
    if (raw > limit || raw < -limit) {
        refuse(QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                   "Valoarea absoluta trebuie sa fie mai mica sau egala cu 5000.")));
        return;
    }
    enqueueCommand(Command::STATUS, QJsonObject(), RecoveryPolicy::RetryAutomatically, QString());

    const qint64 magnitude = raw < 0 ? -raw : raw;
    constexpr qint64 perHundredth = decltype(value)::scale / 100;
    // Adding half a hundredth before the integer division rounds halves away from zero, since the
    // sign was removed: 12.345 is 1234.5 hundredths and becomes 1235, whole 12 and fraction 35.
    const qint64 hundredths = (magnitude + perHundredth / 2) / perHundredth;
    const qint64 whole = hundredths / 100;
    const qint64 fraction = hundredths % 100;
    // Whole amounts are sent without decimals, others with two digits: 700 hundredths give 7, 1205
    // give 12.05. The zero padding matters, as a bare 5 would read as five tenths.
    const QString amount = fraction == 0
        ? QString::number(whole)
        : QStringLiteral("%1.%2").arg(whole).arg(fraction, 2, 10, QLatin1Char('0'));
    QJsonObject object;
    // The sign picks the key and the amount carries none: 12.5 is sent as RA 12.50, -12.5 as PO
    // 12.50.
    object.insert(raw > 0 ? QStringLiteral("RA") : QStringLiteral("PO"), amount);
    enqueueCommand(Command::CASH_IN_OUT, object, RecoveryPolicy::KeepDefault, QString());
    print();
}

void Partner::CancelFiscalBill()
{
    startClean();
    enqueueCommand(Command::ALL_VOID, QJsonObject(), RecoveryPolicy::KeepDefault, QString());
    print();
}

void Partner::ForceClose()
{
    startClean();
    QJsonObject object;
    object.insert(QStringLiteral("mode"), 3);
    enqueueCommand(Command::PAYMENT, object, RecoveryPolicy::KeepPayment, QStringLiteral("0"));
    print();
}

void Partner::ForcePay()
{
    ForceClose();
}

void Partner::CloseConnection()
{
    // Nothing scheduled by the run that is being cut off may send afterwards, nor be reported with the next.
    ++m_runGeneration;
    // Cut off inside a fiscal receipt, the printer may have done more of it than was answered.
    const bool receiptCut = m_fiscalReceiptOpened;
    m_pending.clear();
    m_validationWarnings.clear();
    resetReceiptTracking();
    // Set after resetReceiptTracking, which clears it; the next startClean clears it again.
    m_receiptUncertain = receiptCut;
    if (m_responseTimer)
        m_responseTimer->stop();
    if (m_serialPort && m_serialPort->isOpen())
        m_serialPort->close();
    disposeLanSocket();
    closeHid();
}

// Commands keep their order of insertion. The object is turned into compact JSON here, so later
// changes to it do not reach the queue; nothing is scheduled until print().
void Partner::enqueueCommand(Command command, const QJsonObject& object, RecoveryPolicy policy, const QString& label)
{
    PendingCommand entry;
    entry.command = command;
    entry.payload = PartnerProtocolCodec::compactJson(object);
    entry.policy = policy;
    entry.label = label;
    m_pending.append(entry);
}

void Partner::print()
{
    schedulePump(0);
}

// The generation is captured when the timer is set and compared when it fires: if CloseConnection
// ran in between, 4 has become 5 and printNext is skipped. Even a delay of 0 goes through the
// event loop, so printNext does not run before schedulePump returns.
void Partner::schedulePump(int delayMs)
{
    const quint64 generation = m_runGeneration;
    QTimer::singleShot(delayMs, this, [this, generation]() {
        if (generation == m_runGeneration)
            printNext();
    });
}

quint8 Partner::getNextSequence()
{
    // The cast wraps the counter, so the numbers run 254, 255, 0.
    m_sequence = static_cast<quint8>(m_sequence + 1);
    return m_sequence;
}

QByteArray Partner::getCheckSum(QByteArray bytes)
{
    return PartnerProtocolCodec::checksum(bytes);
}

} // namespace QOrvaneFiscalPrinter

#include "tremol.h"

#include "paymethods.h"
#include "vats.h"

namespace QOrvaneFiscalPrinter {

const QStringList Tremol::Models{QString(), QStringLiteral("S25"), QStringLiteral("M20")};
const QMap<QString, int> Tremol::MaxNonFiscalTextList{{QStringLiteral("S25"), 35}, {QStringLiteral("M20"), 35}};

Tremol::Tremol(QString printerName, QOrvaneConnectionInfo::SerialConnectionInfo info, int maxNonFiscalTextLength,
               QObject* parent)
    : QObject(parent), m_serialInfo(info)
{
    initialize(printerName, 1, maxNonFiscalTextLength);
}

Tremol::Tremol(QString printerName, QOrvaneConnectionInfo::BluetoothConnectionInfo info, int maxNonFiscalTextLength,
               QObject* parent)
    : QObject(parent), m_bluetoothInfo(info)
{
    initialize(printerName, 3, maxNonFiscalTextLength);
}

Tremol::Tremol(QString printerName, QOrvaneConnectionInfo::LanConnectionInfo info, int maxNonFiscalTextLength,
               QObject* parent)
    : QObject(parent), m_lanInfo(info)
{
    initialize(printerName, 2, maxNonFiscalTextLength);
}

Tremol::Tremol(QString printerName, QOrvaneConnectionInfo::UsbConnectionInfo, int maxNonFiscalTextLength,
               QObject* parent)
    : QObject(parent)
{
    initialize(printerName, 4, maxNonFiscalTextLength);
}

Tremol::~Tremol() = default;

void Tremol::initialize(QString printerName, int kind, int maxNonFiscalTextLength)
{
    m_printerName = printerName;
    m_connectionKind = kind;
    m_maxNonFiscalTextLength = maxNonFiscalTextLength;
}

bool Tremol::printStarted() const { return m_printStarted; }
void Tremol::setPrintStarted(bool printStarted)
{
    if (m_printStarted == printStarted)
        return;
    m_printStarted = printStarted;
    emit printStartedChanged();
}
void Tremol::setTiming(const Timing& timing)
{
    m_timing = timing;
    m_responseTimeout = timing.responseTimeoutMs;
}
const Tremol::Timing& Tremol::timing() const { return m_timing; }

void Tremol::GetPrinterStatus() { print(); }
void Tremol::PrintFiscalReport(Enums::FiscalReportType) { print(); }
void Tremol::PrintFiscalReportInterval(Enums::FiscalReportIntervalType, QDate, QDate) { print(); }
void Tremol::Monetar(dec::decimal<10, dec::half_up_round_policy>, QString, int, int) { print(); }
void Tremol::CancelFiscalBill() { print(); }
void Tremol::CloseNonFiscalBill() { print(); }
void Tremol::ForceClose() { print(); }
void Tremol::ForcePay() { print(); }
void Tremol::GetTVARates() { print(); }
void Tremol::GetPayMethods() { print(); }
void Tremol::Continue() { print(); }
Vats* Tremol::MakeVatsFromInfo(QList<QString>) { return new Vats(); }
PayMethods* Tremol::MakePayMethodsFromInfo(QList<QString>) { return new PayMethods(); }
bool Tremol::prepareBarcodeCapability(bool) { return true; }
void Tremol::updateBarcodeCapability(const QString&) {}
void Tremol::setBarcodeUnsupportedError() {}
void Tremol::print()
{
    m_commands.clear();
    emit printCompleted(m_status, m_printerName, m_requestId);
    m_requestId = -1;
}
int Tremol::getNextSequence() { return m_sequence; }
bool Tremol::writeCommand(Command, QString) { return false; }
void Tremol::getErrorStatus() {}
void Tremol::getCommErrorStatus() {}
void Tremol::getConnectionStatus() {}
void Tremol::openSocket() {}
void Tremol::startConnectSocketAttempts() {}
void Tremol::resetLanSocket() {}
void Tremol::abortLANConnectionAttempt() {}
void Tremol::scheduleLanIdleDisconnect() {}
void Tremol::CloseConnection() {}
void Tremol::handleSocketError(QAbstractSocket::SocketError) {}
void Tremol::handleBluetoothSocketError(QBluetoothSocket::SocketError) {}
void Tremol::handleSerialError(QSerialPort::SerialPortError) {}
void Tremol::handleTimeout() {}
void Tremol::handleBytesWritten(qint64) {}
void Tremol::handleReadyRead() {}
void Tremol::onPrinterConnected(bool) {}
void Tremol::openSerial() {}
void Tremol::startResponseTimer() {}
void Tremol::failRun(int) {}
void Tremol::queue(Command command, const QString& data) { m_commands.append(CommandEntry{{command, data}}); }
QIODevice* Tremol::transport() const { return nullptr; }

} // namespace QOrvaneFiscalPrinter

/*
 * Drives a Tremol printer through a queue of commands with one on the wire at a time. An operation
 * clears the state with beginRun, queues a ping and its commands and calls print, which brings the
 * link up and has the first command written. Received bytes go through handleReadyRead, answerFit
 * and takeAnswer to getErrorStatus, which decodes the reply and calls print again until the queue
 * is empty and finishRun reports the result. A refusal or link failure stops the run and keeps the
 * remaining commands in m_savedCommands, from which Continue resumes.
 */
#include "tremol.h"

#include "statustext.h"

#include "paymethods.h"
#include "receiptoutcome.h"
#include "serialportsetup.h"
#include "tremoldump.h"
#include "tremolerrors.h"
#include "tremolprotocol.h"
#include "tremolstatusmessage.h"
#include "vats.h"

#include <QDebug>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QUuid>

namespace QOrvaneFiscalPrinter {

namespace {

// A reply is at most 131 bytes; more than this without a complete reply is a device gone wrong.
constexpr int kMaxReplyBuffer = 1024;
// How many frames back an answer's sequence number may be to count as a late answer of an earlier frame.
constexpr int kLateAnswerWindow = 16;

// The mask keeps the result at two digits, also for a negative or wider value: 9 gives "09".
QString hexByte(int value)
{
    return QString::number(value & 0xFF, 16).rightJustified(2, QLatin1Char('0'));
}

// Hundredths rounded half-up away from zero, computed unsigned so that no raw value can overflow.
QString amountText(qint64 raw)
{
    const quint64 magnitude = raw < 0 ? 0 - static_cast<quint64>(raw) : static_cast<quint64>(raw);
    // Raw values have 10 decimals, so one hundredth is 100000000. 1.005 is raw 10050000000: 100
    // hundredths with 50000000 left over, which rounds up to 101 and gives "1.01".
    const quint64 hundredths = magnitude / 100000000ULL + ((magnitude % 100000000ULL) >= 50000000ULL ? 1 : 0);
    QString text = QString::number(hundredths / 100);
    // A whole amount gets no decimals, which saves room in a field of limited length: 5 gives "5"
    // and 5.5 gives "5.50".
    if (hundredths % 100)
        text += QLatin1Char('.') + QString::number(hundredths % 100).rightJustified(2, QLatin1Char('0'));
    return raw < 0 ? QLatin1Char('-') + text : text;
}

// Rounds like amountText but keeps both decimals on a whole value, for VAT names: 19 gives
// "19.00".
QString twoDecimals(qint64 raw)
{
    const quint64 magnitude = raw < 0 ? 0 - static_cast<quint64>(raw) : static_cast<quint64>(raw);
    const quint64 hundredths = magnitude / 100000000ULL + ((magnitude % 100000000ULL) >= 50000000ULL ? 1 : 0);
    const QString text = QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    return raw < 0 ? QLatin1Char('-') + text : text;
}

} // namespace

const QStringList Tremol::Models{QString(), QStringLiteral("S25"), QStringLiteral("M20")};
const QMap<QString, int> Tremol::MaxNonFiscalTextList{{QStringLiteral("S25"), 35}, {QStringLiteral("M20"), 35}};

Tremol::Tremol(QString printerName, QOrvaneConnectionInfo::SerialConnectionInfo info, int maxNonFiscalTextLength,
               QObject* parent)
    : QObject(parent), m_serialInfo(info)
{
    // The kind decides which transport is used: 1 serial, 2 LAN, 3 Bluetooth, 4 USB. transport and
    // getConnectionStatus switch on the same numbers.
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
    // Kind 4 has no transport: getConnectionStatus answers it with printerConnected(false), so a
    // run fails as soon as it needs the link.
    initialize(printerName, 4, maxNonFiscalTextLength);
    qWarning() << "Tremol direct USB connection is not supported; use the virtual serial port.";
}

Tremol::~Tremol()
{
    CloseConnection();
}

void Tremol::initialize(QString printerName, int kind, int maxNonFiscalTextLength)
{
    m_printerName = printerName;
    m_connectionKind = kind;
    m_maxNonFiscalTextLength = maxNonFiscalTextLength;
    m_responseTimeout = m_timing.responseTimeoutMs;
    // With a direct connection onPrinterConnected has already run when an emit of printerConnected
    // returns: the command is written or the run has failed by then. Code after such an emit must
    // not rely on the state before it.
    connect(this, &Tremol::printerConnected, this, &Tremol::onPrinterConnected, Qt::DirectConnection);
}

bool Tremol::printStarted() const
{
    return m_printStarted;
}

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
    // The retry in startConnectSocketAttempts restarts this timer without giving an interval, so
    // an existing timer has to be told the new one.
    if (m_connectTimer)
        m_connectTimer->setInterval(m_responseTimeout);
}

const Tremol::Timing& Tremol::timing() const
{
    return m_timing;
}

void Tremol::queue(Command command, const QString& data)
{
    // Each entry is a map holding a single command with its data; print reads it back through
    // constBegin.
    m_commands.append(CommandEntry{{command, data}});
}

// Refused before anything is sent: the device stays untouched.
void Tremol::refuse(const QString& error)
{
    m_status.hasErrors = true;
    m_status.errors.append(error);
    m_status.error = FPCommunicationError::Validation;
    // With the queue empty print goes straight to finishRun, so the refusal is reported through
    // printCompleted inside this call, without a printBegin.
    m_commands.clear();
    print();
}

// ---- operations

void Tremol::beginRun()
{
    // m_savedCommands is not cleared here but in print, once a command is really taken. An
    // operation that is refused therefore leaves the commands of an interrupted run in place.
    m_status.reset();
    m_commands.clear();
    m_validationWarnings.clear();
    resetReceiptTracking();
}

void Tremol::resetReceiptTracking()
{
    m_fiscalReceiptOpened = false;
    m_receiptOpeningSent = false;
    m_receiptUncertain = false;
    m_commandLeftOut = false;
    m_statusCheckDue = false;
    m_checkingStatus = false;
}

bool Tremol::receiptOpeningSent() const
{
    return m_receiptOpeningSent;
}

void Tremol::GetPrinterStatus()
{
    beginRun();
    // The first ping of a run is queued by the operation itself; goOnAfterReply puts in the pings
    // between later commands.
    queue(PING);
    queue(READ_STATUS);
    print();
}

void Tremol::PrintFiscalReport(Enums::FiscalReportType type)
{
    beginRun();
    queue(PING);
    if (type == Enums::X || type == Enums::Z) {
        // The enumerator's own name is the data sent: "X" or "Z". Renaming it in Enums would
        // change the command.
        queue(DAILY_REPORT, QString::fromLatin1(QMetaEnum::fromType<Enums::FiscalReportType>().valueToKey(type)));
    } else if (type == Enums::G) {
        queue(GROUP_REPORT, QStringLiteral("Z"));
    } else {
        // refuse empties the queue, so the ping queued above is not sent either.
        refuse(QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raportul nu este suportat")));
        return;
    }
    print();
}

void Tremol::PrintFiscalReportInterval(Enums::FiscalReportIntervalType, QDate, QDate)
{
    beginRun();
    refuse(QString::fromUtf8(QT_TRANSLATE_NOOP(
        "FPCommunicationStatus",
        "Protocolul Tremol vending nu defineste tiparirea raportului fiscal pe interval. Operatia nu a fost "
        "trimisa imprimantei.")));
}

void Tremol::Monetar(dec::decimal<10, dec::half_up_round_policy> value, QString text, int operatorCode,
                     int operatorPassword)
{
    beginRun();
    bool refused = false;
    // The two operator checks do not stop at the first fault, so that one answer names both; that
    // is why they fill the status themselves instead of calling refuse.
    if (operatorCode < 1 || operatorCode > 20) {
        m_status.hasErrors = true;
        m_status.errors.append(QString::fromUtf8(
            QT_TRANSLATE_NOOP("FPCommunicationStatus", "Codul operatorului trebuie sa fie in intervalul 1 - 20.")));
        refused = true;
    }
    if (operatorPassword < 0 || operatorPassword > 9999) {
        m_status.hasErrors = true;
        m_status.errors.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Parola operatorului trebuie sa fie in intervalul 0000 - 9999.")));
        refused = true;
    }
    if (refused) {
        m_status.error = FPCommunicationError::Validation;
        m_commands.clear();
        print();
        return;
    }
    if (value.raw() == 0) {
        refuse(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Valoarea adaugarii sau retragerii trebuie sa fie diferita de zero!")));
        return;
    }
    const QString amount = amountText(value.raw());
    // The sign and the point count too: "-999999.99" has exactly 10 characters and passes,
    // "-1234567.89" has 11 and is refused.
    if (amount.size() > 10) {
        refuse(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus",
            "Valoarea adaugarii sau retragerii depaseste cele 10 caractere acceptate de imprimanta Tremol.")));
        return;
    }
    // Operator 1 with password 0 and the amount 50 gives "1;0   ;0;50": the password is filled
    // with blanks on the right to 4 characters. A text follows after an @ sign.
    QString data = QStringLiteral("%1;%2;0;%3")
                       .arg(operatorCode)
                       .arg(QString::number(operatorPassword).leftJustified(4, QLatin1Char(' ')))
                       .arg(amount);
    const QString line = TremolProtocol::freeText(text).trimmed();
    // The text is cut to two characters less than the line width. The lower bound of 0 matters
    // because QString::left returns the whole string for a negative length.
    if (!line.isEmpty())
        data += QLatin1Char('@') + line.left(qMax(m_maxNonFiscalTextLength - 2, 0));
    queue(PING);
    queue(CASH_IN_OUT, data);
    print();
}

void Tremol::CancelFiscalBill()
{
    beginRun();
    queue(PING);
    queue(CANCEL_FISCAL_RECEIPT);
    print();
}

void Tremol::CloseNonFiscalBill()
{
    beginRun();
    queue(PING);
    queue(CLOSE_NONFISCAL_RECEIPT);
    print();
}

void Tremol::ForceClose()
{
    beginRun();
    queue(PING);
    queue(CLOSE_FISCAL_RECEIPT);
    print();
}

void Tremol::ForcePay()
{
    beginRun();
    queue(PING);
    // All arguments are replaced in one pass, with %2 as the separator between the four fields:
    // with a semicolon the data would read 0;0;";1.
    queue(PAYMENT, QStringLiteral("%1%2%3%2%4%2%5")
                       .arg(QStringLiteral("0"), m_separator, QStringLiteral("0"), QStringLiteral("\""), QStringLiteral("1")));
    print();
}

void Tremol::GetTVARates()
{
    beginRun();
    queue(PING);
    queue(READ_VAT_RATES);
    print();
}

void Tremol::GetPayMethods()
{
    beginRun();
    queue(PING);
    queue(READ_PAYMENT_NAMES);
    print();
}

void Tremol::Continue()
{
    // beginRun is not used here: it would reset the receipt tracking, which must still tell
    // whether a receipt was opened and whether a command was left out earlier.
    m_status.reset();
    m_validationWarnings.clear();
    QList<CommandEntry> kept = m_savedCommands;
    // A receipt that lacks a command left out before is read again below instead.
    if (kept.isEmpty() && !m_commandLeftOut) {
        m_commands.clear();
        m_statusCheckDue = false;
        m_checkingStatus = false;
        ReceiptOutcome::refuseContinue(m_status, QStringLiteral("Tremol"));
        print();
        return;
    }
    // Only the first kept command can be in doubt, since it was the one on the wire. With a sale,
    // a payment and a close kept, the sale is dropped and the payment and the close are sent.
    if (m_savedOutcomeUnknown && !kept.isEmpty()) {
        // Its answer was lost, not necessarily its work: sent again, a sale or a payment would count twice.
        qWarning() << "Tremol Continue leaves out the command whose outcome is unknown" << "printer=" << m_printerName
                   << "command=" << hexByte(kept.first().constBegin().key());
        kept.removeFirst();
        m_commandLeftOut = true;
        m_validationWarnings.append(ReceiptOutcome::leftOutWarning());
    }
    // The doubt is settled for this attempt; if the resumed run fails too, getCommErrorStatus
    // decides anew for the command that failed then.
    m_savedOutcomeUnknown = false;
    // Without that command the receipt may be short or still open: the device says which at the end.
    m_statusCheckDue = m_commandLeftOut;
    m_checkingStatus = false;
    // The device takes a command only after a ping answered ready.
    if (!kept.isEmpty() && !kept.first().contains(PING))
        kept.prepend(CommandEntry{{PING, QString()}});
    // The list may be empty here when the command left out was the last one. print then goes
    // directly to the status check that was made due above.
    m_commands = kept;
    print();
}

// Turns the fields collected by readVatRatesReply into at most five VAT groups, lettered from A.
// The list is returned without a parent, so the caller has to take care of its deletion; the rates
// are its children.
Vats* Tremol::MakeVatsFromInfo(QList<QString> fields)
{
    qDebug() << "Tremol VAT info received" << "fields=" << fields.size();
    auto* vats = new Vats();
    int first = 0;
    // readVatRatesReply puts a "TVA" marker in front of the rates; a list without it is read from
    // its first field.
    if (!fields.isEmpty() && fields.first().compare(QLatin1String("TVA"), Qt::CaseInsensitive) == 0)
        first = 1;
    int group = 1;
    for (int i = first; i < fields.size() && group <= 5; ++i, ++group) {
        const QString text = fields.at(i).trimmed().remove(QLatin1Char('%'));
        dec::decimal<10, dec::half_up_round_policy> rate;
        bool complete = false;
        // An unreadable rate is skipped but still uses up its group, because the loop header
        // advances both counters: "19.00", "x", "5.00" gives groups A and C, not A and B.
        if (!dec::fromQString(text, rate, &complete) || !complete)
            continue;
        vats->addVat(new Vat(tr("TVA %1%").arg(twoDecimals(rate.raw())), QString(QChar(64 + group)),
                             QString::number(group), false, vats));
    }
    return vats;
}

// Builds nine methods numbered 0 to 8 whatever the reply holds; the position of a name in the
// reply is the method's number. The caller receives the list without a parent.
PayMethods* Tremol::MakePayMethodsFromInfo(QList<QString> fields)
{
    qDebug() << "Tremol payment methods info received" << "fields=" << fields.size();
    const QString defaults[9] = {tr("Numerar"),          tr("Card"),         tr("Avans in numerar"),
                                 tr("Tichete valorice"), tr("Tichete masa"), tr("Voucher"),
                                 tr("Credit"),           tr("OP"),           tr("Plata online")};
    auto* methods = new PayMethods();
    for (int i = 0; i < 9; ++i) {
        // A short reply or a blank name falls back to the default for that number, so that no
        // method is shown without a name.
        QString name = i < fields.size() ? fields.at(i).trimmed() : QString();
        if (name.isEmpty())
            name = defaults[i];
        methods->addPayMethod(new PayMethod(name, i, QString::number(i), false, i == 0, methods));
    }
    return methods;
}

// ---- barcode capability

bool Tremol::prepareBarcodeCapability(bool billHasBarcode)
{
    // A capability of 2 means known not to print barcodes, 1 means able. With any other value the
    // bill is let through, and readModelReply makes the check when a model reply arrives.
    if (!billHasBarcode || m_barcodeCapability != 2)
        return true;
    setBarcodeUnsupportedError();
    return false;
}

void Tremol::updateBarcodeCapability(const QString& replyText)
{
    // Accepts FP followed by a digit, with an optional dash, underscore or blank between them,
    // unless a letter or digit stands before it: "FP-7" and "X FP 7" match, "XFP7" does not.
    static const QRegularExpression fiscalPrinterModel(QStringLiteral("(^|[^A-Z0-9])FP(?:[-_\\s]?\\d)"),
                                                       QRegularExpression::CaseInsensitiveOption);
    m_modelName = replyText.section(m_separator, 0, 0).trimmed();
    // A name that does not match, an empty one included, counts as unable to print barcodes.
    m_barcodeCapability = fiscalPrinterModel.match(m_modelName).hasMatch() ? 1 : 2;
    if (tremolFrameDumpEnabled())
        qDebug().noquote() << "[TREMOL_CAPABILITIES] model=" << m_modelName << "barcode="
                           << (m_barcodeCapability == 1 ? "true" : "false");
}

void Tremol::setBarcodeUnsupportedError()
{
    // The error list is replaced, not extended, so this refusal stands alone.
    m_status.hasErrors = true;
    m_status.error = FPCommunicationError::Validation;
    if (!m_modelName.isEmpty())
        m_status.errors = QStringList{
            StatusText::withDetails(
                QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                  "Modelul Tremol %1 nu suporta tiparirea codurilor de bare prin comanda CB. "
                                  "Codul de bare nu a fost trimis imprimantei."))
                .arg(m_modelName)};
    else
        m_status.errors = QStringList{QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Nu s-a putut identifica modelul Tremol. Tiparirea codurilor de bare a fost "
                                     "oprita pentru a evita raportarea falsa a operatiei ca reusita."))};
}

// ---- link engine

void Tremol::print()
{
    // An empty queue means the run is over. The status check may still add two commands, but not
    // after an error, which already ends the run by itself.
    if (m_commands.isEmpty()) {
        if (m_statusCheckDue && !m_status.hasErrors) {
            startStatusCheck();
            return;
        }
        finishRun();
        return;
    }
    // From here a new command goes out, so what an earlier run left for Continue is given up.
    m_savedCommands.clear();
    m_savedOutcomeUnknown = false;
    // Done for the first command of a run only. The new serial number makes delayed calls armed by
    // an earlier run recognise that they are out of date.
    if (!m_printStarted) {
        m_busyPingCount = 0;
        m_timeoutPingCount = 0;
        ++m_runSerial;
        setPrintStarted(true);
        emit printBegin();
    }
    const CommandEntry entry = m_commands.takeFirst();
    // The command and its data are kept in members because the link may come up later:
    // onPrinterConnected writes them then, and a failure puts them back at the head of the saved
    // list.
    m_currentCommand = entry.isEmpty() ? PING : entry.constBegin().key();
    m_currentData = entry.isEmpty() ? QString() : entry.constBegin().value();
    getConnectionStatus();
}

void Tremol::finishRun()
{
    // Must come before the test of hasErrors below: endStatusCheck turns the result into an error,
    // which is what lets the warning about an uncertain receipt be added.
    if (m_checkingStatus)
        endStatusCheck();
    m_statusCheckDue = false;
    if (m_status.hasErrors && m_receiptUncertain && !m_validationWarnings.contains(ReceiptOutcome::uncertainWarning()))
        m_validationWarnings.append(ReceiptOutcome::uncertainWarning());
    if (!m_validationWarnings.isEmpty()) {
        // m_status is reset at every reply, so the run's own warnings wait in m_validationWarnings
        // and are put into the result here.
        m_status.hasWarnings = true;
        m_status.warnings = m_validationWarnings;
        m_validationWarnings.clear();
    }
    // Lowered before the result is sent, so that a receiver that starts another run from the
    // signal finds the driver idle.
    setPrintStarted(false);
    if (m_connectionKind == 2)
        scheduleLanIdleDisconnect();
    // A receiver may start the next run or destroy the driver from printCompleted: nothing of the
    // driver is touched once the result has left.
    const FPCommunicationStatus result = m_status;
    const QString printerName = m_printerName;
    const int requestId = m_requestId;
    // The request number belongs to one run; cleared here, it cannot be reported again with the
    // next result.
    m_requestId = -1;
    emit printCompleted(result, printerName, requestId);
}

// A resumed receipt that lacks a command ends with the device's own word on whether a receipt is open.
void Tremol::startStatusCheck()
{
    // Cleared before print is called, otherwise the check would start again each time its own
    // queue ran empty.
    m_statusCheckDue = false;
    m_checkingStatus = true;
    // The replies to the ping and the status command reset m_status, which would lose the receipt
    // numbers; endStatusCheck puts them back.
    m_checkedNumbers = {m_status.docNumber, m_status.zNumber, m_status.receiptNumber};
    queue(PING);
    queue(READ_STATUS);
    print();
}

// Never a plain success: the receipt lacks what was left out, or is still open.
void Tremol::endStatusCheck()
{
    m_checkingStatus = false;
    // A check that failed has saved its own ping and status command; those are not part of the
    // receipt. m_commandLeftOut stays set, so another Continue finds nothing kept and simply
    // repeats the check.
    m_savedCommands.clear();
    m_savedOutcomeUnknown = false;
    if (m_status.docNumber.isEmpty()) {
        m_status.docNumber = m_checkedNumbers.at(0);
        m_status.zNumber = m_checkedNumbers.at(1);
        m_status.receiptNumber = m_checkedNumbers.at(2);
    }
    m_checkedNumbers.clear();
    // An error met during the check keeps its own code; Validation is used where the check itself
    // went through.
    if (!m_status.hasErrors)
        m_status.error = FPCommunicationError::Validation;
    m_status.hasErrors = true;
    // The message is put in front of errors from the check. It depends on what is known: a receipt
    // still open on the device, a receipt whose opening was sent, or a single command outside a
    // receipt.
    if (m_status.receiptState == 2)
        m_status.errors.prepend(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Bonul fiscal a ramas deschis pe imprimanta dupa continuare, fara comanda al "
                                     "carei rezultat nu se cunoaste. Verificati bonul pe imprimanta inainte de "
                                     "orice alta comanda.")));
    else if (m_receiptOpeningSent)
        m_status.errors.prepend(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Continuarea a lasat deoparte o comanda al carei rezultat nu se cunoaste, "
                                     "deci bonul poate fi incomplet. Verificati bonul pe imprimanta inainte de a "
                                     "trimite alte comenzi.")));
    else
        m_status.errors.prepend(ReceiptOutcome::leftOutError());
}

int Tremol::getNextSequence()
{
    // Sequence numbers run from 32 to 159 and then start over at 32, a cycle of 128 that
    // isEarlierSequence relies on.
    m_sequence = m_sequence >= 159 ? 32 : m_sequence + 1;
    return m_sequence;
}

QIODevice* Tremol::transport() const
{
    switch (m_connectionKind) {
    case 1: return m_serialPort.data();
    case 2: return m_tcpSocket.data();
    case 3: return m_bluetoothSocket.data();
    default: return nullptr;
    }
}

void Tremol::startResponseTimer()
{
    // A ping has its own timeout, separate from the one for other commands. Starting a running
    // timer begins the wait anew.
    if (m_responseTimer)
        m_responseTimer->start(m_currentCommand == PING ? m_timing.pingTimeoutMs : m_responseTimeout);
}

// Encodes and writes one command, then starts the wait for its answer. False means that no wait
// was started and m_replyCode says why; the caller must then call getCommErrorStatus itself.
bool Tremol::writeCommand(Command command, QString data)
{
    // Stays at Nothing until the last byte was accepted. getCommErrorStatus therefore does not
    // treat a command that failed in here as possibly carried out.
    m_awaiting = Awaiting::Nothing;
    m_refusedByNak = false;
    QByteArray bytes;
    if (command == PING) {
        // A ping is one bare byte without a sequence number, so its answers cannot be matched by
        // number as those of frames are.
        bytes = QByteArray(1, '\x09');
    } else if (command == RAW_LINE) {
        // The password line ends with the ping byte, so the device answers it with a single state
        // byte as it does a ping.
        bytes = TremolProtocol::encodeText(m_lanInfo.password) + QByteArray("\x0A\x09");
    } else {
        bytes = TremolProtocol::encodeCommand(uchar(getNextSequence()), uchar(command), data);
        if (bytes.isEmpty()) {
            m_replyCode = 24;
            qWarning().noquote() << tr("Comanda Tremol nu poate fi codificata; datele sunt prea lungi sau comanda "
                                       "este invalida.");
            return false;
        }
    }

    m_lastReplyWasAck = false;
    m_lastReplyWasStatus = false;
    m_lastFrame = bytes;
    m_bytesWritten = 0;
    // Leftovers of an earlier answer are dropped, so that they cannot be parsed together with the
    // answer to this command.
    m_rxBuffer.clear();
    m_replyBytes.clear();
    m_replyText = QString();
    m_replyCode = 0;

    if (tremolFrameDumpEnabled()) {
        // The password itself stays out of the log; its length is shown without the two closing
        // bytes.
        if (command == RAW_LINE)
            qDebug().noquote() << "[TREMOL_FRAME_DUMP] tx=" << QStringLiteral("<password %1 bytes>|0a|09")
                                                                  .arg(bytes.size() - 2);
        else
            qDebug().noquote() << "[TREMOL_FRAME_DUMP] tx=" << tremolDumpHex(bytes);
    }

    QIODevice* device = transport();
    if (!device || !device->isOpen()) {
        m_replyCode = 24;
        return false;
    }
    qint64 offset = 0;
    while (offset < bytes.size()) {
        const qint64 written = device->write(bytes.constData() + offset, bytes.size() - offset);
        // write may accept part of the data, hence the loop. A result of 0 is treated as a failure
        // as well, or the loop would not end.
        if (written <= 0) {
            m_replyCode = 24;
            return false;
        }
        offset += written;
    }
    if (command == PING) {
        m_awaiting = Awaiting::Ping;
    } else if (command == RAW_LINE) {
        m_awaiting = Awaiting::RawLine;
    } else {
        m_awaiting = Awaiting::Frame;
        m_awaitedSequence = m_sequence;
        // Set when the frame is sent and not when it is answered: if the answer is lost, the
        // receipt may be open all the same. trackReceipt corrects m_fiscalReceiptOpened once a
        // reply arrives, while m_receiptOpeningSent stays set.
        if (command == OPEN_FISCAL_RECEIPT) {
            m_fiscalReceiptOpened = true;
            m_receiptOpeningSent = true;
        }
    }
    m_commandClock.start();
    startResponseTimer();
    return true;
}

void Tremol::handleBytesWritten(qint64 bytes)
{
    // The wait is counted anew once the whole frame has left the buffer, so that a slow link does
    // not use up the time meant for the answer.
    m_bytesWritten += bytes;
    // Only a wait in progress is restarted; a reply already taken has stopped it for good.
    if (m_bytesWritten >= m_lastFrame.size() && m_responseTimer && m_responseTimer->isActive())
        startResponseTimer();
}

void Tremol::handleReadyRead()
{
    QIODevice* device = transport();
    if (!device)
        return;
    // Read even when no run is active, so that stray bytes are taken out of the device and not
    // found by the next command.
    const QByteArray chunk = device->readAll();
    if (chunk.isEmpty())
        return;
    if (tremolFrameDumpEnabled())
        qDebug().noquote() << "[TREMOL_FRAME_DUMP] rx=" << tremolDumpHex(chunk);
    // Nothing is awaited between runs.
    if (!m_printStarted)
        return;
    m_rxBuffer.append(chunk);
    // Received bytes show that the device is alive, so the count of unanswered pings starts over.
    m_timeoutPingCount = 0;
    if (m_rxBuffer.size() > kMaxReplyBuffer) {
        qWarning() << "Tremol protocol error:" << "reply buffer over" << kMaxReplyBuffer << "bytes";
        failLink(21);
        return;
    }

    // One chunk may hold several answers, for instance a late one followed by the current one, and
    // an answer may come in pieces. The loop takes one at a time and leaves an incomplete one in
    // the buffer for the next call.
    for (;;) {
        const TremolProtocol::Response response = TremolProtocol::takeResponse(m_rxBuffer);
        if (response.kind == TremolProtocol::ResponseKind::None)
            return;
        int replyCode = 0;
        switch (answerFit(response, &replyCode)) {
        case AnswerFit::Ignore:
            qInfo() << "Tremol ignored an answer that does not fit the command on the wire" << "printer="
                    << m_printerName << "command=" << hexByte(m_currentCommand) << "kind=" << int(response.kind)
                    << "byte=" << hexByte(response.leadByte) << "sequence=" << response.sequence;
            continue;
        case AnswerFit::StillWorking:
            // False means that extendWait has already failed the run, so nothing more may be read
            // from the buffer.
            if (!extendWait())
                return;
            continue;
        case AnswerFit::Refused:
            if (response.kind == TremolProtocol::ResponseKind::ProtocolError)
                qWarning().noquote() << "Tremol protocol error:" << response.message;
            // A NAK is passed on separately because it is the one failure after which a written
            // frame surely was not carried out.
            failLink(replyCode, response.kind == TremolProtocol::ResponseKind::SingleByte && response.leadByte == 0x15);
            return;
        case AnswerFit::Fits:
            // The loop must end here: taking the answer may write the next command, which clears
            // the buffer, or report the result to a receiver that destroys the driver.
            takeAnswer(response);
            return;
        }
    }
}

// The one place that decides whether an answer belongs to what is on the wire. A late answer of an earlier
// ping or frame is left aside, so that it can never pass for the current command's.
Tremol::AnswerFit Tremol::answerFit(const TremolProtocol::Response& response, int* replyCode) const
{
    using Kind = TremolProtocol::ResponseKind;
    if (m_awaiting == Awaiting::Nothing)
        return AnswerFit::Ignore;
    const bool frame = m_awaiting == Awaiting::Frame;
    switch (response.kind) {
    case Kind::ProtocolError:
        *replyCode = 21;
        return AnswerFit::Refused;
    case Kind::Ack:
        if (!frame)
            return AnswerFit::Ignore;
        // An acknowledgement with the right number fits whatever frame was sent; its two error
        // characters are judged later in readAcknowledgement.
        return frameAnswerFit(response.sequence, true, replyCode);
    case Kind::Data:
        if (!frame)
            return AnswerFit::Ignore;
        // Data must name the command that is waiting. A status answer also needs at least 6 bytes,
        // otherwise it is refused as garbled instead of being read as a state.
        return frameAnswerFit(response.sequence,
                              response.command == (m_currentCommand & 0xFF)
                                  && (m_currentCommand != READ_STATUS || response.data.size() >= 6),
                              replyCode);
    case Kind::SingleByte:
        switch (response.leadByte) {
        // These two bytes say that the device is still busy with the command, so the wait goes on
        // instead of ending in a timeout.
        case 0x0E:
        case 0x16:
            return AnswerFit::StillWorking;
        case 0x15:
            *replyCode = 0x15;
            return AnswerFit::Refused;
        case 0x41:
            // Busy is re-pinged; the password line or a frame keeps waiting and its timer ends it.
            return m_awaiting == Awaiting::Ping ? AnswerFit::Fits : AnswerFit::Ignore;
        default:
            // Ready, password wanted, paper, head, display, line busy: answers to a ping or the password line.
            return frame ? AnswerFit::Ignore : AnswerFit::Fits;
        }
    case Kind::None:
        break;
    }
    return AnswerFit::Ignore;
}

// An answer with an earlier frame's number came late and is left aside; any other mismatch is a garbled answer.
Tremol::AnswerFit Tremol::frameAnswerFit(uchar sequence, bool fitsOtherwise, int* replyCode) const
{
    // A frame's number is compared before its content, so a late answer is left aside even when
    // its command happens to be the same.
    if (sequence != (m_awaitedSequence & 0xFF)) {
        if (isEarlierSequence(sequence))
            return AnswerFit::Ignore;
        *replyCode = 21;
        return AnswerFit::Refused;
    }
    if (fitsOtherwise)
        return AnswerFit::Fits;
    *replyCode = 21;
    return AnswerFit::Refused;
}

bool Tremol::isEarlierSequence(uchar sequence) const
{
    if (sequence < 32 || sequence > 159 || m_awaitedSequence < 32)
        return false;
    // Distance back on the cycle of 128 numbers. With 33 awaited, 158 gives (33 - 158 + 128) % 128
    // = 3, three frames earlier across the wrap; 34 gives 127, outside the window, and counts as
    // garbled.
    const int back = (m_awaitedSequence - int(sequence) + 128) % 128;
    return back >= 1 && back <= kLateAnswerWindow;
}

void Tremol::takeAnswer(const TremolProtocol::Response& response)
{
    if (m_responseTimer)
        m_responseTimer->stop();
    // Whatever still arrives before the next command is written is ignored by answerFit.
    m_awaiting = Awaiting::Nothing;
    switch (response.kind) {
    case TremolProtocol::ResponseKind::Ack:
        m_replyCode = 6;
        m_lastReplyWasAck = true;
        m_lastReplyWasStatus = false;
        // The printer's error character goes first and the command's second; readAcknowledgement
        // reads them by these positions.
        m_replyBytes.clear();
        m_replyBytes.append(char(response.printerErrorChar));
        m_replyBytes.append(char(response.commandErrorChar));
        m_replyText = QString();
        getErrorStatus();
        return;
    case TremolProtocol::ResponseKind::Data:
        m_lastReplyWasAck = false;
        m_replyCode = 6;
        m_lastReplyWasStatus = m_currentCommand == READ_STATUS;
        m_replyText = TremolProtocol::decodeText(response.data);
        // The raw bytes are kept for a status answer only, because its bits are tested one by one
        // and decoded text would not serve for that.
        m_replyBytes = m_lastReplyWasStatus ? response.data : QByteArray();
        getErrorStatus();
        return;
    default:
        takeSingleByteAnswer(response.leadByte);
        return;
    }
}

void Tremol::takeSingleByteAnswer(uchar byte)
{
    m_replyCode = byte;
    switch (byte) {
    case 0x40:
        // The device is ready, so the count of busy answers starts over and the run goes on with
        // the next queued command.
        m_busyPingCount = 0;
        m_lastReplyWasAck = false;
        m_lastReplyWasStatus = false;
        m_replyBytes.clear();
        m_replyText = QString();
        getErrorStatus();
        return;
    case 0x41: {
        ++m_busyPingCount;
        // 300 busy answers are followed by another ping; the 301st fails the run with the busy
        // byte as its code.
        if (m_busyPingCount > 300) {
            getCommErrorStatus();
            return;
        }
        const quint64 run = m_runSerial;
        QTimer::singleShot(m_timing.busyRepingMs, this, [this, run] {
            // The delayed ping goes out only if the same run is still at a ping; a run that ended
            // meanwhile, or a later one, must not get a stray byte.
            if (!m_printStarted || m_runSerial != run || m_currentCommand != PING)
                return;
            if (!writeCommand(PING, QString()))
                getCommErrorStatus();
        });
        return;
    }
    case 0x50:
        // The device asks for the password: the line goes to the front of the queue and is sent
        // next. goOnAfterReply then adds a ping before the commands that were waiting.
        m_commands.prepend(CommandEntry{{RAW_LINE, QString()}});
        getErrorStatus();
        return;
    default:
        getCommErrorStatus();
        return;
    }
}

// The device is still working: the wait is extended, but never past the overall limit of one command.
bool Tremol::extendWait()
{
    // The clock was started when the command was written and is not restarted by the device's
    // signs of work, so a device that reports work forever still ends in a failure.
    if (m_commandClock.isValid() && m_commandClock.elapsed() >= m_timing.replyLimitMs) {
        failLink(0);
        return false;
    }
    if (m_responseTimer)
        m_responseTimer->start(m_responseTimeout);
    return true;
}

void Tremol::failLink(int replyCode, bool refusedByNak)
{
    m_replyCode = replyCode;
    // Must be set before getCommErrorStatus, which uses it to decide whether the command may have
    // been carried out.
    m_refusedByNak = refusedByNak;
    if (m_responseTimer)
        m_responseTimer->stop();
    getCommErrorStatus();
}

bool Tremol::changesDevice(Command command)
{
    switch (command) {
    case PING:
    case RAW_LINE:
    case READ_STATUS:
    case READ_MODEL:
    case READ_VAT_RATES:
    case READ_PAYMENT_NAMES:
        return false;
    // A command that is not listed counts as changing the device. A new read command left out of
    // the list is merely treated with too much caution.
    default:
        return true;
    }
}

void Tremol::handleTimeout()
{
    if (m_responseTimer)
        m_responseTimer->stop();
    if (!m_printStarted)
        return;
    // An unanswered ping is repeated three times, so four go out before the run fails. Other
    // commands are not repeated here, since a lost answer does not mean that the work was not
    // done.
    if (m_currentCommand == PING && m_timeoutPingCount < 3) {
        ++m_timeoutPingCount;
        if (!writeCommand(PING, QString()))
            getCommErrorStatus();
        return;
    }
    m_replyCode = 0;
    getCommErrorStatus();
}

// ---- reply decoding

void Tremol::getErrorStatus()
{
    if (tremolFrameDumpEnabled())
        qDebug().noquote() << "Tremol response for command" << hexByte(m_currentCommand) << "dataBytes="
                           << TremolProtocol::encodeText(m_replyText).size();
    // The status describes the latest reply alone; what must outlast it is kept in
    // m_validationWarnings or m_checkedNumbers.
    m_status.reset();
    if (m_lastReplyWasStatus)
        readStatusBytes();
    if (m_lastReplyWasAck && m_replyBytes.size() >= 2)
        readAcknowledgement();
    const bool runStopped = readCommandReply();
    // Needs the errors found by the readers above, and has to come before goOnAfterReply, which
    // may end the run and send the result.
    trackReceipt();
    goOnAfterReply(runStopped);
}

void Tremol::readStatusBytes()
{
    // Bit 1 of the third status byte gives state 2, the open fiscal receipt that endStatusCheck
    // looks for; bit 0 gives 3 and neither gives 1. Bit 1 wins when both are set.
    const char byte2 = m_replyBytes.size() > 2 ? m_replyBytes.at(2) : '\0';
    if (TremolStatusMessage::getStatusBit(&byte2, 1))
        m_status.receiptState = 2;
    else if (TremolStatusMessage::getStatusBit(&byte2, 0))
        m_status.receiptState = 3;
    else
        m_status.receiptState = 1;
    QStringList errors;
    QStringList warnings;
    if (TremolStatusMessage::GetError(m_replyBytes, errors, warnings)) {
        m_status.hasErrors = true;
        m_status.errors = errors;
        m_status.error = FPCommunicationError::DeviceNak;
    }
    if (!warnings.isEmpty()) {
        m_status.hasWarnings = true;
        m_status.warnings = warnings;
    }
}

void Tremol::readAcknowledgement()
{
    const char condition = m_replyBytes.at(0);
    const char command = m_replyBytes.at(1);
    // The character '0' means no error in both positions. The two are independent, so one
    // acknowledgement can add two error texts.
    if (condition != '0')
        applyPrinterCondition(condition);
    if (command != '0') {
        m_status.hasErrors = true;
        m_status.errors.append(TremolErrors::commandErrorText(command));
        m_status.error = FPCommunicationError::DeviceNak;
    }
}

void Tremol::applyPrinterCondition(char condition)
{
    m_status.hasErrors = true;
    m_status.errors.append(TremolErrors::printerConditionText(condition));
    m_status.error = FPCommunicationError::DeviceNak;
    // Some conditions say more than their text: '1' is reported as paper out, '4' and '6' also
    // tell the receipt state, with the same numbers as in readStatusBytes.
    switch (condition) {
    case '1':
        m_status.paperOut = true;
        m_status.error = FPCommunicationError::PaperOut;
        break;
    case '4': m_status.receiptState = 2; break;
    case '6': m_status.receiptState = 3; break;
    default: break;
    }
}

// The reply fields some commands carry; true when the reply stops the run for good.
bool Tremol::readCommandReply()
{
    using Reader = bool (Tremol::*)();
    struct Rule
    {
        Command command;
        Reader read;
    };
    // A command whose reply needs reading gets a row here; for the others the acknowledgement or
    // status read before is enough, and the run goes on.
    static constexpr Rule rules[] = {
        {READ_MODEL, &Tremol::readModelReply},
        {CLOSE_FISCAL_RECEIPT, &Tremol::readCloseReply},
        {READ_VAT_RATES, &Tremol::readVatRatesReply},
        {READ_PAYMENT_NAMES, &Tremol::readPaymentNamesReply},
    };
    for (const Rule& rule : rules) {
        if (rule.command == m_currentCommand)
            return (this->*rule.read)();
    }
    return false;
}

bool Tremol::readModelReply()
{
    updateBarcodeCapability(m_replyText);
    if (m_barcodeCapability != 2)
        return false;
    setBarcodeUnsupportedError();
    // Both lists are emptied and true is returned so that goOnAfterReply keeps nothing: sending
    // the same commands again could not succeed on this model.
    m_commands.clear();
    m_savedCommands.clear();
    return true;
}

bool Tremol::readCloseReply()
{
    const QStringList fields = m_replyText.split(m_separator, Qt::KeepEmptyParts);
    // Empty parts are kept by the split so that the numbers stay at fields 1 to 3. A shorter reply
    // leaves them empty without making the close an error.
    if (fields.size() >= 4) {
        m_status.docNumber = fields.at(1);
        m_status.zNumber = fields.at(2);
        m_status.receiptNumber = fields.at(3);
    }
    return false;
}

bool Tremol::readVatRatesReply()
{
    // remove changes the string in place, so it works on a copy and m_replyText stays as received.
    const QStringList fields = QString(m_replyText).remove(QLatin1Char('%')).split(m_separator, Qt::KeepEmptyParts);
    if (fields.size() >= 6) {
        m_status.info.append(QStringLiteral("TVA"));
        m_status.info.append(fields.mid(0, 6));
        m_status.hasInfo = true;
    }
    return false;
}

bool Tremol::readPaymentNamesReply()
{
    m_status.info = m_replyText.split(m_separator, Qt::KeepEmptyParts);
    m_status.hasInfo = true;
    return false;
}

void Tremol::trackReceipt()
{
    // A refused opening leaves no receipt open, while a refused close or cancel leaves the flag as
    // it was, so a later loss of the link still warns about the receipt.
    if (m_currentCommand == OPEN_FISCAL_RECEIPT)
        m_fiscalReceiptOpened = !m_status.hasErrors;
    else if ((m_currentCommand == CLOSE_FISCAL_RECEIPT || m_currentCommand == CANCEL_FISCAL_RECEIPT) && !m_status.hasErrors)
        m_fiscalReceiptOpened = false;
}

void Tremol::goOnAfterReply(bool runStopped)
{
    // Every refused command ends the run here, so that the next command's reply cannot hide the error.
    if (m_status.hasErrors && !runStopped) {
        // The refused command is kept too, ahead of the rest, so that Continue can repeat it once
        // the cause is removed. print cleared m_savedOutcomeUnknown when it took the command, so
        // it is not left out then.
        m_savedCommands = m_commands;
        m_savedCommands.prepend(CommandEntry{{m_currentCommand, m_currentData}});
        m_commands.clear();
    }
    // Puts a ping before the next command: commands A and B go out as ping, A, ping, B. The reply
    // to a ping adds none, or the run would ping forever.
    if (!m_status.hasErrors && m_currentCommand != PING && !m_commands.isEmpty()
        && !m_commands.first().contains(PING))
        m_commands.prepend(CommandEntry{{PING, QString()}});
    print();
}

void Tremol::getCommErrorStatus()
{
    // A device that answered at all, even garbled, has taken the frame: once a frame that changes the
    // device was written whole, only a plain NAK says that it was not carried out.
    const bool outcomeUnknown = m_awaiting == Awaiting::Frame && !m_refusedByNak && changesDevice(m_currentCommand);
    // Cleared after outcomeUnknown was worked out above, since that depends on what was being
    // awaited.
    m_awaiting = Awaiting::Nothing;
    m_status.reset();
    m_status.hasErrors = true;
    const TremolErrors::CommError failure = TremolErrors::commError(m_replyCode);
    m_status.errors.append(failure.text);
    m_status.error = failure.code;
    if (failure.code == FPCommunicationError::PaperOut)
        m_status.paperOut = true;

    if (outcomeUnknown) {
        m_status.hasInfo = true;
        m_status.info.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Nu se poate stabili sigur daca ultima comanda a fost executata. Verificati bonul "
                                     "si starea imprimantei inainte de Continua, pentru a evita dublarea comenzii.")));
    }
    // The receipt may have been finished by the device after the answer was lost.
    if (m_fiscalReceiptOpened)
        m_receiptUncertain = true;

    // The command that failed goes first, followed by what was not yet sent; Continue relies on
    // this order when it drops the command in doubt.
    m_savedCommands = m_commands;
    m_savedCommands.prepend(CommandEntry{{m_currentCommand, m_currentData}});
    m_savedOutcomeUnknown = outcomeUnknown;
    m_commands.clear();
    m_rxBuffer.clear();
    if (m_responseTimer)
        m_responseTimer->stop();
    // Lowered before the socket is reset, so that signals caused by the abort find no active run
    // and cannot report a second failure.
    setPrintStarted(false);
    resetLanSocket();
    print();
}

// ---- connections

void Tremol::getConnectionStatus()
{
    // Runs before each command, not just at the start of a run: an open link answers at once, a
    // lost one is opened again.
    m_status.reset();
    switch (m_connectionKind) {
    case 1:
        if (!m_serialPort) {
            // Port and timer are created on first use and again after CloseConnection has dropped
            // them; the line settings are applied at creation only.
            m_serialPort = new QSerialPort(this);
            applySerialSettings(*m_serialPort, m_serialInfo);
            if (!m_responseTimer) {
                m_responseTimer = new QTimer(this);
                m_responseTimer->setSingleShot(true);
                connect(m_responseTimer, &QTimer::timeout, this, &Tremol::handleTimeout);
            }
            connect(m_serialPort, &QSerialPort::errorOccurred, this, &Tremol::handleSerialError);
            connect(m_serialPort, &QSerialPort::bytesWritten, this, &Tremol::handleBytesWritten);
            connect(m_serialPort, &QSerialPort::readyRead, this, &Tremol::handleReadyRead);
        }
        if (m_serialPort->isOpen())
            emit printerConnected(true);
        else
            openSerial();
        return;
    case 2:
        // Makes a pending idle disconnect out of date, so that it cannot close the socket under
        // this command.
        ++m_lanGeneration;
        if (!m_tcpSocket) {
            m_tcpSocket = new QTcpSocket(this);
            m_tcpSocket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
            if (!m_responseTimer) {
                m_responseTimer = new QTimer(this);
                m_responseTimer->setSingleShot(true);
                connect(m_responseTimer, &QTimer::timeout, this, &Tremol::handleTimeout);
            }
            connect(m_tcpSocket, &QTcpSocket::errorOccurred, this, &Tremol::handleSocketError);
            connect(m_tcpSocket, &QTcpSocket::bytesWritten, this, &Tremol::handleBytesWritten);
            connect(m_tcpSocket, &QTcpSocket::readyRead, this, &Tremol::handleReadyRead);
            connect(m_tcpSocket, &QTcpSocket::connected, this, [this] {
                if (m_connectTimer)
                    m_connectTimer->stop();
                // A connection that comes up after its run has ended is not reported; the next run
                // finds it through the socket's state.
                if (m_printStarted)
                    emit printerConnected(true);
            });
        }
        if (m_tcpSocket->state() == QAbstractSocket::ConnectedState)
            emit printerConnected(true);
        else
            startConnectSocketAttempts();
        return;
    case 3: {
        if (!m_bluetoothSocket) {
            m_bluetoothSocket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this);
            if (!m_responseTimer) {
                m_responseTimer = new QTimer(this);
                m_responseTimer->setSingleShot(true);
                connect(m_responseTimer, &QTimer::timeout, this, &Tremol::handleTimeout);
            }
            connect(m_bluetoothSocket, &QBluetoothSocket::errorOccurred, this, &Tremol::handleBluetoothSocketError);
            connect(m_bluetoothSocket, &QBluetoothSocket::bytesWritten, this, &Tremol::handleBytesWritten);
            connect(m_bluetoothSocket, &QBluetoothSocket::readyRead, this, &Tremol::handleReadyRead);
            connect(m_bluetoothSocket, &QBluetoothSocket::connected, this, [this] {
                if (m_printStarted)
                    emit printerConnected(true);
            });
        }
        const QBluetoothSocket::SocketState state = m_bluetoothSocket->state();
        if (state == QBluetoothSocket::SocketState::ConnectedState) {
            emit printerConnected(true);
            return;
        }
        // An attempt is already under way: its connected signal or its time limit carries the run
        // on, and a second attempt is not started.
        if (state != QBluetoothSocket::SocketState::UnconnectedState)
            return;
        const quint64 run = m_runSerial;
        QTimer::singleShot(m_responseTimeout, this, [this, run] {
            // The limit applies to the run that armed it. Without the serial number it could abort
            // the connection attempt of a later run.
            if (!m_printStarted || m_runSerial != run || !m_bluetoothSocket
                || m_bluetoothSocket->state() == QBluetoothSocket::SocketState::ConnectedState)
                return;
            m_replyCode = 24;
            m_bluetoothSocket->abort();
            emit printerConnected(false);
        });
        m_bluetoothSocket->connectToService(QBluetoothAddress(m_bluetoothInfo.address.trimmed()),
                                            QBluetoothUuid(QUuid::fromString(m_bluetoothInfo.uuid.trimmed())),
                                            QIODevice::ReadWrite);
        return;
    }
    default:
        emit printerConnected(false);
        return;
    }
}

void Tremol::onPrinterConnected(bool connected)
{
    // Outside a run nothing waits for the link; a late signal must not start or fail anything.
    if (!m_printStarted)
        return;
    if (!connected) {
        // m_replyCode was set by whoever reported the failure and picks the error text.
        getCommErrorStatus();
        return;
    }
    if (!writeCommand(m_currentCommand, m_currentData))
        getCommErrorStatus();
}

void Tremol::openSerial()
{
    if (!m_serialPort) {
        m_replyCode = 24;
        emit printerConnected(false);
        return;
    }
    if (m_serialPort->open(QIODevice::ReadWrite)) {
        // The control lines can be set only on an open port, and they are set before the first
        // command is written.
        m_serialPort->setDataTerminalReady(m_serialInfo.dataTerminalReady);
        m_serialPort->setRequestToSend(m_serialInfo.requestToSend);
        emit printerConnected(true);
        return;
    }
    m_replyCode = 24;
    emit printerConnected(false);
}

void Tremol::openSocket()
{
    // Returns at once; the outcome arrives through the connected signal, handleSocketError or the
    // connect timer.
    if (m_tcpSocket)
        m_tcpSocket->connectToHost(m_lanInfo.host, quint16(m_lanInfo.port), QIODevice::ReadWrite,
                                   QAbstractSocket::AnyIPProtocol);
}

void Tremol::startConnectSocketAttempts()
{
    if (!m_tcpSocket) {
        emit printerConnected(false);
        return;
    }
    if (!m_connectTimer) {
        m_connectTimer = new QTimer(this);
        m_connectTimer->setSingleShot(true);
        connect(m_connectTimer, &QTimer::timeout, this, [this] {
            if (!m_printStarted)
                return;
            if (!m_tcpSocket) {
                emit printerConnected(false);
                return;
            }
            if (m_tcpSocket->state() == QAbstractSocket::ConnectedState) {
                emit printerConnected(true);
                return;
            }
            // Only silence is retried: the pending attempt is dropped and a new one started until
            // the limit is reached. With a limit of 3 the run fails when the third attempt times
            // out. A socket error ends the run at once in handleSocketError.
            m_tcpSocket->abort();
            if (m_lanConnectAttempt < m_lanConnectAttemptLimit) {
                ++m_lanConnectAttempt;
                m_connectTimer->start();
                openSocket();
                return;
            }
            m_replyCode = 24;
            emit printerConnected(false);
        });
    }
    m_connectTimer->setInterval(m_responseTimeout);
    m_lanConnectAttempt = 1;
    // Drops a connection that is half open or closing, so that connectToHost starts from an
    // unconnected socket.
    m_tcpSocket->abort();
    // Armed first: an error reported while connecting stops it again.
    m_connectTimer->start();
    openSocket();
}

void Tremol::resetLanSocket()
{
    if (m_connectionKind != 2)
        return;
    // Besides stopping both timers, this makes an idle disconnect that is already scheduled do
    // nothing.
    ++m_lanGeneration;
    if (m_connectTimer)
        m_connectTimer->stop();
    if (m_responseTimer)
        m_responseTimer->stop();
    if (m_tcpSocket)
        m_tcpSocket->abort();
    m_lanConnectAttempt = 1;
}

void Tremol::abortLANConnectionAttempt()
{
    resetLanSocket();
}

void Tremol::scheduleLanIdleDisconnect()
{
    if (m_connectionKind != 2 || !m_tcpSocket)
        return;
    const uint generation = ++m_lanGeneration;
    QTimer::singleShot(m_timing.lanIdleDisconnectMs, Qt::CoarseTimer, this, [this, generation] {
        // A new command, a reset or a close has raised the generation since, and then the
        // connection is no longer idle.
        if (m_lanGeneration != generation || m_printStarted || !m_tcpSocket)
            return;
        // Closes in an orderly way first; a socket that is still not unconnected after the second
        // delay is aborted.
        m_tcpSocket->disconnectFromHost();
        if (m_tcpSocket && m_tcpSocket->state() != QAbstractSocket::UnconnectedState) {
            QTimer::singleShot(m_timing.lanAbortCheckMs, Qt::PreciseTimer, this, [this, generation] {
                if (m_lanGeneration != generation || m_printStarted || !m_tcpSocket)
                    return;
                if (m_tcpSocket->state() != QAbstractSocket::UnconnectedState)
                    m_tcpSocket->abort();
            });
        }
    });
}

void Tremol::handleSocketError(QAbstractSocket::SocketError error)
{
    qWarning() << "Tremol socket error" << QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error);
    const bool active = m_printStarted;
    m_replyCode = 24;
    // The socket is reset before the failure is reported, because a receiver of the result may
    // start the next run, which must find it unconnected.
    resetLanSocket();
    if (active)
        emit printerConnected(false);
}

void Tremol::handleBluetoothSocketError(QBluetoothSocket::SocketError error)
{
    qWarning() << "Tremol Bluetooth error"
               << QMetaEnum::fromType<QBluetoothSocket::SocketError>().valueToKey(int(error));
    if (!m_printStarted)
        return;
    m_replyCode = 24;
    emit printerConnected(false);
}

void Tremol::handleSerialError(QSerialPort::SerialPortError error)
{
    // ResourceError is what a port reports when its device disappears. A failed opening is not
    // handled here, since openSerial reports it from the result of open.
    if (error != QSerialPort::ResourceError || !m_serialPort)
        return;
    // An idle driver only lets the port go: there is no command whose failure could be continued later.
    const bool active = m_printStarted;
    m_replyCode = 24;
    // Closed before the signal, so that the next run opens the port again.
    m_serialPort->close();
    if (active)
        emit printerConnected(false);
}

void Tremol::CloseConnection()
{
    // Cut off inside a fiscal receipt, the printer may have done more of it than was answered.
    const bool receiptCut = m_fiscalReceiptOpened;
    // The run is dropped without a printCompleted, and Continue has nothing to resume afterwards.
    m_commands.clear();
    m_savedCommands.clear();
    m_savedOutcomeUnknown = false;
    m_validationWarnings.clear();
    m_awaiting = Awaiting::Nothing;
    resetReceiptTracking();
    // Has to follow resetReceiptTracking, which clears the flag. A Continue after the cut is
    // refused, and this adds the warning that the receipt must be checked.
    m_receiptUncertain = receiptCut;
    m_rxBuffer.clear();
    m_lastFrame.clear();
    m_replyBytes.clear();
    m_replyText = QString();
    m_printStarted = false;
    m_bytesWritten = 0;
    m_busyPingCount = 0;
    // The two counters make delayed calls that are still pending, such as a busy ping or an idle
    // disconnect, return without doing anything.
    ++m_runSerial;
    ++m_lanGeneration;

    // Each member is cleared and its signals cut before the object goes, so no handler runs on a
    // link being taken down. deleteLater is used because this may be called from a signal of that
    // very object.
    for (QPointer<QTimer>* member : {&m_responseTimer, &m_connectTimer}) {
        QTimer* timer = member->data();
        *member = nullptr;
        if (!timer)
            continue;
        timer->stop();
        disconnect(timer, nullptr, this, nullptr);
        timer->deleteLater();
    }

    if (QTcpSocket* socket = m_tcpSocket.data()) {
        m_tcpSocket = nullptr;
        // Cut off before the abort, so that errors or state changes it causes do not reach the
        // handlers.
        disconnect(socket, nullptr, this, nullptr);
        if (socket->isOpen()) {
            socket->abort();
            socket->close();
        }
        socket->deleteLater();
    }
    if (QBluetoothSocket* socket = m_bluetoothSocket.data()) {
        m_bluetoothSocket = nullptr;
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->close();
        socket->deleteLater();
    }
    if (QSerialPort* port = m_serialPort.data()) {
        m_serialPort = nullptr;
        disconnect(port, nullptr, this, nullptr);
        if (port->isOpen()) {
            // Unread and unsent bytes are thrown away, so that nothing of the cut command is left
            // in the port's buffers.
            port->readAll();
            port->clear(QSerialPort::AllDirections);
            port->close();
        }
        port->deleteLater();
    }
}

} // namespace QOrvaneFiscalPrinter

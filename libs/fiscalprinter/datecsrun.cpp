/*
 * Drives a run one command at a time: print() takes an entry from m_commands and starts the
 * connection, and the reply handling calls it again until the queue is empty and the result is
 * emitted. Continue restarts a stopped run from m_continueCommands. When paper runs out inside a
 * receipt, handlePaperRecoveryResponse parks the queue, polls the status and resumes only if the
 * device still shows the same receipt state. beginRun has to come before commands are queued,
 * since it empties the queue.
 */
#include "datecs.h"

#include "statustext.h"

#include "datecsstatusmessage.h"
#include "receiptoutcome.h"

#include <QDateTime>
#include <QDebug>

namespace QOrvaneFiscalPrinter {

namespace {

// A receipt command answered with one of these codes counts as not carried out, so recovery puts
// it back at the head of the parked queue.
bool isPaperOutCode(int code)
{
    return code == -100403 || code == -111548 || code == -112006;
}

// Only these commands may start the wait for paper; any other command that meets paper-out is
// reported as an ordinary result.
bool isReceiptCommand(Datecs::Command command)
{
    switch (command) {
    case Datecs::OPEN_NONFISCAL_RECEIPT:
    case Datecs::CLOSE_NONFISCAL_RECEIPT:
    case Datecs::PRINT_NONFISCAL_TEXT:
    case Datecs::OPEN_FISCAL_RECEIPT:
    case Datecs::REGISTER_SALE:
    case Datecs::SUBTOTAL:
    case Datecs::PAYMENT_TOTAL:
    case Datecs::PRINT_FISCAL_TEXT:
    case Datecs::CLOSE_FISCAL_RECEIPT: return true;
    default: return false;
    }
}

// Goes through unsigned char so that a byte such as 0xA0 gives 160 and not a negative number. The
// index must be inside the array; the caller checks for eight bytes first.
int statusByte(const QByteArray& bytes, int index)
{
    return static_cast<unsigned char>(bytes.at(index));
}

} // namespace

void Datecs::beginRun()
{
    m_connectAttempt = 1;
    m_status.reset();
    discardRunState();
    // Needed besides discardRunState, which keeps the receipt tracking while commands for Continue
    // exist; a new run starts without it.
    resetReceiptTracking();
}

void Datecs::resetReceiptTracking()
{
    m_fiscalReceiptOpened = false;
    m_receiptOpeningSent = false;
    m_receiptUncertain = false;
}

bool Datecs::receiptOpeningSent() const
{
    return m_receiptOpeningSent;
}

void Datecs::discardRunState()
{
    m_commands.clear();
    m_paperRecoveryCommands.clear();
    m_validationWarnings.clear();
    m_payMethodReadActive = false;
    m_payMethodInfo.clear();
    m_zeroTotalBill = false;
    m_paperRecoveryInterrupted = false;
    // Continue resumes a receipt without sending its opening again: the commands it would send keep
    // what is known of that receipt.
    if (m_continueCommands.isEmpty())
        resetReceiptTracking();
}

// FINISHING still counts as in progress. print() moves to IDLE before it emits printCompleted, so
// a receiver already sees the driver as free.
bool Datecs::runInProgress() const
{
    return m_engineState != IDLE && m_engineState != CLOSED;
}

void Datecs::print()
{
    qDebug() << "print() in Datecs";
    if (!m_commands.isEmpty()) {
        // Once a command goes out, the older remainder no longer applies; a failure builds a new
        // one from the current command and the queue.
        m_continueCommands.clear();
        setPrintStarted(true);
        emit printBegin();
        const CommandEntry entry = m_commands.takeFirst();
        m_currentCommand = entry.constBegin().key();
        m_currentPayload = entry.constBegin().value();
        // An empty frame and a zero attempt count make this command start afresh, with nothing
        // left of the previous one.
        m_currentFrame.clear();
        m_resendHeldFrame = false;
        m_frameAttempt = 0;
        setEngineState(CONNECTING);
        getConnectionStatus();
        return;
    }

    // The queue is empty, so every payment method reply has been handled. The list is accepted
    // only with ten slots and a "0" or "1" in each of 0 to 8; if index 4 was never filled, "4" is
    // named as missing. An earlier error skips the check and its message.
    if (m_payMethodReadActive) {
        if (!m_status.hasErrors) {
            QStringList missing;
            for (int i = 0; i <= 8; ++i) {
                const QString slot = m_payMethodInfo.value(i);
                if (i >= m_payMethodInfo.size() || (slot != QLatin1String("0") && slot != QLatin1String("1")))
                    missing.append(QString::number(i));
            }
            if (m_payMethodInfo.size() != 10 || !missing.isEmpty()) {
                m_status.hasErrors = true;
                m_status.errors.append(
                    StatusText::withDetails(
                        QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                          "Citirea metodelor de plată Datecs este incompletă (indexuri lipsă: %1). "
                                          "Reîncercați citirea; configurația existentă nu a fost schimbată."))
                        .arg(missing.join(QStringLiteral(", "))));
            } else {
                if (m_payMethodInfo.at(9).trimmed().isEmpty())
                    m_payMethodInfo[9] = tr("Alte metode de plată");
                m_status.info = m_payMethodInfo;
                m_status.hasInfo = true;
            }
        }
        m_payMethodReadActive = false;
    }

    if (m_status.hasErrors && m_receiptUncertain)
        ReceiptOutcome::markUncertain(m_status);
    // Added only now because readStatusBits overwrites the warnings with each reply. Duplicates
    // are removed since both sources may hold the same text.
    m_status.warnings.append(m_validationWarnings);
    m_status.warnings.removeDuplicates();
    m_status.hasWarnings = !m_status.warnings.isEmpty();
    m_validationWarnings.clear();

    qDebug() << "Emitting Print Completed in Datecs";
    qDebug() << m_status.errors << m_printerName;
    setEngineState(FINISHING);
    // A receiver may start the next run or destroy the driver from printCompleted: the driver is idle
    // before the result leaves, and nothing of it is touched afterwards.
    const FPCommunicationStatus result = m_status;
    const QString printerName = m_printerName;
    const int requestId = m_requestId;
    // The id was copied above, so the signal still carries the id of the run that has just ended.
    m_requestId = -1;
    setEngineState(IDLE);
    emit printCompleted(result, printerName, requestId);
}

// Takes over the saved remainder as the new queue. With nothing saved it reports a refusal through
// print(), which ends the run at once because the queue is empty.
void Datecs::Continue()
{
    m_status.reset();
    m_commands = m_continueCommands;
    m_continueCommands.clear();
    if (m_commands.isEmpty()) {
        ReceiptOutcome::refuseContinue(m_status, QStringLiteral("Datecs"));
        print();
        return;
    }
    // After a failed exchange the held frame is reused, so print() is bypassed: it would clear
    // m_currentFrame. The first saved entry is the command that frame belongs to.
    if (m_frameFailed && !m_currentFrame.isEmpty()) {
        setPrintStarted(true);
        emit printBegin();
        const CommandEntry entry = m_commands.takeFirst();
        m_currentCommand = entry.constBegin().key();
        m_currentPayload = entry.constBegin().value();
        m_resendHeldFrame = true;
        getConnectionStatus();
        return;
    }
    print();
}

bool Datecs::isCurrentZReport() const
{
    if (m_currentCommand != DAILY_REPORT)
        return false;
    // An empty separator would be found at 0 and leave an empty first field, so in that case the
    // whole payload is compared.
    const qsizetype cut = m_separator.isEmpty() ? -1 : m_currentPayload.indexOf(m_separator);
    const QString first = cut < 0 ? m_currentPayload : m_currentPayload.left(cut);
    return first.trimmed().compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0;
}

void Datecs::logStatusPollSummaryIfDue()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The first call only opens the window. The summary is written by a later call, so it may
    // cover more time than the window when calls are rare.
    if (m_pollSummaryStartMs == 0) {
        m_pollSummaryStartMs = now;
        return;
    }
    if (now - m_pollSummaryStartMs >= m_timing.pollSummaryWindowMs) {
        qInfo() << "[DATECS_POLL_SUMMARY]" << "printer=" << m_printerName << "polls=" << m_statusPolls
                << "retries=" << m_statusPollRetries << "finalErrors=" << m_statusPollFinalErrors;
        m_pollSummaryStartMs = now;
        m_statusPolls = 0;
        m_statusPollRetries = 0;
        m_statusPollFinalErrors = 0;
    }
}

// Returns true when the reply has been fully dealt with here, and false when getErrorStatus must
// go on with it. The first paper-out reply to a receipt command starts the wait; after that only
// READ_STATUS replies move it on.
bool Datecs::handlePaperRecoveryResponse()
{
    if (m_statusBytes.size() < 8)
        return false;

    const qsizetype cut = m_separator.isEmpty() ? -1 : m_responseData.indexOf(m_separator);
    const QString codeText = cut < 0 ? m_responseData : m_responseData.left(cut);
    bool codeOk = false;
    const qlonglong wide = codeText.toLongLong(&codeOk, 10);
    codeOk = codeOk && wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max();
    const int code = codeOk ? static_cast<int>(wide) : 0;
    // A code without a separator after it is not accepted, even if it is a valid number.
    const bool readable = cut > 0 && codeOk;
    const bool paperOutAnswer = readable && isPaperOutCode(code);

    const int b0 = statusByte(m_statusBytes, 0);
    const int b1 = statusByte(m_statusBytes, 1);
    const int b2 = statusByte(m_statusBytes, 2);
    const int b4 = statusByte(m_statusBytes, 4);
    // The mask for b0 leaves out 0x20, which is read separately as generalError: a b0 of 0x20 does
    // not stop the wait from starting or going on, but it does prevent the resume once paper is
    // back.
    const bool errorBits = (b0 & 0x5F) || (b1 & 0x7F) || (b2 & 0x04);
    const bool paperOut = b2 & 0x01;
    const bool generalError = b0 & 0x20;
    const bool fiscalMemoryFault = b4 & 0x71;
    const int openReceipt = b2 & 0x28;

    // Gives up the wait and returns false, so that getErrorStatus finishes the run with the error
    // set here. Both queues are emptied first, so none of the parked receipt commands can go out
    // later.
    auto fail = [this] {
        m_paperRecoveryWaiting = false;
        emit paperRecoveryChanged(false, m_requestId);
        m_paperRecoveryCommands.clear();
        m_commands.clear();
        m_status.hasErrors = true;
        m_status.errors = QStringList{QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Recuperarea bonului intrerupt nu a putut fi finalizata in siguranta."))};
        m_status.hasInfo = true;
        m_status.info.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus",
            "Verificati bonul la imprimanta. Nu retrimiteti bonul integral: unele comenzi pot fi deja executate.")));
        return false;
    };

    if (errorBits) {
        if (m_paperRecoveryWaiting && m_currentCommand == READ_STATUS)
            return fail();
        return false;
    }

    if (!m_paperRecoveryWaiting) {
        if (!isReceiptCommand(m_currentCommand) || !paperOut || fiscalMemoryFault || !readable
            || !(code == 0 || isPaperOutCode(code)))
            return false;
        // With TOTAL and CLOSE queued behind a sale, a paper-out code parks sale, TOTAL, CLOSE,
        // while code 0 means the sale was done and parks only TOTAL, CLOSE.
        m_paperRecoveryCommands = m_commands;
        if (isPaperOutCode(code)) {
            m_paperRecoveryCommands.prepend(CommandEntry{{m_currentCommand, m_currentPayload}});
        } else if (m_currentCommand == OPEN_FISCAL_RECEIPT || m_currentCommand == CLOSE_FISCAL_RECEIPT) {
            // The numbers are taken here because a consumed reply never reaches readCommandFields.
            const QStringList fields = m_responseData.split(m_separator);
            if (fields.size() > 3) {
                m_status.docNumber = fields.at(1);
                m_status.zNumber = fields.at(2);
                m_status.receiptNumber = fields.at(3);
            }
        }
        m_commands.clear();
        m_paperRecoveryWaiting = true;
        // Kept for comparison on resume: a b2 of 0x09 stores 0x08, so a later 0x08 resumes and
        // 0x00 fails.
        m_paperRecoveryStatusBits = openReceipt;
        m_paperRecoveryClock.start();
        emit paperRecoveryChanged(true, m_requestId);
        schedulePaperRecoveryPoll();
        return true;
    }

    if (m_currentCommand != READ_STATUS)
        return false;
    // The time limit runs from the start of the wait, not from the last poll, and is tested only
    // when a reply arrives. It wins even if that reply shows that paper is back.
    if (!readable || fiscalMemoryFault || !(code == 0 || isPaperOutCode(code))
        || m_paperRecoveryClock.elapsed() >= m_timing.paperRecoveryLimitMs)
        return fail();
    if (paperOutAnswer || paperOut) {
        schedulePaperRecoveryPoll();
        return true;
    }
    if (generalError || openReceipt != m_paperRecoveryStatusBits)
        return fail();

    m_paperRecoveryWaiting = false;
    emit paperRecoveryChanged(false, m_requestId);
    m_commands = m_paperRecoveryCommands;
    m_paperRecoveryCommands.clear();
    // The errors and warnings of the wait are dropped so that a recovered receipt can end as a
    // success; warnings are then read again from the latest status bytes.
    m_status.hasErrors = false;
    m_status.errors.clear();
    m_status.warnings.clear();
    QList<QString> errors;
    QList<QString> warnings;
    DatecsStatusMessage::GetError(m_statusBytes, errors, warnings);
    m_status.warnings = warnings;
    m_status.hasWarnings = !warnings.isEmpty();
    qInfo() << "[DATECS_RECOVERY] resuming-remainder printer=" << m_printerName << "requestId=" << m_requestId
            << "remaining=" << m_commands.size();
    // If the interrupted command was the last one, the queue is empty and this emits the final
    // result. A receiver may destroy the driver there, so no member is used afterwards.
    print();
    return true;
}

// Runs when the wait starts and after each status reply that still shows paper-out, so the next
// poll is timed from the latest reply.
void Datecs::schedulePaperRecoveryPoll()
{
    qInfo() << "[DATECS_RECOVERY] waiting-paper printer=" << m_printerName << "requestId=" << m_requestId
            << "remaining=" << m_paperRecoveryCommands.size();
    if (m_paperRecoveryTimer)
        m_paperRecoveryTimer->start(m_timing.paperRecoveryPollMs);
}

} // namespace QOrvaneFiscalPrinter

/*
 * Runs the driver's command queue: printNext() takes a command, getConnectionStatus() readies the
 * link, onPrinterConnected() writes the command, and finishRun() reports the result once the queue
 * is empty. Link failures end in retryOrPreserveCurrent(), which either puts the command back for
 * a resend or moves it with the rest of the queue to m_kept, from where Continue() resumes. The
 * flags for uncertain results and opened receipts decide what may be sent again and how the
 * outcome is worded.
 */
#include "partner.h"

#include "statustext.h"

#include "framedumpswitch.h"
#include "receiptoutcome.h"

#include <QDebug>

namespace QOrvaneFiscalPrinter {

void Partner::printNext()
{
    if (!m_pending.isEmpty()) {
        setPrintStarted(true);
        // Goes out for each command taken, resends included, not once per run.
        emit printBegin();
        m_current = m_pending.takeFirst();
        getConnectionStatus();
        return;
    }
    finishRun();
}

// The left-out check comes first because it can raise hasErrors itself, which the uncertainty mark
// after it depends on. Warnings are added whether or not the run failed.
void Partner::finishRun()
{
    // A resumed receipt that lacks a command is never reported printed.
    if (m_commandLeftOut && !m_status.hasErrors) {
        m_status.hasErrors = true;
        m_status.error = FPCommunicationError::Validation;
        m_status.errors.append(
            m_receiptOpeningSent
                ? QString::fromUtf8(QT_TRANSLATE_NOOP(
                      "FPCommunicationStatus",
                      "Continuarea a lasat deoparte o comanda al carei rezultat nu se cunoaste, deci bonul poate fi "
                      "incomplet sau inca deschis. Verificati bonul pe imprimanta inainte de a trimite alte comenzi."))
                : ReceiptOutcome::leftOutError());
    }
    if (m_status.hasErrors && m_receiptUncertain)
        ReceiptOutcome::markUncertain(m_status);
    if (!m_validationWarnings.isEmpty()) {
        m_status.hasWarnings = true;
        m_status.warnings.append(m_validationWarnings);
    }
    setPrintStarted(false);
    // A receiver may start the next run or destroy the driver from printCompleted: nothing of the driver
    // is touched once the result has left.
    const FPCommunicationStatus status = m_status;
    const QString printerName = m_printerName;
    const int requestId = m_requestId;
    // Cleared before the signal, so an id set by a receiver that starts the next run is not wiped.
    m_requestId = -1;
    emit printCompleted(status, printerName, requestId);
}

// Announces the result through printerConnected instead of returning it. A branch that knows the
// cause leaves its text as the last entry of m_status.errors, where onPrinterConnected() picks it
// up. For LAN no connection is made here; only the timer and the host are made ready.
void Partner::getConnectionStatus()
{
    bool ok = false;
    switch (m_connectionType) {
    case 1:
        ok = openSerial();
        break;
    case 2:
        if (!m_responseTimer) {
            m_responseTimer = new QTimer(this);
            m_responseTimer->setSingleShot(true);
            connect(m_responseTimer, &QTimer::timeout, this, &Partner::handleTimeout, Qt::UniqueConnection);
        }
        // The host goes into the request head as it is: a line break or blank there would add headers.
        ok = !m_lanInfo.host.isEmpty();
        // Other_Format catches invisible characters that isSpace() lets through, such as the zero
        // width space U+200B. An empty host skips the loop with ok already false.
        for (const QChar c : std::as_const(m_lanInfo.host)) {
            if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
                ok = false;
                break;
            }
        }
        if (!ok)
            m_status.errors.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
                "FPCommunicationStatus", "Adresa imprimantei Partner este goala sau contine spatii ori caractere de "
                                         "control.")));
        break;
    case 3:
        m_status.errors.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Conexiunea Bluetooth nu este implementata pentru Partner 200/600.")));
        ok = false;
        break;
    case 4:
        ok = openHid();
        break;
    default:
        ok = false;
        break;
    }
    emit printerConnected(ok);
}

void Partner::onPrinterConnected(bool connected)
{
    if (connected) {
        // A sale or the customer line opens the fiscal receipt on the device.
        if (m_current.command == Command::SELL || m_current.command == Command::CUSTOMER) {
            // Set before the write, since a write that fails may still have reached the device,
            // and retryOrPreserveCurrent() needs the flag to call the receipt uncertain.
            m_fiscalReceiptOpened = true;
            m_receiptOpeningSent = true;
        }
        if (!writeCommand(m_current.command, m_current.payload))
            getCommErrorStatus(FPCommunicationError::TransportWrite,
                               QString::fromUtf8(QT_TRANSLATE_NOOP(
                                   "FPCommunicationStatus", "Trimiterea comenzii catre imprimanta Partner a esuat.")));
        return;
    }
    // takeLast() removes the text so that it is not listed twice when retryOrPreserveCurrent()
    // appends it; if the command is resent instead, the text is dropped.
    const QString text = m_status.errors.isEmpty()
                             ? QString::fromUtf8(QT_TRANSLATE_NOOP(
                                   "FPCommunicationStatus", "Nu s-a putut realiza conexiunea cu imprimanta Partner."))
                             : m_status.errors.takeLast();
    getCommErrorStatus(FPCommunicationError::ConnectionFailed, text);
}

bool Partner::writeCommand(Command command, const QByteArray& payload)
{
    // Leftovers of an earlier answer must not be read as the start of this one.
    m_rxBuffer.clear();
    switch (m_connectionType) {
    case 1:
        return writeSerial(command, payload);
    case 2:
        return writeLan(command, payload);
    case 4:
        return writeHid(command, payload);
    default:
        return false;
    }
}

void Partner::getCommErrorStatus(FPCommunicationError code, const QString& text)
{
    // A timer left running could report the same failure a second time.
    if (m_responseTimer)
        m_responseTimer->stop();
    retryOrPreserveCurrent(code, text);
}

// Only RetryAutomatically commands are resent. Counting from zero, the default step gives resends
// after 200, 400 and 600 ms; the next failure, or the first one under another policy, stops the
// run.
void Partner::retryOrPreserveCurrent(FPCommunicationError code, const QString& text)
{
    if (m_current.policy == RecoveryPolicy::RetryAutomatically && m_retryCount < 3) {
        ++m_retryCount;
        m_pending.prepend(m_current);
        setPrintStarted(false);
        schedulePump(m_retryCount * m_timing.retryStepMs);
        return;
    }
    // The failed command goes first and the unsent ones follow in their order. Emptying m_pending
    // keeps them from going out after the failure.
    m_kept = m_pending;
    m_kept.prepend(m_current);
    m_pending.clear();
    m_status.error = code;
    m_status.hasErrors = true;
    m_status.errors.append(text.isEmpty() ? QString::fromUtf8(QT_TRANSLATE_NOOP(
                                                "FPCommunicationStatus", "Comunicarea cu imprimanta Partner a esuat."))
                                          : text);
    // A garbled answer, too, comes from a device that took the command.
    m_resultUncertain = code == FPCommunicationError::ResponseTimeout || code == FPCommunicationError::TransportWrite
        || code == FPCommunicationError::ConnectionFailed || code == FPCommunicationError::ResponseCrc
        || code == FPCommunicationError::SequenceMismatch || code == FPCommunicationError::MalformedResponse;
    if (m_resultUncertain && m_current.policy != RecoveryPolicy::RetryAutomatically) {
        m_status.hasInfo = true;
        m_status.info.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Nu se poate stabili sigur daca ultima comanda a fost executata. Verificati bonul "
                                     "si starea imprimantei inainte de Continua, pentru a evita dublarea comenzii.")));
    }
    // The receipt may have been finished by the device after the answer was lost.
    if (m_resultUncertain && m_fiscalReceiptOpened)
        m_receiptUncertain = true;
    setPrintStarted(false);
    print();
}

// Also clears m_resultUncertain, so Continue() has to read that flag beforehand.
void Partner::restorePendingForContinue()
{
    m_pending = m_kept;
    m_kept.clear();
    m_resultUncertain = false;
}

void Partner::Continue()
{
    const FPCommunicationError previous = m_status.error;
    m_status.reset();
    m_validationWarnings.clear();
    if (previous == FPCommunicationError::PaperOut) {
        // With nothing kept and the error now Validation, a second Continue() ends in the refusal
        // branch.
        m_kept.clear();
        m_status.hasErrors = true;
        m_status.error = FPCommunicationError::Validation;
        m_status.errors.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Continuarea automata nu este sigura dupa lipsa hartiei la Partner: aparatul "
                                     "poate relua singur tiparirea. Verificati bonul si starea imprimantei, apoi "
                                     "reemitenti numai operatiile confirmate ca neexecutate.")));
    } else if (!m_kept.isEmpty()) {
        const bool outcomeUnknown = m_resultUncertain;
        restorePendingForContinue();
        // Sent again, a sale or a payment the device may already have carried out would count twice.
        if (outcomeUnknown && m_pending.first().policy != RecoveryPolicy::RetryAutomatically) {
            qWarning() << "Partner Continue leaves out the command whose outcome is unknown" << "printer="
                       << m_printerName << "command=" << QString(QChar(int(m_pending.first().command)));
            m_pending.removeFirst();
            m_commandLeftOut = true;
            m_validationWarnings.append(ReceiptOutcome::leftOutWarning());
        }
        // The device is asked first: a printer that does not answer is found before anything is sent.
        if (m_pending.isEmpty() || m_pending.first().command != Command::STATUS) {
            // The new command lands at the tail and is then moved to the head. If a payment of
            // unknown outcome and a free line were kept, the payment is dropped and the queue
            // becomes STATUS, FREE_LINE. If the payment was the only command, STATUS runs alone
            // and finishRun() still reports the gap as an error.
            enqueueCommand(Command::STATUS, QJsonObject(), RecoveryPolicy::RetryAutomatically, QString());
            m_pending.prepend(m_pending.takeLast());
        }
    } else {
        ReceiptOutcome::refuseContinue(m_status, QStringLiteral("Partner"));
    }
    print();
}

bool Partner::receiptOpeningSent() const
{
    return m_receiptOpeningSent;
}

void Partner::handleTimeout()
{
    if (m_connectionType == 2) {
        if (m_lanFinished)
            return;
        // Raised before the socket is disposed of, so the exchange already counts as finished
        // during the disposal. The check above drops a timeout that comes after the exchange has
        // ended.
        m_lanFinished = true;
        disposeLanSocket();
    }
    getCommErrorStatus(
        FPCommunicationError::ResponseTimeout,
        StatusText::withDetails(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Imprimanta Partner nu a raspuns in %1 ms."))
            .arg(m_responseTimeout));
}

void Partner::dumpFrame(const char* tag, QByteArrayView bytes)
{
    if (FrameDumpSwitch::enabled())
        qDebug().noquote() << QStringLiteral("[PARTNER_FRAME_DUMP] %1=%2")
                                  .arg(QLatin1String(tag), QString::fromLatin1(bytes.toByteArray().toHex(' ')));
}

void Partner::restartResponseTimer()
{
    if (!m_responseTimer)
        return;
    // Each arrival restarts the wait, but never past the overall limit of the reply.
    qint64 wait = m_responseTimeout;
    // With the defaults, 5000 ms into a reply the wait stays 10000, at 26000 it shrinks to 4000,
    // and past 30000 it is 0, so the timer fires on the next pass of the event loop. Without a
    // started clock the full wait applies.
    if (m_replyClock.isValid())
        wait = qBound<qint64>(0, m_timing.replyLimitMs - m_replyClock.elapsed(), wait);
    m_responseTimer->start(int(wait));
}

} // namespace QOrvaneFiscalPrinter

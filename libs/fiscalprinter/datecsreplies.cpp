/*
 * Turns the outcome of one exchange with the printer into the run's status and decides what
 * happens to the commands still queued. An answered command passes through getErrorStatus, a
 * failed exchange through getCommErrorStatus, and a command ended with a message from the driver
 * itself through finishCurrentCommandWithError. All three share m_status, which gathers results
 * over the whole run, and hand over to print(), which sends the next entry of m_commands or, when
 * that queue is empty, reports the result. A failure therefore empties m_commands and, except for
 * a Z report, saves the unfinished part in m_continueCommands for Continue.
 */
#include "datecs.h"

#include "statustext.h"

#include "datecsdeviceerrors.h"
#include "datecsstatusmessage.h"

#include <QDebug>

namespace QOrvaneFiscalPrinter {

namespace {

// Counts as a completed VOID, not as a failure, while m_zeroTotalBill is set; see
// readDeviceErrorCode.
constexpr int ZeroTotalVoidCode = -111066;

// The code before the first separator as a 32-bit integer; false when there is none or it is unreadable.
bool readLeadingCode(const QString& data, const QString& separator, int& code)
{
    // An empty separator is found at 0 and so is refused by the same test as an empty first field.
    // For "-111066" followed by a separator the cut is 7 and the code is -111066.
    const qsizetype cut = data.indexOf(separator);
    if (data.isEmpty() || cut <= 0)
        return false;
    bool ok = false;
    // Parsed wide first, so that a value such as 3000000000 is refused by the range check instead
    // of being cut down to a different int. The caller's code stays untouched on every false
    // return.
    const qlonglong value = data.left(cut).toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    code = static_cast<int>(value);
    return true;
}

// Keeps the flag and the list in step, and appends so that errors already found in the same reply
// are not lost.
void recordError(FPCommunicationStatus& status, const QString& text)
{
    status.hasErrors = true;
    status.errors.append(text);
}

// STOP is matched by its beginning because more text may follow it in the same field; the other
// two must match whole.
bool isLogoControlStep(const QString& firstField)
{
    return firstField == QLatin1String("START") || firstField == QLatin1String("UPDATE")
           || firstField.startsWith(QLatin1String("STOP"));
}

} // namespace

// Handles one answered command. The order matters: each step reads what the earlier ones left in
// m_status, and hasErrors must be final before the receipt is tracked and the queue is kept or
// dropped.
void Datecs::getErrorStatus()
{
    // Read before paper recovery gets the reply, so that the cover, paper and receipt flags are
    // current even while the run is waiting for paper.
    readStatusFlags();
    // True means recovery has taken the reply over: it has either scheduled another poll or
    // already called print(). Going on here would handle the same reply twice and could touch a
    // driver destroyed by a receiver of printCompleted.
    if (handlePaperRecoveryResponse())
        return;
    // An answer arrived, so a later Continue must build a new frame instead of sending the held
    // one again.
    m_frameFailed = false;
    readStatusBits();
    // The code is looked at only when the status bits show no error, so one fault is not reported
    // twice.
    if (!m_status.hasErrors)
        readDeviceErrorCode();
    if (m_status.hasErrors && m_statusBytes.size() >= 3 && DatecsStatusMessage::isPaperOut(m_statusBytes))
        m_status.error = FPCommunicationError::PaperOut;
    // Readers may record errors of their own for a malformed reply, which is why this precedes
    // trackReceipt and the hasErrors test.
    readCommandFields();
    trackReceipt();
    if (m_status.hasErrors)
        keepRestForContinue();
    setPrintStarted(false);
    // After an error the queue is empty and this ends the run; otherwise it sends the next
    // command.
    print();
}

void Datecs::readStatusFlags()
{
    // With fewer than three bytes the flags keep their previous values.
    if (m_statusBytes.size() < 3)
        return;
    m_status.coverOpen = DatecsStatusMessage::isCoverOpen(m_statusBytes);
    m_status.paperOut = DatecsStatusMessage::isPaperOut(m_statusBytes);
    m_status.receiptState = static_cast<quint8>(DatecsStatusMessage::receiptState(m_statusBytes));
}

// Errors are replaced only when the status bytes report some, and hasErrors is never lowered here.
// Warnings are replaced by every reply, which is why print() adds the validation warnings only at
// the end of the run.
void Datecs::readStatusBits()
{
    QList<QString> errors;
    QList<QString> warnings;
    if (DatecsStatusMessage::GetError(m_statusBytes, errors, warnings)) {
        m_status.hasErrors = true;
        m_status.errors = errors;
    }
    m_status.warnings = warnings;
    m_status.hasWarnings = !warnings.isEmpty();
}

// Judges the numeric code that leads the reply. A missing, empty or unreadable code is an error in
// itself, zero is success, and any other value is translated through m_deviceErrors, apart from
// the zero-total case.
void Datecs::readDeviceErrorCode()
{
    const QString invalidReply =
        QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raspuns comanda CURRENT_FISCAL invalid."));
    const qsizetype cut = m_responseData.indexOf(m_separator);
    if (m_responseData.isEmpty() || cut <= 0) {
        recordError(m_status, invalidReply);
        return;
    }
    int code = 0;
    const bool readable = readLeadingCode(m_responseData, m_separator, code);
    qInfo() << "Datecs parsed response" << "command=" << commandText(m_currentCommand)
            << "errorCode=" << (readable ? QString::number(code) : QStringLiteral("invalid")) << "data=" << m_responseData;
    if (!readable) {
        // The closing command is excluded so that the same code in answer to it becomes an
        // ordinary error; otherwise each such answer would queue another close without end.
        recordError(m_status, invalidReply);
    } else if (code == ZeroTotalVoidCode && m_zeroTotalBill && m_currentCommand != CLOSE_FISCAL_RECEIPT) {
        qInfo() << "Datecs zero-total fiscal bill: VOID completed; closing receipt without cancellation";
        // The rest of the queue is replaced by a single close. No error is recorded, so
        // getErrorStatus goes on to print(), which sends it.
        m_commands.clear();
        m_commands.append(CommandEntry{{CLOSE_FISCAL_RECEIPT, QString()}});
    } else if (code != 0) {
        recordError(m_status, DatecsDeviceErrors::message(m_deviceErrors, code));
    }
}

// The data fields some commands answer with, whatever the status bits and the code said.
void Datecs::readCommandFields()
{
    using Reader = void (Datecs::*)(const QStringList&);
    struct Rule
    {
        Command command;
        Reader read;
    };
    // Each command appears once and the search stops at the first match. A command without a row
    // adds no fields to the status.
    static constexpr Rule rules[] = {
        {OPEN_FISCAL_RECEIPT, &Datecs::readDocumentNumbers},
        {REGISTER_SALE, &Datecs::readDocumentNumbers},
        {READ_VAT_RATES, &Datecs::readVatRates},
        {CLOSE_FISCAL_RECEIPT, &Datecs::readCloseNumbers},
        {DAILY_REPORT, &Datecs::readDailyReport},
        {DIAGNOSTIC_INFO, &Datecs::readDiagnostic},
        {LOGO, &Datecs::readLogoChecksum},
        {PROGRAMMING, &Datecs::readPayMethod},
    };
    // Empty parts are kept so that positions stay fixed: field 0 is the code and the data starts
    // at field 1.
    const QStringList fields = m_responseData.split(m_separator);
    for (const Rule& rule : rules) {
        if (rule.command == m_currentCommand) {
            (this->*rule.read)(fields);
            return;
        }
    }
}

// Fills only what is still empty, so the numbers from the first reply that carried them survive
// the later sale replies of the same run. Two fields are enough for the document number; the other
// two numbers need four.
void Datecs::readDocumentNumbers(const QStringList& fields)
{
    if (fields.size() >= 2 && m_status.docNumber.isEmpty())
        m_status.docNumber = fields.at(1);
    if (fields.size() >= 4) {
        if (m_status.zNumber.isEmpty())
            m_status.zNumber = fields.at(2);
        if (m_status.receiptNumber.isEmpty())
            m_status.receiptNumber = fields.at(3);
    }
}

void Datecs::readVatRates(const QStringList& fields)
{
    // The last field read is number 8, hence at least nine. The result is eight info entries: the
    // "TVA" marker and then fields 2 to 8 in reply order.
    if (fields.size() < 9) {
        recordError(m_status, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                                  "Raspuns Datecs malformat pentru cotele TVA.")));
        return;
    }
    m_status.info.append(QStringLiteral("TVA"));
    for (int k = 2; k <= 8; ++k)
        m_status.info.append(fields.at(k));
    m_status.hasInfo = true;
}

// Fills gaps like readDocumentNumbers, but takes nothing from a reply of fewer than four fields
// and does not treat a short one as an error.
void Datecs::readCloseNumbers(const QStringList& fields)
{
    if (fields.size() < 4)
        return;
    if (m_status.docNumber.isEmpty())
        m_status.docNumber = fields.at(1);
    if (m_status.zNumber.isEmpty())
        m_status.zNumber = fields.at(2);
    if (m_status.receiptNumber.isEmpty())
        m_status.receiptNumber = fields.at(3);
}

void Datecs::readDailyReport(const QStringList& fields)
{
    if (fields.size() >= 2)
        m_status.zNumber = fields.at(1);
    else
        recordError(m_status, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                                  "Raspuns Datecs malformat pentru raportul fiscal.")));
}

void Datecs::readDiagnostic(const QStringList& fields)
{
    // Fields up to number 7 are required; the fiscal memory number in field 8 is optional and
    // becomes empty when absent.
    if (fields.size() < 8) {
        recordError(m_status,
                    QString::fromUtf8(QT_TRANSLATE_NOOP(
                        "FPCommunicationStatus", "Raspuns Datecs malformat pentru informatiile de diagnostic.")));
        return;
    }
    m_model = fields.at(1).trimmed();
    qInfo() << "Datecs diagnostic firmware" << "model=" << m_model << "firmwareRevision=" << fields.at(2).trimmed()
            << "firmwareDate=" << fields.at(3).trimmed() << "firmwareTime=" << fields.at(4).trimmed()
            << "checksum=" << fields.at(5).trimmed() << "switchMask=" << fields.at(6).trimmed();
    m_status.serialNumber = fields.at(7).trimmed();
    m_status.fiscalMemoryNumber = fields.size() > 8 ? fields.at(8).trimmed() : QString();
    // Only the presence of the two identifiers is logged, not their values.
    qInfo() << "Datecs diagnostic identifiers received" << "serialPresent="
            << (m_status.serialNumber.isEmpty() ? "false" : "true") << "fiscalMemoryPresent="
            << (m_status.fiscalMemoryNumber.isEmpty() ? "false" : "true");
    // A model that is not in the table leaves the text length limit as it was.
    const auto known = MaxNonFiscalTextList.constFind(m_model);
    if (known != MaxNonFiscalTextList.constEnd())
        m_maxNonFiscalTextLength = known.value();
}

// Compares the printer's running sum with the driver's after each image piece. It splits the reply
// again without empty parts, so the sum is the second non-empty field, and therefore ignores the
// list it is given.
void Datecs::readLogoChecksum(const QStringList&)
{
    const QStringList replyFields = m_responseData.split(m_separator, Qt::SkipEmptyParts);
    qDebug() << "=============" << replyFields;
    if (replyFields.size() < 2 || m_currentPayload.startsWith(QLatin1String("STOP")))
        return;
    const QStringList parts = m_currentPayload.split(m_separator, Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        recordError(m_status, QString::fromUtf8(QT_TRANSLATE_NOOP(
                                  "FPCommunicationStatus", "Parametru Datecs malformat pentru incarcare logo.")));
        return;
    }
    // Only the image pieces carry a checksum; the opening and closing steps are not Base64.
    if (isLogoControlStep(parts.first()))
        return;
    const QByteArray decoded = QByteArray::fromBase64(parts.first().toUtf8());
    // The sum adds the decoded bytes as unsigned values and carries on from piece to piece. Bytes
    // 01 02 FF add 1 + 2 + 255 = 258, so a first piece holding them matches a reported hexadecimal
    // 102.
    quint32 pieceSum = 0;
    for (const char c : decoded)
        pieceSum += static_cast<unsigned char>(c);
    // Added as quint32 because unsigned overflow wraps, while signed overflow is undefined.
    m_logoChecksum = static_cast<int>(static_cast<quint32>(m_logoChecksum) + pieceSum);
    bool ok = false;
    const qlonglong reported = replyFields.at(1).toLongLong(&ok, 16);
    // An unreadable or out-of-range sum becomes 0 and so fails the comparison unless the driver's
    // own sum is 0 as well.
    const int printerSum =
        (ok && reported >= std::numeric_limits<int>::min() && reported <= std::numeric_limits<int>::max())
            ? static_cast<int>(reported)
            : 0;
    if (printerSum == m_logoChecksum)
        return;
    qDebug() << "WRONG LOGO CHECKSUM" << printerSum << m_logoChecksum;
    recordError(m_status, StatusText::withDetails(
                              QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                "Suma de control a logo-ului nu corespunde: imprimanta raporteaza %1, "
                                                "driverul a trimis %2."))
                              .arg(printerSum)
                              .arg(m_logoChecksum));
    // The piece goes out again with Continue, so its bytes leave the sum until then.
    m_logoChecksum = static_cast<int>(static_cast<quint32>(m_logoChecksum) - pieceSum);
}

// Collects one setting per reply while a payment method read is active; other PROGRAMMING replies
// pass untouched. Slots 0 to 8 take the "0" or "1" of Payment_forbidden by the index that was
// sent, and slot 9 takes the PayNamePgmbl text. print() checks the whole list when the queue runs
// out.
void Datecs::readPayMethod(const QStringList& fields)
{
    if (!m_payMethodReadActive)
        return;
    const QStringList payloadFields = m_currentPayload.split(m_separator);
    const QString name = payloadFields.value(0).trimmed();
    bool indexOk = false;
    const int index = payloadFields.value(1).toInt(&indexOk, 10);
    const QString value = fields.value(1).trimmed();
    const bool forbiddenRead = name == QLatin1String("Payment_forbidden") && indexOk && index >= 0 && index <= 8
                               && (value == QLatin1String("0") || value == QLatin1String("1"));
    const bool nameRead = name == QLatin1String("PayNamePgmbl");
    if (fields.size() < 2 || (!forbiddenRead && !nameRead)) {
        recordError(m_status, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                                  "Raspuns Datecs malformat pentru metoda de plata.")));
    } else if (forbiddenRead) {
        // Pads with empty slots up to the index: a first reply for index 3 gives four slots, of
        // which 0 to 2 are empty. print() later names those still empty as missing.
        while (m_payMethodInfo.size() <= index)
            m_payMethodInfo.append(QString());
        m_payMethodInfo[index] = value;
        qInfo() << "Datecs payment method read" << "index=" << index << "forbidden=" << value;
    } else {
        while (m_payMethodInfo.size() <= 9)
            m_payMethodInfo.append(QString());
        m_payMethodInfo[9] = value;
        qInfo() << "Datecs payment method name read";
    }
}

// Remembers whether a fiscal receipt is open on the device, which getCommErrorStatus uses to call
// a lost answer uncertain. A failed close or cancel leaves the receipt marked as open.
void Datecs::trackReceipt()
{
    if (m_currentCommand == OPEN_FISCAL_RECEIPT)
        m_fiscalReceiptOpened = !m_status.hasErrors;
    else if ((m_currentCommand == CLOSE_FISCAL_RECEIPT || m_currentCommand == CANCEL_FISCAL_RECEIPT) && !m_status.hasErrors)
        m_fiscalReceiptOpened = false;
}

// A failed Z report is never sent again by itself; any other failure keeps the rest for Continue.
void Datecs::keepRestForContinue()
{
    if (isCurrentZReport()) {
        m_continueCommands.clear();
        m_status.errors.prepend(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Verificați numărul Z pe imprimantă înainte de a trimite alt raport Z; comanda "
                                     "nu va fi reluată automat.")));
    } else {
        // The failed command goes first: if B fails with C and D queued, Continue gets B, C, D.
        m_continueCommands = QList<CommandEntry>{CommandEntry{{m_currentCommand, m_currentPayload}}} + m_commands;
    }
    m_commands.clear();
}

// Ends the run after an exchange that brought no usable answer. The command may or may not have
// been carried out, so the messages warn about an interrupted receipt or a Z report.
void Datecs::getCommErrorStatus()
{
    // Taken before the flags are cleared below, because the operator's messages are added only
    // after m_status has been reset.
    const bool recoveryInterrupted = m_paperRecoveryWaiting || m_paperRecoveryInterrupted;
    m_paperRecoveryInterrupted = false;
    if (m_paperRecoveryWaiting) {
        if (m_paperRecoveryTimer)
            m_paperRecoveryTimer->stop();
        m_paperRecoveryWaiting = false;
        // The parked rest of the receipt is dropped, so a later Continue cannot send it.
        m_paperRecoveryCommands.clear();
        emit paperRecoveryChanged(false, m_requestId);
    }
    // Tells Continue to send the held frame again instead of building a new one.
    m_frameFailed = true;
    m_status.reset();
    m_status.hasErrors = true;
    m_status.error = static_cast<FPCommunicationError>(m_commError);

    QString text;
    // The reason-specific texts do not apply to a failed connection, which goes on to the stored
    // connection error or the general message.
    if (m_commError != FPCommunicationError::ConnectionFailed && m_failureReason == 21) {
        text = QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare de comunicatie.(NAK)"));
    } else if (m_commError != FPCommunicationError::ConnectionFailed && m_failureReason == 24) {
        text = QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare de comunicatie.(SER)"));
    } else if (m_commError != FPCommunicationError::ConnectionFailed && m_failureReason == 25) {
        text = m_malformedReason.isEmpty()
                   ? QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raspuns Datecs malformat."))
                   : StatusText::withDetails(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raspuns Datecs malformat: %1"))
                         .arg(m_malformedReason);
    } else if (!m_lastConnectionError.isEmpty()) {
        text = m_lastConnectionError;
    } else {
        text = QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Eroare de comunicație. Nu am primit niciun răspuns de la imprimantă."));
        if (m_connectionType == PrinterConnectionType::BLUETOOTH) {
            text = StatusText::withDetails(
                       QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                         "%1 Verificați pe imprimanta Datecs că interfața pentru conexiunea cu PC este "
                                         "setată pe Bluetooth și că imprimanta este în modul «Conexiune cu PC»."))
                       .arg(text);
        }
    }
    m_status.errors = QStringList{text};
    // Cleared even when another text was chosen, so that it cannot describe a later failure.
    m_lastConnectionError.clear();

    // A receipt stopped by paper-out is half printed: the operator must learn that its rest was
    // not sent and that sending it again whole would repeat what the printer already did.
    if (recoveryInterrupted) {
        qWarning() << "[DATECS_RECOVERY] link-failed printer=" << m_printerName << "requestId=" << m_requestId;
        m_status.errors.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Recuperarea bonului intrerupt nu a putut fi finalizata in siguranta.")));
        m_status.hasInfo = true;
        m_status.info.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus",
            "Verificati bonul la imprimanta. Nu retrimiteti bonul integral: unele comenzi pot fi deja executate.")));
    }

    // The receipt may have been closed by the device after the answer was lost; sent again whole it
    // would be sold twice.
    if (m_fiscalReceiptOpened)
        m_receiptUncertain = true;

    // The report may already have been printed, so nothing is kept: Continue then has no commands
    // and refuses.
    if (isCurrentZReport()) {
        m_status.errors.prepend(QString::fromUtf8(
            QT_TRANSLATE_NOOP("FPCommunicationStatus",
                              "Rezultatul raportului Z este incert. Verificați raportul tipărit și numărul Z pe "
                              "imprimantă înainte de orice comandă nouă. Tallomer nu retrimite automat raportul.")));
        m_continueCommands.clear();
    } else {
        m_continueCommands = QList<CommandEntry>{CommandEntry{{m_currentCommand, m_currentPayload}}} + m_commands;
    }
    m_commands.clear();
    setPrintStarted(false);
    print();
}

// Ends the run with the caller's message and the Validation error. The frame is not marked as
// failed, so Continue goes through print() and the command gets a fresh frame.
void Datecs::finishCurrentCommandWithError(const QString& message)
{
    m_frameFailed = false;
    m_status.reset();
    m_status.hasErrors = true;
    m_status.error = FPCommunicationError::Validation;
    m_status.errors = QStringList{message};
    m_continueCommands = QList<CommandEntry>{CommandEntry{{m_currentCommand, m_currentPayload}}} + m_commands;
    m_commands.clear();
    setPrintStarted(false);
    print();
}

} // namespace QOrvaneFiscalPrinter

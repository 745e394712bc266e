/*
 * Runs printer commands one at a time against the Datecs, Tremol or Partner driver selected by
 * m_type. A command is wrapped in a closure and queued by enqueueOperation; startNextOperation
 * takes it out and runs it, and dispatch calls the matching driver or refuses. The driver's reply
 * returns through onDriverPrintCompleted to completeActiveOperation, which emits printDone and
 * schedules the next start through the event loop. m_busy marks an active operation, m_completing
 * the delivery of its answer and m_closing a running CloseConnection; together they keep
 * re-entrant calls from signal receivers in order.
 */
#include "fiscalprinter.h"

#include "statustext.h"

#include "receiptoutcome.h"

#include "datecs.h"
#include "partner.h"
#include "paymethods.h"
#include "tremol.h"
#include "vats.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaObject>

#include <dlfcn.h>
#include <limits>

#include "fiscalprinteridentity.h"

#ifndef QORVANE_FP_VERSION
#error "the build passes the library version"
#endif
#ifndef QORVANE_FP_BUILD_CONFIGURATION
#error "the build passes the build configuration"
#endif
#ifndef QORVANE_FP_BUILD_HASH
#error "the build passes the build hash"
#endif

namespace QOrvaneFiscalPrinter {

namespace {

// Fallback text for dispatch when the caller gave no refusal of its own for a printer type.
QString invalidTypeText()
{
    return QStringLiteral("Tipul imprimantei fiscale nu este valid.");
}

// Sets the flag, the single message and the code together, so that receivers may test whichever of
// them they use.
FPCommunicationStatus errorStatus(const QString& message, FPCommunicationError code)
{
    FPCommunicationStatus status;
    status.hasErrors = true;
    status.errors = QStringList{message};
    status.error = code;
    return status;
}

} // namespace

// Records the type and creates no driver; a command run while the driver pointer for that type is
// null is answered with an error by dispatch.
FiscalPrinter::FiscalPrinter(FiscalPrinterType::FpType type, QObject* parent) : QObject(parent), m_type(type) {}

// The QObject base destructor deletes the children after this body has run, so driver pointers and
// closures are dropped first.
FiscalPrinter::~FiscalPrinter()
{
    // Waiting and active actions go unrun and unanswered; the driver follows as a child.
    m_datecs.clear();
    m_tremol.clear();
    m_partner.clear();
    m_queue.clear();
    resetActiveOperation();
}

QString FiscalPrinter::LibraryVersion()
{
    return QStringLiteral(QORVANE_FP_VERSION);
}

QString FiscalPrinter::BuildConfiguration()
{
    return QStringLiteral(QORVANE_FP_BUILD_CONFIGURATION);
}

QString FiscalPrinter::BuildId()
{
    // The three macros must expand to string literals, because adjacent literals are joined at
    // compile time: "1.0", "Release" and "abc" give 1.0-Release-abc.
    return QStringLiteral(QORVANE_FP_VERSION "-" QORVANE_FP_BUILD_CONFIGURATION "-" QORVANE_FP_BUILD_HASH);
}

QString FiscalPrinter::LibraryFilePath()
{
    // dladdr finds the module that contains a given address. Passing this function's own address
    // yields the shared library, or the executable when the code is linked into it statically. A
    // failed lookup, signalled by 0, or a missing name gives an empty string.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&FiscalPrinter::LibraryFilePath), &info) == 0 || !info.dli_fname
        || info.dli_fname[0] == '\0')
        return QString();
    const QString loaded = QString::fromLocal8Bit(info.dli_fname);
    // canonicalFilePath resolves symbolic links but returns an empty string when the file does not
    // exist, for instance after it was replaced on disk; the path reported by the loader is used
    // then.
    const QString canonical = QFileInfo(loaded).canonicalFilePath();
    return canonical.isEmpty() ? loaded : canonical;
}

// Assigning a fresh value also destroys the stored closure and releases whatever it captured.
void FiscalPrinter::resetActiveOperation()
{
    m_activeOperation = PendingOperation{};
}

void FiscalPrinter::enqueueOperation(QString name, int requestId, std::function<void()> action)
{
    // The operation id is used up even when the queue turns out to be full, so gaps in the
    // sequence are normal.
    const quint64 operationId = m_nextOperationId++;
    // A negative request id means the caller has none. Internal ids count downwards to stay apart
    // from callers' non-negative ones: after -5 comes -6, and after the smallest 32-bit value the
    // count restarts at -1, since subtracting there would overflow.
    if (requestId < 0) {
        requestId = m_nextInternalRequestId;
        m_nextInternalRequestId = requestId == std::numeric_limits<qint32>::min() ? -1 : requestId - 1;
    }
    // The limit counts waiting operations; the active one has already left the queue. A refusal is
    // delivered through printDone before this call returns, with no operationQueued signal.
    if (m_queue.size() >= MaxPendingOperations) {
        emit printDone(errorStatus(QStringLiteral("Coada pluginului fiscal este plina."), FPCommunicationError::Busy),
                       activePrinterName(), requestId);
        return;
    }
    m_queue.append(PendingOperation{operationId, requestId, name, std::move(action)});
    qInfo().noquote() << "FiscalPrinter operation queued" << QStringLiteral("operationId=%1").arg(operationId)
                      << QStringLiteral("requestId=%1").arg(requestId) << QStringLiteral("name=%1").arg(name)
                      << QStringLiteral("pending=%1").arg(m_queue.size());
    // Emitted before any start, so receivers see an operation queued before they see it started.
    // The flags are read afterwards because a receiver may have changed them.
    emit operationQueued(operationId, requestId, name);
    // While closing, the driver is about to drop whatever run it holds; an operation submitted from a
    // cancellation receiver starts once the close is done.
    if (!m_busy && !m_closing)
        startNextOperation();
}

// For bills whose records belong to the caller: the closure may use them during this call but not
// later. It is therefore run at once or not at all.
void FiscalPrinter::enqueueBorrowedBillOperation(QString name, int requestId, std::function<void()> action)
{
    // An idle printer is not enough. Between a completion and the scheduled next start, m_busy is
    // false while older work still waits; startNextOperation would take that work first and leave
    // this bill in the queue.
    if (!m_busy && m_queue.isEmpty() && !m_closing) {
        enqueueOperation(name, requestId, std::move(action));
        return;
    }
    // Releases the closure now, so that no borrowed pointer it holds stays in the queue.
    action = nullptr;
    // The substitute takes the bill's place in the queue and answers with a validation error when
    // its turn comes, so the caller still gets a printDone for the request.
    enqueueOperation(name, requestId, [this, name] {
        completeActiveOperationWithError(
            QStringLiteral("Operatia %1 nu poate fi amanata deoarece tipul bonului nu poate fi copiat in siguranta.")
                .arg(name),
            FPCommunicationError::Validation);
    });
}

// May be called at any time: it does nothing while an operation is active, the queue is empty or
// the connection is closing. Direct and scheduled starts can therefore overlap without running two
// operations.
void FiscalPrinter::startNextOperation()
{
    if (m_busy || m_queue.isEmpty() || m_closing)
        return;
    m_activeOperation = m_queue.takeFirst();
    m_busy = true;
    // The driver must hold the id before the action runs, because onDriverPrintCompleted drops a
    // completion whose id differs from the active one.
    setDriverRequestId(m_activeOperation.requestId);
    qInfo().noquote() << "FiscalPrinter operation started"
                      << QStringLiteral("operationId=%1").arg(m_activeOperation.operationId)
                      << QStringLiteral("requestId=%1").arg(m_activeOperation.requestId)
                      << QStringLiteral("name=%1").arg(m_activeOperation.name)
                      << QStringLiteral("pending=%1").arg(m_queue.size());
    emit operationStarted(m_activeOperation.operationId, m_activeOperation.requestId, m_activeOperation.name);
    if (!m_busy)
        return; // a receiver closed the connection
    // Works on a copy because an action can finish before it returns, as a refusal in dispatch
    // does. Completion resets m_activeOperation, which would destroy the closure while it is still
    // executing.
    const std::function<void()> action = m_activeOperation.action;
    // Calling an empty std::function throws. Answering with an error instead also lets the queue
    // move on.
    if (!action) {
        completeActiveOperationWithError(QStringLiteral("Operatia fiscala nu are o actiune executabila."),
                                         FPCommunicationError::Validation);
        return;
    }
    // Returning from the action does not end the operation; m_busy stays set until it is completed
    // or the connection is closed.
    action();
}

void FiscalPrinter::completeActiveOperation(FPCommunicationStatus status, const QString& printerName)
{
    // A second completion while the first printDone is delivered would answer the operation twice.
    if (!m_busy || m_completing)
        return;
    // Keeps the identifying fields for the signals and leaves out the closure, which is not needed
    // any more.
    const PendingOperation finished{m_activeOperation.operationId, m_activeOperation.requestId,
                                    m_activeOperation.name, nullptr};
    qInfo().noquote() << "FiscalPrinter operation finished"
                      << QStringLiteral("operationId=%1").arg(finished.operationId)
                      << QStringLiteral("requestId=%1").arg(finished.requestId)
                      << QStringLiteral("name=%1").arg(finished.name)
                      << QStringLiteral("hasErrors=%1").arg(status.hasErrors ? "true" : "false")
                      << QStringLiteral("pending=%1").arg(m_queue.size());
    emit operationFinished(finished.operationId, finished.requestId, finished.name, status.error);
    // m_busy stays true during delivery, so a command submitted by a printDone receiver waits in
    // the queue. CloseConnection reads m_completing to avoid sending a second, cancelled answer
    // for this operation.
    m_completing = true;
    // A receiver may delete this printer while handling printDone; without the guard the lines
    // below would write to freed memory.
    QPointer<FiscalPrinter> guard(this);
    emit printDone(status, printerName, finished.requestId);
    if (!guard)
        return;
    m_completing = false;
    m_busy = false;
    resetActiveOperation();
    // Starting from the event loop keeps a series of immediately refused operations from nesting
    // ever deeper on the stack. If a new command arrives first, enqueueOperation appends it and
    // starts the oldest waiting one, so the order holds and the scheduled call finds m_busy set.
    QMetaObject::invokeMethod(this, [this] { startNextOperation(); }, Qt::QueuedConnection);
}

// Used for failures found on this side of the driver; the answer takes the same path as a driver's
// reply.
void FiscalPrinter::completeActiveOperationWithError(const QString& message, FPCommunicationError code)
{
    completeActiveOperation(errorStatus(message, code), activePrinterName());
}

void FiscalPrinter::onDriverPrintCompleted(FPCommunicationStatus status, QString printerName, int requestId)
{
    // CloseConnection clears m_busy, so a reply that the driver sends during or after the close
    // ends here instead of answering a second time.
    if (!m_busy) {
        qWarning().noquote() << "FiscalPrinter ignored completion without an active operation"
                             << QStringLiteral("driverRequestId=%1").arg(requestId)
                             << QStringLiteral("printer=%1").arg(printerName);
        return;
    }
    // A late reply must not finish the operation that followed it: with request 8 active, a
    // completion for 7 is logged and dropped, and 8 remains active.
    if (requestId != m_activeOperation.requestId) {
        qWarning().noquote() << "FiscalPrinter ignored mismatched driver request id"
                             << QStringLiteral("operationId=%1").arg(m_activeOperation.operationId)
                             << QStringLiteral("expectedRequestId=%1").arg(m_activeOperation.requestId)
                             << QStringLiteral("driverRequestId=%1").arg(requestId);
        return;
    }
    completeActiveOperation(status, printerName);
}

// A missing driver is passed over silently here; dispatch reports it when the action runs.
void FiscalPrinter::setDriverRequestId(int requestId)
{
    switch (m_type) {
    case FiscalPrinterType::DATECS:
        if (m_datecs)
            m_datecs->m_requestId = requestId;
        break;
    case FiscalPrinterType::TREMOL:
        if (m_tremol)
            m_tremol->m_requestId = requestId;
        break;
    case FiscalPrinterType::PARTNER:
        if (m_partner)
            m_partner->m_requestId = requestId;
        break;
    default:
        break;
    }
}

// An empty handler means that the printer type does not support the command, and the matching
// refusal text is sent. Support is tested before the driver pointer, so UploadLogo on a Tremol
// answers with its refusal even when the driver is gone. A refusal completes the operation at
// once; otherwise the driver has to report completion.
void FiscalPrinter::dispatch(const std::function<void(Datecs&)>& datecs, const std::function<void(Tremol&)>& tremol,
                             const std::function<void(Partner&)>& partner, const QString& tremolRefusal,
                             const QString& partnerRefusal, const QString& otherRefusal)
{
    // QT_TRANSLATE_NOOP marks the text for the translation tools and returns it unchanged; no
    // translation happens here.
    const QString gone = QString::fromUtf8(
        QT_TRANSLATE_NOOP("FPCommunicationStatus", "Driverul imprimantei fiscale nu mai este disponibil."));
    auto refuse = [this](const QString& text) {
        completeActiveOperationWithError(text, FPCommunicationError::Validation);
    };
    switch (m_type) {
    case FiscalPrinterType::DATECS:
        if (!datecs)
            refuse(otherRefusal.isEmpty() ? invalidTypeText() : otherRefusal);
        else if (m_datecs)
            datecs(*m_datecs);
        else
            refuse(gone);
        return;
    case FiscalPrinterType::TREMOL:
        if (!tremol)
            refuse(tremolRefusal);
        else if (m_tremol)
            tremol(*m_tremol);
        else
            refuse(gone);
        return;
    case FiscalPrinterType::PARTNER:
        if (!partner)
            refuse(partnerRefusal);
        else if (m_partner)
            partner(*m_partner);
        else
            refuse(gone);
        return;
    default:
        // Unknown types share otherRefusal with a Datecs command that has no handler.
        refuse(otherRefusal.isEmpty() ? invalidTypeText() : otherRefusal);
        return;
    }
}

void FiscalPrinter::GetPrinterStatus(int requestId)
{
    enqueueOperation(QStringLiteral("GetPrinterStatus"), requestId, [this] {
        dispatch([](Datecs& d) { d.GetPrinterStatus(); }, [](Tremol& t) { t.GetPrinterStatus(); },
                 [](Partner& p) { p.GetPrinterStatus(); });
    });
}

// Datecs has a separate poll call; the other two drivers run their ordinary status request.
void FiscalPrinter::PollPrinterStatus(int requestId)
{
    enqueueOperation(QStringLiteral("PollPrinterStatus"), requestId, [this] {
        dispatch([](Datecs& d) { d.PollPrinterStatus(); }, [](Tremol& t) { t.GetPrinterStatus(); },
                 [](Partner& p) { p.GetPrinterStatus(); });
    });
}

void FiscalPrinter::GetTVARates(int requestId)
{
    enqueueOperation(QStringLiteral("GetTVARates"), requestId, [this] {
        // The empty Tremol text is not used, because a Tremol handler is given.
        dispatch([](Datecs& d) { d.GetTVARates(); }, [](Tremol& t) { t.GetTVARates(); }, nullptr, QString(),
                 QStringLiteral("Citirea cotelor TVA nu este implementata pentru imprimante Partner."));
    });
}

void FiscalPrinter::GetPayMethods(int requestId)
{
    enqueueOperation(QStringLiteral("GetPayMethods"), requestId, [this] {
        dispatch([](Datecs& d) { d.GetPayMethods(); }, [](Tremol& t) { t.GetPayMethods(); }, nullptr, QString(),
                 QStringLiteral("Citirea metodelor de plata nu este implementata pentru imprimante Partner."));
    });
}

// Arguments are captured by value because the closure may run long after the caller has returned.
void FiscalPrinter::PrintFiscalReport(Enums::FiscalReportType type, int requestId)
{
    enqueueOperation(QStringLiteral("PrintFiscalReport"), requestId, [this, type] {
        dispatch([type](Datecs& d) { d.PrintFiscalReport(type); }, [type](Tremol& t) { t.PrintFiscalReport(type); },
                 [type](Partner& p) { p.PrintFiscalReport(type); });
    });
}

void FiscalPrinter::PrintFiscalReportInterval(Enums::FiscalReportIntervalType type, QDate from, QDate to,
                                              int requestId)
{
    // Tremol's refusal is sent when the operation reaches its turn, not when the method is called.
    enqueueOperation(QStringLiteral("PrintFiscalReportInterval"), requestId, [this, type, from, to] {
        dispatch([=](Datecs& d) { d.PrintFiscalReportInterval(type, from, to); }, nullptr,
                 [=](Partner& p) { p.PrintFiscalReportInterval(type, from, to); },
                 QStringLiteral("Raportul periodic nu este implementat pentru imprimante Tremol."));
    });
}

// The operator number and password reach the Tremol driver; the other two take just the amount and
// text.
void FiscalPrinter::Monetar(dec::decimal<10, dec::half_up_round_policy> amount, QString text, int operatorNumber,
                            int operatorPassword, int requestId)
{
    enqueueOperation(QStringLiteral("Monetar"), requestId, [this, amount, text, operatorNumber, operatorPassword] {
        dispatch([=](Datecs& d) { d.Monetar(amount, text); },
                 [=](Tremol& t) { t.Monetar(amount, text, operatorNumber, operatorPassword); },
                 [=](Partner& p) { p.Monetar(amount, text); });
    });
}

void FiscalPrinter::UploadLogo(QByteArray image, int requestId)
{
    enqueueOperation(QStringLiteral("UploadLogo"), requestId, [this, image] {
        const QString refusal = QStringLiteral("Incarcarea logo-ului este implementata doar pentru imprimante Datecs.");
        // The refusal is given three times so that an unknown type gets this text too, in place of
        // the general invalid-type message.
        dispatch([image](Datecs& d) { d.UploadLogo(image); }, nullptr, nullptr, refusal, refusal, refusal);
    });
}

void FiscalPrinter::CancelFiscalBill(int requestId)
{
    enqueueOperation(QStringLiteral("CancelFiscalBill"), requestId, [this] {
        dispatch([](Datecs& d) { d.CancelFiscalBill(); }, [](Tremol& t) { t.CancelFiscalBill(); },
                 [](Partner& p) { p.CancelFiscalBill(); });
    });
}

void FiscalPrinter::CloseNonFiscalBill(bool printFooter, int requestId)
{
    enqueueOperation(QStringLiteral("CloseNonFiscalBill"), requestId, [this, printFooter] {
        const QString refusal = QStringLiteral(
            "Inchiderea separata a bonului nefiscal nu este disponibila pentru acest tip de imprimanta.");
        // printFooter is passed to Datecs alone; Tremol closes the document without that choice.
        dispatch([printFooter](Datecs& d) { d.CloseNonFiscalBill(printFooter); },
                 [](Tremol& t) { t.CloseNonFiscalBill(); }, nullptr, QString(), refusal, refusal);
    });
}

void FiscalPrinter::ForceClose(int requestId)
{
    enqueueOperation(QStringLiteral("ForceClose"), requestId, [this] {
        dispatch([](Datecs& d) { d.ForceClose(); }, [](Tremol& t) { t.ForceClose(); },
                 [](Partner& p) { p.ForceClose(); });
    });
}

// Takes no request id, so -1 makes enqueueOperation assign an internal negative one, which
// printDone then carries.
void FiscalPrinter::ForcePay()
{
    enqueueOperation(QStringLiteral("ForcePay"), -1, [this] {
        dispatch([](Datecs& d) { d.ForcePay(); }, [](Tremol& t) { t.ForcePay(); }, [](Partner& p) { p.ForcePay(); });
    });
}

void FiscalPrinter::Contiune()
{
    // Signals and logs carry the name "Continue", so receivers that compare names must use that
    // spelling.
    enqueueOperation(QStringLiteral("Continue"), -1, [this] {
        dispatch([](Datecs& d) { d.Continue(); }, [](Tremol& t) { t.Continue(); }, [](Partner& p) { p.Continue(); });
    });
}

namespace {
// This text and the Partner one below are shared by the four external display commands, which have
// a Datecs handler and no other.
QString tremolDisplayRefusal()
{
    return QStringLiteral("Afisajul extern nu este implementat pentru imprimante Tremol.");
}
QString partnerDisplayRefusal()
{
    return QStringLiteral("Afisajul extern nu este implementat pentru imprimante Partner.");
}
} // namespace

void FiscalPrinter::ClearExternalDisplay()
{
    enqueueOperation(QStringLiteral("ClearExternalDisplay"), -1, [this] {
        dispatch([](Datecs& d) { d.ClearExternalDisplay(); }, nullptr, nullptr, tremolDisplayRefusal(),
                 partnerDisplayRefusal());
    });
}

void FiscalPrinter::ShowSubtotalOnDisplay(QString topText, QString bottomText)
{
    enqueueOperation(QStringLiteral("ShowSubtotalOnDisplay"), -1, [this, topText, bottomText] {
        dispatch([=](Datecs& d) { d.ShowSubtotalOnDisplay(topText, bottomText); }, nullptr, nullptr,
                 tremolDisplayRefusal(), partnerDisplayRefusal());
    });
}

void FiscalPrinter::TopTextExternalDisplay(QString text, bool clearFirst)
{
    enqueueOperation(QStringLiteral("TopTextExternalDisplay"), -1, [this, text, clearFirst] {
        dispatch([=](Datecs& d) { d.TopTextExternalDisplay(text, clearFirst); }, nullptr, nullptr,
                 tremolDisplayRefusal(), partnerDisplayRefusal());
    });
}

void FiscalPrinter::BottomTextExternalDisplay(QString text, bool clearFirst)
{
    enqueueOperation(QStringLiteral("BottomTextExternalDisplay"), -1, [this, text, clearFirst] {
        dispatch([=](Datecs& d) { d.BottomTextExternalDisplay(text, clearFirst); }, nullptr, nullptr,
                 tremolDisplayRefusal(), partnerDisplayRefusal());
    });
}

// Reports a rejected file without calling a driver. Going through the queue keeps its answer in
// order with those of earlier commands, and the given printer name is used in place of the
// driver's.
void FiscalPrinter::InvalidFile(QList<QString> errors, QString printerName, int requestId)
{
    enqueueOperation(QStringLiteral("InvalidFile"), requestId, [this, errors, printerName] {
        FPCommunicationStatus status;
        status.hasErrors = true;
        status.errors = errors;
        status.error = FPCommunicationError::Validation;
        completeActiveOperation(status, printerName);
    });
}

void FiscalPrinter::CloseConnection()
{
    // Receivers of the cancellation below may call this method again; the flag turns such a nested
    // call into a no-op.
    if (m_closing)
        return;
    m_closing = true;
    // Waiting operations are discarded without a printDone; the cancellation below concerns the
    // active one.
    m_queue.clear();
    // When called from a printDone receiver, the active operation is already being answered, and
    // completeActiveOperation finishes its cleanup afterwards.
    if (m_busy && !m_completing) {
        // Copied before the reset, which clears the id. The state is reset before the signal and
        // the driver's close, so a completion arriving from either is ignored.
        const int requestId = m_activeOperation.requestId;
        m_busy = false;
        resetActiveOperation();
        FPCommunicationStatus cancelled = errorStatus(
            QStringLiteral("Operatia fiscala a fost anulata la inchiderea conexiunii."), FPCommunicationError::Cancelled);
        // Cut off inside a receipt, the printer may have printed it all the same: "cancelled" alone would
        // have the cashier send it again.
        if (activeReceiptOpeningSent())
            ReceiptOutcome::markUncertain(cancelled);
        // Sent before the driver is closed. Commands submitted by a receiver stay in the queue
        // because m_closing is still set.
        emit printDone(cancelled, activePrinterName(), requestId);
    }
    switch (m_type) {
    case FiscalPrinterType::DATECS:
        if (m_datecs)
            m_datecs->CloseConnection();
        break;
    case FiscalPrinterType::TREMOL:
        if (m_tremol)
            m_tremol->CloseConnection();
        break;
    case FiscalPrinterType::PARTNER:
        if (m_partner)
            m_partner->CloseConnection();
        break;
    default:
        break;
    }
    m_closing = false;
    // The queue was emptied at the start, so what it holds now was submitted during the close.
    if (!m_queue.isEmpty())
        QMetaObject::invokeMethod(this, [this] { startNextOperation(); }, Qt::QueuedConnection);
}

// CloseConnection asks this before closing the driver; true turns a plain cancellation into an
// uncertain outcome. Without a driver the answer is false.
bool FiscalPrinter::activeReceiptOpeningSent() const
{
    switch (m_type) {
    case FiscalPrinterType::DATECS: return m_datecs && m_datecs->receiptOpeningSent();
    case FiscalPrinterType::TREMOL: return m_tremol && m_tremol->receiptOpeningSent();
    case FiscalPrinterType::PARTNER: return m_partner && m_partner->receiptOpeningSent();
    default: return false;
    }
}

// Goes by which driver pointer is set, not by m_type, and falls back to a generic name so that
// errors without a driver still carry one.
QString FiscalPrinter::activePrinterName() const
{
    if (m_datecs)
        return m_datecs->m_printerName;
    if (m_tremol)
        return m_tremol->m_printerName;
    if (m_partner)
        return m_partner->m_printerName;
    return QStringLiteral("Imprimanta");
}

// Looks for a driver in the same order as activePrinterName. With none present the name is
// dropped, not kept for a later driver.
void FiscalPrinter::ChangePrinterName(QString name)
{
    if (m_datecs)
        m_datecs->m_printerName = name;
    else if (m_tremol)
        m_tremol->m_printerName = name;
    else if (m_partner)
        m_partner->m_printerName = name;
}

void FiscalPrinter::SetProtocolTracingEnabled(bool enabled)
{
    if (!m_datecs)
        return;
    m_datecs->m_protocolTracing = enabled;
    // Qt::UniqueConnection prevents duplicate forwarding: enabling, disabling and enabling again
    // leaves one connection. Disabling clears the driver's flag and keeps the connection.
    if (enabled)
        connect(m_datecs.data(), &Datecs::protocolTrace, this, &FiscalPrinter::protocolTrace, Qt::UniqueConnection);
}

// Reads the driver classes' own tables, so no driver object is needed; an unknown type gives an
// empty list.
QStringList FiscalPrinter::GetModels(FiscalPrinterType::FpType type)
{
    switch (type) {
    case FiscalPrinterType::DATECS:
        return Datecs::Models;
    case FiscalPrinterType::TREMOL:
        return Tremol::Models;
    case FiscalPrinterType::PARTNER:
        return Partner::Models;
    default:
        return {};
    }
}

QMap<QString, int> FiscalPrinter::GetMaxNonFiscalTextList(FiscalPrinterType::FpType type)
{
    switch (type) {
    case FiscalPrinterType::DATECS:
        return Datecs::MaxNonFiscalTextList;
    case FiscalPrinterType::TREMOL:
        return Tremol::MaxNonFiscalTextList;
    case FiscalPrinterType::PARTNER:
        return Partner::MaxNonFiscalTextList;
    default:
        return {};
    }
}

// Calls the driver directly, outside the queue. The result is null for Partner, an unknown type or
// a missing driver, so callers must check it.
Vats* FiscalPrinter::MakeVatsFromInfo(QList<QString> replyFields)
{
    if (m_type == FiscalPrinterType::DATECS && m_datecs)
        return m_datecs->MakeVatsFromInfo(replyFields);
    if (m_type == FiscalPrinterType::TREMOL && m_tremol)
        return m_tremol->MakeVatsFromInfo(replyFields);
    return nullptr;
}

// Follows the same rule as MakeVatsFromInfo: Datecs and Tremol parse the fields, anything else
// yields null.
PayMethods* FiscalPrinter::MakePayMethodsFromInfo(QList<QString> replyFields)
{
    if (m_type == FiscalPrinterType::DATECS && m_datecs)
        return m_datecs->MakePayMethodsFromInfo(replyFields);
    if (m_type == FiscalPrinterType::TREMOL && m_tremol)
        return m_tremol->MakePayMethodsFromInfo(replyFields);
    return nullptr;
}

} // namespace QOrvaneFiscalPrinter

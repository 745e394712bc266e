/*
 * Status checks become operations in each printer's queue, and the queued closure then calls
 * PrinterWorker::status(). The heartbeat, TryReconnectAll() and checkCurrentPrinterStatus() all go
 * through requestPrinterStatus(), while the start-up sweep queues its own operations and counts
 * them off in m_printersInitializing. The two saves share m_validation and reset it first, so that
 * an error left by an earlier save cannot block them.
 */
#include "printerlist.h"

#include "paymethods.h"
#include "printer.h"
#include "printerworker.h"
#include "settings.h"
#include "validation.h"
#include "vats.h"

#include <QDebug>
#include <QTimer>

#include <memory>

using QOrvaneFiscalPrinter::FPCommunicationStatus;
using QOrvaneFiscalPrinter::PayMethod;
using QOrvaneFiscalPrinter::PayMethods;
using QOrvaneFiscalPrinter::Vat;

// Members of the printer list that serve the printer core: status polling, the start-up status sweep,
// the VAT and payment saves, file-error acknowledgement and the audit view's printer choices.

namespace {

const char *boolWord(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// Returns true when the check was queued, which says nothing about the printer's answer. showBusy
// picks origin, priority and kind of request together: a heartbeat passes false, so it is queued
// as Background with Low priority and ends in status(true, id), a poll.
bool Printers::requestPrinterStatus(Printer *printer, QString command, bool showBusy, bool emitGotConnectionResponse)
{
    if (!printer) {
        qDebug() << "[TQ] requestPrinterStatus SKIP: printer is null";
        return false;
    }
    if (!printerHasLiveWorker(printer)) {
        qDebug() << "[TQ] requestPrinterStatus SKIP name=" << printer->name() << "reason: fiscalPrinter is null";
        return false;
    }
    // The cooldown holds back background polls only; with showBusy true the check is queued even
    // while it lasts.
    if (!showBusy && !printer->statusPollingAllowed()) {
        qDebug() << "[TQ] requestPrinterStatus SKIP name=" << printer->name() << "reason: post-command cooldown";
        return false;
    }
    qDebug() << "[TQ] requestPrinterStatus QUEUE name=" << printer->name() << "cmd=" << command
             << "showBusy=" << boolWord(showBusy) << "emitGotConnectionResponse=" << boolWord(emitGotConnectionResponse);
    const int requestId = printer->enqueueOperation(
        PrinterOperationType::Status, showBusy ? PrinterOperationOrigin::Ui : PrinterOperationOrigin::Background,
        showBusy ? PrinterOperationPriority::Normal : PrinterOperationPriority::Low, command, false,
        [printer, showBusy, emitGotConnectionResponse](int id) {
            // The worker is looked up when the closure runs, not when it is queued, since the
            // printer may have another one or none by then.
            QPointer<PrinterWorker> worker = printer->fiscalPrinter();
            if (!worker)
                return;
            printer->setShouldEmitGotConnectionResponse(emitGotConnectionResponse);
            worker->status(!showBusy, id);
        });
    return requestId != 0;
}

// May be called again for the same printer: the timer is found by its object name among the direct
// children, so no second heartbeat is started.
void Printers::ensurePrinterHeartbeat(Printer *printer)
{
    if (!m_runtime || !printer)
        return;
    if (printer->findChild<QTimer *>(QStringLiteral("printerHeartbeat"), Qt::FindDirectChildrenOnly))
        return;
    // As a child of the printer the timer is deleted with it, and its settings connections end at
    // the same time.
    auto *timer = new QTimer(printer);
    timer->setObjectName(QStringLiteral("printerHeartbeat"));
    timer->setSingleShot(false);
    connect(timer, &QTimer::timeout, printer, [this, printer] { heartbeatTick(printer); });
    const auto choose = [this, printer, timer] { chooseHeartbeatInterval(printer, timer); };
    connect(printer, &Printer::hasErrorsChanged, timer, choose);
    connect(printer, &Printer::isStatusViewedChanged, timer, choose);
    if (m_settings) {
        connect(m_settings, &Settings::activeStatusPollIntervalMsChanged, timer, choose);
        connect(m_settings, &Settings::backgroundStatusPollIntervalMsChanged, timer, choose);
    }
    chooseHeartbeatInterval(printer, timer);
    timer->start();
}

void Printers::chooseHeartbeatInterval(Printer *printer, QTimer *timer)
{
    if (!m_settings)
        return;
    const bool active = printer->isStatusViewed() || printer->hasErrors();
    // The interval never drops below 100 ms: a setting of 40 gives 100, one of 3000 stays 3000.
    const int interval = qMax(100, active ? m_settings->activeStatusPollIntervalMs()
                                          : m_settings->backgroundStatusPollIntervalMs());
    timer->setInterval(interval);
}

// A printer may have left the list while its timer still runs, and one being edited is not polled.
// A skipped beat is not made up for; the next one simply tries again.
void Printers::heartbeatTick(Printer *printer)
{
    if (!printers.contains(printer) || printer->isEdited())
        return;
    requestPrinterStatus(printer, QStringLiteral("pollStatus"), false, false);
}

// One interval serves the whole list: among five printers, a single one with errors is enough to
// switch the shared timer to the active setting.
void Printers::updateStatusPollInterval()
{
    if (!m_settings)
        return;
    bool active = false;
    for (Printer *printer : std::as_const(printers)) {
        if (printer && (printer->isStatusViewed() || printer->hasErrors()))
            active = true;
    }
    const int interval = active ? m_settings->activeStatusPollIntervalMs() : m_settings->backgroundStatusPollIntervalMs();
    if (interval == m_pollTimer.interval())
        return;
    m_pollTimer.setInterval(interval);
    qInfo() << "[TQ_POLL]" << "state=interval-changed" << "intervalMs=" << interval << "mode="
            << (active ? "active-or-recovery" : "healthy-background");
}

void Printers::TryReconnectAll()
{
    updateStatusPollInterval();
    for (Printer *printer : std::as_const(printers)) {
        if (printer)
            requestPrinterStatus(printer, QStringLiteral("pollStatus"), false, false);
    }
}

void Printers::checkCurrentPrinterStatus()
{
    requestPrinterStatus(m_currentPrinter, QStringLiteral("getStatus"), true, false);
}

// Asks each idle printer with a live worker once and ends the initializing state when the last one
// is accounted for. Of three printers with one busy, two are asked and the counter goes 2, 1, 0.
// The argument is not used.
void Printers::getAllPrintersStatus(QSet<QString>)
{
    if (m_appInitializing)
        return;
    QList<Printer *> eligible;
    for (Printer *printer : std::as_const(printers)) {
        if (printerHasLiveWorker(printer) && !printer->printerBusy() && !printer->statusRequestBusy())
            eligible << printer;
    }
    // The full count is set before the first request, because a refused request calls finish()
    // inside the loop. With two printers and the first one refused, the counter drops to 1 and the
    // sweep goes on; counting up along the way would end it there.
    m_printersInitializing = int(eligible.size());
    setAppInitializing(!eligible.isEmpty());
    QPointer<Printers> self(this);
    for (Printer *printer : std::as_const(eligible)) {
        // An answer, a refusal and the destruction of the printer can each report the same
        // printer. The shared flag lets the first of them count and makes the others do nothing.
        auto finished = std::make_shared<bool>(false);
        auto destroyedConnection = std::make_shared<QMetaObject::Connection>();
        const auto finish = [self, finished] {
            if (!self || *finished)
                return;
            *finished = true;
            self->m_printersInitializing = qMax(0, self->m_printersInitializing - 1);
            if (self->m_printersInitializing != 0)
                return;
            self->setAppInitializing(false);
            // Looks at the whole list, so an error on a printer that was too busy to be asked
            // counts as well.
            bool anyErrors = false;
            for (Printer *p : std::as_const(self->printers)) {
                if (p && p->hasErrors())
                    anyErrors = true;
            }
            if (anyErrors && self->m_settings && self->m_settings->showAndRaiseAppOnErrorAtInitialization())
                emit self->errorAtInitialization();
        };
        *destroyedConnection = connect(printer, &QObject::destroyed, this, finish);
        const int requestId = printer->enqueueOperation(
            PrinterOperationType::Status, PrinterOperationOrigin::Setup, PrinterOperationPriority::Normal,
            QStringLiteral("initialization"), false,
            [printer](int id) {
                if (QPointer<PrinterWorker> worker = printer->fiscalPrinter())
                    worker->status(false, id);
            },
            [destroyedConnection, finish](const FPCommunicationStatus &) {
                QObject::disconnect(*destroyedConnection);
                finish();
            });
        // A request the queue did not take is counted here; waiting for its completion could leave
        // the application initializing for ever.
        if (requestId == 0) {
            QObject::disconnect(*destroyedConnection);
            finish();
        }
    }
}

void Printers::saveVatRates()
{
    if (m_validation)
        m_validation->reset();
    Printer *printer = m_currentPrinter;
    if (printer && printer->vats()) {
        int position = 0;
        for (Vat *vat : printer->vats()->getVats()) {
            // Counted before the skips, so the message gives the place in the full list, starting
            // at 1: with the first rate disabled and the second one empty, it names 2.
            ++position;
            if (!vat || vat->disabled() || !vat->value().isEmpty())
                continue;
            if (m_validation) {
                m_validation->setHasError(true);
                m_validation->addError(tr("Valoarea pentru cota TVA cu indexul ") + QString::number(position)
                                           + tr(" nu poate fi goală."),
                                       QString());
            }
        }
    }
    if (m_validation && m_validation->hasError()) {
        emit vatRatesSaved(false);
        return;
    }
    savePrintersSettings();
    emit configurationChanged();
    emit vatRatesSaved(true);
}

void Printers::savePayMethods()
{
    if (m_validation)
        m_validation->reset();
    Printer *printer = m_currentPrinter;
    if (printer && printer->payMethods()) {
        // Positions count from 0 here, whereas saveVatRates() counts from 1: an empty first method
        // is reported as 0.
        int position = -1;
        for (PayMethod *method : printer->payMethods()->getPayMethods()) {
            ++position;
            if (!method || method->interzis() || !method->value().isEmpty())
                continue;
            if (m_validation) {
                m_validation->setHasError(true);
                m_validation->addError(tr("Valoarea pentru metoda de plată cu indexul ") + QString::number(position)
                                           + tr(" nu poate fi goală."),
                                       QString());
            }
        }
    }
    if (m_validation && m_validation->hasError()) {
        emit payMethodsSaved(false);
        return;
    }
    savePrintersSettings();
    emit configurationChanged();
    emit payMethodsSaved(true);
}

// Rebuilds the edited copy's payment methods from the current printer but keeps the values already
// entered in the copy. Does nothing when the two indexes differ, since the copy then belongs to
// another printer.
void Printers::syncEditedPrinterPayMethods()
{
    Printer *current = m_currentPrinter;
    Printer *copy = m_currentPrinterCopy;
    if (!current || !copy || current->index() != copy->index() || !current->payMethods())
        return;
    auto *fresh = new PayMethods(current->payMethods(), copy);
    PayMethods *old = copy->payMethods();
    const int implicitCode = old ? old->getIndexOfImplicitPaymentMethod() : -1;
    for (PayMethod *method : fresh->getPayMethods()) {
        if (old) {
            if (PayMethod *previous = old->getPayMethod(method->index()))
                method->setValue(previous->value());
        }
        method->setImplicitPaymentMethod_Silent(false);
    }
    PayMethod *wanted = fresh->getPayMethod(implicitCode);
    // An implicit code of 3 is kept if method 3 still exists and is not interzis(). Otherwise the
    // first method that is not interzis() takes over, and if there is none, no method is made
    // implicit.
    if (wanted && !wanted->interzis()) {
        fresh->makeImplicitPaymentMethod(implicitCode);
    } else {
        for (PayMethod *method : fresh->getPayMethods()) {
            if (!method->interzis()) {
                fresh->makeImplicitPaymentMethod(method->index());
                break;
            }
        }
    }
    // The copy gets its new list before the old one goes, and deleteLater() keeps the old one
    // alive until the event loop runs again. A list with another parent is not deleted here.
    copy->setPayMethods(fresh);
    if (old && old->parent() == copy)
        old->deleteLater();
}

bool Printers::acknowledgeCurrentPrinterLastFileError(QString expectedError)
{
    Printer *printer = m_currentPrinter;
    if (!printer)
        return false;
    const bool acknowledged = printer->acknowledgeLastFileError(expectedError);
    if (acknowledged) {
        savePrintersSettings();
        qInfo() << "[TQ] historical file error acknowledged after physical review" << "printer=" << printer->name();
    }
    return acknowledged;
}

bool Printers::applyRemoteStatus(QString printerUuid, QStringList errors, QStringList warnings, QStringList info)
{
    for (Printer *printer : std::as_const(printers)) {
        if (!printer || printer->uuid() != printerUuid)
            continue;
        // Each list is set before its flag, so that whoever reacts to the flag already reads the
        // new texts.
        printer->setErrors(errors);
        printer->setHasErrors(!errors.isEmpty());
        printer->setWarnings(warnings);
        printer->setHasWarnings(!warnings.isEmpty());
        printer->setInfos(info);
        printer->setHasInfo(!info.isEmpty());
        refreshPrinterRow(printer);
        return true;
    }
    return false;
}

// The choice for all printers comes first, so the result has at least one entry: two printers give
// three.
QVariantList Printers::auditPrinterOptions() const
{
    QVariantList options{QVariantMap{{QStringLiteral("text"), tr("Toate imprimantele")}, {QStringLiteral("value"), QString()}}};
    for (Printer *printer : printers) {
        if (printer)
            options << QVariantMap{{QStringLiteral("text"), printer->name()}, {QStringLiteral("value"), printer->uuid()}};
    }
    return options;
}

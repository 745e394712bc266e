#pragma once

#include "printer.h"
#include "printerworker.h"

#include <QHash>
#include <QObject>
#include <QPointer>

// What the page tests need of a printer that the user interface cannot set: states the printer core
// raises while it talks to a device.
class PagesTestHelper : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void setPaperRecoveryPending(QObject *printer, bool value)
    {
        if (auto *p = qobject_cast<Printer *>(printer))
            p->setPaperRecoveryPending(value);
    }

    // Gives the printer a worker without a device, which answers every request at once, and counts the
    // requests of each command that reach it from now on.
    Q_INVOKABLE void attachDeviceless(QObject *printer)
    {
        auto *p = qobject_cast<Printer *>(printer);
        if (!p)
            return;
        QOrvaneConnectionInfo::SerialConnectionInfo info;
        info.portName = QStringLiteral("/dev/tallomer-no-such-port");
        PrinterWorker *worker = PrinterWorker::GetFiscalPrinter(
            p->name(), QOrvaneFiscalPrinter::FiscalPrinterType::NONE, info, 48, p);
        m_sent.remove(p);
        // Connected before the printer's own handler, so the answered operation is still the active one.
        connect(worker, &PrinterWorker::printDone, this, [this, guard = QPointer<Printer>(p)] {
            if (guard && guard->hasActiveOperation())
                m_sent[guard.data()][guard->activeCommand()] += 1;
        }, Qt::QueuedConnection);
        p->setFiscalPrinter(worker);
    }

    Q_INVOKABLE void detachDevice(QObject *printer)
    {
        if (auto *p = qobject_cast<Printer *>(printer))
            p->setFiscalPrinter(nullptr);
    }

    // Requests of command answered by the attached worker.
    Q_INVOKABLE int sent(QObject *printer, const QString &command) const
    {
        return m_sent.value(qobject_cast<Printer *>(printer)).value(command);
    }

    // Nothing queued or running on the printer.
    Q_INVOKABLE bool idle(QObject *printer) const
    {
        auto *p = qobject_cast<Printer *>(printer);
        return p && p->pendingOperationCount() == 0 && !p->hasActiveOperation();
    }

private:
    QHash<Printer *, QHash<QString, int>> m_sent;
};

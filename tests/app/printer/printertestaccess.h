#pragma once

#include "printer.h"
#include "printerworker.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

struct PrinterTestAccess
{
    static void setNextRequestId(Printer& printer, int id) { printer.m_nextRequestId = id; }
    static bool fileOutcomePending(const Printer& printer)
    {
        return printer.m_active && printer.m_active->fileOutcomePending;
    }
    static bool printDispatched(const Printer& printer) { return printer.currentOrder().dispatched; }
    // The order file the printer answers next: the active operation's, or else the last one.
    static void setCurrentOrderFile(Printer& printer, const QString& name) { currentOrder(printer).fileName = name; }
    static void setPrintDispatched(Printer& printer, bool value) { currentOrder(printer).dispatched = value; }
    static QTimer* quietTimer(Printer& printer) { return printer.m_quietTimer; }

private:
    static Printer::OrderInFlight& currentOrder(Printer& printer)
    {
        return printer.m_active && !printer.m_active->order.fileName.isEmpty() ? printer.m_active->order
                                                                               : printer.m_lastOrder.order;
    }
};

// Timings short enough for tests; every test names the ones it relies on.
inline PrinterTimings fastTimings()
{
    PrinterTimings t;
    t.operationDeadlineMs = 120000;
    t.pollCooldownMs = 5000;
    t.quietTimeMs = 50;
    t.openRetryIntervalMs = 10;
    t.statusFileRetryMs = 15000;
    return t;
}

// A worker without a driver: operations of a test carry their own actions and the test answers them
// through onPrintDone, so nothing depends on a device.
inline QPointer<PrinterWorker> idleWorker(const QString& name = QString())
{
    auto* worker = new PrinterWorker();
    worker->state->name = name;
    return QPointer<PrinterWorker>(worker);
}

// What actions and completions saw, in order.
struct QueueLog
{
    QStringList started;
    QList<QOrvaneFiscalPrinter::FPCommunicationStatus> completed;
    QStringList completedCommands;

    Printer::Action action(const QString& command)
    {
        return [this, command](int id) { started.append(QStringLiteral("%1#%2").arg(command).arg(id)); };
    }
    Printer::Completion completion(const QString& command)
    {
        return [this, command](const QOrvaneFiscalPrinter::FPCommunicationStatus& s) {
            completed.append(s);
            completedCommands.append(command);
        };
    }
};

inline QOrvaneFiscalPrinter::FPCommunicationStatus okStatus()
{
    return {};
}

inline QOrvaneFiscalPrinter::FPCommunicationStatus failedStatus(const QString& message, int code = 0)
{
    QOrvaneFiscalPrinter::FPCommunicationStatus s;
    s.hasErrors = true;
    s.errors = QStringList{message};
    s.error = QOrvaneFiscalPrinter::FPCommunicationError(code);
    return s;
}

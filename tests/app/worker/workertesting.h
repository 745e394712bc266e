#pragma once

#include "printerworker.h"

#include <QMetaObject>

// Runs fn on the worker thread and waits for it; the front object and driver may only be read there.
template <typename Fn>
void onWorkerThread(PrinterWorker* worker, Fn fn)
{
    QMetaObject::invokeMethod(worker->executor, fn, Qt::BlockingQueuedConnection);
}

inline QString driverClassOf(PrinterWorker* worker)
{
    QString name;
    onWorkerThread(worker, [&] {
        auto* printer = worker->state->printer;
        if (!printer)
            return;
        if (printer->m_datecs)
            name = QStringLiteral("Datecs");
        else if (printer->m_tremol)
            name = QStringLiteral("Tremol");
        else if (printer->m_partner)
            name = QStringLiteral("Partner");
        else
            name = QStringLiteral("front object without driver");
    });
    return name;
}

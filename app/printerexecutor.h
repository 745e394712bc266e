#pragma once

#include "fpcommunicationstatus.h"

#include <QObject>
#include <QString>

// Stands for a PrinterWorker on its worker thread: receives the worker's closures, parents the front
// object and relays its results.
class PrinterExecutor : public QObject
{
    Q_OBJECT
public:
    PrinterExecutor();

signals:
    void printDone(QOrvaneFiscalPrinter::FPCommunicationStatus status, QString name, int id);
    void operationStarted(qulonglong operationId, int requestId, QString name);
    void paperRecoveryChanged(bool waiting, int requestId);
};

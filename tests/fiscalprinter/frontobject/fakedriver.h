/*
 * Test helpers that let a test decide when an operation of the front object ends and see what it
 * signals. A test enqueues action(), which only notes the request id once the front object starts
 * it; finish() later sends the result back through the front object's completion slot, and that
 * lets the next queued operation start. SignalLog turns the signals of that cycle into text lines
 * and keeps the final statuses.
 */
#pragma once

#include "fiscalprinter.h"
#include "fpcommunicationstatus.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Stands in for a family driver: actions start a run that stays open until the test finishes it, and
// the run's result reaches the front object through printCompleted as a real driver's does.
class FakeDriver : public QObject
{
    Q_OBJECT
public:
    explicit FakeDriver(QOrvaneFiscalPrinter::FiscalPrinter* printer) : m_printer(printer)
    {
        connect(this, &FakeDriver::printCompleted, printer,
                &QOrvaneFiscalPrinter::FiscalPrinter::onDriverPrintCompleted);
    }

    std::function<void()> action()
    {
        // Reads the id when the action runs, not when it is created, so runs lists the requests in
        // the order they were started. The driver must outlive any action it has handed out.
        return [this] { runs.append(m_printer->m_activeOperation.requestId); };
    }

    void finish(int requestId, const QString& info = QString())
    {
        QOrvaneFiscalPrinter::FPCommunicationStatus status;
        // Without a text the status goes out as constructed.
        if (!info.isEmpty()) {
            status.hasInfo = true;
            status.info = QStringList{info};
        }
        emit printCompleted(status, QStringLiteral("Fake"), requestId);
    }

    QList<int> runs;

signals:
    void printCompleted(QOrvaneFiscalPrinter::FPCommunicationStatus status, QString printerName, int id);

private:
    QOrvaneFiscalPrinter::FiscalPrinter* m_printer;
};

// Every signal of a front object as one line, in the order they fired.
class SignalLog : public QObject
{
    Q_OBJECT
public:
    explicit SignalLog(QOrvaneFiscalPrinter::FiscalPrinter* printer)
    {
        using QOrvaneFiscalPrinter::FiscalPrinter;
        connect(printer, &FiscalPrinter::operationQueued, this,
                [this](quint64, int id, QString name) { lines.append(QStringLiteral("queued %1 %2").arg(id).arg(name)); });
        connect(printer, &FiscalPrinter::operationStarted, this,
                [this](quint64, int id, QString name) { lines.append(QStringLiteral("started %1 %2").arg(id).arg(name)); });
        connect(printer, &FiscalPrinter::operationFinished, this,
                [this](quint64, int id, QString name, QOrvaneFiscalPrinter::FPCommunicationError error) {
                    lines.append(QStringLiteral("finished %1 %2 %3").arg(id).arg(name).arg(int(error)));
                });
        // done and doneIds grow together, so the same position in both belongs to one answer. The
        // line ends in the error number, because printDone carries no operation name.
        connect(printer, &FiscalPrinter::printDone, this,
                [this](QOrvaneFiscalPrinter::FPCommunicationStatus status, QString, int id) {
                    lines.append(QStringLiteral("done %1 %2").arg(id).arg(int(status.error)));
                    done.append(status);
                    doneIds.append(id);
                });
    }

    QStringList lines;
    QList<QOrvaneFiscalPrinter::FPCommunicationStatus> done;
    QList<int> doneIds;
};

/*
 * Gives each worker its own thread with an executor on it, and ends the two in a fixed order.
 * Requests run as closures on that thread; the driver's signals go to the executor and from there
 * to the worker's own signals. A stop has two steps, requestStop() and then waitForStop(), and the
 * destructor goes through both. registryMutex guards the list of workers as well as the count of
 * abandoned threads.
 */
#include "printerworker.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// Every worker whose thread may still run, so that the shutdown can stop them all at once.
QMutex registryMutex;
QList<PrinterWorker*> registry;
int abandoned = 0;

} // namespace

PrinterWorker::PrinterWorker(QObject* parent)
    : QObject(parent), state(std::make_shared<State>()), executor(new PrinterExecutor())
{
    // The executor lives on the printer's thread; the queued connections carry its signals over to
    // the thread this object lives on.
    connect(executor, &PrinterExecutor::printDone, this, &PrinterWorker::printDone, Qt::QueuedConnection);
    connect(executor, &PrinterExecutor::operationStarted, this, &PrinterWorker::operationStarted,
            Qt::QueuedConnection);
    connect(executor, &PrinterExecutor::paperRecoveryChanged, this, &PrinterWorker::paperRecoveryChanged,
            Qt::QueuedConnection);
    // A queued signal has to store its arguments, so their type must be registered with the
    // meta-object system; the static does this once per process.
    static const int registered = qRegisterMetaType<QOrvaneFiscalPrinter::FPCommunicationStatus>();
    Q_UNUSED(registered);
    thread = new QThread();
    executor->moveToThread(thread);
    // The executor is deleted on its own thread as that thread finishes, so waitForStop() only has
    // to forget the pointer.
    connect(thread, &QThread::finished, executor, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    QMutexLocker lock(&registryMutex);
    registry.append(this);
}

PrinterWorker::~PrinterWorker()
{
    // Stops without holding the registry mutex, because waitForStop() takes it when it gives up on
    // a thread. If stopAll() has already dealt with this worker, the call returns at once.
    stop();
    {
        QMutexLocker lock(&registryMutex);
        registry.removeAll(this);
    }
    state.reset();
}

void PrinterWorker::requestStop()
{
    if (m_stopRequested || !thread)
        return;
    std::shared_ptr<State> st = state;
    QThread* workerThread = thread;
    // Queued behind the earlier requests, so those still run first. The driver is deleted on the
    // thread it was created on, and quit() follows only then, because nothing queued after it is
    // sure to run.
    QMetaObject::invokeMethod(
        executor,
        [st, workerThread] {
            delete st->printer;
            st->printer = nullptr;
            workerThread->quit();
        },
        Qt::QueuedConnection);
    m_stopRequested = true;
}

bool PrinterWorker::waitForStop(QDeadlineTimer deadline)
{
    if (!thread)
        return true;
    if (thread->wait(deadline)) {
        delete thread;
        thread = nullptr;
        executor = nullptr;
        return true;
    }
    // Deleting a running thread ends the process; it is left to end with it.
    qWarning().noquote() << QStringLiteral("[SHUTDOWN] the worker of printer \"%1\" did not stop in time; its thread "
                                           "is abandoned with whatever it was doing on the printer's link")
                                .arg(state ? state->name : QString());
    {
        QMutexLocker lock(&registryMutex);
        ++abandoned;
    }
    thread = nullptr;
    executor = nullptr;
    return false;
}

bool PrinterWorker::stop(QDeadlineTimer deadline)
{
    requestStop();
    return waitForStop(deadline);
}

int PrinterWorker::stopAll(QDeadlineTimer deadline)
{
    QList<PrinterWorker*> workers;
    {
        // Works on a copy so that the mutex is free during the waits; waitForStop() locks it on a
        // timeout and would otherwise block on its own thread.
        QMutexLocker lock(&registryMutex);
        workers = registry;
    }
    // All stops are asked for first, so that the drivers close their links side by side.
    for (PrinterWorker* worker : std::as_const(workers))
        worker->requestStop();
    int left = 0;
    // The deadline is one point in time for all workers: with 5000 ms in total and a first worker
    // that takes 3000, the second has 2000 left.
    for (PrinterWorker* worker : std::as_const(workers)) {
        if (!worker->waitForStop(deadline))
            ++left;
    }
    return left;
}

int PrinterWorker::abandonedCount()
{
    QMutexLocker lock(&registryMutex);
    return abandoned;
}

QOrvaneFiscalPrinter::FPCommunicationStatus PrinterWorker::noDriverAnswer(const State& state)
{
    QOrvaneFiscalPrinter::FPCommunicationStatus answer;
    answer.hasErrors = true;
    answer.errors = QStringList{
        state.error.isEmpty()
            ? QCoreApplication::translate("PrinterWorker", "Conexiunea imprimantei nu a putut fi creată.")
            : state.error};
    return answer;
}

void PrinterWorker::connectPrinter(QOrvaneFiscalPrinter::FiscalPrinter* printer, PrinterExecutor* executor)
{
    using QOrvaneFiscalPrinter::FiscalPrinter;
    connect(printer, &FiscalPrinter::printDone, executor, &PrinterExecutor::printDone);
    connect(printer, &FiscalPrinter::operationStarted, executor,
            [executor](quint64 operationId, int requestId, QString name) {
                emit executor->operationStarted(operationId, requestId, name);
            });
    connect(printer, &FiscalPrinter::paperRecoveryChanged, executor, &PrinterExecutor::paperRecoveryChanged);
}

void PrinterWorker::status(bool poll, int requestId)
{
    std::shared_ptr<State> st = state;
    PrinterExecutor* ex = executor;
    queue([st, ex, poll, requestId] {
        // A request without a driver is still answered, with an error under its own id, so that
        // whoever waits for that id gets a result.
        if (!st->printer)
            emit ex->printDone(noDriverAnswer(*st), st->name, requestId);
        else if (poll)
            st->printer->PollPrinterStatus(requestId);
        else
            st->printer->GetPrinterStatus(requestId);
    });
}

void PrinterWorker::Monetar(dec::decimal<10, dec::half_up_round_policy> value, QString text, int operatorCode,
                            int operatorPassword, int requestId)
{
    post(&QOrvaneFiscalPrinter::FiscalPrinter::Monetar, value, text, operatorCode, operatorPassword, requestId);
}

void PrinterWorker::InvalidFile(QList<QString> errors, QString printerName, int requestId)
{
    post(&QOrvaneFiscalPrinter::FiscalPrinter::InvalidFile, errors, printerName, requestId);
}

void PrinterWorker::CloseConnection()
{
    std::shared_ptr<State> st = state;
    runBlocking([st] {
        if (st->printer)
            st->printer->CloseConnection();
    });
}

QList<QObject*> PrinterWorker::itemsOf(QOrvaneFiscalPrinter::Vats* list)
{
    QList<QObject*> items;
    for (auto* vat : list->getVats())
        items.append(vat);
    return items;
}

QList<QObject*> PrinterWorker::itemsOf(QOrvaneFiscalPrinter::PayMethods* list)
{
    QList<QObject*> items;
    for (auto* method : list->getPayMethods())
        items.append(method);
    return items;
}

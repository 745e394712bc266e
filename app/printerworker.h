/*
 * Carries calls from the program to a driver that lives on another thread. GetFiscalPrinter()
 * queues the creation of the driver, and since closures run in the order they were queued, later
 * requests find it already there or are answered with an error. Arguments travel inside the
 * closure, and answers come back through printDone with the id of the request. After a stop was
 * asked for, queue() and runBlocking() drop their closures, so such requests get no printDone.
 */
#pragma once

#include "fiscalprinter.h"
#include "fiscalprinterbills.h"
#include "fiscalprinterfactory.h"
#include "fpcommunicationstatus.h"
#include "ownedbill.h"
#include "owneditem.h"
#include "paymethods.h"
#include "printerexecutor.h"
#include "qorvaneconnectioninfo.h"
#include "vats.h"

#include <QBluetoothAddress>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

// The program's side of one printer's driver: owns the worker thread on which the front object and its
// family driver live, forwards every request there as one queued closure and relays the results back.
class PrinterWorker : public QObject
{
    Q_OBJECT
public:
    template <class BillRecord>
    using OwnedBill = QOrvaneFiscalPrinter::OwnedBill<BillRecord>;
    template <class ItemRecord>
    using OwnedItem = QOrvaneFiscalPrinter::OwnedItem<ItemRecord>;

    // The closures hold it by shared pointer, so it outlives the worker while one of them is still
    // queued. printer is set and read only on the worker thread, and GetFiscalPrinter() writes
    // name and error before it queues the first closure, so no lock is needed.
    struct State
    {
        QOrvaneFiscalPrinter::FiscalPrinter* printer = nullptr;
        QString name;
        QString error;
    };

    explicit PrinterWorker(QObject* parent = nullptr);
    ~PrinterWorker() override;

    template <typename Info>
    static PrinterWorker* GetFiscalPrinter(QString name, QOrvaneFiscalPrinter::FiscalPrinterType::FpType type,
                                           Info info, int maxNonFiscalTextLength, QObject* parent);

    void status(bool poll, int requestId);

    template <typename... MemberArgs, typename... Args>
    void post(void (QOrvaneFiscalPrinter::FiscalPrinter::*member)(MemberArgs...), Args... args);

    void Monetar(dec::decimal<10, dec::half_up_round_policy> value, QString text, int operatorCode,
                 int operatorPassword, int requestId);
    void InvalidFile(QList<QString> errors, QString printerName, int requestId);

    template <typename Bill>
    void PrintFiscalBill(Bill* bill, int requestId);
    template <typename Bill>
    void PrintNonFiscalBill(Bill* bill, int requestId);

    void CloseConnection();

    // The worker thread is ended while event loops still run: the driver is deleted on it, then it quits.
    // A thread that has not ended by the deadline is logged and left running; nothing waits for it again.
    static constexpr int StopTimeoutMs = 5000;
    bool stop(QDeadlineTimer deadline = QDeadlineTimer(StopTimeoutMs));
    // Stops every worker of the process at once within one deadline; returns how many were left running.
    static int stopAll(QDeadlineTimer deadline = QDeadlineTimer(StopTimeoutMs));
    // Worker threads left running by a stop since the program started.
    static int abandonedCount();

    // Blocks until the worker thread has done the work. The result has no parent and belongs to
    // the caller; it is null without a driver, after a stop, or when the driver's own function
    // returns null.
    template <typename R>
    R* parse(R* (QOrvaneFiscalPrinter::FiscalPrinter::*make)(QList<QString>), QList<QString> lines);

    static QOrvaneFiscalPrinter::FPCommunicationStatus noDriverAnswer(const State& state);

signals:
    void printDone(QOrvaneFiscalPrinter::FPCommunicationStatus status, QString name, int id);
    void operationStarted(qulonglong operationId, int requestId, QString name);
    void paperRecoveryChanged(bool waiting, int requestId);

public:
    std::shared_ptr<State> state;
    PrinterExecutor* executor = nullptr;
    QThread* thread = nullptr;

private:
    // Once a stop is asked for, work is dropped: the thread may be gone, and its executor with it.
    template <typename Fn>
    void queue(Fn&& fn)
    {
        if (m_stopRequested)
            return;
        QMetaObject::invokeMethod(executor, std::forward<Fn>(fn), Qt::QueuedConnection);
    }
    template <typename Fn>
    void runBlocking(Fn&& fn)
    {
        if (m_stopRequested)
            return;
        // A blocking call queued to the very thread that makes it would wait for itself for ever,
        // so there the function is called directly.
        if (QThread::currentThread() == executor->thread())
            fn();
        else
            QMetaObject::invokeMethod(executor, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
    }
    static QList<QObject*> itemsOf(QOrvaneFiscalPrinter::Vats* list);
    static QList<QObject*> itemsOf(QOrvaneFiscalPrinter::PayMethods* list);
    static void connectPrinter(QOrvaneFiscalPrinter::FiscalPrinter* printer, PrinterExecutor* executor);
    void requestStop();
    bool waitForStop(QDeadlineTimer deadline);

    bool m_stopRequested = false;
};

template <typename Info>
PrinterWorker* PrinterWorker::GetFiscalPrinter(QString name, QOrvaneFiscalPrinter::FiscalPrinterType::FpType type,
                                               Info info, int maxNonFiscalTextLength, QObject* parent)
{
    auto* worker = new PrinterWorker(parent);
    worker->state->name = name;
    worker->thread->setObjectName(QStringLiteral("FiscalPrinter-%1").arg(name));
    if constexpr (std::is_same_v<Info, QOrvaneConnectionInfo::BluetoothConnectionInfo>) {
        // The caller gets a worker even for an unusable address, but no driver is created for it.
        // Its status, print and similar requests are then answered with the text kept in
        // state->error.
        if (QBluetoothAddress(info.address.trimmed()).isNull()) {
            worker->state->error = QCoreApplication::translate(
                "PrinterWorker", "Adresa dispozitivului este invalidă; portul serial Bluetooth nu poate fi deschis.");
            return worker;
        }
        if (info.uuid.trimmed().isEmpty()) {
            worker->state->error = QCoreApplication::translate(
                "PrinterWorker", "Serviciul pentru portul serial Bluetooth nu a fost identificat.");
            return worker;
        }
    }
    std::shared_ptr<State> state = worker->state;
    PrinterExecutor* executor = worker->executor;
    worker->queue([state, executor, name, type, info, maxNonFiscalTextLength] {
        // Created inside the closure so that the driver lives on the worker thread, where
        // requestStop() also deletes it. Its signals are connected in the same closure, before any
        // request can run.
        state->printer = QOrvaneFiscalPrinter::FiscalPrinter::GetFiscalPrinter(name, type, info,
                                                                               maxNonFiscalTextLength, executor);
        if (state->printer)
            connectPrinter(state->printer, executor);
    });
    return worker;
}

// Runs a driver member on the worker thread. Without a driver, a last parameter of type int is
// taken as the request id for the error answer: Monetar passes five arguments, so element 4 is
// looked at. A member that does not end in an int gets no answer in that case.
template <typename... MemberArgs, typename... Args>
void PrinterWorker::post(void (QOrvaneFiscalPrinter::FiscalPrinter::*member)(MemberArgs...), Args... args)
{
    static_assert(sizeof...(MemberArgs) == sizeof...(Args), "post takes every argument of the member");
    using Stored = std::tuple<std::decay_t<MemberArgs>...>;
    // Converted to the member's own parameter types, with references removed, while still on the
    // caller's thread; the closure then holds values and not references into the caller.
    Stored stored(std::decay_t<MemberArgs>(std::move(args))...);
    std::shared_ptr<State> st = state;
    PrinterExecutor* ex = executor;
    queue([st, ex, member, stored]() mutable {
        if (st->printer) {
            std::apply([&](auto&... values) { (st->printer->*member)(values...); }, stored);
            return;
        }
        constexpr std::size_t count = sizeof...(MemberArgs);
        if constexpr (count > 0) {
            if constexpr (std::is_same_v<std::tuple_element_t<count - 1, Stored>, int>)
                emit ex->printDone(noDriverAnswer(*st), st->name, std::get<count - 1>(stored));
        }
    });
}

template <typename Bill>
void PrinterWorker::PrintFiscalBill(Bill* bill, int requestId)
{
    // A null bill is reported through InvalidFile() under the same request id, so this request is
    // answered like the others.
    if (!bill) {
        InvalidFile({QCoreApplication::translate("PrinterWorker", "Bonul fiscal nu poate fi null.")}, state->name,
                    requestId);
        return;
    }
    // The closure works on this object and keeps it alive until it has run; the caller's own bill
    // pointer is not used after this line.
    auto owned = std::make_shared<OwnedBill<Bill>>(*bill);
    std::shared_ptr<State> st = state;
    PrinterExecutor* ex = executor;
    queue([st, ex, owned, requestId] {
        if (st->printer)
            st->printer->PrintFiscalBill(owned.get(), requestId);
        else
            emit ex->printDone(noDriverAnswer(*st), st->name, requestId);
    });
}

template <typename Bill>
void PrinterWorker::PrintNonFiscalBill(Bill* bill, int requestId)
{
    if (!bill) {
        InvalidFile({QCoreApplication::translate("PrinterWorker", "Bonul nefiscal nu poate fi null.")}, state->name,
                    requestId);
        return;
    }
    auto owned = std::make_shared<OwnedBill<Bill>>(*bill);
    std::shared_ptr<State> st = state;
    PrinterExecutor* ex = executor;
    // Fiscal and nonfiscal bills go through the same queue, so they reach the driver in the order
    // of the calls.
    queue([st, ex, owned, requestId] {
        if (st->printer)
            st->printer->PrintNonFiscalBill(owned.get(), requestId);
        else
            emit ex->printDone(noDriverAnswer(*st), st->name, requestId);
    });
}

template <typename R>
R* PrinterWorker::parse(R* (QOrvaneFiscalPrinter::FiscalPrinter::*make)(QList<QString>), QList<QString> lines)
{
    QThread* caller = QThread::currentThread();
    R* result = nullptr;
    std::shared_ptr<State> st = state;
    runBlocking([st, make, &lines, &result, caller] {
        if (!st->printer)
            return;
        result = (st->printer->*make)(lines);
        if (!result)
            return;
        // moveToThread() takes children along but refuses an object that has a parent. The items
        // are therefore put under the result first, and the result is then detached from its own
        // parent.
        for (QObject* item : itemsOf(result))
            item->setParent(result);
        result->setParent(nullptr);
        // An object can only be moved away by the thread it lives on, so this has to happen inside
        // the closure. The caller is blocked meanwhile, which keeps the references to lines and
        // result valid.
        result->moveToThread(caller);
    });
    return result;
}

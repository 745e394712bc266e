/*
 * Builds one small receipt, sends it through a PrinterWorker to a Datecs emulator on a
 * pseudo-terminal and waits for the answer in a local event loop. The receipt is both allocated
 * and freed here, around the call that hands it to the worker. Setup and teardown mirror each
 * other within one function: the emulator starts before the worker, and the worker goes before the
 * emulator's thread stops.
 */
#include "receiptstep.h"

#include "datecsemulator.h"
#include "emulatorthread.h"
#include "fiscalbill.h"
#include "printerworker.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

using namespace QOrvaneFiscalPrinter;

namespace {

// As an order parser builds it: the records belong to the producer until the worker has copied them.
FiscalBill* makeReceipt()
{
    auto* bill = new FiscalBill;
    bill->userId = 1;
    bill->userPassword = 1;
    auto* sale = new Item;
    sale->type = Enums::FISCAL_ITEM;
    sale->fiscalItem = new FiscalItem;
    sale->fiscalItem->productName = QStringLiteral("Paine");
    sale->fiscalItem->vatId = QStringLiteral("1");
    // Two pieces at 5 each, so the sale comes to 10; the payment below gets a type but no amount.
    sale->fiscalItem->price = dec::decimal<10>(5);
    sale->fiscalItem->quantity = dec::decimal<10>(2);
    sale->fiscalItem->departmentId = 1;
    sale->fiscalItem->measuringUnit = QStringLiteral("BUC");
    auto* payment = new Item;
    payment->type = Enums::FISCAL_PAYMENT;
    payment->fiscalPayment = new FiscalPayment;
    payment->fiscalPayment->paymentType = 0;
    bill->items = {sale, payment};
    return bill;
}

void freeReceipt(FiscalBill* bill)
{
    // Covers the two kinds of record makeReceipt fills. It relies on an Item leaving its other
    // pointer null, on which delete does nothing; a receipt with another kind of record needs its
    // own delete here.
    for (Item* item : bill->items) {
        delete item->fiscalItem;
        delete item->fiscalPayment;
        delete item;
    }
    delete bill;
}

} // namespace

bool fiscalReceiptStep(QTextStream& out)
{
    out << "Fiscal receipt through a worker thread\n";
    EmulatorThread emulatorThread;
    emulatorThread.start();
    QString slavePath;
    QString error;
    DatecsEmulator* emulator = DatecsEmulator::startOnPty(emulatorThread, &slavePath, &error);
    if (!emulator) {
        out << "  the Datecs emulator could not start: " << error << '\n';
        return false;
    }
    const QOrvaneConnectionInfo::SerialConnectionInfo link{slavePath, 115200, 8, 0, 1, true, true};
    std::unique_ptr<PrinterWorker> worker(PrinterWorker::GetFiscalPrinter(
        QStringLiteral("Demo receipt"), FiscalPrinterType::DATECS, link, 48, nullptr));
    out << "  printer on " << slavePath << ", worker thread " << worker->thread->objectName() << '\n';
    out.flush();

    FPCommunicationStatus result;
    bool answered = false;
    QEventLoop loop;
    // With the loop as context, a signal emitted in the worker's thread is delivered in this one,
    // so result and answered need no lock. The connection also ends when the loop is destroyed.
    QObject::connect(worker.get(), &PrinterWorker::printDone, &loop, [&](FPCommunicationStatus status, QString, int) {
        result = status;
        answered = true;
        loop.quit();
    });
    // A demonstration must end even if the device never answers.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    FiscalBill* receipt = makeReceipt();
    worker->PrintFiscalBill(receipt, 1);
    freeReceipt(receipt);
    loop.exec();

    // On this early return the locals unwind in reverse order: the loop, then the worker, then the
    // emulator's thread.
    if (!answered) {
        out << "  no answer from the printer\n";
        return false;
    }
    out << "  result: " << (result.hasErrors ? "error" : "ok") << ", code " << int(result.error) << '\n';
    for (const QString& e : result.errors)
        out << "    error: " << e << '\n';
    for (const QString& w : result.warnings)
        out << "    warning: " << w << '\n';
    out << "    document number " << result.docNumber << ", receipt number " << result.receiptNumber << '\n';
    worker->CloseConnection();
    worker.reset();
    emulatorThread.stop();
    // A result without errors but with no document number still counts as a failure.
    return !result.hasErrors && !result.docNumber.isEmpty();
}

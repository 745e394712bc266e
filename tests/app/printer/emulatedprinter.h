#pragma once

#include "datecsemulator.h"
#include "emulatorthread.h"
#include "enums.h"
#include "fiscalprinter.h"
#include "orderjournal.h"
#include "printertestaccess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

inline QJsonObject answerJson(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

inline QByteArray receiptOrder(const QString& product, const QString& price = QStringLiteral("5.00"))
{
    return QStringLiteral(R"({"type":"BF","commands":[{"type":"P","productName":"%1","price":"%2","quantity":1,
                          "vatId":"1"},{"type":"MP","paymentType":"0"}]})")
        .arg(product, price)
        .toUtf8();
}

// Records the answer writes, archive moves and syncs to disk of a printer; moves can be made to fail.
class RecordingFileSystem : public PrinterFileSystem
{
public:
    bool writeFile(const QString& path, const QByteArray& content) override
    {
        writes.append(path);
        const bool written = PrinterFileSystem::writeFile(path, content);
        if (written && afterWrite)
            afterWrite(path, content);
        return written;
    }
    bool rename(const QString& from, const QString& to) override
    {
        moves.append(QFileInfo(from).fileName());
        return PrinterFileSystem::rename(from, to);
    }
    bool syncToDisk(QFile& file) override
    {
        const bool synced = PrinterFileSystem::syncToDisk(file);
        if (synced)
            ++syncs;
        return synced;
    }
    QStringList writes;
    QStringList moves;
    // Runs right after a write, before the printer takes its next step: a billing program that writes
    // its next order the moment the answer changes.
    std::function<void(const QString& path, const QByteArray& content)> afterWrite;
    // Files synced to disk; read from any thread.
    std::atomic<int> syncs{0};
};

// A Datecs printer emulated on a pseudo-terminal behind the real PrinterWorker, and a Printer in file
// mode whose folders live in a temporary directory.
class EmulatedPrinter
{
public:
    explicit EmulatedPrinter(const QString& fileType = QStringLiteral("json"), PrinterTimings timings = fastTimings())
        : m_fileType(fileType), m_timings(timings)
    {
        thread.start();
        emulator = DatecsEmulator::startOnPty(thread, &slavePath, &error);
        if (!emulator)
            return;
        files = std::make_shared<RecordingFileSystem>();
        startPrinter();
    }

    ~EmulatedPrinter()
    {
        printer.reset();
        // The worker is released later; its thread must end before the emulator's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        thread.stop();
    }

    bool ok() const { return emulator && printer && dir.isValid(); }

    // The program started again: a fresh Printer on the same folders and the same device, which looks at
    // the orders waiting there as a printer that prints at start does.
    void restartPrinter()
    {
        printer.reset();
        // The old worker lets go of the line before the new one opens it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        startPrinter();
        printer->filesReadyToProcess();
    }

    void connectWorker(const QString& port)
    {
        const QOrvaneConnectionInfo::SerialConnectionInfo info{port, 115200, 8, 0, 1, true, true};
        printer->setFiscalPrinter(PrinterWorker::GetFiscalPrinter(
            printer->name(), QOrvaneFiscalPrinter::FiscalPrinterType::DATECS, info, 48, nullptr));
    }

    QString newOrders() const { return printer->newOrderDirectory(); }
    QString issued() const { return printer->issueOrderDirectory(); }
    QString failed() const { return printer->errOrderDirectory(); }

    // Written beside the folder first and renamed in, as billing software should.
    QString drop(const QString& name, const QByteArray& content, const QDateTime& modified = QDateTime())
    {
        const QString staging = dir.filePath(QStringLiteral("staging-") + name);
        QFile file(staging);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.flush();
        if (modified.isValid())
            file.setFileTime(modified, QFileDevice::FileModificationTime);
        file.close();
        const QString target = newOrders() + QLatin1Char('/') + name;
        QFile::rename(staging, target);
        return target;
    }

    // Written into the folder under its own name, as billing programs without a temporary name do; an
    // order already there is overwritten in place.
    QString writeInPlace(const QString& name, const QByteArray& content)
    {
        const QString target = newOrders() + QLatin1Char('/') + name;
        QFile file(target);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        file.close();
        return target;
    }

    // Written beside the folder and renamed over whatever file has the name.
    QString renameOver(const QString& name, const QByteArray& content)
    {
        const QString staging = dir.filePath(QStringLiteral("staging-") + name);
        QFile file(staging);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        file.close();
        const QString target = newOrders() + QLatin1Char('/') + name;
        ::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData());
        return target;
    }

    // The contents of the files of a folder, sorted as bytes: archive names carry times, contents do not.
    QList<QByteArray> contents(const QString& folder) const
    {
        QList<QByteArray> out;
        for (const QString& name : entries(folder)) {
            QFile file(folder + QLatin1Char('/') + name);
            out.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return sortedBytes(out);
    }

    static QList<QByteArray> sortedBytes(QList<QByteArray> list)
    {
        std::sort(list.begin(), list.end());
        return list;
    }

    QStringList entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }

    QByteArray answer() const
    {
        QFile file(printer->answerFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Pulls the cable once the command reaches the device: the device moves to a new pseudo-terminal
    // (its name lands in freshPort) and stays silent on that command, so the receipt cannot finish on the
    // old line before the pull lands.
    void cutLinkAt(const QString& command, QString& freshPort)
    {
        QObject::connect(emulator, &DatecsEmulator::requestReceived, printer.get(),
                         [this, command, &freshPort](const QString& received, int, int) {
                             if (received == command && freshPort.isEmpty())
                                 freshPort = emulator->replacePseudoTerminal();
                         });
        emulator->setFault(command, 0, EmulatorFault{QStringLiteral("silence"), {}});
    }

    // An order whose link is pulled at its sale, after the receipt was opened; true once its answer says
    // it failed.
    bool dropOrderAndCutTheLinkAtTheSale(QString& freshPort)
    {
        cutLinkAt(QStringLiteral("REGISTER_SALE"), freshPort);
        drop(QStringLiteral("bon.json"), receiptOrder(QStringLiteral("Lapte")));
        return QTest::qWaitFor([this] { return answerJson(answer()).value("hasErrors").toBool(); }, 40000);
    }

    // The cable back in on freshPort: the device has dealt with the open receipt and answers every command again.
    void restoreLink(const QString& freshPort)
    {
        cancelOpenReceipt();
        reconnect(freshPort);
    }

    // The cable back in on freshPort, with whatever the device has open still open.
    void reconnect(const QString& freshPort)
    {
        emulator->clearFaults();
        connectWorker(freshPort);
    }

    // The cashier cancels the open receipt on the device itself.
    void cancelOpenReceipt()
    {
        DatecsEmulatorState state = emulator->state();
        state.fiscalReceiptOpen = false;
        state.openReceipt = DatecsEmulatorReceipt();
        emulator->setState(state);
    }

    // The status page's X report, queued as its button queues it.
    int xReport(Printer::Completion completion)
    {
        return printer->enqueueOperation(
            PrinterOperationType::Report, PrinterOperationOrigin::Ui, PrinterOperationPriority::High,
            QStringLiteral("printReport:1"), true,
            [p = printer.get()](int requestId) {
                if (p->fiscalPrinter())
                    p->fiscalPrinter()->post(&QOrvaneFiscalPrinter::FiscalPrinter::PrintFiscalReport,
                                             QOrvaneFiscalPrinter::Enums::X, requestId);
            },
            std::move(completion));
    }

    // A background poll as the heartbeat asks for it.
    int poll()
    {
        return printer->enqueueOperation(
            PrinterOperationType::Status, PrinterOperationOrigin::Background, PrinterOperationPriority::Low,
            QStringLiteral("pollStatus"), false, [p = printer.get()](int id) {
                if (p->fiscalPrinter())
                    p->fiscalPrinter()->status(true, id);
            });
    }

    EmulatorThread thread;
    DatecsEmulator* emulator = nullptr;
    QString slavePath;
    QString error;
    QTemporaryDir dir;
    std::unique_ptr<Printer> printer;
    std::shared_ptr<RecordingFileSystem> files;

private:
    void startPrinter()
    {
        printer = std::make_unique<Printer>();
        printer->setTimings(m_timings);
        printer->setFileSystem(files);
        printer->setName(QStringLiteral("Casa D"));
        printer->setIndex(1);
        printer->setFiscalPrinterType(1);
        printer->setFpOperator(1);
        printer->setFpPassword(1);
        printer->setFileType(m_fileType);
        printer->setFileExtension(m_fileType == QLatin1String("json") ? QStringLiteral("json") : QStringLiteral("bon"));
        printer->vats()->addVat(new QOrvaneFiscalPrinter::Vat("19%", "1", "1", false, printer->vats()));
        printer->payMethods()->addPayMethod(
            new QOrvaneFiscalPrinter::PayMethod("Numerar", 0, "0", false, true, printer->payMethods()));
        printer->payMethods()->addPayMethod(
            new QOrvaneFiscalPrinter::PayMethod("Card", 1, "1", false, false, printer->payMethods()));
        printer->setMainDirectory(dir.path(), false);
        for (const QString& folder : {printer->newOrderDirectory(), printer->errOrderDirectory(), printer->anafDirectory()})
            QDir().mkpath(folder);
        // A test may have taken "Bonuri Emise" away on purpose; only a first start makes it.
        if (!m_started)
            QDir().mkpath(printer->issueOrderDirectory());
        m_started = true;
        // The watcher needs the folder to exist.
        printer->setNewOrderDirectory(printer->newOrderDirectory());
        connectWorker(slavePath);
    }

    QString m_fileType;
    PrinterTimings m_timings;
    bool m_started = false;
};

// What the order journal marks for the order now in path; empty when it cannot be read.
inline OrderJournal::Identity identityOf(const QString& path)
{
    return OrderJournal::Identity::ofFile(path);
}

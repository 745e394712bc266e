/*
 * Starts a device emulator on its own thread, points a driver at it and turns the driver's
 * asynchronous signals into return values a test can compare. The constructor starts the emulator
 * first, because the driver needs the path or port it reports, and then attaches the signal spies.
 * A test checks ok(), starts one run on the driver and calls result(), which spins the event loop
 * until that run reports. The log helpers then show what the device saw.
 */
#pragma once

#include "datecs.h"
#include "datecsemulator.h"
#include "datecssequencestore.h"
#include "emulatorthread.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

// A Datecs driver on the test thread talking to the emulator on its own thread, over a
// pseudo-terminal or TCP on 127.0.0.1.
class DatecsRig
{
public:
    enum Link { Pty, Tcp };

    explicit DatecsRig(Link link, const QString& printerName = QStringLiteral("Rig"))
    {
        QString error;
        if (link == Pty) {
            emulator = DatecsEmulator::startOnPty(thread, &slavePath, &error);
            if (emulator) {
                driver = new QOrvaneFiscalPrinter::Datecs(
                    printerName, QOrvaneConnectionInfo::SerialConnectionInfo{slavePath, 115200, 8, 0, 1, true, true},
                    48, &owner);
            }
        } else {
            emulator = DatecsEmulator::startOnTcp(thread, &port, 0, &error);
            if (emulator) {
                driver = new QOrvaneFiscalPrinter::Datecs(
                    printerName, QOrvaneConnectionInfo::LanConnectionInfo{QStringLiteral("127.0.0.1"), port, {}}, 48,
                    &owner);
            }
        }
        startError = error;
        // The spies exist only when the start worked, so a test must check ok() before result(),
        // which dereferences completed.
        if (driver) {
            completed = std::make_unique<QSignalSpy>(driver, &QOrvaneFiscalPrinter::Datecs::printCompleted);
            recovery = std::make_unique<QSignalSpy>(driver, &QOrvaneFiscalPrinter::Datecs::paperRecoveryChanged);
        }
    }

    ~DatecsRig()
    {
        // Deleting the driver also takes it out of owner's children, so owner does not delete it a
        // second time.
        delete driver;
        thread.stop();
    }

    bool ok() const { return emulator && driver; }

    // Waits for the run's result and checks that no second one follows it.
    QOrvaneFiscalPrinter::FPCommunicationStatus result(int timeoutMs = 20000)
    {
        // Signals are counted, not cleared: with handled at 2 the wait ends at the third signal,
        // even one that came before this call, and index 2 is read.
        const int before = handled;
        if (!QTest::qWaitFor([&] { return completed->count() > before; }, timeoutMs))
            return failed(QStringLiteral("no printCompleted"));
        QTest::qWait(20);
        handled = completed->count();
        if (handled != before + 1)
            return failed(QStringLiteral("more than one printCompleted"));
        return completed->at(before).at(0).value<QOrvaneFiscalPrinter::FPCommunicationStatus>();
    }

    static QOrvaneFiscalPrinter::FPCommunicationStatus failed(const QString& why)
    {
        QOrvaneFiscalPrinter::FPCommunicationStatus s;
        s.hasErrors = true;
        s.errors = QStringList{QStringLiteral("RIG: ") + why};
        s.error = QOrvaneFiscalPrinter::FPCommunicationError(99);
        return s;
    }

    QStringList violations() const
    {
        QStringList out;
        for (const DatecsViolation& v : emulator->violations())
            out.append(v.kind + QLatin1Char(' ') + v.detail);
        return out;
    }

    QList<int> sequencesOf(const QString& command) const
    {
        QList<int> out;
        // A frame received again stays in the list as a repeat, in log order, so tests can compare
        // retransmissions.
        for (const FrameLogEntry& e : emulator->frameLog()) {
            if (e.direction == QLatin1String("rx") && e.command == command)
                out.append(e.sequence);
        }
        return out;
    }

    EmulatorThread thread;
    DatecsEmulator* emulator = nullptr;
    QString slavePath;
    quint16 port = 0;
    QString startError;
    QObject owner;
    QOrvaneFiscalPrinter::Datecs* driver = nullptr;
    std::unique_ptr<QSignalSpy> completed;
    std::unique_ptr<QSignalSpy> recovery;
    int handled = 0;
};

inline void prepareDatecsTestData()
{
    // Test mode must be on before directory() is asked, so that a path taken from QStandardPaths
    // is the test one when it is deleted.
    QStandardPaths::setTestModeEnabled(true);
    QDir(QOrvaneFiscalPrinter::DatecsSequenceStore::directory()).removeRecursively();
}

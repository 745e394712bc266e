#pragma once

#include "emulatorthread.h"
#include "tremol.h"
#include "tremolemulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QTest>

#include <functional>
#include <memory>

using QOrvaneFiscalPrinter::FPCommunicationStatus;
using QOrvaneFiscalPrinter::Tremol;

// A Tremol driver on the test thread wired to an emulated printer on its own thread, over a
// pseudo-terminal or 127.0.0.1. Results are collected as they are emitted, so a second result of one run
// shows up as an extra entry.
class TremolRig
{
public:
    enum Link { Serial, Lan };

    struct Result
    {
        FPCommunicationStatus status;
        QString printerName;
        int id = 0;
    };

    // Short waits, so that a failing run ends within the test's budget; no assertion depends on them.
    static Tremol::Timing fastTiming()
    {
        Tremol::Timing timing;
        timing.responseTimeoutMs = 2000;
        timing.pingTimeoutMs = 400;
        timing.busyRepingMs = 1;
        timing.lanIdleDisconnectMs = 60000;
        timing.lanAbortCheckMs = 50;
        timing.replyLimitMs = 120000;
        return timing;
    }

    TremolRig() { m_thread.start(); }

    ~TremolRig()
    {
        driver.reset();
        m_thread.stop();
    }

    bool start(Link link, const QString& lanPassword = QString())
    {
        if (link == Serial) {
            QString error;
            emulator = TremolEmulator::createOnPty(m_thread, &error);
            if (!emulator)
                return false;
            QOrvaneConnectionInfo::SerialConnectionInfo info;
            info.portName = emulator->slavePath();
            info.baudRate = 115200;
            info.dataBits = 8;
            info.parity = 0;
            info.stopBits = 1;
            info.dataTerminalReady = true;
            info.requestToSend = true;
            adopt(new Tremol(QStringLiteral("Casa 1"), info, 48, nullptr));
        } else {
            emulator = TremolEmulator::createOnTcp(m_thread);
            if (!emulator)
                return false;
            QOrvaneConnectionInfo::LanConnectionInfo info;
            info.host = QStringLiteral("127.0.0.1");
            info.port = emulator->port();
            info.password = lanPassword;
            adopt(new Tremol(QStringLiteral("Casa 1"), info, 48, nullptr));
        }
        return true;
    }

    void adopt(Tremol* tremol)
    {
        driver.reset(tremol);
        driver->setTiming(fastTiming());
        QObject::connect(driver.get(), &Tremol::printCompleted, driver.get(),
                         [this](FPCommunicationStatus status, QString name, int id) {
                             results.append({status, name, id});
                         });
        QObject::connect(driver.get(), &Tremol::printBegin, driver.get(), [this] { ++begins; });
    }

    // Runs one operation and waits for its result; -1 entries mean none came.
    Result run(const std::function<void()>& operation, int requestId = 7, int waitMs = 30000)
    {
        const int before = int(results.size());
        driver->m_requestId = requestId;
        operation();
        QDeadlineTimer deadline(waitMs);
        while (results.size() == before && !deadline.hasExpired())
            QTest::qWait(5);
        if (results.size() == before)
            return Result{FPCommunicationStatus(), QString(), -100};
        // Late extra results of the same run would land here.
        QTest::qWait(30);
        return results.at(before);
    }

    int resultsSince(int before) const { return int(results.size()) - before; }

    std::unique_ptr<Tremol> driver;
    TremolEmulator* emulator = nullptr;
    QList<Result> results;
    int begins = 0;

private:
    EmulatorThread m_thread;
};

/*
 * Joins a Partner driver to an emulated printer over a pseudo-terminal for tests that need only
 * the serial link. The emulator is served from its own thread, so the driver can be used from the
 * test thread as with a real device. A test notes done->size(), starts an operation and passes
 * that number to result(), then reads received() to see which commands reached the printer.
 */
#pragma once

#include "emulatorthread.h"
#include "partner.h"
#include "partneremulatorengine.h"
#include "partneremulatorserial.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>

// A Partner driver on an emulated printer served over a pseudo-terminal.
struct PartnerRig
{
    EmulatorThread thread;
    std::shared_ptr<PartnerEmulatorEngine> engine = std::make_shared<PartnerEmulatorEngine>();
    PartnerEmulatorSerial* serial = nullptr;
    std::unique_ptr<QOrvaneFiscalPrinter::Partner> driver;
    std::unique_ptr<QSignalSpy> done;
    QString error;

    explicit PartnerRig(int responseTimeoutMs = 300)
    {
        thread.start();
        serial = PartnerEmulatorSerial::createOnPty(thread, engine, &error);
        QOrvaneConnectionInfo::SerialConnectionInfo info;
        // If no pseudo-terminal could be made, serial is null and the port name stays empty; error
        // is there to hold the reason.
        info.portName = serial ? serial->slavePath() : QString();
        info.baudRate = 115200;
        info.dataBits = QSerialPort::Data8;
        info.parity = QSerialPort::NoParity;
        info.stopBits = QSerialPort::OneStop;
        driver = std::make_unique<QOrvaneFiscalPrinter::Partner>(QStringLiteral("Partner"), info, 48, nullptr);
        QOrvaneFiscalPrinter::Partner::Timing timing;
        timing.responseTimeoutMs = responseTimeoutMs;
        // A short step between resends keeps tests that provoke retries quick.
        timing.retryStepMs = 5;
        driver->setTiming(timing);
        done = std::make_unique<QSignalSpy>(driver.get(), &QOrvaneFiscalPrinter::Partner::printCompleted);
    }

    ~PartnerRig()
    {
        // The spy goes before the driver it watches, and the driver before the thread, so the
        // emulator is still being served while the driver shuts down.
        done.reset();
        driver.reset();
        thread.stop();
    }

    // The next result, and none after it.
    QOrvaneFiscalPrinter::FPCommunicationStatus result(int before)
    {
        if (!QTest::qWaitFor([&] { return done->size() > before; }, 15000))
            return failed(QStringLiteral("no result"));
        // A surplus result would come slightly later, so the loop runs a little longer before the
        // count is checked.
        QTest::qWait(30);
        if (done->size() != before + 1)
            return failed(QStringLiteral("more than one result"));
        return done->at(before).at(0).value<QOrvaneFiscalPrinter::FPCommunicationStatus>();
    }

    static QOrvaneFiscalPrinter::FPCommunicationStatus failed(const QString& why)
    {
        QOrvaneFiscalPrinter::FPCommunicationStatus s;
        s.hasErrors = true;
        s.errors = QStringList{QStringLiteral("RIG: ") + why};
        // Code 99 and the RIG prefix keep a failure of the rig apart from a result reported by the
        // driver.
        s.error = QOrvaneFiscalPrinter::FPCommunicationError(99);
        return s;
    }

    QStringList received() const
    {
        QStringList commands;
        for (const FrameLogEntry& entry : engine->log().entries())
            if (entry.direction == QLatin1String("rx"))
                commands.append(entry.command);
        return commands;
    }
};

#pragma once

#include "datecs.h"
#include "emulatorthread.h"
#include "framelog.h"

#include <functional>

class DatecsEmulator;

// An emulated Datecs printer on a pseudo-terminal and the library's driver talking to it.
class DemoPrinter
{
public:
    DemoPrinter();
    ~DemoPrinter();

    bool start(QString* error);
    QString portName() const { return m_slavePath; }

    // Runs one driver operation and waits for its result.
    QOrvaneFiscalPrinter::FPCommunicationStatus run(const std::function<void(QOrvaneFiscalPrinter::Datecs&)>& operation);
    // What the device sent back since the last call, in order.
    QList<FrameLogEntry> takeReplies();

private:
    EmulatorThread m_thread;
    DatecsEmulator* m_emulator = nullptr;
    QString m_slavePath;
    QObject m_owner;
    QOrvaneFiscalPrinter::Datecs* m_driver = nullptr;
    int m_logSeen = 0;
};

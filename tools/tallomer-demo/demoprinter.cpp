/*
 * Turns the driver's signal-based completion into a blocking call, with an emulator at the other
 * end of a pseudo-terminal. start() has to succeed before run() or takeReplies(), which use the
 * pointers it sets without checking them. run() spins a local event loop until the driver reports,
 * and takeReplies() then picks out what the emulator logged as sent.
 */
#include "demoprinter.h"

#include "datecsemulator.h"

#include <QEventLoop>
#include <QTimer>

using namespace QOrvaneFiscalPrinter;

DemoPrinter::DemoPrinter() = default;

DemoPrinter::~DemoPrinter()
{
    // The driver goes first, while the emulator's thread has not yet been told to stop.
    delete m_driver;
    m_thread.stop();
}

bool DemoPrinter::start(QString* error)
{
    m_emulator = DatecsEmulator::startOnPty(m_thread, &m_slavePath, error);
    if (!m_emulator)
        return false;
    m_driver = new Datecs(QStringLiteral("Demo"),
                          QOrvaneConnectionInfo::SerialConnectionInfo{m_slavePath, 115200, 8, 0, 1, true, true}, 48,
                          &m_owner);
    return true;
}

FPCommunicationStatus DemoPrinter::run(const std::function<void(Datecs&)>& operation)
{
    FPCommunicationStatus result;
    bool done = false;
    QEventLoop loop;
    const QMetaObject::Connection c =
        QObject::connect(m_driver, &Datecs::printCompleted, &loop, [&](FPCommunicationStatus status, QString, int) {
            result = status;
            done = true;
            loop.quit();
        });
    // Long enough for every retry and connect attempt the driver makes.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    operation(*m_driver);
    // quit() has no effect on a loop that is not running yet, so a completion reported inside
    // operation() must skip exec(), or the call would sit until the timer fires.
    if (!done)
        loop.exec();
    QObject::disconnect(c);
    if (!done) {
        result.hasErrors = true;
        result.errors = QStringList{QStringLiteral("no answer from the driver")};
    }
    return result;
}

QList<FrameLogEntry> DemoPrinter::takeReplies()
{
    const QList<FrameLogEntry> log = m_emulator->frameLog();
    QList<FrameLogEntry> replies;
    // With 4 entries seen and 6 logged, only indexes 4 and 5 are looked at.
    for (qsizetype i = m_logSeen; i < log.size(); ++i) {
        if (log.at(i).direction == QLatin1String("tx"))
            replies.append(log.at(i));
    }
    m_logSeen = log.size();
    return replies;
}

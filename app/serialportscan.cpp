/*
 * Lists the serial ports as text and value pairs for a selection list. start() copies the shared
 * source and timing under a mutex, runs scan() on a new thread and hands the result back through
 * the thread's finished signal. scan() itself touches no shared state, so it can also be called
 * directly with its own source and timing.
 */
#include "serialportscan.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSerialPortInfo>
#include <QSet>
#include <QThread>
#include <QVariantMap>

#include <algorithm>
#include <memory>

namespace {

struct Configuration
{
    QMutex mutex;
    SerialPortScan::Source source;
    SerialPortScan::Timing timing;
};

Configuration &configuration()
{
    // Created on first use and shared by start() and the two setters, which lock its mutex before
    // touching the other fields.
    static Configuration config;
    return config;
}

} // namespace

QList<SerialPortScan::Port> SerialPortScan::systemPorts()
{
    QList<Port> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        ports.append({info.portName(), info.description()});
    return ports;
}

QVariantList SerialPortScan::scan(const Source &source, const Timing &timing)
{
    QList<Port> kept;
    // A count of zero or less still gives one pass, so the source is asked at least once.
    const int passes = qMax(1, timing.passes);
    for (int pass = 0; pass < passes; ++pass) {
        // Each pass starts over, so a port that vanished between passes is not kept.
        kept.clear();
        QSet<QString> seen;
        const QList<Port> ports = source ? source() : QList<Port>();
        for (const Port &port : ports) {
            const QString name = port.name.trimmed();
            if (name.isEmpty())
                continue;
            // "com3" and "COM3" share the key "COM3"; the first one met is kept with its own
            // spelling.
            const QString key = name.toUpper();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            kept.append({name, port.description.trimmed()});
        }
        // No pause after the last pass: 9 passes at 500 ms sleep 8 times, 4 seconds in total.
        if (pass + 1 < passes && timing.pauseMs > 0)
            QThread::msleep(timing.pauseMs);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Port &a, const Port &b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    QVariantList result;
    for (const Port &port : kept) {
        const QString text = port.description.isEmpty()
                                 ? port.name
                                 : QStringLiteral("%1 \u2014 %2").arg(port.description, port.name);
        result.append(QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("value"), port.name}});
    }
    return result;
}

void SerialPortScan::start(QObject *context, std::function<void(QVariantList)> done)
{
    Source source;
    Timing timing;
    {
        Configuration &config = configuration();
        QMutexLocker lock(&config.mutex);
        // An unset source means the real system list. Copying here lets the lock go before the
        // slow scan begins.
        source = config.source ? config.source : Source(systemPorts);
        timing = config.timing;
    }
    // Shared by both lambdas, so the list outlives the worker. It is read only after finished,
    // when the worker no longer writes to it.
    auto result = std::make_shared<QVariantList>();
    QThread *thread = QThread::create([result, source, timing] { *result = scan(source, timing); });
    QObject::connect(thread, &QThread::finished, context, [result, done] { done(*result); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void SerialPortScan::setSource(Source source)
{
    Configuration &config = configuration();
    QMutexLocker lock(&config.mutex);
    config.source = std::move(source);
}

void SerialPortScan::setTiming(const Timing &timing)
{
    Configuration &config = configuration();
    QMutexLocker lock(&config.mutex);
    config.timing = timing;
}

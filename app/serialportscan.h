#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

// The serial ports of the machine for the connection page: several enumeration passes a moment apart,
// so that adapters still settling are seen as they end up, on a short-lived thread of its own.
class SerialPortScan
{
public:
    struct Port
    {
        QString name;
        QString description;
    };
    using Source = std::function<QList<Port>()>;

    struct Timing
    {
        int passes = 9;
        int pauseMs = 500;
    };

    // QSerialPortInfo::availablePorts as name and description.
    static QList<Port> systemPorts();

    // One scan on the calling thread: the entries of the last pass, duplicates (by upper-case name) and
    // blank names dropped, sorted by name without regard to case, as {"text", "value"} maps.
    static QVariantList scan(const Source &source, const Timing &timing);

    // Runs scan() on a new thread and calls done with its result on context's thread once the thread has
    // finished; nothing is called when context is gone by then.
    static void start(QObject *context, std::function<void(QVariantList)> done);

    // Tests shorten the passes and stand in for the system's list.
    static void setSource(Source source);
    static void setTiming(const Timing &timing);
};

#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

namespace QOrvaneConnectionInfo {

// Serial choices for a user interface, read from Qt Serial Port at the moment of the call.
class ConnectionInfo : public QObject
{
    Q_OBJECT
public:
    explicit ConnectionInfo(QObject *parent = nullptr) : QObject(parent) {}

public slots:
    QStringList GetSerialPorts();
    QList<int> GetBaudRates();
    QList<int> GetDataBits();
};

} // namespace QOrvaneConnectionInfo

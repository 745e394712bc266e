/*
 * Chooses the backend a new scanner or manager runs on. The factory sits in one function-local
 * static shared by the process; while it is empty, create returns the Qt backend with the given
 * parent.
 */
#include "bluetoothbackend.h"

#include "qtbluetoothbackend.h"

namespace QOrvaneBluetooth {

namespace {

BluetoothBackend::Factory &installedFactory()
{
    static BluetoothBackend::Factory factory;
    return factory;
}

} // namespace

BluetoothBackend::BluetoothBackend(QObject *parent)
    : QObject(parent)
{
}

BluetoothBackend::~BluetoothBackend() = default;

BluetoothBackend *BluetoothBackend::create(QObject *parent)
{
    if (installedFactory())
        return installedFactory()(parent);
    return new QtBluetoothBackend(parent);
}

void BluetoothBackend::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

} // namespace QOrvaneBluetooth

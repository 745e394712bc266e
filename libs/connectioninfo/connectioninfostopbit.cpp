/*
 * Keeps one number with its display text for a stop bit choice and signals a change only when a
 * setter brings a different value.
 */
#include "connectioninfostopbit.h"

namespace QOrvaneConnectionInfo {

ConnectionInfoStopBit::ConnectionInfoStopBit(int key, QString display, QObject *parent)
    : QObject(parent), m_key(key), m_display(std::move(display))
{
}

int ConnectionInfoStopBit::key() const
{
    return m_key;
}

void ConnectionInfoStopBit::setkey(int key)
{
    // An equal value returns before the signal, so bindings are not evaluated again for nothing.
    if (m_key == key)
        return;
    m_key = key;
    emit keyChanged();
}

QString ConnectionInfoStopBit::display() const
{
    return m_display;
}

void ConnectionInfoStopBit::setDisplay(const QString &display)
{
    if (m_display == display)
        return;
    m_display = display;
    emit displayChanged();
}

} // namespace QOrvaneConnectionInfo

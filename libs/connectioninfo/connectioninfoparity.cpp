/*
 * Keeps one number with its display text and signals a change only when a setter brings a
 * different value.
 */
#include "connectioninfoparity.h"

namespace QOrvaneConnectionInfo {

ConnectionInfoParity::ConnectionInfoParity(int key, QString display, QObject *parent)
    : QObject(parent), m_key(key), m_display(std::move(display))
{
}

int ConnectionInfoParity::key() const
{
    return m_key;
}

void ConnectionInfoParity::setKey(int key)
{
    // Setting an equal value emits nothing, which stops two properties bound to each other from
    // looping.
    if (m_key == key)
        return;
    m_key = key;
    emit keyChanged();
}

QString ConnectionInfoParity::display() const
{
    return m_display;
}

void ConnectionInfoParity::setDisplay(const QString &display)
{
    if (m_display == display)
        return;
    m_display = display;
    emit displayChanged();
}

} // namespace QOrvaneConnectionInfo

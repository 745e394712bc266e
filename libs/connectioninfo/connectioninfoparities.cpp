/*
 * Fills a flat list model with the parity values of QSerialPort and serves each row's number and
 * name under two custom roles.
 */
#include "connectioninfoparities.h"

#include "serialenumeration.h"

namespace QOrvaneConnectionInfo {

ConnectionInfoParities::ConnectionInfoParities(QObject *parent) : QAbstractListModel(parent)
{
    // The enumeration's value becomes the item's key and its name the display text: EvenParity
    // gives key 2 and display "EvenParity". The model is the parent and deletes the items.
    for (const SerialEnumerationEntry &entry : serialEnumeration("Parity"))
        m_items.append(new ConnectionInfoParity(entry.value, entry.key, this));
}

int ConnectionInfoParities::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return int(m_items.size());
}

QVariant ConnectionInfoParities::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // An invalid index has row -1 and ends here too.
    if (row < 0 || row >= m_items.size())
        return QVariant();
    switch (role) {
    case ConnectionInfoParity::ConnectionInfoParityKey:
        return m_items.at(row)->key();
    case ConnectionInfoParity::ConnectionInfoParityDisplay:
        return m_items.at(row)->display();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ConnectionInfoParities::roleNames() const
{
    // The names under which QML delegates read the two roles.
    return {{ConnectionInfoParity::ConnectionInfoParityKey, "key"}, {ConnectionInfoParity::ConnectionInfoParityDisplay, "display"}};
}

} // namespace QOrvaneConnectionInfo

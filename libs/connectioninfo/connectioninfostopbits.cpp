/*
 * Fills a flat list model with the stop bit values of QSerialPort and serves each row's number and
 * name under two custom roles.
 */
#include "connectioninfostopbits.h"

#include "serialenumeration.h"

namespace QOrvaneConnectionInfo {

ConnectionInfoStopBits::ConnectionInfoStopBits(QObject *parent) : QAbstractListModel(parent)
{
    // A row number is not the setting: the declaration order is OneStop, OneAndHalfStop, TwoStop
    // with values 1, 3 and 2, so row 1 has key 3. The items are children of the model and go with
    // it.
    for (const SerialEnumerationEntry &entry : serialEnumeration("StopBits"))
        m_items.append(new ConnectionInfoStopBit(entry.value, entry.key, this));
}

int ConnectionInfoStopBits::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return int(m_items.size());
}

QVariant ConnectionInfoStopBits::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= m_items.size())
        return QVariant();
    switch (role) {
    case ConnectionInfoStopBit::ConnectionInfoStopBitKey:
        return m_items.at(row)->key();
    case ConnectionInfoStopBit::ConnectionInfoStopBitDisplay:
        return m_items.at(row)->display();
    // Qt::DisplayRole ends here as well; the text is available only under the custom display role.
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ConnectionInfoStopBits::roleNames() const
{
    return {{ConnectionInfoStopBit::ConnectionInfoStopBitKey, "key"}, {ConnectionInfoStopBit::ConnectionInfoStopBitDisplay, "display"}};
}

} // namespace QOrvaneConnectionInfo

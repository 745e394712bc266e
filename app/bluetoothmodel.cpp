/*
 * Serves found Bluetooth devices as a one-column list and remembers which row is selected. Devices
 * arrive through the constructor or addBluetoothDevice(), and both compare addresses so that a
 * device gets one row. Rows are appended and stay in place, so a selected index keeps meaning the
 * same device while a search goes on.
 */
#include "bluetoothmodel.h"

#include <QBluetoothAddress>
#include <QBluetoothUuid>
#include <QDebug>

BluetoothModel::BluetoothModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

BluetoothModel::BluetoothModel(QList<QBluetoothDeviceInfo> devices, QObject *parent)
    : QAbstractListModel(parent)
{
    // The list is filled without insert signals, since no view can be attached during
    // construction. Of several entries with one address the first is kept.
    for (const QBluetoothDeviceInfo &device : std::as_const(devices)) {
        bool listed = false;
        for (const QBluetoothDeviceInfo &known : std::as_const(m_devices))
            listed = listed || known.address() == device.address();
        if (!listed)
            m_devices.append(device);
    }
}

int BluetoothModel::rowCount(const QModelIndex &) const
{
    return int(m_devices.size());
}

int BluetoothModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant BluetoothModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= m_devices.size())
        return QVariant();
    const QBluetoothDeviceInfo &device = m_devices.at(index.row());
    switch (role) {
    case IdentifierRole:
        return device.address().toString();
    case AppleIdentifierRole:
        return device.deviceUuid().toString();
    case BluetoothNameRole:
        return device.name();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> BluetoothModel::roleNames() const
{
    return {{IdentifierRole, "identifier"}, {AppleIdentifierRole, "appleIdentifier"}, {BluetoothNameRole, "bluetoothName"}};
}

// -1 clears the selection. An index outside the list or equal to the current one is ignored
// without a signal, so a two-way binding does not loop.
void BluetoothModel::setCurrentBluetoothIndex(int index)
{
    if (index < -1 || index >= m_devices.size() || index == m_currentBluetoothIndex)
        return;
    m_currentBluetoothIndex = index;
    if (index != -1)
        qDebug() << "[TQ] Bluetooth device selected" << m_devices.at(index).address().toString();
    emit currentBluetoothIndexChanged();
}

QBluetoothDeviceInfo BluetoothModel::device(int row) const
{
    if (row < 0 || row >= m_devices.size())
        return QBluetoothDeviceInfo();
    return m_devices.at(row);
}

void BluetoothModel::addBluetoothDevice(const QBluetoothDeviceInfo &device)
{
    for (const QBluetoothDeviceInfo &known : std::as_const(m_devices)) {
        if (known.address() == device.address())
            return;
    }
    // The new row's number is the size before the append, and the append must stand between the
    // begin and end calls so that views stay in step with the list.
    const int row = int(m_devices.size());
    beginInsertRows(QModelIndex(), row, row);
    m_devices.append(device);
    endInsertRows();
}

// Counts devices whose name or address contains the text, in either letter case. Blank text counts
// every row, and a device matching in both places counts once.
int BluetoothModel::matchingDeviceCount(QString searchText) const
{
    const QString text = searchText.trimmed();
    if (text.isEmpty())
        return rowCount();
    int count = 0;
    for (const QBluetoothDeviceInfo &device : std::as_const(m_devices)) {
        if (device.name().contains(text, Qt::CaseInsensitive)
            || device.address().toString().contains(text, Qt::CaseInsensitive))
            ++count;
    }
    return count;
}

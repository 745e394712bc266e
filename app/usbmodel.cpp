/*
 * Serves a fixed list of USB device descriptors to a view as one column of names and keeps the
 * selected row beside it. The list is filled only by the constructor, so no row signals are
 * needed; a new enumeration needs a new model.
 */
#include "usbmodel.h"

UsbModel::UsbModel(QObject *parent) : QAbstractListModel(parent) {}

UsbModel::UsbModel(QList<UsbDeviceDescriptor> devices, QObject *parent)
    : QAbstractListModel(parent), m_devices(std::move(devices))
{
}

int UsbModel::rowCount(const QModelIndex &) const
{
    return int(m_devices.size());
}

int UsbModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant UsbModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= m_devices.size())
        return {};
    if (role != UsbNameRole)
        return {};
    return m_devices.at(index.row()).name;
}

QHash<int, QByteArray> UsbModel::roleNames() const
{
    return {{UsbNameRole, "usbName"}};
}

void UsbModel::setCurrentUsbIndex(int index)
{
    // Returning before the signal keeps a two-way binding from looping.
    if (m_currentUsbIndex == index)
        return;
    m_currentUsbIndex = index;
    emit currentUsbIndexChanged();
}

// The pointer leads into m_devices and is valid only while the model lives.
const UsbDeviceDescriptor *UsbModel::getUsb(int row) const
{
    if (row < 0 || row >= m_devices.size())
        return nullptr;
    return &m_devices.at(row);
}

// An unknown path leaves the selection as it was.
void UsbModel::setCurrentUsbIndexByPath(const QString &path)
{
    for (int row = 0; row < m_devices.size(); ++row) {
        if (m_devices.at(row).path == path) {
            setCurrentUsbIndex(row);
            return;
        }
    }
}

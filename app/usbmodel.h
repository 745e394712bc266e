/*
 * A read-only list model over USB device descriptors, joined with the selected row, which views
 * bind to through a notifying property. The row is stored as given and is not checked against the
 * list, so resolve it through getUsb, which answers null for -1 or for a row past the end.
 */
#pragma once

#include "usbdevicedescriptor.h"

#include <QAbstractListModel>
#include <QList>

// The USB HID devices offered on the connection page; one enumeration result.
class UsbModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int currentUsbIndex READ currentUsbIndex WRITE setCurrentUsbIndex NOTIFY currentUsbIndexChanged)
public:
    static constexpr int UsbNameRole = Qt::UserRole + 1;

    explicit UsbModel(QObject *parent = nullptr);
    UsbModel(QList<UsbDeviceDescriptor> devices, QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int currentUsbIndex() const { return m_currentUsbIndex; }
    void setCurrentUsbIndex(int index);
    // Null for a row outside the list.
    const UsbDeviceDescriptor *getUsb(int row) const;
    void setCurrentUsbIndexByPath(const QString &path);

public slots:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

signals:
    void currentUsbIndexChanged();

private:
    QList<UsbDeviceDescriptor> m_devices;
    // -1 means that no row is selected.
    int m_currentUsbIndex = -1;
};

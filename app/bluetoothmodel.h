#pragma once

#include <QAbstractListModel>
#include <QBluetoothDeviceInfo>
#include <QList>

// The Bluetooth devices a search found, one row per address, in the order they came.
class BluetoothModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int currentBluetoothIndex READ currentBluetoothIndex WRITE setCurrentBluetoothIndex NOTIFY currentBluetoothIndexChanged)
public:
    enum Role {
        IdentifierRole = Qt::UserRole + 1,
        AppleIdentifierRole,
        BluetoothNameRole,
    };

    explicit BluetoothModel(QObject *parent = nullptr);
    BluetoothModel(QList<QBluetoothDeviceInfo> devices, QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int currentBluetoothIndex() const { return m_currentBluetoothIndex; }
    void setCurrentBluetoothIndex(int index);
    // An invalid value for a row outside the list.
    QBluetoothDeviceInfo device(int row) const;
    // Adds a device unless one with the same address is listed already.
    void addBluetoothDevice(const QBluetoothDeviceInfo &device);

    Q_INVOKABLE int matchingDeviceCount(QString searchText) const;

public slots:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

signals:
    void currentBluetoothIndexChanged();

private:
    QList<QBluetoothDeviceInfo> m_devices;
    int m_currentBluetoothIndex = -1;
};

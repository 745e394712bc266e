#pragma once

#include "connectioninfoparity.h"

#include <QAbstractListModel>
#include <QList>

namespace QOrvaneConnectionInfo {

// Every QSerialPort::Parity value in declaration order; read-only, fixed at construction.
class ConnectionInfoParities : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ConnectionInfoParities(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ConnectionInfoParity *> m_items;
};

} // namespace QOrvaneConnectionInfo

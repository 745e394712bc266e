/*
 * Declares the stop bit choices as a list model for a view, with items that are built once in the
 * constructor.
 */
#pragma once

#include "connectioninfostopbit.h"

#include <QAbstractListModel>
#include <QList>

namespace QOrvaneConnectionInfo {

// Every QSerialPort::StopBits value in declaration order; read-only, fixed at construction.
class ConnectionInfoStopBits : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ConnectionInfoStopBits(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // Holds plain pointers; the items are freed through their QObject parent, this model.
    QList<ConnectionInfoStopBit *> m_items;
};

} // namespace QOrvaneConnectionInfo

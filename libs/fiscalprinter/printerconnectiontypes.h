#pragma once

#include "printerconnectiontype.h"

#include <QAbstractListModel>
#include <QList>

namespace QOrvaneFiscalPrinter {

// The connection kinds a user can choose, for a user interface; fixed at construction.
class PrinterConnectionTypes : public QAbstractListModel
{
    Q_OBJECT
public:
    enum PrinterConnectionTypesRoles { PrinterConnectionTypeId = Qt::UserRole + 1, PrinterConnectionTypeDisplay };

    PrinterConnectionTypes();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<PrinterConnectionType *> m_types;
};

} // namespace QOrvaneFiscalPrinter

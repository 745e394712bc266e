#pragma once

#include "fiscalprintertype.h"

#include <QAbstractListModel>
#include <QList>

namespace QOrvaneFiscalPrinter {

// The printer families a user can choose, for a user interface; fixed at construction.
class FiscalPrinterTypes : public QAbstractListModel
{
    Q_OBJECT
public:
    enum FiscalPrinterTypesRoles { FiscalPrinterTypeId = Qt::UserRole + 1, FiscalPrinterTypeDisplay };

    FiscalPrinterTypes();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<FiscalPrinterType *> m_types;
};

} // namespace QOrvaneFiscalPrinter

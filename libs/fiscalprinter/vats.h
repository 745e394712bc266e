#pragma once

#include "vat.h"

#include <QAbstractListModel>
#include <QList>

namespace QOrvaneFiscalPrinter {

// The VAT groups of one printer in row order. Items are not owned through the list: they live as long as
// their QObject parent keeps them, and an item that is deleted leaves the list with its row.
class Vats : public QAbstractListModel
{
    Q_OBJECT
public:
    enum VatRoles { NameRole = Qt::UserRole + 1, IndexRole, ValueRole, DisabledRole };

    explicit Vats(QObject *parent = nullptr);
    // Deep copy: the new items are children of the new model.
    Vats(Vats *source, QObject *parent = nullptr);

    QList<Vat *> getVats() const;
    // By row; null outside the rows.
    Vat *getVat(int index) const;
    // By designator.
    Vat *getVat(QString index) const;
    // The designator of the group with this integration code; "-1" when there is none.
    QString getIndexByValue(QString value) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    // No model signal: lists are filled before a view shows them.
    void addVat(QOrvaneFiscalPrinter::Vat *newVat);

private:
    void append(Vat *vat);
    void forgetVat(QObject *vat);

    QList<Vat *> m_vats;
};

} // namespace QOrvaneFiscalPrinter

#pragma once

#include "paymethod.h"

#include <QAbstractListModel>
#include <QList>

namespace QOrvaneFiscalPrinter {

// The payment methods of one printer in row order. Items are not owned through the list: they live as long
// as their QObject parent keeps them, and an item that is deleted leaves the list with its row.
class PayMethods : public QAbstractListModel
{
    Q_OBJECT
public:
    enum PayMethodRoles {
        NameRole = Qt::UserRole + 1,
        IndexRole,
        ValueRole,
        InterzisRole,
        ImplicitPaymentMethodRole
    };

    explicit PayMethods(QObject *parent = nullptr);
    // Deep copy: the new items are children of the new model.
    PayMethods(PayMethods *source, QObject *parent = nullptr);

    // True once a default method was added or chosen; never set back.
    bool hasImplicit = false;

    bool isIndexInterzis(int index) const;
    int getPayMethodIndexByValue(QString value) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    // No model signal: lists are filled before a view shows them.
    void addPayMethod(QOrvaneFiscalPrinter::PayMethod *newPayMethod);
    QList<QOrvaneFiscalPrinter::PayMethod *> getPayMethods() const;
    // idx is the method's number on the device, not a row.
    QOrvaneFiscalPrinter::PayMethod *getPayMethod(int idx) const;
    void makeImplicitPaymentMethod(int _id);
    int getIndexOfImplicitPaymentMethod() const;

private:
    void watchMethod(PayMethod *method);
    void emitRowChanged(PayMethod *method, int role);
    void forgetMethod(QObject *method);

    QList<PayMethod *> m_payMethods;
};

} // namespace QOrvaneFiscalPrinter

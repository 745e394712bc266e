/*
 * Presents a list of PayMethod objects as a flat Qt model. m_payMethods holds the rows as
 * pointers, and watchMethod() ties each added item to the model, so that a setter on the item ends
 * in dataChanged for its row and its deletion removes the row. Lookups go by the index or value an
 * item carries, not by its row.
 */
#include "paymethods.h"

namespace QOrvaneFiscalPrinter {

PayMethods::PayMethods(QObject *parent) : QAbstractListModel(parent)
{
}

// Makes a deep copy: each item is duplicated with this model as parent and watched anew, so
// changes in one list do not reach the other. A null source gives an empty list.
PayMethods::PayMethods(PayMethods *source, QObject *parent) : QAbstractListModel(parent)
{
    if (!source)
        return;
    hasImplicit = source->hasImplicit;
    for (PayMethod *item : std::as_const(source->m_payMethods)) {
        auto *copy = new PayMethod(item, this);
        m_payMethods.append(copy);
        watchMethod(copy);
    }
}

// Null is ignored. The parent of the item is not changed here, so adding it does not make the
// model its owner.
void PayMethods::addPayMethod(PayMethod *newPayMethod)
{
    if (!newPayMethod)
        return;
    m_payMethods.append(newPayMethod);
    watchMethod(newPayMethod);
    if (newPayMethod->implicitPaymentMethod())
        hasImplicit = true;
}

QList<PayMethod *> PayMethods::getPayMethods() const
{
    return m_payMethods;
}

// Compares the index carried by the items and not their row. With items numbered 3, 1, 3 a call
// with 3 gives the first of them; an unknown number gives null.
PayMethod *PayMethods::getPayMethod(int idx) const
{
    for (PayMethod *item : m_payMethods) {
        if (item->index() == idx)
            return item;
    }
    return nullptr;
}

void PayMethods::makeImplicitPaymentMethod(int _id)
{
    // The choice is checked before anything changes, so an unknown or refused method leaves the
    // present one in force.
    PayMethod *chosen = getPayMethod(_id);
    if (!chosen || chosen->interzis())
        return;
    // Iterate a copy: a change signal reaches outside code, which may edit the list.
    const QList<PayMethod *> items = m_payMethods;
    // Unchanged items stay quiet: moving the flag from index 1 to index 4 emits two signals, one
    // for each of them, if the indexes are unique.
    for (PayMethod *item : items) {
        if (item->index() == _id) {
            item->setImplicitPaymentMethod(true);
            hasImplicit = true;
        } else {
            item->setImplicitPaymentMethod(false);
        }
    }
}

int PayMethods::getIndexOfImplicitPaymentMethod() const
{
    for (PayMethod *item : m_payMethods) {
        if (item->implicitPaymentMethod())
            return item->index();
    }
    // No method carries an index of its own choosing here, so -1 says that none is marked as
    // implicit.
    return -1;
}

bool PayMethods::isIndexInterzis(int index) const
{
    const PayMethod *item = getPayMethod(index);
    // An unknown index gives false, so this alone does not prove that the method exists.
    return item && item->interzis();
}

// The text must match exactly, including case. The first match wins, and -1 means none.
int PayMethods::getPayMethodIndexByValue(QString value) const
{
    for (PayMethod *item : m_payMethods) {
        if (item->value() == value)
            return item->index();
    }
    return -1;
}

int PayMethods::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return int(m_payMethods.size());
}

QVariant PayMethods::data(const QModelIndex &index, int role) const
{
    // An invalid QModelIndex has row -1 and is caught by the same range check.
    const int row = index.row();
    if (row < 0 || row >= m_payMethods.size())
        return QVariant();
    const PayMethod *item = m_payMethods.at(row);
    switch (role) {
    case NameRole:
        return item->name();
    case IndexRole:
        return item->index();
    case ValueRole:
        return item->value();
    case InterzisRole:
        return item->interzis();
    case ImplicitPaymentMethodRole:
        return item->implicitPaymentMethod();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> PayMethods::roleNames() const
{
    // These names are what QML delegates use to reach the values of a row.
    return {
        {NameRole, "name"},
        {IndexRole, "index"},
        {ValueRole, "value"},
        {InterzisRole, "interzis"},
        {ImplicitPaymentMethodRole, "implicitPaymentMethod"},
    };
}

// Passing this as context ends the connections when either side is destroyed. Each signal is bound
// to its role, so views refresh just the value that changed.
void PayMethods::watchMethod(PayMethod *method)
{
    connect(method, &PayMethod::nameChanged, this, [this, method] { emitRowChanged(method, NameRole); });
    connect(method, &PayMethod::indexChanged, this, [this, method] { emitRowChanged(method, IndexRole); });
    connect(method, &PayMethod::valueChanged, this, [this, method] { emitRowChanged(method, ValueRole); });
    connect(method, &PayMethod::interzisChanged, this, [this, method] { emitRowChanged(method, InterzisRole); });
    connect(method, &PayMethod::implicitPaymentMethodChanged, this,
            [this, method] { emitRowChanged(method, ImplicitPaymentMethodRole); });
    // A deleted item must not stay behind as a dangling row.
    connect(method, &QObject::destroyed, this, [this](QObject *gone) { forgetMethod(gone); });
}

void PayMethods::emitRowChanged(PayMethod *method, int role)
{
    // The row is looked up when the signal comes, because removals may have shifted it since the
    // item was added. An item no longer in the list is ignored.
    const int row = int(m_payMethods.indexOf(method));
    if (row < 0)
        return;
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed, {role});
}

// The signal comes from the QObject destructor, when the PayMethod part is already gone, so the
// pointer may only be compared and not used to read values.
void PayMethods::forgetMethod(QObject *method)
{
    // Going backwards keeps the rows still to be checked in place after a removal. For A, B, A
    // with A deleted, row 2 goes first and then row 0.
    for (int row = int(m_payMethods.size()) - 1; row >= 0; --row) {
        if (static_cast<QObject *>(m_payMethods.at(row)) != method)
            continue;
        // Views must hear of the removal before the list changes and again after it, or their row
        // numbers would no longer match.
        beginRemoveRows(QModelIndex(), row, row);
        m_payMethods.removeAt(row);
        endRemoveRows();
    }
}

} // namespace QOrvaneFiscalPrinter

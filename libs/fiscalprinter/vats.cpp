/*
 * Presents a list of VAT groups as a Qt list model and looks them up by row, designator or value.
 * Items enter through append, which also watches for their destruction, so the stored pointers can
 * be used without further checks. Lookups by text scan in row order, and the first match wins.
 */
#include "vats.h"

#include <QDebug>

namespace QOrvaneFiscalPrinter {

Vats::Vats(QObject *parent) : QAbstractListModel(parent)
{
}

// A null source gives an empty list.
Vats::Vats(Vats *source, QObject *parent) : QAbstractListModel(parent)
{
    if (!source)
        return;
    for (Vat *item : std::as_const(source->m_vats))
        append(new Vat(item, this));
}

// Null is ignored. The item keeps its parent, so adding it does not transfer ownership.
void Vats::addVat(Vat *newVat)
{
    if (newVat)
        append(newVat);
}

QList<Vat *> Vats::getVats() const
{
    return m_vats;
}

Vat *Vats::getVat(int index) const
{
    if (index < 0 || index >= m_vats.size())
        return nullptr;
    return m_vats.at(index);
}

Vat *Vats::getVat(QString index) const
{
    for (Vat *item : m_vats) {
        if (item->index() == index)
            return item;
    }
    return nullptr;
}

QString Vats::getIndexByValue(QString value) const
{
    // The values are compared as text, so "19" does not match "19.00".
    for (Vat *item : m_vats) {
        if (item->value() == value)
            return item->index();
    }
    qDebug().noquote() << "Vats in getIndexByValue() -> Could not find Vat with value" << value;
    return QStringLiteral("-1");
}

int Vats::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return int(m_vats.size());
}

QVariant Vats::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1 and ends in the empty variant.
    const int row = index.row();
    if (row < 0 || row >= m_vats.size())
        return QVariant();
    const Vat *item = m_vats.at(row);
    switch (role) {
    case NameRole:
        return item->name();
    case IndexRole:
        return item->index();
    case ValueRole:
        return item->value();
    case DisabledRole:
        return item->disabled();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> Vats::roleNames() const
{
    return {
        {NameRole, "name"},
        {IndexRole, "index"},
        {ValueRole, "value"},
        {DisabledRole, "disabled"},
    };
}

void Vats::append(Vat *vat)
{
    m_vats.append(vat);
    // A deleted item must not stay behind as a dangling row.
    connect(vat, &QObject::destroyed, this, [this](QObject *gone) { forgetVat(gone); });
}

// Runs while the item is in the QObject destructor, so its pointer may only be compared, never
// used as a Vat. Going from the last row down keeps the remaining row numbers right after a
// removal, and an item added twice loses both rows.
void Vats::forgetVat(QObject *vat)
{
    for (int row = int(m_vats.size()) - 1; row >= 0; --row) {
        if (static_cast<QObject *>(m_vats.at(row)) != vat)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_vats.removeAt(row);
        endRemoveRows();
    }
}

} // namespace QOrvaneFiscalPrinter

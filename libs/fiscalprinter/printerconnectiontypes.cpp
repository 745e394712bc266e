/*
 * Fills a fixed list of connection kinds at construction and serves it to views by row and role.
 */
#include "printerconnectiontypes.h"

namespace QOrvaneFiscalPrinter {

PrinterConnectionTypes::PrinterConnectionTypes()
{
    // The model is the parent of its items, so they are destroyed with it. USB has a ConnType but
    // gets no row here.
    m_types.append(new PrinterConnectionType(PrinterConnectionType::SERIAL, QStringLiteral("Port serial"), this));
    m_types.append(new PrinterConnectionType(PrinterConnectionType::LAN, QStringLiteral("Rețea locală"), this));
    m_types.append(new PrinterConnectionType(PrinterConnectionType::BLUETOOTH, QStringLiteral("Bluetooth"), this));
}

int PrinterConnectionTypes::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return int(m_types.size());
}

QVariant PrinterConnectionTypes::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // An invalid index has row -1 and ends here with an empty value.
    if (row < 0 || row >= m_types.size())
        return QVariant();
    switch (role) {
    case PrinterConnectionTypeId:
        return int(m_types.at(row)->id());
    case PrinterConnectionTypeDisplay:
        return m_types.at(row)->display();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> PrinterConnectionTypes::roleNames() const
{
    return {{PrinterConnectionTypeId, "id"}, {PrinterConnectionTypeDisplay, "display"}};
}

} // namespace QOrvaneFiscalPrinter

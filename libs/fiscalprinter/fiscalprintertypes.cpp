/*
 * Lists the selectable printer families as a flat model: the constructor fills m_types once, and
 * views read each row's id and text through the two roles.
 */
#include "fiscalprintertypes.h"

namespace QOrvaneFiscalPrinter {

FiscalPrinterTypes::FiscalPrinterTypes()
{
    // The model is the parent of each entry, so they are freed with it. NONE and SAPEL are left
    // out, matching the families GetFiscalPrinter can build.
    m_types.append(new FiscalPrinterType(FiscalPrinterType::DATECS, QStringLiteral("Datecs"), this));
    m_types.append(new FiscalPrinterType(FiscalPrinterType::PARTNER, QStringLiteral("Partner"), this));
    m_types.append(new FiscalPrinterType(FiscalPrinterType::TREMOL, QStringLiteral("Tremol"), this));
}

int FiscalPrinterTypes::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return int(m_types.size());
}

QVariant FiscalPrinterTypes::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // An invalid QModelIndex has row -1 and ends here with an empty QVariant.
    if (row < 0 || row >= m_types.size())
        return QVariant();
    switch (role) {
    case FiscalPrinterTypeId:
        // Handed out as a plain int, not as the enum type.
        return int(m_types.at(row)->id());
    case FiscalPrinterTypeDisplay:
        return m_types.at(row)->display();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> FiscalPrinterTypes::roleNames() const
{
    return {{FiscalPrinterTypeId, "id"}, {FiscalPrinterTypeDisplay, "display"}};
}

} // namespace QOrvaneFiscalPrinter

/*
 * Holds a printer family's id and its display text as notifying properties; both setters ignore an
 * equal value, so a change signal means the stored value really differs.
 */
#include "fiscalprintertype.h"

namespace QOrvaneFiscalPrinter {

FiscalPrinterType::FiscalPrinterType(FpType id, QString display, QObject *parent)
    : QObject(parent), m_id(id), m_display(std::move(display))
{
}

FiscalPrinterType::FpType FiscalPrinterType::id() const
{
    return m_id;
}

void FiscalPrinterType::setId(FpType id)
{
    if (m_id == id)
        return;
    // Stored before the signal, so a slot that reads id() sees the new value.
    m_id = id;
    emit idChanged();
}

QString FiscalPrinterType::display() const
{
    return m_display;
}

void FiscalPrinterType::setDisplay(const QString &display)
{
    if (m_display == display)
        return;
    m_display = display;
    emit displayChanged();
}

} // namespace QOrvaneFiscalPrinter

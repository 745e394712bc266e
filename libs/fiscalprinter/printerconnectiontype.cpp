/*
 * Keeps one connection kind with its display text; a setter stores and signals only when the value
 * differs, so a two-way property binding comes to rest instead of echoing.
 */
#include "printerconnectiontype.h"

namespace QOrvaneFiscalPrinter {

PrinterConnectionType::PrinterConnectionType(ConnType id, QString display, QObject *parent)
    : QObject(parent), m_id(id), m_display(std::move(display))
{
}

PrinterConnectionType::ConnType PrinterConnectionType::id() const
{
    return m_id;
}

void PrinterConnectionType::setId(ConnType id)
{
    if (m_id == id)
        return;
    m_id = id;
    emit idChanged();
}

QString PrinterConnectionType::display() const
{
    return m_display;
}

void PrinterConnectionType::setDisplay(const QString &display)
{
    if (m_display == display)
        return;
    m_display = display;
    emit displayChanged();
}

} // namespace QOrvaneFiscalPrinter

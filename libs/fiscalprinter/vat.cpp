/*
 * Holds the four values of a VAT group and announces their changes to bindings and other
 * listeners. Each setter returns early when the value is unchanged, so a signal means a real
 * change and two-way bindings settle. The constructors fill the fields directly and emit nothing.
 */
#include "vat.h"

namespace QOrvaneFiscalPrinter {

Vat::Vat(QString name, QString index, QString value, bool disabled, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_index(std::move(index)), m_value(std::move(value)),
      m_disabled(disabled)
{
}

// Copies the values only: the parent comes from the argument, not from the source. A null source
// leaves empty strings and an enabled group.
Vat::Vat(Vat *source, QObject *parent) : QObject(parent)
{
    if (!source)
        return;
    m_name = source->m_name;
    m_index = source->m_index;
    m_value = source->m_value;
    m_disabled = source->m_disabled;
}

QString Vat::name() const
{
    return m_name;
}

void Vat::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

QString Vat::index() const
{
    return m_index;
}

void Vat::setIndex(QString index)
{
    if (m_index == index)
        return;
    m_index = std::move(index);
    emit indexChanged();
}

QString Vat::value() const
{
    return m_value;
}

void Vat::setValue(const QString &newValue)
{
    if (m_value == newValue)
        return;
    m_value = newValue;
    emit valueChanged();
}

bool Vat::disabled() const
{
    return m_disabled;
}

void Vat::setDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    emit disabledChanged();
}

} // namespace QOrvaneFiscalPrinter

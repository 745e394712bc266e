/*
 * Stores the values of one payment method and announces each real change by its own signal. The
 * setters compare, store and then emit, so a listener such as PayMethods already reads the new
 * value when it is called.
 */
#include "paymethod.h"

namespace QOrvaneFiscalPrinter {

PayMethod::PayMethod(QString name, int index, QString value, bool interzis, bool implicitPaymentMethod,
                     QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_index(index), m_value(std::move(value)), m_interzis(interzis),
      m_implicitPaymentMethod(implicitPaymentMethod)
{
}

// Copies the values but not the signal connections or the parent. A null source leaves the
// defaults: empty texts, index 0 and both flags false.
PayMethod::PayMethod(PayMethod *source, QObject *parent) : QObject(parent)
{
    if (!source)
        return;
    m_name = source->m_name;
    m_index = source->m_index;
    m_value = source->m_value;
    m_interzis = source->m_interzis;
    m_implicitPaymentMethod = source->m_implicitPaymentMethod;
}

QString PayMethod::name() const
{
    return m_name;
}

void PayMethod::setName(const QString &name)
{
    // Setting an equal value emits nothing, which avoids needless refreshes and stops two bound
    // properties from setting each other endlessly.
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

int PayMethod::index() const
{
    return m_index;
}

void PayMethod::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    emit indexChanged();
}

QString PayMethod::value() const
{
    return m_value;
}

void PayMethod::setValue(const QString &newValue)
{
    if (m_value == newValue)
        return;
    m_value = newValue;
    emit valueChanged();
}

bool PayMethod::interzis() const
{
    return m_interzis;
}

void PayMethod::setInterzis(bool interzis)
{
    if (m_interzis == interzis)
        return;
    m_interzis = interzis;
    emit interzisChanged();
}

bool PayMethod::implicitPaymentMethod() const
{
    return m_implicitPaymentMethod;
}

void PayMethod::setImplicitPaymentMethod(bool implicitPaymentMethod)
{
    if (m_implicitPaymentMethod == implicitPaymentMethod)
        return;
    m_implicitPaymentMethod = implicitPaymentMethod;
    emit implicitPaymentMethodChanged();
}

// PayMethods learns of changes through the signal, so after this call it does not announce the row
// as changed.
void PayMethod::setImplicitPaymentMethod_Silent(bool implicitPaymentMethod)
{
    m_implicitPaymentMethod = implicitPaymentMethod;
}

} // namespace QOrvaneFiscalPrinter

/*
 * Collects error texts in one shared object, created on first use, and signals when the list or
 * the error flag changes. Entries are prefixed with the printer's name, and adding one that is
 * already there does nothing. addErrors either shows its entries at once or parks them in a
 * buffer, which unBuffer later moves into the visible list.
 */
#include "validation.h"

Validation *Validation::currentValidation = nullptr;

namespace {

QString entryFor(const QString &printerName, const QString &text)
{
    return printerName + QStringLiteral(": ") + text;
}

} // namespace

Validation::Validation(QObject *parent)
    : QObject(parent)
{
}

Validation::~Validation()
{
    // Clearing the pointer makes the next GetInstance create a new object instead of returning a
    // dead one.
    if (currentValidation == this)
        currentValidation = nullptr;
}

Validation *Validation::GetInstance()
{
    if (!currentValidation)
        currentValidation = new Validation;
    return currentValidation;
}

void Validation::setHasError(bool newHasError)
{
    if (m_hasError == newHasError)
        return;
    m_hasError = newHasError;
    emit hasErrorChanged();
}

void Validation::setErrors(const QStringList &errors)
{
    if (m_errors == errors)
        return;
    m_errors = errors;
    emit errorsChanged();
}

void Validation::addError(const QString &newError, const QString &printerName, bool bypassBuffer)
{
    Q_UNUSED(bypassBuffer)
    const QString entry = entryFor(printerName, newError);
    if (m_errors.contains(entry))
        return;
    m_errors.append(entry);
    emit errorsChanged();
}

void Validation::addErrors(const QStringList &list, const QString &printerName, bool bypassBuffer)
{
    if (list.isEmpty())
        return;
    const bool direct = bypassBuffer || !m_shouldBufferErrors;
    bool appended = false;
    for (const QString &text : list) {
        const QString entry = entryFor(printerName, text);
        if (direct) {
            if (!m_errors.contains(entry)) {
                m_errors.append(entry);
                appended = true;
                // The entry is already in the list here, so a slot on hasErrorChanged that reads
                // errors() sees it.
                setHasError(true);
            }
        } else if (!m_buffer.contains(entry)) {
            m_buffer.append(entry);
            appended = true;
        }
    }
    if (appended)
        emit errorsChanged();
}

void Validation::reset()
{
    Validation *target = GetInstance();
    target->setHasError(false);
    target->setErrors(QStringList());
}

void Validation::unBuffer()
{
    // Replaces the visible list rather than adding to it, and leaves the buffer empty for the next
    // round.
    m_errors = std::exchange(m_buffer, {});
    setHasError(!m_errors.isEmpty());
    emit errorsChanged();
}

void Validation::setShouldBufferErrors(bool _value)
{
    m_shouldBufferErrors = _value;
}

bool Validation::getShouldBufferErrors()
{
    return m_shouldBufferErrors;
}

/*
 * Stores faults per command and attempt under one mutex; take() uses up an exact match.
 */
#include "faultscript.h"

void FaultScript::add(const QString &command, int attempt, const EmulatorFault &fault)
{
    QMutexLocker lock(&m_mutex);
    m_faults[command].insert(attempt, fault);
}

std::optional<EmulatorFault> FaultScript::take(const QString &command, int attempt)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_faults.find(command);
    if (it == m_faults.end())
        return std::nullopt;
    // The exact attempt wins over 0: with faults at 0 and 2, attempt 2 gets its own once, then the
    // one at 0.
    if (auto once = it->find(attempt); once != it->end()) {
        EmulatorFault fault = *once;
        it->erase(once);
        return fault;
    }
    if (auto always = it->find(0); always != it->end())
        return *always;
    return std::nullopt;
}

void FaultScript::clear()
{
    QMutexLocker lock(&m_mutex);
    m_faults.clear();
}

bool FaultScript::isEmpty() const
{
    QMutexLocker lock(&m_mutex);
    // take() can leave an empty inner hash behind.
    for (const auto &perCommand : m_faults) {
        if (!perCommand.isEmpty())
            return false;
    }
    return true;
}

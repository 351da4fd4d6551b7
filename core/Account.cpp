/*
 * Holds the account's phone number, second account id and machine id in one process-wide instance.
 * Every getter and setter takes the same mutex, so a getter returns a copy made under the lock,
 * and clear empties all three in one locked step.
 */
#include "core/Account.h"

Account &Account::current()
{
    // A function-local static is built once, on the first call, and since C++11 its initialisation
    // is safe from concurrent first calls.
    static Account account;
    return account;
}

QString Account::mobile() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mobile;
}

void Account::setMobile(const QString &mobile)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_mobile = mobile;
}

QString Account::idCard() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_idCard;
}

void Account::setIdCard(const QString &idCard)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_idCard = idCard;
}

QString Account::machineId() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_machineId;
}

void Account::setMachineId(const QString &machineId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_machineId = machineId;
}

void Account::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_mobile.clear();
    m_idCard.clear();
    m_machineId.clear();
}

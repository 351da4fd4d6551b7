#pragma once
// The user's account as the program knows it: the phone number and the second account id of
// the last user row of the bank (read with the user data), and this installation's machine id
// (made at start). The synchronisation sends them with its records.
//
// Threads: any; the values are under a lock of their own.

#include <QString>
#include <mutex>

class Account
{
public:
    static Account &current();

    QString mobile() const;
    void setMobile(const QString &mobile);
    // The second account id (the partner site's edition sends it).
    QString idCard() const;
    void setIdCard(const QString &idCard);
    QString machineId() const;
    void setMachineId(const QString &machineId);
    // Forgets all three.
    void clear();

private:
    mutable std::mutex m_lock;
    QString m_mobile;
    QString m_idCard;
    QString m_machineId;
};

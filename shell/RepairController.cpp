#include "shell/RepairController.h"

#include "core/BankFiles.h"

RepairController::RepairController(QObject *parent)
    : QObject(parent)
{
}

void RepairController::bankFailed(const QString &bankFolder, BankError::Kind kind)
{
    // A bank whose first page is damaged does not open at all: 数据修复 is offered at once (the
    // home screen and its tile need an open bank).
    m_offer = kind == BankError::Kind::Damaged
              && BankFiles::mayBeDamagedBank(bankFolder + QStringLiteral("/DarezedAD.db"));
}

bool RepairController::takeOffer()
{
    const bool offer = m_offer;
    m_offer = false;
    return offer;
}

void RepairController::repaired()
{
    emit restartWanted();
}

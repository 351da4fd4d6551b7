#pragma once
// The data repair without a widget: when the program offers it by itself, and what follows a
// finished repair. The repair itself is the repair dialog's (dataservices/DataRecoveryWidget);
// the main window owns one controller, opens the dialog when it is wanted and connects the
// dialog's end to repaired(); a test drives the controller alone.
//
//   bankFailed(folder, kind)    the bank of folder did not open: when its file may be a bank
//                               with a damaged first page (BankFiles::mayBeDamagedBank) and the
//                               failure is of a damaged bank (BankError::Kind::Damaged, decided
//                               by the open's result code: its pages did not read, the words
//                               told the user point to 数据修复), the repair is offered over the
//                               subject catalogue: takeOffer() is true once.
//   repaired()                  the repair is done and the user has read its outcome and
//                               chosen to go on (the dialog's 重新启动): restartWanted() (the
//                               program starts again on the repaired bank; the main window asks
//                               first when typed answers are not recorded).
// The user's own requests (the menu, the tiles) and the one a synchronisation asks for
// (SyncFlow) open the dialog directly.

#include <QObject>
#include <QString>

#include "core/BankResult.h"

class RepairController : public QObject
{
    Q_OBJECT
public:
    explicit RepairController(QObject *parent = nullptr);

    void bankFailed(const QString &bankFolder, BankError::Kind kind);
    // True once after a bankFailed that offers the repair.
    bool takeOffer();
    void repaired();

signals:
    void restartWanted();

private:
    bool m_offer = false;
};

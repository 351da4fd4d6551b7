#pragma once
// The exam date without a widget: the date the user set (kept in the bank) and the countdown
// the home screen shows. The main window owns one, connects its signals to the exam-date dialog
// and the home screen; a test drives it alone.
//
//   read()        the stored date is read in the background (core/BankReader): dateRead(date)
//                 when one is stored, then countdownChanged(text) when it is a day or more
//                 ahead. A failed read is logged; the dialog stays as it is.
//   choose(date)  today or earlier: refused("考试时间已过期,请重新设置."), nothing is stored.
//                 A later date is stored by the bank's writer (core/BankWriter), then, once it
//                 is in the bank, countdownChanged("距离考试还有N天"); a failed save is logged
//                 with the bank's text and refused(the words of widgets/FailureWords.h, with
//                 its cause); a damaged bank is offered the repair instead (RepairOffer).
// The signals come on the GUI thread: a refusal of the date from within choose(), the rest
// after the call returns.

#include <QDate>
#include <QObject>
#include <QString>

#include <optional>

#include "core/BankRequest.h"
#include "core/BankWriter.h"

class ExamDateController : public QObject
{
    Q_OBJECT
public:
    explicit ExamDateController(QObject *parent = nullptr);
    ~ExamDateController() override;

    void read();
    void choose(const QDate &date);

    // "距离考试还有N天".
    static QString countdownText(int days);

signals:
    void dateRead(const QDate &date);
    void countdownChanged(const QString &text);
    void refused(const QString &message);

private:
    BankRequest<std::optional<QString>> m_read;
    BankRequest<Written> m_save;
};

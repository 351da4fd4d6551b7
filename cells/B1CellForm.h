#pragma once
// The display cell of matching questions (type 7): group text, one table of lettered options
// shared by all sub-questions, and one B1CellOptionForm row per sub-question. The rows judge
// and record; the cell relays their states and error reports to the host.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "cells/CellMode.h"
#include "core/Kinds.h"
#include "core/Records.h"

class B1CellOptionForm;

namespace Ui {
class B1CellForm;
}

class B1CellForm : public QWidget
{
    Q_OBJECT
public:
    explicit B1CellForm(QWidget *parent = nullptr);
    ~B1CellForm() override;

    void setFindText(const QString &keyword);
    void setIsChecked(bool on);
    // The fill: the exam kind of the hosting exam window (none outside an exam), the number
    // text shown, the number reported as id, the mode.
    void setData(std::optional<ExamKind> examKind, const QString &numberText, int number, const MainQuestion &group,
                 CellMode mode);
    // Opens the answer area of every row (in exam mode it also locks their lists).
    void showAnswer();
    // The state last reported by any row (not answered before any pick).
    AnswerState getState() const { return m_lastState; }

    // A letter key routed by the page: the sub-question whose list holds the focus, else the
    // first one not answered, takes the option of that letter. False when none takes it.
    bool pressLetter(int key);
    // The sub-question a letter would reach now (nullptr when none).
    B1CellOptionForm *letterRow() const;

    CellMode mode() const { return m_mode; }
    QStringList optionLetters() const { return m_letters; }
    QList<B1CellOptionForm *> rows() const;
    int optionRowHeight(int row) const;

signals:
    void sendB1State(int id, AnswerState state, QString answer);
    void sendChangeError(int titletype, int queid, QString quetext);

public slots:
    void receiveAnswerState(int id, AnswerState state, QString answer);
    void receiveChangeError(int titletype, int queid, QString quetext);

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    Ui::B1CellForm *ui;
    CellMode m_mode = CellMode::Practice;
    AnswerState m_lastState = AnswerState::NotAnswered;
    QStringList m_letters;
    QString m_keyword;
    bool m_showAnswerFlag = true;
};

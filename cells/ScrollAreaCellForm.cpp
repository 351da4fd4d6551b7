#include "cells/ScrollAreaCellForm.h"
#include "ui_ScrollAreaCellForm.h"

#include <QLayoutItem>

#include "cells/AnswerRules.h"
#include "cells/B1CellForm.h"
#include "cells/ErrorReports.h"
#include "cells/LetterKeyRouter.h"
#include "cells/BLANKCellForm.h"
#include "core/Kinds.h"
#include "core/PublicIniData.h"
#include "cells/QuestionCellForm.h"
#include "core/Records.h"
#include "cells/WrittenAnswerCellForm.h"
#include "cells/YNCellForm.h"
#include "widgets/PracticeColors.h"

namespace {

// A setting's text; an unquoted value with commas (a colour as a shipped file may hold it)
// reads as a list.
QString settingText(const QVariant &value)
{
    return value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
}

} // namespace

ScrollAreaCellForm::ScrollAreaCellForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ScrollAreaCellForm)
{
    ui->setupUi(this);
    // Letter keys A to M answer the choice question shown, as on the chapter-practice page.
    new LetterKeyRouter(this);
}

ScrollAreaCellForm::~ScrollAreaCellForm()
{
    while (QLayoutItem *item = ui->verticalLayout_add->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    delete ui;
}

QWidget *ScrollAreaCellForm::cell() const
{
    QLayoutItem *item = ui->verticalLayout_add->itemAt(0);
    return item ? item->widget() : nullptr;
}

void ScrollAreaCellForm::clearQuestion()
{
    // The cell may be the sender of the signal that led here (an owner that moves on when
    // an answer arrives): it leaves the view and stops reporting now and is deleted later.
    while (QLayoutItem *item = ui->verticalLayout_add->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->disconnect(this);
            w->deleteLater();
        }
        delete item;
    }
    m_type = 0;
}

void ScrollAreaCellForm::setConfigStyle(CellMode mode)
{
    ConfigIni ini;
    m_fontSize = ConfigDefaults::orDefault(ConfigKeys::QuestionFont, settingText(ini.value(ConfigKeys::QuestionFont)));
    m_questionColor = ConfigDefaults::orDefault(ConfigKeys::QuestionColor, settingText(ini.value(ConfigKeys::QuestionColor)));
    if (mode != CellMode::Exam) {
        ui->scrollArea->setStyleSheet(
            QStringLiteral("border:0px;background-color: transparent;font: 75 %1pt \"微软雅黑\";").arg(m_fontSize));
    } else {
        ui->scrollArea->setStyleSheet(
            QStringLiteral("background-color: rgba(%1);font: 75 %2pt \"微软雅黑\";%3")
                .arg(m_questionColor, m_fontSize, PracticeColors::textOn(m_questionColor)));
    }
}

void ScrollAreaCellForm::setFindText(QString text)
{
    m_findText = text;
}

void ScrollAreaCellForm::setExamKind(ExamKind kind)
{
    m_examKind = kind;
}

void ScrollAreaCellForm::takeCopy(const MainQuestion &group)
{
    // A copy shares the texts and lists of the group until either side changes them; the group
    // passed in may be the one shown (assigning a value to itself keeps it).
    m_group = group;
}

void ScrollAreaCellForm::setQuestion(const MainQuestion &group, int index, CellMode mode)
{
    m_index = index;
    clearQuestion();
    takeCopy(group);
    m_type = m_group.queTypeId;
    buildCell(Use::List, mode, QString(), false);
}

void ScrollAreaCellForm::setExamQuestion(const MainQuestion &group, int index, QString number, bool submitted)
{
    m_index = index;
    clearQuestion();
    takeCopy(group);
    m_type = m_group.queTypeId;
    if (buildCell(Use::Exam, CellMode::Exam, number, submitted) && submitted)
        showAnswer();
}

// Places a yes/no, blank or free-text cell and fills it with the page's mode and keyword (lists
// and search); an exam fills its cells itself.
template <typename Cell>
Cell *ScrollAreaCellForm::placeTextCell(Cell *c, int number, const MainQuestion &group, CellMode mode)
{
    ui->verticalLayout_add->addWidget(c);
    c->setFindText(m_findText);
    c->setData(number, group, mode);
    return c;
}

QWidget *ScrollAreaCellForm::buildCell(Use use, CellMode mode, const QString &numberText, bool submitted)
{
    Q_UNUSED(submitted)
    const int number = m_index + 1;
    // The cells are filled from a copy of the one shown: a cell that reports a restored answer
    // while it is filled may lead its owner to show another question here.
    const MainQuestion group = m_group;
    switch (AnswerRules::cellKindForType(m_type)) {
    case AnswerRules::CellKind::Choice: {
        auto *c = new QuestionCellForm(nullptr);
        connect(c, &QuestionCellForm::sendState, this, &ScrollAreaCellForm::receiveScrollState);
        connect(c, &QuestionCellForm::sendChangeError, this, &ScrollAreaCellForm::receiveChangeError);
        ui->verticalLayout_add->addWidget(c);
        const QuestionData question = group.questions.value(0);
        const QVector<OptionData> &options = question.options;
        if (use == Use::List) {
            c->setFindText(m_findText);
            c->setData(number, group, question, options, mode);
        } else {
            if (m_answerShown)
                c->showAnswer();
            c->setExamData(m_examKind, numberText, number, group, question, options);
        }
        return c;
    }
    case AnswerRules::CellKind::Matching: {
        auto *c = new B1CellForm(nullptr);
        connect(c, &B1CellForm::sendB1State, this, &ScrollAreaCellForm::receiveScrollState);
        connect(c, &B1CellForm::sendChangeError, this, &ScrollAreaCellForm::receiveChangeError);
        ui->verticalLayout_add->addWidget(c);
        if (use == Use::List) {
            c->setFindText(m_findText);
            c->setData(m_examKind, QString::number(number), number, group, mode);
        } else {
            c->setData(m_examKind, numberText, number, group, CellMode::Exam);
        }
        return c;
    }
    case AnswerRules::CellKind::Blank: {
        auto *c = new BLANKCellForm(nullptr);
        // Its error report (a visible button) works everywhere but in exams of other papers.
        connect(c, &BLANKCellForm::sendAnswerState, this, &ScrollAreaCellForm::receiveScrollState);
        connect(c, &BLANKCellForm::sendChangeError, this, &ScrollAreaCellForm::receiveChangeError);
        if (use == Use::List)
            return placeTextCell(c, number, group, mode);
        placeExamTextCell(c, numberText, number, group);
        return c;
    }
    case AnswerRules::CellKind::YesNo: {
        auto *c = new YNCellForm(nullptr);
        connect(c, &YNCellForm::sendAnswerState, this, &ScrollAreaCellForm::receiveScrollState);
        if (use == Use::List)
            return placeTextCell(c, number, group, mode);
        // In the exam the cell judges and reports only, as the choice cell does.
        ui->verticalLayout_add->addWidget(c);
        c->setExamData(numberText, number, group);
        return c;
    }
    case AnswerRules::CellKind::FreeText: {
        auto *c = new WrittenAnswerCellForm(nullptr);
        connect(c, &WrittenAnswerCellForm::sendAnswerState, this, &ScrollAreaCellForm::receiveScrollState);
        if (use == Use::List)
            return placeTextCell(c, number, group, mode);
        placeExamTextCell(c, numberText, number, group);
        return c;
    }
    case AnswerRules::CellKind::None:
        break;
    }
    return nullptr;
}

void ScrollAreaCellForm::showAnswer()
{
    m_answerShown = true;
    switch (AnswerRules::cellKindForType(m_type)) {
    case AnswerRules::CellKind::Choice:
        if (auto *c = qobject_cast<QuestionCellForm *>(cell()))
            c->showAnswer();
        break;
    case AnswerRules::CellKind::Matching:
        if (auto *c = qobject_cast<B1CellForm *>(cell()))
            c->showAnswer();
        break;
    case AnswerRules::CellKind::YesNo:
        if (auto *c = qobject_cast<YNCellForm *>(cell()))
            c->showAnswer();
        break;
    case AnswerRules::CellKind::Blank:
    case AnswerRules::CellKind::FreeText:
        if (auto *c = qobject_cast<TextAnswerCell *>(cell()))
            c->showAnswer();
        break;
    case AnswerRules::CellKind::None:
        break;
    }
}

void ScrollAreaCellForm::placeExamTextCell(TextAnswerCell *c, const QString &numberText, int number,
                                           const MainQuestion &group)
{
    ui->verticalLayout_add->addWidget(c);
    c->setExamData(m_examKind, numberText, number, group);
}

AnswerState ScrollAreaCellForm::getState()
{
    switch (AnswerRules::cellKindForType(m_type)) {
    case AnswerRules::CellKind::Choice:
        if (auto *c = qobject_cast<QuestionCellForm *>(cell()))
            return c->getState();
        break;
    case AnswerRules::CellKind::Matching:
        if (auto *c = qobject_cast<B1CellForm *>(cell()))
            return c->getState();
        break;
    case AnswerRules::CellKind::YesNo:
        if (auto *c = qobject_cast<YNCellForm *>(cell()))
            return c->getState();
        break;
    case AnswerRules::CellKind::Blank:
    case AnswerRules::CellKind::FreeText:
        if (auto *c = qobject_cast<TextAnswerCell *>(cell()))
            return c->getState();
        break;
    case AnswerRules::CellKind::None:
        break;
    }
    return AnswerState::NotAnswered;
}

void ScrollAreaCellForm::receiveScrollState(int id, AnswerState state, QString useranswer)
{
    emit sendScrollState(id, state, useranswer);
}

void ScrollAreaCellForm::receiveChangeError(int type, int queid, QString queText)
{
    Q_UNUSED(type)
    const QuestionOrigin origin =
        m_examKind == ExamKind::PredictedPaper ? QuestionOrigin::PredictedPaper : QuestionOrigin::Other;
    m_errorDialog = ErrorReports::open({origin, queid, queText, this});
}

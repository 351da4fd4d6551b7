#include "QuestionAnswerCellForm.h"
#include "ui_QuestionAnswerCellForm.h"

#include "AnswerRules.h"
#include "SqliteClass.h"

QuestionAnswerCellForm::QuestionAnswerCellForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QuestionAnswerCellForm)
{
    ui->setupUi(this);
    setFocusPolicy(Qt::NoFocus);
    connect(ui->label_icon, &AnswerCell_QLabel::sendclick, this, [this] { emit sendclick(m_index); });
    connect(ui->label_text, &AnswerCell_QLabel::sendclick, this, [this] { emit sendclick(m_index); });
    updateIcon();
}

QuestionAnswerCellForm::~QuestionAnswerCellForm()
{
    delete ui;
}

int QuestionAnswerCellForm::setOptionText(const QString &name, const QString &text)
{
    m_optionName = name;
    SqliteClass *db = SqliteClass::getSqliteClass();
    ui->label_text->setText(db->questionTextToHtmlCell(QStringLiteral("%1.%2").arg(name, text)));
    return db->imageHeight();
}

void QuestionAnswerCellForm::setSelected(int selected)
{
    m_selected = selected ? 1 : 0;
    updateIcon();
}

void QuestionAnswerCellForm::setMark(int mark, bool draw)
{
    m_mark = mark;
    if (mark == RightMark && draw) {
        ui->label_right->setStyleSheet(QStringLiteral("border-image: url(:/QuestionCell/images/QuestionCell/right.png);"));
        m_markDrawn = true;
    } else if (mark == WrongMark && draw) {
        ui->label_right->setStyleSheet(QStringLiteral("border-image: url(:/QuestionCell/images/QuestionCell/error.png);"));
        m_markDrawn = true;
    } else if (mark == NoMark) {
        ui->label_right->setStyleSheet(QStringLiteral("border-image: url();"));
        m_markDrawn = false;
    }
}

void QuestionAnswerCellForm::setIndex(int index)
{
    m_index = index;
}

void QuestionAnswerCellForm::setChoiceMode(int mode)
{
    m_choiceMode = mode;
    updateIcon();
}

QString QuestionAnswerCellForm::shownText() const
{
    return ui->label_text->text();
}

void QuestionAnswerCellForm::updateIcon()
{
    const bool multiple = m_choiceMode == AnswerRules::MultipleChoice;
    QString picture;
    if (multiple)
        picture = m_selected ? QStringLiteral("checkboxon.png") : QStringLiteral("checkbox.png");
    else
        picture = m_selected ? QStringLiteral("radioon.png") : QStringLiteral("radiooff.png");
    ui->label_icon->setStyleSheet(QStringLiteral("image: url(:/QuestionCell/images/QuestionCell/%1);").arg(picture));
}

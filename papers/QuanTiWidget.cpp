/*
 * Describes the circled-paper page as a PaperPage built from the kind() record: its name, about
 * text, bank table ytCate, proType 9, exam kind CircledPaper and title choice. Its rows are
 * QuanTiCell objects that report their state to PaperPage::receiveCellState, and its choice form
 * is a QtRadioExamForm.
 */
#include "papers/QuanTiWidget.h"

#include "papers/QuanTiCell.h"
#include "papers/QtRadioExamForm.h"
#include "widgets/PushButton.h"
#include "core/Kinds.h"

QuanTiWidget::QuanTiWidget(QWidget *parent)
    : PaperPage(kind(), parent)
{
}

PaperPage::Kind QuanTiWidget::kind()
{
    Kind k;
    k.name = QStringLiteral("圈题");
    k.about = QStringLiteral("      圈题是由历年精选考点题目以及本年度考试预测考点题目组成的全仿真套卷，在原有的押题试卷基础上增至更多试卷量，"
                             "考点更精准，题目更标准。圈题形式采用了国家标准人机对话考试环境，学员通过对圈题的练习，"
                             "可以迅速掌握历年考试的高频考点以及当期考试的预测考点。是考生进行考前冲刺的利器。");
    k.table = QStringLiteral("ytCate");
    k.proType = 9;
    k.examKind = ExamKind::CircledPaper;
    k.titleChoice = true;
    return k;
}

void QuanTiWidget::clickPaperTab()
{
    // Index 1 is the paper tab; when no such button exists, nothing is clicked.
    if (PushButton *button = tabButton(1))
        button->click();
}

YaTiCell *QuanTiWidget::createRow()
{
    auto *row = new QuanTiCell;
    connect(row, &QuanTiCell::sendQuanTiCell, this, &PaperPage::receiveCellState);
    return row;
}

YtRadioExamForm *QuanTiWidget::createChoiceForm()
{
    return new QtRadioExamForm(this);
}

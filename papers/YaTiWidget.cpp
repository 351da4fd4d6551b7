/*
 * Supplies the predicted-paper page: the constructor hands PaperPage the Kind that kind() builds,
 * with the page name, its introduction text, the bank table ytCate, proType 4 and
 * ExamKind::PredictedPaper.
 */
#include "papers/YaTiWidget.h"

#include "core/Kinds.h"

YaTiWidget::YaTiWidget(QWidget *parent)
    : PaperPage(kind(), parent)
{
}

PaperPage::Kind YaTiWidget::kind()
{
    Kind k;
    k.name = QStringLiteral("押题");
    k.about = QStringLiteral("      押题试卷由专业医考专家团队根据本年度考试大纲或目标考点，参考历年考试真题严选精编而成，"
                             "与真实考卷考点较为吻合，与真实考卷题型非常相似。押题试卷的做题过程全真模仿了国家专业人机对话考试环境，"
                             "学员通过对押题试卷的反复练习，能持续积累考试经验，掌握考试重点，习惯考场环境，为有效通过相关卫生职称考试奠定扎实基础。");
    k.table = QStringLiteral("ytCate");
    k.proType = 4;
    k.examKind = ExamKind::PredictedPaper;
    k.titleChoice = true;
    return k;
}

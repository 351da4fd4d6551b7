/*
 * Secret-paper page: it describes its own kind row and reads the whole paper list when first
 * asked.
 */
#include "papers/MiJuanUi.h"

#include "core/Kinds.h"

MiJuanUi::MiJuanUi(QWidget *parent)
    : PaperPage(kind(), parent)
{
}

PaperPage::Kind MiJuanUi::kind()
{
    Kind k;
    k.name = QStringLiteral("密卷");
    k.about = QStringLiteral("      密卷由全国医学考试研究专家组根据历年考试真题和本年度预测考点汇编而成，密卷答题过程全真模仿国家专业人机对话考试环境。"
                             "明题灯密卷具有题型真实、考点全面的特色，是考生在考前进行自我测试和考前冲刺的最佳选择。");
    k.table = QStringLiteral("mjCate");
    k.proType = 0;
    k.examKind = ExamKind::SecretPaper;
    k.titleChoice = false;
    return k;
}

void MiJuanUi::initPaperList()
{
    // Category 0 reads every paper of the bank, with no title choice asked first.
    if (!isListLoaded())
        loadPaperList(0);
}

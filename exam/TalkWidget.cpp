#include "exam/TalkWidget.h"

#include <QDialog>

#include "widgets/MyMessageBox.h"
#include "core/SqliteClass.h"
#include "widgets/StandIn.h"

TalkWidget::TalkWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("人机对话"));
}

void TalkWidget::setSkinColor(QString colour)
{
    m_colour = colour;
}

void TalkWidget::setVideoTalk(int kind)
{
    m_kind = kind;
}

void TalkWidget::openWelcome()
{
    ++m_welcomes;
    if (SqliteClass::getSqliteClass()->isExamWindowOpen()) {
        auto *box = new MyMessageBox(nullptr);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setTitle(QStringLiteral("提示"));
        box->setMessage(QStringLiteral("不能同时打开两个考试窗口."));
        box->setButtonColor(m_colour);
        box->show();
        return;
    }
    auto *dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    StandIn::fillDialog(dialog, QStringLiteral("人机对话"), QStringLiteral("考试窗口正在建设中"));
    dialog->show();
}

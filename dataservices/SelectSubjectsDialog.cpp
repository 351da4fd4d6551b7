#include "dataservices/SelectSubjectsDialog.h"

#include <QPushButton>
#include <QVariant>

#include "widgets/StandIn.h"

SelectSubjectsDialog::SelectSubjectsDialog(QWidget *parent)
    : QDialog(parent)
{
    StandIn::fillDialog(this, QStringLiteral("选择科目"),
                        QStringLiteral("没有找到可用的题库。\n请把科目数据放入程序目录的 data 文件夹后重新启动。"));
}

void SelectSubjectsDialog::setSkinColor(QString colour)
{
    m_colour = colour;
    if (auto *close = findChild<QPushButton *>(QStringLiteral("standInClose")))
        close->setStyleSheet(StandIn::buttonStyle(colour));
}

void SelectSubjectsDialog::startLoad(QString url, int mode)
{
    setProperty("loadUrl", url);
    setProperty("loadMode", mode);
}

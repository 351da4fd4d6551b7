#include "bankhome/SetExamTime.h"

#include <QDateEdit>
#include <QLayout>
#include <QPushButton>

#include "widgets/StandIn.h"

SetExamTime::SetExamTime(QWidget *parent)
    : QDialog(parent)
{
    StandIn::fillDialog(this, QStringLiteral("设置考试时间"), QStringLiteral("请选择考试日期"));
    setModal(true);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(QStringLiteral("dateEdit"));
    m_date->setCalendarPopup(true);
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("pushButton_save"));
    auto *box = qobject_cast<QBoxLayout *>(layout());
    box->insertWidget(2, m_date);
    box->insertWidget(3, m_save, 0, Qt::AlignHCenter);
    connect(m_save, &QPushButton::clicked, this, [this] {
        emit sendDateTime(m_date->date());
        close();
    });
}

void SetExamTime::setSkinColor(QString colour)
{
    m_save->setStyleSheet(StandIn::buttonStyle(colour));
}

void SetExamTime::setDate(QDate date)
{
    m_date->setDate(date);
}

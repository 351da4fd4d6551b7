#include "QuestionsMainUI.h"

#include <QLabel>
#include <QLayout>

#include "PublicData.h"
#include "StandIn.h"

QuestionsMainUI::QuestionsMainUI(QWidget *parent)
    : QWidget(parent)
{
    const QString subject = PublicData::getPublicData()->subjectTitle;
    StandIn::fillPage(this, subject.isEmpty() ? QStringLiteral("题库") : QStringLiteral("题库 · %1").arg(subject));
    m_contact = new QLabel(this);
    m_contact->setObjectName(QStringLiteral("label_contact"));
    m_contact->setAlignment(Qt::AlignCenter);
    m_contact->setStyleSheet(QStringLiteral("font: 75 10pt \"微软雅黑\";color: rgb(165, 165, 165);"));
    layout()->addWidget(m_contact);
}

void QuestionsMainUI::setContactText(QString text)
{
    m_contact->setText(text.replace(QLatin1Char('\n'), QLatin1Char('\t')));
}

void QuestionsMainUI::initModulePages()
{
}

void QuestionsMainUI::setSkinColor(QString skinName, QString colour)
{
    m_skinName = skinName;
    m_colour = colour;
}

void QuestionsMainUI::refresh()
{
    update();
}

void QuestionsMainUI::hideSearchCompleter()
{
}

void QuestionsMainUI::receiveVideoTalk(int)
{
}

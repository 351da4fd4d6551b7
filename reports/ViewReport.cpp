#include "reports/ViewReport.h"

#include <QLabel>
#include <QLayout>
#include <QTextEdit>

#include "widgets/StandIn.h"

ViewReport::ViewReport(QWidget *parent)
    : QWidget(parent)
{
    m_note = StandIn::fillPage(this, QStringLiteral("报告"));
    m_title = findChild<QLabel *>(QStringLiteral("standInTitle"));
    m_title->setObjectName(QStringLiteral("label_title"));
    setWindowTitle(QStringLiteral("报告"));
    resize(760, 520);
}

void ViewReport::setTitle(QString title)
{
    m_title->setText(title);
    setWindowTitle(title);
}

QString ViewReport::title() const
{
    return m_title->text();
}

void ViewReport::setSkinColor(QString colour)
{
    m_colour = colour;
}

void ViewReport::loadQuickQuestions(int cateId)
{
    m_cateId = cateId;
    m_note->setText(QStringLiteral("本节试题与答案的报告正在建设中"));
}

void ViewReport::hideTitleBar()
{
    m_title->hide();
}

void ViewReport::setReportText(QString text)
{
    if (!m_text) {
        m_text = new QTextEdit(this);
        m_text->setReadOnly(true);
        auto *box = static_cast<QBoxLayout *>(layout());
        box->insertWidget(box->count() - 1, m_text, 1);
        m_note->hide();
    }
    m_text->setHtml(text);
}

#include "reports/ViewReport.h"

#include <QLabel>
#include <QLayout>

#include "core/ExamSectionData.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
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

void ViewReport::setExamReport(QList<ExamSectionData *> sections, int kind)
{
    // A plain list of the questions with both answers; the report window proper composes more.
    int total = 0;
    int right = 0;
    int unanswered = 0;
    QStringList lines;
    for (const ExamSectionData *section : qAsConst(sections)) {
        lines << section->caption.toHtmlEscaped();
        for (const MainQuestion *entry : section->questions) {
            const QuestionData *q = entry->questions.value(0);
            if (!q)
                continue;
            ++total;
            right += q->userStatus == 3 ? 1 : 0;
            unanswered += (q->userStatus == 3 || q->userStatus == 2) ? 0 : 1;
            lines << QStringLiteral("(%1) %2 正确答案：%3 您的答案：%4")
                         .arg(total)
                         .arg(q->queText.toHtmlEscaped(), q->answer.toHtmlEscaped(), q->userAnswer.toHtmlEscaped());
        }
    }
    SqliteData record;
    record.text[2] = QString::number(kind);
    record.text[3] = QStringLiteral("<html><body><p>%1</p></body></html>").arg(lines.join(QStringLiteral("</p><p>")));
    record.text[4] = QStringLiteral("%1/%2/%3").arg(total).arg(right).arg(unanswered);
    SqliteClass::getSqliteClass()->InsertExamTable(&record);
    close();
}

/*
 * Hosts the question-bank chapter list (ExamQuestionsWidget) and one chapter-practice page
 * (SingleQuestionModelFrom) in m_pageArea, showing only one of them at a time. initModulePages
 * builds the list once. A row opened there arrives in receiveSingleQuestionModelFrom, which swaps
 * the list for a fresh practice page. The page's close signal returns to receiveSingReturn, which
 * either shows the list again or moves on to the next chapter. m_keptChapter, m_chapterType and
 * m_parentName remember the chapter opened last so that moving on can be worked out.
 */
#include "QuestionsMainUI.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

#include "ExamQuestionsWidget.h"
#include "PublicData.h"
#include "Records.h"
#include "SingleQuestionModelFrom.h"
#include "SqliteClass.h"
#include "StandIn.h"

// The cast below relies on the page filled here having a QVBoxLayout. m_pageArea starts with
// stretch 0 and gets stretch 1 only in initModulePages.
QuestionsMainUI::QuestionsMainUI(QWidget *parent)
    : QWidget(parent)
{
    const QString subject = PublicData::getPublicData()->subjectTitle;
    StandIn::fillPage(this, subject.isEmpty() ? QStringLiteral("题库") : QStringLiteral("题库 · %1").arg(subject));
    auto *outer = static_cast<QVBoxLayout *>(layout());
    m_pageArea = new QVBoxLayout;
    m_pageArea->setContentsMargins(0, 0, 0, 0);
    m_pageArea->setSpacing(0);
    outer->addLayout(m_pageArea, 0);
    m_contact = new QLabel(this);
    m_contact->setObjectName(QStringLiteral("label_contact"));
    m_contact->setAlignment(Qt::AlignCenter);
    m_contact->setStyleSheet(QStringLiteral("font: 75 10pt \"微软雅黑\";color: rgb(165, 165, 165);"));
    outer->addWidget(m_contact);
}

QuestionsMainUI::~QuestionsMainUI()
{
    // m_practice is a QPointer, so this is null once the page is gone. m_keptChapter is owned here
    // and has no parent.
    delete m_practice;
    delete m_keptChapter;
}

SingleQuestionModelFrom *QuestionsMainUI::practicePage() const
{
    return m_practice;
}

void QuestionsMainUI::setContactText(QString text)
{
    // text is a copy, so replacing every newline with a tab changes only what is shown and keeps
    // the contact on one line.
    m_contact->setText(text.replace(QLatin1Char('\n'), QLatin1Char('\t')));
}

void QuestionsMainUI::initModulePages()
{
    // Runs once only: m_chapters is set below and never cleared.
    if (m_chapters)
        return;
    // The chapter list takes the place of the stand-in's title.
    auto *outer = static_cast<QVBoxLayout *>(layout());
    // Takes out every layout item above m_pageArea, hiding its widget. Deleting the item leaves
    // the widget alive as a hidden child.
    while (outer->count() > 0 && outer->itemAt(0)->layout() != m_pageArea) {
        QLayoutItem *item = outer->takeAt(0);
        if (QWidget *w = item->widget())
            w->hide();
        delete item;
    }
    outer->setStretchFactor(m_pageArea, 1);
    m_chapters = new ExamQuestionsWidget(this);
    connect(m_chapters, &ExamQuestionsWidget::sendDataToSingleQuestionForm, this,
            &QuestionsMainUI::receiveSingleQuestionModelFrom);
    showChapterList();
}

void QuestionsMainUI::setSkinColor(QString skinName, QString colour)
{
    m_skinName = skinName;
    m_colour = colour;
    if (m_chapters)
        m_chapters->setSkinColor(colour);
}

void QuestionsMainUI::refresh()
{
    // Before initModulePages there is no list to go back to, so this only repaints.
    if (m_chapters)
        showChapterList();
    update();
}

void QuestionsMainUI::hideSearchCompleter()
{
}

void QuestionsMainUI::receiveVideoTalk(int)
{
}

void QuestionsMainUI::showChapterList()
{
    closePractice();
    // The list is taken out of the layout while a practice page is shown, so it is added back only
    // when missing. initData runs on every showing.
    if (m_pageArea->indexOf(m_chapters) < 0)
        m_pageArea->addWidget(m_chapters);
    m_chapters->show();
    m_chapters->initData();
}

void QuestionsMainUI::closePractice()
{
    if (!m_practice)
        return;
    // The page may be in the middle of its own signal: it goes once that has returned.
    SingleQuestionModelFrom *page = m_practice;
    m_practice = nullptr;
    m_pageArea->removeWidget(page);
    page->hide();
    disconnect(page, nullptr, this, nullptr);
    page->deleteLater();
}

// A null chapter is ignored. Only text[0] is kept, and receiveSingReturn reads it as the id for
// the sibling lookup.
void QuestionsMainUI::receiveSingleQuestionModelFrom(SqliteData *data, int type, QString twoclass)
{
    if (!data)
        return;
    if (!m_keptChapter)
        m_keptChapter = new SqliteData;
    m_keptChapter->text[0] = data->text[0];
    m_parentName = twoclass;
    m_chapterType = type;
    closePractice();
    // Made without a parent; addWidget below reparents it to this widget.
    auto *page = new SingleQuestionModelFrom;
    m_practice = page;
    connect(page, &SingleQuestionModelFrom::sendQuestionsFormCloseEvent, this, &QuestionsMainUI::receiveSingReturn);
    if (m_chapters) {
        m_pageArea->removeWidget(m_chapters);
        m_chapters->hide();
    }
    page->setSkinColor(m_colour);
    m_pageArea->addWidget(page);
    page->show();
    page->start(data, type, twoclass);
}

// 1 returns to the list and 0 moves on; any other value is ignored. For type 0 the list opens the
// row after the one it opened last. For type 2 the sibling categories are read into m_keptChapter
// and practice restarts with it. A failed read (-1) is logged and the page stays as it is. Other
// types do nothing.
void QuestionsMainUI::receiveSingReturn(int model)
{
    if (model == 1) {
        showChapterList();
        return;
    }
    if (model != 0)
        return;
    if (m_chapterType == 0) {
        if (m_chapters)
            m_chapters->openRow(m_chapters->getOpenedRow() + 1);
    } else if (m_chapterType == 2 && m_keptChapter) {
        SqliteClass *db = SqliteClass::getSqliteClass();
        if (db->getSiblingCategories(m_keptChapter->text[0].toInt(), m_keptChapter) == -1) {
            qDebug() << QStringLiteral("\"%1\"").arg(db->lastErrorText());
            return;
        }
        receiveSingleQuestionModelFrom(m_keptChapter, 2, m_parentName);
    }
}

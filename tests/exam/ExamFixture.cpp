/*
 * Helpers the exam tests share. initExamTest prepares the application once. DemoBank makes a
 * temporary folder holding a copy of the demo bank the current directory for as long as it lives,
 * and restores the old directory when destroyed. entry, batch and section build synthetic question
 * records and sections. answerShown, takeRuleMessages, messageOf and closeExamWindow drive or read
 * the widgets a case has open. closeAll tears down every top-level window between cases and waits
 * for the bank writer, so nothing left over from one case reaches the next.
 */
#include "ExamFixture.h"

#include "EventWait.h"
#include "core/BankWriter.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "BankFixture.h"
#include "DataFixture.h"
#include "TestSupport.h"
#include "cells/B1CellForm.h"
#include "cells/QuestionCellForm.h"
#include "cells/ScrollAreaCellForm.h"
#include "core/ExamSectionData.h"
#include "core/QuestionTypes.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "exam/ComputerExamForm.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "platform/DesktopDefaults.h"
#include "widgets/MyMessageBox.h"
#include "widgets/StudyResources.h"

namespace ExamFixture {

void initExamTest()
{
    initStudyResources();
    DesktopDefaults::apply();
    // Closing the last window of a case must not quit the application, because later cases still
    // run in the same process.
    QApplication::setQuitOnLastWindowClosed(false);
}

DemoBank::DemoBank()
    : m_bank(BankFixture::buildDemo)
{
    // The previous directory is saved before any early return, so the destructor can restore it
    // even when the temporary folder could not be made.
    m_previous = QDir::currentPath();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // The temporary folder becomes the current directory before the bank is opened, so the bank
    // copy and anything resolved against the current directory sit inside it.
    QDir::setCurrent(m_dir.path());
    m_open = m_bank.openCopy(m_dir.path() + QStringLiteral("/data/ZYYS"));
    // The bank's error is copied whether or not the open succeeded, so error() shows whatever the
    // bank reported.
    m_error = m_bank.error();
}

DemoBank::~DemoBank()
{
    // The database is closed while the temporary folder still exists; m_dir is destroyed, and its
    // folder removed, only after this body runs.
    SqliteClass::getSqliteClass()->closeDatabase();
    QDir::setCurrent(m_previous);
}

QVariant scalar(const QString &statement, const QVariantList &values)
{
    return DataFixture::scalar(statement, values);
}

MainQuestion entry(int type, int cateListId, int queId, const QString &answer)
{
    MainQuestion group;
    group.queTypeId = type;
    group.cateListId = cateListId;
    // Only group types get a shared stem, numbered by the group id: group 40 gives 共用题干40. Other
    // types leave it empty.
    group.publicQueText = QuestionTypes::isGroup(type) ? QStringLiteral("共用题干%1").arg(cateListId) : QString();
    QuestionData question;
    question.queId = queId;
    question.cateListId = cateListId;
    question.queText = QStringLiteral("第%1题的题干").arg(queId);
    question.answer = answer;
    question.prompt = QStringLiteral("解析%1").arg(queId);
    // Each question gets five lettered options, each paired with its text and tied to the
    // question's queId.
    for (const auto &option : TestSupport::letterOptions(5, QStringLiteral("选项"))) {
        OptionData o;
        o.queId = queId;
        o.optName = option.first;
        o.optText = option.second;
        question.options.append(o);
    }
    group.questions.append(std::move(question));
    return group;
}

QuestionRecords batch(int type, int count, int cateListId, const QString &answer, int *nextQueId)
{
    QuestionRecords list;
    for (int i = 0; i < count; ++i) {
        // With cateListId 0 each question gets a group of its own, 1000 plus its queId. Starting
        // at nextQueId 7 with count 2, questions 7 and 8 fall in groups 1007 and 1008. A positive
        // id puts them all in one group. nextQueId must not be null, and it is left past the last
        // id used.
        const int group = cateListId > 0 ? cateListId : 1000 + *nextQueId;
        list << entry(type, group, (*nextQueId)++, answer);
    }
    return list;
}

ExamSectionData section(int type, const QString &title, const QString &description)
{
    ExamSectionData s;
    s.queTypeId = type;
    s.caption = title;
    // An empty description is replaced by the title with a suffix, so every section built here has
    // one. The count is always 1.
    s.description = description.isEmpty() ? title + QStringLiteral("的说明") : description;
    s.count = 1;
    return s;
}

bool answerShown(ComputerExamForm *window, const QString &letters)
{
    QWidget *cell = window->viewer()->cell();
    bool any = false;
    for (const QChar letter : letters) {
        // The letter is turned into a key code by its offset from A, so 'C' gives Qt::Key_A + 2.
        // Only uppercase letters map onto letter keys.
        const int key = Qt::Key_A + (letter.unicode() - 'A');
        // The press is written before "|| any" so every letter is pressed even after an earlier
        // one was taken. A cell of neither type takes no letter.
        if (auto *choice = qobject_cast<QuestionCellForm *>(cell))
            any = choice->pressLetter(key) || any;
        else if (auto *matching = qobject_cast<B1CellForm *>(cell))
            any = matching->pressLetter(key) || any;
    }
    return any;
}

QStringList takeRuleMessages()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<ExamTipDialog *>(w)) {
            // Only visible refused-move dialogs are collected. Each is closed as it is read, so a
            // later call does not return it again.
            if (d->kind() == ExamTipDialog::Kind::RefusedMove && d->isVisible()) {
                texts << d->contentText();
                d->close();
            }
        }
    }
    return texts;
}

QString messageOf(MyMessageBox *box)
{
    // A null box, or a box without the named label, gives an empty string.
    auto *label = box ? box->findChild<QLabel *>(QStringLiteral("label_message")) : nullptr;
    return label ? label->text() : QString();
}

void closeExamWindow(ComputerExamForm *window)
{
    // The guarded pointer becomes null if closing deletes the window, so it is checked again
    // before the quit dialog is touched.
    QPointer<ComputerExamForm> alive(window);
    if (!alive)
        return;
    alive->close();
    // A window still visible after close is waiting on its quit question. Confirming that question
    // lets the window go.
    if (alive && alive->isVisible() && alive->quitDialog())
        alive->quitDialog()->clickConfirm();
}

void closeAll()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            w->close();
    }
    // An exam window with answers asks before it goes: the answer is yes.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *exam = qobject_cast<ComputerExamForm *>(w);
        if (exam && exam->isVisible() && exam->quitDialog())
            exam->quitDialog()->clickConfirm();
    }
    // Widgets queued for deletion by the closes above are deleted before the remaining events are
    // processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // A closed exam's report is stored by the bank writer; a failure of it is told (a notice)
    // once the write has ended: it is closed too, so that nothing of one case reaches the next.
    BankWriter::instance().finish(30000);
    TestSupport::drainEvents();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            w->close();
    }
    // Deletes whatever the last sweep queued, so no widget of this case is still alive when the
    // next case starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace ExamFixture

#pragma once
// Fixtures of the exam tests: the demo bank in a temporary program folder, synthetic exam
// papers fed to the exam window as its worker would, and ways to answer the question shown.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include "BankFixture.h"
#include "core/ExamSectionData.h"
#include "core/Records.h"

class MyMessageBox;
class ComputerExamForm;

namespace ExamFixture {

// Resources, CJK font, zh_CN; no quit on the last closed window.
void initExamTest();

// A temporary program folder (the current directory) holding a fresh copy of the demo bank
// (written once per test program), opened through SqliteClass with its question types loaded.
class DemoBank
{
public:
    DemoBank();
    ~DemoBank();
    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    BankFixture::TemplateBank m_bank;
    QString m_previous;
    bool m_open = false;
    QString m_error;
};

// First column of the first row of a query on the open bank.
QVariant scalar(const QString &statement, const QVariantList &values = {});

// One synthetic question of the type: options A..E, the answer given.
MainQuestion entry(int type, int cateListId, int queId, const QString &answer);
// A list of entries of one group (or of single questions when cateListId is 0: each gets its own).
QuestionRecords batch(int type, int count, int cateListId, const QString &answer, int *nextQueId);
// A section to be loaded: type, title, description.
ExamSectionData section(int type, const QString &title, const QString &description = QString());

// Presses option letters in the choice or matching cell shown (each letter toggles in a
// multiple-choice cell); false when no cell took a letter.
bool answerShown(ComputerExamForm *window, const QString &letters);

// Closes the dialogs of refused moves that are open and returns their texts.
QStringList takeRuleMessages();
// The message a message box shows.
QString messageOf(MyMessageBox *box);
// Closes every top-level window left open (an exam window's question before quitting is
// confirmed).
void closeAll();
// Closes the exam window, confirming the question before quitting if it asks one.
void closeExamWindow(ComputerExamForm *window);

} // namespace ExamFixture

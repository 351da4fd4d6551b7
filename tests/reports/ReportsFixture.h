#pragma once
// What the report tests share: the parts of a report window, a quick report waited for, exam
// questions made by hand, and the learning records of the open bank.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "BankFixture.h"
#include "ShellFixtures.h"
#include "exam/ExamRules.h"

class MainQuestion;
class QComboBox;
class FontFamilyBox;
class QLabel;
class QTextEdit;
class ViewReport;
class ReportTextCover;
class WaitingForm;

namespace ReportsFixture {

// The fixture bank of the data-layer tests for a report test: its template built once per
// program; per test a program folder (the current directory) with an empty Config.ini, the
// shared state of a bank and a fresh copy of the bank opened.
class TestBank
{
public:
    TestBank();
    // Widget-test set-up and the template; false when it could not be built.
    bool setUp();
    // A new program folder and bank copy; false when the copy did not open.
    bool openFresh();
    // Closes the bank and drops the program folder (after the test's widgets are gone).
    void close();
    ShellFixtures::ProgramFolder *program() const { return m_program.get(); }

private:
    BankFixture::TemplateBank m_bank;
    std::unique_ptr<ShellFixtures::ProgramFolder> m_program;
};

QTextEdit *textEdit(ViewReport *report);
QLabel *summary(ViewReport *report);
FontFamilyBox *fontBox(ViewReport *report);
QComboBox *sizeBox(ViewReport *report);
ReportTextCover *overlay(ViewReport *report);
WaitingForm *waiting(ViewReport *report);
QString text(ViewReport *report);

// The family that stands for 微软雅黑 on this system; the family a font box or a text family
// stands for.
QString reportFamily();
QString shownFamily(FontFamilyBox *box);
bool isReportFamily(const QString &family);

// Waits until the quick report has ended (its summary gives the total); false after 10 s.
bool waitQuickReport(ViewReport *report);

// Waits until nothing handed to the report view is on its way: no text waiting for its turn, read
// or copied in, no read slice of a quick report waiting to be composed; false after 30 s.
bool waitViewIdle(ViewReport *report);

// One exam question as the exam window keeps it: one record with one question, its options
// "A".."D" named "<prefix>A".., the type record of the open bank; status is the answer's state
// as the bank stores it ("3" right, "2" wrong, "1" answered, "0" not).
MainQuestion examQuestion(int cateListId, int typeId, const QString &stem, const QString &text,
                           const QString &answer, const QString &userAnswer, int status,
                           const QString &optionPrefix = QStringLiteral("项"));

// The score of a handed-in exam of these sections, as the exam's rules give it.
ExamRules::Score examScore(const QVector<ExamSectionData> &sections);

// Rows of ConfigTable: Key, V1, V2, V3, V4, V5 of each, ordered by V5 as a number.
QList<QStringList> learningRecords();
// Adds a learning record directly; code is its module code as stored (an exam kind).
bool addRecord(const QString &key, const QString &date, int code, const QString &html, const QString &counts,
               const QString &serial = QStringLiteral("1"));

// Number of times part occurs in text.
int occurrences(const QString &text, const QString &part);

} // namespace ReportsFixture

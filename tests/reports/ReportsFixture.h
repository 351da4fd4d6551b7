#pragma once
// What the report tests share: the parts of a report window, a quick report waited for, exam
// questions made by hand, and the learning records of the open bank.

#include <QList>
#include <QString>
#include <QStringList>

class MainQuestion;
class QComboBox;
class QFontComboBox;
class QLabel;
class QTextEdit;
class ViewReport;
class ViewReport2;
class WaitingForm;

namespace ReportsFixture {

QTextEdit *textEdit(ViewReport *report);
QLabel *summary(ViewReport *report);
QFontComboBox *fontBox(ViewReport *report);
QComboBox *sizeBox(ViewReport *report);
ViewReport2 *overlay(ViewReport *report);
WaitingForm *waiting(ViewReport *report);
QString text(ViewReport *report);

// The family that stands for 微软雅黑 on this system; the family a font box or a text family
// stands for.
QString reportFamily();
QString shownFamily(QFontComboBox *box);
bool isReportFamily(const QString &family);

// Waits until the quick report has ended (its summary gives the total); false after 10 s.
bool waitQuickReport(ViewReport *report);

// One exam question as the exam window keeps it: one record with one question, its options
// "A".."D" named "<prefix>A".., the type record of the open bank.
MainQuestion *examQuestion(int cateListId, int typeId, const QString &stem, const QString &text,
                           const QString &answer, const QString &userAnswer, int status,
                           const QString &optionPrefix = QStringLiteral("项"));

// Rows of ConfigTable: Key, V1, V2, V3, V4, V5 of each, ordered by V5 as a number.
QList<QStringList> learningRecords();
// Adds a learning record directly.
bool addRecord(const QString &key, const QString &date, int code, const QString &html, const QString &counts,
               const QString &serial = QStringLiteral("1"));

// Number of times part occurs in text.
int occurrences(const QString &text, const QString &part);

} // namespace ReportsFixture

#pragma once
// The section summary ("章节学习报告") that the practice page opens when the user pages past
// the last question: the counts of the section and the choice between the next section
// ("下一节", or "取消" for the last section of its parent), the way back to the bank
// ("返回题库") and staying on the page (the close cross). It deletes itself when closed.

#include <QDialog>
#include <QMetaType>
#include <QPoint>
#include <QString>

#include "core/Kinds.h"

// How the user leaves chapter practice: on to the next section, or back to the bank.
enum class PracticeExit { NextSection, BackToBank };
Q_DECLARE_METATYPE(PracticeExit)

namespace Ui {
class ReturnQuestionsDialog;
}

class ReturnQuestionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReturnQuestionsDialog(QWidget *parent = nullptr);
    ~ReturnQuestionsDialog() override;

    // The entry of the section shown: for the last section, "下一节" becomes "取消".
    void setSummary(QString text, SectionEntry entry);
    SectionEntry kind() const { return m_entry; }

signals:
    void sendReturnQuestions(PracticeExit exit);

public slots:
    void on_pushButton_next_clicked();
    void on_pushButton_returnquestions_clicked();
    void on_pushButton_exit_clicked();

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    Ui::ReturnQuestionsDialog *ui;
    SectionEntry m_entry = SectionEntry::ChapterList;
};

#pragma once
// YtRadioExamForm: the panel in which the user chooses, once, the professional-title category
// of the exam ("正高级职称" or "副高级职称"). buttontype 0 is a choice (index 1 or 2 with the
// button's text), buttontype 1 a cancel.

#include <QString>
#include <QWidget>

namespace Ui {
class YtRadioExamForm;
}

class YtRadioExamForm : public QWidget
{
    Q_OBJECT
public:
    explicit YtRadioExamForm(QWidget *parent = nullptr);
    ~YtRadioExamForm() override;

    bool hintShown() const;

signals:
    void sendRadioExam(int buttontype, int index, QString text);

public slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();
    void on_radioButton_senior_clicked();
    void on_radioButton_deputySenior_clicked();

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    Ui::YtRadioExamForm *ui;
};

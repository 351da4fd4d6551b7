#pragma once
// The question-type explanation: a picture in a speech bubble that the practice page shows
// below its "题型解释" label while the pointer rests there. Leaving the popup hides it.

#include <QWidget>

namespace Ui {
class InterpretationForm;
}

class InterpretationForm : public QWidget
{
    Q_OBJECT
public:
    explicit InterpretationForm(QWidget *parent = nullptr);
    ~InterpretationForm() override;

protected:
    void leaveEvent(QEvent *event) override;

private:
    Ui::InterpretationForm *ui;
};

#pragma once
// QtRadioExamForm: the title-category panel of the circled-paper page; the same panel and choice
// as the predicted-paper page's.

#include "papers/YtRadioExamForm.h"

class QtRadioExamForm : public YtRadioExamForm
{
    Q_OBJECT
public:
    explicit QtRadioExamForm(QWidget *parent = nullptr);
};

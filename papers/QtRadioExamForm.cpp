/*
 * The title-choice panel under its own object name, otherwise the same as its base.
 */
#include "papers/QtRadioExamForm.h"

QtRadioExamForm::QtRadioExamForm(QWidget *parent)
    : YtRadioExamForm(parent)
{
    setObjectName(QStringLiteral("QtRadioExamForm"));
}

#pragma once
// The list of wrong answers (错题重做): the questions last answered wrong, reworked one by one in the one-question viewer
// (see RecordListPage).

#include "bankhome/RecordListPage.h"

class ErrorQuestionWidget : public RecordListPage
{
    Q_OBJECT
public:
    explicit ErrorQuestionWidget(QWidget *parent = nullptr);
};

#pragma once
// The list of notes (学习笔记): the questions with a note, reworked one by one in the one-question viewer
// (see RecordListPage).

#include "bankhome/RecordListPage.h"

class UserTextWidget : public RecordListPage
{
    Q_OBJECT
public:
    explicit UserTextWidget(QWidget *parent = nullptr);
};

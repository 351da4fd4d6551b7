/*
 * Registers four record types, one a pointer, under names queued connections look up.
 */
#include "core/Records.h"

void registerRecordMetaTypes()
{
    qRegisterMetaType<QuestionRecords>("QuestionRecords");
    qRegisterMetaType<MainQuestion>("MainQuestion");
    qRegisterMetaType<ExamOutlineData *>("ExamOutlineData*");
    qRegisterMetaType<ChapterRow>("ChapterRow");
}

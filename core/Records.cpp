#include "core/Records.h"

QuestionData::QuestionData()
    : prompt(QLatin1String(""))
{
}

QuestionData::~QuestionData()
{
    while (!options.isEmpty()) {
        OptionData *option = options.takeFirst();
        delete option;
    }
}

MainQuestion::~MainQuestion()
{
    while (!questions.isEmpty()) {
        QuestionData *question = questions.takeFirst();
        delete question;
    }
}

void registerRecordMetaTypes()
{
    qRegisterMetaType<QList<MainQuestion *>>("QList<MainQuestion*>");
    qRegisterMetaType<MainQuestion *>("MainQuestion*");
    qRegisterMetaType<ExamOutlineData *>("ExamOutlineData*");
    qRegisterMetaType<ChapterRow>("ChapterRow");
}

/*
 * Turns the questions of each delivered list into number texts, keeping the last whole number and
 * sub-number across calls until reset.
 */
#include "exam/ExamNumbering.h"

#include "core/QuestionTypes.h"
#include "core/Records.h"

QStringList ExamNumbering::number(int queTypeId, const QuestionRecords &list)
{
    QList<int> ids;
    ids.reserve(list.size());
    for (const MainQuestion &entry : list)
        ids << entry.cateListId;
    return number(queTypeId, ids);
}

QStringList ExamNumbering::number(int queTypeId, const QList<int> &cateListIds)
{
    QStringList texts;
    const bool group = QuestionTypes::type(queTypeId).numbering == QuestionTypes::Numbering::GroupSub;
    for (int j = 0; j < cateListIds.size(); ++j) {
        if (!group) {
            ++m_whole;
            m_sub = 0;
            texts << QString::number(m_whole);
            continue;
        }
        // Groups are found by comparing neighbours only, and each list's first entry starts a new
        // group. For example, with ids 7, 7, 9 after whole number 3, the texts are 4.01, 4.02,
        // 5.01.
        if (j == 0 || cateListIds.at(j) != cateListIds.at(j - 1)) {
            ++m_whole; // the first sub-question of a group
            m_sub = 1;
        } else {
            ++m_sub;
        }
        texts << QStringLiteral("%1.%2").arg(m_whole).arg(m_sub, 2, 10, QLatin1Char('0'));
    }
    return texts;
}

void ExamNumbering::reset()
{
    m_whole = 0;
    m_sub = 0;
}

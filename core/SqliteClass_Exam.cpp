// What the exam window reads beyond the paper drawing.

#include "core/SqliteClass.h"

#include <QSqlQuery>
#include <QStringList>

#include "core/SqliteClass_p.h"

// Passes sectionsOfTypes the paper id and a statement for the distinct question type ids of that
// paper's groups in mjCateList, ascending; its result is returned as is.
int SqliteClass::getSecretPaperQuestionTypes(QList<ExamSectionData *> &list, int paperId)
{
    return sectionsOfTypes(list,
                           QStringLiteral("select DISTINCT (queTypeId) from mjCateList where cateId =? ORDER BY queTypeId"),
                           paperId);
}

// Adds to counts rather than clearing it. No ids returns 0 with counts untouched; a failed slice
// returns -1 with the counts of earlier slices kept.
int SqliteClass::countQuestionsPerTypeOfChapters(const QList<int> &cateIds, QMap<int, int> &counts)
{
    // In slices, well below the number of values one statement may bind.
    const int slice = 400;
    // For example, 1,000 ids run as slices of 400, 400 and 200; a type found in several slices has
    // its counts summed.
    for (int first = 0; first < cateIds.size(); first += slice) {
        const QList<int> ids = cateIds.mid(first, slice);
        QStringList marks;
        QVariantList values;
        for (int id : ids) {
            marks << QStringLiteral("?");
            values << id;
        }
        SqlLock lock(this);
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!runQuery(q,
                      QStringLiteral("select b.queTypeId, count(a.queId) from tQue a, tCateList b where a.cateListId = "
                                     "b.cateListId and a.IsDel != '1' and b.cateId in (%1) group by b.queTypeId")
                          .arg(marks.join(QLatin1Char(','))),
                      values))
            return -1;
        while (q.next())
            counts[q.value(0).toInt()] += q.value(1).toInt();
    }
    return 0;
}

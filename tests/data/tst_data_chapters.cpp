// Chapter tree and statistics, question types, the simulated-exam choice, the tree clean-up,
// the exam guide, key-point tags and the indexes made when the bank opens.

#include <QtTest>

#include "BankFixture.h"
#include "DataFixture.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"

using DataFixture::exec;
using DataFixture::scalar;

class tst_DataChapters : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    SqliteClass *db = nullptr;

    // One field of every row, as texts.
    template <class Row, class Field>
    static QStringList field(const QVector<Row> &list, Field get)
    {
        QStringList values;
        for (const Row &r : list)
            values << QStringLiteral("%1").arg(get(r));
        return values;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
        db = SqliteClass::getSqliteClass();
    }

    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userTime='2026-02-01 08:00:00:123' where queId=1")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userTime='2026-02-03 09:10:11:000' where queId=2")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userTime='2026-03-01 00:00:00:000' where queId=5"))); // deleted
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='1', userTime='2026-01-01 00:00:00:000' where queId=7")));
    }

    void cleanupTestCase() { m_bank.close(); }

    // The children's counts, read in one grouped pass where queId and cateId are the tables' row
    // ids and by the per-chapter sub-selects where they are plain columns: the same figures.
    void childrenWithCounts_data()
    {
        QTest::addColumn<bool>("rowIds");
        QTest::newRow("row ids") << true;
        QTest::newRow("plain key columns") << false;
    }

    void childrenWithCounts()
    {
        QFETCH(bool, rowIds);
        if (!rowIds) {
            for (const char *table : {"tQue", "tCate"}) {
                const QString name = QString::fromLatin1(table);
                QVERIFY(exec(QStringLiteral("create table %1_plain as select * from %1").arg(name)));
                QVERIFY(exec(QStringLiteral("drop table %1").arg(name)));
                QVERIFY(exec(QStringLiteral("alter table %1_plain rename to %1").arg(name)));
            }
            QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where name in ('tQue', 'tCate') and "
                                           "sql like '%primary key%'")).toInt(), 0);
        }
        QVector<ChapterRow> list;
        QCOMPARE(db->getChildCategoriesWithCounts(list, 2), 0);
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.id; }), QStringList({"3", "4"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.name; }), QStringList({"第一节", "第二节"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.questions; }), QStringList({"5", "3"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.right; }), QStringList({"1", "0"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.answered; }), QStringList({"2", "1"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.children; }), QStringList({"0", "0"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.choose; }), QStringList({"0", "0"}));
        QCOMPARE(list.at(0).lastAnswer, QDateTime(QDate(2026, 2, 3), QTime(9, 10, 11)));
        QCOMPARE(list.at(1).lastAnswer, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        list.clear();
        QCOMPARE(db->getChildCategoriesWithCounts(list, 3), 0); // no children
        QVERIFY(list.isEmpty());
    }

    void childrenWithChoiceAndPlainList()
    {
        QVERIFY(db->setCategoryChosen(5, ChapterChoice::State::PartlyChosen).ok());
        QVector<ChapterRow> list;
        QCOMPARE(db->getChildCategoriesWithChoice(list, 1), 0);
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.id; }), QStringList({"2", "5"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.children; }), QStringList({"2", "1"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.choose; }), QStringList({"0", "2"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.right + r.questions + r.answered; }),
                 QStringList({"0", "0"})); // no counts read
        QVector<ChapterEntry> names;
        QCOMPARE(db->getChildCategoryList(0, names), 0);
        QStringList got;
        for (const ChapterEntry &chapter : qAsConst(names))
            got << QStringLiteral("%1 %2").arg(chapter.cateId).arg(chapter.name);
        QCOMPARE(got, QStringList({"1 第一篇", "7 第二篇"}));
        QCOMPARE(db->countChildCategories(QStringLiteral("2")), 2);
    }

    void statistics()
    {
        std::optional<ChapterRow> record = ChapterRow();
        QCOMPARE(db->getCategoryStatistics(record, 999), 0);
        QVERIFY(!record); // no chapter, no row
        QCOMPARE(db->getCategoryStatistics(record, 3), 0);
        QVERIFY(record);
        QCOMPARE(record->id, 3);
        QCOMPARE(record->name, QStringLiteral("第一节"));
        QCOMPARE(record->questions, 5);
        QCOMPARE(record->right, 1);
        QCOMPARE(record->answered, 2);
        QCOMPARE(record->lastAnswer, QDateTime(QDate(2026, 2, 3), QTime(9, 10, 11)));
        // Every question deleted: zero counts and no time.
        QVERIFY(exec(QStringLiteral("update tQue set IsDel='1', userStatus='3', userTime='2026-01-01 00:00:00:000' where queId in (11, 12)")));
        QCOMPARE(db->getCategoryStatistics(record, 9), 0);
        QVERIFY(record);
        QCOMPARE(record->questions + record->right + record->answered, 0);
        QVERIFY(record->lastAnswer.isNull());
        QDateTime time = QDateTime::currentDateTime();
        QCOMPARE(db->getCategoryLastTime(time, 9), 0);
        QVERIFY(time.isNull());

        QCOMPARE(db->countAllQuestions(), 9);
        QCOMPARE(db->countDoneQuestions(), 3);
        QCOMPARE(db->countRightQuestions(), 1);
        QCOMPARE(db->countWrongQuestions(), 1);
        QCOMPARE(db->countUnjudgedQuestions(), 1);
        QCOMPARE(db->countCategoryQuestions(3), 5);
        QCOMPARE(db->countCategoryQuestionsOfType(3, 3), 3);
        QCOMPARE(db->countCategoryDoneQuestions(3), 2);
        QCOMPARE(db->countCategoryRightQuestions(3), 1);
        QString name = QStringLiteral("kept"), text = QStringLiteral("kept");
        QCOMPARE(db->getCategoryName(name, 4), 0);
        QCOMPARE(name, QStringLiteral("第二节"));
        QCOMPARE(db->getCategoryName(name, 999), 0);
        QCOMPARE(name, QStringLiteral("第二节"));
        QCOMPARE(db->getQuestionText(text, 6), 0);
        QCOMPARE(text, QStringLiteral("多选题"));
    }

    void siblings_data()
    {
        QTest::addColumn<int>("cateId");
        QTest::addColumn<int>("lastSibling");
        QTest::addColumn<int>("next");
        QTest::newRow("middle section") << 3 << 4 << 4;
        QTest::newRow("last section") << 4 << 4 << 4;
        QTest::newRow("unknown id: top level") << 999 << 7 << 7;
        QTest::newRow("top chapter") << 1 << 7 << 7;
    }

    void siblings()
    {
        QFETCH(int, cateId);
        QFETCH(int, lastSibling);
        QFETCH(int, next);
        QCOMPARE(db->getLastSiblingCateId(cateId), lastSibling);
        ChapterRow record;
        record.choose = 5;   // fields the read does not fill stay as they were
        record.children = 8;
        QCOMPARE(db->getSiblingCategories(cateId, record), 0);
        QCOMPARE(record.id, next);
        QCOMPARE(record.questions, db->countCategoryQuestions(next));
        QCOMPARE(record.choose, 5);
        QCOMPARE(record.children, 8);
        QString name;
        db->getCategoryName(name, next);
        QCOMPARE(record.name, name);
    }

    void recentChapters()
    {
        QVector<RecentChapter> list;
        QCOMPARE(db->getRecentCategories(list), 0);
        QCOMPARE(field(list, [](const RecentChapter &r) { return r.chapter.id; }), QStringList({"3", "4"})); // newest first; deleted q5 ignored
        QCOMPARE(list.first().lastQuestionId, 2);
        QCOMPARE(list.first().parentId, 2);
        QCOMPARE(list.first().chapter.lastAnswer, QDateTime(QDate(2026, 2, 3), QTime(9, 10, 11)));
        list.clear();
        // Twenty practised chapters: the eleven newest.
        for (int i = 0; i < 20; ++i) {
            const int chapter = 100 + i, group = 100 + i, question = 1000 + i;
            QVERIFY(exec(QStringLiteral("insert into tCate (cateId, cateName, faId, ord, choose) values (?, ?, 8, ?, '0')"),
                         {chapter, QStringLiteral("章%1").arg(i), 10 + i}));
            QVERIFY(exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) values (?, ?, 1, '', 1)"),
                         {group, chapter}));
            QVERIFY(exec(QStringLiteral("insert into tQue (queId, cateListId, queText, answer, prompt, ord, IsDel, userStatus, userTime, userFav) "
                                        "values (?, ?, 'q', 'A', '', 1, '0', '3', ?, '0')"),
                         {question, group, QStringLiteral("2027-01-%1 00:00:00:000").arg(i + 1, 2, 10, QLatin1Char('0'))}));
        }
        QCOMPARE(db->getRecentCategories(list), 0);
        QCOMPARE(list.size(), 11);
        QCOMPARE(list.first().chapter.id, 119);
        QCOMPARE(list.last().chapter.id, 109);
    }

    void recentChaptersBehindManyAnswers()
    {
        // The newest answers (more than are read at a time) all lie in one chapter, several at
        // the same time; the others follow, those answered without a time last.
        // time: a printf pattern of the answer's number modulo 60, or none.
        auto addChapter = [](int chapter, int first, int count, const QString &time) {
            QVERIFY(exec(QStringLiteral("insert into tCate (cateId, cateName, faId, ord, choose) values (?, ?, 8, ?, '0')"),
                         {chapter, QStringLiteral("章%1").arg(chapter), chapter}));
            QVERIFY(exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) values (?, ?, 1, '', 1)"),
                         {chapter, chapter}));
            QVERIFY(exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < ?) "
                                        "insert into tQue (queId, cateListId, queText, answer, prompt, ord, IsDel, userStatus, userTime, userFav) "
                                        "select ? + i, ?, 'q', 'A', '', i, '0', '3', case when ? = '' then null else printf(?, i % 60) end, '0' from n"),
                         {count, first, chapter, time, time}));
        };
        addChapter(200, 2000, 700, QStringLiteral("2028-01-01 00:00:%02d:000")); // 700 answers, times repeated
        addChapter(201, 3000, 2, QStringLiteral("2027-12-31 00:00:%02d:000"));
        addChapter(202, 4000, 3, QString()); // answered, no time
        QVector<RecentChapter> list;
        QCOMPARE(db->getRecentCategories(list), 0);
        QCOMPARE(field(list, [](const RecentChapter &r) { return r.chapter.id; }), QStringList({"200", "201", "3", "4", "202"}));
        // The newest answer of the chapter: of the equal times, the last question of them.
        QCOMPARE(list.first().lastQuestionId, 2000 + 659);
        QCOMPARE(list.first().chapter.lastAnswer, QDateTime(QDate(2028, 1, 1), QTime(0, 0, 59)));
        QCOMPARE(list.at(1).lastQuestionId, 3001);
        QVERIFY(!list.last().chapter.lastAnswer.isValid());
    }

    void questionTypeIds_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<int>("before"); // groups of type 7 made before those of "types"
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("3 and 4: only 3 moves") << QList<int>{1, 2, 3, 4, 6, 7} << 0 << QList<int>{1, 2, 4, 6, 7, 3};
        QTest::newRow("4 moves") << QList<int>{1, 2, 4, 6} << 0 << QList<int>{1, 2, 6, 4};
        QTest::newRow("nothing moves") << QList<int>{1, 2, 6} << 0 << QList<int>{1, 2, 6};
        QTest::newRow("unknown type left out") << QList<int>{99, 1} << 0 << QList<int>{1};
        // The groups are read a slice at a time: types found only in later slices count too.
        QTest::newRow("types after many groups") << QList<int>{3, 1} << 9000 << QList<int>{1, 7, 3};
    }

    void questionTypeIds()
    {
        QFETCH(QList<int>, types);
        QFETCH(int, before);
        QFETCH(QList<int>, order);
        QVERIFY(exec(QStringLiteral("delete from tCateList")));
        if (before > 0)
            QVERIFY(exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) "
                                        "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                                        "select i, 3, 7, '', i from n"),
                         {before}));
        int id = before + 1;
        for (int type : types) {
            QVERIFY(exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) values (?, 3, ?, '', ?)"),
                         {id, type, id}));
            ++id;
        }
        QList<int> ids{-5};
        QCOMPARE(db->getQuestionTypeIds(ids), 0);
        QCOMPARE(ids, QList<int>{-5} + order);
    }

    void typesOfChapter()
    {
        QList<int> counts;
        QCOMPARE(db->countQuestionsPerType(counts, 3), 0); // types 1, 6, 7, 11, then 3
        QCOMPARE(counts, QList<int>({1, 1, 0, 0, 3}));
        QVERIFY(db->hasQuestionType(3));
        QVERIFY(!db->hasQuestionType(2));
        QString memo = QStringLiteral("kept");
        QCOMPARE(db->getQuestionTypeMemo(memo, 6), 0);
        QCOMPARE(memo, QStringLiteral("多选说明"));
        QCOMPARE(db->getQuestionTypeMemo(memo, 99), 0);
        QCOMPARE(memo, QStringLiteral("多选说明"));
        QVERIFY(db->setExamCount(6, 33).ok());
        QCOMPARE(scalar(QStringLiteral("select exam_count from tQueType where queTypeId=6")).toInt(), 33);
        QVERIFY(exec(QStringLiteral("drop table tCateList")));
        QVERIFY(db->hasQuestionType(2)); // a failing statement counts as present
    }

    void cleanUpTree()
    {
        QCOMPARE(db->cleanUpCategoryTree(), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from tCate")).toInt(), 9); // a sound tree stays
        QVERIFY(exec(QStringLiteral("insert into tCate (cateId, cateName, faId, ord) values "
                                    "(20, 'section without sub-sections', 1, 9), (21, 'top without sections', 0, 9), "
                                    "(22, 'fourth level', 3, 1), (23, 'parent missing', 777, 1), "
                                    "(24, 'top whose only section goes', 0, 10), (25, 'its section', 24, 1)")));
        QCOMPARE(db->cleanUpCategoryTree(), 0);
        QCOMPARE(scalar(QStringLiteral("select group_concat(cateId) from (select cateId from tCate order by cateId)")).toString(),
                 QStringLiteral("1,2,3,4,5,6,7,8,9,24"));
    }

    void orphanRows()
    {
        QVERIFY(exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) values (50, 999, 1, '', 1)")));
        QVERIFY(exec(QStringLiteral("insert into tQue (queId, cateListId, queText, answer, prompt, ord) values (500, 50, 'o', 'A', '', 1)")));
        QVERIFY(exec(QStringLiteral("insert into tQueOpt (optId, optName, optText, queId) values (5000, 'A', 'x', 500)")));
        QCOMPARE(db->deleteOrphanRows(SqliteClass::OrphanRows::Groups), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from tCateList where cateListId=50")).toInt(), 0);
        QCOMPARE(db->deleteOrphanRows(SqliteClass::OrphanRows::Options), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQueOpt where queId=500")).toInt(), 0);
        QCOMPARE(db->deleteOrphanRows(SqliteClass::OrphanRows::Questions), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQue where queId=500")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQue")).toInt(), 14);
        // A value no enumerator names (a stray cast) runs nothing and fails.
        QCOMPARE(db->deleteOrphanRows(SqliteClass::OrphanRows(3)), -1);
        QVERIFY(db->lastErrorText().startsWith(QStringLiteral("[Error:]:")));
    }

    void examOutline()
    {
        QVERIFY(exec(QStringLiteral("insert into examOutline (id, title, content) values ('001','第一单元','内容一'),"
                                    "('00A','附录','附'),('00','根','r'),('0011','细目','细'),('001001','要点','要')")));
        QCOMPARE(db->countExamOutline(), 5);
        QList<ExamOutlineData *> entries;
        QCOMPARE(db->getExamOutlineEntries(entries, QStringLiteral("00_")), 0);
        QStringList ids;
        for (const ExamOutlineData *e : entries)
            ids << e->id;
        QCOMPARE(ids, QStringList({"001", "00A"}));
        QCOMPARE(entries.first()->title, QStringLiteral("第一单元"));
        QCOMPARE(entries.first()->content, QStringLiteral("内容一"));
        qDeleteAll(entries);
        entries.clear();
        QCOMPARE(db->getExamOutlineEntries(entries, QStringLiteral("001%_")), 0);
        QCOMPARE(entries.size(), 2);
        qDeleteAll(entries);
        QString content = QStringLiteral("kept");
        QCOMPARE(db->getExamOutlineContent(content, QStringLiteral("0011")), 0);
        QCOMPARE(content, QStringLiteral("细"));
        QCOMPARE(db->getExamOutlineContent(content, QStringLiteral("999")), 0);
        QCOMPARE(content, QStringLiteral("细"));
    }

    void knowledgeTags()
    {
        QStringList names;
        QList<int> ids;
        QCOMPARE(db->getKnowledgeTags(1, names, ids), 0);
        QCOMPARE(names, QStringList({"脾主运化"}));
        QCOMPARE(ids, QList<int>({10}));
        names.clear();
        ids.clear();
        QCOMPARE(db->getKnowledgeTags(3, names, ids), 0);
        QVERIFY(names.isEmpty() && ids.isEmpty());
    }

    void indexesMadeOnOpen()
    {
        for (const char *name : {"sd_tQueOpt_queId", "sd_tQue_cateListId", "sd_tCateList_cateId", "sd_tCate_faId",
                                 "sd_tQue_userTime"})
            QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name=?"),
                            {QString::fromLatin1(name)}).toInt(), 1);
        // An index the bank already has on the same column is not doubled.
        QVERIFY(exec(QStringLiteral("drop index sd_tQueOpt_queId")));
        QVERIFY(exec(QStringLiteral("create index bank_own on tQueOpt (queId, optName)")));
        const QString folder = db->getDataDir();
        db->closeDatabase();
        QCOMPARE(db->openDatabase(folder, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder), 2);
        QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and tbl_name='tQueOpt'")).toInt(), 1);
        // Another file opened by path gets none.
        db->closeDatabase();
        QVERIFY(exec(QStringLiteral("select 1")) == false);
        SqliteClass::openOtherDatabase(m_bank.templateFolder() + QStringLiteral("/DarezedAD.db"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where type='index'")).toInt(), 0);
        db->closeDatabase();
    }
};

QTEST_MAIN(tst_DataChapters)
#include "tst_data_chapters.moc"

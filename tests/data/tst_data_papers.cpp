// Exam paper drawing from every source, and the paper, knowledge-tree and lesson catalogues.

#include <QTest>
#include <numeric>

#include "BankFixture.h"
#include "DataFixture.h"
#include "DeliveryLog.h"
#include "core/CatalogueStore.h"
#include "core/ExamSectionData.h"
#include "core/PaperStore.h"
#include "core/SqliteClass.h"

using DataFixture::exec;
using DataFixture::scalar;

namespace {
// Every paper handed to the delivery: per hand-over the type and the question ids; forgets the records.
struct Emission {
    // The queTypeId the paper was handed over with.
    int type;
    // Question ids in delivery order, with -1 before the ids of each record that does not hold
    // exactly one question, so an empty or multi-question record shows in the sizes and fails a
    // positive-id check.
    QList<int> ids;
};
// Builds one Emission per hand-over in delivery.papers. When allUnanswered is given, it is cleared
// if any question comes with a status other than NotAnswered, with an answer, or without options.
// When deleted is given, it receives each question's isDel in order. Clearing the delivery at the
// end lets one delivery serve several draws in a row.
QList<Emission> takeEmissions(DeliveryLog &delivery, bool *allUnanswered = nullptr, QList<bool> *deleted = nullptr)
{
    QList<Emission> out;
    for (const DeliveryLog::Paper &paper : qAsConst(delivery.papers)) {
        Emission e{paper.queTypeId, {}};
        const auto records = paper.questions;
        for (const MainQuestion &r : records) {
            if (r.questions.size() != 1)
                e.ids << -1;
            for (const QuestionData &q : r.questions) {
                e.ids << q.queId;
                if (allUnanswered && (q.userStatus != AnswerState::NotAnswered || !q.userAnswer.isEmpty() || q.options.isEmpty()))
                    *allUnanswered = false;
                if (deleted)
                    *deleted << q.isDel;
            }
        }
        out << e;
    }
    delivery.clear();
    return out;
}
// Every field of a tree row or tag, in the order the tables store them.
QString describe(const KnowledgeNode &node)
{
    // The multi-argument arg fills the three texts in one pass, so a percent sign inside a name or
    // content is not taken as a further placeholder.
    return QStringLiteral("%1|%2|%3|%4|%5").arg(node.treeId).arg(node.parentId).arg(node.name, node.content, node.description);
}
QString describe(const KnowledgeTag &tag)
{
    return QStringLiteral("%1|%2|%3").arg(tag.treeId).arg(tag.tagId).arg(tag.tagName);
}
// A delivery whose request was dropped.
struct DroppedDelivery : DeliveryLog {
    bool isCancelled() const override { return true; }
};

// Draws through one method of the paper store by name (group type 3, single type 1).
BankResult<int> callPaperStore(const QString &method, DataDelivery &delivery)
{
    // Each name maps to one call with fixed arguments the template bank can answer: count 5, paper
    // id 1 or tag id 10, and type 3 for group draws or 1 for single ones.
    PaperStore papers = SqliteClass::getSqliteClass()->papers();
    if (method == QLatin1String("selectRandomGroups"))
        return papers.selectRandomGroups(QuestionTables::Main, 5, 3, delivery);
    if (method == QLatin1String("selectRandomGroups video"))
        return papers.selectRandomGroups(QuestionTables::Video, 5, 3, delivery);
    if (method == QLatin1String("selectRandomQuestions"))
        return papers.selectRandomQuestions(QuestionTables::Main, 5, 1, delivery);
    if (method == QLatin1String("selectRandomQuestions video"))
        return papers.selectRandomQuestions(QuestionTables::Video, 5, 1, delivery);
    if (method == QLatin1String("selectRandomChosen groups"))
        return papers.selectRandomChosen(5, 3, delivery);
    if (method == QLatin1String("selectRandomChosen questions"))
        return papers.selectRandomChosen(5, 1, delivery);
    if (method == QLatin1String("selectPaperQuestions predicted"))
        return papers.selectPaperQuestions(QuestionTables::Predicted, 1, 3, delivery);
    if (method == QLatin1String("selectPaperQuestions secret"))
        return papers.selectPaperQuestions(QuestionTables::Secret, 1, 1, delivery);
    if (method == QLatin1String("selectTagQuestions groups"))
        return papers.selectTagQuestions(10, 3, delivery);
    if (method == QLatin1String("selectTagQuestions questions"))
        return papers.selectTagQuestions(10, 1, delivery);
    // An unknown name becomes a failure naming it, so a misspelt data row fails instead of passing
    // on an empty draw.
    return BankResult<int>::failure(QStringLiteral("no such method: ") + method);
}

QList<int> sizes(const QList<Emission> &emissions)
{
    // The counts include the -1 markers that takeEmissions inserts.
    QList<int> s;
    for (const Emission &e : emissions)
        s << e.ids.size();
    return s;
}
} // namespace

// Each test function and data row runs on its own fresh copy of one template bank, with a few
// answered questions and a chosen chapter set by init.
class tst_DataPapers : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    SqliteClass *db = nullptr;

private slots:
    void initTestCase()
    {
        // The template is built once for the class; init then opens a copy per test function and
        // per data row, so one row's renames and updates never reach the next.
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
        db = SqliteClass::getSqliteClass();
    }

    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        // Answered questions are drawn unanswered all the same.
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userAnswer='B' where queId in (1, 2, 7)")));
        // Marks chapter 3 as chosen; groupRecordsCarryTheGroup relies on it, where every record
        // carries cateId 3.
        QVERIFY(exec(QStringLiteral("update tCate set choose='1' where cateId=3")));
    }

    void cleanupTestCase() { m_bank.close(); }

    void draws_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("id");    // count, or paper / tag id
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("emissionSizes"); // sorted where the order is random
        QTest::addColumn<int>("distinct");            // distinct questions over all emissions

        // Two emissions of sizes 0 and 3: the deleted group comes as an empty list while the other
        // brings its three questions.
        QTest::newRow("bank groups: all of them, deleted group empty") << "groups" << 5 << 3 << QList<int>{0, 3} << 3;
        QTest::newRow("bank groups: count limits") << "groups" << 1 << 3 << QList<int>{-1} << -1;
        // A count of 0 hands nothing over, not even an empty list, and the result is 0.
        QTest::newRow("bank groups: count 0") << "groups" << 0 << 3 << QList<int>{} << 0;
        QTest::newRow("bank groups: type without groups") << "groups" << 5 << 4 << QList<int>{} << 0;
        QTest::newRow("bank questions: one list each") << "questions" << 2 << 1 << QList<int>{1, 1} << 2;
        // Asking for 10 when the type has three single questions delivers those three, each in its
        // own list.
        QTest::newRow("bank questions: more than there are") << "questions" << 10 << 1 << QList<int>{1, 1, 1} << 3;
        QTest::newRow("video groups") << "vtgroups" << 5 << 3 << QList<int>{2} << 2;
        QTest::newRow("video questions") << "vtquestions" << 5 << 1 << QList<int>{1, 1, 1} << 3;
        QTest::newRow("chosen chapters, single type: no empty record") << "chosen" << 10 << 1 << QList<int>{1} << 1;
        QTest::newRow("chosen chapters, group type: one list") << "chosen" << 5 << 3 << QList<int>{3} << 3;
        // Type 7 has nothing in the chosen chapter, yet one empty list still comes, unlike the
        // bank draw of a type without groups, which hands over none.
        QTest::newRow("chosen chapters, nothing of the type") << "chosen" << 5 << 7 << QList<int>{0} << 0;
        QTest::newRow("predicted paper, single type: per group") << "paper" << 1 << 1 << QList<int>{1, 1} << 2;
        QTest::newRow("predicted paper, group type") << "paper" << 1 << 3 << QList<int>{2} << 2;
        QTest::newRow("circled paper") << "paper" << 2 << 1 << QList<int>{1} << 1;
        QTest::newRow("paper without the type") << "paper" << 1 << 6 << QList<int>{} << 0;
        QTest::newRow("secret paper") << "secret" << 1 << 1 << QList<int>{1} << 1;
        QTest::newRow("tag, single type: one list, deleted included") << "tag" << 10 << 1 << QList<int>{3} << 3;
        QTest::newRow("tag, group type: per group") << "tag" << 10 << 3 << QList<int>{3} << 3;
        QTest::newRow("tag without links: one empty list") << "tag" << 11 << 1 << QList<int>{0} << 0;
    }

    void draws()
    {
        QFETCH(QString, source);
        QFETCH(int, id);
        QFETCH(int, type);
        QFETCH(QList<int>, emissionSizes);
        QFETCH(int, distinct);
        DeliveryLog delivery;
        PaperStore papers = db->papers();
        BankResult<int> result = BankError{};
        if (source == QLatin1String("groups"))
            result = papers.selectRandomGroups(QuestionTables::Main, id, type, delivery);
        else if (source == QLatin1String("questions"))
            result = papers.selectRandomQuestions(QuestionTables::Main, id, type, delivery);
        else if (source == QLatin1String("vtgroups"))
            result = papers.selectRandomGroups(QuestionTables::Video, id, type, delivery);
        else if (source == QLatin1String("vtquestions"))
            result = papers.selectRandomQuestions(QuestionTables::Video, id, type, delivery);
        else if (source == QLatin1String("chosen"))
            result = papers.selectRandomChosen(id, type, delivery);
        else if (source == QLatin1String("paper"))
            result = papers.selectPaperQuestions(QuestionTables::Predicted, id, type, delivery);
        else if (source == QLatin1String("secret"))
            result = papers.selectPaperQuestions(QuestionTables::Secret, id, type, delivery);
        else
            result = papers.selectTagQuestions(id, type, delivery);
        QVERIFY2(result, qPrintable(result.error()));
        bool unanswered = true;
        const QList<Emission> emissions = takeEmissions(delivery, &unanswered);
        QList<int> s = sizes(emissions);
        // Sorted because the random draws hand their lists over in no fixed order; the rows give
        // the sizes sorted too.
        std::sort(s.begin(), s.end());
        QCOMPARE(*result, std::accumulate(s.begin(), s.end(), 0)); // the records delivered
        // With {-1}, one of two groups is drawn at random, so only the number of emissions is
        // checked.
        if (emissionSizes == QList<int>{-1}) {
            QCOMPARE(s.size(), 1); // one group of the two
            return;
        }
        QCOMPARE(s, emissionSizes);
        QSet<int> all;
        for (const Emission &e : emissions) {
            // Every emission, an empty one too, is tagged with the requested type.
            QCOMPARE(e.type, type);
            for (int q : e.ids) {
                // Rejects the -1 markers: in these rows each record must hold exactly one
                // question.
                QVERIFY(q > 0);
                all.insert(q);
            }
        }
        QCOMPARE(all.size(), distinct);
        // Fails if a drawn question carried a status, an answer or no options, as takeEmissions
        // checks.
        QVERIFY(unanswered);
    }

    // The chosen-chapter draw of group type 3 returns 3 and hands over one paper of three records,
    // one per question of the group. Each record repeats the group's chapter, group id, shared
    // case text and type info.
    void groupRecordsCarryTheGroup()
    {
        DeliveryLog delivery;
        QCOMPARE(db->papers().selectRandomChosen(5, 3, delivery).valueOr(-1), 3);
        QCOMPARE(delivery.papers.size(), 1);
        const auto records = delivery.papers.at(0).questions;
        QCOMPARE(records.size(), 3);
        QList<int> ids;
        for (const MainQuestion &r : records) {
            QCOMPARE(r.cateId, 3);
            QCOMPARE(r.cateListId, 2);
            QCOMPARE(r.publicQueText, QStringLiteral("病例一"));
            QVERIFY(r.typeInfo);
            ids << r.questions.first().queId;
        }
        QCOMPARE(ids, QList<int>({2, 3, 4})); // a group's questions consecutive, in ord order
    }

    // Unlike the random draws, drawing predicted paper 1 twice yields the same ids in the same
    // lists and order; takeEmissions clears the delivery between the two.
    void papersAreStable()
    {
        DeliveryLog delivery;
        QCOMPARE(db->papers().selectPaperQuestions(QuestionTables::Predicted, 1, 1, delivery).valueOr(-1), 2);
        const QList<Emission> first = takeEmissions(delivery);
        QCOMPARE(db->papers().selectPaperQuestions(QuestionTables::Predicted, 1, 1, delivery).valueOr(-1), 2);
        const QList<Emission> second = takeEmissions(delivery);
        QCOMPARE(first.size(), second.size());
        for (int i = 0; i < first.size(); ++i)
            QCOMPARE(first.at(i).ids, second.at(i).ids);
    }

    // Tag 10 delivers its three questions in the order 1, 7, 5, and question 5 comes with isDel
    // set rather than being left out.
    void tagKeepsDeletedQuestion()
    {
        DeliveryLog delivery;
        QCOMPARE(db->papers().selectTagQuestions(10, 1, delivery).valueOr(-1), 3);
        QList<bool> deleted;
        const QList<Emission> emissions = takeEmissions(delivery, nullptr, &deleted);
        QCOMPARE(emissions.first().ids, QList<int>({1, 7, 5}));
        QCOMPARE(deleted, QList<bool>({false, false, true}));
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("random groups") << "groups";
        QTest::newRow("random questions") << "questions";
        QTest::newRow("chosen groups") << "chosen";
        QTest::newRow("tag") << "tag";
    }

    // With tQueOpt, the options table, renamed away, each of these draws fails and its error text
    // names the missing table. init gives the next row a fresh copy.
    void failuresAreReported()
    {
        QFETCH(QString, source);
        QVERIFY(exec(QStringLiteral("alter table tQueOpt rename to gone")));
        DeliveryLog delivery;
        PaperStore papers = db->papers();
        BankResult<int> result(0);
        if (source == QLatin1String("groups"))
            result = papers.selectRandomGroups(QuestionTables::Main, 5, 3, delivery);
        else if (source == QLatin1String("questions"))
            result = papers.selectRandomQuestions(QuestionTables::Main, 5, 1, delivery);
        else if (source == QLatin1String("chosen"))
            result = papers.selectRandomChosen(5, 3, delivery);
        else
            result = papers.selectTagQuestions(10, 1, delivery);
        QVERIFY(!result);
        QVERIFY2(result.error().contains(QStringLiteral("tQueOpt")), qPrintable(result.error()));
        // Discards whatever was handed over before the failure.
        takeEmissions(delivery);
    }

    // Each draw hands a failure on as its result, naming the statement that failed: on a
    // closed bank and on a bank whose table is gone. The next draw that succeeds carries no
    // trace of it.
    void failuresAreResults_data()
    {
        // Each pair gives a method and a table it reads; the helper turns them into the rows with
        // method, table and closed that failuresAreResults fetches.
        DataFixture::addGoneAndClosedRows({
            {"selectRandomGroups", "tCateList"},
            {"selectRandomGroups video", "vtCateList"},
            {"selectRandomQuestions", "tCateList"},
            {"selectRandomQuestions video", "vtCateList"},
            {"selectRandomChosen groups", "tCateList"},
            {"selectRandomChosen questions", "tCateList"},
            {"selectPaperQuestions predicted", "ytCateList"},
            {"selectPaperQuestions secret", "mjCateList"},
            {"selectTagQuestions groups", "kTagsQue"},
            {"selectTagQuestions questions", "kTagsQue"},
        });
    }

    void failuresAreResults()
    {
        QFETCH(QString, method);
        QFETCH(QString, table);
        QFETCH(bool, closed);
        int drawn = 0; // ids handed over by the last draw
        int value = 0; // what the last draw came to
        DataFixture::FailureCase c;
        // Each call starts a fresh delivery and recounts drawn, so a failure is judged only by
        // what that call handed over.
        c.call = [&] {
            DeliveryLog delivery;
            const BankResult<int> result = callPaperStore(method, delivery);
            drawn = 0;
            for (const Emission &e : takeEmissions(delivery))
                drawn += e.ids.size();
            // A failure leaves value at 0, which onSuccess would reject.
            value = result ? *result : 0;
            return DataFixture::cameOf(result);
        };
        // The bank is broken either by closing the connection or by renaming the row's table to
        // gone.
        c.breakBank = DataFixture::bankStep(closed ? QStringLiteral("close") : QStringLiteral("alter table %1 rename to gone").arg(table));
        // A closed bank is mended by init, which opens a new copy and reapplies the answered and
        // chosen marks; a renamed table is simply renamed back.
        c.mendBank = [&] {
            if (closed)
                init();
            else
                DataFixture::bankStep(QStringLiteral("alter table gone rename to %1").arg(table))();
        };
        c.holds << table;
        // Nothing drawn (the chosen chapters' one list for the type comes, empty).
        c.onFailure = [&](const DataFixture::Came &) { QCOMPARE(drawn, 0); };
        // The mended bank must draw at least one question, so the success is a real draw and not
        // an empty one.
        c.onSuccess = [&](const DataFixture::Came &) { QVERIFY(value > 0); };
        DataFixture::failsThenSucceeds(c);
    }

    // A draw of groups whose request was dropped ends with the cancelled failure and hands
    // nothing over.
    void droppedDrawsEndCancelled_data()
    {
        QTest::addColumn<QString>("method");
        for (const char *method : {"selectRandomGroups", "selectRandomChosen groups", "selectPaperQuestions predicted",
                                   "selectTagQuestions groups"})
            QTest::newRow(method) << QString::fromLatin1(method);
    }

    // The error must equal the cancelled text exactly, with no statement in front, and the
    // delivery must hold no paper.
    void droppedDrawsEndCancelled()
    {
        QFETCH(QString, method);
        DroppedDelivery delivery;
        const BankResult<int> result = callPaperStore(method, delivery);
        QVERIFY(!result);
        QCOMPARE(result.error(), SqliteClass::cancelledError().text);
        QVERIFY(takeEmissions(delivery).isEmpty());
    }

    // Each set of tables is read from its own tables only: with one set's options table gone,
    // the draws from that set fail and the draws from the others do not.
    void eachTableSetReadsItsOwnTables_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QList<int>>("results"); // bank groups, video groups, predicted paper, secret paper
        QTest::newRow("bank's tables") << "tQueOpt" << QList<int>{-1, 0, 0, 0};
        QTest::newRow("video lessons' tables") << "vtQueOpt" << QList<int>{0, -1, 0, 0};
        QTest::newRow("predicted papers' tables") << "ytQueOpt" << QList<int>{0, 0, -1, 0};
        QTest::newRow("secret papers' tables") << "mjQueOpt" << QList<int>{0, 0, 0, -1};
    }

    // The four draws read the table sets t, vt, yt and mj in that order. status turns each result
    // into 0 or -1, so each row lists which set failed.
    void eachTableSetReadsItsOwnTables()
    {
        QFETCH(QString, gone);
        QFETCH(QList<int>, results);
        QVERIFY(exec(QStringLiteral("alter table %1 rename to gone").arg(gone)));
        DeliveryLog delivery;
        PaperStore papers = db->papers();
        const auto status = [](const BankResult<int> &r) { return r ? 0 : -1; };
        const QList<int> got{status(papers.selectRandomGroups(QuestionTables::Main, 5, 3, delivery)),
                             status(papers.selectRandomGroups(QuestionTables::Video, 5, 3, delivery)),
                             status(papers.selectPaperQuestions(QuestionTables::Predicted, 1, 3, delivery)),
                             status(papers.selectPaperQuestions(QuestionTables::Secret, 1, 1, delivery))};
        // Clears what the draws that succeeded handed over.
        takeEmissions(delivery);
        QCOMPARE(got, results);
    }

    // Each paper bank lists the papers of its own table and, under a title category, of its own
    // kind (proType 4 predicted, 9 circled).
    void paperCatalogue_data()
    {
        QTest::addColumn<PaperBank>("bank");
        QTest::addColumn<int>("hType");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain list, predicted") << PaperBank::Predicted << 0 << "ytCate" << QStringList{"预测一", "圈题一"};
        QTest::newRow("plain list, circled") << PaperBank::Circled << 0 << "ytCate" << QStringList{"预测一", "圈题一"};
        QTest::newRow("title choice 1, predicted") << PaperBank::Predicted << 1 << "ytCate" << QStringList{"预测一"};
        QTest::newRow("title choice 1, circled") << PaperBank::Circled << 1 << "ytCate" << QStringList{"圈题一"};
        QTest::newRow("title choice 2, predicted") << PaperBank::Predicted << 2 << "ytCate" << QStringList{};
        QTest::newRow("title choice 2, circled") << PaperBank::Circled << 2 << "ytCate" << QStringList{};
        QTest::newRow("secret papers") << PaperBank::Secret << 0 << "mjCate" << QStringList{"密卷一"};
    }

    void paperCatalogue()
    {
        QFETCH(PaperBank, bank);
        QFETCH(int, hType);
        QFETCH(QString, table);
        QFETCH(QStringList, names);
        // The bank's papers are in the tables its papers are drawn from.
        QCOMPARE(PaperStore::tablePrefix(questionTablesOf(bank)) + QStringLiteral("Cate"), table);
        // Both yt papers under title category 1: proType alone tells them apart.
        QVERIFY(exec(QStringLiteral("update ytCate set H_type = 1 where cateName = '圈题一'")));
        // faId 0 lists the top papers. hType 0 lists both yt papers for either bank, hType 1
        // splits them by proType, and hType 2 finds none.
        const BankResult<QVector<PaperEntry>> list = db->catalogue().papers(0, hType, bank);
        QVERIFY2(list, qPrintable(list.error()));
        QStringList got;
        for (const PaperEntry &paper : *list) {
            got << paper.name;
            // Each entry's id must look up its own name in the table, so ids and names are not
            // paired across rows.
            QCOMPARE(scalar(QStringLiteral("select cateName from %1 where cateId = ?").arg(table), {paper.paperId}).toString(),
                     paper.name);
        }
        QCOMPARE(got, names);
    }

    // The whole tree and its tags carry each stored field in its own place: a swapped column
    // (a point's id read as its parent's, a tag's id as its point's) would hang the tags or the
    // points under the wrong rows of the test-site page.
    void knowledgeTree()
    {
        // Adds a node with empty content and description, and a tag on it. The expected lists show
        // empty fields kept empty and the new rows coming last in rowid order.
        QVERIFY(exec(QStringLiteral("insert into kTree (treeId, faId, name, con, descript) values (30, 2, '胃', '', '')")));
        QVERIFY(exec(QStringLiteral("insert into kTags (tId, treeId, tagName) values (12, 30, '胃主受纳')")));
        CatalogueStore catalogue = db->catalogue();
        const BankResult<QVector<KnowledgeNode>> nodes = catalogue.knowledgeTree();
        QVERIFY2(nodes, qPrintable(nodes.error()));
        QStringList got;
        for (const KnowledgeNode &node : *nodes)
            got << describe(node);
        QCOMPARE(got, (QStringList{"1|0|脏腑|内容|说明", "2|1|脾|内容二|说明二", "30|2|胃||"}));
        BankResult<QVector<KnowledgeTag>> tags = catalogue.allKnowledgeTags();
        QVERIFY2(tags, qPrintable(tags.error()));
        got.clear();
        for (const KnowledgeTag &tag : *tags)
            got << describe(tag);
        QCOMPARE(got, (QStringList{"1|10|脾主运化", "2|11|空标签", "30|12|胃主受纳"}));

        // Without kTags the read fails, and its text starts with the statement followed by a
        // colon.
        QVERIFY(exec(QStringLiteral("drop table kTags")));
        tags = catalogue.allKnowledgeTags();
        QVERIFY(!tags);
        QVERIFY2(tags.error().startsWith(QStringLiteral("select treeId,tId,tagName from kTags order by rowid:")), qPrintable(tags.error()));
    }

    void catalogues()
    {
        CatalogueStore catalogue = db->catalogue();
        // papers fails with only the method name and the number, with no statement text.
        const BankResult<QVector<PaperEntry>> papers = catalogue.papers(0, 0, PaperBank(7)); // no bank of the program's
        QVERIFY(!papers);
        QCOMPARE(papers.error(), QStringLiteral("getPaperCategories:7"));
        // Node 1 has one child, node 2, whose fields describe spells out in table order.
        const BankResult<QVector<KnowledgeNode>> nodes = catalogue.knowledgeNodes(1);
        QVERIFY2(nodes, qPrintable(nodes.error()));
        QCOMPARE(nodes->size(), 1);
        QCOMPARE(describe(nodes->first()), QStringLiteral("2|1|脾|内容二|说明二"));

        // A section for type 99, which has no question type row, still comes, with empty caption
        // and description. It comes last because the sections are ordered by queTypeId.
        QVERIFY(exec(QStringLiteral("insert into ytCateList (cateListId, cateId, queTypeId, publicQueText, ord) values (90, 1, 99, '', 9)")));
        BankResult<QVector<ExamSectionData>> sections = catalogue.paperQuestionTypes(1);
        QVERIFY2(sections, qPrintable(sections.error()));
        QCOMPARE(sections->size(), 3);
        QCOMPARE(sections->at(0).queTypeId, 1);
        QCOMPARE(sections->at(0).caption, QStringLiteral("A1型题"));
        QCOMPARE(sections->at(0).description, QStringLiteral("单选说明"));
        QCOMPARE(sections->at(0).count, 0);
        QCOMPARE(sections->at(2).queTypeId, 99);
        QVERIFY(sections->at(2).caption.isEmpty() && sections->at(2).description.isEmpty());
        sections = catalogue.tagQuestionTypes(10);
        QVERIFY2(sections, qPrintable(sections.error()));
        QCOMPARE(sections->size(), 2);
        QCOMPARE(sections->at(1).queTypeId, 3);
        sections = catalogue.secretPaperQuestionTypes(1);
        QVERIFY2(sections, qPrintable(sections.error()));
        QCOMPARE(sections->size(), 1);
        QCOMPARE(sections->at(0).queTypeId, 1);

        // Top-level lesson categories are read from vCate where faid is '0', in ord order.
        const BankResult<QVector<LessonCategory>> categories = catalogue.lessonCategories();
        QVERIFY2(categories, qPrintable(categories.error()));
        QCOMPARE(categories->size(), 2);
        QCOMPARE(categories->at(0).cateId, 1);
        QCOMPARE(categories->at(0).name, QStringLiteral("基础课"));
        // valueOr({}) turns a failure into an empty list, which the size check then catches.
        QVector<LessonEntry> lessons = catalogue.lessons(1).valueOr({});
        QCOMPARE(lessons.size(), 2);
        QCOMPARE(lessons.at(0).lessonId, 1);
        QCOMPARE(lessons.at(0).title, QStringLiteral("第一讲"));
        QCOMPARE(lessons.at(0).url, QStringLiteral("http://lessons.invalid/1.mp4"));
        QCOMPARE(lessons.at(0).state, LessonState::NotDownloaded);
        QCOMPARE(lessons.at(1).lessonId, 2);
        QCOMPARE(lessons.at(1).title, QStringLiteral("第二讲"));
        QCOMPARE(lessons.at(1).url, QStringLiteral("http://lessons.invalid/2.mp4"));

        // A path with both quote kinds, and a progress value with a quote, check that these values
        // are stored and read back as given.
        const QString path = QStringLiteral("/视频/it's \"课\".mp4");
        QVERIFY(catalogue.saveVideoProgress(2, QStringLiteral("1024"), QStringLiteral("0.5'"), path).ok());
        QVERIFY(catalogue.setVideoChosen(2, LessonState::Partial).ok());
        // EndTime is written straight to the table to check that lessons parses it into a
        // QDateTime.
        QVERIFY(exec(QStringLiteral("update vCateList set EndTime = '2024-05-06 07:08:09' where cateListId = 2")));
        lessons = catalogue.lessons(1).valueOr({});
        QCOMPARE(lessons.size(), 2);
        QCOMPARE(lessons.at(1).state, LessonState::Partial);
        QCOMPARE(lessons.at(1).videoSize, QStringLiteral("1024"));
        QCOMPARE(lessons.at(1).playbackProgress, QStringLiteral("0.5'"));
        QCOMPARE(lessons.at(1).localVideoPath, path);
        QCOMPARE(lessons.at(1).endTime, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        // Lesson 1 stays as it was: the writes reach only the row with cateListId 2.
        QCOMPARE(lessons.at(0).state, LessonState::NotDownloaded);
        QVERIFY(lessons.at(0).localVideoPath.isEmpty());
        // Writes to a lesson that does not exist still succeed: an update matching no row is not a
        // failure.
        QVERIFY(catalogue.saveVideoProgress(999, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("x")).ok());
        QVERIFY(catalogue.setVideoChosen(999, LessonState::Partial).ok());
    }

    // A lesson's state as vCateList.choose stores it: read as its state and stored back as the
    // same code; a code of no state (a bank written by something else) comes back unchanged.
    void lessonStateCodes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<LessonState>("state");
        QTest::newRow("0 not downloaded") << "0" << LessonState::NotDownloaded;
        QTest::newRow("1 partly downloaded") << "1" << LessonState::Partial;
        QTest::newRow("2 downloaded") << "2" << LessonState::Downloaded;
        QTest::newRow("3 played") << "3" << LessonState::Played;
        QTest::newRow("7 written elsewhere") << "7" << LessonState(7);
        QTest::newRow("-1 written elsewhere") << "-1" << LessonState(-1);
    }
    void lessonStateCodes()
    {
        QFETCH(QString, stored);
        QFETCH(LessonState, state);
        QVERIFY(exec(QStringLiteral("update vCateList set choose = ? where cateListId = 2"), {stored}));
        const BankResult<QVector<LessonEntry>> lessons = db->catalogue().lessons(1);
        QVERIFY2(lessons, qPrintable(lessons.error()));
        QCOMPARE(lessons->at(1).state, state);
        // Overwriting with 5 first makes the final compare prove that setVideoChosen wrote the
        // code back, rather than the row keeping its old value.
        QVERIFY(exec(QStringLiteral("update vCateList set choose = '5' where cateListId = 2")));
        QVERIFY(db->catalogue().setVideoChosen(2, lessons->at(1).state).ok());
        // The stored text must come back exactly as written, for the unknown codes 7 and -1 too.
        QCOMPARE(scalar(QStringLiteral("select choose from vCateList where cateListId = 2")).toString(), stored);
    }

    // Each catalogue read and lesson write hands a failed statement on as its result: not ok,
    // the statement first in its text, on a closed bank and on a bank whose tables are gone;
    // the same call on a sound bank afterwards is a plain success.
    void catalogueFailuresAreResults_data()
    {
        // Each statement is the text a failure must begin with, spaces included, exactly as the
        // store writes it. The helper adds a closed and a dropped row for each call.
        DataFixture::addClosedAndDroppedRows({
            {"papers", "select cateId,cateName  from ytCate where faId = ? order by ord :"},
            {"knowledgeNodes", "select treeId,faId,name,con,descript from kTree where faId = ? :"},
            {"knowledgeTree", "select treeId,faId,name,con,descript from kTree order by rowid:"},
            {"allKnowledgeTags", "select treeId,tId,tagName from kTags order by rowid:"},
            {"paperQuestionTypes", "select DISTINCT (queTypeId) from ytCateList where cateId =? ORDER BY queTypeId:"},
            {"tagQuestionTypes", "select DISTINCT (queTypeId) from kTagsQue where tId =? ORDER BY queTypeId:"},
            {"secretPaperQuestionTypes", "select DISTINCT (queTypeId) from mjCateList where cateId =? ORDER BY queTypeId:"},
            {"countQuestionsPerTypeOfChapters", "select b.queTypeId, count(a.queId) from tQue a, tCateList b where a.cateListId = "
                                                "b.cateListId and a.IsDel != '1' and b.cateId in (?,?) group by b.queTypeId:"},
            {"lessonCategories", "select * from vCate where faid = '0' order by ord :"},
            {"lessons", "select * from vCateList where cateId = ? order by ord :"},
            {"setVideoChosen", "update vCateList set choose = ? where cateListId = ?:"},
            {"saveVideoProgress", "update vCateList set VideoSize = ? ,PlaybackProgress = ?,LocalVideoPath = ?  where cateListId = ?:"},
        });
    }

    void catalogueFailuresAreResults()
    {
        QFETCH(QString, call);
        QFETCH(QString, statement);
        QFETCH(bool, closed);
        const auto outcome = [](const auto &result) { return DataFixture::cameOf(result); };
        // Each call uses ids the template bank holds: paper 1, tag 10, node 1, chapters 3 and 4,
        // lesson category 1 and lesson 2.
        const QHash<QString, std::function<DataFixture::Came(CatalogueStore)>> calls{
            {"papers", [&](CatalogueStore s) { return outcome(s.papers(0, 0, PaperBank::Predicted)); }},
            {"knowledgeNodes", [&](CatalogueStore s) { return outcome(s.knowledgeNodes(1)); }},
            {"knowledgeTree", [&](CatalogueStore s) { return outcome(s.knowledgeTree()); }},
            {"allKnowledgeTags", [&](CatalogueStore s) { return outcome(s.allKnowledgeTags()); }},
            {"paperQuestionTypes", [&](CatalogueStore s) { return outcome(s.paperQuestionTypes(1)); }},
            {"tagQuestionTypes", [&](CatalogueStore s) { return outcome(s.tagQuestionTypes(10)); }},
            {"secretPaperQuestionTypes", [&](CatalogueStore s) { return outcome(s.secretPaperQuestionTypes(1)); }},
            {"countQuestionsPerTypeOfChapters", [&](CatalogueStore s) { return outcome(s.countQuestionsPerTypeOfChapters({3, 4})); }},
            {"lessonCategories", [&](CatalogueStore s) { return outcome(s.lessonCategories()); }},
            {"lessons", [&](CatalogueStore s) { return outcome(s.lessons(1)); }},
            {"setVideoChosen", [&](CatalogueStore s) { return outcome(s.setVideoChosen(2, LessonState::Partial)); }},
            {"saveVideoProgress", [&](CatalogueStore s) {
                 return outcome(s.saveVideoProgress(2, QStringLiteral("1"), QStringLiteral("0.5"), QStringLiteral("/v.mp4")));
             }},
        };
        // Stops a data row that names a call missing from the table above.
        QVERIFY(calls.contains(call));
        // The tables a dropped row may remove, covering every table these statements read or
        // write.
        const QStringList tables{"ytCate", "ytCateList", "mjCateList", "kTree", "kTags", "kTagsQue", "tQue",
                                 "tCateList", "vCate", "vCateList"};
        DataFixture::FailureCase c = DataFixture::closedOrDropped(closed, tables, statement, m_bank);
        // db->catalogue() is fetched at each call, so after a mend the call uses the bank as it
        // then is.
        c.call = [&] { return calls.value(call)(db->catalogue()); };
        DataFixture::failsThenSucceeds(c);
    }
};

QTEST_MAIN(tst_DataPapers)
#include "tst_data_papers.moc"

// The favourites, wrong-answer and notes pages: which questions each lists, their "n. " numbers
// in answer-time order, the empty messages, the first question shown in the viewer, letter
// keys answering it, and loads abandoned by page switches (nothing of them reaches the new
// list).

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <memory>

#include "EventWait.h"
#include "cells/RecordList.h"
#include "ListsFixture.h"
#include "bankhome/CollectionWidget.h"
#include "bankhome/ErrorQuestionWidget.h"
#include "bankhome/RecordListPage.h"
#include "bankhome/UserTextWidget.h"
#include "cells/QuestionCellForm.h"
#include "cells/ScrollAreaCellForm.h"
#include "core/BankReader.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "widgets/Theme.h"

using namespace CellFixture;

namespace {
const QString kColour = QStringLiteral("95,182,2,255");

enum Page { Favourites, Wrong, Notes };

RecordListPage *makePage(int page)
{
    switch (page) {
    case Favourites:
        return new CollectionWidget;
    case Wrong:
        return new ErrorQuestionWidget;
    default:
        return new UserTextWidget;
    }
}

// Paints as the list's own delegate does and keeps the text each row painted.
class PaintedText : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    mutable QMap<int, QString> texts;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shown = option;
        initStyleOption(&shown, index);
        texts[index.row()] = shown.text;
        QStyledItemDelegate::paint(painter, option, index);
    }
};

QStringList labels(const QTableView *table)
{
    QStringList texts;
    const QAbstractItemModel *model = table->model();
    for (int i = 0; i < model->rowCount(); ++i)
        texts << model->index(i, 0).data().toString();
    return texts;
}
} // namespace

class tst_RecordLists : public QObject
{
    Q_OBJECT

    ListsFixture::Banks m_banks;
    std::unique_ptr<RecordListPage> m_page;

    RecordListPage *openPage(int page)
    {
        m_page.reset(makePage(page));
        Theme::current().useColor(kColour);
        m_page->resize(900, 600);
        m_page->show();
        return m_page.get();
    }
    bool load(RecordListPage *page)
    {
        page->initData();
        const bool done = TestSupport::waitUntil([page] { return !page->isLoading(); });
        QCoreApplication::processEvents(); // the viewer shows the new cell
        return done;
    }

private slots:
    void initTestCase() { QVERIFY2(m_banks.build(), qPrintable(m_banks.error())); }

    void init()
    {
        QVERIFY2(m_banks.openCopy(), qPrintable(m_banks.error()));
        QVERIFY(exec(QStringLiteral("update tQue set userFav='0', userStatus='0', userNote='', userAnswer='', userTime=''")));
    }

    void cleanup()
    {
        m_page.reset();
        Practice2Fixture::runDeferredDeletes();
    }

    void rows_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("marks"); // statements run before the load
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("message"); // shown instead of the list when not empty

        const QString t1 = QStringLiteral("2026-03-01 08:00:00:100");
        const QString t2 = QStringLiteral("2026-03-01 08:00:00:200");
        const QString t3 = QStringLiteral("2026-03-02 07:00:00:000");
        QTest::newRow("favourites in answer-time order")
            << int(Favourites)
            << QStringList{QStringLiteral("update tQue set userFav='1', userTime='%1' where queId=3").arg(t3),
                           QStringLiteral("update tQue set userFav='1', userTime='%1' where queId=1").arg(t2),
                           QStringLiteral("update tQue set userFav='1', userTime='%1' where queId=10").arg(t1)}
            << QStringList{"1. 心开窍于舌", "2. 脾的生理功能是", "3. 肾的功能"} << QString();
        QTest::newRow("favourite: the question of a shared stem lists its own text")
            << int(Favourites) << QStringList{QStringLiteral("update tQue set userFav='1' where queId=5")}
            << QStringList{"1. 其证候是"} << QString();
        QTest::newRow("favourite deleted")
            << int(Favourites) << QStringList{QStringLiteral("update tQue set userFav='1', IsDel='1' where queId=1")}
            << QStringList{} << QStringLiteral("您还没收藏，无收藏记录！");
        QTest::newRow("no favourite") << int(Favourites) << QStringList{} << QStringList{}
                                      << QStringLiteral("您还没收藏，无收藏记录！");
        QTest::newRow("wrong answers only, in time order")
            << int(Wrong)
            << QStringList{QStringLiteral("update tQue set userStatus='2', userTime='%1' where queId=3").arg(t1),
                           QStringLiteral("update tQue set userStatus='2', userTime='%1' where queId=1").arg(t3),
                           QStringLiteral("update tQue set userStatus='3', userTime='%1' where queId=4").arg(t2),
                           QStringLiteral("update tQue set userStatus='1', userTime='%1' where queId=14").arg(t2)}
            << QStringList{"1. 肾的功能", "2. 脾的生理功能是"} << QString();
        QTest::newRow("wrong deleted")
            << int(Wrong) << QStringList{QStringLiteral("update tQue set userStatus='2', IsDel='1' where queId=3")}
            << QStringList{} << QStringLiteral("您还没做题目，无做题记录！");
        QTest::newRow("wrong: nothing answered") << int(Wrong) << QStringList{} << QStringList{}
                                                 << QStringLiteral("您还没做题目，无做题记录！");
        QTest::newRow("wrong: answered, all right")
            << int(Wrong)
            << QStringList{QStringLiteral("update tQue set userStatus='3', userTime='%1' where queId in (1, 3)").arg(t1)}
            << QStringList{} << QStringLiteral("您做过的题目没有答错的，没有需要重做的错题。");
        QTest::newRow("wrong: answered, typed answer only")
            << int(Wrong) << QStringList{QStringLiteral("update tQue set userStatus='1', userTime='%1' where queId=14").arg(t2)}
            << QStringList{} << QStringLiteral("您做过的题目没有答错的，没有需要重做的错题。");
        QTest::newRow("notes: empty and NULL notes are none")
            << int(Notes)
            << QStringList{QStringLiteral("update tQue set userNote='记住' where queId=2"),
                           QStringLiteral("update tQue set userNote=NULL where queId=3"),
                           QStringLiteral("update tQue set userNote='' where queId=4")}
            << QStringList{"1. 属于阳的有"} << QString();
        QTest::newRow("note of a deleted question")
            << int(Notes) << QStringList{QStringLiteral("update tQue set userNote='x', IsDel='1' where queId=2")}
            << QStringList{} << QStringLiteral("您还没添加学习笔记，无记录！");
        QTest::newRow("note with line breaks, picture and angle brackets: one plain line")
            << int(Notes)
            << QStringList{QStringLiteral("update tQue set userNote='n', queText='甲<乙>\\n丙[p.png]\n丁' where queId=1")}
            << QStringList{"1. 甲＜乙＞丙丁"} << QString();
    }

    void rows()
    {
        QFETCH(int, page);
        QFETCH(QStringList, marks);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        for (const QString &statement : marks)
            QVERIFY(exec(statement));

        RecordListPage *p = openPage(page);
        QVERIFY(load(p));
        QCOMPARE(labels(p->table()), rows);
        QCOMPARE(p->recordCount(), rows.size());
        if (rows.isEmpty()) {
            QVERIFY(p->messageLabel()->isVisible());
            QCOMPARE(p->messageLabel()->text(), message);
            QVERIFY(!p->listPane()->isVisible());
            QVERIFY(!p->viewer()->isVisible());
            return;
        }
        QVERIFY(!p->messageLabel()->isVisible());
        QVERIFY(p->listPane()->isVisible());
        QVERIFY(p->viewer()->isVisible());
        // The first question is shown, numbered 1, selected in the list.
        QCOMPARE(p->viewer()->currentIndex(), 0);
        QVERIFY(p->viewer()->cell());
        QCOMPARE(p->table()->currentIndex().row(), 0);
    }

    // The rows are numbered as the program's other numbered rows are ("1. "), never in raw
    // square brackets: read from what the rows paint.
    void paintedRowNumbers_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QStringList>("painted");
        const QString twoMarked = QStringLiteral("update tQue set %1, userTime='2026-03-01 08:00:00:00'||queId where queId in (1, 3)");
        QTest::newRow("favourites") << int(Favourites) << twoMarked.arg(QStringLiteral("userFav='1'"))
                                    << QStringList{"1. 脾的生理功能是", "2. 肾的功能"};
        QTest::newRow("wrong answers") << int(Wrong) << twoMarked.arg(QStringLiteral("userStatus='2'"))
                                       << QStringList{"1. 脾的生理功能是", "2. 肾的功能"};
        QTest::newRow("notes") << int(Notes) << twoMarked.arg(QStringLiteral("userNote='记'"))
                               << QStringList{"1. 脾的生理功能是", "2. 肾的功能"};
    }
    void paintedRowNumbers()
    {
        QFETCH(int, page);
        QFETCH(QString, mark);
        QFETCH(QStringList, painted);
        QVERIFY(exec(mark));
        RecordListPage *p = openPage(page);
        QTableView *table = p->table();
        QCOMPARE(QByteArray(table->itemDelegate()->metaObject()->className()), QByteArray("QStyledItemDelegate"));
        auto *delegate = new PaintedText(table);
        table->setItemDelegate(delegate);
        QVERIFY(load(p));
        QVERIFY(TestSupport::waitUntil([table, &painted] {
            table->viewport()->grab();
            return table->model()->rowCount() == painted.size();
        }));
        table->viewport()->grab();
        QStringList texts = delegate->texts.values();
        QCOMPARE(texts, painted);
        for (const QString &text : qAsConst(texts))
            QVERIFY2(!text.contains(QLatin1Char('[')), qPrintable(text));
    }

    // A list that cannot be read says so in place of the list (not that there are no records);
    // the next load that reads says what it finds again.
    void loadFailureTold_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("empty");
        QTest::newRow("favourites") << int(Favourites) << QStringLiteral("您还没收藏，无收藏记录！");
        QTest::newRow("wrong answers") << int(Wrong) << QStringLiteral("您还没做题目，无做题记录！");
        QTest::newRow("notes") << int(Notes) << QStringLiteral("您还没添加学习笔记，无记录！");
    }
    void loadFailureTold()
    {
        QFETCH(int, page);
        QFETCH(QString, empty);
        RecordListPage *p = openPage(page);
        QVERIFY(exec(QStringLiteral("alter table tQue rename to tQueGone")));
        QVERIFY(load(p));
        QCOMPARE(p->recordCount(), 0);
        QVERIFY(p->messageLabel()->isVisible());
        QCOMPARE(p->messageLabel()->text(), QStringLiteral("记录未能读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。"));
        QVERIFY(!p->listPane()->isVisible());
        QVERIFY(exec(QStringLiteral("alter table tQueGone rename to tQue")));
        QVERIFY(load(p));
        QVERIFY(p->messageLabel()->isVisible());
        QCOMPARE(p->messageLabel()->text(), empty);
    }

    // A load that finds nothing after one that found rows shows the message alone; the list
    // changes only at the next load.
    void reloadFollowsTheBank()
    {
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userTime='2026-03-01 08:00:00:000' where queId in (1, 3)")));
        RecordListPage *p = openPage(Wrong);
        QVERIFY(load(p));
        QCOMPARE(p->recordCount(), 2);
        // Answer question 1 right in the viewer: the list stays until the next load.
        auto *cell = qobject_cast<QuestionCellForm *>(p->viewer()->cell());
        QVERIFY(cell);
        QCOMPARE(cell->questionId(), 1);
        QVERIFY(cell->pressLetter(Qt::Key_B));
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(userStatus(1), QStringLiteral("3"));
        QCOMPARE(p->recordCount(), 2);
        QVERIFY(load(p));
        QCOMPARE(labels(p->table()), QStringList{"1. 肾的功能"});
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3' where queId=3")));
        QVERIFY(load(p));
        QVERIFY(p->messageLabel()->isVisible());
        QVERIFY(!p->listPane()->isVisible());
    }

    // A click on another row shows that question; its options are read afresh.
    void clickShowsRow()
    {
        QVERIFY(exec(QStringLiteral("update tQue set userFav='1', userTime='2026-03-01 08:00:00:00'||queId where queId in (1, 10)")));
        RecordListPage *p = openPage(Favourites);
        QVERIFY(load(p));
        QCOMPARE(p->recordCount(), 2);
        QTableView *t = p->table();
        // The row is shown once its options are read.
        QSignalSpy shown(qobject_cast<RecordList *>(t->model()), &RecordList::rowShown);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualRect(t->model()->index(1, 0)).center());
        QVERIFY(shown.wait(10000));
        QCOMPARE(shown.last().at(0).toInt(), 1);
        QCOMPARE(p->viewer()->currentIndex(), 1);
        QCOMPARE(p->viewer()->currentType(), 11);
        // A row beyond the list (the rows of a cleared list) is ignored.
        p->clearData();
        emit t->clicked(t->model()->index(1, 0));
        QCOMPARE(p->viewer()->currentIndex(), 1);
        QVERIFY(p->viewer()->cell()); // the viewer keeps its own copy of the question
    }

    // A row clicked while the list still streams in is shown once its options are read, as the
    // question of that row: the rows keep positions, never places in the growing records.
    void rowClickedWhileStreaming()
    {
        const int group = scalar(QStringLiteral("select cateListId from tQue where queId=1")).toInt();
        QVERIFY(exec(QStringLiteral("update tQue set userFav='1', userTime='2026-03-01 08:00:00:00'||queId where queId in (1, 3)")));
        QVERIFY(exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < 2999) "
                                    "insert into tQue (queId, cateListId, queText, answer, ord, IsDel, userStatus, userFav, userTime) "
                                    "select 1000 + i, ?, '收藏题' || i, 'A', i, '0', '0', '1', '2026-03-02 08:00:00:000' from n"),
                     {group}));
        QWidget host;
        auto *layout = new QHBoxLayout(&host);
        auto *table = new QTableView;
        auto *viewer = new ScrollAreaCellForm;
        layout->addWidget(table);
        layout->addWidget(viewer);
        RecordList list(ListKind::Favourite, table, viewer, nullptr);
        QSignalSpy finished(&list, &RecordList::loadFinished);
        QSignalSpy failed(&list, &RecordList::loadFailed);
        QSignalSpy shown(&list, &RecordList::rowShown);
        // The second record has arrived: its row is clicked, and the other 3,000 come after.
        connect(&list, &RecordList::recordLoaded, &list, [&](int position) {
            if (position != 1)
                return;
            list.showPositions({1});
            emit table->clicked(list.index(0, 0));
        });
        host.show();
        list.load();
        QVERIFY(shown.wait(30000));
        QCOMPARE(shown.last().at(0).toInt(), 0);
        QCOMPARE(viewer->currentIndex(), 0);
        auto *cell = qobject_cast<QuestionCellForm *>(viewer->cell());
        QVERIFY(cell);
        QCOMPARE(cell->questionId(), 3);
        QCOMPARE(cell->rowCount(), 5); // its options, read afresh
        QVERIFY(TestSupport::waitUntil([&] { return !finished.isEmpty() || !failed.isEmpty(); }));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(list.records().size(), 3002);
        QCOMPARE(list.shownPositions(), QVector<int>{1});
        QCOMPARE(list.index(0, 0).data().toString(), QStringLiteral("1. 肾的功能"));
    }

    // Letter keys answer the choice question shown in the viewer, as in chapter practice.
    void letterKeysAnswerTheShownQuestion()
    {
        QVERIFY(exec(QStringLiteral("update tQue set userFav='1' where queId=1")));
        RecordListPage *p = openPage(Favourites);
        QVERIFY(load(p));
        QApplication::setActiveWindow(p);
        QVERIFY(QTest::qWaitForWindowActive(p));
        auto *cell = qobject_cast<QuestionCellForm *>(p->viewer()->cell());
        QVERIFY(cell);
        const int journal = journalRows(1, journalCode(JournalKind::Answer));
        QTest::keyClick(p, Qt::Key_B);
        QCOMPARE(cell->getState(), AnswerState::Right);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(userStatus(1), QStringLiteral("3"));
        QCOMPARE(journalRows(1, journalCode(JournalKind::Answer)), journal + 1);
    }

    // Page switches while a load runs: the abandoned load delivers nothing into the next
    // list, the next load is complete, and destroying a page in mid-load is safe.
    void switchDuringLoad_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("favourites") << int(Favourites);
        QTest::newRow("wrong") << int(Wrong);
        QTest::newRow("notes") << int(Notes);
    }

    void switchDuringLoad()
    {
        QFETCH(int, page);
        QVERIFY(exec(QStringLiteral("update tQue set userFav='1', userStatus='2', userNote='n', userTime='2026-03-01 "
                                    "08:00:00:000' where IsDel != '1'")));
        const int expected = scalar(QStringLiteral("select count(*) from tQue a, tCateList b where a.cateListId = "
                                                   "b.cateListId and a.IsDel != '1'"))
                                 .toInt();
        QVERIFY(expected > 5);
        RecordListPage *p = openPage(page);
        for (int i = 0; i < 5; ++i) {
            p->initData();
            p->clearData();
        }
        p->initData();
        p->initData();
        QVERIFY(TestSupport::waitUntil([p] { return !p->isLoading(); }));
        QVERIFY(BankReader::instance().waitForIdle(30000)); // every load's work ended, dropped ones too
        TestSupport::drainEvents(); // and what it handed over arrived (or was dropped)
        QCOMPARE(p->recordCount(), expected);
        QCOMPARE(p->table()->model()->rowCount(), expected);
        QCOMPARE(p->table()->model()->index(expected - 1, 0).data().toString().section(QLatin1Char(' '), 0, 0),
                 QStringLiteral("%1.").arg(expected));

        p->initData();
        m_page.reset(); // destroyed in mid-load
        QVERIFY(BankReader::instance().waitForIdle(30000)); // every load's work ended, dropped ones too
        TestSupport::drainEvents(); // and what it handed over arrived (or was dropped)
    }
};

QTEST_MAIN(tst_RecordLists)
#include "tst_recordlists.moc"

// The search page and its search box: keywords found and marked literally, the count line,
// the kept history (order, size, what a search without hits leaves, what is stored), a hit
// shown in the viewer's search mode, a search abandoned by a page switch, the tool tip of a
// hit; the box's popup, keys, clear button and click.

#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <memory>

#include "BankFixture.h"
#include "EventWait.h"
#include "WindowKeys.h"
#include "platform/FocusFrame.h"
#include "ListsFixture.h"
#include "bankhome/FindQuestionWidget.h"
#include "bankhome/SearchHitModel.h"
#include "core/BankReader.h"
#include "platform/FocusFrame.h"
#include "widgets/SearchLineEdit.h"
#include <QScrollBar>
#include "bankhome/TagDelegate.h"
#include "cells/QuestionCellForm.h"
#include "cells/ScrollAreaCellForm.h"
#include "core/BankReader.h"
#include "core/DataDelivery.h"
#include "core/QuestionStore.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"

using namespace CellFixture;

namespace {
const QString kColour = QStringLiteral("95,182,2,255");
const QString kKey = QStringLiteral("FindTextTagList");

QString storedHistory()
{
    const QVariant v = scalar(QStringLiteral("select value from sysConfig where key=?"), {kKey});
    return v.isValid() ? v.toString() : QStringLiteral("<absent>");
}

// The question ids of the hits, in row order.
QList<int> hitIds(FindQuestionWidget *page)
{
    QList<int> ids;
    SearchHitModel *m = page->resultModel();
    for (int row = 0; row < m->rowCount(); ++row) {
        const QString text = m->index(row, 1).data(Qt::ToolTipRole).toString();
        ids << scalar(QStringLiteral("select queId from tQue where queText=?"), {text}).toInt();
    }
    return ids;
}

// Closes the next message box that opens and keeps its text.
void closeNextMessageBox(QString *text)
{
    QTimer::singleShot(0, [text] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<MyMessageBox *>(w)) {
                if (box->isVisible()) {
                    for (QLabel *label : box->findChildren<QLabel *>())
                        *text += label->text();
                    box->close();
                }
            }
        }
    });
}
} // namespace

class tst_SearchPage : public QObject
{
    Q_OBJECT

    ListsFixture::Banks m_banks;
    std::unique_ptr<FindQuestionWidget> m_page;

    FindQuestionWidget *openPage()
    {
        m_page.reset(new FindQuestionWidget);
        QSignalSpy historyRead(m_page.get(), &FindQuestionWidget::historyRead);
        Theme::current().useColor(kColour);
        m_page->resize(1000, 600);
        m_page->show();
        // The stored history comes from the bank reader.
        if (!historyRead.wait(10000))
            QTest::qFail("the stored history was not read", __FILE__, __LINE__);
        return m_page.get();
    }
    bool search(FindQuestionWidget *page, const QString &text)
    {
        page->searchBox()->setText(text);
        page->on_btnSearch_clicked();
        return TestSupport::waitUntil([page] { return !page->isSearching(); });
    }
    QString countLine(FindQuestionWidget *page) const
    {
        return page->resultModel()->headerText();
    }

private slots:
    void initTestCase() { QVERIFY2(m_banks.build(), qPrintable(m_banks.error())); }

    void init()
    {
        QVERIFY2(m_banks.openCopy(), qPrintable(m_banks.error()));
        // Texts with the characters a LIKE pattern or a statement would take as its own.
        QVERIFY(exec(QStringLiteral("update tQue set queText='it''s 50% a b' where queId=4")));
        QVERIFY(exec(QStringLiteral("update tQue set queText='500 a  b 50_x' where queId=14")));
        QVERIFY(exec(QStringLiteral("update tQue set queText='ab it s' where queId=12")));
        QVERIFY(exec(QStringLiteral("delete from sysConfig where key=?"), {kKey}));
    }

    void cleanup()
    {
        m_page.reset();
        Practice2Fixture::runDeferredDeletes();
    }

    void keywords_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QString>("marked"); // a marked part of the first hit's row text
        QTest::newRow("blanks simplified") << "  a  b " << QList<int>{4} << "it's 50% <font color=\"#FF0000\">a b</font>";
        QTest::newRow("quote") << "it's" << QList<int>{4} << "<font color=\"#FF0000\">it's</font>";
        QTest::newRow("percent is literal") << "50%" << QList<int>{4} << "<font color=\"#FF0000\">50%</font>";
        QTest::newRow("underscore is literal") << "_" << QList<int>{13, 14} << "<font color=\"#FF0000\">_</font>";
        QTest::newRow("10,000 characters") << QString(10000, QChar(0x813E)) << QList<int>{} << QString();
    }

    void keywords()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, ids);
        QFETCH(QString, marked);
        FindQuestionWidget *p = openPage();
        QVERIFY(search(p, typed));
        QCOMPARE(hitIds(p), ids);
        QCOMPARE(countLine(p), QStringLiteral("关键字【%1】：搜索到%2个相关项").arg(typed).arg(ids.size()));
        if (!ids.isEmpty())
            QVERIFY2(p->resultModel()->index(0, 1).data().toString().contains(marked), qPrintable(p->resultModel()->index(0, 1).data().toString()));
        QVERIFY(!p->errorBox());
    }

    // A search that cannot read the bank ends: the page's box says that it did not finish and
    // why, the count line counts what was found, and the next search runs.
    void searchFailureTold()
    {
        FindQuestionWidget *p = openPage();
        QVERIFY(exec(QStringLiteral("alter table tQue rename to tQueGone")));
        QVERIFY(search(p, QStringLiteral("功能")));
        QVERIFY(p->errorBox() && p->errorBox()->isVisible());
        // Why it did not finish, and what is listed.
        QCOMPARE(p->errorBox()->message(),
                 QStringLiteral("查找没有完成：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。"
                                "列出的只是已找到的题目。"));
        QCOMPARE(countLine(p), QStringLiteral("关键字【功能】：搜索到0个相关项"));
        QVERIFY(exec(QStringLiteral("alter table tQueGone rename to tQue")));
        QVERIFY(search(p, QStringLiteral("功能")));
        QCOMPARE(p->resultModel()->rowCount(), 2);
    }

    // A keyword of blanks only is refused with the message; the table keeps what it showed.
    void blankKeyword()
    {
        FindQuestionWidget *p = openPage();
        QVERIFY(search(p, QStringLiteral("功能")));
        QCOMPARE(p->resultModel()->rowCount(), 2);
        QString message;
        closeNextMessageBox(&message);
        QVERIFY(search(p, QStringLiteral("  \t ")));
        QVERIFY(message.contains(QStringLiteral("查找的关健字不能为空。")));
        QCOMPARE(p->resultModel()->rowCount(), 2);
        QCOMPARE(p->history(), QStringList{"功能"});
    }

    void history_data()
    {
        QTest::addColumn<QString>("stored");     // before the page is built ("" none)
        QTest::addColumn<QStringList>("typed");  // searched in this order
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("storedAfter");

        const QStringList ten{"e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10"};
        QTest::newRow("new keyword goes first") << "脾" << QStringList{"功能"} << QStringList{"功能", "脾"} << "功能@脾";
        QTest::newRow("known keyword keeps its place")
            << "脾@功能@肾" << QStringList{"功能"} << QStringList{"脾", "功能", "肾"} << "脾@功能@肾";
        QTest::newRow("eleventh entry drops") << ten.join('@') << QStringList{"功能"}
                                              << (QStringList{"功能"} + ten.mid(0, 9)) << "功能@" + ten.mid(0, 9).join('@');
        QTest::newRow("search without hits changes nothing")
            << "脾" << QStringList{"没有这个词"} << QStringList{"脾"} << "脾";
        QTest::newRow("nothing stored, nothing found") << "" << QStringList{"没有这个词"} << QStringList{} << "<absent>";
        QTest::newRow("box text kept as typed") << "" << QStringList{" 功能", "功能"} << QStringList{"功能", " 功能"}
                                                << "功能@ 功能";
    }

    // The history after searches, what the bank holds after each, and after the page is gone.
    void history()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, history);
        QFETCH(QString, storedAfter);
        if (!stored.isEmpty())
            QVERIFY(exec(QStringLiteral("insert into sysConfig (key, value) values (?, ?)"), {kKey, stored}));
        FindQuestionWidget *p = openPage();
        QCOMPARE(p->searchBox()->wordList(), stored.isEmpty() ? QStringList{} : stored.split('@'));
        for (const QString &text : typed)
            QVERIFY(search(p, text));
        QCOMPARE(p->history(), history);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(storedHistory(), storedAfter); // stored at once, not only by the destructor
        m_page.reset();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(storedHistory(), storedAfter);
        p = openPage();
        QCOMPARE(p->history(), storedAfter == QLatin1String("<absent>") ? QStringList{} : history);
    }

    // A search that ends before the stored history has been read: its keyword goes before the
    // stored ones once they arrive, and the history stored is the whole of it.
    void searchEndsBeforeTheHistoryIsRead()
    {
        QVERIFY(exec(QStringLiteral("insert into sysConfig (key, value) values (?, ?)"), {kKey, QStringLiteral("脾@肝")}));
        BankFixture::ReaderHold holdSettings("settings");
        m_page.reset(new FindQuestionWidget);
        FindQuestionWidget *p = m_page.get();
        QSignalSpy historyRead(p, &FindQuestionWidget::historyRead);
        p->searchBox()->setText(QStringLiteral("功能"));
        p->on_btnSearch_clicked();
        QSignalSpy ended(p->resultModel(), &QAbstractItemModel::headerDataChanged);
        while (p->isSearching())
            QVERIFY(ended.wait(10000));
        QCOMPARE(p->history(), QStringList{"功能"});
        QCOMPARE(storedHistory(), QStringLiteral("脾@肝")); // not written over
        holdSettings.open();
        QVERIFY(historyRead.wait(10000));
        QCOMPARE(p->history(), (QStringList{"功能", "脾", "肝"}));
        QCOMPARE(p->searchBox()->wordList(), (QStringList{"功能", "脾", "肝"}));
        QVERIFY(BankFixture::settleWrites()); // the history is stored by the bank writer
        QCOMPARE(storedHistory(), QStringLiteral("功能@脾@肝"));
    }

    // Text typed while a search runs goes neither into its count line nor into the history:
    // also when the reader has read every hit and the hits are still on their way to the page.
    void countLineKeepsTheSearchedText_data()
    {
        QTest::addColumn<bool>("readingEnded");
        QTest::newRow("while reading") << false;
        QTest::newRow("read, not yet delivered") << true;
    }
    void countLineKeepsTheSearchedText()
    {
        QFETCH(bool, readingEnded);
        FindQuestionWidget *p = openPage();
        p->searchBox()->setText(QStringLiteral("功能"));
        p->on_btnSearch_clicked();
        if (readingEnded) {
            // Waited for without running the event loop: nothing is delivered meanwhile.
            QElapsedTimer waited;
            waited.start();
            while (p->isReading() && waited.elapsed() < 10000)
                QThread::msleep(1); // on purpose: the event loop must not run while this waits
            QVERIFY(!p->isReading());
            QVERIFY(p->isSearching());
        }
        p->searchBox()->setText(QStringLiteral("别的"));
        p->on_btnSearch_clicked(); // ignored while the first one runs
        QVERIFY(TestSupport::waitUntil([p] { return !p->isSearching(); }));
        QCOMPARE(countLine(p), QStringLiteral("关键字【功能】：搜索到2个相关项"));
        QCOMPARE(p->history(), QStringList{"功能"});
        QCOMPARE(hitIds(p), (QList<int>{1, 3}));
    }

    // A click shows the hit in search mode: marked keyword, nothing recorded.
    void clickShowsHitInSearchMode()
    {
        FindQuestionWidget *p = openPage();
        QVERIFY(search(p, QStringLiteral("功能")));
        QVERIFY(!p->viewer()->isVisible());
        QTableView *view = p->resultView();
        QSignalSpy shown(p, &FindQuestionWidget::hitShown);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(p->resultModel()->index(1, 1)).center());
        QVERIFY(shown.wait(10000));
        QVERIFY(p->viewer()->isVisible());
        QCOMPARE(p->viewer()->findText(), QStringLiteral("功能"));
        QCOMPARE(p->viewer()->currentIndex(), 1);
        auto *cell = qobject_cast<QuestionCellForm *>(p->viewer()->cell());
        QVERIFY(cell);
        QCOMPARE(cell->questionId(), 3);
        QCOMPARE(cell->mode(), CellMode::Search);
        const QString before = userStatus(3);
        QVERIFY(cell->pressLetter(Qt::Key_A));
        QCOMPARE(userStatus(3), before);
        // A new search hides the viewer again.
        QVERIFY(search(p, QStringLiteral("脾")));
        QVERIFY(!p->viewer()->isVisible());
    }

    // A page switch during a search: nothing of it arrives afterwards; the next search works.
    void switchDuringSearch()
    {
        FindQuestionWidget *p = openPage();
        p->searchBox()->setText(QStringLiteral("功能"));
        p->on_btnSearch_clicked();
        p->clearData();
        QVERIFY(BankReader::instance().waitForIdle(30000)); // every load's work ended, dropped ones too
        TestSupport::drainEvents(); // and what it handed over arrived (or was dropped)
        QCOMPARE(p->resultModel()->rowCount(), 0);
        QCOMPARE(p->hitCount(), 0);
        QVERIFY(p->history().isEmpty());
        QVERIFY(search(p, QStringLiteral("功能")));
        QCOMPARE(p->resultModel()->rowCount(), 2);
        p->searchBox()->setText(QStringLiteral("功能"));
        p->on_btnSearch_clicked();
        m_page.reset(); // destroyed in mid-search
    }

    // Hits are handed on batch by batch as they are read (100, then 1,000, ...), in question
    // id order; a cancelled request stops after the batch it is in.
    void batches()
    {
        const int group = scalar(QStringLiteral("select cateListId from tQue where queId=1")).toInt();
        QVERIFY(exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < 1149) "
                                    "insert into tQue (queId, cateListId, queText, answer, ord, IsDel, userStatus) "
                                    "select 1000 + i, ?, '批量题' || i, 'A', i, '0', '0' from n"),
                     {group}));
        struct Cancel : DroppingDelivery {
            bool cancelled = false;
            bool isCancelled() const override { return cancelled; }
        } delivery;
        SqliteClass *db = SqliteClass::getSqliteClass();
        QList<int> sizes;
        int last = 0;
        bool ordered = true;
        auto take = [&](QVector<SearchHit> &hits) {
            sizes << hits.size();
            for (const SearchHit &hit : hits) {
                ordered = ordered && hit.questionId > last;
                last = hit.questionId;
            }
            hits.clear();
        };
        const BankResult<int> all = db->questions().searchQuestionsInBatches(QStringLiteral("批量"), &delivery, take);
        QVERIFY2(all, qPrintable(all.error()));
        QCOMPARE(*all, 1150);
        QCOMPARE(sizes, (QList<int>{100, 1000, 50}));
        QVERIFY(ordered);

        sizes.clear();
        const BankResult<int> stopped =
            db->questions().searchQuestionsInBatches(QStringLiteral("批量"), &delivery, [&](QVector<SearchHit> &hits) {
                take(hits);
                delivery.cancelled = true;
            });
        QVERIFY(!stopped);
        QCOMPARE(stopped.error(), SqliteClass::cancelledError().text);
        QCOMPARE(sizes, QList<int>{100});
    }

    // The model keeps the hits in the batches they came in: every row is its hit, in the order
    // appended, across batches of any size (empty ones among them) and across appends; rows
    // outside the list have none; cleared, the list is empty and takes new hits from row 0.
    void hitsOfBatches_data()
    {
        QTest::addColumn<QList<QList<int>>>("appends"); // per append, the sizes of its batches
        QTest::newRow("one batch") << QList<QList<int>>{{5}};
        QTest::newRow("batches of one append") << QList<QList<int>>{{1, 3, 2}};
        QTest::newRow("empty batches among them") << QList<QList<int>>{{0, 2, 0, 0, 4, 0}};
        QTest::newRow("appends one after another") << QList<QList<int>>{{100}, {1000}, {0}, {1, 1}, {7}};
    }

    void hitsOfBatches()
    {
        QFETCH(QList<QList<int>>, appends);
        SearchHitModel model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        int next = 0;
        int insertions = 0;
        for (const QList<int> &sizes : appends) {
            QVector<QVector<SearchHit>> batches;
            int added = 0;
            for (const int size : sizes) {
                QVector<SearchHit> batch;
                for (int i = 0; i < size; ++i) {
                    SearchHit hit;
                    hit.questionId = next++;
                    hit.questionText = QStringLiteral("题%1").arg(hit.questionId);
                    hit.chapterName = QStringLiteral("章");
                    batch.append(hit);
                }
                added += size;
                batches.append(batch);
            }
            const int before = model.rowCount();
            model.appendHits(batches);
            QCOMPARE(model.rowCount(), before + added);
            if (added > 0) { // one insertion per append, of exactly its rows
                ++insertions;
                QCOMPARE(inserted.size(), insertions);
                QCOMPARE(inserted.last().at(1).toInt(), before);
                QCOMPARE(inserted.last().at(2).toInt(), before + added - 1);
            }
        }
        QCOMPARE(inserted.size(), insertions);
        QCOMPARE(model.rowCount(), next);
        for (int row = 0; row < next; ++row) {
            const SearchHit *hit = model.hit(row);
            QVERIFY2(hit, qPrintable(QStringLiteral("row %1").arg(row)));
            QCOMPARE(hit->questionId, row);
            QCOMPARE(model.index(row, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("题%1").arg(row));
        }
        QVERIFY(!model.hit(-1));
        QVERIFY(!model.hit(next));
        QVERIFY(!model.index(next, 1).data(Qt::ToolTipRole).isValid());

        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.hit(0));
        SearchHit again;
        again.questionId = 42;
        again.questionText = QStringLiteral("又一题");
        model.appendHits(QVector<SearchHit>{again});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.hit(0)->questionId, 42);
    }

    // Repaints reuse the laid-out rows: a second paint lays out nothing and paints the same;
    // another width lays the rows out afresh; the cache stays within its bound.
    void rowsLaidOutOnce()
    {
        FindQuestionWidget *p = openPage();
        QVERIFY(search(p, QStringLiteral("功能")));
        QTableView *view = p->resultView();
        auto *delegate = qobject_cast<TagDelegate *>(view->itemDelegate());
        QVERIFY(delegate);
        const QImage first = view->viewport()->grab().toImage();
        const int layouts = delegate->layoutCount();
        QCOMPARE(layouts, 2); // one per hit
        const QImage again = view->viewport()->grab().toImage();
        QCOMPARE(delegate->layoutCount(), layouts);
        QCOMPARE(again, first);
        view->setColumnWidth(0, 150); // the text column widens
        QCoreApplication::processEvents();
        view->viewport()->grab();
        QCOMPARE(delegate->layoutCount(), layouts + 2);

        // More rows than the cache holds, each painted once.
        SearchHitModel *model = p->resultModel();
        QVector<SearchHit> rows;
        for (int i = 0; i < TagDelegate::kCachedRows + 50; ++i) {
            SearchHit row;
            row.chapterName = QStringLiteral("章");
            row.questionText = QStringLiteral("题%1").arg(i);
            rows.append(row);
        }
        model->appendHits(rows);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 400, 40);
        QImage image(400, 40, QImage::Format_ARGB32);
        QPainter painter(&image);
        for (int row = 0; row < model->rowCount(); ++row)
            delegate->paint(&painter, option, model->index(row, 1));
        QVERIFY(delegate->cachedCount() <= TagDelegate::kCachedRows);
    }

    // The selected row keeps dark, readable texts on its light fill in both columns.
    void selectedRowIsReadable()
    {
        FindQuestionWidget *p = openPage();
        QVERIFY(search(p, QStringLiteral("功能")));
        QTableView *view = p->resultView();
        view->selectRow(0);
        QCoreApplication::processEvents();
        const QImage image = view->viewport()->grab().toImage();
        for (int column : {0, 1}) {
            const QRect cell = view->visualRect(p->resultModel()->index(0, column));
            int dark = 0;
            int white = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= qMin(cell.right(), cell.left() + 190); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    dark += qGray(c.rgb()) < 110;
                    white += c == Qt::white;
                }
            }
            QVERIFY2(dark > 20, qPrintable(QStringLiteral("column %1: %2 dark pixels").arg(column).arg(dark)));
            QCOMPARE(white, 0); // the selected row is lit all over: no white text, no white fill
        }
    }

    // A long count line stays within the page, also once the viewer takes half of it: it is
    // shortened on screen (the keyword gives way, the number of hits stays), whole in the
    // header's tool tip.
    void countLineFitsThePage_data()
    {
        QTest::addColumn<bool>("viewer");
        QTest::newRow("list alone") << false;
        QTest::newRow("viewer open") << true;
    }
    void countLineFitsThePage()
    {
        QFETCH(bool, viewer);
        const QString keyword = QStringLiteral("脾主运化胃主受纳").repeated(8);
        QVERIFY(exec(QStringLiteral("update tQue set queText=? where queId in (1, 3)"), {keyword + QStringLiteral("，为何")}));
        FindQuestionWidget *p = openPage();
        QVERIFY(search(p, keyword));
        QTableView *view = p->resultView();
        if (viewer) {
            QSignalSpy shown(p, &FindQuestionWidget::hitShown);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(p->resultModel()->index(0, 1)).center());
            QVERIFY(shown.wait(10000));
            QVERIFY(p->viewer()->isVisible());
        }
        QCoreApplication::processEvents();
        const QString full = QStringLiteral("关键字【%1】：搜索到2个相关项").arg(keyword);
        QCOMPARE(countLine(p), full);
        QCOMPARE(p->resultModel()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), full);
        QHeaderView *header = view->horizontalHeader();
        // The page keeps its width and the header its place within the list.
        QCOMPARE(p->width(), 1000);
        QVERIFY(view->geometry().right() < p->width());
        QVERIFY2(header->sectionViewportPosition(1) + header->sectionSize(1) <= header->width(),
                 qPrintable(QStringLiteral("%1 + %2 > %3").arg(header->sectionViewportPosition(1))
                                .arg(header->sectionSize(1)).arg(header->width())));
        // Shortened on screen to what its column holds, the number of hits whole.
        const QString shown = p->resultModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();
        QVERIFY(shown != full);
        QVERIFY2(shown.endsWith(QStringLiteral("】：搜索到2个相关项")), qPrintable(shown));
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(full.startsWith(shown.left(shown.indexOf(QChar(0x2026)))));
        QFont font(QStringLiteral("微软雅黑"));
        font.setPointSize(12);
        QVERIFY(QFontMetrics(font, header).horizontalAdvance(shown) < header->sectionSize(1));
        Practice2Fixture::screenshot(p, viewer ? QStringLiteral("search-countline-viewer.png")
                                               : QStringLiteral("search-countline.png"));
        // A short count line is shown whole.
        QVERIFY(search(p, QStringLiteral("为何")));
        QCOMPARE(p->resultModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("关键字【为何】：搜索到2个相关项"));
        QVERIFY(search(p, keyword));
    }

    // The count line in any room: the whole line when it fits, else the keyword shortened,
    // else the words around the number; the number of hits is always there.
    void countLineKeepsTheNumber_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("shown");
        const QString keyword = QStringLiteral("脾主运化胃主受纳");
        QFont font(QStringLiteral("微软雅黑"));
        font.setPointSize(12);
        const QFontMetrics metrics(font);
        const auto width = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
        const QString whole = QStringLiteral("关键字【脾主运化胃主受纳】：搜索到1234个相关项");
        QTest::newRow("fits") << keyword << 1234 << width(whole) << whole;
        QTest::newRow("keyword shortened") << keyword << 1234 << width(whole) - 1
                                           << FindQuestionWidget::countLine(
                                                  metrics.elidedText(keyword, Qt::ElideRight,
                                                                     width(whole) - 1 - width(QStringLiteral("关键字【】：搜索到1234个相关项"))),
                                                  1234);
        QTest::newRow("no room for the keyword") << keyword << 7 << width(QStringLiteral("关键字【】：搜索到7个相关项")) + 1
                                                 << QStringLiteral("搜索到7个相关项");
        QTest::newRow("count and words") << keyword << 56 << width(QStringLiteral("搜索到56个相关项")) << QStringLiteral("搜索到56个相关项");
        QTest::newRow("count and unit") << keyword << 56 << width(QStringLiteral("56个相关项")) << QStringLiteral("56个相关项");
        QTest::newRow("the number") << keyword << 50000 << width(QStringLiteral("50000")) << QStringLiteral("50000");
        QTest::newRow("no room at all") << keyword << 3 << 0 << QStringLiteral("3");
        QTest::newRow("no hits") << keyword << 0 << width(QStringLiteral("搜索到0个相关项")) << QStringLiteral("搜索到0个相关项");
    }
    void countLineKeepsTheNumber()
    {
        QFETCH(QString, keyword);
        QFETCH(int, hits);
        QFETCH(int, room);
        QFETCH(QString, shown);
        QFont font(QStringLiteral("微软雅黑"));
        font.setPointSize(12);
        const QFontMetrics metrics(font);
        const QString line = FindQuestionWidget::fittedCountLine(keyword, hits, metrics, room);
        QCOMPARE(line, shown);
        QVERIFY(line.contains(QString::number(hits)));
        if (line.size() > QString::number(hits).size())
            QVERIFY(metrics.horizontalAdvance(line) <= room);
    }

    // A hit longer than its column ends in "…" where it is cut, also once the viewer narrows the
    // list, and its whole text is the row's tool tip; a hit that fits is shown whole.
    void longHitEndsInAnEllipsis_data()
    {
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<int>("repeats");
        QTest::newRow("short, list alone") << false << 1;
        QTest::newRow("short, viewer open") << true << 1;
        QTest::newRow("long, list alone") << false << 12;
        QTest::newRow("long, viewer open") << true << 4;
    }
    void longHitEndsInAnEllipsis()
    {
        QFETCH(bool, viewer);
        QFETCH(int, repeats);
        const QString text = QStringLiteral("甲乙丙") + QStringLiteral("肝主疏泄调畅气机").repeated(repeats);
        QVERIFY(exec(QStringLiteral("update tQue set queText=? where queId=1"), {text}));
        FindQuestionWidget *p = openPage();
        QVERIFY(search(p, QStringLiteral("甲乙丙")));
        QTableView *view = p->resultView();
        QCOMPARE(p->resultModel()->rowCount(), 1);
        const QModelIndex index = p->resultModel()->index(0, 1);
        if (viewer) {
            QSignalSpy shown(p, &FindQuestionWidget::hitShown);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
            QVERIFY(shown.wait(10000));
            QVERIFY(p->viewer()->isVisible());
        }
        QCoreApplication::processEvents();
        auto *delegate = qobject_cast<TagDelegate *>(view->itemDelegate());
        QVERIFY(delegate);
        view->viewport()->grab(); // painted as on screen
        const QString shown = delegate->paintedText(0);
        const QRect cell = view->visualRect(index);
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), text);
        const QFontMetrics metrics(QFont(QStringLiteral("Microsoft Yahei"), 12));
        if (repeats == 1) {
            QCOMPARE(shown, text);
            return;
        }
        QVERIFY2(metrics.horizontalAdvance(text) > cell.width(), "the hit is not longer than its column");
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(shown.size() > 4 && text.startsWith(shown.chopped(1)), qPrintable(shown));
        QVERIFY2(metrics.horizontalAdvance(shown) <= cell.width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(metrics.horizontalAdvance(shown)).arg(cell.width())));
        Practice2Fixture::screenshot(p, viewer ? QStringLiteral("search-longhit-viewer.png")
                                               : QStringLiteral("search-longhit.png"));
    }

    // The tool tip of a hit is its plain question text, from the help event.
    void toolTipIsPlainText()
    {
        QVERIFY(exec(QStringLiteral("update tQue set queText='甲<b>乙</b>&amp; 功能' where queId=1")));
        FindQuestionWidget *p = openPage();
        QVERIFY(search(p, QStringLiteral("功能")));
        QTableView *view = p->resultView();
        const QModelIndex index = p->resultModel()->index(0, 1);
        const QRect rect = view->visualRect(index);
        QHelpEvent event(QEvent::ToolTip, rect.center(), view->viewport()->mapToGlobal(rect.center()));
        QStyleOptionViewItem option;
        option.rect = rect;
        auto *delegate = qobject_cast<TagDelegate *>(view->itemDelegate());
        QVERIFY(delegate);
        QVERIFY(delegate->helpEvent(&event, view, option, index));
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), TestSupport::kWaitGuardMs);
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), QStringLiteral("甲＜b＞乙＜/b＞&amp; 功能"));
        QToolTip::hideText();
    }

    // The search box: first character opens the popup with the whole list (mode 1), keys
    // move and wrap, Escape keeps a completion pending, Return takes the entry, a click takes
    // it and asks for a search; the clear button follows the text.
    void searchBox()
    {
        QWidget owner;
        auto *box = new SearchLineEdit(&owner);
        owner.resize(300, 60);
        owner.show();
        box->setWordList({"甲", "乙乙", "甲丙"});
        QSignalSpy searches(box, &SearchLineEdit::sendSearch);
        QVERIFY(box->isCompleted());
        QVERIFY(box->clearButton()->isHidden());

        box->setText(QStringLiteral("甲"));
        QVERIFY(!box->popup()->isHidden());
        QVERIFY(!box->clearButton()->isHidden());
        QCOMPARE(box->popup()->model()->rowCount(), 2); // mode 0: entries holding the text
        QVERIFY(!box->isCompleted());
        box->setText(QStringLiteral("甲乙")); // the open popup keeps its entries
        QCOMPARE(box->popup()->model()->rowCount(), 2);

        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        box->keyPressDeal(&up);
        QCOMPARE(box->popup()->currentIndex().row(), 1); // no current row: the last
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        box->keyPressDeal(&down);
        QCOMPARE(box->popup()->currentIndex().row(), 0); // wraps to the first
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        box->keyPressDeal(&escape);
        QVERIFY(box->popup()->isHidden());
        QVERIFY(!box->isCompleted());

        box->setMatchMode(SearchLineEdit::Match::All);
        box->clear();
        QVERIFY(box->clearButton()->isHidden());
        box->setText(QStringLiteral("x"));
        QCOMPARE(box->popup()->model()->rowCount(), 3); // mode 1: the whole list
        box->keyPressDeal(&down);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        box->keyPressDeal(&enter);
        QCOMPARE(box->text(), QStringLiteral("甲"));
        QVERIFY(box->isCompleted());
        QCOMPARE(searches.count(), 0);

        box->clear();
        box->setText(QStringLiteral("y"));
        QVERIFY(!box->popup()->isHidden());
        box->completeText(box->popup()->model()->index(2, 0));
        QCOMPARE(box->text(), QStringLiteral("甲丙"));
        QVERIFY(box->popup()->isHidden());
        QCOMPARE(searches.count(), 1);
        box->clearButton()->click();
        QVERIFY(box->text().isEmpty());
        QVERIFY(box->clearButton()->isHidden());

        // Without entries nothing opens and Return searches at once.
        box->setWordList({});
        box->setText(QStringLiteral("z"));
        QVERIFY(box->popup()->isHidden());
        QVERIFY(box->isCompleted());
    }

    // The popup is as high as its entries (whole rows), up to eight rows, then it scrolls.
    void popupFitsItsEntries_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("twenty") << 20 << 8;
    }
    void popupFitsItsEntries()
    {
        QFETCH(int, entries);
        QFETCH(int, rows);
        QWidget owner;
        auto *box = new SearchLineEdit(&owner);
        owner.resize(300, 60);
        owner.show();
        QStringList words;
        for (int i = 0; i < entries; ++i)
            words << QStringLiteral("历史%1").arg(i);
        box->setWordList(words);
        box->setMatchMode(SearchLineEdit::Match::All);
        box->setText(QStringLiteral("x"));
        QListView *popup = box->popup();
        QVERIFY(!popup->isHidden());
        const int row = popup->sizeHintForRow(0);
        QVERIFY(row > 0);
        QCOMPARE(popup->height(), rows * row + 2 * popup->frameWidth());
        QCOMPARE(popup->viewport()->height(), rows * row);
        QCOMPARE(popup->verticalScrollBar()->maximum() > 0, entries > rows);
    }

    // Return in the page searches once no completion is pending; a history entry picked
    // with the keys is searched by the same Return.
    void returnKeySearches()
    {
        QVERIFY(exec(QStringLiteral("insert into sysConfig (key, value) values (?, ?)"), {kKey, QStringLiteral("功能@脾")}));
        FindQuestionWidget *p = openPage();
        p->searchBox()->setText(QStringLiteral("x"));
        QVERIFY(!p->searchBox()->popup()->isHidden());
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(p, &down);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(p, &enter);
        QCOMPARE(p->searchBox()->text(), QStringLiteral("功能"));
        QVERIFY(TestSupport::waitUntil([p] { return !p->isSearching(); }));
        QCOMPARE(p->resultModel()->rowCount(), 2);
    }

    // The page's hint names both ways to a question's details, and both work: a click on a hit
    // (clickShowsHitInSearchMode) and, by keys alone, Tab into the list, an arrow to a hit and
    // Return. The hit stays shown: the Return is not taken for a new search as well. Last of
    // the cases: the program's key rule, installed here, stays for the process.
    void keysShowHitAsTheHintSays()
    {
        FocusFrame::install();
        FindQuestionWidget *p = openPage();
        const QString hint = p->findChild<QLabel *>(QStringLiteral("label"))->text();
        QVERIFY2(hint.contains(QStringLiteral("单击题目")) && hint.contains(QStringLiteral("回车键")), qPrintable(hint));
        QVERIFY(search(p, QStringLiteral("功能")));
        QApplication::setActiveWindow(p);
        QVERIFY(QTest::qWaitForWindowActive(p));
        QTableView *view = p->resultView();
        p->searchBox()->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 6 && !view->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(view->hasFocus());
        QSignalSpy shown(p, &FindQuestionWidget::hitShown);
        QTest::keyClick(view, Qt::Key_Down);
        const int row = view->currentIndex().row();
        QVERIFY(row >= 0);
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(shown.wait(10000));
        QCOMPARE(shown.first().first().toInt(), row);
        auto *cell = qobject_cast<QuestionCellForm *>(p->viewer()->cell());
        QVERIFY(cell);
        QCOMPARE(cell->questionId(), hitIds(p).at(row));
        QVERIFY(BankReader::instance().waitForIdle(10000));
        TestSupport::drainEvents();
        QVERIFY(!p->isSearching());
        QVERIFY(p->viewer()->isVisible());
        QCOMPARE(p->viewer()->currentIndex(), row);
    }

    // By keys alone: the keyword typed and Return search; Tab reaches the hits, Down chooses
    // one and Return shows its question beside the hits, which stay listed with the row chosen.
    void returnOnAHitShowsIt()
    {
        FocusFrame::install();
        FindQuestionWidget *p = openPage();
        QApplication::setActiveWindow(p);
        QVERIFY(QTest::qWaitForWindowActive(p));
        p->searchBox()->setFocus(Qt::OtherFocusReason);
        // Chinese comes through the input method, as a committed text.
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("功能"));
        QApplication::sendEvent(p->searchBox(), &typed);
        QCOMPARE(p->searchBox()->text(), QStringLiteral("功能"));
        WindowKeys::click(p, Qt::Key_Return);
        QVERIFY(TestSupport::waitUntil([p] { return !p->isSearching(); }));
        QCOMPARE(hitIds(p), (QList<int>{1, 3}));
        QTableView *view = p->resultView();
        for (int i = 0; i < 10 && p->focusWidget() != view; ++i)
            WindowKeys::click(p, Qt::Key_Tab);
        QCOMPARE(p->focusWidget(), view);
        WindowKeys::click(p, Qt::Key_Down);
        if (view->currentIndex().row() != 1)
            WindowKeys::click(p, Qt::Key_Down);
        QCOMPARE(view->currentIndex().row(), 1);
        QSignalSpy shown(p, &FindQuestionWidget::hitShown);
        WindowKeys::click(p, Qt::Key_Return);
        // The key's own turns of the event loop may have shown it already (WindowKeys.h).
        QVERIFY(TestSupport::waitUntil([&shown] { return !shown.isEmpty(); }));
        QVERIFY(p->viewer()->isVisible());
        auto *cell = qobject_cast<QuestionCellForm *>(p->viewer()->cell());
        QVERIFY(cell);
        QCOMPARE(cell->questionId(), 3);
        TestSupport::drainEvents();
        QCOMPARE(hitIds(p), (QList<int>{1, 3}));
        QCOMPARE(view->currentIndex().row(), 1);
        QVERIFY(view->selectionModel()->isRowSelected(1, QModelIndex()));
        QVERIFY(p->viewer()->isVisible());
    }
};

QTEST_MAIN(tst_SearchPage)
#include "tst_searchpage.moc"

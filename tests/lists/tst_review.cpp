// Review by period: which answered questions each period lists (boundaries against an
// injected today, unreadable answer times), the counts on the legend buttons, the table rows,
// loads abandoned by page switches; the curve's buckets per period under a foreign locale and
// its painting.

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <memory>

#include "EventWait.h"
#include "ListsFixture.h"
#include "SeenColours.h"
#include "cells/ScrollAreaCellForm.h"
#include "core/BankReader.h"
#include "core/Records.h"
#include "reports/DrawCurveForm.h"
#include "reports/NewKnowWidget.h"
#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"

using namespace CellFixture;

namespace {
const QString kColour = QStringLiteral("95,182,2,255");
const QDate kToday(2026, 6, 14); // a Sunday

QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
}

MainQuestion answered(const QDateTime &time, int status)
{
    QuestionData question;
    question.userTime = time;
    question.userStatus = answerStateFromStored(status); // as the bank stores it
    MainQuestion group;
    group.questions.append(question);
    return group;
}

QString rowText(NewKnowWidget *page, int row)
{
    return page->table()->model()->index(row, 0).data().toString();
}

// The periods whose buttons are seen chosen: filled with the skin's colour (a button not chosen
// shows the colour only in its border and its text).
QList<int> seenChosen(NewKnowWidget *page)
{
    QList<int> chosen;
    for (int code = 0; code < 4; ++code) {
        if (SeenColours::mostly(SeenColours::grab(page->periodButton(code)), SeenColours::colour(kColour)))
            chosen << code;
    }
    return chosen;
}

int bucketTotal(const DrawCurveForm &curve, const QString &label)
{
    for (const DrawCurveForm::Bucket &b : curve.buckets()) {
        if (b.label == label)
            return b.total;
    }
    return -1;
}
} // namespace

class tst_Review : public QObject
{
    Q_OBJECT

    ListsFixture::Banks m_banks;
    std::unique_ptr<NewKnowWidget> m_page;

    NewKnowWidget *openPage()
    {
        m_page.reset(new NewKnowWidget);
        m_page->setToday(kToday);
        Theme::current().useColor(kColour);
        m_page->resize(1000, 600);
        m_page->show();
        return m_page.get();
    }
    bool load(NewKnowWidget *page)
    {
        page->initData();
        const bool done = TestSupport::waitUntil([page] { return !page->isLoading(); });
        QCoreApplication::processEvents();
        return done;
    }
    QStringList legend(NewKnowWidget *page)
    {
        return {page->legendButton(0)->text(), page->legendButton(1)->text(), page->legendButton(2)->text()};
    }

private slots:
    void initTestCase() { QVERIFY2(m_banks.build(), qPrintable(m_banks.error())); }

    void init()
    {
        QVERIFY2(m_banks.openCopy(), qPrintable(m_banks.error()));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='0', userAnswer='', userTime=''")));
    }

    void cleanup()
    {
        m_page.reset();
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        Practice2Fixture::runDeferredDeletes();
    }

    // The answered questions cannot be read: the user is told why, and nothing is shown as if
    // nothing had been answered, nor as if some had been read.
    void loadFailureTold()
    {
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userTime=? where queId=1"),
                     {stamp(QDateTime(kToday, QTime(9, 0)))}));
        NewKnowWidget *p = openPage();
        QVERIFY(exec(QStringLiteral("alter table tQue rename to tQueGone")));
        QVERIFY(load(p));
        QStringList told;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<MyMessageBox *>(w); box && box->isVisible()) {
                told << box->message();
                box->close();
            }
        }
        QCOMPARE(told, QStringList{QStringLiteral("记录未能读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。")});
        QVERIFY(!told.first().contains(QStringLiteral("列出的只是已读出的")));
        QCOMPARE(p->table()->model()->rowCount(), 0);
        QVERIFY(!p->viewer()->isVisible());
        QVERIFY(exec(QStringLiteral("alter table tQueGone rename to tQue")));
        QVERIFY(load(p));
        QCOMPARE(p->table()->model()->rowCount(), 1);
    }

    void periods_data()
    {
        QTest::addColumn<QString>("time"); // the answer time as stored
        QTest::addColumn<bool>("day");
        QTest::addColumn<bool>("week");
        QTest::addColumn<bool>("month");
        auto daysAgo = [](int d) { return stamp(QDateTime(kToday.addDays(-d), QTime(23, 59, 59, 999))); };
        QTest::newRow("today") << daysAgo(0) << true << true << true;
        QTest::newRow("today just after midnight") << stamp(QDateTime(kToday, QTime(0, 0))) << true << true << true;
        QTest::newRow("1 day") << daysAgo(1) << false << true << true;
        QTest::newRow("7 days") << daysAgo(7) << false << true << true;
        QTest::newRow("8 days") << daysAgo(8) << false << false << true;
        QTest::newRow("30 days") << daysAgo(30) << false << false << true;
        QTest::newRow("31 days") << daysAgo(31) << false << false << false;
        QTest::newRow("3 days ahead") << daysAgo(-3) << false << true << true;
        QTest::newRow("unreadable time") << QStringLiteral("gestern") << false << false << false;
        QTest::newRow("empty time") << QString() << false << false << false;
    }

    // One answered question: listed in the periods it belongs to, always under "全部".
    void periods()
    {
        QFETCH(QString, time);
        QFETCH(bool, day);
        QFETCH(bool, week);
        QFETCH(bool, month);
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userTime=? where queId=1"), {time}));
        NewKnowWidget *p = openPage();
        QVERIFY(load(p));
        QCOMPARE(p->loadedCount(), 1);
        // The load ends on the today view, its button seen chosen.
        QCOMPARE(p->period(), 0);
        QCOMPARE(seenChosen(p), QList<int>{0});
        QCOMPARE(p->shownCount(), day ? 1 : 0);
        const QList<bool> expected{day, week, month, true};
        for (int code = 0; code < 4; ++code) {
            p->periodButton(code)->click();
            QCOMPARE(p->period(), code);
            QCOMPARE(seenChosen(p), QList<int>{code});
            QCOMPARE(p->shownCount(), expected.at(code) ? 1 : 0);
            QCOMPARE(p->table()->model()->rowCount(), p->shownCount());
            QCOMPARE(p->viewer()->isVisible(), expected.at(code));
            // The curve counts a question only in a slot of its answer time.
            const bool counted = expected.at(code) && (code != 3 || day || week || month || time.startsWith("20"));
            QCOMPARE(p->legendButton(0)->text(), QStringLiteral("已做总题数：%1").arg(counted ? 1 : 0));
        }
    }

    // Counts on the legend, rows oldest first with two leading blanks, the first one shown.
    void legendAndRows()
    {
        const QDateTime morning(kToday, QTime(9, 5));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userTime=? where queId=3"), {stamp(morning.addSecs(60))}));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userTime=? where queId=1"), {stamp(morning)}));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='1', userTime=? where queId=14"), {stamp(morning.addSecs(120))}));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userTime=? where queId=10"), {stamp(morning.addDays(-40))}));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', IsDel='1', userTime=? where queId=4"), {stamp(morning)}));
        NewKnowWidget *p = openPage();
        QVERIFY(load(p));
        QCOMPARE(p->loadedCount(), 4);
        QCOMPARE(legend(p), (QStringList{"已做总题数：3", "正确题数：1", "错误题数：1"}));
        QCOMPARE(rowText(p, 0), QStringLiteral("  1. 脾的生理功能是"));
        QCOMPARE(rowText(p, 2), QStringLiteral("  3. 简述肝主疏泄"));
        QCOMPARE(p->table()->model()->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("  2. 肾的功能"));
        QCOMPARE(p->viewer()->currentIndex(), 0);
        QCOMPARE(bucketTotal(*p->curve(), QStringLiteral("09")), 3);
        p->periodButton(3)->click();
        QCOMPARE(legend(p), (QStringList{"已做总题数：4", "正确题数：2", "错误题数：1"}));
        QCOMPARE(rowText(p, 0), QStringLiteral("  1. 心开窍于舌"));
    }

    // Nothing answered: the viewer hidden, no rows, zero counts, and the curve says that the
    // period has no answers, for every period.
    void nothingAnswered()
    {
        NewKnowWidget *p = openPage();
        QVERIFY(!p->curve()->showsNoAnswers()); // not before the load has ended
        QVERIFY(load(p));
        QCOMPARE(p->loadedCount(), 0);
        QVERIFY(!p->viewer()->isVisible());
        QCOMPARE(p->table()->model()->rowCount(), 0);
        QCOMPARE(p->period(), 0);
        QVERIFY(p->curve()->showsNoAnswers());
        QVERIFY(p->noAnswersLabel()->isVisible());
        QCOMPARE(p->noAnswersLabel()->text(), QStringLiteral("该时间段内没有做题记录"));
        QCOMPARE(legend(p), (QStringList{"已做总题数：0", "正确题数：0", "错误题数：0"}));
        p->periodButton(1)->click();
        QCOMPARE(p->period(), 1);
        QCOMPARE(seenChosen(p), QList<int>{1});
        QVERIFY(p->curve()->showsNoAnswers());
        QVERIFY(!p->viewer()->isVisible());
    }

    // Answers, but none in the chosen period: the curve says so; a period with answers
    // does not.
    void periodWithoutAnswers()
    {
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userTime=? where queId=1"),
                     {stamp(QDateTime(kToday.addDays(-20), QTime(9, 0)))}));
        NewKnowWidget *p = openPage();
        QVERIFY(load(p));
        QCOMPARE(p->loadedCount(), 1);
        QCOMPARE(p->period(), 0);
        QVERIFY(p->curve()->showsNoAnswers());
        QVERIFY(!p->viewer()->isVisible());
        QVERIFY(p->noAnswersLabel()->isVisible());
        QCoreApplication::processEvents();
        Practice2Fixture::screenshot(p, QStringLiteral("review-no-answers.png"));
        p->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(1); // the curve
        QCoreApplication::processEvents();
        Practice2Fixture::screenshot(p, QStringLiteral("review-no-answers-curve.png"));
        p->periodButton(2)->click(); // within a month
        QVERIFY(!p->curve()->showsNoAnswers());
        QVERIFY(!p->noAnswersLabel()->isVisible());
        QCOMPARE(p->table()->model()->rowCount(), 1);
        QCOMPARE(p->curve()->yMaximum(), 100); // one answer still shows
        QCoreApplication::processEvents();
        Practice2Fixture::screenshot(p, QStringLiteral("review-month-one-answer.png"));
    }

    // Page switches in mid-load: nothing of an abandoned load is listed; the last load is whole.
    void switchDuringLoad()
    {
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userTime=? where IsDel != '1'"), {stamp(QDateTime(kToday, QTime(8, 0)))}));
        const int expected = scalar(QStringLiteral("select count(*) from tQue a, tCateList b where a.cateListId = "
                                                   "b.cateListId and a.IsDel != '1'")).toInt();
        NewKnowWidget *p = openPage();
        for (int i = 0; i < 4; ++i) {
            p->initData();
            p->clearData();
        }
        p->initData();
        p->initData();
        QVERIFY(TestSupport::waitUntil([p] { return !p->isLoading(); }));
        QVERIFY(BankReader::instance().waitForIdle(30000)); // every load's work ended, dropped ones too
        TestSupport::drainEvents(); // and what it handed over arrived (or was dropped)
        QCOMPARE(p->loadedCount(), expected);
        QCOMPARE(p->shownCount(), expected);
        p->initData();
        m_page.reset();
        QVERIFY(BankReader::instance().waitForIdle(30000)); // every load's work ended, dropped ones too
        TestSupport::drainEvents(); // and what it handed over arrived (or was dropped)
    }

    void buckets_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("bucketCount");
        QTest::addColumn<int>("ymax");
        QTest::newRow("hour") << 0 << QDateTime(QDate(2026, 3, 9), QTime(14, 5)) << "14" << 26 << 100;
        QTest::newRow("midnight hour") << 0 << QDateTime(QDate(2026, 3, 9), QTime(0, 0)) << "00" << 26 << 100;
        QTest::newRow("Sunday") << 1 << QDateTime(QDate(2026, 6, 14), QTime(8, 0)) << "周日" << 9 << 100;
        QTest::newRow("Monday") << 1 << QDateTime(QDate(2026, 6, 15), QTime(8, 0)) << "周一" << 9 << 100;
        QTest::newRow("Saturday") << 1 << QDateTime(QDate(2026, 6, 20), QTime(8, 0)) << "周六" << 9 << 100;
        QTest::newRow("9th of the month") << 2 << QDateTime(QDate(2026, 3, 9), QTime(8, 0)) << "09" << 33 << 100;
        QTest::newRow("31st of the month") << 2 << QDateTime(QDate(2026, 3, 31), QTime(8, 0)) << "31" << 33 << 100;
        QTest::newRow("March") << 3 << QDateTime(QDate(2026, 3, 9), QTime(8, 0)) << "03" << 14 << 100;
        QTest::newRow("December") << 3 << QDateTime(QDate(2025, 12, 1), QTime(8, 0)) << "12" << 14 << 100;
        QTest::newRow("unreadable time") << 2 << QDateTime() << "" << 33 << 100;
    }

    // Under an en_US locale every answer lands in its slot; status 1 counts only in the total.
    void buckets()
    {
        QFETCH(int, code);
        QFETCH(QDateTime, time);
        QFETCH(QString, label);
        QFETCH(int, bucketCount);
        QFETCH(int, ymax);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        DrawCurveForm curve;
        QuestionRecords records{answered(time, 3), answered(time, 2), answered(time, 1)};
        const QString counts = curve.setData(code, records);
        QCOMPARE(curve.buckets().size(), bucketCount);
        QCOMPARE(curve.buckets().first().label, QStringLiteral("-"));
        QCOMPARE(curve.buckets().last().label, QStringLiteral("-"));
        QCOMPARE(curve.yMaximum(), ymax);
        if (label.isEmpty()) {
            QCOMPARE(counts, QStringLiteral("0,0,0"));
            return;
        }
        QCOMPARE(counts, QStringLiteral("3,1,1"));
        for (const DrawCurveForm::Bucket &b : curve.buckets()) {
            const bool here = b.label == label;
            QCOMPARE(b.total, here ? 3 : 0);
            QCOMPARE(b.right, here ? 1 : 0);
            QCOMPARE(b.wrong, here ? 1 : 0);
        }
    }

    // The scale is the smallest of 100, 500, 2000 and 8000 that holds the largest slot.
    void scale_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("scale");
        QTest::newRow("none") << 0 << 100;
        QTest::newRow("one") << 1 << 100;
        QTest::newRow("100") << 100 << 100;
        QTest::newRow("101") << 101 << 500;
        QTest::newRow("500") << 500 << 500;
        QTest::newRow("501") << 501 << 2000;
        QTest::newRow("2001") << 2001 << 8000;
        QTest::newRow("8000") << 8000 << 8000;
        QTest::newRow("beyond") << 8001 << 16000;
    }
    void scale()
    {
        QFETCH(int, largest);
        QFETCH(int, scale);
        QCOMPARE(DrawCurveForm::scaleFor(largest), scale);
        // Through the data: that many answers in one hour and one in another.
        DrawCurveForm curve;
        QuestionRecords records;
        for (int i = 0; i < largest; ++i)
            records << answered(QDateTime(kToday, QTime(10, 0)), 3);
        records << answered(QDateTime(kToday, QTime(11, 0)), 2);
        curve.setData(0, records);
        QCOMPARE(curve.yMaximum(), scale);
    }

    // Slot labels are thinned when they would run together, never on a wide chart.
    void labelsDoNotRunTogether_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("thinned");
        QTest::newRow("month, narrow") << 2 << 400 << true;
        QTest::newRow("month, wide") << 2 << 2400 << false;
        QTest::newRow("hours, narrow") << 0 << 300 << true;
        QTest::newRow("weekdays") << 1 << 800 << false;
    }
    void labelsDoNotRunTogether()
    {
        QFETCH(int, code);
        QFETCH(int, width);
        QFETCH(bool, thinned);
        DrawCurveForm curve;
        curve.resize(width, 240);
        QuestionRecords records{answered(QDateTime(kToday, QTime(10, 0)), 3)};
        curve.setData(code, records);
        const int step = curve.labelStep();
        QCOMPARE(step > 1, thinned);
        // Drawn labels (every step-th slot) leave room between them.
        const QFontMetrics metrics(curve.font());
        const int wL = metrics.horizontalAdvance(QString::number(curve.yMaximum())) + 5;
        const double slot = double(width - wL - metrics.horizontalAdvance(QStringLiteral("(日)")) - 20) /
                            curve.buckets().size();
        for (const DrawCurveForm::Bucket &b : curve.buckets())
            QVERIFY2(metrics.horizontalAdvance(b.label) < step * slot, qPrintable(b.label));
        curve.grab();
    }

    // The chart paints areas in the series colours above the axis, also when tiny.
    void curvePaints()
    {
        DrawCurveForm curve;
        curve.setColors(QColor(107, 107, 107), QColor(119, 183, 51), QColor(255, 0, 0));
        Theme::current().useColor(kColour);
        curve.resize(620, 240);
        QuestionRecords records;
        for (int i = 0; i < 60; ++i)
            records << answered(QDateTime(kToday, QTime(10, 0)), i % 2 ? 3 : 2);
        QCOMPARE(curve.setData(0, records), QStringLiteral("60,30,30"));
        const QImage image = curve.grab().toImage();
        int green = 0;
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                green += c == QColor(119, 183, 51);
                red += c == QColor(255, 0, 0);
            }
        }
        QVERIFY2(green > 100, qPrintable(QString::number(green)));
        QCOMPARE(red, 0); // right and wrong are equal: the right area covers the wrong one
        curve.resize(40, 20);
        curve.grab();
        DrawCurveForm unset; // painted before any data or colour
        unset.resize(200, 100);
        unset.grab();
    }
};

QTEST_MAIN(tst_Review)
#include "tst_review.moc"

// The video section page, the lesson list and the player with its control bar, on the
// fixture bank: tabs, the category cache, and a scrambled lesson played, paused, sought and
// closed, whose position the row stores and the next play starts from.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <QTreeWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

#include "SeenColours.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "BankFixture.h"
#include "DataFixture.h"
#include "EventWait.h"
#include "WindowKeys.h"
#include "platform/FocusFrame.h"
#include "VideoFixture.h"
#include "core/PublicData.h"
#include "reports/LearnReportWidget.h"
#include "video/ConfigVideo.h"
#include "video/CusSlider.h"
#include "video/MediaModule.h"
#include "core/BankReader.h"
#include "video/VideoFilesUi.h"
#include "video/VideoHomePageUi.h"
#include "video/VideoMainUi.h"
#include "video/VideoLessonData.h"
#include "widgets/UserNotice.h"
#include "video/VideoTableWidgetCell.h"
#include "video/VideoWidget.h"
#include "video/playback/MediaPlayback.h"
#include "widgets/PushButton.h"
#include "widgets/Theme.h"

namespace {
// Waits until the lesson list has read what it asked for (its categories and a category's
// lessons come from the bank reader).
bool lessonsShown(VideoFilesUi &page)
{
    QSignalSpy shown(&page, &VideoFilesUi::rowsShown);
    while (page.isLoading()) {
        if (!shown.wait(10000))
            return false;
    }
    return true;
}

// The rows the lesson list shows on its screen (a row partly in sight counts), top to bottom.
QList<VideoTableWidgetCell *> rowsInSight(VideoFilesUi &page)
{
    auto *area = page.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QList<VideoTableWidgetCell *> seen;
    if (!area)
        return seen;
    QWidget *screen = area->viewport();
    for (VideoTableWidgetCell *row : page.shownRows()) {
        if (row->isVisible() && QRect(row->mapTo(screen, QPoint(0, 0)), row->size()).intersects(screen->rect()))
            seen << row;
    }
    std::sort(seen.begin(), seen.end(), [screen](VideoTableWidgetCell *a, VideoTableWidgetCell *b) {
        return a->mapTo(screen, QPoint(0, 0)).y() < b->mapTo(screen, QPoint(0, 0)).y();
    });
    return seen;
}

// The lesson's name as its row shows it ("第一讲", "第10000讲": the title, not the file's name).
QString shownTitle(VideoTableWidgetCell *row)
{
    auto *label = row->findChild<QLabel *>(QStringLiteral("label_text"));
    return label ? label->text() : QString();
}

// The rows in sight are lessons first, first + 1, ... and fill the screen to its bottom.
bool showsLessonsFrom(VideoFilesUi &page, int first, const QStringList &titles)
{
    const QList<VideoTableWidgetCell *> seen = rowsInSight(page);
    auto *area = page.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    if (seen.size() < 3 || !area || first < 0)
        return false;
    for (int i = 0; i < seen.size(); ++i) {
        if (first + i >= titles.size() || shownTitle(seen.at(i)) != titles.at(first + i))
            return false;
    }
    QWidget *screen = area->viewport();
    const QWidget *last = seen.last();
    return last->mapTo(screen, QPoint(0, last->height())).y() >= screen->height()
        || first + seen.size() == titles.size();
}

// The lesson row a control belongs to, or null.
VideoTableWidgetCell *rowOf(QWidget *control)
{
    for (QWidget *w = control; w; w = w->parentWidget()) {
        if (auto *row = qobject_cast<VideoTableWidgetCell *>(w))
            return row;
    }
    return nullptr;
}
} // namespace

class TestVideoPages : public QObject
{
    Q_OBJECT
private:
    VideoFixture::ProgramFolder *m_folder = nullptr;
    QString m_lessonTemplate; // a scrambled 8 s lesson made once
    QTemporaryDir m_media;

    QString shotFolder() const
    {
        return TestSupport::shotFolder();
    }
    // Lesson 1 downloaded: its file in its folder, state 2 in the bank.
    void installLesson()
    {
        QDir().mkpath(QFileInfo(lessonFile()).path());
        QVERIFY(QFile::copy(m_lessonTemplate, lessonFile()));
        const QString size = QString::number(QFileInfo(m_lessonTemplate).size());
        QVERIFY(DataFixture::exec("update vCateList set choose = '2', VideoSize = ?, PlaybackProgress = ? where cateListId = 1",
                                  {size, size}));
    }

    QString lessonFile() const { return m_folder->lessonFolder(QStringLiteral("第一讲")) + "/1.mp4"; }

    // The 30 s lesson (made once for the run) as lesson 1's file.
    bool installLongLesson()
    {
        const QString lesson = m_media.filePath(QStringLiteral("long.mp4"));
        if (!QFileInfo::exists(lesson) && !VideoFixture::makeScrambledLesson(lesson, 30.0)) {
            qWarning("the long lesson was not made");
            return false;
        }
        QDir().mkpath(QFileInfo(lessonFile()).path());
        return QFile::copy(lesson, lessonFile());
    }

    // A player of lesson 1's file, shown (and made the active window when asked) and started at
    // startPermille; guard follows it.
    VideoWidget *openPlayer(int startPermille, QPointer<VideoWidget> *guard, bool activate = false)
    {
        auto *player = new VideoWidget;
        *guard = player;
        player->setVideoName(lessonFile());
        player->show();
        if (activate)
            player->activateWindow();
        player->initSdlWindow();
        player->initConfigVideo(startPermille);
        return player;
    }

private slots:
    void initTestCase()
    {
        VideoFixture::initVideoTest();
        QVERIFY(m_media.isValid());
        m_lessonTemplate = m_media.filePath("lesson.mp4");
        QVERIFY(VideoFixture::makeScrambledLesson(m_lessonTemplate, 8.0));
        Theme::current().use({Theme::current().name(), Theme::current().color(), QStringLiteral("220,235,220,255")});
        PublicData::getPublicData()->subjectTitle = QStringLiteral("中医执业医师");
    }
    void cleanupTestCase() { UserNotice::dismissShared(VideoFiles::noticeGroup()); }
    void init()
    {
        m_folder = new VideoFixture::ProgramFolder;
        QVERIFY(m_folder->openBank());
    }
    void cleanup()
    {
        delete m_folder;
        m_folder = nullptr;
    }

    // ---- section page --------------------------------------------------------------------

    void sectionTabs()
    {
        VideoMainUi page;
        QSignalSpy talk(&page, &VideoMainUi::sendVideoComputerExam);
        Theme::current().useColor("0,120,0,255");
        page.resize(900, 560);
        page.show();
        QStringList titles;
        for (QLabel *label : page.findChildren<QLabel *>("label_title"))
            titles << label->text();
        QVERIFY2(titles.contains(QStringLiteral("中医执业医师")), qPrintable(titles.join('|')));
        // First show: the home page with tab 0 selected.
        QCOMPARE(page.currentId(), 0);
        QVERIFY(page.homePage() && page.homePage()->isVisible());
        QVERIFY(!page.lessonPage());
        page.grab().save(shotFolder() + "/section-home.png");

        page.tabButton(1)->click();
        QCOMPARE(page.currentId(), 1);
        QVERIFY(page.lessonPage() && page.lessonPage()->isVisible());
        QVERIFY(!page.homePage()->isVisible());
        VideoFilesUi *lessons = page.lessonPage();
        QVERIFY(lessonsShown(*lessons));
        QCOMPARE(lessons->categoryCount(), 2);
        QCOMPARE(lessons->shownRows().size(), 2);
        page.tabButton(1)->click(); // the shown tab again: nothing
        QCOMPARE(page.lessonPage(), lessons);
        QCOMPARE(lessons->cachedCategoryCount(), 1);

        page.tabButton(2)->click();
        page.tabButton(2)->click();
        QCOMPARE(talk.size(), 2);
        QCOMPARE(talk.first().first().value<ExamKind>(), ExamKind::VideoComputerExam);
        QVERIFY(lessons->isVisible()); // the content stays

        // The reports tab's page is made when the tab is first chosen, and kept.
        QVERIFY(!page.findChild<LearnReportWidget *>());
        page.tabButton(3)->click();
        QVERIFY(page.isReportShown());
        QCOMPARE(page.findChild<LearnReportWidget *>(), page.reportPage());
        QCOMPARE(page.findChild<LearnReportWidget *>("widget_report")->type(), std::optional<ExamKind>(ExamKind::VideoComputerExam));
        page.tabButton(0)->click();
        QVERIFY(!page.isReportShown());
        QCOMPARE(page.currentId(), 0);
        QVERIFY(page.homePage()->isVisible());

        // After tab 2, the last content tab can be chosen again.
        page.tabButton(1)->click();
        page.tabButton(2)->click();
        page.tabButton(1)->click();
        QCOMPARE(page.currentId(), 1);
        Theme::current().useColor("200,60,60,255");
        // The band of the tabs keeps the skin's light colour.
        const QList<QWidget *> parts = page.findChildren<QWidget *>("widget");
        QVERIFY(std::any_of(parts.cbegin(), parts.cend(), [](QWidget *w) { return SeenColours::bareIn(w, QColor(220, 235, 220)); }));
        TestSupport::drainEvents(); // laid out before the picture
        page.grab().save(shotFolder() + "/section-lessons.png");
    }

    // ---- lesson list ---------------------------------------------------------------------

    void categoriesAreCached()
    {
        VideoFilesUi page;
        QVERIFY(lessonsShown(page));
        Theme::current().useColor("0,120,0,255");
        const QList<VideoTableWidgetCell *> first = page.shownRows();
        QCOMPARE(first.size(), 2);
        QCOMPARE(first.at(0)->lesson()->fileName, QStringLiteral("第一讲.mp4"));
        page.loadCategory(1);
        QCOMPARE(page.shownRows().size(), 0); // until its lessons arrive
        QVERIFY(lessonsShown(page));
        QCOMPARE(page.shownRows().size(), 0);
        QVERIFY(!first.at(0)->isVisible());
        QVERIFY(DataFixture::exec("delete from vCateList")); // no second read
        page.loadCategory(0);
        QCOMPARE(page.shownRows(), first);
        QCOMPARE(page.cachedCategoryCount(), 2);
    }

    // A category of 10,000 lessons: the list shows its first screen as soon as the lessons are
    // read, the scroll bar takes it to the last lesson, which downloads by Return, and Tab and
    // Shift+Tab go from lesson to lesson in their order wherever the list was shown first, each
    // row they reach in sight.
    void aCategoryOfTenThousandLessons()
    {
        FocusFrame::install();
        UserNotice::dismissShared(VideoFiles::noticeGroup());
        TestHttpServer server;
        QVERIFY(server.start());
        const QByteArray body = VideoFixture::content(50000);
        server.route("GET", "/v/10000.mp4", TestHttpServer::Reply::file(body));
        const int category = DataFixture::scalar("select cateId from vCateList where cateListId = 1").toInt();
        QVERIFY(DataFixture::exec(
            "with recursive n(i) as (select 3 union all select i + 1 from n where i < 10000) "
            "insert into vCateList (cateListId, cateId, title, ord, teacher, duration, url, LocalVideoPath, EndTime) "
            "select i, ?, '第' || i || '讲', i, '', '', ? || '/v/' || i || '.mp4', '', '' from n",
            {category, server.baseUrl()}));
        QStringList titles{QStringLiteral("第一讲"), QStringLiteral("第二讲")};
        for (int i = 3; i <= 10000; ++i)
            titles << QStringLiteral("第%1讲").arg(i);

        VideoFilesUi page;
        page.resize(825, 525);
        page.show();
        QVERIFY(lessonsShown(page));
        QCOMPARE(page.lessonCount(), 10000);
        QVERIFY(TestSupport::waitUntil([&] { return showsLessonsFrom(page, 0, titles); }));
        auto *area = page.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        QScrollBar *bar = area->verticalScrollBar();
        const int perScreen = rowsInSight(page).size();
        // The scroll bar spans every lesson, one row's height each.
        const int rowHeight = rowsInSight(page).first()->height();
        QVERIFY(TestSupport::waitUntil([&] { return bar->maximum() + bar->pageStep() == 10000 * rowHeight; }));

        // The scroll bar drawn to its end: the last lessons, the last one at the bottom.
        bar->setValue(bar->maximum());
        QVERIFY(TestSupport::waitUntil([&] {
            const QList<VideoTableWidgetCell *> seen = rowsInSight(page);
            return !seen.isEmpty() && shownTitle(seen.last()) == titles.last()
                && showsLessonsFrom(page, titles.indexOf(shownTitle(seen.first())), titles);
        }));
        VideoTableWidgetCell *last = rowsInSight(page).last();
        QVERIFY(rowsInSight(page).size() >= perScreen - 1);
        QCOMPARE(last->statusText(), QStringLiteral("您还未下载该视频"));

        // Return on the last lesson's button downloads it into its own folder.
        QApplication::setActiveWindow(&page);
        QVERIFY(TestSupport::waitUntil([&] { return QApplication::activeWindow() == &page; }));
        last->findChild<QPushButton *>(QStringLiteral("pushButton_download"))->setFocus(Qt::TabFocusReason);
        WindowKeys::click(&page, Qt::Key_Return);
        QVERIFY(TestSupport::waitUntil([&] { return last->statusText() == QStringLiteral("下载已完成"); }));
        QCOMPARE(VideoFixture::readFile(m_folder->lessonFolder(QStringLiteral("第10000讲")) + "/10000.mp4"), body);
        QCOMPARE(last->buttonText(), QStringLiteral("播放"));

        // Shift+Tab goes up lesson by lesson, past the screen's top, each row reached in sight.
        int lesson = 10000;
        for (int press = 0; press < 3 * 2 * perScreen && lesson > 10000 - 2 * perScreen; ++press) {
            WindowKeys::click(&page, Qt::Key_Tab, Qt::ShiftModifier);
            VideoTableWidgetCell *row = rowOf(QApplication::focusWidget());
            QVERIFY2(row, "the focus left the lessons");
            const int at = titles.indexOf(shownTitle(row)) + 1;
            QVERIFY2(at == lesson || at == lesson - 1, qPrintable(shownTitle(row)));
            lesson = at;
            QVERIFY(TestSupport::waitUntil([&] { return rowsInSight(page).contains(row); }));
        }
        QCOMPARE(lesson, 10000 - 2 * perScreen);

        // The middle of the list shown by the scroll bar after its end: Shift+Tab from its first
        // lesson in sight goes to the lessons above it, Tab back down, in the lessons' order.
        bar->setValue(bar->maximum() / 2);
        QVERIFY(TestSupport::waitUntil([&] {
            const QList<VideoTableWidgetCell *> seen = rowsInSight(page);
            return !seen.isEmpty() && titles.indexOf(shownTitle(seen.first())) > 4000;
        }));
        VideoTableWidgetCell *top = rowsInSight(page).first();
        const int middle = titles.indexOf(shownTitle(top)) + 1;
        top->findChild<QPushButton *>(QStringLiteral("pushButton_download"))->setFocus(Qt::TabFocusReason);
        lesson = middle;
        for (int press = 0; press < 3 * perScreen && lesson > middle - perScreen; ++press) {
            WindowKeys::click(&page, Qt::Key_Tab, Qt::ShiftModifier);
            VideoTableWidgetCell *row = rowOf(QApplication::focusWidget());
            QVERIFY2(row, "the focus left the lessons");
            const int at = titles.indexOf(shownTitle(row)) + 1;
            QVERIFY2(at == lesson || at == lesson - 1, qPrintable(QStringLiteral("%1 after %2").arg(at).arg(lesson)));
            lesson = at;
            QVERIFY(TestSupport::waitUntil([&] { return rowsInSight(page).contains(row); }));
        }
        QCOMPARE(lesson, middle - perScreen);
        for (int press = 0; press < 6 * perScreen && lesson < middle + perScreen; ++press) {
            WindowKeys::click(&page, Qt::Key_Tab);
            VideoTableWidgetCell *row = rowOf(QApplication::focusWidget());
            QVERIFY2(row, "the focus left the lessons");
            const int at = titles.indexOf(shownTitle(row)) + 1;
            QVERIFY2(at == lesson || at == lesson + 1, qPrintable(QStringLiteral("%1 after %2").arg(at).arg(lesson)));
            lesson = at;
            QVERIFY(TestSupport::waitUntil([&] { return rowsInSight(page).contains(row); }));
        }
        QCOMPARE(lesson, middle + perScreen);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(DataFixture::scalar("select choose from vCateList where cateListId = 10000").toString(), QStringLiteral("2"));
    }

    void aResizeLaysOutTheRowsInSight_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wider") << 1125;
        QTest::newRow("narrower") << 700;
    }

    // A category whose every lesson has been in sight, its page then resized: the rows on the
    // screen span the new width with their buttons in sight, at the end where the resize found
    // the list, and at its top and middle when the scroll bar brings them.
    void aResizeLaysOutTheRowsInSight()
    {
        QFETCH(int, width);
        const int lessons = 300;
        const int category = DataFixture::scalar("select cateId from vCateList where cateListId = 1").toInt();
        QVERIFY(DataFixture::exec(
            "with recursive n(i) as (select 3 union all select i + 1 from n where i < ?) "
            "insert into vCateList (cateListId, cateId, title, ord, teacher, duration, url, LocalVideoPath, EndTime) "
            "select i, ?, '第' || i || '讲', i, '', '', 'http://lessons.invalid/' || i || '.mp4', '', '' from n",
            {lessons, category}));
        QStringList titles{QStringLiteral("第一讲"), QStringLiteral("第二讲")};
        for (int i = 3; i <= lessons; ++i)
            titles << QStringLiteral("第%1讲").arg(i);

        VideoFilesUi page;
        page.resize(825, 525);
        page.show();
        QVERIFY(lessonsShown(page));
        QCOMPARE(page.lessonCount(), lessons);
        auto *area = page.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        QScrollBar *bar = area->verticalScrollBar();
        QWidget *screen = area->viewport();
        QVERIFY(TestSupport::waitUntil([&] { return showsLessonsFrom(page, 0, titles) && bar->maximum() > 0; }));
        // The room a row leaves right of its download button, as a row of the list shows it.
        auto roomRightOf = [screen](VideoTableWidgetCell *row) {
            auto *button = row->findChild<QPushButton *>(QStringLiteral("pushButton_download"));
            return screen->width() - button->mapTo(screen, QPoint(button->width(), 0)).x();
        };
        const int room = roomRightOf(rowsInSight(page).first());
        QVERIFY(room >= 0);
        // Every row in sight spans the list and shows its button where a row made at this width
        // does.
        auto laidOut = [&] {
            const QList<VideoTableWidgetCell *> seen = rowsInSight(page);
            if (seen.size() < 3)
                return false;
            for (VideoTableWidgetCell *row : seen) {
                if (row->width() != row->parentWidget()->width() || row->parentWidget()->width() > screen->width()
                    || roomRightOf(row) != room)
                    return false;
            }
            return true;
        };
        QVERIFY(laidOut());

        // Every lesson brought into sight, a page down at a time.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QVERIFY(TestSupport::waitUntil([&] { return !rowsInSight(page).isEmpty(); }));
        }
        QCOMPARE(page.shownRows().size(), lessons);
        QVERIFY(TestSupport::waitUntil([&] { return shownTitle(rowsInSight(page).last()) == titles.last(); }));

        page.resize(width, 525);
        QVERIFY(TestSupport::waitUntil([&] { return screen->width() > 0 && std::abs(page.width() - width) < 2; }));
        QVERIFY2(TestSupport::waitUntil([&] { return laidOut() && shownTitle(rowsInSight(page).last()) == titles.last(); }),
                 "the rows at the end are not laid out at the new width");
        bar->setValue(0);
        QVERIFY2(TestSupport::waitUntil([&] { return showsLessonsFrom(page, 0, titles) && laidOut(); }),
                 "the rows at the top are not laid out at the new width");
        bar->setValue(bar->maximum() / 2);
        QVERIFY2(TestSupport::waitUntil([&] {
                     const QList<VideoTableWidgetCell *> seen = rowsInSight(page);
                     return !seen.isEmpty() && titles.indexOf(shownTitle(seen.first())) > lessons / 3 && laidOut();
                 }),
                 "the rows in the middle are not laid out at the new width");
    }

    // A category chosen while another's lessons are read: only the last one's rows show; a page
    // gone before its lessons gets nothing.
    // The list framed (a category of 40 lessons): the keys of a list take it where they say,
    // the rows they bring in made and in sight. A row: the keys pressed in turn, then the lesson
    // that shows first on the screen ("" for the last screen: the last lesson at its bottom;
    // "next" for a screen further down that is not the last).
    void theListFramedByItsKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("firstInSight");
        QTest::newRow("End: the last lessons") << QList<int>{Qt::Key_End} << QString();
        QTest::newRow("End, Home: the first lessons") << QList<int>{Qt::Key_End, Qt::Key_Home} << QStringLiteral("第一讲");
        QTest::newRow("Page Down, Page Up: the first lessons")
            << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageUp} << QStringLiteral("第一讲");
        QTest::newRow("Page Down: the next screen") << QList<int>{Qt::Key_PageDown} << QStringLiteral("next");
    }

    void theListFramedByItsKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, firstInSight);
        FocusFrame::install();
        const int category = DataFixture::scalar("select cateId from vCateList where cateListId = 1").toInt();
        QVERIFY(DataFixture::exec(
            "with recursive n(i) as (select 3 union all select i + 1 from n where i < 40) "
            "insert into vCateList (cateListId, cateId, title, ord, teacher, duration, url, LocalVideoPath, EndTime) "
            "select i, ?, '第' || i || '讲', i, '', '', 'http://lessons.invalid/' || i || '.mp4', '', '' from n",
            {category}));
        QStringList titles{QStringLiteral("第一讲"), QStringLiteral("第二讲")};
        for (int i = 3; i <= 40; ++i)
            titles << QStringLiteral("第%1讲").arg(i);
        VideoFilesUi page;
        page.resize(825, 525);
        page.show();
        QVERIFY(lessonsShown(page));
        QCOMPARE(page.lessonCount(), 40);
        QApplication::setActiveWindow(&page);
        QVERIFY(TestSupport::waitUntil([&] { return QApplication::activeWindow() == &page; }));
        QVERIFY(TestSupport::waitUntil([&] { return showsLessonsFrom(page, 0, titles); }));
        auto *area = page.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        area->setFocus(Qt::TabFocusReason);
        QVERIFY(TestSupport::waitUntil([&] { return FocusFrame::framedControl(&page) == area; }));
        TestSupport::drainEvents(); // what the focus set going is done

        for (int key : keys)
            WindowKeys::click(&page, Qt::Key(key));
        QVERIFY(TestSupport::waitUntil([&] {
            const QList<VideoTableWidgetCell *> seen = rowsInSight(page);
            if (seen.isEmpty())
                return false;
            const int first = titles.indexOf(shownTitle(seen.first()));
            if (!showsLessonsFrom(page, first, titles))
                return false;
            if (firstInSight.isEmpty())
                return shownTitle(seen.last()) == titles.last();
            if (firstInSight == QLatin1String("next"))
                return first > 0 && shownTitle(seen.last()) != titles.last();
            return first == titles.indexOf(firstInSight);
        }));
        QCOMPARE(QApplication::focusWidget(), area); // the keys stay on the list
    }

    // Tab from the framed list, scrolled to its end, goes to the first lesson's button: the
    // list scrolls back to show that lesson's whole row, its title line too, not only the button.
    void tabIntoTheListShowsTheWholeRow()
    {
        FocusFrame::install();
        const int category = DataFixture::scalar("select cateId from vCateList where cateListId = 1").toInt();
        QVERIFY(DataFixture::exec(
            "with recursive n(i) as (select 3 union all select i + 1 from n where i < 40) "
            "insert into vCateList (cateListId, cateId, title, ord, teacher, duration, url, LocalVideoPath, EndTime) "
            "select i, ?, '第' || i || '讲', i, '', '', 'http://lessons.invalid/' || i || '.mp4', '', '' from n",
            {category}));
        VideoFilesUi page;
        page.resize(825, 525);
        page.show();
        QVERIFY(lessonsShown(page));
        QApplication::setActiveWindow(&page);
        QVERIFY(TestSupport::waitUntil([&] { return QApplication::activeWindow() == &page; }));
        auto *area = page.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        area->setFocus(Qt::TabFocusReason);
        QVERIFY(TestSupport::waitUntil([&] { return FocusFrame::framedControl(&page) == area; }));
        TestSupport::drainEvents();
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QVERIFY(TestSupport::waitUntil([&] { return !rowsInSight(page).isEmpty() && shownTitle(rowsInSight(page).last()) == QStringLiteral("第40讲"); }));

        WindowKeys::click(&page, Qt::Key_Tab);
        VideoTableWidgetCell *row = rowOf(QApplication::focusWidget());
        QVERIFY(row);
        QCOMPARE(shownTitle(row), QStringLiteral("第一讲"));
        QWidget *screen = area->viewport();
        const auto wholeInSight = [&] {
            const QRect at(row->mapTo(screen, QPoint(0, 0)), row->size());
            return screen->rect().contains(at);
        };
        QVERIFY(TestSupport::waitUntil([&] { return FocusFrame::framedControl(&page) == QApplication::focusWidget(); }));
        QVERIFY2(TestSupport::waitUntil(wholeInSight), qPrintable(QString::number(row->mapTo(screen, QPoint(0, 0)).y())));
    }

    void lastCategoryChosenWins()
    {
        VideoFilesUi page;
        QVERIFY(lessonsShown(page));
        page.loadCategory(1);
        page.loadCategory(0); // cached: shown at once, the read of category 1 dropped
        QCOMPARE(page.shownRows().size(), 2);
        QVERIFY(!page.isLoading());
        QVERIFY(BankReader::instance().waitForIdle(10000));
        QCoreApplication::processEvents();
        QCOMPARE(page.shownRows().size(), 2);
        QCOMPARE(page.cachedCategoryCount(), 1);
        auto *gone = new VideoFilesUi;
        QVERIFY(gone->isLoading());
        delete gone;
        QVERIFY(BankReader::instance().waitForIdle(10000));
        QCoreApplication::processEvents();
    }

    // The first play loads the media engine module on a thread: the press's turn ends without a
    // player and the lesson plays once the module is there; a stop pressed before then leaves
    // nothing to play. (The module of another folder name is looked for anew.)
    void firstPlayWaitsForTheEngineModule()
    {
        installLesson();
        const QString appDir = qEnvironmentVariable("SD_APP_DIR");
        {
            MediaModule::setFolder(appDir + "/");
            QVERIFY(!MediaModule::isLoaded());
            VideoFilesUi page;
            QVERIFY(lessonsShown(page));
            VideoTableWidgetCell *row = page.shownRows().at(0);
            row->downloadOrPlay();
            QVERIFY(!page.player());
            QVERIFY(TestSupport::waitUntil([&page] { return page.player() != nullptr; }));
            QVERIFY(MediaModule::isLoaded());
            QPointer<VideoWidget> player = page.player();
            QVERIFY(row->isPlaying());
            QVERIFY(player->engine());
            QVERIFY(TestSupport::waitUntil([&player] { return player && player->playCurrentSeconds() >= 1; }));
            player->close();
            QVERIFY(TestSupport::waitUntil([&player] { return !player; }));
            QVERIFY(!row->isPlaying());
        }
        {
            MediaModule::setFolder(appDir + "/.");
            QVERIFY(!MediaModule::isLoaded());
            VideoFilesUi page;
            QVERIFY(lessonsShown(page));
            VideoTableWidgetCell *row = page.shownRows().at(0);
            row->downloadOrPlay();
            page.receivePlayVideo(0, 1, row->playPath()); // 停止 before the module is there
            QVERIFY(TestSupport::waitUntil([] { return MediaModule::isLoaded(); }));
            TestSupport::drainEvents();
            QVERIFY(!page.player());
            QVERIFY(!row->isPlaying());
            QCOMPARE(row->buttonText(), QStringLiteral("播放"));
        }
        MediaModule::setFolder(appDir);
    }

    void missingFileClosesThePlayer()
    {
        installLesson();
        VideoFilesUi page;
        QVERIFY(lessonsShown(page));
        VideoTableWidgetCell *row = page.shownRows().at(0);
        QCOMPARE(row->state(), LessonState::Downloaded);
        QFile::remove(row->playPath());
        row->downloadOrPlay();
        // Made once the media engine module is loaded (on a thread at the first play).
        QVERIFY(TestSupport::waitUntil([&page] { return page.player() != nullptr; }));
        QPointer<VideoWidget> player = page.player();
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(!player, TestSupport::kWaitGuardMs);
        QCOMPARE(UserNotice::lastShared(VideoFiles::noticeGroup()), QStringLiteral("视频文件已不存在。"));
        QVERIFY(!row->isPlaying());
    }

    // Without the media engine module the player says why when asked to play and closes; the
    // row is free again and keeps the position stored from the last play.
    void playerWithoutTheEngineModuleSaysSo_data()
    {
        QTest::addColumn<QByteArray>("moduleContent");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("module missing") << QByteArray() << QStringLiteral("找不到文件");
        QTest::newRow("not a library") << QByteArray("not a shared object\n") << MediaModule::fileName();
    }

    void playerWithoutTheEngineModuleSaysSo()
    {
        QFETCH(QByteArray, moduleContent);
        QFETCH(QString, reasonPart);
        installLesson();
        QVERIFY(DataFixture::exec("update vCateList set choose = '3', VideoSize = '8', PlaybackProgress = '5' where cateListId = 1"));
        QTemporaryDir modules;
        if (!moduleContent.isEmpty())
            QVERIFY(VideoFixture::writeFile(modules.filePath(MediaModule::fileName()), moduleContent));
        MediaModule::setFolder(modules.path());
        {
            VideoFilesUi page;
            QVERIFY(lessonsShown(page));
            VideoTableWidgetCell *row = page.shownRows().at(0);
            QCOMPARE(row->startPosition(), 5);
            row->downloadOrPlay();
            // Made once the media engine module is loaded (on a thread at the first play).
            QVERIFY(TestSupport::waitUntil([&page] { return page.player() != nullptr; }));
            QPointer<VideoWidget> player = page.player();
            QVERIFY(player);
            QVERIFY(!player->engine());
            QTRY_VERIFY_WITH_TIMEOUT(!player, TestSupport::kWaitGuardMs);
            QVERIFY2(UserNotice::lastShared(VideoFiles::noticeGroup()).startsWith(QStringLiteral("视频播放组件无法加载：")), qPrintable(UserNotice::lastShared(VideoFiles::noticeGroup())));
            QVERIFY2(UserNotice::lastShared(VideoFiles::noticeGroup()).contains(reasonPart), qPrintable(UserNotice::lastShared(VideoFiles::noticeGroup())));
            QVERIFY(!row->isPlaying());
            QCOMPARE(row->buttonText(), QStringLiteral("播放"));
            QCOMPARE(row->state(), LessonState::Played);
            QCOMPARE(row->startPosition(), 5);
        }
        MediaModule::setFolder(qEnvironmentVariable("SD_APP_DIR"));
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(DataFixture::scalar("select VideoSize from vCateList where cateListId = 1").toString(), QStringLiteral("8"));
        QCOMPARE(DataFixture::scalar("select PlaybackProgress from vCateList where cateListId = 1").toString(), QStringLiteral("5"));
    }

    // ---- the player ----------------------------------------------------------------------

    void playPauseSeekCloseAndPlayOn()
    {
        installLesson();
        {
            VideoFilesUi page;
            QVERIFY(lessonsShown(page));
            page.resize(800, 430);
            page.show();
            VideoTableWidgetCell *row = page.shownRows().at(0);
            row->downloadOrPlay();
            // Made once the media engine module is loaded (on a thread at the first play).
            QVERIFY(TestSupport::waitUntil([&page] { return page.player() != nullptr; }));
            QPointer<VideoWidget> player = page.player();
            QVERIFY(player);
            // What the time label shows at each report, from the first on (the window takes the
            // report before this test does).
            QStringList labelTexts;
            connect(player->engine(), &MediaPlayback::positionChanged, this, [&labelTexts, &player] {
                if (player && player->controlBar())
                    labelTexts << player->controlBar()->timeText();
            });
            QVERIFY(row->isPlaying());
            QCOMPARE(row->buttonText(), QStringLiteral("停止"));
            // A second play while one runs is refused.
            page.receivePlayVideo(1, 0, row->playPath());
            QCOMPARE(UserNotice::lastShared(VideoFiles::noticeGroup()), QStringLiteral("正在播放视频，请先关闭。"));
            QCOMPARE(page.player(), player.data());
            ConfigVideo *bar = player->controlBar();
            QVERIFY(bar);
            QTRY_VERIFY_WITH_TIMEOUT(player->playCurrentSeconds() >= 1, 10000);
            QCOMPARE(player->playDurationSeconds(), 8);
            QVERIFY(bar->timeText().endsWith("/00:00:08"));
            // The start and the length from the first text on, then the seconds as they pass.
            QVERIFY(!labelTexts.isEmpty());
            QCOMPARE(labelTexts.first(), QStringLiteral("00:00:00/00:00:08"));
            QVERIFY(labelTexts.contains(QStringLiteral("00:00:01/00:00:08")));
            player->grab().save(shotFolder() + "/player.png");

            bar->togglePlay(); // pause
            QVERIFY(player->engine()->isPaused());
            QCOMPARE(bar->playState(), 3);
            const int pausedAt = player->playCurrentSeconds();
            QTest::qWait(600); // on purpose: the clock must not move in this time
            QCOMPARE(player->playCurrentSeconds(), pausedAt);
            bar->togglePlay(); // resume
            QVERIFY(!player->engine()->isPaused());

            QSignalSpy reports(player->engine(), &MediaPlayback::positionChanged);
            player->receiveHorizontalSliderMoved(625, 50); // second 5 of 8
            QCOMPARE(player->playCurrentSeconds(), 5); // shown at once
            // Played on from there (the engine takes one seek at a time: this one is done).
            QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty() && reports.last().at(1).toDouble() >= 5, 10000);
            bar->togglePlay();
            QTRY_VERIFY_WITH_TIMEOUT(player->engine()->isPaused(), TestSupport::kWaitGuardMs);
            // Sought while paused: the place sought is the position kept.
            player->receiveHorizontalSliderMoved(750, 50);
            QCOMPARE(player->playCurrentSeconds(), 6);
            QCOMPARE(bar->timeText(), QStringLiteral("00:00:06/00:00:08"));
            QTest::qWait(300); // on purpose: the position kept must not move in this time
            const int position = player->playCurrentSeconds();
            QCOMPARE(position, 6);
            player->close();
            QTRY_VERIFY_WITH_TIMEOUT(!player, TestSupport::kWaitGuardMs); // deleted once, on close
            QVERIFY(!page.player());
            QVERIFY(!row->isPlaying());
            QCOMPARE(row->state(), LessonState::Played);
            QCOMPARE(row->lesson()->durationSeconds, 8);
            QCOMPARE(row->lesson()->playedSeconds, position);
            QCOMPARE(row->startPosition(), position);
        }
        // The page is gone: the row stored the lesson (through the bank writer).
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(DataFixture::scalar("select choose from vCateList where cateListId = 1").toString(), QStringLiteral("3"));
        QCOMPARE(DataFixture::scalar("select VideoSize from vCateList where cateListId = 1").toString(), QStringLiteral("8"));
        const int stored = DataFixture::scalar("select PlaybackProgress from vCateList where cateListId = 1").toInt();
        QVERIFY(stored >= 5);

        // The next play starts there.
        VideoFilesUi page;
        QVERIFY(lessonsShown(page));
        VideoTableWidgetCell *row = page.shownRows().at(0);
        QCOMPARE(row->state(), LessonState::Played);
        QCOMPARE(row->startPosition(), stored);
        QList<double> reported;
        row->downloadOrPlay();
        // Made once the media engine module is loaded (on a thread at the first play).
        QVERIFY(TestSupport::waitUntil([&page] { return page.player() != nullptr; }));
        QPointer<VideoWidget> player = page.player();
        QVERIFY(player);
        connect(player->engine(), &MediaPlayback::positionChanged, this,
                [&](int, double seconds, const QString &) { if (!std::isnan(seconds)) reported << seconds; });
        QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty() && reported.last() >= stored, 10000);
        QVERIFY(reported.first() >= stored - 1);
        // "停止" on the row closes the player.
        row->downloadOrPlay();
        QTRY_VERIFY_WITH_TIMEOUT(!player, TestSupport::kWaitGuardMs);
        QVERIFY(!row->isPlaying());
        QCOMPARE(row->buttonText(), QStringLiteral("播放"));
    }

    void leavingDuringAFirstPlayStoresTheRealPosition()
    {
        installLesson();
        {
            VideoFilesUi page;
            QVERIFY(lessonsShown(page));
            VideoTableWidgetCell *row = page.shownRows().at(0);
            row->downloadOrPlay();
            // Made once the media engine module is loaded (on a thread at the first play).
            QVERIFY(TestSupport::waitUntil([&page] { return page.player() != nullptr; }));
            QPointer<VideoWidget> player = page.player();
            QVERIFY(player);
            QTRY_VERIFY_WITH_TIMEOUT(player->playCurrentSeconds() >= 2, 10000);
        } // the program ends with the lesson open
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(DataFixture::scalar("select choose from vCateList where cateListId = 1").toString(), QStringLiteral("3"));
        QCOMPARE(DataFixture::scalar("select VideoSize from vCateList where cateListId = 1").toString(), QStringLiteral("8"));
        const int stored = DataFixture::scalar("select PlaybackProgress from vCateList where cateListId = 1").toInt();
        QVERIFY(stored >= 2 && stored < 8);
        VideoFilesUi again;
        QVERIFY(lessonsShown(again));
        QCOMPARE(again.shownRows().at(0)->startPosition(), stored);
    }

    void stopThenPlayStartsTheFileAgain()
    {
        installLesson();
        QPointer<VideoWidget> guard;
        VideoWidget *player = openPlayer(0, &guard);
        ConfigVideo *bar = player->controlBar();
        qRegisterMetaType<ConfigVideo::PlayRequest>(); // for the spy
        QSignalSpy requests(bar, &ConfigVideo::sendVideoPlayModel);
        QTRY_VERIFY_WITH_TIMEOUT(player->playCurrentSeconds() >= 1, 10000);
        bar->findChild<QPushButton *>("pushButton_stop")->click();
        QVERIFY(!player->engine()->isPlaying());
        QCOMPARE(bar->timeText(), QStringLiteral("00:00:00/00:00:00"));
        QCOMPARE(requests.last().at(1).value<ConfigVideo::PlayRequest>(), ConfigVideo::PlayRequest::Stop);
        bar->findChild<QPushButton *>("pushButton_playOrPause")->click();
        QCOMPARE(requests.last().at(1).value<ConfigVideo::PlayRequest>(), ConfigVideo::PlayRequest::Start);
        QVERIFY(player->engine()->isPlaying());
        QSignalSpy closed(player, &VideoWidget::sendVideoWidgetClose);
        player->findChild<QPushButton *>("pushButton_exit")->click();
        QCOMPARE(closed.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::kWaitGuardMs);
    }

    void theEndHoldsTheClockAndReturnsTheButton_data()
    {
        QTest::addColumn<QByteArray>("driver");
        QTest::newRow("dummy sound device") << QByteArray("dummy");
        QTest::newRow("no sound device") << QByteArray("none");
    }

    void theEndHoldsTheClockAndReturnsTheButton()
    {
        QFETCH(QByteArray, driver);
        installLesson();
        const QByteArray oldDriver = qgetenv("SDL_AUDIODRIVER");
        qputenv("SDL_AUDIODRIVER", driver);
        QPointer<VideoWidget> guard;
        VideoWidget *player = openPlayer(800, &guard); // the last 1.6 s of the 8 s lesson
        ConfigVideo *bar = player->controlBar();
        QTRY_VERIFY_WITH_TIMEOUT(player->playCurrentSeconds() >= 6, 10000);
        QCOMPARE(bar->playState(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(bar->playState(), 3, 15000); // the button offers play again
        QVERIFY(player->engine()->isPaused());
        QTest::qWait(1200); // on purpose: at the end the clock must stay in this time
        qputenv("SDL_AUDIODRIVER", oldDriver);
        QCOMPARE(player->playCurrentSeconds(), 8);
        QCOMPARE(bar->timeText(), QStringLiteral("00:00:08/00:00:08"));
        player->close();
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::kWaitGuardMs);
    }

    // Seeks by the arrow keys and by the slider move the time label and the slider with the
    // engine, paused (also at the lesson's end) or playing, and the position is never NaN.
    void seeksMoveTheClockPausedOrPlaying()
    {
        QVERIFY(installLongLesson());
        QPointer<VideoWidget> guard;
        VideoWidget *player = openPlayer(920, &guard); // the last 2.4 s of 30
        ConfigVideo *bar = player->controlBar();
        auto *slider = bar->findChild<CusSlider *>(QStringLiteral("horizontalSlider"));
        QVERIFY(slider);
        MediaPlayback *engine = player->engine();
        QTRY_COMPARE_WITH_TIMEOUT(bar->playState(), 3, 20000); // played out: paused at the end
        QVERIFY(engine->isPaused());
        QCOMPARE(bar->timeText(), QStringLiteral("00:00:30/00:00:30"));

        // What the window shows is where the engine is: label, slider and the kept position
        // (within a second: a paused seek shows the picture at or before the place sought).
        auto shows = [&](double from, double to) {
            const double at = engine->positionSeconds();
            if (std::isnan(at) || at < from || at > to) {
                qWarning("position %f, expected %f to %f", at, from, to);
                return false;
            }
            const int seconds = player->playCurrentSeconds();
            const QString text = QStringLiteral("00:00:%1/00:00:30").arg(seconds, 2, 10, QLatin1Char('0'));
            if (bar->timeText() != text || qAbs(seconds - at) > 1.0 || qAbs(slider->value() - at * 1000 / 30) > 34) {
                qWarning("position %f: label %s, kept %d, slider %d", at, qPrintable(bar->timeText()),
                         player->playCurrentSeconds(), slider->value());
                return false;
            }
            return true;
        };
        // A seek while paused: the engine shows the picture there and pauses again.
        QSignalSpy pauses(engine, &MediaPlayback::pausedChanged);
        auto pausedAgain = [&pauses](int before) {
            return TestSupport::waitUntil([&pauses, before] { return pauses.count() > before && pauses.last().at(0).toBool(); });
        };
        QTest::keyClick(player, Qt::Key_Left);
        QVERIFY(shows(18.5, 20.5));
        QVERIFY(pausedAgain(0));
        QVERIFY(engine->isPaused());
        QVERIFY(shows(18.5, 20.5));
        int seen = pauses.count();
        QTest::keyClick(player, Qt::Key_Left);
        QVERIFY(shows(8.0, 10.5));
        QVERIFY(pausedAgain(seen));
        QVERIFY(shows(8.0, 10.5));

        // The slider while paused: the place sought, never NaN, also once the seek is done.
        seen = pauses.count();
        player->receiveHorizontalSliderMoved(500, 50);
        QVERIFY(shows(14.0, 15.0));
        QVERIFY(pausedAgain(seen));
        QVERIFY(engine->isPaused());
        QVERIFY(shows(14.0, 15.0));
        seen = pauses.count();
        QTest::keyClick(player, Qt::Key_Right);
        QVERIFY(shows(23.5, 25.0));
        QVERIFY(pausedAgain(seen));

        // Playing: the label moves to the place sought at once and plays on from there.
        bar->togglePlay();
        QVERIFY(!engine->isPaused());
        QTest::keyClick(player, Qt::Key_Left);
        const int sought = player->playCurrentSeconds();
        QVERIFY2(sought >= 14 && sought <= 16, qPrintable(bar->timeText()));
        QTRY_VERIFY_WITH_TIMEOUT(player->playCurrentSeconds() >= sought + 1, 10000);
        QVERIFY(player->playCurrentSeconds() < sought + 5);
        QVERIFY(!std::isnan(engine->positionSeconds()));
        player->close();
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::kWaitGuardMs);
    }

    // ---- control bar ---------------------------------------------------------------------

    void seekSliderClicksAndDrags()
    {
        ConfigVideo bar;
        bar.resize(400, 56);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        auto *slider = bar.findChild<CusSlider *>("horizontalSlider");
        slider->setFixedWidth(400);
        QSignalSpy seek(&bar, &ConfigVideo::sendHorizontalSliderMoved);
        const int y = slider->height() / 2;
        // A click seeks once, where the button is let go.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(100, y));
        QCOMPARE(slider->value(), 250);
        QCOMPARE(seek.size(), 1);
        QCOMPARE(seek.first().at(0).toInt(), 250);
        QCOMPARE(seek.first().at(1).toInt(), bar.volumeSliderValue());
        // A click where the knob stands moves nothing and does not seek.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(100, y));
        QCOMPARE(slider->value(), 250);
        QCOMPARE(seek.size(), 1);
        seek.clear();

        // A drag moves the slider only; the engine's reports meanwhile do not move it, and the
        // release seeks once, to where the user let go (not where an earlier move was).
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(200, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(300, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        bar.setSliderValue(10); // the engine's report during a drag is ignored
        QCOMPARE(slider->value(), 750);
        QMouseEvent beyond(QEvent::MouseMove, QPointF(440, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &beyond);
        QCOMPARE(slider->value(), 1000);
        QCOMPARE(seek.size(), 0);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(120, y));
        QCOMPARE(seek.size(), 1);
        QCOMPARE(seek.first().at(0).toInt(), 300);
        QCOMPARE(seek.first().at(1).toInt(), bar.volumeSliderValue());
        QCOMPARE(slider->value(), 300);
        bar.setSliderValue(10);
        QCOMPARE(slider->value(), 10);
    }

    void volumeAndFullScreen()
    {
        PublicData::getPublicData()->setConfigValue("Video/VideoVolumn", "80");
        ConfigVideo bar;
        QCOMPARE(bar.volumeSliderValue(), 80);
        QSignalSpy volume(&bar, &ConfigVideo::sendVolume);
        QSignalSpy full(&bar, &ConfigVideo::sendFullScreen);
        auto *mute = bar.findChild<QPushButton *>("pushButton_setvolume");
        mute->click();
        QCOMPARE(bar.volumeSliderValue(), 0);
        QCOMPARE(volume.last().first().toInt(), 0);
        mute->click();
        QCOMPARE(bar.volumeSliderValue(), 80);
        QCOMPARE(volume.last().first().toInt(), 80);

        bar.findChild<QSlider *>("horizontalSlider_volume")->setValue(125);
        bar.volumeUp();
        QCOMPARE(bar.volumeSliderValue(), 128);
        bar.findChild<QSlider *>("horizontalSlider_volume")->setValue(5);
        bar.volumeDown();
        QCOMPARE(bar.volumeSliderValue(), 0);
        QCOMPARE(volume.last().first().toInt(), 0);

        bar.switchFullScreen();
        bar.switchFullScreen();
        QCOMPARE(full.size(), 2);
        QCOMPARE(full.at(0).first().toBool(), false);
        QCOMPARE(full.at(1).first().toBool(), true);
    }

    // ---- the player by keys alone ----------------------------------------------------------

    // The lesson's row played by Return: the player opens with the keys on play/pause, framed,
    // and the first Space pauses the lesson, the window still on the screen (not minimised by
    // a title-bar button that had the keys); Esc closes it.
    void playerOpensWithTheKeysOnPlay()
    {
        {
            FocusFrame::install();
            UserNotice::dismissShared(VideoFiles::noticeGroup());
            installLesson();
            VideoFilesUi page;
            QVERIFY(lessonsShown(page));
            page.resize(800, 430);
            page.show();
            QApplication::setActiveWindow(&page);
            QVERIFY(TestSupport::waitUntil([&] { return QApplication::activeWindow() == &page; }));
            VideoTableWidgetCell *row = page.shownRows().at(0);
            row->findChild<QPushButton *>(QStringLiteral("pushButton_download"))->setFocus(Qt::TabFocusReason);
            WindowKeys::click(&page, Qt::Key_Return);
            QVERIFY(TestSupport::waitUntil([&page] { return page.player() != nullptr; }));
            QPointer<VideoWidget> player = page.player();
            QVERIFY(TestSupport::waitUntil([&] { return player && QApplication::activeWindow() == player; }));
            QVERIFY(TestSupport::waitUntil([&] { return player->playCurrentSeconds() >= 1; }));
            auto *play = player->controlBar()->findChild<QPushButton *>(QStringLiteral("pushButton_playOrPause"));
            QVERIFY(play);
            QVERIFY2(player->focusWidget() == play, qPrintable(player->focusWidget() ? player->focusWidget()->objectName() : QString()));
            QVERIFY(TestSupport::waitUntil([&] { return FocusFrame::framedControl(player) == play; }));

            WindowKeys::click(player, Qt::Key_Space);
            QVERIFY(TestSupport::waitUntil([&] { return player->engine()->isPaused(); }));
            QCOMPARE(player->controlBar()->playState(), 3);
            QVERIFY(player->isVisible());
            QVERIFY(!(player->windowState() & Qt::WindowMinimized));

            WindowKeys::click(player, Qt::Key_Escape);
            QVERIFY(TestSupport::waitUntil([&] { return !player; }));
            QVERIFY(!row->isPlaying());
            QCOMPARE(row->buttonText(), QStringLiteral("播放"));
        }
        // The page is gone: the row stored the lesson it played (a write still to come would
        // fail on the bank of the next test and its notice take that test's keys).
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(DataFixture::scalar("select VideoSize from vCateList where cateListId = 1").toString(), QStringLiteral("8"));
    }

    // Every control of the player is reached by Tab, framed, and a button pressed by Return;
    // the player's keys work wherever the focus is (on a slider too): the arrows left and right
    // step 10 s (steps that add up), up and down change the volume, Space plays on after a
    // paused step, Esc closes the player.
    void playerByKeysAlone()
    {
        FocusFrame::install();
        UserNotice::dismissShared(VideoFiles::noticeGroup()); // a notice of a test before would hold the keys
        QVERIFY(installLongLesson());
        QPointer<VideoWidget> guard;
        VideoWidget *player = openPlayer(0, &guard, true);
        ConfigVideo *bar = player->controlBar();
        MediaPlayback *engine = player->engine();
        QVERIFY(TestSupport::waitUntil([&] { return player->playCurrentSeconds() >= 1; }));
        auto *seekSlider = bar->findChild<CusSlider *>(QStringLiteral("horizontalSlider"));
        auto *volumeSlider = bar->findChild<QSlider *>(QStringLiteral("horizontalSlider_volume"));
        QVERIFY(seekSlider && volumeSlider);

        // The caption "明题灯" is drawn as a button that does nothing: the player does not open
        // with the frame on it, and Tab never reaches it.
        auto *caption = player->findChild<QAbstractButton *>(QStringLiteral("pushButton_menu"));
        QVERIFY(caption && caption->isVisible());
        QVERIFY(player->focusWidget() != caption);
        QVERIFY(FocusFrame::framedControl(player) != caption);
        // Tab from the window's first focus reaches every shown control, each framed.
        QList<QWidget *> controls;
        for (QWidget *w : player->findChildren<QWidget *>())
            if ((qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSlider *>(w)) && w->isVisible() && w->isEnabled()
                && w != caption)
                controls << w;
        QVERIFY(controls.size() >= 9); // three in the title bar, six in the control bar
        QList<QWidget *> reached;
        for (int i = 0; i < 3 * controls.size() && reached.size() < controls.size(); ++i) {
            WindowKeys::click(player, Qt::Key_Tab);
            QWidget *focus = player->focusWidget();
            QVERIFY(focus);
            QVERIFY(focus != caption);
            QVERIFY2(TestSupport::waitUntil([&] { return FocusFrame::framedControl(player) == focus; }),
                     qPrintable(QStringLiteral("keys on %1, frame on %2").arg(focus->objectName(),
                         FocusFrame::framedControl(player) ? FocusFrame::framedControl(player)->objectName() : QStringLiteral("nothing"))));
            if (controls.contains(focus) && !reached.contains(focus))
                reached << focus;
        }
        for (QWidget *control : controls)
            QVERIFY2(reached.contains(control), qPrintable(control->objectName()));

        // The seek slider holds the focus: the arrows are the player's, not the slider's.
        bar->togglePlay(); // pause
        QVERIFY(engine->isPaused());
        seekSlider->setFocus(Qt::TabFocusReason);
        const double from = engine->positionSeconds();
        WindowKeys::click(player, Qt::Key_Right);
        WindowKeys::click(player, Qt::Key_Right); // counts from the place the first asked
        QVERIFY2(qAbs(engine->positionSeconds() - (from + 20)) < 1e-6, qPrintable(QString::number(engine->positionSeconds())));
        QCOMPARE(player->playCurrentSeconds(), int(from + 20));
        QCOMPARE(bar->timeText(), QStringLiteral("00:00:%1/00:00:30").arg(int(from + 20), 2, 10, QLatin1Char('0')));
        QCOMPARE(seekSlider->value(), int((from + 20) * 1000 / 30));
        WindowKeys::click(player, Qt::Key_Left);
        QVERIFY(qAbs(engine->positionSeconds() - (from + 10)) < 1e-6);
        QCOMPARE(player->focusWidget(), seekSlider);
        const int volume = bar->volumeSliderValue();
        WindowKeys::click(player, Qt::Key_Down);
        QCOMPARE(bar->volumeSliderValue(), volume - 10);
        QCOMPARE(engine->volume(), volume - 10);
        WindowKeys::click(player, Qt::Key_Up);
        QCOMPARE(bar->volumeSliderValue(), volume);
        // The volume slider holds it: the same.
        volumeSlider->setFocus(Qt::TabFocusReason);
        WindowKeys::click(player, Qt::Key_Up);
        QCOMPARE(bar->volumeSliderValue(), volume + 10);
        QCOMPARE(engine->volume(), volume + 10);
        WindowKeys::click(player, Qt::Key_Right);
        QVERIFY(qAbs(engine->positionSeconds() - (from + 20)) < 1e-6);

        // Space right after a paused step: the lesson plays on from the place sought.
        seekSlider->setFocus(Qt::TabFocusReason);
        QVERIFY(TestSupport::waitUntil([&] { return engine->isPaused() && bar->playState() == 3; }));
        WindowKeys::click(player, Qt::Key_Left);
        const double target = engine->positionSeconds();
        WindowKeys::click(player, Qt::Key_Space);
        QVERIFY(!engine->isPaused());
        QCOMPARE(bar->playState(), 2);
        QVERIFY(TestSupport::waitUntil([&] { return player->playCurrentSeconds() >= int(target) + 2; }));
        QVERIFY(!engine->isPaused());
        QCOMPARE(bar->playState(), 2);

        // Return presses every button reached (the close button last).
        QPushButton *exit = player->findChild<QPushButton *>(QStringLiteral("pushButton_exit"));
        for (QWidget *control : reached) {
            auto *button = qobject_cast<QPushButton *>(control);
            if (!button || button == exit)
                continue;
            button->setFocus(Qt::TabFocusReason);
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            WindowKeys::click(player, Qt::Key_Return);
            QVERIFY2(clicked.count() == 1, qPrintable(button->objectName()));
        }
        player->showNormal();
        QSignalSpy closed(player, &VideoWidget::sendVideoWidgetClose);
        exit->setFocus(Qt::TabFocusReason);
        WindowKeys::click(player, Qt::Key_Return);
        QCOMPARE(closed.count(), 1);
        QVERIFY(TestSupport::waitUntil([&] { return !guard; }));

        // Esc closes the player, the focus on a slider; full screen, the first Esc only returns
        // the window to its size.
        player = openPlayer(0, &guard, true);
        QVERIFY(TestSupport::waitUntil([&] { return player->playCurrentSeconds() >= 1; }));
        player->controlBar()->findChild<CusSlider *>(QStringLiteral("horizontalSlider"))->setFocus(Qt::TabFocusReason);
        QSignalSpy escaped(player, &VideoWidget::sendVideoWidgetClose);
        player->findChild<QPushButton *>(QStringLiteral("pushButton_max"))->click();
        QVERIFY(TestSupport::waitUntil([&] { return player->isMaximized(); }));
        WindowKeys::click(player, Qt::Key_Escape);
        QVERIFY(TestSupport::waitUntil([&] { return !player->isMaximized(); }));
        QCOMPARE(escaped.count(), 0);
        WindowKeys::click(player, Qt::Key_Escape);
        QCOMPARE(escaped.count(), 1);
        QVERIFY(TestSupport::waitUntil([&] { return !guard; }));
    }
};

QTEST_MAIN(TestVideoPages)
#include "tst_videopages.moc"

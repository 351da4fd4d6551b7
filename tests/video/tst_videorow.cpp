// The lesson row against the loopback test server and the fixture bank: download, pause,
// resume and completion; failures that reset the button; the states a stored lesson comes
// back in; playing; "重新下载"; and what the row stores when it goes.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "BankFixture.h"
#include "DataFixture.h"
#include "EventWait.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "SeenColours.h"
#include "VideoFixture.h"
#include "video/LessonDownloader.h"
#include "video/VideoLessonData.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "video/VideoTableWidgetCell.h"
#include "widgets/Theme.h"

using VideoFixture::content;
using VideoFixture::filesIn;
using VideoFixture::readFile;

class TestVideoRow : public QObject
{
    Q_OBJECT
private:
    TestHttpServer *m_server = nullptr;
    VideoFixture::ProgramFolder *m_folder = nullptr;
    const QByteArray m_body = content(400000);
    QScopedPointer<TestSupport::WarningTrap> m_doubleEnds;

    // A lesson as the page makes it of the bank's row: the state and the stored counters.
    VideoLessonData *lesson(int id, const QString &title, LessonState state = LessonState::NotDownloaded,
                            StoredLessonCounters stored = {},
                            const QString &path = QStringLiteral("/v/1.mp4"))
    {
        auto *l = new VideoLessonData;
        l->url = m_server->baseUrl() + path;
        l->dirPath = title;
        l->fileName = title + ".mp4";
        l->lessonId = id;
        l->state = state;
        setStoredCounters(*l, state, stored);
        return l;
    }
    QPushButton *button(VideoTableWidgetCell &row, const char *name)
    {
        return row.findChild<QPushButton *>(name);
    }
    QProgressBar *bar(VideoTableWidgetCell &row) { return row.findChild<QProgressBar *>("progressBar"); }
    // The pixels of the picture beside the status line drawn in the colour: the green of the
    // mark of a downloaded lesson, the grey of the download picture.
    static int seenInStatusPicture(VideoTableWidgetCell &row, const QColor &colour)
    {
        return SeenColours::count(SeenColours::grab(row.findChild<QLabel *>("label_downloadicon")), colour, 8);
    }
    static const QColor &markGreen()
    {
        static const QColor green(0, 170, 0);
        return green;
    }
    static const QColor &downloadGrey()
    {
        static const QColor grey(150, 150, 150);
        return grey;
    }
    // The green mark beside the status line that tells a lesson is downloaded.
    static bool showsDownloadedMark(VideoTableWidgetCell &row)
    {
        return seenInStatusPicture(row, markGreen()) >= 10 && seenInStatusPicture(row, downloadGrey()) == 0;
    }
    // The row as before any download: the download picture beside the status line and the
    // "下载" button with its icon.
    bool showsDownloadState(VideoTableWidgetCell &row)
    {
        const QImage icon = QIcon(":/VideoImages/images/VideoImages/cell_download.png").pixmap(20, 20).toImage();
        return seenInStatusPicture(row, downloadGrey()) >= 10 && seenInStatusPicture(row, markGreen()) == 0
            && row.buttonText() == QStringLiteral("下载")
            && button(row, "pushButton_download")->icon().pixmap(20, 20).toImage() == icon;
    }

private slots:
    void initTestCase()
    {
        VideoFixture::initVideoTest();
        m_server = new TestHttpServer;
        QVERIFY(m_server->start());
    }
    void cleanupTestCase()
    {
        UserNotice::dismissShared(VideoFiles::noticeGroup());
        delete m_server;
    }
    void init()
    {
        m_folder = new VideoFixture::ProgramFolder;
        QVERIFY(m_folder->openBank());
        m_server->clearRoutes();
        m_server->clearRequests();
        // A reply is ended once: Qt warns when one that failed is aborted again.
        m_doubleEnds.reset(new TestSupport::WarningTrap({QStringLiteral("must only be called once")}));
    }
    void cleanup()
    {
        // A row stores its lesson when it goes, through the writer: that write ends, and what it
        // told is gone, before this case's bank closes, so nothing of it reaches the next case.
        QVERIFY(BankFixture::settleWrites());
        TestSupport::drainEvents();
        UserNotice::dismissShared(VideoFiles::noticeGroup());
        const QStringList caught = m_doubleEnds->caught();
        m_doubleEnds.reset();
        delete m_folder;
        QVERIFY2(caught.isEmpty(), qPrintable(caught.join('\n')));
    }

    void downloadPausesResumesAndCompletes()
    {
        TestHttpServer::Reply slow = TestHttpServer::Reply::file(m_body);
        slow.chunkSize = 20000;
        slow.chunkDelayMs = 20;
        m_server->route("*", "/v/1.mp4", slow);
        VideoTableWidgetCell row;
        row.setLessonData(0, lesson(1, QStringLiteral("第一讲")));
        Theme::current().useColor("0,170,0,255");
        QCOMPARE(row.statusText(), QStringLiteral("您还未下载该视频"));
        QVERIFY(!showsDownloadedMark(row));
        QVERIFY(showsDownloadState(row));
        QVERIFY(QFileInfo(m_folder->lessonFolder(QStringLiteral("第一讲"))).isDir());

        button(row, "pushButton_download")->click();
        QCOMPARE(row.buttonText(), QStringLiteral("暂停"));
        QTRY_VERIFY_WITH_TIMEOUT(row.lesson()->receivedBytes >= 60000, 10000);
        QCOMPARE(row.state(), LessonState::Partial);
        QVERIFY(row.statusText().contains(QStringLiteral("速度：")));
        button(row, "pushButton_download")->click(); // pause
        QCOMPARE(row.buttonText(), QStringLiteral("下载"));
        // Paused, the row shows no "downloaded" mark and says what it kept, not a speed.
        QVERIFY(!showsDownloadedMark(row));
        QVERIFY(showsDownloadState(row));
        QVERIFY2(row.statusText().startsWith(QStringLiteral("已接收：")), qPrintable(row.statusText()));
        // The begun download is stored when it pauses, not only when the row goes (the writer
        // stores it off the GUI thread).
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(DataFixture::scalar("select choose from vCateList where cateListId = 1").toString(), QStringLiteral("1"));
        QCOMPARE(DataFixture::scalar("select VideoSize from vCateList where cateListId = 1").toString(),
                 QString::number(m_body.size()));
        const QString partial = m_folder->lessonFolder(QStringLiteral("第一讲")) + "/1.mp4.part";
        const qint64 kept = QFileInfo(partial).size();
        QVERIFY(kept > 0 && kept < m_body.size());
        QTest::qWait(100); // on purpose: a write after the pause would land in this time
        QCOMPARE(QFileInfo(partial).size(), kept);

        button(row, "pushButton_download")->click(); // resume
        QCOMPARE(row.buttonText(), QStringLiteral("暂停"));
        QTRY_COMPARE_WITH_TIMEOUT(row.statusText(), QStringLiteral("下载已完成"), 15000);
        QCOMPARE(row.state(), LessonState::Downloaded);
        QCOMPARE(row.buttonText(), QStringLiteral("播放"));
        QVERIFY(showsDownloadedMark(row));
        QCOMPARE(readFile(row.playPath()), m_body);
        QCOMPARE(filesIn(m_folder->lessonFolder(QStringLiteral("第一讲"))), QStringList{"1.mp4"});
        QCOMPARE(bar(row)->value(), bar(row)->maximum());
        // Stored at once, not only when the row goes.
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(DataFixture::scalar("select choose from vCateList where cateListId = 1").toString(), QStringLiteral("2"));
        QCOMPARE(DataFixture::scalar("select VideoSize from vCateList where cateListId = 1").toString(),
                 QString::number(m_body.size()));
        // No validator came with the file: the resume asks for the .part's last bytes again.
        QCOMPARE(m_server->requestsTo("/v/1.mp4").last().header("Range"),
                 QByteArray("bytes=") + QByteArray::number(kept - LessonDownloader::kOverlapBytes) + "-");
    }

    // A server that takes the request and never answers: the download fails after the time-out
    // and the row is ready to download again, nothing kept.
    void silentServerResetsTheRow()
    {
        QVERIFY(VideoFixture::writeFile(m_folder->path("Config.ini"), "[WebServices]\nRequestTimeoutMs=600\n"));
        m_server->route("GET", "/v/1.mp4", TestHttpServer::Reply::silence());
        VideoTableWidgetCell row;
        row.setLessonData(0, lesson(1, QStringLiteral("第一讲")));
        button(row, "pushButton_download")->click();
        QCOMPARE(row.buttonText(), QStringLiteral("暂停"));
        QTRY_COMPARE_WITH_TIMEOUT(UserNotice::lastShared(VideoFiles::noticeGroup()), QStringLiteral("视频下载失败：服务器长时间没有响应，请检查网络连接后重试。"),
                                  10000);
        QCOMPARE(row.buttonText(), QStringLiteral("下载"));
        QVERIFY(showsDownloadState(row));
        QCOMPARE(row.state(), LessonState::NotDownloaded);
        QCOMPARE(row.statusText(), QStringLiteral("您还未下载该视频"));
        QVERIFY(!QFile::exists(row.playPath() + ".part"));
    }

    void networkErrorResetsTheButton()
    {
        TestHttpServer::Reply cut = TestHttpServer::Reply::file(m_body);
        cut.cutAfter = 150000;
        m_server->route("GET", "/v/1.mp4", cut);
        VideoTableWidgetCell row;
        row.setLessonData(0, lesson(1, QStringLiteral("第一讲")));
        button(row, "pushButton_download")->click();
        QTRY_COMPARE_WITH_TIMEOUT(UserNotice::lastShared(VideoFiles::noticeGroup()), QStringLiteral("视频下载失败：网络连接中断，数据没有接收完整，请重试。"), 10000);
        QCOMPARE(row.buttonText(), QStringLiteral("下载"));
        QVERIFY(showsDownloadState(row));
        QCOMPARE(row.state(), LessonState::Partial);
        QVERIFY(row.statusText().startsWith(QStringLiteral("已接收：")));
        QVERIFY(!showsDownloadedMark(row));
        // The next press resumes behind the prefix.
        m_server->clearRoutes();
        m_server->route("*", "/v/1.mp4", TestHttpServer::Reply::file(m_body));
        button(row, "pushButton_download")->click();
        QTRY_COMPARE_WITH_TIMEOUT(row.statusText(), QStringLiteral("下载已完成"), 10000);
        QVERIFY(showsDownloadedMark(row));
        QCOMPARE(readFile(row.playPath()), m_body);
    }

    void errorAnswerLeavesNoLessonFile()
    {
        m_server->route("GET", "/v/1.mp4", TestHttpServer::Reply::text("<html>no</html>", 404));
        UserNotice::dismissShared(VideoFiles::noticeGroup());
        VideoTableWidgetCell row;
        row.setLessonData(0, lesson(1, QStringLiteral("第一讲")));
        button(row, "pushButton_download")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!UserNotice::lastShared(VideoFiles::noticeGroup()).isEmpty(), 10000);
        // The missing file in the user's words; its status only in the log.
        const QString told = UserNotice::lastShared(VideoFiles::noticeGroup());
        QVERIFY2(told.contains(QStringLiteral("服务器上没有找到所需的文件")) && !told.contains("404"), qPrintable(told));
        QCOMPARE(row.buttonText(), QStringLiteral("下载"));
        QVERIFY(showsDownloadState(row));
        QCOMPARE(row.state(), LessonState::NotDownloaded);
        QCOMPARE(row.statusText(), QStringLiteral("您还未下载该视频"));
        QVERIFY(!showsDownloadedMark(row));
        QCOMPARE(filesIn(m_folder->lessonFolder(QStringLiteral("第一讲"))), QStringList());
    }

    void storedStatesComeBack_data()
    {
        QTest::addColumn<LessonState>("state");
        QTest::addColumn<QString>("file");
        QTest::addColumn<LessonState>("shownState");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");
        QTest::newRow("downloaded, file deleted")
            << LessonState::Downloaded << "" << LessonState::NotDownloaded << QStringLiteral("您还未下载该视频") << QStringLiteral("下载");
        QTest::newRow("played, file deleted")
            << LessonState::Played << "" << LessonState::NotDownloaded << QStringLiteral("您还未下载该视频") << QStringLiteral("下载");
        QTest::newRow("partial, nothing kept")
            << LessonState::Partial << "" << LessonState::NotDownloaded << QStringLiteral("您还未下载该视频") << QStringLiteral("下载");
        QTest::newRow("downloaded")
            << LessonState::Downloaded << "1.mp4" << LessonState::Downloaded << QStringLiteral("下载已完成") << QStringLiteral("播放");
        QTest::newRow("played")
            << LessonState::Played << "1.mp4" << LessonState::Played << QStringLiteral("已播放：00:05:00  总时长：00:30:00") << QStringLiteral("播放");
        QTest::newRow("not stored, file complete")
            << LessonState::NotDownloaded << "1.mp4" << LessonState::Downloaded << QStringLiteral("下载已完成") << QStringLiteral("播放");
        QTest::newRow("not stored, download begun")
            << LessonState::NotDownloaded << "1.mp4.part" << LessonState::Partial
            << QStringLiteral("已接收：0.01MB  文件总大小：0.38MB") << QStringLiteral("下载");
        QTest::newRow("older partial under the lesson's name")
            << LessonState::Partial << "1.mp4" << LessonState::Partial
            << QStringLiteral("已接收：0.01MB  文件总大小：0.38MB")
            << QStringLiteral("下载");
    }
    void storedStatesComeBack()
    {
        QFETCH(LessonState, state);
        QFETCH(QString, file);
        QFETCH(LessonState, shownState);
        QFETCH(QString, status);
        QFETCH(QString, button);
        const QString folder = m_folder->lessonFolder(QStringLiteral("第一讲"));
        if (!file.isEmpty()) {
            QDir().mkpath(folder);
            QFile f(folder + "/" + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(m_body.left(10000));
        }
        const qint64 total = state == LessonState::Played ? 1800 : m_body.size();
        const qint64 current = state == LessonState::Played ? 300 : 10000;
        VideoTableWidgetCell row;
        row.setLessonData(0, lesson(1, QStringLiteral("第一讲"), state, {total, current}));
        QCOMPARE(row.state(), shownState);
        QCOMPARE(row.statusText(), status);
        QCOMPARE(row.buttonText(), button);
        QCOMPARE(showsDownloadedMark(row), shownState >= LessonState::Downloaded);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(row.startPosition(), shownState == LessonState::Played ? 300 : 0);
        if (state == LessonState::Partial && !file.isEmpty())
            QCOMPARE(filesIn(folder), QStringList{"1.mp4.part"});
    }

    // The bank's pair of counters holds bytes or, once played, seconds: each lands in the field
    // that names it and is stored back as it came.
    void storedCountersNameTheirMeaning_data()
    {
        QTest::addColumn<LessonState>("state");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("progress");
        QTest::addColumn<QList<qint64>>("fields"); // bytes of the file, on disk, duration, played
        QTest::newRow("not downloaded") << LessonState::NotDownloaded << qint64(0) << qint64(0)
                                        << QList<qint64>{0, 0, 0, 0};
        QTest::newRow("partly") << LessonState::Partial << qint64(1000) << qint64(400) << QList<qint64>{1000, 400, 0, 0};
        QTest::newRow("downloaded") << LessonState::Downloaded << qint64(1000) << qint64(1000)
                                    << QList<qint64>{1000, 1000, 0, 0};
        QTest::newRow("played") << LessonState::Played << qint64(1800) << qint64(300) << QList<qint64>{0, 0, 1800, 300};
        QTest::newRow("a state of no name") << LessonState(7) << qint64(5) << qint64(6) << QList<qint64>{5, 6, 0, 0};
    }
    void storedCountersNameTheirMeaning()
    {
        QFETCH(LessonState, state);
        QFETCH(qint64, size);
        QFETCH(qint64, progress);
        QFETCH(QList<qint64>, fields);
        VideoLessonData lesson;
        setStoredCounters(lesson, state, {size, progress});
        QCOMPARE((QList<qint64>{lesson.fileBytes, lesson.receivedBytes, lesson.durationSeconds, lesson.playedSeconds}),
                 fields);
        const StoredLessonCounters stored = storedCounters(lesson, state);
        QCOMPARE(stored.size, size);
        QCOMPARE(stored.progress, progress);
    }

    // A played lesson whose file has gone is stored as not downloaded without a length: its
    // seconds are not taken for the bytes of the next download.
    void playedLessonWithoutItsFileKeepsNoSeconds()
    {
        VideoTableWidgetCell row;
        row.setLessonData(0, lesson(1, QStringLiteral("第一讲"), LessonState::Played, {1800, 300}));
        QCOMPARE(row.state(), LessonState::NotDownloaded);
        QCOMPARE(row.lesson()->fileBytes, 0);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(DataFixture::scalar("select choose from vCateList where cateListId = 1").toString(), QStringLiteral("0"));
        QCOMPARE(DataFixture::scalar("select VideoSize from vCateList where cateListId = 1").toString(), QStringLiteral("0"));
        QCOMPARE(DataFixture::scalar("select PlaybackProgress from vCateList where cateListId = 1").toString(),
                 QStringLiteral("0"));
    }

    void partialOfFiftyMebibytes()
    {
        const QString folder = m_folder->lessonFolder(QStringLiteral("第一讲"));
        QDir().mkpath(folder);
        QFile f(folder + "/1.mp4.part");
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(52428800));
        f.close();
        VideoTableWidgetCell row;
        row.setLessonData(0, lesson(1, QStringLiteral("第一讲"), LessonState::Partial, {209715200, 0}));
        QCOMPARE(row.statusText(), QStringLiteral("已接收：50.00MB  文件总大小：200.00MB"));
        QCOMPARE(bar(row)->value(), 52428800);
        QCOMPARE(bar(row)->maximum(), 209715200);
    }

    void hostileTitleStaysInsideVideoData()
    {
        VideoTableWidgetCell row;
        row.setLessonData(0, lesson(1, QStringLiteral("../../逃逸")));
        const QString videoData = QDir(m_folder->bankFolder() + "/VideoData").canonicalPath();
        QCOMPARE(QFileInfo(row.lessonFolder()).canonicalPath(), videoData);
        QVERIFY(!QFileInfo::exists(m_folder->path("逃逸")));
    }

    // The title on the row's line as wide as the row gives it: a title longer than the line
    // ends with "…" and fits it, never cut at the line's edge; the whole title is its tool tip.
    void titleFitsItsLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << QStringLiteral("第一讲 阴阳学说") << false;
        QTest::newRow("longer than the line")
            << QStringLiteral("第07讲 藏象学说（下）：六腑、奇恒之腑与脏腑之间的关系及其临床意义，兼论气血津液与病因病机的要点") << true;
    }

    void titleFitsItsLine()
    {
        QFETCH(QString, title);
        QFETCH(bool, elided);
        VideoTableWidgetCell row;
        row.setLessonData(0, lesson(1, title));
        row.resize(640, 70);
        row.show();
        auto *line = row.findChild<QLabel *>(QStringLiteral("label_text"));
        QVERIFY(line);
        QVERIFY(TestSupport::waitUntil([&] { return line->isVisible() && line->width() > 100; }));
        QCOMPARE(line->toolTip(), title);
        const auto fits = [line] { return line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width(); };
        QVERIFY2(fits(), qPrintable(line->text()));
        QCOMPARE(line->text().endsWith(QChar(0x2026)), elided);
        QCOMPARE(line->text() == title, !elided);
        if (elided)
            QVERIFY(title.startsWith(line->text().chopped(1)));
        // Wider: more of the title, still fitting.
        const QString before = line->text();
        row.resize(1200, 70);
        QVERIFY(TestSupport::waitUntil([&] { return line->width() > 600; }));
        QVERIFY2(fits(), qPrintable(line->text()));
        QVERIFY(line->text().size() >= before.size());
    }

    void formatSeconds_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00:00:00";
        QTest::newRow("65") << qint64(65) << "00:01:05";
        QTest::newRow("3600") << qint64(3600) << "01:00:00";
        QTest::newRow("360000") << qint64(360000) << "100:00:00";
    }
    void formatSeconds()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(VideoTableWidgetCell::formatSeconds(seconds), text);
    }

    void playingAndStoring()
    {
        const QString folder = m_folder->lessonFolder(QStringLiteral("第一讲"));
        QDir().mkpath(folder);
        QFile f(folder + "/1.mp4");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_body);
        f.close();
        auto *row = new VideoTableWidgetCell;
        row->setLessonData(0, lesson(1, QStringLiteral("第一讲"), LessonState::Downloaded, {m_body.size(), m_body.size()}));
        QSignalSpy play(row, &VideoTableWidgetCell::sendPlayVideo);
        button(*row, "pushButton_download")->click();
        QCOMPARE(play.size(), 1);
        QCOMPARE(play.first().at(1).toInt(), 0);
        QCOMPARE(play.first().at(2).toString(), folder + "/1.mp4");
        row->setPlaying(true);
        QCOMPARE(row->buttonText(), QStringLiteral("停止"));
        // A first play shows no byte counts as times.
        QCOMPARE(row->statusText(), QStringLiteral("已播放：00:00:00  总时长：00:00:00"));
        button(*row, "pushButton_download")->click();
        QCOMPARE(play.last().at(1).toInt(), 1); // the stop request
        row->setPlayTimes(1800, 300);
        row->setPlaying(false);
        QCOMPARE(row->statusText(), QStringLiteral("已播放：00:05:00  总时长：00:30:00"));
        QCOMPARE(row->startPosition(), 300);
        delete row;
        QVERIFY(BankFixture::settleWrites()); // the row's writes are made after it has gone
        QCOMPARE(DataFixture::scalar("select choose from vCateList where cateListId = 1").toString(), QStringLiteral("3"));
        QCOMPARE(DataFixture::scalar("select VideoSize from vCateList where cateListId = 1").toString(), QStringLiteral("1800"));
        QCOMPARE(DataFixture::scalar("select PlaybackProgress from vCateList where cateListId = 1").toString(), QStringLiteral("300"));
        QCOMPARE(DataFixture::scalar("select LocalVideoPath from vCateList where cateListId = 1").toString(), folder);
    }

    // The lesson's state is stored where it changes, so a bank that refuses the write is told
    // while the row is on screen; the row goes without writing or crashing.
    void stateNotStoredIsTold_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("stored state corrected at showing") << "show";
        QTest::newRow("play begun") << "play";
        QTest::newRow("player's times") << "times";
        QTest::newRow("download paused") << "pause";
    }

    void stateNotStoredIsTold()
    {
        QFETCH(QString, change);
        const QString folder = m_folder->lessonFolder(QStringLiteral("第一讲"));
        QDir().mkpath(folder);
        QFile f(folder + "/1.mp4");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_body);
        f.close();
        TestHttpServer::Reply slow = TestHttpServer::Reply::file(m_body);
        slow.chunkSize = 20000;
        slow.chunkDelayMs = 20;
        m_server->route("*", "/v/2.mp4", slow);
        UserNotice::dismissShared(VideoFiles::noticeGroup());

        QVERIFY(DataFixture::exec(QStringLiteral("alter table vCateList rename to vCateListGone")));
        // A statement the bank refuses for no reason of the file (SQLITE_ERROR): what failed and
        // the bank's file named.
        const QString notSaved = VideoTableWidgetCell::notSavedText(BankError{QStringLiteral("update vCateList"), 1});
        QVERIFY2(notSaved.startsWith(QStringLiteral("该视频的下载和播放进度没有保存：题库文件“")), qPrintable(notSaved));
        auto *row = new VideoTableWidgetCell;
        if (change == QLatin1String("show")) {
            // Stored as played, but the file is gone: shown (and stored) as not downloaded.
            row->setLessonData(0, lesson(1, QStringLiteral("第二讲"), LessonState::Played, {1800, 300}));
            QCOMPARE(row->state(), LessonState::NotDownloaded);
        } else if (change == QLatin1String("pause")) {
            row->setLessonData(0, lesson(1, QStringLiteral("第二讲"), LessonState::NotDownloaded, {}, QStringLiteral("/v/2.mp4")));
            button(*row, "pushButton_download")->click();
            QTRY_COMPARE_WITH_TIMEOUT(UserNotice::lastShared(VideoFiles::noticeGroup()),
                                      notSaved, 10000); // the begun download
            UserNotice::dismissShared(VideoFiles::noticeGroup());
            // The pause stores the bytes received since.
            const qint64 told = row->lesson()->receivedBytes;
            QTRY_VERIFY_WITH_TIMEOUT(row->lesson()->receivedBytes > told, 10000);
            QVERIFY(UserNotice::lastShared(VideoFiles::noticeGroup()).isEmpty()); // not told with every packet
            button(*row, "pushButton_download")->click();
        } else {
            row->setLessonData(0, lesson(1, QStringLiteral("第一讲"), LessonState::Downloaded, {m_body.size(), m_body.size()}));
            QVERIFY(UserNotice::lastShared(VideoFiles::noticeGroup()).isEmpty());
            row->setPlaying(true);
            if (change == QLatin1String("times")) {
                UserNotice::dismissShared(VideoFiles::noticeGroup());
                row->setPlayTimes(1800, 300);
            }
        }
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(UserNotice::lastShared(VideoFiles::noticeGroup()), notSaved);
        QList<MyMessageBox *> shown;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<MyMessageBox *>(w);
            if (box && box->isVisible())
                shown << box;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->message(), notSaved);
        delete row;
        QVERIFY(DataFixture::exec(QStringLiteral("alter table vCateListGone rename to vCateList")));
        UserNotice::dismissShared(VideoFiles::noticeGroup());
    }

    void downloadAgainStartsFromScratch()
    {
        const QString folder = m_folder->lessonFolder(QStringLiteral("第一讲"));
        QDir().mkpath(folder);
        QFile f(folder + "/1.mp4");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old lesson");
        f.close();
        m_server->route("*", "/v/1.mp4", TestHttpServer::Reply::file(m_body));
        VideoTableWidgetCell row;
        row.setLessonData(0, lesson(1, QStringLiteral("第一讲"), LessonState::Played, {1800, 300}));
        button(row, "pushButton_downloadagain")->click();
        QCOMPARE(row.buttonText(), QStringLiteral("暂停"));
        QTRY_COMPARE_WITH_TIMEOUT(row.statusText(), QStringLiteral("下载已完成"), 10000);
        QCOMPARE(readFile(folder + "/1.mp4"), m_body);
        const auto requests = m_server->requestsTo("/v/1.mp4");
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests.first().header("Range").isEmpty());
    }
};

QTEST_MAIN(TestVideoRow)
#include "tst_videorow.moc"

// The local video library: the folder scan by name pattern, the list file "config.xml"
// (round trip, refusals of what is no list, replacement in one step), the side panel built from
// it, and the scrambling tool writing a folder in batch with true success and failure marks.

#include <QCheckBox>
#include <QDesktopServices>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <memory>

#include "EventWait.h"
#include "TestSupport.h"
#include "FullDisk.h"
#include "platform/DurableFile.h"
#include "MediaFixtures.h"
#include "VideoFixture.h"
#include "core/PublicData.h"
#include "platform/FileManager.h"
#include "video/FFmpegWidget.h"
#include "video/LibraryScanner.h"
#include "video/MediaModule.h"
#include "video/ReadAndWriteXml.h"
#include "video/VideoFilesDelegate.h"
#include "video/VideoFilesModel.h"
#include "video/VideoFilesNavigationForm.h"
#include "video/VideoLessonData.h"
#include "widgets/UserNotice.h"
#include "video/engine/MediaEngine.h"
#include "video/playback/LessonScramble.h"

using VideoFixture::readFile;
using VideoFixture::writeFile;

namespace {
struct Scan {
    QList<QPair<QString, int>> files;
    QList<int> batches; // the size of each
    int result = 1;
    QString message;
};

Scan scan(LibraryScanner &thread, const QString &folder, int first)
{
    Scan s;
    // The reports are handled on this (the polling) thread; gone with the context, they cannot
    // reach the result after it is returned.
    QObject context;
    QObject::connect(&thread, &LibraryScanner::sendFindFiles, &context, [&](const QFileInfoList &files, int firstIndex) {
        for (int i = 0; i < files.size(); ++i)
            s.files.append({files.at(i).filePath(), firstIndex + i});
        s.batches.append(files.size());
    });
    QObject::connect(&thread, &LibraryScanner::sendThread, &context, [&](int ret, const QString &message) {
        s.result = ret;
        s.message = message;
    });
    thread.setTask(LibraryScanner::Task::FindFiles, folder, first);
    thread.start();
    if (!TestSupport::waitUntil([&s] { return s.result != 1; }))
        qWarning("the search did not end");
    thread.wait();
    thread.disconnect();
    return s;
}

DirAndFiles folder(const QString &name, const QString &path, const QStringList &files)
{
    DirAndFiles d;
    d.dirName = name;
    d.dirPath = path;
    for (const QString &f : files) {
        FileAndPlayTime entry;
        entry.fileName = f;
        d.files.append(entry);
    }
    return d;
}
// The tool's input folder in the program folder, pointed at by its setting, holding a clip of
// 320x240 at 25 pictures a second (3 s: well beyond the muxer's buffer) for each name.
bool toolInputWithClips(VideoFixture::ProgramFolder &program, const QStringList &names, double seconds = 3)
{
    const QString input = program.path("in");
    MediaFixtures::ClipOptions options;
    options.seconds = seconds;
    options.width = 320;
    options.height = 240;
    options.fps = 25;
    if (!QDir().mkpath(input))
        return false;
    for (const QString &name : names) {
        if (!MediaFixtures::makeClip(input + "/" + name, options))
            return false;
    }
    PublicData::getPublicData()->setConfigValue("EncryVideoDir", input);
    return true;
}

// The container's duration in microseconds, -1 when it cannot be read.
qint64 mediaDuration(const QString &path)
{
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    const qint64 duration = avformat_find_stream_info(ic, nullptr) >= 0 ? qint64(ic->duration) : -1;
    avformat_close_input(&ic);
    return duration;
}

// A media file whole: as long as its source, every stream decoding to its end without an error;
// else why not.
QString wholeAs(const QString &path, const QString &source)
{
    const qint64 written = mediaDuration(path), expected = mediaDuration(source);
    if (expected < 0)
        return QStringLiteral("%1 is no finished output: no source has its name").arg(path);
    if (written != expected)
        return QStringLiteral("%1 lasts %2 us, its source %3 us").arg(path).arg(written).arg(expected);
    QString errors;
    if (!MediaFixtures::runFfmpeg({"-xerror", "-i", path, "-f", "null", "-"}, &errors) || !errors.isEmpty())
        return QStringLiteral("%1 does not decode to its end: %2").arg(path, errors);
    return QString();
}

// When the scrambling tool goes in the middle of a batch.
enum class Gone { InClicksTurn, FirstPartlyWritten, SecondBegun };
} // namespace
Q_DECLARE_METATYPE(Gone)

// Receives the file URLs the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class TestVideoLibrary : public QObject
{
    Q_OBJECT
private:
    QString shotFolder() const
    {
        return TestSupport::shotFolder();
    }

private slots:
    void initTestCase() { VideoFixture::initVideoTest(); }
    void cleanupTestCase() { UserNotice::dismissShared(VideoFiles::noticeGroup()); }

    void scanListsMediaFilesByPattern()
    {
        QTemporaryDir dir;
        for (const char *name : {"A.MP4", "b.mkv", "notes.txt", "clips/c.mp4", "week1.mpg/d.avi", ".hidden.mp4"})
            QVERIFY(writeFile(dir.filePath(name), "x"));
        LibraryScanner thread;
        const Scan s = scan(thread, dir.path(), 5);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.message, QString());
        const QList<QPair<QString, int>> expected{{dir.filePath("week1.mpg/d.avi"), 5},
                                                  {dir.filePath("A.MP4"), 6},
                                                  {dir.filePath("b.mkv"), 7}};
        QCOMPARE(s.files, expected);
        QCOMPARE(LibraryScanner::getNameFilters().size(), 33);
    }

    void scanSendsFilesInBatches()
    {
        const int total = 2 * LibraryScanner::BatchFiles + 10;
        QTemporaryDir dir;
        QList<QPair<QString, int>> expected;
        for (int i = 0; i < total; ++i) {
            const QString name = dir.filePath(QStringLiteral("v%1.mp4").arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY(writeFile(name, "x"));
            expected.append({name, 3 + i});
        }
        LibraryScanner thread;
        const Scan s = scan(thread, dir.path(), 3);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.files, expected); // every file once, numbered on across the batches
        QVERIFY(s.batches.size() >= 3);
        for (int size : s.batches)
            QVERIFY(size > 0 && size <= LibraryScanner::BatchFiles);
    }

    // What the page does at a walk's first batch: busy a while (the walk ends meanwhile), its
    // end still comes after its last batch, every file once; stopped, it tells no other batch
    // and its end still comes; gone with its scanner, nothing more is told and nothing breaks.
    void walkAtItsFirstBatch_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("busy") << "busy";
        QTest::newRow("stops the walk") << "stops";
        QTest::newRow("goes with its scanner") << "goes";
    }
    void walkAtItsFirstBatch()
    {
        QFETCH(QString, page);
        const int total = 4 * LibraryScanner::BatchFiles + 10; // the last batch sent at the end of the walk
        QTemporaryDir dir;
        for (int i = 0; i < total; ++i)
            QVERIFY(writeFile(dir.filePath(QStringLiteral("v%1.mp4").arg(i, 4, 10, QLatin1Char('0'))), "x"));
        auto *scanner = new LibraryScanner;
        QPointer<LibraryScanner> alive(scanner);
        const auto cleanup = qScopeGuard([&alive] { delete alive.data(); });
        QStringList told;
        int files = 0;
        QObject pageObject;
        QObject::connect(scanner, &LibraryScanner::sendFindFiles, &pageObject, [&](const QFileInfoList &batch, int first) {
            if (first != files)
                told << QStringLiteral("batch from %1 after %2 files").arg(first).arg(files);
            files += batch.size();
            if (first != 0) {
                if (page == "stops")
                    told << QStringLiteral("batch after the stop");
                return;
            }
            told << QStringLiteral("first batch");
            // The walk goes on meanwhile: more batches are on their way.
            if (page == "busy") {
                QVERIFY(scanner->wait()); // the walk has ended: its last batches and end wait here
            } else {
                scanner->stop();
                if (page == "goes")
                    delete scanner;
            }
        });
        QObject::connect(scanner, &LibraryScanner::sendThread, &pageObject, [&](int ret) {
            told << QStringLiteral("end %1 after %2").arg(ret).arg(files == total ? "every file" : "some files");
        });
        scanner->setTask(LibraryScanner::Task::FindFiles, dir.path(), 0);
        scanner->start();
        QVERIFY(TestSupport::waitUntil([&] { return page == "goes" ? !told.isEmpty() : told.join(',').contains("end"); }));
        QVERIFY(TestSupport::nextTurns());
        const QStringList expected = page == "busy" ? QStringList{"first batch", "end 0 after every file"}
                                   : page == "stops" ? QStringList{"first batch", "end 0 after some files"}
                                                     : QStringList{"first batch"};
        QCOMPARE(told, expected);
        QCOMPARE(bool(alive), page != "goes");
    }

    void scanOfAMissingFolderFails()
    {
        LibraryScanner thread;
        const Scan s = scan(thread, "/nonexistent/folder", 0);
        QCOMPARE(s.result, -1);
        QCOMPARE(s.message, QStringLiteral("[error]:dir.exists(/nonexistent/folder)"));
        QVERIFY(s.files.isEmpty());
    }

    void listFileRoundTrip()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("config.xml");
        QVector<DirAndFiles> list{folder(QStringLiteral("课程&<一>"), "/data/\"v\"", {QStringLiteral("第一讲.mp4"), "a<b>.mkv"}),
                                  folder("empty", "/data/empty", {})};
        list.first().files.last().playTime = "75";
        ReadAndWriteXml xml;
        QCOMPARE(xml.writeXmlFile(file, list), 0);
        const QByteArray text = readFile(file);
        QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(text.contains("\n    <TopLevelItem"));
        QVERIFY(text.contains("\n        <Filename PlayTime=\"0\">"));
        QVERIFY(text.contains("<TopLevelItem DirName=\"empty\" DirPath=\"/data/empty\"/>"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.xml"});

        QVector<DirAndFiles> back{folder("kept", "/kept", {})};
        QCOMPARE(xml.readXmlFile(file, back), 0);
        QCOMPARE(back.size(), 3); // appended behind what was there
        QCOMPARE(back.at(1).dirName, QStringLiteral("课程&<一>"));
        QCOMPARE(back.at(1).dirPath, QStringLiteral("/data/\"v\""));
        QCOMPARE(back.at(1).files.size(), 2);
        QCOMPARE(back.at(1).files.at(0).fileName, QStringLiteral("第一讲.mp4"));
        QCOMPARE(back.at(1).files.at(1).fileName, QStringLiteral("a<b>.mkv"));
        QCOMPARE(back.at(1).files.at(1).playTime, QStringLiteral("75"));
        QCOMPARE(back.at(2).files.size(), 0);

        QCOMPARE(xml.writeXmlFile(file, {}), 0);
        QCOMPARE(QFileInfo(file).size(), 0);
    }

    // A saved list survives a power cut: its new text is synced in a file beside it before that
    // file takes the list's name, and the folder is synced after the rename (until then the
    // rename may be lost and the old list come back).
    void listSaveIsDurable()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("config.xml");
        ReadAndWriteXml xml;
        QCOMPARE(xml.writeXmlFile(file, {folder("old", "/old", {"a.mp4"})}), 0);
        struct Sync {
            char kind;
            QString path;
            bool listIsNew; // config.xml held the new list at that sync
        };
        QVector<Sync> syncs;
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
            syncs.append({kind, QFileInfo(path).absoluteFilePath(), readFile(file).contains("DirName=\"new\"")});
        });
        const auto stop = qScopeGuard([] { DurableFile::setSyncObserverForTesting({}); });
        QCOMPARE(xml.writeXmlFile(file, {folder("new", "/new", {"b.mp4"})}), 0);
        QVERIFY(readFile(file).contains("DirName=\"new\""));
        const QString folderPath = QFileInfo(dir.path()).absoluteFilePath();
        const auto folderSynced = std::find_if(syncs.cbegin(), syncs.cend(), [&](const Sync &sync) {
            return sync.kind == 'd' && sync.path == folderPath && sync.listIsNew;
        });
        QVERIFY2(folderSynced != syncs.cend(), "the folder was not synced after the new list took its name");
        const auto contentSynced = std::find_if(syncs.cbegin(), folderSynced, [&](const Sync &sync) {
            return sync.kind == 'f' && sync.path != QFileInfo(file).absoluteFilePath() && !sync.listIsNew;
        });
        QVERIFY2(contentSynced != folderSynced, "the new text was not synced before it took the list's name");
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.xml"});
    }

    void listFileReadingRules()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("config.xml");
        QVERIFY(writeFile(file, "<root><Other/><TopLevelItem DirName=\"d\"><Filename>f.mp4</Filename><x>y</x>"
                                "<Filename PlayTime=\"\">g.mp4</Filename></TopLevelItem></root>"));
        ReadAndWriteXml xml;
        QVector<DirAndFiles> list;
        QCOMPARE(xml.readXmlFile(file, list), 0);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().dirPath, QString());
        QCOMPARE(list.first().files.size(), 2);
        QCOMPARE(list.first().files.at(0).playTime, QStringLiteral("0"));
        QCOMPARE(list.first().files.at(1).playTime, QStringLiteral("0"));
    }

    void listFilesThatAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("other root") << QByteArray("<Root><TopLevelItem/></Root>") << "Not a root file";
        QTest::newRow("not xml") << QByteArray("this is no list") << "Parse error";
        QTest::newRow("empty") << QByteArray() << "Parse error";
        QTest::newRow("entities") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\">"
                                                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                                "<root><TopLevelItem DirName=\"&b;\"/></root>")
                                  << "Parse error";
        QTest::newRow("external entity") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY x SYSTEM "
                                                       "\"file:///etc/passwd\">]><root>&x;</root>")
                                         << "Parse error";
        QTest::newRow("huge") << QByteArray("<root>") + QByteArray(5 * 1024 * 1024, ' ') + "</root>" << "xml file too large";
    }
    void listFilesThatAreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString file = dir.filePath("config.xml");
        QVERIFY(writeFile(file, content));
        ReadAndWriteXml xml;
        QVector<DirAndFiles> list;
        QCOMPARE(xml.readXmlFile(file, list), -1);
        QVERIFY2(xml.getErrorString().startsWith(error), qPrintable(xml.getErrorString()));
        QVERIFY(list.isEmpty());
        QCOMPARE(readFile(file), content); // left as it is
        QCOMPARE(xml.readXmlFile(dir.filePath("missing.xml"), list), -1);
        QCOMPARE(xml.getErrorString(), QStringLiteral("Not a root file"));
    }

    void panelBuildsItsTreeAndStoresChanges()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("lessons/one.mp4"), "x"));
        const QString list = dir.filePath("config.xml");
        ReadAndWriteXml xml;
        QVector<DirAndFiles> folders{folder("lessons", dir.filePath("lessons"), {"one.mp4", "gone.mp4"})};
        QCOMPARE(xml.writeXmlFile(list, folders), 0);

        QWidget host;
        host.resize(825, 525);
        auto *panel = new VideoFilesNavigationForm(&host);
        panel->setListFile(list);
        QCOMPARE(panel->loadFilesTree(), 0);
        QTreeView *tree = panel->tree();
        VideoFilesModel *model = panel->model();
        QCOMPARE(model->rowCount(), 1);
        const QModelIndex row = model->index(0, 0);
        QCOMPARE(row.data().toString(), QStringLiteral("lessons"));
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(row), 2, TestSupport::kWaitGuardMs);
        const QModelIndex one = model->index(0, 0, row);
        const QModelIndex gone = model->index(1, 0, row);
        QCOMPARE(one.data().toString(), QStringLiteral("one.mp4"));
        QCOMPARE(one.data(VideoFilesModel::PathRole).toString(), dir.filePath("lessons/one.mp4"));
        QVERIFY(one.data(VideoFilesModel::ValidRole).toBool());
        QCOMPARE(gone.data().toString(), QStringLiteral("gone.mp4"));
        QVERIFY(!gone.data(VideoFilesModel::ValidRole).toBool());
        QCOMPARE(panel->delegate()->shownText(one), QStringLiteral("one.mp4"));

        // A missing file is marked in red, a present one is not.
        host.show();
        tree->expand(row);
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage shot = tree->viewport()->grab().toImage();
        const auto hasRed = [&](const QModelIndex &index) {
            const QRect r = tree->visualRect(index) & shot.rect();
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (c.red() > 150 && c.green() < 110 && c.blue() < 110)
                        return true;
                }
            return false;
        };
        QVERIFY(!tree->visualRect(gone).isEmpty());
        QVERIFY(hasRed(gone));
        QVERIFY(!hasRed(one));

        // Adding a folder scans it and stores the list.
        QVERIFY(writeFile(dir.filePath("more/two.MKV"), "x"));
        QVERIFY(writeFile(dir.filePath("more/readme.txt"), "x"));
        QVERIFY(panel->addFolder(dir.filePath("more")));
        QTRY_VERIFY_WITH_TIMEOUT(panel->folders().size() == 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(model->index(1, 0)), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(model->index(0, 0, model->index(1, 0)).data().toString(), QStringLiteral("two.MKV"));
        QVERIFY(readFile(list).contains("<Filename PlayTime=\"0\">two.MKV</Filename>"));

        // A file row's delete button removes the entry, never the file.
        const QRect button = VideoFilesDelegate::deleteButtonRect(tree->visualRect(gone));
        QTest::mouseMove(tree->viewport(), button.center());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, button.center());
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(row), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(model->index(0, 0, row).data().toString(), QStringLiteral("one.mp4"));
        QVERIFY(!readFile(list).contains("gone.mp4"));
        QVERIFY(readFile(list).contains("one.mp4"));
        QVERIFY(QFileInfo::exists(dir.filePath("lessons/one.mp4")));

        // A folder row goes with its entry of the list.
        panel->deleteEntry(model->index(1, 0));
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(panel->folders().size(), 1);
        QCOMPARE(panel->folders().first().dirName, QStringLiteral("lessons"));
        QVERIFY(!readFile(list).contains("two.MKV"));
        QVERIFY(readFile(list).contains("one.mp4"));
        QVERIFY(QFileInfo::exists(dir.filePath("more/two.MKV")));

        // Double click on a file: the panel slides out and then asks to play it.
        QSignalSpy play(panel, &VideoFilesNavigationForm::sendPlayVideo);
        panel->show();
        panel->initHoverDistance();
        panel->startHoverIn();
        QTRY_VERIFY_WITH_TIMEOUT(panel->x() == host.width() - panel->width(), TestSupport::kWaitGuardMs);
        tree->setCurrentIndex(model->index(0, 0, row));
        QMetaObject::invokeMethod(panel, "on_treeView_doubleClicked", Q_ARG(QModelIndex, tree->currentIndex()));
        QVERIFY(model->index(0, 0, row).data(VideoFilesModel::PlayingRole).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(play.size(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(play.first().at(0).value<QFileInfo>().filePath(), dir.filePath("lessons/one.mp4"));
        QCOMPARE(play.first().at(1).toInt(), 0);
        QCOMPARE(panel->x(), host.width() - VideoFilesNavigationForm::HandleWidth);
        panel->startHoverIn();
        QTRY_VERIFY_WITH_TIMEOUT(panel->x() == host.width() - panel->width(), TestSupport::kWaitGuardMs);
        panel->grab().save(shotFolder() + "/library-panel.png");
    }

    void panelListsALongListInSlices()
    {
        // Rows are made a few milliseconds at a time, in order; the list and the rows stay one
        // to one when a row goes while others are still to come.
        const int total = 3000;
        QTemporaryDir dir;
        QStringList names;
        for (int i = 0; i < total; ++i)
            names << QStringLiteral("f%1.mp4").arg(i, 4, 10, QLatin1Char('0'));
        const QString list = dir.filePath("config.xml");
        ReadAndWriteXml xml;
        QVector<DirAndFiles> folders{folder("a", dir.filePath("a"), names), folder("b", dir.filePath("b"), {"x.mp4"})};
        QCOMPARE(xml.writeXmlFile(list, folders), 0);

        VideoFilesNavigationForm panel;
        panel.setListFile(list);
        QCOMPARE(panel.loadFilesTree(), 0);
        VideoFilesModel *model = panel.model();
        const QModelIndex a = model->index(0, 0);
        QVERIFY(TestSupport::waitUntil([&] { return model->rowCount(a) >= 1; }));
        panel.deleteEntry(model->index(0, 0, a));
        QTRY_VERIFY_WITH_TIMEOUT(!model->isFilling(), 10000);
        QCOMPARE(model->rowCount(a), total - 1);
        QCOMPARE(model->rowCount(model->index(1, 0)), 1);
        for (int i = 0; i < total - 1; i += 499)
            QCOMPARE(model->index(i, 0, a).data().toString(), names.at(i + 1));
        QCOMPARE(panel.folders().first().files.size(), total - 1);
        QCOMPARE(panel.folders().first().files.first().fileName, names.at(1));
        QVERIFY(!readFile(list).contains(">f0000.mp4<"));

        // A folder that goes takes its rows still to come with it.
        VideoFilesModel slices;
        const QModelIndex first = slices.appendFolder("first");
        const QModelIndex second = slices.appendFolder("second");
        slices.queueFiles(first, {"/x/1.mp4", "/x/2.mp4", "/x/3.mp4"}, true);
        slices.queueFiles(second, {"/y/1.mp4"}, true);
        QVERIFY(!slices.makeRows(0));
        QCOMPARE(slices.rowCount(first), 1); // one row at least per turn
        slices.removeEntry(first);
        QTRY_VERIFY_WITH_TIMEOUT(!slices.isFilling(), TestSupport::kWaitGuardMs);
        QCOMPARE(slices.rowCount(), 1);
        QCOMPARE(slices.rowCount(slices.index(0, 0)), 1);
        QCOMPARE(slices.index(0, 0, slices.index(0, 0)).data(VideoFilesModel::PathRole).toString(), QStringLiteral("/y/1.mp4"));
    }

    void hostileListIsToldAndKept()
    {
        QTemporaryDir dir;
        const QString list = dir.filePath("config.xml");
        QVERIFY(writeFile(list, "<!DOCTYPE root [<!ENTITY a \"b\">]><root/>"));
        VideoFilesNavigationForm panel;
        panel.setListFile(list);
        QCOMPARE(panel.loadFilesTree(), -1);
        QCOMPARE(UserNotice::lastShared(VideoFiles::noticeGroup()),
                 QStringLiteral("视频列表没有读出：视频列表文件“%1”已损坏，无法使用。添加视频后将重新保存列表。").arg(list));
        QCOMPARE(panel.model()->rowCount(), 0);
        QCOMPARE(readFile(list), QByteArray("<!DOCTYPE root [<!ENTITY a \"b\">]><root/>"));
        // The next change writes a sound list in its place.
        QVERIFY(writeFile(dir.filePath("v/a.mp4"), "x"));
        QVERIFY(panel.addFolder(dir.filePath("v")));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(list).contains("<Filename PlayTime=\"0\">a.mp4</Filename>"), 10000);
    }

    // What the user reads of a list that cannot be read or saved: the whole sentence, in the
    // program's words, naming the file; no Latin letter outside the path, whatever the reader's
    // own message said (it goes to the log).
    void listFailuresAreToldInWords_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // %1 the list file, %2 its folder
        QTest::newRow("damaged") << "damaged" << "视频列表没有读出：视频列表文件“%1”已损坏，无法使用。添加视频后将重新保存列表。";
        QTest::newRow("cut short") << "cut short" << "视频列表没有读出：视频列表文件“%1”已损坏，无法使用。添加视频后将重新保存列表。";
        QTest::newRow("another root") << "another root" << "视频列表没有读出：视频列表文件“%1”已损坏，无法使用。添加视频后将重新保存列表。";
        QTest::newRow("unreadable") << "unreadable" << "视频列表没有读出：没有读取“%1”的权限，请换用有权限的用户，或请电脑的管理员开放权限。添加视频后将重新保存列表。";
        QTest::newRow("unreadable: a folder in its place")
            << "folder" << "视频列表没有读出：“%1”是一个文件夹，不是视频列表文件。添加视频后将重新保存列表。";
        QTest::newRow("not saved: its folder gone")
            << "folder gone" << "视频列表没有保存：文件夹“%2”不存在（被删除或移走）。这次的改动下次打开时不会出现。";
        QTest::newRow("not saved: the disk full")
            << "disk full" << "视频列表没有保存：磁盘空间不足，无法写入“%2”，请先腾出磁盘空间。这次的改动下次打开时不会出现。";
    }
    void listFailuresAreToldInWords()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString folder = kind == "folder gone" ? dir.filePath("gone") : dir.path();
        const QString list = folder + "/config.xml";
        if (kind == "damaged")
            QVERIFY(writeFile(list, "this is no list"));
        else if (kind == "cut short")
            QVERIFY(writeFile(list, "<?xml version=\"1.0\"?>\n<root>\n<TopLevelItem DirName=\"a\" DirPath=\"/a\">\n<Filename"));
        else if (kind == "another root")
            QVERIFY(writeFile(list, "<Root><TopLevelItem/></Root>"));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(list));
        else if (kind == "unreadable")
            QVERIFY(writeFile(list, "<root/>"));
        std::unique_ptr<TestSupport::FileModes> modes;
        if (kind == "unreadable") {
            modes.reset(new TestSupport::FileModes(dir.path(), {{list, 0200}}));
            QVERIFY(modes->isValid());
        }
        UserNotice::dismissShared(VideoFiles::noticeGroup());
        VideoFilesNavigationForm panel;
        panel.setListFile(list);
        QCOMPARE(panel.loadFilesTree(), -1);
        if (kind == "folder gone" || kind == "disk full") {
            QVERIFY(UserNotice::lastShared(VideoFiles::noticeGroup()).isEmpty()); // a first start: no list yet
            QVERIFY(writeFile(dir.filePath("v/a.mp4"), "x"));
            std::unique_ptr<FullDisk::Limit> full;
            if (kind == "disk full")
                full.reset(new FullDisk::Limit(folder, 0));
            QVERIFY(panel.addFolder(dir.filePath("v")));
            QVERIFY(TestSupport::waitUntil([] { return !UserNotice::lastShared(VideoFiles::noticeGroup()).isEmpty(); }));
        }
        const QString shown = UserNotice::lastShared(VideoFiles::noticeGroup());
        QCOMPARE(shown, QString(expected).replace(QStringLiteral("%1"), list).replace(QStringLiteral("%2"), folder));
        QString rest = shown;
        rest.remove(list).remove(folder);
        QVERIFY2(!rest.contains(QRegularExpression("[A-Za-z]")), qPrintable(shown));
        UserNotice::dismissShared(VideoFiles::noticeGroup());
    }

    void fileManagerFallsBackToTheFolder()
    {
        // No file manager on the session bus here: the file's folder opens with the desktop's
        // handler for folders.
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("v/a.mp4"), "x"));
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        QVERIFY(FileManager::showFile(dir.filePath("v/a.mp4")));
        QVERIFY(FileManager::openFolder(dir.path()));
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls.size(), 2);
        QCOMPARE(catcher.urls.at(0), QUrl::fromLocalFile(dir.filePath("v")));
        QCOMPARE(catcher.urls.at(1), QUrl::fromLocalFile(dir.path()));
    }

    void toolScramblesAFolderWithTrueMarks()
    {
        VideoFixture::ProgramFolder program; // the current folder and the tool's Config.ini
        QVERIFY(program.isValid());
        const QString input = program.path("in");
        MediaFixtures::ClipOptions options;
        options.seconds = 2;
        QVERIFY(QDir().mkpath(input));
        QVERIFY(MediaFixtures::makeClip(input + "/a-clip.mp4", options));
        QVERIFY(writeFile(input + "/b-notes.mp4", "this is no video"));
        // H.264 in AVI: listed, and refused before anything is written.
        QVERIFY(MediaFixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1",
                                          "-c:v", "libx264", "-pix_fmt", "yuv420p", input + "/c-h264.avi"}));
        // Containers the tool does not take are not listed.
        QVERIFY(writeFile(input + "/d-lesson.wmv", "x"));
        QVERIFY(writeFile(input + "/e-lesson.mts", "x"));
        PublicData::getPublicData()->setConfigValue("EncryVideoDir", input);

        auto *tool = new FFmpegWidget;
        QPointer<FFmpegWidget> guard = tool;
        tool->show();
        tool->initVideoDir();
        QTRY_VERIFY_WITH_TIMEOUT(!tool->isListing() && tool->rowCount() == 3, 10000);
        QCOMPARE(tool->rowName(0), QStringLiteral("a-clip.mp4"));
        QCOMPARE(tool->rowName(2), QStringLiteral("c-h264.avi"));
        QCOMPARE(tool->rowState(1), FFmpegWidget::NotDone);
        QVERIFY(QFileInfo(program.path("需要加密的视频文件")).isDir());

        tool->findChild<QPushButton *>("pushButton_allencry")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!tool->isRunning() && tool->rowState(2) != FFmpegWidget::NotDone
                                     && tool->rowState(2) != FFmpegWidget::Running, 60000);
        QCOMPARE(tool->rowState(0), FFmpegWidget::Done);
        // A failed row says why.
        QCOMPARE(tool->rowState(1), FFmpegWidget::Failed + QStringLiteral("：源文件不是视频文件"));
        QCOMPARE(tool->rowState(2), FFmpegWidget::Failed + QStringLiteral("：AVI文件中的H264视频无法加密（AVI文件只接受MPEG4视频）"));
        QVERIFY(!QFileInfo::exists(tool->outputFolder() + "/b-notes.mp4"));
        QVERIFY(!QFileInfo::exists(tool->outputFolder() + "/c-h264.avi"));
        QCOMPARE(QDir(tool->outputFolder()).entryList(QDir::Files), QStringList{"a-clip.mp4"});
        // The clip's first sound packet (the encoder's fill element) starts with a byte at or
        // above the constant: the tool says so.
        QCOMPARE(tool->statusText(), QStringLiteral("批量加密完成，2个文件失败。其中1个数据包的开头无法直接还原，播放时将逐一尝试。"));
        tool->grab().save(shotFolder() + "/scrambling-tool.png");

        // The written lesson plays in the engine.
        const QString lesson = tool->outputFolder() + "/a-clip.mp4";
        QVERIFY(QFileInfo(lesson).size() > 1000);
        MediaEngine engine;
        int duration = 0;
        QString error;
        connect(&engine, &MediaEngine::durationChanged, this, [&](int seconds, const QString &) { duration = seconds; });
        connect(&engine, &MediaEngine::errorOccurred, this, [&](const QString &m) { error = m; });
        QVERIFY(engine.play(lesson, true, LessonScramble::scrambleByteSetting()));
        QTRY_VERIFY_WITH_TIMEOUT(duration > 0 || !error.isEmpty(), 10000);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(duration, 2);
        engine.stop();

        tool->close();
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::kWaitGuardMs);
    }

    // Without the media engine module the tool says why in its status line, marks nothing and
    // runs nothing; with the module back the same tool scrambles.
    void toolWithoutTheEngineModuleSaysSo_data()
    {
        QTest::addColumn<QByteArray>("moduleContent");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("module missing") << QByteArray() << QStringLiteral("找不到文件");
        QTest::newRow("not a library") << QByteArray("not a shared object\n") << MediaModule::fileName();
    }

    void toolWithoutTheEngineModuleSaysSo()
    {
        QFETCH(QByteArray, moduleContent);
        QFETCH(QString, reasonPart);
        VideoFixture::ProgramFolder program; // the current folder and the tool's Config.ini
        QVERIFY(program.isValid());
        const QString input = program.path("in");
        MediaFixtures::ClipOptions options;
        options.seconds = 1;
        QVERIFY(QDir().mkpath(input));
        QVERIFY(MediaFixtures::makeClip(input + "/a-clip.mp4", options));
        PublicData::getPublicData()->setConfigValue("EncryVideoDir", input);
        const QString modules = program.path("modules");
        QVERIFY(QDir().mkpath(modules));
        if (!moduleContent.isEmpty())
            QVERIFY(writeFile(modules + "/" + MediaModule::fileName(), moduleContent));
        MediaModule::setFolder(modules);

        auto *tool = new FFmpegWidget;
        QPointer<FFmpegWidget> guard = tool;
        tool->show();
        tool->initVideoDir();
        QTRY_VERIFY_WITH_TIMEOUT(!tool->isListing() && tool->rowCount() == 1, 10000);
        const QString buttonText = tool->findChild<QPushButton *>("pushButton_startorpause")->text();
        tool->findChild<QPushButton *>("pushButton_allencry")->click();
        // The module is looked for on a thread: the click's turn ends before the answer.
        QVERIFY(!tool->statusText().startsWith(QStringLiteral("视频加密组件无法加载：")));
        QVERIFY(TestSupport::waitUntil([&] { return tool->statusText().startsWith(QStringLiteral("视频加密组件无法加载：")); }));
        QVERIFY(!tool->isRunning());
        QVERIFY2(tool->statusText().startsWith(QStringLiteral("视频加密组件无法加载：")), qPrintable(tool->statusText()));
        QVERIFY2(tool->statusText().contains(reasonPart), qPrintable(tool->statusText()));
        QCOMPARE(tool->rowState(0), FFmpegWidget::NotDone);
        QCOMPARE(tool->findChild<QPushButton *>("pushButton_startorpause")->text(), buttonText);

        MediaModule::setFolder(qEnvironmentVariable("SD_APP_DIR"));
        tool->findChild<QPushButton *>("pushButton_allencry")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!tool->isRunning() && tool->rowState(0) == FFmpegWidget::Done, 60000);

        tool->close();
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::kWaitGuardMs);
    }

    // A source with two sound tracks is written with the first, its row saying what was left
    // out; a source cut short whose index is whole is not written, its row saying what the
    // player says of it.
    void toolSaysWhatItLeftOutAndWhatIsShort()
    {
        VideoFixture::ProgramFolder program;
        QVERIFY(program.isValid());
        const QString input = program.path("in");
        QVERIFY(QDir().mkpath(input));
        QVERIFY(MediaFixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f", "lavfi", "-i",
                                          "sine=frequency=440:sample_rate=44100:duration=2", "-f", "lavfi", "-i",
                                          "sine=frequency=880:sample_rate=44100:duration=2", "-map", "0:v", "-map", "1:a", "-map",
                                          "2:a", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", input + "/a-two-tracks.mp4"}));
        const QString whole = program.path("whole.mp4");
        QVERIFY(MediaFixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=10", "-f", "lavfi", "-i",
                                          "sine=frequency=440:sample_rate=44100:duration=10", "-c:v", "libx264", "-preset",
                                          "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart", whole}));
        const QByteArray data = readFile(whole);
        QVERIFY(writeFile(input + "/b-cut.mp4", data.left(data.size() / 2)));
        PublicData::getPublicData()->setConfigValue("EncryVideoDir", input);

        auto *tool = new FFmpegWidget;
        QPointer<FFmpegWidget> guard = tool;
        tool->show();
        tool->initVideoDir();
        QTRY_VERIFY_WITH_TIMEOUT(!tool->isListing() && tool->rowCount() == 2, 10000);
        tool->findChild<QPushButton *>("pushButton_allencry")->click();
        QTRY_VERIFY2_WITH_TIMEOUT(!tool->isRunning() && tool->rowState(1) != FFmpegWidget::NotDone
                                      && tool->rowState(1) != FFmpegWidget::Running,
                                  qPrintable(tool->rowState(0) + " | " + tool->rowState(1) + " | " + tool->statusText()), 60000);
        QCOMPARE(tool->rowState(0), FFmpegWidget::Done + QStringLiteral("：源文件有2条音轨，只保留了第1条（播放器只播放一条音轨）"));
        QVERIFY2(QRegularExpression(QStringLiteral("^%1：源文件不完整：只有10秒中的前[0-8]秒，可能没有下载完$").arg(FFmpegWidget::Failed))
                     .match(tool->rowState(1)).hasMatch(),
                 qPrintable(tool->rowState(1)));
        QCOMPARE(QDir(tool->outputFolder()).entryList(QDir::Files), QStringList{"a-two-tracks.mp4"});
        QVERIFY2(tool->statusText().startsWith(QStringLiteral("批量加密完成，1个文件失败。")), qPrintable(tool->statusText()));
        tool->close();
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::kWaitGuardMs);
    }

    // The disk of the output folder fills up while a file is written: the row and the status
    // line say the disk is full, as the program says it everywhere, and nothing is left.
    void toolSaysTheDiskIsFull()
    {
        VideoFixture::ProgramFolder program; // the current folder and the tool's Config.ini
        QVERIFY(program.isValid());
        QVERIFY(toolInputWithClips(program, {"a-clip.mp4"}));

        auto *tool = new FFmpegWidget;
        QPointer<FFmpegWidget> guard = tool;
        tool->show();
        tool->initVideoDir();
        QVERIFY(TestSupport::waitUntil([&] { return !tool->isListing() && tool->rowCount() == 1; }));
        {
            FullDisk::Limit full(tool->outputFolder(), 20000);
            tool->findChild<QTableWidget *>(QStringLiteral("tableWidget"))->setCurrentCell(0, 0);
            tool->findChild<QPushButton *>(QStringLiteral("pushButton_startorpause"))->click();
            QVERIFY(TestSupport::waitUntil([&] {
                return !tool->isRunning() && tool->rowState(0) != FFmpegWidget::NotDone && tool->rowState(0) != FFmpegWidget::Running;
            }));
        }
        const QString full = DurableFile::diskFullMessage(tool->outputFolder());
        QCOMPARE(full, QStringLiteral("磁盘空间不足，无法写入“%1”，请先腾出磁盘空间").arg(QDir::toNativeSeparators(tool->outputFolder())));
        QCOMPARE(tool->rowState(0), FFmpegWidget::Failed + QStringLiteral("：") + full);
        QCOMPARE(tool->statusText(), QStringLiteral("视频加密失败：a-clip.mp4（%1）").arg(full));
        QCOMPARE(QDir(tool->outputFolder()).entryList(QDir::Files), QStringList());

        tool->close();
        QVERIFY(TestSupport::waitUntil([&] { return !guard; }));
    }

    // The tool goes while it writes a folder: its run is stopped and joined, and no next file is
    // started for the run's end. What the output folder keeps is only a file finished before the
    // tool went, whole (as long as its source and decoding to its end): never a cut one under a
    // finished name, nor a temporary file. Gone in the click's turn, the tool may have finished
    // a short clip by then; gone while it shows a long clip partly written, it cuts that run for
    // certain; gone as it has begun the second of two long clips, the first stays, finished.
    void toolGoingMidRunLeavesNothing_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<Gone>("gone");
        QTest::addColumn<QStringList>("mayKeep");  // every file left is one of these
        QTest::addColumn<QStringList>("mustKeep"); // and these are left
        QTest::newRow("short clips, gone in the click's turn")
            << 3.0 << Gone::InClicksTurn << QStringList{"a-clip.mp4"} << QStringList();
        QTest::newRow("long clips, gone while the first is partly written")
            << 60.0 << Gone::FirstPartlyWritten << QStringList() << QStringList();
        QTest::newRow("long clips, gone as the second begins")
            << 60.0 << Gone::SecondBegun << QStringList{"a-clip.mp4"} << QStringList{"a-clip.mp4"};
    }

    void toolGoingMidRunLeavesNothing()
    {
        QFETCH(double, seconds);
        QFETCH(Gone, gone);
        QFETCH(QStringList, mayKeep);
        QFETCH(QStringList, mustKeep);
        VideoFixture::ProgramFolder program; // the current folder and the tool's Config.ini
        QVERIFY(program.isValid());
        QVERIFY(toolInputWithClips(program, {"a-clip.mp4", "b-clip.mp4"}, seconds));
        // The module in place first, so that the click starts the run in its own turn.
        bool loaded = false;
        QString reason;
        MediaModule::load(this, [&](const QString &r) {
            reason = r;
            loaded = true;
        });
        QVERIFY(TestSupport::waitUntil([&] { return loaded; }));
        QVERIFY2(reason.isEmpty(), qPrintable(reason));

        auto *tool = new FFmpegWidget;
        tool->show();
        tool->initVideoDir();
        QVERIFY(TestSupport::waitUntil([&] { return !tool->isListing() && tool->rowCount() == 2; }));
        const QString output = tool->outputFolder();
        // Written plain, so that a file left can be decoded here to its end.
        tool->findChild<QCheckBox *>("checkBox_encry")->setChecked(false);
        tool->findChild<QPushButton *>("pushButton_allencry")->click();
        QVERIFY(tool->isRunning());
        const QProgressBar *progress = tool->findChild<QProgressBar *>("progressBar");
        if (gone == Gone::FirstPartlyWritten) {
            // The first clip shown partly written (its progress short of its end), its part file
            // there and no file under its name yet: the tool goes in the middle of its run.
            QVERIFY(TestSupport::waitUntil([&] {
                return tool->rowState(0) == FFmpegWidget::Running && progress->value() > 0
                    && progress->value() < progress->maximum() && QFileInfo::exists(output + "/a-clip.mp4.part");
            }));
            QVERIFY(!QFileInfo::exists(output + "/a-clip.mp4"));
        } else if (gone == Gone::SecondBegun) {
            // The first told done, and the second started in the same turn.
            QVERIFY(TestSupport::waitUntil([&] { return tool->rowState(0) == FFmpegWidget::Done; }));
            QCOMPARE(tool->rowState(1), FFmpegWidget::Running);
        }
        delete tool; // in this turn: the end of the run going has not been told yet

        const QStringList left = QDir(output).entryList(QDir::Files | QDir::Hidden);
        qDebug() << "left in the output folder:" << left;
        for (const QString &name : left) {
            // No temporary file, nothing of a run not finished (the second clip's in the
            // click's turn: it is never started).
            const QString whole = wholeAs(output + "/" + name, program.path("in/" + name));
            QVERIFY2(whole.isEmpty(), qPrintable(whole));
            QVERIFY2(mayKeep.contains(name), qPrintable("left: " + left.join(", ")));
        }
        for (const QString &name : mustKeep)
            QVERIFY2(left.contains(name), qPrintable("left: " + left.join(", ")));
    }
};

QTEST_MAIN(TestVideoLibrary)
#include "tst_videolibrary.moc"

// The large pictures of our style sheets reach the windows premultiplied already
// (widgets/SheetPictures): a window that names them starts no thread of Qt's pool to convert
// them, also after the pixmap cache dropped them; the cache key is the one Qt's load looks up;
// the windows look as with Qt's own load, to the pixel.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "ShellFixtures.h"
#include "exam/ComputerExamScreens.h"
#include "practice/InterpretationForm.h"
#include "shell/AboutApp.h"
#include "shell/MainWidget.h"
#include "shell/TitleBar.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/HoverPictures.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SheetPictures.h"

namespace {

// The threads of Qt's thread pools now running in this process (their kernel ids).
QSet<QString> poolThreads()
{
    QSet<QString> ids;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : tasks) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(id));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Thread (pooled)")
            ids.insert(id);
    }
    return ids;
}

bool shown(QWidget *window)
{
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

// A window whose form names pictures SheetPictures keeps, made as the program makes it (kept
// when closed).
QWidget *makeWindow(const QString &name)
{
    QWidget *window = nullptr;
    if (name == "message box")
        window = new MyMessageBox;
    else if (name == "confirmation")
        window = new ChoiceDialog;
    else if (name == "about")
        window = new AboutApp;
    else if (name == "check-in screen")
        window = new ComputerExamWelcomeDialog;
    else if (name == "candidate screen")
        window = new ComputerExamLoginDialog;
    else
        window = new InterpretationForm;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

// A tile as the home screen has it: its picture under the pointer deferred until the pointer
// comes (widgets/HoverPictures).
QString tileSheet()
{
    return QStringLiteral("QPushButton{border-image: url(:/MainHomePage/images/MainHomePage/about_normal.png);}"
                          "QPushButton:hover{border-image: url(:/MainHomePage/images/MainHomePage/about_hover.png);}");
}

} // namespace

class tst_SheetPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }

    // The main window's form names none of the pictures: it is made without decoding them or
    // waiting for them (it starts their decoding at its first paint). Here the pool's one thread is held by another job while the
    // window is made, so the pictures cannot be decoded before it is; they are once the thread
    // is free. First here, before anything decoded them.
    void mainWindowDoesNotWaitForPictures()
    {
        ShellFixtures::ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", "0"}}));
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore free;
        QSemaphore holding;
        pool->start([&free, &holding] {
            holding.release();
            free.tryAcquire(1, 60000);
        });
        QVERIFY(holding.tryAcquire(1, 60000));
        const QString tile = SheetPictures::files().first();
        {
            MainWidget window;
            QPixmap cached;
            QVERIFY(!QPixmapCache::find(SheetPictures::cacheKey(tile), &cached));
        }
        free.release();
        SheetPictures::prepare();
        pool->setMaxThreadCount(threads);
        QPixmap cached;
        QVERIFY(QPixmapCache::find(SheetPictures::cacheKey(tile), &cached));
    }

    // Made, shown and painted once the pixmap cache dropped every picture (as it does with
    // pictures unused for a while) and the pool's threads have ended: no thread of the pool
    // starts, so no picture of the window is converted there.
    void windowStartsNoPoolThread_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *window : {"message box", "confirmation", "about", "check-in screen", "candidate screen",
                                   "interpretation"})
            QTest::newRow(window) << window;
        QTest::newRow("tile under the pointer") << "tile";
    }
    void windowStartsNoPoolThread()
    {
        QFETCH(QString, window);
        QWidget tileHost;
        QPushButton *tile = nullptr;
        if (window == "tile") {
            tileHost.resize(200, 250);
            tile = new QPushButton(&tileHost);
            tile->setGeometry(20, 20, 160, 214);
            tile->setStyleSheet(tileSheet());
            QCOMPARE(HoverPictures::deferTo(&tileHost), 1);
            QVERIFY(shown(&tileHost));
        }
        SheetPictures::prepare(); // the first call decodes on threads of the pool
        QThreadPool::globalInstance()->waitForDone(); // its threads end: a job now starts one
        QPixmapCache::clear();
        const QSet<QString> before = poolThreads();

        QImage painted;
        if (window == "tile") {
            QEnterEvent enter(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
            QCoreApplication::sendEvent(tile, &enter);
            QCOMPARE(tile->styleSheet(), tileSheet());
            painted = tileHost.grab().toImage();
        } else {
            QScopedPointer<QWidget> made(makeWindow(window));
            QVERIFY(shown(made.data()));
            painted = made->grab().toImage();
        }
        QVERIFY(!painted.isNull());
        // (A thread the pool started stays until it has waited 30 s for another job.)
        const QSet<QString> started = poolThreads() - before;
        QVERIFY2(started.isEmpty(), qPrintable(QStringLiteral("%1 thread(s) of the pool started").arg(started.size())));
    }

    // A style sheet's picture is taken from the pixmap cache under SheetPictures::cacheKey(): a
    // copy put there in another colour is what the label paints, for a file in a folder and a
    // compiled-in one.
    void sheetFindsCachedPicture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("file in a folder") << QString();
        QTest::newRow("compiled-in picture") << QStringLiteral(":/QMessage/images/QMessage/tianjiabijitankuang.png");
    }
    void sheetFindsCachedPicture()
    {
        QFETCH(QString, file);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (file.isEmpty()) {
            file = folder.filePath(QStringLiteral("picture.png"));
            QImage picture(40, 30, QImage::Format_ARGB32);
            picture.fill(qRgba(0, 0, 255, 128));
            QVERIFY(picture.save(file));
        }
        const QColor marked(1, 200, 3);
        QPixmap copy(QImage(file).size());
        copy.fill(marked);
        QPixmapCache::clear();
        QVERIFY(QPixmapCache::insert(SheetPictures::cacheKey(file), copy));

        QLabel label;
        label.resize(80, 60);
        label.setStyleSheet(QStringLiteral("QLabel{border-image: url(%1);}").arg(file));
        QVERIFY(shown(&label));
        const QImage painted = label.grab().toImage();
        QCOMPARE(painted.pixelColor(40, 30), marked);
    }

    // Each picture kept is the pixmap Qt's own load makes of its file, to the pixel.
    void keptAsQtLoadsThem_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &file : SheetPictures::files())
            QTest::newRow(qPrintable(file)) << file;
    }
    void keptAsQtLoadsThem()
    {
        QFETCH(QString, file);
        SheetPictures::prepare();
        QPixmap kept;
        QVERIFY(QPixmapCache::find(SheetPictures::cacheKey(file), &kept));
        QPixmapCache::clear();
        const QPixmap own(file);
        QVERIFY(!own.isNull());
        QCOMPARE(kept.hasAlphaChannel(), own.hasAlphaChannel());
        QCOMPARE(kept.toImage(), own.toImage());
        SheetPictures::prepare();
    }

    // The small pictures of the main window's first paint, put into the cache read without Qt's
    // format detection: each is the pixmap Qt's own load makes of its file, to the pixel, found
    // where that load looks; a file that cannot be read is left to Qt's load.
    void smallPicturesAsQtLoadsThem_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &file : TitleBar::firstPaintPictures())
            QTest::newRow(qPrintable(file)) << file;
        QTest::newRow("missing") << QStringLiteral(":/MenuIcon/images/MenuIcon/no_such_picture.png");
    }
    void smallPicturesAsQtLoadsThem()
    {
        QFETCH(QString, file);
        QPixmapCache::clear();
        SheetPictures::cacheSmall({file});
        QPixmap cached;
        const bool found = QPixmapCache::find(SheetPictures::cacheKey(file), &cached);
        QPixmapCache::clear();
        const QPixmap own(file);
        QCOMPARE(found, !own.isNull());
        if (!found)
            return;
        QCOMPARE(cached.hasAlphaChannel(), own.hasAlphaChannel());
        QCOMPARE(cached.toImage(), own.toImage());
    }

    // Windows painted with the kept pictures and with Qt's own loads of them: the same pixels.
    void windowLooksAsWithQtsLoad_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *window : {"message box", "confirmation", "about", "check-in screen", "candidate screen",
                                   "interpretation"})
            QTest::newRow(window) << window;
    }
    void windowLooksAsWithQtsLoad()
    {
        QFETCH(QString, window);
        QImage shots[2];
        for (int i = 0; i < 2; ++i) {
            QPixmapCache::clear();
            if (i == 1) {
                // Qt's loads, in the cache before the window: those are kept there.
                for (const QString &file : SheetPictures::files())
                    QVERIFY(!QPixmap(file).isNull());
            }
            QScopedPointer<QWidget> made(makeWindow(window));
            QVERIFY(shown(made.data()));
            shots[i] = made->grab().toImage();
        }
        QVERIFY(!shots[0].isNull());
        QCOMPARE(shots[0], shots[1]);
    }
};

QTEST_MAIN(tst_SheetPictures)
#include "tst_sheetpictures.moc"

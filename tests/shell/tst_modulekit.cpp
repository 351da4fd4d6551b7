// The module library: the shell alone maps none of the module pages' layers; a page, the
// exam-date dialog or the more-functions page's exam guide that needs the library loads it when
// first wanted; a library that cannot be loaded is told with its reason and nothing is made.
// This test links the shell only (not the library), as the program does.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "EventWait.h"
#include "shell/MainDialogs.h"
#include "shell/ModuleKit.h"
#include "shell/ModulePages.h"
#include "shell/MoreFunctionsPage.h"
#include "shell/SkinController.h"
#include "widgets/MyMessageBox.h"

namespace {
bool mapped(const QString &file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(("/" + file + "\n").toUtf8());
}

const QStringList kModuleLibraries = {
    QStringLiteral("libstudymodulekit.so"), QStringLiteral("libstudyquestionbank.so"), QStringLiteral("libstudypapers.so"),
    QStringLiteral("libstudyvideo.so"),     QStringLiteral("libstudybankhome.so"),     QStringLiteral("libstudypractice.so"),
    QStringLiteral("libstudyexam.so"),      QStringLiteral("libstudyreports.so"),      QStringLiteral("libstudycells.so"),
    QStringLiteral("libmediaplayback.so"),
};

// The message boxes shown, top-level or inside window.
QList<MyMessageBox *> shownBoxes(QWidget *window)
{
    QList<MyMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<MyMessageBox *>(w); b && b->isVisible() && !boxes.contains(b))
            boxes << b;
    for (MyMessageBox *b : window->findChildren<MyMessageBox *>())
        if (b->isVisible() && !boxes.contains(b))
            boxes << b;
    return boxes;
}

QString expectedMissing(const QTemporaryDir &dir)
{
    return QStringLiteral("功能模块无法加载：找不到文件 %1")
        .arg(QDir::toNativeSeparators(dir.filePath(ModuleKit::fileName())));
}

// A window's module pages with the library looked for in an empty folder of its own, and what
// they tell of failures.
struct PagesWithoutLibrary {
    QTemporaryDir dir;
    QWidget window;
    ModulePages pages{&window};
    QSignalSpy failed{&pages, &ModulePages::failed};
    PagesWithoutLibrary() { ModuleKit::setFolder(dir.path()); }
};
} // namespace

class ModuleKitTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: nothing has asked for the library yet.
    void shellMapsNoModuleLayer_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &file : kModuleLibraries)
            QTest::newRow(qPrintable(file)) << file;
    }
    void shellMapsNoModuleLayer()
    {
        QFETCH(QString, file);
        QVERIFY2(!mapped(file), qPrintable(file + " is loaded before any module was opened"));
    }

    void missingLibraryTold_data()
    {
        QTest::addColumn<ModuleId>("module");
        for (ModuleId module : {ModuleId::Questions, ModuleId::PredictedPapers, ModuleId::CircledPapers, ModuleId::Video,
                                ModuleId::SecretPapers, ModuleId::TestSites})
            QTest::newRow(qPrintable(ModuleIds::name(module))) << module;
    }
    void missingLibraryTold()
    {
        QFETCH(ModuleId, module);
        PagesWithoutLibrary f;
        QVERIFY(f.dir.isValid());
        QVERIFY(!f.pages.page(module));
        QCOMPARE(f.failed.count(), 1);
        QCOMPARE(f.failed.at(0).at(0).toString(), expectedMissing(f.dir));
        QVERIFY(!f.pages.madePage(module));
        f.pages.shown(module); // the secret papers' list is not read from a page that is not there
        // Asked again, it is tried again and told again.
        QVERIFY(!f.pages.page(module));
        QCOMPARE(f.failed.count(), 2);
        QVERIFY(!f.pages.hasUnrecordedAnswers());
        QVERIFY(!mapped(ModuleKit::fileName()));
    }

    // A file of that name that is not the library: the loader's own reason is told.
    void unloadableLibraryTold()
    {
        PagesWithoutLibrary f;
        QVERIFY(f.dir.isValid());
        QFile file(f.dir.filePath(ModuleKit::fileName()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("not a library") > 0);
        file.close();
        QVERIFY(!f.pages.questions(true));
        QCOMPARE(f.failed.count(), 1);
        const QString message = f.failed.at(0).at(0).toString();
        QVERIFY2(message.startsWith(QStringLiteral("功能模块无法加载：")) && message.size() > 12, qPrintable(message));
        QVERIFY(!mapped(ModuleKit::fileName()));
    }

    void examDateWithoutLibraryTold()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ModuleKit::setFolder(dir.path());
        QWidget window;
        SkinController skin;
        MainDialogs dialogs(&window, &skin);
        dialogs.openExamDate();
        QVERIFY(shownBoxes(&window).isEmpty()); // looked for on a thread, not in the click's turn
        QVERIFY(TestSupport::waitUntil([&window] { return !shownBoxes(&window).isEmpty(); }));
        MyMessageBox *box = shownBoxes(&window).value(0);
        QVERIFY(box);
        QCOMPARE(box->message(), expectedMissing(dir));
    }

    // The more-functions page's exam guide: the library is looked for on a thread, not in the
    // press's turn; without it, that is told and the page's own content comes back.
    void examGuideWithoutLibraryTold()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ModuleKit::setFolder(dir.path());
        MoreFunctionsPage page;
        page.show();
        page.receiveCellPress(0, 2);
        QVERIFY(shownBoxes(&page).isEmpty());
        QVERIFY(TestSupport::waitUntil([&page] { return !shownBoxes(&page).isEmpty(); }));
        const QList<MyMessageBox *> boxes = shownBoxes(&page);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->message(), expectedMissing(dir));
        QWidget *normal = page.findChild<QWidget *>(QStringLiteral("widget_Normal"));
        QVERIFY(normal);
        QVERIFY(normal->isVisible());
        qDeleteAll(boxes);
    }

    // The first opening loads the library on a thread: without it, that is told and the opening
    // does not go on.
    void preparedWithoutLibraryTold()
    {
        PagesWithoutLibrary f;
        QVERIFY(f.dir.isValid());
        bool wentOn = false;
        f.pages.prepare(&f.window, [&wentOn] { wentOn = true; });
        QVERIFY(TestSupport::waitUntil([&f] { return f.failed.count() > 0; }));
        QCOMPARE(f.failed.count(), 1);
        QCOMPARE(f.failed.at(0).at(0).toString(), expectedMissing(f.dir));
        QVERIFY(!wentOn);
        QVERIFY(!ModulePages::ready());
    }

    // The library beside the program: loaded on a thread (the opening goes on in a later turn),
    // then the page is made from it, the library and its layers loaded once.
    void loadedWhenFirstWanted()
    {
        ModuleKit::setFolder(qEnvironmentVariable("SD_APP_DIR"));
        QWidget window;
        ModulePages pages(&window);
        QSignalSpy failed(&pages, &ModulePages::failed);
        QVERIFY(!ModulePages::ready());
        bool wentOn = false;
        pages.prepare(&window, [&wentOn] { wentOn = true; });
        QVERIFY(!wentOn);
        QVERIFY(TestSupport::waitUntil([&wentOn] { return wentOn; }));
        QVERIFY(ModulePages::ready());
        QWidget *page = pages.page(ModuleId::TestSites);
        QVERIFY(page);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(pages.page(ModuleId::TestSites), page);
        QVERIFY(mapped(ModuleKit::fileName()));
        QVERIFY(mapped(QStringLiteral("libstudypapers.so")));
        QVERIFY(ModuleKit::get(nullptr));
    }

    void cleanupTestCase() { ModuleKit::setFolder(QString()); }
};

QTEST_MAIN(ModuleKitTest)
#include "tst_modulekit.moc"

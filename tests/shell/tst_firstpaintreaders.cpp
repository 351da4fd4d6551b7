// What studydesk's start leaves until after its main window's first paint, in a process of its
// own (nothing read a picture before its first test): the image-format plug-ins, which Qt's
// detecting picture reader loads all at once (the window's pictures are read without it), and
// the window icon, which every window has once the main window stands (and a window shown before
// it as it is shown).

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "EventWait.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "shell/MainWidget.h"
#include "shell/StudyApplication.h"

using ShellFixtures::ProgramFolder;

namespace {

// The image-format plug-ins this process has mapped now (their files).
QStringList mappedImagePlugins()
{
    QStringList plugins;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash >= 0 && line.contains("/imageformats/")) {
            const QString file = QString::fromLocal8Bit(line.mid(slash));
            if (!plugins.contains(file))
                plugins << file;
        }
    }
    return plugins;
}

QWidget *shownCatalogue()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<SelectSubjectsDialog *>(w) && w->isVisible())
            return w;
    }
    return nullptr;
}

} // namespace

class tst_FirstPaintReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void init() { ShellFixtures::resetPublicData(); }
    void cleanup() { ShellFixtures::cleanUp(); }

    // First here: no picture was read before. The main window started as the program starts it
    // (with the work after its first paint waiting) has mapped no image-format plug-in when its
    // first paint is over (the title bar's logo, buttons, synchronisation box and button painted
    // in it); the first picture read with Qt's format detection maps them.
    void firstPaintMapsNoImageFormatPlugin()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(QFile::copy(qEnvironmentVariable("SD_SOURCE_DIR") + "/shell/kestra.ico", program.path("kestra.ico")));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        StudyApplication::prepareAfterFirstPaint(program.path("kestra.ico"));
        MainWidget w;
        // The plug-ins mapped when the window's first paint has ended, before what that paint
        // asked for in the same turn.
        QStringList plugins;
        ShellTestTools::AtFirstPaint atPaint(&w, [&plugins] {
            plugins = mappedImagePlugins();
            return true;
        });
        w.startInTurns();
        QVERIFY(TestSupport::waitUntil([&atPaint] { return atPaint.taken; }));
        QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(QStringLiteral(", "))));
        // A picture the home screen reads after it, through Qt's detection: the plug-ins this
        // check looks for are there to be mapped.
        QVERIFY(!QImage(QStringLiteral(":/MenuIcon/images/MenuIcon/huanfu_hover.png")).isNull());
        QVERIFY(!mappedImagePlugins().isEmpty());
    }

    // Every window has the icon file's pictures for the window manager (16, 32 and 48 pixels):
    // the main window once it stands (the icon is read after its first paint), the subject
    // catalogue shown without a bank as soon as it is shown.
    void windowIcon_data()
    {
        QTest::addColumn<bool>("bank");
        QTest::newRow("the main window") << true;
        QTest::newRow("the subject catalogue before it") << false;
    }
    void windowIcon()
    {
        QFETCH(bool, bank);
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(QFile::copy(qEnvironmentVariable("SD_SOURCE_DIR") + "/shell/kestra.ico", program.path("kestra.ico")));
        if (bank)
            QVERIFY(ShellFixtures::makeBank(program.path("data")));
        QApplication::setWindowIcon(QIcon());
        StudyApplication::prepareAfterFirstPaint(program.path("kestra.ico"));
        const QList<QSize> sizes{{16, 16}, {32, 32}, {48, 48}};
        MainWidget w;
        w.startInTurns();
        if (!bank) {
            QVERIFY(TestSupport::waitUntil([] { return shownCatalogue() != nullptr; }));
            QWindow *window = shownCatalogue()->windowHandle();
            QVERIFY(window);
            QCOMPARE(window->icon().availableSizes(), sizes);
            return;
        }
        ShellTestTools::FirstPaint first(&w);
        QVERIFY(TestSupport::waitUntil([&first] { return !first.picture.isNull(); }));
        QVERIFY(TestSupport::waitUntil([&w, &sizes] {
            return w.windowHandle() && w.windowHandle()->icon().availableSizes() == sizes;
        }));
        for (const QSize &size : sizes)
            QCOMPARE(w.windowHandle()->icon().pixmap(size).size(), size);
    }
};

QTEST_MAIN(tst_FirstPaintReaders)
#include "tst_firstpaintreaders.moc"

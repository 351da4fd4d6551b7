/*
 * Sets up the shared environment for the practice-module widget tests and supplies helpers for use
 * between tests. initTest loads resources and desktop defaults, then chains a message handler that
 * drops two known warnings. setBankState writes the bank's edition, goods, subject code and title
 * into PublicData and applies the "blue" skin. runDeferredDeletes flushes pending deletions and
 * waits for practice pages that are still dismantling. screenshot and colourCount save widget
 * grabs and count a sample of their colours.
 */
#include "Practice2Fixture.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QWidget>

#include "core/InstalledEdition.h"
#include "platform/DesktopDefaults.h"
#include "core/PublicData.h"
#include "core/Records.h"
#include "practice/ProxyReadHtmlWidget.h"
#include "practice/ChapterPracticePage.h"
#include "shell/StudyApplication.h"
#include "widgets/StudyResources.h"
#include "widgets/Theme.h"

namespace Practice2Fixture {

namespace {
// The handler that was active before quietHandler; it receives every message that is not dropped,
// and stays null until initTest installs quietHandler.
QtMessageHandler g_previous = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("QCssParser::parseColorValue: Specified color without alpha value"))
            || message == QLatin1String("This plugin does not support propagateSizeHints()")))
        return;
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

void initTest()
{
    initStudyResources();
    DesktopDefaults::apply();
    QApplication::setQuitOnLastWindowClosed(false);
    StudyApplication::installErrorReportForm();
    registerRecordMetaTypes();
    // The skill-practice page loads its web view from the build tree's program folder.
    if (qEnvironmentVariableIsSet("SD_APP_DIR"))
        ProxyReadHtmlWidget::setModuleFolder(qEnvironmentVariable("SD_APP_DIR"));
    // Installing only once keeps repeated initTest calls from chaining quietHandler to itself,
    // which would make it call itself forever.
    if (!g_previous)
        g_previous = qInstallMessageHandler(quietHandler);
}

void setBankState(int edition, const QString &goods, const QString &subjectCode, const QString &title)
{
    PublicData *d = PublicData::getPublicData();
    InstalledEdition::current().setCode(edition);
    d->sysTypeGoods = goods;
    d->sysTypeISN = subjectCode;
    d->subjectTitle = title;
    Theme::current().use(Theme::knownSkin(QStringLiteral("blue")));
}

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // A second pass catches deletions that were posted while processEvents ran.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A long practice page loses its cells a slice per turn before it goes itself.
    auto dismantling = [] {
        for (QWidget *w : QApplication::allWidgets()) {
            if (auto *page = qobject_cast<ChapterPracticePage *>(w); page && page->isDismantling())
                return true;
        }
        return false;
    };
    QElapsedTimer waited;
    waited.start();
    // Capped at 10000 ms so that a page that never finishes dismantling cannot hang the test.
    while (dismantling() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString screenshot(QWidget *widget, const QString &name)
{
    const QString file = TestSupport::shotPath(name);
    // Gives an empty string both when shotPath returns nothing and when the save fails.
    return !file.isEmpty() && widget->grab().save(file) ? file : QString();
}

int colourCount(const QString &file)
{
    const QImage image(file);
    QSet<QRgb> colours;
    // Samples every third pixel each way, so a 300x300 grab gives 100x100 = 10000 samples. An
    // unreadable file gives a null image, and the count is 0.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

} // namespace Practice2Fixture

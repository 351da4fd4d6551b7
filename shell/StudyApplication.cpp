#include "shell/StudyApplication.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QLoggingCategory>
#include <QTranslator>

#include "platform/DesktopDefaults.h"
#include "platform/FreedMemory.h"
#include "widgets/DecodedPicture.h"
#include "widgets/DialogStyles.h"
#include "widgets/StudyResources.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"
#include "core/LocalZone.h"
#include "core/PublicIniData.h"
#include "shell/Logging.h"
#include "shell/MainWidget.h"
#include "shell/ModuleKit.h"

namespace StudyApplication {

void prepareProcess()
{
    // The windows are drawn at a device pixel ratio of 1 (their artwork is made for it): Qt's
    // high-DPI scaling stays off.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    // No OpenGL is drawn: the first native window loads no GL stack.
    DesktopDefaults::skipGlIntegration();
    // Diagnostics are off unless asked for: each layer logs in its category ("sd.core",
    // "sd.sync", …), shown by QT_LOGGING_RULES="sd.sync.debug=true" (or "sd.*.debug=true").
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nsd.*.debug=false"));
    // Local times (every answer time read from the bank) without a zone-file check each.
    LocalZone::pinForRun();
    // What the pages free goes back to the system rather than stay with the heaps.
    FreedMemory::giveBackAsFreed();
}

QIcon windowIcon(const QString &fileName)
{
    QIcon icon;
    // A reader that cannot open its file tries the name with every image format's suffix and
    // so loads every image-format plug-in.
    if (!QFileInfo(fileName).isFile())
        return icon;
    QImageReader reader(fileName);
    if (!reader.canRead())
        return icon;
    // An icon file holds several pictures; the reader tells each one's size from its header.
    const int count = qMax(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > kIconSideMax || size.height() > kIconSideMax))
            continue;
        const QImage picture = reader.read();
        if (!picture.isNull())
            icon.addPixmap(QPixmap::fromImage(picture));
    }
    // Only large pictures: the icon as the file gives it.
    return icon.isNull() ? QIcon(fileName) : icon;
}

namespace {
// Sets the window icon and starts loading the image-format plug-ins, once: in the turn after the
// main window's first paint, or as another window is first shown before it (a notice, the
// subject catalogue), before that window is mapped. An application event filter until then.
class AfterFirstPaint : public QObject
{
public:
    explicit AfterFirstPaint(const QString &iconFile)
        : m_iconFile(iconFile)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_done || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && widget->isWindow() && !qobject_cast<MainWidget *>(widget)) {
            prepare();
        } else if (event->type() == QEvent::Paint && qobject_cast<MainWidget *>(widget->window())
                   && widget->window()->isVisible()) {
            m_done = true;
            // The whole window is painted before the event loop takes the next event.
            QTimer::singleShot(0, this, [this] { prepare(); });
        }
        return false;
    }

private:
    void prepare()
    {
        m_done = true;
        qApp->removeEventFilter(this);
        // Its small pictures read with the ico plug-in alone; Qt passes an application icon to
        // every window that has none of its own, those already shown too.
        QApplication::setWindowIcon(windowIcon(m_iconFile));
        // For the pictures read with Qt's format detection from now on (DecodedPicture.h).
        DecodedPicture::prepareReaders();
        deleteLater();
    }

    const QString m_iconFile;
    bool m_done = false;
};
} // namespace

void prepareAfterFirstPaint(const QString &iconFile)
{
    auto *watch = new AfterFirstPaint(iconFile);
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
}

void prepareApplication(QTranslator &translator)
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    DesktopDefaults::apply();
    initStudyResources();
    DialogStyles::applyFocusFrame();
    // The window icon and the image-format plug-ins once the main window is painted.
    prepareAfterFirstPaint(QDir::current().absoluteFilePath(QStringLiteral("kestra.ico")));
    translator.load(QStringLiteral(":/qm/images/qm/qtbase_zh_CN.qm"));
    QCoreApplication::installTranslator(&translator);
    ConfigIni::setWriteFailureHandler(&tellSettingsNotSaved);
    // The cells' error report form is installed by the module library when it is loaded
    // (ModuleKit::get): only its pages have cells.
}

void tellSettingsNotSaved(const QString &fileName)
{
    // Its cause and what was lost are looked for on the thread that wrote, at once.
    QStringList names;
    for (const QString &key : ConfigIni::failedKeys()) {
        const QString name = ConfigKeys::userSettingName(key);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    const FileFailure cause = ConfigIni::failureCause(fileName);
    if (names.isEmpty()) {
        // What the program keeps for itself (versions, its edition, the service addresses) is
        // set again at the next start: the user chose nothing that is lost, and a program folder
        // that cannot be written is not told at every start for it.
        qCWarning(lcShell).noquote() << "settings of the program's own not kept:" << ConfigIni::failedKeys()
                                     << FailureCauses::name(cause.cause) << cause.place;
        return;
    }
    // A setting the user chose is told once in a run, with its name.
    const QString text = FailureWords::settingsNotSaved(names, cause);
    QMetaObject::invokeMethod(qApp, [text] {
        UserNotice::showOnce(QStringLiteral("config-write"), nullptr, text);
    }, Qt::QueuedConnection);
}

void installErrorReportForm()
{
    QString reason;
    if (ModuleKit *kit = ModuleKit::get(&reason))
        kit->installErrorReportForm();
    else
        qCWarning(lcShell) << "error report form not installed:" << reason;
}

}

#include "shell/StudyApplication.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QTranslator>

#include "platform/DesktopDefaults.h"
#include "widgets/DialogStyles.h"
#include "widgets/StudyResources.h"
#include "widgets/UserNotice.h"
#include "core/LocalZone.h"
#include "core/PublicIniData.h"

namespace StudyApplication {

void prepareProcess()
{
    // The windows are drawn at a device pixel ratio of 1 (their artwork is made for it): Qt's
    // high-DPI scaling stays off.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    // Diagnostics are off unless asked for: each layer logs in its category ("sd.core",
    // "sd.sync", …), shown by QT_LOGGING_RULES="sd.sync.debug=true" (or "sd.*.debug=true").
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nsd.*.debug=false"));
    // Local times (every answer time read from the bank) without a zone-file check each.
    LocalZone::pinForRun();
}

void prepareApplication(QTranslator &translator)
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    DesktopDefaults::apply();
    initStudyResources();
    DialogStyles::applyFocusFrame();
    QApplication::setWindowIcon(QIcon(QStringLiteral("kestra.ico")));
    translator.load(QStringLiteral(":/qm/images/qm/qtbase_zh_CN.qm"));
    QCoreApplication::installTranslator(&translator);
    // A setting that cannot be written is told once, on the GUI thread.
    ConfigIni::setWriteFailureHandler([](const QString &fileName) {
        const QString text = ConfigIni::failureMessage(fileName); // on the thread that wrote
        QMetaObject::invokeMethod(qApp, [text] {
            UserNotice::showOnce(QStringLiteral("config-write"), nullptr, text);
        }, Qt::QueuedConnection);
    });
}

}

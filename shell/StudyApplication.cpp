#include "shell/StudyApplication.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QTranslator>

#include "platform/DesktopDefaults.h"
#include "widgets/StudyResources.h"

namespace StudyApplication {

void prepareProcess()
{
    // The process asks the desktop for no scaling of its own here (there is no per-process DPI
    // switch on this desktop); Qt is told to keep a device pixel ratio of 1.
    qputenv("QT_DEVICE_PIXEL_RATIO", "1");
}

void prepareApplication(QTranslator &translator)
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    DesktopDefaults::apply();
    initStudyResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral("kestra.ico")));
    translator.load(QStringLiteral(":/qm/images/qm/qtbase_zh_CN.qm"));
    QCoreApplication::installTranslator(&translator);
    qDebug() << "devicePixelRatio:" << qApp->devicePixelRatio();
}

}

#include "shell/StudyApplication.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QTranslator>

#include "platform/DesktopDefaults.h"
#include "widgets/StudyResources.h"

namespace StudyApplication {

void prepareProcess()
{
    // The windows are drawn at a device pixel ratio of 1 (their artwork is made for it): Qt's
    // high-DPI scaling stays off.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    // Diagnostics are off unless asked for (QT_LOGGING_RULES="default.debug=true").
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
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

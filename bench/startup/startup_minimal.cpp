// The floors of the start-up benchmark: a plain Qt Widgets window of the main window's size,
// with a label, built with the same Qt; with the argument "small" a plain window of 400 × 300
// with the same label. They skip what both programs skip: Qt's OpenGL integration of the X
// connection (the rule of platform/DesktopDefaults, set here without linking that layer, which
// a plain window does not load).
#include <QLabel>
#include <QVBoxLayout>

#include "StartupProbe.h"

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    StartupProbe::install();
    QWidget window;
    if (app.arguments().contains(QStringLiteral("small")))
        window.resize(400, 300);
    else
        window.resize(1078, 680);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("最小窗口")));
    window.show();
    return app.exec();
}

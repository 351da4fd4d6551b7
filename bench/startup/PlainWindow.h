#pragma once
// The plain window of the start-up benchmark's floors (startup_minimal, startup_bankfloor): a Qt
// Widgets window with one Chinese label, of the main window's size or of 400 × 300. Both floors
// skip what both programs skip: Qt's OpenGL integration of the X connection (the rule of
// platform/DesktopDefaults, set here without linking that layer, which a plain window does not
// load).
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace PlainWindow {

// Before the QApplication.
inline void skipGlIntegration()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

// Gives window the floor's size and label (not shown yet).
inline void fill(QWidget &window, bool small = false)
{
    if (small)
        window.resize(400, 300);
    else
        window.resize(1078, 680);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("最小窗口")));
}

} // namespace PlainWindow

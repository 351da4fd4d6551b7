// The floors of the start-up benchmark: a plain Qt Widgets window of the main window's size,
// with a label, built with the same Qt; with the argument "small" a plain window of 400 × 300
// with the same label (PlainWindow.h).
#include "PlainWindow.h"
#include "StartupProbe.h"

int main(int argc, char *argv[])
{
    PlainWindow::skipGlIntegration();
    QApplication app(argc, argv);
    StartupProbe::install();
    QWidget window;
    PlainWindow::fill(window, app.arguments().contains(QStringLiteral("small")));
    window.show();
    return app.exec();
}

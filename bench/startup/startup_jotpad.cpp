// Jotpad's start as its main() does it (without the single-instance guard), with the probe.
#include <QDir>
#include <QLoggingCategory>

#include "StartupProbe.h"
#include "jotpad/JotpadWindow.h"
#include "platform/DesktopDefaults.h"

int main(int argc, char *argv[])
{
    DesktopDefaults::skipGlIntegration();
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\njotpad.debug=false\nsd.*.debug=false"));
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    StartupProbe::install();
    Q_INIT_RESOURCE(jotpad_resources);
    DesktopDefaults::apply();
    jotpad::JotpadWindow w;
    w.show();
    return app.exec();
}

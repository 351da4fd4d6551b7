#include "papers/ReadingWindow.h"

#include "reports/ViewReport.h"

namespace ReadingWindow {

void show(ViewReport *&window, const QString &text)
{
    if (!window) {
        window = new ViewReport(nullptr);
        window->setTitle(QStringLiteral("考点阅读"));
        window->readSharedColours();
    }
    window->setReportText(text);
    window->show();
}

} // namespace ReadingWindow

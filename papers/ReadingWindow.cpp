#include "papers/ReadingWindow.h"

#include "platform/FocusFrame.h"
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
    // Shown, or brought to the front with the keys where it lies behind the page.
    FocusFrame::bringForward(window);
}

} // namespace ReadingWindow

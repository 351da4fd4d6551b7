#include "platform/FreshSheets.h"

#include <QStyle>
#include <QWidget>

namespace FreshSheets {

namespace {
bool holdsWidgets(const QWidget *widget)
{
    for (const QObject *child : widget->children()) {
        if (child->isWidgetType())
            return true;
    }
    return false;
}
} // namespace

int beforeFirstPolish(QWidget *root)
{
    if (!root)
        return 0;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    int asked = 0;
    for (QWidget *widget : qAsConst(widgets)) {
        if (widget->testAttribute(Qt::WA_WState_Polished) || widget->styleSheet().isEmpty() || !holdsWidgets(widget))
            continue;
        // Any question of the style about the widget has its rules worked out (and kept), which
        // the first polish then drops with the parse of its sheet.
        widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
        ++asked;
    }
    return asked;
}

} // namespace FreshSheets

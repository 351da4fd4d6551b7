// The main window's frame: the keys round its pages and the skin chooser, the skin, and the
// window's own moves (minimise, maximise, a double click on the title bar).

#include "shell/MainWidget.h"
#include "ui_MainWidget.h"

#include <QMouseEvent>

#include "platform/FocusFrame.h"
#include "platform/ScreenRoom.h"
#include "shell/HomeOverlay.h"
#include "shell/ModulePages.h"
#include "shell/SkinController.h"
#include "shell/SkinDialog.h"
#include "shell/TitleBar.h"

// --- keys and size ------------------------------------------------------------------------

bool MainWidget::focusNextPrevChild(bool next)
{
    // While the skin chooser is open, Tab goes round its buttons (Esc closes it).
    if (m_skinDialog && m_skinDialog->isVisible()) {
        QList<QWidget *> ring;
        for (QWidget *w : m_skinDialog->findChildren<QWidget *>()) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                ring << w;
        }
        if (!ring.isEmpty()) {
            const int at = ring.indexOf(focusWidget());
            const int count = ring.size();
            const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
            ring.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    if (m_home->focusNext(next))
        return true;
    // While the home screen slides away its tiles take no Tab: the keys go round the page shown.
    if (m_home->isSlidingAway()) {
        for (int i = 0; i < 200; ++i) {
            if (!QWidget::focusNextPrevChild(next))
                return false;
            if (!m_home->contains(focusWidget()))
                return true;
        }
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void MainWidget::resizeEvent(QResizeEvent *event)
{
    m_home->place();
    QWidget::resizeEvent(event);
    ScreenRoom::pullBackInside(this, event->oldSize());
}

// --- skin -------------------------------------------------------------------------------

void MainWidget::receiveSkinDialogColor(const QString &skinimage, const QString &color, const QString &hovercolor)
{
    m_skin->choose(Skin{skinimage, color, hovercolor});
}

void MainWidget::applySkin(const Skin &skin)
{
    m_titleBar->makeButtons();
    m_titleBar->setSkin(skin);
}

void MainWidget::on_pushButton_skin_clicked()
{
    delete m_skinDialog;
    m_skinDialog = new SkinDialog(this);
    connect(m_skinDialog, &SkinDialog::sendSkinDialogColor, this, &MainWidget::receiveSkinDialogColor);
    // Right edge under the skin button's right edge, top at its bottom.
    const QPoint corner = ui->pushButton_skin->mapTo(this, QPoint(ui->pushButton_skin->width(), ui->pushButton_skin->height()));
    m_skinDialog->move(corner.x() - m_skinDialog->width(), corner.y());
    // The keys go into the chooser and, when it closes, back to the button that opened it.
    FocusFrame::focusBackOnHide(m_skinDialog, focusWidget());
    m_skinDialog->show();
    m_skinDialog->raise();
    FocusFrame::focusFirstIn(m_skinDialog);
}

// --- window handling --------------------------------------------------------------------

void MainWidget::toggleMaximised()
{
    const bool maximise = !isMaximized();
    if (maximise)
        showMaximized();
    else
        showNormal();
    m_titleBar->setMaximised(maximise);
}

void MainWidget::on_pushButton_min_clicked()
{
    showMinimized();
}

void MainWidget::on_pushButton_max_clicked()
{
    toggleMaximised();
}

void MainWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton
        && QRect(QPoint(0, 0), ui->widget_title->size()).contains(event->localPos().toPoint()))
        toggleMaximised();
    QWidget::mouseDoubleClickEvent(event);
}

void MainWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_pages->hideSearchCompleter();
    QWidget::mouseReleaseEvent(event);
}

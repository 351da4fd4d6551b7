#include "shell/IndexBuildBar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>

#include "core/IndexBuild.h"
#include "widgets/Theme.h"

IndexBuildBar::IndexBuildBar(QWidget *window, IndexBuild *build)
    : QWidget(window)
    , m_window(window)
    , m_build(build)
{
    setObjectName(QStringLiteral("indexBuildBar"));
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(12);
    m_label = new QLabel(QStringLiteral("正在整理题库，以便加快做题和查询；整理期间打开题目会稍慢，做题记录照常保存。"), this);
    m_label->setObjectName(QStringLiteral("label_indexBuild"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar_indexBuild"));
    m_bar->setFixedWidth(160);
    m_bar->setFormat(QStringLiteral("%v/%m"));
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    row->addWidget(m_label, 1);
    row->addWidget(m_bar);
    Theme::follow(this, [this] {
        setStyleSheet(QStringLiteral("#indexBuildBar{background-color:rgba(%1);}"
                                     "QLabel{color:white;font:10pt \"微软雅黑\";background:transparent;}"
                                     "QProgressBar{border:1px solid white;border-radius:3px;background:transparent;"
                                     "color:white;font:9pt \"微软雅黑\";text-align:center;}"
                                     "QProgressBar::chunk{background-color:rgba(255,255,255,90);}")
                          .arg(Theme::current().color()));
    });
    hide();

    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(kShowAfterMs);
    connect(m_showTimer, &QTimer::timeout, this, [this] {
        if (m_build->isRunning()) {
            place();
            show();
        }
    });
    connect(m_build, &IndexBuild::progress, this, &IndexBuildBar::progressed);
    connect(m_build, &IndexBuild::finished, this, &IndexBuildBar::ended);
    m_window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &IndexBuildBar::placeSoon);
}

QString IndexBuildBar::text() const
{
    return m_label->text();
}

int IndexBuildBar::built() const
{
    return m_bar->value();
}

int IndexBuildBar::total() const
{
    return m_bar->maximum();
}

void IndexBuildBar::progressed(int built, int total)
{
    if (built == 0 && !isVisible() && !m_showTimer->isActive())
        m_showTimer->start();
    m_bar->setRange(0, total);
    m_bar->setValue(built);
}

void IndexBuildBar::ended()
{
    m_showTimer->stop();
    hide();
}

QWidget *IndexBuildBar::controlWithKeys() const
{
    QWidget *keys = m_window->focusWidget();
    return keys && keys != m_window && keys->isVisible() ? keys : nullptr;
}

void IndexBuildBar::place()
{
    // The keys move without focus events in a window that is not active: its handle tells.
    if (!m_watched && m_window->windowHandle()) {
        m_watched = m_window->windowHandle();
        connect(m_watched.data(), &QWindow::focusObjectChanged, this, &IndexBuildBar::placeSoon);
    }
    QRect at(0, m_window->height() - kHeight, m_window->width(), kHeight);
    // A control under the strip would have its frame covered: the strip lies above it. One
    // reaching up to the window's top leaves no room above it, and the strip stays.
    if (QWidget *keys = controlWithKeys()) {
        const QRect control(keys->mapTo(m_window, QPoint(0, 0)), keys->size());
        if (control.intersects(at) && control.top() >= kHeight)
            at.moveBottom(control.top() - 1);
    }
    setGeometry(at);
    raise();
}

void IndexBuildBar::placeSoon()
{
    if (m_placing || !isVisible())
        return;
    m_placing = true;
    QTimer::singleShot(0, this, [this] {
        m_placing = false;
        if (isVisible())
            place();
    });
}

bool IndexBuildBar::eventFilter(QObject *watched, QEvent *event)
{
    // The window's size changed, or a child came over it (the home screen, a page): the strip
    // stays along the bottom edge (or above the control with the keys) and on top.
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::ChildPolished))
        placeSoon();
    return QWidget::eventFilter(watched, event);
}

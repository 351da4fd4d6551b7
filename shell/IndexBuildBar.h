#pragma once
// The strip along the bottom of the main window that says the bank's indexes are being built
// (core/IndexBuild.h), with how far: "正在整理题库……" and a bar of the indexes built. It comes
// only when the build takes longer than a moment (a small bank's build is over before anybody
// could read it) and goes when the build ends. It takes neither keys nor clicks: what lies under
// it stays usable. While the keys are on a control it would cover (a button at the window's
// bottom edge), it lies just above that control instead, so the control's frame is seen; it
// goes back to the bottom edge when the keys move on. It follows the skin.

#include <QPointer>
#include <QWidget>

class IndexBuild;
class QLabel;
class QProgressBar;
class QTimer;
class QWindow;

class IndexBuildBar : public QWidget
{
    Q_OBJECT
public:
    // How long a build runs before the strip comes.
    static constexpr int kShowAfterMs = 400;
    static constexpr int kHeight = 30;

    // window: the main window it lies over; build: the build it tells of.
    IndexBuildBar(QWidget *window, IndexBuild *build);

    // What it says now.
    QString text() const;
    int built() const;
    int total() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void progressed(int built, int total);
    void ended();
    // Along the window's bottom edge, or just above the control with the keys where that edge
    // would cover it; above every other child.
    void place();
    // place() in the next turn, once what moves the keys or the widgets has settled.
    void placeSoon();
    // The window's control with the keys, null when none.
    QWidget *controlWithKeys() const;

    QWidget *const m_window;
    IndexBuild *const m_build;
    QLabel *m_label = nullptr;
    QProgressBar *m_bar = nullptr;
    QTimer *m_showTimer = nullptr;
    QPointer<QWindow> m_watched; // the window's handle, whose focus changes are followed
    bool m_placing = false;     // a placeSoon() is on its way
};

#pragma once
// PaintedParts: the buttons a control paints itself, made known to the program's key rule
// (platform/FocusFrame) and to whoever walks the windows by keys (the key audit, tests), so that
// a keyboard reaches and presses them as a mouse clicks them. The answer card's question numbers
// (exam/AnswerCardGrid) and the fields the knowledge-point tree draws on its rows (考点阅读,
// 考点标签: papers/TreeWidgetComboBoxCell) are such buttons: no widget of their own, only pixels
// and a mouse handler.
//
// The shape: a control that paints buttons makes one object of a subclass as its direct child
// (new MyParts(control), before the control is first shown). From then on:
// - the control is a key control to the rule (FocusFrame::isKeyControl) and takes Tab;
// - the arrows move the focused part to the nearest part in their direction; where none lies
//   that way the key goes on to the control (a list, tree or table then moves its current row,
//   and its parts are the new row's);
// - where tabsThrough() is true (the buttons of a row, or of every row of a short list), Tab and
//   Shift+Tab visit the parts before they leave the control, and Shift+Tab into it starts on its
//   last part (so does the focus given as Shift+Tab gives it, Qt::BacktabFocusReason; as Tab
//   gives it, on its first); otherwise (a grid of many buttons) Tab leaves the control at once,
//   the arrows move in it and it keeps the part the keys were on;
// - Return, Enter and Space press the focused part, as a click on it does (press());
// - the focus frame is drawn around the focused part instead of the whole control (around the
//   whole control while it has no part, e.g. a tree on a row without buttons), and a part the
//   keys reach is scrolled into view.
// In a list, tree or table the parts are those of its current row only: choose a row (its
// current index) to see them; a row without parts opens on Return as any row does.
//
// For walkers of the windows (the key audit, tests): PaintedParts::of(control) finds the parts
// of a control (null for a control without); count(), text(i) and rect(i) list them; focused()
// is the part Return presses now; press(i) does what a click on part i does. While tabsThrough(),
// a Tab that keeps the focus in the control moves focused() on: it is no trap. A subclass calls
// partsChanged() whenever its parts, their number or their places change (another current row,
// a resize, a scroll); the rule follows changed(). A subclass on a view (a list, tree or table)
// calls followViewport(view) once, so a scroll or a new size of the viewport counts as such a
// change. GUI thread only.

#include <QObject>
#include <QRect>
#include <QString>

class QAbstractScrollArea;
class QWidget;

class PaintedParts : public QObject
{
    Q_OBJECT
public:
    // Made as a direct child of control; lives as long as the control.
    explicit PaintedParts(QWidget *control);
    ~PaintedParts() override;

    // The parts of control, null when it paints none.
    static PaintedParts *of(const QWidget *control);

    QWidget *control() const;

    // The parts a user can press now (in a view: those of its current row).
    virtual int count() const = 0;
    // Where part is drawn, in the control's coordinates (an empty rectangle for no such part).
    virtual QRect rect(int part) const = 0;
    // What the part reads as to the user ("12", "考点阅读").
    virtual QString text(int part) const = 0;
    // Does what a click on part does (nothing for no such part).
    virtual void press(int part) = 0;
    // Tab visits each part before it leaves the control (a few buttons), rather than leaving at
    // once (a grid the arrows move in).
    virtual bool tabsThrough() const { return false; }

    // The part the keys press: -1 while there is none, else within 0 … count() - 1.
    int focused() const;
    // Moves the keys to part (kept within the parts there are); changed() follows a move.
    void setFocused(int part);

signals:
    // The parts, their places or the focused one changed.
    void changed();

protected:
    // For the subclass: its parts changed (number, places, another row); the focused one stays
    // where it was when it still exists, else on the nearest.
    void partsChanged();
    // For a subclass whose parts lie in view's viewport: they move with its scroll bars, with a
    // new size of its viewport and with a layout the view makes later (seen where the viewport
    // paints its rows); partsChanged() follows each.
    void followViewport(QAbstractScrollArea *view);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_focused = 0;
    QObject *m_viewport = nullptr; // the viewport followed, watched for its size and paints
    QRect m_paintedPlace;          // where the focused part lay at the viewport's last paint
};

#pragma once
// The key rule of every window of the program (FocusFrame.h says what it does): one object, made
// by FocusFrame::install(), that watches the events of every widget on the GUI thread. Its parts
// lie in files of their own:
// - KeyRule.cpp: the events it looks at, and which controls take Tab;
// - KeyRuleReturn.cpp: Return presses a button and opens a list's row, Tab leaves a text box;
// - KeyRuleParts.cpp: the keys of a control that paints its own buttons;
// - KeyRuleScroll.cpp: the control that takes the focus scrolled into view;
// - KeyRuleKeysOn.cpp: where the keys go when their control is hidden, deleted, moved out of
//   sight or disabled.

#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVector>

#include <functional>
#include <utility>

class PaintedParts;
class QAbstractButton;
class QAbstractItemView;
class QKeyEvent;
class QModelIndex;
class QRect;
class QScrollArea;
class QWidget;
class QWindow;

namespace FocusFrameDetail {

// Widgets gathered during one turn of the event loop and handled once each in the next, when
// what the turn does with them is done (a page laid out step by step, cells added one by one):
// each is handled once, however often it was asked for; one deleted meanwhile is skipped.
template <typename W>
class NextTurn
{
public:
    NextTurn(QObject *context, std::function<void(W *)> handle)
        : m_context(context)
        , m_handle(std::move(handle))
    {
    }

    void add(W *widget)
    {
        if (m_waiting.contains(widget))
            return;
        m_waiting << widget;
        if (m_waiting.size() == 1)
            QTimer::singleShot(0, m_context, [this] {
                const QList<QPointer<W>> widgets = std::exchange(m_waiting, {});
                for (const QPointer<W> &widget : widgets) {
                    if (widget)
                        m_handle(widget);
                }
            });
    }

private:
    QObject *m_context;
    std::function<void(W *)> m_handle;
    QList<QPointer<W>> m_waiting;
};

// The rule for every control (FocusFrame.h): Tab reaches it, Return presses a button and opens
// a list's row, text boxes are left by Ctrl+Tab and Shift+Tab, the focus is scrolled into view.
class KeyRule : public QObject
{
public:
    KeyRule();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // KeyRule.cpp
    void follow(QWidget *widget);
    void stopWhileScrolling(QScrollArea *area);
    void cellsChanged(QObject *watched);
    void reconsider(QAbstractItemView *view);
    // KeyRuleReturn.cpp
    bool returnPressed(QWidget *widget, QKeyEvent *key);
    static QAbstractButton *buttonForReturn(QAbstractButton *framed);
    void rowActivated(QAbstractItemView *view, const QModelIndex &index);
    bool tabInTextBox(QWidget *box, QKeyEvent *key);
    // KeyRuleParts.cpp
    void noteTab(const QKeyEvent *key);
    void enteredBy(QWidget *widget, Qt::FocusReason reason);
    void enterParts(QWidget *now);
    bool partsKey(QWidget *widget, PaintedParts *parts, QKeyEvent *key);
    static int partToward(const PaintedParts *parts, int from, int key);
    static void scrollPartIntoView(QWidget *widget, const PaintedParts *parts);
    // KeyRuleScroll.cpp
    static void scrollIntoView(QWidget *widget);
    static QRect shownPlace(const QWidget *widget);
    static void showInArea(QScrollArea *area, QWidget *widget, const QRect &rect);
    // KeyRuleKeysOn.cpp
    void watchFocus(QWidget *widget);
    void noteKeys(QWidget *now);
    void keysLost(const QWidget *control);
    void childGone(QWidget *parent);
    void keysLostIn(QWidget *window);
    void keysOnFromDeleted(QWidget *window);
    void placeChanged(QWidget *widget, QEvent::Type type);
    void checkRoomLater(QWidget *window);
    static bool laidOut(const QWidget *widget);
    void checkRoom(QWidget *window, bool passOn);
    void keysBackWhenEnabled(QWidget *widget);

    QPointer<QAbstractItemView> m_returnIn; // a view Return was pressed in, until the key is handled
    int m_tabbing = 0; // 1 while Tab, -1 while Shift+Tab moves the focus, until the key is released
    QSet<QWindow *> m_focusWatched;
    // Views whose cell widgets changed, looked at in the next turn.
    NextTurn<QAbstractItemView> m_cellsChanged{this, [this](QAbstractItemView *view) { reconsider(view); }};
    struct Standing {
        QPointer<QWidget> window;
        QPointer<QWidget> control; // the control the keys went to last
        QPointer<QWidget> previous; // the one they were on before it
        const QWidget *raw = nullptr; // the same, once it is deleted (compared, never used)
        QVector<const QWidget *> before; // the window's Tab chain before it, nearest first (compared only)
        bool inRoom = false; // some of it was in sight when last looked at
        bool whole = false; // all of it was in sight when last looked at
    };
    QHash<const QWidget *, Standing> m_standing; // window -> where its keys stand
    // window -> the control disabled with its keys that Qt passed them on from, while it stays disabled
    QHash<const QWidget *, QPointer<QWidget>> m_disabledWithKeys;
    // Windows whose focus was cleared, looked at in the next turn.
    NextTurn<QWidget> m_keysLost{this, [this](QWidget *window) { keysOnFromDeleted(window); }};
    // Windows whose focus moved with a layout, looked at in the next turn.
    NextTurn<QWidget> m_roomChecks{this, [this](QWidget *window) { checkRoom(window, false); }};
};

} // namespace FocusFrameDetail

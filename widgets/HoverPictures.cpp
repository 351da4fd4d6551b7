#include "widgets/HoverPictures.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHash>
#include <QWidget>

#include "widgets/SheetPictures.h"

namespace HoverPictures {

namespace {

bool isPointerSelector(const QString &selector)
{
    // "QPushButton:hover", "QPushButton:pressed:!checked"; not "QPushButton::menu-indicator".
    for (const QString &state : {QStringLiteral(":hover"), QStringLiteral(":pressed")}) {
        for (int at = selector.indexOf(state); at >= 0; at = selector.indexOf(state, at + 1)) {
            if (at > 0 && selector.at(at - 1) == QLatin1Char(':'))
                continue;
            const int end = at + state.size();
            if (end == selector.size() || !selector.at(end).isLetterOrNumber())
                return true;
        }
    }
    return false;
}

// Gives a button its whole style sheet back the first time the pointer or a key comes. The focus
// alone does not change the look (no rule for the pointer matches then), so a button given the
// focus at start keeps its deferred sheet until a key is pressed on it: the shortcut check comes
// first, before the key press makes it look pressed.
class Restorer : public QObject
{
public:
    explicit Restorer(QObject *parent)
        : QObject(parent)
    {
    }
    void add(QWidget *button, const QString &whole)
    {
        m_sheets.insert(button, whole);
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Enter || type == QEvent::HoverEnter || type == QEvent::MouseButtonPress
            || type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
            auto *button = static_cast<QWidget *>(watched);
            button->removeEventFilter(this);
            const auto it = m_sheets.find(button);
            if (it != m_sheets.end()) {
                // Only while the deferred sheet is still the button's own.
                if (button->styleSheet() == withoutPointerRules(it.value())) {
                    SheetPictures::prepare();
                    button->setStyleSheet(it.value());
                }
                m_sheets.erase(it);
            }
        }
        return false;
    }

private:
    QHash<QObject *, QString> m_sheets;
};

// Gives a hidden widget its style sheet back when it is shown (before it is polished again and
// painted).
class ShowRestorer : public QObject
{
public:
    using QObject::QObject;
    void add(QWidget *widget, const QString &whole)
    {
        m_sheets.insert(widget, whole);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent) {
            auto *widget = static_cast<QWidget *>(watched);
            widget->removeEventFilter(this);
            const auto it = m_sheets.find(widget);
            if (it != m_sheets.end()) {
                // Only while no other sheet was set meanwhile.
                if (widget->styleSheet().isEmpty()) {
                    SheetPictures::prepare();
                    widget->setStyleSheet(it.value());
                }
                m_sheets.erase(it);
            }
        }
        return false;
    }

private:
    QHash<QObject *, QString> m_sheets;
};

} // namespace

QString withoutPointerRules(const QString &styleSheet)
{
    QString kept;
    int start = 0;
    while (start < styleSheet.size()) {
        const int open = styleSheet.indexOf(QLatin1Char('{'), start);
        if (open < 0) {
            kept += styleSheet.mid(start);
            break;
        }
        // The rule's body ends at its matching brace (bodies hold no braces, but be safe).
        int depth = 0;
        int close = open;
        for (; close < styleSheet.size(); ++close) {
            if (styleSheet.at(close) == QLatin1Char('{'))
                ++depth;
            else if (styleSheet.at(close) == QLatin1Char('}') && --depth == 0)
                break;
        }
        const int end = qMin(close + 1, styleSheet.size());
        const QString selector = styleSheet.mid(start, open - start);
        if (!isPointerSelector(selector))
            kept += styleSheet.mid(start, end - start);
        start = end;
    }
    return kept;
}

int deferTo(QWidget *root)
{
    if (!root)
        return 0;
    QList<QAbstractButton *> buttons = root->findChildren<QAbstractButton *>();
    if (auto *self = qobject_cast<QAbstractButton *>(root))
        buttons.prepend(self);
    Restorer *restorer = nullptr;
    int changed = 0;
    for (QAbstractButton *button : qAsConst(buttons)) {
        const QString whole = button->styleSheet();
        if (whole.isEmpty())
            continue;
        const QString deferred = withoutPointerRules(whole);
        if (deferred == whole)
            continue;
        if (!restorer)
            restorer = new Restorer(root);
        button->setStyleSheet(deferred);
        restorer->add(button, whole);
        ++changed;
    }
    return changed;
}

int deferWhileHidden(QWidget *root)
{
    if (!root)
        return 0;
    ShowRestorer *restorer = nullptr;
    int changed = 0;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const QString whole = widget->styleSheet();
        if (!widget->isHidden() || !whole.contains(QLatin1String("url(")))
            continue;
        if (!restorer)
            restorer = new ShowRestorer(root);
        widget->setStyleSheet(QString());
        restorer->add(widget, whole);
        ++changed;
    }
    return changed;
}

}

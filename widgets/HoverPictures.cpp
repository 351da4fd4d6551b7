#include "widgets/HoverPictures.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHash>
#include <QWidget>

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

// Gives a button its whole style sheet back the first time the pointer or the focus comes.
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
        if (type == QEvent::Enter || type == QEvent::HoverEnter || type == QEvent::FocusIn
            || type == QEvent::MouseButtonPress) {
            auto *button = static_cast<QWidget *>(watched);
            button->removeEventFilter(this);
            const auto it = m_sheets.find(button);
            if (it != m_sheets.end()) {
                // Only while the deferred sheet is still the button's own.
                if (button->styleSheet() == withoutPointerRules(it.value()))
                    button->setStyleSheet(it.value());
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

}

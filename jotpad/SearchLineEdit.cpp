/*
 * A search field that places a flat 16×16 clear button at its right edge, using a horizontal
 * layout with a stretch in front of the button. A right text margin of 16 pixels keeps typed text
 * from running under the button. The button starts hidden and textChanged sets its visibility.
 * Clicking it clears the field, which emits textChanged with empty text and so hides the button
 * again.
 */
#include "jotpad/SearchLineEdit.h"
#include "platform/KeywordLimit.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace jotpad {

SearchLineEdit::SearchLineEdit(QWidget *parent)
    : QLineEdit(parent), m_clearButton(new QPushButton(this))
{
    KeywordLimit::apply(this);
    auto *layout = new QHBoxLayout(this);
    layout->setDirection(QBoxLayout::LeftToRight);
    layout->addStretch();
    layout->addWidget(m_clearButton);
    layout->setContentsMargins(8, 0, 5, 0);
    setContentsMargins(0, 0, 0, 0);
    // The right margin of 16 equals the button's fixed width, so the text stops where the button
    // begins.
    setTextMargins(0, 1, 16, 1);

    m_clearButton->setFixedSize(16, 16);
    m_clearButton->setFlat(true);
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    m_clearButton->setToolTip(QStringLiteral("清空"));
    m_clearButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;border-radius:0px;height:16px;padding:0px;"
        "border-image: url(:/LineEdit/BaseClassImages/Controls/LineEdit/cleartext_normal.png);"
        "background:transparent;}"));
    m_clearButton->hide();
    setPlaceholderText(QStringLiteral("搜索"));
    // Scoped to the field: an unscoped sheet would also shape the clear button inside it.
    setStyleSheet(QStringLiteral("QLineEdit{height:29px;border:1px solid #eaeaea;border-radius:5px;}"));

    connect(this, &QLineEdit::textChanged, this, &SearchLineEdit::receiveTextChanged);
    connect(m_clearButton, &QPushButton::clicked, this, &SearchLineEdit::receiveClearText);
}

void SearchLineEdit::receiveTextChanged(const QString &arg1)
{
    // Visibility follows the text itself, so setText and clear() from code toggle the button just
    // as typing does.
    m_clearButton->setVisible(!arg1.isEmpty());
}

void SearchLineEdit::receiveClearText()
{
    clear();
}

} // namespace jotpad

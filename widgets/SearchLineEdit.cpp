/*
 * A search field with a pop-up list of suggestions. A text change may refill a string model from
 * the word list and show the list under the field. A click in the list sets the text and emits
 * sendSearch. keyPressDeal steers the shown list with the arrow keys, Enter and Escape and passes
 * other keys to the field. The event filter hides the list when focus leaves it. m_completed stops
 * movePopup from moving a list just closed by a choice.
 */
#include "widgets/SearchLineEdit.h"
#include "platform/FramelessWindow.h"
#include "platform/KeywordLimit.h"
#include "widgets/Logging.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>

SearchLineEdit::SearchLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // The popup is a child of the field's parent, not of the field, and its tip window flags make
    // it float as its own window; the destructor deletes it.
    m_popup = new QListView(parent);
    m_popup->setWindowFlags(FramelessWindow::flags(FramelessWindow::Type::Tip));
    m_popup->setObjectName(QStringLiteral("searchPopup"));
    m_popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new QStringListModel(this);

    KeywordLimit::apply(this);
    connect(this, &QLineEdit::textChanged, this, &SearchLineEdit::setCompleter);
    connect(m_popup, &QListView::clicked, this, &SearchLineEdit::completeText);
    installEventFilter(this);
    m_popup->installEventFilter(this);

    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setFixedSize(20, 20);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setFlat(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setToolTip(tr("清空"));
    m_clear->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/MenuIcon/images/MenuIcon/guanbi_hover.png);background:transparent;}"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_clear);
    row->setContentsMargins(8, 0, 5, 0);
    connect(m_clear, &QPushButton::clicked, this, &SearchLineEdit::receiveClearText);
    m_clear->hide();
    setContentsMargins(0, 0, 0, 0);
    // A right text margin of 20 matches the clear button's width, so the text does not run under
    // it.
    setTextMargins(0, 1, 20, 1);
    setLayout(row);
}

SearchLineEdit::~SearchLineEdit()
{
    // The popup belongs to the box's parent; it goes with the box.
    if (m_popup) {
        m_popup->removeEventFilter(this);
        delete m_popup;
    }
}

void SearchLineEdit::setWordList(const QStringList &words)
{
    m_words = words;
}

void SearchLineEdit::setMatchMode(Match match)
{
    m_matchMode = match;
}

void SearchLineEdit::hidePopup()
{
    if (!m_popup->isHidden())
        m_popup->hide();
}

void SearchLineEdit::placePopup()
{
    m_popup->move(mapToGlobal(QPoint(0, height())) + QPoint(0, 1));
}

void SearchLineEdit::movePopup()
{
    if (m_completed)
        return;
    placePopup();
}

void SearchLineEdit::setCompleter(const QString &text)
{
    if (text.isEmpty()) {
        m_clear->hide();
        m_popup->hide();
        return;
    }
    // With two or more characters and the list already shown, the list is kept as it is; only a
    // first character or a hidden list triggers a fill.
    if (text.size() > 1 && !m_popup->isHidden())
        return;
    m_clear->show();
    QStringList entries;
    if (m_matchMode == Match::Containing) {
        for (const QString &word : qAsConst(m_words)) {
            if (word.contains(text, Qt::CaseSensitive))
                entries << word;
        }
    } else if (m_matchMode == Match::All) {
        // Match::All lists every word whatever the text; any mode other than these two gives no
        // entries.
        entries = m_words;
    }
    m_model->setStringList(entries);
    m_popup->setModel(m_model);
    // With no entries the model is emptied and the list is not shown.
    if (entries.isEmpty())
        return;
    m_popup->setMinimumWidth(width());
    m_popup->setMaximumWidth(width());
    // As high as its entries, up to eight rows (then it scrolls): whole rows, no empty room.
    const int rows = qMin(entries.size(), 8);
    // For example, 12 matches with rows 20 pixels high and a 1-pixel frame give 8 × 20 + 2 = 162
    // pixels.
    m_popup->setFixedHeight(rows * qMax(1, m_popup->sizeHintForRow(0)) + 2 * m_popup->frameWidth());
    placePopup();
    m_popup->show();
    qCDebug(lcWidgets) << "setCompleter show";
    m_completed = false;
}

void SearchLineEdit::completeText(const QModelIndex &index)
{
    setText(index.isValid() ? index.data(Qt::DisplayRole).toString() : QString());
    m_popup->hide();
    // m_completed stays set, keeping movePopup idle, until the next fill shows the list again.
    m_completed = true;
    emit sendSearch();
}

void SearchLineEdit::receiveClearText()
{
    clear();
}

void SearchLineEdit::keyPressDeal(QKeyEvent *event)
{
    if (m_popup->isHidden()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int rows = m_model->rowCount();
    const QModelIndex current = m_popup->currentIndex();
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        if (rows == 0)
            return;
        // The arrows wrap: Down from the last row goes to row 0 and Up from row 0 goes to the
        // last. With no current row, Down picks the first and Up the last.
        int row;
        if (!current.isValid())
            row = event->key() == Qt::Key_Down ? 0 : rows - 1;
        else if (event->key() == Qt::Key_Down)
            row = (current.row() + 1) % rows;
        else
            row = (current.row() - 1 + rows) % rows;
        m_popup->setCurrentIndex(m_model->index(row, 0));
        return;
    }
    case Qt::Key_Escape:
        m_popup->hide();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter takes the highlighted entry if there is one, but unlike a click it emits no
        // sendSearch.
        if (current.isValid())
            setText(current.data(Qt::DisplayRole).toString());
        m_completed = true;
        m_popup->hide();
        return;
    default:
        // Any other key closes the list and then reaches the field, which may refill the list
        // through textChanged.
        m_popup->hide();
        QLineEdit::keyPressEvent(event);
        return;
    }
}

bool SearchLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup) {
        if (event->type() == QEvent::FocusIn) {
            m_popupUnfocused = false;
            qCDebug(lcWidgets) << "listView:FocusIn";
        } else if (event->type() == QEvent::FocusOut) {
            // The list hides as soon as it loses focus. m_popupUnfocused then lets the field's own
            // focus loss hide it as well.
            m_popup->hide();
            qCDebug(lcWidgets) << "listView:FocusOut";
            m_popupUnfocused = true;
        }
    } else if (watched == this) {
        if (event->type() == QEvent::FocusOut) {
            qCDebug(lcWidgets) << "linedit:focusout";
            if (m_popupUnfocused && !m_popup->isHidden())
                m_popup->hide();
        } else if (event->type() == QEvent::FocusIn && m_popup->isHidden() && text().isEmpty() && m_popupUnfocused) {
            qCDebug(lcWidgets) << "linedit:FocusIn";
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

/*
 * Provides a line edit with an embedded clear button and a list-view popup of completions taken
 * from m_words. Each text change calls setCompleter, which filters the words by match mode,
 * refills the string model and shows the popup below the box; m_completed stays false while an
 * offer is open. Clicking an entry (completeText) sets the text and emits sendSearch.
 * keyPressDeal, which the owner feeds with key presses, moves the current row on Up/Down and takes
 * it on Return without emitting. An event filter on both widgets hides the popup when focus leaves
 * it.
 */
#include "bankhome/Search_QLineEdit.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>

Search_QLineEdit::Search_QLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // The popup is a window of its own (no frame, outside the owner's layout), kept by the box.
    m_popup = new QListView(parent);
    m_popup->setWindowFlags(Qt::ToolTip);
    // Entries are only picked, never edited in place.
    m_popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new QStringListModel(this);

    connect(this, &QLineEdit::textChanged, this, &Search_QLineEdit::setCompleter);
    connect(m_popup, &QListView::clicked, this, &Search_QLineEdit::completeText);

    // The box filters its own events and the popup's so it can follow focus moving between them.
    installEventFilter(this);
    m_popup->installEventFilter(this);

    m_clearButton = new QPushButton(this);
    m_clearButton->setFixedSize(20, 20);
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_clearButton->setFlat(true);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    m_clearButton->setToolTip(tr("清空"));
    m_clearButton->setStyleSheet(QStringLiteral(
        "QPushButton{border-image: url(:/MenuIcon/images/MenuIcon/guanbi_hover.png);background:transparent;}"));
    auto *layout = new QHBoxLayout;
    layout->addStretch();
    layout->addWidget(m_clearButton);
    layout->setContentsMargins(8, 0, 5, 0);
    connect(m_clearButton, &QPushButton::clicked, this, &Search_QLineEdit::receiveClearText);
    m_clearButton->hide();
    setContentsMargins(0, 0, 0, 0);
    // The 20-pixel right text margin keeps typed text from running under the 20-pixel clear
    // button.
    setTextMargins(0, 1, 20, 1);
    setLayout(layout);
}

Search_QLineEdit::~Search_QLineEdit()
{
    // m_popup was created with the owner as parent, not the box, so the box deletes it itself.
    delete m_popup; // not a child of the box
}

void Search_QLineEdit::setWordList(const QStringList &words)
{
    m_words = words;
}

void Search_QLineEdit::setMatchMode(int mode)
{
    m_matchMode = mode;
}

void Search_QLineEdit::hidePopup()
{
    if (!m_popup->isHidden())
        m_popup->hide();
}

QPoint Search_QLineEdit::popupPosition() const
{
    // The popup is placed one pixel below the box's bottom-left corner, in global coordinates,
    // because it is a top-level window.
    return mapToGlobal(QPoint(0, height())) + QPoint(0, 1);
}

void Search_QLineEdit::movePopup()
{
    // Once an entry has been taken the popup is hidden, so there is nothing to follow.
    if (m_completed)
        return;
    m_popup->move(popupPosition());
}

void Search_QLineEdit::setCompleter(const QString &text)
{
    if (text.isEmpty()) {
        m_clearButton->hide();
        m_popup->hide();
        return;
    }
    // While the popup is open, typing on keeps the entries offered by the first character.
    if (text.size() > 1 && !m_popup->isHidden())
        return;
    m_clearButton->show();

    QStringList entries;
    // Mode 0 keeps the words that contain the text, mode 1 offers every word whatever was typed,
    // and any other mode leaves the list empty.
    if (m_matchMode == 0) {
        for (const QString &word : qAsConst(m_words)) {
            if (word.contains(text, Qt::CaseSensitive))
                entries << word;
        }
    } else if (m_matchMode == 1) {
        entries = m_words;
    }
    // The model is refilled even when nothing matches, so moveCurrentRow then sees zero rows.
    m_model->setStringList(entries);
    m_popup->setModel(m_model);
    if (entries.isEmpty())
        return;
    // Setting both the minimum and maximum width pins the popup to the box's width.
    m_popup->setMinimumWidth(width());
    m_popup->setMaximumWidth(width());
    m_popup->move(popupPosition());
    m_popup->show();
    qDebug() << "setCompleter show";
    // A completion counts as pending only when an offer is actually shown. An empty result leaves
    // m_completed as it was.
    m_completed = false;
}

void Search_QLineEdit::completeText(const QModelIndex &index)
{
    // setText runs while the popup is still shown. So for a text longer than one character, the
    // textChanged handler returns early and does not reopen the offer.
    setText(index.isValid() ? index.data(Qt::DisplayRole).toString() : QString());
    m_popup->hide();
    // sendSearch is emitted after setText, so the owner's search sees the taken entry.
    m_completed = true;
    emit sendSearch();
}

void Search_QLineEdit::receiveClearText()
{
    clear();
}

void Search_QLineEdit::moveCurrentRow(int step)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const QModelIndex current = m_popup->currentIndex();
    int row;
    if (!current.isValid())
        row = step > 0 ? 0 : rows - 1;
    else
        row = (current.row() + step + rows) % rows;
    m_popup->setCurrentIndex(m_model->index(row, 0));
}

void Search_QLineEdit::keyPressDeal(QKeyEvent *event)
{
    if (!event)
        return;
    // With no popup shown, the key goes to the line edit as usual.
    if (m_popup->isHidden()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
        moveCurrentRow(1);
        break;
    case Qt::Key_Up:
        moveCurrentRow(-1);
        break;
    case Qt::Key_Escape:
        m_popup->hide();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QModelIndex current = m_popup->currentIndex();
        if (current.isValid())
            setText(current.data(Qt::DisplayRole).toString());
        // m_completed is set even with no current row, so isCompleted() reports true afterwards.
        m_completed = true;
        m_popup->hide();
        break;
    }
    default:
        // The popup is hidden before the key is typed. Because it is then hidden, the textChanged
        // that follows computes a fresh offer.
        m_popup->hide();
        QLineEdit::keyPressEvent(event);
        break;
    }
}

bool Search_QLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup) {
        if (event->type() == QEvent::FocusIn) {
            m_popupUnfocused = false;
            qDebug() << "listView:FocusIn";
        } else if (event->type() == QEvent::FocusOut) {
            // The popup closes whenever it loses focus. The flag records that it no longer holds
            // focus.
            m_popup->hide();
            qDebug() << "listView:FocusOut";
            m_popupUnfocused = true;
        }
    } else if (watched == this) {
        if (event->type() == QEvent::FocusOut) {
            qDebug() << "linedit:focusout";
            if (m_popupUnfocused && !m_popup->isHidden())
                m_popup->hide();
        } else if (event->type() == QEvent::FocusIn) {
            if (m_popup->isHidden() && text().isEmpty() && m_popupUnfocused)
                qDebug() << "linedit:FocusIn";
        }
    }
    // The base filter's result is returned, so every event continues to its target.
    return QLineEdit::eventFilter(watched, event);
}

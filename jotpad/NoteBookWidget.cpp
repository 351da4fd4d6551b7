#include "jotpad/NoteBookWidget.h"
#include "ui_NoteBookWidget.h"

#include "jotpad/FindBaseListView.h"
#include "jotpad/FindListViewDelegate.h"
#include "jotpad/Logging.h"
#include "jotpad/JotpadState.h"
#include "jotpad/NoteClock.h"
#include "jotpad/NoteListModel.h"
#include "jotpad/NoteQuestion.h"
#include "jotpad/NoteStore.h"
#include "jotpad/StoreNotice.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/PaintedParts.h"

namespace jotpad {

namespace {

const char kNoteKind[] = "006";
// A pause in typing this long stores the note.
const int kStorePauseMs = 800;

} // namespace

// The badges a note's row draws (未完成, 类别▼, 一般▼) are buttons a click presses. With the note
// itself they are the parts of the list's current row, so the keys reach them (Tab goes through
// them, the arrows as they lie) and Return or Space press the framed one as a click does; Return on
// the note opens it, as on any row.
class RowBadges : public PaintedParts
{
public:
    using Text = std::function<QString(const QModelIndex &, int)>;
    // kind 0 the note, else a FindListViewDelegate::Badge; at is where the badge's menu opens, in
    // the viewport's coordinates.
    using Press = std::function<void(const QModelIndex &, int kind, const QPoint &at)>;

    RowBadges(QListView *view, Text text, Press press)
        : PaintedParts(view)
        , m_view(view)
        , m_text(std::move(text))
        , m_press(std::move(press))
    {
        followViewport(view);
        follow();
    }

    // The list shows another model (and selection model): its rows are followed.
    void follow()
    {
        disconnect(m_current);
        disconnect(m_rows);
        if (QItemSelectionModel *selection = m_view->selectionModel())
            m_current = connect(selection, &QItemSelectionModel::currentChanged, this, [this] {
                // Another note: the keys are on the note itself, so Return opens it.
                partsChanged();
                if (count() > 0)
                    setFocused(0);
            });
        if (QAbstractItemModel *model = m_view->model())
            m_rows = connect(model, &QAbstractItemModel::dataChanged, this, [this] { partsChanged(); });
        partsChanged();
    }

    int count() const override { return kinds().size(); }

    QRect rect(int part) const override
    {
        const int kind = kinds().value(part, -1);
        const QRect row = m_view->visualRect(m_view->currentIndex());
        if (kind < 0 || row.isEmpty())
            return QRect();
        QRect r = kind == 0 ? row : FindListViewDelegate::badgeRect(row, FindListViewDelegate::Badge(kind));
        if (kind == 0) // the note's text, left of its badges
            r.setRight(FindListViewDelegate::badgeRect(row, FindListViewDelegate::Completion).left() - 6);
        return r.translated(m_view->viewport()->mapTo(m_view, QPoint(0, 0)));
    }

    QString text(int part) const override
    {
        const int kind = kinds().value(part, -1);
        if (kind < 0)
            return QString();
        return kind == 0 ? QStringLiteral("便签") : m_text(m_view->currentIndex(), kind);
    }

    void press(int part) override
    {
        const int kind = kinds().value(part, -1);
        const QModelIndex index = m_view->currentIndex();
        if (kind < 0 || !index.isValid())
            return;
        const QRect r = kind == 0 ? QRect() : FindListViewDelegate::badgeRect(m_view->visualRect(index), FindListViewDelegate::Badge(kind));
        m_press(index, kind, kind == 0 ? QPoint() : QPoint(r.left(), r.top() + 20));
    }

    bool tabsThrough() const override { return true; }

private:
    // The parts of the current row as they lie: the note, then the badges it shows.
    QVector<int> kinds() const
    {
        const QModelIndex index = m_view->currentIndex();
        if (!index.isValid())
            return {};
        QVector<int> found{0};
        for (int kind : {FindListViewDelegate::Completion, FindListViewDelegate::Category, FindListViewDelegate::Level}) {
            if (!m_text(index, kind).isEmpty())
                found << kind;
        }
        return found;
    }

    QListView *m_view;
    Text m_text;
    Press m_press;
    QMetaObject::Connection m_current;
    QMetaObject::Connection m_rows;
};

namespace {

NoteRecord newNote(const QDate &day)
{
    NoteRecord note;
    note.key = QStringLiteral("0");
    note.v2 = day.toString(QStringLiteral("yyyyMMdd"));
    note.v3 = QStringLiteral("点击添加便签");
    note.v4 = QStringLiteral("0");
    note.v6 = QStringLiteral("1");
    note.v7 = QStringLiteral("1");
    note.v8 = QStringLiteral("0");
    return note;
}

}

NoteBookWidget::NoteBookWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::NoteBookWidget)
{
    ui->setupUi(this);
    qRegisterMetaTypeStreamOperators<NoteRecord>();
    setAttribute(Qt::WA_DeleteOnClose);
    ui->listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->widget_right->hide();
    ui->splitter->setChildrenCollapsible(false);
    ui->splitter->setStretchFactor(0, 3);
    ui->splitter->setStretchFactor(1, 2);
    connect(ui->splitter, &QSplitter::splitterMoved, this, &NoteBookWidget::receivesplitterMoved);
    JotpadState *data = JotpadState::instance();
    ui->comboBox_one->addItems(data->categoryList);
    ui->comboBox_two->addItems(data->levelList);
    ui->comboBox_iscomplete->addItems(data->completionList);

    m_delegate = new FindListViewDelegate(this);
    m_delegate->setRowHeight(50);
    connect(m_delegate, &FindListViewDelegate::sendCheckedButton, this, &NoteBookWidget::receiveCheckedButton);
    ui->listView->setItemDelegate(m_delegate);
    // Return on a row opens its note, as a click on it does; Return in the search field searches
    // all notes, as the button beside it does.
    connect(ui->listView, &QAbstractItemView::activated, this, &NoteBookWidget::openByKeys);
    m_badges = new RowBadges(
        ui->listView,
        [this](const QModelIndex &index, int kind) {
            const std::optional<NoteRecord> note = index.model() == m_model ? noteOf(idAt(index.row())) : std::nullopt;
            return note ? FindListViewDelegate::badgeText(*note, FindListViewDelegate::Badge(kind)) : QString();
        },
        [this](const QModelIndex &index, int kind, const QPoint &at) {
            if (kind == 0)
                openByKeys(index);
            else
                receiveCheckedButton(kind, index, at);
        });
    connect(ui->lineEdit, &QLineEdit::returnPressed, this, &NoteBookWidget::on_pushButton_lookup_clicked);

    m_storeTimer = new QTimer(this);
    m_storeTimer->setSingleShot(true);
    m_storeTimer->setInterval(kStorePauseMs);
    connect(m_storeTimer, &QTimer::timeout, this, &NoteBookWidget::storeTypedText);
    // The program may end without closing this page first.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &NoteBookWidget::storeTypedText);
}

NoteBookWidget::~NoteBookWidget()
{
    storeTypedText(); // the store writes it after what it was asked before
    ui->listView->setModel(nullptr);
    // Its rows are freed beside the GUI thread; after a long list, with the memory kept for lists.
    if (m_model && m_heldLongList)
        m_model->giveBackMemoryWhenGone();
    delete m_model;
    m_model = nullptr;
    delete m_levelMenu;
    delete m_categoryMenu;
    delete ui;
}

std::optional<NoteRecord> NoteBookWidget::noteAt(int row) const
{
    const NoteRecord *note = m_model ? m_model->noteAt(row) : nullptr;
    if (!note)
        return std::nullopt;
    return *note;
}

int NoteBookWidget::idAt(int row) const
{
    return m_model ? m_model->idAt(row) : 0;
}

std::optional<NoteRecord> NoteBookWidget::noteOf(int id) const
{
    return noteAt(rowOf(id));
}

void NoteBookWidget::setNote(int id, const NoteRecord &note)
{
    const int row = rowOf(id);
    if (row >= 0)
        m_model->setNote(row, note);
}

void NoteBookWidget::insertRow(int row, const NoteRecord &note)
{
    m_model->insertNote(row, note, ++m_lastId);
}

int NoteBookWidget::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

int NoteBookWidget::rowOf(int id) const
{
    return m_model ? m_model->rowOfId(id) : -1;
}

void NoteBookWidget::loadDayNotes(const CellData &cell)
{
    m_day = cell.date;
    storeTypedText(); // asked before the day is read, so the list shows it
    // Read at once: the user waits for the list (a failure is told by the window).
    QVector<NoteRecord> notes =
        NoteStore::instance().dayNotes(m_day.toString(QStringLiteral("yyyyMMdd")), QString::fromLatin1(kNoteKind)).valueOr({});
    if (notes.isEmpty())
        notes.append(newNote(m_day));
    resetListModel(notes, true);
}

void NoteBookWidget::resetListModel(QVector<NoteRecord> notes, bool orderedByNumber)
{
    storeTypedText(); // the open note's row is about to go
    NoteListModel *oldModel = m_model;
    m_openId = 0;
    m_menuId = 0;

    // The rows are taken over at once, whatever their number.
    m_model = new NoteListModel;
    m_model->setNotes(std::move(notes), m_lastId + 1);
    m_lastId += m_model->rowCount();
    m_heldLongList = m_heldLongList || NoteListModel::isLong(m_model->rowCount());
    connect(m_model, &NoteListModel::rowsReordered, this, &NoteBookWidget::saveListOrder);
    QItemSelectionModel *oldSelection = ui->listView->selectionModel();
    ui->listView->setModel(m_model);
    delete oldSelection;
    m_badges->follow();
    // A text search is ordered by time: moving rows there would not stick, so it is offered only for
    // lists in stored order.
    ui->listView->setDragEnabled(orderedByNumber);

    // The old rows go only after the view has left their model (freed beside the GUI thread).
    delete oldModel;
}

void NoteBookWidget::on_pushButton_return_clicked()
{
    storeTypedText(); // before the calendar counts the day's notes
    emit sendReturn();
}

void NoteBookWidget::on_pushButton_additem_clicked()
{
    if (!m_model)
        resetListModel({}, true);
    insertRow(m_model->rowCount(), newNote(m_day));
    const QModelIndex index = m_model->index(m_model->rowCount() - 1, 0);
    ui->listView->setCurrentIndex(index);
    openNoteAt(index);
}

void NoteBookWidget::openByKeys(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    // The note open already keeps its text and cursor: the keys go into it.
    if (idAt(index.row()) == m_openId && ui->widget_right->isVisible()) {
        ui->textEdit->setFocus();
        return;
    }
    openNoteAt(index);
}

QString NoteBookWidget::deleteQuestionText()
{
    return QStringLiteral("确定要删除选中的便签吗？删除后它的内容不能恢复。");
}

QString NoteBookWidget::nothingToDeleteText()
{
    return QStringLiteral("没有选中的便签：请先在列表中选中要删除的便签，再按“删除”。");
}

QDialog *NoteBookWidget::deleteQuestion() const
{
    return m_deleteQuestion;
}

void NoteBookWidget::on_pushButton_delete_clicked()
{
    const QModelIndex current = ui->listView->currentIndex();
    const int id = rowCount() > 0 && current.isValid() ? idAt(current.row()) : 0;
    if (!noteOf(id)) {
        StoreNotice::show(window(), nothingToDeleteText());
        return;
    }
    // A note deleted cannot be had back: the question opens on 取消, so Return keeps it.
    if (m_deleteQuestion)
        m_deleteQuestion->close();
    auto *question = new NoteQuestion(deleteQuestionText(), QStringLiteral("删除"), window());
    m_deleteQuestion = question;
    connect(question, &NoteQuestion::confirmed, this, [this, id] { deleteNote(id); });
    question->open();
}

void NoteBookWidget::deleteNote(int id)
{
    const std::optional<NoteRecord> note = noteOf(id);
    if (!note)
        return; // gone meanwhile (the day's list was searched again)
    const int row = rowOf(id);
    if (note->key != QLatin1String("0")) {
        // The row goes at once; should the store fail to delete the note, it comes back to its
        // place (the window tells why).
        const QPointer<NoteListModel> list = m_model;
        NoteStore::instance().deleteNote(note->key, this, [this, list, removed = *note, row](const NoteResult<void> &deleted) {
            if (!deleted && list && list == m_model) // not when another list was shown meanwhile
                insertRow(qMin(row, m_model->rowCount()), removed);
        });
    }
    if (id == m_openId) {
        // What was typed into a deleted note is not stored afterwards.
        m_textChanged = false;
        m_storeTimer->stop();
        closeEditor();
    }
    if (id == m_menuId)
        m_menuId = 0;
    m_model->removeRows(rowOf(id), 1);
}

void NoteBookWidget::closeEditor()
{
    storeTypedText();
    m_openId = 0;
    m_loading = true;
    ui->textEdit->clear();
    ui->label_texttitle->clear();
    m_loading = false;
    ui->widget_right->hide();
}

void NoteBookWidget::openNoteAt(const QModelIndex &index)
{
    if (ui->widget_right->isHidden()) {
        ui->widget_right->show();
        const QList<int> sizes = ui->splitter->sizes();
        if (sizes.value(1) < 50) {
            const int total = sizes.value(0) + sizes.value(1);
            // The left pane keeps room for its row of buttons and the search field.
            const int left = qMax(total * 3 / 5, qMin(460, total - 180));
            ui->splitter->setSizes({left, total - left});
        }
    }
    const int id = idAt(index.row());
    if (!noteOf(id)) {
        qCWarning(lcJotpad) << "data is empty";
        return;
    }
    storeTypedText(); // the note the editor leaves (it may be this one)
    std::optional<NoteRecord> note = noteOf(id);
    if (!note)
        return;
    m_loading = true;
    if (note->key != QLatin1String("0")) {
        ui->textEdit->setText(note->v3);
    } else {
        ui->textEdit->clear();
        // A key of its own, from the store; never from the clock (two notes opened within one
        // tick of it would share one).
        note->key = NoteStore::instance().newNoteKey(m_day);
        // The invitation to add a note is no text of the note: the row shows what is typed.
        note->v3.clear();
        setNote(id, *note);
    }
    ui->label_texttitle->setText(note->v1.isEmpty() ? m_day.toString(QStringLiteral("yyyy-MM-dd"))
                                                    : FindListViewDelegate::shownTime(note->v1));
    m_openId = id;
    m_loading = false;
    repaint(id);
    // What is typed next goes into the note.
    ui->textEdit->setFocus();
}

void NoteBookWidget::on_textEdit_textChanged()
{
    if (m_loading)
        return;
    // Always the note that was loaded into the editor, whichever row is current now.
    std::optional<NoteRecord> note = noteOf(m_openId);
    if (!note) {
        qCWarning(lcJotpad) << "data is empty";
        return;
    }
    if (note->v1.isEmpty()) {
        note->v1 = QDateTime(m_day, NoteClock::now().time()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
        setNote(m_openId, *note);
        repaint(m_openId);
    }
    // No keystroke waits for the whole note to be exported and written: that happens once
    // typing pauses, or when the note is left.
    m_textChanged = true;
    m_storeTimer->start();
}

bool NoteBookWidget::takeTypedText()
{
    if (!m_textChanged)
        return false;
    m_textChanged = false;
    m_storeTimer->stop();
    std::optional<NoteRecord> note = noteOf(m_openId);
    if (!note)
        return false;
    note->v3 = ui->textEdit->toHtml();
    setNote(m_openId, *note);
    return true;
}

void NoteBookWidget::storeTypedText()
{
    if (takeTypedText())
        storeAndRepaint(m_openId);
}

void NoteBookWidget::storeEnded(const NoteResult<StoredNote> &stored)
{
    if (!stored || !m_model)
        return; // told by the window; the row keeps what was typed
    // An insert numbered the note; the row may have left the list meanwhile.
    const int row = m_model->rowOfKey(stored->key);
    const NoteRecord *shown = m_model->noteAt(row);
    if (shown && shown->v5 != stored->order) {
        NoteRecord note = *shown;
        note.v5 = stored->order;
        m_model->setNote(row, note);
    }
}

void NoteBookWidget::storeAndRepaint(int id)
{
    // A badge change of the open note stores what was typed with it.
    if (id == m_openId)
        takeTypedText();
    std::optional<NoteRecord> note = noteOf(id);
    if (!note)
        return;
    // A placeholder that was never opened has no key of its own yet: it is stored when it is opened and
    // typed into, with the values set meanwhile.
    if (note->key != QLatin1String("0")) {
        note->v2 = QString::fromLatin1(kNoteKind);
        setNote(id, *note);
        // A copy goes to the store's thread, after what was asked before; the row shows the note at once.
        NoteStore::instance().storeNote(*note, this, [this](const NoteResult<StoredNote> &stored) { storeEnded(stored); });
    }
    repaint(id);
}

void NoteBookWidget::repaint(int id)
{
    const int row = rowOf(id);
    if (row >= 0)
        ui->listView->update(m_model->index(row, 0));
}

void NoteBookWidget::receiveCheckedButton(int sendtype, QModelIndex index, QPoint m_mousePoint)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    ui->listView->setCurrentIndex(index);
    if (sendtype == 0) {
        openNoteAt(index);
        return;
    }
    const int id = idAt(index.row());
    std::optional<NoteRecord> note = noteOf(id);
    if (!note) {
        qCWarning(lcJotpad) << "listView:currentIndex.row:" << index.row() << " is empty ";
        return;
    }
    if (sendtype == 1) {
        note->v7 = note->v7 == QLatin1String("2") ? QStringLiteral("1") : QStringLiteral("2");
        setNote(id, *note);
        storeAndRepaint(id);
        return;
    }
    if (sendtype == 2 || sendtype == 3) {
        m_menuId = id;
        // Opens on the note's own entry (else its first), so Return keeps it and the arrows
        // choose another, as a choice box opens on its entry.
        QMenu *menu = badgeMenu(sendtype);
        menu->popup(ui->listView->viewport()->mapToGlobal(m_mousePoint));
        const std::optional<NoteRecord> note = noteOf(id);
        const int own = note ? (sendtype == 2 ? note->v6 : note->v4).toInt() : 0;
        QAction *chosen = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
        for (QAction *action : menu->actions()) {
            if (action->data().toInt() == own)
                chosen = action;
        }
        if (chosen)
            menu->setActiveAction(chosen);
    }
}

QMenu *NoteBookWidget::badgeMenu(int sendtype)
{
    QMenu *&menu = sendtype == 2 ? m_levelMenu : m_categoryMenu;
    if (menu)
        return menu;
    menu = new QMenu(this);
    const QStringList &entries = sendtype == 2 ? JotpadState::instance()->levelList : JotpadState::instance()->categoryList;
    for (int i = 1; i < entries.size(); ++i) {
        QAction *action = menu->addAction(entries.at(i));
        action->setData(i);
        if (sendtype == 2)
            connect(action, &QAction::triggered, this, [this, i] { receiveTwoMenuAction(i); });
        else
            connect(action, &QAction::triggered, this, [this, i] { receiveOneMenuAction(i); });
    }
    return menu;
}

void NoteBookWidget::receiveOneMenuAction(int category)
{
    std::optional<NoteRecord> note = noteOf(m_menuId);
    if (!note)
        return;
    note->v4 = QString::number(category);
    setNote(m_menuId, *note);
    storeAndRepaint(m_menuId);
}

void NoteBookWidget::receiveTwoMenuAction(int level)
{
    std::optional<NoteRecord> note = noteOf(m_menuId);
    if (!note)
        return;
    note->v6 = QString::number(level);
    setNote(m_menuId, *note);
    storeAndRepaint(m_menuId);
}

void NoteBookWidget::on_pushButton_search_clicked()
{
    receiveComBoBoxChangeIndex(-1);
}

void NoteBookWidget::on_pushButton_lookup_clicked()
{
    receiveComBoBoxChangeIndex(-2);
}

void NoteBookWidget::receiveComBoBoxChangeIndex(int index)
{
    closeEditor();
    if (index == -1)
        queryNotes(ui->comboBox_one->currentIndex(), ui->comboBox_two->currentIndex(),
                   ui->comboBox_iscomplete->currentIndex());
    else if (index == -2)
        queryNotes(0, 0, 0);
}

void NoteBookWidget::queryNotes(int category, int level, int completion)
{
    storeTypedText(); // asked before the search, so the search finds it
    const QString search = ui->lineEdit->text();
    // The list the search leaves goes at once; the notes found come later (a search may read
    // every note). A failure is told by the window.
    resetListModel({}, search.isEmpty());
    ++m_searchesRunning;
    ui->listView->setEmptyText(QStringLiteral("正在搜索…"));
    const auto found = [this, ordered = search.isEmpty()](NoteResult<QVector<NoteRecord>> notes) {
        if (--m_searchesRunning == 0)
            ui->listView->setEmptyText(QString());
        // Every search ends with the editor closed, also on a note opened meanwhile (its text is
        // stored).
        closeEditor();
        resetListModel(notes ? std::move(notes).value() : QVector<NoteRecord>(), ordered);
    };
    NoteStore::instance().findNotes(NoteFilter{search, category, level, completion}, this, found);
}

bool NoteBookWidget::searching() const
{
    return m_searchesRunning > 0;
}

// After a drag the stored notes of the rows that took new places take their order numbers in
// the new order of those rows (the rows around them keep theirs).
void NoteBookWidget::saveListOrder(int first, int last)
{
    QVector<int> stored; // rows
    QVector<qlonglong> numbers;
    for (int row = first; row <= last; ++row) {
        const NoteRecord *note = m_model->noteAt(row);
        bool ok = false;
        const qlonglong number = note ? note->v5.toLongLong(&ok) : 0;
        if (ok && number > 0) {
            stored << row;
            numbers << number;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    QVector<NoteOrder> orders;
    QHash<QString, QString> before; // key: order number, to put back should the store fail
    for (int i = 0; i < stored.size(); ++i) {
        NoteRecord note = *m_model->noteAt(stored.at(i));
        const QString order = QString::number(numbers.at(i));
        if (note.v5 == order)
            continue;
        orders << NoteOrder{note.key, order};
        before.insert(note.key, note.v5);
        note.v5 = order;
        m_model->setNote(stored.at(i), note);
    }
    if (orders.isEmpty())
        return;
    // All of them in one transaction, or none (the window tells why; the rows take back the
    // numbers the store holds).
    NoteStore::instance().setNoteOrders(orders, this, [this, before](const NoteResult<void> &saved) {
        if (saved || !m_model)
            return;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const auto back = before.constFind(m_model->noteAt(row)->key);
            if (back != before.constEnd()) {
                NoteRecord note = *m_model->noteAt(row);
                note.v5 = *back;
                m_model->setNote(row, note);
            }
        }
    });
}

void NoteBookWidget::receivesplitterMoved(int pos, int index)
{
    Q_UNUSED(pos);
    Q_UNUSED(index);
}

void NoteBookWidget::closeEvent(QCloseEvent *event)
{
    storeTypedText();
    emit sendReturn();
    QWidget::closeEvent(event);
}

} // namespace jotpad

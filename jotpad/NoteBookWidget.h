#pragma once
#include "jotpad/CellData.h"
#include "jotpad/NoteRecord.h"
#include "jotpad/NoteStore.h"

#include <QDate>
#include <QDialog>
#include <QModelIndex>
#include <QVector>
#include <QPointer>
#include <QWidget>

#include <optional>

class QMenu;
class QTimer;

namespace jotpad {

namespace Ui {
class NoteBookWidget;
}
class FindListViewDelegate;
class RowBadges;
class NoteListModel;

// The notes of one day: list, editor with autosave, badges, search and filters.
//
// Each row of the list holds a copy of its note (Qt::UserRole, read by the delegate) and a
// number of its own (kRowIdRole), given when the row is made and never reused: the open note
// and the note a badge menu was opened on are known by that number, which follows the row
// when it is dragged and finds nothing once the row has gone.
class NoteBookWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NoteBookWidget(QWidget *parent = nullptr);
    ~NoteBookWidget() override;

    void loadDayNotes(const CellData &cell);

    QDate day() const { return m_day; }
    // The note in the editor, none when no note is open.
    std::optional<NoteRecord> openNote() const { return noteOf(m_openId); }
    std::optional<NoteRecord> noteAt(int row) const;
    int rowCount() const;
    // A search was asked whose notes have not come yet (the list is empty meanwhile).
    bool searching() const;

    static const int kRowIdRole = Qt::UserRole + 1; // NoteListModel::kRowIdRole
    // The question 删除 asks before the selected note goes (it opens on 取消), and what 删除
    // says when no note is selected.
    static QString deleteQuestionText();
    static QString nothingToDeleteText();
    // The question 删除 has open, null when none is.
    QDialog *deleteQuestion() const;

signals:
    void sendReturn();

public slots:
    void receiveCheckedButton(int sendtype, QModelIndex index, QPoint m_mousePoint);
    // An entry of the category (one) or level (two) menu was chosen for the note the menu
    // was opened on: its index in the list.
    void receiveOneMenuAction(int category);
    void receiveTwoMenuAction(int level);
    void receiveComBoBoxChangeIndex(int index);
    void receivesplitterMoved(int pos, int index);

private slots:
    void on_pushButton_return_clicked();
    void on_pushButton_additem_clicked();
    void on_pushButton_delete_clicked();
    void on_textEdit_textChanged();
    void on_pushButton_search_clicked();
    void on_pushButton_lookup_clicked();
    void saveListOrder(int first, int last);
    // Stores what was typed into the open note since it was last stored (when typing pauses,
    // and whenever the note is left).
    void storeTypedText();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The notes become the list (at once, whatever their number); the editor's note is stored.
    void resetListModel(QVector<NoteRecord> notes, bool orderedByNumber);
    void queryNotes(int category, int level, int completion);
    void openNoteAt(const QModelIndex &index);
    void closeEditor();
    // Return on a row: its note opens (the open one takes the keys).
    void openByKeys(const QModelIndex &index);
    // Asks the store to delete the note (its row goes at once, and comes back if the store refuses).
    void deleteNote(int id);
    // Asks the store to store a note changed through the editor or a badge (a copy of it, after
    // what was asked before) and repaints its row.
    void storeAndRepaint(int id);
    // Takes the editor's text into the open note when typing left it behind; true if it did.
    bool takeTypedText();
    void repaint(int id);
    // What a store came to, on the GUI thread: the order number an insert gave the note. (A
    // failure is told by the window.)
    void storeEnded(const NoteResult<StoredNote> &stored);
    // A new row holding the note, with a number of its own, at row.
    void insertRow(int row, const NoteRecord &note);
    // The row of a row number, -1 when it is not in the list.
    int rowOf(int id) const;
    int idAt(int row) const;
    std::optional<NoteRecord> noteOf(int id) const;
    // Writes the note into its row (nothing when the row has gone).
    void setNote(int id, const NoteRecord &note);
    QMenu *badgeMenu(int sendtype);

    Ui::NoteBookWidget *ui;
    NoteListModel *m_model = nullptr;
    bool m_heldLongList = false; // a list freed beside the GUI thread was shown (its memory kept)
    FindListViewDelegate *m_delegate = nullptr;
    RowBadges *m_badges = nullptr; // the current row's note and badges, for the keys
    int m_openId = 0; // row numbers, 0 for none
    int m_menuId = 0;
    QPointer<QDialog> m_deleteQuestion;
    int m_lastId = 0;
    // Searches asked whose notes have not come yet.
    int m_searchesRunning = 0;
    QDate m_day;
    bool m_loading = false;
    // Typing marks the open note changed and (re)starts the pause timer; the text is stored
    // when typing pauses and whenever the note is left.
    bool m_textChanged = false;
    QTimer *m_storeTimer = nullptr;
    QMenu *m_levelMenu = nullptr;
    QMenu *m_categoryMenu = nullptr;
};

} // namespace jotpad

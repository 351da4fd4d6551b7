#pragma once
#include "jotpad/CellData.h"
#include "jotpad/NoteRecord.h"

#include <QDate>
#include <QModelIndex>
#include <QWidget>

class QMenu;
class QThreadPool;
class QTimer;

namespace jotpad {

namespace Ui {
class NoteBookWidget;
}
class FindListViewDelegate;
class NoteListModel;

// The notes of one day: list, editor with autosave, badges, search and filters.
class NoteBookWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NoteBookWidget(QWidget *parent = nullptr);
    ~NoteBookWidget() override;

    void loadDayNotes(CellData *cell);

    QDate day() const { return m_day; }
    // The note in the editor, null when none is open.
    NoteRecord *openNote() const { return m_openNote; }
    NoteRecord *noteAt(int row) const;
    int rowCount() const;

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
    void saveListOrder();
    // Stores what was typed into the open note since it was last stored.
    void storeTypedText();
    // The same once typing pauses, off the GUI thread (see m_storeThread).
    void storeAfterPause();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void resetListModel(const QList<NoteRecord *> &notes, bool orderedByNumber);
    void queryNotes(int category, int level, int completion);
    void openNoteAt(const QModelIndex &index);
    void closeEditor();
    // Stores a note changed through the editor or a badge and repaints its row.
    void storeAndRepaint(NoteRecord *note);
    // Takes the editor's text into the open note when typing left it behind; true if it did.
    bool takeTypedText();
    void repaint(NoteRecord *note);
    // What a store after a pause came to, on the GUI thread: the order number an insert gave
    // the note, or the failure, told as a failed store is.
    struct StoreOutcome {
        QString key;
        QString order;
        QString error;
        bool failed = false;
    };
    void storeEnded(const StoreOutcome &outcome);
    void tellStore(bool failed, const QString &error);
    // Waits for the stores after a pause still running and takes their outcomes, so that what
    // the GUI thread reads or writes next comes after them. Called before every use of the store.
    void finishStores();
    int rowOf(const NoteRecord *note) const;
    QMenu *badgeMenu(int sendtype);

    Ui::NoteBookWidget *ui;
    NoteListModel *m_model = nullptr;
    FindListViewDelegate *m_delegate = nullptr;
    QList<NoteRecord *> m_records;  // every record of the list, owned here
    NoteRecord *m_openNote = nullptr;
    NoteRecord *m_menuNote = nullptr;
    QDate m_day;
    bool m_loading = false;
    // Typing marks the open note changed and (re)starts the pause timer; the text is stored
    // when typing pauses and whenever the note is left.
    bool m_textChanged = false;
    QTimer *m_storeTimer = nullptr;
    // One thread: the stores after a pause in typing, one after the other, each with a copy of
    // the note (the HTML is taken on the GUI thread, the write and its disk syncs run there).
    QThreadPool *m_storeThread = nullptr;
    int m_storesRunning = 0;
    // A failed store is told once, and again only after a store has succeeded in between.
    bool m_storeFailureTold = false;
    QMenu *m_levelMenu = nullptr;
    QMenu *m_categoryMenu = nullptr;
};

} // namespace jotpad

#pragma once
#include "jotpad/NoteRecord.h"

#include <QAbstractListModel>
#include <QVector>

namespace jotpad {

// The rows of the note list: each row holds a copy of its note (Qt::UserRole, read by the
// delegate) and a number of its own (kRowIdRole), given by the note book and never reused.
//
// The rows are values in one vector, so a list of any length is shown at once: setNotes takes
// the notes a read delivered and tells the view once (a reset), never a row at a time, and a
// list that goes hands its rows to a thread of Qt's pool to be freed there (100,000 notes take
// longer to free than a turn of the event loop may). Finding a row by its number or a note by
// its key is a walk over the rows (no index to keep in step with moves). GUI thread only.
class NoteListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // Once, at the program's start (before its threads): the memory of a list that went stays
    // with the process for the next list, rather than going back to the system and being given
    // again page by page (at 100,000 notes that took longer than reading the notes).
    static void keepFreedMemory();
    // Whether a list of that many rows is freed beside the GUI thread (and its memory kept).
    static bool isLong(int rows);
    // Once this model's rows are freed, the memory the program keeps from lists that went goes
    // back to the system (the note book that showed long lists goes: the calendar needs none of it).
    void giveBackMemoryWhenGone();

    static const int kRowIdRole = Qt::UserRole + 1;

    explicit NoteListModel(QObject *parent = nullptr);
    ~NoteListModel() override;

    // The notes become the rows, numbered firstId, firstId + 1, … in their order.
    void setNotes(QVector<NoteRecord> notes, int firstId);
    // A row holding the note, numbered id, at row (0 to rowCount()).
    void insertNote(int row, const NoteRecord &note, int id);
    // Writes the note into the row and has it painted again.
    void setNote(int row, const NoteRecord &note);

    // The note of a row; null outside the list.
    const NoteRecord *noteAt(int row) const;
    // The number of a row; 0 outside the list.
    int idAt(int row) const;
    // The row of a number, or of a key; -1 when no row has it.
    int rowOfId(int id) const;
    int rowOfKey(const QString &key) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // A dragged row carries its note.
    QMap<int, QVariant> itemData(const QModelIndex &index) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // One row at a time, within the list; emits rowsReordered over the rows that took new places.
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
                  int destinationChild) override;

signals:
    // Rows first to last (inclusive) took new places by a move: the rows between them hold the
    // same notes as before, in another order.
    void rowsReordered(int first, int last);

private:
    QVector<NoteRecord> m_notes;
    QVector<int> m_ids; // beside m_notes, row for row
    bool m_giveBack = false;
};

} // namespace jotpad

#include "jotpad/NoteListModel.h"

#include "platform/HandedOver.h"

#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <numeric>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace jotpad {

namespace {

// Below this many rows a list is freed where it goes: a thread of the pool would cost more.
const int kFreedHereBelow = 2000;

// Memory freed at the top of a heap is given back to the system only above this much (a list of
// 100,000 notes took some 5,300 pages of 4 KB anew each time); blocks below the second figure come
// from the heaps, which keep them, rather than from memory mapped for each and unmapped when freed.
const int kKeptFreeBytes = 64 * 1024 * 1024;
const int kMappedFromBytes = 32 * 1024 * 1024; // the largest the C library takes
// The C library's own figure, while memory is given back.
const int kGivenBackAbove = 128 * 1024;
bool g_keepingFreedMemory = false; // keepFreedMemory was called

// Frees the notes of a list that went, on a thread of Qt's pool when there are many. The
// texts may still be shared with copies on the GUI thread (the open note, a note a question
// holds): their counts are atomic, and the last one frees. With giveBack the memory the heaps
// keep free goes back to the system with them: the tops of the threads' heaps are cut only as
// memory is freed there, and the blocks inside every heap by malloc_trim (it walks every heap).
void letGo(QVector<NoteRecord> &&notes, bool giveBack = false)
{
    if (notes.size() < kFreedHereBelow && !giveBack) {
        notes = QVector<NoteRecord>();
        return;
    }
    std::function<void()> free = [gone = std::move(notes), giveBack]() mutable {
#ifdef __GLIBC__
        if (giveBack && g_keepingFreedMemory)
            mallopt(M_TRIM_THRESHOLD, kGivenBackAbove);
#endif
        gone = QVector<NoteRecord>();
#ifdef __GLIBC__
        if (giveBack) {
            malloc_trim(0);
            if (g_keepingFreedMemory)
                mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
        }
#endif
    };
    QThreadPool::globalInstance()->start(HandedOver<std::function<void()>>(std::move(free)));
}

} // namespace

void NoteListModel::keepFreedMemory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kMappedFromBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
    g_keepingFreedMemory = true;
#endif
}

NoteListModel::NoteListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

NoteListModel::~NoteListModel()
{
    letGo(std::move(m_notes), m_giveBack);
}

bool NoteListModel::isLong(int rows)
{
    return rows >= kFreedHereBelow;
}

void NoteListModel::giveBackMemoryWhenGone()
{
    m_giveBack = true;
}

void NoteListModel::setNotes(QVector<NoteRecord> notes, int firstId)
{
    beginResetModel();
    QVector<NoteRecord> before = std::move(m_notes);
    m_notes = std::move(notes);
    m_ids.resize(m_notes.size());
    std::iota(m_ids.begin(), m_ids.end(), firstId);
    endResetModel();
    letGo(std::move(before));
}

void NoteListModel::insertNote(int row, const NoteRecord &note, int id)
{
    row = qBound(0, row, m_notes.size());
    beginInsertRows(QModelIndex(), row, row);
    m_notes.insert(row, note);
    m_ids.insert(row, id);
    endInsertRows();
}

void NoteListModel::setNote(int row, const NoteRecord &note)
{
    if (row < 0 || row >= m_notes.size())
        return;
    m_notes[row] = note;
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed, {Qt::UserRole});
}

const NoteRecord *NoteListModel::noteAt(int row) const
{
    return row >= 0 && row < m_notes.size() ? &m_notes.at(row) : nullptr;
}

int NoteListModel::idAt(int row) const
{
    return row >= 0 && row < m_ids.size() ? m_ids.at(row) : 0;
}

int NoteListModel::rowOfId(int id) const
{
    if (id == 0)
        return -1;
    const auto found = std::find(m_ids.cbegin(), m_ids.cend(), id);
    return found == m_ids.cend() ? -1 : int(found - m_ids.cbegin());
}

int NoteListModel::rowOfKey(const QString &key) const
{
    for (int row = 0; row < m_notes.size(); ++row) {
        if (m_notes.at(row).key == key)
            return row;
    }
    return -1;
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_notes.size();
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role == Qt::UserRole)
        return QVariant::fromValue(m_notes.at(index.row()));
    if (role == kRowIdRole)
        return m_ids.at(index.row());
    return QVariant();
}

bool NoteListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::UserRole || value.userType() != qMetaTypeId<NoteRecord>()
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    setNote(index.row(), value.value<NoteRecord>());
    return true;
}

QMap<int, QVariant> NoteListModel::itemData(const QModelIndex &index) const
{
    QMap<int, QVariant> roles;
    if (index.isValid() && !index.parent().isValid() && index.row() < m_notes.size())
        roles.insert(Qt::UserRole, data(index, Qt::UserRole));
    return roles;
}

Qt::ItemFlags NoteListModel::flags(const QModelIndex &index) const
{
    // Rows are dropped between rows, never onto one (the list is the drop's parent).
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions NoteListModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions NoteListModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

bool NoteListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_notes.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_notes.remove(row, count);
    m_ids.remove(row, count);
    endRemoveRows();
    return true;
}

bool NoteListModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                             const QModelIndex &destinationParent, int destinationChild)
{
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || sourceRow < 0
        || sourceRow >= m_notes.size() || destinationChild < 0 || destinationChild > m_notes.size()
        || destinationChild == sourceRow || destinationChild == sourceRow + 1)
        return false;
    if (!beginMoveRows(QModelIndex(), sourceRow, sourceRow, QModelIndex(), destinationChild))
        return false;
    const int to = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
    m_notes.move(sourceRow, to);
    m_ids.move(sourceRow, to);
    endMoveRows();
    emit rowsReordered(qMin(sourceRow, to), qMax(sourceRow, to));
    return true;
}

} // namespace jotpad

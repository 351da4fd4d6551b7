/*
 * Holds one chapter's sections as list rows for a delegate. loadChildren() drops any earlier read
 * and replaces all rows in one model reset when the bank reader delivers. updateItem() keeps one
 * counts request per section id and writes its result into whichever rows hold that id then.
 * data() hands views a row record's address, which recordAt() turns back into a pointer.
 */
#include "practice/DelegateCellModel.h"

#include <QDebug>

#include "core/Records.h"
#include "practice/Logging.h"

DelegateCellModel::DelegateCellModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

DelegateCellModel::~DelegateCellModel() = default; // a running read is dropped, not waited for

void DelegateCellModel::loadChildren(int cateId)
{
    // Clearing first drops the older chapter's read and row updates, so only this chapter's result
    // can reach the rows.
    clear();
    m_load = BankReader::instance().chapterSections(cateId);
    m_load
        .then(this,
              [this](QVector<ChapterRow> sections) {
                  beginResetModel();
                  m_records = std::move(sections);
                  endResetModel();
                  emit sectionsLoaded();
              })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcPractice) << error.text;
            emit sectionsNotRead(error);
        });
}

bool DelegateCellModel::isLoading() const
{
    // Each counts read in flight keeps an entry in m_updates until its result or its failure
    // erases it.
    return m_load.isPending() || !m_updates.empty();
}

void DelegateCellModel::updateItem(int row)
{
    if (row < 0 || row >= m_records.size())
        return;
    // The counts arrive later and go to the row that then holds the section (if any); a newer
    // read of the same section replaces one under way.
    const int id = m_records.at(row).id;
    BankRequest<std::optional<ChapterRow>> &request = m_updates[id];
    request = BankReader::instance().chapterStatistics(id);
    request
        .then(this,
              [this, id](const std::optional<ChapterRow> &fresh) {
                  m_updates.erase(id);
                  if (fresh)
                      replaceRow(id, *fresh);
              })
        .orElse(this, [this, id](const BankError &error) {
            m_updates.erase(id);
            qCWarning(lcPractice) << error.text;
        });
}

void DelegateCellModel::replaceRow(int id, const ChapterRow &fresh)
{
    // The section is looked up again by id because the rows may have changed since the read began:
    // every row with that id is replaced, and none if it is gone.
    for (int row = 0; row < m_records.size(); ++row) {
        if (m_records.at(row).id != id)
            continue;
        m_records[row] = fresh;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
    }
}

const ChapterRow *DelegateCellModel::getItem(int row) const
{
    return row >= 0 && row < m_records.size() ? &m_records.at(row) : nullptr;
}

int DelegateCellModel::getCount() const
{
    return m_records.size();
}

void DelegateCellModel::clear()
{
    m_load.drop();
    m_updates.clear();
    // An empty model needs no reset, which spares views a pair of reset signals.
    if (m_records.isEmpty())
        return;
    beginResetModel();
    m_records.clear();
    endResetModel();
}

int DelegateCellModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_records.size();
}

QVariant DelegateCellModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size() || role != Qt::UserRole)
        return QVariant();
    // The address points into m_records and holds only until the rows are cleared or reset by a
    // load.
    return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&m_records.at(index.row())));
}

const ChapterRow *DelegateCellModel::recordAt(const QModelIndex &index)
{
    const QVariant value = index.data(Qt::UserRole);
    if (!value.isValid())
        return nullptr;
    return reinterpret_cast<const ChapterRow *>(value.value<quintptr>());
}

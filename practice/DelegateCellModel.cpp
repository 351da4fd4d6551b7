#include "practice/DelegateCellModel.h"

#include <QDebug>

#include "core/Records.h"
#include "core/SqliteClass.h"
#include "practice/Logging.h"

DelegateCellModel::DelegateCellModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

DelegateCellModel::~DelegateCellModel() = default; // a running read is dropped, not waited for

void DelegateCellModel::loadChildren(int cateId)
{
    clear();
    m_load = BankReader::instance().chapterSections(cateId);
    m_load.then(this, [this](QVector<ChapterRow> sections) { receiveSections(0, std::move(sections)); })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcPractice) << error.text;
            receiveSections(-1, {});
        });
}

bool DelegateCellModel::isLoading() const
{
    return m_load.isPending();
}

void DelegateCellModel::receiveSections(int result, QVector<ChapterRow> sections)
{
    beginResetModel();
    m_records = std::move(sections);
    endResetModel();
    emit sectionsLoaded(result);
}

void DelegateCellModel::updateItem(int row)
{
    if (row < 0 || row >= m_records.size())
        return;
    SqliteClass *db = SqliteClass::getSqliteClass();
    std::optional<ChapterRow> fresh;
    if (db->getCategoryStatistics(fresh, m_records.at(row).id) == -1)
        qCWarning(lcPractice) << db->lastErrorText();
    if (!fresh)
        return;
    m_records[row] = *fresh;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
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
    return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&m_records.at(index.row())));
}

const ChapterRow *DelegateCellModel::recordAt(const QModelIndex &index)
{
    const QVariant value = index.data(Qt::UserRole);
    if (!value.isValid())
        return nullptr;
    return reinterpret_cast<const ChapterRow *>(value.value<quintptr>());
}

#include "practice/DelegateCellModel.h"

#include <QDebug>

#include "core/DataToUiThreadClass.h"
#include "core/Kinds.h"
#include "core/PageLoad.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "practice/Logging.h"

DelegateCellModel::DelegateCellModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_load(new PageLoad(WorkerMode::ChapterSections, this))
{
    connect(m_load->worker(), &DataToUiThreadClass::sendChapterSections, this, &DelegateCellModel::receiveSections);
}

DelegateCellModel::~DelegateCellModel()
{
    delete m_load; // abandons a running read and waits for its thread
    m_load = nullptr;
    qDeleteAll(m_records);
}

void DelegateCellModel::loadChildren(int cateId)
{
    clear();
    m_load->setValue(cateId);
    m_load->start();
}

bool DelegateCellModel::isLoading() const
{
    return m_load->isLoading();
}

void DelegateCellModel::receiveSections(int result, QList<SqliteData *> sections)
{
    m_load->finish();
    if (result == -1)
        qCDebug(lcPractice) << m_load->worker()->lastErrorText();
    beginResetModel();
    qDeleteAll(m_records);
    m_records = sections;
    endResetModel();
    emit sectionsLoaded(result);
}

void DelegateCellModel::updateItem(int row)
{
    if (row < 0 || row >= m_records.size())
        return;
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqliteData *fresh = nullptr;
    if (db->getCategoryStatistics(fresh, m_records.at(row)->text[0].toInt()) == -1)
        qCDebug(lcPractice) << db->lastErrorText();
    if (!fresh)
        return;
    delete m_records.at(row);
    m_records[row] = fresh;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

SqliteData *DelegateCellModel::getItem(int row) const
{
    return m_records.value(row, nullptr);
}

int DelegateCellModel::getCount() const
{
    return m_records.size();
}

void DelegateCellModel::clear()
{
    m_load->abandon();
    if (m_records.isEmpty())
        return;
    beginResetModel();
    qDeleteAll(m_records);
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
    return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(m_records.at(index.row())));
}

SqliteData *DelegateCellModel::recordAt(const QModelIndex &index)
{
    const QVariant value = index.data(Qt::UserRole);
    if (!value.isValid())
        return nullptr;
    return reinterpret_cast<SqliteData *>(value.value<quintptr>());
}

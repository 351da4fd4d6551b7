#include "bankhome/SearchHitModel.h"

#include <utility>

#include "core/BackgroundFree.h"

SearchHitModel::SearchHitModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int SearchHitModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int SearchHitModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant SearchHitModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return index.column() == 0 ? row.chapter : row.marked;
    case Qt::ToolTipRole:
        return index.column() == 1 ? row.plain : QString();
    default:
        return QVariant();
    }
}

QVariant SearchHitModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return section == 1 ? shownHeaderText() : QString();
    if (role == Qt::ToolTipRole)
        return section == 1 ? m_header : QString();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

void SearchHitModel::appendHit(const QString &chapter, const QString &markedText, const QString &plainText)
{
    const int row = m_rows.size();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append({chapter, markedText, plainText});
    endInsertRows();
}

void SearchHitModel::appendHits(QVector<Row> rows)
{
    if (rows.isEmpty())
        return;
    const int first = m_rows.size();
    beginInsertRows(QModelIndex(), first, first + rows.size() - 1);
    if (m_rows.isEmpty())
        m_rows = std::move(rows);
    else
        m_rows += rows;
    endInsertRows();
}

void SearchHitModel::clear()
{
    beginResetModel();
    BackgroundFree::destroy(std::exchange(m_rows, {})); // tens of thousands of texts
    m_header.clear();
    m_shownHeader = QString();
    endResetModel();
}

void SearchHitModel::setHeaderText(const QString &text)
{
    m_header = text;
    m_shownHeader = QString();
    emit headerDataChanged(Qt::Horizontal, 1, 1);
}

void SearchHitModel::setShownHeaderText(const QString &text)
{
    if (text == shownHeaderText())
        return;
    m_shownHeader = text;
    emit headerDataChanged(Qt::Horizontal, 1, 1);
}

#include "bankhome/SearchHitModel.h"

#include <utility>

#include "cells/QuestionHtml.h"
#include "core/BackgroundFree.h"
#include "core/Records.h"

SearchHitModel::SearchHitModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

SearchHitModel::~SearchHitModel()
{
    BackgroundFree::destroy(std::exchange(m_rows, {}));
    BackgroundFree::destroy(std::exchange(m_shown, {}));
}

int SearchHitModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int SearchHitModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

const SearchHitModel::Shown &SearchHitModel::shown(int row) const
{
    auto found = m_shown.find(row);
    if (found == m_shown.end()) {
        const SearchHit &hit = m_rows.at(row);
        Shown made;
        made.chapter = QStringLiteral("【") + hit.chapterName + QStringLiteral("】");
        made.plain = QuestionHtml::previewText(hit.questionText);
        made.marked = QuestionHtml::markKeyword(made.plain, m_keyword);
        found = m_shown.insert(row, made);
    }
    return found.value();
}

QVariant SearchHitModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return index.column() == 0 ? shown(index.row()).chapter : shown(index.row()).marked;
    case Qt::ToolTipRole:
        return index.column() == 1 ? shown(index.row()).plain : QString();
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

void SearchHitModel::setKeyword(const QString &keyword)
{
    m_keyword = keyword;
}

void SearchHitModel::appendHits(QVector<SearchHit> hits)
{
    if (hits.isEmpty())
        return;
    const int first = m_rows.size();
    beginInsertRows(QModelIndex(), first, first + hits.size() - 1);
    if (m_rows.isEmpty())
        m_rows = std::move(hits);
    else
        m_rows += hits;
    endInsertRows();
}

const SearchHit *SearchHitModel::hit(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
}

void SearchHitModel::clear()
{
    beginResetModel();
    BackgroundFree::destroy(std::exchange(m_rows, {})); // tens of thousands of hits
    BackgroundFree::destroy(std::exchange(m_shown, {}));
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

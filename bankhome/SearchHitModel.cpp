/*
 * Holds search hits for a two-column table. appendHits takes over whole batches of hits and
 * records a running end row for each batch, so rowCount is the last end and hit() finds a row's
 * batch by binary search. shown() builds a row's display texts the first time they are needed and
 * caches them by row: the bracketed chapter, the plain preview, and the preview with the keyword
 * set by setKeyword marked. clear and the destructor pass the batches and the cache to
 * BackgroundFree instead of freeing them here. Column 1's header shows the count line or its
 * shortened form.
 */
#include "bankhome/SearchHitModel.h"

#include <algorithm>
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
    // std::exchange leaves both members empty and passes the old containers on to
    // BackgroundFree::destroy.
    BackgroundFree::destroy(std::exchange(m_batches, {}));
    BackgroundFree::destroy(std::exchange(m_shown, {}));
}

int SearchHitModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has children. Its row count is the end of the last batch, or 0 with
    // no batches.
    return parent.isValid() ? 0 : (m_batchEnds.isEmpty() ? 0 : m_batchEnds.last());
}

int SearchHitModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

const SearchHitModel::Shown &SearchHitModel::shown(int row) const
{
    // The cache is keyed by row number. That works because rows are only ever appended at the end
    // and clear() drops the cache together with the rows.
    auto found = m_shown.find(row);
    if (found == m_shown.end()) {
        // There is no null check here because callers reach this only through data(), which has
        // already rejected invalid indexes and rows past rowCount.
        const SearchHit &hit = *this->hit(row);
        Shown made;
        made.chapter = QStringLiteral("【") + hit.chapterName + QStringLiteral("】");
        made.plain = QuestionHtml::previewText(hit.questionText);
        // The marking is built from the plain preview once. A keyword set later does not re-mark
        // rows that are already cached.
        made.marked = QuestionHtml::markKeyword(made.plain, m_keyword);
        found = m_shown.insert(row, made);
    }
    return found.value();
}

QVariant SearchHitModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Column 0 shows the bracketed chapter. The other column shows the keyword-marked preview.
        return index.column() == 0 ? shown(index.row()).chapter : shown(index.row()).marked;
    case Qt::ToolTipRole:
        // Only the question column has a tool tip, the unmarked preview. The empty string returned
        // for column 0 gives no tip text.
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
    QVector<QVector<SearchHit>> batches;
    batches.append(std::move(hits));
    appendHits(std::move(batches));
}

void SearchHitModel::appendHits(QVector<QVector<SearchHit>> batches)
{
    // Counting first lets one beginInsertRows call cover every batch. When nothing is added, the
    // view gets no empty insertion.
    int added = 0;
    for (const QVector<SearchHit> &batch : qAsConst(batches))
        added += batch.size();
    if (added == 0)
        return;
    const int first = rowCount();
    // Example: with 5 existing rows and batches of 3, 0 and 4 hits, added is 7 and rows 5..11 are
    // inserted. Ends 8 and 12 are recorded and the empty batch is skipped, so no batch is ever
    // empty.
    beginInsertRows(QModelIndex(), first, first + added - 1);
    int end = first;
    for (QVector<SearchHit> &batch : batches) {
        if (batch.isEmpty())
            continue;
        end += batch.size();
        // The batch is moved into the model, so the caller's vector is taken over.
        m_batches.append(std::move(batch));
        m_batchEnds.append(end);
    }
    endInsertRows();
}

const SearchHit *SearchHitModel::hit(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    // upper_bound finds the first batch whose end is greater than row. With ends {3, 8}, row 3
    // gives batch 1, whose first row is 3, so item 0 in it; row 2 gives batch 0.
    const int batch = int(std::upper_bound(m_batchEnds.cbegin(), m_batchEnds.cend(), row) - m_batchEnds.cbegin());
    const int first = batch == 0 ? 0 : m_batchEnds.at(batch - 1);
    return &m_batches.at(batch).at(row - first);
}

void SearchHitModel::clear()
{
    beginResetModel();
    BackgroundFree::destroy(std::exchange(m_batches, {})); // up to hundreds of thousands of hits
    m_batchEnds.clear();
    BackgroundFree::destroy(std::exchange(m_shown, {}));
    m_header.clear();
    // A null string makes shownHeaderText fall back to m_header.
    m_shownHeader = QString();
    endResetModel();
}

void SearchHitModel::setHeaderText(const QString &text)
{
    m_header = text;
    // A new count line discards any shortened form made for the previous one.
    m_shownHeader = QString();
    emit headerDataChanged(Qt::Horizontal, 1, 1);
}

void SearchHitModel::setShownHeaderText(const QString &text)
{
    // Comparing with the text shown now avoids a header update when the shortened form is
    // unchanged.
    if (text == shownHeaderText())
        return;
    m_shownHeader = text;
    emit headerDataChanged(Qt::Horizontal, 1, 1);
}

#pragma once
// The rows of the search page: per hit the chapter ("【%1】"), the question text marked for
// display (rich text) and the same text plain for its tool tip; the second column's header
// carries "正在查找..." or the count line. The hits (values) are kept in the batches they came
// in, each taken over as it is (appending never copies the rows listed before, nor the new
// ones), and the model frees them off the GUI thread, so that hundreds of thousands of hits are
// appended and dropped without a stall. A row's shown texts (the one-line preview and its
// marking) are made from the hit's stored chapter name and question text when the row is first
// asked for, and kept: listing a search costs no more than appending its hits.

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QVector>

#include "core/Records.h"

class SearchHitModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SearchHitModel(QObject *parent = nullptr);
    ~SearchHitModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The keyword the rows mark (the search's, simplified); set before the search's rows come.
    void setKeyword(const QString &keyword);
    // Appends the hits in one insertion (the view updates once for all of them).
    void appendHits(QVector<SearchHit> hits);
    // Appends the batches' hits, in their order, in one insertion.
    void appendHits(QVector<QVector<SearchHit>> batches);
    // The hit of a row, null outside the list.
    const SearchHit *hit(int row) const;
    // Rows (freed off the GUI thread) and header text go.
    void clear();
    // The count line (also the header's tool tip, as it may be shortened on screen).
    void setHeaderText(const QString &text);
    QString headerText() const { return m_header; }
    // What the header shows of the count line where it is too long for its column (the
    // whole line until set; a new count line resets it).
    void setShownHeaderText(const QString &text);
    QString shownHeaderText() const { return m_shownHeader.isNull() ? m_header : m_shownHeader; }

private:
    struct Shown {
        QString chapter;
        QString plain;
        QString marked;
    };
    const Shown &shown(int row) const;

    QVector<QVector<SearchHit>> m_batches; // the rows, in the batches they came in (none empty)
    QVector<int> m_batchEnds;              // the row after each batch's last
    QString m_keyword;
    mutable QHash<int, Shown> m_shown; // the rows asked for so far, by row
    QString m_header;
    QString m_shownHeader;
};
